#pragma once
// File menu logic without widgets: the base name shown for a source file, the recent-file
// entries and the rules that decide what Open does with a name.

#include "common/filename.h" // baseName

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace gw {

// Put a path at the top of the four recent-file entries (most recent first). An entry equal to
// the path (exact text) moves to the top and the entries above it move down; otherwise every
// entry moves down and the fourth is lost.
void addRecentFile(std::array<std::string, 4>& recent, const std::string& path);

// The folder the Open dialog starts in: the last folder used, that of the most recent entry
// whose folder exists; the main folder when none does.
std::string openFolder(const std::array<std::string, 4>& recent,
                       const std::string& openDialogFolder);

// The Open dialog's filters, separated by ";;" (the first shows every name ending in "mp").
inline constexpr const char* kOpenDialogFilters =
    "Polish Format (*.mp) (*mp);; ESRA shape (*.shp) (*.shp);; All files (*)";

// The entry of kOpenDialogFilters a text names, whole or as the dialog gives it back without
// its details (its last "(patterns)" left off); blanks around either do not count. Empty when
// it names none.
std::string openDialogFilterNamed(std::string_view text);
// The filter the Open dialog starts on: the one the remembered text names, otherwise the first.
std::string openDialogStartFilter(std::string_view remembered);

// A name Open accepts: not empty, no "*", and an existing file.
bool acceptableSourceName(const std::string& name);

// Open converts a name containing ".shp" (any letter case) and previews every other name.
bool isShapefileName(std::string_view name);

// ---- Several shapefiles at once (the themes of one tile) ----

// The shapefiles of a folder: its files whose names end in ".shp" (any letter case), not those
// of its subfolders, in name order. None for a folder that cannot be read.
std::vector<std::string> shapefilesInFolder(const std::filesystem::path& folder);

// The map several shapefiles of a folder are merged into: outDir/<folder name>.mp, where a
// single file's conversion writes its map ("merged.mp" for a folder without a name).
std::filesystem::path mergedMapPath(const std::filesystem::path& outDir,
                                    const std::filesystem::path& folder);

// Why a set of names cannot be merged ("FILE: what"), empty when every name is an existing
// shapefile.
std::string shapefileSetProblem(const std::vector<std::string>& files);

} // namespace gw
