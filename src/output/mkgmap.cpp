#include "output/mkgmap.h"

#include "common/busyscope.h"
#include "common/error.h"
#include "common/numtext.h"
#include "common/savetext.h"
#include "common/textfile.h"
#include "output/mkgmapleftovers.h"
#include "output/mkgmapreport.h"
#include "polish/polish.h"
#include "polish/sectionstream.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gw {

namespace fs = std::filesystem;

namespace {

bool plainChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
           c == '.' || c == '_' || c == '+' || c == '-' || c == ',' || c == ':' || c == '@' ||
           c == '%';
}

// A failed build: why first, in one sentence, then the old notice; mkgmap's messages as details.
void unsuccessful(Host& host, const fs::path& dest, const std::string& why,
                  const MkgmapReport& report = {}, const std::string& output = {}) {
    reportFailed(host, "The map " + dest.string() + " was not built: " + why,
                 "This may be have unsuccessful." + dest.string(), report, output);
}

// Copies `from` (read through its own descriptor, a regular file only) over `to` through
// AtomicFile. Empty when done, else why not; `to` is then as it was.
std::string copyWhole(const fs::path& from, const fs::path& to) {
    const int fd = ::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return systemError();
    std::string why;
    try {
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
            throw Error("this is not a regular file");
        AtomicFile out(to);
        std::string buf(1 << 20, '\0');
        while (true) {
            const ssize_t n = ::read(fd, buf.data(), buf.size());
            if (n == 0)
                break;
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                throw Error(systemError());
            }
            out.write(std::string_view(buf.data(), static_cast<std::size_t>(n)));
        }
        out.commit();
    } catch (const Error& e) {
        why = e.what();
    }
    ::close(fd);
    return why;
}

} // namespace

bool isPlainShellWord(std::string_view text) {
    if (text.empty())
        return false;
    for (char c : text)
        if (!plainChar(c))
            return false;
    return true;
}

std::string shellWord(std::string_view text) {
    if (isPlainShellWord(text))
        return std::string(text);
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    out += '\'';
    return out;
}

bool mapNumberOk(std::string_view mapNumber) {
    std::string_view t = trimBlanks(mapNumber);
    if (t.size() != 8)
        return false;
    for (char c : t)
        if (c < '0' || c > '9')
            return false;
    return true;
}

std::string layerText(std::string_view layerBoxText) {
    if (leadingNumber(layerBoxText) == 0)
        return "10";
    return std::string(layerBoxText);
}

std::string shortPath(const fs::path& target, const fs::path& programFolder, std::string* why) {
    const auto refuse = [why](std::string text) {
        if (why)
            *why = std::move(text);
        return std::string();
    };
    if (target.empty())
        return refuse("no target file is named");
    std::error_code ec;
    const fs::path abs = fs::absolute(target, ec);
    if (ec || !fs::exists(abs, ec))
        return refuse(fileMessage(target, "no such file"));
    if (isPlainShellWord(abs.string()))
        return abs.string();
    std::string name = abs.filename().string();
    for (char& c : name)
        if (!plainChar(c))
            c = '_';
    if (name.empty())
        name = "target.mp";
    const fs::path folder = programFolder / "system" / "links";
    fs::create_directories(folder, ec);
    // Only a real folder of this user: a link or someone else's folder could lead outside.
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return refuse(fileMessage(folder, "is not a folder of this user; no link is made in it"));
    const fs::path link = folder / name;
    if (::lstat(link.c_str(), &st) == 0) {
        // Only a link of this user (one made by an earlier build) is replaced.
        if (!S_ISLNK(st.st_mode) || st.st_uid != ::geteuid())
            return refuse(fileMessage(link, "is in the way and not a link made by this program"));
        if (::unlink(link.c_str()) != 0)
            return refuse(fileMessage(link, "cannot be replaced: " + systemError()));
    }
    if (::symlink(abs.c_str(), link.c_str()) != 0)
        return refuse(fileMessage(link, "cannot be made: " + systemError()));
    return "system/links/" + name;
}

std::string mapBoundsProblem(const fs::path& mp) {
    std::string problem;
    try {
        // The file's lines one at a time (the Polish reader's stream cut at every line end;
        // a line keeps its "\r"), read in blocks whatever its size.
        SectionStream lines(mp, "\n");
        std::string_view l;
        long number = 0;
        while (problem.empty() && lines.next(l)) {
            ++number;
            const std::string_view t = trimBlanks(l);
            if (t.substr(0, 4) != "Data")
                continue;
            // Every "(lat,lon)" group of the line, as the reader of Polish text cuts them; the
            // values are read as far as they are numbers (what is no number counts as 0).
            forEachGroup(
                t, UnclosedGroup::ToNextGroup,
                [&](const CoordGroup& g) {
                    if (!problem.empty())
                        return;
                    const double lat = std::strtod(std::string(g.lat).c_str(), nullptr);
                    const double lon = std::strtod(std::string(g.lon).c_str(), nullptr);
                    if (!(std::fabs(lat) <= 90.0) || !(std::fabs(lon) <= 180.0))
                        problem = fileMessage(mp, "line " + std::to_string(number) + ": (" +
                                                      std::string(g.pair) +
                                                      ") is not latitude and longitude in "
                                                      "degrees; no map is built from it.");
                },
                [](std::string_view, GroupFault) {});
        }
    } catch (const Error& e) {
        return e.what();
    }
    return problem;
}

std::string mkgmapCommandLine(std::string_view jar, std::string_view mapNumberText,
                              std::string_view layer, std::string_view shortTarget) {
    std::string line = "java -Xmx1024m -ea -jar ";
    line += shellWord(jar);
    line += " --remove-short-arcs --mapname=";
    line += mapNumberText;
    line += "  --family-id=2768  --transparent  --draw-priority=";
    line += shellWord(layer);
    // Labels as written (mixed case, accents): the map's code page, which the conversion's
    // header names; and Gridwell's description instead of mkgmap's "OSM street map", which a
    // device map built from this .img would show.
    line += ' ';
    line += kMkgmapLabelOptions;
    line += ' ';
    line += kMkgmapMapNames;
    line += ' ';
    line += shortTarget;
    return line;
}

std::string resolveJar(const std::string& mkgmapJar) {
    std::error_code ec;
    const std::string jar = mkgmapJar.empty() ? std::string(kDebianMkgmapJar) : mkgmapJar;
    return fs::is_regular_file(jar, ec) ? jar : std::string();
}

MkgmapWait waitForMkgmap(Process& proc, Host& host, double limitSeconds) {
    const auto start = host.now();
    while (!proc.finished()) {
        const double t = std::chrono::duration<double>(host.now() - start).count();
        if (host.stopRequested()) {
            proc.kill();
            return MkgmapWait::Stopped;
        }
        if (t > limitSeconds) {
            proc.kill();
            return MkgmapWait::TimedOut;
        }
        host.reportProgress(100.0 * (1.0 - std::exp(-t / 30.0)));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return MkgmapWait::Ended;
}

ImgResult createImg(const ImgBuild& build, bool correctionApplied, Host& host, Shell& shell) {
    if (!mapNumberOk(build.mapNumberText)) {
        host.message("8 numbers?");
        return ImgResult::Refused;
    }
    if (!correctionApplied) {
        host.message("Please click 'Apply Correction'.");
        return ImgResult::Refused;
    }
    if (build.fromStoppedPass && !host.askYesNo(stoppedPassQuestion(build.target)))
        return ImgResult::Refused;
    return mkgmap(build, host, shell);
}

ImgResult mkgmap(const ImgBuild& build, Host& host, Shell& shell) {
    host.clearStop();
    // The map number goes into a shell command: nothing but eight digits passes.
    if (!mapNumberOk(build.mapNumberText)) {
        host.message("8 numbers?");
        return ImgResult::Refused;
    }
    const std::string jar = resolveJar(build.mkgmapJar);
    if (jar.empty()) {
        host.message("Cannot locate mkgmap.jar. Check Preferences.");
        return ImgResult::Refused;
    }
    // mkgmap stalls or fails on coordinates that are not degrees (projected data).
    if (std::string problem = mapBoundsProblem(build.target); !problem.empty()) {
        host.message(problem);
        return ImgResult::Refused;
    }
    const std::string number(trimBlanks(build.mapNumberText));
    const fs::path dest = fs::path(build.imgFolder) / (number + ".img");
    std::error_code ec;
    if (fs::exists(dest, ec) && !host.askYesNo(dest.string() + " exists. Overwrite?"))
        return ImgResult::Refused;

    std::string linkProblem;
    const std::string shortTarget = shortPath(build.target, build.programFolder, &linkProblem);
    if (shortTarget.empty()) {
        unsuccessful(host, dest, linkProblem);
        return ImgResult::Failed;
    }
    BusyScope scope(host, BusyScope::WithBar);
    const std::string line =
        mkgmapCommandLine(jar, build.mapNumberText, layerText(build.layer), shortTarget);
    const fs::path bat = build.programFolder / "run2.bat";
    const fs::path produced = build.programFolder / (number + ".img");
    fs::remove(produced, ec); // a map left by an earlier run is not this run's result
    saveTextLine(bat, line, host);
    if (!waitUntilExists(bat, host, 10.0, false)) {
        host.message(fileMessage(bat, "was not written within 10 seconds; no map was built."));
        return ImgResult::Failed;
    }

    host.yield();
    std::string error;
    MkgmapLeftovers leftovers(build.programFolder); // its overview map and .tdb go when it is over
    auto proc = shell.start(bat, build.programFolder, error);
    if (!proc) {
        unsuccessful(host, dest, "run2.bat could not be started: " + error);
        return ImgResult::Failed;
    }
    switch (waitForMkgmap(*proc, host, build.mkgmapLimitSeconds)) {
    case MkgmapWait::Stopped:
        host.message(kMkgmapStopped);
        return ImgResult::Stopped;
    case MkgmapWait::TimedOut:
        unsuccessful(host, dest,
                     "mkgmap did not end within " + generalNumber(build.mkgmapLimitSeconds) +
                         " seconds and was ended",
                     classifyMkgmapOutput(proc->output()), proc->output());
        return ImgResult::Failed;
    case MkgmapWait::Ended:
        break;
    }
    // Everything mkgmap printed (run2.bat's output goes to the same pipe), sorted.
    const std::string printed = proc->output();
    const MkgmapReport report = classifyMkgmapOutput(printed);
    if (proc->exitCode() != 0) {
        unsuccessful(host, dest,
                     report.reason.empty()
                         ? "mkgmap ended with exit status " + std::to_string(proc->exitCode())
                         : report.reason,
                     report, printed);
        return ImgResult::Failed;
    }
    if (!waitUntilExists(produced, host, 10.0, true)) {
        unsuccessful(host, dest,
                     report.reason.empty() ? "mkgmap wrote no " + produced.filename().string()
                                           : report.reason,
                     report, printed);
        return ImgResult::Failed;
    }
    const std::string built = "The map was built: " + dest.string();

    // The IMG folder is the working folder: mkgmap's own file is the map, nothing to copy.
    if (fs::equivalent(produced, dest, ec)) {
        reportBuilt(host, built, report);
        return ImgResult::Built;
    }

    // Copied through the program's atomic writer (a temporary file of its own, created new
    // beside the map, renamed over it when whole): the IMG folder never shows half a map, and a
    // file or link planted in it is never written through.
    if (std::string why = copyWhole(produced, dest); !why.empty()) {
        unsuccessful(host, dest, "it could not be copied from " + produced.string() + ": " + why,
                     report, printed);
        return ImgResult::Failed;
    }
    host.yield();
    fs::remove(produced, ec);
    reportBuilt(host, built, report);
    return ImgResult::Built;
}

void openImg(const std::string& imgFolder, const std::string& name, Host& host, Shell& shell) {
    const fs::path path = fs::path(imgFolder) / name;
    std::string error;
    if (!shell.open(path.string(), error))
        host.message(fileMessage(path, "cannot be opened: " + error));
}

bool deleteImg(const std::string& imgFolder, const std::string& name, Host& host) {
    if (!host.askYesNo("Are you sure you want to delete " + name))
        return false;
    const fs::path path = fs::path(imgFolder) / name;
    std::error_code ec;
    if (!fs::remove(path, ec)) {
        host.message(fileMessage(path, ec ? ec.message() : "no such file"));
        return false;
    }
    return true;
}

bool imgListCommand(int index, const std::string& imgFolder, const std::string& selected,
                    Host& host, Shell& shell) {
    if (selected.empty()) {
        host.message("Please click on a file.");
        return false;
    }
    if (index == 0)
        openImg(imgFolder, selected, host, shell);
    else if (index == 2)
        return deleteImg(imgFolder, selected, host);
    return false;
}

} // namespace gw
