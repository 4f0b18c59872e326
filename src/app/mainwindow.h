#pragma once
// The main window f1: composes the work areas (source and preview; region list, tile picker and
// correction editor; target and IMG area; menus and status bar), holds the shared program state
// and wires the areas together. It offers the areas the window's services (busy pointer,
// progress bar, STOP, the command guard, the unsaved-values question, the settings file) through
// WindowServices; no area holds the window. Controls belong to the areas: tests find them by
// object name, or through an area's own accessors.

#include "app/qthost.h"
#include "common/appstate.h"
#include "grid/gridtables.h"
#include "shape/convshp.h"
#include "widgets/windowservices.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace gw {

class Canvas;
class OutputPanel;
class PresetSwitch;
class Shell;
class SourceArea;
class TilePicker;
class WindowMenus;
class WindowStatus;

class MainWindow : public QMainWindow, public WindowServices {
    Q_OBJECT
public:
    // Builds the window; nothing is read or written until start().
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Start-up. appFolder: the program's folder; empty means the folder of the executable (or
    // the per-user data folder when that one is not writable). Tests pass a temporary folder.
    void start(const QString& appFolder = QString());

    // ---- Shared state ----
    AppState state;
    GridTables grid;
    ShapeState shape;
    // Set by STOP (on the window's thread), read by long loops after yielding, also by work
    // running off the window's thread.
    std::atomic<bool> stopflag{false};

    // ---- The work areas ----
    SourceArea& source() const { return *source_; }
    TilePicker& tilePicker() const { return *tilePicker_; }
    OutputPanel& outputPanel() const { return *output_; }
    WindowMenus& menus() const { return *menus_; }
    WindowStatus& status() const { return *status_; }
    PresetSwitch& presetSwitch() const { return *presets_; }

    // ---- Services ----
    Host& host() override;
    CommandGuard beginCommand() override;
    bool saveval() override;
    bool savedata() override;
    QtHost& qtHost() { return qthost_; }
    bool commandRunning() const { return commandRunning_; }
    // Work of a command runs off the window's thread right now.
    bool workRunning() const { return workRunning_; }
    // Test seam: runs in the worker on every yield and bar move of off-thread work.
    std::function<void()> workerPace;

    void busyon() { qthost_.busyon(); }
    void busyoff() { qthost_.busyoff(); }
    void barvis(bool visible) { qthost_.barvis(visible); }
    void progr(double percent) { qthost_.progr(percent); }
    // Put a path at the top of the recent-file entries and refresh their captions.
    void updatmf(const std::string& path);
    // Make the captions of mf[12..15] show state.recent (after the settings file set it).
    void refreshRecentMenu();
    // The settings file at `path` laid over the state and the areas; false when it stopped early.
    bool loaddata(const std::filesystem::path& path);

    // ---- Commands of the File menu ----
    void fileMenu(int index); // mf(index) clicked
    void open();              // the Open dialog, then openFile (one name) or openFiles
    void openFile(const QString& path);
    // Several shapefiles (the themes of a tile) converted and merged into one map named after
    // their folder (mergedMapPath), which then is the current file.
    void openFiles(const QStringList& paths);
    void openShapefileFolder(); // File > Open Folder...: every shapefile of a folder, as openFiles
    void openRecent(int index); // 12..15
    // Test seams: when set, Open asks this instead of showing the file dialog (empty = cancel).
    std::function<QString()> openDialogHook;
    std::function<QStringList()> openFilesDialogHook; // several names
    std::function<QString()> openFolderDialogHook;    // Open Folder... (empty = cancel)

    // IMG folder: points Drive1, Dir1 and File1 at a folder (imgdir follows Dir1).
    void showImgDir(const QString& folder);

    // The correction pass over the current file: "Check Correction" (apply false) and "Apply
    // Correction" (apply true).
    void gotile(bool apply);

signals:
    // The window has closed (the closing sequence ran to its end): the program ends.
    void closed();
    // Work that ran off the window's thread has ended (everything it posted has been shown).
    void workEnded();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void runStartupStep(const char* what, const std::function<void()>& step);
    void openChecked(const QString& path);
    bool convertShapefile(); // false when the conversion failed
    void openSet(const std::vector<std::string>& files, const std::filesystem::path& folder);
    bool previewPolish(const QString& path); // false when the file could not be read
    void onPreviewMouse(double x, double y);
    // Run the long part of a command off the window's thread; returns when it has ended.
    // `lastStatus`, when given, gets the last status text the work set.
    // A conversion off the window's thread: `work` gets a copy of the state (the caller takes
    // back what it needs), `note` the last status line the conversion set. What the conversion
    // reads of the window (the correction boxes) the caller copies into `convert` first.
    using ProjPaths = std::vector<std::filesystem::path>;
    using ConvertWork = std::function<bool(Host&, Canvas&, const ProjPaths&)>;
    bool convertOffThread(AppState& work, std::string& note, const ConvertWork& convert);
    void runWork(const std::function<void(Host&, Canvas&, Shell&)>& work,
                 std::string* lastStatus = nullptr);
    // Stop off-thread work and wait for it before the window closes; false when it did not
    // end in time.
    bool stopWorkBeforeClosing();
    // The caption names the map on screen, or the program when none is.
    void showCaption(const std::string& file);

    QWidget* area_ = nullptr; // central widget: the client area
    SourceArea* source_ = nullptr;
    TilePicker* tilePicker_ = nullptr;
    OutputPanel* output_ = nullptr;
    WindowMenus* menus_ = nullptr;
    WindowStatus* status_ = nullptr;
    PresetSwitch* presets_ = nullptr;
    QtHost qthost_;
    bool commandRunning_ = false;
    bool workRunning_ = false;
    std::atomic<bool> closing_{false}; // the window closes while work runs: it must end now
};

} // namespace gw
