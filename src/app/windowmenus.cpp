/*
 * Builds the main window's menu bar and four-panel status bar. WindowMenus creates the File
 * entries by index into fileEntries_ and reports them through fileClicked(index). It keeps slots
 * 12 to 15 for recent files and adds the IMG menu later, once the window supplies its entries.
 * WindowStatus holds four labels, the first a StatusPanel that shortens an overlong line in the
 * middle. boundStatusPanel caps that panel's width whenever the text, the room, the date or the
 * bar's size changes.
 */
#include "app/windowmenus.h"

#include "common/numtext.h"
#include "widgets/twips.h"
#include "widgets/widgetnames.h"
#include "widgets/workarea.h"

#include <QAction>
#include <QDate>
#include <QFontMetrics>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>

#include <algorithm>

namespace gw {

namespace {

// Panel 1: a line longer than the panel can be is shown shortened in the middle (the whole line
// is its tip); its width is bounded by WindowStatus, so a long line never widens the window.
class StatusPanel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override {
        // Matches QLabel's own indent for a framed label (half the width of an 'x'), so shortened
        // text starts where unshortened text does.
        const int indent =
            frameWidth() > 0 ? fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 : 0;
        const QRect room =
            contentsRect().adjusted(indent + margin(), margin(), -margin(), -margin());
        // A line that fits is left to QLabel; only a wider one is drawn here, framed and elided in
        // the middle.
        if (fontMetrics().horizontalAdvance(text()) <= room.width()) {
            QLabel::paintEvent(event);
            return;
        }
        QPainter painter(this);
        drawFrame(&painter);
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, room.width());
        style()->drawItemText(&painter, room, Qt::AlignLeft | Qt::AlignVCenter, palette(),
                              isEnabled(), shown, foregroundRole());
    }
};

} // namespace

WindowMenus::WindowMenus(QWidget* parent) : QMenuBar(parent) {
    // Captions carry their mnemonic ("&"); the accessible names are the plain captions.
    fileMenu_ =
        named(addMenu(QStringLiteral("&File")), QStringLiteral("mfil"), QStringLiteral("File"));
    // Indexed by the mf number. Entries 0 and 1 are never read, since the loop starts at 2. "-"
    // makes a separator, and the empty captions at 12 to 15 are the recent-file slots.
    const std::array<const char*, 16> captions = {
        nullptr, nullptr, "&Open", "-", "&Save", "-", "&About", "-", "Check for &Updates",
        "-",     "E&xit", "-",     "",  "",      "",  ""};
    for (int i = 2; i < 16; ++i) {
        QAction* act = nullptr;
        if (QLatin1String(captions[static_cast<std::size_t>(i)]) == QLatin1String("-"))
            act = fileMenu_->addSeparator();
        else
            act = fileMenu_->addAction(QString::fromLatin1(captions[static_cast<std::size_t>(i)]));
        // element gives names such as "mf_2", and i is captured by value, so each entry emits its
        // own index.
        act->setObjectName(element("mf", i));
        fileEntries_[static_cast<std::size_t>(i)] = act;
        if (!act->isSeparator())
            connect(act, &QAction::triggered, this, [this, i] { emit fileClicked(i); });
    }
    fileEntries_[2]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    fileEntries_[10]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    mfNational_ = new QAction(QStringLiteral("Build &Great Britain..."), fileMenu_);
    mfNational_->setObjectName(QStringLiteral("mfNational"));
    mfNational_->setToolTip(
        QStringLiteral("Every tile of Ordnance Survey downloads into one device map"));
    // Inserted before Exit and followed by a new separator. It is not in fileEntries_, so no mf
    // index moves.
    fileMenu_->insertAction(fileEntries_[10], mfNational_);
    fileMenu_->insertSeparator(fileEntries_[10]);
    fileMenu_->setToolTipsVisible(true); // a shortened recent path shows the whole path as its tip

    preferencesMenu_ = named(addMenu(QStringLiteral("&Preferences")), QStringLiteral("mpref"),
                             QStringLiteral("Preferences"));
    settingsEntry_ = preferencesMenu_->addAction(QStringLiteral("&Settings"));
    settingsEntry_->setObjectName(QStringLiteral("mpr"));
    fillFromDatumEntry_ =
        preferencesMenu_->addAction(QStringLiteral("Fill Every Tile from &Datum..."));
    fillFromDatumEntry_->setObjectName(QStringLiteral("mprDatum"));

    helpMenu_ =
        named(addMenu(QStringLiteral("&Help")), QStringLiteral("mhelp"), QStringLiteral("Help"));
    helpEntries_[0] = helpMenu_->addAction(QStringLiteral("&Manual"));
    helpEntries_[0]->setShortcut(QKeySequence(Qt::Key_F1));
    helpEntries_[1] = helpMenu_->addSeparator();
    helpEntries_[2] = helpMenu_->addAction(QStringLiteral("&Online"));
    for (int i = 0; i < 3; ++i)
        helpEntries_[static_cast<std::size_t>(i)]->setObjectName(element("mh", i));
    // With all four paths empty, this hides slots 12 to 15 and separator 11.
    showRecent({}); // no recent files yet: no empty rows
}

QMenu* WindowMenus::addImgMenu(const QList<QAction*>& entries) {
    // Made only once: a later call returns the existing menu and ignores the entries it is given.
    if (imgMenu_)
        return imgMenu_;
    imgMenu_ = named(new QMenu(QStringLiteral("&IMG"), this), QStringLiteral("mimg"),
                     QStringLiteral("IMG"));
    imgMenu_->addActions(entries);
    // Placed before Help's menu action, so the bar reads File, Preferences, IMG, Help.
    insertMenu(helpMenu_->menuAction(), imgMenu_);
    return imgMenu_;
}

void WindowMenus::showRecent(const std::array<std::string, 4>& recent) {
    const QFontMetrics metrics(fileMenu_->font());
    const int widest = recentCaptionWidth(metrics);
    bool any = false;
    for (std::size_t i = 0; i < recent.size(); ++i) {
        QAction* entry = fileEntries_[12 + i];
        const QString path = QString::fromStdString(recent[i]);
        const QString shown = metrics.elidedText(path, Qt::ElideMiddle, widest);
        // Ampersands are doubled so a path shows them instead of taking a mnemonic. The tip is set
        // only when the caption was shortened.
        entry->setText(QString(shown).replace(QLatin1Char('&'), QStringLiteral("&&")));
        entry->setToolTip(shown == path ? QString() : path);
        // An empty entry (or the blank kept for a missing file) is no row of the menu.
        const bool blank = path.trimmed().isEmpty();
        entry->setVisible(!blank);
        any = any || !blank;
    }
    fileEntries_[11]->setVisible(any); // the separator above the recent entries
}

int WindowMenus::recentCaptionWidth(const QFontMetrics& metrics) {
    return 50 * metrics.averageCharWidth();
}

WindowStatus::WindowStatus(QWidget* parent) : QStatusBar(parent) {
    named(this, QStringLiteral("sb1"), QStringLiteral("Status"));
    setSizeGripEnabled(false);
    const std::array<const char*, 4> names = {"Status", "Longitude", "Latitude", "Date"};
    for (int i = 0; i < 4; ++i) {
        auto* l = named(i == 0 ? new StatusPanel(this) : new QLabel(this), element("panel", i + 1),
                        QString::fromLatin1(names[static_cast<std::size_t>(i)]));
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // Panel 1 has a minimum width and no stretch, panels 2 and 3 a fixed width, and panel 4
        // stretch 1, so panel 4 takes what is left over.
        if (i == 0) {
            // Panel 1 carries status messages: an inch wide, wider for a longer message.
            l->setMinimumWidth(px(1440));
            addWidget(l);
        } else if (i < 3) {
            l->setFixedWidth(px(1440));
            addWidget(l);
        } else {
            addWidget(l, 1);
        }
        panel_[static_cast<std::size_t>(i)] = l;
    }
}

void WindowStatus::setStatus(const QString& text) {
    panel_[0]->setText(text);
    panel_[0]->setToolTip(panel_[0]->text());
    boundStatusPanel();
}

void WindowStatus::setRoom(int width) {
    room_ = width;
    boundStatusPanel();
}

void WindowStatus::boundStatusPanel() {
    // The bar's width once the window is laid out, never more than the room it is given.
    int widest = room_ > 0 ? room_ : QWIDGETSIZE_MAX;
    if (testAttribute(Qt::WA_Resized) || isVisible())
        widest = std::min(widest, width());
    if (widest == QWIDGETSIZE_MAX)
        return;
    // What the other panels take: panels 2 and 3, the date, the spacing and the margins.
    int others = panel_[1]->width() + panel_[2]->width() +
                 panel_[3]->fontMetrics().horizontalAdvance(panel_[3]->text() + QLatin1Char('x')) +
                 2 * panel_[3]->frameWidth() + 8 * std::max(0, layout() ? layout()->spacing() : 0) +
                 16;
    if (layout())
        others += layout()->contentsMargins().left() + layout()->contentsMargins().right();
    // Never below panel 1's minimum. With 900 pixels of room and 500 taken, the maximum is 400;
    // with 450 taken of 500, the 50 left is raised to the minimum.
    panel_[0]->setMaximumWidth(std::max(panel_[0]->minimumWidth(), widest - others));
}

void WindowStatus::resizeEvent(QResizeEvent* event) {
    QStatusBar::resizeEvent(event);
    boundStatusPanel();
}

void WindowStatus::setPosition(double lon, double lat) {
    panel_[1]->setText(QString::number(lon, 'f', 5)); // five decimals, as the readout shows
    panel_[2]->setText(QString::number(lat, 'f', 5));
}

void WindowStatus::clearPosition() {
    panel_[1]->clear();
    panel_[2]->clear();
}

void WindowStatus::showDate() {
    // The date's width counts in boundStatusPanel, so panel 1 is bounded again after it changes.
    panel_[3]->setText(QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
    boundStatusPanel();
}

QString WindowStatus::firstStepHint() {
    return QStringLiteral("Open a shapefile or a Polish map with >> (or File > Open)");
}

void WindowStatus::fitLastPanel() {
    int used = 0;
    for (int i = 0; i < 3; ++i)
        used += panel_[static_cast<std::size_t>(i)]->width();
    // Caps panel 4 at the bar's width minus panels 1 to 3, never below 0. A 1000-pixel bar with
    // 700 used caps it at 300.
    panel_[3]->setMaximumWidth(std::max(0, width() - used));
}

} // namespace gw
