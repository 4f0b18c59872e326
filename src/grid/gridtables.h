#pragma once
// The tables of National Grid regions (100 km squares), their 10 km tiles and the latitude and
// longitude correction of every tile.
//
// Regions are numbered 1 to 55 (HP to TV, see regionCode); index 0 names no region. Tile t of a
// region lies t div 10 tiles east and t mod 10 tiles north of its south-west corner, so tile 54
// of SU is the square SU54.

#include "common/colour.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace gw {

struct GridTables {
    static constexpr int kRegions = 61; // region index 0..60 (1..55 used)
    static constexpr int kTiles = 101;  // tile 0..100 (0..99 used)
    static constexpr int kListed = 56;  // tileLists / defaultTiles: index 0..55

    std::array<std::array<float, kTiles>, kRegions> latCorrections{};
    std::array<std::array<float, kTiles>, kRegions> lonCorrections{};
    // Per region, the tiles of one kind in the comma form: ",40,50,51," names land tiles; a
    // text beginning with "-" ("-,5,", or "-" alone) names sea tiles; empty: every tile is sea.
    std::array<std::string, kListed> tileLists{};
    // Per region, the tile that carries the built-in default correction (0 where none).
    std::array<int, kListed> defaultTiles{};
    // The 55 region codes joined in index order (110 characters), built by fillRegionList.
    std::string regionCodes;
};

// Number of regions in the region list (indexes 1..kRegionCount).
constexpr int kRegionCount = 55;

// regionCodes: the five literal pieces joined in index order.
std::string buildRegionCodes();

// Code of region k (1..55), such as "HP" or "TV"; empty for any other index.
std::string regionCode(int k);
// Index 1..55 of a region code (exact, upper case); 0 when the code names no region.
int regionIndex(std::string_view code);

// setUpTiles's table steps: default tiles, default corrections and tile lists. Every other cell of
// the correction tables becomes zero; regionCodes is built too.
void setDefaultTables(GridTables& grid);

// The layer box items "1" to "31".
std::vector<std::string> layerItems();

// True when the list names tile t: the decimal number with a comma directly before and after.
bool isListed(std::string_view list, int t);

// Tile colours of the picker.
constexpr Colour kLandColour = rgb(200, 200, 200);
constexpr Colour kSeaColour = rgb(192, 255, 255);
constexpr Colour kCorrectedColour = rgb(128, 255, 128);
constexpr Colour kPickedColour = rgb(255, 255, 0);
constexpr Colour kUnsavedColour = rgb(255, 0, 0);
constexpr Colour kSavedColour = rgb(0, 255, 0);

// The colour paintRegionTiles gives tile i (0..99) of region selectedRegion (0..60): land or sea by
// the region's list, and the corrected colour when the tile's longitude correction is not zero (the
// latitude correction alone does not count). Regions without a list (56..60) show sea.
Colour tileColour(const GridTables& grid, int selectedRegion, int tile);

// True when paintRegionTiles repaints for this region index (0..60); outside it does nothing.
constexpr bool repaintsRegion(int selectedRegion) {
    return selectedRegion >= 0 && selectedRegion <= 60;
}

} // namespace gw
