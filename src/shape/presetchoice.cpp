// Product presets read from their folder and chosen for a file: the file's theme and the
// product's download folder, the table's fields and rows; the map header of preset maps.

#include "common/numtext.h"
#include "common/textfile.h"
#include "shape/convshp.h"
#include "shape/preset.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gw {

namespace fs = std::filesystem;

namespace {

// The text of a preset file, or a message naming it: only a regular file (a FIFO, a device or
// a link to one is never waited on nor read) of at most kPresetFileLimit bytes.
bool readPresetFile(const fs::path& path, std::string& text, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = fileMessage(path, "the file cannot be read: " + systemError());
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = fileMessage(path, "not a regular file (a FIFO, a device or a folder); skipped");
        return false;
    }
    if (static_cast<unsigned long long>(st.st_size) > kPresetFileLimit) {
        ::close(fd);
        error = fileMessage(path, "larger than " + std::to_string(kPresetFileLimit >> 10) +
                                      " KiB, too large for a preset; skipped");
        return false;
    }
    text.clear();
    char buf[1 << 14];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            text.append(buf, static_cast<std::size_t>(n));
            if (text.size() > kPresetFileLimit) { // grew while being read
                ::close(fd);
                error = fileMessage(path, "larger than " + std::to_string(kPresetFileLimit >> 10) +
                                              " KiB, too large for a preset; skipped");
                return false;
            }
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            error = fileMessage(path, "the file cannot be read: " + systemError());
            ::close(fd);
            return false;
        }
    }
    ::close(fd);
    return true;
}

// Lower case letters and digits only: "OS OpenMap Local (ESRI)" -> "osopenmaplocalesri".
std::string squeezed(std::string_view text) {
    std::string out;
    for (unsigned char c : text)
        if (std::isalnum(c))
            out += static_cast<char>(std::tolower(c));
    return out;
}

} // namespace

std::string presetMapHeader() {
    std::string header = polishHeader();
    const auto from = header.find("Levels=");
    const auto to = header.find("Transparent=");
    std::string levels = "Levels=" + std::to_string(std::size(kPresetLevelBits)) + "\r\n";
    for (std::size_t i = 0; i < std::size(kPresetLevelBits); ++i)
        levels += "Level" + std::to_string(i) + "=" + std::to_string(kPresetLevelBits[i]) + "\r\n";
    for (std::size_t i = 0; i < std::size(kPresetLevelBits); ++i)
        levels += "Zoom" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
    if (from != std::string::npos && to != std::string::npos && from < to)
        header.replace(from, to - from, levels);
    return header;
}

PresetSet loadPresets(const fs::path& folder) {
    PresetSet set;
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return set;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.path().extension() == ".preset")
            files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        std::string text;
        std::string error;
        if (!readPresetFile(f, text, error) || !parsePresetText(text, f, set.tables, error))
            set.errors.push_back(error);
    }
    return set;
}

std::string fileTheme(const fs::path& file) {
    std::string name = file.filename().string();
    name = name.substr(0, name.find('.'));
    // "SU_": the two letters of a 100 km tile of the National Grid (or GB for the whole).
    if (name.size() > 3 && name[2] == '_' && std::isalpha(static_cast<unsigned char>(name[0])) &&
        std::isalpha(static_cast<unsigned char>(name[1])))
        name.erase(0, 3);
    return name;
}

bool TablePreset::forTheme(std::string_view theme) const {
    const std::string want = squeezed(theme);
    if (want.empty())
        return false;
    for (const auto& t : themes)
        if (squeezed(t) == want)
            return true;
    return false;
}

bool TablePreset::inProductFolder(const fs::path& file) const {
    for (const auto& part : file.parent_path()) {
        const std::string name = squeezed(part.string());
        for (const auto& word : folders) {
            const std::string w = squeezed(word);
            if (!w.empty() && name.find(w) != std::string::npos)
                return true;
        }
    }
    return false;
}

namespace {

// One candidate: it is chosen when any row has a rule, so the rows are read only up to the
// first such row. Several: the one whose rules take the most rows; on a tie the one whose rules
// name the most values (not "*") in doing so, so that a table that knows a theme's codes wins
// over a catch-all of the same fields; then the first loaded. Null when no rule takes a row.
const TablePreset* bestPreset(const std::vector<const TablePreset*>& candidates,
                              const AttributeTable& table) {
    const bool firstMatchDecides = candidates.size() == 1;
    const TablePreset* best = nullptr;
    long long bestCount = 0;
    long long bestNamed = 0;
    for (const TablePreset* p : candidates) {
        long long count = 0;
        long long named = 0;
        for (int r = 0; r < table.rowCount(); ++r)
            if (const PresetRule* rule = p->ruleFor(table, r)) {
                ++count;
                for (const auto& c : rule->conditions)
                    named += c.any ? 0 : 1;
                if (firstMatchDecides)
                    break;
            }
        if (count > bestCount || (count == bestCount && count > 0 && named > bestNamed)) {
            best = p;
            bestCount = count;
            bestNamed = named;
        }
    }
    return best;
}

} // namespace

PresetChoice choosePresetForFile(const PresetSet& presets, const fs::path& file,
                                 const AttributeTable& table, int shapeType) {
    PresetChoice choice;
    const std::string theme = file.empty() ? std::string() : fileTheme(file);
    std::vector<const TablePreset*> fitting; // the right kind and fields
    for (const auto& p : presets.tables)
        if (kindShapeType(p.kind) == shapeType && p.fieldsMatch(table.fields()))
            fitting.push_back(&p);
    // The tables for the file's theme; without any, the tables that name no theme.
    std::vector<const TablePreset*> candidates;
    for (const TablePreset* p : fitting)
        if (p->forTheme(theme))
            candidates.push_back(p);
    if (candidates.empty()) {
        bool themed = false;
        for (const TablePreset* p : fitting) {
            if (p->themes.empty())
                candidates.push_back(p);
            else
                themed = true;
        }
        if (candidates.empty() && themed)
            choice.unknownTheme = theme.empty() ? std::string("(none)") : theme;
    }
    // Within the download folder of a product, that product's tables first; the others when
    // none of those takes a row.
    std::vector<const TablePreset*> inFolder;
    if (!file.empty())
        for (const TablePreset* p : candidates)
            if (p->inProductFolder(file))
                inFolder.push_back(p);
    if (!inFolder.empty())
        choice.preset = bestPreset(inFolder, table);
    if (!choice.preset)
        choice.preset = bestPreset(candidates, table);
    return choice;
}

const TablePreset* choosePreset(const PresetSet& presets, const AttributeTable& table,
                                int shapeType, const fs::path& file) {
    return choosePresetForFile(presets, file, table, shapeType).preset;
}

} // namespace gw
