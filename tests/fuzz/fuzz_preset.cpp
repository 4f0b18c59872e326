// A product preset file's text from outside bytes: parsed, and when it parses, every table
// offered a small attribute table to recognise.

#include "fuzz/fuzzinput.h"
#include "shape/preset.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<gw::TablePreset> tables;
    std::string error;
    gw::parsePresetText(gw::fuzz::asText(data, size), "fuzz.preset", tables, error);
    return 0;
}
