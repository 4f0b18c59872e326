// Product presets: the shipped preset files against the schemas they claim, the file format's
// faults, and conversions of Ordnance Survey-like tables with them.

#include "common/fakehost.h"
#include "common/tempdir.h"
#include "shape/convshp.h"
#include "shape/mergemp.h"
#include "shape/osfixtures.h"
#include "shape/preset.h"

#include <gtest/gtest.h>

#include <map>

#include <sys/stat.h>

namespace gw {
namespace {

namespace fs = std::filesystem;

// Loaded on the first call into a function-local static and then shared by every test. The set is
// const, so no test can change what another sees. Tests that dereference a chosen preset after
// convert returns rely on this static keeping the set alive.
std::shared_ptr<const PresetSet> shippedPresets() {
    static const auto set = std::make_shared<const PresetSet>(loadPresets(GW_PRESET_DIR));
    return set;
}

// The file theme and the shapefile fields, in order, of each table as Ordnance Survey's
// stylesheets list them.
const std::map<std::string, std::pair<std::string, std::string>> kSchemas = {
    {"OS OpenMap Local, Road",
     {"Road", "ID DISTNAME ROADNUMBER CLASSIFICA DRAWLEVEL OVERRIDE FEATCODE"}},
    {"OS OpenMap Local, Road Tunnel", {"RoadTunnel", "ID FEATCODE"}},
    {"OS OpenMap Local, Roundabout", {"Roundabout", "ID CLASSIFICA FEATCODE"}},
    {"OS OpenMap Local, Motorway Junction", {"MotorwayJunction", "ID JUNCTNUM FEATCODE"}},
    {"OS OpenMap Local, Building", {"Building", "ID FEATCODE"}},
    {"OS OpenMap Local, Glasshouse", {"Glasshouse", "ID FEATCODE"}},
    {"OS OpenMap Local, Important Building",
     {"ImportantBuilding", "ID DISTNAME BUILDGTHEM CLASSIFICA FEATCODE"}},
    {"OS OpenMap Local, Woodland", {"Woodland", "ID FEATCODE"}},
    {"OS OpenMap Local, Surface Water Area", {"SurfaceWater_Area", "ID FEATCODE"}},
    {"OS OpenMap Local, Tidal Water", {"TidalWater", "ID FEATCODE"}},
    {"OS OpenMap Local, Foreshore", {"Foreshore", "ID FEATCODE"}},
    {"OS OpenMap Local, Functional Site",
     {"FunctionalSite", "ID DISTNAME SITETHEME CLASSIFICA FEATCODE"}},
    {"OS OpenMap Local, Surface Water Line", {"SurfaceWater_Line", "ID FEATCODE"}},
    {"OS OpenMap Local, Railway Track", {"RailwayTrack", "ID CLASSIFICA FEATCODE"}},
    {"OS OpenMap Local, Railway Tunnel", {"RailwayTunnel", "ID FEATCODE"}},
    {"OS OpenMap Local, Tidal Boundary", {"TidalBoundary", "ID CLASSIFICA FEATCODE"}},
    {"OS OpenMap Local, Electricity Transmission Line",
     {"ElectricityTransmissionLine", "ID FEATCODE"}},
    {"OS OpenMap Local, Named Place",
     {"NamedPlace", "ID DISTNAME HTMLNAME CLASSIFICA FONTHEIGHT ORIENTATIO FEATCODE"}},
    {"OS OpenMap Local, Railway Station", {"RailwayStation", "ID DISTNAME CLASSIFICA FEATCODE"}},
    {"OS OpenMap Local, Car Charging Point",
     {"CarChargingPoint", "ID TYPE RATEDVOLT CHARGEMETH FEATCODE"}},
    {"OS Open Roads, RoadLink",
     {"RoadLink",
      "fictitious identifier class roadNumber name1 name1_lang name2 name2_lang formOfWay "
      "length primary trunkRoad loop startNode endNode structure nameTOID numberTOID function"}},
    {"OS Open Roads, RoadNode", {"RoadNode", "identifier formOfNode"}},
    {"OS Open Roads, MotorwayJunction", {"MotorwayJunction", "identifier number"}},
    {"OS VectorMap District, Road",
     {"Road", "ID DISTNAME ROADNUMBER CLASSIFICA DRAWLEVEL OVERRIDE FEATCODE"}},
    {"OS VectorMap District, Road Tunnel", {"RoadTunnel", "ID FEATCODE"}},
    {"OS VectorMap District, Roundabout", {"Roundabout", "ID CLASSIFICA FEATCODE"}},
    {"OS VectorMap District, Motorway Junction", {"MotorwayJunction", "ID JUNCTNUM FEATCODE"}},
    {"OS VectorMap District, Building", {"Building", "ID FEATCODE"}},
    {"OS VectorMap District, Glasshouse", {"Glasshouse", "ID FEATCODE"}},
    {"OS VectorMap District, Woodland", {"Woodland", "ID FEATCODE"}},
    {"OS VectorMap District, Surface Water Area", {"SurfaceWater_Area", "ID FEATCODE"}},
    {"OS VectorMap District, Tidal Water", {"TidalWater", "ID FEATCODE"}},
    {"OS VectorMap District, Foreshore", {"Foreshore", "ID FEATCODE"}},
    {"OS VectorMap District, Ornament", {"Ornament", "ID FEATCODE"}},
    {"OS VectorMap District, Functional Site",
     {"FunctionalSite", "ID DISTNAME CLASSIFICA FEATCODE"}},
    {"OS VectorMap District, Surface Water Line", {"SurfaceWater_Line", "ID FEATCODE"}},
    {"OS VectorMap District, Railway Track", {"RailwayTrack", "ID CLASSIFICA FEATCODE"}},
    {"OS VectorMap District, Railway Tunnel", {"RailwayTunnel", "ID FEATCODE"}},
    {"OS VectorMap District, Tidal Boundary", {"TidalBoundary", "ID CLASSIFICA FEATCODE"}},
    {"OS VectorMap District, Administrative Boundary",
     {"AdministrativeBoundary", "ID CLASSIFICA FEATCODE"}},
    {"OS VectorMap District, Electricity Transmission Line",
     {"ElectricityTransmissionLine", "ID FEATCODE"}},
    {"OS VectorMap District, Named Place",
     {"NamedPlace", "ID DISTNAME HTMLNAME CLASSIFICA FONTHEIGHT ORIENTATIO FEATCODE"}},
    {"OS VectorMap District, Railway Station",
     {"RailwayStation", "ID DISTNAME CLASSIFICA FEATCODE"}},
    {"OS VectorMap District, Spot Height", {"SpotHeight", "ID HEIGHT FEATCODE"}},
    {"OS Open Rivers, WatercourseLink",
     {"WatercourseLink", "name1 identifier startNode endNode form flow fictitious length name2"}},
    {"OS Open Rivers, HydroNode", {"HydroNode", "identifier formOfNode"}},
    {"OS Open Greenspace, GreenspaceSite",
     {"GreenspaceSite", "id function distName1 distName2 distName3 distName4"}},
    {"OS Open Greenspace, AccessPoint", {"AccessPoint", "id accessType refToGSite"}},
};

// Each shipped table must be named in kSchemas and carry a source and a download folder. It must
// accept its schema's file theme and list exactly the schema's fields in order. Each of its rules
// must either be left out or carry a valid type and end level.
TEST(Presets, ShippedPresetsMatchTheSchemasTheyClaim) {
    const auto set = shippedPresets();
    // The streamed message is only built when the check fails, so errors.front() is read only when
    // there is at least one error.
    EXPECT_TRUE(set->errors.empty()) << set->errors.front();
    // Counts the tables of each name. The last loop wants each documented name exactly once, so a
    // missing table gives 0 and a duplicate gives 2.
    std::map<std::string, int> seen;
    for (const auto& t : set->tables) {
        SCOPED_TRACE(t.name());
        ++seen[t.name()];
        EXPECT_FALSE(t.source.empty());
        EXPECT_FALSE(t.folders.empty()) << "the product's download folder";
        const auto schema = kSchemas.find(t.name());
        // The ASSERT ends the whole test at the first undocumented table, since the checks below
        // need its schema.
        ASSERT_NE(schema, kSchemas.end()) << "a table without a documented schema";
        EXPECT_TRUE(t.forTheme(schema->second.first)) << "the file theme";
        // Joins the fields with single spaces to compare them with the schema string. A field out
        // of order or one too many fails; for example, the fields ID and FEATCODE become "ID
        // FEATCODE".
        std::string fields;
        for (const auto& f : t.fields)
            fields += (fields.empty() ? "" : " ") + f;
        EXPECT_EQ(fields, schema->second.second);
        for (const auto& r : t.rules) {
            // A leaveOut rule writes nothing, so only the other rules need a type valid for the
            // table's kind and an end level in 0..kPresetTopLevel.
            EXPECT_TRUE(r.leaveOut || validGarminType(t.kind, r.type)) << "line " << r.line;
            EXPECT_TRUE(r.leaveOut || (r.endLevel >= 0 && r.endLevel <= kPresetTopLevel))
                << "line " << r.line << ": every rule says how far out it shows";
            // A condition names its field by index into the table's fields, so the index must stay
            // below their count.
            for (const auto& c : r.conditions)
                EXPECT_LT(static_cast<std::size_t>(c.field), t.fields.size());
        }
    }
    for (const auto& [name, schema] : kSchemas)
        EXPECT_EQ(seen[name], 1) << name;
}

TEST(Presets, GarminTypesByKind) {
    struct Case {
        PresetKind kind;
        long type;
        bool valid;
        const char* text;
    } cases[] = {
        {PresetKind::Line, 0x01, true, "0x01"},       {PresetKind::Line, 0x3f, true, "0x3f"},
        {PresetKind::Line, 0x40, false, ""},          {PresetKind::Line, 0, false, ""},
        {PresetKind::Area, 0x50, true, "0x50"},       {PresetKind::Area, 0x80, false, ""},
        {PresetKind::Point, 0x0800, true, "0x0800"},  {PresetKind::Point, 0x6616, true, "0x6616"},
        {PresetKind::Point, 0x0820, false, ""},       {PresetKind::Point, 0x8000, false, ""},
        {PresetKind::Area, 0x10e00, true, "0x10e00"},
    };
    for (const auto& c : cases) {
        // The failure message prints the type in hex, as the table writes it.
        EXPECT_EQ(validGarminType(c.kind, c.type), c.valid) << std::hex << c.type;
        // Text is only checked for valid types; the invalid cases leave it empty.
        if (c.valid) {
            EXPECT_EQ(garminTypeText(c.kind, c.type), c.text);
        }
    }
}

TEST(Presets, AMalformedFileIsNamedWithItsLineAndSkipped) {
    const std::string head = "product P\nsource S\ntable T\nfields ID CODE NAME\nkind line\n";
    struct Case {
        const char* what;
        std::string text;
        std::string message; // after "bad.preset: "
    } cases[] = {
        {"type of another kind", head + "CODE=1 [0x0400]\n", "line 6: 0x0400 is not a Garmin line"},
        {"unknown field", head + "COLOUR=1 [0x01]\n", "line 6: field COLOUR is not among"},
        {"bracket not closed", head + "CODE=1 [0x01\n", "line 6: a rule's [ is not closed"},
        {"level out of range", head + "CODE=1 [0x01 level 4]\n",
         "line 6: level must be 0 (close in) to 3 (farthest out), not '4'"},
        {"a second fields line after a rule", head + "CODE=1 [0x01]\nfields X Y\n",
         "line 7: a second fields line after rules or labels of table T"},
        {"a second fields line after a label", head + "label '${NAME}'\nfields X Y\nX=1 [0x01]\n",
         "line 7: a second fields line after rules or labels of table T"},
        {"none with more", head + "CODE=1 [none level 1]\n", "line 6: [none] leaves the record"},
        {"theme without names", head + "theme\nCODE=1 [0x01]\n", "line 6: theme needs"},
        {"unknown word", head + "CODE=1 [0x01 speed 3]\n", "line 6: unknown word 'speed'"},
        {"label field", head + "label '${ROAD}'\nCODE=1 [0x01]\n", "line 6: field ROAD"},
        {"no rules", head, "line 3: table T has no rules"},
        {"rule before kind", "product P\nsource S\ntable T\nfields ID\nID=1 [0x01]\n",
         "line 5: a rule comes before the kind line"},
        {"stray line", head + "hello\n", "line 6: unknown line 'hello'"},
        {"colour", head + "CODE=1 [0x01 colour red]\n", "line 6: a colour is written #RRGGBB"},
        {"a FIFO", "", "not a regular file"},
        {"a link to /dev/zero", "", "not a regular file"},
        {"too large", head + std::string(kPresetFileLimit, '#') + "\n", "larger than 1024 KiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new directory for each case, so loadPresets sees only bad.preset and good.preset.
        test::TempDir dir("gw-preset");
        // A FIFO or a device is never opened for reading: nothing waits for a writer, nothing
        // reads without end.
        if (std::string(c.what) == "a FIFO")
            ASSERT_EQ(::mkfifo((dir / "bad.preset").c_str(), 0600), 0);
        else if (std::string(c.what) == "a link to /dev/zero")
            fs::create_symlink("/dev/zero", dir / "bad.preset");
        else
            test::writeBytes(dir / "bad.preset", c.text);
        // The good file's rule is followed by spaces and a # comment, which the parser must
        // accept.
        test::writeBytes(dir / "good.preset", head + "CODE=1 [0x01]   # a comment\n");
        const PresetSet set = loadPresets(dir.path());
        ASSERT_EQ(set.errors.size(), 1u);
        // The message must hold the bad file's full path and ": " directly before the expected
        // text, which may be only the message's start.
        EXPECT_NE(set.errors[0].find((dir / "bad.preset").string() + ": " + c.message),
                  std::string::npos)
            << set.errors[0];
        ASSERT_EQ(set.tables.size(), 1u);
        // The one table must be the good file's, so nothing of the bad file is kept.
        EXPECT_EQ(set.tables[0].file, dir / "good.preset");
    }
}

// Which preset takes a table: of those whose fields match, the one whose rules take the most
// rows (the first on a tie); none when no rule takes a row.
TEST(Presets, ChoosingAmongPresetsOfTheSameFields) {
    // Both presets share the fields ID CODE and the line kind, so only their rules tell them
    // apart.
    const auto head = [](const char* table) {
        return std::string("product P\nsource S\ntable ") + table + "\nfields ID CODE\nkind line\n";
    };
    std::vector<TablePreset> tables;
    std::string error;
    // parsePresetText appends to tables, A first and then B; this order decides ties.
    ASSERT_TRUE(parsePresetText(head("A") + "CODE=1 [0x01]\n", "a.preset", tables, error)) << error;
    ASSERT_TRUE(
        parsePresetText(head("B") + "CODE=2 [0x02]\nCODE=3 [0x03]\n", "b.preset", tables, error))
        << error;
    // Worked cases: codes 1,2,3 give A one row (CODE=1) and B two, so B is chosen. Codes 1,1,3
    // give A two rows and B one, so A is chosen. Codes 1,2 give each one row, and the first
    // loaded, A, wins.
    const struct {
        const char* what;
        std::vector<std::string> codes; // one row each
        std::size_t presets;            // the first N of A, B
        const char* chosen;             // table name, or "" for none
    } cases[] = {
        {"more rows for B", {"1", "2", "3"}, 2, "B"},
        {"more rows for A", {"1", "1", "3"}, 2, "A"},
        {"a tie: the first loaded", {"1", "2"}, 2, "A"},
        {"no rule takes a row", {"7", "8"}, 2, ""},
        {"one candidate, a late row", {"9", "9", "9", "1"}, 1, "A"},
        {"one candidate, no row", {"2", "3"}, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PresetSet set;
        // Takes the first presets entries of tables, so a count of 1 leaves only A as a candidate.
        set.tables.assign(tables.begin(), tables.begin() + static_cast<long>(c.presets));
        AttributeTable table;
        table.setFields({{"ID", 4}, {"CODE", 4}});
        // Row r holds ID r and CODE codes[r], one row per code.
        for (std::size_t r = 0; r < c.codes.size(); ++r) {
            table.addCell(std::to_string(r), CodePage::Utf8);
            table.addCell(c.codes[r], CodePage::Utf8);
            table.endRow();
        }
        const TablePreset* p = choosePreset(set, table, 3);
        // A null result means no preset and compares as the empty name.
        EXPECT_EQ(p ? p->table : std::string(), c.chosen);
    }
}

// What one conversion leaves behind: whether it succeeded, the bytes of the map file written, the
// messages and statuses the fake host collected, and the preset chosen, which is null when there
// is none.
struct Converted {
    bool ok = false;
    std::string mp;
    test::FakeHost host;
    const TablePreset* preset = nullptr;
};

// Converts one shapefile with the given presets (nullptr switches presets off) into a folder named
// out beside it, which is created first. state.currentFile starts as the input path and is read
// back afterwards as the map file whose bytes go into mp.
Converted convert(const fs::path& shp, std::shared_ptr<const PresetSet> presets,
                  const Correction& corr = {}) {
    Converted c;
    NullCanvas canvas;
    ShapeState shape;
    shape.presets = std::move(presets);
    AppState state;
    state.currentFile = shp.string();
    const fs::path out = shp.parent_path() / "out";
    fs::create_directories(out);
    c.ok = shapefileToPolish(state, shape, c.host, canvas, corr, out);
    // Taken from shape before shape is destroyed at return.
    c.preset = shape.preset;
    c.mp = test::readBytes(state.currentFile);
    return c;
}

// A plain substring test on the map text.
bool has(const std::string& mp, const std::string& part) {
    return mp.find(part) != std::string::npos;
}

// The fixture's road records yield four polylines whose type, label and end level come from the
// preset; a fifth record matches no rule and is left out. Section lines end in CRLF, so the
// expected strings carry \r\n.
TEST(PresetConversion, RoadsTypedByClassAndLabelledByNumberAndName) {
    test::TempDir dir("gw-preset-road");
    test::writeOmlRoads(dir.path());
    const Converted c = convert(dir / "SU_Road.shp", shippedPresets());
    // On failure, shows the first host message if there is one.
    ASSERT_TRUE(c.ok) << (c.host.messages.empty() ? "" : c.host.messages[0]);
    ASSERT_NE(c.preset, nullptr);
    EXPECT_EQ(c.preset->name(), "OS OpenMap Local, Road");
    // A numbered road: its number in the shield and its name in the one label that a map
    // without routing shows (mkgmap's default style writes the same).
    const char* const expected[] = {
        "[POLYLINE]\r\nType=0x01\r\nLabel=~[0x2d]M4\r\nEndLevel=3\r\nData0=(",
        "[POLYLINE]\r\nType=0x02\r\nLabel=~[0x2e]A34 Newbury Road\r\nEndLevel=3\r\nData0=(",
        "[POLYLINE]\r\nType=0x04\r\nLabel=~[0x2f]B4640 Andover Road\r\nEndLevel=2\r\nData0=(",
        "[POLYLINE]\r\nType=0x06\r\nLabel=Bartholomew Street\r\nEndLevel=0\r\nData0=(",
    };
    for (const char* e : expected)
        EXPECT_TRUE(has(c.mp, e)) << e << "\n" << c.mp;
    // The text 99999 from the fixture must not appear anywhere in the output.
    EXPECT_FALSE(has(c.mp, "99999"));
    // Counts [POLYLINE] headers, searching on from one past each match so that no header is
    // counted twice.
    std::size_t sections = 0;
    for (auto p = c.mp.find("[POLYLINE]"); p != std::string::npos;
         p = c.mp.find("[POLYLINE]", p + 1))
        ++sections;
    EXPECT_EQ(sections, 4u) << "the road of an unknown feature code is left out";
    // The last status is the conversion's summary, naming the preset and how many records no rule
    // matched.
    ASSERT_FALSE(c.host.statuses.empty());
    EXPECT_NE(c.host.statuses.back().find("Preset: OS OpenMap Local, Road"), std::string::npos);
    EXPECT_NE(c.host.statuses.back().find("1 record matched no rule"), std::string::npos);
}

// Each file is converted alone and must pick the preset of its theme. The expected sections are
// matched as substrings, so only their starts are fixed: for surface water only the type, and for
// Newbury the leading digits of the first coordinate. The last label is matched byte for byte as
// written, so its encoding is checked too.
TEST(PresetConversion, AreasAndNamedPlaces) {
    test::TempDir dir("gw-preset-areas");
    test::writeOmlAreasAndPlaces(dir.path());
    struct Case {
        const char* file;
        const char* preset;
        std::vector<std::string> parts;
    } cases[] = {
        {"SU_Building.shp",
         "OS OpenMap Local, Building",
         {"[POLYGON]\r\nType=0x13\r\nLabel=\r\nEndLevel=0\r\nData0=("}},
        {"SU_Woodland.shp",
         "OS OpenMap Local, Woodland",
         {"[POLYGON]\r\nType=0x50\r\nLabel=\r\nEndLevel=2\r\nData0=("}},
        {"SU_SurfaceWater_Area.shp",
         "OS OpenMap Local, Surface Water Area",
         {"[POLYGON]\r\nType=0x3c\r\n"}},
        {"SU_NamedPlace.shp",
         "OS OpenMap Local, Named Place",
         {"[POI]\r\nType=0x0800\r\nLabel=Newbury\r\nEndLevel=3\r\nData0=(51.",
          "[POI]\r\nType=0x0b00\r\nLabel=Speen\r\nEndLevel=0\r\nData0=(",
          "[POI]\r\nType=0x6500\r\nLabel=Llyn Br\xE2n\r\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Converted r = convert(dir / c.file, shippedPresets());
        ASSERT_TRUE(r.ok);
        ASSERT_NE(r.preset, nullptr);
        EXPECT_EQ(r.preset->name(), c.preset);
        for (const auto& p : c.parts)
            EXPECT_TRUE(has(r.mp, p)) << p << "\n" << r.mp;
        // Checked for every file: no section of type 0x2f00 or 0x6510 is written.
        EXPECT_FALSE(has(r.mp, "0x2f00")) << "no bare point sections";
        EXPECT_FALSE(has(r.mp, "0x6510")) << "no sea names";
    }
}

TEST(PresetConversion, OpenRoadsTrunkAndPrimary) {
    test::TempDir dir("gw-preset-openroads");
    test::ShpFile f = test::bngFile(3);
    for (int i = 0; i < 3; ++i)
        f.addPoly({{{445000.0 + 100 * i, 165000}, {445500.0 + 100 * i, 168500}}});
    std::vector<std::pair<std::string, int>> fields;
    for (const char* n :
         {"fictitious", "identifier", "class", "roadNumber", "name1", "name1_lang", "name2",
          "name2_lang", "formOfWay", "length", "primary", "trunkRoad", "loop", "startNode",
          "endNode", "structure", "nameTOID", "numberTOID", "function"})
        fields.emplace_back(n, 40);
    // The row fills the cells in field order; only class, roadNumber, name1, primary, trunkRoad
    // and function vary between rows.
    auto row = [](const char* cls, const char* num, const char* name, const char* primary,
                  const char* trunk, const char* function) {
        return std::vector<test::Cell>{
            "false", "id",    cls, num, name, "", "", "",      "Single Carriageway", "100", primary,
            trunk,   "false", "a", "b", "",   "", "", function};
    };
    test::writeTheme(dir.path(), "RoadLink", f, fields,
                     {row("A Road", "A34", "Newbury Bypass", "true", "true", "A Road"),
                      row("A Road", "A343", "", "false", "false", "A Road"),
                      row("Unclassified", "", "Love Lane", "false", "false", "Local Road")});
    // Worked rows: the trunk A34 with a name gives type 0x02 at level 3, with the number and the
    // name in the label. The A343, which has no name and is neither primary nor trunk, gives 0x03
    // at level 2 with the number alone. The unclassified Love Lane gives 0x06 at level 0 with the
    // plain name.
    const Converted c = convert(dir / "RoadLink.shp", shippedPresets());
    ASSERT_TRUE(c.ok);
    ASSERT_NE(c.preset, nullptr);
    EXPECT_EQ(c.preset->name(), "OS Open Roads, RoadLink");
    EXPECT_TRUE(has(c.mp, "Type=0x02\r\nLabel=~[0x2e]A34 Newbury Bypass\r\nEndLevel=3\r\n"));
    EXPECT_TRUE(has(c.mp, "Type=0x03\r\nLabel=~[0x2e]A343\r\nEndLevel=2\r\n"));
    // No section carries a second label line.
    EXPECT_FALSE(has(c.mp, "Label2=")) << "the name is in the label";
    EXPECT_TRUE(has(c.mp, "Type=0x06\r\nLabel=Love Lane\r\nEndLevel=0\r\n"));
}

TEST(PresetConversion, TablesNoPresetRecognisesKeepTheirBytes) {
    // A class table, a table of OS fields with codes no preset knows, and an OS table with
    // presets switched off: byte for byte what the conversion writes without presets.
    test::TempDir dir("gw-preset-none");
    // Three rings 0.1 apart in x, read with wood.dbf, whose CLASS field makes it a table of
    // classes.
    test::ShpFile f;
    for (int i = 0; i < 3; ++i)
        f.addPoly({test::ring(-1.5 + 0.1 * i, 51.0)});
    test::writeBytes(dir / "wood.shp", f.bytes());
    test::writeDbf(dir / "wood.dbf", {{"ID", 4}, {"CLASS", 30}},
                   {{"1", "Woodland"}, {"2", "Water"}, {"3", "Heath"}});
    // The odd table has the ID and FEATCODE fields of an OS theme, but neither its code 12345 nor
    // its theme name odd fits any preset.
    test::ShpFile b = test::bngFile(5);
    b.addPoly({test::square(446000, 166000, 20)});
    test::writeTheme(dir.path(), "odd", b, {{"ID", 38}, {"FEATCODE", 5}}, {{"1", "12345"}});
    // Written for the final check, which converts the road table with presets off.
    test::writeOmlRoads(dir.path());
    // A non-zero correction, so that the byte comparison covers corrected coordinates too.
    const Correction corr{"0.0002", "-0.0001"};
    for (const char* file : {"wood.shp", "odd.shp"}) {
        SCOPED_TRACE(file);
        const Converted off = convert(dir / file, nullptr, corr);
        const Converted on = convert(dir / file, shippedPresets(), corr);
        ASSERT_TRUE(off.ok && on.ok);
        EXPECT_EQ(on.preset, nullptr);
        // With no preset chosen, the output with presets on must equal the output with them off,
        // byte for byte.
        EXPECT_EQ(on.mp, off.mp);
        EXPECT_EQ(on.mp.rfind(polishHeader(), 0), 0u) << "the header of a map without presets";
        if (std::string(file) == "wood.shp") {
            // For the class table even the statuses must match; only the OS-like table gets a
            // status of its own.
            EXPECT_EQ(on.host.statuses, off.host.statuses);
        } else {
            // The fields of Ordnance Survey themes, a theme that no preset is for: said.
            ASSERT_FALSE(on.host.statuses.empty());
            EXPECT_NE(on.host.statuses.back().find("No preset is for the theme odd of odd.shp; "
                                                   "converted by its classes"),
                      std::string::npos)
                << on.host.statuses.back();
        }
    }
    // With presets off, the road table is converted through its class theme. The type is written
    // as 0x5 without padding and the label holds the name alone, unlike the preset output in the
    // first road test.
    const Converted roads = convert(dir / "SU_Road.shp", nullptr);
    EXPECT_TRUE(has(roads.mp, "Type=0x5\r\nLabel=Newbury Road\r\n")) << "the class theme";
}

// The five files are listed with the places first, yet the merged map holds areas first, largest
// first, then lines in their file order, then points, all under the header of preset maps.
TEST(MergedTile, AreasLargerFirstThenLinesThenPoints) {
    test::TempDir dir("gw-merge");
    test::writeOmlRoads(dir.path());
    test::writeOmlAreasAndPlaces(dir.path());
    std::vector<std::string> files;
    for (const char* f : {"SU_NamedPlace.shp", "SU_Road.shp", "SU_Building.shp", "SU_Woodland.shp",
                          "SU_SurfaceWater_Area.shp"})
        files.push_back((dir / f).string());
    test::FakeHost host;
    NullCanvas canvas;
    ShapeState shape;
    shape.presets = shippedPresets();
    AppState state;
    const fs::path out = dir / "SU.mp";
    ASSERT_TRUE(convertMerged(files, out, state, shape, host, canvas, {}));
    // No message means that no file failed.
    EXPECT_TRUE(host.messages.empty());
    // The merged map becomes the current file.
    EXPECT_EQ(state.currentFile, out.string());
    const std::string mp = test::readBytes(out);
    EXPECT_EQ(mp.rfind(presetMapHeader(), 0), 0u) << "the levels of preset maps";
    std::vector<std::string> order;
    // Collects each section's type: p + 7 skips "\r\nType=" and the value runs to the next '\r'.
    // For example, "\r\nType=0x50\r\n" yields "0x50".
    for (std::size_t p = mp.find("\r\nType="); p != std::string::npos;
         p = mp.find("\r\nType=", p + 1))
        order.push_back(mp.substr(p + 7, mp.find('\r', p + 7) - p - 7));
    const std::vector<std::string> expected = {
        "0x50",   "0x3c",   "0x13",  "0x13", // 2 km wood, 300 m lake, 40 m, 20 m
        "0x01",   "0x02",   "0x04",  "0x06", // the roads, in their order
        "0x0800", "0x0b00", "0x6500"};       // the places
    EXPECT_EQ(order, expected);
    ASSERT_FALSE(host.statuses.empty());
    EXPECT_NE(host.statuses.back().find("Merged 5 of 5 files"), std::string::npos);
    // No entry whose name starts with .gridwell-merge may remain in the output's directory.
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename().string().rfind(".gridwell-merge", 0), std::string::npos)
            << "scratch folder left behind";
}

// One file that is not a shapefile sits beside a good woodland file. The merge returns false and
// names the broken file in a message, yet SU.mp is still written with the woodland area.
TEST(MergedTile, AFailingFileIsReportedAndTheOthersMerged) {
    test::TempDir dir("gw-merge-fail");
    test::writeOmlAreasAndPlaces(dir.path());
    test::writeBytes(dir / "broken.shp", "not a shapefile");
    test::writeClassTable(dir / "broken.dbf", {"Building"});
    test::FakeHost host;
    NullCanvas canvas;
    ShapeState shape;
    shape.presets = shippedPresets();
    AppState state;
    EXPECT_FALSE(convertMerged({(dir / "broken.shp").string(), (dir / "SU_Woodland.shp").string()},
                               dir / "SU.mp", state, shape, host, canvas, {}));
    ASSERT_FALSE(host.messages.empty());
    EXPECT_NE(host.messages[0].find("broken.shp"), std::string::npos) << host.messages[0];
    EXPECT_TRUE(has(test::readBytes(dir / "SU.mp"), "Type=0x50"));
}

} // namespace
} // namespace gw
