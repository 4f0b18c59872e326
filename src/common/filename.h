#pragma once
// The base name of a file as the program shows and uses it.

#include <string>
#include <string_view>

namespace gw {

// Base name of a path: the file name (after the last "\" or "/") up to its first ".";
// empty for an empty path or a file name without ".".
std::string baseName(std::string_view path);

} // namespace gw
