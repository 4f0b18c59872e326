#include "shape/shapepreview.h"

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

void ShapePreview::fitview(const BBox& header, const Canvas& canvas) {
    box = widenZeroSpans(header);
    double dw = box.xmax - box.xmin;
    double dh = box.ymax - box.ymin;

    viewwidth = canvas.width();
    viewheight = canvas.height();
    double vw = viewwidth;
    double vh = viewheight;

    double xspan = 0;
    double yspan = 0;
    if (dw / dh >= vw / vh) {
        xspan = 1.1 * dw;
        yspan = xspan * vh / vw;
    } else {
        yspan = 1.1 * dh;
        xspan = yspan * vw / vh;
    }
    xscale = vw / xspan;
    yscale = vh / yspan;

    xoffset = pixelInt(std::floor((vw - std::floor(dw * xscale)) / 2));
    yoffset = pixelInt(std::floor((vh - std::floor(dh * yscale)) / 2));
}

Pixel ShapePreview::toPixel(double x, double y) const {
    double column = static_cast<double>(xoffset) + std::floor(xscale * (x - box.xmin));
    double row = viewheight - std::floor((y - box.ymin) * yscale) - yoffset;
    return {pixelInt(column), pixelInt(row)};
}

void ShapePreview::drawPoint(Canvas& canvas, XY p) const {
    const Colour black = palette(0);
    Pixel c = toPixel(p.x, p.y);
    canvas.setPixel(c.x - 1, c.y, black);
    canvas.setPixel(c.x, c.y, black);
    canvas.setPixel(c.x + 1, c.y, black);
    canvas.setPixel(c.x, c.y - 1, black);
    canvas.setPixel(c.x, c.y + 1, black);
}

void ShapePreview::drawPolylinePart(Canvas& canvas, const std::vector<XY>& part, Colour c) const {
    if (part.empty())
        return;
    Pixel first = toPixel(part[0].x, part[0].y);
    canvas.moveTo(first.x, first.y);
    for (std::size_t i = 1; i < part.size(); ++i) {
        Pixel p = toPixel(part[i].x, part[i].y);
        canvas.lineTo(p.x, p.y, c);
    }
}

void ShapePreview::drawPolygonRing(Canvas& canvas, const std::vector<XY>& ring, Colour c) const {
    // The last point of a ring repeats the first: a ring of n points is a region of n - 1
    // corners. Fewer than three corners enclose nothing.
    if (ring.size() < 4)
        return;
    std::vector<Pixel> corners;
    corners.reserve(ring.size() - 1);
    for (std::size_t i = 0; i + 1 < ring.size(); ++i)
        corners.push_back(toPixel(ring[i].x, ring[i].y));
    canvas.fillPolygon(corners, c);
}

bool ShapePreview::readout(double px, double py, double& lon, double& lat) const {
    if (viewset != 1)
        return false;
    double x = px / xscale - static_cast<double>(xoffset) / xscale + box.xmin;
    double y = (viewheight - py) / yscale - yoffset / yscale + box.ymin;
    if (!std::isfinite(x) || !std::isfinite(y))
        return false;
    lon = x;
    lat = y;
    return true;
}

} // namespace gw
