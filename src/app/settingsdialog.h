#pragma once
// The Settings dialog (settings): the main folder of Polish and shapefile data (maindir) and the
// location of mkgmap.jar (jarpath). It edits the shared values directly, at once; the caller
// writes the settings file when the dialog has closed.

#include <QDialog>
#include <QString>

#include <array>
#include <functional>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace gw {

struct AppState;
class DriveList;
class FolderList;
class WindowServices;

class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit SettingsDialog(AppState& state, QWidget* parent = nullptr);

    // The file dialog of the "<<" button: given the folder to start in, returns the chosen
    // path, or an empty text when cancelled. Tests replace it.
    std::function<QString(const QString& startFolder)> fileDialogHook;

    // The "<<" button of the jar row (Command2(1)), run when a mouse button is pressed on it.
    void chooseJar();

    // Where the jar's file dialog starts: the folder of jarpath when it is one, else the folder
    // of Debian's mkgmap.jar when present, else maindir.
    QString jarStartFolder() const;

    // Visible rows.
    std::array<QLabel*, 6>
        Label1{}; // [0] main folder, [2] "Double Click", [3] jar; [4], [5] hidden
    std::array<QLineEdit*, 4> Text1{};      // [0] maindir, [3] jarpath; [1], [2] hidden
    std::array<QPushButton*, 2> Command2{}; // [1] "<<" of the jar row; [0] hidden
    DriveList* Drive1 = nullptr;
    FolderList* Dir1 = nullptr;
    QPushButton* Command1 = nullptr; // "OK"
    QFrame* Shape1 = nullptr;

private:
    void driveChanged(const QString& drive);
    void folderChanged(const QString& folder);

    AppState& state_;
};

// Preferences > Settings: shows the dialog modally, then runs savedata.
void showSettings(AppState& state, QWidget* parent, const std::function<void()>& savedata);

// Connects the window's Preferences > Settings (mpr): the dialog, then the settings file written.
class SettingsMenu : public QObject {
    Q_OBJECT
public:
    // Connects mpr; the dialog is shown over `window`; owned by `owner` (the menus).
    SettingsMenu(QAction* mpr, AppState& state, WindowServices& services, QWidget* window,
                 QObject* owner);
    void mprClick();

private:
    AppState& state_;
    WindowServices& services_;
    QWidget* window_;
};

} // namespace gw
