#pragma once
// Drawing surface of the previews: exactly the operations they need, in pixels,
// origin at the top left.

#include "common/colour.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace gw {

struct Pixel {
    int x = 0;
    int y = 0;
    friend bool operator==(const Pixel&, const Pixel&) = default;
};

class Canvas {
public:
    virtual ~Canvas() = default;

    // False for a canvas that draws nothing: drawing into it (and keeping what was drawn for
    // drawing again) may be left out.
    virtual bool drawsAnything() const { return true; }
    virtual int width() const = 0;  // pixels
    virtual int height() const = 0; // pixels

    virtual void clear() = 0; // everything white
    virtual void setPixel(int x, int y, Colour c) = 0;
    virtual void moveTo(int x, int y) = 0;
    // A one-pixel line from the current position to (x, y), which becomes the current position.
    virtual void lineTo(int x, int y, Colour c) = 0;
    // Fill a polygon with the even-odd (alternate) rule; no outline.
    virtual void fillPolygon(const std::vector<Pixel>& corners, Colour c) = 0;
};

// A true-shape view of map coordinates (longitude x, latitude y, degrees): `scale` pixels to a
// degree of latitude, a degree of longitude `coslat` times as wide (the cosine of the map's
// middle latitude), the map point (west, north) at the top left corner of pixel (0, 0).
struct MapView {
    double west = 0;
    double north = 0;
    double scale = 1;  // pixels per degree of latitude
    double coslat = 1; // width of a degree of longitude relative to one of latitude

    // coslat for a map whose middle latitude is `lat` (degrees): held to at least 0.01.
    static double coslatAt(double lat) {
        return std::max(0.01, std::cos(lat * 3.14159265358979323846 / 180));
    }

    // Fractional pixel position of a map point, and the map point at one.
    double column(double lon) const { return (lon - west) * scale * coslat; }
    double row(double lat) const { return (north - lat) * scale; }
    double lonAt(double column) const { return west + column / (scale * coslat); }
    double latAt(double row) const { return north - row / scale; }

    // The pixel holding a map point, held to a range far outside any canvas.
    Pixel toPixel(double lon, double lat) const {
        return {pixelOf(column(lon)), pixelOf(row(lat))};
    }

    // Zoom by `factor` keeping the map point under the pixel position (px, py) where it is.
    void zoomAt(double px, double py, double factor) {
        const double lon = lonAt(px);
        const double lat = latAt(py);
        scale *= factor;
        anchor(lon, lat, px, py);
    }
    // Move the map by (dx, dy) pixels (right and down positive).
    void panBy(double dx, double dy) {
        west -= dx / (scale * coslat);
        north += dy / scale;
    }
    // Put the map point (lon, lat) at the pixel position (px, py), the scale unchanged.
    void anchor(double lon, double lat, double px, double py) {
        west = lon - px / (scale * coslat);
        north = lat + py / scale;
    }

    static int pixelOf(double v) {
        constexpr double limit = 1 << 24;
        if (!(v > -limit)) // also NaN
            return -static_cast<int>(limit);
        return static_cast<int>(std::floor(std::min(v, limit)));
    }
};

// The true-shape view that shows the box (west, south)..(east, north) whole and centred in a
// canvas of w x h pixels, with `margin` (a fraction) left free around it. A box of zero extent
// gets 0.001 degree.
inline MapView fitMapView(double west, double south, double east, double north, int w, int h,
                          double margin = 0.05) {
    MapView v;
    v.coslat = MapView::coslatAt((south + north) / 2);
    const double lonspan = std::max(east - west, 0.001);
    const double latspan = std::max(north - south, 0.001);
    const double usable = 1 - 2 * margin;
    v.scale =
        std::min(usable * std::max(w, 1) / (lonspan * v.coslat), usable * std::max(h, 1) / latspan);
    v.anchor((west + east) / 2, (south + north) / 2, std::max(w, 1) / 2.0, std::max(h, 1) / 2.0);
    return v;
}

// True when every pixel of the list is its first one (a shape smaller than a pixel).
inline bool onePixel(const std::vector<Pixel>& pixels) {
    for (const Pixel& p : pixels)
        if (p != pixels.front())
            return false;
    return true;
}

// A canvas that draws nothing, for work without a preview (the command line, tests).
class NullCanvas final : public Canvas {
public:
    bool drawsAnything() const override { return false; }
    int width() const override { return 100; }
    int height() const override { return 100; }
    void clear() override {}
    void setPixel(int, int, Colour) override {}
    void moveTo(int, int) override {}
    void lineTo(int, int, Colour) override {}
    void fillPolygon(const std::vector<Pixel>&, Colour) override {}
};

} // namespace gw
