#include "shape/shapepreview.h"

#include <algorithm>
#include <cmath>

namespace gw {

namespace {

// Pixel coordinates far outside any canvas are held to this range, so a point far beyond the
// file's bounding box (or a broken one) still gives a defined pixel and a line in the right
// direction instead of an integer overflow.
constexpr double kPixelLimit = 1 << 24;

int pixelInt(double v) {
    if (!(v > -kPixelLimit)) // also NaN
        return -static_cast<int>(kPixelLimit);
    if (v > kPixelLimit)
        return static_cast<int>(kPixelLimit);
    return static_cast<int>(v);
}

// A box of zero extent on one axis gets an extent on that axis (the other axis's extent, or
// 0.001 degree when both are zero), centred on the data, so it fits like any other box.
constexpr double kZeroSpanExtent = 0.001;

BBox widenZeroSpans(BBox b) {
    double dw = b.xmax - b.xmin;
    double dh = b.ymax - b.ymin;
    if (dh != 0)
        return b; // a zero width with a non-zero height fits as it is
    double extent = dw != 0 ? std::abs(dw) : kZeroSpanExtent;
    b.ymin -= extent / 2;
    b.ymax += extent / 2;
    if (dw == 0) {
        b.xmin -= extent / 2;
        b.xmax += extent / 2;
    }
    return b;
}

} // namespace

void ShapeSketch::clear() {
    items.clear();
    points.clear();
    complete = true;
}

void ShapeSketch::add(Kind kind, Colour c, const XY* p, std::size_t n) {
    if (!complete)
        return;
    if ((points.size() + n) * sizeof(XY) + (items.size() + 1) * sizeof(Item) > kSketchByteLimit) {
        complete = false;
        return;
    }
    if (points.capacity() == 0) {
        // Room for the most the sketch can hold: pages are only taken as it fills, and it is
        // never copied as it grows.
        points.reserve(kSketchByteLimit / sizeof(XY));
        items.reserve(kSketchByteLimit / sizeof(Item));
    }
    items.push_back(
        {kind, c, static_cast<std::uint32_t>(points.size()), static_cast<std::uint32_t>(n)});
    points.insert(points.end(), p, p + n);
}

void ShapePreview::fitView(const BBox& header, const Canvas& canvas) {
    sketch.clear();
    box = widenZeroSpans(header);
    double dw = box.xmax - box.xmin;
    double dh = box.ymax - box.ymin;

    viewWidth = canvas.width();
    viewHeight = canvas.height();
    double vw = viewWidth;
    double vh = viewHeight;

    double xspan = 0;
    double yspan = 0;
    if (dw / dh >= vw / vh) {
        xspan = 1.1 * dw;
        yspan = xspan * vh / vw;
    } else {
        yspan = 1.1 * dh;
        xspan = yspan * vw / vh;
    }
    xScale = vw / xspan;
    yScale = vh / yspan;

    xOffset = pixelInt(std::floor((vw - std::floor(dw * xScale)) / 2));
    yOffset = pixelInt(std::floor((vh - std::floor(dh * yScale)) / 2));
}

Pixel ShapePreview::toPixel(double x, double y) const {
    double column = static_cast<double>(xOffset) + std::floor(xScale * (x - box.xmin));
    double row = viewHeight - std::floor((y - box.ymin) * yScale) - yOffset;
    return {pixelInt(column), pixelInt(row)};
}

namespace {

void drawCross(Canvas& canvas, Pixel c) {
    const Colour black = palette(0);
    canvas.setPixel(c.x - 1, c.y, black);
    canvas.setPixel(c.x, c.y, black);
    canvas.setPixel(c.x + 1, c.y, black);
    canvas.setPixel(c.x, c.y - 1, black);
    canvas.setPixel(c.x, c.y + 1, black);
}

// True when a shape's pixels may leave no mark: all one pixel (a line of one pixel draws
// nothing on some canvases), or corners within one row or column of each other (a fill sampled
// at pixel centres may cover none). Such a shape marks the pixel of its first point.
bool mayLeaveNoMark(const std::vector<Pixel>& pixels, bool ring) {
    if (pixels.empty())
        return false;
    if (!ring)
        return onePixel(pixels);
    const auto [xlo, xhi] = std::minmax_element(pixels.begin(), pixels.end(),
                                                [](Pixel a, Pixel b) { return a.x < b.x; });
    const auto [ylo, yhi] = std::minmax_element(pixels.begin(), pixels.end(),
                                                [](Pixel a, Pixel b) { return a.y < b.y; });
    return static_cast<long>(xhi->x) - xlo->x <= 1 || static_cast<long>(yhi->y) - ylo->y <= 1;
}

} // namespace

void ShapePreview::drawPoint(Canvas& canvas, XY p) {
    if (!canvas.drawsAnything())
        return;
    sketch.add(ShapeSketch::Kind::Point, palette(0), &p, 1);
    drawCross(canvas, toPixel(p.x, p.y));
}

void ShapePreview::drawPolylinePart(Canvas& canvas, const std::vector<XY>& part, Colour c) {
    if (!canvas.drawsAnything())
        return;
    sketch.add(ShapeSketch::Kind::Line, c, part.data(), part.size());
    if (part.empty())
        return;
    std::vector<Pixel> pixels;
    pixels.reserve(part.size());
    for (const XY& p : part)
        pixels.push_back(toPixel(p.x, p.y));
    canvas.moveTo(pixels[0].x, pixels[0].y);
    for (std::size_t i = 1; i < pixels.size(); ++i)
        canvas.lineTo(pixels[i].x, pixels[i].y, c);
    if (mayLeaveNoMark(pixels, false))
        canvas.setPixel(pixels[0].x, pixels[0].y, c);
}

void ShapePreview::drawPolygonRing(Canvas& canvas, const std::vector<XY>& ring, Colour c) {
    if (!canvas.drawsAnything())
        return;
    sketch.add(ShapeSketch::Kind::Ring, c, ring.data(), ring.size());
    // The last point of a ring repeats the first: a ring of n points is a region of n - 1
    // corners. Fewer than three corners enclose nothing.
    if (ring.size() < 4)
        return;
    std::vector<Pixel> corners;
    corners.reserve(ring.size() - 1);
    for (std::size_t i = 0; i + 1 < ring.size(); ++i)
        corners.push_back(toPixel(ring[i].x, ring[i].y));
    canvas.fillPolygon(corners, c);
    if (mayLeaveNoMark(corners, true))
        canvas.setPixel(corners[0].x, corners[0].y, c);
}

void ShapePreview::redraw(Canvas& canvas, const MapView& view) const {
    canvas.clear();
    drawSketch(canvas, &view);
}

void ShapePreview::redrawFitted(Canvas& canvas) const {
    canvas.clear();
    drawSketch(canvas, nullptr);
}

void ShapePreview::drawSketch(Canvas& canvas, const MapView* view) const {
    std::vector<Pixel> pixels;
    for (const ShapeSketch::Item& item : sketch.items) {
        const XY* p = sketch.points.data() + item.first;
        pixels.clear();
        for (std::size_t i = 0; i < item.count; ++i)
            pixels.push_back(view ? view->toPixel(p[i].x, p[i].y) : toPixel(p[i].x, p[i].y));
        if (pixels.empty())
            continue;
        switch (item.kind) {
        case ShapeSketch::Kind::Point:
            drawCross(canvas, pixels[0]);
            break;
        case ShapeSketch::Kind::Line:
            canvas.moveTo(pixels[0].x, pixels[0].y);
            for (std::size_t i = 1; i < pixels.size(); ++i)
                canvas.lineTo(pixels[i].x, pixels[i].y, item.colour);
            break;
        case ShapeSketch::Kind::Ring:
            if (pixels.size() < 4)
                continue; // fewer than three corners enclose nothing
            pixels.pop_back();
            canvas.fillPolygon(pixels, item.colour);
            break;
        }
        if (item.kind != ShapeSketch::Kind::Point &&
            mayLeaveNoMark(pixels, item.kind == ShapeSketch::Kind::Ring))
            canvas.setPixel(pixels[0].x, pixels[0].y, item.colour);
    }
}

MapView ShapePreview::zoomStartView() const {
    MapView v;
    const bool scales = xScale > 0 && std::isfinite(xScale) && yScale > 0 && std::isfinite(yScale);
    v.scale = scales ? yScale : 1;
    v.coslat = scales ? xScale / yScale : 1;
    v.west = box.xmin - static_cast<double>(xOffset) / (v.scale * v.coslat);
    v.north = box.ymin + (viewHeight - yOffset) / v.scale;
    return v;
}

bool ShapePreview::readout(double px, double py, double& lon, double& lat) const {
    if (viewSet != 1)
        return false;
    double x = px / xScale - static_cast<double>(xOffset) / xScale + box.xmin;
    double y = (viewHeight - py) / yScale - yOffset / yScale + box.ymin;
    if (!std::isfinite(x) || !std::isfinite(y))
        return false;
    lon = x;
    lat = y;
    return true;
}

} // namespace gw
