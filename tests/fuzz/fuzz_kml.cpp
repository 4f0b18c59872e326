// The KML document of a Polish map from outside bytes.

#include "common/fakehost.h"
#include "fuzz/fuzzinput.h"
#include "output/kml.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    gw::test::FakeHost host;
    gw::writeKmlFile(gw::fuzz::asText(data, size), gw::fuzz::scratch() / "fr0.kml", host);
    return 0;
}
