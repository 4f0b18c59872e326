// The device map's settings file (system/devicemap.dat) from outside bytes; what it accepts is
// written back and read again to the same settings.

#include "common/fakehost.h"
#include "fuzz/fuzzinput.h"
#include "output/devicesettings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto path = gw::fuzz::scratch() / "devicemap.dat";
    gw::fuzz::writeFile(path, gw::fuzz::asText(data, size));
    gw::test::FakeHost host;
    gw::DeviceMapSettings settings;
    if (!gw::readDeviceSettings(path, settings, host))
        return 0;
    gw::fuzz::writeFile(path, gw::deviceSettingsText(settings));
    gw::DeviceMapSettings again;
    if (!gw::readDeviceSettings(path, again, host) ||
        gw::deviceSettingsText(again) != gw::deviceSettingsText(settings))
        __builtin_trap(); // what it wrote it cannot read back the same
    return 0;
}
