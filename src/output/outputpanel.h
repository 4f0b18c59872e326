#pragma once
// Areas 3 and 4 of the main window, the outputs: the progress bar and activity caption, the
// target file Text1, the woodland type Combo2, "Apply Correction" (Command2); the IMG list File1
// with its pop-up menu mlist (incl. "Build for Device..."), the layer Combo1, the map number
// Text3, the drive and folder lists and "Create IMG" (Command6). It reads its controls, calls
// the core and shows the result. The correction pass itself is run by the window (it needs the
// picker's values): this area asks for it with applyClicked.

#include "platform/shell.h"
#include "widgets/workarea.h"

#include <QPoint>

#include <array>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace gw {

struct AppState;
class DriveList;
class FolderList;
class ImgFileList;
class WindowServices;
struct ImgBuild;
enum class ImgResult;

class OutputPanel : public WorkArea {
    Q_OBJECT
public:
    // objectName "outputPanel".
    OutputPanel(AppState& state, WindowServices& services, QWidget* parent);
    ~OutputPanel() override;

    // ---- Start-up and the settings file ----
    // Combo1: the layer items; the box keeps its text.
    void setLayerItems(const std::vector<std::string>& items);
    void setWoodlandTypes();     // Combo2: the four types, "Forest (0x50)" shown, its colour
    void keepWoodlandWithCode(); // a woodland text without "0x" becomes the first type
    QString target() const;      // Text1
    void setTarget(const QString& text);
    QString woodland() const; // Combo2
    void setWoodland(const QString& text);
    QString mapNumber() const; // Text3
    void setMapNumber(const QString& text);
    // Drive1, Dir1 and File1 at a folder (imgFolder follows Dir1).
    void showImgDir(const QString& folder);
    // File1 alone at a folder.
    void showImgFiles(const QString& folder);

    // ---- The progress bar and the activity caption (for the window's Host) ----
    void setProgressVisible(bool visible);
    void setProgress(double percent);
    void setActivity(const QString& caption, bool visible);
    // Pixel width of the full progress bar: the track less 10 twips.
    double progressTrackWidth() const;

    // ---- Event handlers ----
    void createImg();            // Command6 Click
    void openImg(int row);       // File1 double-click
    void listCommand(int index); // ml(0) "Display (on GPSMapEdit)", ml(2) "Delete"
    void filePressed(Qt::MouseButton button, const QPoint& globalPos); // File1 MouseDown
    void buildForDevice(); // ml(4) "Build for Device..."

    // The shell outside programs are run and documents opened with (PosixShell unless replaced;
    // tests put a fake here).
    Shell& shell() { return *shell_; }
    void setShell(std::unique_ptr<Shell> shell) { shell_ = std::move(shell); }

    // Controls, for tests (each with its object name).
    QLabel* progressBar() const { return progressBar_; }                      // progimage
    QLabel* activityLabel() const { return activityLabel_; }                  // Label9
    QLineEdit* targetBox() const { return targetBox_; }                       // Text1
    QComboBox* woodlandBox() const { return woodlandBox_; }                   // Combo2
    QPushButton* applyButton() const { return applyButton_; }                 // Command2
    ImgFileList* imgList() const { return imgList_; }                         // File1
    QComboBox* layerBox() const { return layerBox_; }                         // Combo1
    QLineEdit* mapNumberBox() const { return mapNumberBox_; }                 // Text3
    DriveList* driveList() const { return driveList_; }                       // Drive1
    FolderList* folderList() const { return folderList_; }                    // Dir1
    QPushButton* createImgButton() const { return createImgButton_; }         // Command6
    QMenu* imgListMenu() const { return imgListMenu_; }                       // mlist
    QAction* imgListEntry(std::size_t i) const { return imgListEntries_[i]; } // ml_0 .. ml_4

signals:
    void applyClicked(); // "Apply Correction"

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Create IMG's end: the map list and the status line.
    void showImgResult(const ImgBuild& build, ImgResult result);

    void buildTarget();
    void buildImg();
    std::string selectedFile() const;
    void folderChanged(const QString& folder);

    AppState& state_;
    WindowServices& services_;
    std::unique_ptr<Shell> shell_;

    // Area 3
    std::array<QLabel*, 3> captions_{}; // [0] "Woodland", [2] "Target"
    QLabel* area3Number_ = nullptr;
    QFrame* bottomFrame_ = nullptr;
    QLabel* progressTrack_ = nullptr;
    QLabel* progressBar_ = nullptr;
    QLabel* activityLabel_ = nullptr;
    QLineEdit* targetBox_ = nullptr;
    QComboBox* woodlandBox_ = nullptr;
    QPushButton* applyButton_ = nullptr;
    // Area 4
    QLabel* area4Number_ = nullptr;
    ImgFileList* imgList_ = nullptr;
    std::array<QLabel*, 2> imgCaptions_{}; // "Layer:", "img:"
    QComboBox* layerBox_ = nullptr;
    QLineEdit* mapNumberBox_ = nullptr;
    DriveList* driveList_ = nullptr;
    FolderList* folderList_ = nullptr;
    QPushButton* createImgButton_ = nullptr;
    QMenu* imgListMenu_ = nullptr;
    std::array<QAction*, 5> imgListEntries_{}; // [0] Display, [2] Delete, [4] Build for Device...
};

} // namespace gw
