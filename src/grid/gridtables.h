#pragma once
// The tables of National Grid regions (100 km squares), their 10 km tiles and the latitude and
// longitude correction of every tile.

#include <array>
#include <string>

namespace gw {

struct GridTables {
    static constexpr int kRegions = 61; // region index 0..60 (1..55 used)
    static constexpr int kTiles = 101;  // tile 0..100 (0..99 used)
    static constexpr int kListed = 56;  // tilelist / deftile: index 0..55

    std::array<std::array<float, kTiles>, kRegions> corrlat{};
    std::array<std::array<float, kTiles>, kRegions> corrlon{};
    std::array<std::string, kListed> tilelist{};
    std::array<int, kListed> deftile{};
};

} // namespace gw
