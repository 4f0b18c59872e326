// Reading the attribute table: rows, nulls, classes, the class list and its substring rule,
// code pages, and the failures that keep what was read.

#include "common/fakehost.h"
#include "common/tempdir.h"
#include "shape/convshp.h"
#include "shape/fixtures.h"

#include <gtest/gtest.h>

namespace gw {
namespace {

using test::Cell;

// Each test builds its own Read, so the temporary folder, the fake host's record of messages and
// progress, and both states start fresh every time.
struct Read {
    test::TempDir dir;
    test::FakeHost host;
    ShapeState shape;
    AppState state;

    // The shapefile itself is never written: the reader finds the table beside currentFile, so
    // "t.shp" leads to the t.dbf the tests write.
    void run(const std::string& name = "t.shp") {
        state.currentFile = (dir / name).string();
        readAttributeTable(state, shape, host);
    }
    // Every cell goes through cell(), so on an on-demand table each call may read from the file
    // rather than from memory.
    std::vector<std::string> row(int r) const {
        std::vector<std::string> out;
        for (int f = 0; f < shape.table.fieldCount(); ++f)
            out.emplace_back(shape.table.cell(r, f));
        return out;
    }
    std::vector<std::string> column(int f) const {
        std::vector<std::string> out;
        for (int r = 0; r < shape.table.rowCount(); ++r)
            out.emplace_back(shape.table.cell(r, f));
        return out;
    }
};

using Strings = std::vector<std::string>;

// Three records come back as three rows in file order. The class list is built from the second
// field in the order first seen, with "Woodland" appearing once.
TEST(AttributeTable, RowsInRecordOrderAndClassesBySecondField) {
    Read t;
    test::writeDbf(
        t.dir / "t.dbf", {{"ID", 4}, {"CLASS", 20}, {"NAME", 30}},
        {{"1", "Woodland", "Oak Wood"}, {"2", "Water", "Mere"}, {"3", "Woodland", "Ash"}});
    t.run();
    ASSERT_EQ(t.shape.table.rowCount(), 3);
    EXPECT_EQ(t.row(0), (Strings{"1", "Woodland", "Oak Wood"}));
    EXPECT_EQ(t.row(2), (Strings{"3", "Woodland", "Ash"}));
    EXPECT_EQ(t.column(1), (Strings{"Woodland", "Water", "Woodland"}));
    // recordCount is one more than the rows read: 3 records give 4, as 0 give 1 and 2 give 3 in
    // the tests below.
    EXPECT_EQ(t.shape.recordCount, 4);
    EXPECT_EQ(t.shape.classList, "Woodland,Water,");
    EXPECT_EQ(t.shape.classes, (Strings{"Woodland", "Water"}));
    EXPECT_TRUE(t.host.messages.empty());
    // Progress is reported twice, at 5 and then 10. After the reading, busy is off, readingTable
    // is reset and the bar is left showing.
    EXPECT_EQ(t.host.progress, (std::vector<double>{5, 10}));
    EXPECT_FALSE(t.host.busy);
    EXPECT_TRUE(t.host.barVisible);
    EXPECT_FALSE(t.shape.readingTable);
}

// Field sizes are taken as defined in the header, even a one-character ID. With no records there
// are only the headers.
TEST(AttributeTable, FieldNamesAndDefinedSizes) {
    Read t;
    test::writeDbf(t.dir / "t.dbf", {{"DESCRIPTN", 40}, {"ID", 1}}, {});
    t.run();
    ASSERT_EQ(t.shape.table.fieldCount(), 2);
    EXPECT_EQ(t.shape.table.fields()[0].name, "DESCRIPTN");
    EXPECT_EQ(t.shape.table.fields()[0].size, 40);
    EXPECT_EQ(t.shape.table.fields()[1].name, "ID");
    EXPECT_EQ(t.shape.table.fields()[1].size, 1);
    // An empty table: headers, no rows, recordCount 1, no classes.
    EXPECT_EQ(t.shape.table.rowCount(), 0);
    EXPECT_EQ(t.shape.recordCount, 1);
    EXPECT_EQ(t.shape.classList, "");
    EXPECT_TRUE(t.shape.classes.empty());
}

// std::nullopt writes a null cell. Nulls, blank cells and pad blanks show how cells are normalised
// on reading.
TEST(AttributeTable, NullsAndPadBlanks) {
    Read t;
    test::writeDbf(t.dir / "t.dbf", {{"ID", 6}, {"CLASS", 12}, {"NOTE", 10}},
                   {{std::nullopt, std::nullopt, "x"},
                    {"7", "  Water", std::nullopt},
                    {"8", "   ", "tail  "}});
    t.run();
    EXPECT_EQ(t.row(0), (Strings{"0", "", "x"}));       // null first field reads "0"
    EXPECT_EQ(t.row(1), (Strings{"7", "  Water", ""})); // leading blanks stay, null is ""
    EXPECT_EQ(t.row(2), (Strings{"8", "", "tail"}));    // blank is null; pad blanks go
    // The empty class never reaches the class list box; "  Water" does, unchanged.
    EXPECT_EQ(t.shape.classList, "  Water,");
    EXPECT_EQ(t.shape.classes, (Strings{"  Water"}));
}

// Typed fields are written with the library directly. They read back as their stored text: 3.5 in
// a field of 2 decimals is "3.50". A null in the first field gives "0" and in the second gives "".
TEST(AttributeTable, NumericFieldsReadAsText) {
    Read t;
    DBFHandle h = DBFCreate((t.dir / "t.dbf").c_str());
    DBFAddField(h, "N", FTInteger, 6, 0);
    DBFAddField(h, "AREA", FTDouble, 10, 2);
    DBFWriteIntegerAttribute(h, 0, 0, 42);
    DBFWriteDoubleAttribute(h, 0, 1, 3.5);
    DBFWriteNULLAttribute(h, 1, 0);
    DBFWriteNULLAttribute(h, 1, 1);
    DBFClose(h);
    t.run();
    EXPECT_EQ(t.row(0), (Strings{"42", "3.50"}));
    EXPECT_EQ(t.row(1), (Strings{"0", ""}));
}

// A class joins the list only when its text is not already found anywhere in the list so far.
// "Road" after "Roads," is found inside it and dropped, while "Roads" after "Road," is not found,
// so both stay. Case counts, duplicates drop out and an empty class is never added.
TEST(AttributeTable, ClassListSubstringRule) {
    struct Case {
        Strings classes;
        const char* classList;
        Strings list1;
    } cases[] = {
        {{"Roads", "Road"}, "Roads,", {"Roads"}}, // "Road" is inside "Roads,"
        {{"Road", "Roads"}, "Road,Roads,", {"Road", "Roads"}},
        {{"Road", "road"}, "Road,road,", {"Road", "road"}}, // case-sensitive
        {{"Woodland", "Water", "Woodland"}, "Woodland,Water,", {"Woodland", "Water"}},
        {{"", "Building"}, "Building,", {"Building"}},
    };
    // A new Read for each case keeps one case's table and class list out of the next.
    for (const auto& c : cases) {
        Read t;
        test::writeClassTable(t.dir / "t.dbf", c.classes);
        t.run();
        EXPECT_EQ(t.shape.classList, c.classList);
        EXPECT_EQ(t.shape.classes, c.list1);
    }
}

// A table with one field has no second field for classes. That is no error: no message is given
// and the rows are still read.
TEST(AttributeTable, OneFieldGivesEmptyClasses) {
    Read t;
    test::writeDbf(t.dir / "t.dbf", {{"ID", 4}}, {{"1"}, {"2"}});
    t.run();
    EXPECT_TRUE(t.host.messages.empty());
    EXPECT_EQ(t.shape.recordCount, 3);
    EXPECT_EQ(t.column(0), (Strings{"1", "2"}));
    EXPECT_TRUE(t.shape.classes.empty());
}

// tablePath cuts the file name at its first dot, not its last, so "SU.Wood.shp" gives "SU.dbf".
// Dots in folder names are passed over with either separator.
TEST(AttributeTable, TablePathBesideTheShapefile) {
    EXPECT_EQ(tablePath("maps/wood.shp"), std::filesystem::path("maps/wood.dbf"));
    EXPECT_EQ(tablePath("maps/SU.Wood.shp"), std::filesystem::path("maps/SU.dbf"));
    // A dot in a folder name is not the file's.
    EXPECT_EQ(tablePath("./os.data/wood.shp"), std::filesystem::path("./os.data/wood.dbf"));
    EXPECT_EQ(tablePath("C:\\maps.v2\\wood.shp"), std::filesystem::path("C:\\maps.v2\\wood.dbf"));

    // The same dotted-folder rule holds end to end, through run() and the real reader.
    Read t;
    std::filesystem::create_directories(t.dir / "os.data");
    test::writeClassTable(t.dir / "os.data" / "wood.dbf", {"Woodland"});
    t.run("os.data/wood.shp");
    EXPECT_TRUE(t.host.messages.empty());
    EXPECT_EQ(t.shape.classes, (Strings{"Woodland"}));
}

// No fixture here: a currentFile too short to hold a table name fails before any progress is
// reported.
TEST(AttributeTable, ShortCurrentFileCannotFindTheTable) {
    test::FakeHost host;
    ShapeState shape;
    AppState state;
    state.currentFile = "ab";
    readAttributeTable(state, shape, host);
    EXPECT_EQ(host.messages, (Strings{"Can't find dbf"}));
    EXPECT_TRUE(host.progress.empty());
}

// A missing table is reported with the .dbf path it looked for. It also clears what an earlier
// reading left: the old classes go, recordCount returns to 1 and the busy and reading flags are
// reset.
TEST(AttributeTable, MissingTableIsReportedAndReadingEnds) {
    Read t;
    t.shape.classes = {"old"};
    t.run("none.shp");
    ASSERT_EQ(t.host.messages.size(), 1u);
    EXPECT_EQ(t.host.messages[0], (t.dir / "none.dbf").string() + ": no attribute table there");
    EXPECT_EQ(t.shape.recordCount, 1);
    EXPECT_TRUE(t.shape.classes.empty());
    EXPECT_EQ(t.shape.table.rowCount(), 0);
    EXPECT_FALSE(t.host.busy);
    EXPECT_FALSE(t.shape.readingTable);
}

// Three records of 49 bytes each are followed by a 1-byte end mark. Cutting 1 + 49 + 20 bytes
// leaves record 1 whole and 29 bytes of record 2. Record 2 is reported, counting from 1, and
// record 1 is kept.
TEST(AttributeTable, CutShortTableKeepsTheRecordsBefore) {
    Read t;
    test::writeClassTable(t.dir / "t.dbf", {"Water", "Woodland", "Road"});
    const std::string bytes = test::readBytes(t.dir / "t.dbf");
    // Drop the last record and a half (records are 1 + 8 + 40 bytes, plus the end mark).
    test::writeBytes(t.dir / "t.dbf", bytes.substr(0, bytes.size() - 1 - 49 - 20));
    t.run();
    ASSERT_EQ(t.host.messages.size(), 1u);
    EXPECT_NE(t.host.messages[0].find("t.dbf: record 2: cannot be read"), std::string::npos)
        << t.host.messages[0];
    EXPECT_EQ(t.shape.table.rowCount(), 1);
    EXPECT_EQ(t.shape.recordCount, 2);
    EXPECT_EQ(t.shape.classes, (Strings{"Water"}));
}

// Stop is cleared at the start and raised again during the first yield. The loop sees it after one
// record, giving one row, recordCount 2 and class "A".
TEST(AttributeTable, StopEndsTheLoopAfterTheFirstRecord) {
    Read t;
    test::writeClassTable(t.dir / "t.dbf", {"A", "B", "C"});
    t.host.stop = true;         // an earlier STOP is cleared when the reading starts
    t.host.stopAfterYields = 1; // STOP clicked while reportProgress(5) yields
    t.run();
    EXPECT_EQ(t.shape.table.rowCount(), 1);
    EXPECT_EQ(t.shape.recordCount, 2);
    EXPECT_EQ(t.shape.classes, (Strings{"A"}));
}

// While readingTable is set, scanAttributeTable returns at once. The class list is left as it was
// and no progress is reported, so a second reading cannot start over the first.
TEST(AttributeTable, SecondReadingIsTurnedAwayWhileBusy) {
    Read t;
    test::writeClassTable(t.dir / "t.dbf", {"A"});
    t.shape.readingTable = true;
    t.shape.classList = "kept,";
    scanAttributeTable(t.dir / "t.dbf", t.shape, t.host);
    EXPECT_EQ(t.shape.classList, "kept,");
    EXPECT_TRUE(t.host.progress.empty());
}

// Each case holds the same letter in a different code page, and every one must come out as the
// same UTF-8 text.
TEST(AttributeTable, TextIsDecodedByCpgOrLanguageByte) {
    struct Case {
        const char* codePage; // "" none, "LDID/n", or the .cpg text
        const char* stored;
        const char* utf8;
    } cases[] = {
        {"", "Caf\xE9", "Caf\xC3\xA9"},          // no word: Windows-1252
        {"LDID/87", "Caf\xE9", "Caf\xC3\xA9"},   // ANSI
        {"LDID/2", "Caf\x82", "Caf\xC3\xA9"},    // IBM850
        {"UTF-8", "Caf\xC3\xA9", "Caf\xC3\xA9"}, // .cpg file
        {"ISO-8859-1",
         "\xA3"
         "5",
         "\xC2\xA3"
         "5"},
        {"437",
         "\x9C"
         "5",
         "\xC2\xA3"
         "5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codePage);
        Read t;
        test::writeDbf(t.dir / "t.dbf", {{"ID", 4}, {"CLASS", 20}}, {{"1", c.stored}}, c.codePage);
        t.run();
        ASSERT_EQ(t.shape.table.rowCount(), 1);
        EXPECT_EQ(t.shape.table.cell(0, 1), c.utf8);
    }
}

// cells wraps every string as a present value, so writeDbf writes no nulls; an empty string still
// reads back as "".
std::vector<std::vector<std::optional<std::string>>>
cells(const std::vector<std::vector<std::string>>& rows) {
    std::vector<std::vector<std::optional<std::string>>> out;
    for (const auto& row : rows)
        out.emplace_back(row.begin(), row.end());
    return out;
}

// n spans three full windows plus a partial fourth. The backward pass and the jumps to kWindowRows
// - 1 and kWindowRows cross window edges in both directions.
TEST(AttributeTable, RowsAreReadOnDemandInAnyOrder) {
    // More rows than one window holds, asked for forwards, backwards (as the attribute list
    // shows them) and by jumps, each row its own cells.
    const int n = 3 * AttributeTable::kWindowRows + 37;
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < n; ++r)
        rows.push_back({std::to_string(r + 1), "class " + std::to_string(r % 7),
                        r % 5 == 0 ? "" : "name " + std::to_string(r)});
    Read t;
    test::writeDbf(t.dir / "t.dbf", {{"ID", 6}, {"CLASS", 20}, {"NAME", 20}}, cells(rows));
    t.run();
    ASSERT_TRUE(t.shape.table.onDemand());
    ASSERT_EQ(t.shape.table.rowCount(), n);
    EXPECT_EQ(t.shape.recordCount, n + 1);
    // Classes cycle through r % 7, so exactly seven distinct classes are expected.
    EXPECT_EQ(t.shape.classes.size(), 7u);
    std::vector<int> order;
    for (int r = 0; r < n; ++r)
        order.push_back(r);
    for (int r = n - 1; r >= 0; --r)
        order.push_back(r);
    for (int r : {0, n - 1, AttributeTable::kWindowRows, 1, n / 2, AttributeTable::kWindowRows - 1})
        order.push_back(r);
    for (int r : order)
        ASSERT_EQ(t.row(r), rows[static_cast<std::size_t>(r)]) << "row " << r;
}

// The table is cut after it has been read, so later cells are fetched from the shortened file on
// demand.
TEST(AttributeTable, RowsGoneFromTheFileReadEmpty) {
    Read t;
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < 60000; ++r)
        rows.push_back({std::to_string(r + 1), "Water"});
    test::writeDbf(t.dir / "t.dbf", {{"ID", 6}, {"CLASS", 20}}, cells(rows));
    t.run();
    ASSERT_EQ(t.shape.table.rowCount(), 60000);
    // The file (1.5 MB, more than is read at a time) is cut to its first ten records after the
    // reading (records of 1 + 6 + 20 bytes, then the end mark): the rows after them are empty.
    const std::string bytes = test::readBytes(t.dir / "t.dbf");
    // Each record takes 1 + 6 + 20 = 27 bytes. Removing the end mark and 59990 records leaves only
    // the first ten.
    test::writeBytes(t.dir / "t.dbf", bytes.substr(0, bytes.size() - 1 - 59990 * 27));
    // A row past the new end reads as empty cells rather than failing, and a row still in the file
    // reads correctly afterwards.
    EXPECT_EQ(t.row(59999), (Strings{"", ""}));
    EXPECT_EQ(t.row(3), (Strings{"4", "Water"}));
}

} // namespace
} // namespace gw
