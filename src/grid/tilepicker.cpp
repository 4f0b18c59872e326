#include "grid/tilepicker.h"

#include "app/mainwindow.h"
#include "common/numtext.h"
#include "grid/gridtables.h"
#include "widgets/folderlist.h"
#include "widgets/tilelabel.h"

#include <QComboBox>
#include <QCoreApplication>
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

// A box's value for Save: the number its text begins with, in single precision. A text that
// reads as 0, or whose value single precision cannot hold, becomes "0".
float boxValue(QLineEdit* box) {
    const double v = leadingNumber(box->text().toStdString());
    const auto f = static_cast<float>(v);
    if (v == 0 || !std::isfinite(f)) {
        box->setText(QStringLiteral("0"));
        return 0.0f;
    }
    return f;
}

constexpr Colour kBandLine = rgb(100, 100, 100);
constexpr Colour kOddBand = rgb(255, 255, 255);
constexpr Colour kEvenBand = rgb(233, 233, 233);

} // namespace

TilePicker::TilePicker(MainWindow& f1) : QObject(&f1), f1_(f1) {
    connect(f1_.lv2, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item, int) { regionClicked(item); });
    f1_.lv2->installEventFilter(this);
    if (f1_.lab2[0])
        connect(f1_.lab2[0], &TileLabel::pressed, this,
                [this](int i, Qt::MouseButton) { tilePressed(i); });
    for (QLineEdit* box : f1_.Text11) {
        box->installEventFilter(this);
        // Edits that produce no key character (Delete, the box's own menu) count as typing.
        connect(box, &QLineEdit::textEdited, this, [this] { typed(); });
    }
    f1_.Text3->installEventFilter(this);
    // At most eight digits, also when pasted (blanks around them, as a restored number may
    // have, are kept).
    f1_.Text3->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("\\s*[0-9]{0,8}\\s*")), f1_.Text3));
    connect(f1_.Command3, &QPushButton::clicked, this, [this] { copy(); });
    connect(f1_.Command7, &QPushButton::clicked, this, [this] { paste(); });
    connect(f1_.Command4, &QPushButton::clicked, this, [this] { save(); });
}

// ---- Start-up ----

void TilePicker::setuplist() {
    QTreeWidget* lv2 = f1_.lv2;
    lv2->setHeaderLabels({QStringLiteral("Region")});
    const QWidget* form = lv2->parentWidget() ? lv2->parentWidget() : &f1_;
    lv2->setColumnWidth(0,
                        QFontMetrics(form->font()).horizontalAdvance(QStringLiteral("Abbrevwww")));
    f1_.grid.reglist = buildReglist();
    const std::string& list = f1_.grid.reglist;
    for (std::size_t at = 0; at + 1 < list.size(); at += 2)
        new QTreeWidgetItem(lv2, {qs(list.substr(at, 2))});
}

void TilePicker::setdat() {
    Host& host = f1_.host();
    // 1. Layer items; the box keeps its text.
    step(host, [&] {
        const QString text = f1_.Combo1->currentText();
        for (const std::string& item : layerItems())
            f1_.Combo1->addItem(qs(item));
        f1_.Combo1->setCurrentText(text);
    });
    // 2. Tile labels 1..99, made like lab2(0): column = tens digit from the west, row = units
    // digit up from the south.
    step(host, [&] {
        TileLabel* first = f1_.lab2[0];
        const QRect g = first->geometry();
        for (int j = 1; j < 100; ++j) {
            if (f1_.lab2[static_cast<std::size_t>(j)])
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
            label->setGeometry(g.left() + (j / 10) * g.width(), g.top() - (j % 10) * g.height(),
                               g.width(), g.height());
            label->raise();
            label->setVisible(true);
            connect(label, &TileLabel::pressed, this,
                    [this](int i, Qt::MouseButton) { tilePressed(i); });
            f1_.lab2[static_cast<std::size_t>(j)] = label;
        }
    });
    // 3 and 4. Default tiles, default corrections and tile lists.
    step(host, [&] { setDefaultTables(f1_.grid); });
}

bool TilePicker::loaddata(const std::filesystem::path& path) {
    SettingsData d = settingsFromWindow();
    const bool complete = readSettings(path, d, f1_.grid, f1_.host());
    // Every item takes the value it has now: read from the file, or kept.
    AppState& s = f1_.state;
    s.progversion = d.progversion;
    s.recent = d.recent;
    f1_.Text3->setText(qs(d.mapNumber));
    s.jarpath = d.jarpath;
    s.maindir = d.maindir;
    f1_.Label6[1]->setText(qs(d.regionCaption));
    s.regsel = d.regsel;
    s.imgdir = d.imgdir;
    f1_.Combo2->setCurrentText(qs(d.woodland));
    f1_.refreshRecentMenu();
    if (!complete)
        return false; // the picker is not repainted and the folders are not tested

    selectRegionItem(s.regsel);
    chkregions();
    const bool imgExists = applyFolderRules(d, s.apppath);
    s.jarpath = d.jarpath;
    s.maindir = d.maindir;
    s.imgdir = d.imgdir;
    if (imgExists)
        f1_.showImgDir(qs(s.imgdir)); // Drive1 and Dir1; Dir1 points File1 there
    else
        f1_.File1->setFolder(qs(s.imgdir));
    return true;
}

void TilePicker::lvbackground(QTreeWidget* list, int /*factor: always 1*/) {
    const int n = list->topLevelItemCount();
    if (n == 0)
        return;
    int h = list->visualItemRect(list->topLevelItem(0)).height();
    if (h <= 0)
        h = list->sizeHintForRow(0);
    if (h <= 0)
        h = list->fontMetrics().height() + 2;
    const int w = std::max(1, list->viewport()->width());

    // The hidden picture box: as wide as the list, one unit per item, cleared to white.
    QImage picture(w, n * h, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (int k = 1; k <= n; ++k)
        colline(picture, k - 1, (k % 2 == 1) ? kOddBand : kEvenBand, h);

    background_ = picture;
    bandHeight_ = h;
    f1_.Pic1->resize(w, n * h);
    f1_.Pic1->setPixmap(QPixmap::fromImage(picture));

    // The picture becomes the list's background: each item's band is drawn behind it.
    if (stripedList_ != list) {
        if (stripedList_)
            stripedList_->viewport()->removeEventFilter(this);
        stripedList_ = list;
        list->viewport()->installEventFilter(this);
    }
    list->viewport()->update();
    QCoreApplication::processEvents();
}

// Fills the band from unit j - 1 to unit j with the colour and draws the separator line across
// its top edge; for j = 0 both fall above the picture.
void TilePicker::colline(QImage& picture, int j, Colour colour, int unitHeight) {
    QPainter p(&picture);
    p.fillRect(QRect(0, (j - 1) * unitHeight, picture.width(), unitHeight), toQColor(colour));
    p.setPen(QPen(toQColor(kBandLine), 1));
    p.drawLine(0, (j - 1) * unitHeight, picture.width() - 1, (j - 1) * unitHeight);
}

void TilePicker::paintListBackground(QTreeWidget* list) {
    QWidget* viewport = list->viewport();
    QPainter p(viewport);
    const int n = std::min(list->topLevelItemCount(), background_.height() / bandHeight_);
    for (int i = 0; i < n; ++i) {
        const QRect r = list->visualItemRect(list->topLevelItem(i));
        if (r.isEmpty() || r.bottom() < 0 || r.top() > viewport->height())
            continue;
        p.drawImage(QRect(0, r.top(), viewport->width(), r.height()), background_,
                    QRect(0, i * bandHeight_, background_.width(), bandHeight_));
    }
}

// ---- The settings file ----

SettingsData TilePicker::settingsFromWindow() const {
    SettingsData d;
    const AppState& s = f1_.state;
    d.progversion = s.progversion;
    d.recent = s.recent;
    d.mapNumber = f1_.Text3->text().toStdString();
    d.jarpath = s.jarpath;
    d.maindir = s.maindir;
    d.regionCaption = f1_.Label6[1]->text().toStdString();
    d.regsel = s.regsel;
    d.imgdir = s.imgdir;
    d.woodland = f1_.Combo2->currentText().toStdString();
    return d;
}

bool TilePicker::savedata() {
    if (!gw::savedata(settingsPath(f1_.state.apppath), settingsFromWindow(), f1_.grid, f1_.host()))
        return false; // the message is shown; dirty keeps its value
    f1_.state.dirty = false;
    return true;
}

// ---- Picker ----

void TilePicker::paintTile(int i, Colour c) {
    if (i < 0 || i >= 100 || !f1_.lab2[static_cast<std::size_t>(i)])
        return;
    QLabel* label = f1_.lab2[static_cast<std::size_t>(i)];
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, toQColor(c));
    label->setPalette(pal);
    label->setAutoFillBackground(true);
}

void TilePicker::chkregions() {
    const int r = f1_.state.regsel;
    if (!repaintsRegion(r))
        return;
    for (int i = 0; i < 100; ++i) {
        if (QLabel* label = f1_.lab2[static_cast<std::size_t>(i)])
            label->setFrameStyle(QFrame::Box | QFrame::Plain);
        paintTile(i, tileColour(f1_.grid, r, i));
    }
}

void TilePicker::selectRegionItem(int regsel) {
    QTreeWidget* lv2 = f1_.lv2;
    QTreeWidgetItem* item = (regsel >= 1 && regsel <= lv2->topLevelItemCount())
                                ? lv2->topLevelItem(regsel - 1)
                                : nullptr;
    if (item) {
        lv2->setCurrentItem(item);
    } else {
        lv2->clearSelection();
        lv2->setCurrentItem(nullptr);
    }
}

void TilePicker::regionClicked(QTreeWidgetItem* item) {
    if (!item)
        return;
    AppState& s = f1_.state;
    auto guard = f1_.beginCommand();
    if (!guard || f1_.saveval()) {
        selectRegionItem(s.regsel); // the current region stays selected
        return;
    }
    s.regsel = f1_.lv2->indexOfTopLevelItem(item) + 1;
    f1_.Label6[1]->setText(item->text(0));
    f1_.Label6[2]->setText(QStringLiteral("-"));
    s.tilesel = -1;
    chkregions();
    f1_.Text11[0]->clear();
    f1_.Text11[1]->clear();
}

void TilePicker::tilePressed(int i) {
    AppState& s = f1_.state;
    if (!repaintsRegion(s.regsel) || i < 0 || i >= 100)
        return; // no region chosen
    auto guard = f1_.beginCommand();
    if (!guard || f1_.saveval())
        return;
    showTile(i);
    s.tilesel = i;
}

void TilePicker::showTile(int i) {
    const AppState& s = f1_.state;
    if (!repaintsRegion(s.regsel) || i < 0 || i >= 100)
        return;
    const auto r = static_cast<std::size_t>(s.regsel);
    const auto t = static_cast<std::size_t>(i);
    f1_.Text11[0]->setText(qs(shortestSingle(f1_.grid.corrlat[r][t])));
    f1_.Text11[1]->setText(qs(shortestSingle(f1_.grid.corrlon[r][t])));
    f1_.Label6[2]->setText(QString::number(i));
    chkregions();
    paintTile(i, kPickedColour);
}

void TilePicker::markUnsaved() {
    AppState& s = f1_.state;
    if (s.tilesel < 0)
        return;
    paintTile(s.tilesel, kUnsavedColour);
    s.dirty = true;
}

void TilePicker::typed() {
    markUnsaved();
}

void TilePicker::copy() {
    cliplat = f1_.Text11[0]->text();
    cliplon = f1_.Text11[1]->text();
}

void TilePicker::paste() {
    AppState& s = f1_.state;
    if (s.tilesel < 0)
        return;
    f1_.Text11[0]->setText(cliplat);
    f1_.Text11[1]->setText(cliplon);
    markUnsaved();
}

void TilePicker::save() {
    AppState& s = f1_.state;
    if (!repaintsRegion(s.regsel) || s.tilesel < 0 || s.tilesel >= 100)
        return;
    auto guard = f1_.beginCommand();
    if (!guard)
        return;
    const float lon = boxValue(f1_.Text11[1]); // the Lon box first
    const float lat = boxValue(f1_.Text11[0]);
    const auto r = static_cast<std::size_t>(s.regsel);
    const auto t = static_cast<std::size_t>(s.tilesel);
    f1_.grid.corrlon[r][t] = lon;
    f1_.grid.corrlat[r][t] = lat;
    if (savedata())
        paintTile(s.tilesel, kSavedColour); // until the next repaint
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
        if (watched == f1_.Text11[0] || watched == f1_.Text11[1]) {
            if (character)
                typed(); // the key itself still reaches the box
            return false;
        }
        if (watched == f1_.Text3) {
            if (!character || backspace)
                return false;
            const QChar c = text.at(0);
            const bool digit = text.size() == 1 && c >= QLatin1Char('0') && c <= QLatin1Char('9');
            return !digit && c != QLatin1Char('\b'); // anything else never reaches the box
        }
    } else if (event->type() == QEvent::KeyRelease && watched == f1_.lv2) {
        // A region chosen with the keyboard counts as a click on it.
        const auto* key = static_cast<QKeyEvent*>(event);
        QTreeWidgetItem* current = f1_.lv2->currentItem();
        if (isNavigationKey(key->key()) && current &&
            f1_.lv2->indexOfTopLevelItem(current) + 1 != f1_.state.regsel)
            regionClicked(current);
    } else if (event->type() == QEvent::Paint && stripedList_ &&
               watched == stripedList_->viewport() && !background_.isNull() && bandHeight_ > 0) {
        paintListBackground(stripedList_); // then the list paints its items on top
    }
    return QObject::eventFilter(watched, event);
}

} // namespace gw
