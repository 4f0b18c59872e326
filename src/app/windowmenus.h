#pragma once
// The menus and the status bar of the main window: File (mf), Preferences (mpr, mprDatum), Help
// (mh) and the status panels. They own their entries; the window connects what the entries do.
// Object names: an element of a control array carries the array name, an underscore and its
// index ("mf_12", "panel_1").

#include <QMenuBar>
#include <QStatusBar>

#include <array>
#include <string>

class QAction;
class QFontMetrics;
class QLabel;
class QMenu;

namespace gw {

class WindowMenus : public QMenuBar {
    Q_OBJECT
public:
    explicit WindowMenus(QWidget* parent);

    // The captions of mf[12..15] from the recent-file entries ("&" shown literally). A path
    // wider than recentCaptionWidth is shortened in the middle and has the whole path as its
    // tip; empty entries, and the separator above them when all are empty, are hidden.
    void showRecent(const std::array<std::string, 4>& recent);
    // The widest a recent-file caption is shown, in pixels of the menu's font.
    static int recentCaptionWidth(const QFontMetrics& metrics);

    QMenu* fileMenu() const { return fileMenu_; }
    QAction* fileEntry(std::size_t i) const { return fileEntries_[i]; }
    // "Build Great Britain..." (object name "mfNational"), between the separators above Exit: not
    // one of mf, whose indices stay as they were.
    QAction* mfNational() const { return mfNational_; }
    QMenu* preferencesMenu() const { return preferencesMenu_; }
    QAction* settingsEntry() const { return settingsEntry_; }
    QAction* fillFromDatumEntry() const { return fillFromDatumEntry_; }
    QMenu* helpMenu() const { return helpMenu_; }
    // "IMG" (object name "mimg"), before Help: the given entries (those of the IMG list's pop-up
    // menu), so that each is reached from the menu bar too (Alt+I). Made once; null before.
    QMenu* addImgMenu(const QList<QAction*>& entries);
    QMenu* imgMenu() const { return imgMenu_; }
    QAction* helpEntry(std::size_t i) const { return helpEntries_[i]; }

signals:
    void fileClicked(int index); // mf(index), not the separators

private:
    QMenu* fileMenu_ = nullptr;
    std::array<QAction*, 16> fileEntries_{}; // [2..15]; [3],[5],[7],[9],[11] separators
    QAction* mfNational_ = nullptr;
    QMenu* preferencesMenu_ = nullptr;
    QAction* settingsEntry_ = nullptr;
    QAction* fillFromDatumEntry_ = nullptr; // "Fill Every Tile from Datum..."
    QMenu* helpMenu_ = nullptr;
    QMenu* imgMenu_ = nullptr;
    std::array<QAction*, 3> helpEntries_{}; // "Manual", separator, "Online"
};

// sb1: panel[0..3] are panels 1..4 (object names "panel_1" to "panel_4").
class WindowStatus : public QStatusBar {
    Q_OBJECT
public:
    explicit WindowStatus(QWidget* parent);

    // Panel 1, with the text as its tip; a line wider than the panel may be is shown shortened
    // in the middle, and the panel never makes the bar wider than its room.
    void setStatus(const QString& text);
    void setPosition(double lon, double lat); // panels 2 and 3
    void clearPosition();                     // panels 2 and 3 empty: no point read yet
    void showDate();                          // panel 4
    void fitLastPanel();                      // panel 4 takes the width the others leave
    // The first step, shown in panel 1 at start while no file is open.
    static QString firstStepHint();
    QLabel* panel(std::size_t i) const { return panel_[i]; }
    // The widest the bar may be made by its panels (the window's client width); 0: no bound
    // but the bar's own width once laid out.
    void setRoom(int width);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void boundStatusPanel();

    std::array<QLabel*, 4> panel_{};
    int room_ = 0;
};

} // namespace gw
