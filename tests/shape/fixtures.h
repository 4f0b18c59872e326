#pragma once
// Small shapefiles written byte by byte for the tests, and attribute tables written with
// shapelib.

#include "shape/shapepreview.h" // XY, BBox

#include <shapefil.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace gw::test {

inline void putBe32(std::string& s, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int sh = 24; sh >= 0; sh -= 8)
        s.push_back(static_cast<char>((u >> sh) & 0xFF));
}
inline void putLe32(std::string& s, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int sh = 0; sh <= 24; sh += 8)
        s.push_back(static_cast<char>((u >> sh) & 0xFF));
}
inline void putLe64(std::string& s, double d) {
    std::uint64_t u;
    std::memcpy(&u, &d, 8);
    for (int sh = 0; sh <= 56; sh += 8)
        s.push_back(static_cast<char>((u >> sh) & 0xFF));
}

// A .shp main file: records are content bytes; the header and record headers are made on
// bytes(). fileLengthWords and contentWords override the computed lengths.
struct ShpFile {
    int type = 5;
    BBox box{-1.5, 51.0, -1.0, 51.5};
    std::vector<std::string> records;
    std::vector<std::optional<std::int32_t>> contentWords; // per record, when given
    std::optional<std::int32_t> fileLengthWords;

    void addPoint(double x, double y) {
        std::string c;
        putLe32(c, 1);
        putLe64(c, x);
        putLe64(c, y);
        add(c);
    }
    void addPoly(const std::vector<std::vector<XY>>& parts, int recordType = -1) {
        std::string c;
        putLe32(c, recordType < 0 ? type : recordType);
        for (double b : {box.xmin, box.ymin, box.xmax, box.ymax})
            putLe64(c, b);
        std::int32_t points = 0;
        for (const auto& p : parts)
            points += static_cast<std::int32_t>(p.size());
        putLe32(c, static_cast<std::int32_t>(parts.size()));
        putLe32(c, points);
        std::int32_t start = 0;
        for (const auto& p : parts) {
            putLe32(c, start);
            start += static_cast<std::int32_t>(p.size());
        }
        for (const auto& p : parts)
            for (const auto& xy : p) {
                putLe64(c, xy.x);
                putLe64(c, xy.y);
            }
        add(c);
    }
    void addNull() {
        std::string c;
        putLe32(c, 0);
        add(c);
    }
    void add(std::string content) {
        records.push_back(std::move(content));
        contentWords.emplace_back();
    }

    std::string recordBytes(std::size_t i) const {
        std::string s;
        putBe32(s, static_cast<std::int32_t>(i + 1));
        putBe32(s, contentWords[i] ? *contentWords[i]
                                   : static_cast<std::int32_t>(records[i].size() / 2));
        return s + records[i];
    }
    std::string bytes() const {
        std::string body;
        for (std::size_t i = 0; i < records.size(); ++i)
            body += recordBytes(i);
        std::string h;
        putBe32(h, 9994);
        for (int i = 0; i < 5; ++i)
            putBe32(h, 0);
        putBe32(h, fileLengthWords ? *fileLengthWords
                                   : static_cast<std::int32_t>((100 + body.size()) / 2));
        putLe32(h, 1000);
        putLe32(h, type);
        for (double b : {box.xmin, box.ymin, box.xmax, box.ymax, 0.0, 0.0, 0.0, 0.0})
            putLe64(h, b);
        return h + body;
    }
};

// A cell of a test table: text, or null when absent.
using Cell = std::optional<std::string>;

// An attribute table written with shapelib: text fields of the given names and widths.
// codePage: "" for none, "LDID/n" for the language byte, anything else goes into a .cpg file.
inline void writeDbf(const std::filesystem::path& path,
                     const std::vector<std::pair<std::string, int>>& fields,
                     const std::vector<std::vector<Cell>>& rows, const std::string& codePage = "") {
    DBFHandle h =
        codePage.empty() ? DBFCreate(path.c_str()) : DBFCreateEx(path.c_str(), codePage.c_str());
    if (!h)
        throw std::runtime_error("cannot create " + path.string());
    for (const auto& [name, width] : fields)
        DBFAddField(h, name.c_str(), FTString, width, 0);
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
        for (int f = 0; f < static_cast<int>(rows[static_cast<std::size_t>(r)].size()); ++f) {
            const Cell& c = rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(f)];
            if (c)
                DBFWriteStringAttribute(h, r, f, c->c_str());
            else
                DBFWriteNULLAttribute(h, r, f);
        }
    DBFClose(h);
}

// A table of two fields (ID, CLASS) holding one row per class.
inline void writeClassTable(const std::filesystem::path& path,
                            const std::vector<std::string>& classes) {
    std::vector<std::vector<Cell>> rows;
    for (std::size_t i = 0; i < classes.size(); ++i)
        rows.push_back({std::to_string(i + 1), classes[i]});
    writeDbf(path, {{"ID", 8}, {"CLASS", 40}}, rows);
}

// A unit ring of 5 points (the fifth equal to the first) with its south-west corner at x, y.
inline std::vector<XY> ring(double x, double y) {
    return {{x, y}, {x, y + 0.1}, {x + 0.1, y + 0.1}, {x + 0.1, y}, {x, y}};
}

} // namespace gw::test
