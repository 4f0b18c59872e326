#pragma once
// The settings of the device map, kept in their own file system/devicemap.dat beside the main
// settings file: one "key=value" item a line, CR LF line ends, blank lines and lines starting
// with "#" ignored:
//
//   family-id=2768          family id of the maps and the TYP (1..65535)
//   product-id=1            product id within the family (1..65535)
//   family-name=Gridwell    shown by the device in its map list
//   series-name=Gridwell    shown by Garmin's PC programs
//   overview-name=gridwell  file name of the overview map and the .tdb (letters, digits, - _)
//   overview-number=63240000  eight-digit number of the overview map
//   typ=                    the user's own TYP text (.txt) or compiled .typ; empty: Gridwell's
//   device=                 the folder that holds the device's Garmin folder; empty: look for one

#include "common/host.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace gw {

struct DeviceMapSettings {
    int familyId = 2768;
    int productId = 1;
    std::string familyName = "Gridwell";
    std::string seriesName = "Gridwell";
    std::string overviewName = "gridwell";
    std::string overviewNumber = "63240000";
    std::string typPath;
    std::string deviceDir;
};

// programFolder + "/system/devicemap.dat".
std::filesystem::path deviceSettingsPath(const std::filesystem::path& programFolder);

// Why a value cannot be taken for a key ("wants a whole number from 1 to 65535"); empty when it
// can. Checked on reading and before a build, so that no value reaches mkgmap unchecked.
std::string deviceSettingProblem(std::string_view key, std::string_view value);
// Every item checked; the first problem as "key: problem", empty when all are good.
std::string deviceSettingsProblem(const DeviceMapSettings& settings);

// The whole file's bytes.
std::string deviceSettingsText(const DeviceMapSettings& settings);

// Reads the file over `settings`. A missing file leaves the defaults and is no error. A file
// that is not a regular file (a FIFO, a device, a folder) or is larger than 64 KB is refused at
// once. A line that is not "key=value" with a known key and a good value stops the reading: a
// message naming the file and the line (quoting at most 40 characters of the value) goes to the
// host and false is returned (the items before it are kept).
bool readDeviceSettings(const std::filesystem::path& path, DeviceMapSettings& settings, Host& host);

// Writes the file through a temporary file in the same folder, renamed over the old one. On
// failure the old file stays whole, a message naming the file goes to the host, false returned.
bool saveDeviceSettings(const std::filesystem::path& path, const DeviceMapSettings& settings,
                        Host& host);

} // namespace gw
