/*
 * Builds the name of a merged map from the files it gathers. fileTile takes the tile from a file
 * name, and fileProduct or chosenProduct find a file's product. mergedMapStem joins a tile that
 * all files share with at most two distinct products, and otherwise falls back to the products
 * alone or to the folder's name. Every result passes through fileNameSafe.
 */
#include "shape/mergename.h"

#include "shape/convshp.h"
#include "shape/dbf.h"
#include "shape/preset.h"
#include "shape/shapefile.h"

#include <algorithm>

namespace gw {

namespace fs = std::filesystem;

std::string fileTile(const fs::path& file) {
    std::string name = file.filename().string();
    name = name.substr(0, name.find('.'));
    const std::string theme = fileTheme(file);
    // The stem ends in "_" plus the theme, so the theme and its separator are cut from the end:
    // "SU_Road" with theme "Road" keeps the first 7 - 5 = 2 chars, "SU"; a stem no longer than
    // that has no tile.
    if (theme.size() + 1 >= name.size())
        return {};
    return name.substr(0, name.size() - theme.size() - 1);
}

std::string fileProduct(const PresetSet& presets, const fs::path& file) {
    const std::string theme = fileTheme(file);
    std::vector<std::string> inFolder;
    std::vector<std::string> any;
    const auto add = [](std::vector<std::string>& list, const std::string& product) {
        if (std::find(list.begin(), list.end(), product) == list.end())
            list.push_back(product);
    };
    for (const TablePreset& t : presets.tables) {
        if (t.product.empty() || !t.forTheme(theme))
            continue;
        add(any, t.product);
        if (t.inProductFolder(file))
            add(inFolder, t.product);
    }
    // A single product whose folder is in the path wins; a single theme-wide product counts only
    // when no folder matched; anything else is ambiguous.
    if (inFolder.size() == 1)
        return inFolder.front();
    if (inFolder.empty() && any.size() == 1)
        return any.front();
    return {};
}

std::string chosenProduct(const PresetSet& presets, const fs::path& file) {
    const fs::path table = tablePath(file.string());
    std::error_code ec;
    // A FIFO or a device would not answer: only regular files are read.
    if (fs::is_regular_file(file, ec) && fs::is_regular_file(table, ec)) {
        try {
            const int type = ShpReader(file).readHeader().shapeType;
            const int records = DbfReader(table).recordCount();
            AttributeTable rows;
            // Only a sample is read: a table of 50000 records gives 2000 rows.
            rows.openRows(table, std::min(records, kProductSampleRows));
            const PresetChoice choice = choosePresetForFile(presets, file, rows, type);
            if (choice.preset)
                return choice.preset->product;
        } catch (const std::exception&) {
            // the merge itself says what is wrong with the file
        }
    }
    // Reached when nothing is chosen or reading threw.
    return fileProduct(presets, file);
}

namespace {

std::string folderStem(const fs::path& folder) {
    fs::path name = folder.filename();
    // A path with a trailing separator has an empty filename, so its parent names it.
    if (name.empty() || name == "." || name == "..")
        name = folder.parent_path().filename(); // "maps/SU/" names SU too
    if (name.empty() || name == "." || name == "..")
        name = "merged";
    return name.string();
}

std::string fileNameSafe(std::string s) {
    for (char& c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || u < 0x20 || u == 0x7f)
            c = '_';
    }
    if (s.empty() || s == "." || s == "..")
        return "merged";
    return s;
}

} // namespace

std::string mergedMapStem(const std::vector<std::string>& files, const fs::path& folder,
                          const ProductOf& productOf) {
    std::string tile;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string t = fileTile(files[i]);
        // One file without a tile, or with a different one, leaves no tile for any of them.
        if (t.empty() || (i > 0 && t != tile)) {
            tile.clear();
            break;
        }
        tile = t;
    }
    std::vector<std::string> products;
    for (const std::string& f : files) {
        const std::string p = productOf ? productOf(f) : std::string();
        if (!p.empty() && std::find(products.begin(), products.end(), p) == products.end())
            products.push_back(p);
    }
    std::string joined;
    // Three or more products leave joined empty, so the tile or the folder names the map.
    if (products.size() <= 2)
        for (const std::string& p : products)
            joined += (joined.empty() ? "" : " + ") + p;
    if (!tile.empty())
        return fileNameSafe(joined.empty() ? tile : tile + " " + joined);
    if (!joined.empty())
        return fileNameSafe(joined);
    return fileNameSafe(folderStem(folder));
}

} // namespace gw
