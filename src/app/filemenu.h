#pragma once
// File menu logic without widgets: the base name shown for a source file, the recent-file
// entries and the rules that decide what Open does with a name.

#include "common/filename.h" // ftrim

#include <array>
#include <string>
#include <string_view>

namespace gw {

// Put a path at the top of the four recent-file entries (most recent first). An entry equal to
// the path (exact text) moves to the top and the entries above it move down; otherwise every
// entry moves down and the fourth is lost.
void updatmf(std::array<std::string, 4>& recent, const std::string& path);

// The folder the Open dialog starts in: the last folder used, that of the most recent entry
// whose folder exists; the main folder when none does.
std::string openFolder(const std::array<std::string, 4>& recent, const std::string& maindir);

// A name Open accepts: not empty, no "*", and an existing file.
bool acceptableSourceName(const std::string& name);

// Open converts a name containing ".shp" (any letter case) and previews every other name.
bool isShapefileName(std::string_view name);

} // namespace gw
