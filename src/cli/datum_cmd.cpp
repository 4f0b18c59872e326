// gridwell-cli datum: the datum shift at the centre of a National Grid tile.

#include "cli/commands.h"
#include "common/error.h"
#include "common/numtext.h"
#include "grid/datum.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace gw::cli {

namespace {

void datumUsage(std::FILE* out) {
    std::fprintf(out, "Usage: gridwell-cli datum [--grid-folder DIR]... TILE\n\n"
                      "Prints the shift (WGS84 minus OSGB36, in degrees) at the centre of a 10 km\n"
                      "National Grid tile such as SU55, and the PROJ operation that gave it.\n"
                      "PROJ looks for the OSTN15 grid in its own folders and in the program's\n"
                      "system/proj folder; --grid-folder adds a folder to look in first.\n");
}

} // namespace

int datum(const Args& args) {
    std::vector<std::filesystem::path> extra;
    std::string tileText;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            datumUsage(stdout);
            return 0;
        }
        if (a == "--grid-folder") {
            if (i + 1 >= args.size()) {
                std::fprintf(stderr, "gridwell-cli datum: --grid-folder needs a folder\n");
                return 2;
            }
            extra.emplace_back(args[++i]);
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "gridwell-cli datum: unknown option '%s'\n", a.c_str());
            datumUsage(stderr);
            return 2;
        } else if (tileText.empty()) {
            tileText = a;
        } else {
            std::fprintf(stderr, "gridwell-cli datum: one tile only ('%s')\n", a.c_str());
            return 2;
        }
    }
    if (tileText.empty()) {
        datumUsage(stderr);
        return 2;
    }
    const auto tile = parseTileName(tileText);
    if (!tile) {
        std::fprintf(stderr,
                     "gridwell-cli datum: '%s' is not a National Grid tile (two letters and two "
                     "digits, such as SU55)\n",
                     tileText.c_str());
        return 2;
    }
    const auto centre = tileCentre(tile->square, tile->tile);

    try {
        auto paths = extra;
        for (const auto& p : datumSearchPaths(programFolder()))
            paths.push_back(p);
        Datum datum(paths);
        const LonLat osgb = datum.gridToLonLat(*centre);
        const DatumShift s = datum.shiftAtGrid(*centre);
        std::printf("Tile: %s%d%d\n", tile->square.c_str(), tile->tile / 10, tile->tile % 10);
        std::printf("Centre: E %s N %s (OSGB36 lon %s lat %s)\n",
                    generalNumber(centre->easting).c_str(), generalNumber(centre->northing).c_str(),
                    generalNumber(osgb.lon).c_str(), generalNumber(osgb.lat).c_str());
        std::printf("Lat: %s\n", generalNumber(s.dlat).c_str());
        std::printf("Lon: %s\n", generalNumber(s.dlon).c_str());
        std::printf("Operation: %s\n", s.operation.c_str());
        std::printf("Status: %s\n", s.status().c_str());
    } catch (const Error& e) {
        std::fprintf(stderr, "gridwell-cli datum: %s\n", e.what());
        return 1;
    }
    return 0;
}

} // namespace gw::cli
