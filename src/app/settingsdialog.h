#pragma once
// The Settings dialog (settings): the main folder of Polish and shapefile data (openDialogFolder)
// and the location of mkgmap.jar (mkgmapJar). It edits the shared values directly, at once; the
// caller writes the settings file when the dialog has closed.

#include <QDialog>
#include <QRect>
#include <QString>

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

    // The screen area the dialog must fit (tests); none: that of the dialog's screen.
    std::function<QRect()> availableArea;
    // Fixes the dialog's size: its natural size, or the available area with the rows scrolling.
    void fitScreen();

    // The "<<" button of the jar row, run when a mouse button is pressed on it.
    void chooseJar();

    // Where the jar's file dialog starts: the folder of mkgmapJar when it is one, else the folder
    // of Debian's mkgmap.jar when present, else openDialogFolder.
    QString jarStartFolder() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void driveChanged(const QString& drive);
    void folderChanged(const QString& folder);

    // The controls; tests find them by object name (in brackets). The rows of the IMG folder
    // and of Sendmap20.exe (Label1_4, Text1_2, Label1_5, Text1_1, Command2_0) are never shown.
    QFrame* frame_ = nullptr;            // (Shape1) frames the rows
    QLabel* mainFolderLabel_ = nullptr;  // (Label1_0) "Main mp/shp Directory"
    QLineEdit* mainFolderBox_ = nullptr; // (Text1_0) openDialogFolder
    DriveList* driveList_ = nullptr;     // (Drive1)
    FolderList* folderList_ = nullptr;   // (Dir1)
    QLabel* doubleClickLabel_ = nullptr; // (Label1_2) "Double Click"
    QLabel* jarLabel_ = nullptr;         // (Label1_3) "Mkgmap.jar"
    QLineEdit* jarBox_ = nullptr;        // (Text1_3) mkgmapJar
    QPushButton* jarButton_ = nullptr;   // (Command2_1) "<<"
    QPushButton* okButton_ = nullptr;    // (Command1) "OK"

    AppState& state_;
};

// Preferences > Settings: shows the dialog modally, then runs saveSettings.
void showSettings(AppState& state, QWidget* parent, const std::function<void()>& saveSettings);

// Connects the window's Preferences > Settings (mpr): the dialog, then the settings file written.
class SettingsMenu : public QObject {
    Q_OBJECT
public:
    // Connects mpr; the dialog is shown over `window`; owned by `owner` (the menus).
    SettingsMenu(QAction* settingsEntry, AppState& state, WindowServices& services, QWidget* window,
                 QObject* owner);
    void mprClick();

private:
    AppState& state_;
    WindowServices& services_;
    QWidget* window_;
};

} // namespace gw
