#pragma once
// The device map: several maps (compiled .img or corrected .mp) and a TYP compiled by mkgmap
// into one gmapsupp.img with an overview map and a .tdb, for a Garmin unit or its card.

#include "common/host.h"
#include "output/devicesettings.h"
#include "output/mkgmapreport.h"
#include "platform/shell.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace gw {

// Gridwell's own TYP text (resources/typ/gridwell.txt), built into the program.
std::string_view gridwellTyp();

struct DeviceMapInput {
    std::filesystem::path file; // an .img map or a Polish .mp
    std::string number;         // .mp only: eight digits; empty: the id= of its header
};

// The eight-digit number mkgmap gives a map, with why it cannot be known. For an .img: the name
// of its TRE subfile (its name inside the device map); for an .mp: the number given, otherwise
// the id= of its [IMG ID] header (mkgmap itself ignores that id, so it is passed on).
struct MapNumber {
    std::string number;
    std::string error;
};
MapNumber deviceMapNumber(const DeviceMapInput& input);

// The maps of an IMG folder that go into a device map: every .img holding one map (a TRE
// subfile and no map product file), without the overview map and mkgmap's by-products
// (isMkgmapByproduct: gmapsupp.img, osmmap.img, ovm_*.img); sorted by name.
std::vector<DeviceMapInput> imgFolderMaps(const std::filesystem::path& imgFolder,
                                          const DeviceMapSettings& settings);

// Every map's number, checked before mkgmap runs: a number that cannot be read, or one that two
// maps (or a map and the overview map) share. The first problem as a sentence naming the files,
// empty when there is none. `numbers` receives one number per input.
std::string mapNumberClash(const std::vector<DeviceMapInput>& inputs,
                           const std::string& overviewNumber, std::vector<std::string>* numbers);

// The mkgmap command: java, its options, then every map (an .mp preceded by its --mapname), then
// the TYP. Paths are given absolute, so no input can be read as an option.
std::vector<std::string>
deviceMapArguments(const std::string& jar, const std::filesystem::path& outputDir,
                   const DeviceMapSettings& settings, const std::vector<DeviceMapInput>& inputs,
                   const std::vector<std::string>& numbers, const std::filesystem::path& typ);

struct DeviceBuild {
    std::filesystem::path imgFolder; // where gmapsupp.img, the overview map and the .tdb go
    std::string mkgmapJar;           // empty: Debian's
    DeviceMapSettings settings;
    std::vector<DeviceMapInput> inputs; // empty: every map of the IMG folder
    double mkgmapLimitSeconds = 3600;
};

enum class DeviceBuildEnd { Refused, Stopped, Failed, Built };

struct DeviceBuildResult {
    DeviceBuildEnd end = DeviceBuildEnd::Refused;
    std::string summary;            // one sentence first, then errors and warnings
    MkgmapReport report;            // what mkgmap printed, sorted
    std::string output;             // mkgmap's whole output (its last part when long)
    std::filesystem::path gmapsupp; // imgFolder/gmapsupp.img when built
};

// The whole build: the settings and maps are checked, the numbers compared, mkgmap runs in a
// private folder inside the IMG folder (STOP ends it), and gmapsupp.img, the overview map and the
// .tdb are renamed into the IMG folder; the private folder is removed on every path. A failure
// is reported through the host reason first, mkgmap's errors and warnings as details; a built
// map only when mkgmap printed errors or warnings.
DeviceBuildResult buildDeviceMap(const DeviceBuild& build, Host& host, Shell& shell);

} // namespace gw
