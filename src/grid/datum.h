#pragma once
// The datum shift between the OSGB36 latitude and longitude of Ordnance Survey data and the
// WGS84 of a GPS, taken from PROJ: with the OSTN15 grid when PROJ finds it, with the
// 7-parameter Helmert shift otherwise. Also the National Grid geometry of the tiles, the inverse
// projection of National Grid metres to OSGB36 longitude and latitude, and the identification
// of a shapefile's .prj.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gw {

struct GridPoint {
    double easting = 0;  // metres
    double northing = 0; // metres
};

struct LonLat {
    double lon = 0; // degrees
    double lat = 0; // degrees
};

// South-west corner of a 100 km square of the National Grid from its two letters ("SV" is 0, 0;
// "HP" is 400 km east, 1,200 km north). Upper or lower case; nothing for other texts.
std::optional<GridPoint> squareOrigin(std::string_view letters);

// Centre of tile t (0..99) of a square: t div 10 tiles of 10 km east, t mod 10 north, plus 5 km
// each way. Nothing for an unknown square or a tile outside 0..99.
std::optional<GridPoint> tileCentre(std::string_view letters, int tile);

// A tile written as its square's letters and two digits, east then north ("SU55").
struct TileName {
    std::string square; // upper case
    int tile = 0;       // 0..99
};
std::optional<TileName> parseTileName(std::string_view text);

// True when a bounding box lies within the National Grid's range in metres (0..700,000 east,
// 0..1,300,000 north) and is not a longitude and latitude box (-180..180, -90..90).
bool boxLooksLikeNationalGrid(double xmin, double ymin, double xmax, double ymax);

enum class DatumMethod {
    Grid,              // the OSTN15 grid
    Helmert,           // the 7-parameter shift within its area
    HelmertBeyondArea, // the 7-parameter shift outside its area (PROJ had no other)
};

struct DatumShift {
    double dlat = 0; // WGS84 minus OSGB36, degrees
    double dlon = 0;
    DatumMethod method = DatumMethod::Helmert;
    std::string operation;      // PROJ's name of the operation used
    double accuracy = -1;       // metres, as PROJ states it; negative when unknown
    bool gridAvailable = false; // PROJ has the OSTN15 grid (the point may lie outside it)

    // "OSTN15, 1 m", "Helmert, about 2 m: install the OSTN15 grid for better", "Helmert, about
    // 2 m: outside the OSTN15 grid", "Helmert beyond its area, accuracy unknown".
    std::string status() const;
};

// A shift as the Lat and Lon boxes show it and the settings file keeps it: rounded half away
// from zero to six decimals of a degree (about 0.1 m), in single precision. Its shortest text
// (shortestSingle) has at most six decimals.
float storedShift(double degrees);

// What a .prj names.
enum class CrsKind {
    NationalGrid,     // OSGB36 / British National Grid (EPSG:27700)
    Osgb36Geographic, // OSGB36 longitude and latitude (EPSG:4277)
    Wgs84OrEtrs89,    // WGS84 or ETRS89 longitude and latitude (EPSG:4326, 4258)
    OtherGeographic,  // any other longitude and latitude
    OtherProjected,   // any other projected system
    Unknown,          // not a coordinate system PROJ can read
};

struct CrsIdentity {
    CrsKind kind = CrsKind::Unknown;
    std::string name; // the system's name (as PROJ reads it), for messages
    std::string code; // "EPSG:27700" when identified, else empty
};

// The folders in which PROJ looks by default (its user folder and its data folder).
std::vector<std::filesystem::path> projDefaultSearchPaths();

// The folders the program gives PROJ: its defaults, then programFolder + "/system/proj".
std::vector<std::filesystem::path> datumSearchPaths(const std::filesystem::path& programFolder);

class Datum {
public:
    // searchPaths: every folder in which PROJ looks for its database and grids, in order. When
    // none of them holds PROJ's database, the one of PROJ's default folders is used (so a test
    // can offer a folder without the grid and still have the database). PROJ's network access is
    // off: grids are only ever read from these folders. Throws gw::Error when PROJ cannot set
    // the transformations up.
    explicit Datum(const std::vector<std::filesystem::path>& searchPaths);
    ~Datum();
    Datum(const Datum&) = delete;
    Datum& operator=(const Datum&) = delete;

    // The shift at a National Grid point, and at an OSGB36 longitude and latitude.
    DatumShift shiftAtGrid(GridPoint p);
    DatumShift shiftAtLonLat(LonLat osgb36);

    // EPSG:27700 to EPSG:4277: the inverse projection, no datum change.
    LonLat gridToLonLat(GridPoint p);

    // True when PROJ found the OSTN15 grid.
    bool gridAvailable() const;

    // What a .prj's text names, matched by PROJ's identification of the system.
    CrsIdentity identifyCrs(std::string_view wkt);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// National Grid metres to OSGB36 longitude and latitude (EPSG:27700 to EPSG:4277: the inverse
// projection, no datum change) for the points of a shapefile, and the identification of the
// shapefile's .prj. It needs PROJ's database only, no grid, and makes its one transformation
// when it is first asked to convert, so it is cheap to make once per conversion.
//
// With the exact datum (GridTarget::Wgs84Ostn15) the points go instead straight to WGS84
// longitude and latitude (EPSG:27700 to EPSG:4326) through the OSTN15 grid, in one transformation
// for every point; a point outside the grid (open sea beyond 61 N, 2 E or 9 W, up to 2 degrees
// beyond) goes through the 7-parameter shift EPSG:1314 instead (a few metres), and toLonLat
// counts such points; a point farther away cannot be converted.
enum class GridTarget {
    Osgb36,      // EPSG:4277, the inverse projection only
    Wgs84Ostn15, // EPSG:4326 through OSTN15 ("exact datum")
};

// The comment line that opens a Polish map whose coordinates are WGS84 already (exact datum).
inline constexpr const char* kWgs84MapComment =
    "; Coordinates already in WGS84 (British National Grid through OSTN15): apply no correction";

// True when a Polish map's text opens with kWgs84MapComment (before its first section).
bool mapAlreadyInWgs84(std::string_view text);

class GridProjection {
public:
    // searchPaths as for Datum. Throws gw::Error when PROJ cannot start.
    explicit GridProjection(const std::vector<std::filesystem::path>& searchPaths,
                            GridTarget target = GridTarget::Osgb36);

    GridTarget target() const;
    // Makes the transformation now (it is otherwise made on first use); throws gw::Error when
    // PROJ has none (the exact datum without the OSTN15 grid).
    void prepare();
    ~GridProjection();
    GridProjection(const GridProjection&) = delete;
    GridProjection& operator=(const GridProjection&) = delete;

    // What a .prj's text names, as Datum::identifyCrs.
    CrsIdentity identifyCrs(std::string_view wkt);

    // In place, in one call to PROJ: n points, eastings from x and northings from y, each point
    // strideBytes after the one before, become longitudes and latitudes (in the target's
    // system). With the exact datum, the points outside the OSTN15 grid then go through the
    // 7-parameter shift in one more call, and *offGrid (when given) is set to their number.
    // Returns n, or the index of the first point that PROJ could not convert. Throws
    // gw::Error when PROJ has no transformation.
    std::size_t toLonLat(double* x, double* y, std::size_t n, std::size_t strideBytes,
                         std::size_t* offGrid = nullptr);

    // The longitude and latitude box that holds a National Grid box (its edges followed, not
    // only its corners), in the target's system; with the exact datum, the part of its edges
    // outside the OSTN15 grid through the 7-parameter shift. False when PROJ cannot convert
    // it; the values are then unchanged. Throws gw::Error when PROJ has no transformation.
    bool boxToLonLat(double& xmin, double& ymin, double& xmax, double& ymax);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace gw
