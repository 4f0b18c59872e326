#pragma once
// The window's side of the outputs: "Check Correction" (Command8), "Apply Correction"
// (Command2), "Create IMG" (Command6) and the IMG list File1 with its pop-up menu mlist.
// It reads the controls, calls the core and shows the result; nothing else lives here.

#include "platform/shell.h"

#include <QObject>
#include <QPoint>

#include <memory>

namespace gw {

class MainWindow;

class OutputPanel : public QObject {
    Q_OBJECT
public:
    // Connects the controls of f1; owned by f1 (its parent). objectName "outputPanel".
    explicit OutputPanel(MainWindow& f1);
    ~OutputPanel() override;

    // Event handlers.
    void checkCorrection();      // Command8 Click
    void applyCorrection();      // Command2 Click
    void createImg();            // Command6 Click
    void showimg(int row);       // File1 double-click
    void listCommand(int index); // ml(0) "Display (on GPSMapEdit)", ml(2) "Delete"
    void filePressed(Qt::MouseButton button, const QPoint& globalPos); // File1 MouseDown

    // The shell outside programs are run and documents opened with (PosixShell unless replaced;
    // tests put a fake here).
    Shell& shell() { return *shell_; }
    void setShell(std::unique_ptr<Shell> shell) { shell_ = std::move(shell); }

private:
    void gotile(bool apply);
    std::string selectedFile() const;

    MainWindow& f1_;
    std::unique_ptr<Shell> shell_;
};

} // namespace gw
