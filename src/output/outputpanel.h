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
    // Drive1, Dir1 and File1 at a folder (imgdir follows Dir1).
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
    void showimg(int row);       // File1 double-click
    void listCommand(int index); // ml(0) "Display (on GPSMapEdit)", ml(2) "Delete"
    void filePressed(Qt::MouseButton button, const QPoint& globalPos); // File1 MouseDown
    void buildForDevice(); // ml(4) "Build for Device..."

    // The shell outside programs are run and documents opened with (PosixShell unless replaced;
    // tests put a fake here).
    Shell& shell() { return *shell_; }
    void setShell(std::unique_ptr<Shell> shell) { shell_ = std::move(shell); }

    // Controls, for tests.
    QLabel* progimage() const { return progimage_; }
    QLabel* Label9() const { return Label9_; }
    QLineEdit* Text1() const { return Text1_; }
    QComboBox* Combo2() const { return Combo2_; }
    QPushButton* Command2() const { return Command2_; }
    ImgFileList* File1() const { return File1_; }
    QComboBox* Combo1() const { return Combo1_; }
    QLineEdit* Text3() const { return Text3_; }
    DriveList* Drive1() const { return Drive1_; }
    FolderList* Dir1() const { return Dir1_; }
    QPushButton* Command6() const { return Command6_; }
    QMenu* mlist() const { return mlist_; }
    QAction* ml(std::size_t i) const { return ml_[i]; }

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
    std::array<QLabel*, 3> Label2_{}; // [0] "Woodland", [2] "Target"
    QLabel* Label7_3_ = nullptr;
    QFrame* fraBottomFrame_ = nullptr;
    QLabel* backprog_ = nullptr;
    QLabel* progimage_ = nullptr;
    QLabel* Label9_ = nullptr;
    QLineEdit* Text1_ = nullptr;
    QComboBox* Combo2_ = nullptr;
    QPushButton* Command2_ = nullptr;
    // Area 4
    QLabel* Label7_2_ = nullptr;
    ImgFileList* File1_ = nullptr;
    std::array<QLabel*, 2> Label1_{}; // "Layer:", "img:"
    QComboBox* Combo1_ = nullptr;
    QLineEdit* Text3_ = nullptr;
    DriveList* Drive1_ = nullptr;
    FolderList* Dir1_ = nullptr;
    QPushButton* Command6_ = nullptr;
    QMenu* mlist_ = nullptr;
    std::array<QAction*, 5> ml_{}; // [0] Display, [2] Delete, [4] Build for Device...
};

} // namespace gw
