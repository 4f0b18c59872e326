// Shapefile conversion from outside bytes: the input is cut into a .shp, a .shx and a .dbf
// (splitParts) and converted as the window converts it, the preview drawn into a null canvas.

#include "common/appstate.h"
#include "common/canvas.h"
#include "common/fakehost.h"
#include "fuzz/fuzzinput.h"
#include "shape/convshp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace gw;
    const auto parts = fuzz::splitParts(fuzz::asText(data, size), 3);
    const auto dir = fuzz::scratch();
    fuzz::writeFile(dir / "in.shp", parts[0]);
    fuzz::writeFile(dir / "in.shx", parts[1]);
    fuzz::writeFile(dir / "in.dbf", parts[2]);
    AppState state;
    state.programFolder = dir;
    state.currentFile = (dir / "in.shp").string();
    ShapeState shape;
    test::FakeHost host;
    NullCanvas canvas;
    shapefileToPolish(state, shape, host, canvas, Correction{"0", "0"}, dir);
    return 0;
}
