/*
 * Runs outside programs through one-line scripts and unpacks .zip archives with them. runWords
 * writes the quoted words into a script, starts it through the Shell, waits on it with
 * waitForMkgmap and gathers the output, exit code and whether it was stopped or timed out.
 * unpackZip calls it twice: once to list the archive and once to unpack it. Between the two runs
 * it checks every listed entry, and after the second it walks the unpacked files. A
 * RemoveOnFailure guard deletes the destination folder on every early return.
 */
#include "national/unpack.h"

#include "common/numtext.h"
#include "common/textfile.h"
#include "output/mkgmap.h"

#include <cstdint>
#include <sstream>

namespace gw {

namespace fs = std::filesystem;

namespace {

// Four hours, in seconds, for each unzip run, the listing and the unpacking alike.
constexpr double kUnzipSeconds = 4 * 3600;
constexpr const char* kSetpriv = "/usr/bin/setpriv";

// Removes the folder and everything in it when it goes out of scope, unless keep was set first.
struct RemoveOnFailure {
    fs::path path;
    bool keep = false;
    ~RemoveOnFailure() {
        std::error_code ec;
        if (!keep)
            fs::remove_all(path, ec);
    }
};

} // namespace

ScriptRun runWords(const std::vector<std::string>& words, const fs::path& script,
                   const fs::path& workdir, Shell& shell, Host& host, double limitSeconds) {
    ScriptRun r;
    // The shell gives its place to the program, which ends with this process: a build killed
    // with kill -9 leaves no mkgmap running on (setpriv, util-linux, is on every Debian).
    std::error_code ec;
    // Without setpriv the script still execs the program, so no shell is left waiting, but nothing
    // ends the program when this process dies.
    std::string line = fs::exists(kSetpriv, ec)
                           ? std::string("exec ") + kSetpriv + " --pdeathsig KILL --"
                           : std::string("exec");
    for (const auto& w : words)
        line += " " + shellWord(w);
    try {
        writeFileAtomic(script, line + "\r\n");
    } catch (const Error& e) {
        r.error = e.what();
        return r;
    }
    // On failure start fills r.error and started stays false.
    auto proc = shell.start(script, workdir, r.error);
    if (!proc)
        return r;
    r.started = true;
    const MkgmapWait wait = waitForMkgmap(*proc, host, limitSeconds);
    r.stopped = wait == MkgmapWait::Stopped;
    r.timedOut = wait == MkgmapWait::TimedOut;
    r.output = proc->output();
    // A stopped or timed-out program was ended rather than finishing, so its exit code means
    // nothing and -1 is reported.
    r.exitCode = r.stopped || r.timedOut ? -1 : proc->exitCode();
    return r;
}

std::string unpackZip(const fs::path& zip, const fs::path& dest, Shell& shell, Host& host) {
    std::error_code ec;
    const fs::path archive = fs::absolute(zip, ec);
    if (!fs::is_regular_file(archive, ec))
        return fileMessage(zip, "no such archive");
    // create_directories returns false for a folder that already exists, so an existing folder is
    // accepted and only a real failure is refused.
    if (!fs::create_directories(dest, ec) && !fs::is_directory(dest, ec))
        return fileMessage(dest, "cannot be made: " + ec.message());
    // From here on, every refusal or failure removes dest. Only the keep at the end stops that.
    RemoveOnFailure guard{dest};
    const fs::path names = dest / "names.txt", listing = dest / "listing.txt";
    // The names one a line (zipinfo -1), and zipinfo's short listing, whose entry lines (after
    // two lines of header, in the same order) start with the permissions: a link's with "l".
    ScriptRun list = runWords({"sh", "-c", "unzip -Z1 \"$0\" > \"$1\" && unzip -Z \"$0\" > \"$2\"",
                               archive.string(), names.string(), listing.string()},
                              dest / "list.bat", dest, shell, host, kUnzipSeconds);
    if (!list.started || list.exitCode != 0)
        return fileMessage(zip, "cannot be listed with unzip: " +
                                    (list.error.empty() ? lastLines(list.output, 2) : list.error));
    auto linesOf = [](const fs::path& file) {
        std::vector<std::string> out;
        std::istringstream in(readRegularFile(file));
        std::string line;
        while (std::getline(in, line))
            out.push_back(line);
        return out;
    };
    const std::vector<std::string> entries = linesOf(names), long_ = linesOf(listing);
    // The short listing needs two header lines plus one line per name. Fewer lines means the two
    // listings disagree, so the entries cannot be matched.
    if (long_.size() < entries.size() + 2)
        return fileMessage(zip, "cannot be listed whole; it is not unpacked");
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string& name = entries[i];
        const std::string& line = long_[i + 2];
        std::istringstream words(line);
        std::string perms, version, system, bytes;
        // The fourth field of a listing line is the entry's unpacked size.
        words >> perms >> version >> system >> bytes;
        // "?": no type recorded (archives from other systems); checked again once unpacked.
        if (perms.empty() || (perms[0] != '-' && perms[0] != 'd' && perms[0] != '?'))
            return fileMessage(zip, "holds a link or a special file (\"" + name +
                                        "\"); it is not unpacked");
        // A size that is not a number reads as 0 and adds nothing to the total.
        total += static_cast<std::uint64_t>(std::strtoull(bytes.c_str(), nullptr, 10));
        const fs::path p(name);
        bool up = false;
        // Any ".." component marks the entry, wherever it sits, e.g. "a/../../b".
        for (const auto& part : p)
            up = up || part == "..";
        // A backslash or a colon is refused as well, since either could form a drive or separator
        // on another system.
        if (name.empty() || name[0] == '/' || name[0] == '\\' || up ||
            name.find('\\') != std::string::npos || name.find(':') != std::string::npos)
            return fileMessage(zip, "holds an entry outside its folder (\"" + name +
                                        "\"); it is not unpacked");
    }
    const auto space = fs::space(dest, ec);
    // When the free space cannot be read, this check is skipped rather than refusing.
    if (!ec && total > space.available)
        return fileMessage(zip, "unpacks to " + std::to_string(total) + " bytes; " +
                                    dest.parent_path().string() + " has " +
                                    std::to_string(space.available) + " free");
    fs::remove(listing, ec);
    fs::remove(names, ec);
    const fs::path files = dest / "files";
    // -n never overwrites a file that already exists, and -qq keeps the output to errors.
    // Everything goes under dest/files.
    ScriptRun run = runWords({"unzip", "-qq", "-n", archive.string(), "-d", files.string()},
                             dest / "unzip.bat", dest, shell, host, kUnzipSeconds);
    // Checked before the exit code, because a stopped run has exit code -1. A timed-out run falls
    // into the next message.
    if (run.stopped)
        return fileMessage(zip, "unpacking was stopped");
    if (!run.started || run.exitCode != 0)
        return fileMessage(zip, "cannot be unpacked with unzip: " +
                                    (run.error.empty() ? lastLines(run.output, 2) : run.error));
    for (fs::recursive_directory_iterator it(files, ec), end; !ec && it != end; it.increment(ec)) {
        // symlink_status describes a link itself and not its target, so a link that unzip created
        // is caught here.
        const auto st = it->symlink_status(ec);
        if (!fs::is_regular_file(st) && !fs::is_directory(st))
            return fileMessage(zip, "unpacked " + it->path().filename().string() +
                                        ", which is not a plain file; nothing of it is used");
    }
    // An iteration error ends the loop early. Here it is reported instead of being taken as
    // success.
    if (ec)
        return fileMessage(zip, "unpacked files cannot be read: " + ec.message());
    guard.keep = true;
    return {};
}

} // namespace gw
