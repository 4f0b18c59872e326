#pragma once
// The preview drawn while a shapefile converts: the view fitted to the file's bounding box,
// map coordinates to pixels, points as crosses, polylines part by part, polygons filled ring by
// ring (even-odd), and the coordinate readout under the mouse.

#include "common/canvas.h"
#include "common/colour.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace gw {

struct BBox {
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
};

struct XY {
    double x = 0; // longitude
    double y = 0; // latitude
};

// What the preview drew, in map coordinates, so that it can be drawn again in another view:
// points, polyline parts and polygon rings with their colours, up to a limit of bytes.
struct ShapeSketch {
    enum class Kind : unsigned char { Point, Line, Ring };
    struct Item {
        Kind kind = Kind::Point;
        Colour colour = 0;
        std::uint32_t first = 0; // into points
        std::uint32_t count = 0;
    };
    std::vector<Item> items;
    std::vector<XY> points;
    bool complete = true; // false once the limit stopped the recording

    void clear();
    void add(Kind kind, Colour c, const XY* p, std::size_t n);
};

// Bytes a sketch keeps (16 a point and 16 a shape), so that the memory of a conversion does not
// grow with the file; a larger file is drawn again only in part.
inline constexpr std::size_t kSketchByteLimit = std::size_t{32} << 20;

class ShapePreview {
public:
    // fitView: fit the view to the bounding box and the canvas size (pixels). A box of zero
    // height is given an extent centred on the data first (the width, or 0.001 degree when the
    // width is zero too), so a file of one point or one horizontal line fits like any other.
    void fitView(const BBox& box, const Canvas& canvas);

    // Column and row of a map point (rows grow downwards, north is up).
    Pixel toPixel(double x, double y) const;

    // Draw in the fitted view and keep the shape in the sketch (neither for a canvas that draws
    // nothing). A line or ring smaller than a pixel (or a ring too thin for its fill to cover a
    // pixel) still marks the pixel of its first point, here and in every redraw.
    void drawPoint(Canvas& canvas, XY p);
    void drawPolylinePart(Canvas& canvas, const std::vector<XY>& part, Colour c);
    void drawPolygonRing(Canvas& canvas, const std::vector<XY>& ring, Colour c);

    // Draw the sketch again in a view (the canvas cleared first), with the same colours and
    // crosses.
    void redraw(Canvas& canvas, const MapView& view) const;
    // The same in the fitted view, as the conversion drew it.
    void redrawFitted(Canvas& canvas) const;
    // The view zooming and panning start from: the fitted view itself, its scales on both axes
    // (so the first zoom keeps the map's proportions) and the box where the fitted view has it.
    MapView zoomStartView() const;

    // Longitude and latitude under the pixel (x, y), or false when the view is not set.
    // The inverse of toPixel without its floor steps, so it shows fractions of a pixel.
    bool readout(double px, double py, double& lon, double& lat) const;

    // View state.
    double viewWidth = 0;
    int viewHeight = 0;
    double xScale = 1.0;
    double yScale = 1.0;
    long xOffset = 0;
    int yOffset = 0;
    int viewSet = 0;
    BBox box;           // the box fitted (zero spans widened)
    ShapeSketch sketch; // what was drawn since fitView

private:
    // The sketch in a view, or in the fitted view when `view` is null.
    void drawSketch(Canvas& canvas, const MapView* view) const;
};

} // namespace gw
