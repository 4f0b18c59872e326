// The files the outputs write and delete: the IMG folder that is the working folder, a link
// planted at every name a writer uses, a system/links that leads elsewhere, maps whose
// coordinates are not degrees, a stopped pass, the correction target's mode and name length,
// the sweep of temporary files, a late interrupt and a correction that leaves the degrees.

#include "common/fakehost.h"
#include "common/savetext.h"
#include "common/tempdir.h"
#include "common/textfile.h"
#include "grid/correction.h"
#include "grid/settingsfile.h"
#include "output/devicemap.h"
#include "output/kml.h"
#include "output/mkgmap.h"
#include "output/mpfixture.h"
#include "platform/fakeshell.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include <fcntl.h>
#include <sys/file.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace gw {
namespace {

namespace fs = std::filesystem;
using test::FakeHost;
using test::FakeShell;
using test::readBytes;
using test::TempDir;
using test::writeBytes;

const std::string kMap = test::mpHeader() + test::mpSection("POLYLINE", "5", "Road",
                                                            {{"51.1", "-1.2"}, {"51.2", "-1.3"}});

int entries(const fs::path& folder) {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder))
        ++n;
    return n;
}

TEST(CreateImg, TheMapEndsUpInTheImgFolder) {
    struct Case {
        const char* what;
        std::string imgSub; // the IMG folder under the test folder; "" for the program folder
    } cases[] = {
        {"IMG folder is the program folder", ""},
        {"another folder", "maps"},
        {"a folder with blanks", "my maps/img"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir app("gw-img");
        const fs::path img = c.imgSub.empty() ? app.path() : app / c.imgSub;
        fs::create_directories(img);
        writeBytes(app / "target.mp", kMap);
        writeBytes(app / "mkgmap.jar", "jar");
        FakeHost host;
        FakeShell shell;
        shell.run.onEnd = [](const fs::path& dir) { writeBytes(dir / "11110000.img", "IMG"); };
        ImgBuild b;
        b.programFolder = app.path();
        b.imgFolder = img.string();
        b.mkgmapJar = (app / "mkgmap.jar").string();
        b.mapNumberText = "11110000";
        b.layer = "10";
        b.target = (app / "target.mp").string();
        EXPECT_EQ(createImg(b, true, host, shell), ImgResult::Built);
        EXPECT_EQ(readBytes(img / "11110000.img"), "IMG");
        EXPECT_FALSE(fs::exists(img / "11110000.img.part"));
        EXPECT_TRUE(host.messages.empty()) << host.messages[0];
    }
}

TEST(CreateImg, RefusesMapsNotInDegreesAndAsksAfterAStoppedPass) {
    struct Case {
        const char* what;
        std::string map;
        bool stopped;
        bool answer;
        ImgResult result;
        std::string says; // message or question
    } cases[] = {
        {"latitude in metres",
         test::mpHeader() +
             test::mpSection("POLYGON", "4e", "A", {{"51.1", "-1.2"}, {"125000.5", "425000"}}),
         false, true, ImgResult::Refused,
         "line 19: (125000.5,425000) is not latitude and longitude"},
        {"longitude beyond 180",
         test::mpHeader() + test::mpSection("POLYLINE", "5", "A", {{"51.1", "-181"}}), false, true,
         ImgResult::Refused, "is not latitude and longitude in degrees"},
        {"a stopped pass, answered no", kMap, true, false, ImgResult::Refused,
         "holds part of the map only"},
        {"a stopped pass, answered yes", kMap, true, true, ImgResult::Built,
         "holds part of the map only"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir app("gw-img");
        writeBytes(app / "target.mp", c.map);
        writeBytes(app / "mkgmap.jar", "jar");
        FakeHost host;
        host.answers.push_back(c.answer);
        FakeShell shell;
        shell.run.onEnd = [](const fs::path& dir) { writeBytes(dir / "11110000.img", "IMG"); };
        ImgBuild b;
        b.programFolder = app.path();
        b.imgFolder = app.path().string();
        b.mkgmapJar = (app / "mkgmap.jar").string();
        b.mapNumberText = "11110000";
        b.target = (app / "target.mp").string();
        b.fromStoppedPass = c.stopped;
        EXPECT_EQ(createImg(b, true, host, shell), c.result);
        const std::string said = c.stopped ? (host.questions.empty() ? "" : host.questions[0])
                                           : (host.messages.empty() ? "" : host.messages[0]);
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        EXPECT_EQ(shell.scripts.size(), c.result == ImgResult::Built ? 1u : 0u);
    }
}

// An IMG build in `imgFolder` by a program folder of its own inside it ("app"), mkgmap faked.
void buildImg(const fs::path& imgFolder, Host& host) {
    const fs::path app = imgFolder / "app";
    fs::create_directories(app);
    writeBytes(app / "target.mp", kMap);
    writeBytes(app / "mkgmap.jar", "jar");
    FakeShell shell;
    shell.run.onEnd = [](const fs::path& work) { writeBytes(work / "11110000.img", "IMG"); };
    ImgBuild b;
    b.programFolder = app;
    b.imgFolder = imgFolder.string();
    b.mkgmapJar = (app / "mkgmap.jar").string();
    b.mapNumberText = "11110000";
    b.target = (app / "target.mp").string();
    EXPECT_EQ(mkgmap(b, host, shell), ImgResult::Built);
    EXPECT_EQ(readBytes(imgFolder / "11110000.img"), "IMG");
}

// A device map build in `imgFolder` from one map, mkgmap faked.
void buildDevice(const fs::path& imgFolder, Host& host) {
    writeBytes(imgFolder / "a.mp",
               "[IMG ID]\r\nid=31396614\r\nName=Moxel\r\n[END-IMG ID]\r\n" +
                   test::mpSection("POLYLINE", "5", "Road", {{"51.1", "-1.2"}}));
    writeBytes(imgFolder / "mkgmap.jar", "jar");
    FakeShell shell;
    shell.run.onEnd = [](const fs::path& work) {
        writeBytes(work / "out" / "gmapsupp.img", "device map");
    };
    DeviceBuild b;
    b.imgFolder = imgFolder;
    b.mkgmapJar = (imgFolder / "mkgmap.jar").string();
    b.inputs = {{imgFolder / "a.mp", ""}};
    EXPECT_EQ(buildDeviceMap(b, host, shell).end, DeviceBuildEnd::Built);
    EXPECT_EQ(readBytes(imgFolder / "gmapsupp.img"), "device map");
}

// A link planted at a name a writer uses (its passing name where it has a fixed one, else the
// file it writes) is replaced, never written through: its target, the victim, stays
// byte-identical. The temporary files of the atomic writer are made new under random names.
TEST(Writers, NeverWriteThroughAPlantedLink) {
    struct Case {
        const char* what;
        std::string planted; // the name of the link, in the writer's folder
        std::function<void(const fs::path& dir, Host& host)> write;
        std::string file; // the file written
    } cases[] = {
        {"the IMG copy's fixed passing name", "11110000.img.part", buildImg, "11110000.img"},
        {"the map in the IMG folder", "11110000.img", buildImg, "11110000.img"},
        {"the device map", "gmapsupp.img", buildDevice, "gmapsupp.img"},
        {"the correction target", "out.mp",
         [](const fs::path& dir, Host& host) {
             EXPECT_EQ(writeCorrectedMap(kMap, dir / "out.mp", "0x50", {"0.1", "0.1"}, host),
                       PassEnd::Done);
         },
         "out.mp"},
        {"the settings file", "dadodo.dat",
         [](const fs::path& dir, Host& host) {
             GridTables g{};
             saveSettings(dir / "dadodo.dat", SettingsData{}, g, host);
         },
         "dadodo.dat"},
        {"run.bat", "run.bat",
         [](const fs::path& dir, Host& host) { saveTextLine(dir / "run.bat", "x", host); },
         "run.bat"},
        {"run2.bat", "run2.bat",
         [](const fs::path& dir, Host& host) { saveTextLine(dir / "run2.bat", "java", host); },
         "run2.bat"},
        {"the KML document", "fr0.kml",
         [](const fs::path& dir, Host& host) { writeKmlFile(kMap, dir / "fr0.kml", host); },
         "fr0.kml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir("gw-link");
        TempDir elsewhere("gw-victim");
        writeBytes(elsewhere / "victim", "the victim's bytes");
        fs::create_symlink(elsewhere / "victim", dir / c.planted);
        FakeHost host;
        c.write(dir.path(), host);
        EXPECT_EQ(readBytes(elsewhere / "victim"), "the victim's bytes");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / c.file))) << c.file;
        EXPECT_TRUE(host.messages.empty()) << host.messages[0];
    }
}

TEST(Writers, ShortPathNeverLeavesTheProgramFolder) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& app, const fs::path& victim)> plant;
    } cases[] = {
        {"system/links is a link to another folder",
         [](const fs::path& app, const fs::path& victim) {
             fs::create_directories(app / "system");
             fs::create_directory_symlink(victim, app / "system" / "links");
         }},
        {"system/links holds a file of the link's name",
         [](const fs::path& app, const fs::path& victim) {
             fs::create_directories(app / "system" / "links");
             fs::create_hard_link(victim / "my_map.mp", app / "system" / "links" / "my_map.mp");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir app("gw-app");
        TempDir victim("gw-victim");
        writeBytes(victim / "my_map.mp", "the victim's map");
        writeBytes(app / "my map.mp", kMap);
        c.plant(app.path(), victim.path());
        std::string why;
        EXPECT_EQ(shortPath(app / "my map.mp", app.path(), &why), "");
        EXPECT_NE(why, "");
        EXPECT_EQ(readBytes(victim / "my_map.mp"), "the victim's map");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(victim / "my_map.mp")));
    }
}

TEST(Writers, TargetKeepsItsModeAndLongNamesFit) {
    TempDir dir("gw-mode");
    FakeHost host;
    // In place, mode 600.
    writeBytes(dir / "map.mp", kMap);
    ::chmod((dir / "map.mp").c_str(), 0600);
    ASSERT_EQ(writeCorrectedMap(kMap, dir / "map.mp", "0x50", {"0.1", "0.1"}, host), PassEnd::Done);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "map.mp").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A legal name of 251 bytes.
    const fs::path longName = dir / (std::string(248, 'm') + ".mp");
    EXPECT_EQ(writeCorrectedMap(kMap, longName, "0x50", {"0.1", "0.1"}, host), PassEnd::Done);
    EXPECT_TRUE(host.messages.empty()) << host.messages[0];
    EXPECT_TRUE(fs::exists(longName));
}

// A process number that is not running: a child that has ended.
pid_t endedProcess() {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

long systemPidMax() {
    std::ifstream in("/proc/sys/kernel/pid_max");
    long v = 0;
    in >> v;
    return v;
}

// The sweep before a write takes only the program's own temporary files (".gw-PID-XXXXXX")
// whose writer has ended here, that were last changed long ago and that no writer holds
// locked (a writer in another PID namespace); users' files of any name stay.
TEST(Writers, TheSweepTakesOnlyOldTemporariesOfEndedWriters) {
    const std::string dead = std::to_string(endedProcess());
    const std::string live = std::to_string(::getpid());
    const std::string beyond = std::to_string(systemPidMax() + 1);
    struct Case {
        std::string name;
        bool old; // last changed an hour ago (else just now)
        bool stays;
    } cases[] = {
        {".zshrc.part-20231213", true, true},      {".notes.txt.part-999999", true, true},
        {".video.mp4.part-4194305", true, true},   {".map.mp.part-" + dead, true, true},
        {"dadodo.dat.tmp-" + dead, true, true},    {"notes.tmp-" + dead, true, true},
        {".gw-" + dead + "-abc.ef", true, true},   {".gw-" + dead + "-abcdefg", true, true},
        {".gw-" + beyond + "-abcdef", true, true}, {".gw-" + live + "-abcdef", true, true},
        {".gw-" + dead + "-Young1", false, true},  {".gw-" + dead + "-locked", true, true},
        {".gw-" + dead + "-aB3dEf", true, false},
    };
    TempDir dir("gw-sweep");
    for (const auto& c : cases) {
        writeBytes(dir / c.name, "a user's bytes");
        if (c.old) {
            const struct timespec times[2] = {{::time(nullptr) - 3600, 0},
                                              {::time(nullptr) - 3600, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, (dir / c.name).c_str(), times, 0), 0);
        }
    }
    // A writer whose number means nothing here holds its file locked.
    const int lockFd = ::open((dir / (".gw-" + dead + "-locked")).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lockFd, 0);
    ASSERT_EQ(::flock(lockFd, LOCK_EX | LOCK_NB), 0);

    FakeHost host;
    ASSERT_EQ(writeCorrectedMap(kMap, dir / "map.mp", "0x50", {"0.1", "0.1"}, host), PassEnd::Done);
    ::close(lockFd);
    for (const auto& c : cases) {
        EXPECT_EQ(fs::exists(dir / c.name), c.stays) << c.name;
        if (c.stays) {
            EXPECT_EQ(readBytes(dir / c.name), "a user's bytes") << c.name;
        }
    }
}

// A host whose interrupt (Ctrl-C: STOP and interrupt at once, as the command line's) comes
// after its n-th look.
class LateInterruptHost : public FakeHost {
public:
    explicit LateInterruptHost(long n) : after_(n) {}
    bool interrupted() const override { return ++looks_ > after_; }
    bool stopRequested() const override { return interrupted(); }
    long looks() const { return looks_; }

private:
    long after_;
    mutable long looks_ = 0;
};

// Whenever the interrupt comes, the pass says what happened to the target: left as it was
// (Failed, the command exits 128 + N) or replaced by the whole map (Done). An interrupt after
// the last section is never "replaced, yet interrupted".
TEST(Correction, AnInterruptAtAnyPointReportsWhatHappenedToTheTarget) {
    std::string map = test::mpHeader();
    for (int i = 0; i < 45; ++i)
        map += test::mpSection("POLYLINE", "5", "Road", {{"51." + std::to_string(i), "-1.2"}});
    TempDir dir("gw-late");
    FakeHost calm;
    ASSERT_EQ(writeCorrectedMap(map, dir / "whole.mp", "0x50", {"0.1", "0.1"}, calm),
              PassEnd::Done);
    const std::string whole = readBytes(dir / "whole.mp");
    LateInterruptHost never(1 << 30);
    ASSERT_EQ(writeCorrectedMap(map, dir / "count.mp", "0x50", {"0.1", "0.1"}, never),
              PassEnd::Done);
    for (long n = 0; n <= never.looks() + 1; ++n) {
        SCOPED_TRACE(n);
        writeBytes(dir / "out.mp", "old");
        LateInterruptHost host(n);
        const PassEnd end = writeCorrectedMap(map, dir / "out.mp", "0x50", {"0.1", "0.1"}, host);
        const std::string now = readBytes(dir / "out.mp");
        if (end == PassEnd::Done) {
            EXPECT_EQ(now, whole);
        } else {
            EXPECT_EQ(end, PassEnd::Failed);
            EXPECT_EQ(now, "old");
        }
    }
}

// A correction that takes a coordinate out of the range of degrees is refused when its record
// is reached, naming it; the old target stays. Coordinates out of range before the correction
// (a map not in degrees) are written as before.
TEST(Correction, AResultBeyondTheDegreesIsRefusedNamingTheRecord) {
    const std::string north = test::mpHeader() +
                              test::mpSection("POLYLINE", "5", "A", {{"51.1", "-1.2"}}) +
                              test::mpSection("POLYLINE", "5", "B", {{"89.7", "-1.2"}});
    const std::string metres =
        test::mpHeader() + test::mpSection("POLYGON", "4e", "A", {{"125000.5", "425000"}});
    struct Case {
        const char* what;
        std::string map;
        Correction corr;
        PassEnd end;
        std::string says; // in the message
    } cases[] = {
        {"latitude beyond 90",
         north,
         {"45", "0"},
         PassEnd::Failed,
         "record 1: the correction (Lat 45, Lon 0) would take the latitude 51.1 to 96.10000, "
         "beyond 90 degrees. The target file was not changed."},
        {"in a later record",
         north,
         {"0.5", "0"},
         PassEnd::Failed,
         "record 2: the correction (Lat 0.5, Lon 0) would take the latitude 89.7 to 90.20000"},
        {"longitude beyond -180",
         north,
         {"0", "-179"},
         PassEnd::Failed,
         "record 1: the correction (Lat 0, Lon -179) would take the longitude -1.2 to "
         "-180.20000, beyond 180 degrees"},
        {"a long coordinate, quoted in part",
         test::mpHeader() +
             test::mpSection("POLYLINE", "5", "A", {{"89.7" + std::string(5000, '0'), "1"}}),
         {"0.5", "0"},
         PassEnd::Failed,
         "would take the latitude 89.700000000000000000000... to 90.20000"},
        {"up to the pole", north, {"0.3", "0"}, PassEnd::Done, ""},
        {"a map in metres", metres, {"0.1", "0.1"}, PassEnd::Done, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir("gw-range");
        writeBytes(dir / "out.mp", "old");
        FakeHost host;
        EXPECT_EQ(writeCorrectedMap(c.map, dir / "out.mp", "0x50", c.corr, host), c.end);
        if (c.end == PassEnd::Failed) {
            EXPECT_EQ(readBytes(dir / "out.mp"), "old");
            ASSERT_EQ(host.messages.size(), 1u);
            EXPECT_NE(host.messages[0].find(c.says), std::string::npos) << host.messages[0];
            EXPECT_EQ(host.messages[0].rfind((dir / "out.mp").string(), 0), 0u);
            EXPECT_LT(host.messages[0].size(), 300u);
            EXPECT_EQ(entries(dir.path()), 1);
        } else {
            EXPECT_TRUE(host.messages.empty()) << host.messages[0];
        }
    }
}

TEST(Correction, StoppedApplySaysTheTargetIsIncomplete) {
    TempDir dir("gw-stop");
    std::string map = test::mpHeader();
    for (int i = 0; i < 100; ++i)
        map += test::mpSection("POLYLINE", "5", "Road", {{"51.1", "-1.2"}});
    writeBytes(dir / "src.mp", map);
    FakeHost host;
    host.stopAfterYields = 30;
    FakeShell shell;
    CorrectionPassInput in;
    in.apply = true;
    in.region = 44;
    in.tile = 55;
    in.currentFile = (dir / "src.mp").string();
    in.target = (dir / "out.mp").string();
    in.boxes = {"0.1", "0.1"};
    in.programFolder = dir.path();
    EXPECT_EQ(runCorrectionPass(in, host, shell, nullptr), PassEnd::Stopped);
    ASSERT_FALSE(host.statuses.empty());
    EXPECT_EQ(host.statuses.back(), stoppedPassStatus(in.target));
    EXPECT_NE(host.statuses.back().find("incomplete"), std::string::npos);
}

} // namespace
} // namespace gw
