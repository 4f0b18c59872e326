// Shapefiles in British National Grid metres: turned into OSGB36 longitude and latitude before
// they are written, decided by the .prj beside them or, without one, by the bounding box; other
// projected systems refused with nothing written.

#include "common/fakehost.h"
#include "common/tempdir.h"
#include "shape/convshp.h"
#include "shape/fixtures.h"
#include "shape/shapecrs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <sys/wait.h>

namespace gw {
namespace {

namespace fs = std::filesystem;
using test::ShpFile;

class NoCanvas : public Canvas {
public:
    int width() const override { return 200; }
    int height() const override { return 200; }
    void clear() override {}
    void setPixel(int, int, Colour) override {}
    void moveTo(int, int) override {}
    void lineTo(int, int, Colour) override {}
    void fillPolygon(const std::vector<Pixel>&, Colour) override {}
};

// .prj texts as the usual tools write them.
const std::string kGeogOsgb =
    R"(GEOGCS["GCS_OSGB_1936",DATUM["D_OSGB_1936",SPHEROID["Airy_1830",6377563.396,)"
    R"(299.3249646]],PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]])";
const std::string kGeogWgs84 =
    R"(GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984",SPHEROID["WGS_1984",6378137.0,)"
    R"(298.257223563]],PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]])";
const std::string kBngEsri =
    R"(PROJCS["British_National_Grid",)" + kGeogOsgb +
    R"(,PROJECTION["Transverse_Mercator"],PARAMETER["False_Easting",400000.0],)"
    R"(PARAMETER["False_Northing",-100000.0],PARAMETER["Central_Meridian",-2.0],)"
    R"(PARAMETER["Scale_Factor",0.9996012717],PARAMETER["Latitude_Of_Origin",49.0],)"
    R"(UNIT["Meter",1.0]])";
// With the shift to WGS 84 attached, as older GDAL wrote it.
const std::string kBngTowgs84 =
    R"(PROJCS["OSGB 1936 / British National Grid",GEOGCS["OSGB 1936",DATUM["OSGB_1936",)"
    R"(SPHEROID["Airy 1830",6377563.396,299.3249646],TOWGS84[446.448,-125.157,542.06,0.15,)"
    R"(0.247,0.842,-20.489]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]],)"
    R"(PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",49],)"
    R"(PARAMETER["central_meridian",-2],PARAMETER["scale_factor",0.9996012717],)"
    R"(PARAMETER["false_easting",400000],PARAMETER["false_northing",-100000],)"
    R"(UNIT["metre",1]])";
const std::string kUtm30 =
    R"(PROJCS["WGS_1984_UTM_Zone_30N",)" + kGeogWgs84 +
    R"(,PROJECTION["Transverse_Mercator"],PARAMETER["False_Easting",500000.0],)"
    R"(PARAMETER["False_Northing",0.0],PARAMETER["Central_Meridian",-3.0],)"
    R"(PARAMETER["Scale_Factor",0.9996],PARAMETER["Latitude_Of_Origin",0.0],)"
    R"(UNIT["Meter",1.0]])";

// Conversions of shapefiles in one folder into <dir>/out.
struct Folder {
    test::TempDir dir{"gw-grid"};
    test::FakeHost host;
    NoCanvas canvas;
    ShapeState shape;
    AppState state;
    Correction corr{"0.0002", "-0.0001"};
    bool result = false;

    Folder() { fs::create_directories(dir / "out"); }
    fs::path file(const std::string& name) const { return dir / name; }
    fs::path out(const std::string& base) const { return dir / "out" / (base + ".mp"); }

    // base.shp and base.dbf (one class per record), and base.prj when prj is not empty.
    void write(const std::string& base, const ShpFile& f, const std::string& prj = "") {
        test::writeBytes(file(base + ".shp"), f.bytes());
        std::vector<std::string> classes;
        for (std::size_t i = 0; i < f.records.size(); ++i)
            classes.push_back("Class " + std::to_string(i + 1));
        test::writeClassTable(file(base + ".dbf"), classes);
        if (!prj.empty())
            test::writeBytes(file(base + ".prj"), prj);
    }
    std::string convert(const std::string& base) {
        host.statuses.clear();
        host.messages.clear();
        state.currentFile = file(base + ".shp").string();
        result = shapefileToPolish(state, shape, host, canvas, corr, dir / "out");
        return test::readBytes(out(base));
    }
    std::string lastStatus() const {
        return host.statuses.empty() ? std::string() : host.statuses.back();
    }
};

// OSGB36 longitude and latitude around Great Britain: points, polylines and polygons. Values
// of a few decimals, far from the rounding edges of the written "0.00000" form.
ShpFile gbPoints() {
    ShpFile f;
    f.type = 1;
    f.box = {-5.715, 50.0657, -0.1275, 60.153};
    f.addPoint(-0.1275, 51.5072); // London
    f.addPoint(-3.1883, 55.9533); // Edinburgh
    f.addPoint(-5.715, 50.0657);  // Land's End
    f.addPoint(-1.145, 60.153);   // Lerwick
    f.addPoint(-4.25, 55.86);     // Glasgow
    return f;
}

ShpFile gbLines() {
    ShpFile f;
    f.type = 3;
    f.box = {-4.5, 50.5, 1.5, 57.5};
    f.addPoly({{{-1.5, 51.25}, {-1.25, 51.3}, {-1.1, 51.42}}});
    f.addPoly({{{-4.5, 57.5}, {-4.2, 57.3}}, {{1.5, 52.6}, {1.2, 52.63}, {0.9, 52.7}}});
    f.addPoly({{{-3.5, 50.5}, {-3.1, 50.7}}});
    return f;
}

ShpFile gbPolygons() {
    ShpFile f;
    f.type = 5;
    f.box = {-3.2, 51.0, -1.4, 56.0};
    f.addPoly({test::ring(-1.5, 51)});
    f.addPoly({test::ring(-3.2, 55.9)});
    f.addPoly({test::ring(-2.5, 53.2), test::ring(-2.3, 53.4)});
    return f;
}

bool haveOgr2ogr() {
    return std::system("command -v ogr2ogr >/dev/null 2>&1") == 0;
}

// ogr2ogr's EPSG:27700 twin of an OSGB36 longitude and latitude shapefile, with its .prj.
// Empty, or what ogr2ogr said when it failed.
std::string makeGridTwin(const fs::path& from, const fs::path& to) {
    const fs::path log = to.parent_path() / "ogr2ogr.log";
    const std::string cmd = "timeout 60 ogr2ogr --config SHAPE_RESTORE_SHX YES -s_srs EPSG:4277 "
                            "-t_srs EPSG:27700 '" +
                            to.string() + "' '" + from.string() + "' >'" + log.string() + "' 2>&1";
    const int raw = std::system(cmd.c_str());
    if (WIFEXITED(raw) && WEXITSTATUS(raw) == 0)
        return {};
    return "ogr2ogr failed: " + test::readBytes(log);
}

TEST(GridShapefile, Ogr2ogrTwinInNationalGridConvertsToTheSameMap) {
    if (!haveOgr2ogr())
        GTEST_SKIP() << "ogr2ogr (Debian package gdal-bin) is missing";
    const std::pair<const char*, ShpFile> fixtures[] = {
        {"points", gbPoints()}, {"lines", gbLines()}, {"polys", gbPolygons()}};
    for (const auto& [name, fixture] : fixtures) {
        SCOPED_TRACE(name);
        Folder f;
        const std::string base = name;
        f.write(base, fixture, kGeogOsgb);
        ASSERT_EQ(makeGridTwin(f.file(base + ".shp"), f.file(base + "_bng.shp")), "");
        ASSERT_TRUE(fs::exists(f.file(base + "_bng.prj")));

        const std::string lonLat = f.convert(base);
        EXPECT_TRUE(f.result);
        EXPECT_EQ(f.lastStatus(), "") << "an OSGB36 longitude and latitude .prj: as they stand";
        const BBox lonLatBox = f.shape.shpHeader.box;

        const std::string grid = f.convert(base + "_bng");
        EXPECT_TRUE(f.result);
        EXPECT_TRUE(f.host.messages.empty());
        EXPECT_EQ(f.lastStatus(), kGridConverted);
        EXPECT_EQ(f.state.currentFile, f.out(base + "_bng").string());
        ASSERT_GT(lonLat.size(), polishHeader().size() + 2);
        EXPECT_EQ(grid, lonLat);

        // The box of the fit and the readout is in degrees and holds the data (it is wider:
        // the grid's rectangle, turned into degrees, reaches beyond the data's corners).
        const BBox& b = f.shape.shpHeader.box;
        EXPECT_LE(b.xmin, lonLatBox.xmin + 1e-6);
        EXPECT_LE(b.ymin, lonLatBox.ymin + 1e-6);
        EXPECT_GE(b.xmax, lonLatBox.xmax - 1e-6);
        EXPECT_GE(b.ymax, lonLatBox.ymax - 1e-6);
        EXPECT_LT(b.xmax - b.xmin, 2 * (lonLatBox.xmax - lonLatBox.xmin) + 0.1);
        EXPECT_LT(b.ymax - b.ymin, 2 * (lonLatBox.ymax - lonLatBox.ymin) + 0.1);
        EXPECT_EQ(f.shape.view.viewSet, 1);

        // Without its .prj the twin is known by its bounding box.
        fs::remove(f.file(base + "_bng.prj"));
        EXPECT_EQ(f.convert(base + "_bng"), lonLat);
        EXPECT_EQ(f.lastStatus(),
                  std::string(kGridConverted) + " (no .prj: the bounding box is in metres)");
    }
}

TEST(GridShapefile, BoundingBoxDecidesWithoutPrj) {
    // One polyline through two points; the box is the header's.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        BBox box;
        XY a, b;
        bool converted;
        const char* data; // the Data0= pairs, Lat +0.0002 and Lon -0.0001 included
    } cases[] = {
        {"National Grid metres",
         {425000, 125000, 455000, 155000},
         {425000, 125000},
         {455000, 155000},
         true,
         "(51.02349,-1.64361),(51.29117,-1.21126)"},
        {"degrees",
         {-1.5, 51, -1, 51.5},
         {-1.5, 51},
         {-1, 51.5},
         false,
         "(51.00020,-1.50010),(51.50020,-1.00010)"},
        {"small numbers, degrees as well as metres",
         {10, 10, 170, 80},
         {10, 10},
         {170, 80},
         false,
         "(10.00020,9.99990),(80.00020,169.99990)"},
        {"metres east of the grid",
         {650000, 100000, 800000, 200000},
         {650000, 100000},
         {800000, 200000},
         false,
         ""},
        {"metres west of the grid's origin",
         {-1000, 100000, 50000, 200000},
         {-1000, 100000},
         {50000, 200000},
         false,
         ""},
        {"metres north of the grid",
         {400000, 1200000, 450000, 1300001},
         {400000, 1200000},
         {450000, 1300001},
         false,
         ""},
        {"metres a few hundred metres from the grid's origin (not Great Britain)",
         {860, 505, 987, 581},
         {860, 505},
         {987, 581},
         false,
         ""},
        {"no box",
         {nan, nan, nan, nan},
         {-1.5, 51},
         {-1, 51.5},
         false,
         "(51.00020,-1.50010),(51.50020,-1.00010)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Folder f;
        ShpFile shp;
        shp.type = 3;
        shp.box = c.box;
        shp.addPoly({{c.a, c.b}});
        f.write("t", shp);
        const std::string mp = f.convert("t");
        if (std::string(c.data).empty()) {
            // Metres that are not Great Britain: refused, asking for a .prj.
            EXPECT_FALSE(f.result);
            ASSERT_EQ(f.host.messages.size(), 1u);
            EXPECT_NE(f.host.messages[0].find("Put the .prj"), std::string::npos);
            EXPECT_NE(f.host.messages[0].find("No map was written"), std::string::npos);
            EXPECT_FALSE(fs::exists(f.out("t")));
            continue;
        }
        EXPECT_TRUE(f.result);
        EXPECT_TRUE(f.host.messages.empty());
        EXPECT_NE(mp.find(std::string("Data0=") + c.data + "\r\n"), std::string::npos) << mp;
        EXPECT_EQ(f.lastStatus().find(kGridConverted) == 0, c.converted) << f.lastStatus();
    }
}

TEST(GridShapefile, PrjDecides) {
    // The same polyline in metres within the grid, and the same in degrees, under each .prj.
    const std::string metres = "(51.02349,-1.64361),(51.29117,-1.21126)";
    const std::string degrees = "(51.00020,-1.50010),(51.50020,-1.00010)";
    struct Case {
        const char* what;
        std::string prj;
        bool inMetres;
        std::string data;   // expected pairs; empty: refused
        std::string status; // expected status line
    } cases[] = {
        {"British National Grid (ESRI)", kBngEsri, true, metres, kGridConverted},
        {"British National Grid with TOWGS84", kBngTowgs84, true, metres, kGridConverted},
        {"WGS84 over degrees", kGeogWgs84, false, degrees, ""},
        {"OSGB36 over degrees", kGeogOsgb, false, degrees, ""},
        // A geographic system over metres: not degrees, refused.
        {"WGS84 over metres", kGeogWgs84, true, "", ""},
        {"unreadable, degrees", "British National Grid", false, degrees,
         "t.prj unreadable: the coordinates are taken as they stand"},
        {"unreadable, metres", "not a system", true, metres,
         std::string(kGridConverted) + " (t.prj unreadable: the bounding box is in metres)"},
        {"empty, metres", " ", true, metres,
         std::string(kGridConverted) + " (t.prj unreadable: the bounding box is in metres)"},
        {"UTM zone 30N over metres", kUtm30, true, "", ""},
        {"UTM zone 30N over degrees", kUtm30, false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Folder f;
        ShpFile shp;
        shp.type = 3;
        if (c.inMetres) {
            shp.box = {425000, 125000, 455000, 155000};
            shp.addPoly({{{425000, 125000}, {455000, 155000}}});
        } else {
            shp.box = {-1.5, 51, -1, 51.5};
            shp.addPoly({{{-1.5, 51}, {-1, 51.5}}});
        }
        f.write("t", shp, c.prj);
        // An older map of the same name, which a refusal leaves alone.
        test::writeBytes(f.out("t"), "older map");
        f.state.currentFile = "before";
        const std::string mp = f.convert("t");
        EXPECT_EQ(f.lastStatus(), c.status);
        if (c.data.empty()) {
            EXPECT_FALSE(f.result);
            ASSERT_EQ(f.host.messages.size(), 1u);
            const std::string& m = f.host.messages[0];
            EXPECT_EQ(m.find(f.file("t.shp").string()), 0u) << m;
            EXPECT_NE(m.find(c.prj == kUtm30 ? "WGS 84 / UTM zone 30N (EPSG:32630)"
                                             : "is not longitude and latitude in degrees"),
                      std::string::npos)
                << m;
            EXPECT_NE(m.find("No map was written"), std::string::npos) << m;
            EXPECT_EQ(mp, "older map");
            EXPECT_EQ(f.state.currentFile, f.file("t.shp").string());
            EXPECT_EQ(f.shape.view.viewSet, 0);
            EXPECT_FALSE(f.host.barVisible);
            EXPECT_FALSE(f.host.activityVisible);
        } else {
            EXPECT_TRUE(f.result);
            EXPECT_TRUE(f.host.messages.empty());
            EXPECT_NE(mp.find("Data0=" + c.data + "\r\n"), std::string::npos) << mp;
        }
    }
}

TEST(GridShapefile, InverseInPlaceOnlyForThePlainNationalGrid) {
    // National Grid input to OSGB36 gets the in-place inverse (checked against PROJ); the
    // exact datum and longitude and latitude input do not.
    test::TempDir dir;
    const std::string shp = (dir / "t.shp").string();
    const BBox metres{425000, 125000, 455000, 155000};
    const struct {
        const char* what;
        std::string prj; // empty: none
        BBox box;
        bool exact;
        bool inverse;
    } cases[] = {
        {".prj of the grid", kBngEsri, metres, false, true},
        {"no .prj, box in metres", "", metres, false, true},
        {".prj of the grid, exact datum", kBngEsri, metres, true, false},
        {".prj in degrees", kGeogOsgb, {-1.5, 51, -1, 51.5}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(dir / "t.prj");
        if (!c.prj.empty())
            test::writeBytes(dir / "t.prj", c.prj);
        const ShapeCoordinates coords = shapeCoordinates(shp, c.box, {}, c.exact);
        EXPECT_EQ(coords.inverse != nullptr, c.inverse);
    }
}

TEST(GridShapefile, PointsAndTheirViewConverted) {
    Folder f;
    ShpFile shp;
    shp.type = 1;
    shp.box = {425000, 125000, 455000, 155000};
    shp.addPoint(425000, 125000);
    shp.addPoint(455000, 155000);
    f.write("p", shp, kBngEsri);
    const std::string mp = f.convert("p");
    EXPECT_TRUE(f.result);
    // Points are written in the general number form, without correction (cs2cs EPSG:27700
    // EPSG:4277 gives 51.0232879861, -1.6435072184 and 51.2909657342, -1.2111601447).
    const struct {
        const char* tag;
        double lat, lon;
    } expected[] = {{"Data2=(", 51.0232879861, -1.6435072184},
                    {"Data0=(", 51.2909657342, -1.2111601447}};
    std::size_t from = 0;
    for (const auto& e : expected) {
        const auto at = mp.find(e.tag, from);
        ASSERT_NE(at, std::string::npos) << mp;
        char* end = nullptr;
        const double lat = std::strtod(mp.c_str() + at + 7, &end);
        ASSERT_EQ(*end, ',');
        const double lon = std::strtod(end + 1, &end);
        ASSERT_EQ(*end, ')');
        EXPECT_NEAR(lat, e.lat, 1e-9);
        EXPECT_NEAR(lon, e.lon, 1e-9);
        from = mp.find("[POI]", at + 1);
        from = mp.find("[POI]", from + 1);
        from = mp.find("[POI]", from + 1); // the second point's sections
    }
    // The view was fitted to the grid box turned into degrees (cs2cs: its south-east corner is
    // at 51.021200, -1.215747 and its north-west corner at 51.293074, -1.641422).
    EXPECT_NEAR(f.shape.view.box.xmin, -1.643507, 1e-5);
    EXPECT_NEAR(f.shape.view.box.ymin, 51.021200, 1e-5);
    EXPECT_NEAR(f.shape.view.box.xmax, -1.211160, 1e-5);
    EXPECT_NEAR(f.shape.view.box.ymax, 51.293074, 1e-5);
    EXPECT_EQ(f.shape.view.viewSet, 1);
    for (const auto& e : expected) {
        const Pixel px = f.shape.view.toPixel(e.lon, e.lat);
        EXPECT_GE(px.x, 0);
        EXPECT_LT(px.x, f.canvas.width());
        EXPECT_GE(px.y, 0);
        EXPECT_LT(px.y, f.canvas.height());
    }
}

TEST(GridShapefile, PointPROJCannotConvertNamesTheRecord) {
    Folder f;
    ShpFile shp;
    shp.type = 3;
    shp.box = {425000, 125000, 455000, 155000};
    shp.addPoly({{{425000, 125000}, {455000, 155000}}});
    shp.addPoly({{{425000, 125000}, {std::numeric_limits<double>::quiet_NaN(), 155000}}});
    f.write("t", shp, kBngEsri);
    const std::string mp = f.convert("t");
    EXPECT_FALSE(f.result);
    ASSERT_EQ(f.host.messages.size(), 1u);
    EXPECT_EQ(f.host.messages[0], f.file("t.shp").string() +
                                      ": record 2: point 2 cannot be converted from British "
                                      "National Grid metres\n" +
                                      f.out("t").string() +
                                      ": the map is incomplete: it holds the records before "
                                      "this fault.");
    // The header and the first record are kept; the map became the current file.
    EXPECT_NE(mp.find("Data0=(51.02349,-1.64361),(51.29117,-1.21126)"), std::string::npos);
    EXPECT_EQ(mp.find("Class 2"), std::string::npos);
    EXPECT_EQ(f.state.currentFile, f.out("t").string());
}

TEST(GridShapefile, RingFirstPointsTakeTheirTwinsResult) {
    // The first point of a closed ring is not projected but takes the result of the last point
    // it repeats; an open ring's first point is projected. Either way every point drawn is the
    // one PROJ gives for it, bit for bit.
    const XY a{425000, 125000}, b{455000, 125000}, c{455000, 155000}, d{425000, 155000};
    const std::vector<std::vector<std::vector<XY>>> records = {
        {{a, b, c, a}},                  // closed
        {{a, b, c, d}},                  // open
        {{a, b, c, d, a}, {b, c, d, b}}, // two closed rings
        {{a, a}},                        // a ring of one point twice
    };
    Folder f;
    ShpFile shp;
    shp.box = {425000, 125000, 455000, 155000};
    for (const auto& r : records)
        shp.addPoly(r);
    f.write("t", shp, kBngEsri);
    f.convert("t");
    ASSERT_TRUE(f.result) << (f.host.messages.empty() ? "" : f.host.messages[0]);
    std::vector<XY> expected;
    for (const auto& r : records)
        for (const auto& ring : r)
            expected.insert(expected.end(), ring.begin(), ring.end());
    GridProjection projection(projDefaultSearchPaths());
    ASSERT_EQ(projection.toLonLat(&expected[0].x, &expected[0].y, expected.size(), sizeof(XY)),
              expected.size());
    const std::vector<XY>& drawn = f.shape.view.sketch.points;
    ASSERT_EQ(drawn.size(), expected.size());
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_EQ(drawn[i].x, expected[i].x) << i;
        EXPECT_EQ(drawn[i].y, expected[i].y) << i;
    }
}

TEST(GridShapefile, PolygonPointThatCannotBeConvertedIsNamedInRecordOrder) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const XY a{425000, 125000}, b{455000, 125000}, c{455000, 155000}, bad{nan, 155000};
    const struct {
        std::vector<std::vector<XY>> rings;
        const char* point;
    } cases[] = {
        {{{bad, b, c, bad}}, "point 1"},             // a closed ring's unconverted first point
        {{{a, b, bad, a}}, "point 3"},               // inside a closed ring
        {{{a, b, c, a}, {b, bad, c, b}}, "point 6"}, // in the second ring
    };
    for (const auto& cs : cases) {
        Folder f;
        ShpFile shp;
        shp.box = {425000, 125000, 455000, 155000};
        shp.addPoly(cs.rings);
        f.write("t", shp, kBngEsri);
        f.convert("t");
        EXPECT_FALSE(f.result);
        ASSERT_EQ(f.host.messages.size(), 1u);
        EXPECT_NE(f.host.messages[0].find(std::string(": record 1: ") + cs.point +
                                          " cannot be converted from British National Grid"),
                  std::string::npos)
            << f.host.messages[0];
    }
}

} // namespace
} // namespace gw
