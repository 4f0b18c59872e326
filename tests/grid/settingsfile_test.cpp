/*
 * Tests the settings file: a default save against a hand-made fixture, the line layout of the
 * correction block, round trips of tables and texts, how damaged or short files stop reading, and
 * saves that fail. settingsText builds the CRLF text, saveSettings writes it to disk, and
 * readSettings parses it back into SettingsData and GridTables, reporting each problem through the
 * FakeHost's messages. DamagedFile and FailedSave derive from RoundTrip for its temporary folder,
 * host and file path. The fork-based tests run saveSettings in a child process so that dropped
 * privileges and a file-size limit never reach the test process itself.
 */
#include "grid/settingsfile.h"

#include "common/fakehost.h"
#include "common/tempdir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace gw {
namespace {

namespace fs = std::filesystem;
using test::FakeHost;
using test::readBytes;
using test::TempDir;
using test::writeBytes;

GridTables defaultTables() {
    GridTables g;
    setDefaultTables(g);
    return g;
}

SettingsData defaultData() {
    SettingsData d;
    d.imgFolder = "/opt/gridwell";
    d.woodland = "Forest (0x50)";
    return d;
}

// Splits on CRLF only: a lone LF stays inside its line, and a final CRLF adds no empty entry
// because pos then lands exactly on the end; "a\r\nb\r\n" gives pos 0, 3, 6 and {"a","b"}.
std::vector<std::string> splitLines(const std::string& bytes) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t end = bytes.find("\r\n", pos);
        if (end == std::string::npos)
            end = bytes.size();
        out.push_back(bytes.substr(pos, end - pos));
        pos = end + 2;
    }
    return out;
}

// Puts CRLF after every line, undoing splitLines for text that ends in CRLF.
std::string joinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines)
        out += l + "\r\n";
    return out;
}

TEST(SettingsFile, DefaultStateMatchesTheHandMadeFile) {
    // The fixture is written by tests/grid/data/make-default-dadodo.py from the literal
    // decimal texts of the built-in table.
    const std::string golden =
        readBytes(fs::path(GW_SOURCE_DIR) / "tests/grid/data/default-dadodo.dat");
    ASSERT_FALSE(golden.empty());
    TempDir dir;
    FakeHost host;
    const fs::path p = dir / "dadodo.dat";
    ASSERT_TRUE(saveSettings(p, defaultData(), defaultTables(), host));
    const std::string written = readBytes(p);
    // The size check reports a length difference on its own; the byte comparison is wrapped in
    // EXPECT_TRUE so a failure does not print both whole files.
    EXPECT_EQ(written.size(), golden.size());
    EXPECT_TRUE(written == golden);
    EXPECT_EQ(splitLines(written).size(), static_cast<std::size_t>(kSettingsLines));
    EXPECT_TRUE(host.messages.empty());
}

TEST(SettingsFile, LineNumbersOfTheCorrectionBlock) {
    // lines is 0-based, so file line n is lines[n-1]; correctionLine gives the 1-based line of a
    // tile's longitude, and its latitude is on the next line. Numbers are written without a
    // leading zero and with a space where there is no minus sign.
    const auto lines = splitLines(settingsText(defaultData(), defaultTables()));
    EXPECT_EQ(lines[0], " .3 ");
    // Region SH (32), tile 55: longitude then latitude.
    EXPECT_EQ(lines[correctionLine(32, 55) - 1], "-.004 ");
    EXPECT_EQ(lines[correctionLine(32, 55)], " .0003 ");
    EXPECT_EQ(correctionLine(55, 100) + 1, 11317);
    EXPECT_EQ(lines[11321], "-1 ");
    EXPECT_EQ(lines[11332], " 56 ");
}

struct RoundTrip : ::testing::Test {
    TempDir dir;
    FakeHost host;
    fs::path file = dir / "dadodo.dat";
};

TEST_F(RoundTrip, TablesAndTextsComeBackUnchanged) {
    // Folder names with a comma and a leading space check that texts come back without being split
    // or trimmed.
    fs::create_directories(dir / "maps, old");
    fs::create_directories(dir / " lead");
    writeBytes(dir / "a.mp", "x");
    writeBytes(dir / "b.shp", "x");
    // gone.mp is deleted after the save, so its recent entry must read back as a single space.
    writeBytes(dir / "gone.mp", "x");
    writeBytes(dir / "mkgmap.jar", "x");

    SettingsData out = defaultData();
    out.programVersion = 0.25f;
    out.recent = {(dir / "a.mp").string(), "", (dir / "gone.mp").string(),
                  (dir / "b.shp").string()};
    out.mapNumber = "12345678";
    out.mkgmapJar = (dir / "mkgmap.jar").string();
    out.openDialogFolder = (dir / "maps, old").string();
    out.regionCaption = "SU";
    out.selectedRegion = 42;
    out.imgFolder = (dir / " lead").string();
    out.woodland = "Scrub (0x4f)";
    GridTables grid = defaultTables();
    // Values of very different sizes, and 1/3 with no short decimal form, check that every float
    // is written precisely enough to read back unchanged.
    grid.latCorrections[0][0] = 1.5f;
    grid.lonCorrections[0][100] = -3.25e-7f;
    grid.latCorrections[42][55] = 0.00052f;
    grid.lonCorrections[42][55] = -0.00146f;
    grid.latCorrections[55][99] = 123456.7f;
    grid.lonCorrections[55][100] = -1e-30f;
    grid.lonCorrections[10][10] = 1.0f / 3.0f;
    ASSERT_TRUE(saveSettings(file, out, grid, host));
    fs::remove(dir / "gone.mp");

    SettingsData in;
    GridTables back = defaultTables();
    // A marked value in a region past the file's last one shows that reading leaves such rows
    // alone.
    back.lonCorrections[58][7] = 9; // regions 56..60 are not in the file and keep their values
    ASSERT_TRUE(readSettings(file, in, back, host)) << host.messages.front();
    EXPECT_TRUE(host.messages.empty());
    for (int r = 0; r < kSettingsRegions; ++r)
        for (int t = 0; t < GridTables::kTiles; ++t) {
            ASSERT_EQ(back.latCorrections[r][t], grid.latCorrections[r][t]) << r << "/" << t;
            ASSERT_EQ(back.lonCorrections[r][t], grid.lonCorrections[r][t]) << r << "/" << t;
        }
    EXPECT_EQ(back.lonCorrections[58][7], 9.0f);
    EXPECT_EQ(in.programVersion, 0.25f);
    EXPECT_EQ(in.recent[0], out.recent[0]);
    EXPECT_EQ(in.recent[1], "");
    EXPECT_EQ(in.recent[2], " "); // its file was deleted
    EXPECT_EQ(in.recent[3], out.recent[3]);
    EXPECT_EQ(in.mapNumber, "12345678");
    EXPECT_EQ(in.mkgmapJar, out.mkgmapJar);
    EXPECT_EQ(in.openDialogFolder, out.openDialogFolder);
    EXPECT_EQ(in.regionCaption, "SU");
    EXPECT_EQ(in.selectedRegion, 42);
    EXPECT_EQ(in.imgFolder, out.imgFolder);
    EXPECT_EQ(in.woodland, "Scrub (0x4f)");

    // Every folder and the jar exist here, so the rules pass and change neither path.
    EXPECT_TRUE(applyFolderRules(in, dir.path()));
    EXPECT_EQ(in.openDialogFolder, out.openDialogFolder);
    EXPECT_EQ(in.mkgmapJar, out.mkgmapJar);
}

// Zero in any spelling, non-numbers and empty text leave the previous number in place; "00000001"
// keeps its leading zeros and "7x" is kept as written.
TEST_F(RoundTrip, MapNumberIsTakenOnlyWhenItReadsAsANumberOtherThanZero) {
    const struct {
        const char* stored;
        const char* expected;
    } cases[] = {
        {"0", "11110000"},   {"00000000", "11110000"}, {"abc", "11110000"},      {"", "11110000"},
        {" -0", "11110000"}, {"12345678", "12345678"}, {"00000001", "00000001"}, {"7x", "7x"},
    };
    for (const auto& c : cases) {
        SettingsData out = defaultData();
        out.mapNumber = c.stored;
        ASSERT_TRUE(saveSettings(file, out, defaultTables(), host));
        SettingsData in;
        in.mapNumber = "11110000";
        GridTables g = defaultTables();
        ASSERT_TRUE(readSettings(file, in, g, host));
        EXPECT_EQ(in.mapNumber, c.expected) << c.stored;
    }
}

TEST_F(RoundTrip, NoRegionChosen) {
    ASSERT_TRUE(saveSettings(file, defaultData(), defaultTables(), host));
    SettingsData in;
    // The values set beforehand show that the read overwrote them with -1 and "-", the no-region
    // state of the default data.
    in.selectedRegion = 7;
    in.regionCaption = "NG";
    GridTables g;
    ASSERT_TRUE(readSettings(file, in, g, host));
    EXPECT_EQ(in.selectedRegion, -1);
    EXPECT_EQ(in.regionCaption, "-");
}

// A CR or LF inside a text is not written; its line is left empty so every later item keeps its
// line and the count stays kSettingsLines. lines[1] is recent[0] and lines[11322] is imgFolder.
TEST_F(RoundTrip, ATextWithALineBreakIsLeftOutRatherThanShiftingTheFile) {
    SettingsData out = defaultData();
    out.recent[0] = "/maps/two\nlines.mp";
    out.imgFolder = "/img\rdir";
    const auto lines = splitLines(settingsText(out, defaultTables()));
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kSettingsLines));
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[11322], "");
}

TEST_F(RoundTrip, ExponentFormAndLoneLineFeedsAreRead) {
    auto lines = splitLines(settingsText(defaultData(), defaultTables()));
    // Exponent forms in either letter case and no leading sign space, with bare LF line ends and
    // no end after the last line, must all parse.
    lines[correctionLine(3, 4) - 1] = "5E-05";
    lines[correctionLine(3, 4)] = "-1.5e+01 ";
    std::string bytes;
    for (const auto& l : lines)
        bytes += l + "\n";
    bytes.pop_back(); // and no line end after the last line
    writeBytes(file, bytes);
    SettingsData in;
    GridTables g;
    ASSERT_TRUE(readSettings(file, in, g, host));
    EXPECT_EQ(g.lonCorrections[3][4], 5e-05f);
    EXPECT_EQ(g.latCorrections[3][4], -15.0f);
}

TEST(FolderRules, MissingPlacesFallBack) {
    TempDir dir;
    SettingsData d;
    d.mkgmapJar = (dir / "no.jar").string();
    d.openDialogFolder = (dir / "gone").string();
    d.imgFolder = (dir / "gone too").string();
    // All three places are missing: the jar becomes empty and both folders fall back to the main
    // folder, and the result is false.
    EXPECT_FALSE(applyFolderRules(d, dir.path()));
    EXPECT_EQ(d.mkgmapJar, "");
    EXPECT_EQ(d.openDialogFolder, dir.path().string());
    EXPECT_EQ(d.imgFolder, dir.path().string());

    SettingsData e; // empty jar and main folder stay empty
    e.imgFolder = dir.path().string();
    // An empty jar and an empty open-dialog folder are not replaced by the main folder, and the
    // result is true.
    EXPECT_TRUE(applyFolderRules(e, "/elsewhere"));
    EXPECT_EQ(e.mkgmapJar, "");
    EXPECT_EQ(e.openDialogFolder, "");
    EXPECT_EQ(e.imgFolder, dir.path().string());
}

// Reading stops at a damaged line: items before it have their new values, the rest their old.
struct DamagedFile : RoundTrip {
    std::vector<std::string> lines;
    GridTables stored = defaultTables();
    void SetUp() override {
        SettingsData out = defaultData();
        out.selectedRegion = 12;
        out.regionCaption = "NF";
        stored.latCorrections[10][4] = 0.125f; // before the damage
        stored.lonCorrections[20][6] = 0.375f; // after it
        lines = splitLines(settingsText(out, stored));
    }
    // Reads the damaged lines over fresh defaults with selectedRegion 5.
    bool read(SettingsData& in, GridTables& g) {
        writeBytes(file, joinLines(lines));
        in = SettingsData();
        in.selectedRegion = 5;
        g = defaultTables();
        return readSettings(file, in, g, host);
    }
};

TEST_F(DamagedFile, ShortFileStopsWithAMessage) {
    // Dropping only the last line still fails, but everything before it was applied, so both
    // corrections and selected region 12 are already in.
    lines.resize(kSettingsLines - 1); // ends before its last reserved line
    SettingsData in;
    GridTables g;
    EXPECT_FALSE(read(in, g));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].find(file.string()), std::string::npos);
    EXPECT_NE(host.messages[0].find("ends before line 11333"), std::string::npos);
    EXPECT_EQ(g.latCorrections[10][4], 0.125f);
    EXPECT_EQ(g.lonCorrections[20][6], 0.375f);
    EXPECT_EQ(in.selectedRegion, 12);
}

TEST_F(DamagedFile, ShortFileInsideTheCorrectionBlock) {
    // The file now ends just before region 15 tile 0's longitude, so region 10's value is in while
    // region 19's default and region 20's zero remain, and selectedRegion, which comes after the
    // block, stays 5.
    lines.resize(correctionLine(15, 0) - 1);
    SettingsData in;
    GridTables g;
    EXPECT_FALSE(read(in, g));
    EXPECT_EQ(g.latCorrections[10][4], 0.125f);
    EXPECT_EQ(g.lonCorrections[20][6], 0.0f);      // default kept
    EXPECT_EQ(g.lonCorrections[19][55], -0.0014f); // default kept
    EXPECT_EQ(in.selectedRegion, 5);
}

TEST_F(DamagedFile, NonNumberLineStopsNamingTheLine) {
    const int bad = correctionLine(15, 3) + 1; // a latitude line
    // Empty text, trailing letters, a doubled sign and a lone point must each be refused.
    for (const char* text : {"abc", "", "1.5x", "--1", " . "}) {
        lines[bad - 1] = text;
        SettingsData in;
        GridTables g;
        host.messages.clear();
        EXPECT_FALSE(read(in, g)) << text;
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_NE(host.messages[0].find(file.string()), std::string::npos);
        // The trailing space keeps a shorter line number from matching the start of a longer one.
        EXPECT_NE(host.messages[0].find("line " + std::to_string(bad) + " "), std::string::npos)
            << host.messages[0];
        EXPECT_EQ(g.latCorrections[10][4], 0.125f);
        EXPECT_EQ(g.lonCorrections[20][6], 0.0f);
        EXPECT_EQ(in.selectedRegion, 5);
    }
}

TEST_F(DamagedFile, RegionIndexOutOfRangeStops) {
    // 70000 is out of range for the region index; the caption, read before it, has its new value,
    // while the index keeps 5.
    lines[11321] = " 70000 ";
    SettingsData in;
    GridTables g;
    EXPECT_FALSE(read(in, g));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].find("line 11322"), std::string::npos);
    EXPECT_EQ(in.regionCaption, "NF");
    EXPECT_EQ(in.selectedRegion, 5);
}

TEST(SettingsFileRead, MissingFileIsReported) {
    TempDir dir;
    FakeHost host;
    SettingsData in;
    GridTables g;
    EXPECT_FALSE(readSettings(dir / "none.dat", in, g, host));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].find("none.dat"), std::string::npos);
}

// A failed save leaves the previous file whole and says so.
struct FailedSave : RoundTrip {
    std::string previous;
    void SetUp() override {
        GridTables g = defaultTables();
        // A non-default value makes previous differ from a default save, so any overwrite would
        // show.
        g.latCorrections[42][55] = 0.001f;
        ASSERT_TRUE(saveSettings(file, defaultData(), g, host));
        previous = readBytes(file);
    }
    void expectUnchanged() {
        EXPECT_EQ(readBytes(file), previous);
        // Counts the folder's entries; a leftover temporary file would push the count past two.
        int entries = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path()))
            ++entries;
        EXPECT_LE(entries, 2); // the file, and at most the obstacle the test put there
    }
};

TEST_F(FailedSave, TemporaryFileCannotBeCreated) {
    // A child process that may not write in the settings file's folder (an unprivileged user
    // when the tests run as root, a folder without write permission otherwise) can make no
    // temporary file beside it; it reports 0 when saveSettings failed and left one message that
    // names the file.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // Root ignores file permissions, so a root child first drops to an unprivileged group and
        // user, and exits with 3 if it cannot.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        FakeHost h;
        const bool ok = saveSettings(file, defaultData(), defaultTables(), h);
        const bool named =
            h.messages.size() == 1 && h.messages[0].find(file.string()) != std::string::npos;
        ::_exit(ok ? 1 : (named ? 0 : 2));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::chmod(dir.path().c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    expectUnchanged();
}

TEST_F(FailedSave, FolderIsAFile) {
    // The save path's parent is a regular file, so no file can be created under it.
    writeBytes(dir / "system", "not a folder");
    EXPECT_FALSE(saveSettings(dir / "system" / "dadodo.dat", defaultData(), defaultTables(), host));
    EXPECT_EQ(host.messages.size(), 1u);
    expectUnchanged();
}

TEST_F(FailedSave, WriteFailsPartWay) {
    // A child process may write no more than 4 KB into any file, so the 100 KB settings file
    // fails part-way; it reports 0 when saveSettings failed, left a message and no scratch file.
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // Passing RLIMIT_FSIZE raises SIGXFSZ, which would kill the child; with it ignored, the
        // write fails with an error that saveSettings must handle.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim{4096, 4096};
        if (::setrlimit(RLIMIT_FSIZE, &lim) != 0)
            ::_exit(3);
        FakeHost h;
        const bool ok = saveSettings(file, defaultData(), defaultTables(), h);
        ::_exit(ok ? 1 : (h.messages.size() == 1 ? 0 : 2));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    expectUnchanged();
}

// A file that cannot be read whole is kept as .bad before anything writes over it; a settings
// file that is no regular file is refused at once, with a message naming it.
TEST(SettingsFileRead, UnreadableFilesAreKeptOrRefused) {
    TempDir dir;
    // Default-constructed data and tables give a complete, well-formed text to damage.
    std::string good = settingsText(SettingsData{}, GridTables{});
    // Line 7 (a correction) unreadable; a user value after it, on line 11,000.
    std::string bad = good;
    std::size_t pos = 0;
    for (int line = 1; line < 7; ++line)
        pos = bad.find("\r\n", pos) + 2;
    bad.replace(pos, bad.find("\r\n", pos) - pos, "not a number");
    pos = 0;
    for (int line = 1; line < 11000; ++line)
        pos = bad.find("\r\n", pos) + 2;
    bad.replace(pos, bad.find("\r\n", pos) - pos, " .00123 ");
    writeBytes(dir / "bad.dat", bad);
    fs::create_directories(dir / "folder.dat");
    // A plain open of a FIFO for reading blocks until a writer appears; the one-second limit below
    // checks that readSettings refuses it without waiting.
    ASSERT_EQ(::mkfifo((dir / "fifo.dat").c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::string says;
        bool keepsCopy;
    } cases[] = {
        {"bad.dat", "line 7 does not hold a number. The file is kept as ", true},
        {"folder.dat", "folder.dat: this is a folder, not a file", false},
        {"fifo.dat", "fifo.dat: this is not a regular file", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHost host;
        SettingsData d;
        GridTables g;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(readSettings(dir / c.name, d, g, host));
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                  1.0);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_NE(host.messages[0].find(c.says), std::string::npos) << host.messages[0];
        // Only the unreadable regular file gets a .bad copy; the folder and the FIFO are refused
        // without one.
        const fs::path copy = badSettingsPath(dir / c.name);
        EXPECT_EQ(fs::exists(copy), c.keepsCopy);
        if (c.keepsCopy) {
            EXPECT_EQ(readBytes(copy), bad);
            // The next save writes the defaults; the user's value is in the copy.
            ASSERT_TRUE(saveSettings(dir / c.name, d, g, host));
            EXPECT_EQ(readBytes(copy), bad);
            // The user's value survives in the copy on a line of its own.
            EXPECT_NE(readBytes(copy).find("\r\n .00123 \r\n"), std::string::npos);
        }
    }
}

} // namespace
} // namespace gw
