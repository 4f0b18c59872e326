#pragma once
// The name of the map several shapefiles are merged into: after what it holds, the 100 km tile
// and the product (SU_Road.shp and SU_Woodland.shp of OS OpenMap Local: "SU OS OpenMap Local"),
// not after the folder they lie in (every OS download keeps them in one named "data").

#include "shape/dbf.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace gw {

struct PresetSet;

// The field names of a shapefile's table, read from the header of the .dbf beside it (a table
// that is missing, no regular file or unreadable gives none).
using TableFieldsOf = std::function<std::vector<DbfField>(const std::string& shapefile)>;
std::vector<DbfField> shapefileFields(const std::string& shapefile);

// The "<TILE>_" prefix of an OS file name without its "_" ("SU" of SU_Road.shp); empty when the
// name has none (WatercourseLink.shp).
std::string fileTile(const std::filesystem::path& file);

// The product a file belongs to, by the presets' tables for the file's theme (of those, the ones
// whose fields are the table's when `fields` are known, and those whose download folder is in
// the file's path first): the one product left. Empty when none, or more than one, is left.
std::string fileProduct(const PresetSet& presets, const std::filesystem::path& file,
                        const std::vector<DbfField>& fields = {});

// The merged map's name without ".mp":
// - the tile all files share, then the products they belong to in the order first met, joined
//   by " + " ("SU OS OpenMap Local", "SU OS OpenMap Local + OS Open Roads"); more than two
//   products, or none known: the tile alone ("SU");
// - files without a shared tile: their products when known ("OS Open Rivers"), else the
//   folder's name ("maps/SU/" names SU too; "merged" for a folder without a name).
// A character that cannot stand in a file name ('/', '\', a control character) becomes '_'.
// `fieldsOf` gives each file's table fields (none given: by theme and folder only).
std::string mergedMapStem(const std::vector<std::string>& files,
                          const std::filesystem::path& folder, const PresetSet& presets,
                          const TableFieldsOf& fieldsOf = {});

} // namespace gw
