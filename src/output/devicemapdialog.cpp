/*
 * Builds the dialog's controls from the saved device map settings, and on either button first
 * writes the controls back to the settings file through takeSettings; if that fails, nothing else
 * runs. Build reads the saved file into a DeviceBuild and either runs buildDeviceMap at once or
 * hands it to the job runner. Both buttons stay disabled until showBuilt re-enables them and shows
 * the summary and mkgmap's output. Install copies the IMG folder's gmapsupp.img to the chosen
 * device folder through installDeviceMap and reports where the map went.
 */
#include "output/devicemapdialog.h"

#include "output/deviceinstall.h"
#include "output/devicemap.h"
#include "output/devicesettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <memory>

namespace gw {

namespace {

// Sets the object name, the accessible name and, as the accessible description, the object name
// again, then returns the widget so that creating and naming fit in one expression.
template <typename W> W* named(W* w, const QString& name, const QString& accessible) {
    w->setObjectName(name);
    w->setAccessibleName(accessible);
    w->setAccessibleDescription(name);
    return w;
}

// Converts through the local 8-bit encoding with the string's explicit length, so the whole
// std::string is converted and not just the part before a first NUL byte.
QString text(const std::string& s) {
    return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size()));
}

std::string bytes(const QString& s) {
    return s.toLocal8Bit().toStdString();
}

} // namespace

DeviceMapDialog::DeviceMapDialog(Host& host, Shell& shell, std::filesystem::path imgFolder,
                                 std::filesystem::path programFolder, QWidget* parent)
    : QDialog(parent), host_(host), shell_(shell), imgFolder_(std::move(imgFolder)),
      programFolder_(std::move(programFolder)) {
    setObjectName(QStringLiteral("deviceMapDialog"));
    setWindowTitle(QStringLiteral("Build for Device"));
    DeviceMapSettings s;
    // The return value is not used: if the file cannot be read, the host gets the message and the
    // controls start from the defaults or from the items read before the bad line.
    readDeviceSettings(deviceSettingsPath(programFolder_), s, host_);

    familyId_ = named(new QSpinBox(this), QStringLiteral("familyId"), QStringLiteral("Family id"));
    // The same range that parseId accepts, so the spin box cannot produce a family id that
    // deviceSettingProblem refuses.
    familyId_->setRange(1, 65535);
    familyId_->setValue(s.familyId);
    familyName_ = named(new QLineEdit(text(s.familyName), this), QStringLiteral("familyName"),
                        QStringLiteral("Family name"));
    typ_ = named(new QLineEdit(text(s.typPath), this), QStringLiteral("typPath"),
                 QStringLiteral("TYP file"));
    typ_->setPlaceholderText(QStringLiteral("Gridwell's own"));
    device_ =
        named(new QComboBox(this), QStringLiteral("deviceFolder"), QStringLiteral("Device folder"));
    device_->setEditable(true);
    // The saved folder goes in first so that it is the current text; each device that is found
    // follows, and a found device equal to the saved folder's string is skipped.
    if (!s.deviceDir.empty())
        device_->addItem(text(s.deviceDir));
    for (const auto& d : findGarminDevices(defaultMountRoots()))
        if (d.string() != s.deviceDir)
            device_->addItem(text(d.string()));
    asGmapsupp_ =
        named(new QCheckBox(QStringLiteral("&Replace gmapsupp.img (for older units)"), this),
              QStringLiteral("asGmapsupp"), QStringLiteral("Replace gmapsupp.img"));
    asGmapsupp_->setToolTip(QStringLiteral(
        "Current units load every map in their Garmin folder: the map is installed as "
        "gridwell-<family id>.img and no other map is touched. Older units load only "
        "gmapsupp.img: a gmapsupp.img that Gridwell did not install is then kept as "
        "gmapsupp.img.original, which no later install overwrites."));
    details_ = named(new QPlainTextEdit(this), QStringLiteral("deviceDetails"),
                     QStringLiteral("mkgmap messages"));
    details_->setReadOnly(true);

    // Every field and button has its mnemonic (Alt+letter); the labels lead to their fields.
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Family id"), familyId_);
    form->addRow(QStringLiteral("Family &name"), familyName_);
    form->addRow(QStringLiteral("&TYP file"), typ_);
    form->addRow(QStringLiteral("&Device folder"), device_);
    // An empty label, because the check box carries its own text and mnemonic.
    form->addRow(QString(), asGmapsupp_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    build_ =
        named(buttons->addButton(QStringLiteral("&Build for Device"), QDialogButtonBox::ActionRole),
              QStringLiteral("buildForDevice"), QStringLiteral("Build for Device"));
    install_ = named(
        buttons->addButton(QStringLiteral("&Install on Device"), QDialogButtonBox::ActionRole),
        QStringLiteral("installOnDevice"), QStringLiteral("Install on Device"));
    connect(build_, &QPushButton::clicked, this, &DeviceMapDialog::build);
    connect(install_, &QPushButton::clicked, this, &DeviceMapDialog::install);
    // The Close button emits rejected, which closes the dialog.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    // A stretch of 1 gives the details box all the extra height.
    layout->addWidget(details_, 1);
    layout->addWidget(buttons);
}

// Reads the file first so that the settings with no control (product id, series name, overview
// name and number) keep their saved values. Four fields are then overwritten from the controls,
// the whole set is checked, and it is saved. Every false return comes after a message to the host.
bool DeviceMapDialog::takeSettings() {
    const auto path = deviceSettingsPath(programFolder_);
    DeviceMapSettings s;
    if (!readDeviceSettings(path, s, host_))
        return false;
    s.familyId = familyId_->value();
    s.familyName = bytes(familyName_->text());
    // The TYP path and the device folder are trimmed, but the family name keeps its spaces.
    s.typPath = bytes(typ_->text().trimmed());
    s.deviceDir = bytes(device_->currentText().trimmed());
    if (const std::string p = deviceSettingsProblem(s); !p.empty()) {
        host_.message("The device map settings are not taken: " + p + ".");
        return false;
    }
    return saveDeviceSettings(path, s, host_);
}

void DeviceMapDialog::build() {
    if (!takeSettings())
        return;
    DeviceBuild b;
    b.imgFolder = imgFolder_;
    b.mkgmapJar = mkgmapJar_;
    // Reads back the file that takeSettings has just written, so the build uses exactly the saved
    // settings.
    readDeviceSettings(deviceSettingsPath(programFolder_), b.settings, host_);
    // Disabled so that no second build or install can start while this one runs; showBuilt enables
    // them again.
    build_->setEnabled(false);
    install_->setEnabled(false);
    if (!runJob_) {
        // With no job runner, the whole build, mkgmap included, finishes before build returns.
        showBuilt(buildDeviceMap(b, host_, shell_));
        return;
    }
    // The window's job: the dialog may be closed before it ends.
    auto r = std::make_shared<DeviceBuildResult>();
    // b is captured by copy and the result sits in a shared pointer held by both callbacks, so the
    // work never touches the dialog. The QPointer becomes null if the dialog is destroyed, and
    // done then drops the result.
    runJob_([b, r](Host& host, Shell& shell) { *r = buildDeviceMap(b, host, shell); },
            [dialog = QPointer<DeviceMapDialog>(this), r] {
                if (dialog)
                    dialog->showBuilt(*r);
            });
}

void DeviceMapDialog::showBuilt(const DeviceBuildResult& r) {
    build_->setEnabled(true);
    install_->setEnabled(true);
    QString shown = text(r.summary);
    // mkgmap's output is appended after a blank line, only when there is some.
    if (!r.output.empty())
        shown += QStringLiteral("\n\nmkgmap printed:\n") + text(r.output);
    details_->setPlainText(shown);
}

void DeviceMapDialog::install() {
    if (!takeSettings())
        return;
    DeviceInstall in;
    // Always the IMG folder's gmapsupp.img, whether or not a build ran in this dialog.
    in.map = imgFolder_ / "gmapsupp.img";
    in.device = bytes(device_->currentText().trimmed());
    in.familyId = familyId_->value();
    in.asGmapsupp = asGmapsupp_->isChecked();
    const InstallResult r = installDeviceMap(in, host_);
    // Only a finished install writes to the details box; any other end leaves it unchanged.
    if (r.end == InstallEnd::Installed)
        details_->setPlainText(text("The device map was copied to " + r.installed.string() +
                                    (r.original.empty() ? std::string(".")
                                                        : "; the map that was there is kept as " +
                                                              r.original.string() + ".")));
}

} // namespace gw
