// Zooms and drags the preview box over a big Polish map the way a user does, in a real window,
// and measures for each wheel notch and each drag:
//  - the time from the input to the first complete picture on the screen (the box's first
//    repaint after its redrawn signal), and for a drag also from its last move to the picture of
//    where it ended;
//  - the window's longest input latency meanwhile: a precise 5 ms timer runs on the window's
//    thread throughout, and how late it fires is how long the thread could not answer input.
// The map is read and drawn in its fitted view first, as the window's Open leaves it.
//
//     bench_zoom file.mp [WIDTH HEIGHT] [SAVE_FOLDER]
//
// WIDTH x HEIGHT: the box in pixels (default 238 x 202, the main window's preview box at 100 %).
// SAVE_FOLDER: the picture after each step is written there as step-N.png (to compare builds).
// Run under a display server, e.g. `xvfb-run -a bench_zoom big.mp`.

#include "app/previewbox.h"
#include "common/error.h"
#include "preview/plotmp.h"
#include "quiethost.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

namespace {

// How late a timer of kTick ms fires, at worst, while it runs.
class LatencyProbe : public QObject {
public:
    static constexpr int kTick = 5;
    LatencyProbe() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(kTick);
        connect(&timer_, &QTimer::timeout, this, [this] {
            const qint64 now = clock_.nsecsElapsed();
            worst_ = std::max(worst_, (now - last_) / 1e6 - kTick);
            last_ = now;
        });
        clock_.start();
        timer_.start();
    }
    void reset() {
        last_ = clock_.nsecsElapsed();
        worst_ = 0;
    }
    // The worst lateness since reset(), counting a tick that is due but has not fired yet.
    double worstMs() const {
        return std::max(worst_, (clock_.nsecsElapsed() - last_) / 1e6 - kTick);
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    double worst_ = 0;
};

struct Step {
    std::string name;
    double firstMs = -1; // input to the first complete picture
    double lastMs = -1;  // the last input to the picture of the final view
    double latencyMs = 0;
};

class Bench : public QObject {
public:
    Bench(gw::PreviewBox& box, const std::string& saveFolder) : box_(box), save_(saveFolder) {
        // A new picture is on the screen when the box next paints.
        QObject::connect(&box_, &gw::PreviewBox::redrawn, [this] {
            painting_ = true;
            finalPicture_ = inputsDone_ && !box_.redrawPending();
        });
        box_.installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && painting_) {
            painting_ = false;
            pictureShown();
        }
        return false;
    }

    // One wheel notch (120 = in, -120 = out) at a pixel of the box.
    Step wheel(const std::string& name, QPointF at, int delta) {
        return run(name, [this, at, delta] {
            input();
            QApplication::postEvent(
                &box_, new QWheelEvent(at, box_.mapToGlobal(at), QPoint(), QPoint(0, delta),
                                       Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false));
            inputsDone_ = true;
        });
    }

    // A drag from `from` by `moves` steps of `by` pixels, one every `everyMs` (a mouse at
    // about 60 moves a second), then the button let go.
    Step drag(const std::string& name, QPointF from, QPointF by, int moves, int everyMs) {
        return run(name, [this, from, by, moves, everyMs] {
            post(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
            auto* timer = new QTimer(&box_);
            timer->setTimerType(Qt::PreciseTimer);
            auto done = std::make_shared<int>(0);
            QObject::connect(timer, &QTimer::timeout, [this, timer, done, from, by, moves] {
                const int k = ++*done;
                input();
                post(QEvent::MouseMove, from + by * k, Qt::NoButton, Qt::LeftButton);
                if (k == moves) {
                    post(QEvent::MouseButtonRelease, from + by * k, Qt::LeftButton, Qt::NoButton);
                    timer->deleteLater();
                    inputsDone_ = true;
                }
            });
            timer->start(everyMs);
        });
    }

    static void print(const Step& s) {
        std::printf("%-28s first picture %8.1f ms   final picture %8.1f ms   longest input "
                    "latency %6.1f ms\n",
                    s.name.c_str(), s.firstMs, s.lastMs, s.latencyMs);
        std::fflush(stdout);
    }

private:
    // An input that moves the view is posted now.
    void input() {
        lastInput_ = clock_.nsecsElapsed();
        if (firstInput_ < 0)
            firstInput_ = lastInput_;
    }

    void post(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QApplication::postEvent(&box_, new QMouseEvent(type, at, box_.mapToGlobal(at), button,
                                                       buttons, Qt::NoModifier));
    }

    Step run(const std::string& name, const std::function<void()>& start) {
        step_ = Step{name};
        inputsDone_ = false;
        finished_ = false;
        painting_ = false;
        finalPicture_ = false;
        clock_.start();
        lastInput_ = 0;
        firstInput_ = -1;
        probe_.reset();
        start();
        // The benchmark itself waits here; the box never does.
        QEventLoop loop;
        loop_ = &loop;
        QTimer::singleShot(120000, &loop, &QEventLoop::quit); // no unbounded wait
        if (!finished_)
            loop.exec();
        loop_ = nullptr;
        step_.latencyMs = probe_.worstMs();
        if (!save_.empty())
            box_.image().save(
                QString::fromStdString(save_ + "/step-" + std::to_string(++saved_) + ".png"));
        return step_;
    }

    void pictureShown() {
        const double now = clock_.nsecsElapsed() / 1e6;
        if (step_.firstMs < 0 && firstInput_ >= 0)
            step_.firstMs = now - firstInput_ / 1e6;
        if (finalPicture_) {
            step_.lastMs = now - lastInput_ / 1e6;
            finished_ = true;
            if (loop_)
                loop_->quit();
        }
    }

    gw::PreviewBox& box_;
    std::string save_;
    LatencyProbe probe_;
    QElapsedTimer clock_;
    qint64 lastInput_ = 0;
    qint64 firstInput_ = -1;
    Step step_;
    bool inputsDone_ = false;
    bool finished_ = false;
    bool painting_ = false;     // a picture came: the next repaint shows it
    bool finalPicture_ = false; // that picture answers the last input
    QEventLoop* loop_ = nullptr;
    int saved_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2 && argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: %s file.mp [WIDTH HEIGHT] [SAVE_FOLDER]\n", argv[0]);
        return 2;
    }
    const int w = argc >= 4 ? std::atoi(argv[2]) : 238;
    const int h = argc >= 4 ? std::atoi(argv[3]) : 202;
    const std::string save = argc == 5 ? argv[4] : "";
    if (w < 10 || h < 10) {
        std::fprintf(stderr, "the box must be at least 10 x 10 pixels\n");
        return 2;
    }

    QElapsedTimer clock;
    clock.start();
    gw::WholeText text;
    try {
        text = gw::WholeText::read(argv[1]);
    } catch (const gw::Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    const double readMs = clock.nsecsElapsed() / 1e6;

    gw::PreviewBox box;
    box.setWindowTitle(QStringLiteral("bench_zoom"));
    box.resize(w, h);
    box.show();
    QuietHost host;
    gw::PolishFit fit;
    clock.restart();
    gw::plotText(host, box, text.view(), argv[1], nullptr, &fit);
    const double fitMs = clock.nsecsElapsed() / 1e6;
    if (!fit.measured) {
        std::fprintf(stderr, "%s: no line or area sections to draw\n", argv[1]);
        return 1;
    }
    const std::size_t bytes = text.size();
    box.keepPolish(gw::makePolishSnapshot(std::move(text), argv[1], fit));

    std::printf("map: %s, %zu bytes; box %d x %d pixels\n", argv[1], bytes, w, h);
    std::printf("read %.1f ms, fitted picture %.1f ms (once, as Open draws it)\n", readMs, fitMs);

    Bench bench(box, save);
    const QPointF centre(w / 2.0, h / 2.0);
    const QPointF corner(w / 3.0, h / 3.0);
    Bench::print(bench.wheel("wheel in, centre", centre, 120));
    Bench::print(bench.wheel("wheel in, centre", centre, 120));
    Bench::print(bench.wheel("wheel in, off centre", corner, 120));
    Bench::print(bench.wheel("wheel out, off centre", corner, -120));
    Bench::print(bench.drag("drag 30 moves of (4,3) px", centre, QPointF(4, 3), 30, 16));
    Bench::print(bench.wheel("wheel out, centre", centre, -120));
    Bench::print(bench.drag("drag 30 moves of (-5,2) px", centre, QPointF(-5, 2), 30, 16));
    Bench::print(bench.wheel("wheel out, centre", centre, -120));
    return 0;
}
