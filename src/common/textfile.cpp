/*
 * Does the low-level file work shared by readers and writers: whole-file reads, the atomic
 * replacement of output files, and sweeping the temporaries left by ended writers. AtomicFile's
 * constructor sweeps the target's folder with removeStaleTemporaries, then creates and locks a
 * temporary file. write and line append to it, and commit flushes, sets the mode, syncs, closes
 * and renames it while SignalsHeld is in force. Each failure goes through fail, which discards the
 * temporary before throwing, so the target changes only at the final rename. The sweep depends on
 * the same name form and lock that the constructor sets up.
 */
#include "common/textfile.h"

#include "common/error.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gw {

namespace fs = std::filesystem;

std::string systemError() {
    return std::strerror(errno);
}

std::string fileMessage(const fs::path& path, std::string_view what) {
    std::string out = path.string();
    out += ": ";
    out += what;
    return out;
}

std::string loadText(const fs::path& path, Host* host) {
    std::error_code ec;
    // A missing, empty or non-regular path gives empty text with no message; only an open or read
    // failure is reported.
    if (path.empty() || !fs::is_regular_file(path, ec))
        return {};
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        if (host)
            host->message(fileMessage(path, systemError()));
        return {};
    }
    std::string text;
    // The size only sets the reservation, and the loop reads to end of file whatever the size is.
    auto size = fs::file_size(path, ec);
    if (!ec)
        text.reserve(static_cast<std::size_t>(size));
    char buf[1 << 16];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    if (std::ferror(f) && host)
        host->message(fileMessage(path, systemError()));
    std::fclose(f);
    return text;
}

namespace {

constexpr std::string_view kTempPrefix = ".gw-";

bool allDigits(std::string_view t) {
    if (t.empty() || t.size() > 10)
        return false;
    for (char c : t)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool alnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

long digitsValue(std::string_view t) {
    long v = 0;
    for (char c : t)
        v = v * 10 + (c - '0');
    return v;
}

// Removes `path` when it is still the temporary `found` names (a regular file of this user, last
// changed long enough ago) and no live writer holds its lock. The file is opened without
// following a link and without waiting; its lock is held while it is unlinked.
bool removeIfStale(const fs::path& path, const struct stat& found) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool gone = false;
    // The open descriptor must be the very file lstat saw (same device and inode) and a regular
    // file. A non-blocking lock that fails with EWOULDBLOCK means a live writer holds it, so the
    // file is kept; a lock that is taken, or that fails for another reason, lets the file be
    // unlinked.
    if (::fstat(fd, &st) == 0 && st.st_dev == found.st_dev && st.st_ino == found.st_ino &&
        S_ISREG(st.st_mode) && (::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK))
        gone = ::unlink(path.c_str()) == 0;
    ::close(fd);
    return gone;
}

mode_t currentUmask() {
    // The umask can only be read by setting it, so it is set to 0 and put straight back.
    const mode_t m = ::umask(0);
    ::umask(m);
    return m;
}

void syncFolder(const fs::path& folder) {
    // An fsync of the folder makes a rename inside it durable; an empty path stands for the
    // current folder.
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

long pidMax() {
    long max = 4194304;
    if (std::FILE* f = std::fopen("/proc/sys/kernel/pid_max", "rb")) {
        long v = 0;
        if (std::fscanf(f, "%ld", &v) == 1 && v > 0)
            max = v;
        std::fclose(f);
    }
    return max;
}

bool processEnded(long pid) {
    // kill with signal 0 sends nothing, and only ESRCH counts as ended, so EPERM (a process of
    // another user) keeps the pid alive. errno is read only after kill has failed.
    return pid > 0 && pid <= pidMax() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

bool isOurTemporaryName(std::string_view name, long& pid) {
    // .gw-PID-XXXXXX: nothing else is ours, whatever it is called.
    if (name.substr(0, kTempPrefix.size()) != kTempPrefix)
        return false;
    const std::string_view rest = name.substr(kTempPrefix.size());
    const std::size_t dash = rest.find('-');
    // For example, ".gw-4821-a1B2c3" gives rest "4821-a1B2c3" with dash 4 and six characters after
    // it; a leading zero, or more than ten digits, is refused.
    if (dash == std::string_view::npos || rest.size() - dash - 1 != 6 ||
        !allDigits(rest.substr(0, dash)) || rest[0] == '0')
        return false;
    for (char c : rest.substr(dash + 1))
        if (!alnum(c))
            return false;
    // allDigits has limited the run to at most ten decimal digits, which digitsValue turns into
    // the PID.
    const long value = digitsValue(rest.substr(0, dash));
    if (value < 1 || value > pidMax())
        return false;
    pid = value;
    return true;
}

int removeStaleTemporaries(const fs::path& folder) {
    int removed = 0;
    std::error_code ec;
    const fs::path dir = folder.empty() ? fs::path(".") : folder;
    fs::directory_iterator it(dir, ec);
    if (ec)
        return 0;
    const uid_t me = ::geteuid();
    const std::time_t now = std::time(nullptr);
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        const std::string name = it->path().filename().string();
        long pid = 0;
        if (!isOurTemporaryName(name, pid) || !processEnded(pid))
            continue;
        // Young files stay: a writer whose number means nothing here (another PID namespace)
        // may still be at work on it.
        struct stat st {};
        // With now at 10000, a file changed at 9500 is above 9400 and is kept, while one changed
        // at 9400 may go.
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != me ||
            st.st_mtime > now - kStaleTemporarySeconds)
            continue;
        if (removeIfStale(it->path(), st))
            ++removed;
    }
    return removed;
}

SignalsHeld::SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&held, sig);
    ::pthread_sigmask(SIG_BLOCK, &held, &saved_);
}

SignalsHeld::~SignalsHeld() {
    ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

AtomicFile::AtomicFile(const fs::path& target, Sync sync) : target_(target), sync_(sync) {
    fs::path folder = target.parent_path();
    removeStaleTemporaries(folder);
    std::string name = (folder.empty() ? std::string() : folder.string() + "/") +
                       std::string(kTempPrefix) + std::to_string(::getpid()) + "-XXXXXX";
    // The temporary's name carries this process's PID, which the sweep later tests with
    // processEnded.
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        throw WriteError(fileMessage(target, "cannot be written: " + systemError()));
    temp_ = name;
    // Held until the file is closed: a sweep never takes the temporary file of a live writer.
    ::flock(fd, LOCK_EX | LOCK_NB);
    file_ = ::fdopen(fd, "wb");
    if (!file_) {
        const std::string why = systemError();
        ::close(fd);
        ::unlink(temp_.c_str());
        temp_.clear();
        throw WriteError(fileMessage(target, "cannot be written: " + why));
    }
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);
}

AtomicFile::~AtomicFile() {
    discard();
}

void AtomicFile::discard() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

// The temporary is removed before the throw, so a failed write or commit leaves no file behind,
// and later calls find no open stream.
void AtomicFile::fail(const std::string& why) {
    discard();
    throw WriteError(fileMessage(target_, why));
}

void AtomicFile::write(std::string_view bytes) {
    if (!file_)
        throw WriteError(fileMessage(target_, "file is not open"));
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
        fail(systemError());
}

void AtomicFile::line(std::string_view text) {
    write(text);
    write("\r\n");
}

void AtomicFile::commit() {
    if (!file_)
        throw WriteError(fileMessage(target_, "file is not open"));
    // An interrupt neither cuts a system call short nor ends the process between the sync and
    // the rename; it is delivered once the target is replaced (or the failure reported).
    const SignalsHeld held;
    // The mode of the file replaced (followed when the target is a link), else the usual one.
    mode_t mode = 0666 & ~currentUmask();
    // With umask 022 a new target gets 0644, while an existing regular file passes on all its
    // permission bits (07777), including setuid, setgid and sticky.
    struct stat st {};
    if (::stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        mode = st.st_mode & 07777;
    if (std::fflush(file_) != 0)
        fail(systemError());
    const int fd = ::fileno(file_);
    // mkostemp made the file 0600, so fchmod sets the final mode before the rename makes the file
    // visible.
    if (::fchmod(fd, mode) != 0 || (sync_ == Sync::ToDisk && ::fsync(fd) != 0))
        fail(systemError());
    std::FILE* f = file_;
    // file_ is cleared before fclose, so a failing fclose that goes through fail and discard does
    // not close the stream twice.
    file_ = nullptr;
    if (std::fclose(f) != 0)
        fail(systemError());
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        // errno is saved first because fail runs discard, whose unlink can change it; EISDIR means
        // the target is a folder.
        const int err = errno;
        fail(err == EISDIR ? std::string("this is a folder, not a file")
                           : "cannot be replaced: " + std::string(std::strerror(err)));
    }
    // After the rename the temporary name no longer exists, and clearing it keeps discard from
    // unlinking anything later.
    temp_.clear();
    if (sync_ == Sync::ToDisk)
        syncFolder(target_.parent_path());
}

void writeFileAtomic(const fs::path& path, std::string_view bytes) {
    AtomicFile f(path);
    f.write(bytes);
    f.commit();
}

std::string readRegularFile(const fs::path& path, std::uintmax_t maxBytes) {
    // O_NONBLOCK: opening a FIFO does not wait for a writer; the type is checked on the open file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        throw Error(fileMessage(path, "cannot be opened: " + systemError()));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool folder = S_ISDIR(st.st_mode);
        ::close(fd);
        throw Error(fileMessage(path, folder ? "this is a folder, not a file"
                                             : "this is not a regular file"));
    }
    const auto tooLarge = [&] {
        ::close(fd);
        return Error(
            fileMessage(path, "is too large (more than " + std::to_string(maxBytes) + " bytes)"));
    };
    // Checking the size first refuses a large file without reading it; tooLarge closes the
    // descriptor and returns the error to throw.
    if (static_cast<std::uintmax_t>(st.st_size) > maxBytes)
        throw tooLarge();
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::string text;
    text.reserve(static_cast<std::size_t>(st.st_size));
    char buf[1 << 16];
    while (true) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            text.append(buf, static_cast<std::size_t>(n));
            if (text.size() > maxBytes) // grew while it was read
                throw tooLarge();
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            const std::string why = systemError();
            ::close(fd);
            throw Error(fileMessage(path, "cannot be read: " + why));
        }
    }
    ::close(fd);
    return text;
}

namespace {
double elapsed(Host& host, std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(host.now() - since).count();
}
void nap() {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}
} // namespace

bool waitUntilExists(const fs::path& path, Host& host, double seconds, bool honourStop) {
    const auto start = host.now();
    std::error_code ec;
    // Existence is tested before the clock, so a path that is already there returns true even with
    // zero seconds; an error from exists counts as absent.
    while (!fs::exists(path, ec)) {
        if (elapsed(host, start) > seconds || (honourStop && host.stopRequested()))
            return false;
        host.yield();
        nap();
    }
    return true;
}

void pause(Host& host, double seconds) {
    const auto start = host.now();
    // Zero or negative seconds return at once; otherwise each turn yields to the host and sleeps 5
    // ms.
    while (elapsed(host, start) < seconds) {
        host.yield();
        nap();
    }
}

} // namespace gw
