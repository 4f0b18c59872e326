/*
 * Writes and reads the settings file as one item per line, in a single fixed order shared by both
 * directions. settingsText builds the whole text from SettingsData and the correction tables, and
 * saveSettings hands it to writeFileAtomic and reports any failure to the host. readSettings loads
 * the file's bytes first, then a LineReader hands out one line at a time while the items are
 * parsed in the order settingsText wrote them. Any missing or unusable line throws ReadStop, which
 * ends reading, keeps a copy of the bytes and reports. applyFolderRules repairs paths after a
 * read, and settingsFromState and settingsIntoState move the items between the shared state and
 * SettingsData.
 */
#include "grid/settingsfile.h"

#include "common/error.h"
#include "common/numtext.h"
#include "common/rounding.h"
#include "common/textfile.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace gw {

namespace {

// Every item ends with CR LF, so each item takes exactly one line and the reader's line count
// stays aligned with the layout.
void addLine(std::string& out, std::string_view text) {
    out += text;
    out += "\r\n";
}

// A text item; one holding a line break would shift every later line and is left out.
void addText(std::string& out, std::string_view text) {
    // find_first_of catches a lone CR as well as a LF.
    if (text.find_first_of("\r\n") != std::string_view::npos)
        text = {};
    addLine(out, text);
}

// Why reading stopped: the message names the file, the line and what is wrong.
struct ReadStop {
    std::string what;
};

// The lines of the file, one at a time: a line ends at LF, a CR before the LF is dropped, and
// a last line without a line end still counts.
class LineReader {
public:
    // Holds only a view, so the bytes must outlive the reader; readSettings keeps them in a local
    // that outlives it.
    explicit LineReader(std::string_view bytes) : bytes_(bytes) {}

    // The next line; throws ReadStop when the file has ended.
    std::string_view next() {
        ++number_;
        if (pos_ >= bytes_.size())
            throw ReadStop{"the file ends before line " + std::to_string(number_) + " of " +
                           std::to_string(kSettingsLines)};
        std::size_t end = bytes_.find('\n', pos_);
        std::string_view line;
        if (end == std::string_view::npos) {
            line = bytes_.substr(pos_);
            pos_ = bytes_.size();
        } else {
            line = bytes_.substr(pos_, end - pos_);
            pos_ = end + 1;
        }
        // Only one trailing CR is removed, so a line holding just "\r" reads as empty.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Keeps the raw text so single() can parse it again at single precision.
        last_ = line;
        return line;
    }

    // The next line as a number; throws ReadStop when it holds none.
    double number() {
        std::string_view line = next();
        double v = 0;
        if (!readSettingsNumber(line, v))
            throw ReadStop{"line " + std::to_string(number_) + " does not hold a number"};
        // Infinity and NaN are treated as out of range rather than stored.
        if (!std::isfinite(v))
            outOfRange();
        return v;
    }

    float single() {
        const double v = number();
        // Checked before narrowing, so a value such as 1e39 stops the read instead of becoming an
        // infinite float.
        if (std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max()))
            outOfRange();
        // Read the decimal text straight into single precision (no double rounding).
        std::string_view t = trimBlanks(last_);
        // The sign is stripped here and put back at the end; for " -.3 " the text becomes "0.3",
        // parses to 0.3f and is returned as -0.3f.
        bool negative = false;
        if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
            negative = t.front() == '-';
            t.remove_prefix(1);
        }
        std::string digits = (!t.empty() && t.front() == '.') ? "0" : "";
        digits += t;
        float f = 0;
        auto res = std::from_chars(digits.data(), digits.data() + digits.size(), f);
        // When from_chars reports an error, the magnitude of the already read double is narrowed
        // instead, and the sign is still applied below.
        if (res.ec != std::errc())
            f = static_cast<float>(std::fabs(v)); // below the smallest single: as converted
        return negative ? -f : f;
    }

    int integer16() {
        // Rounded by roundHalfEven, then kept to the signed 16-bit range -32768..32767: 40000
        // stops the read.
        const long v = roundHalfEven(number());
        if (v < -32768 || v > 32767)
            outOfRange();
        return static_cast<int>(v);
    }

private:
    [[noreturn]] void outOfRange() const {
        throw ReadStop{"line " + std::to_string(number_) + " holds a number out of range"};
    }
    std::string_view bytes_;
    std::size_t pos_ = 0;
    int number_ = 0;
    std::string_view last_;
};

// The error_code overloads make a failing check give false instead of throwing; an empty path is
// never a file or folder.
bool isFile(const std::string& p) {
    std::error_code ec;
    return !p.empty() && fs::is_regular_file(fs::path(p), ec);
}

bool isFolder(const std::string& p) {
    std::error_code ec;
    return !p.empty() && fs::is_directory(fs::path(p), ec);
}

} // namespace

fs::path settingsPath(const fs::path& programFolder) {
    return programFolder / "system" / "dadodo.dat";
}

fs::path badSettingsPath(const fs::path& path) {
    fs::path bad = path;
    // Appends to the whole name, so dadodo.dat becomes dadodo.dat.bad rather than replacing the
    // extension.
    bad += ".bad";
    return bad;
}

std::string settingsText(const SettingsData& data, const GridTables& grid) {
    std::string out;
    // A rough 16 bytes per line; the text may grow beyond it.
    out.reserve(16 * kSettingsLines);
    addLine(out, settingsNumber(data.programVersion));
    for (const auto& r : data.recent)
        addText(out, r);
    for (std::size_t r = 0; r < static_cast<std::size_t>(kSettingsRegions); ++r) {
        for (std::size_t t = 0; t < static_cast<std::size_t>(GridTables::kTiles); ++t) {
            addLine(out, settingsNumber(grid.lonCorrections[r][t]));
            addLine(out, settingsNumber(grid.latCorrections[r][t]));
        }
    }
    addText(out, data.mapNumber);
    addText(out, data.mkgmapJar);
    addText(out, data.openDialogFolder);
    addText(out, data.regionCaption);
    addLine(out, settingsInteger(data.selectedRegion));
    addText(out, data.imgFolder);
    addText(out, data.woodland);
    for (int i = 0; i < 9; ++i)
        addLine(out, settingsInteger(kReservedValue));
    return out;
}

bool saveSettings(const fs::path& path, const SettingsData& data, const GridTables& grid,
                  Host& host) {
    try {
        // Error messages get a lead-in, while any other standard exception is reported with the
        // file named through fileMessage.
        writeFileAtomic(path, settingsText(data, grid));
        return true;
    } catch (const Error& e) {
        host.message(std::string("The settings file could not be written: ") + e.what());
    } catch (const std::exception& e) {
        host.message(fileMessage(path, e.what()));
    }
    return false;
}

bool readSettings(const fs::path& path, SettingsData& data, GridTables& grid, Host& host) {
    std::string bytes;
    try {
        bytes = readRegularFile(path); // a folder or a FIFO is refused, never waited on
    } catch (const Error& e) {
        host.message(e.what());
        return false;
    }

    LineReader lines(bytes);
    try {
        // The order of the reads below must match settingsText line for line, or every later item
        // lands in the wrong field.
        data.programVersion = lines.single();
        for (auto& r : data.recent) {
            std::string_view line = lines.next();
            // An empty line leaves the entry empty; a line naming an existing file is kept, and
            // any other line becomes a single space.
            if (line.empty())
                r.clear();
            else
                r = isFile(std::string(line)) ? std::string(line) : std::string(" ");
        }
        for (std::size_t r = 0; r < static_cast<std::size_t>(kSettingsRegions); ++r) {
            for (std::size_t t = 0; t < static_cast<std::size_t>(GridTables::kTiles); ++t) {
                grid.lonCorrections[r][t] = lines.single();
                grid.latCorrections[r][t] = lines.single();
            }
        }
        {
            std::string_view map = lines.next();
            // When leadingNumber gives 0 the line is dropped and the map number already in data
            // stays.
            if (leadingNumber(map) != 0)
                data.mapNumber = std::string(map);
        }
        data.mkgmapJar = std::string(lines.next());
        data.openDialogFolder = std::string(lines.next());
        data.regionCaption = std::string(lines.next());
        data.selectedRegion = lines.integer16();
        data.imgFolder = std::string(lines.next());
        data.woodland = std::string(lines.next());
        // The nine reserved values are only checked to be in-range integers; their values are
        // discarded.
        for (int i = 0; i < 9; ++i)
            lines.integer16();
    } catch (const ReadStop& stop) {
        // The next save writes every item; the user's values after the bad line are kept in a
        // copy of the file as it was.
        std::string text = fileMessage(path, stop.what);
        const fs::path bad = badSettingsPath(path);
        try {
            // The copy holds the original bytes unchanged, not the values read.
            writeFileAtomic(bad, bytes);
            text += ". The file is kept as " + bad.string() + ".";
        } catch (const Error& e) {
            text += ". A copy could not be kept: " + std::string(e.what());
        }
        host.message(text);
        return false;
    }
    return true;
}

bool applyFolderRules(SettingsData& data, const fs::path& programFolder) {
    // An empty jar location or main folder is left empty; only a non-empty one naming nothing is
    // replaced.
    if (!data.mkgmapJar.empty() && !isFile(data.mkgmapJar))
        data.mkgmapJar.clear();
    if (!data.openDialogFolder.empty() && !isFolder(data.openDialogFolder))
        data.openDialogFolder = programFolder.string();
    // An empty IMG folder is never a folder, so it too becomes programFolder and the result is
    // false.
    if (isFolder(data.imgFolder))
        return true;
    data.imgFolder = programFolder.string();
    return false;
}

SettingsData settingsFromState(const AppState& state, const SettingsTexts& texts) {
    SettingsData d;
    d.programVersion = state.programVersion;
    d.recent = state.recent;
    d.mapNumber = texts.mapNumber;
    d.mkgmapJar = state.mkgmapJar;
    d.openDialogFolder = state.openDialogFolder;
    d.regionCaption = texts.regionCaption;
    d.selectedRegion = state.selectedRegion;
    d.imgFolder = state.imgFolder;
    d.woodland = texts.woodland;
    return d;
}

// The three box texts have no place in AppState, so they are handed back for the caller to put
// into the boxes.
SettingsTexts settingsIntoState(const SettingsData& data, AppState& state) {
    state.programVersion = data.programVersion;
    state.recent = data.recent;
    state.mkgmapJar = data.mkgmapJar;
    state.openDialogFolder = data.openDialogFolder;
    state.selectedRegion = data.selectedRegion;
    state.imgFolder = data.imgFolder;
    return SettingsTexts{data.mapNumber, data.regionCaption, data.woodland};
}

} // namespace gw
