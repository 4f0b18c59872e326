// gridwell-cli convert as a whole process: the bytes the window writes, the output paths on
// standard output, a failing file reported on standard error while the next one converts.

#include "common/fakehost.h"
#include "common/tempdir.h"
#include "shape/clirun.h"
#include "shape/convshp.h"
#include "shape/fixtures.h"
#include "shape/osfixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace gw {
namespace {

using test::cli;
using test::CliRun;

TEST(CliConvert, WritesWhatTheWindowWritesAndGoesOnAfterAFailure) {
    test::TempDir dir("gw-cli");
    std::filesystem::create_directories(dir / "maps");
    std::filesystem::create_directories(dir / "out");
    test::ShpFile good;
    good.type = 3;
    good.addPoly({{{-1.5, 51.123456}, {-1.4, 51.2}}});
    good.addPoly({{{-1.3, 51.3}, {-1.2, 51.25}}});
    test::writeBytes(dir / "maps" / "roads.shp", good.bytes());
    test::writeClassTable(dir / "maps" / "roads.dbf", {"A Road", "Minor Road"});
    test::ShpFile bad = good;
    bad.records[1].replace(36, 4, std::string(4, '\xFF'));
    test::writeBytes(dir / "maps" / "bad.shp", bad.bytes());
    test::writeClassTable(dir / "maps" / "bad.dbf", {"A Road", "Minor Road"});

    const CliRun r =
        cli(dir, "convert --lat 0.0002 --lon=-0.0001 -o out maps/bad.shp ./maps/roads.shp");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "out/roads.mp\n");
    EXPECT_NE(r.err.find("maps/bad.shp: record 2: negative number of parts"), std::string::npos)
        << r.err;

    // The same bytes as a conversion with those values in the Lat and Lon boxes.
    test::FakeHost host;
    NullCanvas canvas;
    ShapeState shape;
    AppState state;
    state.currentFile = (dir / "maps" / "roads.shp").string();
    ASSERT_TRUE(shapefileToPolish(state, shape, host, canvas, {"0.0002", "-0.0001"}, dir.path()));
    const std::string expected = test::readBytes(dir / "roads.mp");
    EXPECT_EQ(test::readBytes(dir / "out" / "roads.mp"), expected);
    EXPECT_NE(expected.find("Data0=(51.12366,-1.50010),(51.20020,-1.40010)"), std::string::npos);
    // The failed file keeps the header and its first whole record.
    const std::string partial = test::readBytes(dir / "out" / "bad.mp");
    EXPECT_EQ(partial, expected.substr(0, expected.find("[POLYLINE]", expected.find("A Road"))));
}

TEST(CliConvert, NationalGridShapefilesAsTheWindowTakesThem) {
    test::TempDir dir("gw-cli");
    test::ShpFile grid;
    grid.type = 3;
    grid.box = {425000, 125000, 455000, 155000};
    grid.addPoly({{{425000, 125000}, {455000, 155000}}});
    test::writeBytes(dir / "grid.shp", grid.bytes());
    test::writeClassTable(dir / "grid.dbf", {"A Road"});
    test::writeBytes(dir / "utm.shp", grid.bytes());
    test::writeClassTable(dir / "utm.dbf", {"A Road"});
    test::writeBytes(dir / "utm.prj",
                     R"(PROJCS["WGS_1984_UTM_Zone_30N",GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984",)"
                     R"(SPHEROID["WGS_1984",6378137.0,298.257223563]],PRIMEM["Greenwich",0.0],)"
                     R"(UNIT["Degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],)"
                     R"(PARAMETER["False_Easting",500000.0],PARAMETER["False_Northing",0.0],)"
                     R"(PARAMETER["Central_Meridian",-3.0],PARAMETER["Scale_Factor",0.9996],)"
                     R"(PARAMETER["Latitude_Of_Origin",0.0],UNIT["Meter",1.0]])");
    std::filesystem::create_directories(dir / "out");

    const CliRun r = cli(dir, "convert -o out utm.shp grid.shp");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "out/grid.mp\n");
    EXPECT_NE(
        r.err.find("gridwell-cli convert: grid.shp: British National Grid coordinates converted "
                   "to OSGB36 longitude and latitude (no .prj: the bounding box is in "
                   "metres)\n"),
        std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("gridwell-cli convert: utm.shp: its .prj names WGS 84 / UTM zone 30N "
                         "(EPSG:32630), a projected coordinate system"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "out" / "utm.mp"));

    test::FakeHost host;
    NullCanvas canvas;
    ShapeState shape;
    AppState state;
    state.currentFile = (dir / "grid.shp").string();
    ASSERT_TRUE(shapefileToPolish(state, shape, host, canvas, {}, dir.path()));
    const std::string expected = test::readBytes(dir / "grid.mp");
    EXPECT_EQ(test::readBytes(dir / "out" / "grid.mp"), expected);
    EXPECT_NE(expected.find("Data0=(51.02329,-1.64351),(51.29097,-1.21116)"), std::string::npos);
}

TEST(CliConvert, UsageAndWrongUse) {
    test::TempDir dir("gw-cli");
    CliRun r = cli(dir, "convert --help");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Usage: gridwell-cli convert [--lat DEG] [--lon DEG] [-o DIR] FILE.shp"),
              std::string::npos);
    EXPECT_EQ(cli(dir, "convert").status, 2);
    EXPECT_EQ(cli(dir, "convert --speed 3 a.shp").status, 2);
    EXPECT_EQ(cli(dir, "convert --lat north a.shp").status, 2);
    EXPECT_EQ(cli(dir, "convert -o nowhere a.shp").status, 2);
    r = cli(dir, "convert missing.shp");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("missing.shp"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

TEST(CliConvert, MergesATileWithItsPresetsOrWithout) {
    test::TempDir dir("gw-cli-merge");
    std::filesystem::create_directories(dir / "SU");
    test::writeOmlRoads(dir / "SU");
    test::writeOmlAreasAndPlaces(dir / "SU");
    CliRun r = cli(dir, "convert --merge -o SU.mp SU/*.shp");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "SU.mp\n");
    const std::string mp = test::readBytes(dir / "SU.mp");
    for (const char* part :
         {"Type=0x50", "Type=0x13", "Label=~[0x2e]A34 Newbury Road\r\nEndLevel=3",
          "[POI]\r\nType=0x0800\r\nLabel=Newbury"})
        EXPECT_NE(mp.find(part), std::string::npos) << part;
    EXPECT_NE(r.err.find("Preset: OS OpenMap Local, Road"), std::string::npos) << r.err;
    // Each file's coordinates are told once, together with its preset, not again on their own.
    EXPECT_EQ(r.err.find("longitude and latitude\n"), std::string::npos) << r.err;
    // Each file's line names that file, not the merged map.
    EXPECT_NE(r.err.find("gridwell-cli convert: SU/SU_Road.shp: British National Grid"),
              std::string::npos)
        << r.err;

    // Without presets: the themes of the classes, one map all the same.
    r = cli(dir, "convert --merge --no-presets -o plain.mp SU/SU_Road.shp SU/SU_Building.shp");
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string plain = test::readBytes(dir / "plain.mp");
    EXPECT_EQ(plain.find("Type=0x01"), std::string::npos);
    EXPECT_NE(plain.find("Type=0x5\r\nLabel=Newbury Road"), std::string::npos) << plain;

    EXPECT_EQ(cli(dir, "convert --merge SU/SU_Road.shp").status, 2) << "-o MAP.mp is needed";
    EXPECT_EQ(cli(dir, "convert --merge -o nowhere/SU.mp SU/SU_Road.shp").status, 2);
}

// A merge that cannot write (here a file size limit of 0: every write fails, as on a full disk)
// leaves the old map, says so, names no map on standard output and leaves nothing behind.
TEST(CliConvert, AMergeThatCannotWriteLeavesTheOldMapAndNamesNoMap) {
    test::TempDir dir("gw-cli-merge-full");
    std::filesystem::create_directories(dir / "SU");
    test::writeOmlRoads(dir / "SU");
    test::writeOmlAreasAndPlaces(dir / "SU");
    test::writeBytes(dir / "SU.mp", "the old map");
    // Both output streams through a pipe, which the limit does not touch; the exit status last.
    const std::string cmd = "cd '" + dir.path().string() +
                            "' && sh -c 'ulimit -f 0; trap \"\" XFSZ; \"$0\" convert --merge -o "
                            "SU.mp SU/SU_Road.shp SU/SU_Woodland.shp; echo \"exit $?\"' '" GW_CLI
                            "' 2>&1 </dev/null | cat >said";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string said = test::readBytes(dir / "said");
    EXPECT_NE(said.find("\nexit 1\n"), std::string::npos) << said;
    EXPECT_EQ(said.find("\nSU.mp\n"), std::string::npos) << "the map named as written: " << said;
    EXPECT_EQ(test::readBytes(dir / "SU.mp"), "the old map");
    // The members' text is kept in memory this small: the merged map is the first to fail.
    EXPECT_NE(said.find("convert: SU.mp: "), std::string::npos) << said;
    EXPECT_NE(said.find("The old map (if any) was not changed."), std::string::npos) << said;
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"SU", "SU.mp", "said"}));
}

} // namespace
} // namespace gw
