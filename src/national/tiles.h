#pragma once
// The 100 km squares of the British National Grid ("SU", "TQ", ...) and the shapefiles of an
// Ordnance Survey download grouped by them: OS names a tiled product's files after their
// square, "SU_Building.shp", "TQ_RoadLink.shp".

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace gw {

// The squares cover 0..700 km east by 0..1300 km north: 7 by 13 squares. A square's index is
// north100 * 7 + east100 (0..90): SV, the false origin, is 0; TQ is 12.
inline constexpr int kGridSquaresEast = 7;
inline constexpr int kGridSquaresNorth = 13;
inline constexpr int kGridSquares = kGridSquaresEast * kGridSquaresNorth;

// The two letters of the square holding a point in National Grid metres; empty outside the grid.
std::string gridSquareOf(double east, double north);
// The letters of a square by its index; empty for an index outside 0..90.
std::string gridSquareName(int index);
// The index of two letters (either case), or -1 when they name no square of the grid.
int gridSquareIndex(std::string_view letters);

// The square a file name starts with: "SU" of "SU_Building.shp" or "su_roadlink.shp" (upper
// case); empty when the name does not start with a square's letters and "_".
std::string gridSquareOfName(std::string_view fileName);

// The shapefiles of one square, or of no square (tile empty: a file OS gives for all of Great
// Britain, such as OS Open Rivers' WatercourseLink.shp).
struct TileSources {
    std::string tile;
    std::vector<std::filesystem::path> files; // sorted
};

// Every .shp (any letter case) under the folders given, grouped by square in the order of the
// squares' letters, the files without a square last. Links are not followed. A source that is
// neither a folder nor a shapefile adds a message to errors.
std::vector<TileSources> groupByTile(const std::vector<std::filesystem::path>& folders,
                                     std::vector<std::string>& errors);

} // namespace gw
