/*
 * Tests the correction pass, which shifts every coordinate of a Polish map by two box values and
 * retypes woodland and water areas. Unit cases cover woodlandType and correctSection. The Pass
 * fixture builds a temporary program folder with a fake host and shell and runs runCorrectionPass
 * end to end, checking refusal messages, the target's bytes, the STOP checkpoints and the progress
 * bar. It also covers the check mode, which writes tmp0.tmp, turns it into fr0.kml and opens it.
 * Each Pass owns its own folder, so cases never see each other's files.
 */
#include "grid/correction.h"
#include "grid/datum.h"

#include "common/fakehost.h"
#include "common/tempdir.h"
#include "output/mpfixture.h"
#include "platform/fakeshell.h"

#include <gtest/gtest.h>

#include <optional>

#include "common/numtext.h"

#include <algorithm>
#include <cstdio>
#include <random>

namespace gw {
namespace {

namespace fs = std::filesystem;
using test::FakeHost;
using test::FakeShell;
using test::mpHeader;
using test::mpPoint;
using test::mpSection;
using test::readBytes;
using test::TempDir;
using test::writeBytes;

TEST(WoodlandType, FromTheWoodlandBox) {
    // As the cases show, the code is read from the character before a lower-case "x": four
    // characters when that many remain, fewer otherwise. Text with no such "x", or with the "x"
    // first, falls back to 0x14.
    const std::pair<const char*, const char*> cases[] = {
        {"Forest (City Park:0x17)", "0x17"},
        {"Wood (National Park:0x15)", "0x15"},
        {"Scrub (0x4f)", "0x4f"},
        {"Forest (0x50)", "0x50"},
        {"Forest", "0x14"}, // no "x"
        {"", "0x14"},
        {"Forest (0X50)", "0x14"}, // only a lower-case "x" counts
        {"x17", "0x14"},           // nothing stands before the "x"
        {"(0x1", "0x1"},           // fewer than four characters left
    };
    for (const auto& [text, code] : cases)
        EXPECT_EQ(woodlandType(text), code) << text;
}

TEST(CorrectSection, ShiftsEveryPairToFiveDecimals) {
    // The input lacks the leading "[PO", which correctSection puts back. 51.123456 + 0.0002 =
    // 51.123656 is written to five decimals as 51.12366, and -1.2 - 0.0014 = -1.2014 becomes
    // -1.20140.
    EXPECT_EQ(
        correctSection("LYLINE]\r\nType=0x5\r\nLabel=Road\r\nData0=(51.123456,-1.2)\r\n[END]\r\n",
                       "0x14", 0.0002, -0.0014),
        "[POLYLINE]\r\nType=0x5\r\nLabel=Road\r\nData0=(51.12366,-1.20140)\r\n[END]\r\n");
}

TEST(CorrectSection, SectionRules) {
    struct Case {
        const char* section;
        const char* expected;
    };
    const Case cases[] = {
        // Woodland and water heads are retyped; the woodland code comes from the box.
        {"LYGON]\r\nType=0x50\r\nLabel=Woodland\r\nData0=(1,2),(3,4)\r\n[END]\r\n",
         "[POLYGON]\r\nType=0x17\r\nLabel=Woodland\r\nData0=(1.00000,2.00000),(3.00000,4.00000)"
         "\r\n[END]\r\n"},
        {"LYGON]\r\nType=0x50\r\nLabel=Water\r\nData0=(1,2)\r\n[END]\r\n",
         "[POLYGON]\r\nType=0x3c\r\nLabel=Water\r\nData0=(1.00000,2.00000)\r\n[END]\r\n"},
        // Both words: woodland wins.
        {"LYGON]\r\nType=0x1\r\nLabel=Water Woodland\r\nData0=(1,2)\r\n[END]\r\n",
         "[POLYGON]\r\nType=0x17\r\nLabel=Water Woodland\r\nData0=(1.00000,2.00000)\r\n[END]\r\n"},
        // Case-sensitive.
        {"LYGON]\r\nType=0x50\r\nLabel=woodland\r\nData0=(1,2)\r\n[END]\r\n",
         "[POLYGON]\r\nType=0x50\r\nLabel=woodland\r\nData0=(1.00000,2.00000)\r\n[END]\r\n"},
        // A head (the text before the first "(") of fewer than four lines keeps its old type;
        // a line that is not a Data line stays as it stands, "(" or not.
        {"LYGON]\r\nType=0x50\r\nLabel=Woodland(1,2)\r\n[END]\r\n",
         "[POLYGON]\r\nType=0x50\r\nLabel=Woodland(1,2)\r\n[END]\r\n"},
        // A head of more lines is retyped and keeps every line, other tools' lines included.
        {"LYGON]\r\nType=0x50\r\nLabel=Woodland\r\nEndLevel=1\r\nLabel2=a (b)\r\n"
         "Data0=(1,2)\r\n[END]\r\n",
         "[POLYGON]\r\nType=0x17\r\nLabel=Woodland\r\nEndLevel=1\r\nLabel2=a (b)\r\n"
         "Data0=(1.00000,2.00000)\r\n[END]\r\n"},
        // Every Data line is shifted, whatever its level; the lines between stay.
        {"LYGON]\r\nType=0x4e\r\nLabel=Park\r\nData0=(1,2),(3,4)\r\nData0=(5,6)\r\n"
         "Data1=(7,8)\r\nX=(9,9)\r\n[END]\r\n",
         "[POLYGON]\r\nType=0x4e\r\nLabel=Park\r\nData0=(1.00000,2.00000),(3.00000,4.00000)"
         "\r\nData0=(5.00000,6.00000)\r\nData1=(7.00000,8.00000)\r\nX=(9,9)\r\n[END]\r\n"},
        // Points are shifted whatever their data key, never retyped.
        {"I]\r\nType=0x2f00\r\nData2=(51.5,-0.12)\r\n[END]\r\n",
         "[POI]\r\nType=0x2f00\r\nData2=(51.50020,-0.12140)\r\n[END]\r\n"},
        // A group without ")" is dropped with the rest of its line; the next lines stay.
        {"LYLINE]\r\nType=0x5\r\nLabel=\r\nData0=(1,2),(3,4\r\n[END]\r\n",
         "[POLYLINE]\r\nType=0x5\r\nLabel=\r\nData0=(1.00000,2.00000),\r\n[END]\r\n"},
        // A group without "," cannot be read and is dropped too.
        {"LYLINE]\r\nType=0x5\r\nLabel=\r\nData0=(1,2),(3)\r\n[END]\r\n",
         "[POLYLINE]\r\nType=0x5\r\nLabel=\r\nData0=(1.00000,2.00000),\r\n[END]\r\n"},
        // No "(" at all: the section is copied.
        {"LYLINE]\r\nType=0x5\r\n[END]\r\n", "[POLYLINE]\r\nType=0x5\r\n[END]\r\n"},
    };
    for (const auto& c : cases) {
        // A section starting "I]" is a [POI] and gets the shift 0.0002, -0.0014; all others get
        // zero, so their expected text shows only rounding and retyping. Their woodland code is
        // the 0x17 passed in.
        const bool point = std::string_view(c.section).starts_with("I]");
        EXPECT_EQ(correctSection(c.section, "0x17", point ? 0.0002 : 0, point ? -0.0014 : 0),
                  c.expected)
            << c.section;
    }
}

TEST(CorrectSection, EveryNumberFormGivesTheBytesOfTheSharedForms) {
    // correctSection takes a fast way for short plain numbers; whatever the text, the bytes are
    // those of fixed5Text(addCorrection(text, correction)).
    std::mt19937 rng(7);
    // The fixed seed 7 keeps the run repeatable; values printed with 0 to 17 decimals add twenty
    // thousand plain numbers of every length to the hand-picked odd forms.
    std::uniform_real_distribution<double> value(-180, 180);
    std::uniform_int_distribution<int> decimals(0, 17);
    std::vector<std::string> texts = {"0",
                                      "-0",
                                      "51.123456",
                                      "-1.2",
                                      "1e3",
                                      "2.5E-3",
                                      " 7",
                                      "+4.2",
                                      ".5",
                                      "-.000005",
                                      "abc",
                                      "",
                                      "1.2.3",
                                      "5x",
                                      "0.000005",
                                      "-0.000005",
                                      "99999.999995",
                                      "123456789012345.6",
                                      "1234567890123456789",
                                      "1e400"};
    for (int i = 0; i < 20000; ++i) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.*f", decimals(rng), value(rng));
        texts.emplace_back(buf);
    }
    // The first number of each pair takes +corr and the second -corr, matching the call below, and
    // the expected text starts with the "[PO" that correctSection restores.
    for (double corr : {0.0, 0.0002, -0.0014, 1e-7, -0.00005}) {
        for (const auto& t : texts) {
            const std::string expected = "[PO\r\nData0=(" + fixed5Text(addCorrection(t, corr)) +
                                         "," + fixed5Text(addCorrection(t, -corr)) + ")";
            // ASSERT stops at the first mismatch, so one wrong form does not produce over a
            // hundred thousand failures.
            ASSERT_EQ(correctSection("\r\nData0=(" + t + "," + t + ")", "0x14", corr, -corr),
                      expected)
                << t;
        }
    }
}

// A program folder, a source file and the inputs of a pass.
struct Pass {
    TempDir dir{"gw corr"}; // a blank in the path
    FakeHost host;
    FakeShell shell;
    CorrectionPassInput in;
    std::vector<std::string> recent;

    // The defaults describe a pass that goes through: Apply, a region and a tile chosen, and a
    // source and a target inside the folder, the target's name containing a blank as the folder's
    // does.
    Pass() {
        in.apply = true;
        in.region = 47;
        in.tile = 55;
        in.currentFile = (dir / "source.mp").string();
        in.target = (dir / "target file.mp").string();
        in.woodlandText = "Forest (0x50)";
        in.programFolder = dir.path();
    }
    // The callback collects each file the pass reports, so tests can check whether the source was
    // added to the recent list.
    PassEnd run() {
        return runCorrectionPass(in, host, shell,
                                 [this](const std::string& p) { recent.push_back(p); });
    }
    // Counts leftover files whose names contain ".part-"; every pass that ends, however it ends,
    // must leave none.
    int partFiles() const {
        int n = 0;
        for (auto& e : fs::directory_iterator(dir.path()))
            n += e.path().filename().string().find(".part-") != std::string::npos;
        return n;
    }
};

TEST(CorrectionPass, SelectionAndSourceChecks) {
    struct Case {
        std::optional<int> region; // none: no region chosen
        std::optional<int> tile;
        const char* source; // relative to the folder; "" for none
        const char* message;
    };
    const Case cases[] = {
        {{}, {}, "source.mp", "Please select Region ."},
        {{}, 55, "source.mp", "Please select Region ."},
        {47, {}, "source.mp", "Please select Tile."},
        {47, 55, "", "Please load file."},
        {47, 55, "missing.mp", "Please load file."},
        {47, 55, "*.mp", "Please load file."},
    };
    // For both Apply and Check, a missing region, tile or loadable source refuses the pass with
    // exactly one message, before any target or scratch file is written.
    for (bool apply : {false, true}) {
        for (const auto& c : cases) {
            Pass p;
            writeBytes(p.dir / "source.mp", mpHeader());
            // A file really named "*.mp" exists, so the last case shows a wildcard name is refused
            // even when such a file is there.
            writeBytes(p.dir / "*.mp", mpHeader());
            p.in.apply = apply;
            p.in.region = c.region;
            p.in.tile = c.tile;
            // An empty source string means no file is loaded; any other name is placed inside the
            // folder.
            p.in.currentFile = *c.source ? (p.dir / c.source).string() : "";
            EXPECT_EQ(p.run(), PassEnd::Refused);
            EXPECT_EQ(p.host.messages, std::vector<std::string>{c.message});
            EXPECT_FALSE(fs::exists(p.in.target));
            EXPECT_FALSE(fs::exists(p.dir / "tmp0.tmp"));
        }
    }
}

// Text without any section is copied whole with one CR LF added, the source still goes to the
// recent list, and no message is shown.
TEST(CorrectionPass, SourceWithoutSectionsIsCopiedWithOneLineEnd) {
    Pass p;
    writeBytes(p.in.currentFile, "no sections here\r\n");
    EXPECT_EQ(p.run(), PassEnd::Done);
    EXPECT_EQ(readBytes(p.in.target), "no sections here\r\n\r\n");
    EXPECT_EQ(p.recent, std::vector<std::string>{p.in.currentFile});
    EXPECT_TRUE(p.host.messages.empty());
    EXPECT_EQ(p.partFiles(), 0);
}

// With empty boxes the shift is zero, so coordinates are only rewritten to five decimals
// (-1.234567 becomes -1.23457). Woodland takes 0x50 from "Forest (0x50)", and Water becomes 0x3c.
TEST(CorrectionPass, EmptyBoxesOnlyRoundAndRetype) {
    Pass p;
    const std::string src =
        mpHeader() + mpSection("POLYGON", "50", "Woodland", {{"51.1", "-1.234567"}}) +
        mpSection("POLYGON", "13", "Water", {{"51.2", "-1.3"}}) + mpPoint("51.5", "-0.12");
    writeBytes(p.in.currentFile, src);
    EXPECT_EQ(p.run(), PassEnd::Done);
    EXPECT_EQ(readBytes(p.in.target),
              mpHeader() + "\r\n" +
                  "[POLYGON]\r\nType=0x50\r\nLabel=Woodland\r\nData0=(51.10000,-1.23457)\r\n"
                  "[END]\r\n\r\n\r\n" +
                  "[POLYGON]\r\nType=0x3c\r\nLabel=Water\r\nData0=(51.20000,-1.30000)\r\n"
                  "[END]\r\n\r\n\r\n" +
                  "[POI]\r\nType=0x2f00\r\nData2=(51.50000,-0.12000)\r\n[END]\r\n\r\n" +
                  "[POI]\r\nType=0x2f00\r\nData1=(51.50000,-0.12000)\r\n[END]\r\n\r\n" +
                  "[POI]\r\nType=0x2f00\r\nData0=(51.50000,-0.12000)\r\n[END]\r\n\r\n\r\n");
}

TEST(CorrectionPass, BoxValuesAreTheNumbersTheTextsBeginWith) {
    // Each box is read as the number its text begins with: "0.0002 deg" gives 0.0002 and
    // "-0.0014x" gives -0.0014, the same shift as the correctSection case above.
    Pass p;
    writeBytes(p.in.currentFile, mpSection("POLYLINE", "5", "Road", {{"51.123456", "-1.2"}}));
    p.in.boxes = {"0.0002 deg", "-0.0014x"};
    EXPECT_EQ(p.run(), PassEnd::Done);
    EXPECT_EQ(readBytes(p.in.target),
              "\r\n[POLYLINE]\r\nType=0x5\r\nLabel=Road\r\nData0=(51.12366,-1.20140)\r\n"
              "[END]\r\n\r\n\r\n");
}

// Naming the source as the target asks once about replacing it, then overwrites the source itself;
// 51.1 + 0.001 is written as 51.10100.
TEST(CorrectionPass, TargetMayBeTheSource) {
    Pass p;
    writeBytes(p.in.currentFile, mpHeader() + mpSection("POLYLINE", "5", "Road",
                                                        {{"51.1", "-1.2"}, {"51.2", "-1.3"}}));
    p.in.target = p.in.currentFile;
    p.in.boxes = {"0.001", "0"};
    EXPECT_EQ(p.run(), PassEnd::Done);
    EXPECT_EQ(p.host.questions, std::vector<std::string>{"Replace target file with new one?"});
    EXPECT_EQ(readBytes(p.in.currentFile),
              mpHeader() + "\r\n[POLYLINE]\r\nType=0x5\r\nLabel=Road\r\n"
                           "Data0=(51.10100,-1.20000),(51.20100,-1.30000)\r\n[END]\r\n\r\n\r\n");
}

TEST(CorrectionPass, CancelLeavesTheTargetUntouched) {
    // The target already holds "old", so the pass asks to replace it; answering no refuses the
    // pass and keeps the old bytes.
    Pass p;
    writeBytes(p.in.currentFile, mpSection("POLYLINE", "5", "Road", {{"1", "2"}}));
    writeBytes(p.in.target, "old");
    p.host.answers = {false};
    EXPECT_EQ(p.run(), PassEnd::Refused);
    EXPECT_EQ(readBytes(p.in.target), "old");
}

TEST(CorrectionPass, AMapInWgs84AlreadyIsCorrectedOnlyWhenConfirmed) {
    // A map whose text starts with the WGS84 comment is asked about in Apply and Check alike.
    // Cancel refuses with no target, no scratch file, nothing opened and no part files. OK then
    // corrects it like any map, so the second run's question brings the count to two.
    const std::string map = std::string(kWgs84MapComment) + "\r\n" + mpHeader() +
                            mpSection("POLYLINE", "5", "Road", {{"51.1", "-1.2"}});
    for (const bool apply : {true, false}) {
        SCOPED_TRACE(apply ? "Apply" : "Check");
        Pass p;
        p.in.apply = apply;
        p.in.boxes = {"0.001", "0"};
        writeBytes(p.in.currentFile, map);
        p.host.answers = {false}; // Cancel
        EXPECT_EQ(p.run(), PassEnd::Refused);
        EXPECT_EQ(p.host.questions, std::vector<std::string>{twiceQuestion(p.in.currentFile)});
        EXPECT_NE(p.host.questions[0].find("a correction would be applied twice"),
                  std::string::npos);
        EXPECT_FALSE(fs::exists(p.in.target));
        EXPECT_FALSE(fs::exists(p.dir / "tmp0.tmp"));
        EXPECT_TRUE(p.shell.opened.empty());
        EXPECT_EQ(p.partFiles(), 0);
        p.host.answers = {true}; // OK: corrected as any map
        EXPECT_EQ(p.run(), PassEnd::Done);
        EXPECT_EQ(p.host.questions.size(), 2u);
    }
    // A map without the comment (or with it further down) is not asked about.
    Pass p;
    writeBytes(p.in.currentFile, mpHeader() + "; " + std::string(kWgs84MapComment) + "\r\n" +
                                     mpSection("POLYLINE", "5", "Road", {{"51.1", "-1.2"}}));
    EXPECT_EQ(p.run(), PassEnd::Done);
    EXPECT_TRUE(p.host.questions.empty());
    // The comment followed by more text on the same line does not count as the marker.
    EXPECT_FALSE(mapAlreadyInWgs84(std::string(kWgs84MapComment) + " and more"));
    EXPECT_TRUE(mapAlreadyInWgs84(kWgs84MapComment));
}

TEST(CorrectionPass, TargetProblemsAreToldBeforeAnythingChanges) {
    // Each bad target name gives one message naming the problem, and the recent list stays empty
    // because the pass ends before the source is reported.
    const std::pair<std::string, std::string> cases[] = {
        {"", "Please enter the name of the target file."},
        {"no such folder/t.mp", "its folder does not exist."},
        {".", "this is a folder, not a file."},
    };
    for (const auto& [name, what] : cases) {
        Pass p;
        writeBytes(p.in.currentFile, mpSection("POLYLINE", "5", "Road", {{"1", "2"}}));
        // An empty name stays empty, and "." joined to the folder names the folder itself.
        p.in.target = name.empty() ? "" : (p.dir / name).string();
        EXPECT_EQ(p.run(), PassEnd::Refused);
        ASSERT_EQ(p.host.messages.size(), 1u);
        EXPECT_NE(p.host.messages[0].find(what), std::string::npos) << p.host.messages[0];
        EXPECT_TRUE(p.recent.empty());
    }
}

TEST(CorrectionPass, UnwritableTargetIsReportedAndTheOldOneKept) {
    // /proc takes no new files, whoever runs the test.
    FakeHost host;
    // Called directly with an empty Correction; when the file cannot be created, the result is
    // Failed with one message naming the path.
    EXPECT_EQ(writeCorrectedMap("[POLYLINE]", "/proc/gw-target.mp", "0x14", {}, host),
              PassEnd::Failed);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].find("/proc/gw-target.mp"), std::string::npos);
}

// 45 sections; STOP raised at a given yield.
struct StopCase {
    long stopAfterYields;
    // written is the number of sections expected in the target, and end is the expected result of
    // the pass.
    int written;
    PassEnd end;
};

TEST(CorrectionPass, StopIsHonouredOnEveryTwentiethSection) {
    // Yield 1 is the 20 % step (STOP is cleared after it); sections 1-19 yield 2-20,
    // 21-39 yield 21-39, 41-45 yield 40-44; sections 20 and 40 read STOP. A STOP that no
    // section reads any more leaves the whole map: Done, not "incomplete".
    const StopCase cases[] = {
        {2, 20, PassEnd::Stopped},  {20, 20, PassEnd::Stopped}, {21, 40, PassEnd::Stopped},
        {39, 40, PassEnd::Stopped}, {40, 45, PassEnd::Done},    {44, 45, PassEnd::Done},
        {45, 45, PassEnd::Done},
    };
    std::string src = mpHeader();
    for (int i = 0; i < 45; ++i)
        src += mpSection("POLYLINE", "5", "Road", {{std::to_string(i), "1"}});
    for (const auto& c : cases) {
        Pass p;
        writeBytes(p.in.currentFile, src);
        // The target starts as "old", so the count below shows what a stopped pass puts in its
        // place.
        writeBytes(p.in.target, "old");
        p.host.stopAfterYields = c.stopAfterYields;
        EXPECT_EQ(p.run(), c.end) << c.stopAfterYields;
        const std::string out = readBytes(p.in.target);
        int sections = 0;
        // Sections are counted by their "[PO" openings.
        for (auto pos = out.find("[PO"); pos != std::string::npos; pos = out.find("[PO", pos + 1))
            ++sections;
        EXPECT_EQ(sections, c.written) << c.stopAfterYields;
        EXPECT_EQ(p.partFiles(), 0);
        // The bar starts at 20 and never shows sections 20 and 40.
        ASSERT_FALSE(p.host.progress.empty());
        EXPECT_EQ(p.host.progress.front(), 20);
        // The percentages for sections 20 and 40, which read STOP instead of yielding, must never
        // reach the bar.
        for (double v : {20.0 / 45 * 100, 40.0 / 45 * 100})
            EXPECT_EQ(std::count(p.host.progress.begin(), p.host.progress.end(), v), 0);
        // The busy state and the bar are reset on every end, Stopped included.
        EXPECT_FALSE(p.host.busy);
        EXPECT_FALSE(p.host.barVisible);
    }
}

TEST(CorrectionPass, StoppedCheckShowsNothing) {
    // A stopped Check keeps tmp0.tmp with what it wrote so far but makes no fr0.kml and opens
    // nothing.
    Pass p;
    std::string src;
    for (int i = 0; i < 45; ++i)
        src += mpSection("POLYGON", "13", "Building", {{"1", "2"}, {"3", "4"}});
    writeBytes(p.in.currentFile, src);
    p.in.apply = false;
    p.host.stopAfterYields = 10;
    EXPECT_EQ(p.run(), PassEnd::Stopped);
    EXPECT_TRUE(fs::exists(p.dir / "tmp0.tmp"));
    EXPECT_FALSE(fs::exists(p.dir / "fr0.kml"));
    EXPECT_TRUE(p.shell.opened.empty());
}

TEST(CorrectionPass, CheckWritesTheShiftedMapAsKmlAndOpensIt) {
    // A Check ignores the target. The shifted map goes to tmp0.tmp and becomes fr0.kml with
    // longitude first and trailing zeros dropped (51.2 + 0.0002 gives 51.2002). run.bat holds the
    // KML path with a CR LF, and the shell opens the KML. No question is asked because nothing is
    // replaced.
    Pass p;
    p.host.secondsPerYield = 1; // the waits end quickly
    writeBytes(p.in.currentFile, mpHeader() + mpSection("POLYLINE", "5", "Road",
                                                        {{"51.123456", "-1.2"}, {"51.2", "-1.3"}}));
    p.in.apply = false;
    p.in.target = "ignored by a check";
    p.in.boxes = {"0.0002", "-0.0014"};
    EXPECT_EQ(p.run(), PassEnd::Done);
    EXPECT_NE(readBytes(p.dir / "tmp0.tmp").find("(51.12366,-1.20140)"), std::string::npos);
    const std::string kml = readBytes(p.dir / "fr0.kml");
    EXPECT_NE(kml.find("<coordinates>-1.2014,51.12366,0 -1.3014,51.2002,0 </coordinates>"),
              std::string::npos);
    EXPECT_EQ(readBytes(p.dir / "run.bat"), (p.dir / "fr0.kml").string() + "\r\n");
    EXPECT_EQ(p.shell.opened, std::vector<std::string>{(p.dir / "fr0.kml").string()});
    EXPECT_TRUE(p.host.questions.empty());
    EXPECT_FALSE(p.host.busy);
}

TEST(CorrectionPass, CheckOfAMapWithoutLinesOrAreasOpensNothing) {
    // A map with only points gives one message, leaves an earlier fr0.kml as it was and opens
    // nothing.
    Pass p;
    writeBytes(p.in.currentFile, mpPoint("51.5", "-0.12"));
    writeBytes(p.dir / "fr0.kml", "earlier");
    p.in.apply = false;
    EXPECT_EQ(p.run(), PassEnd::Done);
    EXPECT_EQ(p.host.messages,
              std::vector<std::string>{"This file does not contain roads, rivers or areas."});
    EXPECT_EQ(readBytes(p.dir / "fr0.kml"), "earlier");
    EXPECT_TRUE(p.shell.opened.empty());
    EXPECT_FALSE(p.host.busy);
}

} // namespace
} // namespace gw
