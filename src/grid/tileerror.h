#pragma once
// How far each tile's stored correction lies from the datum shift at the tile's centre, in
// metres on the ground: the tile picker's error view and the region list's marks.

#include "grid/datum.h"
#include "grid/gridtables.h"

#include <array>
#include <string>

namespace gw {

// The datum shift at the centre of every tile of regions 1..55, computed once (5,500 points).
struct TileDatum {
    struct Tile {
        double dlat = 0; // degrees, WGS84 minus OSGB36
        double dlon = 0;
        double lat = 0; // the centre's OSGB36 latitude, degrees
    };
    std::array<std::array<Tile, 100>, kRegionCount + 1> tiles{}; // region 1..55, tile 0..99
};

// Throws gw::Error when PROJ cannot transform a centre.
TileDatum computeTileDatum(Datum& datum);

// Metres between two shifts (degrees) at a latitude, on the GRS80 ellipsoid.
double shiftDistance(double dlat, double dlon, double lat);

// A tile counts as set when either of its corrections is not zero.
bool tileSet(const GridTables& grid, int region, int tile);

// Metres between tile `tile` of region `region`'s stored correction and the datum shift at its
// centre; negative for a tile that is not set, or outside regions 1..55 and tiles 0..99.
double tileError(const GridTables& grid, const TileDatum& datum, int region, int tile);

// Every tile of a region, as tileError.
std::array<double, 100> regionErrors(const GridTables& grid, const TileDatum& datum, int region);

// The largest error of a region's set tiles; negative when none is set.
double worstRegionError(const GridTables& grid, const TileDatum& datum, int region);

enum class ErrorBand {
    Unset,     // no correction: land or sea colour
    Within2m,  // "<= 2 m"
    Within20m, // "<= 20 m"
    Beyond20m, // more
};
ErrorBand errorBand(double metres);

constexpr Colour kErrorWithin2mColour = rgb(0, 200, 80);
constexpr Colour kErrorWithin20mColour = rgb(255, 170, 0);
constexpr Colour kErrorBeyond20mColour = rgb(230, 0, 160);

// The colour of a tile in the error view: its band's colour, or plain (land or sea) when unset.
Colour errorColour(double metres, Colour plain);

// "SU55: 0.04 m from the datum (<= 2 m)", "SH55: 61.2 m from the datum (more than 20 m)",
// "SU55: no correction".
std::string tileErrorText(int region, int tile, double metres);

} // namespace gw
