/*
 * Maps British National Grid metres to the two-letter names of the 7 by 13 grid of 100 km squares,
 * and maps index and letters each way. It also groups shapefiles under the square their file name
 * starts with. squareLetters is the only place letters are formed. gridSquareIndex reverses it by
 * trying every index, and gridSquareOfName passes a name through both, so the result is upper case
 * and within the grid.
 */
#include "national/tiles.h"

#include "common/textfile.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace gw {

namespace fs = std::filesystem;

namespace {

// The letter of the 5 by 5 lettering (A..Z without I) at position v.
char gridLetter(int v) {
    // Positions from 8 up skip I. So v = 7 gives 'H', v = 8 gives 'J' and v = 24 gives 'Z'.
    return static_cast<char>('A' + v + (v > 7 ? 1 : 0));
}

std::string squareLetters(int east100, int north100) {
    // The first letter names the 500 km square (S is the false origin's), the second the
    // 100 km square within it, both counted from the north-west corner.
    const int first = (19 - north100) - (19 - north100) % 5 + (east100 + 10) / 5;
    const int second = (19 - north100) * 5 % 25 + east100 % 5;
    return {gridLetter(first), gridLetter(second)};
}

} // namespace

std::string gridSquareOf(double east, double north) {
    // The test is written negated so that NaN, for which every comparison is false, also returns
    // empty.
    if (!(east >= 0 && north >= 0 && east < kGridSquaresEast * 100000.0 &&
          north < kGridSquaresNorth * 100000.0))
        return {};
    return squareLetters(static_cast<int>(east / 100000), static_cast<int>(north / 100000));
}

std::string gridSquareName(int index) {
    if (index < 0 || index >= kGridSquares)
        return {};
    return squareLetters(index % kGridSquaresEast, index / kGridSquaresEast);
}

int gridSquareIndex(std::string_view letters) {
    if (letters.size() != 2)
        return -1;
    std::string up(letters);
    for (char& c : up)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    // Tries each of the 91 squares in turn, so a letter pair that names no square of this grid
    // returns -1.
    for (int i = 0; i < kGridSquares; ++i)
        if (gridSquareName(i) == up)
            return i;
    return -1;
}

std::string gridSquareOfName(std::string_view fileName) {
    // Needs "_" at position 2 and at least one character after it, so "SU_" alone gives empty.
    if (fileName.size() < 4 || fileName[2] != '_')
        return {};
    const int index = gridSquareIndex(fileName.substr(0, 2));
    return index < 0 ? std::string() : gridSquareName(index);
}

std::vector<TileSources> groupByTile(const std::vector<fs::path>& folders,
                                     std::vector<std::string>& errors) {
    std::map<std::string, std::vector<fs::path>> byTile;
    auto add = [&](const fs::path& p) {
        std::string ext = p.extension().string();
        for (char& c : ext)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        if (ext == ".shp")
            byTile[gridSquareOfName(p.filename().string())].push_back(p);
    };
    for (const fs::path& source : folders) {
        std::error_code ec;
        // symlink_status does not follow a link, so a source that is a link fails the regular-file
        // test. The folder test uses status, which does follow it, so a link to a folder is
        // walked.
        const auto st = fs::symlink_status(source, ec);
        if (fs::is_regular_file(st)) {
            add(source);
            continue;
        }
        if (!fs::is_directory(fs::status(source, ec))) {
            errors.push_back(fileMessage(source, "is neither a folder nor a shapefile"));
            continue;
        }
        // Any error in ec, including one set by the entry checks, ends the walk at once; the
        // folder is then reported below.
        for (fs::recursive_directory_iterator it(source, ec), end; !ec && it != end;
             it.increment(ec))
            if (it->is_regular_file(ec) && !it->is_symlink(ec))
                add(it->path());
        if (ec)
            errors.push_back(fileMessage(source, "cannot be read whole: " + ec.message()));
    }
    std::vector<TileSources> out;
    for (auto& [tile, files] : byTile) {
        // Sorting and then removing duplicates means a file reached twice by the same path, for
        // example through overlapping sources, is listed once. std::map already gives the tiles in
        // letter order.
        std::sort(files.begin(), files.end());
        files.erase(std::unique(files.begin(), files.end()), files.end());
        out.push_back({tile, std::move(files)});
    }
    // The files without a square ("" sorts first) go last.
    if (!out.empty() && out.front().tile.empty())
        std::rotate(out.begin(), out.begin() + 1, out.end());
    return out;
}

} // namespace gw
