// Each tile's error: the distance on the ground between its stored correction and the datum
// shift at its centre, its band, its text; a region's worst tile.

#include "common/fakehost.h"
#include "grid/datum.h"
#include "grid/datumfill.h"
#include "grid/gridtables.h"
#include "grid/tileerror.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace gw {
namespace {

namespace fs = std::filesystem;

TEST(TileError, DistancesBandsAndTexts) {
    struct Distance {
        double dlat, dlon, lat, metres;
    } distances[] = {
        {1e-5, 0, 51, 1.1132},     // a degree of latitude is about 111.3 km at 51 N
        {0, 1e-5, 51, 0.7018},     // a degree of longitude is cos(51) as long
        {0, 1e-5, 60, 0.5582},     //
        {-1e-4, -1e-4, 55, 12.84}, // 11.14 m north, 6.40 m east; the sign does not matter
        {0, 0, 51, 0},
    };
    for (const auto& d : distances)
        EXPECT_NEAR(shiftDistance(d.dlat, d.dlon, d.lat), d.metres, 0.01)
            << d.dlat << " " << d.dlon << " " << d.lat;

    struct Band {
        double metres;
        ErrorBand band;
        Colour colour;
    } bands[] = {
        {-1, ErrorBand::Unset, kLandColour},
        {0, ErrorBand::Within2m, kErrorWithin2mColour},
        {2, ErrorBand::Within2m, kErrorWithin2mColour},
        {2.01, ErrorBand::Within20m, kErrorWithin20mColour},
        {20, ErrorBand::Within20m, kErrorWithin20mColour},
        {20.01, ErrorBand::Beyond20m, kErrorBeyond20mColour},
        {1e6, ErrorBand::Beyond20m, kErrorBeyond20mColour},
    };
    for (const auto& b : bands) {
        EXPECT_EQ(errorBand(b.metres), b.band) << b.metres;
        EXPECT_EQ(errorColour(b.metres, kLandColour), b.colour) << b.metres;
    }
    EXPECT_EQ(errorColour(-1, kSeaColour), kSeaColour);

    EXPECT_EQ(tileErrorText(regionIndex("SU"), 55, 0.0412), "SU55: 0.04 m from the datum (<= 2 m)");
    EXPECT_EQ(tileErrorText(regionIndex("SH"), 5, 61.23), "SH05: 61.2 m from the datum (more "
                                                          "than 20 m)");
    EXPECT_EQ(tileErrorText(regionIndex("HP"), 50, 7.5), "HP50: 7.50 m from the datum (<= 20 m)");
    EXPECT_EQ(tileErrorText(regionIndex("TV"), 0, -1), "TV00: no correction");
}

class TileErrorDatum : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(
            fs::is_regular_file(fs::path(GW_GRID_DIR) / "uk_os_OSTN15_NTv2_OSGBtoETRS.tif"));
        auto paths = projDefaultSearchPaths();
        paths.push_back(GW_GRID_DIR);
        datum_ = std::make_unique<Datum>(paths);
        ASSERT_TRUE(datum_->gridAvailable());
        tiles_ = std::make_unique<TileDatum>(computeTileDatum(*datum_));
    }
    static void TearDownTestSuite() {
        tiles_.reset();
        datum_.reset();
    }
    static std::unique_ptr<Datum> datum_;
    static std::unique_ptr<TileDatum> tiles_;
};
std::unique_ptr<Datum> TileErrorDatum::datum_;
std::unique_ptr<TileDatum> TileErrorDatum::tiles_;

TEST_F(TileErrorDatum, DefaultTablesShowSh55BeyondTwentyMetres) {
    GridTables g;
    setDefaultTables(g);
    const int sh = regionIndex("SH");
    EXPECT_EQ(errorBand(tileError(g, *tiles_, sh, 55)), ErrorBand::Beyond20m)
        << tileError(g, *tiles_, sh, 55);
    EXPECT_GT(worstRegionError(g, *tiles_, sh), 20);
    // Unset tiles have no error, and a region with no tile set has no worst one.
    const auto errors = regionErrors(g, *tiles_, sh);
    for (int t = 0; t < 100; ++t)
        EXPECT_EQ(errors[static_cast<std::size_t>(t)] < 0, !tileSet(g, sh, t)) << t;
    GridTables empty;
    EXPECT_LT(worstRegionError(empty, *tiles_, regionIndex("SU")), 0);
    EXPECT_LT(tileError(g, *tiles_, 0, 55), 0);
    EXPECT_LT(tileError(g, *tiles_, 56, 55), 0);
    EXPECT_LT(tileError(g, *tiles_, sh, 100), 0);
}

TEST_F(TileErrorDatum, AfterTheFillEveryTileIsWithinTwoMetres) {
    GridTables g;
    setDefaultTables(g);
    test::FakeHost host;
    ASSERT_TRUE(fillAllTiles(g, *datum_, host).done);
    for (int k = 1; k <= kRegionCount; ++k) {
        // Rounded to six decimals: within 0.1 m of the shift.
        EXPECT_LT(worstRegionError(g, *tiles_, k), 0.1) << regionCode(k);
        for (int t = 0; t < 100; ++t)
            ASSERT_EQ(errorBand(tileError(g, *tiles_, k, t)), ErrorBand::Within2m);
    }
    // One tile moved by 0.0002 degrees of latitude is about 22 m out.
    const auto su = static_cast<std::size_t>(regionIndex("SU"));
    g.latCorrections[su][55] += 0.0002f;
    EXPECT_NEAR(tileError(g, *tiles_, regionIndex("SU"), 55), 22.26, 0.1);
    EXPECT_EQ(errorBand(worstRegionError(g, *tiles_, regionIndex("SU"))), ErrorBand::Beyond20m);
}

} // namespace
} // namespace gw
