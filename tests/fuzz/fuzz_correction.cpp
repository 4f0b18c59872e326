// The correction pass over a Polish map from outside bytes, written beside the scratch folder's
// target as Apply Correction writes it.

#include "common/fakehost.h"
#include "fuzz/fuzzinput.h"
#include "grid/correction.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    gw::test::FakeHost host;
    gw::writeCorrectedMap(gw::fuzz::asText(data, size), gw::fuzz::scratch() / "target.mp", "0x4f",
                          gw::Correction{"0.0001", "-0.0002"}, host);
    return 0;
}
