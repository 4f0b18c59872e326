#pragma once
// Conversion of a shapefile into a Polish map (.mp): the attribute table read into the
// attribute list and the class list, the theme chosen from the classes, the map header and one
// section per shape record, the preview drawn on the way.

#include "common/appstate.h"
#include "common/canvas.h"
#include "common/colour.h"
#include "common/correction.h"
#include "common/host.h"
#include "shape/dbf.h"
#include "shape/preset.h"
#include "shape/shapefile.h"
#include "shape/shapepreview.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace gw {

// Where a conversion's map text goes instead of a file (ShapeState::textSink).
class MapTextSink {
public:
    virtual ~MapTextSink() = default;
    // text followed by CR LF, as a map file gets it; throws WriteError when it cannot be kept.
    virtual void line(std::string_view text) = 0;
    // The same for a record's text that is whole sections of one group, its lines ended by CR
    // LF (labels never break a line): group is SectionCutter::Group, and for an area (one
    // section) size is the size SectionCutter reads from its Data lines, bit for bit. A taker
    // that cuts the text itself need not override it.
    virtual void sections(std::string_view text, int group, double size) {
        (void)group;
        (void)size;
        line(text);
    }
};

// Everything of the conversion that lives in the main window.
struct ShapeState {
    ShpHeader shpHeader;              // header of the last shapefile converted
    AttributeTable table;             // lv1: the attribute table, rows read on demand
    std::string classList;            // distinct classes, each followed by ","
    std::vector<std::string> classes; // List1 entries
    // setTypeTables's tables: Polish type codes (hex digits) and preview colours, entry k + 1 for
    // record k. The conversion takes each record's type and colour from typeOfRecord instead.
    std::vector<std::string> typeCodes;
    std::vector<Colour> typeColours;
    ShapePreview view;         // fitted view, viewSet
    long long recordCount = 0; // one more than the number of attribute records read
                               // (table.rowCount() + 1)
    bool readingTable = false; // an attribute reading is under way
    // Product presets (shape/preset.h) the conversion looks in; null: presets are off, and
    // every table is converted by the class themes below.
    std::shared_ptr<const PresetSet> presets;
    const TablePreset* preset = nullptr; // the preset of the last conversion, null for none
    // Exact datum: British National Grid files go straight to WGS84 through OSTN15, the Lat and
    // Lon corrections are not added and the map opens with kWgs84MapComment (shapecrs.h).
    bool exactDatum = false;
    // The last conversion was abandoned for an interrupt or a write failure (not a fault in
    // its input): no map was written and the old one, if any, is as it was.
    bool abandoned = false;
    // When set, a record is converted only when this holds for its first point in the file's
    // own coordinates (before any projection); the others are left out as a null shape is.
    std::function<bool(double x, double y)> keepRecord;
    // When set, the map's text goes here as it is written instead of into a file (a merge takes
    // its members so): no file is made, and the taker drops the text of a conversion that
    // does not end well. Set and cleared again by whoever takes the text.
    MapTextSink* textSink = nullptr;
};

// Themes of setTypeTables.
enum Theme { kBuilding = 0, kWater = 1, kWoodland = 2, kRoad = 3 };

// ---- Attribute table ----

// A file beside a shapefile: the folder, then the file name up to its first "." followed by
// the extension (maps/SU_Wood.shp and ".prj" -> maps/SU_Wood.prj).
std::filesystem::path besidePath(const std::string& currentFile, std::string_view extension);

// The attribute table beside a shapefile: besidePath with ".dbf".
std::filesystem::path tablePath(const std::string& currentFile);

// readAttributeTable: read the attribute table of state.currentFile (scanAttributeTable), then
// switch the busy pointer off; "Can't find dbf" when currentFile has 2 characters or fewer.
void readAttributeTable(AppState& state, ShapeState& shape, Host& host);

// scanAttributeTable: read the table once for recordCount, classList and classes; shape.table then
// reads the records read here (those before a failure or the stop) on demand, record r as row r,
// its class the text of the second field. Failures are shown through the host; what was read before
// them is kept.
void scanAttributeTable(const std::filesystem::path& table, ShapeState& shape, Host& host);

// ---- Conversion ----

// The map header of a conversion without presets: every line followed by CR LF.
std::string polishHeader();

// The Polish type code and preview colour of a record under a theme (-1: none): `entry` is the
// record number plus 1 and `cls` its class (empty without a table row).
void typeOfRecord(const ShapeState& shape, int theme, std::size_t entry, std::string_view cls,
                  std::string_view& type, Colour& colour);

// setTypeTables: the type codes and colours of a theme for entries 0 to recordCount (typeOfRecord
// of each into shape.typeCodes and shape.typeColours).
void setTypeTables(ShapeState& shape, int theme);

// The theme the classes call for, or -1 for none.
int chooseTheme(const ShapeState& shape);

// latPlusCorrection / lonPlusCorrection: the number a text begins with plus the Lat / Lon box
// value, in the general number form.
std::string latPlusCorrection(std::string_view text, const Correction& corr);
std::string lonPlusCorrection(std::string_view text, const Correction& corr);

// shapefileToPolish: convert state.currentFile into outDir/<base name>.mp (the window passes
// programFolder).
//
// Coordinates in British National Grid metres (see shapecrs.h) are turned into OSGB36
// longitude and latitude before they are written, drawn and fitted, and the status line says
// so; PROJ looks in projPaths (the window passes datumSearchPaths(programFolder); empty: PROJ's own
// folders). A shapefile in another projected system is refused with a message: nothing is
// written and currentFile stays as it was.
//
// With presets on (shape.presets) and a preset recognising the file's table
// (choosePresetForFile), the map opens with presetMapHeader's levels, the types, labels,
// EndLevel and preview colours come from the preset's rules, points become one [POI] each with
// its label, records that no rule matches or that a "[none]" rule takes are left out, and the
// status line names the preset and counts them. A file with the fields of a preset table of
// another theme is named on the status line. Any other table is converted exactly as without
// presets.
//
// After the records (or an error after the table was read) the finishing steps run: the
// preview is marked fitted, the progress bar and the activity caption are hidden and
// state.currentFile becomes the output file. A file of shape type 0 gets the header only, leaves
// the view unfitted and currentFile as it was. Returns true when the conversion ran to its end.
bool shapefileToPolish(AppState& state, ShapeState& shape, Host& host, Canvas& canvas,
                       const Correction& corr, const std::filesystem::path& outDir,
                       const std::vector<std::filesystem::path>& projPaths = {});

} // namespace gw
