#pragma once
// Putting a device map on a Garmin unit or its memory card mounted as a folder.

#include "common/host.h"

#include <filesystem>
#include <string>
#include <vector>

namespace gw {

// Where desktops mount removable media for the user: /media/$USER, /run/media/$USER, /mnt.
std::vector<std::filesystem::path> defaultMountRoots();

// The folder's "Garmin" folder (any letter case), empty when it has none.
std::filesystem::path garminFolder(const std::filesystem::path& device);

// Mounted Garmin units and cards: every root, and every folder directly in a root, that holds a
// Garmin folder; sorted, each once.
std::vector<std::filesystem::path>
findGarminDevices(const std::vector<std::filesystem::path>& roots);

enum class InstallEnd { Refused, Failed, Installed };

struct InstallResult {
    InstallEnd end = InstallEnd::Refused;
    std::filesystem::path installed; // DEVICE/Garmin/gmapsupp.img
    std::filesystem::path backup;    // the map it replaced, when there was one
};

// Copies gmapsupp into device's Garmin folder: first under a passing name, then renamed over
// gmapsupp.img. An existing gmapsupp.img is replaced only when the host says yes, and is kept as
// gmapsupp.img.bak beside it (a name the unit does not load as a map). Every failure is reported
// through the host naming the file; a failed copy leaves the old map in place.
InstallResult installGmapsupp(const std::filesystem::path& gmapsupp,
                              const std::filesystem::path& device, Host& host);

} // namespace gw
