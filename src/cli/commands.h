#pragma once
// Subcommands of gridwell-cli. Each takes the arguments after its own name and returns the
// process exit code.

#include <string>
#include <vector>

namespace gw::cli {

using Args = std::vector<std::string>;

int convert(const Args& args);
int datum(const Args& args);
int correct(const Args& args);
int kml(const Args& args);
int img(const Args& args);

} // namespace gw::cli
