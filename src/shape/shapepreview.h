#pragma once
// The preview drawn while a shapefile converts: the view fitted to the file's bounding box,
// map coordinates to pixels, points as crosses, polylines part by part, polygons filled ring by
// ring (even-odd), and the coordinate readout under the mouse.

#include "common/canvas.h"
#include "common/colour.h"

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

class ShapePreview {
public:
    // fitview: fit the view to the bounding box and the canvas size (pixels). A box of zero
    // height is given an extent centred on the data first (the width, or 0.001 degree when the
    // width is zero too), so a file of one point or one horizontal line fits like any other.
    void fitview(const BBox& box, const Canvas& canvas);

    // Column and row of a map point (rows grow downwards, north is up).
    Pixel toPixel(double x, double y) const;

    void drawPoint(Canvas& canvas, XY p) const;
    void drawPolylinePart(Canvas& canvas, const std::vector<XY>& part, Colour c) const;
    void drawPolygonRing(Canvas& canvas, const std::vector<XY>& ring, Colour c) const;

    // Longitude and latitude under the pixel (x, y), or false when the view is not set.
    // The inverse of toPixel without its floor steps, so it shows fractions of a pixel.
    bool readout(double px, double py, double& lon, double& lat) const;

    // View state.
    double viewwidth = 0;
    int viewheight = 0;
    double xscale = 1.0;
    double yscale = 1.0;
    long xoffset = 0;
    int yoffset = 0;
    int viewset = 0;
    BBox box; // the box fitted (zero spans widened)
};

} // namespace gw
