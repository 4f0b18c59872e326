#include "shape/shapecrs.h"

#include "common/textfile.h"
#include "shape/convshp.h" // besidePath

#include <exception>
#include <optional>
#include <system_error>

namespace gw {

namespace fs = std::filesystem;

namespace {

// The .prj's text, or nothing when it is missing, too long or unreadable.
std::optional<std::string> readPrj(const fs::path& prj, bool& present) {
    std::error_code ec;
    present = fs::exists(prj, ec);
    if (!present || !fs::is_regular_file(prj, ec))
        return std::nullopt;
    const auto size = fs::file_size(prj, ec);
    if (ec || size > kMaxPrjBytes)
        return std::nullopt;
    return loadtext(prj);
}

// The decision by the bounding box: for a file without a .prj, or with one PROJ cannot read.
void byBox(ShapeCoordinates& c, const BBox& box, const std::string& why) {
    if (boxLooksLikeNationalGrid(box.xmin, box.ymin, box.xmax, box.ymax)) {
        c.kind = ShapeCoordinates::Kind::NationalGrid;
        c.status = std::string(kGridConverted) + " (" + why + ": the bounding box is in metres)";
    } else {
        c.kind = ShapeCoordinates::Kind::AsTheyStand;
    }
}

} // namespace

ShapeCoordinates shapeCoordinates(const std::string& curfile, const BBox& box,
                                  const std::vector<fs::path>& projPaths) {
    ShapeCoordinates c;
    const fs::path prj = besidePath(curfile, ".prj");
    const std::string prjName = prj.filename().string();
    try {
        // PROJ is asked nothing for a file without a .prj in longitude and latitude.
        const auto paths = [&] { return projPaths.empty() ? projDefaultSearchPaths() : projPaths; };
        bool present = false;
        const auto wkt = readPrj(prj, present);
        if (!present) {
            byBox(c, box, "no .prj");
        } else {
            auto projection = std::make_unique<GridProjection>(paths());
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
                    curfile, "its .prj names " + id.name +
                                 (id.code.empty() ? std::string() : " (" + id.code + ")") +
                                 ", a projected coordinate system that cannot be converted: only "
                                 "British National Grid (EPSG:27700) and longitude and latitude "
                                 "are read. No map was written.");
                break;
            case CrsKind::Unknown:
                byBox(c, box, prjName + " unreadable");
                if (c.kind == ShapeCoordinates::Kind::AsTheyStand)
                    c.status = prjName + " unreadable: the coordinates are taken as they stand";
                else
                    c.projection = std::move(projection);
                break;
            }
        }
        if (c.kind == ShapeCoordinates::Kind::NationalGrid && !c.projection)
            c.projection = std::make_unique<GridProjection>(paths());
    } catch (const std::exception& e) {
        c = ShapeCoordinates{};
        c.kind = ShapeCoordinates::Kind::Refused;
        c.refusal = fileMessage(curfile, std::string("the coordinate system cannot be read: ") +
                                             e.what() + ". No map was written.");
    }
    return c;
}

} // namespace gw
