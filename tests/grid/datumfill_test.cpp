// Filling every tile from the datum: the values stored, the progress bar, STOP and failures.

#include "common/fakehost.h"
#include "common/numtext.h"
#include "common/tempdir.h"
#include "grid/datum.h"
#include "grid/datumfill.h"
#include "grid/gridtables.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace gw {
namespace {

// The committed OSTN15 grid's folder (GRIDWELL_GRID_DIR).
const fs::path kGridFolder = fs::path(GW_GRID_DIR);

// The grid's folder, then PROJ's own folders.
std::vector<fs::path> searchPaths() {
    std::vector<fs::path> paths{kGridFolder};
    for (const auto& p : projDefaultSearchPaths())
        paths.push_back(p);
    return paths;
}

// The built-in tables with a mark in every cell the fill must not touch.
GridTables markedTables() {
    GridTables g;
    setDefaultTables(g);
    for (std::size_t r = 0; r < GridTables::kRegions; ++r) {
        g.latCorrections[r][100] = 7.0f;
        g.lonCorrections[r][100] = -7.0f;
    }
    for (std::size_t r : {0, 56, 60})
        for (std::size_t t = 0; t < 100; ++t) {
            g.latCorrections[r][t] = 5.0f;
            g.lonCorrections[r][t] = -5.0f;
        }
    return g;
}

bool sameTables(const GridTables& a, const GridTables& b) {
    return a.latCorrections == b.latCorrections && a.lonCorrections == b.lonCorrections;
}

class DatumFill : public ::testing::Test {
protected:
    static void SetUpTestSuite() { datum_ = std::make_unique<Datum>(searchPaths()); }
    static void TearDownTestSuite() { datum_.reset(); }
    static std::unique_ptr<Datum> datum_;
};
std::unique_ptr<Datum> DatumFill::datum_;

TEST_F(DatumFill, EveryTileTakesTheShiftAtItsCentre) {
    GridTables g = markedTables();
    const GridTables before = g;
    test::FakeHost host;
    host.stop = true; // a STOP left from an earlier command does not count
    const FillResult r = fillAllTiles(g, *datum_, host);
    ASSERT_TRUE(r.done);
    EXPECT_EQ(r.gridTiles + r.helmertTiles, 5500);
    EXPECT_EQ(r.gridTiles > 0, datum_->gridAvailable());
    EXPECT_TRUE(host.messages.empty());

    // Every tile of regions 1..55 holds a shift: WGS84 lies west of OSGB36 across Great
    // Britain, so no longitude shift is zero and the picker shows every tile corrected.
    for (int k = 1; k <= kRegionCount; ++k)
        for (int t = 0; t < 100; ++t) {
            const float lon =
                g.lonCorrections[static_cast<std::size_t>(k)][static_cast<std::size_t>(t)];
            ASSERT_NE(lon, 0.0f) << regionCode(k) << " " << t;
            ASSERT_EQ(tileColour(g, k, t), kCorrectedColour) << regionCode(k) << " " << t;
        }
    // A few tiles against the datum module directly, rounded to six decimals.
    struct Case {
        const char* square;
        int tile;
    } cases[] = {{"SU", 55}, {"HP", 50}, {"SV", 0}, {"TV", 99}, {"NA", 9}, {"SW", 64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.square) + std::to_string(c.tile));
        const DatumShift s = datum_->shiftAtGrid(*tileCentre(c.square, c.tile));
        const auto k = static_cast<std::size_t>(regionIndex(c.square));
        const auto t = static_cast<std::size_t>(c.tile);
        EXPECT_EQ(g.latCorrections[k][t], storedShift(s.dlat));
        EXPECT_EQ(g.lonCorrections[k][t], storedShift(s.dlon));
        EXPECT_LE(shortestSingle(g.lonCorrections[k][t]).size(), std::string("-0.001234").size());
    }
    // Cells outside the 55 regions and tile 100 keep their values; the tile lists too.
    for (std::size_t r = 0; r < GridTables::kRegions; ++r) {
        EXPECT_EQ(g.latCorrections[r][100], 7.0f);
        EXPECT_EQ(g.lonCorrections[r][100], -7.0f);
    }
    for (std::size_t r : {0, 56, 60}) {
        EXPECT_EQ(g.latCorrections[r], before.latCorrections[r]);
        EXPECT_EQ(g.lonCorrections[r], before.lonCorrections[r]);
    }
    EXPECT_EQ(g.tileLists, before.tileLists);

    // Busy pointer and bar off again; the bar moved once per region, up to 100 %.
    EXPECT_FALSE(host.busy);
    EXPECT_FALSE(host.barVisible);
    ASSERT_FALSE(host.progress.empty());
    for (std::size_t i = 1; i < host.progress.size(); ++i)
        EXPECT_LE(host.progress[i - 1], host.progress[i]);
    EXPECT_DOUBLE_EQ(host.progress.back(), 100.0);
    EXPECT_GE(host.yields, kRegionCount);
    ASSERT_FALSE(host.statuses.empty());
    EXPECT_EQ(host.statuses.back(), fillStatus(r));
}

TEST_F(DatumFill, WithTheGridMostTilesUseOstn15) {
    ASSERT_TRUE(fs::is_regular_file(kGridFolder / "uk_os_OSTN15_NTv2_OSGBtoETRS.tif"))
        << "no OSTN15 grid in " << kGridFolder;
    GridTables g = markedTables();
    test::FakeHost host;
    const FillResult r = fillAllTiles(g, *datum_, host);
    ASSERT_TRUE(r.done);
    EXPECT_GT(r.gridTiles, 5000);
    EXPECT_GT(r.helmertTiles, 0); // far out at sea, beyond the grid
    EXPECT_NE(host.statuses.back().find(std::to_string(r.gridTiles) + " by OSTN15"),
              std::string::npos)
        << host.statuses.back();
}

TEST_F(DatumFill, StopLeavesTheTablesUnchanged) {
    for (long after : {1L, 20L, 55L}) {
        SCOPED_TRACE(after);
        GridTables g = markedTables();
        const GridTables before = g;
        test::FakeHost host;
        host.stopAfterYields = after; // STOP pressed during the yield after region `after`
        const FillResult r = fillAllTiles(g, *datum_, host);
        EXPECT_FALSE(r.done);
        EXPECT_TRUE(sameTables(g, before));
        EXPECT_EQ(host.yields, after); // the fill ends at the first look at STOP after it
        ASSERT_FALSE(host.statuses.empty());
        EXPECT_EQ(host.statuses.back(), "Fill stopped: no tile changed");
        EXPECT_TRUE(host.messages.empty());
        EXPECT_FALSE(host.busy);
        EXPECT_FALSE(host.barVisible);
    }
}

TEST(DatumFillTexts, QuestionAndStatus) {
    EXPECT_EQ(fillAllQuestion(), "Every tile's correction of all 55 regions will be replaced by "
                                 "the datum shift at its centre. Continue?");
    EXPECT_EQ(fillStatus({true, 5363, 137}),
              "Every tile filled from the datum: 5363 by OSTN15, 137 by Helmert");
    EXPECT_EQ(fillStatus({true, 5500, 0}), "Every tile filled from the datum: 5500 by OSTN15");
    EXPECT_EQ(fillStatus({true, 0, 5500}), "Every tile filled from the datum: 5500 by Helmert "
                                           "(install the OSTN15 grid for better)");
}

} // namespace
} // namespace gw
