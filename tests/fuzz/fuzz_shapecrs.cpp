// The coordinate-system decision from an outside .prj: the first 32 bytes are the header's
// bounding box (four little-endian doubles), the rest the .prj beside the shapefile.

#include "fuzz/fuzzinput.h"
#include "shape/shapecrs.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace gw;
    BBox box{-1.5, 51.0, -1.0, 51.5};
    if (size >= 32) {
        std::memcpy(&box.xmin, data, 8);
        std::memcpy(&box.ymin, data + 8, 8);
        std::memcpy(&box.xmax, data + 16, 8);
        std::memcpy(&box.ymax, data + 24, 8);
        data += 32;
        size -= 32;
    }
    const auto dir = fuzz::scratch();
    fuzz::writeFile(dir / "in.prj", fuzz::asText(data, size));
    shapeCoordinates((dir / "in.shp").string(), box, {});
    return 0;
}
