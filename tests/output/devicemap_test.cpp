// The device map without mkgmap: the IMG directory reader, map numbers and their clashes, the
// mkgmap argument list, how a build reports mkgmap's output, the settings file.

#include "output/devicemap.h"

#include "common/error.h"
#include "common/fakehost.h"
#include "common/tempdir.h"
#include "output/devicesettings.h"
#include "output/imgdir.h"
#include "output/imgfixture.h"
#include "platform/fakeshell.h"

#include <gtest/gtest.h>

namespace gw {
namespace {

namespace fs = std::filesystem;
using test::FakeHost;
using test::FakeShell;
using test::imgBytes;
using test::readBytes;
using test::TempDir;
using test::writeBytes;

// The jar path is only copied into the argument list by deviceMapArguments in this file, so it
// need not exist.
const char* const kJar = "/usr/share/mkgmap/mkgmap.jar";

// A minimal Polish-format map with CRLF line ends: the header id is the given text, followed by
// one three-point polygon.
std::string polish(const std::string& id) {
    return "[IMG ID]\r\nid=" + id +
           "\r\nName=Moxel\r\n[END-IMG ID]\r\n[POLYGON]\r\nType=0x15\r\n"
           "Data0=(51.0,-1.5),(51.1,-1.5),(51.1,-1.4)\r\n[END]\r\n";
}

TEST(ImgDirectory, ListsSubfilesAndRefusesBrokenImages) {
    TempDir dir("gw-imgdir");
    const auto good = dir / "11110003.img";
    writeBytes(good,
               imgBytes({{"11110003", "TRE"}, {"11110003", "RGN"}, {"GRIDWELL", "TYP"}}, 0x5A));
    const auto files = readImgDirectory(good);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].name, "11110003");
    EXPECT_EQ(files[0].extension, "TRE");
    EXPECT_EQ(files[2].name, "GRIDWELL");
    EXPECT_EQ(files[2].extension, "TYP");
    // The map's name is taken from its TRE and RGN subfiles, "11110003", and not from GRIDWELL,
    // which holds the TYP.
    EXPECT_EQ(imgMapName(files), "11110003");

    // Each broken image is a good one with a single change, so each message comes from that one
    // fault.
    std::string noSignature = imgBytes({{"1", "TRE"}});
    noSignature[0x10] = 'X';
    std::string beyond = imgBytes({{"1", "TRE", 1u << 30}});
    // Starts inside the file, ends past its end: its second block would follow the last one.
    std::string endsBeyond = imgBytes({{"1", "TRE"}, {"1", "RGN", 1024}});
    std::string dirTooBig = imgBytes({{"1", "TRE"}});
    dirTooBig[0x20D] = 0x7F; // the directory's own size now exceeds the file
    // Each message must name the file as well as its fault, which the loop checks for every case.
    const struct {
        const char* name;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"short.img", "DSKIMG", "too short"},
        {"nosig.img", noSignature, "not a Garmin image"},
        {"beyond.img", beyond, "directory entry 2 (1.TRE) points beyond the end"},
        {"endsbeyond.img", endsBeyond, "directory entry 3 (1.RGN) points beyond the end"},
        {"dirsize.img", dirTooBig, "directory entry 1 gives a directory size"},
        {"empty.img",
         std::string(0x800, '\0').replace(0x10, 6, "DSKIMG").replace(0x41, 6, "GARMIN"),
         "holds no directory"},
    };
    for (const auto& c : cases) {
        writeBytes(dir / c.name, c.bytes);
        try {
            // readImgDirectory reports a broken image by throwing gw::Error; returning normally
            // counts as a failure.
            readImgDirectory(dir / c.name);
            ADD_FAILURE() << c.name << " was read";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.name), std::string::npos) << e.what();
        }
    }
}

TEST(DeviceMapNumbers, ClashesAndUnreadableNumbersAreFound) {
    TempDir dir("gw-numbers");
    writeBytes(dir / "a.mp", polish("31396614"));
    writeBytes(dir / "b.mp", polish("31396614"));
    writeBytes(dir / "short.mp", polish("123"));
    writeBytes(dir / "long.mp", polish(std::string(50'000, '9')));
    writeBytes(dir / "map.img", imgBytes({{"11110003", "TRE"}, {"11110003", "RGN"}}));
    writeBytes(dir / "other.img", imgBytes({{"11110003", "TRE"}}));
    writeBytes(dir / "notes.txt", "x");
    const auto a = dir / "a.mp", b = dir / "b.mp", img = dir / "map.img";
    const struct {
        std::vector<DeviceMapInput> inputs;
        std::string says; // empty: no problem
    } cases[] = {
        {{{a, ""}, {b, ""}},
         "map number 31396614 is used by both " + a.string() + " and " + b.string()},
        {{{a, ""}, {b, "11110002"}, {img, ""}}, ""},
        {{{a, "11110003"}, {img, ""}}, "map number 11110003 is used by both"},
        {{{img, ""}, {dir / "other.img", ""}}, "map number 11110003 is used by both"},
        {{{a, "63240000"}}, "used by both the overview map"},
        {{{dir / "short.mp", ""}}, "has no eight-digit map number in its header (id=123)"},
        {{{dir / "long.mp", ""}}, "in its header (id=" + std::string(40, '9') + "...); give"},
        {{{a, "1234567x"}}, "is not eight digits"},
        {{{dir / "notes.txt", ""}}, "is neither a Garmin map"},
        {{{dir / "missing.mp", ""}}, "no such file"},
    };
    // mapNumberClash returns "" when there is no problem, and then fills numbers in input order:
    // a's header id, b's given number, and the image's subfile name.
    for (const auto& c : cases) {
        std::vector<std::string> numbers;
        const std::string clash = mapNumberClash(c.inputs, "63240000", &numbers);
        if (c.says.empty()) {
            EXPECT_EQ(clash, "");
            EXPECT_EQ(numbers, (std::vector<std::string>{"31396614", "11110002", "11110003"}));
        } else {
            EXPECT_NE(clash.find(c.says), std::string::npos) << clash.substr(0, 300);
            EXPECT_LT(clash.size(), 600u);
        }
    }
}

TEST(DeviceMapNumbers, FolderMapsLeaveOutDeviceAndOverviewMaps) {
    TempDir dir("gw-folder");
    writeBytes(dir / "22220001.img", imgBytes({{"22220001", "TRE"}}));
    writeBytes(dir / "11110001.IMG", imgBytes({{"11110001", "TRE"}}));
    writeBytes(dir / "gmapsupp.img", imgBytes({{"11110001", "TRE"}, {"GRIDWELL", "MPS"}}));
    writeBytes(dir / "gridwell.img", imgBytes({{"63240000", "TRE"}}));
    writeBytes(dir / "typonly.img", imgBytes({{"GRIDWELL", "TYP"}}));
    writeBytes(dir / "map.mp", polish("11110002"));
    // Only the two map images are listed, in name order whatever the case of their extension;
    // gmapsupp.img, gridwell.img, the image that holds only a TYP, and the .mp file are all left
    // out.
    const auto maps = imgFolderMaps(dir.path(), DeviceMapSettings{});
    ASSERT_EQ(maps.size(), 2u);
    EXPECT_EQ(maps[0].file.filename(), "11110001.IMG");
    EXPECT_EQ(maps[1].file.filename(), "22220001.img");
}

TEST(DeviceMap, ArgumentsGiveEveryMapItsNumberAndTheTypLast) {
    DeviceMapSettings s;
    s.familyId = 4321;
    s.familyName = "My maps; rm -rf /";
    // The family name is passed as one argument, unchanged with its shell characters, and again as
    // the description.
    const std::vector<DeviceMapInput> inputs = {{"/m/a.mp", ""}, {"/m/11110003.img", ""}};
    const auto a =
        deviceMapArguments(kJar, "/w/out", s, inputs, {"31396614", "11110003"}, "/w/gridwell.txt");
    // product-id 1, series Gridwell, code page 1252 and overview gridwell numbered 63240000 are
    // defaults; only the .mp input is preceded by --mapname with its number, and the TYP text file
    // comes last.
    const std::vector<std::string> expected = {"java",
                                               "-Xmx1024m",
                                               "-jar",
                                               kJar,
                                               "--output-dir=/w/out",
                                               "--gmapsupp",
                                               "--tdbfile",
                                               "--family-id=4321",
                                               "--product-id=1",
                                               "--family-name=My maps; rm -rf /",
                                               "--series-name=Gridwell",
                                               "--description=My maps; rm -rf /",
                                               "--code-page=1252",
                                               "--lower-case",
                                               "--overview-mapname=gridwell",
                                               "--overview-mapnumber=63240000",
                                               "--mapname=31396614",
                                               "/m/a.mp",
                                               "/m/11110003.img",
                                               "/w/gridwell.txt"};
    EXPECT_EQ(a, expected);
}

// a.mp and b.mp share header id 31396614, and the jar file is written so that the jar path exists.
struct FakeBuild {
    TempDir dir{"gw-devbuild"};
    FakeHost host;
    FakeShell shell;
    DeviceBuild build;
    FakeBuild() {
        fs::create_directories(dir / "img");
        build.imgFolder = dir / "img";
        build.mkgmapJar = (dir / "mkgmap.jar").string();
        writeBytes(build.mkgmapJar, "jar");
        writeBytes(dir / "a.mp", polish("31396614"));
        writeBytes(dir / "b.mp", polish("31396614"));
    }
};

TEST(DeviceMap, ClashingNumbersAreRefusedBeforeMkgmapRuns) {
    FakeBuild f;
    f.build.inputs = {{f.dir / "a.mp", ""}, {f.dir / "b.mp", ""}};
    const auto r = buildDeviceMap(f.build, f.host, f.shell);
    EXPECT_EQ(r.end, DeviceBuildEnd::Refused);
    // The refusal comes before any script is run and before anything is written to the IMG folder,
    // which stays empty.
    EXPECT_TRUE(f.shell.scripts.empty());
    ASSERT_EQ(f.host.messages.size(), 1u);
    EXPECT_EQ(f.host.messages[0].rfind("The device map was not built: map number 31396614 is "
                                       "used by both ",
                                       0),
              0u)
        << f.host.messages[0];
    EXPECT_EQ(std::distance(fs::directory_iterator(f.build.imgFolder), fs::directory_iterator()),
              0);
}

TEST(DeviceMap, FailureSaysWhyFirstAndLeavesNothingBehind) {
    FakeBuild f;
    // b is given 11110002, so the numbers no longer clash and the fake mkgmap runs, then exits
    // with 1.
    f.build.inputs = {{f.dir / "a.mp", ""}, {f.dir / "b.mp", "11110002"}};
    f.shell.run.exitCode = 1;
    f.shell.run.output = "SEVERE (Main): a.mp: bad polygon\nSEVERE (global): Exiting\n";
    const auto r = buildDeviceMap(f.build, f.host, f.shell);
    EXPECT_EQ(r.end, DeviceBuildEnd::Failed);
    ASSERT_EQ(f.shell.scriptTexts.size(), 1u);
    // Each argument is single-quoted in the script, so the given number reaches mkgmap as
    // --mapname=11110002.
    EXPECT_NE(f.shell.scriptTexts[0].find("'--mapname=11110002' "), std::string::npos);
    ASSERT_EQ(f.host.messages.size(), 1u);
    // The first SEVERE line, without its "SEVERE (Main): " prefix, becomes the one message; every
    // SEVERE line goes to the details as "mkgmap error: ...".
    EXPECT_EQ(f.host.messages[0], "The device map was not built: a.mp: bad polygon.");
    EXPECT_EQ(f.host.details,
              std::vector<std::string>{"mkgmap error: a.mp: bad polygon\nmkgmap error: Exiting"});
    EXPECT_EQ(r.summary.rfind("The device map was not built: a.mp: bad polygon.\n", 0), 0u);
    // The busy state is cleared and the temporary build output removed, even when mkgmap fails.
    EXPECT_FALSE(f.host.busy);
    EXPECT_EQ(std::distance(fs::directory_iterator(f.build.imgFolder), fs::directory_iterator()),
              0);
}

TEST(DeviceMap, StopEndsMkgmapAndKeepsTheFolder) {
    FakeBuild f;
    f.build.inputs = {{f.dir / "a.mp", ""}};
    writeBytes(f.build.imgFolder / "gmapsupp.img", "old");
    // The fake mkgmap would keep running for 1000 polls, while the host asks to stop after 3
    // yields, so the build must kill it.
    f.shell.run.polls = 1000;
    f.host.stopAfterYields = 3;
    const auto r = buildDeviceMap(f.build, f.host, f.shell);
    EXPECT_EQ(r.end, DeviceBuildEnd::Stopped);
    EXPECT_TRUE(f.shell.killed);
    // The old gmapsupp.img stays, and it is the only file left in the IMG folder.
    EXPECT_EQ(readBytes(f.build.imgFolder / "gmapsupp.img"), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(f.build.imgFolder), fs::directory_iterator()),
              1);
}

TEST(DeviceSettings, RoundTripAndBadLinesNameFileAndLine) {
    TempDir dir("gw-devset");
    const auto path = deviceSettingsPath(dir.path());
    FakeHost host;
    DeviceMapSettings s;
    s.familyId = 1234;
    s.productId = 7;
    s.familyName = "South Downs";
    s.typPath = "/home/me/my typ.txt";
    ASSERT_TRUE(saveDeviceSettings(path, s, host));
    // The saved file uses CRLF line ends and begins with family-id and then product-id.
    EXPECT_EQ(readBytes(path).substr(0, 33), "family-id=1234\r\nproduct-id=7\r\nfam");
    DeviceMapSettings back;
    ASSERT_TRUE(readDeviceSettings(path, back, host));
    // Comparing the text of both settings checks every field of the round trip at once.
    EXPECT_EQ(deviceSettingsText(back), deviceSettingsText(s));
    EXPECT_TRUE(host.messages.empty());

    DeviceMapSettings missing;
    // A missing file is read as success with the defaults, such as family id 2768.
    EXPECT_TRUE(readDeviceSettings(dir / "none.dat", missing, host));
    EXPECT_EQ(missing.familyId, 2768);

    const struct {
        std::string text;
        std::string says;
    } bad[] = {
        {"family-id=2768\r\n\r\nfamily-id=70000\r\n", "line 3: family-id wants a whole number"},
        {"# mine\r\nproduct-id=1\r\ncolour=red\r\n", "line 3: \"colour\" is not a setting"},
        {"family-name\r\n", "line 1: is not key=value"},
        {"overview-name=../../etc\r\n", "line 1: overview-name wants 1 to 32 letters"},
        {"overview-number=6324\r\n", "line 1: overview-number wants exactly eight digits"},
        // A long bad value is quoted by its beginning only.
        {"family-name=" + std::string(60'000, 'x') + "\r\n",
         "line 1: family-name wants a name of 1 to 60 characters (it reads \"" +
             std::string(40, 'x') + "...\")"},
        {std::string(60'000, 'k') + "=1\r\n",
         "line 1: \"" + std::string(40, 'k') + "...\" is not a setting"},
    };
    for (const auto& c : bad) {
        writeBytes(path, c.text);
        FakeHost h;
        DeviceMapSettings t;
        EXPECT_FALSE(readDeviceSettings(path, t, h));
        ASSERT_EQ(h.messages.size(), 1u);
        // Each message starts with the path and the line; long keys and values are quoted by their
        // first 40 characters, so the message stays under the path's length plus 150.
        EXPECT_EQ(h.messages[0].rfind(path.string() + ": " + c.says, 0), 0u)
            << h.messages[0].substr(0, 300);
        EXPECT_LT(h.messages[0].size(), path.string().size() + 150);
    }
}

} // namespace
} // namespace gw
