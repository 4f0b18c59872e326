// Product presets and the themes of Ordnance Survey's downloads: one file per theme, named as
// OS names it and with the fields its stylesheets list, converted with the shipped presets; a
// theme no preset knows; the map header of preset maps; tabs in a preset.

#include "common/fakehost.h"
#include "common/tempdir.h"
#include "shape/convshp.h"
#include "shape/osfixtures.h"
#include "shape/preset.h"

#include <gtest/gtest.h>

namespace gw {
namespace {

namespace fs = std::filesystem;

// The shipped presets are loaded once, on first use, by a function-local static and shared by
// every test; the pointer is to const, as ShapeState holds it.
std::shared_ptr<const PresetSet> shipped() {
    static const auto set = std::make_shared<const PresetSet>(loadPresets(GW_PRESET_DIR));
    return set;
}

// `ok` is the conversion's return value and `mp` the bytes read back after it. `host` keeps the
// messages and status lines, and `preset` is the table the conversion chose, or null when none
// took the file.
struct Result {
    bool ok = false;
    std::string mp;
    test::FakeHost host;
    const TablePreset* preset = nullptr;
};

// Converts one shapefile into an out folder beside it with the given presets, where null means no
// presets. It then reads the file state.currentFile names, which the tests expect to be the new
// map, since they check it for the map header.
Result convertFile(const fs::path& shp, std::shared_ptr<const PresetSet> presets) {
    Result r;
    NullCanvas canvas;
    ShapeState shape;
    shape.presets = std::move(presets);
    AppState state;
    state.currentFile = shp.string();
    const fs::path out = shp.parent_path() / "out";
    fs::create_directories(out);
    r.ok = shapefileToPolish(state, shape, r.host, canvas, {}, out);
    r.preset = shape.preset;
    r.mp = test::readBytes(state.currentFile);
    return r;
}

// The seven field names, in order, of the named-place files used in the cases below.
const std::vector<std::string> kOml7 = {"ID",         "DISTNAME",   "HTMLNAME", "CLASSIFICA",
                                        "FONTHEIGHT", "ORIENTATIO", "FEATCODE"};
// The same names and order as omlRoadFields in the fixtures.
const std::vector<std::string> kRoad7 = {"ID",        "DISTNAME", "ROADNUMBER", "CLASSIFICA",
                                         "DRAWLEVEL", "OVERRIDE", "FEATCODE"};
// The 19 fields of a RoadLink file, in order; roadLink fills one row in this order.
const std::vector<std::string> kRoadLink = {
    "fictitious", "identifier", "class",    "roadNumber", "name1",     "name1_lang", "name2",
    "name2_lang", "formOfWay",  "length",   "primary",    "trunkRoad", "loop",       "startNode",
    "endNode",    "structure",  "nameTOID", "numberTOID", "function"};

// Only the road number (roadNumber), the first name (name1) and `function` vary. The rest are
// fixed values, with "false" for the flags and "a" and "b" as the end nodes.
std::vector<test::Cell> roadLink(const char* number, const char* name, const char* function) {
    return {"false", "id",    "Unclassified", number,  name, "",  "", "", "Single Carriageway",
            "90",    "false", "false",        "false", "a",  "b", "", "", "",
            function};
}

// Each case writes one file with a single record, either in a download folder or at the folder's
// top, converts it with the shipped presets and checks which table took it. The same file name can
// go to different tables by the row's values alone: SU_RoadTunnel with code 15792 goes to one
// product's table and with 25792 to the other's.
TEST(OsThemes, EachThemeFileIsTypedByItsOwnTable) {
    struct Case {
        const char* folder; // the download folder the file lies in ("" for none)
        const char* base;   // the file name as OS names it
        int shapeType;
        std::vector<std::string> fields;
        std::vector<test::Cell> row;
        const char* preset;  // the table that takes it
        const char* section; // its section's start; "" when the record is left out
    } cases[] = {
        {"",
         "SU_RoadTunnel",
         3,
         {"ID", "FEATCODE"},
         {"1", "15792"},
         "OS OpenMap Local, Road Tunnel",
         "[POLYLINE]\r\nType=0x06\r\nLabel=\r\nEndLevel=0\r\n"},
        {"",
         "SU_RailwayTunnel",
         3,
         {"ID", "FEATCODE"},
         {"1", "15303"},
         "OS OpenMap Local, Railway Tunnel",
         "[POLYLINE]\r\nType=0x14\r\nLabel=\r\nEndLevel=0\r\n"},
        {"",
         "SU_RoadTunnel",
         3,
         {"ID", "FEATCODE"},
         {"1", "25792"},
         "OS VectorMap District, Road Tunnel",
         "[POLYLINE]\r\nType=0x06\r\nLabel=\r\n"},
        {"",
         "SU_ElectricityTransmissionLine",
         3,
         {"ID", "FEATCODE"},
         {"1", "15102"},
         "OS OpenMap Local, Electricity Transmission Line",
         "[POLYLINE]\r\nType=0x29\r\nLabel=\r\nEndLevel=1\r\n"},
        {"",
         "SU_SurfaceWater_Line",
         3,
         {"ID", "FEATCODE"},
         {"1", "25600"},
         "OS VectorMap District, Surface Water Line",
         "[POLYLINE]\r\nType=0x18\r\nLabel=\r\nEndLevel=1\r\n"},
        {"",
         "SU_AdministrativeBoundary",
         3,
         {"ID", "CLASSIFICA", "FEATCODE"},
         {"1", "County Or Region Or Island", "25202"},
         "OS VectorMap District, Administrative Boundary",
         "[POLYLINE]\r\nType=0x1d\r\nLabel=\r\nEndLevel=2\r\n"},
        {"",
         "SU_Foreshore",
         5,
         {"ID", "FEATCODE"},
         {"1", "25612"},
         "OS VectorMap District, Foreshore",
         "[POLYGON]\r\nType=0x53\r\nLabel=\r\nEndLevel=1\r\n"},
        {"",
         "SU_Glasshouse",
         5,
         {"ID", "FEATCODE"},
         {"1", "25016"},
         "OS VectorMap District, Glasshouse",
         "[POLYGON]\r\nType=0x13\r\nLabel=\r\nEndLevel=0\r\n"},
        {"",
         "SU_Ornament",
         5,
         {"ID", "FEATCODE"},
         {"1", "25500"},
         "OS VectorMap District, Ornament",
         ""},
        {"",
         "SU_NamedPlace",
         1,
         kOml7,
         {"1", "Reading", "Reading", "Populated Place", "Extra Large", "0", "25801"},
         "OS VectorMap District, Named Place",
         "[POI]\r\nType=0x0600\r\nLabel=Reading\r\nEndLevel=3\r\n"},
        {"vmdvec_su",
         "SU_NamedPlace",
         1,
         kOml7,
         {"1", "River Kennet", "River Kennet", "Hydrography", "Small", "0", "25804"},
         "OS VectorMap District, Named Place",
         "[POI]\r\nType=0x6500\r\nLabel=River Kennet\r\nEndLevel=1\r\n"},
        {"",
         "SU_Roundabout",
         1,
         {"ID", "CLASSIFICA", "FEATCODE"},
         {"1", "A Road", "15704"},
         "OS OpenMap Local, Roundabout",
         ""},
        {"",
         "SU_MotorwayJunction",
         1,
         {"ID", "JUNCTNUM", "FEATCODE"},
         {"1", "M4 J13", "15200"},
         "OS OpenMap Local, Motorway Junction",
         "[POI]\r\nType=0x2800\r\nLabel=M4 J13\r\nEndLevel=1\r\n"},
        {"vmdvec_su",
         "SU_MotorwayJunction",
         1,
         {"ID", "JUNCTNUM", "FEATCODE"},
         {"1", "M3 J6", "25200"},
         "OS VectorMap District, Motorway Junction",
         "[POI]\r\nType=0x2800\r\nLabel=M3 J6\r\nEndLevel=1\r\n"},
        {"",
         "SU_SpotHeight",
         1,
         {"ID", "HEIGHT", "FEATCODE"},
         {"1", "123", "25300"},
         "OS VectorMap District, Spot Height",
         "[POI]\r\nType=0x6616\r\nLabel=123\r\nEndLevel=0\r\n"},
        {"",
         "SU_Road",
         3,
         kRoad7,
         {"1", "Newbury Road", "A34", "Primary Road", "0", "F", "25723"},
         "OS VectorMap District, Road",
         "[POLYLINE]\r\nType=0x02\r\nLabel=~[0x2e]A34 Newbury Road\r\nEndLevel=3\r\n"},
        {"vmdvec_su",
         "SU_Road",
         3,
         kRoad7,
         {"1", "", "M4", "Motorway", "0", "F", "15710"},
         "OS VectorMap District, Road",
         "[POLYLINE]\r\nType=0x01\r\nLabel=~[0x2d]M4\r\n"},
        // In the other product's folder, a table of that product that takes no row: the
        // table that does.
        {"vmdvec_su",
         "SU_Road",
         3,
         kRoad7,
         {"1", "Love Lane", "", "Local Road", "0", "F", "15760"},
         "OS OpenMap Local, Road",
         "[POLYLINE]\r\nType=0x06\r\nLabel=Love Lane\r\nEndLevel=0\r\n"},
        {"",
         "SU_RoadNode",
         1,
         {"identifier", "formOfNode"},
         {"id1", "junction"},
         "OS Open Roads, RoadNode",
         ""},
        {"",
         "SU_MotorwayJunction",
         1,
         {"identifier", "number"},
         {"id1", "M4 J13"},
         "OS Open Roads, MotorwayJunction",
         "[POI]\r\nType=0x2800\r\nLabel=M4 J13\r\nEndLevel=1\r\n"},
        {"", "SU_RoadLink", 3, kRoadLink, roadLink("C123", "Love Lane", "Minor Road"),
         "OS Open Roads, RoadLink",
         "[POLYLINE]\r\nType=0x05\r\nLabel=C123 Love Lane\r\nEndLevel=1\r\n"},
        {"",
         "WatercourseLink",
         3,
         {"name1", "identifier", "startNode", "endNode", "form", "flow", "fictitious", "length",
          "name2"},
         {"River Kennet", "id", "a", "b", "inlandRiver", "in direction", "false", "100", ""},
         "OS Open Rivers, WatercourseLink",
         "[POLYLINE]\r\nType=0x1f\r\nLabel=River Kennet\r\nEndLevel=3\r\n"},
        {"",
         "HydroNode",
         1,
         {"identifier", "formOfNode"},
         {"id1", "junction"},
         "OS Open Rivers, HydroNode",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " " + c.base);
        test::TempDir dir("gw-ostheme");
        // An empty folder name puts the file directly in the temporary folder.
        const fs::path folder = *c.folder ? dir / c.folder : dir.path();
        test::writeOsTheme(folder, c.base, c.shapeType, c.fields, {c.row});
        const Result r = convertFile(folder / (std::string(c.base) + ".shp"), shipped());
        ASSERT_TRUE(r.ok) << (r.host.messages.empty() ? "" : r.host.messages[0]);
        ASSERT_NE(r.preset, nullptr);
        EXPECT_EQ(r.preset->name(), c.preset);
        // A prefix test: the map must begin with the header of preset maps.
        EXPECT_EQ(r.mp.rfind(presetMapHeader(), 0), 0u) << "the levels of a preset map";
        if (*c.section) {
            EXPECT_NE(r.mp.find(c.section), std::string::npos) << c.section << "\n" << r.mp;
        } else {
            // Only the network's topology or an ornament: no section, and counted.
            EXPECT_EQ(r.mp, presetMapHeader() + "\r\n");
            ASSERT_FALSE(r.host.statuses.empty());
            EXPECT_NE(r.host.statuses.back().find(
                          "1 record is not a map feature (the preset leaves them out)"),
                      std::string::npos)
                << r.host.statuses.back();
        }
        // No case, whatever its table, produces a second label line.
        EXPECT_EQ(r.mp.find("Label2="), std::string::npos);
    }
}

// A file of a theme that no preset is for, with the fields of Ordnance Survey themes: said on
// the status line, and never given the type of another theme (the Electricity Transmission
// Line table has the same fields and a rule for any feature code).
TEST(OsThemes, AThemeNoPresetKnowsIsReported) {
    test::TempDir dir("gw-ostheme-unknown");
    // The record's feature code, 15102, is the one the Electricity Transmission Line case above
    // maps to type 0x29, and its fields are the same.
    test::writeOsTheme(dir.path(), "SU_Pylons", 3, {"ID", "FEATCODE"}, {{"1", "15102"}});
    const Result on = convertFile(dir / "SU_Pylons.shp", shipped());
    // Null presets: the same file converted by its classes alone, the baseline the preset run must
    // equal.
    const Result off = convertFile(dir / "SU_Pylons.shp", nullptr);
    ASSERT_TRUE(on.ok && off.ok);
    EXPECT_EQ(on.preset, nullptr);
    EXPECT_EQ(on.mp, off.mp) << "converted by its classes, as without presets";
    EXPECT_EQ(on.mp.find("Type=0x29"), std::string::npos);
    ASSERT_FALSE(on.host.statuses.empty());
    EXPECT_NE(on.host.statuses.back().find(
                  "No preset is for the theme Pylons of SU_Pylons.shp; converted by its classes"),
              std::string::npos)
        << on.host.statuses.back();

    // A preset table without a theme line is still taken by its fields alone, as before.
    std::vector<TablePreset> tables;
    std::string error;
    // A table with product, source, fields, kind and one rule, but no theme line. Its rule maps
    // code 15102 to type 0x29 at end level 1, which the map must show.
    ASSERT_TRUE(parsePresetText("product P\nsource S\ntable T\nfields ID FEATCODE\nkind line\n"
                                "FEATCODE=15102 [0x29 level 1]\n",
                                "p.preset", tables, error))
        << error;
    // A set holding only that one table, so nothing else can take the file.
    auto own = std::make_shared<PresetSet>();
    own->tables = tables;
    const Result old = convertFile(dir / "SU_Pylons.shp", own);
    ASSERT_NE(old.preset, nullptr);
    EXPECT_NE(old.mp.find("Type=0x29\r\nLabel=\r\nEndLevel=1\r\n"), std::string::npos);
}

TEST(PresetMapHeader, FiveLevelsWithTheTopOneEmpty) {
    const std::string header = presetMapHeader();
    const std::string plain = polishHeader();
    // Five levels of 24, 22, 20, 18 and 16 bits with zooms 0 to 4, ending the header transparent.
    EXPECT_NE(header.find("\r\nLevels=5\r\nLevel0=24\r\nLevel1=22\r\nLevel2=20\r\nLevel3=18\r\n"
                          "Level4=16\r\nZoom0=0\r\nZoom1=1\r\nZoom2=2\r\nZoom3=3\r\nZoom4=4\r\n"
                          "Transparent=Y\r\n[END-IMG ID]\r\n"),
              std::string::npos)
        << header;
    // The rest of the header is the plain one's.
    EXPECT_EQ(header.substr(0, header.find("Levels=")), plain.substr(0, plain.find("Levels=")));
    EXPECT_NE(plain.find("Levels=2\r\nLevel0=24\r\nLevel1=22\r\nZoom0=0\r\nZoom1=1\r\n"),
              std::string::npos)
        << "the header of maps without presets stays";
    // Level 4 is the map's top level, which mkgmap keeps empty: rules go up to level 3.
    EXPECT_EQ(kPresetTopLevel + 2, static_cast<int>(std::size(kPresetLevelBits)));
    std::vector<TablePreset> tables;
    std::string error;
    EXPECT_TRUE(parsePresetText("product P\nsource S\ntable T\nfields ID\nkind line\n"
                                "ID=1 [0x01 level 3]\n",
                                "p.preset", tables, error))
        << error;
}

// Tabs are blanks everywhere in a preset: a tab before a rule's "[" or between the fields
// never becomes part of a value or a name.
TEST(PresetFormat, TabsAreBlanks) {
    std::vector<TablePreset> tables;
    std::string error;
    // Tabs separate every keyword, name and rule part, and the second rule mixes a space and a tab
    // and ends in a "#" note. Neither may end up in a field name, a theme name or a rule.
    ASSERT_TRUE(parsePresetText("product\tP\nsource\tS\ntable\tT\ntheme\tRoad\tLane\n"
                                "fields\tID\tCODE\nkind\tline\nlabel\t'${CODE}'\n"
                                "CODE=1\t[0x01\tlevel\t3]\nCODE=2 \t [0x02]\t# note\n",
                                "tab.preset", tables, error))
        << error;
    ASSERT_EQ(tables.size(), 1u);
    const TablePreset& t = tables[0];
    EXPECT_EQ(t.fields, (std::vector<std::string>{"ID", "CODE"}));
    EXPECT_EQ(t.themes, (std::vector<std::string>{"Road", "Lane"}));
    // Two rows whose CODE is 1 and 2. ruleFor takes the table and a row index, so each row must
    // find the rule for its own code.
    AttributeTable table;
    table.setFields({{"ID", 4}, {"CODE", 4}});
    for (const char* code : {"1", "2"}) {
        table.addCell("7", CodePage::Utf8);
        table.addCell(code, CodePage::Utf8);
        table.endRow();
    }
    const PresetRule* first = t.ruleFor(table, 0);
    const PresetRule* second = t.ruleFor(table, 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->type, 0x01);
    // "level\t3" is read as end level 3, the tab being a blank.
    EXPECT_EQ(first->endLevel, 3);
    EXPECT_EQ(second->type, 0x02);
}

// As the cases show, the theme is the file name without its folder and .shp, and without a leading
// square or area code up to the first underscore. Later underscores stay, and a name without an
// underscore is kept whole.
TEST(PresetFormat, FileThemes) {
    const struct {
        const char* path;
        const char* theme;
    } cases[] = {
        {"data/SU_RoadTunnel.shp", "RoadTunnel"},
        {"SU_SurfaceWater_Area.shp", "SurfaceWater_Area"},
        {"WatercourseLink.shp", "WatercourseLink"},
        {"GB_GreenspaceSite.shp", "GreenspaceSite"},
        {"roads.shp", "roads"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fileTheme(c.path), c.theme) << c.path;
}

} // namespace
} // namespace gw
