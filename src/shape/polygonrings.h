#pragma once
// The rings of a polygon record grouped into polygons, each outer ring with the holes that lie
// in it: a part inside another part's hole (an island in a lake in a wood, a pond on the
// island) is a polygon of its own, not one more ring of the first.

#include "shape/shapepreview.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gw {

struct RingGroup {
    std::size_t outer;              // index of the part
    std::vector<std::size_t> holes; // indexes of the parts, in part order
};

// `parts` are a record's part starts followed by the number of points, as the shapefile reader
// gives them; a ring's last point repeats its first. A ring with fewer than three distinct
// points (or its first point missing) bounds nothing: it is neither an outer ring nor a hole.
//
// Whether a ring is outer or a hole comes from how deep it lies: a ring inside an even number
// of the others (0: none) is an outer ring, inside an odd number a hole; the shapefile's ring
// orientation (outer clockwise, holes anticlockwise) is not relied on, as files get it wrong.
// A hole belongs to the smallest outer ring that holds it. The groups come in the order of
// their outer rings. Rings that bound nothing and holes without an outer ring are left out of
// every group (`loose` lists them, in part order, when given).
std::vector<RingGroup> groupRings(const XY* points, const std::vector<std::int32_t>& parts,
                                  std::vector<std::size_t>* loose = nullptr);

// A polygon record's section in `text` (from sectionStart; its Type and Label lines up to
// linesStart, then part p's "\r\nData0=..." line from dataLines[p] to dataLines[p + 1], then
// "\r\n[END]") made one section per outer ring when it has several: each with the same lines
// before its Data lines, its outer ring's and its holes' Data lines, sections joined by CR LF.
// Rings that bound nothing stay in the first section. A section of one outer ring is left as
// it is, byte for byte.
void splitOuterRings(std::string& text, std::size_t sectionStart, std::size_t linesStart,
                     const std::vector<std::size_t>& dataLines, const XY* points,
                     const std::vector<std::int32_t>& parts);

} // namespace gw
