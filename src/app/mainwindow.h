#pragma once
// The main window f1: every control of the four work areas, the menus, the status bar, the shared
// program state and the services every command uses (busy pointer, progress bar, STOP, recent
// files, the unsaved-values question).
//
// Controls are public so that the controller of each subsystem can reach the widgets it drives.
// Object names: a single control carries its own name ("p1", "Command5"); an element of a
// control array carries the array name, an underscore and its index ("lab2_37", "Text11_0",
// "mf_12", "Shape1_3").

#include "app/attributemodel.h"
#include "app/qthost.h"
#include "common/appstate.h"
#include "grid/gridtables.h"
#include "shape/convshp.h"

#include <QMainWindow>
#include <QString>

#include <array>
#include <functional>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QStatusBar;
class QTableView;
class QTreeWidget;

namespace gw {

class DriveList;
class FolderList;
class ImgFileList;
class LineWidget;
class PreviewBox;
class ShapeFrame;
class TileLabel;
class TilePicker;

class MainWindow;

// Held for the length of one command. While a command runs (and yields to the event loop), a
// second command is refused: beginCommand() returns an empty guard. STOP is not a command.
//     auto g = f1.beginCommand();
//     if (!g) return;
class CommandGuard {
public:
    CommandGuard() = default;
    explicit CommandGuard(bool* running);
    CommandGuard(CommandGuard&& other) noexcept;
    CommandGuard& operator=(CommandGuard&& other) noexcept;
    CommandGuard(const CommandGuard&) = delete;
    CommandGuard& operator=(const CommandGuard&) = delete;
    ~CommandGuard();

    explicit operator bool() const { return running_ != nullptr; }

private:
    bool* running_ = nullptr;
};

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // appFolder: the program's folder; empty means the folder of the executable (or the per-user
    // data folder when that one is not writable). Tests pass a temporary folder.
    explicit MainWindow(const QString& appFolder = QString(), QWidget* parent = nullptr);
    ~MainWindow() override;

    // ---- Shared state ----
    AppState state;
    GridTables grid;
    ShapeState shape;
    bool stopflag = false;            // set by STOP, read by long loops after yielding
    TilePicker* tilePicker = nullptr; // area 2: regions, tiles, corrections

    // ---- Services ----
    Host& host();
    QtHost& qtHost() { return qthost_; }
    CommandGuard beginCommand();
    bool commandRunning() const { return commandRunning_; }

    void busyon() { qthost_.busyon(); }
    void busyoff() { qthost_.busyoff(); }
    void barvis(bool visible) { qthost_.barvis(visible); }
    void progr(double percent) { qthost_.progr(percent); }
    // Ask about unsaved correction values; true means abandon the action.
    bool saveval();
    // Put a path at the top of the recent-file entries and refresh their captions.
    void updatmf(const std::string& path);
    // Make the captions of mf[12..15] show state.recent (after the settings file set it).
    void refreshRecentMenu();

    // ---- Commands of the File menu ----
    void fileMenu(int index); // mf(index) clicked
    void open();              // the Open dialog, then openFile
    void openFile(const QString& path);
    void openRecent(int index); // 12..15
    // Test seam: when set, Open asks this instead of showing the file dialog (empty = cancel).
    std::function<QString()> openDialogHook;

    // IMG folder: points Drive1, Dir1 and File1 at a folder (imgdir follows Dir1).
    void showImgDir(const QString& folder);

    // ---- Controls ----
    // Area 1: source
    std::array<QLabel*, 4> Label7{}; // area numbers "1", "2", "4", "3"
    std::array<QLabel*, 3> Label2{}; // "Woodland", "Source", "Target"
    QLabel* Label4 = nullptr;        // base name of the current source file
    QPushButton* Command5 = nullptr; // ">>"
    QPushButton* Command1 = nullptr; // "STOP"
    QListWidget* List1 = nullptr;    // feature classes
    QTableView* lv1 = nullptr;       // attribute table (model: lv1Model)
    AttributeModel* lv1Model = nullptr;
    PreviewBox* p1 = nullptr; // the preview

    // Area 2: tile selection and correction
    std::array<QLabel*, 1> Label5{};    // "Select Tile"
    QTreeWidget* lv2 = nullptr;         // regions
    std::array<TileLabel*, 100> lab2{}; // tiles; only lab2[0] exists before start-up
    std::array<QLabel*, 3> Label6{};    // [1] region code, [2] tile number
    ShapeFrame* Shape2 = nullptr;
    QLabel* Image1 = nullptr;
    std::array<LineWidget*, 4> Line1{};
    std::array<QLabel*, 4> Label3{};    // "Lon", "Lat", "+", "+"
    std::array<QLineEdit*, 2> Text11{}; // [0] Lat, [1] Lon
    QPushButton* Command3 = nullptr;    // "Copy"
    QPushButton* Command7 = nullptr;    // "Paste"
    QPushButton* Command4 = nullptr;    // "Save"
    QPushButton* Command8 = nullptr;    // "Check Correction"
    QLabel* Pic1 = nullptr;             // hidden off-screen canvas of the region list

    // Area 3: target
    QFrame* fraBottomFrame = nullptr;
    QLabel* backprog = nullptr;      // progress track
    QLabel* progimage = nullptr;     // progress bar
    QLabel* Label9 = nullptr;        // activity caption, hidden
    QLineEdit* Text1 = nullptr;      // target file
    QComboBox* Combo2 = nullptr;     // woodland type
    QPushButton* Command2 = nullptr; // "Apply Correction"

    // Area 4: IMG files
    ImgFileList* File1 = nullptr;
    std::array<QLabel*, 2> Label1{}; // "Layer:", "img:"
    QComboBox* Combo1 = nullptr;     // layer
    QLineEdit* Text3 = nullptr;      // map number
    DriveList* Drive1 = nullptr;
    FolderList* Dir1 = nullptr;
    QPushButton* Command6 = nullptr; // "Create IMG"

    // Area backgrounds: Shape1[0] area 2, [2] area 4, [3] area 1, [4] area 3; [1] unused.
    std::array<ShapeFrame*, 5> Shape1{};

    // Menus
    QMenu* mfil = nullptr;
    std::array<QAction*, 16> mf{}; // [2..15]; [3],[5],[7],[9],[11] separators
    QMenu* mpref = nullptr;
    QAction* mpr = nullptr;
    QMenu* mhelp = nullptr;
    std::array<QAction*, 3> mh{}; // "Manual", separator, "Online"
    QMenu* mlist = nullptr;       // pop-up of File1, not in the menu bar
    std::array<QAction*, 3> ml{}; // "Display (on GPSMapEdit)", separator, "Delete"

    // Status bar: panel[0..3] are panels 1..4 (object names "panel_1" to "panel_4").
    QStatusBar* sb1 = nullptr;
    std::array<QLabel*, 4> panel{};

    // Pixel width of the full progress bar: the track less 10 twips.
    double progressTrackWidth() const;

signals:
    // The window has closed (the closing sequence ran to its end): the program ends.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildArea1();
    void buildArea2();
    void buildArea3();
    void buildArea4();
    void buildMenus();
    void buildStatusBar();
    void startup(const QString& appFolder);
    void runStartupStep(const char* what, const std::function<void()>& step);
    void openChecked(const QString& path);
    bool convertShapefile();                 // false when the conversion failed
    bool previewPolish(const QString& path); // false when the file could not be read
    void showTable();
    void onPreviewMouse(double x, double y);
    void onDriveChanged(const QString& drive);
    void onFolderChanged(const QString& folder);

    QWidget* area_ = nullptr; // central widget: the client area
    QtHost qthost_;
    bool commandRunning_ = false;
};

} // namespace gw
