// The datum module: National Grid geometry, the shift from PROJ (checked against PROJ's own
// cs2cs), the operation reported, and the identification of .prj texts.

#include "common/cs2cs.h"
#include "common/error.h"
#include "common/numtext.h"
#include "common/tempdir.h"
#include "grid/datum.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace gw {
namespace {

// Checks the datum module in three groups: the arithmetic that turns National Grid letters and
// tile numbers into metres, the shift `Datum` reports at a grid point, and the identification of
// .prj texts. The shift tests run PROJ's cs2cs on the same tile centres, once to WGS 84 and once
// to OSGB36 longitude and latitude, and take the difference as the expected shift. They run once
// with the OSTN15 grid on the search path and once with only an empty folder. A missing grid or
// cs2cs makes those tests fail through ASSERT rather than skip.
const fs::path kGridFolder = fs::path(GW_GRID_DIR); // the committed grid (GRIDWELL_GRID_DIR)
constexpr const char* kGridFile = "uk_os_OSTN15_NTv2_OSGBtoETRS.tif";

// The file's presence alone decides it; its contents are not checked.
bool haveGrid() {
    return fs::is_regular_file(kGridFolder / kGridFile);
}

// `command -v` exits with status 0 only when the shell finds cs2cs on PATH, and all of its output
// is discarded.
bool haveCs2cs() {
    return std::system("command -v cs2cs >/dev/null 2>&1") == 0;
}

// A two-letter 100 km square and a tile number from 0 to 99. The tens digit is the tile's column
// east and the units digit its row north, in 10 km steps.
struct TileCase {
    const char* square;
    int tile;
};
// The order here is the order of the points and of the cs2cs results, so index i names the same
// tile everywhere, including in SCOPED_TRACE.
const TileCase kTiles[] = {{"SU", 55}, {"SH", 55}, {"NJ", 55}, {"HP", 50}, {"TQ", 38}, {"SW", 64}};

// cs2cs from one CRS to another for every point (PROJ looking only in `projData`).
std::vector<std::array<double, 2>> cs2cs(const std::string& projData, const char* from,
                                         const char* to, const std::vector<GridPoint>& points,
                                         const fs::path& emptyHome) {
    // Only easting and northing go to cs2cs, and the results come back in the same order as
    // `points`.
    std::vector<std::array<double, 2>> eastNorth;
    for (const auto& p : points)
        eastNorth.push_back({p.easting, p.northing});
    return test::cs2cs(projData, from, to, eastNorth, emptyHome);
}

// Every entry of kTiles is dereferenced without a check, so each one must be a valid tile.
std::vector<GridPoint> tileCentres() {
    std::vector<GridPoint> out;
    for (const auto& t : kTiles)
        out.push_back(*tileCentre(t.square, t.tile));
    return out;
}

// Returns the first default PROJ search path that holds proj.db, or an empty string if none does.
std::string defaultDataFolder() {
    for (const auto& p : projDefaultSearchPaths())
        if (fs::is_regular_file(p / "proj.db"))
            return p.string();
    return {};
}

// ---- Geometry ----

TEST(NationalGrid, SquareOriginsFromTheirLetters) {
    // Square origins are multiples of 100 km from SV at 0, 0. For example, SW is one square east
    // and TQ is five east and one north. Lower-case letters are accepted.
    struct Case {
        const char* letters;
        double e, n;
    } cases[] = {{"SV", 0, 0},           {"SW", 100000, 0},       {"TV", 500000, 0},
                 {"TQ", 500000, 100000}, {"SU", 400000, 100000},  {"SH", 200000, 300000},
                 {"NJ", 300000, 800000}, {"HP", 400000, 1200000}, {"NA", 0, 900000},
                 {"su", 400000, 100000}, {"OV", 500000, 500000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.letters);
        const auto o = squareOrigin(c.letters);
        ASSERT_TRUE(o);
        EXPECT_EQ(o->easting, c.e);
        EXPECT_EQ(o->northing, c.n);
    }
    for (const char* bad : {"", "S", "SUX", "SI", "IS", "AA", "ZZ", "S1", "  "})
        EXPECT_FALSE(squareOrigin(bad)) << bad;
}

// Each centre is the square origin plus the 10 km column and row plus 5000 m. For SU55 that is
// 400000 + 50000 + 5000 = 455000 east and 100000 + 50000 + 5000 = 155000 north.
TEST(NationalGrid, TileCentresAndNames) {
    auto c = tileCentre("SU", 55);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->easting, 455000);
    EXPECT_EQ(c->northing, 155000);
    c = tileCentre("TQ", 38); // 3 east, 8 north
    ASSERT_TRUE(c);
    EXPECT_EQ(c->easting, 535000);
    EXPECT_EQ(c->northing, 185000);
    c = tileCentre("SV", 0);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->easting, 5000);
    EXPECT_EQ(c->northing, 5000);
    // Tile numbers outside 0 to 99 and unknown squares give no centre.
    EXPECT_FALSE(tileCentre("SU", -1));
    EXPECT_FALSE(tileCentre("SU", 100));
    EXPECT_FALSE(tileCentre("XX", 5));

    // Surrounding blanks are trimmed and the letters upper-cased. Exactly two letters and two
    // digits must remain, so "SU5", "SU555" and an inner blank all fail.
    auto t = parseTileName(" su38 ");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->square, "SU");
    EXPECT_EQ(t->tile, 38);
    for (const char* bad : {"", "SU5", "SU555", "S155", "SUAB", "II55", "SU 5"})
        EXPECT_FALSE(parseTileName(bad)) << bad;
}

// A box counts as grid metres only when it lies within 0 to 700000 east and 0 to 1300000 north. A
// box that also fits longitude and latitude ranges is taken as degrees instead.
TEST(NationalGrid, BoxesInGridMetres) {
    struct Case {
        double x0, y0, x1, y1;
        bool grid;
    } cases[] = {
        {400000, 100000, 500000, 200000, true},
        {0, 0, 700000, 1300000, true},
        {-5, 50, 1, 58, false},          // longitude and latitude
        {100, 50, 170, 80, false},       // could be either: taken as degrees
        {100, 50, 200, 80, true},        // beyond 180: metres
        {-10, 0, 500000, 100000, false}, // below the grid
        {0, 0, 700001, 100000, false},   // beyond it
        {0, 0, 100000, 1300001, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(boxLooksLikeNationalGrid(c.x0, c.y0, c.x1, c.y1), c.grid)
            << c.x0 << " " << c.y0 << " " << c.x1 << " " << c.y1;
}

// The accuracy is printed in its shortest form, 1 as "1" and 0.1 as "0.1". The Helmert text
// depends on gridAvailable: before it is set the text suggests installing the grid, and with it
// set the text says the point is outside the grid. An accuracy of -1 reads as unknown.
TEST(DatumStatus, Texts) {
    DatumShift s;
    s.method = DatumMethod::Grid;
    s.accuracy = 1;
    EXPECT_EQ(s.status(), "OSTN15, 1 m");
    s.accuracy = 0.1;
    EXPECT_EQ(s.status(), "OSTN15, 0.1 m");
    s.method = DatumMethod::Helmert;
    s.accuracy = 2;
    EXPECT_EQ(s.status(), "Helmert, about 2 m: install the OSTN15 grid for better");
    s.gridAvailable = true; // a point outside the grid
    EXPECT_EQ(s.status(), "Helmert, about 2 m: outside the OSTN15 grid");
    s.method = DatumMethod::HelmertBeyondArea;
    s.accuracy = -1;
    EXPECT_EQ(s.status(), "Helmert beyond its area, accuracy unknown");
}

// storedShift rounds to six decimals and keeps a float, and shortestSingle gives the shortest text
// that reads back to that float. For example, 0.0005184999 becomes "0.000518", 0.00051851 becomes
// "0.000519", -0.00000049 becomes "0" without a sign, and -1.9999996 becomes "-2".
TEST(DatumStoredShift, SixDecimalsInTheBoxesAndTheSettingsFile) {
    struct Case {
        double degrees;
        const char* text; // the box text and the settings file's value
    } cases[] = {
        {-0.0014563219, "-0.001456"}, // west of OSGB36: the minus sign stays
        {0.0005184999, "0.000518"},   {0.00051851, "0.000519"}, {-0.00051851, "-0.000519"},
        {-0.00000049, "0"},           {0.00123, "0.00123"},     {-1.9999996, "-2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.degrees);
        const float v = storedShift(c.degrees);
        EXPECT_EQ(shortestSingle(v), c.text);
        EXPECT_EQ(v, static_cast<float>(std::stod(c.text))); // the text reads back to the value
        // Half a microdegree for the rounding plus a small allowance for the float.
        EXPECT_LE(std::fabs(v - c.degrees), 0.5e-6 + 1e-9);  // within 0.06 m
    }
}

// The program folder's system/proj is added after every PROJ default path, as exactly one extra
// entry.
TEST(DatumSearchPaths, ProgramFolderComesAfterProjsOwn) {
    const auto paths = datumSearchPaths("/opt/gridwell");
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(paths.back(), fs::path("/opt/gridwell/system/proj"));
    EXPECT_EQ(paths.size(), projDefaultSearchPaths().size() + 1);
}

// ---- The shift, against cs2cs ----

TEST(DatumShiftTest, WithTheGridAgreesWithCs2csAndUsesOstn15) {
    ASSERT_TRUE(haveGrid()) << "no OSTN15 grid in " << kGridFolder;
    ASSERT_TRUE(haveCs2cs()) << "cs2cs (Debian package proj-bin) is not installed";
    // The empty folder is handed to cs2cs as its home folder.
    test::TempDir home("gw-datum-home");
    // The grid folder comes first and PROJ's own folders follow, so both the grid and PROJ's
    // database are found.
    std::vector<fs::path> paths{kGridFolder};
    for (const auto& p : projDefaultSearchPaths())
        paths.push_back(p);
    Datum datum(paths);
    // A colon-separated PROJ data path with the grid folder first and the folder holding proj.db
    // second, so cs2cs sees the same files as `datum`.
    const std::string projData = kGridFolder.string() + ":" + defaultDataFolder();
    const auto points = tileCentres();
    // EPSG:4277 is OSGB36 longitude and latitude, so for each point the expected shift is the WGS
    // 84 value minus the OSGB36 value.
    const auto wgs = cs2cs(projData, "EPSG:27700", "EPSG:4326", points, home.path()); // lat lon
    const auto osgb = cs2cs(projData, "EPSG:27700", "EPSG:4277", points, home.path());
    ASSERT_EQ(wgs.size(), points.size());
    ASSERT_EQ(osgb.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE(std::string(kTiles[i].square) + std::to_string(kTiles[i].tile));
        const GridPoint p = points[i];
        const DatumShift s = datum.shiftAtGrid(p);
        // 1e-7 degrees is about a centimetre on the ground.
        EXPECT_NEAR(s.dlat, wgs[i][0] - osgb[i][0], 1e-7);
        EXPECT_NEAR(s.dlon, wgs[i][1] - osgb[i][1], 1e-7);
        EXPECT_EQ(s.method, DatumMethod::Grid);
        // With the grid the operation must be the OSTN15 variant, numbered 9, with an accuracy of
        // 1 m.
        EXPECT_NE(s.operation.find("OSGB36 to WGS 84 (9)"), std::string::npos) << s.operation;
        EXPECT_EQ(s.accuracy, 1.0);
        EXPECT_EQ(s.status(), "OSTN15, 1 m");

        // The inverse projection alone, and the shift from the longitude and latitude.
        const LonLat ll = datum.gridToLonLat(p);
        EXPECT_NEAR(ll.lat, osgb[i][0], 1e-9);
        EXPECT_NEAR(ll.lon, osgb[i][1], 1e-9);
        const DatumShift fromLonLat = datum.shiftAtLonLat(ll);
        EXPECT_NEAR(fromLonLat.dlat, s.dlat, 1e-9);
        EXPECT_NEAR(fromLonLat.dlon, s.dlon, 1e-9);
        EXPECT_EQ(fromLonLat.method, DatumMethod::Grid);
    }
}

TEST(DatumShiftTest, WithoutTheGridUsesHelmertAndSaysSo) {
    ASSERT_TRUE(haveCs2cs()) << "cs2cs (Debian package proj-bin) is not installed";
    // With only the empty folder on the search path, Datum finds no grid.
    test::TempDir empty("gw-datum-nogrid"); // no grid and no database: PROJ's database is used
    Datum datum({empty.path()});
    EXPECT_FALSE(datum.gridAvailable());
    // cs2cs also gets only PROJ's own data folder, so it too lacks the grid and falls back to the
    // same Helmert operation.
    const std::string projData = defaultDataFolder();
    const auto points = tileCentres();
    const auto wgs = cs2cs(projData, "EPSG:27700", "EPSG:4326", points, empty.path());
    const auto osgb = cs2cs(projData, "EPSG:27700", "EPSG:4277", points, empty.path());
    ASSERT_EQ(wgs.size(), points.size());
    ASSERT_EQ(osgb.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE(std::string(kTiles[i].square) + std::to_string(kTiles[i].tile));
        const DatumShift s = datum.shiftAtGrid(points[i]);
        EXPECT_NEAR(s.dlat, wgs[i][0] - osgb[i][0], 1e-7);
        EXPECT_NEAR(s.dlon, wgs[i][1] - osgb[i][1], 1e-7);
        EXPECT_EQ(s.method, DatumMethod::Helmert);
        // Without the grid the operation must be the Helmert variant, numbered 6, with an accuracy
        // of 2 m.
        EXPECT_NE(s.operation.find("OSGB36 to WGS 84 (6)"), std::string::npos) << s.operation;
        EXPECT_EQ(s.accuracy, 2.0);
        EXPECT_EQ(s.status(), "Helmert, about 2 m: install the OSTN15 grid for better");
    }
}

TEST(DatumShiftTest, GridInTheProgramsFolderIsFound) {
    ASSERT_TRUE(haveGrid()) << "no OSTN15 grid in " << kGridFolder;
    test::TempDir app("gw-datum-app");
    fs::create_directories(app / "system" / "proj");
    // A symlink is enough: the grid only needs to be reachable under system/proj of the program
    // folder.
    fs::create_symlink(kGridFolder / kGridFile, app / "system" / "proj" / kGridFile);
    Datum datum(datumSearchPaths(app.path()));
    EXPECT_TRUE(datum.gridAvailable());
    EXPECT_EQ(datum.shiftAtGrid(*tileCentre("SU", 55)).method, DatumMethod::Grid);
}

// No cs2cs is needed here, since the test only checks the method and the sign and size of the
// shift.
TEST(DatumShiftTest, BeyondEveryAreaTheHelmertShiftStillApplies) {
    test::TempDir empty("gw-datum-nogrid");
    Datum datum({empty.path()});
    // The North Sea east of 2 degrees east: PROJ has only its ballpark (no shift) there.
    const DatumShift s = datum.shiftAtGrid({695000, 305000});
    EXPECT_EQ(s.method, DatumMethod::HelmertBeyondArea);
    EXPECT_NE(s.operation.find("OSGB36 to WGS 84 (6)"), std::string::npos) << s.operation;
    // A real Helmert shift: north in latitude and west by more than 1e-4 degrees in longitude,
    // where a ballpark would give zero.
    EXPECT_GT(s.dlat, 0.0);
    EXPECT_LT(s.dlon, 0.0);
    EXPECT_GT(std::abs(s.dlon), 1e-4);
}

TEST(DatumShiftTest, PointsProjCannotTransformAreReported) {
    test::TempDir empty("gw-datum-nogrid");
    Datum datum({empty.path()});
    // Coordinates far out of range and NaN both raise Error rather than returning a value.
    EXPECT_THROW(datum.shiftAtGrid({1e30, 1e30}), Error);
    EXPECT_THROW(datum.gridToLonLat({std::nan(""), 0}), Error);
}

// ---- .prj identification ----

TEST(DatumCrs, IdentifiesPrjTexts) {
    test::TempDir empty("gw-datum-nogrid");
    Datum datum({empty.path()});
    const std::string geogOsgb =
        R"(GEOGCS["GCS_OSGB_1936",DATUM["D_OSGB_1936",SPHEROID["Airy_1830",6377563.396,)"
        R"(299.3249646]],PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]])";
    // Builds an ESRI-style Transverse Mercator PROJCS on OSGB36 with a chosen name and false
    // easting. All other parameters are the National Grid's own.
    const auto bng = [&](const char* name, const char* falseEasting) {
        return std::string(R"(PROJCS[")") + name + R"(",)" + geogOsgb +
               R"(,PROJECTION["Transverse_Mercator"],PARAMETER["False_Easting",)" + falseEasting +
               R"(],PARAMETER["False_Northing",-100000.0],PARAMETER["Central_Meridian",-2.0],)"
               R"(PARAMETER["Scale_Factor",0.9996012717],PARAMETER["Latitude_Of_Origin",49.0],)"
               R"(UNIT["Meter",1.0]])";
    };
    // For each text: the expected kind, and the EPSG code, which is empty when none is identified.
    struct Case {
        std::string wkt;
        CrsKind kind;
        const char* code;
    } cases[] = {
        {bng("British_National_Grid", "400000.0"), CrsKind::NationalGrid, "EPSG:27700"},
        // Named otherwise, the same system: identified by its definition, not its name.
        {bng("unnamed", "400000.0"), CrsKind::NationalGrid, "EPSG:27700"},
        // Named like it, but another false easting: not the National Grid.
        {bng("British_National_Grid", "500000.0"), CrsKind::OtherProjected, ""},
        {R"(PROJCS["WGS_1984_UTM_Zone_30N",GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984",)"
         R"(SPHEROID["WGS_1984",6378137.0,298.257223563]],PRIMEM["Greenwich",0.0],)"
         R"(UNIT["Degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],)"
         R"(PARAMETER["False_Easting",500000.0],PARAMETER["False_Northing",0.0],)"
         R"(PARAMETER["Central_Meridian",-3.0],PARAMETER["Scale_Factor",0.9996],)"
         R"(PARAMETER["Latitude_Of_Origin",0.0],UNIT["Meter",1.0]])",
         CrsKind::OtherProjected, "EPSG:32630"},
        {R"(GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984",SPHEROID["WGS_1984",6378137.0,)"
         R"(298.257223563]],PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]])",
         CrsKind::Wgs84OrEtrs89, "EPSG:4326"},
        {R"(GEOGCS["GCS_ETRS_1989",DATUM["D_ETRS_1989",SPHEROID["GRS_1980",6378137.0,)"
         R"(298.257222101]],PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]])",
         CrsKind::Wgs84OrEtrs89, "EPSG:4258"},
        {geogOsgb, CrsKind::Osgb36Geographic, "EPSG:4277"},
        {"British National Grid", CrsKind::Unknown, ""},
        {"", CrsKind::Unknown, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wkt);
        const CrsIdentity id = datum.identifyCrs(c.wkt);
        EXPECT_EQ(id.kind, c.kind);
        EXPECT_EQ(id.code, c.code);
    }
    // The name returned is PROJ's registered name for the code, not the name written in the WKT.
    EXPECT_EQ(datum.identifyCrs(cases[3].wkt).name, "WGS 84 / UTM zone 30N");
}

} // namespace
} // namespace gw
