#pragma once
// The name of the map several shapefiles are merged into: after what it holds, the 100 km tile
// and the product (SU_Road.shp and SU_Woodland.shp of OS OpenMap Local: "SU OS OpenMap Local"),
// not after the folder they lie in (every OS download keeps them in one named "data").

#include <filesystem>
#include <string>
#include <vector>

namespace gw {

struct PresetSet;

// The "<TILE>_" prefix of an OS file name without its "_" ("SU" of SU_Road.shp); empty when the
// name has none (WatercourseLink.shp).
std::string fileTile(const std::filesystem::path& file);

// The product a file belongs to, by the presets' themes: the one product with a table for the
// file's theme, those whose download folder is in the file's path first. Empty when no
// product, or more than one, claims the theme.
std::string fileProduct(const PresetSet& presets, const std::filesystem::path& file);

// The merged map's name without ".mp":
// - the tile all files share, then the products they belong to in the order first met, joined
//   by " + " ("SU OS OpenMap Local", "SU OS OpenMap Local + OS Open Roads"); more than two
//   products, or none known: the tile alone ("SU");
// - files without a shared tile: their products when known ("OS Open Rivers"), else the
//   folder's name ("maps/SU/" names SU too; "merged" for a folder without a name).
// A character that cannot stand in a file name ('/', '\', a control character) becomes '_'.
std::string mergedMapStem(const std::vector<std::string>& files,
                          const std::filesystem::path& folder, const PresetSet& presets);

} // namespace gw
