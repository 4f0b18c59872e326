#pragma once
// The directory of a Garmin .img container: the named subfiles (TRE, RGN, LBL, TYP, MPS...)
// that a map, an overview map or a gmapsupp.img holds.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace gw {

struct ImgSubfile {
    std::string name;      // eight characters, blanks at the end removed ("11110001")
    std::string extension; // three characters ("TRE")
    std::uint32_t size = 0;
    std::uint64_t offset = 0; // where its first block starts in the container
};

// The subfiles of an .img container, in directory order, one entry per subfile (the further
// parts of a large subfile are not listed again). Throws gw::Error naming the file and the
// directory entry when the file is not a Garmin image (a FIFO or a device is refused without
// waiting) or its directory does not fit the file: every subfile lies wholly inside it.
std::vector<ImgSubfile> readImgDirectory(const std::filesystem::path& path);

// The name of the map a single-map .img holds: the name of its TRE subfile, empty when it
// holds none.
std::string imgMapName(const std::vector<ImgSubfile>& subfiles);

} // namespace gw
