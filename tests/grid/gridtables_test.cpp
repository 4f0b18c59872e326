/*
 * Tests the built-in grid tables: the region code list and its lookups, the layer menu items, the
 * default correction tiles and their values, the comma-delimited tile lists, and how a tile's
 * colour is chosen. Each test builds fresh tables through defaults(), so no test depends on
 * another's changes. The colour tests first clear every longitude correction, so only the land and
 * sea lists decide a tile's colour; the last test then shows that a non-zero longitude alone marks
 * a tile corrected.
 */
#include "grid/gridtables.h"

#include <gtest/gtest.h>

#include <string>

namespace gw {
namespace {

GridTables defaults() {
    GridTables g;
    setDefaultTables(g);
    return g;
}

TEST(RegionList, HoldsTheFiftyFiveSquaresInOrder) {
    const std::string list = buildRegionCodes();
    // 110 characters is two letters for each of the 55 regions, so the list holds the codes packed
    // with no separators.
    ASSERT_EQ(list.size(), 110u);
    EXPECT_EQ(regionCode(1), "HP");
    EXPECT_EQ(regionCode(55), "TV");
    // Indices 0 and 56 lie outside 1..kRegionCount and give an empty code; unknown, short or
    // lower-case text looks up as 0, so the lookup is case-sensitive.
    EXPECT_EQ(regionCode(0), "");
    EXPECT_EQ(regionCode(56), "");
    EXPECT_EQ(regionIndex("SN"), 36);
    EXPECT_EQ(regionIndex("NS"), 22);
    EXPECT_EQ(regionIndex("OV"), 29);
    EXPECT_EQ(regionIndex("XX"), 0);
    EXPECT_EQ(regionIndex("-"), 0);
    EXPECT_EQ(regionIndex("su"), 0);
    // Code and index invert each other for every region, which the fill and colour code rely on
    // when going from a square's letters to its table row.
    for (int k = 1; k <= kRegionCount; ++k)
        EXPECT_EQ(regionIndex(regionCode(k)), k) << k;
    EXPECT_EQ(defaults().regionCodes, list);
}

TEST(LayerItems, OneToThirtyOne) {
    const auto items = layerItems();
    ASSERT_EQ(items.size(), 31u);
    EXPECT_EQ(items.front(), "1");
    EXPECT_EQ(items[9], "10");
    EXPECT_EQ(items.back(), "31");
}

TEST(DefaultCorrections, OneTileInEachOfTheFirstFortyEightRegions) {
    const GridTables g = defaults();
    // Counts the tiles of each region with any non-zero latitude or longitude and keeps the last
    // one seen; regions 1..48 must have exactly one, at defaultTiles, and region 0 and those after
    // 48 none.
    for (int r = 0; r < GridTables::kRegions; ++r) {
        int nonZero = 0;
        int at = -1;
        for (int t = 0; t < GridTables::kTiles; ++t) {
            if (g.latCorrections[r][t] != 0 || g.lonCorrections[r][t] != 0) {
                ++nonZero;
                at = t;
            }
        }
        if (r >= 1 && r <= 48) {
            EXPECT_EQ(nonZero, 1) << regionCode(r);
            EXPECT_EQ(at, g.defaultTiles[r]) << regionCode(r);
        } else {
            EXPECT_EQ(nonZero, 0) << "region " << r;
        }
    }
    // Tile 0 is a real default for TA and OV, so these check that the value there is set and not
    // merely that the index is zero.
    EXPECT_EQ(g.defaultTiles[48], 0); // TA
    EXPECT_EQ(g.defaultTiles[29], 0); // OV
    EXPECT_NE(g.lonCorrections[48][0], 0.0f);
    EXPECT_NE(g.lonCorrections[29][0], 0.0f);
}

TEST(DefaultCorrections, TilesAndValuesOfTheTable) {
    const GridTables g = defaults();
    struct Case {
        const char* code;
        int tile;
        float lat;
        float lon;
    };
    const Case cases[] = {
        {"HP", 50, 0.0002f, -0.0014f},  {"NK", 4, 0.0002f, -0.0014f},
        {"NU", 12, 0.0002f, -0.0014f},  {"OV", 0, 0.0002f, -0.0014f},
        {"SM", 82, 0.0002f, -0.0014f},  {"SP", 55, 0.0002f, -0.0014f},
        {"SH", 55, 0.0003f, -0.004f},   {"SN", 55, 0.00037f, -0.00116f},
        {"SR", 89, 0.0002f, -0.0014f},  {"SS", 54, 0.00048f, -0.00112f},
        {"ST", 55, 0.00048f, -0.0013f}, {"SU", 55, 0.00052f, -0.00146f},
        {"SV", 81, 0.0002f, -0.0014f},  {"SW", 64, 0.0006f, -0.001f},
        {"SX", 55, 0.00056f, -0.0012f}, {"SY", 68, 0.0006f, -0.0014f},
        {"SZ", 58, 0.0006f, -0.0015f},  {"TA", 0, 0.0006f, -0.0016f},
    };
    // EXPECT_EQ compares floats exactly, so each float literal must equal the stored
    // single-precision value bit for bit.
    for (const auto& c : cases) {
        const int r = regionIndex(c.code);
        EXPECT_EQ(g.defaultTiles[r], c.tile) << c.code;
        EXPECT_EQ(g.latCorrections[r][c.tile], c.lat) << c.code;
        EXPECT_EQ(g.lonCorrections[r][c.tile], c.lon) << c.code;
    }
    // The values are the single-precision numbers nearest the decimals.
    EXPECT_EQ(g.latCorrections[32][55], static_cast<float>(0.0003));
    EXPECT_EQ(g.lonCorrections[36][55], static_cast<float>(-0.00116));
}

TEST(TileLists, CommaRule) {
    const GridTables g = defaults();
    // isListed must match whole entries only: 1 and 9 are digits of the listed 10 and 90 but are
    // not themselves listed.
    const std::string& na = g.tileLists[regionIndex("NA")];
    EXPECT_EQ(na, ",0,10,64,74,81,90,91,92,93,");
    EXPECT_TRUE(isListed(na, 0));
    EXPECT_TRUE(isListed(na, 10));
    EXPECT_FALSE(isListed(na, 1));
    EXPECT_FALSE(isListed(na, 9));
    EXPECT_TRUE(isListed(g.tileLists[regionIndex("SX")], 3)); // its first entry
    // Strings without a number between commas, such as "-" or the empty string, list no tile.
    EXPECT_FALSE(isListed(",10,", 0));
    EXPECT_FALSE(isListed("-", 0));
    EXPECT_FALSE(isListed("", 0));
}

TEST(TileLists, KindsWithoutNumbers) {
    const GridTables g = defaults();
    // These lists hold no tile numbers; the colour tests below show NN and SU, with "-" and "-,",
    // paint every tile land, while OV and SN, with empty lists, paint every tile sea.
    for (const char* code : {"NN", "NY", "SE", "SK", "SO", "SP"})
        EXPECT_EQ(g.tileLists[regionIndex(code)], "-") << code;
    for (const char* code : {"SU", "TL"})
        EXPECT_EQ(g.tileLists[regionIndex(code)], "-,") << code;
    for (const char* code : {"OV", "SN"})
        EXPECT_EQ(g.tileLists[regionIndex(code)], "") << code;
    EXPECT_EQ(g.tileLists[0], "");
}

// Land or sea alone: the tables with every longitude correction cleared.
GridTables withoutCorrections() {
    GridTables g = defaults();
    // Only longitudes are cleared, since only a longitude marks a tile corrected; latitudes keep
    // their defaults and do not change the colour.
    for (auto& row : g.lonCorrections)
        row.fill(0.0f);
    return g;
}

TEST(TileColour, WholeRegionsOfOneKind) {
    const GridTables g = withoutCorrections();
    for (int t = 0; t < 100; ++t) {
        EXPECT_EQ(tileColour(g, regionIndex("NN"), t), kLandColour) << t;
        EXPECT_EQ(tileColour(g, regionIndex("SU"), t), kLandColour) << t;
        EXPECT_EQ(tileColour(g, regionIndex("OV"), t), kSeaColour) << t;
        EXPECT_EQ(tileColour(g, regionIndex("SN"), t), kSeaColour) << t;
    }
}

TEST(TileColour, LandAndSeaLists) {
    const GridTables g = withoutCorrections();
    struct Case {
        const char* code;
        int tile;
        Colour expected;
    };
    // Neighbouring tiles such as HP 40/41 and TQ 90/91 take different colours, showing the list
    // decides tile by tile.
    const Case cases[] = {
        {"HP", 40, kLandColour}, {"HP", 41, kSeaColour},  {"NC", 4, kSeaColour},
        {"NC", 0, kLandColour},  {"NA", 1, kSeaColour},   {"NA", 0, kLandColour},
        {"SS", 99, kLandColour}, {"SS", 70, kLandColour}, {"SS", 0, kSeaColour},
        {"TQ", 90, kSeaColour},  {"TQ", 91, kLandColour}, {"TV", 59, kLandColour},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tileColour(g, regionIndex(c.code), c.tile), c.expected) << c.code << c.tile;
}

TEST(TileColour, OnlyTheLongitudeMarksACorrectedTile) {
    GridTables g = defaults();
    const int nn = regionIndex("NN");
    EXPECT_EQ(tileColour(g, nn, 55), kCorrectedColour); // its default tile
    g.lonCorrections[nn][55] = 0;
    EXPECT_EQ(tileColour(g, nn, 55), kLandColour); // latitude 0.0002 alone
    // OV's empty list makes all its tiles sea, yet a non-zero longitude still shows the tile
    // corrected.
    g.lonCorrections[regionIndex("OV")][7] = 0.5f;
    EXPECT_EQ(tileColour(g, regionIndex("OV"), 7), kCorrectedColour);
    // Regions without a list show sea; their longitude values still mark a tile.
    g.lonCorrections[58][3] = 1;
    EXPECT_EQ(tileColour(g, 58, 2), kSeaColour);
    EXPECT_EQ(tileColour(g, 58, 3), kCorrectedColour);
    // Indices -1 and 61 make repaintsRegion return false.
    EXPECT_FALSE(repaintsRegion(-1));
    EXPECT_FALSE(repaintsRegion(61));
}

} // namespace
} // namespace gw
