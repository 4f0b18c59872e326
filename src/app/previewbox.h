#pragma once
// The preview picture box p1: a persistent white image of the box's size that keeps what is
// drawn on it, and the Canvas the previews draw through.

#include "common/canvas.h"

#include <QImage>
#include <QWidget>

#include <memory>

class QPainter;

namespace gw {

class PreviewBox : public QWidget, public Canvas {
    Q_OBJECT
public:
    explicit PreviewBox(QWidget* parent = nullptr);
    ~PreviewBox() override;

    // Canvas
    int width() const override;
    int height() const override;
    void clear() override;
    void setPixel(int x, int y, Colour c) override;
    void moveTo(int x, int y) override;
    void lineTo(int x, int y, Colour c) override;
    void fillPolygon(const std::vector<Pixel>& corners, Colour c) override;

    // The retained picture (tests read its pixels).
    const QImage& image();

signals:
    // Pointer position over the box, in pixels.
    void mouseMoved(double xPx, double yPx);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QPainter& painter();
    void endPainting() const;
    // The image follows the box's size, also before the box is first shown.
    void syncSize() const;

    mutable QImage image_;
    mutable std::unique_ptr<QPainter> painter_;
    int curX_ = 0;
    int curY_ = 0;
};

} // namespace gw
