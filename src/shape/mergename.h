#pragma once
// The name of the map several shapefiles are merged into: after what it holds, the 100 km tile
// and the product (SU_Road.shp and SU_Woodland.shp of OS OpenMap Local: "SU OS OpenMap Local"),
// not after the folder they lie in (every OS download keeps them in one named "data").

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace gw {

struct PresetSet;

// The "<TILE>_" prefix of an OS file name without its "_" ("SU" of SU_Road.shp); empty when the
// name has none (WatercourseLink.shp).
std::string fileTile(const std::filesystem::path& file);

// The product a file belongs to by its name and folder alone: of the presets' tables for the
// file's theme, those whose download folder is in the file's path first, the one product left.
// Empty when none, or more than one, is left (OS OpenMap Local and OS VectorMap District share
// themes).
std::string fileProduct(const PresetSet& presets, const std::filesystem::path& file);

// The product of the preset the conversion would choose for the file (choosePresetForFile over
// the first kProductSampleRows rows of its table); when none is chosen, or the file or its table
// cannot be read (or is no regular file), fileProduct.
inline constexpr int kProductSampleRows = 2000;
std::string chosenProduct(const PresetSet& presets, const std::filesystem::path& file);

// The merged map's name without ".mp", `productOf` giving each file's product (empty: none
// known):
// - the tile all files share, then the products they belong to in the order first met, joined
//   by " + " ("SU OS OpenMap Local", "SU OS OpenMap Local + OS Open Roads"); more than two
//   products, or none known: the tile alone ("SU");
// - files without a shared tile: their products when known ("OS Open Rivers"), else the
//   folder's name ("maps/SU/" names SU too; "merged" for a folder without a name).
// A character that cannot stand in a file name ('/', '\', a control character) becomes '_'.
using ProductOf = std::function<std::string(const std::string& file)>;
std::string mergedMapStem(const std::vector<std::string>& files,
                          const std::filesystem::path& folder, const ProductOf& productOf);

} // namespace gw
