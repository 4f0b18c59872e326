#pragma once
// Whole-file and appending text file helpers. File contents are bytes; lines end in CR LF.

#include "common/error.h"
#include "common/host.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <signal.h>

namespace gw {

// loadText: the whole content of a file, or an empty text when the path is empty or names no
// file. A read failure is reported through the host (when given). Clears no flag by itself.
std::string loadText(const std::filesystem::path& path, Host* host = nullptr);

// A write failure of an output file (full disk, read-only folder, ...), told apart from a fault
// in the input that was being converted.
class WriteError : public Error {
public:
    using Error::Error;
};

// The one way an output file is replaced. The bytes go into a temporary file created beside the
// target (same folder, short name ".gw-PID-XXXXXX", made with mkstemp: O_CREAT|O_EXCL, so it
// never opens a file or link planted at its name), locked (flock) while it is open so that no
// sweep takes it from a live writer. commit() flushes it, gives it the mode of the file it
// replaces (a new file the usual mode under the umask), syncs it to disk and renames it over the
// target in one step, with SIGINT, SIGTERM and SIGHUP held meanwhile; until then the old target
// stays whole. A writer that is destroyed without commit() (a failure, an interrupt) removes its
// temporary file. Creating one first removes the stale temporaries of the same folder
// (removeStaleTemporaries). Sync::Skipped leaves out the syncs (file and folder) for a scratch
// copy that is thrown away after use: the rename still replaces the target whole, but a crash
// may leave it short.
class AtomicFile {
public:
    enum class Sync { ToDisk, Skipped };
    explicit AtomicFile(const std::filesystem::path& target,
                        Sync sync = Sync::ToDisk); // throws WriteError
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    void write(std::string_view bytes); // throws WriteError
    void line(std::string_view text);   // text + CR LF; throws WriteError
    void commit();                      // throws WriteError; the temporary file is then gone
    void discard();                     // the temporary file removed, the target untouched
    bool isOpen() const { return file_ != nullptr; }
    const std::filesystem::path& target() const { return target_; }
    const std::filesystem::path& tempPath() const { return temp_; }

private:
    [[noreturn]] void fail(const std::string& why);
    std::FILE* file_ = nullptr;
    std::filesystem::path target_;
    std::filesystem::path temp_;
    Sync sync_ = Sync::ToDisk;
};

// How old a temporary file must be (its last change) before a sweep may take it.
inline constexpr int kStaleTemporarySeconds = 10 * 60;

// Removes, in `folder`, the temporary files that writers of this program left behind: only names
// of the form ".gw-PID-XXXXXX" (isOurTemporaryName), only regular files of this user, only when
// the process PID is not running here, the file was last changed kStaleTemporarySeconds ago or
// earlier, and no writer holds its lock (a writer in another PID namespace, whose number means
// nothing here). Other files, whatever their names, are never touched. Returns how many were
// removed.
int removeStaleTemporaries(const std::filesystem::path& folder);

// The largest process number of this system (/proc/sys/kernel/pid_max; Linux's largest when it
// cannot be read).
long pidMax();
// True when no process `pid` runs here: a pid of 1 to pidMax() that kill(pid, 0) finds gone.
bool processEnded(long pid);

// True when `name` is an AtomicFile temporary name, ".gw-PID-XXXXXX" (six letters or digits),
// with a PID from 1 to the system's largest (/proc/sys/kernel/pid_max); pid gets it.
bool isOurTemporaryName(std::string_view name, long& pid);

// Holds SIGINT, SIGTERM and SIGHUP for the calling thread while it lives (they are delivered when
// it ends): a step that must happen whole, and the decision taken just before it, are not cut
// between by an interrupt.
class SignalsHeld {
public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t saved_; // the thread's previous signal mask
};

// Write a whole file atomically through AtomicFile. On failure the old file stays whole;
// throws gw::Error (WriteError).
void writeFileAtomic(const std::filesystem::path& path, std::string_view bytes);

// Opens a file for reading only when it is a regular file (never blocks on a FIFO or device;
// a folder is refused) of at most maxBytes. Returns the bytes; throws gw::Error naming the file
// otherwise.
std::string readRegularFile(const std::filesystem::path& path,
                            std::uintmax_t maxBytes = UINTMAX_MAX);

// Wait, yielding, until `path` exists, `stop` is requested (when honourStop) or the time is up.
bool waitUntilExists(const std::filesystem::path& path, Host& host, double seconds = 10.0,
                     bool honourStop = true);
// Wait `seconds`, yielding.
void pause(Host& host, double seconds);

// Text of the last system error, for messages ("No such file or directory").
std::string systemError();

// "path: what" for messages naming a file.
std::string fileMessage(const std::filesystem::path& path, std::string_view what);

} // namespace gw
