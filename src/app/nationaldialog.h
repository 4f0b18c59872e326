#pragma once
// File > "Build Great Britain...": every tile of Ordnance Survey downloads into one device map,
// the build of `gridwell-cli build` (national/build.h) from the window. The dialog holds the
// sources (folders, .zip downloads, shapefiles), the output folder, the datum, the family id,
// the TYP, the number of tiles built at once and the device to install onto; Build runs the build
// as the window's job (off the window's thread), with a line per tile finished, an overall bar,
// Stop, and the summary at the end. The dialog stays while the window lives (it is reused), so what
// the build posts to it always has a receiver.

#include "common/correction.h"
#include "national/build.h"
#include "output/devicesettings.h"

#include <QDialog>
#include <QStringList>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace gw {

class Host;
class Shell;

// What the dialog's controls hold.
struct NationalDialogValues {
    std::vector<std::string> sources; // folders, .zip downloads or shapefiles
    std::string outDir;
    bool exactDatum = true; // false: the window's correction is added
    int familyId = 2768;
    int jobs = 0;        // tiles built at once; 0: one for each of the machine's cores
    std::string typPath; // empty: Gridwell's own TYP
    bool install = false;
    std::string deviceDir; // the folder that holds the unit's or card's Garmin folder
};

// What the window knows that the build needs besides the dialog's values.
struct NationalDefaults {
    std::filesystem::path presetsDir;
    std::vector<std::filesystem::path> projPaths;
    std::string mkgmapJar; // empty: Debian's mkgmap
    std::string programVersion;
    DeviceMapSettings device; // Build for Device's settings (family, names, TYP, device)
    bool exactDatum = false;  // the window's Exact Datum switch
    Correction correction;    // the window's correction boxes
};

// The build's options from the dialog's values; "" when they can be built, otherwise what is
// wrong, naming the file or folder.
std::string nationalOptions(const NationalDialogValues& values, const NationalDefaults& defaults,
                            NationalBuildOptions& options);

// The window's status line at the end of a build into `outDir`.
std::string nationalStatus(const NationalResult& result, const std::filesystem::path& outDir);

class NationalDialog : public QDialog {
    Q_OBJECT
public:
    // `host`: the window's (messages); `programFolder`: where system/gridwell.ini keeps the last
    // sources and output folder.
    NationalDialog(Host& host, std::filesystem::path programFolder, QWidget* parent = nullptr);

    // Starts `work` as the window's job and `done` on the window's thread once it has ended;
    // false when the window refused (another command runs).
    using JobRunner =
        std::function<bool(std::function<void(Host&, Shell&)> work, std::function<void()> done)>;
    void setJobRunner(JobRunner run) { runJob_ = std::move(run); }
    // What Stop does (the window's STOP).
    void setStopper(std::function<void()> stop) { stop_ = std::move(stop); }
    // After the build, with the window's status line (nationalStatus).
    std::function<void(const std::string& status)> onEnded;

    // Fills the controls from what the window knows and what was kept from the last build;
    // nothing changes while a build runs.
    void setDefaults(const NationalDefaults& defaults);

    NationalDialogValues values() const;
    void setValues(const NationalDialogValues& values);

    void build(); // "Build"
    void stop();  // "Stop"
    bool building() const { return building_; }
    const NationalResult& lastResult() const { return last_; }

    QSize sizeHint() const override; // 640 x 520 where the screen has room
    QPlainTextEdit* log() const { return log_; }
    QProgressBar* bar() const { return bar_; }

    // Test seams: when set, asked instead of the file dialogs (empty = cancelled).
    std::function<QString()> folderDialogHook;    // Add Folder... and the output's Browse...
    std::function<QStringList()> filesDialogHook; // Add Files...
    std::function<QString()> typDialogHook;       // the TYP's Choose...

signals:
    // A build has ended and its summary is shown.
    void buildEnded();

protected:
    void reject() override; // Close / Esc: not while a build runs

private:
    void addFolder();
    void addFiles();
    void chooseOutput();
    void chooseTyp();
    void showRunning(bool running);
    void say(const QString& line);
    // Called on the window's thread from what the build posts.
    void planned(int tiles, std::uint64_t bytes);
    void tileFinished(const TileOutcome& tile);
    void ended(const NationalResult& result);
    void showBar();

    Host& host_;
    std::filesystem::path programFolder_;
    NationalDefaults defaults_;
    JobRunner runJob_;
    std::function<void()> stop_;
    bool building_ = false;
    NationalResult last_;
    std::filesystem::path outDir_; // of the build under way
    int tiles_ = 0, done_ = 0;
    std::uint64_t todoBytes_ = 0, doneBytes_ = 0;
    std::chrono::steady_clock::time_point start_;

    QListWidget* sources_;
    QPushButton* addFolder_;
    QPushButton* addFiles_;
    QPushButton* remove_;
    QLineEdit* output_;
    QPushButton* browseOutput_;
    QRadioButton* exact_;
    QRadioButton* correction_;
    QSpinBox* familyId_;
    QSpinBox* jobs_;
    QLineEdit* typ_;
    QPushButton* chooseTyp_;
    QCheckBox* install_;
    QComboBox* device_;
    QProgressBar* bar_;
    QPlainTextEdit* log_;
    QPushButton* build_;
    QPushButton* stopButton_;
    QPushButton* close_;
};

} // namespace gw
