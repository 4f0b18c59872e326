// gridwell-cli: the command-line front end over the same core as the window.

#include "cli/commands.h"
#include "cli/console.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace gw::cli {

// Resolves /proc/self/exe to find the running program; when that fails the current folder is used
// instead, and an empty path if even that fails.
std::filesystem::path programFolder() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path(ec) : exe.parent_path();
}

} // namespace gw::cli

namespace {

// One entry of the command table: the name typed after gridwell-cli, the function that runs it
// with the remaining arguments, and the line shown in the usage list.
struct Command {
    const char* name;
    int (*run)(const gw::cli::Args&);
    const char* summary;
};

// The order here is the order of the usage list; dispatch takes the first entry whose name matches
// exactly.
const Command kCommands[] = {
    {"convert", gw::cli::convert, "convert shapefiles into Polish map files (.mp)"},
    {"datum", gw::cli::datum, "the datum shift at the centre of a National Grid tile"},
    {"correct", gw::cli::correct, "shift every coordinate of a Polish map by a correction"},
    {"kml", gw::cli::kml, "write the lines or areas of a Polish map as KML"},
    {"img", gw::cli::img, "compile a Polish map into a Garmin .img with mkgmap"},
    {"build", gw::cli::build, "every tile of an OS download into one device map"},
};

// Names are padded to ten columns so the summaries line up.
void usage(std::FILE* out) {
    std::fprintf(out, "Usage: gridwell-cli COMMAND [OPTIONS]...\n\nCommands:\n");
    for (const auto& c : kCommands)
        std::fprintf(out, "  %-10s %s\n", c.name, c.summary);
    std::fprintf(out,
                 "\nRun 'gridwell-cli COMMAND --help' for the options of a command. Every option\n"
                 "takes its value as '--opt VALUE' or '--opt=VALUE'; '--' ends the options.\n"
                 "Data (the files written, the figures asked for) go to standard output,\n"
                 "messages to standard error.\n"
                 "Exit status: 0 done, 1 failed, 2 wrong use, 128 + N when signal N (Ctrl-C:\n"
                 "130) interrupted the run; the file being replaced is then left as it was.\n");
}

} // namespace

int main(int argc, char** argv) {
    // Interrupt handlers go in before any command runs, so an early signal is caught too.
    gw::cli::installInterruptHandlers();
    // With no command at all, the usage goes to standard error and the status is wrong use (2).
    if (argc < 2) {
        usage(stderr);
        return gw::cli::kExitUsage;
    }
    // --help, -h and --version are recognised only as the first argument; after a command name
    // they belong to that command.
    if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
        usage(stdout);
        return gw::cli::kExitOk;
    }
    if (!std::strcmp(argv[1], "--version")) {
        std::printf("%s\n", gw::cli::versionText().c_str());
        return gw::cli::kExitOk;
    }
    // The command sees only what follows its name: argv[0] and the command itself are left out.
    gw::cli::Args args(argv + 2, argv + argc);
    for (const auto& c : kCommands)
        if (!std::strcmp(argv[1], c.name))
            return gw::cli::exitCodeAfter(c.run(args));
    std::fprintf(stderr, "gridwell-cli: unknown command '%s'\n", argv[1]);
    usage(stderr);
    return gw::cli::kExitUsage;
}
