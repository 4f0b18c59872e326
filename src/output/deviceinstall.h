#pragma once
// Putting a device map on a Garmin unit or its memory card mounted as a folder.

#include "common/host.h"

#include <filesystem>
#include <functional>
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

// The file name the device map is installed under: "gridwell-<familyId>.img". Current units load
// every .img in their Garmin folder, so the user's own maps are never touched.
std::string installedMapName(int familyId);

// The names kept beside an installed gmapsupp.img (older units load only that name):
inline constexpr const char* kOriginalGmapsupp = "gmapsupp.img.original"; // the user's own map
inline constexpr const char* kInstalledMark = "gmapsupp.img.gridwell";    // what Gridwell put there

struct DeviceInstall {
    std::filesystem::path map;    // the built device map (the IMG folder's gmapsupp.img)
    std::filesystem::path device; // the folder that holds the unit's or card's Garmin folder
    int familyId = 2768;          // names the installed file
    bool asGmapsupp = false;      // replace Garmin/gmapsupp.img instead, for older units
    // Creates a new file on the card (exclusively, never through a link) and returns its
    // descriptor, or -1 with errno set. Empty: open(2). Tests put a failing one in.
    std::function<int(const std::filesystem::path&)> create;
};

enum class InstallEnd { Refused, Failed, Installed };

struct InstallResult {
    InstallEnd end = InstallEnd::Refused;
    std::filesystem::path installed; // DEVICE/Garmin/gridwell-ID.img or DEVICE/Garmin/gmapsupp.img
    std::filesystem::path original;  // where the user's own gmapsupp.img was kept by this install
};

// Copies the map into the device's Garmin folder: first under a passing name, then renamed over
// the target, so a failed or interrupted copy leaves the old file whole. The map is installed as
// Garmin/gridwell-ID.img, replacing only Gridwell's own earlier map of that name. With
// asGmapsupp it replaces Garmin/gmapsupp.img: a gmapsupp.img that Gridwell did not install
// (told by kInstalledMark) is replaced only when the host says yes, after it has been copied to
// kOriginalGmapsupp, which no later install overwrites; when that name is already taken the
// install is refused. Files on the card are read only when they are regular files of at most
// 4 GB. A read-only card is reported as such. Every failure is reported through the host naming
// the file.
InstallResult installDeviceMap(const DeviceInstall& install, Host& host);

} // namespace gw
