#include "preview/plotmp.h"

#include "common/garmincolours.h"

#include "common/fakehost.h"
#include "common/tempdir.h"
#include "common/testcanvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace gw {
namespace {

using test::FakeHost;
using test::kWhite;
using test::TempDir;
using test::TestCanvas;
using Op = TestCanvas::Op;

const std::string kHeader = "[IMG ID]\r\nID=1\r\nName=test\r\n[END-IMG ID]\r\n\r\n";

std::string section(const std::string& tag, const std::string& label, const std::string& data) {
    return "[" + tag + "]\r\nType=0x5\r\nLabel=" + label + "\r\nData0=" + data +
           "\r\n[END]\r\n\r\n";
}
std::string line(const std::string& label, const std::string& data) {
    return section("POLYLINE", label, data);
}

// A 240 x 200 pixel box is 3600 x 3000 twips: left 72, width 3456, bottom 2940, height 2880.
constexpr int kW = 240;
constexpr int kH = 200;

Pixel at(const TestCanvas::Call& c) {
    return {c.x, c.y};
}

// ---- the pieces ----

TEST(PlotPieces, ViewFromTheOuterSizeInTwips) {
    PlotView v = plotView(kW * 15, kH * 15);
    EXPECT_EQ(v.left, 72);
    EXPECT_EQ(v.width, 3456);
    EXPECT_EQ(v.bottom, 2940);
    EXPECT_EQ(v.height, 2880);
    const std::pair<long, int> px[] = {{0, 0}, {14, 0}, {15, 1}, {3528, 235}, {-1, -1}};
    for (auto [t, want] : px)
        EXPECT_EQ(twipsToPixel(t), want) << t;
}

TEST(PlotPieces, StepThinsToAboutFourThousandSections) {
    const std::pair<std::size_t, int> cases[] = {{6000, 2},  {2000, 1},  {0, 1},        {1, 1},
                                                 {10000, 2}, {14000, 4}, {1000000, 250}};
    for (auto [n, want] : cases)
        EXPECT_EQ(plotStep(n, 4000), want) << n;
}

TEST(PlotPieces, FirstColourAndStep) {
    struct Case {
        const char* text;
        Colour colour;
        int step; // for 6000 sections
    } cases[] = {
        {"Type=0x5\r\nLabel=Lane", rgb(239, 215, 144), 2},
        {"Label=WATER", rgb(0, 0, 255), 2},
        {"Label=Road", rgb(128, 0, 0), 2},
        {"Label=Building by the water", rgb(139, 115, 44), 2},
        {"Label=Road through the Wood", rgb(0, 141, 73), 4},
        {"Label=Custom", rgb(128, 128, 128), 4},
    };
    for (const Case& c : cases) {
        PlotStart s = firstColour(c.text, 6000);
        EXPECT_EQ(s.colour, c.colour) << c.text;
        EXPECT_EQ(s.step, c.step) << c.text;
    }
}

// ---- the whole preview ----

struct Preview {
    FakeHost host;
    TestCanvas canvas{kW, kH};
    void plot(const std::string& text) { plotText(host, canvas, text, "map.mp"); }
};

TEST(PlotPolishFile, NoSectionsGivesTheMessageAndAClearedPreview) {
    for (std::string text : {std::string(), kHeader, kHeader + "[POI]\r\nData0=(1,2)\r\n[END]"}) {
        Preview r;
        r.canvas.setPixel(1, 1, rgb(0, 0, 0));
        r.plot(text);
        ASSERT_EQ(r.host.messages.size(), 1u);
        EXPECT_EQ(r.host.messages[0], "This file does not contain roads, rivers or areas.");
        EXPECT_EQ(r.canvas.countNot(kWhite), 0);
        EXPECT_FALSE(r.host.busy);
        EXPECT_FALSE(r.host.barVisible);
    }
}

TEST(PlotPolishFile, EverySectionIsDrawnTheLastToo) {
    Preview one;
    one.plot(kHeader + line("Road", "(51,-2),(52,-1)"));
    auto moves = one.canvas.callsOf(Op::MoveTo);
    auto lines = one.canvas.callsOf(Op::LineTo);
    ASSERT_EQ(moves.size(), 1u);
    ASSERT_EQ(lines.size(), 1u);
    // Stretched to the measured box: (lat 51, lon -2) at the bottom left, (52, -1) top right.
    EXPECT_EQ(at(moves[0]), (Pixel{4, 196}));
    EXPECT_EQ(at(lines[0]), (Pixel{235, 4}));
    EXPECT_EQ(one.canvas.at(235, 4), rgb(255, 0, 0)); // a line of type 0x5
    EXPECT_TRUE(one.host.messages.empty());
    EXPECT_FALSE(one.host.busy);
    EXPECT_FALSE(one.host.barVisible);

    Preview two;
    two.plot(kHeader + line("Road", "(51,-2),(52,-1)") + line("Road", "(60,5),(61,6)"));
    EXPECT_EQ(two.canvas.callsOf(Op::MoveTo).size(), 2u);
    EXPECT_EQ(two.canvas.callsOf(Op::LineTo).size(), 2u);
}

TEST(PlotPolishFile, EveryStepThSectionIsMeasuredAndDrawn) {
    // Odd sections lie in a small box; even ones far away. With 6000 sections the step is 2,
    // so only the odd ones 1 .. 5999 count: all drawn, none off the box.
    std::string text = kHeader;
    for (int i = 1; i <= 6000; ++i)
        text += i % 2 ? line("Lane", "(51,-2),(52,-1)") : line("Lane", "(80,40),(81,41)");
    Preview r;
    r.canvas.calls.reserve(7000);
    r.plot(text);
    auto moves = r.canvas.callsOf(Op::MoveTo);
    auto lines = r.canvas.callsOf(Op::LineTo);
    EXPECT_EQ(moves.size(), 3000u);
    ASSERT_EQ(lines.size(), 3000u);
    for (std::size_t k = 0; k < moves.size(); ++k) {
        ASSERT_EQ(at(moves[k]), (Pixel{4, 196}));
        ASSERT_EQ(at(lines[k]), (Pixel{235, 4}));
    }
    EXPECT_EQ(r.host.yields,
              1 + 3000 + 150); // reportProgress(10), each section, each progress step
    ASSERT_FALSE(r.host.progress.empty());
    EXPECT_EQ(r.host.progress.front(), 10);
    EXPECT_NEAR(r.host.progress.back(), 20 + 5999.0 / 6000 * 80, 1e-9);

    std::string small = kHeader;
    for (int i = 1; i <= 2000; ++i)
        small += line("Lane", "(51,-2),(52,-1)");
    Preview s;
    s.plot(small);
    EXPECT_EQ(s.canvas.callsOf(Op::MoveTo).size(), 2000u);
}

TEST(PlotPolishFile, ProgressOnEveryTwentiethSection) {
    std::string text = kHeader;
    for (int i = 1; i <= 101; ++i)
        text += line("Lane", "(51,-2),(52,-1)");
    Preview r;
    r.plot(text);
    std::vector<double> want = {10};
    for (int i = 20; i <= 100; i += 20)
        want.push_back(20 + i / 101.0 * 80);
    ASSERT_EQ(r.host.progress.size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k)
        EXPECT_DOUBLE_EQ(r.host.progress[k], want[k]);
}

std::string typed(const std::string& tag, const std::string& type, const std::string& data) {
    return "[" + tag + "]\r\n" + type + "\r\nLabel=x\r\nData0=" + data + "\r\n[END]\r\n";
}

TEST(PlotPolishFile, EachSectionInTheColourOfItsKindAndGarminType) {
    // A reopened merge: points, lines and areas mixed, each drawn as what it is, in the colour
    // the shared table gives its kind and type (the labels' words play no part).
    const std::string area = "(51,-2),(51,-1.8),(51.2,-1.8),(51.2,-2)";
    std::string text = kHeader + typed("POLYGON", "Type=0x13", area) +
                       typed("POLYLINE", "Type=0x01", "(51.5,-1.5),(52,-1)") +
                       typed("POI", "Type=0x2f01", "(51.5,-1.2)") +
                       typed("POLYLINE", "type=0X1F", "(51,-1),(51.1,-1.2)") +
                       typed("POLYLINE", "Label=Wood road", "(51.9,-2),(52,-1.9)") +
                       typed("POLYGON", "Type=0x50", "(51.8,-2),(51.8,-1.9),(51.9,-1.9)");
    Preview r;
    r.plot(text);
    auto fills = r.canvas.callsOf(Op::Fill);
    auto lines = r.canvas.callsOf(Op::LineTo);
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0].colour, garminColour(GarminKind::Area, 0x13));
    EXPECT_EQ(fills[1].colour, garminColour(GarminKind::Area, 0x50));
    ASSERT_EQ(lines.size(), 4u + 1u + 1u + 1u + 3u); // area rings closed
    EXPECT_EQ(lines[0].colour, garminColour(GarminKind::Area, 0x13));
    EXPECT_EQ(lines[4].colour, garminColour(GarminKind::Line, 0x01));
    EXPECT_EQ(lines[5].colour, garminColour(GarminKind::Line, 0x1f));
    EXPECT_EQ(lines[6].colour, garminColour(GarminKind::Line, -1));
    EXPECT_EQ(r.canvas.at(20, 190), garminColour(GarminKind::Area, 0x13)); // filled
    // The point: a cross of five pixels, in the middle of the box at (51.5, -1.2).
    const auto px = r.canvas.callsOf(Op::SetPixel);
    ASSERT_EQ(px.size(), 5u);
    EXPECT_EQ(px[1].colour, garminColour(GarminKind::Point, 0x2f01));
    EXPECT_EQ(r.canvas.at(px[1].x, px[1].y), garminColour(GarminKind::Point, 0x2f01));
}

TEST(PlotPolishFile, TheTypeIsReadFromTheLinesBeforeTheFirstDataLine) {
    // The section's own lines up to its first "DataN=" line count, whatever a label holds; a
    // "Type=" after the first Data line does not.
    struct Case {
        const char* lines;
        long type;
    } cases[] = {
        {"Type=0x01", 0x01},
        {"Label=Data Centre Road\r\nType=0x01", 0x01},
        {"Label=x\r\nDataset=1\r\nType=0x01", 0x01},
        {"Label=x", -1},
    };
    for (const Case& c : cases) {
        Preview r;
        r.plot(kHeader + typed("POLYLINE", c.lines, "(51,-2),(52,-1)\r\nType=0x16"));
        const auto lines = r.canvas.callsOf(Op::LineTo);
        ASSERT_EQ(lines.size(), 1u) << c.lines;
        EXPECT_EQ(lines[0].colour, garminColour(GarminKind::Line, c.type)) << c.lines;
    }
}

TEST(PlotPolishFile, AFileOfPointsOnlyHasNoSectionsToDraw) {
    Preview r;
    r.plot(kHeader + typed("POI", "Type=0x2f01", "(51.5,-1.2)"));
    ASSERT_EQ(r.host.messages.size(), 1u);
    EXPECT_EQ(r.host.messages[0], kNoSectionsMessage);
}

TEST(PlotPolishFile, EveryDataLineIsItsOwnLine) {
    // A two-part road: two lines, no segment between the end of one and the start of the next.
    Preview r;
    r.plot(kHeader + line("Road", "(51,-2),(51,-1)\r\nData0=(52,-1),(52,-2)"));
    auto moves = r.canvas.callsOf(Op::MoveTo);
    auto lines = r.canvas.callsOf(Op::LineTo);
    ASSERT_EQ(moves.size(), 2u);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(at(moves[1]), (Pixel{235, 4}));
    EXPECT_EQ(r.canvas.at(235, 100), kWhite); // the right edge, where a join would run
    EXPECT_TRUE(r.canvas.callsOf(Op::Fill).empty());
}

TEST(PlotPolishFile, AreaRingsAreFilledTogetherSoHolesStayWhite) {
    // Section 1: a ring with a hole, and an island inside the hole.
    const std::string outer = "(51,-2),(51,-1),(52,-1),(52,-2)";
    const std::string hole = "(51.2,-1.8),(51.2,-1.2),(51.8,-1.2),(51.8,-1.8)";
    const std::string island = "(51.4,-1.6),(51.4,-1.4),(51.6,-1.4),(51.6,-1.6)";
    Preview r;
    r.plot(kHeader +
           section("POLYGON", "Building", outer + "\r\nData0=" + hole + "\r\nData0=" + island));
    const Colour brown = garminColour(GarminKind::Area, 0x5);
    ASSERT_EQ(r.canvas.callsOf(Op::Fill).size(), 1u);
    EXPECT_EQ(r.canvas.callsOf(Op::MoveTo).size(), 3u);
    EXPECT_EQ(r.canvas.callsOf(Op::LineTo).size(), 12u); // every ring closed
    EXPECT_EQ(r.canvas.at(4, 100), brown);               // the closing edge of the outer ring
    EXPECT_EQ(r.canvas.at(30, 100), brown);              // between the outer ring and the hole
    EXPECT_EQ(r.canvas.at(70, 100), kWhite);             // inside the hole
    EXPECT_EQ(r.canvas.at(120, 100), brown);             // the island
    EXPECT_EQ(r.canvas.at(120, 180), brown);
}

TEST(PlotPolishFile, FourHundredSmallAreasEachLeaveAMarkFittedAndZoomed) {
    // A 20 x 20 grid of areas a hundredth of a pixel across, 12 pixels apart.
    std::string text = kHeader;
    std::vector<std::pair<double, double>> corners; // lat, lon of each area
    for (int r = 0; r < 20; ++r)
        for (int c = 0; c < 20; ++c) {
            const double lat = 51 + r * 0.05;
            const double lon = -2 + c * 0.05;
            corners.emplace_back(lat, lon);
            const auto pair = [](double a, double b) {
                return "(" + std::to_string(a) + "," + std::to_string(b) + ")";
            };
            text += section("POLYGON", "a",
                            pair(lat, lon) + "," + pair(lat, lon + 1e-4) + "," +
                                pair(lat + 1e-4, lon + 1e-4) + "," + pair(lat + 1e-4, lon));
        }
    FakeHost host;
    TestCanvas fitted(kW, kH, false);
    PolishFit fit;
    plotText(host, fitted, text, "map.mp", nullptr, &fit);
    EXPECT_EQ(fitted.marks(), 400);

    // One notch in at the middle: every area still inside the box leaves its own mark.
    MapView view = fit.zoomStartView(kW, kH);
    view.zoomAt(kW / 2.0, kH / 2.0, 1.25);
    long inside = 0;
    for (auto [lat, lon] : corners) {
        const Pixel p = view.toPixel(lon, lat);
        inside += p.x >= 0 && p.y >= 0 && p.x < kW && p.y < kH;
    }
    TestCanvas zoomed(kW, kH, false);
    plotText(host, zoomed, text, "map.mp", &view);
    EXPECT_GT(inside, 200);
    EXPECT_EQ(zoomed.marks(), inside);
}

TEST(PlotPolishFile, ZoomingStartsFromTheStretchedViewItself) {
    // The first zoom keeps the map's proportions: the view zooming starts from puts every point
    // where the stretched view drew it (within the view's rounding to twips).
    Preview r;
    PolishFit fit;
    plotText(r.host, r.canvas, kHeader + line("x", "(51,-2),(51.3,-1.1),(52,-1)"), "map.mp",
             nullptr, &fit);
    const MapView v = fit.zoomStartView(kW, kH);
    const auto moves = r.canvas.callsOf(Op::MoveTo);
    const auto lines = r.canvas.callsOf(Op::LineTo);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_LE(std::abs(v.column(-2) - at(moves[0]).x), 1.0);
    EXPECT_LE(std::abs(v.row(51) - at(moves[0]).y), 1.0);
    EXPECT_LE(std::abs(v.column(-1.1) - at(lines[0]).x), 1.0);
    EXPECT_LE(std::abs(v.row(51.3) - at(lines[0]).y), 1.0);
    EXPECT_LE(std::abs(v.column(-1) - at(lines[1]).x), 1.0);
    EXPECT_LE(std::abs(v.row(52) - at(lines[1]).y), 1.0);
    // A line along one parallel has no extent across it: the true-shape fit is the start.
    Preview flat;
    plotText(flat.host, flat.canvas, kHeader + line("x", "(51.5,-2),(51.5,-1)"), "map.mp", nullptr,
             &fit);
    const MapView f = fit.zoomStartView(kW, kH);
    EXPECT_NEAR(f.coslat, MapView::coslatAt(51.5), 1e-9);
}

TEST(PlotPolishFile, ZeroSpanCentresThePoints) {
    Preview flat;
    flat.plot(kHeader + line("x", "(51.5,-2),(51.5,-1)") + line("x", "(51.5,-1.5)"));
    auto lines = flat.canvas.callsOf(Op::LineTo);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(flat.canvas.callsOf(Op::MoveTo)[0].y, 100); // 2940 - 1440 twips
    EXPECT_EQ(lines[0].y, 100);
    EXPECT_EQ(lines[0].x, 235);
    EXPECT_TRUE(flat.host.messages.empty());

    Preview point;
    point.plot(kHeader + line("x", "(51.5,-2)"));
    auto moves = point.canvas.callsOf(Op::MoveTo);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(at(moves[0]), (Pixel{120, 100}));
    EXPECT_TRUE(point.host.messages.empty());
}

TEST(PlotPolishFile, MalformedPointsGiveOneMessageAndOneCount) {
    Preview r;
    r.plot(kHeader + line("x", "(51,-2),(abc,1),(52,-1)") + line("x", "(51.5,x),(51.5)") +
           line("x", "(51.5,-1.5)"));
    ASSERT_EQ(r.host.messages.size(), 1u);
    EXPECT_NE(r.host.messages[0].find("map.mp"), std::string::npos);
    EXPECT_NE(r.host.messages[0].find("section 1"), std::string::npos);
    EXPECT_NE(r.host.messages[0].find("\"abc,1\""), std::string::npos);
    ASSERT_EQ(r.host.statuses.size(), 1u);
    EXPECT_NE(r.host.statuses[0].find("2 more points"), std::string::npos);
    // The readable points are still drawn; a bad one is skipped.
    auto lines = r.canvas.callsOf(Op::LineTo);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(at(lines[0]), (Pixel{235, 4}));
    EXPECT_EQ(r.canvas.callsOf(Op::MoveTo).size(), 2u);
}

TEST(PlotPolishFile, StopLeavesThePartDrawnSoFar) {
    TempDir dir;
    std::string text = kHeader;
    for (int i = 1; i <= 50; ++i)
        text += line("Road", "(51,-2),(52,-1)");
    test::writeBytes(dir / "roads.mp", text);

    FakeHost host;
    host.stop = true; // a STOP pressed before the preview has no effect on it
    // Yields: 1 reading the file, 1 in reportProgress(10), then one after each drawn section.
    host.stopAfterYields = 2 + 5;
    TestCanvas canvas(kW, kH);
    plotPolishFile(host, canvas, dir / "roads.mp");
    EXPECT_EQ(canvas.callsOf(Op::LineTo).size(), 5u);
    EXPECT_GT(canvas.countNot(kWhite), 0);
    EXPECT_FALSE(host.barVisible);
    EXPECT_FALSE(host.busy);
    EXPECT_TRUE(host.messages.empty());
}

TEST(PlotPolishFile, MissingFileIsAnEmptyText) {
    FakeHost host;
    host.stop = true;
    TestCanvas canvas(kW, kH);
    plotPolishFile(host, canvas, "/nonexistent-dir/none.mp");
    EXPECT_FALSE(host.stop);
    EXPECT_EQ(host.yields, 0);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], kNoSectionsMessage);
}

TEST(LoadTextWithHost, ReadsWholeClearsStopAndYieldsOnce) {
    TempDir dir;
    test::writeBytes(dir / "a.mp", "x\r\ny");
    FakeHost host;
    host.stop = true;
    EXPECT_EQ(loadText(host, dir / "a.mp").view(), "x\r\ny");
    EXPECT_FALSE(host.stop);
    EXPECT_FALSE(host.busy);
    EXPECT_EQ(host.yields, 1);
    EXPECT_TRUE(loadText(host, "").empty());
    EXPECT_EQ(host.yields, 1);
}

} // namespace
} // namespace gw
