// The preview of a Polish map file from outside bytes, drawn into a null canvas.

#include "common/canvas.h"
#include "common/fakehost.h"
#include "fuzz/fuzzinput.h"
#include "preview/plotmp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto path = gw::fuzz::scratch() / "in.mp";
    gw::fuzz::writeFile(path, gw::fuzz::asText(data, size));
    gw::test::FakeHost host;
    gw::NullCanvas canvas;
    gw::plotPolishFile(host, canvas, path);
    return 0;
}
