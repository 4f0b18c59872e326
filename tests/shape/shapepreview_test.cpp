#include "shape/shapepreview.h"

#include "common/fakehost.h"
#include "common/garmincolours.h"
#include "common/tempdir.h"
#include "common/testcanvas.h"
#include "shape/convshp.h"
#include "shape/osfixtures.h"
#include "shape/preset.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

namespace gw {
namespace {

using test::kWhite;
using test::TestCanvas;
using Op = TestCanvas::Op;

struct FitCase {
    const char* what;
    BBox box;
    double scale;
    long xOffset;
    int yOffset;
    Pixel lowCorner;  // (Xmin, Ymin)
    Pixel highCorner; // (Xmax, Ymax)
};

void PrintTo(const FitCase& c, std::ostream* os) {
    *os << c.what;
}

class Fit : public ::testing::TestWithParam<FitCase> {};

TEST_P(Fit, ScalesOffsetsAndCorners) {
    const FitCase& c = GetParam();
    TestCanvas canvas(240, 200);
    ShapePreview v;
    v.fitView(c.box, canvas);
    EXPECT_DOUBLE_EQ(v.viewWidth, 240);
    EXPECT_EQ(v.viewHeight, 200);
    EXPECT_NEAR(v.xScale, c.scale, 1e-9);
    EXPECT_NEAR(v.yScale, c.scale, 1e-9);
    EXPECT_EQ(v.xOffset, c.xOffset);
    EXPECT_EQ(v.yOffset, c.yOffset);
    EXPECT_EQ(v.toPixel(c.box.xmin, c.box.ymin), c.lowCorner);
    EXPECT_EQ(v.toPixel(c.box.xmax, c.box.ymax), c.highCorner);
}

INSTANTIATE_TEST_SUITE_P(
    Box240x200, Fit,
    ::testing::Values(
        // Wider than the box: the X span is 1.1 x dw.
        FitCase{"2x1", {0, 0, 2, 1}, 240 / 2.2, 11, 45, {11, 155}, {229, 46}},
        // Taller than the box: the Y span is 1.1 x dh, scales 200 / 2.2.
        FitCase{"1x2", {0, 0, 1, 2}, 200 / 2.2, 75, 9, {75, 191}, {165, 10}},
        // The same 2x1 box away from the origin, as real longitudes and latitudes.
        FitCase{"2x1 at -3,51", {-3, 51, -1, 52}, 240 / 2.2, 11, 45, {11, 155}, {229, 46}}),
    [](const auto& info) {
        std::string s = info.param.what;
        for (char& ch : s)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return s;
    });

TEST(Fit, ZeroHeightIsGivenTheWidthAndCentred) {
    // One horizontal line: the height takes the width, centred on the line.
    TestCanvas canvas(240, 200);
    ShapePreview v;
    v.fitView({-2, 51.5, 0, 51.5}, canvas);
    ASSERT_TRUE(std::isfinite(v.xScale));
    EXPECT_DOUBLE_EQ(v.xScale, v.yScale);
    Pixel a = v.toPixel(-2, 51.5);
    Pixel b = v.toPixel(0, 51.5);
    EXPECT_EQ(a.y, b.y);
    EXPECT_NEAR(a.y, 100, 1);
    EXPECT_NEAR((a.x + b.x) / 2.0, 120, 1);
    EXPECT_GT(b.x - a.x, 150); // the line spans most of the width
}

TEST(Fit, SinglePointLandsInTheMiddle) {
    TestCanvas canvas(240, 200);
    ShapePreview v;
    v.fitView({-1.25, 51.5, -1.25, 51.5}, canvas);
    ASSERT_TRUE(std::isfinite(v.xScale) && v.xScale > 0);
    v.drawPoint(canvas, {-1.25, 51.5});
    Pixel p = v.toPixel(-1.25, 51.5);
    EXPECT_NEAR(p.x, 120, 1);
    EXPECT_NEAR(p.y, 100, 1);
    EXPECT_EQ(canvas.countNot(kWhite), 5);
}

TEST(Fit, ZeroWidthFitsAsItIs) {
    TestCanvas canvas(240, 200);
    ShapePreview v;
    v.fitView({-1, 51, -1, 53}, canvas);
    EXPECT_DOUBLE_EQ(v.box.xmin, -1);
    EXPECT_DOUBLE_EQ(v.box.ymin, 51);
    EXPECT_NEAR(v.yScale, 200 / 2.2, 1e-9);
    EXPECT_EQ(v.xOffset, 120);
    EXPECT_EQ(v.yOffset, 9);
}

class Drawing : public ::testing::Test {
protected:
    void SetUp() override { v.fitView({0, 0, 2, 1}, canvas); }
    TestCanvas canvas{240, 200};
    ShapePreview v;
};

TEST_F(Drawing, PointIsABlackCrossOfFivePixels) {
    v.drawPoint(canvas, {1, 0.5});
    Pixel c = v.toPixel(1, 0.5);
    const Colour black = rgb(0, 0, 0);
    for (Pixel p :
         {c, Pixel{c.x - 1, c.y}, Pixel{c.x + 1, c.y}, Pixel{c.x, c.y - 1}, Pixel{c.x, c.y + 1}})
        EXPECT_EQ(canvas.at(p.x, p.y), black) << p.x << "," << p.y;
    EXPECT_EQ(canvas.countNot(kWhite), 5);
}

TEST_F(Drawing, PolylinePartsAreNotJoined) {
    const Colour red = rgb(255, 0, 0);
    v.drawPolylinePart(canvas, {{0, 0}, {1, 0}, {1, 1}}, red);
    v.drawPolylinePart(canvas, {{2, 0}, {2, 1}}, red);
    auto moves = canvas.callsOf(Op::MoveTo);
    auto lines = canvas.callsOf(Op::LineTo);
    ASSERT_EQ(moves.size(), 2u);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ((Pixel{moves[0].x, moves[0].y}), v.toPixel(0, 0));
    EXPECT_EQ((Pixel{moves[1].x, moves[1].y}), v.toPixel(2, 0));
    EXPECT_EQ((Pixel{lines[2].x, lines[2].y}), v.toPixel(2, 1));
    for (const auto& l : lines)
        EXPECT_EQ(l.colour, red);
    // Nothing drawn between the end of the first part and the start of the second.
    Pixel gap = v.toPixel(1.5, 0.75);
    EXPECT_EQ(canvas.at(gap.x, gap.y), kWhite);
}

TEST_F(Drawing, RingOfFivePointsFillsTheQuadrilateralOfItsFirstFour) {
    const Colour green = rgb(0, 141, 73);
    // A diamond closed by repeating its first point.
    std::vector<XY> ring = {{1, 0.1}, {1.8, 0.5}, {1, 0.9}, {0.2, 0.5}, {1, 0.1}};
    v.drawPolygonRing(canvas, ring, green);
    auto fills = canvas.callsOf(Op::Fill);
    ASSERT_EQ(fills.size(), 1u);
    ASSERT_EQ(fills[0].corners.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(fills[0].corners[i], v.toPixel(ring[i].x, ring[i].y));
    Pixel centre = v.toPixel(1, 0.5);
    EXPECT_EQ(canvas.at(centre.x, centre.y), green);
    Pixel corner = v.toPixel(0.3, 0.2); // outside the diamond, inside its bounding box
    EXPECT_EQ(canvas.at(corner.x, corner.y), kWhite);
    // No outline: nothing but the fill colour was painted.
    EXPECT_TRUE(canvas.callsOf(Op::LineTo).empty());
}

TEST_F(Drawing, HoleIsFilledLikeItsOuterRing) {
    const Colour blue = rgb(0, 0, 255);
    v.drawPolygonRing(canvas, {{0, 0}, {2, 0}, {2, 1}, {0, 1}, {0, 0}}, blue);
    v.drawPolygonRing(canvas, {{0.8, 0.4}, {1.2, 0.4}, {1.2, 0.6}, {0.8, 0.6}, {0.8, 0.4}}, blue);
    Pixel hole = v.toPixel(1, 0.5);
    EXPECT_EQ(canvas.at(hole.x, hole.y), blue);
}

TEST_F(Drawing, DegenerateRingFillsNothing) {
    v.drawPolygonRing(canvas, {{0, 0}, {1, 1}, {0, 0}}, rgb(0, 0, 255));
    EXPECT_TRUE(canvas.callsOf(Op::Fill).empty());
    v.drawPolylinePart(canvas, {}, rgb(0, 0, 255));
    EXPECT_TRUE(canvas.calls.empty());
}

TEST_F(Drawing, PointsFarOutsideTheBoxGiveDefinedPixels) {
    Pixel p = v.toPixel(1e300, -1e300);
    EXPECT_GT(p.x, 1000000);
    EXPECT_GT(p.y, 1000000);
    Pixel q = v.toPixel(std::nan(""), 0);
    EXPECT_LT(q.x, -1000000);
}

TEST(Readout, OffUntilTheViewIsSet) {
    TestCanvas canvas(240, 200);
    ShapePreview v;
    double lon = 7;
    double lat = 8;
    EXPECT_FALSE(v.readout(10, 10, lon, lat));
    v.fitView({0, 0, 2, 1}, canvas);
    EXPECT_FALSE(v.readout(10, 10, lon, lat)); // fitted, but no conversion finished
    EXPECT_EQ(lon, 7);
    EXPECT_EQ(lat, 8);
}

TEST(Readout, InvertsThePixelMappingWithoutFloorSteps) {
    TestCanvas canvas(240, 200);
    ShapePreview v;
    v.fitView({-3, 51, -1, 52}, canvas);
    v.viewSet = 1;
    double lon = 0;
    double lat = 0;
    ASSERT_TRUE(v.readout(11, 155, lon, lat));
    EXPECT_NEAR(lon, -3, 1e-12);
    EXPECT_NEAR(lat, 51, 1e-12);
    ASSERT_TRUE(v.readout(11.5, 154.5, lon, lat));
    EXPECT_NEAR(lon, -3 + 0.5 / v.xScale, 1e-12);
    EXPECT_NEAR(lat, 51 + 0.5 / v.yScale, 1e-12);
}

TEST(SmallShapes, FourHundredSmallPolygonsEachLeaveAMarkFittedAndZoomed) {
    // A 20 x 20 grid of polygons (and a line across each) a hundredth of a pixel across,
    // about 9 pixels apart.
    TestCanvas canvas(240, 200, false);
    ShapePreview v;
    v.fitView({-2, 51, -2 + 19 * 0.05 + 1e-4, 51 + 19 * 0.05 + 1e-4}, canvas);
    std::vector<XY> where;
    for (int r = 0; r < 20; ++r)
        for (int c = 0; c < 20; ++c) {
            const double x = -2 + c * 0.05;
            const double y = 51 + r * 0.05;
            where.push_back({x, y});
            v.drawPolygonRing(canvas, {{x, y}, {x, y + 1e-4}, {x + 1e-4, y + 1e-4}, {x, y}},
                              rgb(0, 128, 0));
        }
    EXPECT_EQ(canvas.marks(), 400);
    TestCanvas again(240, 200, false);
    v.redrawFitted(again);
    EXPECT_EQ(again.marks(), 400);

    // One notch in at the middle: every polygon still inside the box leaves its own mark.
    MapView view = v.zoomStartView();
    view.zoomAt(120, 100, 1.25);
    long inside = 0;
    for (const XY& p : where) {
        const Pixel px = view.toPixel(p.x, p.y);
        inside += px.x >= 0 && px.y >= 0 && px.x < 240 && px.y < 200;
    }
    TestCanvas zoomed(240, 200, false);
    v.redraw(zoomed, view);
    EXPECT_GT(inside, 200);
    EXPECT_EQ(zoomed.marks(), inside);

    // A line of one pixel marks it too.
    TestCanvas lines(240, 200);
    v.drawPolylinePart(lines, {{-1.5, 51.5}, {-1.5 + 1e-5, 51.5}}, rgb(255, 0, 0));
    EXPECT_EQ(lines.marks(), 1);
    EXPECT_EQ(lines.callsOf(Op::SetPixel).size(), 1u);
}

TEST(SmallShapes, ThinRingsMarkButWideOnesAreOnlyFilled) {
    TestCanvas canvas(240, 200);
    ShapePreview v;
    v.fitView({0, 0, 2, 1}, canvas);
    v.drawPolygonRing(canvas, {{0, 0}, {1, 0}, {1, 0.5}, {0, 0.5}, {0, 0}}, rgb(0, 0, 255));
    EXPECT_TRUE(canvas.callsOf(Op::SetPixel).empty());
    // A sliver along one row: the fill covers no pixel centre, its first corner is marked.
    v.drawPolygonRing(canvas, {{0, 0.8}, {1.5, 0.8}, {1.5, 0.8001}, {0, 0.8}}, rgb(0, 0, 255));
    ASSERT_EQ(canvas.callsOf(Op::SetPixel).size(), 1u);
    EXPECT_EQ(canvas.at(v.toPixel(0, 0.8).x, v.toPixel(0, 0.8).y), rgb(0, 0, 255));
}

TEST(ZoomStart, StartsFromTheFittedViewWithItsProportions) {
    // The view zooming starts from maps every point to the pixel the fitted view drew it at
    // (up to a pixel's floor step), so the first notch changes only the size, never the shape.
    for (BBox box : {BBox{-3, 51, -1, 52}, BBox{-1, 50, -0.5, 53}, BBox{0, 0, 2, 1}}) {
        TestCanvas canvas(300, 200);
        ShapePreview v;
        v.fitView(box, canvas);
        const MapView z = v.zoomStartView();
        for (double fx : {0.0, 0.3, 1.0})
            for (double fy : {0.0, 0.6, 1.0}) {
                const double x = box.xmin + fx * (box.xmax - box.xmin);
                const double y = box.ymin + fy * (box.ymax - box.ymin);
                const Pixel want = v.toPixel(x, y);
                const Pixel got = z.toPixel(x, y);
                EXPECT_LE(std::abs(got.x - want.x), 1) << x << "," << y;
                EXPECT_LE(std::abs(got.y - want.y), 1) << x << "," << y;
            }
        // A square of the map is as wide as it is tall before and after one notch.
        MapView zoomed = z;
        zoomed.zoomAt(150, 100, 1.25);
        const double before = (v.xScale * 0.1) / (v.yScale * 0.1);
        const double after = (zoomed.column(box.xmin + 0.1) - zoomed.column(box.xmin)) /
                             (zoomed.row(box.ymin) - zoomed.row(box.ymin + 0.1));
        EXPECT_NEAR(after, before, 1e-9);
    }
}

TEST(PresetColours, ARuleWithoutAColourIsDrawnInItsGarminTypesColour) {
    // As a Polish preview of the converted map draws the section; a rule's own colour stays.
    test::TempDir dir("gw-shapepreview-colours");
    test::writeOsTheme(dir.path(), "SU_Lines", 3, {"ID", "FEATCODE"}, {{"1", "1"}, {"2", "2"}});
    std::vector<TablePreset> tables;
    std::string error;
    ASSERT_TRUE(parsePresetText("product P\nsource S\ntable T\ntheme Lines\nfields ID FEATCODE\n"
                                "kind line\nFEATCODE=1 [0x14 level 1]\n"
                                "FEATCODE=2 [0x14 level 1 colour #102030]\n",
                                "p.preset", tables, error))
        << error;
    auto own = std::make_shared<PresetSet>();
    own->tables = tables;
    TestCanvas canvas(240, 200);
    test::FakeHost host;
    ShapeState shape;
    shape.presets = own;
    AppState state;
    state.currentFile = (dir / "SU_Lines.shp").string();
    const std::filesystem::path out = dir / "out";
    std::filesystem::create_directories(out);
    ASSERT_TRUE(shapefileToPolish(state, shape, host, canvas, {}, out));
    std::vector<Colour> drawn;
    for (const auto& c : canvas.callsOf(Op::LineTo))
        drawn.push_back(c.colour);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.front(), garminColour(GarminKind::Line, 0x14));
    EXPECT_EQ(drawn.back(), rgb(0x10, 0x20, 0x30));
}

} // namespace
} // namespace gw
