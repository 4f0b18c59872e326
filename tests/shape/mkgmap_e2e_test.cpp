// End to end: a converted fixture is compiled by Debian's mkgmap into a Garmin .img, which
// proves that a real map compiler reads what the conversion writes.

#include "common/fakehost.h"
#include "common/tempdir.h"
#include "shape/convshp.h"
#include "shape/fixtures.h"
#include "shape/mergemp.h"
#include "shape/osfixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace gw {
namespace {

const char* const kJar = "/usr/share/mkgmap/mkgmap.jar";

TEST(MkgmapEndToEnd, CompilesAConvertedShapefile) {
    if (std::system("command -v java >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "java is not installed";
    if (!std::filesystem::exists(kJar))
        GTEST_SKIP() << kJar << " is not installed";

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
    state.curfile = (dir / "wood.shp").string();
    ASSERT_TRUE(convshp(state, shape, host, canvas, Correction{"0.0002", "-0.0001"}, dir.path()));
    ASSERT_TRUE(host.messages.empty());
    const auto mp = dir / "wood.mp";
    ASSERT_TRUE(std::filesystem::exists(mp));

    const auto imgDir = dir / "img";
    std::filesystem::create_directories(imgDir);
    const std::string cmd = "cd '" + dir.path().string() + "' && timeout 120 java -jar " + kJar +
                            " --output-dir='" + imgDir.string() + "' '" + mp.string() + "' >'" +
                            (dir / "mkgmap.log").string() + "' 2>&1";
    const int rc = std::system(cmd.c_str());
    const std::string log = test::readBytes(dir / "mkgmap.log");
    EXPECT_EQ(rc, 0) << log;
    bool img = false;
    for (const auto& e : std::filesystem::directory_iterator(imgDir))
        if (e.path().extension() == ".img" && std::filesystem::file_size(e.path()) > 0)
            img = true;
    EXPECT_TRUE(img) << "no .img written; mkgmap said:\n" << log;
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
