#include "app/workerhost.h"

#include <QMetaObject>
#include <QThread>

#include <thread>

namespace gw {

namespace {

bool onThreadOf(const QObject& context) {
    return QThread::currentThread() == context.thread();
}

// Run `call` on the thread of `context` and wait for it (directly when already there).
void blockingCall(QObject& context, const std::function<void()>& call) {
    if (onThreadOf(context))
        call();
    else
        QMetaObject::invokeMethod(&context, call, Qt::BlockingQueuedConnection);
}

// Drawing is posted in batches of about this many operations, or at least this often.
constexpr std::size_t kBatchOps = 8192;
constexpr std::size_t kBatchCorners = 1 << 16;
constexpr auto kBatchTime = std::chrono::milliseconds(25);
// Batches under way before the worker waits for the window to draw them.
constexpr int kMaxInFlight = 4;

} // namespace

// ---- WorkerHost ----

WorkerHost::WorkerHost(QtHost& window, QObject& context, std::atomic<bool>& stop,
                       const std::atomic<bool>& closing)
    : window_(window), context_(context), stop_(stop), closing_(closing) {}

void WorkerHost::post(std::function<void()> call) {
    if (onThreadOf(context_))
        call();
    else
        QMetaObject::invokeMethod(&context_, std::move(call), Qt::QueuedConnection);
}

void WorkerHost::showBusy() {
    post([this] { window_.showBusy(); });
}

void WorkerHost::hideBusy() {
    post([this] { window_.hideBusy(); });
}

void WorkerHost::showProgressBar(bool visible) {
    post([this, visible] { window_.showProgressBar(visible); });
}

void WorkerHost::yield() {
    if (pace)
        pace();
}

void WorkerHost::setProgress(double percent) {
    if (pace)
        pace();
    // Only the latest value matters: one post is under way at a time and shows the newest.
    percent_.store(percent);
    if (percentPosted_.exchange(true))
        return;
    post([this] {
        percentPosted_.store(false);
        window_.setProgress(percent_.load());
    });
}

bool WorkerHost::stopRequested() const {
    return stop_.load() || closing_.load();
}

void WorkerHost::clearStop() {
    // The job cleared STOP when it started, on the window's thread. A STOP clicked since then
    // is the user's and stands, however late the worker comes to this.
}

void WorkerHost::activity(const std::string& caption, bool visible) {
    post([this, caption, visible] { window_.activity(caption, visible); });
}

void WorkerHost::status(const std::string& text) {
    {
        std::lock_guard lock(mutex_);
        lastStatus_ = text;
    }
    post([this, text] { window_.status(text); });
}

std::string WorkerHost::lastStatus() const {
    std::lock_guard lock(mutex_);
    return lastStatus_;
}

void WorkerHost::message(const std::string& text) {
    ask(QtHost::Box::Ok, text);
}

void WorkerHost::messageWithDetails(const std::string& text, const std::string& details) {
    blockingCall(context_, [&] {
        if (!closing_.load())
            window_.messageWithDetails(text, details);
    });
}

bool WorkerHost::askYesNo(const std::string& text) {
    return ask(QtHost::Box::YesNo, text);
}

bool WorkerHost::askOkCancel(const std::string& text) {
    return ask(QtHost::Box::OkCancel, text);
}

bool WorkerHost::ask(QtHost::Box kind, const std::string& text) {
    // While the window closes nobody is there to answer: No, Cancel.
    bool answer = false;
    blockingCall(context_, [&] {
        if (!closing_.load())
            answer = window_.ask(kind, text);
    });
    return answer;
}

// ---- PostedCanvas ----

PostedCanvas::PostedCanvas(Canvas& target, QObject& context, const std::atomic<bool>& closing)
    : target_(target), context_(context), closing_(closing), width_(target.width()),
      height_(target.height()), lastFlush_(std::chrono::steady_clock::now()),
      inFlight_(std::make_shared<std::atomic<int>>(0)) {}

PostedCanvas::~PostedCanvas() = default;

void PostedCanvas::clear() {
    add({Kind::Clear, 0, 0, 0, 0, 0});
}

void PostedCanvas::setPixel(int x, int y, Colour c) {
    add({Kind::Pixel, x, y, c, 0, 0});
}

void PostedCanvas::moveTo(int x, int y) {
    add({Kind::Move, x, y, 0, 0, 0});
}

void PostedCanvas::lineTo(int x, int y, Colour c) {
    add({Kind::Line, x, y, c, 0, 0});
}

void PostedCanvas::fillPolygon(const std::vector<Pixel>& corners, Colour c) {
    const std::size_t first = batch_.corners.size();
    batch_.corners.insert(batch_.corners.end(), corners.begin(), corners.end());
    add({Kind::Fill, 0, 0, c, first, corners.size()});
}

void PostedCanvas::add(const Op& op) {
    batch_.ops.push_back(op);
    if (batch_.ops.size() >= kBatchOps || batch_.corners.size() >= kBatchCorners ||
        ((batch_.ops.size() & 63) == 0 &&
         std::chrono::steady_clock::now() - lastFlush_ >= kBatchTime))
        flush();
}

void PostedCanvas::flush() {
    lastFlush_ = std::chrono::steady_clock::now();
    if (batch_.ops.empty())
        return;
    auto batch = std::make_shared<Batch>(std::move(batch_));
    batch_ = Batch{};
    // Replayed on the window's thread in the order drawn; the count of batches under way is
    // shared with the posted call, which may run after this canvas is gone.
    auto replay = [&target = target_, batch, inFlight = inFlight_] {
        for (const Op& op : batch->ops) {
            switch (op.kind) {
            case Kind::Clear:
                target.clear();
                break;
            case Kind::Pixel:
                target.setPixel(op.x, op.y, op.colour);
                break;
            case Kind::Move:
                target.moveTo(op.x, op.y);
                break;
            case Kind::Line:
                target.lineTo(op.x, op.y, op.colour);
                break;
            case Kind::Fill: {
                const auto from = batch->corners.begin() + static_cast<std::ptrdiff_t>(op.first);
                target.fillPolygon(
                    std::vector<Pixel>(from, from + static_cast<std::ptrdiff_t>(op.count)),
                    op.colour);
                break;
            }
            }
        }
        inFlight->fetch_sub(1);
    };
    if (onThreadOf(context_)) {
        inFlight_->fetch_add(1);
        replay();
        return;
    }
    // The window falls behind: wait for it (it never waits for the worker meanwhile).
    while (inFlight_->load() >= kMaxInFlight && !closing_.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    inFlight_->fetch_add(1);
    QMetaObject::invokeMethod(&context_, std::move(replay), Qt::QueuedConnection);
}

// ---- WindowShell ----

bool WindowShell::open(const std::string& document, std::string& error) {
    bool ok = false;
    blockingCall(context_, [&] { ok = shell_.open(document, error); });
    return ok;
}

std::unique_ptr<Process> WindowShell::start(const std::filesystem::path& script,
                                            const std::filesystem::path& folder,
                                            std::string& error) {
    std::unique_ptr<Process> process;
    blockingCall(context_, [&] { process = shell_.start(script, folder, error); });
    return process;
}

} // namespace gw
