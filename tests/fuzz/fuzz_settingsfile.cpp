// The settings file read from outside bytes, then the folder rules that follow a read.

#include "common/fakehost.h"
#include "fuzz/fuzzinput.h"
#include "grid/gridtables.h"
#include "grid/settingsfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace gw;
    const auto path = fuzz::scratch() / "dadodo.dat";
    fuzz::writeFile(path, fuzz::asText(data, size));
    SettingsData settings;
    GridTables grid;
    test::FakeHost host;
    if (readSettings(path, settings, grid, host))
        applyFolderRules(settings, fuzz::scratch());
    return 0;
}
