#pragma once
// What the fuzz targets share: one scratch folder per process, the input written to files in
// it, and the input cut into the several files of one shapefile.

#include "common/tempdir.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace gw::fuzz {

// The scratch folder of this process, emptied of nothing: each target overwrites its files.
inline const std::filesystem::path& scratch() {
    static const test::TempDir dir("gw-fuzz");
    return dir.path();
}

inline void writeFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string_view asText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The input as `parts` files: each part but the last is preceded by its length (4 bytes, little
// endian, cut to what is left); the last part is the rest.
inline std::vector<std::string_view> splitParts(std::string_view in, std::size_t parts) {
    std::vector<std::string_view> out;
    for (std::size_t i = 0; i + 1 < parts; ++i) {
        std::uint32_t n = 0;
        for (std::size_t b = 0; b < 4 && b < in.size(); ++b)
            n |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[b])) << (8 * b);
        in.remove_prefix(in.size() < 4 ? in.size() : 4);
        const std::size_t len = n < in.size() ? n : in.size();
        out.push_back(in.substr(0, len));
        in.remove_prefix(len);
    }
    out.push_back(in);
    return out;
}

// The inverse of splitParts, for writing seeds.
inline std::string joinParts(const std::vector<std::string>& parts) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i + 1 < parts.size()) {
            const auto n = static_cast<std::uint32_t>(parts[i].size());
            for (int b = 0; b < 4; ++b)
                out.push_back(static_cast<char>((n >> (8 * b)) & 0xFF));
        }
        out += parts[i];
    }
    return out;
}

} // namespace gw::fuzz
