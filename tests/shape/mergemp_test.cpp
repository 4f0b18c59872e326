// The merge of converted maps a section at a time (indexSections, writeMerged) and the preview
// of the merged map (MergedPreview).

#include "common/fakehost.h"
#include "common/tempdir.h"
#include "common/testcanvas.h"
#include "grid/datum.h"
#include "shape/mergemp.h"
#include "shape/osfixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace gw {
namespace {

const std::string kHeader = "[IMG ID]\r\nName=x\r\n[END-IMG ID]\r\n";

std::string merged(SectionIndex& index) {
    std::ostringstream out;
    writeMerged(index, [&out](std::string_view piece) { out << piece; });
    return out.str();
}

TEST(MergeSections, AreasLargerFirstThenLinesThenPointsFromEveryFile) {
    test::TempDir dir("gw-mergesections");
    // The first map: a small area, a line, a point; lines ended by LF alone at the end.
    test::writeBytes(dir / "a.mp", kHeader +
                                       "[POLYGON]\r\nType=0x13\r\nData0=(0,0),(0,1),(1,1),(1,0)\r\n"
                                       "[END]\r\n"
                                       "[POLYLINE]\r\nType=0x01\r\nData0=(0,0),(1,1)\r\n[END]\r\n"
                                       "[POI]\nType=0x0800\nLabel=Newbury\nData0=(0.5,0.5)\n[END]");
    // The second: in WGS84 already, a large area, an old-style section and one left open.
    test::writeBytes(dir / "b.mp",
                     std::string(kWgs84MapComment) + "\r\n" + kHeader +
                         "[POLYGON]\r\nType=0x50\r\nData0=(0,0),(0,3),(3,3),(3,0)\r\n[END]\r\n"
                         "[RGN40]\r\nType=0x18\r\nData0=(2,2),(3,3)\r\n[END]\r\n"
                         "[POLYGON]\r\nType=0x3c\r\nData0=(0,0),(0,9)");
    SectionIndex index;
    indexSections(dir / "a.mp", index);
    indexSections(dir / "b.mp", index);
    EXPECT_EQ(index.areas.size(), 2u);
    EXPECT_EQ(index.lines.size(), 2u);
    EXPECT_EQ(index.points.size(), 1u);
    EXPECT_TRUE(index.wgs84);

    const std::string want =
        std::string(kWgs84MapComment) + "\r\n" + presetMapHeader() +
        "[POLYGON]\r\nType=0x50\r\nData0=(0,0),(0,3),(3,3),(3,0)\r\n[END]\r\n"
        "[POLYGON]\r\nType=0x13\r\nData0=(0,0),(0,1),(1,1),(1,0)\r\n[END]\r\n"
        "[POLYLINE]\r\nType=0x01\r\nData0=(0,0),(1,1)\r\n[END]\r\n"
        "[RGN40]\r\nType=0x18\r\nData0=(2,2),(3,3)\r\n[END]\r\n"
        "[POI]\r\nType=0x0800\r\nLabel=Newbury\r\nData0=(0.5,0.5)\r\n[END]\r\n";
    EXPECT_EQ(merged(index), want);
}

TEST(MergeSections, AMapThatCannotBeReadIsNamed) {
    test::TempDir dir("gw-mergesections-missing");
    SectionIndex index;
    try {
        indexSections(dir / "gone.mp", index);
        FAIL() << "no error";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("gone.mp"), std::string::npos) << e.what();
    }
    // A map removed between indexing and writing.
    test::writeBytes(dir / "a.mp", kHeader + "[POI]\r\nType=0x0800\r\n[END]\r\n");
    indexSections(dir / "a.mp", index);
    std::filesystem::remove(dir / "a.mp");
    EXPECT_THROW(merged(index), std::exception);
}

// The merged map replaces the old one through a temporary file of the program's own: a name
// planted beside the map (here the old fixed ".part" name, linked to another file) is never
// written through, and nothing is left in the folder.
TEST(MergeSections, TheMapIsWrittenWholeBesideTheOldOneNeverThroughAPlantedName) {
    test::TempDir dir("gw-mergeplant");
    std::filesystem::create_directories(dir / "SU");
    test::writeOmlRoads(dir / "SU");
    test::writeOmlAreasAndPlaces(dir / "SU");
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir / "SU"))
        if (e.path().extension() == ".shp")
            files.push_back(e.path().string());
    const auto out = dir / "SU.mp";
    test::writeBytes(out, "old map");
    test::writeBytes(dir / "victim", "untouched");
    std::filesystem::create_symlink(dir / "victim", dir / "SU.mp.part");

    test::FakeHost host;
    NullCanvas canvas;
    AppState state;
    ShapeState shape;
    ASSERT_TRUE(convertMerged(files, out, state, shape, host, canvas, Correction{}));
    EXPECT_EQ(test::readBytes(out).rfind("[IMG ID]", 0), 0u);
    EXPECT_EQ(test::readBytes(dir / "victim"), "untouched");
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"SU", "SU.mp", "SU.mp.part", "victim"}));
}

TEST(MergedPreviewTest, DrawsEveryFileInOneViewSmallAreasOnTop) {
    const Colour small = rgb(250, 0, 0);
    const Colour large = rgb(0, 250, 0);
    const Colour road = rgb(0, 0, 250);
    test::TestCanvas canvas(100, 100);
    MergedPreview preview;
    ShapePreview view;
    // The first file: a small area (drawn before the large one of the next file) and a line.
    view.fitview({0, 0, 1, 1}, canvas);
    view.drawPolygonRing(canvas, {{0.4, 0.4}, {0.4, 0.6}, {0.6, 0.6}, {0.6, 0.4}, {0.4, 0.4}},
                         small);
    view.drawPolylinePart(canvas, {{0, 0.5}, {2, 0.5}}, road);
    preview.add(view);
    // The second, farther east: a large area under both.
    view.fitview({0, 0, 2, 2}, canvas);
    view.drawPolygonRing(canvas, {{0, 0}, {0, 2}, {2, 2}, {2, 0}, {0, 0}}, large);
    preview.add(view);

    ASSERT_TRUE(preview.show(view, canvas));
    EXPECT_EQ(view.viewset, 1);
    EXPECT_EQ(view.box.xmax, 2); // one view for both
    const Pixel centreOfSmall = view.toPixel(0.5, 0.55);
    EXPECT_EQ(canvas.at(centreOfSmall.x, centreOfSmall.y), small);
    const Pixel inLarge = view.toPixel(1.5, 1.5);
    EXPECT_EQ(canvas.at(inLarge.x, inLarge.y), large);
    const Pixel onRoad = view.toPixel(1.5, 0.5);
    EXPECT_EQ(canvas.at(onRoad.x, onRoad.y), road);
    // The view keeps the order, so a zoom draws it the same way.
    ASSERT_EQ(view.sketch.items.size(), 3u);
    EXPECT_EQ(view.sketch.items[0].colour, large);
    EXPECT_EQ(view.sketch.items[2].kind, ShapeSketch::Kind::Line);

    MergedPreview nothing;
    EXPECT_FALSE(nothing.show(view, canvas));
}

} // namespace
} // namespace gw
