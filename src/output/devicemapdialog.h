#pragma once
// The "Build for Device" window: the device map settings, the build over the IMG folder's maps,
// mkgmap's messages in a details box, and the install onto a mounted Garmin unit or card. It is
// self-contained: it takes the Host and Shell the builds run with, the IMG folder and the
// program's folder (for system/devicemap.dat).

#include "common/host.h"
#include "platform/shell.h"

#include <QDialog>

#include <filesystem>
#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace gw {

struct DeviceBuildResult;

class DeviceMapDialog : public QDialog {
    Q_OBJECT
public:
    DeviceMapDialog(Host& host, Shell& shell, std::filesystem::path imgFolder,
                    std::filesystem::path programFolder, QWidget* parent = nullptr);

    // The mkgmap.jar of the Preferences; empty: Debian's.
    void setJarPath(std::string mkgmapJar) { mkgmapJar_ = std::move(mkgmapJar); }

    // Runs the build as the window's job (WindowServices::runJob); unset, the build runs in
    // place with the dialog's host and shell.
    using JobRunner =
        std::function<void(std::function<void(Host&, Shell&)> work, std::function<void()> done)>;
    void setJobRunner(JobRunner runJob) { runJob_ = std::move(runJob); }

    void build();   // "Build for Device"
    void install(); // "Install on Device": as gridwell-ID.img, or as gmapsupp.img when chosen

    QPlainTextEdit* details() const { return details_; }

private:
    bool takeSettings(); // controls -> settings file; false after a message

    void showBuilt(const DeviceBuildResult& r);

    Host& host_;
    JobRunner runJob_;
    Shell& shell_;
    std::filesystem::path imgFolder_;
    std::filesystem::path programFolder_;
    std::string mkgmapJar_;
    QSpinBox* familyId_;
    QLineEdit* familyName_;
    QLineEdit* typ_;
    QComboBox* device_;
    QCheckBox* asGmapsupp_;
    QPushButton* build_;
    QPushButton* install_;
    QPlainTextEdit* details_;
};

} // namespace gw
