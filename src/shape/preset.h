#pragma once
// Product presets: plain-text rules that recognise the attribute table of a known product (an
// Ordnance Survey vector product, say) by the file's theme and the table's fields, and give each
// record its Garmin type, its labels, the last map level it shows at and its preview colour.
//
// A preset file holds one product and any number of tables. The format follows mkgmap's style
// rules (a condition on the record, then the Garmin element in brackets):
//
//   # a comment (a "#" at the start of a line or after a blank)
//   product OS OpenMap Local
//   source  OS OpenMap Local technical documentation, Road table
//   folder  opmplc OpenMapLocal        # words of the product's download folder
//   table   Road
//   theme   Road                       # the file themes: SU_Road.shp
//   fields  ID DISTNAME ROADNUMBER CLASSIFICA DRAWLEVEL OVERRIDE FEATCODE
//   kind    line                       # area, line or point
//   label   '${ROADNUMBER|highway-symbol:box} ${DISTNAME}' | '${DISTNAME}'
//   FEATCODE=15710 [0x01 level 3 shield hbox colour #06B1CA]
//   CLASSIFICA='Populated Place' & FONTHEIGHT=Large [0x0400 level 3]
//   FEATCODE=15750 [0x05 level 1 shield none]
//   FEATCODE=* [none]                  # left out: not a map feature
//
// The first rule whose conditions all hold gives the record's element; a record that no rule
// matches is left out. A label is the first of its '...' alternatives whose fields are all
// filled in. Tabs count as blanks.

#include "common/colour.h"
#include "shape/dbf.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace gw {

enum class PresetKind { Area, Line, Point };

// "area", "line" or "point".
std::string_view kindName(PresetKind kind);
// The shape type (5, 3, 1) whose records a kind converts.
int kindShapeType(PresetKind kind);

// True when type is a Garmin code of that kind: lines 0x01-0x3f, areas 0x01-0x7f, points
// 0x0001-0x7f1f (type in the high byte, subtype 0x00-0x1f in the low one), and for every kind
// the extended codes 0x10000-0x1ffff.
bool validGarminType(PresetKind kind, long type);
// The type as the map file writes it: "0x01", "0x0400", "0x10e00".
std::string garminTypeText(PresetKind kind, long type);

struct PresetCondition {
    int field = -1;    // index into the preset's fields
    std::string value; // trimmed text; numbers also compare by value
    bool any = false;  // FIELD=*: any non-empty value
};

struct PresetRule {
    std::vector<PresetCondition> conditions;
    long type = 0;
    int endLevel = -1; // -1: no EndLevel line
    Colour colour = 0;
    bool hasColour = false;
    // "shield NAME": the road-number symbol of this rule's labels (0: the label's; kNoShield:
    // "shield none", the number without a symbol).
    int symbol = 0;
    bool leaveOut = false; // "[none]": the record is not a map feature and is left out
    int line = 0;          // line of the preset file
    static constexpr int kNoShield = -1;
};

// One piece of a label template: literal text, or a field with an optional road-number
// symbol (the code mkgmap's highway-symbol filter puts in front, 0 for none).
struct LabelPiece {
    std::string text;
    int field = -1;
    int symbol = 0;
};
using LabelTemplate = std::vector<LabelPiece>;

// The levels of a map converted with presets: Level0=24 ... Level4=16 bits (mkgmap's default
// style: 24, 22, 20, 18, 16). The last level is the map's empty top level, as mkgmap expects, so
// a rule's "level N" runs from 0 (close in) to kPresetTopLevel (farthest out).
inline constexpr int kPresetLevelBits[] = {24, 22, 20, 18, 16};
inline constexpr int kPresetTopLevel = 3;

// The map header of a conversion with presets (and of a merged map): polishHeader's header
// with the levels above.
std::string presetMapHeader();

struct TablePreset {
    std::string product;
    std::string source;
    std::vector<std::string> folders; // words of the product's download folder ("folder" line)
    std::string table;
    std::vector<std::string> themes; // the file themes the table is for; empty: any file
    std::filesystem::path file;
    std::vector<std::string> fields;
    PresetKind kind = PresetKind::Area;
    std::vector<LabelTemplate> label;  // alternatives of Label=
    std::vector<LabelTemplate> label2; // alternatives of Label2=
    std::vector<PresetRule> rules;

    // "OS OpenMap Local, Road".
    std::string name() const { return product + ", " + table; }
    // The table's field names are the preset's, in the same order (case does not matter).
    bool fieldsMatch(const std::vector<DbfField>& tableFields) const;
    // The table is for files of that theme (fileTheme); false for a table without themes.
    bool forTheme(std::string_view theme) const;
    // A folder of the path is the product's download folder (a "folder" word in its name).
    bool inProductFolder(const std::filesystem::path& file) const;
    // The first rule that row (from 0) of the table matches, or null.
    const PresetRule* ruleFor(const AttributeTable& table, int row) const;
    // Label (which 1) or Label2 (which 2) of a row, UTF-8; empty when no alternative applies.
    // The rule's shield, when it names one, replaces the label's highway symbol.
    std::string labelFor(const AttributeTable& table, int row, int which,
                         const PresetRule* rule = nullptr) const;
};

struct PresetSet {
    std::vector<TablePreset> tables;
    std::vector<std::string> errors; // one message per file that was skipped
};

// The tables of one preset file's text. On a fault, error is "FILE: line N: what" and false
// is returned (nothing of that file is kept).
bool parsePresetText(std::string_view text, const std::filesystem::path& file,
                     std::vector<TablePreset>& out, std::string& error);

// The largest preset file read.
inline constexpr std::size_t kPresetFileLimit = std::size_t{1} << 20;

// Every "*.preset" file of a folder, in file-name order; a malformed file is skipped with its
// message in errors, and so is anything that is not a regular file (a FIFO, a device, a link to
// one) or is larger than kPresetFileLimit: nothing waits or reads without end. A missing folder
// gives an empty set.
PresetSet loadPresets(const std::filesystem::path& folder);

// The theme of a file as Ordnance Survey's downloads name them: the file name up to its first
// ".", without the "<TILE>_" of a 100 km tile (SU_RoadTunnel.shp: "RoadTunnel";
// WatercourseLink.shp: "WatercourseLink").
std::string fileTheme(const std::filesystem::path& file);

struct PresetChoice {
    const TablePreset* preset = nullptr;
    // Set when no preset is chosen although tables with themes have the file's fields: the
    // file's theme, which none of them is for (the caller reports it).
    std::string unknownTheme;
};

// The preset for a file's table and shape type. The candidates are the tables of the right kind
// whose fields match; of those, the tables for the file's theme, or when there are none the
// tables without themes (a table with themes never takes a file of another theme); when a
// folder of the path is a product's download folder, that product's tables first (the others
// when none of those takes a row). Among them, the one whose rules match the most rows, on a tie
// the one whose rules name the most values, then the first loaded; none when no rule of any of
// them matches a row. An empty path has no theme.
PresetChoice choosePresetForFile(const PresetSet& presets, const std::filesystem::path& file,
                                 const AttributeTable& table, int shapeType);
const TablePreset* choosePreset(const PresetSet& presets, const AttributeTable& table,
                                int shapeType, const std::filesystem::path& file = {});

} // namespace gw
