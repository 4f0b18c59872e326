// Compiled maps read back with mkgmap's own reader classes (ImgDump).

#include "common/fakehost.h"
#include "common/tempdir.h"
#include "output/devicemap.h"
#include "output/imgdump.h"
#include "output/mkgmap.h"
#include "output/mpfixture.h"
#include "platform/posixshell.h"
#include "shape/convshp.h"
#include "shape/mergemp.h"
#include "shape/multipart.h"
#include "shape/osfixtures.h"
#include "shape/preset.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>

namespace gw {
namespace {

namespace fs = std::filesystem;

TEST(ImgDump, ReadsBackTheObjectsOfACompiledMapAndRefusesAFileThatIsNoMap) {
    test::TempDir dir("gw-imgdump");
    test::writeBytes(
        dir / "t.mp",
        test::mpHeader() +
            test::mpSection(
                "POLYGON", "50", "Wood",
                {{"51.0", "-1.0"}, {"51.01", "-1.0"}, {"51.01", "-0.99"}, {"51.0", "-0.99"}}) +
            test::mpSection("POLYLINE", "01", "A1", {{"51.0", "-1.0"}, {"51.01", "-0.99"}}));
    const std::string cmd = "cd " + test::imgDumpQuoted(dir.path().string()) +
                            " && java -jar " GW_MKGMAP_JAR_PATH
                            " --mapname=31396614 t.mp >out.txt 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << test::readBytes(dir / "out.txt");

    const test::ImgDumpResult r = test::dumpImg(dir / "31396614.img");
    ASSERT_TRUE(r.ok) << r.text;
    ASSERT_EQ(r.levels.size(), 2u) << r.text;
    EXPECT_EQ(r.levels[0], (std::pair<std::string, int>{"31396614", 22}));
    EXPECT_EQ(r.levels[1], (std::pair<std::string, int>{"31396614", 24}));
    bool wood = false, road = false;
    for (const auto& o : r.objects) {
        if (o.kind == "polygon" && o.type == 0x50 && o.level == 0) {
            wood = true;
            EXPECT_EQ(o.label, "WOOD"); // no code page given: mkgmap's upper-case labels
            EXPECT_NEAR(o.area, 1e-4, 1e-6);
            EXPECT_EQ(o.points, 5);
        }
        if (o.kind == "line" && o.type == 0x01 && o.level == 0) {
            road = true;
            EXPECT_EQ(o.points, 2);
        }
    }
    EXPECT_TRUE(wood) << r.text;
    EXPECT_TRUE(road) << r.text;
    EXPECT_NEAR(test::areaOf(r, 0x50), 1e-4, 1e-6);

    test::writeBytes(dir / "no.img", "not a map");
    const test::ImgDumpResult bad = test::dumpImg(dir / "no.img");
    EXPECT_FALSE(bad.ok);
    EXPECT_NE(bad.text.find("no.img: cannot be read"), std::string::npos) << bad.text;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines)
        text += l + "\n";
    return text;
}

// Every polygon of the map but mkgmap's background (0x4b), on the most detailed level.
double mapArea(const test::ImgDumpResult& r) {
    double sum = 0;
    for (const auto& o : r.objects)
        if (o.kind == "polygon" && o.type != 0x4b && o.level == 0)
            sum += o.area;
    return sum;
}

// mkgmap may cut a polygon into pieces: each label once.
std::set<std::string> polygonLabels(const test::ImgDumpResult& r) {
    std::set<std::string> labels;
    for (const auto& o : r.objects)
        if (o.kind == "polygon" && o.type != 0x4b && o.level == 0)
            labels.insert(o.label);
    return labels;
}

// A wood with a lake, an island in the lake and a pond on the island (one record, the rings
// nested), and a plain wood; their labels with accents, as the table holds them in
// Windows-1252. Converted as the window does; the .mp's path.
fs::path islandMap(const test::TempDir& dir) {
    test::ShpFile f;
    f.box = {-1.5, 51.0, -1.3, 51.1};
    f.addPoly({test::box(-1.5, 51.0, -1.4, 51.1), test::box(-1.49, 51.01, -1.41, 51.09, false),
               test::box(-1.48, 51.02, -1.42, 51.08),
               test::box(-1.47, 51.03, -1.43, 51.07, false)});
    f.addPoly({test::box(-1.35, 51.0, -1.3, 51.05)});
    test::writeBytes(dir / "wood.shp", f.bytes());
    test::writeDbf(dir / "wood.dbf", {{"ID", 4}, {"CLASS", 30}},
                   {{"1", "Caf\xE9 M\xFCller"}, {"2", "Llyn Br\xE2n"}});
    test::FakeHost host;
    NullCanvas canvas;
    ShapeState shape;
    AppState state;
    state.currentFile = (dir / "wood.shp").string();
    EXPECT_TRUE(shapefileToPolish(state, shape, host, canvas, Correction{"0", "0"}, dir.path()));
    EXPECT_TRUE(host.messages.empty());
    return dir / "wood.mp";
}

// Wood 0.01 square degrees, less the lake 0.0064, plus the island 0.0036, less the pond
// 0.0016; and the plain wood 0.0025.
constexpr double kIslandMapArea = 0.01 - 0.0064 + 0.0036 - 0.0016 + 0.0025;

TEST(MapReadback, CreateImgAndTheDeviceMapKeepLabelsAsWrittenAndIslandsInLakes) {
    ASSERT_EQ(std::system("command -v java >/dev/null 2>&1"), 0) << "java is not installed";
    ASSERT_TRUE(fs::exists(kDebianMkgmapJar)) << kDebianMkgmapJar << " is not installed";
    test::TempDir dir("gw-readback");
    const fs::path mp = islandMap(dir);
    fs::create_directories(dir / "app");
    fs::create_directories(dir / "img");

    // Create IMG: a good build says nothing.
    test::FakeHost host;
    PosixShell shell;
    ImgBuild b;
    b.programFolder = dir / "app";
    b.imgFolder = (dir / "img").string();
    b.mapNumberText = "11110001";
    b.layer = "10";
    b.target = mp.string();
    b.mkgmapLimitSeconds = 240;
    ASSERT_EQ(mkgmap(b, host, shell), ImgResult::Built)
        << (host.messages.empty() ? "" : host.messages[0]);
    EXPECT_EQ(host.messages, std::vector<std::string>{}) << joined(host.details);
    const fs::path img = dir / "img" / "11110001.img";
    const test::ImgDumpResult built = test::dumpImg(img);
    ASSERT_TRUE(built.ok) << built.text;
    EXPECT_EQ(polygonLabels(built),
              (std::set<std::string>{"Caf\u00e9 M\u00fcller", "Llyn Br\u00e2n"}))
        << built.text;
    EXPECT_NEAR(mapArea(built), kIslandMapArea, 3e-5) << built.text;
    EXPECT_EQ(test::readBytes(img).find("OSM street map"), std::string::npos)
        << "the map carries mkgmap's default description";

    // The device map from that .img: the labels stay, the description is Gridwell's, and
    // mkgmap's messages of a good build are no errors or warnings.
    DeviceBuild d;
    d.imgFolder = dir / "img";
    d.mkgmapLimitSeconds = 240;
    d.inputs = {{img, ""}};
    const DeviceBuildResult r = buildDeviceMap(d, host, shell);
    ASSERT_EQ(r.end, DeviceBuildEnd::Built) << r.summary << "\n" << r.output;
    EXPECT_EQ(r.report.errors, std::vector<std::string>{}) << r.output;
    EXPECT_EQ(r.report.warnings, std::vector<std::string>{}) << r.output;
    EXPECT_EQ(host.messages, std::vector<std::string>{}) << joined(host.details);
    const test::ImgDumpResult device = test::dumpImg(r.gmapsupp);
    ASSERT_TRUE(device.ok) << device.text;
    EXPECT_EQ(polygonLabels(device),
              (std::set<std::string>{"Caf\u00e9 M\u00fcller", "Llyn Br\u00e2n"}))
        << device.text;
    EXPECT_NEAR(mapArea(device), kIslandMapArea, 3e-5) << device.text;
    EXPECT_EQ(test::readBytes(r.gmapsupp).find("OSM street map"), std::string::npos)
        << "the device map carries mkgmap's default description";
}

// A tile of OS OpenMap Local merged with the shipped presets and compiled as Create IMG does:
// the far levels hold what a map user sees zoomed out (motorway, A road, town; the wood one
// level closer), buildings and minor roads stay on the closest level, the top level is empty.
TEST(MapReadback, PresetLevelsReachTheFarZoomLevelsOfTheCompiledMap) {
    ASSERT_EQ(std::system("command -v java >/dev/null 2>&1"), 0) << "java is not installed";
    ASSERT_TRUE(fs::exists(kDebianMkgmapJar)) << kDebianMkgmapJar << " is not installed";
    test::TempDir dir("gw-levels");
    test::writeOmlRoads(dir.path());
    test::writeOmlAreasAndPlaces(dir.path());
    std::vector<std::string> files;
    for (const char* theme : {"SU_Road", "SU_Building", "SU_Woodland", "SU_NamedPlace"})
        files.push_back((dir / (std::string(theme) + ".shp")).string());
    test::FakeHost host;
    NullCanvas canvas;
    ShapeState shape;
    shape.presets = std::make_shared<const PresetSet>(loadPresets(GW_PRESET_DIR));
    AppState state;
    const fs::path mp = dir / "SU.mp";
    ASSERT_TRUE(convertMerged(files, mp, state, shape, host, canvas, Correction{"0", "0"}))
        << (host.messages.empty() ? "" : host.messages[0]);
    fs::create_directories(dir / "app");
    fs::create_directories(dir / "img");
    PosixShell shell;
    ImgBuild b;
    b.programFolder = dir / "app";
    b.imgFolder = (dir / "img").string();
    b.mapNumberText = "11110002";
    b.layer = "10";
    b.target = mp.string();
    b.mkgmapLimitSeconds = 240;
    ASSERT_EQ(mkgmap(b, host, shell), ImgResult::Built) << joined(host.details);
    const test::ImgDumpResult r = test::dumpImg(dir / "img" / "11110002.img");
    ASSERT_TRUE(r.ok) << r.text;
    ASSERT_EQ(r.levels.size(), 5u) << r.text;

    // The farthest level each (kind, type, label) reaches; mkgmap's background (0x4b) aside.
    // A road number's shield is stored as a code byte in front of the label: kept apart.
    std::map<std::string, int> farthest;
    std::set<std::string> shielded;
    for (const auto& o : r.objects)
        if (o.type != 0x4b) {
            std::string label = o.label;
            const bool shield = !label.empty() && static_cast<unsigned char>(label[0]) < 0x20;
            if (shield)
                label.erase(0, 1);
            const std::string key = o.kind + " " + std::to_string(o.type) + " " + label;
            if (shield)
                shielded.insert(key);
            int& level = farthest[key];
            level = std::max(level, o.level);
        }
    const auto key = [](const char* kind, unsigned type, const std::string& label) {
        return std::string(kind) + " " + std::to_string(type) + " " + label;
    };
    const auto reach = [&](const char* kind, unsigned type, const std::string& label) {
        const auto it = farthest.find(key(kind, type, label));
        return it == farthest.end() ? -1 : it->second;
    };
    struct Case {
        const char* kind;
        unsigned type;
        std::string label;
        int level;
    } cases[] = {
        {"line", 0x01, "M4", 3},               // motorway
        {"line", 0x02, "A34 Newbury Road", 3}, // A road: number and name
        {"line", 0x04, "B4640 Andover Road", 2},
        {"point", 0x0800, "Newbury", 3},         // a large town
        {"point", 0x6500, "Llyn Br\u00e2n", 1},  // a water name
        {"polygon", 0x50, "", 2},                // the wood
        {"line", 0x06, "Bartholomew Street", 0}, // a local street
        {"polygon", 0x13, "", 0},                // buildings
    };
    for (const Case& c : cases)
        EXPECT_EQ(reach(c.kind, c.type, c.label), c.level)
            << c.kind << " " << c.type << " " << c.label << "\n"
            << r.text;
    EXPECT_EQ(shielded,
              (std::set<std::string>{key("line", 0x01, "M4"), key("line", 0x02, "A34 Newbury Road"),
                                     key("line", 0x04, "B4640 Andover Road")}));
    for (const auto& o : r.objects)
        EXPECT_TRUE(o.level < 4 || o.type == 0x4b)
            << "the top level holds " << o.kind << " " << o.type << " " << o.label;
}

} // namespace
} // namespace gw
