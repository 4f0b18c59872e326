#pragma once
// The one interface through which long operations of the core talk to whoever runs them:
// the main window (Qt), the command-line front end, or a test fake.

#include <chrono>
#include <string>

namespace gw {

class Host {
public:
    virtual ~Host() = default;

    // Busy pointer over every window; the two calls do not nest.
    virtual void showBusy() = 0;
    virtual void hideBusy() = 0;

    // Progress bar: shown or hidden; width set to a percentage of the track without yielding.
    virtual void showProgressBar(bool visible) = 0;
    virtual void setProgress(double percent) = 0;

    // A point between two steps of long work where it may pause. No host runs an event loop
    // here: the window's does nothing (long work runs in a job), a job's host paces the work
    // when a test asks it to; STOP is read through stopRequested().
    virtual void yield() = 0;

    // reportProgress: yield first, then move the bar when the percentage is above 0.
    void reportProgress(double percent) {
        yield();
        if (percent > 0)
            setProgress(percent);
    }

    // The STOP request: cleared when a long command starts.
    virtual bool stopRequested() const = 0;
    virtual void clearStop() = 0;

    // The process is asked to end (Ctrl-C, SIGTERM, SIGHUP at the command line): unlike STOP,
    // the work is abandoned and the file it was replacing is left as it was. Never cleared.
    virtual bool interrupted() const { return false; }

    // Activity caption under the progress bar ("Creating mp", "Converting", ...).
    virtual void activity(const std::string& caption, bool visible) = 0;

    // One-line status text (the status bar).
    virtual void status(const std::string& text) = 0;

    // Modal message boxes.
    virtual void message(const std::string& text) = 0;
    // A message with details the user can open (an outside program's warnings): by default the
    // details follow the text after a blank line.
    virtual void messageWithDetails(const std::string& text, const std::string& details) {
        message(details.empty() ? text : text + "\n\n" + details);
    }
    virtual bool askYesNo(const std::string& text) = 0;
    virtual bool askOkCancel(const std::string& text) = 0;

    // Monotonic clock for bounded waits; a test fake may advance it on every yield.
    virtual std::chrono::steady_clock::time_point now() const {
        return std::chrono::steady_clock::now();
    }
};

} // namespace gw
