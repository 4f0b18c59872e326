#pragma once
// The coordinate system of a shapefile. The conversion writes longitude and latitude; Ordnance
// Survey ships its shapefiles in British National Grid metres (EPSG:27700), which are turned
// into OSGB36 longitude and latitude (EPSG:4277, no datum change: the tile correction does the
// datum shift afterwards). The .prj beside the shapefile decides, identified by PROJ; without a
// .prj, or with one PROJ cannot read, the header's bounding box does.

#include "grid/datum.h"
#include "shape/gridinverse.h"
#include "shape/shapepreview.h" // BBox

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace gw {

// The status line of a conversion from the National Grid.
inline constexpr const char* kGridConverted =
    "British National Grid coordinates converted to OSGB36 longitude and latitude";

// The status line of a conversion from the National Grid with the exact datum.
inline constexpr const char* kGridConvertedExact =
    "British National Grid coordinates converted to WGS84 through OSTN15 (exact datum: the Lat "
    "and Lon corrections are not added)";

// Longest .prj read; a coordinate system's text is well under 4 KB.
inline constexpr std::uintmax_t kMaxPrjBytes = 64 * 1024;

struct ShapeCoordinates {
    enum class Kind {
        AsTheyStand,  // longitude and latitude: written as they are, no PROJ call per point
        NationalGrid, // British National Grid metres: converted through `projection`
        Refused,      // another projected system, or PROJ failed: nothing is converted
    };
    Kind kind = Kind::AsTheyStand;
    // For the status line: what was done and why ("" when there is nothing to say).
    std::string status;
    // Refused: the message, naming the shapefile and the system.
    std::string refusal;
    // NationalGrid: the one projection of the conversion (to WGS84 with the exact datum).
    std::unique_ptr<GridProjection> projection;
    // NationalGrid to OSGB36: the same inverse as `projection`'s, point for point, without
    // PROJ's per-point pipeline; null when it does not match this PROJ exactly.
    std::unique_ptr<NationalGridInverse> inverse;
    // NationalGrid with the exact datum: the points come out in WGS84 already.
    bool wgs84 = false;
};

// The points of a conversion with the exact datum: those on the OSTN15 grid, and those outside
// it (open sea beyond 61 N, 2 E or 9 W) that took the 7-parameter shift EPSG:1314 instead.
struct OffGridTally {
    // The records named in the note (1-based), before "...".
    static constexpr std::size_t kRecordsNamed = 5;

    long long onGrid = 0;
    long long offGrid = 0;
    long long offGridRecords = 0; // records with a point off the grid
    std::vector<long long> named; // the first kRecordsNamed of them

    // Record `record` (1-based): `converted` points, `offGridPoints` of them off the grid.
    void add(long long record, std::size_t converted, std::size_t offGridPoints);
    // Points off the grid and none on it: the file lies outside the grid.
    bool noneOnGrid() const { return offGrid > 0 && onGrid == 0; }
    // For the status line: "6 points outside the OSTN15 grid (records 2, 4, 6, 8, 10, ...)
    // converted with the 7-parameter shift EPSG:1314 (a few metres)"; "" when there were none.
    std::string note() const;
};

// The refusal of a file with the exact datum when none of its points lies on the OSTN15 grid.
std::string offGridRefusal(const std::string& currentFile);

// The eastings and northings (metres) within which the land of Great Britain lies.
inline constexpr double kGbLandEastMin = 5000;
inline constexpr double kGbLandEastMax = 660000;
inline constexpr double kGbLandNorthMin = 5000;
inline constexpr double kGbLandNorthMax = 1225000;

// A box in the grid's range in metres (boxLooksLikeNationalGrid) that reaches into the land
// extent of Great Britain above.
bool boxPlausiblyGreatBritain(const BBox& box);

// A box with a finite corner beyond +-180 (x) or +-90 (y): not longitude and latitude.
bool boxBeyondDegrees(const BBox& box);

// Decides how the coordinates of the shapefile `currentFile` are read, from its .prj (besidePath
// with ".prj") and the header's bounding box:
// - a .prj that PROJ identifies as EPSG:27700: NationalGrid;
// - a .prj of any geographic system (WGS84, ETRS89, OSGB36, ...): AsTheyStand;
// - a .prj of any other projected system: Refused;
// - no .prj, or one PROJ cannot read (the status line says which): NationalGrid when the box
//   is plausibly Great Britain in metres (boxPlausiblyGreatBritain); AsTheyStand when it is a
//   longitude and latitude box (or none); Refused otherwise, asking for a .prj.
// PROJ is started only when there is a .prj or the coordinates are to be converted; projPaths as
// for Datum (empty: PROJ's own folders). A failure of PROJ gives Refused.
// exactDatum: National Grid points go straight to WGS84 through OSTN15 (GridTarget::Wgs84Ostn15),
// and the status line says so; a file in longitude and latitude is not affected.
ShapeCoordinates shapeCoordinates(const std::string& currentFile, const BBox& box,
                                  const std::vector<std::filesystem::path>& projPaths,
                                  bool exactDatum = false);

} // namespace gw
