#pragma once
// Product presets: plain-text rules that recognise the attribute table of a known product (an
// Ordnance Survey vector product, say) by its fields, and give each record its Garmin type,
// its labels, the last map level it shows at and its preview colour.
//
// A preset file holds one product and any number of tables. The format follows mkgmap's style
// rules (a condition on the record, then the Garmin element in brackets):
//
//   # a comment (a "#" at the start of a line or after a blank)
//   product OS OpenMap Local
//   source  OS OpenMap Local technical documentation, Road table
//   table   Road
//   fields  ID DISTNAME ROADNUMBER CLASSIFICA DRAWLEVEL OVERRIDE FEATCODE
//   kind    line                       # area, line or point
//   label   '${ROADNUMBER|highway-symbol:hbox}' | '${DISTNAME}'
//   label2  '${DISTNAME}'
//   FEATCODE=15710 [0x01 level 1 shield hbox colour #06B1CA]
//   CLASSIFICA='Populated Place' & FONTHEIGHT=Large [0x0400 level 1]
//   FEATCODE=* [0x06]
//
// The first rule whose conditions all hold gives the record's element; a record that no rule
// matches is left out. A label is the first of its '...' alternatives whose fields are all
// filled in.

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
    int symbol = 0; // "shield NAME": the road-number symbol of this rule's labels (0: the label's)
    int line = 0;   // line of the preset file
};

// One piece of a label template: literal text, or a field with an optional road-number
// symbol (the code mkgmap's highway-symbol filter puts in front, 0 for none).
struct LabelPiece {
    std::string text;
    int field = -1;
    int symbol = 0;
};
using LabelTemplate = std::vector<LabelPiece>;

struct TablePreset {
    std::string product;
    std::string source;
    std::string table;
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

// Every "*.preset" file of a folder, in file-name order; a malformed file is skipped with its
// message in errors. A missing folder gives an empty set.
PresetSet loadPresets(const std::filesystem::path& folder);

// The preset for a table and shape type: among those of the right kind whose fields match, the
// one whose rules match the most rows (the first loaded on a tie); null when no rule of any of
// them matches a row.
const TablePreset* choosePreset(const PresetSet& presets, const AttributeTable& table,
                                int shapeType);

} // namespace gw
