#include "app/previewbox.h"

#include "common/host.h"
#include "shape/shapepreview.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygon>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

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
} // namespace

PreviewBox::PreviewBox(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    image_ = QImage(1, 1, QImage::Format_RGB32);
    image_.fill(Qt::white);
}

PreviewBox::~PreviewBox() {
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

bool PreviewBox::showPolish(Host& host, const std::filesystem::path& path) {
    clear();
    bool ok = true;
    WholeText text = loadtext(host, path, &ok);
    host_ = &host;
    name_ = path.string();
    drawing_ = true;
    PolishFit fit;
    plotText(host, *this, text.view(), name_, nullptr, &fit);
    drawing_ = false;
    keepPolish(host, std::move(text), name_, fit);
    return ok;
}

void PreviewBox::keepPolish(Host& host, WholeText text, const std::string& name,
                            const PolishFit& fit) {
    host_ = &host;
    name_ = name;
    view_.reset();
    polishFit_ = fit;
    text_ = std::move(text);
    kept_ = polishFit_.measured ? Kept::Polish : Kept::Nothing;
}

void PreviewBox::showShape(const ShapePreview& view) {
    view_.reset();
    shape_ = &view;
    kept_ = view.viewset == 1 ? Kept::Shape : Kept::Nothing;
}

void PreviewBox::forget() {
    kept_ = Kept::Nothing;
    text_ = WholeText();
    polishFit_ = PolishFit{};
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
        return polishFit_.readout(x, y, lon, lat);
    case Kept::Shape:
        return shape_->readout(x, y, lon, lat);
    case Kept::Nothing:
        break;
    }
    return false;
}

MapView PreviewBox::startView() const {
    if (kept_ == Kept::Shape)
        return shape_->trueShapeView();
    const PlotBounds& b = polishFit_.bounds;
    return fitMapView(b.minlon, b.minlat, b.maxlon, b.maxlat, width(), height(), 0.02);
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
    if (drawing_) {
        again_ = true; // a wheel turn while the drawing yields: drawn again when it ends
        return;
    }
    drawing_ = true;
    do {
        again_ = false;
        const std::optional<MapView> view = view_;
        if (kept_ == Kept::Polish && host_) {
            host_->clearStop();
            plotText(*host_, *this, text_.view(), name_, view ? &*view : nullptr, nullptr);
        } else if (kept_ == Kept::Shape) {
            if (view) {
                shape_->redraw(*this, *view);
            } else {
                clear();
                shape_->redrawFitted(*this);
            }
        }
    } while (again_ && kept_ != Kept::Nothing);
    drawing_ = false;
    if (underMouse() && pointer_.x() >= 0)
        emit mouseMoved(pointer_.x(), pointer_.y()); // the readout follows what is drawn
}

} // namespace gw
