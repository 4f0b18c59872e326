#include "app/previewbox.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygon>

namespace gw {

namespace {
QColor toQColor(Colour c) {
    return QColor(red(c), green(c), blue(c));
}
} // namespace

PreviewBox::PreviewBox(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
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
    emit mouseMoved(event->position().x(), event->position().y());
    QWidget::mouseMoveEvent(event);
}

} // namespace gw
