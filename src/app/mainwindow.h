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
#include <memory>
#include <string>
#include <vector>

class QAction;
class QTimer;

namespace gw {

class Canvas;
struct JobOutcome;
class OutputPanel;
class PresetSwitch;
class TileErrorView;
class Shell;
class SourceArea;
class TilePicker;
class WindowMenus;
class WindowStatus;

class NationalDialog;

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
    std::atomic<bool> stopRequested{false};

    // ---- The work areas ----
    SourceArea& source() const { return *source_; }
    TilePicker& tilePicker() const { return *tilePicker_; }
    TileErrorView* tileErrorView() const { return errorView_; }
    OutputPanel& outputPanel() const { return *output_; }
    WindowMenus& menus() const { return *menus_; }
    WindowStatus& status() const { return *status_; }
    PresetSwitch& presetSwitch() const { return *presets_; }

    // ---- Services ----
    Host& host() override;
    CommandGuard beginCommand() override;
    void runJob(std::function<void(Host& host, Shell& shell)> work,
                std::function<void()> done) override;
    bool askAboutUnsavedValues() override;
    bool saveSettings() override;
    QtHost& qtHost() { return qthost_; }
    bool commandRunning() const { return commandRunning_; }
    // A command's job runs off the window's thread right now.
    bool workRunning() const { return job_ != nullptr; }
    // Test seam: runs in the worker on every yield and bar move of off-thread work.
    std::function<void()> workerPace;

    void showBusy() { qthost_.showBusy(); }
    void hideBusy() { qthost_.hideBusy(); }
    void showProgressBar(bool visible) { qthost_.showProgressBar(visible); }
    void reportProgress(double percent) { qthost_.reportProgress(percent); }
    // Put a path at the top of the recent-file entries and refresh their captions.
    void addRecentFile(const std::string& path);
    // Make the captions of mf[12..15] show state.recent (after the settings file set it).
    void refreshRecentMenu();
    // The settings file at `path` laid over the state and the areas; false when it stopped early.
    bool loadSettings(const std::filesystem::path& path);

    // ---- Commands of the File menu ----
    void fileMenu(int index); // mf(index) clicked
    void open();              // the Open dialog, then openFile (one name) or openFiles
    void openFile(const QString& path);
    // Several shapefiles (the themes of a tile) converted and merged into one map named after
    // what it holds (mergedMapStem: "SU OS OpenMap Local.mp"), which then is the current file.
    // A map of that name made from other files is replaced only when the user agrees.
    void openFiles(const QStringList& paths);
    void openShapefileFolder(); // File > Open Folder...: every shapefile of a folder, as openFiles
    void openRecent(int index); // 12..15
    // Test seams: when set, Open asks this instead of showing the file dialog (empty = cancel).
    std::function<QString()> openDialogHook;
    std::function<QStringList()> openFilesDialogHook; // several names
    std::function<QString()> openFolderDialogHook;    // Open Folder... (empty = cancel)

    // IMG folder: points Drive1, Dir1 and File1 at a folder (imgFolder follows Dir1).
    void showImgDir(const QString& folder);

    // File > "Build Great Britain...": the dialog of the national build (made once, kept
    // while the window lives), filled from what the window knows; its Build is a job.
    void buildGreatBritain();
    NationalDialog* nationalDialog() const { return national_; }

    // The correction pass over the current file: "Check Correction" (apply false) and "Apply
    // Correction" (apply true).
    void runCorrectionPass(bool apply);

signals:
    // The window has closed (the closing sequence ran to its end): the program ends.
    void closed();
    // A command's job has ended and its result is applied (everything it posted has been
    // shown).
    void workEnded();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void runStartupStep(const char* what, const std::function<void()>& step);
    // What the user set that the settings file does not hold (the target, the picked tile, the
    // Preferences switches): back from system/gridwell.ini at start, kept there on closing.
    void restoreKept(bool pickTile);
    void keepWindowValues();
    // A command refused while a job runs: the beep, and a word why.
    void refuseWhileBusy();
    void openChecked(const QString& path);
    // The long commands: each starts a job and returns; the job's end applies its result.
    // `fromRecentEntry`: opened through a recent entry (which stays where it is).
    void convertShapefile(bool fromRecentEntry);
    void openSet(const std::vector<std::string>& files, const std::filesystem::path& folder);
    void previewPolish(const QString& path, bool fromRecentEntry);
    void onPreviewMouse(double x, double y);
    // A job: `work` runs in a worker thread against the worker's host, canvas (the preview) and
    // shell; `done` runs on the window's thread once the work has ended and everything it
    // posted has been shown, with the last status text the work set. Until then every other
    // command is refused and the menu bar is off; STOP stays live.
    using JobWork = std::function<void(Host&, Canvas&, Shell&)>;
    using JobDone = std::function<void(const std::string& lastStatus)>;
    void startJob(JobWork work, JobDone done, const QString& what = QString());
    void finishJob();
    // Closing while a job runs: the job is stopped and the window closes once it has ended;
    // when it has not ended within a while, the close is given up.
    void closeAfterJob();
    // The window goes before its job ended: stop the job and wait for it.
    void endJobNow();
    // The caption names the map on screen, or the program when none is.
    void showCaption(const std::string& file);
    // A finished command's caption, status line and recent entry.
    void applyOutcome(const JobOutcome& outcome);

    QWidget* area_ = nullptr; // central widget: the client area
    SourceArea* source_ = nullptr;
    TilePicker* tilePicker_ = nullptr;
    OutputPanel* output_ = nullptr;
    WindowMenus* menus_ = nullptr;
    WindowStatus* status_ = nullptr;
    PresetSwitch* presets_ = nullptr;
    TileErrorView* errorView_ =
        nullptr; // the Preferences entries of the tile errors and exact datum
    QtHost qthost_;
    bool commandRunning_ = false;
    struct Job;
    std::shared_ptr<Job> job_;
    std::atomic<bool> closing_{false}; // the window closes while a job runs: it must end now
    bool closeWhenEnded_ = false;      // close once the job has ended
    QTimer* closeWait_ = nullptr;      // how long closing waits for the job
    QString jobWhat_;                  // what the running job does ("the conversion")
    QAction* quitWhileBusy_ = nullptr; // Ctrl+Q while the menu bar is off
    NationalDialog* national_ = nullptr;
};

} // namespace gw
