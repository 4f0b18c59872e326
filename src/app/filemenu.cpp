/*
 * Helpers for the File menu: a four-entry recent-files list kept newest first, the start folder
 * and filter of the open dialog (the filters being kOpenDialogFilters split at ";;"), checks on
 * names chosen for opening, the sorted shapefiles of a folder, the name of a merged map, and the
 * first problem in a set of files to be opened together.
 */
#include "app/filemenu.h"

#include "common/filename.h"
#include "common/numtext.h"
#include "common/textfile.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace gw {

void addRecentFile(std::array<std::string, 4>& recent, const std::string& path) {
    std::size_t found = recent.size();
    for (std::size_t i = 0; i < recent.size(); ++i) {
        if (recent[i] == path) {
            found = i;
            break;
        }
    }
    // Already first: nothing moves.
    if (found == 0)
        return;
    if (found == recent.size())
        found = recent.size() - 1; // not found: the fourth entry is lost
    // Shifts the entries before the found one down one place: {A,B,C,D} with C gives {C,A,B,D},
    // and with E gives {E,A,B,C}.
    for (std::size_t n = found; n >= 1; --n)
        recent[n] = recent[n - 1];
    recent[0] = path;
}

std::string openFolder(const std::array<std::string, 4>& recent,
                       const std::string& openDialogFolder) {
    for (const std::string& entry : recent) {
        if (entry.empty() || entry == " ") // an empty entry (a missing file is kept as one blank)
            continue;
        const std::filesystem::path folder = std::filesystem::path(entry).parent_path();
        std::error_code ec;
        // The first recent entry whose folder still exists wins; otherwise the dialog's own folder
        // is used.
        if (!folder.empty() && std::filesystem::is_directory(folder, ec))
            return folder.string();
    }
    return openDialogFolder;
}

namespace {

// A filter's name as the dialog shows it without details: its last "(patterns)" left off.
std::string_view shownName(std::string_view entry) {
    entry = trimBlanks(entry);
    const std::size_t open = entry.rfind(" (");
    if (open != std::string_view::npos && entry.ends_with(')'))
        return trimBlanks(entry.substr(0, open));
    return entry;
}

} // namespace

std::string openDialogFilterNamed(std::string_view text) {
    const std::string_view all = kOpenDialogFilters;
    const std::string_view wanted = trimBlanks(text);
    if (wanted.empty())
        return {};
    // Runs once past the last ";;", after which from jumps beyond the end and stops the loop.
    for (std::size_t from = 0; from <= all.size();) {
        std::size_t end = all.find(";;", from);
        if (end == std::string_view::npos)
            end = all.size();
        const std::string_view entry = all.substr(from, end - from);
        // Matches the whole entry or its shown name: an entry "Maps (*.mp)" is found by "Maps".
        if (trimBlanks(entry) == wanted || shownName(entry) == wanted)
            return std::string(entry);
        from = end + 2;
    }
    return {};
}

std::string openDialogStartFilter(std::string_view remembered) {
    std::string named = openDialogFilterNamed(remembered);
    if (!named.empty())
        return named;
    const std::string_view all = kOpenDialogFilters;
    // With no ";;", the whole list is the first entry.
    return std::string(all.substr(0, all.find(";;")));
}

bool acceptableSourceName(const std::string& name) {
    // A name holding "*" is a pattern, not a file.
    if (name.empty() || contains(name, "*"))
        return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::path(name), ec);
}

bool isShapefileName(std::string_view name) {
    return contains(toLower(name), ".shp");
}

std::vector<std::string> shapefilesInFolder(const std::filesystem::path& folder) {
    std::vector<std::string> files;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        // Only the folder itself is listed, and the extension is compared case-insensitively.
        if (toLower(it->path().extension().string()) != ".shp")
            continue;
        std::error_code fileEc;
        if (it->is_regular_file(fileEc))
            files.push_back(it->path().string());
    }
    // Sorted so the order does not depend on the directory listing.
    std::sort(files.begin(), files.end());
    return files;
}

std::filesystem::path mergedMapPath(const std::filesystem::path& outDir,
                                    const std::filesystem::path& folder) {
    std::filesystem::path name = folder.filename();
    if (name.empty() || name == "." || name == "..")
        name = folder.parent_path().filename(); // "maps/SU/" names SU too
    // A folder "." has no parent name, so "merged.mp" is used.
    if (name.empty() || name == "." || name == "..")
        name = "merged";
    return outDir / (name.string() + ".mp");
}

std::string shapefileSetProblem(const std::vector<std::string>& files) {
    // Reports the first problem only, checking existence before extension; an empty list has none.
    for (const std::string& f : files) {
        if (!acceptableSourceName(f))
            return fileMessage(f, "no such file");
        if (!isShapefileName(std::filesystem::path(f).filename().string()))
            return fileMessage(f, "not a shapefile (.shp): only shapefiles can be opened "
                                  "together. Nothing was converted.");
    }
    return {};
}

} // namespace gw
