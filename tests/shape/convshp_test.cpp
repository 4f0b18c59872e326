// Conversion of shapefiles into Polish map files: the text written, the themes, the
// correction boxes, and the error path that keeps the header and the whole records before it.

#include "common/fakehost.h"
#include "common/numtext.h"
#include "common/tempdir.h"
#include "shape/convshp.h"
#include "shape/fixtures.h"
#include "shape/multipart.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace gw {
namespace {

using Strings = std::vector<std::string>;
using test::ShpFile;

// These are the exact bytes of polishHeader plus one empty line, all with CRLF endings. Every
// expected map below starts with them, and a file whose shape type is 0 or unknown holds nothing
// else.
const char* const kHeader = "[IMG ID]\r\n"
                            "id=31396614\r\n"
                            "Name=Moxel\r\n"
                            "Preprocess=F\r\n"
                            "TreMargin=0#\r\n"
                            "POIIndex=N\r\n"
                            "POIZipFirst=N\r\n"
                            "CodePage=1252\r\n"
                            "Levels=2\r\n"
                            "Level0=24\r\n"
                            "Level1=22\r\n"
                            "Zoom0=0\r\n"
                            "Zoom1=1\r\n"
                            "Transparent=Y\r\n"
                            "[END-IMG ID]\r\n"
                            "\r\n";

// Counts what the conversion draws.
class CountingCanvas : public Canvas {
public:
    int width() const override { return 240; }
    int height() const override { return 200; }
    void clear() override { ++clears; }
    void setPixel(int, int, Colour) override { ++pixels; }
    void moveTo(int, int) override { ++moves; }
    void lineTo(int, int, Colour c) override {
        ++lines;
        colours.push_back(c);
    }
    void fillPolygon(const std::vector<Pixel>& corners, Colour c) override {
        fills.push_back(corners.size());
        colours.push_back(c);
    }
    // These are totals over every conversion this canvas serves. colours gets one entry per lineTo
    // and per fillPolygon, in call order, so a filled ring adds one entry and a polyline part of n
    // points adds n-1.
    int clears = 0, pixels = 0, moves = 0, lines = 0;
    std::vector<std::size_t> fills;
    std::vector<Colour> colours;
};

// One conversion in a temporary folder: <dir>/in/<name>.shp (+ .dbf) into <dir>/out.
struct Conv {
    // Each Conv has its own temporary folder, host and state, so no test sees another test's
    // files. shape and state carry over between calls on the same Conv.
    test::TempDir dir;
    test::FakeHost host;
    CountingCanvas canvas;
    ShapeState shape;
    AppState state;
    Correction corr;
    bool result = false;

    Conv() {
        std::filesystem::create_directories(dir / "in");
        std::filesystem::create_directories(dir / "out");
    }
    std::filesystem::path in(const std::string& file) const { return dir.path() / "in" / file; }
    std::filesystem::path out(const std::string& name = "t") const {
        return dir.path() / "out" / (name + ".mp");
    }
    // Writes the shapefile and a table with one row per class, in order, under the same base name,
    // then converts them.
    std::string run(const ShpFile& f, const Strings& classes, const std::string& name = "t") {
        test::writeBytes(in(name + ".shp"), f.bytes());
        test::writeClassTable(in(name + ".dbf"), classes);
        return convert(name);
    }
    // shapefileToPolish takes its input from state.currentFile, so the path is set again before
    // each call, because a successful conversion replaces it with the output path.
    std::string convert(const std::string& name = "t") {
        state.currentFile = in(name + ".shp").string();
        result = shapefileToPolish(state, shape, host, canvas, corr, dir / "out");
        return test::readBytes(out(name));
    }
};

// Builds one polygon section with a single Data0 line; empty data gives the bare line "Data0=".
std::string polygonSection(const std::string& type, const std::string& label,
                           const std::string& data) {
    return "[POLYGON]\r\nType=0x" + type + "\r\nLabel=" + label + "\r\nData0=" + data +
           "\r\n[END]\r\n";
}

// polishHeader leaves out the empty line that follows the header in a written map.
TEST(ShapefileToPolish, HeaderBytes) {
    std::string h = polishHeader();
    h += "\r\n"; // the empty line after the header
    EXPECT_EQ(h, kHeader);
}

// test::ring gives five points, and the first point of a polygon part is left out, so four pairs
// remain.
TEST(ShapefileToPolish, PolygonRingOfFivePointsGivesFourPairs) {
    Conv c;
    ShpFile f;
    f.addPoly({test::ring(-1.5, 51)});
    const std::string mp = c.run(f, {"Building"});
    EXPECT_EQ(mp, kHeader + polygonSection("13", "Building",
                                           "(51.10000,-1.50000),(51.10000,-1.40000),"
                                           "(51.00000,-1.40000),(51.00000,-1.50000)"));
    EXPECT_TRUE(c.result);
    EXPECT_TRUE(c.host.messages.empty());
    // Finishing steps.
    EXPECT_EQ(c.state.currentFile, c.out().string());
    EXPECT_EQ(c.shape.view.viewSet, 1);
    EXPECT_FALSE(c.host.barVisible);
    EXPECT_FALSE(c.host.activityVisible);
    EXPECT_EQ(c.host.activityCaption, "Creating mp");
    // f.type was never set, so 5 is the type ShpFile writes by default.
    EXPECT_EQ(c.shape.shpHeader.shapeType, 5);
    // Drawn: cleared at steps 4 and 6, one ring filled in the building colour.
    EXPECT_EQ(c.canvas.clears, 2);
    EXPECT_EQ(c.canvas.fills, (std::vector<std::size_t>{4}));
    EXPECT_EQ(c.canvas.colours, (std::vector<Colour>{palette(4)}));
    // The bar: 0, 20 twips of the track, then proportional to filePosition, ending at 100.
    ASSERT_GE(c.host.progress.size(), 5u);
    EXPECT_DOUBLE_EQ(c.host.progress[2], 0);
    EXPECT_DOUBLE_EQ(c.host.progress[3], 100.0 * 20 / 1788);
    // 236 is the file's length: the 100-byte header, the 8-byte record header, and 128 bytes of
    // content for a one-part ring of five points (44 fixed bytes, 4 for the part index, 80 for the
    // points).
    EXPECT_DOUBLE_EQ(c.host.progress.back(), 100.0 * 136 / 236);
}

TEST(ShapefileToPolish, PolylinePartsKeepTheirFirstPoints) {
    Conv c;
    ShpFile f;
    f.type = 3;
    f.addPoly({{{-1, 51}, {-1.1, 51.1}, {-1.2, 51.2}}, {{-2, 52}, {-2.5, 52.5}}});
    // One class only: no road theme (only "building" and "water" count alone).
    const std::string mp = c.run(f, {"Minor Road"});
    EXPECT_EQ(mp, std::string(kHeader) +
                      "[POLYLINE]\r\nType=0x19\r\nLabel=Minor Road\r\nData0="
                      "(51.00000,-1.00000),(51.10000,-1.10000),(51.20000,-1.20000)\r\n"
                      "Data0=(52.00000,-2.00000),(52.50000,-2.50000)\r\n[END]\r\n");
    // Each part opens with one move, and each later point draws one line: parts of 3 and 2 points
    // give 2 moves and 2 + 1 lines.
    EXPECT_EQ(c.canvas.moves, 2);
    EXPECT_EQ(c.canvas.lines, 3);
}

// The Data0 lines a record should give: one per part, the first point of a polygon part left
// out, each pair "(lat,lon)" in the "0.00000" form.
std::string dataLines(const test::Parts& parts, bool polyline) {
    std::string s;
    for (const auto& part : parts) {
        s += "Data0=";
        // For a polygon, j starts at 1 and so skips each part's first point. Pairs are printed
        // latitude first, y before x.
        for (std::size_t j = polyline ? 0 : 1; j < part.size(); ++j) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "(%.5f,%.5f),", part[j].y, part[j].x);
            s += buf;
        }
        // The last pair's trailing comma becomes the carriage return of the line's CRLF.
        s.back() = '\r';
        s += '\n';
    }
    return s;
}

// Runs the multi-part fixtures as polylines (shape type 3) and as areas (type 5), and rebuilds the
// expected text from the same records.
TEST(ShapefileToPolish, EveryPartIsItsOwnDataLine) {
    for (const bool polyline : {false, true}) {
        Conv c;
        const auto records = polyline ? test::multiPartLines() : test::multiPartAreas();
        test::writeMultiPart(c.in("t.shp"), records, polyline ? 3 : 5);
        const std::string mp = c.convert();
        std::string want = kHeader;
        for (const auto& r : records) {
            // An area of several outer rings: one section per outer ring (clockwise), each with
            // the holes that follow it in these records.
            std::vector<test::Parts> sections;
            for (const auto& part : r.parts) {
                // twice is the part's signed area doubled, summed over consecutive points; it is
                // negative for a clockwise part, with x to the east and y to the north.
                double twice = 0;
                for (std::size_t i = 0; i + 1 < part.size(); ++i)
                    twice += part[i].x * part[i + 1].y - part[i + 1].x * part[i].y;
                // The first part always opens a section. After that, a polygon record with more
                // than one outer ring opens a new section at each clockwise part. A polyline
                // record never opens another, so all its parts share one section.
                if (sections.empty() || (!polyline && r.outers > 1 && twice < 0))
                    sections.emplace_back();
                sections.back().push_back(part);
            }
            for (const auto& parts : sections)
                want += std::string(polyline ? "[POLYLINE]" : "[POLYGON]") +
                        "\r\nType=0x19\r\nLabel=" + r.label + "\r\n" + dataLines(parts, polyline) +
                        "[END]\r\n";
        }
        EXPECT_EQ(mp, want);
    }
    // The ring with a hole, written out: two lines in one section.
    Conv c;
    test::writeMultiPart(c.in("t.shp"), test::multiPartAreas(), 5);
    EXPECT_NE(c.convert().find("[POLYGON]\r\nType=0x19\r\nLabel=Wood\r\n"
                               "Data0=(51.40000,-1.50000),(51.40000,-1.30000),(51.20000,-1.30000),"
                               "(51.20000,-1.50000)\r\n"
                               "Data0=(51.25000,-1.35000),(51.35000,-1.35000),(51.35000,-1.45000),"
                               "(51.25000,-1.45000)\r\n[END]\r\n"),
              std::string::npos);
}

// Points become POI sections of type 0x2f00 with their coordinates as they stand in the file: not
// in the five-decimal form, and without the 0.5 and -0.25 from the boxes.
TEST(ShapefileToPolish, PointSectionsIgnoreTheCorrectionBoxes) {
    Conv c;
    c.corr = {"0.5", "-0.25"};
    ShpFile f;
    f.type = 1;
    f.addPoint(-0.25, 51.5);
    const std::string mp = c.run(f, {"Spot"});
    std::string poi;
    // Each point is written three times, one section per level, Data2 first and Data0 last.
    for (const char* level : {"Data2", "Data1", "Data0"})
        poi += std::string("[POI]\r\nType=0x2f00\r\n") + level + "=(51.5,-0.25)\r\n[END]\r\n";
    EXPECT_EQ(mp, kHeader + poi);
    EXPECT_EQ(c.canvas.pixels, 5); // a small cross
}

TEST(ShapefileToPolish, CorrectionBoxesAreAddedToPolylinePoints) {
    struct Case {
        Correction corr;
        const char* pair;
    } cases[] = {
        {{"0.0002", "0"}, "(51.12366,-1.50000)"},
        {{"", ""}, "(51.12346,-1.50000)"},
        {{".0002abc", "x"}, "(51.12366,-1.50000)"},
        {{"-0.0014", "0.00037"}, "(51.12206,-1.49963)"},
    };
    // Each case adds the boxes first and then rounds to five decimals. 51.123456 + 0.0002 =
    // 51.123656 is written as 51.12366. Empty boxes add nothing. ".0002abc" counts as 0.0002, and
    // "x" adds nothing. -0.0014 and 0.00037 give 51.122056 and -1.49963.
    for (const auto& cs : cases) {
        Conv c;
        c.corr = cs.corr;
        ShpFile f;
        f.type = 3;
        f.addPoly({{{-1.5, 51.123456}}});
        const std::string mp = c.run(f, {"Track"});
        EXPECT_NE(mp.find(std::string("Data0=") + cs.pair + "\r\n"), std::string::npos)
            << cs.corr.lat << " / " << cs.corr.lon << "\n"
            << mp;
    }
    Correction corr{"0.0002", "0"};
    // The text helpers add without rounding, and a box of "0" gives back the longitude text as it
    // was passed in.
    EXPECT_EQ(latPlusCorrection("51.123456", corr), "51.123656");
    EXPECT_EQ(lonPlusCorrection("-1.5", corr), "-1.5");
}

// The theme depends on the whole set of classes. A lone "Building" or "Water" sets one, a lone
// "Woodland" or "Roads" does not, and two road classes give type 5 to both.
TEST(ShapefileToPolish, ThemesFromTheClasses) {
    struct Case {
        Strings classes; // one record per class
        Strings types;   // type written for each record
    } cases[] = {
        {{"Building"}, {"13"}},
        {{"building", "building"}, {"13", "13"}},
        {{"Water"}, {"18"}},
        {{"Woodland", "Water", "Heath"}, {"15", "3c", "19"}},
        {{"woodland", "Water"}, {"19", "3c"}}, // "oodl" matches; "woodland" is not "Woodland"
        {{"Woodland"}, {"19"}},                // one class, neither building nor water
        {{"Roads"}, {"19"}},
        {{"A Road", "Minor road"}, {"5", "5"}},
        {{"Foo", "Bar"}, {"19", "19"}},
    };
    for (const auto& cs : cases) {
        Conv c;
        ShpFile f;
        // Each record's ring lies 0.2 further east than the one before, so the expected pairs are
        // rebuilt from that x with fixed5.
        for (std::size_t i = 0; i < cs.classes.size(); ++i)
            f.addPoly({test::ring(-1.5 + 0.2 * static_cast<double>(i), 51)});
        const std::string mp = c.run(f, cs.classes);
        std::string expected = kHeader;
        for (std::size_t i = 0; i < cs.classes.size(); ++i) {
            const double x = -1.5 + 0.2 * static_cast<double>(i);
            expected += polygonSection(cs.types[i], cs.classes[i],
                                       "(51.10000," + fixed5(x) + "),(51.10000," + fixed5(x + 0.1) +
                                           "),(51.00000," + fixed5(x + 0.1) + "),(51.00000," +
                                           fixed5(x) + ")");
        }
        EXPECT_EQ(mp, expected) << cs.classes[0];
    }
}

TEST(ShapefileToPolish, WoodlandColoursAndRecordsBeyondTheTable) {
    Conv c;
    ShpFile f;
    for (int i = 0; i < 5; ++i)
        f.addPoly({test::ring(i, 51)});
    c.run(f, {"Woodland", "Water", "Scrub"});
    // The theme covers entries 0 to recordCount (4), one past the last table row; the fifth record
    // has no entry at all.
    EXPECT_EQ(c.canvas.colours,
              (std::vector<Colour>{palette(2), palette(9), palette(6), palette(6), 0}));
    // setTypeTables's tables of the same theme: the entries the conversion took.
    setTypeTables(c.shape, kWoodland);
    // Records take entries from 1 onward: record n (counting from 1) takes entry n. Records 1 to 3
    // get 15, 3c and 19. Record 4, past the table, gets entry 4. Record 5 falls past the end,
    // where its colour is 0 and its type is still 19.
    EXPECT_EQ(c.shape.typeCodes, (Strings{"19", "15", "3c", "19", "19"}));
    EXPECT_EQ(c.shape.typeColours,
              (std::vector<Colour>{palette(6), palette(2), palette(9), palette(6), palette(6)}));
    // Records without a table row: "19", an empty label.
    const std::string mp = test::readBytes(c.out());
    std::vector<std::string> types;
    // Collects the text between each "Type=0x" (7 characters) and the next carriage return, in
    // file order.
    for (std::size_t at = mp.find("Type=0x"); at != std::string::npos;
         at = mp.find("Type=0x", at + 1))
        types.push_back(mp.substr(at + 7, mp.find('\r', at) - at - 7));
    EXPECT_EQ(types, (Strings{"15", "3c", "19", "19", "19"}));
    EXPECT_NE(mp.find("Type=0x19\r\nLabel=\r\nData0=(51.10000,3.00000)"), std::string::npos);
    EXPECT_NE(mp.find("Type=0x19\r\nLabel=\r\nData0=(51.10000,4.00000)"), std::string::npos);
}

// c.shape is shared by both runs, so this checks that a file with no theme does not keep the
// building type chosen for the earlier file.
TEST(ShapefileToPolish, FileWithoutThemeGets19WhateverWasConvertedBefore) {
    Conv c;
    ShpFile f;
    f.addPoly({test::ring(-1.5, 51)});
    c.run(f, {"Building"}, "first");
    EXPECT_NE(test::readBytes(c.out("first")).find("Type=0x13"), std::string::npos);
    const std::string mp = c.run(f, {"Woodland"}, "second");
    EXPECT_NE(mp.find("Type=0x19\r\nLabel=Woodland"), std::string::npos) << mp;
    EXPECT_EQ(mp.find("Type=0x13"), std::string::npos);
    // The last fill is the Woodland ring, which has no theme, and it is drawn in colour 0.
    EXPECT_EQ(c.canvas.colours.back(), 0u);
}

// The last argument of writeDbf declares the table UTF-8. Classes are read as UTF-8, and each
// label is written in 1252, with one question mark for each character that 1252 lacks.
TEST(ShapefileToPolish, LabelsAreWrittenInWindows1252) {
    Conv c;
    ShpFile f;
    f.addPoly({test::ring(0, 51)});
    f.addPoly({test::ring(1, 51)});
    test::writeBytes(c.in("t.shp"), f.bytes());
    test::writeDbf(c.in("t.dbf"), {{"ID", 4}, {"CLASS", 30}},
                   {{"1", "Llyn Br\xC3\xA2n"}, {"2", "\xD0\x94\xD0\xBE\xD0\xBC \xE2\x82\xAC"}},
                   "UTF-8");
    const std::string mp = c.convert();
    EXPECT_NE(mp.find("Label=Llyn Br\xE2n\r\n"), std::string::npos);
    EXPECT_NE(mp.find("Label=??? \x80\r\n"), std::string::npos);
    EXPECT_EQ(c.shape.classes[0], "Llyn Br\xC3\xA2n"); // UTF-8 for the window
}

// The null record still takes the first row, so B and C stay with their own records. The record
// whose parts are single points still writes a section, and its only Data0 line is empty.
TEST(ShapefileToPolish, NullRecordsAndPointlessPartsWriteNoPairs) {
    Conv c;
    ShpFile f;
    f.addNull();
    f.addPoly({{{1, 51}}, {{2, 52}}}); // parts of one point each
    f.addPoly({test::ring(0, 50)});
    const std::string mp = c.run(f, {"A", "B", "C"});
    EXPECT_EQ(mp, kHeader + polygonSection("19", "B", "") +
                      polygonSection("19", "C",
                                     "(50.10000,0.00000),(50.10000,0.10000),(50.00000,0.10000),"
                                     "(50.00000,0.00000)"));
}

// With shape type 0 the header is written and the call returns true, but the view is reset and the
// finishing steps do not run.
TEST(ShapefileToPolish, ShapeTypeZeroWritesTheHeaderOnly) {
    Conv c;
    ShpFile f;
    f.type = 0;
    f.addNull();
    c.shape.view.viewSet = 1;
    const std::string mp = c.run(f, {"A"});
    EXPECT_EQ(mp, kHeader);
    EXPECT_TRUE(c.result);
    EXPECT_EQ(c.shape.view.viewSet, 0);
    EXPECT_EQ(c.state.currentFile, c.in("t.shp").string()); // unchanged
    EXPECT_TRUE(c.host.activityVisible);                    // left as it was
}

// A ring at the origin: the first section must start right after the header bytes.
TEST(ShapefileToPolish, OneRecordFile) {
    Conv c;
    ShpFile f;
    f.addPoly({test::ring(0, 0)});
    const std::string mp = c.run(f, {"Building"});
    EXPECT_EQ(mp.substr(0, std::string(kHeader).size()), kHeader);
    EXPECT_EQ(mp.substr(std::string(kHeader).size(), 11), "[POLYGON]\r\n");
}

// Malformed files: the message names the file and the record; the finishing steps run and the
// output keeps the header and the whole records before the fault.
TEST(ShapefileToPolish, MalformedFilesKeepTheHeaderAndWholeRecordsBefore) {
    // Each case starts from two good rings plus a third record that is cut short or damaged. The
    // expected map always stops after the second record's section.
    ShpFile good;
    good.addPoly({test::ring(0, 50)});
    good.addPoly({test::ring(1, 50)});
    const std::string first = polygonSection("19", "A",
                                             "(50.10000,0.00000),(50.10000,0.10000),"
                                             "(50.00000,0.10000),(50.00000,0.00000)");
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    };
    // edit copies the good file, adds the third ring, applies fn and returns the bytes, so only
    // record 3 is ever broken.
    auto edit = [&](auto fn) {
        ShpFile f = good;
        f.addPoly({test::ring(2, 50)});
        fn(f);
        return f.bytes();
    };
    // Cutting 30 bytes off the end of the untouched file leaves record 3 short of its 128 content
    // bytes.
    const std::string whole = edit([](ShpFile&) {});
    // In a record's content, bytes 36 to 39 hold NumParts, after the 4-byte type and the 32-byte
    // box, so four 0xFF bytes read as -1. Byte 44 is the low byte of the first part index, after
    // NumParts and NumPoints. contentWords counts 16-bit words, so 70000 means 140000 bytes.
    std::vector<Case> cases = {
        {"truncated record", whole.substr(0, whole.size() - 30),
         "record 3: the content (128 bytes) runs past the end of the file"},
        {"negative NumParts",
         edit([](ShpFile& f) { f.records[2].replace(36, 4, std::string(4, '\xFF')); }),
         "record 3: negative number of parts"},
        {"part index beyond NumPoints", edit([](ShpFile& f) { f.records[2][44] = 9; }),
         "record 3: part 1 starts at point index 9, outside the 5 points"},
        {"content length past EOF", edit([](ShpFile& f) { f.contentWords[2] = 70000; }),
         "record 3: the content (140000 bytes) runs past the end of the file"},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.name);
        Conv c;
        test::writeBytes(c.in("t.shp"), cs.bytes);
        test::writeClassTable(c.in("t.dbf"), {"A", "B", "C"});
        const std::string mp = c.convert();
        EXPECT_FALSE(c.result);
        ASSERT_EQ(c.host.messages.size(), 1u);
        EXPECT_NE(c.host.messages[0].find(c.in("t.shp").string() + ": " + cs.says),
                  std::string::npos)
            << c.host.messages[0];
        // Whatever broke the third record, the first two come out whole, with their labels, in
        // order.
        EXPECT_EQ(mp, kHeader + first +
                          polygonSection("19", "B",
                                         "(50.10000,1.00000),(50.10000,1.10000),"
                                         "(50.00000,1.10000),(50.00000,1.00000)"));
        EXPECT_EQ(c.state.currentFile, c.out().string());
        EXPECT_EQ(c.shape.view.viewSet, 1);
        EXPECT_FALSE(c.host.barVisible);
    }
}

// The second argument of addPoly writes the record as type 5 while the file header names another
// type. The header type is the one reported, and no record is written.
TEST(ShapefileToPolish, UnknownShapeTypesStopAtTheFirstRecord) {
    for (int type : {7, 2, 4, -1}) {
        Conv c;
        ShpFile f;
        f.type = type;
        f.addPoly({test::ring(0, 50)}, 5);
        const std::string mp = c.run(f, {"A"});
        EXPECT_FALSE(c.result);
        ASSERT_EQ(c.host.messages.size(), 1u) << type;
        EXPECT_NE(c.host.messages[0].find("t.shp: record 1: shape type " + std::to_string(type)),
                  std::string::npos)
            << c.host.messages[0];
        EXPECT_EQ(mp, kHeader);
    }
}

TEST(ShapefileToPolish, TruncatedHeaderWritesNothing) {
    Conv c;
    // With 99 of the 100 header bytes, the old output is left untouched, yet currentFile still
    // changes.
    test::writeBytes(c.in("t.shp"), ShpFile().bytes().substr(0, 99));
    test::writeClassTable(c.in("t.dbf"), {"A"});
    test::writeBytes(c.out(), "old");
    c.convert();
    EXPECT_FALSE(c.result);
    ASSERT_EQ(c.host.messages.size(), 1u);
    EXPECT_NE(c.host.messages[0].find("t.shp: the header is cut short (99 of 100 bytes)"),
              std::string::npos);
    EXPECT_EQ(test::readBytes(c.out()), "old");
    EXPECT_EQ(c.state.currentFile, c.out().string()); // the finishing steps ran
}

// The same valid bytes under the upper-case name t.SHP are refused with a single message; the
// table is read first, and no output file is made.
TEST(ShapefileToPolish, NotAValidShp) {
    Conv c;
    ShpFile f;
    f.addPoly({test::ring(0, 50)});
    test::writeBytes(c.in("t.SHP"), f.bytes());
    test::writeClassTable(c.in("t.dbf"), {"Water", "Road"});
    c.state.currentFile = c.in("t.SHP").string();
    EXPECT_FALSE(shapefileToPolish(c.state, c.shape, c.host, c.canvas, c.corr, c.dir / "out"));
    EXPECT_EQ(c.host.messages, (Strings{"Not a valid shp"}));
    EXPECT_EQ(c.shape.classes, (Strings{"Water", "Road"})); // the table was read
    EXPECT_FALSE(std::filesystem::exists(c.out()));
}

// Without a .dbf the conversion still succeeds with one message, writing type 19 and empty labels.
TEST(ShapefileToPolish, MissingTableStillConverts) {
    Conv c;
    ShpFile f;
    f.addPoly({test::ring(0, 50)});
    test::writeBytes(c.in("t.shp"), f.bytes());
    const std::string mp = c.convert();
    EXPECT_TRUE(c.result);
    EXPECT_EQ(c.host.messages.size(), 1u);
    EXPECT_NE(mp.find("Type=0x19\r\nLabel=\r\n"), std::string::npos);
}

// The output is named from the base name alone, so other/t.shp replaces out/t.mp from the first
// run, and Water alone gives type 18.
TEST(ShapefileToPolish, SameBaseNameFromAnotherFolderReplacesTheOutput) {
    Conv c;
    ShpFile a;
    a.addPoly({test::ring(0, 50)});
    a.addPoly({test::ring(1, 50)});
    c.run(a, {"Building", "Building"});
    std::filesystem::create_directories(c.dir / "in" / "other");
    ShpFile b;
    b.addPoly({test::ring(5, 50)});
    test::writeBytes(c.in("other/t.shp"), b.bytes());
    test::writeClassTable(c.in("other/t.dbf"), {"Water"});
    const std::string mp = c.convert("other/t");
    EXPECT_EQ(test::readBytes(c.out()), kHeader + polygonSection("18", "Water",
                                                                 "(50.10000,5.00000),(50.10000,"
                                                                 "5.10000),(50.00000,5.10000),"
                                                                 "(50.00000,5.00000)"));
    (void)mp;
}

// A folder in the map's place is reported by its path. The file inside it stays, and nothing else
// is created in out.
TEST(ShapefileToPolish, FolderWhereTheMapGoesIsReportedAndKept) {
    Conv c;
    std::filesystem::create_directories(c.out()); // a folder where the map file goes
    test::writeBytes(c.out() / "x", "keeps the folder full");
    ShpFile f;
    f.addPoly({test::ring(0, 50)});
    test::writeBytes(c.in("t.shp"), f.bytes());
    test::writeClassTable(c.in("t.dbf"), {"A"});
    c.state.currentFile = c.in("t.shp").string();
    c.result = shapefileToPolish(c.state, c.shape, c.host, c.canvas, c.corr, c.dir / "out");
    EXPECT_FALSE(c.result);
    ASSERT_EQ(c.host.messages.size(), 1u);
    EXPECT_NE(c.host.messages[0].find(c.out().string() + ": this is a folder, not a file"),
              std::string::npos)
        << c.host.messages[0];
    EXPECT_EQ(test::readBytes(c.out() / "x"), "keeps the folder full");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(c.dir / "out"), {}), 1);
}

// A write that fails half way (here: the file size limit) keeps the old map whole, leaves no
// temporary file, and is reported once.
TEST(ShapefileToPolish, FailedWriteKeepsTheOldMap) {
    // One hundred building rings make a map of more than 12000 bytes, so the 10000-byte limit set
    // below stops the write part way through.
    Conv c;
    ShpFile f;
    for (int i = 0; i < 100; ++i)
        f.addPoly({test::ring(0.01 * i, 50)});
    std::vector<std::string> classes(100, "Building");
    test::writeBytes(c.in("t.shp"), f.bytes());
    test::writeClassTable(c.in("t.dbf"), classes);

    // The whole map, written without a limit.
    const std::string whole = c.convert();
    ASSERT_TRUE(c.result);
    ASSERT_GT(whole.size(), 12000u);

    test::writeBytes(c.out(), "the old map");
    c.host.messages.clear();
    // SIGXFSZ is ignored so that a write past the limit fails with an error instead of ending the
    // test process. The limit and the handler are both restored before the checks, so a failing
    // check cannot leave them in place.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 10000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    c.state.currentFile = c.in("t.shp").string();
    c.result = shapefileToPolish(c.state, c.shape, c.host, c.canvas, c.corr, c.dir / "out");
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(c.result);
    ASSERT_EQ(c.host.messages.size(), 1u);
    EXPECT_NE(c.host.messages[0].find(c.out().string()), std::string::npos) << c.host.messages[0];
    EXPECT_NE(c.host.messages[0].find("The old map (if any) was not changed."), std::string::npos)
        << c.host.messages[0];
    EXPECT_EQ(test::readBytes(c.out()), "the old map");
    // A single entry means out holds only t.mp, so no temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(c.dir / "out"), {}), 1);
}

} // namespace
} // namespace gw
