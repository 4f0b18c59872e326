#pragma once
// Buffers for texts of many megabytes that are read once and then searched: the memory is taken
// straight from the system, in huge pages where the system offers them, so that neither filling
// nor searching it pays a page fault or an address-translation miss every four kilobytes. Pages
// that are never written take no memory.

#include <cstddef>
#include <filesystem>
#include <string_view>
#include <utility>

namespace gw {

// Raw memory of a fixed capacity, zero-filled by the system as it is first touched.
class BigBuffer {
public:
    BigBuffer() = default;
    explicit BigBuffer(std::size_t bytes); // throws std::bad_alloc
    ~BigBuffer();
    BigBuffer(BigBuffer&& other) noexcept;
    BigBuffer& operator=(BigBuffer&& other) noexcept;
    BigBuffer(const BigBuffer&) = delete;
    BigBuffer& operator=(const BigBuffer&) = delete;

    char* data() const { return data_; }
    std::size_t capacity() const { return capacity_; }

private:
    char* data_ = nullptr;
    std::size_t capacity_ = 0; // bytes usable at data_
    std::size_t mapped_ = 0;   // bytes mapped at data_
};

// A whole file in one buffer.
class WholeText {
public:
    WholeText() = default;
    WholeText(WholeText&& other) noexcept
        : buf_(std::move(other.buf_)), size_(std::exchange(other.size_, 0)) {}
    WholeText& operator=(WholeText&& other) noexcept {
        buf_ = std::move(other.buf_);
        size_ = std::exchange(other.size_, 0);
        return *this;
    }

    // Reads the whole file as it is when opened. Throws gw::Error naming the file when it
    // cannot be opened or read; `partial` then holds what was read before the failure.
    static WholeText read(const std::filesystem::path& path, WholeText* partial = nullptr);

    std::string_view view() const { return {buf_.data(), size_}; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

private:
    BigBuffer buf_;
    std::size_t size_ = 0;
};

// A list of offsets that grows up to a capacity fixed in advance.
class OffsetList {
public:
    OffsetList() = default;
    explicit OffsetList(std::size_t capacity) : buf_(capacity * sizeof(std::size_t)) {}
    OffsetList(OffsetList&& other) noexcept
        : buf_(std::move(other.buf_)), size_(std::exchange(other.size_, 0)) {}
    OffsetList& operator=(OffsetList&& other) noexcept {
        buf_ = std::move(other.buf_);
        size_ = std::exchange(other.size_, 0);
        return *this;
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::size_t operator[](std::size_t i) const { return items()[i]; }
    // False, and nothing added, when the list is full.
    bool push(std::size_t v) {
        if (size_ >= buf_.capacity() / sizeof(std::size_t))
            return false;
        items()[size_++] = v;
        return true;
    }

private:
    std::size_t* items() const { return reinterpret_cast<std::size_t*>(buf_.data()); }
    BigBuffer buf_;
    std::size_t size_ = 0;
};

} // namespace gw
