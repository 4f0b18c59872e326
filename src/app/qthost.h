#pragma once
// The main window's side of Host: the busy pointer, the progress bar, STOP, the activity
// caption, the status bar and the message boxes, done with Qt.

#include "common/host.h"

#include <functional>
#include <string>

namespace gw {

class MainWindow;

class QtHost : public Host {
public:
    explicit QtHost(MainWindow& window) : window_(window) {}

    void showBusy() override;
    void hideBusy() override;
    void showProgressBar(bool visible) override;
    void setProgress(double percent) override;
    void yield() override;
    bool stopRequested() const override;
    void clearStop() override;
    void activity(const std::string& caption, bool visible) override;
    void status(const std::string& text) override;
    void message(const std::string& text) override;
    // A message box whose details (mkgmap's warnings) open with its "Show Details..." button.
    void messageWithDetails(const std::string& text, const std::string& details) override;
    bool askYesNo(const std::string& text) override;
    bool askOkCancel(const std::string& text) override;

    bool busy() const { return busy_; }

    // The three kinds of message box. When messageHook is set it answers in place of a modal
    // box (true = OK / Yes); tests use it to record messages and script answers.
    enum class Box { Ok, YesNo, OkCancel };
    // One message box of the given kind (or the hook's answer); true = OK / Yes.
    bool ask(Box kind, const std::string& text, const std::string& details = {});
    std::function<bool(Box kind, const std::string& text)> messageHook;
    // Used by every host without a messageHook of its own (messages during start-up, before a
    // test can set one). Empty: real message boxes.
    static inline std::function<bool(Box kind, const std::string& text)> defaultMessageHook;
    // Answers a message with details in place of the box (tests); without it, a messageHook
    // gets the text and the details after a blank line.
    std::function<void(const std::string& text, const std::string& details)> detailsHook;

private:
    MainWindow& window_;
    bool busy_ = false;
};

} // namespace gw
