/*
 * Implements the main window's Host with Qt. The busy state is a wait cursor pushed on Qt's
 * override-cursor stack and guarded by busy_. Progress and activity go to the window's output
 * panel, status text goes to its status bar, and STOP is read and cleared through the window's
 * stopRequested flag. message, askYesNo and askOkCancel all end in ask. ask lets messageHook, then
 * defaultMessageHook, answer first, and opens a modal QMessageBox over the window only when
 * neither is set.
 */
#include "app/qthost.h"

#include "app/mainwindow.h"
#include "app/windowmenus.h"
#include "output/outputpanel.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QMessageBox>
#include <QStatusBar>

#include <cmath>

namespace gw {

// The early return means the wait cursor is pushed at most once, so the single
// restoreOverrideCursor in hideBusy empties it again; without it a second showBusy would leave a
// wait cursor stuck on the stack.
void QtHost::showBusy() {
    if (busy_)
        return;
    busy_ = true;
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void QtHost::hideBusy() {
    // The busy pointer does not nest: the first hideBusy ends it.
    if (!busy_)
        return;
    busy_ = false;
    // Pops only the wait cursor that showBusy pushed; any arrow cursor pushed by ask has already
    // been popped before ask returned.
    QApplication::restoreOverrideCursor();
}

void QtHost::showProgressBar(bool visible) {
    window_.outputPanel().setProgressVisible(visible);
}

void QtHost::setProgress(double percent) {
    window_.outputPanel().setProgress(percent);
}

void QtHost::yield() {
    // Nothing: the window's thread never runs a nested event loop. Long work runs in a job
    // (MainWindow::startJob) whose host is a WorkerHost; what runs here is short.
}

bool QtHost::stopRequested() const {
    return window_.stopRequested.load();
}

void QtHost::clearStop() {
    window_.stopRequested.store(false);
}

void QtHost::activity(const std::string& caption, bool visible) {
    window_.outputPanel().setActivity(QString::fromStdString(caption), visible);
}

void QtHost::status(const std::string& text) {
    window_.status().setStatus(QString::fromStdString(text));
}

void QtHost::message(const std::string& text) {
    ask(Box::Ok, text);
}

void QtHost::messageWithDetails(const std::string& text, const std::string& details) {
    // Choice order: a detailsHook gets text and details separately. A hook, or empty details, goes
    // to the base Host version. Only with no hook and non-empty details does the box with a
    // details button open.
    if (detailsHook)
        detailsHook(text, details);
    else if (messageHook || defaultMessageHook || details.empty())
        Host::messageWithDetails(text, details);
    else
        ask(Box::Ok, text, details);
}

bool QtHost::askYesNo(const std::string& text) {
    return ask(Box::YesNo, text);
}

bool QtHost::askOkCancel(const std::string& text) {
    return ask(Box::OkCancel, text);
}

// Hooks are tried in the order messageHook, then defaultMessageHook, and their answer is returned
// unchanged; neither gets the details, and no cursor is touched on those paths.
bool QtHost::ask(Box kind, const std::string& text, const std::string& details) {
    if (messageHook)
        return messageHook(kind, text);
    if (defaultMessageHook)
        return defaultMessageHook(kind, text);
    // A message box needs the normal pointer while it waits for an answer.
    const bool wasBusy = busy_;
    // The arrow is pushed on top of the wait cursor rather than replacing it, so the matching
    // restore below brings the wait cursor back.
    if (wasBusy)
        QApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
    const QString body = QString::fromStdString(text);
    // An Ok box has no negative answer, so that case returns true.
    bool result = true;
    switch (kind) {
    case Box::Ok:
        if (details.empty()) {
            QMessageBox::information(&window_, QStringLiteral("Gridwell"), body, QMessageBox::Ok);
        } else {
            // Built by hand rather than with the static information helper, because
            // setDetailedText needs an instance.
            QMessageBox box(QMessageBox::Information, QStringLiteral("Gridwell"), body,
                            QMessageBox::Ok, &window_);
            box.setObjectName(QStringLiteral("detailsMessage"));
            box.setDetailedText(QString::fromStdString(details));
            box.exec();
        }
        break;
    case Box::YesNo:
        // Yes is the default button; any result other than Yes gives false.
        result = QMessageBox::question(&window_, QStringLiteral("Gridwell"), body,
                                       QMessageBox::Yes | QMessageBox::No,
                                       QMessageBox::Yes) == QMessageBox::Yes;
        break;
    case Box::OkCancel:
        result = QMessageBox::question(&window_, QStringLiteral("Gridwell"), body,
                                       QMessageBox::Ok | QMessageBox::Cancel,
                                       QMessageBox::Ok) == QMessageBox::Ok;
        break;
    }
    if (wasBusy)
        QApplication::restoreOverrideCursor();
    return result;
}

} // namespace gw
