// The exact datum: British National Grid shapefiles converted straight to WGS84 through the
// shipped OSTN15 grid, checked point by point against cs2cs; the map's first line says so, the
// Lat and Lon corrections are not added, and without the option nothing changes.

#include "common/cs2cs.h"
#include "common/fakehost.h"
#include "common/tempdir.h"
#include "grid/datum.h"
#include "shape/clirun.h"
#include "shape/convshp.h"
#include "shape/fixtures.h"
#include "shape/mergemp.h"
#include "shape/osfixtures.h"
#include "shape/shapecrs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace gw {
namespace {

namespace fs = std::filesystem;
using test::cli;
using test::CliRun;

const fs::path kGridFolder = fs::path(GW_GRID_DIR); // the committed grid

// The folders PROJ looks in by default, joined for PROJ_DATA.
std::string defaultProjFolders() {
    std::string out;
    for (const auto& p : projDefaultSearchPaths())
        out += ":" + p.string();
    return out;
}

// Points spread over Great Britain, from Cornwall to Shetland, off the round kilometres.
std::vector<XY> gbGridPoints() {
    std::vector<XY> out;
    const std::pair<const char*, int> tiles[] = {{"SW", 64}, {"SX", 47}, {"SU", 55}, {"TQ", 38},
                                                 {"TG", 21}, {"SH", 55}, {"SD", 41}, {"NZ", 26},
                                                 {"NT", 27}, {"NS", 56}, {"NJ", 55}, {"NC", 13},
                                                 {"NB", 42}, {"HY", 41}, {"HU", 44}, {"HP", 50}};
    for (const auto& [square, tile] : tiles) {
        const GridPoint c = *tileCentre(square, tile);
        out.push_back({c.easting + 1234.56, c.northing - 789.12});
        out.push_back({c.easting - 3210.5, c.northing + 2468.25});
    }
    return out;
}

// cs2cs EPSG:27700 EPSG:4326 (latitude, longitude) for every point, PROJ looking in the
// committed grid's folder and the system's PROJ folder only.
std::vector<std::array<double, 2>> cs2csWgs84(const std::vector<XY>& points, const fs::path& home) {
    std::vector<std::array<double, 2>> eastNorth;
    for (const auto& p : points)
        eastNorth.push_back({p.x, p.y});
    return test::cs2cs(kGridFolder.string() + defaultProjFolders(), "EPSG:27700", "EPSG:4326",
                       eastNorth, home);
}

// Every "(lat,lon)" of the map's Data lines, in order.
std::vector<std::array<double, 2>> mapPoints(const std::string& mp) {
    std::vector<std::array<double, 2>> out;
    std::istringstream in(mp);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("Data", 0) != 0)
            continue;
        for (auto at = line.find('('); at != std::string::npos; at = line.find('(', at + 1)) {
            char* end = nullptr;
            const double lat = std::strtod(line.c_str() + at + 1, &end);
            const double lon = std::strtod(end + 1, nullptr);
            out.push_back({lat, lon});
        }
    }
    return out;
}

// Metres between two latitude and longitude pairs (a sphere of the mean radius: good to a
// fraction of a per cent at these distances).
double metres(const std::array<double, 2>& a, const std::array<double, 2>& b) {
    constexpr double kRad = 3.14159265358979323846 / 180.0;
    const double dn = (a[0] - b[0]) * kRad * 6371008.8;
    const double de = (a[1] - b[1]) * kRad * 6371008.8 * std::cos(a[0] * kRad);
    return std::hypot(dn, de);
}

// lines.shp (one polyline through every point) and points.shp (every point), with the OS .prj.
void writeGridFiles(const test::TempDir& dir, const std::vector<XY>& pts) {
    test::ShpFile lines;
    lines.type = 3;
    lines.box = {1e9, 1e9, -1e9, -1e9};
    for (const auto& p : pts)
        lines.box = {std::min(lines.box.xmin, p.x), std::min(lines.box.ymin, p.y),
                     std::max(lines.box.xmax, p.x), std::max(lines.box.ymax, p.y)};
    lines.addPoly({pts});
    test::ShpFile points = lines;
    points.type = 1;
    points.records.clear();
    for (const auto& p : pts)
        points.addPoint(p.x, p.y);
    for (const auto& [name, shp] : {std::pair{"lines", lines}, std::pair{"points", points}}) {
        test::writeBytes(dir / (std::string(name) + ".shp"), shp.bytes());
        test::writeClassTable(dir / (std::string(name) + ".dbf"),
                              std::vector<std::string>(shp.records.size(), "A Road"));
        test::writeBytes(dir / (std::string(name) + ".prj"), test::kOsBngPrj);
    }
}

TEST(ExactDatum, EveryPointAgreesWithCs2csThroughTheShippedGrid) {
    ASSERT_TRUE(fs::is_regular_file(kGridFolder / "uk_os_OSTN15_NTv2_OSGBtoETRS.tif"));
    ASSERT_EQ(std::system("command -v cs2cs >/dev/null 2>&1"), 0) << "cs2cs (proj-bin) missing";
    test::TempDir dir("gw-exact");
    const std::vector<XY> pts = gbGridPoints();
    writeGridFiles(dir, pts);
    fs::create_directories(dir / "out");

    // The corrections given are not added to National Grid files with the exact datum.
    const CliRun r =
        cli(dir, "convert --datum exact --lat 0.001 --lon -0.002 -o out lines.shp points.shp");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "out/lines.mp\nout/points.mp\n");
    EXPECT_NE(r.err.find(std::string("lines.shp: ") + kGridConvertedExact), std::string::npos)
        << r.err;

    const auto expected = cs2csWgs84(pts, dir / "home");
    ASSERT_EQ(expected.size(), pts.size());
    for (const char* name : {"lines", "points"}) {
        SCOPED_TRACE(name);
        const std::string mp = test::readBytes(dir / "out" / (std::string(name) + ".mp"));
        EXPECT_EQ(mp.rfind(std::string(kWgs84MapComment) + "\r\n[IMG ID]\r\n", 0), 0u) << mp;
        EXPECT_TRUE(mapAlreadyInWgs84(mp));
        const auto got = mapPoints(mp);
        // Each point of the points file comes out at each of its levels.
        const std::size_t each = got.size() / pts.size();
        ASSERT_GE(each, 1u);
        ASSERT_EQ(got.size(), each * pts.size()) << mp;
        double worst = 0;
        for (std::size_t i = 0; i < got.size(); ++i) {
            const auto& want = expected[i / each];
            const double d = metres(got[i], want);
            worst = std::max(worst, d);
            EXPECT_LE(d, 0.7) << "point " << i / each + 1 << ": " << got[i][0] << "," << got[i][1]
                              << " against " << want[0] << "," << want[1];
        }
        std::printf("%s: %zu coordinates, worst %.3f m from cs2cs\n", name, got.size(), worst);
        // Lines are written to five decimals (within 0.7 m); points in full (within 1 mm).
        EXPECT_LE(worst, std::string(name) == "points" ? 0.001 : 0.7);
    }

    // Merged, the map says so too.
    const CliRun m = cli(dir, "convert --merge --datum exact -o tile.mp lines.shp points.shp");
    ASSERT_EQ(m.status, 0) << m.err;
    const std::string merged = test::readBytes(dir / "tile.mp");
    EXPECT_EQ(merged.rfind(std::string(kWgs84MapComment) + "\r\n[IMG ID]\r\n", 0), 0u);
    EXPECT_EQ(mapPoints(merged).size(),
              mapPoints(test::readBytes(dir / "out" / "lines.mp")).size() +
                  mapPoints(test::readBytes(dir / "out" / "points.mp")).size());
}

TEST(ExactDatum, WithoutTheOptionNothingChanges) {
    test::TempDir dir("gw-exact");
    const std::vector<XY> pts = gbGridPoints();
    writeGridFiles(dir, pts);
    fs::create_directories(dir / "out");
    fs::create_directories(dir / "dflt");
    ASSERT_EQ(cli(dir, "convert --lat 0.001 --lon -0.002 -o out lines.shp").status, 0);
    ASSERT_EQ(
        cli(dir, "convert --datum correction --lat 0.001 --lon -0.002 -o dflt lines.shp").status,
        0);

    // The window's conversion, exact datum off.
    test::FakeHost host;
    NullCanvas canvas;
    ShapeState shape;
    AppState state;
    state.currentFile = (dir / "lines.shp").string();
    ASSERT_TRUE(shapefileToPolish(state, shape, host, canvas, {"0.001", "-0.002"}, dir.path()));
    const std::string window = test::readBytes(dir / "lines.mp");
    EXPECT_EQ(window.rfind(polishHeader(), 0), 0u);
    EXPECT_FALSE(mapAlreadyInWgs84(window));
    EXPECT_EQ(test::readBytes(dir / "out" / "lines.mp"), window);
    EXPECT_EQ(test::readBytes(dir / "dflt" / "lines.mp"), window);
    EXPECT_NE(std::find(host.statuses.begin(), host.statuses.end(), kGridConverted),
              host.statuses.end());

    // A file in longitude and latitude takes the corrections whatever the datum option.
    test::ShpFile lonlat;
    lonlat.type = 3;
    lonlat.addPoly({{{-1.5, 51.1}, {-1.4, 51.2}}});
    test::writeBytes(dir / "ll.shp", lonlat.bytes());
    test::writeClassTable(dir / "ll.dbf", {"A Road"});
    ASSERT_EQ(cli(dir, "convert --datum exact --lat 0.001 --lon -0.002 -o out ll.shp").status, 0);
    const std::string ll = test::readBytes(dir / "out" / "ll.mp");
    EXPECT_FALSE(mapAlreadyInWgs84(ll));
    EXPECT_NE(ll.find("Data0=(51.10100,-1.50200),(51.20100,-1.40200)"), std::string::npos) << ll;
}

TEST(ExactDatum, WithoutTheGridNothingIsWrittenAndWrongUseIsTold) {
    test::TempDir dir("gw-exact");
    writeGridFiles(dir, gbGridPoints());
    // PROJ's own folders only: the system holds no OSTN15 grid.
    std::vector<fs::path> noGrid;
    for (const auto& p : projDefaultSearchPaths())
        if (!fs::exists(p / "uk_os_OSTN15_NTv2_OSGBtoETRS.tif"))
            noGrid.push_back(p);
    ASSERT_FALSE(noGrid.empty());
    test::FakeHost host;
    NullCanvas canvas;
    ShapeState shape;
    shape.exactDatum = true;
    AppState state;
    state.currentFile = (dir / "lines.shp").string();
    EXPECT_FALSE(shapefileToPolish(state, shape, host, canvas, {}, dir.path(), noGrid));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].rfind((dir / "lines.shp").string() + ": ", 0), 0u);
    EXPECT_NE(host.messages[0].find("OSTN15"), std::string::npos) << host.messages[0];
    EXPECT_NE(host.messages[0].find("No map was written."), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "lines.mp"));
    EXPECT_EQ(state.currentFile, (dir / "lines.shp").string());

    const CliRun r = cli(dir, "convert --datum exactly lines.shp");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--datum takes exact or correction, not 'exactly'"), std::string::npos)
        << r.err;
}

// ---- Points beyond the grid's edge ----

// A point of a fixture in National Grid metres, on the OSTN15 grid or beyond its edge (OSGB36
// 49 to 61 degrees north, 9 degrees west to 2 degrees east).
struct EdgePoint {
    XY xy;
    bool onGrid;
};

const EdgePoint kShetland{{462678.613, 1207918.893}, true};      // 60.75 N
const EdgePoint kNorfolk{{643647.595, 308595.422}, true};        // 1.6 E
const EdgePoint kKent{{648508.855, 139464.464}, true};           // 1.55 E
const EdgePoint kHebrides{{14046.928, 897458.718}, true};        // 8.5 W
const EdgePoint kHampshire{{456234.56, 154210.88}, true};        // SU55
const EdgePoint kJustNorth{{459477.312, 1236269.372}, false};    // 61.005 N
const EdgePoint kNorth{{464792.105, 1241375.581}, false};        // 61.05 N
const EdgePoint kFarNorth{{373215.305, 1268728.637}, false};     // 61.3 N
const EdgePoint kEastOfNorfolk{{684237.733, 310794.304}, false}; // 2.2 E
const EdgePoint kEastOfKent{{687307.124, 135910.331}, false};    // 2.1 E
const EdgePoint kWest{{-33349.069, 902312.181}, false};          // 9.3 W

// cs2cs's Helmert shift (EPSG:1314's parameters) from National Grid metres to WGS84: the
// source system as words of the command line, then "+to" and the target.
const char* const kHelmertGrid =
    "+proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 +y_0=-100000 +ellps=airy "
    "+units=m +towgs84=446.448,-125.157,542.06,0.15,0.247,0.842,-20.489 +to";

struct EdgeCase {
    const char* name;
    int type; // 1, 3 or 5: one record per entry of `records`, one part each
    std::vector<std::vector<EdgePoint>> records;
    // What the conversion says: the off-grid count and the records named, or, for a file
    // with no point on the grid, nothing at all (refused).
    const char* said;
};

// The points a map holds for a record, in order: a polygon's ring without its first point.
std::vector<EdgePoint> writtenPoints(const EdgeCase& c) {
    std::vector<EdgePoint> out;
    for (const auto& rec : c.records)
        for (std::size_t i = c.type == 5 ? 1 : 0; i < rec.size(); ++i)
            out.push_back(rec[i]);
    return out;
}

TEST(ExactDatum, PointsBeyondTheGridTakeTheHelmertShiftAndNoRecordIsLost) {
    ASSERT_EQ(std::system("command -v cs2cs >/dev/null 2>&1"), 0) << "cs2cs (proj-bin) missing";
    const std::vector<EdgeCase> cases = {
        {"points",
         1,
         {{kShetland},
          {kJustNorth},
          {kNorfolk},
          {kEastOfNorfolk},
          {kKent},
          {kNorth},
          {kHebrides},
          {kWest},
          {kHampshire},
          {kEastOfKent},
          {kFarNorth}},
         "6 points outside the OSTN15 grid (records 2, 4, 6, 8, 10, ...) converted with the "
         "7-parameter shift EPSG:1314 (a few metres)"},
        {"lines",
         3,
         {{kShetland, kJustNorth, kNorth},
          {kNorth, kFarNorth},
          {kNorfolk, kKent, kHampshire},
          {kWest, kHebrides}},
         "5 points outside the OSTN15 grid (records 1, 2, 4) converted with the 7-parameter "
         "shift EPSG:1314 (a few metres)"},
        // Closed rings: a first point that repeats the last takes the last one's result.
        {"polygons",
         5,
         {{kEastOfKent, kKent, kNorfolk, kEastOfKent},
          {kHampshire, kKent, kNorfolk, kHampshire},
          {kShetland, kNorth, kJustNorth, kShetland}},
         "3 points outside the OSTN15 grid (records 1, 3) converted with the 7-parameter shift "
         "EPSG:1314 (a few metres)"},
        {"one record off the grid",
         3,
         {{kHampshire, kKent}, {kEastOfKent, kEastOfNorfolk}},
         "2 points outside the OSTN15 grid (record 2) converted with the 7-parameter shift "
         "EPSG:1314 (a few metres)"},
        // No point on the grid: refused, whether the box reaches the grid or not.
        {"box across the grid, no point on it", 1, {{kJustNorth}, {kEastOfNorfolk}}, nullptr},
        {"box beyond the grid", 3, {{kNorth, kFarNorth}}, nullptr},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir("gw-exact-edge");
        test::ShpFile shp;
        shp.type = c.type;
        shp.box = {1e9, 1e9, -1e9, -1e9};
        for (const auto& rec : c.records)
            for (const auto& p : rec)
                shp.box = {std::min(shp.box.xmin, p.xy.x), std::min(shp.box.ymin, p.xy.y),
                           std::max(shp.box.xmax, p.xy.x), std::max(shp.box.ymax, p.xy.y)};
        for (const auto& rec : c.records) {
            std::vector<XY> part;
            for (const auto& p : rec)
                part.push_back(p.xy);
            if (c.type == 1)
                shp.addPoint(part[0].x, part[0].y);
            else
                shp.addPoly({part});
        }
        test::writeBytes(dir / "edge.shp", shp.bytes());
        test::writeClassTable(dir / "edge.dbf",
                              std::vector<std::string>(c.records.size(), "A Road"));
        test::writeBytes(dir / "edge.prj", test::kOsBngPrj);

        const CliRun r = cli(dir, "convert --datum exact edge.shp");
        // The window's conversion with its Exact Datum switch on, into win/.
        fs::create_directories(dir / "win");
        test::FakeHost host;
        NullCanvas canvas;
        ShapeState shape;
        shape.exactDatum = true;
        AppState state;
        state.currentFile = (dir / "edge.shp").string();
        std::vector<fs::path> projPaths = projDefaultSearchPaths();
        projPaths.push_back(kGridFolder);
        const bool windowOk =
            shapefileToPolish(state, shape, host, canvas, {}, dir / "win", projPaths);
        if (!c.said) {
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_NE(r.err.find("No map was written."), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("OSTN15"), std::string::npos) << r.err;
            EXPECT_FALSE(fs::exists(dir / "edge.mp"));
            EXPECT_FALSE(windowOk);
            ASSERT_EQ(host.messages.size(), 1u);
            EXPECT_NE(host.messages[0].find("No map was written."), std::string::npos);
            EXPECT_TRUE(fs::is_empty(dir / "win")); // nothing left behind
            continue;
        }
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        const std::string mp = test::readBytes(dir / "edge.mp");
        EXPECT_TRUE(mapAlreadyInWgs84(mp));
        EXPECT_TRUE(windowOk);
        EXPECT_TRUE(host.messages.empty());
        ASSERT_FALSE(host.statuses.empty());
        EXPECT_NE(host.statuses.back().find(c.said), std::string::npos) << host.statuses.back();
        EXPECT_EQ(test::readBytes(dir / "win" / "edge.mp"), mp);

        // Every record written: a point at each of its three levels, a line or area once.
        const std::string section = c.type == 1   ? "[POI]"
                                    : c.type == 3 ? "[POLYLINE]"
                                                  : "[POLYGON]";
        std::size_t sections = 0;
        for (auto at = mp.find(section); at != std::string::npos; at = mp.find(section, at + 1))
            ++sections;
        EXPECT_EQ(sections, c.records.size() * (c.type == 1 ? 3 : 1)) << mp;

        // On the grid: cs2cs through OSTN15 as written (points in full, lines and areas to
        // five decimals); beyond it: cs2cs's Helmert shift.
        const std::vector<EdgePoint> pts = writtenPoints(c);
        std::vector<std::array<double, 2>> eastNorth;
        for (const auto& p : pts)
            eastNorth.push_back({p.xy.x, p.xy.y});
        const auto grid = cs2csWgs84(
            [&] {
                std::vector<XY> xy;
                for (const auto& p : pts)
                    xy.push_back(p.xy);
                return xy;
            }(),
            dir / "home");
        const auto helmert = test::cs2cs(defaultProjFolders().substr(1), kHelmertGrid, "EPSG:4326",
                                         eastNorth, dir / "home");
        ASSERT_EQ(grid.size(), pts.size());
        ASSERT_EQ(helmert.size(), pts.size());
        const auto got = mapPoints(mp);
        const std::size_t each = c.type == 1 ? 3 : 1;
        ASSERT_EQ(got.size(), pts.size() * each) << mp;
        const double written = c.type == 1 ? 1e-9 : 0.5e-5 + 1e-9; // degrees
        double worstOff = 0;
        for (std::size_t i = 0; i < got.size(); ++i) {
            const std::size_t at = i / each;
            if (pts[at].onGrid) {
                EXPECT_LE(std::fabs(got[i][0] - grid[at][0]), written) << "point " << at + 1;
                EXPECT_LE(std::fabs(got[i][1] - grid[at][1]), written) << "point " << at + 1;
            } else {
                worstOff = std::max(worstOff, metres(got[i], helmert[at]));
                EXPECT_LE(metres(got[i], helmert[at]), 1.0)
                    << "point " << at + 1 << ": " << got[i][0] << "," << got[i][1] << " against "
                    << helmert[at][0] << "," << helmert[at][1];
            }
        }
        std::printf("%s: off the grid, worst %.3f m from cs2cs's Helmert shift\n", c.name,
                    worstOff);
    }
}

// The header's box of a file across the grid's edge: its edges beyond the grid are followed
// through the 7-parameter shift too (the view fits every point), and a box wholly beyond it
// converts the same way; a box inside the grid comes out as PROJ follows it through OSTN15.
TEST(ExactDatum, BoxesAcrossAndBeyondTheGridEdge) {
    std::vector<fs::path> paths = projDefaultSearchPaths();
    paths.push_back(kGridFolder);
    GridProjection exact(paths, GridTarget::Wgs84Ostn15);
    const struct {
        const char* name;
        std::array<double, 4> box; // eastings and northings
        double northMin;           // the latitudes the converted box must reach (cs2cs's
        double northMax;           // at the corners and edges, within 0.01 degrees)
    } cases[] = {
        {"across 61 N", {450000, 1150000, 470000, 1240000}, 60.2284, 61.0391},
        {"beyond 61 N", {450000, 1245000, 470000, 1270000}, 61.0841, 61.3076},
        {"inside", {440000, 140000, 460000, 160000}, 51.1571, 51.3359},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto [xmin, ymin, xmax, ymax] = c.box;
        ASSERT_TRUE(exact.boxToLonLat(xmin, ymin, xmax, ymax));
        EXPECT_LE(ymin, c.northMin);
        EXPECT_GE(ymax, c.northMax);
        EXPECT_GT(ymin, c.northMin - 0.01);
        EXPECT_LT(ymax, c.northMax + 0.01);
        EXPECT_GT(xmin, -1.5); // about 1.1 W to 0.7 W, 1.4 W to 1.1 W inside
        EXPECT_LT(xmax, -0.6);
    }
    // The points of one call: those beyond the grid counted, every one converted.
    std::vector<XY> pts = {kShetland.xy, kNorth.xy, kKent.xy, kEastOfKent.xy, kWest.xy};
    std::size_t offGrid = 99;
    EXPECT_EQ(exact.toLonLat(&pts.data()->x, &pts.data()->y, pts.size(), sizeof(XY), &offGrid),
              pts.size());
    EXPECT_EQ(offGrid, 3u);
    // A point far from the grid (3,000 km east: no British point), or not a number, is still
    // reported as not converted.
    pts = {kKent.xy, {3000000, 100000}, {HUGE_VAL, 100000}, kNorth.xy};
    EXPECT_EQ(exact.toLonLat(&pts.data()->x, &pts.data()->y, pts.size(), sizeof(XY), &offGrid), 1u);
    EXPECT_EQ(offGrid, 1u);
    EXPECT_FALSE(std::isfinite(pts[2].x));
    EXPECT_TRUE(std::isfinite(pts[3].x));
}

} // namespace
} // namespace gw
