// End to end: a converted fixture is compiled by Debian's mkgmap into a Garmin .img, which
// proves that a real map compiler reads what the conversion writes.

#include "common/fakehost.h"
#include "common/tempdir.h"
#include "shape/convshp.h"
#include "shape/fixtures.h"
#include "shape/mergemp.h"
#include "shape/multipart.h"
#include "shape/osfixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace gw {
namespace {

const char* const kJar = "/usr/share/mkgmap/mkgmap.jar";

// Compiles Polish files with mkgmap into dir/img; the log of mkgmap, and failures through
// gtest. A missing java or mkgmap fails: install them with scripts/install-deps.sh.
void compile(const test::TempDir& dir, const std::vector<std::filesystem::path>& mps) {
    ASSERT_EQ(std::system("command -v java >/dev/null 2>&1"), 0) << "java is not installed";
    ASSERT_TRUE(std::filesystem::exists(kJar)) << kJar << " is not installed";
    const auto imgDir = dir / "img";
    std::filesystem::create_directories(imgDir);
    std::string cmd = "cd '" + dir.path().string() + "' && timeout 120 java -jar " + kJar +
                      " --output-dir='" + imgDir.string() + "'";
    for (const auto& mp : mps)
        cmd += " '" + mp.string() + "'";
    cmd += " >'" + (dir / "mkgmap.log").string() + "' 2>&1";
    const int rc = std::system(cmd.c_str());
    const std::string log = test::readBytes(dir / "mkgmap.log");
    EXPECT_EQ(rc, 0) << log;
    std::size_t imgs = 0;
    for (const auto& e : std::filesystem::directory_iterator(imgDir))
        if (e.path().extension() == ".img" && std::filesystem::file_size(e.path()) > 0)
            ++imgs;
    EXPECT_GE(imgs, mps.size()) << "not every map was written; mkgmap said:\n" << log;
    EXPECT_EQ(log.find("SEVERE"), std::string::npos) << log;
}

TEST(MkgmapEndToEnd, CompilesAConvertedShapefile) {
    test::TempDir dir("gw-mkgmap");
    test::ShpFile f;
    f.box = {-1.5, 51.0, -1.0, 51.5};
    for (int i = 0; i < 4; ++i)
        f.addPoly({test::ring(-1.5 + 0.1 * i, 51.0 + 0.1 * i)});
    test::writeBytes(dir / "wood.shp", f.bytes());
    test::writeDbf(dir / "wood.dbf", {{"ID", 4}, {"CLASS", 30}},
                   {{"1", "Woodland"}, {"2", "Water"}, {"3", "Llyn Br\xE2n"}, {"4", "Heath"}});

    test::FakeHost host;
    NullCanvas canvas;
    ShapeState shape;
    AppState state;
    state.currentFile = (dir / "wood.shp").string();
    ASSERT_TRUE(
        shapefileToPolish(state, shape, host, canvas, Correction{"0.0002", "-0.0001"}, dir.path()));
    ASSERT_TRUE(host.messages.empty());
    const auto mp = dir / "wood.mp";
    ASSERT_TRUE(std::filesystem::exists(mp));

    compile(dir, {mp});
}

TEST(MkgmapEndToEnd, CompilesMultiPartRecords) {
    // Islands, a ring with a hole, an island in a lake in a ring, and a two-part road: every
    // part its own Data0 line, which mkgmap must take as a ring or line of the one feature.
    test::TempDir dir("gw-mkgmap-parts");
    std::vector<std::filesystem::path> mps;
    for (const bool polyline : {false, true}) {
        const std::string name = polyline ? "roads" : "areas";
        test::writeMultiPart(dir / (name + ".shp"),
                             polyline ? test::multiPartLines() : test::multiPartAreas(),
                             polyline ? 3 : 5);
        test::FakeHost host;
        NullCanvas canvas;
        ShapeState shape;
        AppState state;
        state.currentFile = (dir / (name + ".shp")).string();
        ASSERT_TRUE(shapefileToPolish(state, shape, host, canvas, Correction{}, dir.path()));
        ASSERT_TRUE(host.messages.empty());
        mps.push_back(dir / (name + ".mp"));
    }
    // mkgmap names a map after its id: give the second its own.
    std::string roads = test::readBytes(mps[1]);
    roads.replace(roads.find("id=31396614"), 11, "id=31396615");
    test::writeBytes(mps[1], roads);
    compile(dir, mps);
}

TEST(MkgmapEndToEnd, CompilesAMergedOrdnanceSurveyTile) {
    ASSERT_EQ(std::system("command -v java >/dev/null 2>&1"), 0) << "java is not installed";
    ASSERT_TRUE(std::filesystem::exists(kJar)) << kJar << " is not installed";

    test::TempDir dir("gw-mkgmap-tile");
    test::writeOmlRoads(dir.path());
    test::writeOmlAreasAndPlaces(dir.path());
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().extension() == ".shp")
            files.push_back(e.path().string());
    test::FakeHost host;
    NullCanvas canvas;
    ShapeState shape;
    shape.presets = std::make_shared<const PresetSet>(loadPresets(GW_PRESET_DIR));
    AppState state;
    const auto mp = dir / "SU.mp";
    ASSERT_TRUE(convertMerged(files, mp, state, shape, host, canvas, {}));

    const auto imgDir = dir / "img";
    std::filesystem::create_directories(imgDir);
    const std::string cmd = "cd '" + dir.path().string() + "' && timeout 120 java -jar " + kJar +
                            " --output-dir='" + imgDir.string() + "' '" + mp.string() + "' >'" +
                            (dir / "mkgmap.log").string() + "' 2>&1";
    const int rc = std::system(cmd.c_str());
    const std::string log = test::readBytes(dir / "mkgmap.log");
    EXPECT_EQ(rc, 0) << log;
    EXPECT_EQ(log.find("SEVERE"), std::string::npos) << log;
    std::uintmax_t size = 0;
    for (const auto& e : std::filesystem::directory_iterator(imgDir))
        if (e.path().extension() == ".img")
            size = std::filesystem::file_size(e.path());
    EXPECT_GT(size, 0u) << "no .img written; mkgmap said:\n" << log;
}

} // namespace
} // namespace gw
