#pragma once
// A small Garmin .img container built in a test: header, directory and zero-filled subfiles.

#include <cstdint>
#include <string>
#include <vector>

namespace gw::test {

struct FakeSubfile {
    std::string name; // up to eight characters
    std::string ext;  // three characters
    std::uint32_t size = 512;
};

// Block size 512. The directory's own entry comes first; subfiles follow the directory, one
// block each (their size may claim more). Every byte is XORed with xorByte.
inline std::string imgBytes(const std::vector<FakeSubfile>& files, unsigned char xorByte = 0) {
    const std::size_t entries = files.size() + 1;
    const std::size_t dirEnd = 0x200 + entries * 0x200;
    std::string b(dirEnd + files.size() * 0x200, '\0');
    b.replace(0x10, 6, "DSKIMG");
    b.replace(0x41, 6, "GARMIN");
    b[0x61] = 9;
    b[0x62] = 0;
    auto entry = [&b](std::size_t at, const std::string& name, const std::string& ext,
                      std::uint32_t size, std::uint16_t block) {
        b[at] = 1;
        b.replace(at + 1, 8, (name + "        ").substr(0, 8));
        b.replace(at + 9, 3, (ext + "   ").substr(0, 3));
        for (int i = 0; i < 4; ++i)
            b[at + 0x0C + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
        b[at + 0x20] = static_cast<char>(block & 0xFF);
        b[at + 0x21] = static_cast<char>(block >> 8);
    };
    entry(0x200, "", "", static_cast<std::uint32_t>(dirEnd), 0);
    for (std::size_t i = 0; i < files.size(); ++i)
        entry(0x400 + i * 0x200, files[i].name, files[i].ext, files[i].size,
              static_cast<std::uint16_t>(dirEnd / 0x200 + i));
    if (xorByte)
        for (char& c : b)
            c = static_cast<char>(c ^ xorByte);
    return b;
}

} // namespace gw::test
