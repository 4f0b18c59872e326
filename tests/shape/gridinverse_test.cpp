// The National Grid inverse computed in place against PROJ's own: the same bits for every
// point over the grid and beyond, the same marks for points it cannot convert.

#include "grid/datum.h"
#include "shape/gridinverse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace gw {
namespace {

// Compares ours (converted by NationalGridInverse) with PROJ's result of the same input: the
// same bits where PROJ gives a finite result, not finite where it does not. Returns the
// number of points that differ (the first few are reported).
std::size_t differences(const std::vector<XY>& input) {
    GridProjection projection(projDefaultSearchPaths());
    const NationalGridInverse inverse;
    std::vector<XY> theirs = input;
    std::vector<XY> ours = input;
    projection.toLonLat(&theirs.data()->x, &theirs.data()->y, theirs.size(), sizeof(XY));
    inverse.toLonLat(ours.data(), ours.size());
    std::size_t bad = 0;
    for (std::size_t i = 0; i < input.size(); ++i) {
        const XY& t = theirs[i];
        const XY& o = ours[i];
        const bool same = std::isfinite(t.x) && std::isfinite(t.y)
                              ? std::memcmp(&t.x, &o.x, sizeof(double)) == 0 &&
                                    std::memcmp(&t.y, &o.y, sizeof(double)) == 0
                              : !(std::isfinite(o.x) && std::isfinite(o.y));
        if (!same && ++bad <= 5)
            ADD_FAILURE() << "E " << input[i].x << " N " << input[i].y << ": PROJ " << t.x << ", "
                          << t.y << "; ours " << o.x << ", " << o.y;
    }
    return bad;
}

TEST(NationalGridInverse, SameBitsAsProjOverTheWholeGrid) {
    // Every 500 m over E 0..700000, N 0..1300000 (3.6 million points), each nudged by an
    // uneven fraction of a metre so that the last bits of the input vary too.
    std::vector<XY> dense;
    dense.reserve(1401 * 2601);
    for (int e = 0; e <= 1400; ++e)
        for (int n = 0; n <= 2600; ++n)
            dense.push_back(XY{e * 500.0 + (e % 7) * 0.1234567, n * 500.0 + (n % 11) * 0.0765432});
    EXPECT_EQ(differences(dense), 0u);
}

TEST(NationalGridInverse, SameBitsAsProjAtRandomPointsAndBeyondTheGrid) {
    std::mt19937_64 rng(20240601);
    std::uniform_real_distribution<double> east(-300000, 1000000);
    std::uniform_real_distribution<double> north(-300000, 1600000);
    std::vector<XY> points;
    for (int i = 0; i < 1000000; ++i)
        points.push_back(XY{east(rng), north(rng)});
    // Whole millimetres, as shapefiles written from integer grids hold them.
    for (int i = 0; i < 200000; ++i)
        points.push_back(
            XY{std::round(east(rng) * 1000) / 1000, std::round(north(rng) * 1000) / 1000});
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The corners, far outside the projection's domain, and values that are not numbers.
    const std::vector<XY> edges = {
        {0, 0},         {700000, 0},   {0, 1300000},   {700000, 1300000}, {400000, -100000},
        {-0.0, -0.0},   {1e8, 500000}, {-1e8, 500000}, {400000, 1e9},     {400000, -1e9},
        {1e300, 1e300}, {inf, 500000}, {-inf, 500000}, {400000, inf},     {nan, 500000},
        {400000, nan},  {nan, nan},
    };
    points.insert(points.end(), edges.begin(), edges.end());
    EXPECT_EQ(differences(points), 0u);
}

TEST(NationalGridInverse, FirstPointNotConvertedIsReported) {
    const NationalGridInverse inverse;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        std::vector<XY> points;
        std::size_t expected;
    } cases[] = {
        {{{425000, 125000}, {455000, 155000}}, 2},
        {{{425000, 125000}, {nan, 155000}, {1e8, 0}}, 1},
        {{{1e8, 0}, {425000, 125000}}, 0},
        {{{425000, HUGE_VAL}}, 0},
        {{}, 0},
    };
    for (const auto& c : cases) {
        std::vector<XY> p = c.points;
        EXPECT_EQ(inverse.toLonLat(p.data(), p.size()), c.expected);
    }
}

TEST(NationalGridInverse, CheckedOnlyForThePlainOsgb36Target) {
    GridProjection osgb(projDefaultSearchPaths(), GridTarget::Osgb36);
    EXPECT_NE(checkedGridInverse(osgb), nullptr);
    GridProjection exact(projDefaultSearchPaths(), GridTarget::Wgs84Ostn15);
    EXPECT_EQ(checkedGridInverse(exact), nullptr);
}

} // namespace
} // namespace gw
