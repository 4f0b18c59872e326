// The main window's controls: the four work areas at their places, the menus and the status bar.

#include "app/mainwindow.h"
#include "app/previewbox.h"
#include "widgets/folderlist.h"
#include "widgets/shapes.h"
#include "widgets/tilelabel.h"
#include "widgets/twips.h"
#include "widgets/widgetnames.h"

#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QListWidget>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTreeWidget>

namespace gw {

namespace {

// Builds the object name of one element of a control array from the array name, an underscore and
// the index. For example, element("Label7", 2) gives "Label7_2". Controls are looked up by these
// names, so changing the pattern renames every array element.
QString element(const char* array, int index) {
    return QStringLiteral("%1_%2").arg(QLatin1String(array)).arg(index);
}

// An invalid colour, such as the default QColor(), leaves that group of palette roles unchanged.
// Passing only a text colour therefore keeps the style's background.
void setColours(QWidget* w, const QColor& text, const QColor& back = QColor()) {
    QPalette pal = w->palette();
    if (text.isValid()) {
        pal.setColor(QPalette::WindowText, text);
        pal.setColor(QPalette::Text, text);
        pal.setColor(QPalette::ButtonText, text);
    }
    // Auto-fill is switched on only with a background, because a label paints nothing behind
    // itself unless it fills its Window colour.
    if (back.isValid()) {
        pal.setColor(QPalette::Window, back);
        pal.setColor(QPalette::Base, back);
        pal.setColor(QPalette::Button, back);
        w->setAutoFillBackground(true);
    }
    w->setPalette(pal);
}

// A caption label at a place; its size follows its text.
QLabel* caption(QWidget* parent, const QString& name, const QString& text, int x, int y) {
    // named is given the caption's text as the second string too. Sizing comes after the move so
    // the label keeps its top-left corner and takes the width of its text.
    auto* l = named(new QLabel(text, parent), name, text);
    l->move(twipsPoint(x, y));
    l->adjustSize();
    return l;
}

// A right-aligned caption that ends just before the control it names.
QLabel* captionBefore(QWidget* parent, const QString& name, const QString& text, int x, int y,
                      const QWidget* control) {
    // The label is sized first so its text width is known before the geometry is set. The control
    // must already have its geometry, since its x() bounds the caption.
    auto* l = named(new QLabel(text, parent), name, text);
    l->adjustSize();
    const int left = px(x);
    // The caption fills the room up to 4 pixels before the control but is never narrower than its
    // text. For example, with left at 100 and the control at x 200, a 60-pixel text gets width 96
    // and, being right-aligned, ends 4 pixels before the control. When the room is too small, the
    // text width wins and the caption may overlap the control.
    const int width = std::max(l->width(), control->x() - 4 - left);
    l->setGeometry(left, px(y), width, l->height());
    l->setAlignment(Qt::AlignRight | Qt::AlignTop);
    return l;
}

// The index names the Label7 element and the text is the number shown; they need not match, so
// Label7[2] shows "4".
QLabel* areaNumber(QWidget* parent, int index, const QString& text, int x, int y) {
    auto* l = caption(parent, element("Label7", index), text, x, y);
    l->setFont(arial(16.2, true));
    // This accessible name replaces the one named gave from the text.
    l->setAccessibleName(QStringLiteral("Area ") + text);
    // The larger bold font makes the size caption computed too small, so the label is sized again.
    l->adjustSize();
    return l;
}

QPushButton* button(QWidget* parent, const QString& name, const QString& text, QRect r) {
    auto* b = named(new QPushButton(text, parent), name, text);
    b->setGeometry(r);
    return b;
}

// A flat button in one colour.
void flatColoured(QPushButton* b, const QColor& c) {
    // A style sheet replaces the native button look so the flat colour shows. The only press
    // feedback is the border turning from grey to black.
    b->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; border: 1px solid #808080; }"
                       "QPushButton:pressed { border: 1px solid #000000; }")
            .arg(c.name()));
}

// The progress track: a stretched grey vertical gradient.
QPixmap trackPixmap() {
    // The track image is one pixel wide and 12 rows high, and its grey drops by 3 per row: row 0
    // is 236 and row 11 is 203. The label that shows it stretches it to its own size.
    QImage img(1, 12, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y) {
        const int grey = 236 - y * 3;
        img.setPixel(0, y, qRgb(grey, grey, grey));
    }
    return QPixmap::fromImage(img);
}

// The progress bar: 15 rows from the top, grey 201, pale blue fading, mid blue brightening,
// grey 158.
QPixmap barPixmap() {
    QImage img(1, 15, QImage::Format_RGB32);
    // Linear blend from a to b with t from 0 to 1, rounding each channel. For example, row 4 (i 3,
    // t 0.6) takes red 205 + (156 - 205) * 0.6 = 175.6, giving 176.
    auto mix = [](QColor a, QColor b, double t) {
        return qRgb(qRound(a.red() + (b.red() - a.red()) * t),
                    qRound(a.green() + (b.green() - a.green()) * t),
                    qRound(a.blue() + (b.blue() - a.blue()) * t));
    };
    img.setPixel(0, 0, qRgb(201, 201, 201));
    // Because t runs i/5 over six rows, rows 1 and 6 are exactly the two end colours.
    for (int i = 0; i < 6; ++i)
        img.setPixel(0, 1 + i, mix(QColor(205, 245, 255), QColor(156, 205, 237), i / 5.0));
    // Rows 7 to 13 use i/6, so row 7 is the first blue and row 13 the second.
    for (int i = 0; i < 7; ++i)
        img.setPixel(0, 7 + i, mix(QColor(0, 127, 210), QColor(28, 162, 225), i / 6.0));
    img.setPixel(0, 14, qRgb(158, 158, 158));
    return QPixmap::fromImage(img);
}

// The accessible name is separate from the text, because the text is only the box's starting
// content.
QLineEdit* textBox(QWidget* parent, const QString& name, const QString& accessible,
                   const QString& text, QRect r) {
    auto* t = named(new QLineEdit(text, parent), name, accessible);
    t->setGeometry(r);
    return t;
}

QComboBox* comboBox(QWidget* parent, const QString& name, const QString& accessible,
                    const QString& text, QRect r) {
    auto* c = named(new QComboBox(parent), name, accessible);
    // The box is editable but NoInsert keeps typed text out of the item list. setEditText shows
    // the starting text without adding an item.
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setEditText(text);
    c->setGeometry(r);
    return c;
}

} // namespace

// Reads area_, so the central widget must exist before this runs. Every control of area 1 is made
// as its child.
void MainWindow::buildArea1() {
    QWidget* a = area_;
    Label7[0] = areaNumber(a, 0, QStringLiteral("1"), 240, 264);
    Label2[1] = caption(a, element("Label2", 1), QStringLiteral("Source"), 720, 96);

    Label4 = named(new QLabel(a), QStringLiteral("Label4"), QStringLiteral("Source file"));
    Label4->setGeometry(twipsRect(576, 324, 3060, 300));
    Label4->setFrameStyle(QFrame::Box | QFrame::Plain);
    Label4->setFont(sansSerif(7.8, true));
    setColours(Label4, QColor(), QColor(255, 255, 128));

    Command5 =
        button(a, QStringLiteral("Command5"), QStringLiteral(">>"), twipsRect(3672, 312, 432, 312));
    // Replaces the ">>" accessible name that button gave from the caption.
    Command5->setAccessibleName(QStringLiteral("Open"));
    flatColoured(Command5, QColor(255, 255, 128));
    Command1 = button(a, QStringLiteral("Command1"), QStringLiteral("STOP"),
                      twipsRect(4176, 312, 564, 324));
    flatColoured(Command1, QColor(255, 192, 192));

    List1 = named(new QListWidget(a), QStringLiteral("List1"), QStringLiteral("Classes"));
    List1->setGeometry(twipsRect(288, 876, 1512, 2160));

    lv1 = named(new QTableView(a), QStringLiteral("lv1"), QStringLiteral("Attributes"));
    lv1->setGeometry(twipsRect(1896, 876, 2580, 2256));
    // The model is parented to the view, so it is deleted with it.
    lv1Model = new AttributeModel(lv1);
    lv1->setModel(lv1Model);
    lv1->setShowGrid(false);
    lv1->setWordWrap(false);
    lv1->setSelectionBehavior(QAbstractItemView::SelectRows);
    lv1->setSelectionMode(QAbstractItemView::SingleSelection);
    lv1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lv1->verticalHeader()->hide();
    // Uniform rows: the view never measures a row, whatever the number of records.
    lv1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Row height is the font height plus 2 pixels, fixed for every row.
    lv1->verticalHeader()->setDefaultSectionSize(lv1->fontMetrics().height() + 2);
    lv1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    lv1->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lv1->horizontalHeader()->setHighlightSections(false);

    p1 = named(new PreviewBox(a), QStringLiteral("p1"), QStringLiteral("Preview"));
    p1->setGeometry(twipsRect(4968, 120, 3576, 3036));
}

void MainWindow::buildArea2() {
    QWidget* a = area_;
    // The array index and the shown number differ: element 1 shows "2".
    Label7[1] = areaNumber(a, 1, QStringLiteral("2"), 240, 3396);
    Label5[0] = caption(a, element("Label5", 0), QStringLiteral("Select Tile"), 2160, 3432);

    lv2 = named(new QTreeWidget(a), QStringLiteral("lv2"), QStringLiteral("Regions"));
    lv2->setGeometry(twipsRect(240, 3852, 984, 3252));
    lv2->setColumnCount(1);
    lv2->setRootIsDecorated(false);
    lv2->setUniformRowHeights(true);
    // The region codes fit the column; the list scrolls up and down only.
    lv2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A single empty header label, so the one column has no caption.
    lv2->setHeaderLabels({QString()});

    // Only element 0 of lab2 is made here.
    lab2[0] = named(new TileLabel(0, a), element("lab2", 0), QStringLiteral("0"));
    lab2[0]->setText(QStringLiteral("0"));
    lab2[0]->setGeometry(twipsRect(1500, 6312, 300, 276));
    lab2[0]->setAlignment(Qt::AlignCenter);
    lab2[0]->setFrameStyle(QFrame::Box | QFrame::Plain);
    setColours(lab2[0], QColor(), QColor(192, 255, 255));

    Label6[1] =
        named(new QLabel(QStringLiteral("-"), a), element("Label6", 1), QStringLiteral("Region"));
    Label6[1]->setGeometry(twipsRect(2460, 6708, 480, 288));
    Label6[1]->setFont(arialNarrow(12));
    Label6[1]->setAlignment(Qt::AlignRight | Qt::AlignTop);
    Label6[2] =
        named(new QLabel(QStringLiteral("-"), a), element("Label6", 2), QStringLiteral("Tile"));
    Label6[2]->setGeometry(twipsRect(3120, 6696, 576, 288));
    Label6[2]->setFont(arialNarrow(12));

    // The correction editor: frame, outline map, guide lines, marks and boxes.
    Shape2 = named(new ShapeFrame(Qt::white, Qt::black, true, a), QStringLiteral("Shape2"),
                   QStringLiteral("Correction editor"));
    Shape2->setGeometry(twipsRect(4752, 3432, 3108, 3132));

    Image1 = named(new QLabel(a), QStringLiteral("Image1"), QStringLiteral("Great Britain"));
    Image1->setGeometry(twipsRect(5328, 3612, 2124, 2868));
    Image1->setScaledContents(true);
    // Without the resource the image stays empty instead of being given a null pixmap.
    if (QFile::exists(QStringLiteral(":/gb_outline.png")))
        Image1->setPixmap(QPixmap(QStringLiteral(":/gb_outline.png")));

    // Each guide line is its two end points, given in the same units as twipsRect, and a colour.
    // All are drawn 3 wide.
    struct LineSpec {
        int x1, y1, x2, y2;
        QColor colour;
    };
    const std::array<LineSpec, 4> lines = {{
        {7656, 5040, 5016, 5040, QColor(0, 0, 255)},
        {6456, 3552, 6456, 6444, QColor(128, 0, 0)},
        {7320, 5256, 5340, 5256, QColor(255, 255, 0)},
        {6636, 4152, 6636, 6408, QColor(255, 255, 0)},
    }};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const LineSpec& s = lines[i];
        Line1[i] =
            named(new LineWidget(twipsPoint(s.x1, s.y1), twipsPoint(s.x2, s.y2), 3, s.colour, a),
                  element("Line1", static_cast<int>(i)), QString());
    }

    // The Lon box shares the blue of the horizontal line at 5040, and the Lat box the dark red of
    // the vertical line at 6456.
    Text11[1] = textBox(a, element("Text11", 1), QStringLiteral("Lon"), QString(),
                        twipsRect(5292, 4824, 972, 312));
    setColours(Text11[1], QColor(0, 0, 255));
    Text11[0] = textBox(a, element("Text11", 0), QStringLiteral("Lat"), QString(),
                        twipsRect(5784, 5820, 1296, 312));
    setColours(Text11[0], QColor(128, 0, 0));

    Label3[0] = caption(a, element("Label3", 0), QStringLiteral("Lon"), 4848, 4824);
    Label3[1] = caption(a, element("Label3", 1), QStringLiteral("Lat"), 5448, 5856);
    Label3[2] = caption(a, element("Label3", 2), QStringLiteral("+"), 7428, 5088);
    Label3[3] = caption(a, element("Label3", 3), QStringLiteral("+"), 6552, 3912);
    // The two "+" marks get the large bold font and are sized again for it.
    for (int i : {2, 3}) {
        Label3[i]->setFont(arial(16.2, true));
        Label3[i]->adjustSize();
    }
    setColours(Label3[2], QColor(128, 0, 0));
    setColours(Label3[3], QColor(0, 0, 255));

    Command3 = button(a, QStringLiteral("Command3"), QStringLiteral("Copy"),
                      twipsRect(7956, 3624, 696, 360));
    Command7 = button(a, QStringLiteral("Command7"), QStringLiteral("Paste"),
                      twipsRect(7944, 4176, 684, 360));
    Command4 = button(a, QStringLiteral("Command4"), QStringLiteral("Save"),
                      twipsRect(5736, 6804, 1116, 360));
    Command8 = button(a, QStringLiteral("Command8"), QStringLiteral("Check Correction"),
                      twipsRect(6960, 6756, 1596, 408));

    Pic1 = named(new QLabel(a), QStringLiteral("Pic1"), QStringLiteral("Region list background"));
    Pic1->setGeometry(twipsRect(3084, 5232, 552, 456));
    // Pic1 is placed but starts hidden.
    Pic1->hide();
}

void MainWindow::buildArea3() {
    QWidget* a = area_;
    // Element 3 of Label7 shows "3" while element 2 shows "4" in area 4.
    Label7[3] = areaNumber(a, 3, QStringLiteral("3"), 9024, 324);

    fraBottomFrame =
        named(new QFrame(a), QStringLiteral("fraBottomFrame"), QStringLiteral("Progress"));
    // The bar frame holds the track and the bar. Their geometries are relative to it, so moving
    // the frame moves both.
    fraBottomFrame->setGeometry(twipsRect(11412, 156, 1790, 228));
    fraBottomFrame->setFrameStyle(QFrame::NoFrame);
    backprog = named(new QLabel(fraBottomFrame), QStringLiteral("backprog"),
                     QStringLiteral("Progress track"));
    backprog->setGeometry(twipsRect(0, 12, 1788, 180));
    backprog->setFrameStyle(QFrame::Box | QFrame::Plain);
    backprog->setScaledContents(true);
    backprog->setPixmap(trackPixmap());
    progimage = named(new QLabel(fraBottomFrame), QStringLiteral("progimage"),
                      QStringLiteral("Progress bar"));
    // The bar starts zero wide and so shows nothing until its width is changed. It sits inside the
    // track's rows 12 to 192, at 48 to 180.
    progimage->setGeometry(twipsRect(36, 48, 0, 132));
    progimage->setScaledContents(true);
    progimage->setPixmap(barPixmap());

    Label9 = named(new QLabel(QStringLiteral("Loading..."), a), QStringLiteral("Label9"),
                   QStringLiteral("Activity"));
    Label9->setGeometry(twipsRect(11040, 564, 1860, 348));
    Label9->setFont(arial(7.8, true));
    Label9->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setColours(Label9, QColor(0, 0, 128));
    // The activity caption "Loading..." starts hidden.
    Label9->hide();

    Text1 = textBox(a, QStringLiteral("Text1"), QStringLiteral("Target"),
                    QStringLiteral("Target File"), twipsRect(9960, 1068, 3420, 288));
    // Made after Text1 because captionBefore reads Text1's position; the same order holds for
    // Combo2, Combo1 and Text3.
    Label2[2] = captionBefore(a, element("Label2", 2), QStringLiteral("Target"), 9048, 1092, Text1);

    Combo2 = comboBox(a, QStringLiteral("Combo2"), QStringLiteral("Woodland"),
                      QStringLiteral("Combo2"), twipsRect(10008, 1524, 3288, 288));
    Label2[0] =
        captionBefore(a, element("Label2", 0), QStringLiteral("Woodland"), 8916, 1572, Combo2);

    Command2 = button(a, QStringLiteral("Command2"), QStringLiteral("Apply Correction"),
                      twipsRect(11184, 2280, 1848, 540));
}

void MainWindow::buildArea4() {
    QWidget* a = area_;
    Label7[2] = areaNumber(a, 2, QStringLiteral("4"), 9024, 3384);

    File1 = named(new ImgFileList(a), QStringLiteral("File1"), QStringLiteral("IMG files"));
    File1->setGeometry(twipsRect(9132, 3876, 1872, 2952));

    // Combo1 starts with "10" and Text3 with "11110000" as their shown text.
    Combo1 = comboBox(a, QStringLiteral("Combo1"), QStringLiteral("Layer:"), QStringLiteral("10"),
                      twipsRect(12120, 3756, 708, 288));
    Label1[0] =
        captionBefore(a, element("Label1", 0), QStringLiteral("Layer:"), 11400, 3780, Combo1);
    Text3 = textBox(a, QStringLiteral("Text3"), QStringLiteral("img:"), QStringLiteral("11110000"),
                    twipsRect(12120, 4176, 936, 288));
    Label1[1] = captionBefore(a, element("Label1", 1), QStringLiteral("img:"), 11364, 4212, Text3);

    Drive1 = named(new DriveList(a), QStringLiteral("Drive1"), QStringLiteral("Drive"));
    Drive1->setGeometry(twipsRect(11628, 4572, 1740, 288));
    Dir1 = named(new FolderList(a), QStringLiteral("Dir1"), QStringLiteral("Folder"));
    Dir1->setGeometry(twipsRect(11616, 4872, 1728, 1584));

    Command6 = button(a, QStringLiteral("Command6"), QStringLiteral("Create IMG"),
                      twipsRect(11604, 6696, 1668, 444));
}

// The File entries live at fixed indices 2 to 15 of mf, and fileMenu receives that index. For
// example, Open is mf_2 and calls fileMenu(2), and Exit is fileMenu(10).
void MainWindow::buildMenus() {
    mfil = named(menuBar()->addMenu(QStringLiteral("File")), QStringLiteral("mfil"),
                 QStringLiteral("File"));
    // Entries 0 and 1 are never read, as the loop starts at 2. Entries 12 to 15 start with empty
    // captions, and the recent-file refresh fills them later.
    const std::array<const char*, 16> captions = {
        nullptr, nullptr, "Open", "-", "Save", "-", "About", "-", "Check for Updates",
        "-",     "Exit",  "-",    "",  "",     "",  ""};
    for (int i = 2; i < 16; ++i) {
        QAction* act = nullptr;
        // "-" becomes a separator. Separators are still stored in mf and named, so every index
        // keeps its place in captions.
        if (QLatin1String(captions[static_cast<std::size_t>(i)]) == QLatin1String("-"))
            act = mfil->addSeparator();
        else
            act = mfil->addAction(QString::fromLatin1(captions[static_cast<std::size_t>(i)]));
        act->setObjectName(element("mf", i));
        mf[static_cast<std::size_t>(i)] = act;
        // Separators get no handler. Each other entry captures its own i by value, so each calls
        // fileMenu with its own index.
        if (!act->isSeparator())
            connect(act, &QAction::triggered, this, [this, i] { fileMenu(i); });
    }

    mpref = named(menuBar()->addMenu(QStringLiteral("Preferences")), QStringLiteral("mpref"),
                  QStringLiteral("Preferences"));
    mpr = mpref->addAction(QStringLiteral("Settings"));
    mpr->setObjectName(QStringLiteral("mpr"));

    mhelp = named(menuBar()->addMenu(QStringLiteral("Help")), QStringLiteral("mhelp"),
                  QStringLiteral("Help"));
    mh[0] = mhelp->addAction(QStringLiteral("Manual"));
    mh[1] = mhelp->addSeparator();
    mh[2] = mhelp->addAction(QStringLiteral("Online"));

    // The pop-up menu of File1; never in the menu bar.
    mlist = named(new QMenu(QStringLiteral("mlist"), this), QStringLiteral("mlist"),
                  QStringLiteral("mlist"));
    ml[0] = mlist->addAction(QStringLiteral("Display (on GPSMapEdit)"));
    ml[1] = mlist->addSeparator();
    ml[2] = mlist->addAction(QStringLiteral("Delete"));
    // mh and ml both hold three actions, separators included, so one loop names both, for example
    // "mh_1" and "ml_2".
    for (int i = 0; i < 3; ++i) {
        mh[static_cast<std::size_t>(i)]->setObjectName(element("mh", i));
        ml[static_cast<std::size_t>(i)]->setObjectName(element("ml", i));
    }
}

// Builds four sunken panels named panel_1 to panel_4, stored at panel[0] to panel[3].
void MainWindow::buildStatusBar() {
    sb1 = statusBar();
    named(sb1, QStringLiteral("sb1"), QStringLiteral("Status"));
    sb1->setSizeGripEnabled(false);
    const std::array<const char*, 4> names = {"Status", "Longitude", "Latitude", "Date"};
    for (int i = 0; i < 4; ++i) {
        auto* l = named(new QLabel(sb1), element("panel", i + 1),
                        QString::fromLatin1(names[static_cast<std::size_t>(i)]));
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // Panel 1 has a minimum width only, so a long message widens it.
        if (i == 0) {
            // Panel 1 carries status messages: an inch wide, wider for a longer message.
            l->setMinimumWidth(px(1440));
            sb1->addWidget(l);
        } else if (i < 3) {
            // Longitude and latitude keep a fixed width, so changing coordinates never shift the
            // other panels.
            l->setFixedWidth(px(1440));
            sb1->addWidget(l);
        } else {
            // The date panel gets stretch factor 1 and takes whatever width the others leave.
            sb1->addWidget(l, 1);
        }
        panel[static_cast<std::size_t>(i)] = l;
    }
}

} // namespace gw
