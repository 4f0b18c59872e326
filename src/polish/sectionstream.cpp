#include "polish/sectionstream.h"

#include "common/error.h"
#include "common/textfile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gw {

namespace {

constexpr std::size_t kBlock = 1 << 20;

// A regular file only. O_NONBLOCK: opening a pipe or a device never waits (and changes
// nothing for a regular file's reads).
int openRead(const std::filesystem::path& path, std::uint64_t& size) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        throw Error(fileMessage(path, "cannot be read: " + std::string(std::strerror(errno))));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw Error(fileMessage(path, "cannot be read: not a regular file"));
    }
    size = static_cast<std::uint64_t>(st.st_size);
    return fd;
}

// Up to n bytes into p; 0 at the end. Throws on a read error.
std::size_t readSome(int fd, char* p, std::size_t n, const std::filesystem::path& path) {
    while (true) {
        const ssize_t got = ::read(fd, p, n);
        if (got >= 0)
            return static_cast<std::size_t>(got);
        if (errno != EINTR)
            throw Error(fileMessage(path, "cannot be read: " + std::string(std::strerror(errno))));
    }
}

} // namespace

SectionStream::SectionStream(const std::filesystem::path& path, std::string_view mark)
    : path_(path), mark_(mark) {
    fd_ = openRead(path, size_);
}

SectionStream::SectionStream(std::string_view text, std::string_view mark)
    : mark_(mark), view_(text), size_(text.size()), eof_(true) {
    total_ = size_;
}

SectionStream::~SectionStream() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool SectionStream::fill() {
    if (eof_)
        return false;
    // What was handed out is dropped first: the buffer holds one section and one block.
    if (pos_ > 0) {
        buf_.erase(0, pos_);
        searched_ -= pos_;
        pos_ = 0;
    }
    const std::size_t old = buf_.size();
    buf_.resize(old + kBlock);
    const std::size_t got = readSome(fd_, buf_.data() + old, kBlock, path_);
    buf_.resize(old + got);
    total_ += got;
    view_ = buf_;
    if (got == 0)
        eof_ = true;
    return got > 0;
}

std::size_t SectionStream::findMark() {
    while (true) {
        const std::size_t from = std::max(pos_, searched_);
        const std::size_t at = view_.find(mark_, from);
        if (at != std::string_view::npos) {
            searched_ = at + mark_.size();
            return at;
        }
        // A mark may begin in the last bytes and end in the next block.
        if (view_.size() >= mark_.size())
            searched_ = std::max(from, view_.size() - mark_.size() + 1);
        if (!fill())
            return std::string_view::npos;
    }
}

bool SectionStream::next(std::string_view& piece) {
    if (done_)
        return false;
    if (fd_ >= 0 && view_.empty() && !eof_)
        fill();
    const std::size_t at = findMark();
    const std::size_t start = pos_;
    if (headDone_)
        ++sections_;
    headDone_ = true;
    if (at == std::string_view::npos) {
        piece = view_.substr(start);
        consumed_ += piece.size();
        pos_ = view_.size();
        done_ = true;
        return true;
    }
    piece = view_.substr(start, at - start);
    pos_ = at + mark_.size();
    consumed_ += pos_ - start;
    return true;
}

KeyCounts countKeys(const std::filesystem::path& path, std::string_view first,
                    std::string_view second) {
    std::uint64_t size = 0;
    const int fd = openRead(path, size);
    KeyCounts counts;
    // The last bytes of the block before stay in front of the next one: a key that ends in a
    // block is seen whole. Both keys end in their one "]".
    const std::size_t keep = std::max(first.size(), second.size());
    std::string buf;
    std::size_t kept = 0;
    try {
        while (true) {
            buf.resize(kept + kBlock);
            const std::size_t got = readSome(fd, buf.data() + kept, kBlock, path);
            if (got == 0)
                break;
            buf.resize(kept + got);
            const std::string_view v(buf);
            for (std::size_t p = v.find(']', kept); p != std::string_view::npos;
                 p = v.find(']', p + 1)) {
                const std::string_view before = v.substr(0, p + 1);
                if (before.ends_with(first))
                    ++counts.first;
                else if (before.ends_with(second))
                    ++counts.second;
            }
            kept = std::min(keep, buf.size());
            buf.erase(0, buf.size() - kept);
        }
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    return counts;
}

} // namespace gw
