/*
 * Groups a polygon record's rings into polygons by how deeply each ring is nested, then rewrites
 * the record's text section as one section per outer ring. For each part, a Ring records its point
 * range, bounding box and unsigned area, and a ring with zero area bounds nothing. Every bounding
 * ring is tested against every other with ringInside. The count of rings that hold it then decides
 * whether it is an outer ring (even count) or a hole (odd count). splitOuterRings calls groupRings
 * and uses the part indexes it returns to copy the matching Data lines out of the text.
 */
#include "shape/polygonrings.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

namespace gw {

namespace {

struct Ring {
    std::size_t from = 0; // the first point written (the ring's own first point is skipped)
    std::size_t to = 0;   // one past the last
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    double area = 0; // unsigned
    bool bounds = false;
};

bool sameXY(const XY& a, const XY& b) {
    return a.x == b.x && a.y == b.y;
}

// Even-odd test of p against the ring's edges.
bool inside(const XY& p, const XY* pts, const Ring& r) {
    bool in = false;
    // The loop pairs each vertex i with the one before it, starting with j at the last point, so
    // the closing edge from the last point to the first is tested too.
    for (std::size_t i = r.from, j = r.to - 1; i < r.to; j = i++) {
        const XY& a = pts[i];
        const XY& b = pts[j];
        // The y test guarantees a.y != b.y, so the division never divides by zero.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            in = !in;
    }
    return in;
}

// p is one of the ring's vertices or lies on one of its edges.
bool onBoundary(const XY& p, const XY* pts, const Ring& r) {
    for (std::size_t i = r.from, j = r.to - 1; i < r.to; j = i++) {
        const XY& a = pts[j];
        const XY& b = pts[i];
        if (sameXY(p, a))
            return true;
        // Points outside the edge's box are skipped, so the collinearity test below only accepts
        // points on the segment itself.
        if (p.x < std::min(a.x, b.x) || p.x > std::max(a.x, b.x) || p.y < std::min(a.y, b.y) ||
            p.y > std::max(a.y, b.y))
            continue;
        // A zero cross product means p is collinear with a and b; floating values are compared
        // exactly.
        if ((b.x - a.x) * (p.y - a.y) == (b.y - a.y) * (p.x - a.x))
            return true;
    }
    return false;
}

// Ring a lies inside ring b: its first vertex that is not on b's boundary is inside b (rings
// may touch at shared vertices or along edges).
bool ringInside(const XY* pts, const Ring& a, const Ring& b) {
    // Bounding box reject: a ring reaching past b's box cannot lie inside b.
    if (a.minX < b.minX || a.maxX > b.maxX || a.minY < b.minY || a.maxY > b.maxY)
        return false;
    for (std::size_t i = a.from; i < a.to; ++i)
        if (!onBoundary(pts[i], pts, b))
            return inside(pts[i], pts, b);
    return false; // the same vertices: not one inside the other
}

} // namespace

std::vector<RingGroup> groupRings(const XY* points, const std::vector<std::int32_t>& parts,
                                  std::vector<std::size_t>* loose) {
    const std::size_t n = parts.empty() ? 0 : parts.size() - 1;
    std::vector<Ring> rings(n);
    for (std::size_t p = 0; p < n; ++p) {
        Ring& r = rings[p];
        // Example: parts {0, 5, 9} gives n = 2; ring 0 reads points 1..4 and ring 1 reads points
        // 6..8, each leaving out its part's first point because the last repeats it.
        r.from = static_cast<std::size_t>(parts[p]) + 1;
        r.to = static_cast<std::size_t>(parts[p + 1]);
        // Fewer than three points written (or a backwards range) leaves bounds false and the box
        // and area at zero.
        if (r.to < r.from + 3)
            continue;
        r.minX = r.maxX = points[r.from].x;
        r.minY = r.maxY = points[r.from].y;
        double twice = 0;
        for (std::size_t i = r.from, j = r.to - 1; i < r.to; j = i++) {
            r.minX = std::min(r.minX, points[i].x);
            r.maxX = std::max(r.maxX, points[i].x);
            r.minY = std::min(r.minY, points[i].y);
            r.maxY = std::max(r.maxY, points[i].y);
            // Shoelace sum over the same edges; its absolute half is the area whatever the ring's
            // orientation.
            twice += points[j].x * points[i].y - points[i].x * points[j].y;
        }
        r.area = std::fabs(twice) / 2;
        // A ring whose points all lie on a line has area 0 and bounds nothing.
        r.bounds = r.area > 0;
    }
    // For every ring the rings that hold it.
    std::vector<std::vector<std::size_t>> holders(n);
    // Every ordered pair of bounding rings is tested, so the cost grows with the square of the
    // ring count times the edges per ring.
    for (std::size_t a = 0; a < n; ++a)
        for (std::size_t b = 0; b < n && rings[a].bounds; ++b)
            if (b != a && rings[b].bounds && ringInside(points, rings[a], rings[b]))
                holders[a].push_back(b);

    std::vector<RingGroup> groups;
    std::vector<std::size_t> groupOf(n, std::numeric_limits<std::size_t>::max());
    for (std::size_t p = 0; p < n; ++p) {
        // Groups are created in part order, so their order follows the outer rings.
        if (rings[p].bounds && holders[p].size() % 2 == 0) {
            groupOf[p] = groups.size();
            groups.push_back({p, {}});
        }
    }
    for (std::size_t p = 0; p < n; ++p) {
        // Outer rings were handled above; rings that bound nothing only go to loose.
        if (!rings[p].bounds || holders[p].size() % 2 == 0) {
            if (!rings[p].bounds && loose)
                loose->push_back(p);
            continue;
        }
        std::size_t best = std::numeric_limits<std::size_t>::max();
        // Example: a wood holds a lake, the lake holds an island, and the island holds a pond. The
        // pond has three holders and is a hole; of its holders, the wood and the island are outer
        // rings, and the smaller island wins.
        for (std::size_t h : holders[p])
            if (groupOf[h] != std::numeric_limits<std::size_t>::max() &&
                (best == std::numeric_limits<std::size_t>::max() ||
                 rings[h].area < rings[best].area))
                best = h;
        // An odd-depth ring with no outer ring among its holders joins no group.
        if (best == std::numeric_limits<std::size_t>::max()) {
            if (loose)
                loose->push_back(p);
            continue;
        }
        groups[groupOf[best]].holes.push_back(p);
    }
    return groups;
}

void splitOuterRings(std::string& text, std::size_t sectionStart, std::size_t linesStart,
                     const std::vector<std::size_t>& dataLines, const XY* points,
                     const std::vector<std::int32_t>& parts) {
    std::vector<std::size_t> loose;
    const std::vector<RingGroup> groups = groupRings(points, parts, &loose);
    // With fewer than two groups the text is not touched.
    if (groups.size() < 2)
        return; // one polygon: its section as written
    const std::string_view all(text);
    const std::string_view head = all.substr(sectionStart, linesStart - sectionStart);
    // Each Data line starts at dataLines[p] and runs to the next start, so dataLines needs an
    // entry past the last part.
    const auto line = [&](std::size_t p) {
        return all.substr(dataLines[p], dataLines[p + 1] - dataLines[p]);
    };
    std::string out;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (g)
            out += "\r\n";
        out += head;
        out += line(groups[g].outer);
        for (std::size_t h : groups[g].holes)
            out += line(h);
        if (g == 0)
            for (std::size_t p : loose)
                out += line(p);
        out += "\r\n[END]";
    }
    // Everything from sectionStart to the end of text is replaced by the new sections.
    text.replace(sectionStart, std::string::npos, out);
}

} // namespace gw
