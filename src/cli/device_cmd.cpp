// gridwell-cli img --gmapsupp: several maps and a TYP built into one device map, optionally
// copied onto a mounted Garmin unit or card.

#include "cli/commands.h"
#include "common/textfile.h"
#include "output/deviceinstall.h"
#include "output/devicemap.h"
#include "output/devicesettings.h"
#include "platform/posixshell.h"

#include <csignal>
#include <cstdio>
#include <map>
#include <optional>
#include <string>

namespace gw::cli {

namespace {

namespace fs = std::filesystem;

volatile std::sig_atomic_t deviceInterrupted = 0;

extern "C" void onDeviceInterrupt(int) {
    deviceInterrupted = 1;
}

// Messages on standard error, questions answered yes (and shown), Ctrl-C as STOP.
class DeviceHost : public Host {
public:
    DeviceHost() {
        struct sigaction sa {};
        sa.sa_handler = onDeviceInterrupt;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGINT, &sa, &old_);
    }
    ~DeviceHost() override { sigaction(SIGINT, &old_, nullptr); }
    DeviceHost(const DeviceHost&) = delete;
    DeviceHost& operator=(const DeviceHost&) = delete;

    void busyon() override {}
    void busyoff() override {}
    void barvis(bool) override {}
    void setProgress(double) override {}
    void yield() override {}
    bool stopflag() const override { return deviceInterrupted != 0; }
    void clearStop() override {}
    void activity(const std::string&, bool) override {}
    void status(const std::string&) override {}
    void message(const std::string& text) override {
        std::fprintf(stderr, "gridwell-cli img: %s\n", text.c_str());
    }
    bool askYesNo(const std::string& text) override {
        std::fprintf(stderr, "gridwell-cli img: %s (answered yes)\n", text.c_str());
        return true;
    }
    bool askOkCancel(const std::string& text) override { return askYesNo(text); }

private:
    struct sigaction old_ {};
};

const char* kDeviceHelp =
    "Usage: gridwell-cli img --gmapsupp [--family-id N] [--typ FILE] [--install DIR]\n"
    "                        [--settings FILE] [--jar PATH] [-o DIR] [MAP...]\n"
    "Builds the maps into one device map DIR/gmapsupp.img (with the overview map and .tdb\n"
    "beside it) using mkgmap and Gridwell's TYP (or FILE, a TYP text .txt or a compiled .typ).\n"
    "MAP is a Garmin map FILE.img or a Polish map FILE.mp; FILE.mp:NNNNNNNN gives the .mp its\n"
    "eight-digit map number (default: the id= of its header). Without MAP, every map in DIR\n"
    "(default: the current folder). Every map needs its own number. --install DIR copies the\n"
    "result into DIR/Garmin (the folder of a mounted unit or card), keeping an older map there\n"
    "as gmapsupp.img.bak. Settings (family and product id, names, TYP) come from FILE, default\n"
    "system/devicemap.dat beside the program. Prints the map's path on standard output and\n"
    "mkgmap's warnings on standard error. Ctrl-C stops mkgmap.\n";

// Options of this command: a table of names, each with or without a value.
struct ParsedOptions {
    std::map<std::string, std::string> values;
    std::vector<std::string> positional;
    std::string error;
    bool help = false;
};

ParsedOptions parseDeviceOptions(const Args& args) {
    static const std::map<std::string, bool> kTakesValue = {
        {"--gmapsupp", false}, {"--family-id", true}, {"--typ", true}, {"--install", true},
        {"--settings", true},  {"--jar", true},       {"-o", true},
    };
    ParsedOptions p;
    for (std::size_t i = 0; i < args.size() && p.error.empty(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            p.help = true;
        } else if (a.size() > 1 && a[0] == '-') {
            const auto known = kTakesValue.find(a);
            if (known == kTakesValue.end())
                p.error = "unknown option " + a;
            else if (known->second && i + 1 >= args.size())
                p.error = "option " + a + " needs a value";
            else if (p.values.count(a))
                p.error = "option " + a + " is given twice";
            else
                p.values[a] = known->second ? args[++i] : std::string();
        } else {
            p.positional.push_back(a);
        }
    }
    return p;
}

// FILE.img, FILE.mp or FILE.mp:NNNNNNNN (an existing file of that whole name wins).
DeviceMapInput mapArgument(const std::string& arg) {
    std::error_code ec;
    const auto colon = arg.rfind(':');
    if (colon != std::string::npos && arg.size() - colon == 9 && !fs::exists(arg, ec))
        return {arg.substr(0, colon), arg.substr(colon + 1)};
    return {arg, {}};
}

int fail(const std::string& text, int code) {
    std::fprintf(stderr, "gridwell-cli img: %s\n", text.c_str());
    if (code == 2)
        std::fputs(kDeviceHelp, stderr);
    return code;
}

} // namespace

bool wantsDeviceMap(const Args& args) {
    for (const auto& a : args)
        if (a == "--gmapsupp")
            return true;
    return false;
}

int imgDevice(const Args& args) {
    const ParsedOptions o = parseDeviceOptions(args);
    if (o.help) {
        std::fputs(kDeviceHelp, stdout);
        return 0;
    }
    if (!o.error.empty())
        return fail(o.error, 2);
    auto value = [&o](const char* name) -> std::optional<std::string> {
        const auto it = o.values.find(name);
        return it == o.values.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    DeviceHost host;
    DeviceBuild b;
    std::error_code ec;
    const fs::path settings =
        value("--settings") ? fs::path(*value("--settings")) : deviceSettingsPath(programFolder());
    if (value("--settings") && !fs::is_regular_file(settings, ec))
        return fail(settings.string() + ": no such settings file", 1);
    if (!readDeviceSettings(settings, b.settings, host))
        return 1;
    if (const auto id = value("--family-id")) {
        if (const std::string p = deviceSettingProblem("family-id", *id); !p.empty())
            return fail("--family-id " + p, 2);
        b.settings.familyId = std::stoi(*id);
    }
    if (const auto typ = value("--typ"))
        b.settings.typPath = fs::absolute(*typ, ec).string();
    if (const auto jar = value("--jar"))
        b.jarpath = fs::absolute(*jar, ec).string();
    b.imgdir = fs::absolute(value("-o") ? fs::path(*value("-o")) : fs::current_path(ec), ec);
    for (const auto& m : o.positional)
        b.inputs.push_back(mapArgument(m));
    const auto install = value("--install");
    if (install && garminFolder(*install).empty())
        return fail(*install + ": holds no Garmin folder; is the unit or card mounted?", 1);

    PosixShell shell;
    const DeviceBuildResult r = buildDeviceMap(b, host, shell);
    for (const auto& w : r.report.warnings)
        std::fprintf(stderr, "gridwell-cli img: mkgmap warning: %s\n", w.c_str());
    if (r.end != DeviceBuildEnd::Built)
        return 1;
    std::printf("%s\n", r.gmapsupp.c_str());
    if (install) {
        const InstallResult in = installGmapsupp(r.gmapsupp, *install, host);
        if (in.end != InstallEnd::Installed)
            return 1;
        std::printf("%s\n", in.installed.c_str());
        if (!in.backup.empty())
            std::fprintf(stderr, "gridwell-cli img: the previous map is kept as %s\n",
                         in.backup.c_str());
    }
    return 0;
}

} // namespace gw::cli
