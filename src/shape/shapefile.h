#pragma once
// The shapefile main file (.shp): the 100-byte header, record headers, point records and
// polyline/polygon records, read strictly in order with the position counter filePosition.
//
// Every field is read with memcpy and an explicit byte order. Every length, count and index is
// checked against the bytes that are there before it is used; a fault throws gw::Error with a
// message naming the file and the record.

#include "shape/shapepreview.h" // BBox, XY

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace gw {

// swapBytes: the integer whose four bytes are those of `value` in reverse order.
std::int32_t swapBytes(std::int32_t value);

// Section tags by shape type: entry 1 "Points", 3 "POLYLINE", 5 "POLYGON"; 0, 2 and 4 empty.
inline constexpr std::array<std::string_view, 6> shapeTypeNames = {"",         "Points", "",
                                                                   "POLYLINE", "",       "POLYGON"};

// shpHeader: the first 100 bytes of the main file.
struct ShpHeader {
    std::int32_t fileCode = 0;
    std::int32_t fileLength = 0; // 16-bit words, header included (big-endian in the file)
    std::int32_t version = 0;
    std::int32_t shapeType = 0;
    BBox box; // Xmin, Ymin, Xmax, Ymax
    double zmin = 0, zmax = 0, mmin = 0, mmax = 0;
};

// The header decoded from its 100 bytes.
ShpHeader decodeShpHeader(const unsigned char* bytes);

class ShpReader {
public:
    // Opens the file for reading; throws gw::Error naming it when it cannot be opened.
    explicit ShpReader(const std::filesystem::path& path);
    ~ShpReader();
    ShpReader(const ShpReader&) = delete;
    ShpReader& operator=(const ShpReader&) = delete;

    // Reading step 1: the 100-byte header; filePosition becomes 100.
    const ShpHeader& readHeader();
    const ShpHeader& header() const { return header_; }

    // True while filePosition is below twice the header's file length.
    bool more() const { return filePosition_ < 2 * static_cast<std::int64_t>(header_.fileLength); }
    std::int64_t filePosition() const { return filePosition_; }

    // One record, k counted from 0 (messages name record k + 1). Each reads the record header
    // (filePosition + 8) and the content, and advances filePosition by twice the content length.
    //
    // A record whose own shape type is 0 (a null shape, allowed in any shapefile) has no
    // geometry: readPoint and readPoly return false for it and deliver nothing.
    bool readPoint(long long k, XY& point);
    // parts gets NumParts + 1 entries (the last one NumPoints); points gets NumPoints entries.
    bool readPoly(long long k, std::vector<std::int32_t>& parts, std::vector<XY>& points);

    void close();
    const std::filesystem::path& path() const { return path_; }

private:
    // The content bytes of the next record, after its header; throws on a fault.
    const unsigned char* nextRecord(long long k, std::size_t& contentBytes);
    // At least n bytes from the read position in the buffer; false at the end of the file.
    bool fill(std::size_t n);
    [[noreturn]] void fail(long long k, std::string_view what) const;

    std::filesystem::path path_;
    std::FILE* file_ = nullptr;
    std::uint64_t fileSize_ = 0;
    std::uint64_t filePos_ = 0; // offset of buffer_[pos_]
    std::vector<unsigned char> buffer_;
    std::size_t pos_ = 0; // read position in buffer_
    std::size_t end_ = 0; // bytes held in buffer_
    ShpHeader header_;
    std::int64_t filePosition_ = 0;
};

} // namespace gw
