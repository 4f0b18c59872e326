/*
 * Paints window decorations as widgets that ignore the mouse. ShapeFrame fills its whole
 * rectangle, square or rounded, with a one-pixel border. LineWidget takes its end points in parent
 * coordinates, sizes itself around the line and draws it shifted into its own.
 */
#include "widgets/shapes.h"

#include <QPainter>

#include <algorithm>

namespace gw {

ShapeFrame::ShapeFrame(const QColor& fill, const QColor& border, bool rounded, QWidget* parent)
    : QFrame(parent), fill_(fill), border_(border), rounded_(rounded) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ShapeFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(QPen(border_, 1));
    p.setBrush(fill_);
    // Shrinking by one pixel at right and bottom keeps the border's far edges inside the widget.
    const QRect r = rect().adjusted(0, 0, -1, -1);
    if (rounded_) {
        p.setRenderHint(QPainter::Antialiasing);
        // A tenth of the shorter side: a 200×50 frame gets radius 5.0.
        const qreal radius = std::min(r.width(), r.height()) / 10.0;
        p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, 0, 0), radius, radius);
    } else {
        p.drawRect(r);
    }
}

LineWidget::LineWidget(QPoint from, QPoint to, int width, const QColor& colour, QWidget* parent)
    : QWidget(parent), from_(from), to_(to), lineWidth_(width), colour_(colour) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Half the pen width, rounded up, so the flat-capped stroke is not clipped: width 5 gives pad
    // 3.
    const int pad = (width + 1) / 2;
    const QRect box = QRect(from, to).normalized().adjusted(-pad, -pad, pad, pad);
    setGeometry(box);
}

void LineWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(QPen(colour_, lineWidth_, Qt::SolidLine, Qt::FlatCap));
    // The points are in parent coordinates, so subtracting pos() maps them into this widget.
    p.drawLine(from_ - pos(), to_ - pos());
}

} // namespace gw
