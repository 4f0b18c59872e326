/*
 * Reads a whole regular file into one anonymous memory mapping. BigBuffer owns a mapping of at
 * least the bytes asked for, page-rounded, or aligned to a 2 MiB huge page when it spans one, and
 * unmaps it when destroyed; moving hands the mapping over and leaves the source empty.
 * WholeText::read opens the file, takes its length from fstat, makes a BigBuffer of that length
 * and reads into it until the length is reached or the file ends. FileHandle closes the descriptor
 * on every way out, while an explicit close lets the read report a failing close. On a read or
 * close failure the bytes read so far can go to the caller through `partial` before the Error is
 * thrown.
 */
#include "common/bigbuffer.h"

#include "common/error.h"
#include "common/textfile.h"

#include <cerrno>
#include <cstdint>
#include <new>
#include <utility>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gw {

namespace {

// Two mebibytes, the huge-page size that big buffers are aligned to.
constexpr std::size_t kHugePage = std::size_t(2) << 20;

// Rounds n up to a multiple of `to`: roundUp(5000, 4096) gives 8192, and an exact multiple stays
// as it is.
std::size_t roundUp(std::size_t n, std::size_t to) {
    return (n + to - 1) / to * to;
}

// An anonymous mapping of at least `bytes`, aligned to a huge page when it spans one.
char* mapBuffer(std::size_t bytes, std::size_t& mapped) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // Below one huge page, a plain page-rounded mapping is used and no alignment is attempted.
    if (bytes < kHugePage) {
        mapped = roundUp(bytes, page);
        void* p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return p == MAP_FAILED ? nullptr : static_cast<char*>(p);
    }
    // Map a huge page more than needed and trim both ends to an aligned region.
    const std::size_t want = roundUp(bytes, kHugePage);
    // One huge page more than needed guarantees that an aligned start with `want` bytes after it
    // lies inside the mapping.
    void* p =
        mmap(nullptr, want + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    auto* raw = static_cast<char*>(p);
    const auto addr = reinterpret_cast<std::uintptr_t>(raw);
    // Example: want is 4 MiB and raw lies 4 KiB past a 2 MiB boundary; start is then 2 MiB minus 4
    // KiB further on, that head is unmapped, and the 4 KiB left after start + want is unmapped as
    // the tail.
    char* start = raw + (roundUp(addr, kHugePage) - addr);
    // When raw is already aligned nothing is cut from the head and the whole spare huge page goes
    // at the tail.
    if (start > raw)
        munmap(raw, static_cast<std::size_t>(start - raw));
    char* end = raw + want + kHugePage;
    if (end > start + want)
        munmap(start + want, static_cast<std::size_t>(end - (start + want)));
#ifdef MADV_HUGEPAGE
    madvise(start, want, MADV_HUGEPAGE); // a hint: plain pages work as well, only slower
#endif
    // The aligned length is what the destructor and move assignment later pass to munmap.
    mapped = want;
    return start;
}

// Owns one descriptor and closes it when destroyed, so every throw in read releases it; copying is
// disabled so it is never closed twice.
class FileHandle {
public:
    explicit FileHandle(int fd) : fd_(fd) {}
    ~FileHandle() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int get() const { return fd_; }
    // Closes now, reporting a failure.
    bool close() {
        // The descriptor is cleared first, so the destructor does not close it again even when
        // this close fails.
        int fd = std::exchange(fd_, -1);
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

} // namespace

BigBuffer::BigBuffer(std::size_t bytes) {
    // A zero-byte buffer maps nothing and holds a null pointer, which is how an empty file is
    // read.
    if (bytes == 0)
        return;
    data_ = mapBuffer(bytes, mapped_);
    // A failed mapping is reported as std::bad_alloc, which read turns into a file message.
    if (!data_)
        throw std::bad_alloc();
    // capacity_ is the size asked for; mapped_ is the rounded length actually mapped.
    capacity_ = bytes;
}

BigBuffer::~BigBuffer() {
    if (data_)
        munmap(data_, mapped_);
}

// The source is left empty, so its destructor unmaps nothing.
BigBuffer::BigBuffer(BigBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), capacity_(std::exchange(other.capacity_, 0)),
      mapped_(std::exchange(other.mapped_, 0)) {}

BigBuffer& BigBuffer::operator=(BigBuffer&& other) noexcept {
    // Self-assignment is skipped, since unmapping first would free the mapping being kept.
    if (this != &other) {
        if (data_)
            munmap(data_, mapped_);
        data_ = std::exchange(other.data_, nullptr);
        capacity_ = std::exchange(other.capacity_, 0);
        mapped_ = std::exchange(other.mapped_, 0);
    }
    return *this;
}

WholeText WholeText::read(const std::filesystem::path& path, WholeText* partial) {
    // O_NONBLOCK keeps the open of a pipe with no writer from waiting, so the fstat check below
    // can reject it.
    FileHandle fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0)
        throw Error(fileMessage(path, systemError()));
    struct stat st {};
    if (fstat(fd.get(), &st) != 0)
        throw Error(fileMessage(path, systemError()));
    if (!S_ISREG(st.st_mode)) // a folder, a pipe or a device: nothing to read whole
        throw Error(fileMessage(path, "not a file"));

    WholeText text;
    // The file's length when opened sets the buffer's size and the most that is read.
    const auto length = static_cast<std::size_t>(st.st_size);
    try {
        text.buf_ = BigBuffer(length);
    } catch (const std::bad_alloc&) {
        throw Error(fileMessage(path, "not enough memory to read the file"));
    }
    // Its length when opened; a file that grows meanwhile is read to that length.
    while (text.size_ < length) {
        ssize_t got = ::read(fd.get(), text.buf_.data() + text.size_, length - text.size_);
        // A read interrupted by a signal is simply repeated.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // The message is made first, while errno still holds the read's failure.
            Error e(fileMessage(path, systemError()));
            // The caller may take the bytes read so far instead of losing them with the throw.
            if (partial)
                *partial = std::move(text);
            throw e;
        }
        if (got == 0)
            break; // the file shrank
        text.size_ += static_cast<std::size_t>(got);
    }
    // A failing close is also an error, with the whole read text offered through partial.
    if (!fd.close()) {
        Error e(fileMessage(path, systemError()));
        if (partial)
            *partial = std::move(text);
        throw e;
    }
    return text;
}

} // namespace gw
