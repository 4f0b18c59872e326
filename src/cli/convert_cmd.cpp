// gridwell-cli convert: shapefiles into Polish map files, byte for byte as the window writes
// them with the given values in its Lat and Lon boxes.

#include "cli/commands.h"
#include "cli/console.h"
#include "common/canvas.h"
#include "common/filename.h"
#include "common/host.h"
#include "common/numtext.h"
#include "grid/datum.h"
#include "shape/convshp.h"
#include "shape/mergemp.h"
#include "shape/preset.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace gw::cli {

namespace {

// The usage text, printed on standard output for --help and on standard error after each wrong-use
// message.
const char* kConvertHelp =
    "Usage: gridwell-cli convert [--lat DEG] [--lon DEG] [-o DIR] FILE.shp...\n"
    "       gridwell-cli convert --merge [OPTIONS] -o MAP.mp FILE.shp...\n"
    "\n"
    "Converts each shapefile (point, polyline or polygon, with its .dbf attribute\n"
    "table beside it) into the Polish map file DIR/<base name>.mp, exactly as the\n"
    "window writes it with DEG in its Lat and Lon correction boxes. An existing\n"
    "file of that name is replaced only once the new one is written whole.\n"
    "\n"
    "A shapefile in British National Grid metres (EPSG:27700: so named by the .prj\n"
    "beside it, or, without a .prj, a bounding box within 0..700000 by 0..1300000\n"
    "that reaches Great Britain's land) is turned into OSGB36 longitude and\n"
    "latitude first; a .prj naming another projected system, or metres without a\n"
    "readable .prj that are not Great Britain, are refused. With --datum exact\n"
    "such a file goes straight to WGS84 through the OSTN15 grid instead: --lat and\n"
    "--lon are not added to it, and its map opens with a comment saying so.\n"
    "\n"
    "A table that a product preset recognises (the .preset files in the presets\n"
    "folder beside this program: OS OpenMap Local, OS Open Roads, ...) takes its\n"
    "Garmin types, labels and levels from the preset.\n"
    "\n"
    "  --lat DEG   latitude correction in decimal degrees (-90 to 90), added to\n"
    "              every polyline and polygon point (default 0)\n"
    "  --lon DEG   longitude correction in decimal degrees (-180 to 180, default 0)\n"
    "  --datum exact  British National Grid to WGS84 through OSTN15 (needs the\n"
    "              grid); --datum correction, the default, adds --lat and --lon\n"
    "  -o DIR      folder for the .mp files (default: the current folder)\n"
    "  --merge     one map MAP.mp (given with -o) of every file: areas first,\n"
    "              larger before smaller, then lines, then points\n"
    "  --no-presets  convert every table by its classes, as without presets\n"
    "  -h, --help  show this text\n"
    "\n"
    "Each map written is named on standard output. Messages go to standard error,\n"
    "and so does the progress when standard error is a terminal. A file that fails\n"
    "is reported (file and record named) and the next file is converted. A merge\n"
    "leaves out a file whose input is bad (named); an interrupt or a write failure\n"
    "leaves the old MAP.mp as it was.\n"
    "Exit status: 0 when every file converted, 1 when any failed, 2 for wrong use,\n"
    "128 + N when signal N interrupted (the map being written is then not changed).\n";

} // namespace

// Options are checked before any file is opened, so wrong use exits 2 without writing anything.
// Then either one merged map is written, or each shapefile becomes its own map, one after another.
int convert(const Args& args) {
    OptionParser o("convert", kConvertHelp);
    o.value("--lat");
    o.value("--lon");
    o.value("-o", "--output");
    o.value("--datum");
    o.flag("--merge");
    o.flag("--no-presets");
    if (!o.parse(args))
        return o.exitCode();
    Correction corr;
    // Latitude is limited to 90 degrees either way and longitude to 180, each by
    // correctionValueProblem.
    for (const bool latitude : {true, false}) {
        const std::string name = latitude ? "--lat" : "--lon";
        const auto v = o.get(name);
        if (!v)
            continue;
        if (std::string problem = correctionValueProblem(name, *v, latitude ? 90 : 180);
            !problem.empty())
            return o.usageError(problem);
        (latitude ? corr.lat : corr.lon) = std::string(trimBlanks(*v));
    }
    // The default is correction here, where build's is exact.
    const std::string datum = o.get("--datum").value_or("correction");
    if (datum != "exact" && datum != "correction")
        return o.usageError("--datum takes exact or correction, not '" + datum + "'");
    // Without --merge, -o names a folder that must already exist; with it, -o names the map file.
    const std::filesystem::path outDir = o.get("-o").value_or(".");
    const std::vector<std::string>& files = o.positional();
    if (files.empty())
        return o.usageError("no shapefile given");
    std::error_code ec;
    const bool merge = o.has("--merge");
    if (merge) {
        // For a bare "map.mp" the parent path is empty and stands for the current folder.
        const auto parent =
            outDir.parent_path().empty() ? std::filesystem::path(".") : outDir.parent_path();
        // A folder that happens to be named "x.mp" is refused, since the merge must write a file
        // there.
        if (outDir.extension() != ".mp" || std::filesystem::is_directory(outDir, ec))
            return o.usageError("--merge needs -o MAP.mp, not '" + outDir.string() + "'");
        if (!std::filesystem::is_directory(parent, ec))
            return o.usageError(parent.string() + ": no such folder");
    } else if (!std::filesystem::is_directory(outDir, ec)) {
        return o.usageError(outDir.string() + ": no such folder");
    }

    ConsoleHost host("convert");
    NullCanvas canvas;
    AppState state;
    // ShapeState lives outside the loop, so whatever one file leaves in it is seen by the next, as
    // in the window.
    ShapeState shape; // kept from file to file, as the window keeps it
    shape.exactDatum = datum == "exact";
    const auto projPaths = datumSearchPaths(programFolder());
    // A preset that fails to load is reported and left out, and the rest are still used.
    if (!o.has("--no-presets")) {
        auto set = std::make_shared<PresetSet>(loadPresets(programFolder() / "presets"));
        for (const auto& e : set->errors)
            host.say("preset skipped: " + e);
        shape.presets = std::move(set);
    }
    if (merge) {
        // The callback switches the file name as each input is reached, so messages and progress
        // name the file in hand.
        host.setFile(outDir.string());
        const MergeOutcome done =
            convertMergedMap(files, outDir, state, shape, host, canvas, corr, projPaths,
                             [&host](const std::string& file) { host.setFile(file); });
        host.endProgress();
        // Named only when this run wrote it: an interrupted or failed merge left the old map.
        if (done != MergeOutcome::NotWritten) {
            std::printf("%s\n", outDir.c_str());
            std::fflush(stdout);
        }
        // A merge that left out a bad file is still printed but exits 1, since only Whole counts
        // as success.
        return done == MergeOutcome::Whole ? kExitOk : kExitFailed;
    }
    int status = kExitOk;
    for (const auto& file : files) {
        // The check comes before each file, so an interrupt during one file stops the loop before
        // the next begins.
        if (host.interrupted()) {
            status = kExitFailed; // the files not reached are not written: 128 + N
            break;
        }
        host.setFile(file);
        // The window's state is given the current file too, as the converter reads it from there.
        state.currentFile = file;
        const bool ok = shapefileToPolish(state, shape, host, canvas, corr, outDir, projPaths);
        // The progress line is wiped before the map's path is printed, so the path starts on a
        // clean line.
        host.endProgress();
        if (ok) {
            // Also for a file of shape type 0, whose map holds the header only.
            const auto out = outDir / (baseName(file) + ".mp");
            std::printf("%s\n", out.c_str());
            // Flushing after each path lets a reader of standard output see each map as soon as it
            // is written.
            std::fflush(stdout);
        } else {
            // A failed file only sets the status; the loop goes on with the next file.
            status = kExitFailed;
        }
    }
    return status;
}

} // namespace gw::cli
