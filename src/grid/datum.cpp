/*
 * Converts between the British National Grid (EPSG:27700), OSGB36 latitude and longitude and WGS
 * 84 through PROJ, and parses grid square letters and tile names. Datum owns one PROJ context and
 * builds all its operations in its constructor; for a point it reports the shift PROJ applies and
 * which method produced it: the OSTN15 grid, the Helmert shift, or the Helmert shift beyond its
 * area. GridProjection owns a separate context and builds its operation on the first prepare or
 * conversion. Its toLonLat and boxToLonLat convert arrays and boxes in place; when the target is
 * WGS 84, points off the OSTN15 grid fall back to the 7-parameter shift. PROJ failures during
 * setup are thrown as Error.
 */
#include "grid/datum.h"

#include "common/error.h"
#include "common/numtext.h"

#include <proj.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <system_error>

namespace gw {

namespace fs = std::filesystem;

// ---- National Grid geometry ----

namespace {

// Index of a grid letter: A..Z without I, 0..24; -1 for anything else.
int letterIndex(char c) {
    // Lower case is accepted, so 'j' and 'J' both give 8; 'Z' gives 24, the last index.
    if (c >= 'a' && c <= 'z')
        c = static_cast<char>(c - 'a' + 'A');
    if (c < 'A' || c > 'Z' || c == 'I')
        return -1;
    return c - 'A' - (c > 'I' ? 1 : 0);
}

} // namespace

std::optional<GridPoint> squareOrigin(std::string_view letters) {
    if (letters.size() != 2)
        return std::nullopt;
    const int first = letterIndex(letters[0]);  // 500 km square, false origin at S
    const int second = letterIndex(letters[1]); // 100 km square within it
    if (first < 0 || second < 0)
        return std::nullopt;
    // Worked example for "SU": S is 17 and U is 19, so east = ((15 % 5 + 5) % 5) * 5 + 4 = 4 and
    // north = (19 - 15) - 3 = 1, giving an origin of 400000, 100000. The + 5 inside keeps the
    // modulo non-negative when first is below 2.
    const int east = ((first - 2) % 5 + 5) % 5 * 5 + second % 5;
    const int north = (19 - first / 5 * 5) - second / 5;
    // "AA" is rejected here: east comes to 15 and north to 19, both outside the grid.
    if (east < 0 || east > 6 || north < 0 || north > 12) // outside the grid's 700 x 1,300 km
        return std::nullopt;
    return GridPoint{east * 100000.0, north * 100000.0};
}

std::optional<GridPoint> tileCentre(std::string_view letters, int tile) {
    const auto origin = squareOrigin(letters);
    if (!origin || tile < 0 || tile > 99)
        return std::nullopt;
    // The tens digit of the tile steps the easting and the units digit steps the northing, 10 km
    // each, and the 5000 moves to the middle of the tile; "SU" 55 gives 455000, 155000.
    return GridPoint{origin->easting + (tile / 10) * 10000.0 + 5000.0,
                     origin->northing + (tile % 10) * 10000.0 + 5000.0};
}

std::optional<TileName> parseTileName(std::string_view text) {
    text = trimBlanks(text);
    // The text is trimmed first, so " su55 " is accepted; only two valid square letters followed
    // by two digits pass.
    if (text.size() != 4 || !squareOrigin(text.substr(0, 2)))
        return std::nullopt;
    const char e = text[2];
    const char n = text[3];
    if (e < '0' || e > '9' || n < '0' || n > '9')
        return std::nullopt;
    TileName t;
    t.square = {text[0], text[1]};
    for (char& c : t.square)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    // "SU55" gives the square {'S','U'} (already upper-cased) and tile 55, which tileCentre reads
    // with the tens digit as easting.
    t.tile = (e - '0') * 10 + (n - '0');
    return t;
}

bool boxLooksLikeNationalGrid(double xmin, double ymin, double xmax, double ymax) {
    for (double v : {xmin, ymin, xmax, ymax})
        if (!std::isfinite(v))
            return false;
    const bool inGrid = xmin >= 0 && xmax <= 700000 && ymin >= 0 && ymax <= 1300000;
    const bool lonLat = xmin >= -180 && xmax <= 180 && ymin >= -90 && ymax <= 90;
    // A box that also fits the degree ranges is refused, because small coordinates cannot be told
    // apart: a box from 0,0 to 1,1 gives false.
    return inGrid && !lonLat;
}

std::string DatumShift::status() const {
    // A negative accuracy counts as unknown and leaves the metre figure out of every text.
    const std::string acc = accuracy >= 0 ? generalNumber(accuracy) + " m" : std::string();
    switch (method) {
    case DatumMethod::Grid:
        return accuracy >= 0 ? "OSTN15, " + acc : "OSTN15";
    case DatumMethod::Helmert:
        return (accuracy >= 0 ? "Helmert, about " + acc : std::string("Helmert")) +
               (gridAvailable ? ": outside the OSTN15 grid"
                              : ": install the OSTN15 grid for better");
    case DatumMethod::HelmertBeyondArea:
        // HelmertBeyondArea, and any value not handled in a case, ends up in the text after the
        // switch.
        break;
    }
    return "Helmert beyond its area, accuracy unknown";
}

float storedShift(double degrees) {
    // Rounds to millionths of a degree before narrowing to float, so 0.00012345 is stored as
    // 0.000123.
    return static_cast<float>(std::round(degrees * 1e6) / 1e6);
}

// ---- Search paths ----

std::vector<fs::path> projDefaultSearchPaths() {
    std::vector<fs::path> out;
    // A null search path gives an empty list; empty pieces between separators are skipped.
    const char* paths = proj_info().searchpath;
    if (!paths)
        return out;
    for (std::string_view p : splitView(paths, ":"))
        if (!p.empty())
            out.emplace_back(p);
    return out;
}

std::vector<fs::path> datumSearchPaths(const fs::path& programFolder) {
    auto out = projDefaultSearchPaths();
    // The program's own system/proj folder is appended after PROJ's default folders.
    out.push_back(programFolder / "system" / "proj");
    return out;
}

// ---- PROJ ----

namespace {

struct PjDeleter {
    void operator()(PJ* p) const { proj_destroy(p); }
};
using PjPtr = std::unique_ptr<PJ, PjDeleter>;

struct ContextDeleter {
    void operator()(PJ_CONTEXT* c) const { proj_context_destroy(c); }
};

bool holdsDatabase(const fs::path& folder) {
    std::error_code ec;
    // Any error while checking counts as "no database"; nothing is thrown.
    return fs::is_regular_file(folder / "proj.db", ec);
}

bool finite(const PJ_COORD& c) {
    // Only x and y are checked, because the callers use only those two.
    return std::isfinite(c.xy.x) && std::isfinite(c.xy.y);
}

constexpr const char* kHelmert = "urn:ogc:def:coordinateOperation:EPSG::1314";

[[noreturn]] void projFail(PJ_CONTEXT* ctx, const std::string& what) {
    const int err = proj_context_errno(ctx);
    // With no error number set, the message carries only `what`; projFail always throws.
    const char* text = err ? proj_context_errno_string(ctx, err) : nullptr;
    throw Error("PROJ: " + what + (text ? std::string(": ") + text : std::string()));
}

// A context that looks for its database and grids in searchPaths only (falling back to PROJ's
// default folders for the database when none of them holds it), quiet, with no network access.
std::unique_ptr<PJ_CONTEXT, ContextDeleter> makeContext(const std::vector<fs::path>& searchPaths) {
    std::unique_ptr<PJ_CONTEXT, ContextDeleter> owner(proj_context_create());
    PJ_CONTEXT* ctx = owner.get();
    if (!ctx)
        throw Error("PROJ: cannot create a context");
    proj_log_level(ctx, PJ_LOG_NONE);
    proj_context_set_enable_network(ctx, 0);

    // The strings are kept in texts so that the pointers in ptrs stay valid until
    // proj_context_set_search_paths has copied them.
    std::vector<std::string> texts;
    for (const auto& p : searchPaths)
        texts.push_back(p.string());
    std::vector<const char*> ptrs;
    for (const auto& t : texts)
        ptrs.push_back(t.c_str());
    proj_context_set_search_paths(ctx, static_cast<int>(ptrs.size()), ptrs.data());

    bool haveDatabase = false;
    for (const auto& p : searchPaths)
        haveDatabase = haveDatabase || holdsDatabase(p);
    // The database is searched for in PROJ's default folders only when no given folder holds
    // proj.db; the first default folder that does is used. When none does, no database path is
    // set.
    if (!haveDatabase) {
        for (const auto& p : projDefaultSearchPaths()) {
            if (holdsDatabase(p)) {
                const std::string db = (p / "proj.db").string();
                if (!proj_context_set_database_path(ctx, db.c_str(), nullptr, nullptr))
                    projFail(ctx, "cannot open " + db);
                break;
            }
        }
    }
    return owner;
}

// The transformation between two systems, longitude before latitude.
PjPtr crsToCrs(PJ_CONTEXT* ctx, const char* from, const char* to) {
    PjPtr raw(proj_create_crs_to_crs(ctx, from, to, nullptr));
    if (!raw)
        projFail(ctx, std::string("no transformation from ") + from + " to " + to);
    // The normalized operation takes and gives longitude before latitude, whatever axis order the
    // systems themselves declare.
    PjPtr normal(proj_normalize_for_visualization(ctx, raw.get()));
    if (!normal)
        projFail(ctx, std::string("no transformation from ") + from + " to " + to);
    return normal;
}

CrsIdentity identify(PJ_CONTEXT* ctx, std::string_view wkt) {
    CrsIdentity id;
    const std::string text(trimBlanks(wkt));
    PROJ_STRING_LIST warnings = nullptr;
    PROJ_STRING_LIST errors = nullptr;
    PjPtr crs(proj_create_from_wkt(ctx, text.c_str(), nullptr, &warnings, &errors));
    // The diagnostics are freed at once; a WKT text that cannot be parsed just leaves crs empty.
    proj_string_list_destroy(warnings);
    proj_string_list_destroy(errors);
    if (crs && proj_get_type(crs.get()) == PJ_TYPE_BOUND_CRS) {
        // A system with its shift to WGS 84 attached (TOWGS84): the system itself counts.
        PjPtr base(proj_get_source_crs(ctx, crs.get()));
        crs = std::move(base);
    }
    if (!crs)
        return id;
    // An unparsed text returns the default identity; a parsed system whose type is neither
    // projected nor geographic returns with only its name set.
    id.name = proj_get_name(crs.get()) ? proj_get_name(crs.get()) : "";
    const PJ_TYPE type = proj_get_type(crs.get());
    const bool geographic = type == PJ_TYPE_GEOGRAPHIC_2D_CRS || type == PJ_TYPE_GEOGRAPHIC_3D_CRS;
    if (type == PJ_TYPE_PROJECTED_CRS)
        id.kind = CrsKind::OtherProjected;
    else if (geographic)
        id.kind = CrsKind::OtherGeographic;
    else
        return id; // not a system a shapefile's coordinates can be in

    int* confidence = nullptr;
    PJ_OBJ_LIST* matches = proj_identify(ctx, crs.get(), "EPSG", nullptr, &confidence);
    const int count = matches ? proj_list_get_count(matches) : 0;
    // Only the best match counts, and only at confidence 70 or more; a matched code other than the
    // four listed keeps the Other kind but still sets id.code.
    if (count > 0 && confidence && confidence[0] >= 70) {
        PjPtr best(proj_list_get(ctx, matches, 0));
        const char* code = best ? proj_get_id_code(best.get(), 0) : nullptr;
        if (code) {
            const std::string_view c(code);
            id.code = "EPSG:" + std::string(c);
            if (c == "27700")
                id.kind = CrsKind::NationalGrid;
            else if (c == "4277")
                id.kind = CrsKind::Osgb36Geographic;
            else if (c == "4326" || c == "4258")
                id.kind = CrsKind::Wgs84OrEtrs89;
        }
    }
    // Both lists are freed on every path that reaches them, including when no match was found.
    proj_int_list_destroy(confidence);
    proj_list_destroy(matches);
    return id;
}

} // namespace

struct Datum::Impl {
    std::unique_ptr<PJ_CONTEXT, ContextDeleter> ctx;
    PjPtr gridToWgs;  // EPSG:27700 -> EPSG:4326, the best operation PROJ has at each point
    PjPtr gridToOsgb; // EPSG:27700 -> EPSG:4277, inverse projection only
    PjPtr osgbToWgs;  // EPSG:4277 -> EPSG:4326
    PjPtr helmert;    // OSGB36 to WGS 84 (6), whatever the point's place
    std::string helmertName;
    // Set only at the end of the constructor; judge copies it into each result, so the probe made
    // in the constructor still sees false.
    bool gridAvailable = false;

    [[noreturn]] void fail(const std::string& what) const { projFail(ctx.get(), what); }

    PjPtr crsToCrs(const char* from, const char* to) { return gw::crsToCrs(ctx.get(), from, to); }

    PJ_COORD trans(PJ* p, double x, double y) {
        // z and t are passed as 0; a point PROJ cannot convert comes back non-finite and is turned
        // into an Error naming the input.
        const PJ_COORD out = proj_trans(p, PJ_FWD, proj_coord(x, y, 0, 0));
        if (!finite(out))
            throw Error("PROJ cannot transform the point " + generalNumber(x) + ", " +
                        generalNumber(y));
        return out;
    }

    // The shift from an OSGB36 point to its WGS84 image, named after the operation that p used.
    DatumShift judge(PJ* used, LonLat osgb, PJ_COORD wgs) {
        DatumShift s;
        s.gridAvailable = gridAvailable;
        // The operation PROJ actually chose for the last point passed through `used`, so judge
        // must follow the trans call on the same PJ.
        PjPtr op(proj_trans_get_last_used_operation(used));
        // With no operation, or only a ballpark one, the result is recomputed with the Helmert
        // shift and accuracy is left at its default.
        if (!op || proj_coordoperation_has_ballpark_transformation(ctx.get(), op.get())) {
            // No real operation covers the point: the Helmert shift beats no shift at all.
            wgs = trans(helmert.get(), osgb.lon, osgb.lat);
            s.method = DatumMethod::HelmertBeyondArea;
            s.operation = helmertName;
        } else {
            s.operation = proj_get_name(op.get()) ? proj_get_name(op.get()) : "";
            s.accuracy = proj_coordoperation_get_accuracy(ctx.get(), op.get());
            s.method = DatumMethod::Helmert;
            // A used grid whose short name contains OSTN15 upgrades the method to Grid; whether
            // that grid file is available is not checked here.
            const int grids = proj_coordoperation_get_grid_used_count(ctx.get(), op.get());
            for (int i = 0; i < grids; ++i) {
                const char* shortName = nullptr;
                if (proj_coordoperation_get_grid_used(ctx.get(), op.get(), i, &shortName, nullptr,
                                                      nullptr, nullptr, nullptr, nullptr,
                                                      nullptr) &&
                    shortName && contains(shortName, "OSTN15"))
                    s.method = DatumMethod::Grid;
            }
        }
        // The shift is the difference in degrees, longitude then latitude, between the WGS 84
        // result and the OSGB36 input.
        s.dlon = wgs.xy.x - osgb.lon;
        s.dlat = wgs.xy.y - osgb.lat;
        return s;
    }
};

Datum::Datum(const std::vector<fs::path>& searchPaths) : impl_(std::make_unique<Impl>()) {
    // The context must exist before any operation, because every operation below is created in it
    // and uses it.
    impl_->ctx = makeContext(searchPaths);
    PJ_CONTEXT* ctx = impl_->ctx.get();

    impl_->gridToWgs = impl_->crsToCrs("EPSG:27700", "EPSG:4326");
    impl_->gridToOsgb = impl_->crsToCrs("EPSG:27700", "EPSG:4277");
    impl_->osgbToWgs = impl_->crsToCrs("EPSG:4277", "EPSG:4326");
    PjPtr helmert(proj_create(ctx, kHelmert));
    if (!helmert)
        impl_->fail("no operation EPSG:1314");
    impl_->helmertName = proj_get_name(helmert.get()) ? proj_get_name(helmert.get()) : "";
    // Normalized so that the Helmert shift takes longitude first, like the other operations.
    impl_->helmert.reset(proj_normalize_for_visualization(ctx, helmert.get()));
    if (!impl_->helmert)
        impl_->fail("no operation EPSG:1314");

    // Whether PROJ has the grid: the operation it uses in the middle of the grid's area tells.
    impl_->gridAvailable = shiftAtGrid(*tileCentre("SU", 55)).method == DatumMethod::Grid;
}

Datum::~Datum() = default;

DatumShift Datum::shiftAtGrid(GridPoint p) {
    // The same grid point is converted twice, to OSGB36 and to WGS 84, so that judge can take the
    // difference; either conversion throws when PROJ fails.
    const PJ_COORD osgb = impl_->trans(impl_->gridToOsgb.get(), p.easting, p.northing);
    const PJ_COORD wgs = impl_->trans(impl_->gridToWgs.get(), p.easting, p.northing);
    return impl_->judge(impl_->gridToWgs.get(), LonLat{osgb.xy.x, osgb.xy.y}, wgs);
}

DatumShift Datum::shiftAtLonLat(LonLat osgb36) {
    const PJ_COORD wgs = impl_->trans(impl_->osgbToWgs.get(), osgb36.lon, osgb36.lat);
    return impl_->judge(impl_->osgbToWgs.get(), osgb36, wgs);
}

bool Datum::gridAvailable() const {
    return impl_->gridAvailable;
}

LonLat Datum::gridToLonLat(GridPoint p) {
    // The result is OSGB36 longitude and latitude, not WGS 84.
    const PJ_COORD c = impl_->trans(impl_->gridToOsgb.get(), p.easting, p.northing);
    return LonLat{c.xy.x, c.xy.y};
}

CrsIdentity Datum::identifyCrs(std::string_view wkt) {
    return identify(impl_->ctx.get(), wkt);
}

// ---- National Grid shapefiles ----

namespace {

// The OSTN15 grid's nodes span these OSGB36 latitudes and longitudes (degrees); a point off
// the grid but within kOffGridReach of it takes the 7-parameter shift with the exact datum.
constexpr double kOstn15South = 49;
constexpr double kOstn15North = 61;
constexpr double kOstn15West = -9;
constexpr double kOstn15East = 2;
// A reach of 2 degrees accepts OSGB36 latitudes 47..63 and longitudes -11..4.
constexpr double kOffGridReach = 2;

struct XYPair {
    double x = 0;
    double y = 0;
};

bool usesOstn15(PJ_CONTEXT* ctx, PJ* op) {
    const int grids = proj_coordoperation_get_grid_used_count(ctx, op);
    for (int i = 0; i < grids; ++i) {
        const char* shortName = nullptr;
        int available = 0;
        // Unlike judge, this also needs the grid file to be available.
        if (proj_coordoperation_get_grid_used(ctx, op, i, &shortName, nullptr, nullptr, nullptr,
                                              nullptr, nullptr, &available) &&
            shortName && contains(shortName, "OSTN15") && available)
            return true;
    }
    return false;
}

// EPSG:27700 -> EPSG:4326 through the OSTN15 grid only: of PROJ's operations between the two
// systems, the one that uses the grid (none when PROJ cannot find it).
PjPtr gridToWgsThroughOstn15(PJ_CONTEXT* ctx) {
    const std::string failure = "no transformation from EPSG:27700 to EPSG:4326 through the "
                                "OSTN15 grid (uk_os_OSTN15_NTv2_OSGBtoETRS.tif is not in "
                                "PROJ's folders nor in the program's system/proj)";
    PjPtr from(proj_create(ctx, "EPSG:27700"));
    PjPtr to(proj_create(ctx, "EPSG:4326"));
    std::unique_ptr<PJ_OPERATION_FACTORY_CONTEXT, void (*)(PJ_OPERATION_FACTORY_CONTEXT*)> factory(
        proj_create_operation_factory_context(ctx, nullptr),
        [](PJ_OPERATION_FACTORY_CONTEXT* f) { proj_operation_factory_context_destroy(f); });
    if (!from || !to || !factory)
        projFail(ctx, failure);
    // Operations whose grids are missing are dropped, and those covering only part of the area are
    // kept, so every candidate left can run.
    proj_operation_factory_context_set_grid_availability_use(
        ctx, factory.get(), PROJ_GRID_AVAILABILITY_DISCARD_OPERATION_IF_MISSING_GRID);
    proj_operation_factory_context_set_spatial_criterion(
        ctx, factory.get(), PROJ_SPATIAL_CRITERION_PARTIAL_INTERSECTION);
    std::unique_ptr<PJ_OBJ_LIST, void (*)(PJ_OBJ_LIST*)> ops(
        proj_create_operations(ctx, from.get(), to.get(), factory.get()),
        [](PJ_OBJ_LIST* l) { proj_list_destroy(l); });
    const int n = ops ? proj_list_get_count(ops.get()) : 0;
    // The first candidate that can be instantiated and uses OSTN15 wins; when none does, a plain
    // Error with the failure text is thrown, without PROJ's error number.
    for (int i = 0; i < n; ++i) {
        PjPtr op(proj_list_get(ctx, ops.get(), i));
        if (!op || !proj_coordoperation_is_instantiable(ctx, op.get()) ||
            !usesOstn15(ctx, op.get()))
            continue;
        PjPtr normal(proj_normalize_for_visualization(ctx, op.get()));
        if (normal)
            return normal;
    }
    throw Error("PROJ: " + failure);
}

} // namespace

bool mapAlreadyInWgs84(std::string_view text) {
    const std::string_view comment(kWgs84MapComment);
    // The text must begin with kWgs84MapComment and then end or break the line there; the comment
    // followed by any other character on the same line gives false.
    if (text.substr(0, comment.size()) != comment)
        return false;
    const std::string_view rest = text.substr(comment.size());
    return rest.empty() || rest.front() == '\r' || rest.front() == '\n';
}

struct GridProjection::Impl {
    std::unique_ptr<PJ_CONTEXT, ContextDeleter> ctx;
    GridTarget target = GridTarget::Osgb36;
    // transform is assigned last in projection(), so a failure leaves it empty and the next call
    // tries again.
    PjPtr transform; // EPSG:27700 -> the target, made when first needed
    // Exact datum, for the points outside the OSTN15 grid: EPSG:27700 -> EPSG:4277, then the
    // 7-parameter shift EPSG:1314 (longitude first). Made with `transform`, in the same context.
    PjPtr inverse;
    PjPtr helmert;
    // Scratch of toLonLat: the points as given, and those the grid could not take.
    std::vector<double> givenX;
    std::vector<double> givenY;
    std::vector<std::size_t> offAt;
    std::vector<double> offX;
    std::vector<double> offY;

    // For Osgb36 only the inverse projection is built; for WGS 84 the grid operation, the inverse
    // and the Helmert shift are all built, and a missing OSTN15 grid throws.
    PJ* projection() {
        if (!transform) {
            if (target == GridTarget::Osgb36) {
                transform = crsToCrs(ctx.get(), "EPSG:27700", "EPSG:4277");
            } else {
                PjPtr grid = gridToWgsThroughOstn15(ctx.get());
                inverse = crsToCrs(ctx.get(), "EPSG:27700", "EPSG:4277");
                PjPtr raw(proj_create(ctx.get(), kHelmert));
                if (raw)
                    helmert.reset(proj_normalize_for_visualization(ctx.get(), raw.get()));
                if (!helmert)
                    projFail(ctx.get(), "no operation EPSG:1314");
                transform = std::move(grid);
            }
        }
        return transform.get();
    }

    // offX, offY (eastings, northings) to WGS84 through the 7-parameter shift, in place; a
    // point farther than kOffGridReach from the grid is no British datum's and comes out as
    // HUGE_VAL.
    void offGridToWgs84() {
        const std::size_t m = offX.size();
        // The first pass turns eastings and northings into OSGB36 longitude and latitude in place;
        // it needs inverse and helmert, so it runs only after projection() has built them for the
        // WGS 84 target.
        proj_trans_generic(inverse.get(), PJ_FWD, offX.data(), sizeof(double), m, offY.data(),
                           sizeof(double), m, nullptr, 0, 0, nullptr, 0, 0);
        for (std::size_t j = 0; j < m; ++j) {
            if (!(offY[j] >= kOstn15South - kOffGridReach &&
                  offY[j] <= kOstn15North + kOffGridReach &&
                  offX[j] >= kOstn15West - kOffGridReach &&
                  offX[j] <= kOstn15East + kOffGridReach)) {
                // A point beyond the reach is marked HUGE_VAL before the shift; the caller skips
                // non-finite results.
                offX[j] = HUGE_VAL;
                offY[j] = HUGE_VAL;
            }
        }
        proj_trans_generic(helmert.get(), PJ_FWD, offX.data(), sizeof(double), m, offY.data(),
                           sizeof(double), m, nullptr, 0, 0, nullptr, 0, 0);
    }
};

GridProjection::GridProjection(const std::vector<fs::path>& searchPaths, GridTarget target)
    : impl_(std::make_unique<Impl>()) {
    impl_->ctx = makeContext(searchPaths);
    // No operation is built here; prepare() or the first conversion builds it.
    impl_->target = target;
}

GridTarget GridProjection::target() const {
    return impl_->target;
}

void GridProjection::prepare() {
    // Builds the operation at once, so a missing grid throws here and not during a conversion.
    impl_->projection();
}

GridProjection::~GridProjection() = default;

CrsIdentity GridProjection::identifyCrs(std::string_view wkt) {
    return identify(impl_->ctx.get(), wkt);
}

namespace {

double valueAt(const double* first, std::size_t i, std::size_t strideBytes) {
    double v;
    // The stride is in bytes and copying avoids alignment and aliasing issues; for XYPair arrays
    // it is 16 bytes.
    std::memcpy(&v, reinterpret_cast<const unsigned char*>(first) + i * strideBytes, sizeof v);
    return v;
}

void setValueAt(double* first, std::size_t i, std::size_t strideBytes, double v) {
    std::memcpy(reinterpret_cast<unsigned char*>(first) + i * strideBytes, &v, sizeof v);
}

} // namespace

std::size_t GridProjection::toLonLat(double* x, double* y, std::size_t n, std::size_t strideBytes,
                                     std::size_t* offGrid) {
    // Returns the index of the first point still not converted, or n when every point was; the
    // conversion happens in place in x and y.
    if (offGrid)
        *offGrid = 0;
    if (n == 0)
        return 0;
    PJ* p = impl_->projection();
    const bool exact = impl_->target == GridTarget::Wgs84Ostn15;
    if (exact) { // PROJ overwrites a point it cannot convert: keep what was given
        impl_->givenX.resize(n);
        impl_->givenY.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            impl_->givenX[i] = valueAt(x, i, strideBytes);
            impl_->givenY[i] = valueAt(y, i, strideBytes);
        }
    }
    // z and t are not passed, so only the x and y arrays change.
    proj_trans_generic(p, PJ_FWD, x, strideBytes, n, y, strideBytes, n, nullptr, 0, 0, nullptr, 0,
                       0);
    // PROJ marks a point it cannot convert with HUGE_VAL.
    const auto converted = [&](std::size_t i) {
        return std::isfinite(valueAt(x, i, strideBytes)) &&
               std::isfinite(valueAt(y, i, strideBytes));
    };
    if (exact) {
        // The points outside the grid (finite as given): the 7-parameter shift, in one call.
        Impl& m = *impl_;
        m.offAt.clear();
        m.offX.clear();
        m.offY.clear();
        for (std::size_t i = 0; i < n; ++i) {
            // Only points that failed but were finite as given are retried; a point that was
            // already non-finite stays failed.
            if (!converted(i) && std::isfinite(m.givenX[i]) && std::isfinite(m.givenY[i])) {
                m.offAt.push_back(i);
                m.offX.push_back(m.givenX[i]);
                m.offY.push_back(m.givenY[i]);
            }
        }
        if (!m.offAt.empty()) {
            // Clears the error that the failed points left on p before the fallback runs.
            proj_errno_reset(p);
            m.offGridToWgs84();
            std::size_t count = 0;
            for (std::size_t j = 0; j < m.offAt.size(); ++j) {
                if (!std::isfinite(m.offX[j]) || !std::isfinite(m.offY[j]))
                    continue;
                setValueAt(x, m.offAt[j], strideBytes, m.offX[j]);
                setValueAt(y, m.offAt[j], strideBytes, m.offY[j]);
                ++count;
            }
            if (offGrid)
                *offGrid = count;
        }
    }
    // Example: with n = 3, if point 1 is off the grid but within reach, it is filled, offGrid is 1
    // and the result is 3; if point 2 lies beyond reach, the result is 2.
    for (std::size_t i = 0; i < n; ++i)
        if (!converted(i))
            return i;
    return n;
}

bool GridProjection::boxToLonLat(double& xmin, double& ymin, double& xmax, double& ymax) {
    PJ* p = impl_->projection();
    double out[4];
    // PROJ densifies each edge with 21 points; the result counts only when the call succeeds and
    // all four values are finite.
    bool ok = proj_trans_bounds(impl_->ctx.get(), p, PJ_FWD, xmin, ymin, xmax, ymax, &out[0],
                                &out[1], &out[2], &out[3], 21) != 0;
    for (double v : out)
        ok = ok && std::isfinite(v);
    if (impl_->target == GridTarget::Wgs84Ostn15) {
        // PROJ leaves out the part of the edges outside the grid (or fails when the whole box
        // lies outside it): the points there take the 7-parameter shift, as the records' do.
        constexpr int kSteps = 22;
        std::vector<XYPair> edge;
        for (int s = 0; s <= kSteps; ++s) {
            const double t = static_cast<double>(s) / kSteps;
            const double ex = xmin + t * (xmax - xmin);
            const double ny = ymin + t * (ymax - ymin);
            // Steps 0..22 give 23 points on each edge, 92 points in all, with the corners
            // repeated.
            edge.insert(edge.end(), {{ex, ymin}, {ex, ymax}, {xmin, ny}, {xmax, ny}});
        }
        std::size_t offGrid = 0;
        toLonLat(&edge.data()->x, &edge.data()->y, edge.size(), sizeof(XYPair), &offGrid);
        proj_errno_reset(p);
        // Only when some edge point took the shift is the box widened with every finite edge
        // point; when the bounds call had failed, the box starts from the first finite point.
        if (offGrid > 0) {
            for (const XYPair& e : edge) {
                if (!std::isfinite(e.x) || !std::isfinite(e.y))
                    continue;
                if (!ok) {
                    out[0] = out[2] = e.x;
                    out[1] = out[3] = e.y;
                    ok = true;
                }
                out[0] = std::min(out[0], e.x);
                out[1] = std::min(out[1], e.y);
                out[2] = std::max(out[2], e.x);
                out[3] = std::max(out[3], e.y);
            }
        }
    }
    // On failure the four inputs are left unchanged.
    if (!ok)
        return false;
    xmin = out[0];
    ymin = out[1];
    xmax = out[2];
    ymax = out[3];
    return true;
}

} // namespace gw
