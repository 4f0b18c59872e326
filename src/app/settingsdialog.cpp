/*
 * Builds the Settings dialog and binds it to AppState. The folder list writes openDialogFolder and
 * the jar button writes mkgmapJar as soon as either changes, while the drive list steers the
 * folder list. The rows sit in a fixed-size frame inside a scrolling area with OK below it, and
 * fitDialogToScreen fixes the dialog's size at construction and again on show. showSettings runs
 * the dialog modally and then saves; SettingsMenu wraps that in the window's command guard for the
 * menu action.
 */
#include "app/settingsdialog.h"

#include "app/screenfit.h"
#include "common/appstate.h"
#include "common/numtext.h"
#include "widgets/folderlist.h"
#include "widgets/widgetnames.h"
#include "widgets/windowservices.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace gw {

namespace {

// The mkgmap.jar of Debian's mkgmap package.
constexpr const char* kDebianJar = "/usr/share/mkgmap/mkgmap.jar";

// Example: arrayName("Label1", 0) gives "Label1_0".
QString arrayName(const char* array, int index) {
    return QLatin1String(array) + QLatin1Char('_') + QString::number(index);
}

} // namespace

// A title bar with only a close button, plus the fixed-size hint, matches fitScreen fixing the
// dialog's size.
SettingsDialog::SettingsDialog(AppState& state, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      state_(state) {
    setObjectName(QStringLiteral("settings"));
    setWindowTitle(QStringLiteral("Settings"));

    frame_ = new QFrame(this);
    frame_->setObjectName(QStringLiteral("Shape1"));
    frame_->setFrameShape(QFrame::Box);

    const QString mainCaption = QStringLiteral("Main mp/shp Directory");
    mainFolderLabel_ = named(new QLabel(mainCaption, frame_), arrayName("Label1", 0), mainCaption);
    mainFolderBox_ = named(new QLineEdit(frame_), arrayName("Text1", 0), mainCaption);
    driveList_ = named(new DriveList(frame_), QStringLiteral("Drive1"), QStringLiteral("Drive"));
    folderList_ = named(new FolderList(frame_), QStringLiteral("Dir1"), QStringLiteral("Folder"));
    folderList_->setMinimumHeight(140);
    const QString dbl = QStringLiteral("Double Click");
    doubleClickLabel_ = named(new QLabel(dbl, frame_), arrayName("Label1", 2), dbl);

    const QString jarCaption = QStringLiteral("Mkgmap.jar");
    jarLabel_ = named(new QLabel(jarCaption, frame_), arrayName("Label1", 3), jarCaption);
    jarBox_ = named(new QLineEdit(frame_), arrayName("Text1", 3), jarCaption);
    jarButton_ = named(new QPushButton(QStringLiteral("<<"), frame_), arrayName("Command2", 1),
                       QStringLiteral("Choose mkgmap.jar"));
    // Not auto-default, so focusing it never makes it the button Enter presses.
    jarButton_->setAutoDefault(false);

    // Rows that are never shown and have no behaviour.
    const QString imgCaption = QStringLiteral("IMG Directory");
    // These are parented to the dialog itself, not to frame_, and are put in no layout.
    auto* imgLabel = named(new QLabel(imgCaption, this), arrayName("Label1", 4), imgCaption);
    auto* imgBox = named(new QLineEdit(this), arrayName("Text1", 2), imgCaption);
    const QString sendCaption = QStringLiteral("Sendmap20.exe");
    auto* sendmapLabel = named(new QLabel(sendCaption, this), arrayName("Label1", 5), sendCaption);
    auto* sendmapBox = named(new QLineEdit(this), arrayName("Text1", 1), sendCaption);
    auto* sendmapButton = named(new QPushButton(QStringLiteral("<<"), this),
                                arrayName("Command2", 0), QStringLiteral("Choose Sendmap20.exe"));
    for (QWidget* w : {static_cast<QWidget*>(imgLabel), static_cast<QWidget*>(imgBox),
                       static_cast<QWidget*>(sendmapLabel), static_cast<QWidget*>(sendmapBox),
                       static_cast<QWidget*>(sendmapButton)})
        w->hide();

    okButton_ = named(new QPushButton(QStringLiteral("OK"), this), QStringLiteral("Command1"),
                      QStringLiteral("OK"));

    auto* grid = new QGridLayout(frame_);
    grid->addWidget(mainFolderLabel_, 0, 0, 1, 2);
    grid->addWidget(mainFolderBox_, 1, 0, 1, 2);
    grid->addWidget(driveList_, 2, 0, 1, 2);
    grid->addWidget(folderList_, 3, 0, 1, 2);
    grid->addWidget(doubleClickLabel_, 4, 0, 1, 2);
    grid->addWidget(jarLabel_, 5, 0, 1, 2);
    grid->addWidget(jarBox_, 6, 0);
    grid->addWidget(jarButton_, 6, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton_);
    // Set before the frame is sized, so the frame's size hint includes this width.
    mainFolderBox_->setMinimumWidth(320);
    // The frame must have its final size before it goes into the scroll area, whose size hint is
    // the frame's size.
    frame_->resize(frame_->sizeHint());
    // The rows scroll when the screen is too small for them (a large scale factor); OK stays in
    // sight below them.
    auto* rows = scrollingClient(frame_, this);
    rows->setObjectName(QStringLiteral("settingsRows"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(rows);
    layout->addLayout(buttons);

    connect(driveList_, &DriveList::driveChanged, this, &SettingsDialog::driveChanged);
    connect(folderList_, &FolderList::pathChanged, this, &SettingsDialog::folderChanged);
    // On pressing, not on a completed click; the Sendmap row's button does nothing.
    connect(jarButton_, &QPushButton::pressed, this, &SettingsDialog::chooseJar);
    connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);

    // Load: the folder list starts in the current folder, then moves to openDialogFolder when that
    // is a folder (which runs the change handler and so rewrites openDialogFolder in the list's
    // form).
    mainFolderBox_->setText(QString::fromStdString(state_.openDialogFolder));
    {
        // Blocked so moving to the current folder does not run folderChanged and overwrite
        // openDialogFolder with it.
        const QSignalBlocker quiet(folderList_);
        folderList_->setPath(QDir::currentPath());
    }
    const QString openDialogFolder = QString::fromStdString(state_.openDialogFolder);
    // setPath is called only for an existing folder whose cleaned absolute path differs from the
    // list's path; otherwise openDialogFolder keeps its stored form.
    if (!openDialogFolder.isEmpty() && QFileInfo(openDialogFolder).isDir() &&
        QDir::cleanPath(QDir(openDialogFolder).absolutePath()) != folderList_->path())
        folderList_->setPath(openDialogFolder);
    // Run in every case, because folderChanged, which also selects the drive, may not have run.
    driveList_->selectDriveOf(folderList_->path());
    jarBox_->setText(QString::fromStdString(state_.mkgmapJar));
    // This first fit has no frame margins yet; showEvent fits again.
    fitScreen();
}

void SettingsDialog::fitScreen() {
    // An empty QRect makes fitDialogToScreen use the dialog's screen.
    fitDialogToScreen(*this, availableArea ? availableArea() : QRect());
}

void SettingsDialog::showEvent(QShowEvent* event) {
    fitScreen(); // now on its screen, with the window manager's frame
    QDialog::showEvent(event);
}

void SettingsDialog::driveChanged(const QString& drive) {
    // A drive path that is not a folder is ignored, so the list keeps its folder.
    if (QFileInfo(drive).isDir())
        folderList_->setPath(drive);
}

void SettingsDialog::folderChanged(const QString& folder) {
    mainFolderBox_->setText(folder);
    // Written to AppState at once; nothing reaches the settings file until the dialog has closed.
    state_.openDialogFolder = folder.toStdString();
    driveList_->selectDriveOf(folder);
}

QString SettingsDialog::jarStartFolder() const {
    // Example: mkgmapJar "/opt/m/mkgmap.jar" that exists gives "/opt/m"; an empty value or "*.jar"
    // is not a file, so the Debian path or openDialogFolder is used.
    const QFileInfo jar(QString::fromStdString(state_.mkgmapJar));
    if (!state_.mkgmapJar.empty() && jar.isFile())
        return jar.absolutePath();
    if (QFileInfo(QLatin1String(kDebianJar)).isFile())
        return QFileInfo(QLatin1String(kDebianJar)).absolutePath();
    return QString::fromStdString(state_.openDialogFolder);
}

void SettingsDialog::chooseJar() {
    // A value without ".jar" is stored as "*.jar" before the file dialog opens, so it stays even
    // if the user cancels.
    if (!contains(state_.mkgmapJar, ".jar"))
        state_.mkgmapJar = "*.jar";
    const QString start = jarStartFolder();
    QString chosen;
    // The hook replaces the real file dialog completely.
    if (fileDialogHook) {
        chosen = fileDialogHook(start);
    } else {
        chosen = QFileDialog::getOpenFileName(this, QStringLiteral("Open"), start,
                                              QStringLiteral("*.jar"));
    }
    // The button was pressed when the file dialog took the mouse: let it come up again.
    jarButton_->setDown(false);
    // Cancelling gives empty text; a path that is not an existing file is ignored as well, so
    // state_ and the box keep their values.
    if (chosen.isEmpty() || !QFileInfo(chosen).isFile())
        return;
    state_.mkgmapJar = chosen.toStdString();
    jarBox_->setText(chosen);
}

void showSettings(AppState& state, QWidget* parent, const std::function<void()>& saveSettings) {
    {
        // The inner scope destroys the dialog before saving.
        SettingsDialog dialog(state, parent);
        dialog.exec();
    }
    // Saves however the dialog was closed, since its edits are already in state.
    if (saveSettings)
        saveSettings();
}

SettingsMenu::SettingsMenu(QAction* settingsEntry, AppState& state, WindowServices& services,
                           QWidget* window, QObject* owner)
    : QObject(owner), state_(state), services_(services), window_(window) {
    // A null action leaves nothing connected; mprClick can still be called directly.
    if (settingsEntry)
        connect(settingsEntry, &QAction::triggered, this, &SettingsMenu::mprClick);
}

void SettingsMenu::mprClick() {
    auto guard = services_.beginCommand();
    // The dialog runs only when the guard converts to true; the guard is held until the save has
    // finished.
    if (!guard)
        return;
    showSettings(state_, window_, [this] { services_.saveSettings(); });
}

} // namespace gw
