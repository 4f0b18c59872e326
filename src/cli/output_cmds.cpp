// gridwell-cli correct, kml and img: the correction pass, the KML export and the map build,
// over the same core as the window.

#include "cli/commands.h"
#include "cli/console.h"
#include "common/numtext.h"
#include "common/textfile.h"
#include "grid/correction.h"
#include "grid/gridtables.h"
#include "grid/settingsfile.h"
#include "output/kml.h"
#include "output/mkgmap.h"
#include "platform/posixshell.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include <cerrno>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gw::cli {

namespace {

namespace fs = std::filesystem;

// The Lat and Lon box texts of a tile ("SU55": region SU, tile 55) from a settings file, the
// built-in corrections when the file does not exist. Nothing, with the exit code in `exit`,
// when the tile is wrong (2) or the settings file cannot be read (1).
std::optional<Correction> tileCorrection(const std::string& tile, const fs::path& settings,
                                         std::string& woodland, const OptionParser& o, Host& host,
                                         int& exit) {
    // The region index comes from the first two letters; 0 is taken as no region. For "SU55" the
    // index is regionIndex("SU") and the tile is 55.
    const int region = tile.size() == 4 ? regionIndex(tile.substr(0, 2)) : 0;
    // The casts to unsigned char keep std::isdigit defined for bytes above 127.
    const bool digits = tile.size() == 4 && std::isdigit(static_cast<unsigned char>(tile[2])) &&
                        std::isdigit(static_cast<unsigned char>(tile[3]));
    if (region == 0 || !digits) {
        exit = o.usageError("--tile wants a region code and two digits, such as SU55");
        return std::nullopt;
    }
    // Two checked digits give a tile from 0 to 99: '5','5' gives 55.
    const int t = (tile[2] - '0') * 10 + (tile[3] - '0');
    GridTables grid;
    // The built-in tables are filled first, so a settings file replaces them and a missing file
    // leaves them as they are, with woodland unchanged too.
    setDefaultTables(grid);
    std::error_code ec;
    // An error while checking counts as the file not existing, so the built-in values are used.
    if (fs::exists(settings, ec)) {
        SettingsData data;
        if (!readSettings(settings, data, grid, host)) {
            exit = kExitFailed;
            return std::nullopt;
        }
        woodland = data.woodland;
    }
    // Each table is indexed by region then tile, and shortestSingle turns the stored value into
    // the text put in the correction's box.
    return Correction{shortestSingle(grid.latCorrections[region][t]),
                      shortestSingle(grid.lonCorrections[region][t])};
}

// Working folders of img runs whose process has ended (killed before it could clean up), last
// changed longer ago than a run may last: a run in another PID namespace sharing the folder,
// whose number means nothing here, keeps its own.
void removeStaleWorkFolders(const fs::path& tmp, double runSeconds) {
    // The cut-off is now minus the longest run minus an hour: with a 600-second limit, only
    // folders last changed more than 4200 seconds ago are removed.
    const std::time_t before = std::time(nullptr) - static_cast<std::time_t>(runSeconds) - 3600;
    std::error_code ec;
    // The error-code form of the iterator stops quietly at the first error instead of throwing, so
    // an unreadable temp folder only means nothing is removed.
    for (fs::directory_iterator it(tmp, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::string prefix = "gridwell-img-";
        if (name.rfind(prefix, 0) != 0)
            continue;
        // Names look like gridwell-img-PID-XXXXXX; the dash after the PID ends the number.
        const std::size_t dash = name.find('-', prefix.size());
        if (dash == std::string::npos)
            continue;
        const std::string pidText = name.substr(prefix.size(), dash - prefix.size());
        // Digits only and at most nine of them, so std::stol cannot overflow and the value stays
        // below the largest 32-bit pid_t.
        if (pidText.empty() || pidText.find_first_not_of("0123456789") != std::string::npos ||
            pidText.size() > 9)
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(pidText));
        struct stat st {};
        // A folder is kept when its process still answers, when kill fails for any reason other
        // than ESRCH (such as EPERM for another user's live process), or when it is not a real
        // folder (lstat does not follow a link), is owned by another user or was changed after the
        // cut-off.
        if (::kill(pid, 0) == 0 || errno != ESRCH || ::lstat(it->path().c_str(), &st) != 0 ||
            !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || st.st_mtime > before)
            continue;
        std::error_code rec;
        // Removal errors are ignored; a folder left behind is tried again by the next run.
        fs::remove_all(it->path(), rec);
    }
}

// Help text for correct; the rules it states about which options go together are the ones checked
// in correct below.
const char* kCorrectHelp =
    "Usage: gridwell-cli correct SRC.mp TARGET.mp (--lat DEG --lon DEG | --tile SU55\n"
    "                            [--settings FILE]) [--woodland TEXT]\n"
    "Writes SRC.mp with every coordinate shifted by the correction into TARGET.mp (replaced\n"
    "when it exists; it may be SRC.mp itself). Woodland sections get the type code of the\n"
    "woodland text (as in the window's woodland box, default \"Forest (0x50)\" or the settings\n"
    "file's), water sections 0x3c. --tile takes the tile's saved correction from the settings\n"
    "file (default: system/dadodo.dat beside the program; built-in values without one).\n"
    "--lat and --lon are decimal numbers of degrees (-90 to 90, -180 to 180); a correction\n"
    "that would take a coordinate beyond 90 or 180 degrees is refused, naming the record.\n"
    "The target is replaced only once the new one is written whole; an interrupt\n"
    "(Ctrl-C, SIGTERM, SIGHUP) leaves it as it was.\n"
    "Exit status: 0 done, 1 failed, 2 wrong use, 128 + N after signal N.\n";

const char* kKmlHelp = "Usage: gridwell-cli kml SRC.mp [-o FILE]\n"
                       "Writes the lines (or, without lines, the areas) of SRC.mp as a KML\n"
                       "document, by default SRC with the extension .kml.\n"
                       "Exit status: 0 done, 1 failed, 2 wrong use, 128 + N after signal N.\n";

const char* kImgHelp =
    "Usage: gridwell-cli img TARGET.mp --mapname NNNNNNNN [--layer N] [--jar PATH] [-o DIR]\n"
    "Compiles TARGET.mp with mkgmap (java) into DIR/NNNNNNNN.img (default DIR: the current\n"
    "folder; an existing map is replaced). --jar defaults to\n"
    "/usr/share/mkgmap/mkgmap.jar (apt-get install mkgmap default-jre-headless), --layer\n"
    "(the draw priority) to 10.\n"
    "Waits for mkgmap; Ctrl-C, SIGTERM or SIGHUP end it (java included).\n"
    "With --gmapsupp it builds a device map instead (see 'img --gmapsupp --help').\n"
    "The map's path is printed on standard output, mkgmap's errors and warnings (one line\n"
    "each, \"mkgmap error: ...\", \"mkgmap warning: ...\") on standard error.\n"
    "Exit status: 0 done, 1 failed, 2 wrong use, 128 + N after signal N.\n";

} // namespace

// Builds a correction from either --lat/--lon or --tile, checks it, and hands it to the correction
// pass together with the source, the target and the woodland text.
int correct(const Args& args) {
    OptionParser o("correct", kCorrectHelp);
    for (const char* name : {"--lat", "--lon", "--tile", "--settings", "--woodland"})
        o.value(name);
    if (!o.parse(args))
        return o.exitCode();
    ConsoleHost host("correct");
    const auto lat = o.get("--lat");
    const auto lon = o.get("--lon");
    const auto tile = o.get("--tile");
    const auto settings = o.get("--settings");
    const auto woodlandOpt = o.get("--woodland");
    if (o.positional().size() != 2)
        return o.usageError("wants SRC.mp and TARGET.mp");
    // The default woodland text, used when neither the settings file nor --woodland gives one.
    std::string woodland = "Forest (0x50)";
    std::optional<Correction> corr;
    // Exactly two forms are accepted: --tile with no --lat or --lon, or both --lat and --lon with
    // neither --tile nor --settings; anything else is wrong use.
    if (tile && !lat && !lon) {
        std::error_code ec;
        // Only an explicit --settings must exist; the default file may be absent, and the built-in
        // corrections are then used.
        if (settings && !fs::exists(*settings, ec)) {
            host.say(*settings + ": no such settings file");
            return kExitFailed;
        }
        // Preset to failed; tileCorrection writes the real code when it returns nothing.
        int exit = kExitFailed;
        corr = tileCorrection(*tile, settings ? fs::path(*settings) : settingsPath(programFolder()),
                              woodland, o, host, exit);
        // A woodland text without "0x" (possible only when it came from the settings file) is
        // replaced, so the pass always gets a type code; --woodland below still overrides it.
        if (woodland.find("0x") == std::string::npos)
            woodland = "Forest (City Park:0x17)";
        if (!corr)
            return exit;
    } else if (lat && lon && !tile && !settings) {
        // Each value is checked against its own range, 90 for --lat and 180 for --lon, and the
        // first problem found is reported.
        for (const bool latitude : {true, false})
            if (std::string problem = correctionValueProblem(
                    latitude ? "--lat" : "--lon", latitude ? *lat : *lon, latitude ? 90 : 180);
                !problem.empty())
                return o.usageError(problem);
        // The trimmed texts are kept as given, so the pass sees the same decimal text the user
        // typed.
        corr = Correction{std::string(trimBlanks(*lat)), std::string(trimBlanks(*lon))};
        // correctionProblem checks the pair as a whole once each value is in range.
        if (std::string problem = correctionProblem(*corr); !problem.empty())
            return o.usageError(problem);
    } else {
        return o.usageError("give either --lat and --lon, or --tile (with --settings)");
    }
    if (woodlandOpt)
        woodland = *woodlandOpt;

    CorrectionPassInput in;
    in.apply = true;
    in.region = 0; // the command line names no region or tile: the correction is given
    in.tile = 0;
    in.currentFile = o.positional()[0];
    in.target = o.positional()[1];
    in.boxes = *corr;
    in.woodlandText = woodland;
    in.programFolder = programFolder();
    // The source must be a regular file; the target is left for the pass, since it may not exist
    // yet or may be the source itself.
    if (!fs::is_regular_file(in.currentFile)) {
        host.say(in.currentFile + ": no such file");
        return kExitFailed;
    }
    PosixShell shell;
    const PassEnd end = runCorrectionPass(in, host, shell, nullptr);
    // Only a pass that ends Done gives status 0.
    return end == PassEnd::Done ? kExitOk : kExitFailed;
}

// Writes the KML for one Polish map and reports how many of its pieces became features.
int kml(const Args& args) {
    OptionParser o("kml", kKmlHelp);
    o.value("-o", "--output");
    if (!o.parse(args))
        return o.exitCode();
    if (o.positional().size() != 1)
        return o.usageError("wants one SRC.mp");
    ConsoleHost host("kml");
    const fs::path src = o.positional()[0];
    if (!fs::is_regular_file(src)) {
        host.say(src.string() + ": no such file");
        return kExitFailed;
    }
    const auto out = o.get("-o");
    // The default target replaces the source's extension: roads.mp gives roads.kml, and a name
    // without one, roads, gives roads.kml too.
    const fs::path target = out ? fs::path(*out) : fs::path(src).replace_extension(".kml");
    const KmlResult r = writeKmlFileFromMap(src, target, host);
    // The counts go to standard error through the host; the target's path goes to standard output
    // only when something was written.
    if (r.written) {
        host.say(target.string() + ": " + std::to_string(r.features) + " of " +
                 std::to_string(r.pieces) + " features written");
        std::printf("%s\n", target.c_str());
    }
    // A file that was written but failed or stopped part way still has its path printed, yet the
    // status is 1.
    return r.written && !r.failed && !r.stopped ? kExitOk : kExitFailed;
}

int img(const Args& args) {
    // --gmapsupp anywhere in the arguments sends the whole run to the device-map form with its own
    // options.
    if (wantsDeviceMap(args))
        return imgDevice(args);
    OptionParser o("img", kImgHelp);
    o.value("--mapname");
    o.value("--layer");
    o.value("--jar");
    o.value("-o", "--output");
    if (!o.parse(args))
        return o.exitCode();
    const auto mapname = o.get("--mapname");
    const auto layer = o.get("--layer");
    const auto jar = o.get("--jar");
    const auto dir = o.get("-o");
    if (o.positional().size() != 1 || !mapname)
        return o.usageError("wants TARGET.mp and --mapname");
    // The number is checked before trimming and trimmed after, so blanks around the eight digits
    // are accepted but not passed on.
    if (!mapNumberOk(*mapname))
        return o.usageError("--mapname wants exactly eight digits, such as 11110000, not " +
                            quotedPiece(*mapname));
    // Blanks around the digits are dropped: the number is one word of mkgmap's command line.
    const std::string number(trimBlanks(*mapname));
    ConsoleHost host("img");
    std::error_code ec;
    if (!fs::is_regular_file(o.positional()[0], ec)) {
        host.say(o.positional()[0] + ": no such file");
        return kExitFailed;
    }
    // Without -o the current folder is used; the map must go into a folder that already exists.
    const fs::path imgFolder = fs::absolute(dir ? fs::path(*dir) : fs::current_path(), ec);
    if (!fs::is_directory(imgFolder, ec)) {
        host.say(imgFolder.string() + ": no such folder");
        return kExitFailed;
    }
    // mkgmap runs in a private working folder: run2.bat and its output stay out of the way.
    // Its name holds this process's number, so a later run knows one that was left behind.
    const fs::path tmp = fs::temp_directory_path(ec);
    ImgBuild b;
    // Stale folders are cleared before this run makes its own, using the same run limit that
    // ImgBuild starts with.
    removeStaleWorkFolders(tmp, b.mkgmapLimitSeconds);
    // The PID goes into the name so a later cleanup can tell whether this run is still alive;
    // mkdtemp fills the six X in place, which is why the string's own buffer is passed.
    std::string work = (tmp / ("gridwell-img-" + std::to_string(::getpid()) + "-XXXXXX")).string();
    if (!::mkdtemp(work.data())) {
        host.say("cannot make a working folder: " + systemError());
        return kExitFailed;
    }
    // mkgmap's program folder is the private working folder, so its batch file and scratch output
    // go there and not beside the program.
    b.programFolder = work;
    b.imgFolder = imgFolder.string();
    // An empty jar text when --jar is not given.
    b.mkgmapJar = jar ? fs::absolute(*jar, ec).string() : std::string();
    b.mapNumberText = number;
    // Layer 10 unless --layer is given; the text is passed on unchecked.
    b.layer = layer ? *layer : "10";
    b.target = fs::absolute(o.positional()[0], ec).string();
    PosixShell shell;
    const ImgResult r = createImg(b, true, host, shell);
    // The working folder is removed whatever the result, before the path is printed.
    fs::remove_all(work, ec);
    if (r == ImgResult::Built)
        std::printf("%s\n", (imgFolder / (number + ".img")).c_str());
    return r == ImgResult::Built ? kExitOk : kExitFailed;
}

} // namespace gw::cli
