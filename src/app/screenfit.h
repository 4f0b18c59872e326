#pragma once
// The main window on small screens and at large scale factors: its client area has a fixed
// size; when the screen's available area cannot hold the window, the window is made as large as
// the area allows and the client area scrolls inside it. On a screen with room the window keeps
// its natural size and nothing scrolls.

#include <QMargins>
#include <QObject>
#include <QRect>
#include <QScrollArea>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

class QFileDialog;
class QMainWindow;
class QWidget;

namespace gw {

// The smallest the window is made, however small the screen.
inline constexpr QSize kSmallestWindow{240, 160};

// The window's size for its natural size, the window frame around it and the screen's available
// area (all in the same device-independent pixels): the natural size where it fits; otherwise
// cut to the room left inside the frame. When one direction is cut, the other grows by the width
// of a scroll bar (`scrollBar`) as far as the room allows, so the bar hides nothing.
QSize fittedWindowSize(const QSize& natural, int scrollBar, const QMargins& frame,
                       const QRect& available);

// A scroll area without frame that holds a fixed-size client area; its size hint is the client's
// size, so a window laid out around it takes the client's natural size.
QScrollArea* scrollingClient(QWidget* client, QWidget* parent);

// Fixes a dialog's size for an available area (empty: the dialog's screen's): the natural size
// of its layout where it fits, otherwise cut to the area inside the window frame; a part of the
// dialog held in a scroll area then scrolls, and the buttons outside it stay in sight.
void fitDialogToScreen(QWidget& dialog, const QRect& available = {});

// Sizes a dialog the user may resize (a file dialog) for an available area (empty: its
// screen's): its size hint where it fits, otherwise the room inside the window frame, and never
// a minimum larger than that room.
void fitResizableDialog(QWidget& dialog, const QRect& available = {});

// fitResizableDialog now and each time `dialog` is shown (on its screen by then, with the window
// manager's frame).
void fitResizableDialogOnShow(QWidget& dialog);

// The file dialogs of QFileDialog's static functions, sized by fitResizableDialog for the
// parent's screen (those functions size them for a screen of 100 %): a folder
// (getExistingDirectory), files to open (getOpenFileNames) or one file (getOpenFileName).
// Empty when cancelled.
enum class FileChoice { Folder, Files, File };
void setUpFileDialog(QFileDialog& dialog, FileChoice choice);
QStringList chooseFiles(QWidget* parent, FileChoice choice, const QString& caption,
                        const QString& start, const QString& filter = {});
QString chooseFolder(QWidget* parent, const QString& caption, const QString& start = {});

// Sizes a main window whose central widget is a scrollingClient: now, when it is shown and
// when it is activated (by then a window manager has framed it). A child of the window.
class ScreenFit : public QObject {
    Q_OBJECT
public:
    explicit ScreenFit(QMainWindow& window);

    // Fixes the window's size for the available area of its screen (or `available`, when set).
    void fit();
    // The window's natural size: that of its layout around the client at full size.
    QSize naturalSize() const;

    // The available area the window must fit; none: that of the window's screen.
    std::function<QRect()> available;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMainWindow& window_;
};

} // namespace gw
