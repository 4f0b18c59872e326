#include "common/textfile.h"

#include "common/error.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>
#include <thread>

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

bool append_(std::string_view text, const fs::path& path, Host* host) {
    std::FILE* f = std::fopen(path.c_str(), "ab");
    if (!f) {
        if (host)
            host->message(fileMessage(path, systemError()));
        return false;
    }
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = std::fwrite("\r\n", 1, 2, f) == 2 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (!ok && host)
        host->message(fileMessage(path, systemError()));
    return ok;
}

AppendFile::AppendFile(const fs::path& path) : path_(path) {
    file_ = std::fopen(path.c_str(), "ab");
    if (!file_)
        throw Error(fileMessage(path, systemError()));
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);
}

AppendFile::~AppendFile() {
    if (file_)
        std::fclose(file_);
}

void AppendFile::line(std::string_view text) {
    if (!file_)
        throw Error(fileMessage(path_, "file is not open"));
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() ||
        std::fwrite("\r\n", 1, 2, file_) != 2)
        throw Error(fileMessage(path_, systemError()));
}

void AppendFile::close() {
    if (!file_)
        return;
    std::FILE* f = file_;
    file_ = nullptr;
    if (std::fclose(f) != 0)
        throw Error(fileMessage(path_, systemError()));
}

std::string loadtext(const fs::path& path, Host* host) {
    std::error_code ec;
    if (path.empty() || !fs::is_regular_file(path, ec))
        return {};
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        if (host)
            host->message(fileMessage(path, systemError()));
        return {};
    }
    std::string text;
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

void writeFileAtomic(const fs::path& path, std::string_view bytes) {
    fs::path tmp = path;
    tmp += ".tmp-" + std::to_string(::getpid());
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f)
        throw Error(fileMessage(path, systemError()));
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = ok && std::fflush(f) == 0 && ::fsync(::fileno(f)) == 0;
    std::string err = ok ? std::string() : systemError();
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        err = systemError();
    }
    if (!ok) {
        std::remove(tmp.c_str());
        throw Error(fileMessage(path, err));
    }
    std::error_code ec;
    fs::rename(tmp, path, ec);
    if (ec) {
        std::remove(tmp.c_str());
        throw Error(fileMessage(path, ec.message()));
    }
}

namespace {
double elapsed(Host& host, std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(host.now() - since).count();
}
void nap() {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}
} // namespace

bool waitUntilGone(const fs::path& path, Host& host, double seconds) {
    const auto start = host.now();
    std::error_code ec;
    while (fs::exists(path, ec)) {
        if (elapsed(host, start) > seconds)
            return false;
        host.yield();
        nap();
    }
    return true;
}

bool waitUntilExists(const fs::path& path, Host& host, double seconds, bool honourStop) {
    const auto start = host.now();
    std::error_code ec;
    while (!fs::exists(path, ec)) {
        if (elapsed(host, start) > seconds || (honourStop && host.stopflag()))
            return false;
        host.yield();
        nap();
    }
    return true;
}

void pause(Host& host, double seconds) {
    const auto start = host.now();
    while (elapsed(host, start) < seconds) {
        host.yield();
        nap();
    }
}

} // namespace gw
