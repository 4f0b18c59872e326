/*
 * Sizes windows and dialogs to fit the screen's available area. fittedWindowSize does the
 * arithmetic: it clips the natural size to the room inside the frame and, when one direction is
 * clipped, adds a scroll bar's extent to the other. fitDialogToScreen and ScreenFit::fit feed it
 * the layout's total size hint, the native frame margins and the style's scroll bar extent, then
 * fix the widget's size. fitResizableDialog only bounds the size and minimum. Event filters
 * parented to the widget (FitOnShow, ScreenFit) run the fitting again once the window is shown and
 * framed.
 */
#include "app/screenfit.h"

#include <QEvent>
#include <QFileDialog>
#include <QLayout>
#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QWindow>

#include <algorithm>

namespace gw {

// Example: natural 800x600, scrollBar 16, no frame, available 1024x500. The room is 1024x500, so
// w=800 and h=500. Because h<600, w=min(816,1024)=816. w is not below 800, so h stays 500, giving
// 816x500.
QSize fittedWindowSize(const QSize& natural, int scrollBar, const QMargins& frame,
                       const QRect& available) {
    const QSize room(available.width() - frame.left() - frame.right(),
                     available.height() - frame.top() - frame.bottom());
    int w = std::min(natural.width(), room.width());
    int h = std::min(natural.height(), room.height());
    if (h < natural.height()) // a vertical bar appears: it takes width
        w = std::min(natural.width() + scrollBar, room.width());
    if (w < natural.width()) // a horizontal bar appears: it takes height
        h = std::min(natural.height() + scrollBar, room.height());
    // The floor is applied last, so on a very small screen it wins over the room.
    return QSize(w, h).expandedTo(kSmallestWindow);
}

namespace {

class ClientScroll : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    // The hint is the client's current size, which a non-resizable scroll area leaves as the
    // caller set it, so a layout asks for the client's full size instead of QScrollArea's own
    // hint.
    QSize sizeHint() const override {
        return widget() ? widget()->size() : QScrollArea::sizeHint();
    }
};

} // namespace

QScrollArea* scrollingClient(QWidget* client, QWidget* parent) {
    auto* scroll = new ClientScroll(parent);
    scroll->setObjectName(QStringLiteral("clientScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Not resizable, so the client keeps its own size and the area scrolls instead of squeezing
    // it.
    scroll->setWidgetResizable(false);
    scroll->setWidget(client);
    return scroll;
}

void fitDialogToScreen(QWidget& dialog, const QRect& available) {
    QRect area = available;
    // An empty area means the dialog's screen; if the dialog has no screen yet, the area stays
    // empty.
    if (area.isEmpty()) {
        if (const QScreen* screen = dialog.screen())
            area = screen->availableGeometry();
    }
    QSize natural = dialog.sizeHint();
    if (QLayout* layout = dialog.layout()) {
        // Invalidated so the total hint reflects the current contents; it replaces the widget's
        // own hint and includes the layout's margins.
        layout->invalidate();
        natural = layout->totalSizeHint();
    }
    // With no area to fit, the natural size is fixed as it is.
    if (area.isEmpty()) {
        dialog.setFixedSize(natural);
        return;
    }
    const QWindow* handle = dialog.windowHandle();
    // Before a native window exists the margins are zero; a later fit after showing picks up the
    // real frame.
    const QMargins frame = handle ? handle->frameMargins() : QMargins();
    const int bar = dialog.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &dialog);
    dialog.setFixedSize(fittedWindowSize(natural, bar, frame, area));
}

void fitResizableDialog(QWidget& dialog, const QRect& available) {
    QRect area = available;
    if (area.isEmpty()) {
        if (const QScreen* screen = dialog.screen())
            area = screen->availableGeometry();
    }
    if (area.isEmpty())
        return;
    const QWindow* handle = dialog.windowHandle();
    const QMargins frame = handle ? handle->frameMargins() : QMargins();
    // The room is floored at kSmallestWindow, so neither bound below can be smaller than that.
    const QSize room = QSize(area.width() - frame.left() - frame.right(),
                             area.height() - frame.top() - frame.bottom())
                           .expandedTo(kSmallestWindow);
    QSize least = dialog.minimumSizeHint();
    // An invalid hint carries negative parts, so it is replaced by zero before the bounds are
    // computed.
    if (!least.isValid())
        least = QSize(0, 0);
    dialog.setMinimumSize(least.boundedTo(room));
    // Example: hint 900x700, minimum 400x300, room 800x600: expanding leaves 900x700, and bounding
    // gives 800x600.
    dialog.resize(dialog.sizeHint().expandedTo(least).boundedTo(room));
}

namespace {

class FitOnShow : public QObject {
public:
    // Parented to the dialog, so it is deleted with it, and fitResizableDialogOnShow can find it
    // by its object name.
    explicit FitOnShow(QWidget& dialog) : QObject(&dialog) {
        setObjectName(QStringLiteral("fitOnShow"));
        dialog.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only a Show of the dialog itself triggers a refit; the event is never consumed.
        if (event->type() == QEvent::Show && watched == parent())
            fitResizableDialog(*static_cast<QWidget*>(watched));
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void fitResizableDialogOnShow(QWidget& dialog) {
    fitResizableDialog(dialog);
    // Adds at most one filter per dialog: repeated calls refit but do not stack filters.
    if (!dialog.findChild<QObject*>(QStringLiteral("fitOnShow"), Qt::FindDirectChildrenOnly))
        new FitOnShow(dialog);
}

void setUpFileDialog(QFileDialog& dialog, FileChoice choice) {
    switch (choice) {
    case FileChoice::Folder:
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        break;
    case FileChoice::Files:
        dialog.setFileMode(QFileDialog::ExistingFiles);
        break;
    case FileChoice::File:
        dialog.setFileMode(QFileDialog::ExistingFile);
        break;
    }
    fitResizableDialogOnShow(dialog);
}

QStringList chooseFiles(QWidget* parent, FileChoice choice, const QString& caption,
                        const QString& start, const QString& filter) {
    QFileDialog dialog(parent, caption, start, filter);
    setUpFileDialog(dialog, choice);
    // Cancelling gives an empty list.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

QString chooseFolder(QWidget* parent, const QString& caption, const QString& start) {
    const QStringList chosen = chooseFiles(parent, FileChoice::Folder, caption, start);
    // Only the first selection is used.
    return chosen.isEmpty() ? QString() : chosen.front();
}

ScreenFit::ScreenFit(QMainWindow& window) : QObject(&window), window_(window) {
    setObjectName(QStringLiteral("screenFit"));
    window_.installEventFilter(this);
    // Fits at once, before the window is shown and framed; the event filter fits again later.
    fit();
}

QSize ScreenFit::naturalSize() const {
    window_.layout()->invalidate();
    return window_.layout()->totalSizeHint();
}

void ScreenFit::fit() {
    QRect area;
    // A set `available` takes precedence over the screen; if it returns an empty rect, the window
    // takes its natural size rather than falling back to the screen.
    if (available) {
        area = available();
    } else if (const QScreen* screen = window_.screen()) {
        area = screen->availableGeometry();
    }
    const QSize natural = naturalSize();
    if (area.isEmpty()) {
        window_.setFixedSize(natural);
        return;
    }
    const QWindow* handle = window_.windowHandle();
    const QMargins frame = handle ? handle->frameMargins() : QMargins();
    const int bar = window_.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &window_);
    window_.setFixedSize(fittedWindowSize(natural, bar, frame, area));
}

bool ScreenFit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::ScreenChangeInternal:
            fit();
            break;
        case QEvent::ActivationChange:
            // This event also arrives when the window loses activation, so only gaining it refits.
            if (window_.isActiveWindow())
                fit();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace gw
