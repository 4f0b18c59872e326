// gridwell-cli convert: shapefiles into Polish map files, byte for byte as the window writes
// them with the given values in its Lat and Lon boxes.

#include "app/filemenu.h" // ftrim
#include "cli/commands.h"
#include "common/canvas.h"
#include "common/host.h"
#include "common/numtext.h"
#include "grid/datum.h"
#include "shape/convshp.h"
#include "shape/mergemp.h"
#include "shape/preset.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace gw::cli {

namespace {

void convertUsage(std::FILE* out) {
    std::fprintf(out,
                 "Usage: gridwell-cli convert [--lat DEG] [--lon DEG] [-o DIR] FILE.shp...\n"
                 "       gridwell-cli convert --merge [OPTIONS] -o MAP.mp FILE.shp...\n"
                 "\n"
                 "Converts each shapefile (point, polyline or polygon, with its .dbf attribute\n"
                 "table beside it) into the Polish map file DIR/<base name>.mp, exactly as the\n"
                 "window writes it with DEG in its Lat and Lon correction boxes. An existing\n"
                 "file of that name is replaced.\n"
                 "\n"
                 "A shapefile in British National Grid metres (EPSG:27700: so named by the .prj\n"
                 "beside it, or, without a .prj, a bounding box within 0..700000 by 0..1300000)\n"
                 "is turned into OSGB36 longitude and latitude first; a .prj naming another\n"
                 "projected system is refused.\n"
                 "\n"
                 "A table that a product preset recognises (the .preset files in the presets\n"
                 "folder beside this program: OS OpenMap Local, OS Open Roads, ...) takes its\n"
                 "Garmin types, labels and levels from the preset.\n"
                 "\n"
                 "  --lat DEG   latitude correction in decimal degrees, added to every polyline\n"
                 "              and polygon point (default 0)\n"
                 "  --lon DEG   longitude correction in decimal degrees (default 0)\n"
                 "  -o DIR      folder for the .mp files (default: the current folder)\n"
                 "  --merge     one map MAP.mp (given with -o) of every file: areas first,\n"
                 "              larger before smaller, then lines, then points\n"
                 "  --no-presets  convert every table by its classes, as without presets\n"
                 "  -h, --help  show this text\n"
                 "\n"
                 "Each map written is named on standard output. Messages go to standard error,\n"
                 "and so does the progress when standard error is a terminal. A file that fails\n"
                 "is reported (file and record named) and the next file is converted.\n"
                 "Exit status: 0 when every file converted, 1 when any failed, 2 for wrong use.\n");
}

// The host of a console run: messages on standard error, progress only on a terminal, no
// questions asked (they are answered yes and the answer shown), no STOP.
class ConsoleHost : public Host {
public:
    explicit ConsoleHost(bool terminal) : terminal_(terminal) {}

    void setFile(std::string name) {
        file_ = std::move(name);
        shown_ = -1;
    }
    void endProgress() {
        if (lineOpen_) {
            std::fputs("\r\033[K", stderr);
            lineOpen_ = false;
        }
    }

    void busyon() override {}
    void busyoff() override {}
    void barvis(bool) override {}
    void setProgress(double percent) override {
        if (!terminal_)
            return;
        const int p = percent < 0 ? 0 : percent > 100 ? 100 : static_cast<int>(percent);
        if (p == shown_)
            return;
        shown_ = p;
        std::fprintf(stderr, "\r%s %3d%%", file_.c_str(), p);
        std::fflush(stderr);
        lineOpen_ = true;
    }
    void yield() override {}
    bool stopflag() const override { return false; }
    void clearStop() override {}
    void activity(const std::string&, bool) override {}
    void status(const std::string& text) override {
        if (text.empty())
            return;
        endProgress();
        std::fprintf(stderr, "gridwell-cli: %s: %s\n", file_.c_str(), text.c_str());
    }
    void message(const std::string& text) override {
        endProgress();
        // Name the input when the message does not ("Not a valid shp", "Can't find dbf").
        if (text.find(file_) == std::string::npos)
            std::fprintf(stderr, "gridwell-cli: %s: %s\n", file_.c_str(), text.c_str());
        else
            std::fprintf(stderr, "gridwell-cli: %s\n", text.c_str());
    }
    bool askYesNo(const std::string& text) override { return answerYes(text); }
    bool askOkCancel(const std::string& text) override { return answerYes(text); }

private:
    bool answerYes(const std::string& text) {
        endProgress();
        std::fprintf(stderr, "gridwell-cli: %s (answered yes)\n", text.c_str());
        return true;
    }

    bool terminal_;
    std::string file_;
    int shown_ = -1;
    bool lineOpen_ = false;
};

bool takeValue(const Args& args, std::size_t& i, const char* option, std::string& value) {
    const std::string& a = args[i];
    const std::string prefix = std::string(option) + "=";
    if (a.rfind(prefix, 0) == 0) {
        value = a.substr(prefix.size());
        return true;
    }
    if (i + 1 >= args.size()) {
        std::fprintf(stderr, "gridwell-cli convert: %s needs a value\n", option);
        return false;
    }
    value = args[++i];
    return true;
}

} // namespace

int convert(const Args& args) {
    Correction corr;
    std::filesystem::path outDir = ".";
    std::vector<std::string> files;
    bool options = true;
    bool merge = false;
    bool presets = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (options && (a == "--help" || a == "-h")) {
            convertUsage(stdout);
            return 0;
        }
        if (options && a == "--") {
            options = false;
        } else if (options && a == "--merge") {
            merge = true;
        } else if (options && a == "--no-presets") {
            presets = false;
        } else if (options && (a == "--lat" || a.rfind("--lat=", 0) == 0 || a == "--lon" ||
                               a.rfind("--lon=", 0) == 0)) {
            const bool lat = a.compare(0, 5, "--lat") == 0;
            std::string value;
            if (!takeValue(args, i, lat ? "--lat" : "--lon", value))
                return 2;
            if (!beginsWithNumber(value)) {
                std::fprintf(stderr,
                             "gridwell-cli convert: %s needs a number of degrees, not '%s'\n",
                             lat ? "--lat" : "--lon", value.c_str());
                return 2;
            }
            (lat ? corr.lat : corr.lon) = value;
        } else if (options && (a == "-o" || a.rfind("-o=", 0) == 0)) {
            std::string value;
            if (!takeValue(args, i, "-o", value))
                return 2;
            outDir = value;
        } else if (options && a.size() > 1 && a[0] == '-') {
            std::fprintf(stderr, "gridwell-cli convert: unknown option '%s'\n", a.c_str());
            convertUsage(stderr);
            return 2;
        } else {
            files.push_back(a);
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "gridwell-cli convert: no shapefile given\n");
        convertUsage(stderr);
        return 2;
    }
    std::error_code ec;
    if (merge) {
        const auto parent =
            outDir.parent_path().empty() ? std::filesystem::path(".") : outDir.parent_path();
        if (outDir.extension() != ".mp" || std::filesystem::is_directory(outDir, ec)) {
            std::fprintf(stderr, "gridwell-cli convert: --merge needs -o MAP.mp, not '%s'\n",
                         outDir.c_str());
            return 2;
        }
        if (!std::filesystem::is_directory(parent, ec)) {
            std::fprintf(stderr, "gridwell-cli convert: %s: no such folder\n", parent.c_str());
            return 2;
        }
    } else if (!std::filesystem::is_directory(outDir, ec)) {
        std::fprintf(stderr, "gridwell-cli convert: %s: no such folder\n", outDir.c_str());
        return 2;
    }

    ConsoleHost host(::isatty(STDERR_FILENO) == 1);
    NullCanvas canvas;
    AppState state;
    ShapeState shape; // kept from file to file, as the window keeps it
    const auto projPaths = datumSearchPaths(programFolder());
    if (presets) {
        auto set = std::make_shared<PresetSet>(loadPresets(programFolder() / "presets"));
        for (const auto& e : set->errors)
            std::fprintf(stderr, "gridwell-cli: preset skipped: %s\n", e.c_str());
        shape.presets = std::move(set);
    }
    if (merge) {
        host.setFile(outDir.string());
        const bool ok = convertMerged(files, outDir, state, shape, host, canvas, corr, projPaths);
        host.endProgress();
        if (std::filesystem::exists(outDir, ec)) {
            std::printf("%s\n", outDir.c_str());
            std::fflush(stdout);
        }
        return ok ? 0 : 1;
    }
    int status = 0;
    for (const auto& file : files) {
        host.setFile(file);
        state.curfile = file;
        const bool ok = convshp(state, shape, host, canvas, corr, outDir, projPaths);
        host.endProgress();
        if (ok) {
            // Also for a file of shape type 0, whose map holds the header only.
            const auto out = outDir / (ftrim(file) + ".mp");
            std::printf("%s\n", out.c_str());
            std::fflush(stdout);
        } else {
            status = 1;
        }
    }
    return status;
}

} // namespace gw::cli
