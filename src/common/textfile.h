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

namespace gw {

// append_: append text and CR LF to a file, creating it when missing; opened and closed on
// every call. A failure is reported through the host (when given) and false is returned.
bool append_(std::string_view text, const std::filesystem::path& path, Host* host = nullptr);

// An appending writer for long runs: keeps the file open and buffered, writes whole records.
// The bytes are those of append_ called once per record.
class AppendFile {
public:
    AppendFile() = default;
    explicit AppendFile(const std::filesystem::path& path); // throws gw::Error
    ~AppendFile();
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    void line(std::string_view text); // text + CR LF; throws gw::Error on a write failure
    void close();                     // flush and close; throws gw::Error on failure
    bool isOpen() const { return file_ != nullptr; }
    const std::filesystem::path& path() const { return path_; }

private:
    std::FILE* file_ = nullptr;
    std::filesystem::path path_;
};

// loadtext: the whole content of a file, or an empty text when the path is empty or names no
// file. A read failure is reported through the host (when given). Clears no flag by itself.
std::string loadtext(const std::filesystem::path& path, Host* host = nullptr);

// A write failure of an output file (full disk, read-only folder, ...), told apart from a fault
// in the input that was being converted.
class WriteError : public Error {
public:
    using Error::Error;
};

// The one way an output file is replaced. The bytes go into a temporary file created beside the
// target (same folder, short name ".gw-PID-XXXXXX", made with mkstemp: O_CREAT|O_EXCL, so it
// never opens a file or link planted at its name). commit() flushes it, gives it the mode of
// the file it replaces (a new file the usual mode under the umask), syncs it to disk and renames
// it over the target in one step; until then the old target stays whole. A writer that is
// destroyed without commit() (a failure, an interrupt) removes its temporary file. Creating one
// first removes the temporaries that earlier runs, since ended, left in the same folder.
class AtomicFile {
public:
    explicit AtomicFile(const std::filesystem::path& target); // throws WriteError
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
};

// Removes, in `folder`, the temporary files of this program's writers whose process has ended:
// ".gw-PID-XXXXXX", and the older forms ".NAME.part-PID" and "dadodo.dat.tmp-PID". Only regular
// files owned by this user are removed. Returns how many were removed.
int removeStaleTemporaries(const std::filesystem::path& folder);

// True when `name` is one of the temporary names above, with the PID it holds.
bool isOurTemporaryName(std::string_view name, long& pid);

// Write a whole file atomically through AtomicFile. On failure the old file stays whole;
// throws gw::Error (WriteError).
void writeFileAtomic(const std::filesystem::path& path, std::string_view bytes);

// Opens a file for reading only when it is a regular file (never blocks on a FIFO or device;
// a folder is refused) of at most maxBytes. Returns the bytes; throws gw::Error naming the file
// otherwise.
std::string readRegularFile(const std::filesystem::path& path,
                            std::uintmax_t maxBytes = UINTMAX_MAX);

// Wait, yielding to the host, until `path` no longer exists, at most `seconds`.
// Returns false when it still exists at the end.
bool waitUntilGone(const std::filesystem::path& path, Host& host, double seconds = 10.0);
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
