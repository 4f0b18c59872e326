#pragma once
// Subcommands of gridwell-cli. Each takes the arguments after its own name and returns the
// process exit code.

#include <filesystem>
#include <string>
#include <vector>

namespace gw::cli {

using Args = std::vector<std::string>;

// The program's folder: the folder of this executable (PROJ grids in its system/proj, the
// settings file in its system/dadodo.dat).
std::filesystem::path programFolder();

int convert(const Args& args);
int datum(const Args& args);
int correct(const Args& args);
int kml(const Args& args);
int img(const Args& args);
int build(const Args& args); // build_cmd.cpp: the national build

// img --gmapsupp: the device map (device_cmd.cpp).
bool wantsDeviceMap(const Args& args);
int imgDevice(const Args& args);

} // namespace gw::cli
