#pragma once
// Whole-file and appending text file helpers. File contents are bytes; lines end in CR LF.

#include "common/host.h"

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

// Write a whole file atomically: into a temporary file in the same folder, flushed, then
// renamed over the target. On failure the old file stays whole; throws gw::Error.
void writeFileAtomic(const std::filesystem::path& path, std::string_view bytes);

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
