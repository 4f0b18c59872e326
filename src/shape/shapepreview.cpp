#include "shape/shapepreview.h"

// Placeholder bodies; the drawing rules are filled in with the preview work.

namespace gw {

void ShapePreview::fitview(const BBox& b, const Canvas&) { box = b; }
Pixel ShapePreview::toPixel(double, double) const { return {}; }
void ShapePreview::drawPoint(Canvas&, XY) const {}
void ShapePreview::drawPolylinePart(Canvas&, const std::vector<XY>&, Colour) const {}
void ShapePreview::drawPolygonRing(Canvas&, const std::vector<XY>&, Colour) const {}
bool ShapePreview::readout(double, double, double&, double&) const { return false; }

} // namespace gw
