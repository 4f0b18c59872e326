// gridwell-cli datum: the datum shift at the centre of a National Grid tile.

#include "cli/commands.h"
#include "cli/console.h"
#include "common/error.h"
#include "common/numtext.h"
#include "grid/datum.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace gw::cli {

namespace {

// Handed to the option parser as the command's help text; the exit statuses it names are the kExit
// values returned below.
const char* kDatumHelp =
    "Usage: gridwell-cli datum [--grid-folder DIR]... TILE\n\n"
    "Prints the shift (WGS84 minus OSGB36, in degrees) at the centre of a 10 km\n"
    "National Grid tile such as SU55, and the PROJ operation that gave it.\n"
    "PROJ looks for the OSTN15 grid in its own folders and in the program's\n"
    "system/proj folder; --grid-folder adds a folder to look in first.\n"
    "Exit status: 0 done, 1 failed, 2 wrong use.\n";

} // namespace

int datum(const Args& args) {
    OptionParser o("datum", kDatumHelp);
    o.value("--grid-folder");
    // When parsing stops, the parser's own exit code is returned before any tile is looked at.
    if (!o.parse(args))
        return o.exitCode();
    if (o.positional().empty())
        return o.usageError("no tile given");
    if (o.positional().size() > 1)
        return o.usageError("one tile only ('" + o.positional()[1] + "')");
    const std::string& tileText = o.positional()[0];
    const auto tile = parseTileName(tileText);
    if (!tile)
        return o.usageError("'" + tileText +
                            "' is not a National Grid tile (two letters and two digits, such as "
                            "SU55)");
    // The centre comes from the square letters and the tile number of the parsed name, both used
    // again below to print the tile.
    const auto centre = tileCentre(tile->square, tile->tile);
    ConsoleHost host("datum");

    // Any Error from setting up the datum or from the two conversions is reported through the host
    // and gives status 1; nothing is printed on standard output before the first conversion has
    // succeeded.
    try {
        // The search order is every --grid-folder in the order given, then the folders derived
        // from the program's folder, which is how --grid-folder comes to be looked in first.
        std::vector<std::filesystem::path> paths;
        for (const auto& p : o.all("--grid-folder"))
            paths.emplace_back(p);
        for (const auto& p : datumSearchPaths(programFolder()))
            paths.push_back(p);
        Datum datum(paths);
        const LonLat osgb = datum.gridToLonLat(*centre);
        const DatumShift s = datum.shiftAtGrid(*centre);
        // The tile number is printed as two digits from tile / 10 and tile % 10: tile 55 gives
        // "55", and tile 5 gives "05", so SU05 is printed as SU05 and not SU5.
        std::printf("Tile: %s%d%d\n", tile->square.c_str(), tile->tile / 10, tile->tile % 10);
        std::printf("Centre: E %s N %s (OSGB36 lon %s lat %s)\n",
                    generalNumber(centre->easting).c_str(), generalNumber(centre->northing).c_str(),
                    generalNumber(osgb.lon).c_str(), generalNumber(osgb.lat).c_str());
        std::printf("Lat: %s\n", generalNumber(s.dlat).c_str());
        std::printf("Lon: %s\n", generalNumber(s.dlon).c_str());
        std::printf("Operation: %s\n", s.operation.c_str());
        std::printf("Status: %s\n", s.status().c_str());
    } catch (const Error& e) {
        host.say(e.what());
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace gw::cli
