// gridwell-cli correct, kml and img: the correction pass, the KML export and the map build,
// over the same core as the window.

#include "app/settingsfile.h"
#include "cli/commands.h"
#include "common/numtext.h"
#include "common/textfile.h"
#include "grid/correction.h"
#include "grid/gridtables.h"
#include "output/kml.h"
#include "output/mkgmap.h"
#include "platform/posixshell.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <unistd.h>

namespace gw::cli {

namespace {

namespace fs = std::filesystem;

volatile std::sig_atomic_t interrupted = 0;

extern "C" void onInterrupt(int) {
    interrupted = 1;
}

// Host of the command line: messages on standard error, questions answered yes and the answer
// shown (the command replaces what it was asked to write), Ctrl-C as STOP.
class CliHost : public Host {
public:
    explicit CliHost(const char* command) : command_(command) {
        struct sigaction sa {};
        sa.sa_handler = onInterrupt;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGINT, &sa, &old_);
    }
    ~CliHost() override { sigaction(SIGINT, &old_, nullptr); }
    CliHost(const CliHost&) = delete;
    CliHost& operator=(const CliHost&) = delete;

    void busyon() override {}
    void busyoff() override {}
    void barvis(bool) override {}
    void setProgress(double) override {}
    void yield() override {}
    bool stopflag() const override { return interrupted != 0; }
    void clearStop() override {}
    void activity(const std::string&, bool) override {}
    void status(const std::string&) override {}
    void message(const std::string& text) override {
        ++messages;
        std::fprintf(stderr, "gridwell-cli %s: %s\n", command_, text.c_str());
    }
    bool askYesNo(const std::string& text) override { return answerYes(text); }
    bool askOkCancel(const std::string& text) override { return answerYes(text); }

    int messages = 0;

private:
    bool answerYes(const std::string& text) {
        std::fprintf(stderr, "gridwell-cli %s: %s (answered yes)\n", command_, text.c_str());
        return true;
    }

    const char* command_;
    struct sigaction old_ {};
};

// A simple reader of "--name value" options and positional arguments.
class Options {
public:
    Options(const Args& args, const char* command) : command_(command) {
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string& a = args[i];
            if (a == "--help" || a == "-h") {
                help = true;
            } else if (a.size() > 1 && a[0] == '-') {
                if (i + 1 >= args.size()) {
                    error("option " + a + " needs a value");
                    return;
                }
                named_.emplace_back(a, args[++i]);
            } else {
                positional.push_back(a);
            }
        }
    }
    std::optional<std::string> take(const std::string& name) {
        for (auto it = named_.begin(); it != named_.end(); ++it)
            if (it->first == name) {
                std::string v = it->second;
                named_.erase(it);
                return v;
            }
        return std::nullopt;
    }
    // False (after a message) when options are left that the command does not know.
    bool allTaken() {
        for (const auto& [name, value] : named_)
            error("unknown option " + name);
        return named_.empty() && ok;
    }
    void error(const std::string& text) {
        std::fprintf(stderr, "gridwell-cli %s: %s\n", command_, text.c_str());
        ok = false;
    }

    std::vector<std::string> positional;
    bool help = false;
    bool ok = true;

private:
    const char* command_;
    std::vector<std::pair<std::string, std::string>> named_;
};

// The Lat and Lon box texts of a tile ("SU55": region SU, tile 55) from a settings file, the
// built-in corrections when the file does not exist.
std::optional<Correction> tileCorrection(const std::string& tile, const fs::path& settings,
                                         std::string& woodland, Options& o, Host& host) {
    const int region = tile.size() == 4 ? regionIndex(tile.substr(0, 2)) : 0;
    const bool digits = tile.size() == 4 && std::isdigit(static_cast<unsigned char>(tile[2])) &&
                        std::isdigit(static_cast<unsigned char>(tile[3]));
    if (region == 0 || !digits) {
        o.error("--tile wants a region code and two digits, such as SU55");
        return std::nullopt;
    }
    const int t = (tile[2] - '0') * 10 + (tile[3] - '0');
    GridTables grid;
    setDefaultTables(grid);
    std::error_code ec;
    if (fs::exists(settings, ec)) {
        SettingsData data;
        if (!readSettings(settings, data, grid, host))
            return std::nullopt;
        woodland = data.woodland;
    }
    return Correction{shortestSingle(grid.corrlat[region][t]),
                      shortestSingle(grid.corrlon[region][t])};
}

const char* kCorrectHelp =
    "Usage: gridwell-cli correct SRC.mp TARGET.mp (--lat DEG --lon DEG | --tile SU55\n"
    "                            [--settings FILE]) [--woodland TEXT]\n"
    "Writes SRC.mp with every coordinate shifted by the correction into TARGET.mp (replaced\n"
    "when it exists; it may be SRC.mp itself). Woodland sections get the type code of the\n"
    "woodland text (as in the window's woodland box, default \"Forest (0x50)\" or the settings\n"
    "file's), water sections 0x3c. --tile takes the tile's saved correction from the settings\n"
    "file (default: system/dadodo.dat beside the program; built-in values without one).\n";

const char* kKmlHelp = "Usage: gridwell-cli kml SRC.mp [-o FILE]\n"
                       "Writes the lines (or, without lines, the areas) of SRC.mp as a KML\n"
                       "document, by default SRC with the extension .kml.\n";

const char* kImgHelp =
    "Usage: gridwell-cli img TARGET.mp --mapname NNNNNNNN [--layer N] [--jar PATH] [-o DIR]\n"
    "Compiles TARGET.mp with mkgmap (java) into DIR/NNNNNNNN.img (default DIR: the current\n"
    "folder; an existing map is replaced). --jar defaults to\n"
    "/usr/share/mkgmap/mkgmap.jar (apt-get install mkgmap default-jre-headless), --layer\n"
    "(the draw priority) to 10.\n"
    "Waits for mkgmap; Ctrl-C stops it.\n"
    "With --gmapsupp it builds a device map instead (see 'img --gmapsupp --help').\n";

} // namespace

int correct(const Args& args) {
    Options o(args, "correct");
    if (o.help) {
        std::fputs(kCorrectHelp, stdout);
        return 0;
    }
    CliHost host("correct");
    const auto lat = o.take("--lat");
    const auto lon = o.take("--lon");
    const auto tile = o.take("--tile");
    const auto settings = o.take("--settings");
    const auto woodlandOpt = o.take("--woodland");
    if (!o.allTaken() || o.positional.size() != 2) {
        if (o.ok)
            o.error("wants SRC.mp and TARGET.mp");
        std::fputs(kCorrectHelp, stderr);
        return 2;
    }
    std::string woodland = "Forest (0x50)";
    std::optional<Correction> corr;
    if (tile && !lat && !lon) {
        if (settings && !fs::is_regular_file(*settings)) {
            o.error(*settings + ": no such settings file");
            return 1;
        }
        corr = tileCorrection(*tile, settings ? fs::path(*settings) : settingsPath(programFolder()),
                              woodland, o, host);
        if (woodland.find("0x") == std::string::npos)
            woodland = "Forest (City Park:0x17)";
        if (!corr)
            return 2;
    } else if (lat && lon && !tile && !settings) {
        if (!beginsWithNumber(*lat) || !beginsWithNumber(*lon)) {
            o.error("--lat and --lon want numbers in degrees, such as 0.0002");
            return 2;
        }
        corr = Correction{*lat, *lon};
    } else {
        o.error("give either --lat and --lon, or --tile (with --settings)");
        return 2;
    }
    if (woodlandOpt)
        woodland = *woodlandOpt;

    GotileInput in;
    in.apply = true;
    in.region = 0; // the command line names no region or tile: the correction is given
    in.tile = 0;
    in.curfile = o.positional[0];
    in.target = o.positional[1];
    in.boxes = *corr;
    in.combo2 = woodland;
    in.apppath = programFolder();
    if (!fs::is_regular_file(in.curfile)) {
        o.error(in.curfile + ": no such file");
        return 1;
    }
    PosixShell shell;
    const PassEnd end = gotile(in, host, shell, nullptr);
    if (end == PassEnd::Stopped)
        host.message("stopped; " + in.target + " holds the sections written so far");
    return end == PassEnd::Done ? 0 : 1;
}

int kml(const Args& args) {
    Options o(args, "kml");
    if (o.help) {
        std::fputs(kKmlHelp, stdout);
        return 0;
    }
    const auto out = o.take("-o");
    if (!o.allTaken() || o.positional.size() != 1) {
        if (o.ok)
            o.error("wants one SRC.mp");
        std::fputs(kKmlHelp, stderr);
        return 2;
    }
    const fs::path src = o.positional[0];
    if (!fs::is_regular_file(src)) {
        o.error(src.string() + ": no such file");
        return 1;
    }
    CliHost host("kml");
    const std::string text = loadtext(src, &host);
    const fs::path target = out ? fs::path(*out) : fs::path(src).replace_extension(".kml");
    const KmlResult r = convgoog(text, target, host);
    if (r.written)
        std::fprintf(stderr, "%s: %ld of %ld features written\n", target.c_str(), r.features,
                     r.pieces);
    return r.written && !r.failed && !r.stopped ? 0 : 1;
}

int img(const Args& args) {
    if (wantsDeviceMap(args))
        return imgDevice(args);
    Options o(args, "img");
    if (o.help) {
        std::fputs(kImgHelp, stdout);
        return 0;
    }
    const auto mapname = o.take("--mapname");
    const auto layer = o.take("--layer");
    const auto jar = o.take("--jar");
    const auto dir = o.take("-o");
    if (!o.allTaken() || o.positional.size() != 1 || !mapname) {
        if (o.ok)
            o.error("wants TARGET.mp and --mapname");
        std::fputs(kImgHelp, stderr);
        return 2;
    }
    if (!mapNumberOk(*mapname)) {
        o.error("--mapname wants exactly eight digits, such as 11110000");
        return 2;
    }
    std::error_code ec;
    if (!fs::is_regular_file(o.positional[0], ec)) {
        o.error(o.positional[0] + ": no such file");
        return 1;
    }
    const fs::path imgdir = fs::absolute(dir ? fs::path(*dir) : fs::current_path(), ec);
    if (!fs::is_directory(imgdir, ec)) {
        o.error(imgdir.string() + ": no such folder");
        return 1;
    }
    // mkgmap runs in a private working folder: run2.bat and its output stay out of the way.
    std::string work = (fs::temp_directory_path(ec) / "gridwell-img-XXXXXX").string();
    if (!::mkdtemp(work.data())) {
        o.error("cannot make a working folder: " + systemError());
        return 1;
    }
    CliHost host("img");
    ImgBuild b;
    b.apppath = work;
    b.imgdir = imgdir.string();
    b.jarpath = jar ? fs::absolute(*jar, ec).string() : std::string();
    b.mapNumberText = *mapname;
    b.layer = layer ? *layer : "10";
    b.target = fs::absolute(o.positional[0], ec).string();
    PosixShell shell;
    const ImgResult r = createImg(b, true, host, shell);
    fs::remove_all(work, ec);
    if (r == ImgResult::Built)
        std::fprintf(stderr, "%s\n",
                     (imgdir / (std::string(trimBlanks(*mapname)) + ".img")).c_str());
    return r == ImgResult::Built ? 0 : 1;
}

} // namespace gw::cli
