// The directory of a Garmin .img container from outside bytes (a map on a card or in the IMG
// folder): every subfile must lie inside the file, or the file is refused.

#include "common/error.h"
#include "fuzz/fuzzinput.h"
#include "output/imgdir.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto path = gw::fuzz::scratch() / "fuzz.img";
    gw::fuzz::writeFile(path, gw::fuzz::asText(data, size));
    try {
        const auto subfiles = gw::readImgDirectory(path);
        for (const auto& s : subfiles)
            if (s.offset + s.size > size)
                __builtin_trap(); // a subfile said to lie past the end of the file
        gw::imgMapName(subfiles);
    } catch (const gw::Error&) {
    }
    return 0;
}
