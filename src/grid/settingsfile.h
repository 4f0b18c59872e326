#pragma once
// The settings file system/dadodo.dat: everything the program keeps between runs, one item per
// line, CR LF line ends, always 11,333 lines:
//
//   1            program version (number)
//   2-5          recent-file entries, most recent first (text)
//   6-11317      for region 0..55, tile 0..100: longitude correction, then latitude (numbers)
//   11318        map number of the IMG panel (text)
//   11319        mkgmap.jar location (text)
//   11320        main folder (text)
//   11321        caption of the selected region ("SU", or "-") (text)
//   11322        selected region index, -1 for none (integer)
//   11323        IMG folder (text)
//   11324        woodland type text (text)
//   11325-11333  nine reserved lines, always 56 (integers)
//
// Texts are written unchanged; numbers in the settings number form (" .3 ", "-1 ", " 56 ").

#include "common/appstate.h"
#include "common/host.h"
#include "grid/gridtables.h"

#include <array>
#include <filesystem>
#include <string>

namespace gw {

// The items of the settings file other than the correction tables.
struct SettingsData {
    float programVersion = 0.3f;
    std::array<std::string, 4> recent;  // captions of the recent-file entries
    std::string mapNumber = "11110000"; // text of the map number box
    std::string mkgmapJar;
    std::string openDialogFolder;
    std::string regionCaption = "-"; // caption of the selected region label
    int selectedRegion = -1;
    std::string imgFolder;
    std::string woodland; // text of the woodland type box
};

// The texts of the window's boxes the settings file keeps beside the shared state.
struct SettingsTexts {
    std::string mapNumber;     // the map number box
    std::string regionCaption; // the selected region's caption
    std::string woodland;      // the woodland type box
};

// The items to write: the shared state's values and the boxes' texts.
SettingsData settingsFromState(const AppState& state, const SettingsTexts& texts);
// The items read, back into the shared state; returns the texts for the boxes.
SettingsTexts settingsIntoState(const SettingsData& data, AppState& state);

constexpr int kSettingsLines = 11333;
constexpr int kSettingsFirstCorrectionLine = 6;
constexpr int kSettingsRegions = 56; // regions 0..55 are kept, with all 101 tiles each
constexpr int kReservedValue = 56;

// programFolder + "/system/dadodo.dat".
std::filesystem::path settingsPath(const std::filesystem::path& programFolder);
// The copy of a settings file that could not be read whole: path + ".bad".
std::filesystem::path badSettingsPath(const std::filesystem::path& path);

// Line number (from 1) of the longitude correction of region r, tile t; the latitude
// correction is on the next line.
constexpr int correctionLine(int region, int tile) {
    return kSettingsFirstCorrectionLine + 2 * (GridTables::kTiles * region + tile);
}

// The whole file's bytes. A text holding a line break would shift every later line, so such a
// text is written as an empty line.
std::string settingsText(const SettingsData& data, const GridTables& grid);

// saveSettings: writes the file through a temporary file in the same folder, renamed over the old
// one only once every line is written and flushed. On failure the old file stays whole, the
// message (naming the file) goes to the host and false is returned.
bool saveSettings(const std::filesystem::path& path, const SettingsData& data,
                  const GridTables& grid, Host& host);

// loadSettings, the reading part: lays the file's items over `data` and `grid` in order. Recent
// entries naming a missing file become a single space; the map number is taken only when it
// reads as a number other than 0; the reserved lines are read and dropped.
// When the file cannot be opened (or is no regular file: a folder, a FIFO), ends early, or a
// number line holds no number, a message naming the file (and the line) goes to the host,
// reading stops there, the items before it keep their new values and false is returned. A file
// read in part is first copied as badSettingsPath (the message says so), so that the next save,
// which writes every item, loses none of the user's values.
bool readSettings(const std::filesystem::path& path, SettingsData& data, GridTables& grid,
                  Host& host);

// The folder rules that follow a complete read: a jar location naming no file becomes empty;
// a main folder naming no folder becomes programFolder; an IMG folder naming no folder becomes
// programFolder. Returns true when the IMG folder named an existing folder.
bool applyFolderRules(SettingsData& data, const std::filesystem::path& programFolder);

} // namespace gw
