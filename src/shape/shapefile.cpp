/*
 * Reads a shapefile main file in order through one growing byte buffer. readHeader must come
 * first, then readPoint or readPoly once per record. Each of those gets the record's bytes from
 * nextRecord, which relies on fill to hold the needed bytes between pos_ and end_. filePos_ and
 * filePosition_ both track the file offset of the read position and always advance together.
 * fileSize_, taken when the file is opened, bounds each record's length before any read is
 * attempted, and fail turns any fault into an Error naming the one-based record.
 */
#include "shape/shapefile.h"

#include "common/error.h"
#include "common/textfile.h"

#include <cstring>
#include <system_error>

namespace gw {

namespace {

// 4 << 20 is 4,194,304 bytes, which is also the smallest size fill gives the buffer.
constexpr std::size_t kBlock = 4u << 20; // bytes read from the file at a time

// Builds the value least significant byte first, so the result does not depend on the host's byte
// order. For example, bytes E8 03 00 00 give 1000. The memcpy turns the unsigned bits into a
// signed value without an out-of-range conversion.
std::int32_t le32(const unsigned char* p) {
    std::uint32_t v = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                      (static_cast<std::uint32_t>(p[2]) << 16) |
                      (static_cast<std::uint32_t>(p[3]) << 24);
    std::int32_t out;
    std::memcpy(&out, &v, 4);
    return out;
}

// The loop starts at p[7], so p[0] ends up in the lowest byte. The 64 bits are then copied
// unchanged into the double.
double le64f(const unsigned char* p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    double out;
    std::memcpy(&out, &v, 8);
    return out;
}

} // namespace

// For example, 0x11223344 becomes 0x44332211. The memcpy calls keep the shifts on unsigned bits,
// so a set sign bit is never shifted.
std::int32_t swapBytes(std::int32_t value) {
    std::uint32_t v;
    std::memcpy(&v, &value, 4);
    v = (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
    std::int32_t out;
    std::memcpy(&out, &v, 4);
    return out;
}

// The caller must supply 100 readable bytes. Bytes 4 to 23 are not decoded.
ShpHeader decodeShpHeader(const unsigned char* b) {
    ShpHeader h;
    // Big-endian fields are read as little-endian integers and turned round by swapBytes.
    h.fileCode = swapBytes(le32(b));
    // The value counts 16-bit words, and more() doubles it before comparing it with filePosition_.
    h.fileLength = swapBytes(le32(b + 24));
    h.version = le32(b + 28);
    h.shapeType = le32(b + 32);
    h.box.xmin = le64f(b + 36);
    h.box.ymin = le64f(b + 44);
    h.box.xmax = le64f(b + 52);
    h.box.ymax = le64f(b + 60);
    h.zmin = le64f(b + 68);
    h.zmax = le64f(b + 76);
    h.mmin = le64f(b + 84);
    h.mmax = le64f(b + 92);
    return h;
}

// The size is read once here. A throwing constructor runs no destructor, so the failure path must
// close file_ itself.
ShpReader::ShpReader(const std::filesystem::path& path) : path_(path) {
    file_ = std::fopen(path.c_str(), "rb");
    if (!file_)
        throw Error(fileMessage(path, systemError()));
    std::error_code ec;
    fileSize_ = std::filesystem::file_size(path, ec);
    if (ec) {
        std::fclose(file_);
        file_ = nullptr;
        throw Error(fileMessage(path, ec.message()));
    }
}

ShpReader::~ShpReader() {
    close();
}

// Resetting file_ makes a second call do nothing. After close, fill can serve only bytes already
// in the buffer.
void ShpReader::close() {
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
}

// k counts from 0, so the first record is named "record 1".
void ShpReader::fail(long long k, std::string_view what) const {
    std::string m = "record " + std::to_string(k + 1) + ": ";
    m += what;
    throw Error(fileMessage(path_, m));
}

// When the read position is 3 bytes from the buffer's end and 8 are asked for, those 3 bytes move
// to the front, end_ becomes 3, and reading resumes after them. On false, the bytes read so far
// stay counted in end_.
bool ShpReader::fill(std::size_t n) {
    if (end_ - pos_ >= n)
        return true;
    if (!file_)
        return false;
    // Move what is left to the front, grow for a record larger than a block, then read on.
    if (pos_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
        end_ -= pos_;
        pos_ = 0;
    }
    // Content of, say, 6 MiB grows the buffer to 6 MiB so that one record always lies in one
    // contiguous run. The buffer never shrinks.
    const std::size_t want = n > kBlock ? n : kBlock;
    if (buffer_.size() < want)
        buffer_.resize(want);
    // fread may return fewer bytes than asked, so the loop repeats. Each read tries to fill the
    // whole free space, not just n bytes.
    while (end_ < n) {
        const std::size_t got = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
        if (got == 0)
            return false;
        end_ += got;
    }
    return true;
}

// Sets both offsets to 100 outright, as if nothing came before the header.
const ShpHeader& ShpReader::readHeader() {
    if (!fill(100)) {
        throw Error(fileMessage(path_, "the header is cut short (" + std::to_string(end_) +
                                           " of 100 bytes)"));
    }
    header_ = decodeShpHeader(buffer_.data() + pos_);
    pos_ += 100;
    filePos_ = 100;
    filePosition_ = 100;
    return header_;
}

// The record header holds a record number at byte 0, which is not read, and a big-endian length in
// 16-bit words at byte 4. For example, 10 words means 20 content bytes. The returned pointer
// points into buffer_ and is invalid after the next fill, which may move or reallocate the buffer.
const unsigned char* ShpReader::nextRecord(long long k, std::size_t& contentBytes) {
    if (!fill(8))
        fail(k, "the record header is cut short at byte " + std::to_string(filePos_) +
                    " (the file ends at " + std::to_string(fileSize_) + ")");
    const std::int32_t words = swapBytes(le32(buffer_.data() + pos_ + 4));
    pos_ += 8;
    filePos_ += 8;
    filePosition_ += 8;
    if (words < 0)
        fail(k, "negative content length (" + std::to_string(words) + ")");
    const std::uint64_t bytes = 2 * static_cast<std::uint64_t>(words);
    // If the file is shorter than filePos_, left is 0 instead of wrapping around as an unsigned
    // value.
    const std::uint64_t left = filePos_ < fileSize_ ? fileSize_ - filePos_ : 0;
    // Checking against the file size first stops a huge length from growing the buffer before the
    // fault is reported.
    if (bytes > left || !fill(static_cast<std::size_t>(bytes)))
        fail(k, "the content (" + std::to_string(bytes) + " bytes) runs past the end of the file");
    contentBytes = static_cast<std::size_t>(bytes);
    const unsigned char* p = buffer_.data() + pos_;
    pos_ += contentBytes;
    filePos_ += contentBytes;
    filePosition_ += static_cast<std::int64_t>(bytes);
    return p;
}

// Content starts with a four-byte shape type, where 0 means a null shape. A point needs those 4
// bytes plus two 8-byte coordinates, 20 bytes in all.
bool ShpReader::readPoint(long long k, XY& point) {
    std::size_t n = 0;
    const unsigned char* p = nextRecord(k, n);
    if (n >= 4 && le32(p) == 0)
        return false; // null shape
    if (n < 20)
        fail(k, "a point needs 20 bytes, the record holds " + std::to_string(n));
    point.x = le64f(p + 4);
    point.y = le64f(p + 12);
    return true;
}

// The layout is type (4 bytes), bounding box (32 bytes, skipped), NumParts at 36, NumPoints at 40,
// then one int32 start per part, then 16 bytes per point. For example, 2 parts and 10 points need
// 44 + 8 + 160 = 212 bytes. The 64-bit arithmetic keeps counts near the int32 limit from
// overflowing.
bool ShpReader::readPoly(long long k, std::vector<std::int32_t>& parts, std::vector<XY>& points) {
    std::size_t n = 0;
    const unsigned char* p = nextRecord(k, n);
    if (n >= 4 && le32(p) == 0)
        return false; // null shape
    if (n < 44)
        fail(k, "the fixed part needs 44 bytes, the record holds " + std::to_string(n));
    const std::int32_t numParts = le32(p + 36);
    const std::int32_t numPoints = le32(p + 40);
    if (numParts < 0)
        fail(k, "negative number of parts (" + std::to_string(numParts) + ")");
    if (numPoints < 0)
        fail(k, "negative number of points (" + std::to_string(numPoints) + ")");
    const std::uint64_t need =
        44 + 4 * static_cast<std::uint64_t>(numParts) + 16 * static_cast<std::uint64_t>(numPoints);
    if (need > n)
        fail(k, std::to_string(numParts) + " parts and " + std::to_string(numPoints) +
                    " points need " + std::to_string(need) + " bytes, the record holds " +
                    std::to_string(n));
    parts.resize(static_cast<std::size_t>(numParts) + 1);
    const unsigned char* q = p + 44;
    for (std::int32_t i = 0; i < numParts; ++i, q += 4) {
        const std::int32_t start = le32(q);
        // Starts must not decrease. For the first part the floor is 0, which rejects a negative
        // start.
        const std::int32_t before = i == 0 ? 0 : parts[static_cast<std::size_t>(i) - 1];
        if (start < before || start > numPoints)
            fail(k, "part " + std::to_string(i + 1) + " starts at point index " +
                        std::to_string(start) + ", outside the " + std::to_string(numPoints) +
                        " points");
        parts[static_cast<std::size_t>(i)] = start;
    }
    // The closing entry lets part i run from parts[i] up to parts[i + 1]. For example, starts 0
    // and 4 with 10 points give {0, 4, 10}.
    parts[static_cast<std::size_t>(numParts)] = numPoints;
    points.resize(static_cast<std::size_t>(numPoints));
    for (auto& pt : points) {
        pt.x = le64f(q);
        pt.y = le64f(q + 8);
        q += 16;
    }
    return true;
}

} // namespace gw
