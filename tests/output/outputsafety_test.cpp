// The files the outputs write and delete: the IMG folder that is the working folder, a link
// planted at every name a writer uses, a system/links that leads elsewhere, maps whose
// coordinates are not degrees, a stopped pass, the correction target's mode and name length.

#include "app/settingsfile.h"
#include "common/fakehost.h"
#include "common/savetext.h"
#include "common/tempdir.h"
#include "common/textfile.h"
#include "grid/correction.h"
#include "output/kml.h"
#include "output/mkgmap.h"
#include "output/mpfixture.h"
#include "platform/fakeshell.h"

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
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
        b.apppath = app.path();
        b.imgdir = img.string();
        b.jarpath = (app / "mkgmap.jar").string();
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
        b.apppath = app.path();
        b.imgdir = app.path().string();
        b.jarpath = (app / "mkgmap.jar").string();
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

// A link planted at a name a writer uses is replaced, never written through: its target, the
// victim, stays byte-identical.
TEST(Writers, NeverWriteThroughAPlantedLink) {
    const std::string pid = std::to_string(::getpid());
    struct Case {
        const char* what;
        std::string planted; // the name of the link, in the writer's folder
        std::function<void(const fs::path& dir, Host& host)> write;
        std::string file; // the file written
    } cases[] = {
        {"correction target's temporary name", ".out.mp.part-" + pid,
         [](const fs::path& dir, Host& host) {
             convert2(kMap, dir / "out.mp", "0x50", {"0.1", "0.1"}, host);
         },
         "out.mp"},
        {"settings file's temporary name", "dadodo.dat.tmp-" + pid,
         [](const fs::path& dir, Host& host) {
             GridTables g{};
             savedata(dir / "dadodo.dat", SettingsData{}, g, host);
         },
         "dadodo.dat"},
        {"run.bat", "run.bat",
         [](const fs::path& dir, Host& host) { Savetext(dir / "run.bat", "x", host); }, "run.bat"},
        {"run2.bat", "run2.bat",
         [](const fs::path& dir, Host& host) { Savetext(dir / "run2.bat", "java", host); },
         "run2.bat"},
        {"the KML document", "fr0.kml",
         [](const fs::path& dir, Host& host) { convgoog(kMap, dir / "fr0.kml", host); }, "fr0.kml"},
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

TEST(Writers, ShortpathNeverLeavesTheProgramFolder) {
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
        EXPECT_EQ(shortpath(app / "my map.mp", app.path(), &why), "");
        EXPECT_NE(why, "");
        EXPECT_EQ(readBytes(victim / "my_map.mp"), "the victim's map");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(victim / "my_map.mp")));
    }
}

TEST(Writers, TargetKeepsItsModeLongNamesFitAndStaleTemporariesGo) {
    TempDir dir("gw-mode");
    FakeHost host;
    // In place, mode 600.
    writeBytes(dir / "map.mp", kMap);
    ::chmod((dir / "map.mp").c_str(), 0600);
    ASSERT_EQ(convert2(kMap, dir / "map.mp", "0x50", {"0.1", "0.1"}, host), PassEnd::Done);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "map.mp").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A legal name of 251 bytes.
    const fs::path longName = dir / (std::string(248, 'm') + ".mp");
    EXPECT_EQ(convert2(kMap, longName, "0x50", {"0.1", "0.1"}, host), PassEnd::Done);
    EXPECT_TRUE(host.messages.empty()) << host.messages[0];
    EXPECT_TRUE(fs::exists(longName));
    // Temporaries left by ended runs (a process number that is not running) are removed on
    // the next write into the folder; those of running processes and other files stay.
    const std::string dead = "999999999";
    const std::string live = std::to_string(::getpid());
    const std::vector<std::pair<std::string, bool>> files = {
        {".gw-" + dead + "-abcdef", false}, {".map.mp.part-" + dead, false},
        {"dadodo.dat.tmp-" + dead, false},  {".gw-" + live + "-abcdef", true},
        {"notes.tmp-" + dead, true},        {"map.mp.part-" + dead, true},
    };
    for (const auto& [name, stays] : files)
        writeBytes(dir / name, "left over");
    ASSERT_EQ(convert2(kMap, dir / "map.mp", "0x50", {"0.1", "0.1"}, host), PassEnd::Done);
    for (const auto& [name, stays] : files)
        EXPECT_EQ(fs::exists(dir / name), stays) << name;
    EXPECT_EQ(entries(dir.path()), 2 + 3);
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
    GotileInput in;
    in.apply = true;
    in.region = 44;
    in.tile = 55;
    in.curfile = (dir / "src.mp").string();
    in.target = (dir / "out.mp").string();
    in.boxes = {"0.1", "0.1"};
    in.apppath = dir.path();
    EXPECT_EQ(gotile(in, host, shell, nullptr), PassEnd::Stopped);
    ASSERT_FALSE(host.statuses.empty());
    EXPECT_EQ(host.statuses.back(), stoppedPassStatus(in.target));
    EXPECT_NE(host.statuses.back().find("incomplete"), std::string::npos);
}

} // namespace
} // namespace gw
