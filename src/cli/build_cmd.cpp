// gridwell-cli build: every tile of an Ordnance Survey download into one device map
// (national/build.h), with a line per tile and an overall bar on a terminal.

#include "cli/commands.h"
#include "cli/console.h"
#include "common/numtext.h"
#include "grid/datum.h"
#include "national/build.h"
#include "national/split.h"
#include "national/summary.h"
#include "output/deviceinstall.h"
#include "platform/posixshell.h"

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <unistd.h>

namespace gw::cli {

namespace {

namespace fs = std::filesystem;

// The usage text: OptionParser prints it on standard output for -h or --help, and on standard
// error after each wrong-use message.
const char* kBuildHelp =
    "Usage: gridwell-cli build -o DIR [--datum exact|correction] [--lat DEG] [--lon DEG]\n"
    "                          [--jobs N] [--family-id N] [--typ FILE] [--install DIR]\n"
    "                          [--settings FILE] [--jar PATH] [--keep-mp] SOURCE...\n"
    "\n"
    "Builds every tile of an Ordnance Survey download into one device map\n"
    "DIR/gmapsupp.img, with the TYP, the overview map, the .tdb and the search index.\n"
    "SOURCE is a folder (searched with its sub-folders), a shapefile or a downloaded\n"
    ".zip (unpacked into DIR first) of any mix of the products that have presets.\n"
    "Shapefiles are grouped by the 100 km square their name starts with (SU_Building.shp);\n"
    "the files of each square are converted with the presets into one map, files named\n"
    "after no square into one more. A feature OS gives in two tiles (it crosses their\n"
    "edge) is kept in the tile whose square holds its first point. A map that would pass\n"
    "mkgmap's size limit is cut into parts by area. Each map is kept as DIR/NNNNNNNN.img:\n"
    "63250000 + square * 64 + part (square 0..90 counted from SV eastwards then northwards,\n"
    "91 for the files of no square; part 0 for a whole tile, 1..63 for the parts of a cut).\n"
    "\n"
    "DIR/build-manifest.txt records what each tile was made from; a later run rebuilds\n"
    "only the tiles whose files, presets or options changed. An interrupted run leaves\n"
    "whole files only and the next run carries on.\n"
    "\n"
    "  -o DIR        the output folder (made when missing)\n"
    "  --datum exact  British National Grid to WGS84 through OSTN15 (the default);\n"
    "                --datum correction adds --lat and --lon as convert does\n"
    "  --jobs N      tiles built at once (default: the machine's cores)\n"
    "  --family-id N  the maps' family id (default: the device map settings')\n"
    "  --typ FILE    a TYP text (.txt) or compiled .typ instead of Gridwell's\n"
    "  --install DIR  copy gmapsupp.img into DIR/Garmin (a mounted unit or card)\n"
    "  --settings FILE  the device map settings (default system/devicemap.dat)\n"
    "  --jar PATH    mkgmap.jar (default: Debian's)\n"
    "  --keep-mp     keep each map's Polish file as DIR/NNNNNNNN.mp\n"
    "  --rgn-limit BYTES  the estimated size a map may reach before it is cut\n"
    "                (default 16777215, mkgmap's limit)\n"
    "\n"
    "A line per tile and, on a terminal, an overall bar go to standard error, then a\n"
    "summary; the device map's path goes to standard output.\n"
    "Exit status: 0 done, 1 failed, 2 wrong use, 128 + N after signal N.\n";

// The tile lines and the overall bar.
class BuildConsole {
public:
    // The bar is drawn only when standard error is a terminal; when it is not, bar() returns at
    // once, so open_ never turns true and clear() never writes escape codes into a log.
    BuildConsole() : terminal_(::isatty(STDERR_FILENO) == 1) {}

    // The clock restarts here, so the time-left estimate counts from when the plan is known, not
    // from when the console was built.
    void planned(int tiles, std::uint64_t bytes) {
        tiles_ = tiles;
        todoBytes_ = bytes;
        start_ = std::chrono::steady_clock::now();
    }
    // The tile's name is not shown; starting a tile only redraws the bar.
    void started(const std::string&) { bar(); }
    void finished(const TileOutcome& t) {
        ++done_;
        // A reused tile adds no bytes, so the bar follows the bytes actually converted in this run
        // while done_ still counts every tile.
        if (!t.reused)
            doneBytes_ += t.sourceBytes;
        const std::string line = tileLine(t);
        say(line);
        // Each warning gets its own line, prefixed by the map's number within the tile.
        for (const auto& [number, report] : t.reports)
            for (const auto& w : report.warnings)
                say("  " + number + ": mkgmap warning: " + w);
        bar();
    }
    void stage(const std::string& what) { say(what); }
    // The bar is erased first, so a message never runs on after the bar's text on the same line;
    // finished() redraws the bar afterwards.
    void say(const std::string& text) {
        clear();
        std::fprintf(stderr, "gridwell-cli build: %s\n", text.c_str());
        std::fflush(stderr);
    }
    void clear() {
        if (open_) {
            // A carriage return and the ANSI erase-to-end-of-line sequence wipe the unfinished bar
            // line.
            std::fputs("\r\033[K", stderr);
            open_ = false;
        }
    }

private:
    void bar() {
        if (!terminal_ || tiles_ == 0)
            return;
        // With nothing planned in bytes the bar shows full. For example, 50 of 200 planned
        // megabytes done gives 0.25, and 0.25 * 30 = 7.5 fills 7 of the 30 cells.
        const double part = todoBytes_ ? static_cast<double>(doneBytes_) / todoBytes_ : 1.0;
        const int width = 30, filled = static_cast<int>(part * width);
        std::string text = "[" + std::string(filled, '#') + std::string(width - filled, '-') +
                           "] " + std::to_string(done_) + "/" + std::to_string(tiles_) + " tiles";
        const double t =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        // The estimate assumes a steady rate: 60 s elapsed at a part of 0.25 gives 60 / 0.25 *
        // 0.75 = 180 s left. It is left out below 1 %, and once the part reaches 1, where there is
        // nothing left to estimate.
        if (part > 0.01 && part < 1)
            text += ", about " + buildDurationText(t / part * (1 - part)) + " left";
        clear();
        std::fprintf(stderr, "%s", text.c_str());
        std::fflush(stderr);
        // The bar ends without a newline, so the next say() or clear() must erase it.
        open_ = true;
    }
    bool terminal_;
    bool open_ = false;
    int tiles_ = 0, done_ = 0;
    std::uint64_t todoBytes_ = 0, doneBytes_ = 0;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

} // namespace

// Checks are ordered so that wrong use (exit 2) is reported before any file is read. Settings and
// file problems then end with exit 1, and only after all of them the build runs.
int build(const Args& args) {
    OptionParser o("build", kBuildHelp);
    for (const char* name : {"--datum", "--lat", "--lon", "--jobs", "--family-id", "--typ",
                             "--install", "--settings", "--jar", "--rgn-limit"})
        o.value(name);
    // Both spellings are stored under "-o", so get("-o") finds a value given as --output too.
    o.value("-o", "--output");
    o.flag("--keep-mp");
    if (!o.parse(args))
        return o.exitCode();
    NationalBuildOptions b;
    const auto out = o.get("-o");
    if (!out)
        return o.usageError("no output folder given (-o DIR)");
    if (o.positional().empty())
        return o.usageError("no source given");
    std::error_code ec;
    // The folders are made absolute before the build, so they do not depend on the process's
    // working folder.
    b.outDir = fs::absolute(*out, ec);
    for (const auto& s : o.positional())
        b.sources.push_back(fs::absolute(s, ec));
    // Here the default is exact, unlike convert, whose default is correction.
    const std::string datum = o.get("--datum").value_or("exact");
    if (datum != "exact" && datum != "correction")
        return o.usageError("--datum takes exact or correction, not '" + datum + "'");
    b.exactDatum = datum == "exact";
    for (const char* name : {"--lat", "--lon"}) {
        const auto v = o.get(name);
        if (!v)
            continue;
        // The value is stored as text. Which field it goes into is chosen by the option name's
        // fourth character: "--lat"[3] is 'a', "--lon"[3] is 'o'.
        if (!beginsWithNumber(*v) || !std::isfinite(leadingNumber(*v)))
            return o.usageError(std::string(name) + " needs a finite number of degrees, not '" +
                                *v + "'");
        (name[3] == 'a' ? b.correction.lat : b.correction.lon) = *v;
    }
    if (const auto j = o.get("--jobs")) {
        const double n = beginsWithNumber(*j) ? leadingNumber(*j) : 0;
        // Text that does not begin with a number gives 0, which is refused like "2.5" or 300.
        if (!(n >= 1 && n <= 256) || n != std::floor(n))
            return o.usageError("--jobs needs a whole number from 1 to 256, not '" + *j + "'");
        b.jobs = static_cast<int>(n);
    }
    if (const auto l = o.get("--rgn-limit")) {
        const double n = beginsWithNumber(*l) ? leadingNumber(*l) : 0;
        // The upper bound is kMkgmapRgnLimit, so a map can be cut earlier than the default limit
        // but never later.
        if (!(n >= 1000 && n <= kMkgmapRgnLimit))
            return o.usageError("--rgn-limit needs a number of bytes from 1000 to 16777215, not '" +
                                *l + "'");
        b.rgnLimit = n;
    }
    ConsoleHost host("build");
    const auto settingsFile = o.get("--settings");
    const fs::path settings =
        settingsFile ? fs::path(*settingsFile) : deviceSettingsPath(programFolder());
    // A settings file named explicitly must exist. The default path is left to readDeviceSettings,
    // which reports through host.
    if (settingsFile && !fs::is_regular_file(settings, ec)) {
        host.say(settings.string() + ": no such settings file");
        return kExitFailed;
    }
    if (!readDeviceSettings(settings, b.device, host))
        return kExitFailed;
    if (const auto id = o.get("--family-id")) {
        // The id is converted only after deviceSettingProblem returned no problem for it.
        if (const std::string p = deviceSettingProblem("family-id", *id); !p.empty())
            return o.usageError("--family-id " + p);
        b.device.familyId = std::stoi(*id);
    }
    if (const auto typ = o.get("--typ")) {
        const fs::path t = fs::absolute(*typ, ec);
        const std::string ext = t.extension().string();
        // The extension test is case-sensitive: ".typ" and ".TYP" pass, ".Typ" or ".TXT" are
        // refused.
        if (!fs::is_regular_file(t, ec) || (ext != ".txt" && ext != ".typ" && ext != ".TYP"))
            return o.usageError(*typ + ": no TYP text (.txt) or compiled .typ");
        b.device.typPath = t.string();
    }
    if (const auto jar = o.get("--jar"))
        b.mkgmapJar = fs::absolute(*jar, ec).string();
    if (const auto install = o.get("--install")) {
        // The folder is checked now, so a build is not started when its result could not be
        // copied.
        if (garminFolder(*install).empty()) {
            host.say(*install + ": holds no Garmin folder; is the unit or card mounted?");
            return kExitFailed;
        }
        b.installDevice = *install;
    }
    b.keepPolish = o.has("--keep-mp");
    b.presetsDir = programFolder() / "presets";
    b.projPaths = datumSearchPaths(programFolder());
    b.programVersion = versionText();

    BuildConsole console;
    // A test seam: GRIDWELL_BUILD_KILL_AFTER=N kills the process (SIGKILL, as kill -9 does)
    // right after the N-th tile built in this run, to check that the next run carries on.
    int killAfter = 0;
    // A value that is not a number makes atoi return 0, which leaves the kill off.
    if (const char* k = std::getenv("GRIDWELL_BUILD_KILL_AFTER"))
        killAfter = std::atoi(k);
    int built = 0;
    NationalObserver observer;
    observer.planned = [&](int tiles, std::uint64_t bytes) { console.planned(tiles, bytes); };
    observer.started = [&](const std::string& tile) { console.started(tile); };
    observer.finished = [&](const TileOutcome& t) {
        console.finished(t);
        // Only tiles built in this run count, never reused ones. SIGKILL cannot be caught, so
        // nothing is cleaned up, which is the state the next run must carry on from.
        if (!t.reused && killAfter > 0 && ++built >= killAfter)
            std::raise(SIGKILL);
    };
    observer.stage = [&](const std::string& what) {
        // The host's own progress line is erased before the stage line is printed below it.
        host.endProgress();
        console.stage(what);
    };
    PosixShell shell;
    // The host's own progress line (unpacking, the device map) names what is being made.
    host.setFile((b.outDir / "gmapsupp.img").string());
    const NationalResult r = buildNational(b, shell, host, observer);
    // Both progress lines are wiped first, so warnings, errors and the summary start on clean
    // lines.
    host.endProgress();
    console.clear();
    for (const auto& w : r.deviceReport.warnings)
        console.say("device map: mkgmap warning: " + w);
    for (const auto& e : r.errors)
        console.say(e);
    console.say(buildSummary(r));
    // Only a successful build puts anything on standard output: the device map's path, which is
    // the one line a script can read.
    if (!r.ok)
        return kExitFailed;
    std::printf("%s\n", r.gmapsupp.c_str());
    return kExitOk;
}

} // namespace gw::cli
