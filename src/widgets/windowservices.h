#pragma once
// What the work areas of the main window ask of the window that composes them: the Host, the
// guard of one command at a time, the jobs of long commands, the unsaved-values question and
// writing the settings file. An area holds this interface, never the window itself.

#include <functional>

class QWidget;

namespace gw {

class Host;
class Shell;

// Held for the length of one command. While a command runs (a modal dialog of its own, or the
// job it started until the job has ended), a second command is refused: beginCommand()
// returns an empty guard. STOP is not a command.
//     auto g = services.beginCommand();
//     if (!g) return;
class CommandGuard {
public:
    CommandGuard() = default;
    explicit CommandGuard(bool* running) {
        if (running && !*running) {
            running_ = running;
            *running_ = true;
        }
    }
    CommandGuard(CommandGuard&& other) noexcept : running_(other.running_) {
        other.running_ = nullptr;
    }
    CommandGuard& operator=(CommandGuard&& other) noexcept {
        if (this != &other) {
            if (running_)
                *running_ = false;
            running_ = other.running_;
            other.running_ = nullptr;
        }
        return *this;
    }
    CommandGuard(const CommandGuard&) = delete;
    CommandGuard& operator=(const CommandGuard&) = delete;
    ~CommandGuard() {
        if (running_)
            *running_ = false;
    }

    explicit operator bool() const { return running_ != nullptr; }

private:
    bool* running_ = nullptr;
};

class WindowServices {
public:
    virtual Host& host() = 0;
    // An empty guard (and a beep) while another command runs.
    virtual CommandGuard beginCommand() = 0;
    // The long part of a command as a job: `work` runs in a worker thread against the host and
    // shell it is given (they pass everything to the window's thread); `done` runs on the
    // window's thread once it has ended. runJob returns at once; until the job has ended every
    // other command is refused, and STOP stops it. The work gets copies of what it reads of the
    // window, and what it changes is taken in by `done`.
    virtual void runJob(std::function<void(Host& host, Shell& shell)> work,
                        std::function<void()> done) = 0;
    // Asks about unsaved correction values; true means abandon the action.
    virtual bool askAboutUnsavedValues() = 0;
    // Writes the settings file from the shared state and the areas' texts; false on failure
    // (the message is shown).
    virtual bool saveSettings() = 0;

protected:
    ~WindowServices() = default;
};

} // namespace gw
