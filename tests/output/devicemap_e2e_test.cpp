// End to end with Debian's mkgmap: two converted shapefiles and Gridwell's TYP built into one
// gmapsupp.img, which is then installed into a folder laid out like a mounted Garmin card.

#include "common/fakehost.h"
#include "common/tempdir.h"
#include "output/deviceinstall.h"
#include "output/devicemap.h"
#include "output/imgdir.h"
#include "output/mkgmap.h"
#include "output/mkgmapleftovers.h"
#include "platform/posixshell.h"
#include "shape/convshp.h"
#include "shape/fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace gw {
namespace {

namespace fs = std::filesystem;

const char* const kJar = "/usr/share/mkgmap/mkgmap.jar";

// A converted woodland shapefile: four polygons from (x, y) on, as the window converts them.
fs::path convertedFixture(const fs::path& dir, const std::string& name, double x, double y) {
    test::ShpFile f;
    f.box = {x, y, x + 0.5, y + 0.5};
    for (int i = 0; i < 4; ++i)
        f.addPoly({test::ring(x + 0.1 * i, y + 0.1 * i)});
    test::writeBytes(dir / (name + ".shp"), f.bytes());
    test::writeDbf(dir / (name + ".dbf"), {{"ID", 4}, {"CLASS", 30}},
                   {{"1", "Woodland"}, {"2", "Water"}, {"3", "Woodland"}, {"4", "Heath"}});
    test::FakeHost host;
    NullCanvas canvas;
    ShapeState shape;
    AppState state;
    state.currentFile = (dir / (name + ".shp")).string();
    EXPECT_TRUE(shapefileToPolish(state, shape, host, canvas, Correction{"0", "0"}, dir));
    EXPECT_TRUE(host.messages.empty());
    return dir / (name + ".mp");
}

std::uint16_t le16At(const std::string& bytes, std::uint64_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes.at(at)) |
                                      (static_cast<unsigned char>(bytes.at(at + 1)) << 8));
}

TEST(DeviceMapEndToEnd, TwoConvertedMapsAndTheTypBecomeOneDeviceMapOnTheCard) {
    // Where CI runs, java and mkgmap are installed (scripts/install-deps.sh): missing is a fault.
    ASSERT_EQ(std::system("command -v java >/dev/null 2>&1"), 0) << "java is not installed";
    ASSERT_TRUE(fs::exists(kJar)) << kJar << " is not installed";

    test::TempDir dir("gw-device-e2e");
    const auto north = convertedFixture(dir.path(), "north", -1.5, 51.5);
    const auto south = convertedFixture(dir.path(), "south", -1.5, 50.8);
    fs::create_directories(dir / "img");

    test::FakeHost host;
    PosixShell shell;
    DeviceBuild b;
    b.imgFolder = dir / "img";
    b.settings.familyId = 2769;
    b.mkgmapLimitSeconds = 240;
    // Both converted files carry the same header id: given as they are, they clash.
    b.inputs = {{north, ""}, {south, ""}};
    EXPECT_EQ(buildDeviceMap(b, host, shell).end, DeviceBuildEnd::Refused);
    b.inputs = {{north, "11110001"}, {south, "11110002"}};
    host.messages.clear();
    const DeviceBuildResult r = buildDeviceMap(b, host, shell);
    ASSERT_EQ(r.end, DeviceBuildEnd::Built) << r.summary << "\n" << r.output;
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(r.gmapsupp, dir / "img" / "gmapsupp.img");
    EXPECT_TRUE(r.report.errors.empty()) << r.output;

    std::set<std::string> names;
    std::uint16_t typFamily = 0;
    const std::string bytes = test::readBytes(r.gmapsupp);
    for (const auto& f : readImgDirectory(r.gmapsupp)) {
        names.insert(f.name + "." + f.extension);
        if (f.extension == "TYP")
            typFamily = le16At(bytes, f.offset + 0x2F);
    }
    for (const char* want : {"11110001.TRE", "11110001.RGN", "11110001.LBL", "11110002.TRE",
                             "11110002.RGN", "11110002.LBL", "GRIDWELL.TYP"})
        EXPECT_TRUE(names.count(want)) << want << " is not in gmapsupp.img";
    EXPECT_EQ(typFamily, 2769) << "the TYP does not carry the maps' family id";
    EXPECT_TRUE(fs::exists(dir / "img" / "gridwell.img"));
    EXPECT_TRUE(fs::exists(dir / "img" / "gridwell.tdb"));
    for (const auto& e : fs::directory_iterator(dir / "img"))
        EXPECT_NE(e.path().filename().string().rfind(".gridwell-device", 0), 0u)
            << "build folder left behind";

    // Installed into a fake mounted card under its own name: the card's own map is not touched.
    const auto card = dir / "media" / "CARD";
    fs::create_directories(card / "Garmin");
    ASSERT_EQ(findGarminDevices({dir / "media"}), std::vector<fs::path>{card});
    test::writeBytes(card / "Garmin" / "gmapsupp.img", "an older map");
    DeviceInstall di;
    di.map = r.gmapsupp;
    di.device = card;
    di.familyId = 2769;
    const InstallResult in = installDeviceMap(di, host);
    ASSERT_EQ(in.end, InstallEnd::Installed) << (host.messages.empty() ? "" : host.messages[0]);
    EXPECT_EQ(in.installed, card / "Garmin" / "gridwell-2769.img");
    EXPECT_EQ(test::readBytes(in.installed), bytes);
    EXPECT_EQ(test::readBytes(card / "Garmin" / "gmapsupp.img"), "an older map");
}

// The default set-up: the IMG folder is the program folder, where Create IMG runs mkgmap. The
// first device build after it finds one map there, not mkgmap's overview beside it.
TEST(DeviceMapEndToEnd, FirstDeviceBuildAfterCreateImgInAFreshProgramFolder) {
    ASSERT_EQ(std::system("command -v java >/dev/null 2>&1"), 0) << "java is not installed";
    ASSERT_TRUE(fs::exists(kJar)) << kJar << " is not installed";

    test::TempDir app("gw-fresh-app");
    test::TempDir data("gw-fresh-data");
    const auto map = convertedFixture(data.path(), "wood", -1.5, 51.5);

    test::FakeHost host;
    PosixShell shell;
    ImgBuild img;
    img.programFolder = app.path();
    img.imgFolder = app.path().string();
    img.mapNumberText = "11110000";
    img.layer = "10";
    img.target = map.string();
    img.mkgmapLimitSeconds = 240;
    ASSERT_EQ(createImg(img, true, host, shell), ImgResult::Built)
        << ::testing::PrintToString(host.messages);
    for (const auto& e : fs::directory_iterator(app.path()))
        EXPECT_FALSE(isMkgmapByproduct(e.path().filename().string()))
            << e.path() << " is left in the program folder";

    DeviceBuild b;
    b.imgFolder = app.path();
    b.mkgmapLimitSeconds = 240;
    const DeviceBuildResult r = buildDeviceMap(b, host, shell);
    ASSERT_EQ(r.end, DeviceBuildEnd::Built) << r.summary << "\n" << r.output;
    EXPECT_NE(r.summary.find("holds 1 map"), std::string::npos) << r.summary;
    EXPECT_TRUE(host.messages.empty()) << ::testing::PrintToString(host.messages);
}

} // namespace
} // namespace gw
