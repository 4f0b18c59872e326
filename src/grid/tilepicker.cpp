/*
 * Builds area 2 and handles its events. build() creates the widgets; the constructor wires the
 * list, tile 0, the tile cursor, the boxes and the buttons. At start-up, fillRegionList,
 * setUpTiles and drawRegionListBackground add the rest. Choosing a region by click, navigation key
 * or typed search sets selectedRegion, clears the tile and repaints. Picking a tile copies its
 * stored corrections into the Lat and Lon boxes; typing or pasting marks it unsaved through
 * AppState::dirty. Save writes the boxes back into the grid tables. Region and tile picks, and
 * Save, first get a guard from services_.beginCommand().
 */
#include "grid/tilepicker.h"

#include "common/appstate.h"
#include "common/host.h"
#include "common/numtext.h"
#include "grid/boxvalue.h"
#include "grid/datumbutton.h"
#include "grid/gridtables.h"
#include "grid/tilecursor.h"
#include "grid/tileerrorview.h"
#include "widgets/tilelabel.h"
#include "widgets/windowservices.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTreeWidget>

#include <cmath>
#include <exception>
#include <functional>

namespace gw {

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

QColor toQColor(Colour c) {
    return QColor(red(c), green(c), blue(c));
}

// One statement of a start-up routine: a failure is shown and the routine goes on.
void step(Host& host, const std::function<void()>& statement) {
    try {
        statement();
    } catch (const std::exception& e) {
        host.message(e.what());
    }
}

// The keys that move the region list's current item up or down; Left and Right are not among them.
bool isNavigationKey(int key) {
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

// A box's value for Save; the box shows "0" when the value is reset.
float takeBoxValue(QLineEdit* box) {
    // When boxValue reports a reset, the box text becomes "0" and v.value is returned as boxValue
    // gave it.
    const BoxValue v = boxValue(box->text().toStdString());
    if (v.reset)
        box->setText(QStringLiteral("0"));
    return v.value;
}

// The region list: a search typed into it (the list moves its current item to the first code
// that starts with the letters typed) is reported, so the editor can follow at once.
class RegionList : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;
    std::function<void()> searched;
    // The base search moves the current item first, so searched() already sees the new item.
    void keyboardSearch(const QString& search) override {
        QTreeWidget::keyboardSearch(search);
        if (searched)
            searched();
    }
};

constexpr Colour kBandLine = rgb(100, 100, 100);
constexpr Colour kOddBand = rgb(255, 255, 255);
constexpr Colour kEvenBand = rgb(233, 233, 233);

} // namespace

TilePicker::TilePicker(AppState& state, GridTables& grid, WindowServices& services, QWidget* parent)
    : WorkArea(84, 3336, 8664, 3960, parent), state_(state), grid_(grid), services_(services) {
    addBackground(0, 84, 3336, 8664, 3960);
    build();
    connect(regionList_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item, int) { regionClicked(item); });
    // The list's key releases go to eventFilter, where navigation keys count as clicks.
    regionList_->installEventFilter(this);
    // The cast holds because build() made regionList_ as a RegionList; build() must run before
    // this line.
    static_cast<RegionList*>(regionList_)->searched = [this] { regionTyped(); };
    connect(cursor_, &TileCursor::picked, this, [this](int i) { tilePressed(i); });
    // Only tile 0 exists yet; labels 1..99 are connected in setUpTiles as they are made.
    connect(tileLabels_[0], &TileLabel::pressed, this,
            [this](int i, Qt::MouseButton) { tilePressed(i); });
    for (QLineEdit* box : coordinateBoxes_) {
        // Key presses in the boxes reach eventFilter, which marks the tile unsaved for each
        // character key.
        box->installEventFilter(this);
        // Edits that produce no key character (Delete, the box's own menu) count as typing.
        connect(box, &QLineEdit::textEdited, this, [this] { typed(); });
    }
    connect(copyButton_, &QPushButton::clicked, this, [this] { copy(); });
    connect(pasteButton_, &QPushButton::clicked, this, [this] { paste(); });
    connect(saveButton_, &QPushButton::clicked, this, [this] { save(); });
    connect(checkButton_, &QPushButton::clicked, this, &TilePicker::checkClicked);
    datum_ = new DatumButton(*this, state_, grid_, services_);
}

TilePicker::~TilePicker() = default;

void TilePicker::build() {
    WorkArea* a = this;
    areaNumber_ = areaNumber(a, 1, QStringLiteral("2"), 240, 3396);
    selectTileCaption_ =
        caption(a, element("Label5", 0), QStringLiteral("Select Tile"), 2160, 3432);

    regionList_ = named(new RegionList(a), QStringLiteral("lv2"), QStringLiteral("Regions"));
    regionList_->setGeometry(at(240, 3852, 984, 3252));
    regionList_->setColumnCount(1);
    regionList_->setRootIsDecorated(false);
    regionList_->setUniformRowHeights(true);
    // The region codes fit the column; the list scrolls up and down only.
    regionList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    regionList_->setHeaderLabels({QString()});

    tileLabels_[0] = named(new TileLabel(0, a), element("lab2", 0), QStringLiteral("0"));
    tileLabels_[0]->setText(QStringLiteral("0"));
    tileLabels_[0]->setGeometry(at(1500, 6312, 300, 276));
    tileLabels_[0]->setAlignment(Qt::AlignCenter);
    tileLabels_[0]->setFrameStyle(QFrame::Box | QFrame::Plain);
    setColours(tileLabels_[0], QColor(), QColor(192, 255, 255));
    // Next in the Tab chain after the region list; laid over the tiles once they are all made.
    cursor_ = named(new TileCursor(a), QStringLiteral("tileCursor"), QStringLiteral("Tiles"));
    // The cursor is first sized from tile 0 alone; setUpTiles raises it over the labels once they
    // are all made.
    cursor_->coverGrid(tileLabels_[0]->geometry());

    selectionLabels_[1] =
        named(new QLabel(QStringLiteral("-"), a), element("Label6", 1), QStringLiteral("Region"));
    selectionLabels_[1]->setGeometry(at(2460, 6708, 480, 288));
    selectionLabels_[1]->setFont(arialNarrow(12));
    selectionLabels_[1]->setAlignment(Qt::AlignRight | Qt::AlignTop);
    selectionLabels_[2] =
        named(new QLabel(QStringLiteral("-"), a), element("Label6", 2), QStringLiteral("Tile"));
    selectionLabels_[2]->setGeometry(at(3120, 6696, 576, 288));
    selectionLabels_[2]->setFont(arialNarrow(12));

    // The correction editor: frame, outline map, guide lines, marks and boxes.
    editorFrame_ = named(new ShapeFrame(Qt::white, Qt::black, true, a), QStringLiteral("Shape2"),
                         QStringLiteral("Correction editor"));
    editorFrame_->setGeometry(at(4752, 3432, 3108, 3132));

    outlineMap_ = named(new QLabel(a), QStringLiteral("Image1"), QStringLiteral("Great Britain"));
    outlineMap_->setGeometry(at(5328, 3612, 2124, 2868));
    outlineMap_->setScaledContents(true);
    // Without the resource, the map label stays empty.
    if (QFile::exists(QStringLiteral(":/gb_outline.png")))
        outlineMap_->setPixmap(QPixmap(QStringLiteral(":/gb_outline.png")));

    struct LineSpec {
        int x1, y1, x2, y2;
        QColor colour;
    };
    // The four guide lines of the editor; line i becomes element Line1 number i.
    const std::array<LineSpec, 4> lines = {{
        {7656, 5040, 5016, 5040, QColor(0, 0, 255)},
        {6456, 3552, 6456, 6444, QColor(128, 0, 0)},
        {7320, 5256, 5340, 5256, QColor(255, 255, 0)},
        {6636, 4152, 6636, 6408, QColor(255, 255, 0)},
    }};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const LineSpec& s = lines[i];
        boxLines_[i] = named(new LineWidget(at(s.x1, s.y1), at(s.x2, s.y2), 3, s.colour, a),
                             element("Line1", static_cast<int>(i)), QString());
    }

    coordinateBoxes_[1] = textBox(a, element("Text11", 1), QStringLiteral("Lon"), QString(),
                                  at(5292, 4824, 972, 312));
    setColours(coordinateBoxes_[1], QColor(0, 0, 255));
    coordinateBoxes_[0] = textBox(a, element("Text11", 0), QStringLiteral("Lat"), QString(),
                                  at(5784, 5820, 1296, 312));
    setColours(coordinateBoxes_[0], QColor(128, 0, 0));

    boxCaptions_[0] = caption(a, element("Label3", 0), QStringLiteral("Lon"), 4848, 4824);
    boxCaptions_[1] = caption(a, element("Label3", 1), QStringLiteral("Lat"), 5448, 5856);
    boxCaptions_[2] = caption(a, element("Label3", 2), QStringLiteral("+"), 7428, 5088);
    boxCaptions_[3] = caption(a, element("Label3", 3), QStringLiteral("+"), 6552, 3912);
    // The two "+" captions get a larger bold font and are resized to fit it.
    for (int i : {2, 3}) {
        boxCaptions_[i]->setFont(arial(16.2, true));
        boxCaptions_[i]->adjustSize();
    }
    setColours(boxCaptions_[2], QColor(128, 0, 0));
    setColours(boxCaptions_[3], QColor(0, 0, 255));

    copyButton_ =
        button(a, QStringLiteral("Command3"), QStringLiteral("C&opy"), at(7956, 3624, 696, 360));
    pasteButton_ =
        button(a, QStringLiteral("Command7"), QStringLiteral("Pas&te"), at(7944, 4176, 684, 360));
    saveButton_ =
        button(a, QStringLiteral("Command4"), QStringLiteral("&Save"), at(5736, 6804, 1116, 360));
    checkButton_ = button(a, QStringLiteral("Command8"), QStringLiteral("Chec&k Correction"),
                          at(6960, 6756, 1596, 408));

    listBackgroundLabel_ =
        named(new QLabel(a), QStringLiteral("Pic1"), QStringLiteral("Region list background"));
    listBackgroundLabel_->setGeometry(at(3084, 5232, 552, 456));
    // The label only holds the background picture and is never shown.
    listBackgroundLabel_->hide();
}

// ---- Start-up ----

void TilePicker::fillRegionList() {
    QTreeWidget* regionList = regionList_;
    regionList->setHeaderLabels({QStringLiteral("Region")});
    const QWidget* form = parentWidget() ? parentWidget() : this;
    // The column is as wide as "Abbrevwww" in the form's font, or in the picker's own font when it
    // has no parent.
    regionList->setColumnWidth(
        0, QFontMetrics(form->font()).horizontalAdvance(QStringLiteral("Abbrevwww")));
    // The codes are stored in the grid tables first, then every two characters become one list
    // item, so item k-1 is region k; a trailing odd character makes no item.
    grid_.regionCodes = buildRegionCodes();
    const std::string& list = grid_.regionCodes;
    for (std::size_t at = 0; at + 1 < list.size(); at += 2)
        new QTreeWidgetItem(regionList, {qs(list.substr(at, 2))});
}

void TilePicker::setUpTiles() {
    Host& host = services_.host();
    // Tile labels 1..99, made like lab2(0): column = tens digit from the west, row = units
    // digit up from the south.
    step(host, [&] {
        TileLabel* first = tileLabels_[0];
        const QRect g = first->geometry();
        // Labels that already exist are skipped, so a second call makes none twice.
        for (int j = 1; j < 100; ++j) {
            if (tileLabels_[static_cast<std::size_t>(j)])
                continue;
            auto* label = new TileLabel(j, first->parentWidget());
            label->setObjectName(QStringLiteral("lab2_%1").arg(j));
            label->setText(QString::number(j));
            label->setAccessibleName(label->text());
            label->setAccessibleDescription(label->objectName());
            label->setFont(first->font());
            label->setAlignment(first->alignment());
            label->setFrameStyle(first->frameStyle());
            label->setPalette(first->palette());
            label->setAutoFillBackground(first->autoFillBackground());
            // Column from the tens digit, row from the units digit going up from tile 0: for j =
            // 37 the label sits 3 widths right of and 7 heights above tile 0.
            label->setGeometry(g.left() + (j / 10) * g.width(), g.top() - (j % 10) * g.height(),
                               g.width(), g.height());
            label->raise();
            label->setVisible(true);
            connect(label, &TileLabel::pressed, this,
                    [this](int i, Qt::MouseButton) { tilePressed(i); });
            tileLabels_[static_cast<std::size_t>(j)] = label;
        }
        // New labels are raised above the cursor, so the cursor is raised again to stay over them
        // all.
        cursor_->raise();
    });
    // Default tiles, default corrections and tile lists.
    step(host, [&] { setDefaultTables(grid_); });
}

QString TilePicker::regionCaption() const {
    return selectionLabels_[1]->text();
}

void TilePicker::setRegionCaption(const QString& caption) {
    selectionLabels_[1]->setText(caption);
}

void TilePicker::showRegion() {
    selectRegionItem(state_.selectedRegion);
    paintRegionTiles();
}

std::optional<int> TilePicker::region() const {
    // The caption, not selectedRegion, says whether a region is chosen: "-" means none.
    if (selectionLabels_[1]->text() == QStringLiteral("-"))
        return std::nullopt;
    return state_.selectedRegion;
}

std::optional<int> TilePicker::tile() const {
    if (selectionLabels_[2]->text() == QStringLiteral("-"))
        return std::nullopt;
    return state_.selectedTile;
}

Correction TilePicker::correction() const {
    return Correction{coordinateBoxes_[0]->text().toStdString(),
                      coordinateBoxes_[1]->text().toStdString()};
}

void TilePicker::setBoxes(const QString& lat, const QString& lon) {
    coordinateBoxes_[0]->setText(lat);
    coordinateBoxes_[1]->setText(lon);
}

void TilePicker::drawRegionListBackground(int /*factor: always 1*/) {
    QTreeWidget* list = regionList_;
    const int n = list->topLevelItemCount();
    if (n == 0)
        return;
    // Band height falls back from the first item's rectangle to the row size hint, then to the
    // font height plus 2.
    int h = list->visualItemRect(list->topLevelItem(0)).height();
    if (h <= 0)
        h = list->sizeHintForRow(0);
    if (h <= 0)
        h = list->fontMetrics().height() + 2;
    // At least 1 wide, so the image is never null even before the viewport has a size.
    const int w = std::max(1, list->viewport()->width());

    // The hidden picture box: as wide as the list, one unit per item, cleared to white.
    QImage picture(w, n * h, QImage::Format_RGB32);
    picture.fill(Qt::white);
    // drawBand(k - 1) fills picture unit k - 2, so unit i takes the colour of k = i + 2: unit 0
    // grey, unit 1 white and so on; k = 1 lands above the picture and the last unit keeps the
    // white fill.
    for (int k = 1; k <= n; ++k)
        drawBand(picture, k - 1, (k % 2 == 1) ? kOddBand : kEvenBand, h);

    background_ = picture;
    bandHeight_ = h;
    listBackgroundLabel_->resize(w, n * h);
    listBackgroundLabel_->setPixmap(QPixmap::fromImage(picture));

    // The picture becomes the list's background: each item's band is drawn behind it.
    list->viewport()->installEventFilter(this); // once: a filter installed again moves up
    list->viewport()->update();                 // painted by the event loop, never from in here
}

// Fills the band from unit j - 1 to unit j with the colour and draws the separator line across
// its top edge; for j = 0 both fall above the picture.
void TilePicker::drawBand(QImage& picture, int j, Colour colour, int unitHeight) {
    QPainter p(&picture);
    // The rectangle starts at unit j - 1 and the separator is drawn along its top edge.
    p.fillRect(QRect(0, (j - 1) * unitHeight, picture.width(), unitHeight), toQColor(colour));
    p.setPen(QPen(toQColor(kBandLine), 1));
    p.drawLine(0, (j - 1) * unitHeight, picture.width() - 1, (j - 1) * unitHeight);
}

void TilePicker::paintListBackground() {
    QTreeWidget* list = regionList_;
    QWidget* viewport = list->viewport();
    QPainter p(viewport);
    // Limited to the picture's units, so items added after the picture was drawn never read past
    // its bottom; eventFilter calls this only when bandHeight_ is above 0.
    const int n = std::min(list->topLevelItemCount(), background_.height() / bandHeight_);
    for (int i = 0; i < n; ++i) {
        const QRect r = list->visualItemRect(list->topLevelItem(i));
        // Items scrolled out of the viewport, or with no rectangle, are skipped.
        if (r.isEmpty() || r.bottom() < 0 || r.top() > viewport->height())
            continue;
        // Each item's unit is stretched to the viewport width and the item's own rectangle, so the
        // bands scroll with the items.
        p.drawImage(QRect(0, r.top(), viewport->width(), r.height()), background_,
                    QRect(0, i * bandHeight_, background_.width(), bandHeight_));
    }
}

// ---- Picker ----

void TilePicker::paintTile(int i, Colour c) {
    // Out-of-range indexes and labels not yet made (before setUpTiles) are ignored.
    if (i < 0 || i >= 100 || !tileLabels_[static_cast<std::size_t>(i)])
        return;
    QLabel* label = tileLabels_[static_cast<std::size_t>(i)];
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, toQColor(c));
    label->setPalette(pal);
    // Without auto-fill the label would not paint the Window colour.
    label->setAutoFillBackground(true);
}

void TilePicker::paintRegionTiles() {
    const int r = state_.selectedRegion;
    if (!repaintsRegion(r))
        return;
    for (int i = 0; i < 100; ++i) {
        QLabel* label = tileLabels_[static_cast<std::size_t>(i)];
        // Each tile's frame is reset to a plain box on every repaint.
        if (label)
            label->setFrameStyle(QFrame::Box | QFrame::Plain);
        const Colour plain = tileColour(grid_, r, i);
        // errorView_ is a QPointer, so once the view is destroyed the tiles take their plain
        // colour.
        paintTile(i, errorView_ ? errorView_->tile(r, i, plain, label) : plain);
    }
}

void TilePicker::setErrorView(TileErrorView* view) {
    errorView_ = view;
}

void TilePicker::repaintTiles() {
    const AppState& s = state_;
    paintRegionTiles();
    // An edited tile keeps its unsaved colour; otherwise showTile repaints the region again and
    // restores the picked colour.
    if (s.selectedTile >= 0 && s.dirty)
        markUnsaved(); // the edited tile stays marked
    else if (s.selectedTile >= 0)
        showTile(s.selectedTile);
}

int TilePicker::regionEntries() const {
    return regionList_->topLevelItemCount();
}

void TilePicker::markRegion(int k, std::optional<Colour> colour, const QString& toolTip) {
    // k is 1-based like the regions; entries outside the list are ignored.
    if (k < 1 || k > regionList_->topLevelItemCount())
        return;
    QTreeWidgetItem* item = regionList_->topLevelItem(k - 1);
    QFont font = item->font(0);
    // Bold only with a colour; calling without one clears the bold, the colour and the tooltip.
    font.setBold(colour.has_value());
    item->setFont(0, font);
    item->setForeground(0, colour ? QBrush(toQColor(*colour)) : QBrush());
    item->setToolTip(0, toolTip);
}

void TilePicker::selectRegionItem(int selectedRegion) {
    QTreeWidget* regionList = regionList_;
    QTreeWidgetItem* item =
        (selectedRegion >= 1 && selectedRegion <= regionList->topLevelItemCount())
            ? regionList->topLevelItem(selectedRegion - 1)
            : nullptr;
    if (item) {
        regionList->setCurrentItem(item);
    } else {
        regionList->clearSelection();
        regionList->setCurrentItem(nullptr);
    }
}

void TilePicker::regionClicked(QTreeWidgetItem* item) {
    if (!item)
        return;
    AppState& s = state_;
    auto guard = services_.beginCommand();
    // With no guard, or when askAboutUnsavedValues returns true, nothing changes but the list's
    // selection, which goes back to the current region.
    if (!guard || services_.askAboutUnsavedValues()) {
        selectRegionItem(s.selectedRegion); // the current region stays selected
        return;
    }
    // Item k-1 is region k, matching fillRegionList's order.
    s.selectedRegion = regionList_->indexOfTopLevelItem(item) + 1;
    selectionLabels_[1]->setText(item->text(0));
    selectionLabels_[2]->setText(QStringLiteral("-"));
    // No tile is picked in the new region, so the boxes are emptied too.
    s.selectedTile = -1;
    paintRegionTiles();
    coordinateBoxes_[0]->clear();
    coordinateBoxes_[1]->clear();
}

void TilePicker::regionTyped() {
    QTreeWidgetItem* current = regionList_->currentItem();
    // Only a search that lands on another region acts; retyping the current code does nothing.
    if (current && regionList_->indexOfTopLevelItem(current) + 1 != state_.selectedRegion)
        regionClicked(current);
}

void TilePicker::tilePressed(int i) {
    AppState& s = state_;
    if (!repaintsRegion(s.selectedRegion) || i < 0 || i >= 100)
        return; // no region chosen
    auto guard = services_.beginCommand();
    if (!guard || services_.askAboutUnsavedValues())
        return;
    // showTile reads selectedRegion but not selectedTile, so selectedTile can be set after it.
    showTile(i);
    s.selectedTile = i;
}

void TilePicker::showTile(int i) {
    const AppState& s = state_;
    if (!repaintsRegion(s.selectedRegion) || i < 0 || i >= 100)
        return;
    const auto r = static_cast<std::size_t>(s.selectedRegion);
    const auto t = static_cast<std::size_t>(i);
    // The boxes show the stored floats of the picked tile of the selected region.
    coordinateBoxes_[0]->setText(qs(shortestSingle(grid_.latCorrections[r][t])));
    coordinateBoxes_[1]->setText(qs(shortestSingle(grid_.lonCorrections[r][t])));
    selectionLabels_[2]->setText(QString::number(i));
    // Repainting the whole region first clears the previous pick's colour before the new tile is
    // painted as picked.
    paintRegionTiles();
    paintTile(i, kPickedColour);
    cursor_->setCurrent(i); // the keyboard goes on from the tile picked
    if (errorView_)
        errorView_->picked(s.selectedRegion, i);
}

void TilePicker::markUnsaved() {
    AppState& s = state_;
    // With no tile picked, dirty stays as it is.
    if (s.selectedTile < 0)
        return;
    paintTile(s.selectedTile, kUnsavedColour);
    s.dirty = true;
}

void TilePicker::typed() {
    markUnsaved();
}

void TilePicker::copy() {
    copiedLat = coordinateBoxes_[0]->text();
    copiedLon = coordinateBoxes_[1]->text();
}

void TilePicker::paste() {
    AppState& s = state_;
    // Paste needs a picked tile; Copy works without one.
    if (s.selectedTile < 0)
        return;
    coordinateBoxes_[0]->setText(copiedLat);
    coordinateBoxes_[1]->setText(copiedLon);
    markUnsaved();
}

void TilePicker::save() {
    AppState& s = state_;
    if (!repaintsRegion(s.selectedRegion) || s.selectedTile < 0 || s.selectedTile >= 100)
        return;
    auto guard = services_.beginCommand();
    if (!guard)
        return;
    const float lon = takeBoxValue(coordinateBoxes_[1]); // the Lon box first
    // Lat and Lon are both read and stored even when saving the settings then fails.
    const float lat = takeBoxValue(coordinateBoxes_[0]);
    const auto r = static_cast<std::size_t>(s.selectedRegion);
    const auto t = static_cast<std::size_t>(s.selectedTile);
    grid_.lonCorrections[r][t] = lon;
    grid_.latCorrections[r][t] = lat;
    // The saved colour appears only when saveSettings returns true; the tables hold the new values
    // either way.
    if (services_.saveSettings())
        paintTile(s.selectedTile, kSavedColour); // until the next repaint
}

// ---- Keys and the list background ----

bool TilePicker::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        const bool backspace = key->key() == Qt::Key_Backspace;
        // Tab moves the focus; it is not typed into a box.
        const bool character = (!text.isEmpty() || backspace) && key->key() != Qt::Key_Tab &&
                               key->key() != Qt::Key_Backtab;
        if (watched == coordinateBoxes_[0] || watched == coordinateBoxes_[1]) {
            if (character)
                typed(); // the key itself still reaches the box
            // Returning false lets the key reach the box after typed() has marked the tile.
            return false;
        }
    } else if (event->type() == QEvent::KeyRelease && watched == regionList_) {
        // A region chosen with the keyboard counts as a click on it.
        const auto* key = static_cast<QKeyEvent*>(event);
        QTreeWidgetItem* current = regionList_->currentItem();
        // Handled on release, when the press has already moved the current item.
        if (isNavigationKey(key->key()) && current &&
            regionList_->indexOfTopLevelItem(current) + 1 != state_.selectedRegion)
            regionClicked(current);
    } else if (event->type() == QEvent::Paint && watched == regionList_->viewport() &&
               !background_.isNull() && bandHeight_ > 0) {
        paintListBackground(); // then the list paints its items on top
    }
    // Every other event goes to the base filter unchanged.
    return QObject::eventFilter(watched, event);
}

} // namespace gw
