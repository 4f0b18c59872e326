/*
 * Decides how a shapefile's coordinates are read and helps report exact-datum results.
 * shapeCoordinates reads the .prj beside the file and has a GridProjection identify it through
 * PROJ. When there is no .prj, or PROJ cannot identify it, the bounding-box tests
 * boxPlausiblyGreatBritain and boxBeyondDegrees decide instead. For National Grid the projection
 * is kept in the result: with the exact datum it is prepared, and otherwise a checked inverse is
 * built. OffGridTally is filled record by record during an exact-datum conversion to build the
 * status note, and offGridRefusal gives the message for a file with no point on the grid.
 */
#include "shape/shapecrs.h"

#include "common/numtext.h"
#include "common/textfile.h"
#include "shape/convshp.h" // besidePath

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <string_view>
#include <system_error>

namespace gw {

namespace fs = std::filesystem;

namespace {

// The .prj's text, or nothing when it is missing, too long or unreadable.
std::optional<std::string> readPrj(const fs::path& prj, bool& present) {
    std::error_code ec;
    // present means only that something exists, so a folder or an oversized file named .prj still
    // counts as present but yields no text, and the caller then reports the .prj as unreadable.
    present = fs::exists(prj, ec);
    if (!present || !fs::is_regular_file(prj, ec))
        return std::nullopt;
    const auto size = fs::file_size(prj, ec);
    // A failed file_size sets ec, and that check comes first, so its error return value is never
    // compared with the limit.
    if (ec || size > kMaxPrjBytes)
        return std::nullopt;
    return loadText(prj);
}

// The decision by the bounding box: for a file without a .prj, or with one PROJ cannot read.
void byBox(ShapeCoordinates& c, const BBox& box, const std::string& currentFile,
           const std::string& why) {
    // The order matters: a box of National Grid metres that misses the land of Great Britain falls
    // through to Refused. For example, a box with eastings 700000 to 800000 is beyond degrees and
    // not in the land extent, so it is refused.
    if (boxPlausiblyGreatBritain(box)) {
        c.kind = ShapeCoordinates::Kind::NationalGrid;
        c.status = std::string(kGridConverted) + " (" + why + ": the bounding box is in metres)";
    } else if (boxLooksLikeNationalGrid(box.xmin, box.ymin, box.xmax, box.ymax) ||
               boxBeyondDegrees(box)) {
        c.kind = ShapeCoordinates::Kind::Refused;
        c.refusal = fileMessage(
            currentFile, why + ", and its bounding box (" + generalNumber(box.xmin) + ", " +
                             generalNumber(box.ymin) + " to " + generalNumber(box.xmax) + ", " +
                             generalNumber(box.ymax) +
                             ") is neither longitude and latitude nor British National Grid metres "
                             "over Great Britain. Put the .prj of its coordinate system beside the "
                             "shapefile. No map was written.");
    } else {
        // This covers boxes within degree range, including those whose corners are not finite.
        c.kind = ShapeCoordinates::Kind::AsTheyStand;
    }
}

} // namespace

void OffGridTally::add(long long record, std::size_t converted, std::size_t offGridPoints) {
    // The min keeps the unsigned subtraction from wrapping when offGridPoints exceeds converted.
    onGrid += static_cast<long long>(converted - std::min(converted, offGridPoints));
    if (offGridPoints == 0)
        return;
    offGrid += static_cast<long long>(offGridPoints);
    ++offGridRecords;
    // Only the first kRecordsNamed records are kept, while offGridRecords keeps the full count for
    // the "..." test below.
    if (named.size() < kRecordsNamed)
        named.push_back(record);
}

std::string OffGridTally::note() const {
    if (offGrid == 0)
        return {};
    std::string text = std::to_string(offGrid) + (offGrid == 1 ? " point" : " points") +
                       " outside the OSTN15 grid (" +
                       (offGridRecords == 1 ? "record " : "records ");
    for (std::size_t i = 0; i < named.size(); ++i)
        text += (i > 0 ? ", " : "") + std::to_string(named[i]);
    // For example, 7 records off the grid with 5 named gives "records a, b, c, d, e, ...".
    if (offGridRecords > static_cast<long long>(named.size()))
        text += ", ...";
    return text + ") converted with the 7-parameter shift EPSG:1314 (a few metres)";
}

std::string offGridRefusal(const std::string& currentFile) {
    return fileMessage(currentFile, "no point lies on the OSTN15 grid (49 to 61 degrees north, 9 "
                                    "degrees west to 2 degrees east), so the exact datum cannot "
                                    "convert it. No map was written.");
}

bool boxBeyondDegrees(const BBox& box) {
    // Non-finite corners are skipped, so a box of NaNs is never judged beyond degrees.
    for (double v : {box.xmin, box.xmax})
        if (std::isfinite(v) && std::fabs(v) > 180.0)
            return true;
    for (double v : {box.ymin, box.ymax})
        if (std::isfinite(v) && std::fabs(v) > 90.0)
            return true;
    return false;
}

bool boxPlausiblyGreatBritain(const BBox& box) {
    if (!boxLooksLikeNationalGrid(box.xmin, box.ymin, box.xmax, box.ymax))
        return false;
    // The land of Great Britain and its islands lies within these eastings and northings (St
    // Kilda to Lowestoft, the Scillies to Shetland); a box that does not reach into them (such
    // as a few hundred metres from the grid's false origin) is not Great Britain.
    return box.xmax >= kGbLandEastMin && box.xmin <= kGbLandEastMax &&
           box.ymax >= kGbLandNorthMin && box.ymin <= kGbLandNorthMax;
}

ShapeCoordinates shapeCoordinates(const std::string& currentFile, const BBox& box,
                                  const std::vector<fs::path>& projPaths, bool exactDatum) {
    ShapeCoordinates c;
    const GridTarget target = exactDatum ? GridTarget::Wgs84Ostn15 : GridTarget::Osgb36;
    const fs::path prj = besidePath(currentFile, ".prj");
    const std::string prjName = prj.filename().string();
    try {
        // PROJ is asked nothing for a file without a .prj in longitude and latitude.
        const auto paths = [&] { return projPaths.empty() ? projDefaultSearchPaths() : projPaths; };
        bool present = false;
        const auto wkt = readPrj(prj, present);
        if (!present) {
            byBox(c, box, currentFile, "no .prj");
        } else {
            // The projection is built for any .prj that is present, even one whose text could not
            // be read.
            auto projection = std::make_unique<GridProjection>(paths(), target);
            const CrsIdentity id = wkt ? projection->identifyCrs(*wkt) : CrsIdentity{};
            switch (id.kind) {
            case CrsKind::NationalGrid:
                c.kind = ShapeCoordinates::Kind::NationalGrid;
                c.status = kGridConverted;
                c.projection = std::move(projection);
                break;
            case CrsKind::Osgb36Geographic:
            case CrsKind::Wgs84OrEtrs89:
            case CrsKind::OtherGeographic:
                c.kind = ShapeCoordinates::Kind::AsTheyStand;
                break;
            case CrsKind::OtherProjected:
                c.kind = ShapeCoordinates::Kind::Refused;
                c.refusal = fileMessage(
                    currentFile,
                    "its .prj names " + id.name +
                        (id.code.empty() ? std::string() : " (" + id.code + ")") +
                        ", a projected coordinate system that cannot be converted: only "
                        "British National Grid (EPSG:27700) and longitude and latitude "
                        "are read. No map was written.");
                break;
            case CrsKind::Unknown:
                // A NationalGrid result keeps byBox's status with its reason and reuses this
                // projection, so no second PROJ start is needed.
                byBox(c, box, currentFile, prjName + " unreadable");
                if (c.kind == ShapeCoordinates::Kind::AsTheyStand)
                    c.status = prjName + " unreadable: the coordinates are taken as they stand";
                else if (c.kind == ShapeCoordinates::Kind::NationalGrid)
                    c.projection = std::move(projection);
                break;
            }
        }
        // This is reached by the no-.prj path, where byBox chose NationalGrid without a
        // projection.
        if (c.kind == ShapeCoordinates::Kind::NationalGrid && !c.projection)
            c.projection = std::make_unique<GridProjection>(paths(), target);
        if (c.kind == ShapeCoordinates::Kind::NationalGrid && exactDatum) {
            // If prepare throws, the catch below turns the result into Refused before wgs84 is
            // set.
            c.projection->prepare(); // without the grid: refused before anything is written
            c.wgs84 = true;
            // Only the kGridConverted prefix is replaced, so a reason in parentheses from byBox
            // stays, e.g. "(no .prj: the bounding box is in metres)".
            c.status.replace(0, std::string_view(kGridConverted).size(), kGridConvertedExact);
        }
        if (c.kind == ShapeCoordinates::Kind::NationalGrid && !exactDatum)
            c.inverse = checkedGridInverse(*c.projection);
    } catch (const std::exception& e) {
        // Resetting drops any projection or status already set, so a refusal carries nothing else.
        c = ShapeCoordinates{};
        c.kind = ShapeCoordinates::Kind::Refused;
        c.refusal = fileMessage(currentFile, std::string("the coordinate system cannot be read: ") +
                                                 e.what() + ". No map was written.");
    }
    return c;
}

} // namespace gw
