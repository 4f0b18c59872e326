// Compiled maps read back with mkgmap's own reader classes (ImgDump).

#include "common/tempdir.h"
#include "output/imgdump.h"
#include "output/mpfixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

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

} // namespace
} // namespace gw
