// gridwell-cli: the command-line front end over the same core as the window.

#include "cli/commands.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace gw::cli {

std::filesystem::path programFolder() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path(ec) : exe.parent_path();
}

} // namespace gw::cli

namespace {

struct Command {
    const char* name;
    int (*run)(const gw::cli::Args&);
    const char* summary;
};

const Command kCommands[] = {
    {"convert", gw::cli::convert, "convert shapefiles into Polish map files (.mp)"},
    {"datum", gw::cli::datum, "the datum shift at the centre of a National Grid tile"},
    {"correct", gw::cli::correct, "shift every coordinate of a Polish map by a correction"},
    {"kml", gw::cli::kml, "write the lines or areas of a Polish map as KML"},
    {"img", gw::cli::img, "compile a Polish map into a Garmin .img with mkgmap"},
};

void usage(std::FILE* out) {
    std::fprintf(out, "Usage: gridwell-cli COMMAND [OPTIONS]...\n\nCommands:\n");
    for (const auto& c : kCommands)
        std::fprintf(out, "  %-10s %s\n", c.name, c.summary);
    std::fprintf(out, "\nRun 'gridwell-cli COMMAND --help' for the options of a command.\n");
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        usage(stderr);
        return 2;
    }
    if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
        usage(stdout);
        return 0;
    }
    gw::cli::Args args(argv + 2, argv + argc);
    for (const auto& c : kCommands)
        if (!std::strcmp(argv[1], c.name))
            return c.run(args);
    std::fprintf(stderr, "gridwell-cli: unknown command '%s'\n", argv[1]);
    usage(stderr);
    return 2;
}
