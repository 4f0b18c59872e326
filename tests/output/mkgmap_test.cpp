/*
 * Checks building an IMG map with mkgmap from a Polish file: the command-line text, checks on the
 * map number and layer, shell quoting, the bounds check of Data lines, and the short link made for
 * targets with awkward names. The Build fixture makes a program folder, an IMG folder with a blank
 * in its name, a target and a jar, and sets its fake shell to write the map when the run ends.
 * Tests through createImg and mkgmap then cover refusals, the overwrite question, failures and
 * warnings taken from mkgmap's output, time limits and stop. PosixShell tests run real scripts,
 * and an end-to-end test runs the correction pass and the installed mkgmap when java and the jar
 * are present.
 */
#include "output/mkgmap.h"

#include "common/fakehost.h"
#include "common/tempdir.h"
#include "grid/correction.h"
#include "output/mpfixture.h"
#include "platform/fakeshell.h"
#include "platform/posixshell.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <thread>

#include <sys/stat.h>

namespace gw {
namespace {

namespace fs = std::filesystem;
using test::FakeHost;
using test::FakeShell;
using test::readBytes;
using test::TempDir;
using test::writeBytes;

TEST(Mkgmap, CommandLineOfTheExample) {
    // The double blanks before --family-id and --transparent are part of the expected text.
    EXPECT_EQ(mkgmapCommandLine("/opt/mkgmap/mkgmap.jar", "11110000", "10", "/maps/TARGET.MP"),
              "java -Xmx1024m -ea -jar /opt/mkgmap/mkgmap.jar --remove-short-arcs "
              "--mapname=11110000  --family-id=2768  --transparent  --draw-priority=10 "
              "--code-page=1252 --lower-case --description=Gridwell --family-name=Gridwell "
              "--series-name=Gridwell /maps/TARGET.MP");
    // No input file: the line ends in a blank.
    EXPECT_TRUE(mkgmapCommandLine("/j.jar", "11110000", "10", "").ends_with("=Gridwell "));
}

TEST(Mkgmap, MapNumberMustBeEightDigits) {
    // Blanks around the eight digits are accepted, but a leading tab, an inner blank, a wrong
    // length, a letter and shell characters are not.
    const std::pair<const char*, bool> cases[] = {
        {"11110000", true},   {" 11110000  ", true}, {"1111000", false},
        {"111100000", false}, {"1;reboot", false},   {"1111000a", false},
        {"", false},          {"\t11110000", false}, {"1111 000", false},
    };
    for (auto [text, ok] : cases)
        EXPECT_EQ(mapNumberOk(text), ok) << text;
}

TEST(Mkgmap, LayerText) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "10"}, {"0", "10"}, {"abc", "10"}, {"12", "12"}, {"31", "31"}, {"5x", "5x"},
    };
    for (auto [text, layer] : cases)
        EXPECT_EQ(layerText(text), layer) << text;
}

std::string shellOutput(const std::string& command) {
    // Runs the command through the shell with popen; if popen fails the loop ends at once and the
    // result is empty, and the exit status is ignored.
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen(command.c_str(), "r"), pclose);
    std::string out;
    std::array<char, 256> buf;
    std::size_t n;
    while (p && (n = fread(buf.data(), 1, buf.size(), p.get())) > 0)
        out.append(buf.data(), n);
    return out;
}

TEST(Mkgmap, ShellWordsReachTheProgramUnchanged) {
    // Plain paths pass unquoted, including a drive letter and a dot in a folder name; a path with
    // a blank is single-quoted.
    EXPECT_EQ(shellWord("/usr/share/mkgmap/mkgmap.jar"), "/usr/share/mkgmap/mkgmap.jar");
    EXPECT_EQ(shellWord("C:/mkgmap-r4905/mkgmap_1.jar"), "C:/mkgmap-r4905/mkgmap_1.jar");
    EXPECT_EQ(shellWord("/opt/my tools/mkgmap.jar"), "'/opt/my tools/mkgmap.jar'");
    for (const char* nasty : {"/opt/my tools/mkgmap.jar", "/x/it's;reboot.jar", "$(reboot)",
                              "a`b`|c&d>e", "~/m.jar", "12;reboot", " 7"}) {
        EXPECT_FALSE(isPlainShellWord(nasty));
        // A real shell prints each quoted word back byte for byte, so a quote, ;, $(), backquotes,
        // a leading ~ and a leading blank all reach the program unchanged.
        EXPECT_EQ(shellOutput("printf '%s' " + shellWord(nasty)), nasty);
    }
}

// The bounds check reads a Data line's "(lat,lon)" groups with the Polish reader's scanner: every
// group is checked, blanks and exponents are read, a group without "," is passed over.
TEST(Mkgmap, BoundsCheckReadsEveryGroup) {
    struct Case {
        const char* data;
        const char* says; // empty: no problem
    } cases[] = {
        {"Data0=(51.1,-1.2),(52,1)", ""},
        {"Data0=( 51.1 , -1.2 ),( -90 , 180 )", ""},
        {"  Data1=(51.1,-1.2),(91,1)", "line 2: (91,1) is not"},
        {"Data0=(51.1,-1.2),( 5e1 , -1.81e2 )", "line 2: ( 5e1 , -1.81e2 ) is not"},
        {"Data0=(51.1 -1.2),(51,1)", ""},                              // no comma: passed over
        {"Data0=(51,1),(125000.5,425000", "line 2: (125000.5,425000"}, // unclosed
        {"Data0=(51,1),(nan,1)", "line 2: (nan,1) is not"},
        {"Label=(125000.5,425000)", ""}, // no Data line
    };
    // A fresh folder per case, so one case's file never meets another's.
    for (const Case& c : cases) {
        TempDir dir("gw-bounds");
        writeBytes(dir / "a.mp", std::string("[POLYGON]\r\n") + c.data + "\r\n[END]\r\n");
        const std::string problem = mapBoundsProblem(dir / "a.mp");
        if (*c.says == '\0')
            EXPECT_EQ(problem, "") << c.data;
        else
            EXPECT_NE(problem.find(c.says), std::string::npos) << c.data << " -> " << problem;
    }
}

// The bounds check counts lines across the blocks it reads, and says when a file cannot be
// read instead of letting a build start from it.
TEST(Mkgmap, BoundsCheckCountsLinesAndRefusesWhatItCannotRead) {
    TempDir dir("gw-bounds");
    std::string text = "[IMG ID]\nID=1\n[END-IMG ID]\n";
    for (int i = 0; i < 40000; ++i) // about 1.6 MB: the bad line lies beyond the first block
        text += "[POLYLINE]\r\nData0=(51.1,-1.2),(51.2,-1.3)\r\n[END]\r\n";
    writeBytes(dir / "good.mp", text);
    EXPECT_EQ(mapBoundsProblem(dir / "good.mp"), "");
    // The file ends without a line end, so the last line must still be checked.
    writeBytes(dir / "bad.mp", text + "Data0=(51,1),(451,3)"); // last line, no line end
    EXPECT_NE(mapBoundsProblem(dir / "bad.mp").find("line 120004: (451,3) is not"),
              std::string::npos)
        << mapBoundsProblem(dir / "bad.mp");

    fs::create_directory(dir / "folder.mp");
    ASSERT_EQ(::mkfifo((dir / "pipe.mp").c_str(), 0600), 0); // no writer: opening it must not wait
    // A folder, a missing file and a FIFO must each give a message that names the file and says it
    // cannot be read.
    for (const char* name : {"folder.mp", "missing.mp", "pipe.mp"}) {
        const std::string problem = mapBoundsProblem(dir / name);
        EXPECT_NE(problem.find(name), std::string::npos) << problem;
        EXPECT_NE(problem.find("cannot be read"), std::string::npos) << problem;
    }
}

TEST(Mkgmap, ShortPathIsThePathOrAPlainLink) {
    TempDir app("gwapp");
    TempDir maps("gw maps"); // a blank in the folder name
    writeBytes(maps / "target file.mp", "x");
    writeBytes(app / "plain.mp", "y");

    // A path with a plain name in the program folder comes back as the same path.
    EXPECT_EQ(shortPath(app / "plain.mp", app.path()), (app / "plain.mp").string());
    const std::string link = shortPath(maps / "target file.mp", app.path());
    // A blank in the name becomes "_" and the link lies under system/links, relative to the
    // program folder, so the command line can hold it unquoted.
    EXPECT_EQ(link, "system/links/target_file.mp");
    EXPECT_TRUE(isPlainShellWord(link));
    EXPECT_TRUE(fs::equivalent(app / link, maps / "target file.mp"));
    // Made again for the next build, pointing at the new target.
    writeBytes(maps / "target;file.mp", "z");
    // ";" also becomes "_", so the same link name is reused and now points at the new target.
    EXPECT_EQ(shortPath(maps / "target;file.mp", app.path()), link);
    EXPECT_TRUE(fs::equivalent(app / link, maps / "target;file.mp"));

    // A missing target and an empty path both give "" and no link.
    EXPECT_EQ(shortPath(maps / "missing.mp", app.path()), "");
    EXPECT_EQ(shortPath("", app.path()), "");
}

// A program folder, an IMG folder with a blank in its name, a target and a jar.
struct Build {
    TempDir app{"gwapp"};
    // The blank in this folder name checks that copying into it needs no quoting.
    TempDir img{"gw img"};
    FakeHost host;
    FakeShell shell;
    ImgBuild b;

    Build() {
        writeBytes(app / "target.mp", "[IMG ID]\r\n");
        writeBytes(app / "mkgmap.jar", "jar");
        b.programFolder = app.path();
        b.imgFolder = img.path().string();
        b.mkgmapJar = (app / "mkgmap.jar").string();
        b.mapNumberText = "11110000";
        b.layer = "10";
        b.target = (app / "target.mp").string();
        // Each yield of the fake host counts as half a second, so time limits and pauses are
        // reached in a few yields.
        host.secondsPerYield = 0.5;
        // mkgmap writes the map into its working folder.
        shell.run.onEnd = [](const fs::path& dir) { writeBytes(dir / "11110000.img", "IMG"); };
    }
};

TEST(Mkgmap, SuccessfulBuildCopiesTheMapIntoTheImgFolder) {
    Build t;
    // The true argument is the correction-applied flag that createImg checks.
    EXPECT_EQ(createImg(t.b, true, t.host, t.shell), ImgResult::Built);
    EXPECT_EQ(readBytes(t.img / "11110000.img"), "IMG");
    // The map is written in the program folder where mkgmap runs, but ends up only in the IMG
    // folder.
    EXPECT_FALSE(fs::exists(t.app / "11110000.img"));
    ASSERT_EQ(t.shell.scripts.size(), 1u);
    // The script is run2.bat in the program folder, which is also the working folder.
    EXPECT_EQ(t.shell.scripts[0], t.app / "run2.bat");
    EXPECT_EQ(t.shell.workdirs[0], t.app.path());
    // The script is the command line followed by a CRLF.
    EXPECT_EQ(t.shell.scriptTexts[0],
              "java -Xmx1024m -ea -jar " + t.b.mkgmapJar +
                  " --remove-short-arcs --mapname=11110000  --family-id=2768  --transparent  "
                  "--draw-priority=10 --code-page=1252 --lower-case --description=Gridwell "
                  "--family-name=Gridwell --series-name=Gridwell " +
                  t.b.target + "\r\n");
    EXPECT_TRUE(t.host.messages.empty());
    EXPECT_FALSE(t.host.busy);
    // When the build ends the busy pointer is off, the bar is hidden, and progress was reported
    // along the way.
    EXPECT_FALSE(t.host.barVisible);
    EXPECT_FALSE(t.host.progress.empty());
}

TEST(Mkgmap, BlanksAroundTheNumberStayInTheLineOnly) {
    Build t;
    t.b.mapNumberText = " 11110000 ";
    t.b.layer = "";
    EXPECT_EQ(mkgmap(t.b, t.host, t.shell), ImgResult::Built);
    EXPECT_TRUE(fs::exists(t.img / "11110000.img"));
    // The blanks stay in --mapname (one before, two extra after), while the map file name uses the
    // eight digits alone.
    EXPECT_NE(t.shell.scriptTexts[0].find("--mapname= 11110000   --family-id"), std::string::npos);
    // An empty layer becomes the default 10.
    EXPECT_NE(t.shell.scriptTexts[0].find("--draw-priority=10 "), std::string::npos);
}

TEST(Mkgmap, RefusalsStartNothing) {
    struct Case {
        const char* number;
        bool correctionApplied;
        bool jar;
        const char* message;
    };
    const Case cases[] = {
        {"1111000", true, true, "8 numbers?"},
        {"1;reboot", true, true, "8 numbers?"},
        {"11110000", false, true, "Please click 'Apply Correction'."},
        {"11110000", true, false, "Cannot locate mkgmap.jar. Check Preferences."},
    };
    // Each case has exactly one problem, so each gives exactly its own message, starts no script
    // and writes no run2.bat.
    for (const auto& c : cases) {
        Build t;
        t.b.mapNumberText = c.number;
        if (!c.jar)
            t.b.mkgmapJar = (t.app / "nowhere.jar").string();
        EXPECT_EQ(createImg(t.b, c.correctionApplied, t.host, t.shell), ImgResult::Refused);
        EXPECT_EQ(t.host.messages, std::vector<std::string>{c.message});
        EXPECT_TRUE(t.shell.scripts.empty());
        EXPECT_FALSE(fs::exists(t.app / "run2.bat"));
    }
    // The build itself refuses a bad number, whoever calls it.
    Build t;
    t.b.mapNumberText = "1;reboot";
    // mkgmap refuses a bad number itself, without createImg's checks before it.
    EXPECT_EQ(mkgmap(t.b, t.host, t.shell), ImgResult::Refused);
    EXPECT_FALSE(fs::exists(t.app / "run2.bat"));
}

TEST(Mkgmap, JarWithABlankIsQuoted) {
    Build t;
    fs::create_directories(t.app / "my tools");
    writeBytes(t.app / "my tools" / "mkgmap.jar", "jar");
    t.b.mkgmapJar = (t.app / "my tools" / "mkgmap.jar").string();
    EXPECT_EQ(mkgmap(t.b, t.host, t.shell), ImgResult::Built);
    // A jar path with a blank is single-quoted in the command line.
    EXPECT_TRUE(t.shell.scriptTexts[0].starts_with("java -Xmx1024m -ea -jar '" + t.b.mkgmapJar +
                                                   "' --remove-short-arcs"));
}

TEST(Mkgmap, ExistingMapIsReplacedOnlyOnYes) {
    Build t;
    writeBytes(t.img / "11110000.img", "OLD");
    // The first overwrite question is answered no: the build is refused and nothing is run.
    t.host.answers = {false};
    EXPECT_EQ(mkgmap(t.b, t.host, t.shell), ImgResult::Refused);
    EXPECT_EQ(t.host.questions,
              std::vector<std::string>{(t.img / "11110000.img").string() + " exists. Overwrite?"});
    EXPECT_TRUE(t.shell.scripts.empty());
    // The second call, with no answer queued, replaces the old map with the new one.
    EXPECT_EQ(mkgmap(t.b, t.host, t.shell), ImgResult::Built);
    EXPECT_EQ(readBytes(t.img / "11110000.img"), "IMG");
}

TEST(Mkgmap, FailureSaysWhyFirstWithMkgmapsMessagesAsDetails) {
    const struct {
        const char* what;
        int exitCode;
        const char* output;
        bool writesMap;
        const char* why;     // the first sentence after "... was not built: "
        const char* details; // contained in the details
    } cases[] = {
        {"a missing input", 1,
         "Mkgmap version 4905\nSEVERE (Main): nothere.mp: input file 'nothere.mp' doesn't "
         "exist\nNumber of MapFailedExceptions: 0\nSEVERE (global): Exiting - if you want to "
         "carry on regardless, use the --keep-going option\nNumber of ExitExceptions: 1\n",
         false, "nothere.mp: input file 'nothere.mp' doesn't exist.",
         "mkgmap error: nothere.mp: input file 'nothere.mp' doesn't exist\nmkgmap error: "
         "Exiting"},
        {"an exit status and nothing marked", 3, "Mkgmap version 4905\nout of memory\n", false,
         "mkgmap ended with exit status 3.", "Mkgmap version 4905\nout of memory"},
        {"a success without a map", 0, "", false, "mkgmap wrote no 11110000.img.", ""},
        {"an exit status beside a map", 1,
         "SEVERE (global): Unexpected error\njava.lang.NumberFormatException: For input string: "
         "\"abc\"\n\tat uk.me.parabola.mkgmap.reader.polish.PolishMapDataSource.makeCoord("
         "PolishMapDataSource.java:871)\n",
         true, "java.lang.NumberFormatException: For input string: \"abc\".",
         "mkgmap error: java.lang.NumberFormatException"},
    };
    for (const auto& c : cases) {
        Build t;
        t.shell.run.exitCode = c.exitCode;
        t.shell.run.output = c.output;
        if (!c.writesMap)
            t.shell.run.onEnd = nullptr;
        EXPECT_EQ(mkgmap(t.b, t.host, t.shell), ImgResult::Failed) << c.what;
        const std::string dest = (t.img / "11110000.img").string();
        ASSERT_EQ(t.host.messages.size(), 1u) << c.what;
        EXPECT_EQ(t.host.messages[0], "The map " + dest + " was not built: " + c.why +
                                          "\n\nThis may be have unsuccessful." + dest)
            << c.what;
        ASSERT_EQ(t.host.details.size(), 1u) << c.what;
        EXPECT_NE(t.host.details[0].find(c.details), std::string::npos) << t.host.details[0];
        // The IMG folder stays empty in every case, so no map from a failed run is copied into it.
        EXPECT_TRUE(fs::is_empty(t.img.path())) << c.what;
        EXPECT_FALSE(t.host.busy);
    }
}

TEST(Mkgmap, ABuiltMapWithMkgmapsWarningsSaysSoWithDetails) {
    const std::string tile = "Tile selection (0x4a) polygon for tile 11110000 cannot be written "
                             "in level 0 resolution 24, using 22 instead";
    {
        // mkgmap's SEVERE line on its tile selection polygon is a note: a clean build.
        Build t;
        t.shell.run.output = "Mkgmap version 4905\nNumber of MapFailedExceptions: 0\n"
                             "SEVERE (OverviewBuilder): " +
                             tile + "\nNumber of ExitExceptions: 0\n";
        // The tile-selection SEVERE line alone is classed as a note, so the build counts as clean
        // and shows no message.
        EXPECT_EQ(mkgmap(t.b, t.host, t.shell), ImgResult::Built);
        EXPECT_EQ(readBytes(t.img / "11110000.img"), "IMG");
        EXPECT_EQ(t.host.messages, std::vector<std::string>{});
    }
    Build t;
    t.shell.run.output = "Mkgmap version 4905\nSEVERE (OverviewBuilder): " + tile +
                         "\nWarning: tag 'Bogus' not known\nNumber of ExitExceptions: 0\n";
    EXPECT_EQ(mkgmap(t.b, t.host, t.shell), ImgResult::Built);
    // The one Warning line is counted, and the note is not.
    EXPECT_EQ(t.host.messages,
              std::vector<std::string>{"The map was built: " + (t.img / "11110000.img").string() +
                                       "; mkgmap reported 1 warning."});
    // Warnings come before notes in the details, each with its own prefix.
    EXPECT_EQ(t.host.details, std::vector<std::string>{
                                  "mkgmap warning: tag 'Bogus' not known\nmkgmap note: " + tile});
}

TEST(Mkgmap, StartAndTimeOutFailuresSayWhyFirst) {
    Build t;
    // A run that cannot start gives a reason that names run2.bat.
    t.shell.run.failToStart = true;
    EXPECT_EQ(mkgmap(t.b, t.host, t.shell), ImgResult::Failed);
    Build slow;
    // 1000 polls at half a second per yield run far past the two-second limit, so the fake process
    // is ended.
    slow.shell.run.polls = 1000;
    slow.b.mkgmapLimitSeconds = 2;
    EXPECT_EQ(mkgmap(slow.b, slow.host, slow.shell), ImgResult::Failed);
    EXPECT_TRUE(slow.shell.killed);
    const std::string dest = (t.img / "11110000.img").string();
    ASSERT_EQ(t.host.messages.size(), 1u);
    EXPECT_TRUE(t.host.messages[0].starts_with("The map " + dest +
                                               " was not built: run2.bat could not be started: "
                                               "cannot start.\n\nThis may be have unsuccessful."))
        << t.host.messages[0];
    ASSERT_EQ(slow.host.messages.size(), 1u);
    EXPECT_NE(slow.host.messages[0].find(
                  " was not built: mkgmap did not end within 2 seconds and was ended.\n\n"),
              std::string::npos)
        << slow.host.messages[0];
}

TEST(Mkgmap, StopEndsMkgmapAndLeavesTheImgFolder) {
    Build t;
    t.shell.run.polls = 1000;
    // The stop comes while mkgmap is still running: the process is killed, the IMG folder stays
    // empty and the message says so.
    t.host.stopAfterYields = 8;
    EXPECT_EQ(mkgmap(t.b, t.host, t.shell), ImgResult::Stopped);
    EXPECT_TRUE(t.shell.killed);
    EXPECT_TRUE(fs::is_empty(t.img.path()));
    ASSERT_EQ(t.host.messages.size(), 1u);
    EXPECT_NE(t.host.messages[0].find("IMG folder is unchanged"), std::string::npos);
}

TEST(ImgList, CommandsActOnTheSelectedEntry) {
    TempDir img("gw img");
    FakeHost host;
    FakeShell shell;
    writeBytes(img / "11110000.img", "IMG");
    // With no file selected, both the open (0) and delete (2) commands show the same prompt and
    // ask nothing.
    for (int index : {0, 2})
        EXPECT_FALSE(imgListCommand(index, img.path().string(), "", host, shell));
    EXPECT_EQ(host.messages,
              (std::vector<std::string>{"Please click on a file.", "Please click on a file."}));
    EXPECT_TRUE(host.questions.empty());

    imgListCommand(0, img.path().string(), "11110000.img", host, shell);
    EXPECT_EQ(shell.opened, std::vector<std::string>{(img / "11110000.img").string()});

    // The first delete is declined and keeps the file; the second is confirmed and removes it.
    host.answers = {false, true};
    EXPECT_FALSE(imgListCommand(2, img.path().string(), "11110000.img", host, shell));
    EXPECT_TRUE(fs::exists(img / "11110000.img"));
    EXPECT_TRUE(imgListCommand(2, img.path().string(), "11110000.img", host, shell));
    EXPECT_FALSE(fs::exists(img / "11110000.img"));
    EXPECT_EQ(host.questions.back(), "Are you sure you want to delete 11110000.img");
}

TEST(PosixShell, RunsABatchFileInItsFolder) {
    TempDir dir("gw shell");
    // pwd shows the working folder, the echo goes to stderr, and exit 3 sets the exit code.
    writeBytes(dir / "run2.bat", "pwd\r\necho printed >&2\r\nexit 3\r\n");
    PosixShell shell;
    std::string error;
    auto p = shell.start(dir / "run2.bat", dir.path(), error);
    ASSERT_TRUE(p) << error;
    // Polls for up to 500 × 10 ms, that is five seconds.
    for (int i = 0; i < 500 && !p->finished(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(p->finished());
    EXPECT_EQ(p->exitCode(), 3);
    // stderr is merged into the output, and the folder printed by pwd is the one passed to start.
    EXPECT_NE(p->output().find(dir.path().string()), std::string::npos) << p->output();
    EXPECT_NE(p->output().find("printed"), std::string::npos);

    // A working folder that does not exist fails to start and fills error.
    EXPECT_FALSE(shell.start(dir / "run2.bat", dir / "missing", error));
    EXPECT_FALSE(error.empty());
}

TEST(PosixShell, KillEndsTheWholeGroup) {
    TempDir dir;
    // One sleep runs in the background and one in the foreground; kill must end both quickly.
    writeBytes(dir / "run2.bat", "sleep 30 &\nsleep 30\n");
    PosixShell shell;
    std::string error;
    auto p = shell.start(dir / "run2.bat", dir.path(), error);
    ASSERT_TRUE(p) << error;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto t0 = std::chrono::steady_clock::now();
    p->kill();
    // Right after kill the process counts as finished, with exit code -1, well within five
    // seconds.
    EXPECT_TRUE(p->finished());
    EXPECT_EQ(p->exitCode(), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
}

TEST(LastLines, OfAnOutput) {
    // The last n lines are kept without the final line end.
    EXPECT_EQ(lastLines("a\nb\nc\n", 2), "b\nc");
    // When there are fewer lines than asked, the text comes back as it is, "\r" included.
    EXPECT_EQ(lastLines("a\r\nb", 5), "a\r\nb");
    EXPECT_EQ(lastLines("", 3), "");
}

// From a Polish file to a map in the IMG folder, with the real mkgmap.
TEST(EndToEnd, CorrectionAndMapBuild) {
    std::error_code ec;
    // Skipped rather than failed when java or the jar is not installed.
    if (!fs::exists("/usr/bin/java", ec) || !fs::exists(kDebianMkgmapJar, ec))
        GTEST_SKIP() << "java or " << kDebianMkgmapJar << " is missing";
    TempDir app("gwapp");
    TempDir work("gw work"); // a blank in the path of the target
    TempDir img("gw img");
    FakeHost host;
    host.secondsPerYield = 0.02;
    PosixShell shell;

    writeBytes(
        work / "source.mp",
        test::mpHeader() +
            test::mpSection("POLYGON", "13", "Building",
                            {{"51.10000", "-1.20000"},
                             {"51.10100", "-1.20000"},
                             {"51.10100", "-1.19800"},
                             {"51.10000", "-1.19800"}}) +
            test::mpSection("POLYGON", "50", "Woodland",
                            {{"51.102", "-1.2"}, {"51.103", "-1.2"}, {"51.103", "-1.198"}}) +
            test::mpSection("POLYLINE", "5", "Road", {{"51.1", "-1.201"}, {"51.105", "-1.201"}}));
    CorrectionPassInput in;
    in.apply = true;
    in.region = 47;
    in.tile = 55;
    in.currentFile = (work / "source.mp").string();
    // A blank in the target name, so the build must go through a link.
    in.target = (work / "target map.mp").string();
    in.boxes = {"0.0002", "-0.0014"};
    in.woodlandText = "Scrub (0x4f)";
    in.programFolder = app.path();
    ASSERT_EQ(runCorrectionPass(in, host, shell, nullptr), PassEnd::Done);
    // The woodland type chosen in the input appears in the target.
    EXPECT_NE(readBytes(in.target).find("Type=0x4f"), std::string::npos);

    ImgBuild b;
    b.programFolder = app.path();
    b.imgFolder = img.path().string();
    b.mapNumberText = "11110000";
    b.layer = "10";
    b.target = in.target;
    ASSERT_EQ(createImg(b, true, host, shell), ImgResult::Built)
        << ::testing::PrintToString(host.messages);
    EXPECT_GT(fs::file_size(img / "11110000.img"), 0u);
    EXPECT_FALSE(fs::exists(app / "11110000.img"));
    // The command line names the link made for "target map.mp", not the target path itself.
    EXPECT_NE(readBytes(app / "run2.bat").find(" system/links/target_map.mp\r\n"),
              std::string::npos);

    host.answers = {true};
    // The list's delete command, once confirmed, removes the built map.
    EXPECT_TRUE(imgListCommand(2, b.imgFolder, "11110000.img", host, shell));
    EXPECT_FALSE(fs::exists(img / "11110000.img"));
}

} // namespace
} // namespace gw
