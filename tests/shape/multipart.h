#pragma once
// Multi-part shapefile records for the tests of every reader and writer of Polish text: two
// islands in one record, a ring with a hole, an island inside a lake inside a ring, and a
// two-part road. Coordinates are longitude (x) and latitude (y) with five decimals at most,
// so the Polish text holds them exactly.

#include "common/tempdir.h"
#include "shape/fixtures.h"

#include <filesystem>
#include <string>
#include <vector>

namespace gw::test {

using Parts = std::vector<std::vector<XY>>;

// A closed rectangular ring, clockwise (an outer ring in a shapefile) or anticlockwise (a hole).
inline std::vector<XY> box(double x0, double y0, double x1, double y1, bool clockwise = true) {
    if (clockwise)
        return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

struct MultiPartRecord {
    const char* label;
    Parts parts;
    int outers; // polygons in the KML: outer rings
    int holes;  // inner rings
};

// The area records, followed by two plain rings so that the 60 % rule of the KML export keeps
// the three multi-part records (5 pieces give 3 features).
inline std::vector<MultiPartRecord> multiPartAreas() {
    return {
        {"Islands", {box(-1.5, 51.0, -1.4, 51.1), box(-1.3, 51.0, -1.2, 51.1)}, 2, 0},
        {"Wood", {box(-1.5, 51.2, -1.3, 51.4), box(-1.45, 51.25, -1.35, 51.35, false)}, 1, 1},
        {"Park",
         {box(-1.2, 51.2, -1.0, 51.45), box(-1.17, 51.23, -1.03, 51.42, false),
          box(-1.13, 51.28, -1.07, 51.37)},
         2,
         1},
        {"Plain", {box(-1.1, 51.0, -1.05, 51.05)}, 1, 0},
        {"Plain", {box(-1.04, 51.0, -1.0, 51.05)}, 1, 0},
    };
}

// The road record (two parts that do not meet), then a plain one: 2 pieces give 1 feature.
inline std::vector<MultiPartRecord> multiPartLines() {
    return {
        {"Road",
         {{{-1.5, 51.0}, {-1.4, 51.05}, {-1.3, 51.0}}, {{-1.2, 51.1}, {-1.1, 51.15}}},
         2,
         0},
        {"Road", {{{-1.0, 51.0}, {-1.01, 51.02}}}, 1, 0},
    };
}

// The records written as a shapefile (type 5 areas, 3 lines) with one class per record.
inline void writeMultiPart(const std::filesystem::path& shp,
                           const std::vector<MultiPartRecord>& records, int type) {
    ShpFile f;
    f.type = type;
    f.box = {-1.5, 51.0, -1.0, 51.45};
    std::vector<std::string> classes;
    for (const auto& r : records) {
        f.addPoly(r.parts);
        classes.emplace_back(r.label);
    }
    writeBytes(shp, f.bytes());
    auto dbf = shp;
    writeClassTable(dbf.replace_extension(".dbf"), classes);
}

} // namespace gw::test
