#pragma once
// British National Grid eastings and northings to OSGB36 longitude and latitude, computed here
// step for step as PROJ computes its inverse of EPSG:27700 (the Poder/Engsager transverse
// Mercator), without PROJ's per-point pipeline around it. It is used only when it agrees bit
// for bit with the GridProjection it stands in for (checkedGridInverse); everything else (the
// exact datum, other systems, the bounding box) stays with PROJ.

#include "shape/shapepreview.h" // XY

#include <cstddef>
#include <memory>

namespace gw {

class GridProjection;

class NationalGridInverse {
public:
    NationalGridInverse();

    // In place: n points in metres (x easting, y northing) become longitudes and latitudes in
    // degrees. A point outside the projection's domain, or not finite, comes out as HUGE_VAL
    // or NaN, as PROJ marks it. Returns n, or the index of the first point not converted.
    std::size_t toLonLat(XY* points, std::size_t n) const;

    // One point, in place; false when it is not converted.
    bool toLonLat(XY& p) const;

private:
    double x0_, y0_, ra_, lam0_, toDegrees_;
    double qn_, zb_;
    double cgb_[6];
    double utg_[6];
};

// A NationalGridInverse when it gives exactly the results of `projection` (the plain OSGB36
// target) on a set of points over the whole grid; null otherwise (another PROJ, another
// algorithm chosen in its settings, the exact datum), and the caller keeps PROJ.
std::unique_ptr<NationalGridInverse> checkedGridInverse(GridProjection& projection);

} // namespace gw
