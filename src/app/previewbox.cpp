#include "app/previewbox.h"

#include "common/host.h"
#include "shape/shapepreview.h"

#include <QMetaObject>

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygon>
#include <QWheelEvent>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace gw {

namespace {
QColor toQColor(Colour c) {
    return QColor(red(c), green(c), blue(c));
}

// One wheel notch or key press zooms by this factor; the view stays between an eighth of the
// first view's scale and 100000 times it.
constexpr double kZoomStep = 1.25;
constexpr double kZoomOutLimit = 1.0 / 8;
constexpr double kZoomInLimit = 1e5;

// A canvas on an image of its own: what a redraw draws before the box shows it.
class ImageCanvas final : public Canvas {
public:
    explicit ImageCanvas(QImage& image) : image_(image), painter_(&image) {
        painter_.setRenderHint(QPainter::Antialiasing, false);
    }
    int width() const override { return image_.width(); }
    int height() const override { return image_.height(); }
    void clear() override {
        painter_.fillRect(image_.rect(), Qt::white);
        curX_ = curY_ = 0;
    }
    void setPixel(int x, int y, Colour c) override {
        if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height())
            return;
        painter_.setPen(QPen(toQColor(c), 1));
        painter_.drawPoint(x, y);
    }
    void moveTo(int x, int y) override {
        curX_ = x;
        curY_ = y;
    }
    void lineTo(int x, int y, Colour c) override {
        painter_.setPen(QPen(toQColor(c), 1));
        painter_.drawLine(curX_, curY_, x, y);
        curX_ = x;
        curY_ = y;
    }
    void fillPolygon(const std::vector<Pixel>& corners, Colour c) override {
        if (corners.size() < 3)
            return;
        QPolygon polygon;
        polygon.reserve(static_cast<int>(corners.size()));
        for (const Pixel& px : corners)
            polygon << QPoint(px.x, px.y);
        painter_.setPen(Qt::NoPen);
        painter_.setBrush(toQColor(c));
        painter_.drawPolygon(polygon, Qt::OddEvenFill);
    }

private:
    QImage& image_;
    QPainter painter_;
    int curX_ = 0;
    int curY_ = 0;
};

// The host of a redraw: it never yields, shows nothing (what the map holds was reported when
// it was opened) and stops when `stop` is set (a newer request came).
class RedrawHost final : public Host {
public:
    explicit RedrawHost(const std::atomic<bool>* stop = nullptr) : stop_(stop) {}
    void showBusy() override {}
    void hideBusy() override {}
    void showProgressBar(bool) override {}
    void setProgress(double) override {}
    void yield() override {}
    bool stopRequested() const override { return stop_ && stop_->load(); }
    void clearStop() override {}
    void activity(const std::string&, bool) override {}
    void status(const std::string&) override {}
    void message(const std::string&) override {}
    bool askYesNo(const std::string&) override { return false; }
    bool askOkCancel(const std::string&) override { return false; }

private:
    const std::atomic<bool>* stop_;
};

// A redraw of a Polish map: its picture in `view` (none: the fitted view), `size` pixels.
QImage drawPolish(const PolishSnapshot& map, const std::optional<MapView>& view, QSize size,
                  const std::atomic<bool>* stop) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::white);
    ImageCanvas canvas(picture);
    RedrawHost host(stop);
    plotText(host, canvas, map.text.view(), map.name, view ? &*view : nullptr, nullptr);
    return picture;
}

} // namespace

// The drawing thread: one request waits at most (a newer one replaces it), and a newer one
// stops the drawing under way. Finished pictures are posted to the box. The thread never waits
// for the window's thread, so the box can always end it.
class PreviewBox::Drawer {
public:
    explicit Drawer(PreviewBox& box) : box_(box), thread_([this] { run(); }) {}
    ~Drawer() {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    void ask(std::uint64_t id, PolishSnapshotPtr map, std::optional<MapView> view, QSize size) {
        {
            std::lock_guard lock(mutex_);
            // A drawing under way at another scale, of another map or size is of no use: it
            // stops. One at the same scale (a drag) ends and is shown first, so a long drag
            // shows pictures as it goes.
            if (!drawing_ || !sameScale(*current_, map, view, size))
                stop_ = true;
            next_ = Request{id, std::move(map), view, size};
        }
        wake_.notify_all();
    }

    // Drop what waits and stop what is drawn (the map is gone).
    void cancel() {
        std::lock_guard lock(mutex_);
        next_.reset();
        stop_ = true;
    }

    bool busy() const {
        std::lock_guard lock(mutex_);
        return next_.has_value() || drawing_;
    }

private:
    struct Request {
        std::uint64_t id;
        PolishSnapshotPtr map;
        std::optional<MapView> view;
        QSize size;
    };

    void run() {
        for (;;) {
            Request request;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return quit_ || next_.has_value(); });
                if (quit_)
                    return;
                request = std::move(*next_);
                next_.reset();
                stop_ = false;
                drawing_ = true;
                current_ = Request{request.id, request.map, request.view, request.size};
            }
            QImage picture = drawPolish(*request.map, request.view, request.size, &stop_);
            request.map.reset();
            std::lock_guard lock(mutex_);
            drawing_ = false;
            current_.reset();
            if (stop_ || quit_)
                continue;
            PreviewBox* box = &box_;
            QMetaObject::invokeMethod(
                box, [box, id = request.id, picture] { box->takeDrawing(id, picture); },
                Qt::QueuedConnection);
        }
    }

    static bool sameScale(const Request& drawn, const PolishSnapshotPtr& map,
                          const std::optional<MapView>& view, QSize size) {
        return drawn.map == map && drawn.size == size && drawn.view && view &&
               drawn.view->scale == view->scale;
    }

    PreviewBox& box_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Request> next_;
    std::optional<Request> current_; // the drawing under way
    std::atomic<bool> stop_{false};
    bool drawing_ = false;
    bool quit_ = false;
    std::thread thread_; // last: starts once everything it uses is built
};

PreviewBox::PreviewBox(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    image_ = QImage(1, 1, QImage::Format_RGB32);
    image_.fill(Qt::white);
}

PreviewBox::~PreviewBox() {
    drawer_.reset(); // the thread has ended before the box's posted events go with it
    endPainting();
}

// Drawing between two repaints goes through one painter; it ends before the image is shown
// or resized.
int PreviewBox::width() const {
    syncSize();
    return image_.width();
}

int PreviewBox::height() const {
    syncSize();
    return image_.height();
}

void PreviewBox::syncSize() const {
    const QSize want = size().expandedTo(QSize(1, 1));
    if (want == image_.size())
        return;
    endPainting();
    QImage grown(want, QImage::Format_RGB32);
    grown.fill(Qt::white);
    {
        QPainter p(&grown);
        p.drawImage(0, 0, image_);
    }
    image_ = std::move(grown);
}

QPainter& PreviewBox::painter() {
    syncSize();
    if (!painter_) {
        painter_ = std::make_unique<QPainter>(&image_);
        painter_->setRenderHint(QPainter::Antialiasing, false);
    }
    return *painter_;
}

void PreviewBox::endPainting() const {
    if (painter_) {
        painter_->end();
        painter_.reset();
    }
}

const QImage& PreviewBox::image() {
    syncSize();
    endPainting();
    return image_;
}

void PreviewBox::clear() {
    if (!drawing_)
        forget(); // someone else draws a new picture: the kept file is gone
    syncSize();
    endPainting();
    image_.fill(Qt::white);
    curX_ = curY_ = 0;
    update();
}

void PreviewBox::setPixel(int x, int y, Colour c) {
    syncSize();
    if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height())
        return;
    QPainter& p = painter();
    p.setPen(QPen(toQColor(c), 1));
    p.drawPoint(x, y);
    update();
}

void PreviewBox::moveTo(int x, int y) {
    curX_ = x;
    curY_ = y;
}

void PreviewBox::lineTo(int x, int y, Colour c) {
    QPainter& p = painter();
    p.setPen(QPen(toQColor(c), 1));
    p.drawLine(curX_, curY_, x, y);
    curX_ = x;
    curY_ = y;
    update();
}

void PreviewBox::fillPolygon(const std::vector<Pixel>& corners, Colour c) {
    if (corners.size() < 3)
        return;
    QPolygon polygon;
    polygon.reserve(static_cast<int>(corners.size()));
    for (const Pixel& px : corners)
        polygon << QPoint(px.x, px.y);
    QPainter& p = painter();
    p.setPen(Qt::NoPen);
    p.setBrush(toQColor(c));
    p.drawPolygon(polygon, Qt::OddEvenFill);
    update();
}

void PreviewBox::paintEvent(QPaintEvent* event) {
    syncSize();
    endPainting();
    QPainter p(this);
    p.drawImage(event->rect(), image_, event->rect());
}

void PreviewBox::resizeEvent(QResizeEvent*) {
    syncSize();
}

void PreviewBox::mouseMoveEvent(QMouseEvent* event) {
    pointer_ = event->position();
    if (dragging_ && kept_ != Kept::Nothing) {
        // The map point pressed on stays under the pointer.
        ensureView();
        view_->anchor(dragLon_, dragLat_, pointer_.x(), pointer_.y());
        redraw();
    }
    emit mouseMoved(pointer_.x(), pointer_.y());
    QWidget::mouseMoveEvent(event);
}

void PreviewBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton &&
        readout(event->position().x(), event->position().y(), dragLon_, dragLat_))
        dragging_ = true;
    QWidget::mousePressEvent(event);
}

void PreviewBox::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        dragging_ = false;
    QWidget::mouseReleaseEvent(event);
}

void PreviewBox::wheelEvent(QWheelEvent* event) {
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0 || kept_ == Kept::Nothing) {
        event->ignore();
        return;
    }
    zoomAt(event->position().x(), event->position().y(), std::pow(kZoomStep, notches));
    event->accept();
}

void PreviewBox::keyPressEvent(QKeyEvent* event) {
    const double cx = width() / 2.0;
    const double cy = height() / 2.0;
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        zoomAt(cx, cy, kZoomStep);
        break;
    case Qt::Key_Minus:
        zoomAt(cx, cy, 1 / kZoomStep);
        break;
    case Qt::Key_Home:
    case Qt::Key_0:
        fit();
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void PreviewBox::contextMenuEvent(QContextMenuEvent* event) {
    if (kept_ == Kept::Nothing)
        return;
    const QPointF at = event->pos();
    QMenu menu(this);
    menu.addAction(QStringLiteral("Zoom In"), this, [this, at] { zoomAt(at.x(), at.y(), 2); });
    menu.addAction(QStringLiteral("Zoom Out"), this, [this, at] { zoomAt(at.x(), at.y(), 0.5); });
    menu.addSeparator();
    QAction* fitAction = menu.addAction(QStringLiteral("Fit"), this, [this] { fit(); });
    fitAction->setShortcut(QKeySequence(Qt::Key_Home));
    fitAction->setEnabled(view_.has_value());
    menu.exec(event->globalPos());
}

// ---- The file kept and its view ----

void PreviewBox::keepPolish(PolishSnapshotPtr map) {
    view_.reset();
    polish_ = std::move(map);
    kept_ = polish_ && polish_->fit.measured ? Kept::Polish : Kept::Nothing;
}

void PreviewBox::showShape(const ShapePreview& view) {
    view_.reset();
    shape_ = &view;
    kept_ = view.viewSet == 1 ? Kept::Shape : Kept::Nothing;
}

void PreviewBox::forget() {
    kept_ = Kept::Nothing;
    polish_.reset();
    oldest_ = ++request_; // a picture still being drawn belongs to the map that went
    if (drawer_)
        drawer_->cancel();
    shape_ = nullptr;
    view_.reset();
    dragging_ = false;
}

bool PreviewBox::readout(double x, double y, double& lon, double& lat) const {
    if (view_) {
        lon = view_->lonAt(x);
        lat = view_->latAt(y);
        return std::isfinite(lon) && std::isfinite(lat);
    }
    switch (kept_) {
    case Kept::Polish:
        return polish_->fit.readout(x, y, lon, lat);
    case Kept::Shape:
        return shape_->readout(x, y, lon, lat);
    case Kept::Nothing:
        break;
    }
    return false;
}

MapView PreviewBox::startView() const {
    if (kept_ == Kept::Shape)
        return shape_->zoomStartView();
    return polish_->fit.zoomStartView(width(), height());
}

bool PreviewBox::ensureView() {
    if (view_)
        return false;
    view_ = startView();
    startScale_ = view_->scale; // the zoom limits are of this file's first view
    return true;
}

void PreviewBox::zoomAt(double x, double y, double factor) {
    double lon = 0;
    double lat = 0;
    if (kept_ == Kept::Nothing || !readout(x, y, lon, lat))
        return;
    if (ensureView())
        view_->anchor(lon, lat, x, y); // the point under the pointer stays there
    const double wanted =
        std::clamp(view_->scale * factor, startScale_ * kZoomOutLimit, startScale_ * kZoomInLimit);
    view_->zoomAt(x, y, wanted / view_->scale);
    redraw();
}

void PreviewBox::panBy(double dx, double dy) {
    if (kept_ == Kept::Nothing)
        return;
    ensureView();
    view_->panBy(dx, dy);
    redraw();
}

void PreviewBox::fit() {
    if (kept_ == Kept::Nothing || !view_)
        return;
    view_.reset();
    redraw();
}

void PreviewBox::redraw() {
    if (kept_ == Kept::Polish) {
        const QSize size(width(), height());
        if (polish_->text.size() >= threadedFrom_) {
            if (!drawer_)
                drawer_ = std::make_unique<Drawer>(*this);
            drawer_->ask(++request_, polish_, view_, size);
            return; // the readout follows when the picture arrives
        }
        oldest_ = ++request_; // a picture still being drawn is out of date
        if (drawer_)
            drawer_->cancel();
        const QImage picture = drawPolish(*polish_, view_, size, nullptr);
        endPainting();
        image_ = picture;
        update();
    } else if (kept_ == Kept::Shape) {
        drawing_ = true;
        if (view_) {
            shape_->redraw(*this, *view_);
        } else {
            clear();
            shape_->redrawFitted(*this);
        }
        drawing_ = false;
    }
    if (underMouse() && pointer_.x() >= 0)
        emit mouseMoved(pointer_.x(), pointer_.y()); // the readout follows what is drawn
}

bool PreviewBox::redrawPending() const {
    return drawer_ && drawer_->busy();
}

void PreviewBox::takeDrawing(std::uint64_t request, const QImage& picture) {
    if (request <= oldest_ || request <= shown_ || kept_ != Kept::Polish)
        return; // another map, or a newer picture, came meanwhile
    shown_ = request;
    endPainting();
    image_ = picture;
    syncSize(); // the box may have changed size meanwhile
    update();
    if (underMouse() && pointer_.x() >= 0)
        emit mouseMoved(pointer_.x(), pointer_.y());
    emit redrawn();
}

} // namespace gw
