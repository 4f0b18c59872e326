/*
 * Makes, names and removes scratch folders for one run, and sweeps the folders left by ended
 * processes. The constructor first sweeps the parent with removeDeadScratchFolders. That function
 * parses each name with isScratchFolderName, tests the PID with processEnded, then checks type,
 * owner and the age from latestChange before removing the whole tree. The path is kept until
 * remove() deletes the tree and clears it, so the destructor's call does nothing after an earlier
 * remove().
 */
#include "common/scratchfolder.h"

#include "common/textfile.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace gw {

namespace fs = std::filesystem;

namespace {

bool isAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The latest change of the folder or anything below it (links not followed); false when the
// folder cannot be read whole.
bool latestChange(const fs::path& dir, std::time_t& latest) {
    // The folder's own time starts the maximum, and lstat never follows a link at the top or
    // below; any entry that cannot be read makes the answer false, so the folder is kept.
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0)
        return false;
    latest = st.st_mtime;
    std::error_code ec;
    fs::recursive_directory_iterator it(dir, fs::directory_options::none, ec);
    if (ec)
        return false;
    for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec)
            return false;
        if (::lstat(it->path().c_str(), &st) != 0)
            return false;
        latest = std::max(latest, st.st_mtime);
    }
    return !ec;
}

} // namespace

bool isScratchFolderName(std::string_view name, std::string_view prefix, long& pid) {
    if (name.substr(0, prefix.size()) != prefix)
        return false;
    const std::string_view rest = name.substr(prefix.size());
    const std::size_t dash = rest.find('-');
    // With prefix "tmp", the name "tmp123-a1B2c3" leaves rest "123-a1B2c3", dash 3 and size 10 = 3
    // + 7, so pid is 123; a dash at 0 or after more than ten digits is refused.
    if (dash == 0 || dash == std::string_view::npos || dash > 10 || rest.size() != dash + 7)
        return false;
    long value = 0;
    for (std::size_t i = 0; i < dash; ++i) {
        if (rest[i] < '0' || rest[i] > '9')
            return false;
        value = value * 10 + (rest[i] - '0');
    }
    for (std::size_t i = dash + 1; i < rest.size(); ++i)
        if (!isAlnum(rest[i]))
            return false;
    pid = value;
    return true;
}

int removeDeadScratchFolders(const fs::path& parent, std::string_view prefix) {
    int removed = 0;
    std::error_code ec;
    const fs::path dir = parent.empty() ? fs::path(".") : parent;
    fs::directory_iterator it(dir, ec);
    if (ec)
        return 0;
    const uid_t me = ::geteuid();
    const std::time_t now = std::time(nullptr);
    const auto age = std::chrono::duration_cast<std::chrono::seconds>(kScratchSweepAge).count();
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        const fs::path path = it->path();
        long pid = 0;
        // The name and the ended process are checked first, so a live run's folder is never
        // statted or walked.
        if (!isScratchFolderName(path.filename().string(), prefix, pid) || !processEnded(pid))
            continue;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != me)
            continue;
        std::time_t latest = 0;
        // A walk that fails counts as a recent change and keeps the folder.
        if (!latestChange(path, latest) || now - latest < age)
            continue;
        std::error_code rc;
        if (fs::remove_all(path, rc) > 0 && !rc)
            ++removed;
    }
    return removed;
}

ScratchFolder::ScratchFolder(const fs::path& parent, std::string_view prefix) {
    const fs::path dir = parent.empty() ? fs::path(".") : parent;
    removeDeadScratchFolders(dir, prefix);
    std::string name =
        (dir / (std::string(prefix) + std::to_string(::getpid()) + "-XXXXXX")).string();
    // mkdtemp replaces the six X characters in place in name, which is why the string is built
    // before the call and read after it.
    if (!::mkdtemp(name.data()))
        throw WriteError(fileMessage(dir, "no scratch folder can be made here: " + systemError()));
    path_ = name;
}

ScratchFolder::~ScratchFolder() {
    remove();
}

void ScratchFolder::remove() {
    if (path_.empty())
        return;
    std::error_code ec;
    fs::remove_all(path_, ec);
    path_.clear();
}

} // namespace gw
