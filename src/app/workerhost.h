#pragma once
// The window's side of a long command that runs in a worker thread. The core stays
// thread-agnostic: it talks to a WorkerHost, draws on a PostedCanvas and opens documents through
// a WindowShell, and these pass everything to the window's thread:
// - progress, activity, status, busy pointer and drawing are posted (queued, in order; the bar
//   is coalesced to the latest value, drawing goes in batches);
// - message boxes and questions block the worker until the window's thread has answered them;
// - STOP is an atomic flag the window's thread sets and the worker reads.
// Everything posted runs in the order it was posted and before the worker's end is reported,
// so the window sees the whole picture before it takes the results.

#include "app/qthost.h"
#include "common/canvas.h"
#include "common/host.h"
#include "platform/shell.h"

#include <QObject>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace gw {

class WorkerHost : public Host {
public:
    // `window`: the window's host, called on the thread of `context` (the window's thread).
    // `stop`: the STOP flag. `closing`: the window is closing; questions are then answered No /
    // Cancel and messages are not shown.
    WorkerHost(QtHost& window, QObject& context, std::atomic<bool>& stop,
               const std::atomic<bool>& closing);

    void showBusy() override;
    void hideBusy() override;
    void showProgressBar(bool visible) override;
    void setProgress(double percent) override;
    // The window's thread handles its own events: nothing to do here but the pace.
    void yield() override;
    bool stopRequested() const override;
    // Does nothing: STOP was cleared when the job started (see workerhost.cpp).
    void clearStop() override;
    // STOP abandons the work: the file it was replacing stays as it was.
    bool interrupted() const override { return stopRequested(); }
    void activity(const std::string& caption, bool visible) override;
    void status(const std::string& text) override;
    void message(const std::string& text) override;
    void messageWithDetails(const std::string& text, const std::string& details) override;
    bool askYesNo(const std::string& text) override;
    bool askOkCancel(const std::string& text) override;

    // The last status text the work set ("" for none); read once the work has ended.
    std::string lastStatus() const;

    // Test seam: runs in the worker on every yield and every move of the bar (a test slows
    // the work down with it to act while it runs).
    std::function<void()> pace;

private:
    void post(std::function<void()> call);
    bool ask(QtHost::Box kind, const std::string& text);

    QtHost& window_;
    QObject& context_;
    std::atomic<bool>& stop_;
    const std::atomic<bool>& closing_;
    std::atomic<double> percent_{0};
    std::atomic<bool> percentPosted_{false};
    mutable std::mutex mutex_;
    std::string lastStatus_;
};

// A canvas whose drawing is replayed on `target` on the window's thread, in batches. Build it on
// the window's thread (it reads the target's size once: the box does not change size while a
// command runs). At most a few batches are under way: when the window falls behind, the worker
// waits for it, so memory stays bounded however much is drawn.
class PostedCanvas final : public Canvas {
public:
    PostedCanvas(Canvas& target, QObject& context, const std::atomic<bool>& closing);
    ~PostedCanvas() override;

    int width() const override { return width_; }
    int height() const override { return height_; }
    void clear() override;
    void setPixel(int x, int y, Colour c) override;
    void moveTo(int x, int y) override;
    void lineTo(int x, int y, Colour c) override;
    void fillPolygon(const std::vector<Pixel>& corners, Colour c) override;

    // Post what was drawn since the last batch.
    void flush();

private:
    enum class Kind : unsigned char { Clear, Pixel, Move, Line, Fill };
    struct Op {
        Kind kind;
        int x;
        int y;
        Colour colour;
        std::size_t first; // Fill: its corners in Batch::corners
        std::size_t count;
    };
    struct Batch {
        std::vector<Op> ops;
        std::vector<Pixel> corners;
    };
    void add(const Op& op);

    Canvas& target_;
    QObject& context_;
    const std::atomic<bool>& closing_;
    int width_;
    int height_;
    Batch batch_;
    std::chrono::steady_clock::time_point lastFlush_;
    std::shared_ptr<std::atomic<int>> inFlight_;
};

// Opens documents and starts programs on the window's thread, for work that runs off it.
class WindowShell final : public Shell {
public:
    WindowShell(Shell& shell, QObject& context) : shell_(shell), context_(context) {}
    bool open(const std::string& document, std::string& error) override;
    std::unique_ptr<Process> start(const std::filesystem::path& script,
                                   const std::filesystem::path& folder,
                                   std::string& error) override;

private:
    Shell& shell_;
    QObject& context_;
};

} // namespace gw
