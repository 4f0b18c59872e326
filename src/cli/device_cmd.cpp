// gridwell-cli img --gmapsupp: several maps and a TYP built into one device map, optionally
// copied onto a mounted Garmin unit or card.

#include "cli/commands.h"
#include "cli/console.h"
#include "common/textfile.h"
#include "output/deviceinstall.h"
#include "output/devicemap.h"
#include "output/devicesettings.h"
#include "platform/posixshell.h"

#include <cstdio>
#include <optional>
#include <string>

namespace gw::cli {

namespace {

namespace fs = std::filesystem;

// Help text for the device-map form of img; main's img command hands over to imgDevice whenever
// --gmapsupp is present.
const char* kDeviceHelp =
    "Usage: gridwell-cli img --gmapsupp [--family-id N] [--typ FILE] [--install DIR]\n"
    "                        [--as-gmapsupp] [--settings FILE] [--jar PATH] [-o DIR] [MAP...]\n"
    "Builds the maps into one device map DIR/gmapsupp.img (with the overview map and .tdb\n"
    "beside it) using mkgmap and Gridwell's TYP (or FILE, a TYP text .txt or a compiled .typ).\n"
    "MAP is a Garmin map FILE.img or a Polish map FILE.mp; FILE.mp:NNNNNNNN gives the .mp its\n"
    "eight-digit map number (default: the id= of its header). Without MAP, every map in DIR\n"
    "(default: the current folder). Every map needs its own number. --install DIR copies the\n"
    "result into DIR/Garmin (the folder of a mounted unit or card) as gridwell-N.img, N the\n"
    "family id; current units load every .img there, and no other map is touched.\n"
    "--as-gmapsupp installs it as DIR/Garmin/gmapsupp.img instead, for older units that load\n"
    "only that name: a gmapsupp.img that Gridwell did not install is first kept as\n"
    "gmapsupp.img.original, which no later install overwrites. Settings (family and product\n"
    "id, names, TYP) come from FILE, default system/devicemap.dat beside the program. Prints\n"
    "the map's path on standard output and mkgmap's errors and warnings on standard error.\n"
    "Ctrl-C stops mkgmap.\n"
    "Exit status: 0 done, 1 failed, 2 wrong use, 128 + N after signal N.\n";

// FILE.img, FILE.mp or FILE.mp:NNNNNNNN (an existing file of that whole name wins).
DeviceMapInput mapArgument(const std::string& arg) {
    // A failure to check the file makes exists report false, so such a name is split as
    // FILE.mp:NNNNNNNN.
    std::error_code ec;
    const auto colon = arg.rfind(':');
    // The part after the last colon must be exactly eight characters: "roads.mp:11110000" has its
    // colon nine places from the end and gives "roads.mp" with number "11110000"; "a:12" is kept
    // whole. Only the length is checked here, not that the eight are digits.
    if (colon != std::string::npos && arg.size() - colon == 9 && !fs::exists(arg, ec))
        return {arg.substr(0, colon), arg.substr(colon + 1)};
    return {arg, {}};
}

} // namespace

// True when any argument equals --gmapsupp, wherever it stands in the list; img uses this to
// choose the device-map form before any parsing.
bool wantsDeviceMap(const Args& args) {
    for (const auto& a : args)
        if (a == "--gmapsupp")
            return true;
    return false;
}

int imgDevice(const Args& args) {
    OptionParser o("img", kDeviceHelp);
    o.flag("--gmapsupp");
    o.flag("--as-gmapsupp");
    for (const char* name : {"--family-id", "--typ", "--install", "--settings", "--jar"})
        o.value(name);
    o.value("-o", "--output");
    if (!o.parse(args))
        return o.exitCode();
    // Each single-value option may appear at most once; a second one is wrong use (status 2)
    // rather than one silently winning.
    for (const char* name : {"--family-id", "--typ", "--install", "--settings", "--jar", "-o"})
        if (o.all(name).size() > 1)
            return o.usageError(std::string("option ") + name + " is given twice");
    ConsoleHost host("img");
    DeviceBuild b;
    std::error_code ec;
    const auto settingsFile = o.get("--settings");
    // An explicit --settings file must exist; the default file beside the program is left to
    // readDeviceSettings to deal with.
    const fs::path settings =
        settingsFile ? fs::path(*settingsFile) : deviceSettingsPath(programFolder());
    if (settingsFile && !fs::exists(settings, ec)) {
        host.say(settings.string() + ": no such settings file");
        return kExitFailed;
    }
    // Settings are read before the command-line options, so --family-id, --typ and --jar below
    // override what the file says.
    if (!readDeviceSettings(settings, b.settings, host))
        return kExitFailed;
    if (const auto id = o.get("--family-id")) {
        // The text is checked by deviceSettingProblem before std::stoi sees it, and a bad value is
        // wrong use, not a failure.
        if (const std::string p = deviceSettingProblem("family-id", *id); !p.empty())
            return o.usageError("--family-id " + p);
        b.settings.familyId = std::stoi(*id);
    }
    // Paths are made absolute against the current folder; a failure leaves the value returned by
    // fs::absolute with ec ignored.
    if (const auto typ = o.get("--typ"))
        b.settings.typPath = fs::absolute(*typ, ec).string();
    if (const auto jar = o.get("--jar"))
        b.mkgmapJar = fs::absolute(*jar, ec).string();
    const auto dir = o.get("-o");
    b.imgFolder = fs::absolute(dir ? fs::path(*dir) : fs::current_path(ec), ec);
    for (const auto& m : o.positional())
        b.inputs.push_back(mapArgument(m));
    const auto install = o.get("--install");
    const bool asGmapsupp = o.has("--as-gmapsupp");
    // Checked only after the settings were read, so a bad settings file is reported first.
    if (asGmapsupp && !install)
        return o.usageError("--as-gmapsupp wants --install DIR");
    // The Garmin folder is looked for before the build, so an unmounted unit fails at once instead
    // of after mkgmap has run.
    if (install && garminFolder(*install).empty()) {
        host.say(*install + ": holds no Garmin folder; is the unit or card mounted?");
        return kExitFailed;
    }

    // Failures, and mkgmap's errors and warnings, reach standard error through the host.
    PosixShell shell;
    const DeviceBuildResult r = buildDeviceMap(b, host, shell);
    // Any end other than Built is status 1; the host has already reported why.
    if (r.end != DeviceBuildEnd::Built)
        return kExitFailed;
    // The built map's path is printed before installing, so it is on standard output even when the
    // install then fails with status 1.
    std::printf("%s\n", r.gmapsupp.c_str());
    if (install) {
        DeviceInstall di;
        di.map = r.gmapsupp;
        di.device = *install;
        // The family id used is the settings file's, or the --family-id that replaced it, the same
        // one the build used.
        di.familyId = b.settings.familyId;
        di.asGmapsupp = asGmapsupp;
        const InstallResult in = installDeviceMap(di, host);
        if (in.end != InstallEnd::Installed)
            return kExitFailed;
        std::printf("%s\n", in.installed.c_str());
        // A non-empty original means an existing gmapsupp.img was moved aside; the user is told
        // where it went.
        if (!in.original.empty())
            host.say("the map that was there is kept as " + in.original.string());
    }
    return kExitOk;
}

} // namespace gw::cli
