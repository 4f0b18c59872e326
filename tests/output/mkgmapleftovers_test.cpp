// What mkgmap leaves beside a map: its overview map and .tdb never stay in the program folder,
// and never count as maps of an IMG folder.

#include "output/mkgmapleftovers.h"

#include "common/fakehost.h"
#include "common/tempdir.h"
#include "output/devicemap.h"
#include "output/imgfixture.h"
#include "output/mkgmap.h"
#include "platform/fakeshell.h"

#include <gtest/gtest.h>

#include <set>

namespace gw {
namespace {

namespace fs = std::filesystem;
using test::FakeHost;
using test::FakeShell;
using test::imgBytes;
using test::readBytes;
using test::TempDir;
using test::writeBytes;

std::set<std::string> namesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

TEST(MkgmapLeftovers, ByproductNames) {
    const struct {
        const char* name;
        bool byproduct;
    } cases[] = {
        {"osmmap.img", true},       {"OSMMAP.IMG", true},   {"osmmap.tdb", true},
        {"ovm_11110000.img", true}, {"gridwell.tdb", true}, {"gmapsupp.img", true},
        {"11110000.img", false},    {"osmmap.mp", false},   {"ovm_notes.txt", false},
        {"my osmmap.img", false},   {"tdb", false},         {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isMkgmapByproduct(c.name), c.byproduct) << c.name;
}

// Create IMG in the default set-up: the IMG folder is the program folder, mkgmap's working folder.
struct DefaultSetUp {
    TempDir app{"gw app"};
    FakeHost host;
    FakeShell shell;
    ImgBuild b;

    DefaultSetUp() {
        writeBytes(app / "target.mp", "[IMG ID]\r\n");
        writeBytes(app / "mkgmap.jar", "jar");
        b.programFolder = app.path();
        b.imgFolder = app.path().string();
        b.mkgmapJar = (app / "mkgmap.jar").string();
        b.mapNumberText = "11110000";
        b.layer = "10";
        b.target = (app / "target.mp").string();
        // As mkgmap does with one input: the map, an overview map and a product file.
        shell.run.onEnd = [](const fs::path& dir) {
            writeBytes(dir / "11110000.img", imgBytes({{"11110000", "TRE"}}));
            writeBytes(dir / "osmmap.img", imgBytes({{"63240000", "TRE"}}));
            writeBytes(dir / "osmmap.tdb", "tdb");
            writeBytes(dir / "ovm_11110000.img", imgBytes({{"11110000", "TRE"}}));
        };
    }
};

TEST(MkgmapLeftovers, CreateImgLeavesOnlyTheMapInTheProgramFolder) {
    DefaultSetUp t;
    // A product file of the user's that this run does not touch stays.
    writeBytes(t.app / "mine.tdb", "kept");
    ASSERT_EQ(createImg(t.b, true, t.host, t.shell), ImgResult::Built);
    // (system/ holds the plain-named link to the target, whose folder's name has a blank.)
    EXPECT_EQ(namesIn(t.app.path()),
              (std::set<std::string>{"11110000.img", "mine.tdb", "mkgmap.jar", "run2.bat", "system",
                                     "target.mp"}));
    EXPECT_EQ(readBytes(t.app / "mine.tdb"), "kept");
    EXPECT_TRUE(t.host.messages.empty());

    // A failed run leaves nothing of its own either.
    t.shell.run.exitCode = 1;
    t.host.answers = {true}; // overwrite 11110000.img
    EXPECT_EQ(mkgmap(t.b, t.host, t.shell), ImgResult::Failed);
    EXPECT_FALSE(fs::exists(t.app / "osmmap.img"));
    EXPECT_FALSE(fs::exists(t.app / "osmmap.tdb"));
    EXPECT_FALSE(fs::exists(t.app / "ovm_11110000.img"));
}

TEST(MkgmapLeftovers, AnOverviewLeftByAnOlderRunIsNoMapOfTheFolder) {
    TempDir dir("gw-leftover");
    writeBytes(dir / "11110000.img", imgBytes({{"11110000", "TRE"}}));
    writeBytes(dir / "osmmap.img", imgBytes({{"63240000", "TRE"}}));
    writeBytes(dir / "OVM_11110000.IMG", imgBytes({{"11110000", "TRE"}}));
    const auto maps = imgFolderMaps(dir.path(), DeviceMapSettings{});
    ASSERT_EQ(maps.size(), 1u);
    EXPECT_EQ(maps[0].file.filename(), "11110000.img");
    EXPECT_EQ(mapNumberClash(maps, DeviceMapSettings{}.overviewNumber, nullptr), "");
}

} // namespace
} // namespace gw
