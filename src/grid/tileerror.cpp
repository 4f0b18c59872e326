/*
 * Measures how far each tile's stored correction lies from the datum's own shift at the tile's
 * centre. computeTileDatum samples the datum once for all 55 regions of 100 tiles; tileError
 * subtracts that sample from the stored latitude and longitude corrections and turns the
 * difference into metres with shiftDistance. errorBand sorts a distance into bands for errorColour
 * and tileErrorText, and -1 marks a tile outside the range or with both corrections zero.
 */
#include "grid/tileerror.h"

#include "common/error.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace gw {

namespace {

// Only these regions and tiles have datum samples; computeTileDatum fills no others.
bool inRange(int region, int tile) {
    return region >= 1 && region <= kRegionCount && tile >= 0 && tile <= 99;
}

} // namespace

// Throws Error as soon as one tile centre is off the grid, and no table is returned.
TileDatum computeTileDatum(Datum& datum) {
    TileDatum out;
    for (int k = 1; k <= kRegionCount; ++k)
        for (int t = 0; t < 100; ++t) {
            const auto centre = tileCentre(regionCode(k), t);
            if (!centre)
                throw Error("Region " + regionCode(k) + " lies outside the National Grid");
            const DatumShift s = datum.shiftAtGrid(*centre);
            auto& tile = out.tiles[static_cast<std::size_t>(k)][static_cast<std::size_t>(t)];
            tile.dlat = s.dlat;
            tile.dlon = s.dlon;
            // The centre's latitude is kept because the metre conversion in shiftDistance depends
            // on it.
            tile.lat = datum.gridToLonLat(*centre).lat;
        }
    return out;
}

// dlat and dlon are in degrees; a and e2 are the ellipsoid's semi-major axis and squared
// eccentricity. At the equator, 0.0001 degrees of latitude is 1.745e-6 rad times a(1 - e2) of
// about 6335439 m, roughly 11.06 m.
double shiftDistance(double dlat, double dlon, double lat) {
    constexpr double a = 6378137.0;
    constexpr double e2 = 0.00669438002290;
    constexpr double rad = 3.14159265358979323846 / 180.0;
    const double s = std::sin(lat * rad);
    const double w = std::sqrt(1 - e2 * s * s);
    const double meridian = a * (1 - e2) / (w * w * w); // radius of curvature north-south
    const double normal = a / w;                        // east-west
    // The east-west radius is scaled by cos(lat) to give the radius of the parallel.
    return std::hypot(dlat * rad * meridian, dlon * rad * normal * std::cos(lat * rad));
}

bool tileSet(const GridTables& grid, int region, int tile) {
    if (region < 0 || region >= GridTables::kRegions || tile < 0 || tile >= GridTables::kTiles)
        return false;
    const auto r = static_cast<std::size_t>(region);
    const auto t = static_cast<std::size_t>(tile);
    // A tile counts as set when either correction is non-zero.
    return grid.latCorrections[r][t] != 0.0f || grid.lonCorrections[r][t] != 0.0f;
}

double tileError(const GridTables& grid, const TileDatum& datum, int region, int tile) {
    if (!inRange(region, tile) || !tileSet(grid, region, tile))
        return -1;
    const auto r = static_cast<std::size_t>(region);
    const auto t = static_cast<std::size_t>(tile);
    const TileDatum::Tile& d = datum.tiles[r][t];
    return shiftDistance(static_cast<double>(grid.latCorrections[r][t]) - d.dlat,
                         static_cast<double>(grid.lonCorrections[r][t]) - d.dlon, d.lat);
}

std::array<double, 100> regionErrors(const GridTables& grid, const TileDatum& datum, int region) {
    std::array<double, 100> out{};
    for (int t = 0; t < 100; ++t)
        out[static_cast<std::size_t>(t)] = tileError(grid, datum, region, t);
    return out;
}

double worstRegionError(const GridTables& grid, const TileDatum& datum, int region) {
    const auto errors = regionErrors(grid, datum, region);
    // Unset tiles give -1, so a region with no set tile returns -1.
    return *std::max_element(errors.begin(), errors.end());
}

ErrorBand errorBand(double metres) {
    // Written as !(metres >= 0) so that NaN, like -1, counts as unset.
    if (!(metres >= 0))
        return ErrorBand::Unset;
    // The bounds are inclusive: exactly 2 m falls in Within2m and exactly 20 m in Within20m.
    if (metres <= 2)
        return ErrorBand::Within2m;
    if (metres <= 20)
        return ErrorBand::Within20m;
    return ErrorBand::Beyond20m;
}

Colour errorColour(double metres, Colour plain) {
    switch (errorBand(metres)) {
    case ErrorBand::Unset:
        return plain;
    case ErrorBand::Within2m:
        return kErrorWithin2mColour;
    case ErrorBand::Within20m:
        return kErrorWithin20mColour;
    case ErrorBand::Beyond20m:
        break;
    }
    return kErrorBeyond20mColour;
}

std::string tileErrorText(int region, int tile, double metres) {
    const std::string name =
        regionCode(region) + std::to_string(tile / 10) + std::to_string(tile % 10);
    const ErrorBand band = errorBand(metres);
    if (band == ErrorBand::Unset)
        return name + ": no correction";
    char value[32];
    // Two decimals below 10 m, one from 10 m up: 3.456 gives "3.46" and 12.34 gives "12.3".
    const auto end = std::to_chars(value, value + sizeof value, metres, std::chars_format::fixed,
                                   metres < 10 ? 2 : 1)
                         .ptr;
    const char* bandText = band == ErrorBand::Within2m    ? "<= 2 m"
                           : band == ErrorBand::Within20m ? "<= 20 m"
                                                          : "more than 20 m";
    return name + ": " + std::string(value, end) + " m from the datum (" + bandText + ")";
}

} // namespace gw
