#include "app/filemenu.h"

#include "common/tempdir.h"

#include <gtest/gtest.h>

namespace gw {
namespace {

TEST(AddRecentFile, NewPathsPushTheOthersDown) {
    std::array<std::string, 4> recent;
    for (const char* p : {"A", "B", "C", "D", "E"})
        addRecentFile(recent, p);
    EXPECT_EQ(recent, (std::array<std::string, 4>{"E", "D", "C", "B"}));

    addRecentFile(recent, "C"); // found third: moves to the top, the ones above it move down
    EXPECT_EQ(recent, (std::array<std::string, 4>{"C", "E", "D", "B"}));

    addRecentFile(recent, "C"); // already at the top
    EXPECT_EQ(recent, (std::array<std::string, 4>{"C", "E", "D", "B"}));

    addRecentFile(recent, "B"); // found last: nothing is lost
    EXPECT_EQ(recent, (std::array<std::string, 4>{"B", "C", "E", "D"}));
}

TEST(AddRecentFile, ComparesExactTextAndKeepsEmptyEntries) {
    std::array<std::string, 4> recent{"a.mp", "", " ", ""};
    addRecentFile(recent, "A.mp"); // letter case counts: a new entry
    EXPECT_EQ(recent, (std::array<std::string, 4>{"A.mp", "a.mp", "", " "}));
    addRecentFile(recent, ""); // an empty entry is found like any other caption
    EXPECT_EQ(recent, (std::array<std::string, 4>{"", "A.mp", "a.mp", " "}));
}

TEST(OpenRouting, ShapefileByNameAlone) {
    EXPECT_TRUE(isShapefileName("SU_ROAD.SHP"));
    EXPECT_TRUE(isShapefileName("a.shp.mp"));
    EXPECT_TRUE(isShapefileName("/data/x.Shp"));
    EXPECT_FALSE(isShapefileName("x.txt"));
    EXPECT_FALSE(isShapefileName("map.mp"));
    EXPECT_FALSE(isShapefileName("shp")); // no "."
}

TEST(OpenRouting, AcceptableNames) {
    test::TempDir dir("gw-filemenu");
    const auto file = dir / "a.mp";
    test::writeBytes(file, "[IMG ID]\r\n");
    EXPECT_TRUE(acceptableSourceName(file.string()));
    EXPECT_FALSE(acceptableSourceName(""));
    EXPECT_FALSE(acceptableSourceName((dir / "*.mp").string()));
    EXPECT_FALSE(acceptableSourceName((dir / "missing.mp").string()));
    EXPECT_FALSE(acceptableSourceName(dir.path().string())); // a folder is no file
    EXPECT_FALSE(acceptableSourceName(" "));
}

TEST(OpenRouting, OpenStartsInTheLastFolderUsed) {
    test::TempDir dir("gw-openfolder");
    const auto gone = dir / "gone";
    const std::string openDialogFolder = "/main";
    const struct {
        std::array<std::string, 4> recent;
        std::string want;
    } cases[] = {
        {{(dir / "a.mp").string(), "", "", ""}, dir.path().string()},   // the file need not exist
        {{"", " ", (dir / "b.shp").string(), ""}, dir.path().string()}, // empty entries skipped
        {{(gone / "c.mp").string(), (dir / "d.mp").string(), "", ""}, dir.path().string()},
        {{"", " ", "", ""}, openDialogFolder},
        {{"plain.mp", "", "", ""}, openDialogFolder}, // no folder in the entry
    };
    for (const auto& c : cases)
        EXPECT_EQ(openFolder(c.recent, openDialogFolder), c.want) << c.recent[0];
}

TEST(OpenRouting, TheDialogStartsOnTheFilterUsedLast) {
    const struct {
        const char* remembered;
        const char* start;
    } cases[] = {
        {"", "Polish Format (*.mp) (*mp)"}, // nothing used yet: the first
        {"Polish Format (*.mp) (*mp)", "Polish Format (*.mp) (*mp)"},
        {" ESRA shape (*.shp) (*.shp)", " ESRA shape (*.shp) (*.shp)"},
        {"ESRA shape (*.shp) (*.shp)", " ESRA shape (*.shp) (*.shp)"}, // as an ini file keeps it
        {"All files (*)", " All files (*)"},
        {"ESRA shape (*.shp)", " ESRA shape (*.shp) (*.shp)"}, // as the dialog gives it back
        {"Polish Format (*.mp)", "Polish Format (*.mp) (*mp)"},
        {"All files", " All files (*)"},
        {"ESRA", "Polish Format (*.mp) (*mp)"}, // not an entry of the list
        {"Anything (*.exe)", "Polish Format (*.mp) (*mp)"},
        {";;", "Polish Format (*.mp) (*mp)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(openDialogStartFilter(c.remembered), c.start) << c.remembered;
}

TEST(ShapefileSets, TheShapefilesOfAFolderInNameOrder) {
    test::TempDir dir("gw-tileset");
    for (const char* name : {"SU_Road.shp", "SU_Road.shx", "SU_Road.dbf", "SU_Building.SHP",
                             "a.shp.txt", "notes.txt", "SU_Woodland.shp"})
        test::writeBytes(dir / name, "x");
    std::filesystem::create_directories(dir / "sub.shp"); // a folder is no shapefile
    test::writeBytes(dir / "sub.shp" / "inner.shp", "x"); // nor is one of a subfolder
    const std::vector<std::string> want = {(dir / "SU_Building.SHP").string(),
                                           (dir / "SU_Road.shp").string(),
                                           (dir / "SU_Woodland.shp").string()};
    EXPECT_EQ(shapefilesInFolder(dir.path()), want);
    EXPECT_TRUE(shapefilesInFolder(dir / "missing").empty());

    EXPECT_EQ(shapefileSetProblem({want[0], want[2]}), "");
    EXPECT_NE(shapefileSetProblem({want[0], (dir / "notes.txt").string()})
                  .find("notes.txt: not a shapefile"),
              std::string::npos);
    EXPECT_NE(shapefileSetProblem({(dir / "gone.shp").string()}).find("gone.shp: no such file"),
              std::string::npos);
    // The name decides, not a ".shp" somewhere in the folder's path.
    EXPECT_NE(shapefileSetProblem({(dir / "sub.shp" / "x.mp").string()}), "");
}

TEST(ShapefileSets, TheMergedMapIsNamedAfterTheFolder) {
    const struct {
        const char* folder;
        const char* want;
    } cases[] = {
        {"/data/os/SU", "/app/SU.mp"},
        {"/data/os/SU/", "/app/SU.mp"},
        {"/data/os/SU.2024", "/app/SU.2024.mp"},
        {"/", "/app/merged.mp"},
        {"", "/app/merged.mp"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mergedMapPath("/app", c.folder).string(), c.want) << c.folder;
}

} // namespace
} // namespace gw
