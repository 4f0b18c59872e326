#include "output/imgdir.h"

#include "common/error.h"
#include "common/textfile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gw {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kHeaderSize = 0x200; // the container header; directory entries follow
constexpr std::size_t kEntrySize = 0x200;  // every directory entry, whatever the block size
constexpr std::size_t kMaxEntries = 65536; // far more than any map holds

std::uint32_t le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint16_t le16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::string rtrim(const unsigned char* p, std::size_t n) {
    std::string s(reinterpret_cast<const char*>(p), n);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.pop_back();
    return s;
}

// An open .img file, read by position; closed on every path.
class ImgFile {
public:
    explicit ImgFile(const fs::path& path) {
        // O_NONBLOCK: a FIFO named .img is refused at once instead of waited on.
        fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd_ < 0)
            throw Error(fileMessage(path, "cannot be opened: " + systemError()));
        struct stat st {};
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd_);
            throw Error(fileMessage(path, "is not a regular file"));
        }
        size_ = static_cast<std::uint64_t>(st.st_size);
    }
    ~ImgFile() { ::close(fd_); }
    ImgFile(const ImgFile&) = delete;
    ImgFile& operator=(const ImgFile&) = delete;
    std::uint64_t size() const { return size_; }
    bool read(std::uint64_t at, unsigned char* into, std::size_t n) const {
        while (n > 0) {
            const ssize_t got = ::pread(fd_, into, n, static_cast<off_t>(at));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            into += got;
            at += static_cast<std::uint64_t>(got);
            n -= static_cast<std::size_t>(got);
        }
        return true;
    }

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

} // namespace

std::vector<ImgSubfile> readImgDirectory(const fs::path& path) {
    const ImgFile in(path);
    const std::uint64_t fileSize = in.size();
    unsigned char head[kHeaderSize];
    if (fileSize < kHeaderSize || !in.read(0, head, kHeaderSize))
        throw Error(fileMessage(path, "is too short for a Garmin image"));
    const unsigned char xorByte = head[0];
    for (auto& b : head)
        b ^= xorByte;
    if (std::memcmp(head + 0x10, "DSKIMG", 6) != 0 || std::memcmp(head + 0x41, "GARMIN", 6) != 0)
        throw Error(fileMessage(path, "is not a Garmin image (no DSKIMG/GARMIN signature)"));
    const unsigned e1 = head[0x61], e2 = head[0x62];
    if (e1 + e2 > 24)
        throw Error(fileMessage(path, "has a block size out of range"));
    const std::uint64_t blockSize = std::uint64_t{1} << (e1 + e2);

    std::vector<ImgSubfile> out;
    std::uint64_t dirEnd = fileSize; // narrowed by the directory's own entry
    unsigned char e[kEntrySize];
    bool started = false;
    for (std::size_t i = 0; i < kMaxEntries; ++i) {
        const std::uint64_t pos = kHeaderSize + i * kEntrySize;
        if (pos + kEntrySize > dirEnd)
            break;
        if (!in.read(pos, e, kEntrySize))
            throw Error(
                fileMessage(path, "directory entry " + std::to_string(i + 1) + " cannot be read"));
        for (auto& b : e)
            b ^= xorByte;
        if (e[0] != 1) {
            if (started)
                break; // the first unused entry ends the directory
            continue;  // unused entries may stand before the first one
        }
        started = true;
        const std::string name = rtrim(e + 1, 8);
        const std::string ext = rtrim(e + 9, 3);
        const std::uint32_t size = le32(e + 0x0C);
        const std::uint16_t part = le16(e + 0x10);
        if (name.empty() && ext.empty()) {
            // The directory's own entry: its size covers the header and every entry.
            if (size < pos + kEntrySize || size > fileSize)
                throw Error(fileMessage(path, "directory entry " + std::to_string(i + 1) +
                                                  " gives a directory size that does not fit"));
            dirEnd = size;
            continue;
        }
        if (part != 0)
            continue; // a further part of a large subfile
        const std::uint64_t first = le16(e + 0x20);
        // The subfile's blocks follow each other from its first one: all of them in the file.
        if (size > fileSize || (size > 0 && first * blockSize >= fileSize) ||
            first * blockSize + size > fileSize)
            throw Error(fileMessage(path, "directory entry " + std::to_string(i + 1) + " (" + name +
                                              "." + ext + ") points beyond the end of the file"));
        out.push_back({name, ext, size, first * blockSize});
    }
    if (!started)
        throw Error(fileMessage(path, "holds no directory"));
    return out;
}

std::string imgMapName(const std::vector<ImgSubfile>& subfiles) {
    for (const auto& s : subfiles)
        if (s.extension == "TRE")
            return s.name;
    return {};
}

} // namespace gw
