// What reaches the files the program writes and what is left when a run is cut short: hostile
// labels, coordinates that are not degrees, corrections that are not finite, interrupts of the
// command line (the old file byte-identical, no temporary file), settings files that are not
// regular files.

#include "common/fakehost.h"
#include "common/tempdir.h"
#include "shape/convshp.h"
#include "shape/fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Declared here so posix_spawn can hand the test's own environment to the child unchanged.
extern char** environ;

namespace gw {
namespace {

namespace fs = std::filesystem;
using test::ShpFile;

// Counts every match, overlapping ones included, because each search starts one character past the
// last match's start: "aa" occurs three times in "aaaa".
std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1))
        ++n;
    return n;
}

// Counts every entry directly in the folder, files and subfolders alike, without going deeper; the
// tests use it to check that only the target map is left in the out folder.
int entries(const fs::path& folder) {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder))
        ++n;
    return n;
}

// A host that reports an interrupt once the progress bar has moved `after` times.
class InterruptingHost : public test::FakeHost {
public:
    // With the default 0 the host is interrupted from its very first check, since any size is at
    // least 0.
    std::size_t after = 0;
    // The interrupt appears once the host has recorded `after` progress updates; with `after` 3 it
    // starts at the third update and stays on from then.
    bool interrupted() const override { return progress.size() >= after; }
};

// One case's world: a fresh temporary folder with an out subfolder for the map, and the states and
// canvas that shapefileToPolish needs; `result` holds the return value of the last conversion.
struct Folder {
    test::TempDir dir{"gw-safe"};
    AppState state;
    ShapeState shape;
    NullCanvas canvas;
    bool result = false;
    // The out folder must exist before a test writes an older map into it, which it does before
    // converting.
    Folder() { fs::create_directories(dir / "out"); }
    fs::path out() const { return dir / "out" / "t.mp"; }
    // Writes t.shp and t.dbf, points state.currentFile at the shapefile and converts into out. It
    // returns whatever bytes out/t.mp holds afterwards, success or not, so a failed run can be
    // checked for what it left behind.
    std::string convert(Host& host, const ShpFile& f, const std::vector<std::string>& classes,
                        const Correction& corr = {}) {
        test::writeBytes(dir / "t.shp", f.bytes());
        test::writeClassTable(dir / "t.dbf", classes);
        state.currentFile = (dir / "t.shp").string();
        result = shapefileToPolish(state, shape, host, canvas, corr, dir / "out");
        return test::readBytes(out());
    }
};

TEST(ConvertInput, HostileLabelsOutOfRangePointsAndCorrections) {
    // A triangle in degrees that closes on its first point; the first record of every case uses
    // it.
    const std::vector<XY> ring = {{-1.2, 51.1}, {-1.1, 51.1}, {-1.1, 51.2}, {-1.2, 51.1}};
    // The same triangle with its second point given in metres, far outside any longitude or
    // latitude.
    const std::vector<XY> metres = {{-1.2, 51.1}, {425000, 125000}, {-1.1, 51.2}, {-1.2, 51.1}};
    struct Case {
        const char* what;
        std::string label;
        std::vector<XY> second; // the ring of the second record
        Correction corr;
        bool ok;
        std::string says;   // in the message ("" for none)
        std::string label2; // the second record's Label line when written
    } cases[] = {
        {"CR LF and a section in a class",
         "A\r\n[END]\r\n[POI]\r\nType=0x2f00",
         ring,
         {},
         true,
         "",
         "Label=A  [END]  [POI]  Type=0x2f00\r\n"},
        {"a lone CR and a lone LF in a class", "B\rC\nD", ring, {}, true, "", "Label=B C D\r\n"},
        {"a point in metres",
         "Wood",
         metres,
         {},
         false,
         "t.shp: record 2: point 2 (425000, 125000) is not longitude and latitude in degrees",
         ""},
        {"a latitude correction that is not finite",
         "Wood",
         ring,
         {"1e400", "0"},
         false,
         "the correction is not a finite number",
         ""},
        {"a longitude correction that overflows",
         "Wood",
         ring,
         {"0", "-9e999999"},
         false,
         "the correction is not a finite number",
         ""},
    };
    // Each case converts two records: the plain ring labelled "First", then the case's ring and
    // label, so that a fault in the second record can be seen against the first.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Folder f;
        test::FakeHost host;
        ShpFile shp;
        shp.addPoly({ring});
        shp.addPoly({c.second});
        const std::string mp = f.convert(host, shp, {"First", c.label}, c.corr);
        EXPECT_EQ(f.result, c.ok);
        if (c.ok) {
            // Line breaks inside a class turn into spaces: each CR LF becomes two spaces, and a
            // lone CR or LF becomes one. So the injected "[END]" and "[POI]" never start a line of
            // their own, which the counts below check.
            EXPECT_TRUE(host.messages.empty());
            // As many sections as records, each with its own end.
            EXPECT_EQ(countOf(mp, "\r\n[POLYGON]\r\n"), 2u) << mp;
            EXPECT_EQ(countOf(mp, "\r\n[POI]"), 0u) << mp;
            EXPECT_EQ(countOf(mp, "[END]\r\n"), 2u) << mp;
            EXPECT_NE(mp.find(c.label2), std::string::npos) << mp;
        } else {
            ASSERT_EQ(host.messages.size(), 1u);
            EXPECT_NE(host.messages[0].find(c.says), std::string::npos) << host.messages[0];
            // Not finite: nothing written; a point in metres: the record before it, kept.
            const bool finite = c.says.find("finite") == std::string::npos;
            // In the metres case the first record is complete with its [END], and the second is
            // refused at its second point; a correction that is not finite is refused before any
            // record and no file is created.
            EXPECT_EQ(countOf(mp, "[END]\r\n"), finite ? 1u : 0u) << mp;
            EXPECT_EQ(fs::exists(f.out()), finite);
        }
    }
}

// In each box at least one coordinate is beyond 180 (860, 650000 or 190). The conversion must
// refuse the box before it writes, leaving the "older map" put in place beforehand byte for byte.
TEST(ConvertInput, BoxesThatAreNotDegreesAreRefusedWithNothingWritten) {
    struct Case {
        const char* what;
        BBox box;
        std::string says;
    } cases[] = {
        {"metres a few hundred metres from the grid's origin",
         {860, 505, 987, 581},
         "Put the .prj"},
        {"metres east of the grid", {650000, 100000, 800000, 200000}, "Put the .prj"},
        {"beyond 180 in a geographic box", {170, 10, 190, 20}, "Put the .prj"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Folder f;
        test::FakeHost host;
        ShpFile shp;
        shp.box = c.box;
        // The record's only part runs from the box's lower corner to its upper one, so its points
        // agree with the header box.
        shp.addPoly({{{c.box.xmin, c.box.ymin}, {c.box.xmax, c.box.ymax}}}, 5);
        test::writeBytes(f.out(), "older map");
        const std::string mp = f.convert(host, shp, {"A"});
        EXPECT_FALSE(f.result);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_NE(host.messages[0].find(c.says), std::string::npos) << host.messages[0];
        EXPECT_NE(host.messages[0].find("No map was written"), std::string::npos);
        EXPECT_EQ(mp, "older map");
    }
}

// An interrupt during the records (the host's) keeps the old map and leaves no temporary file;
// a fault in the input ends with the records before it, renamed into place, and says so.
TEST(ConvertInput, InterruptKeepsTheOldMapAndInputFaultSaysIncomplete) {
    // 400 records whose second point moves east by 1e-4 per record, from -1.1 up to -1.0601, so no
    // two records are the same.
    ShpFile shp;
    std::vector<std::string> classes;
    for (int i = 0; i < 400; ++i) {
        shp.addPoly({{{-1.2, 51.1}, {-1.1 + i * 1e-4, 51.1}, {-1.1, 51.2}, {-1.2, 51.1}}});
        classes.push_back("Building");
    }
    {
        Folder f;
        InterruptingHost host;
        // Three progress updates into the records, the host reports an interrupt.
        host.after = 3;
        test::writeBytes(f.out(), "older map");
        // The map already in the out folder comes back unchanged: the interrupted run never
        // replaced it.
        EXPECT_EQ(f.convert(host, shp, classes), "older map");
        EXPECT_FALSE(f.result);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_NE(host.messages[0].find("interrupted"), std::string::npos);
        // Only t.mp is in the out folder; the run left no half-written file beside it.
        EXPECT_EQ(entries(f.dir / "out"), 1);
    }
    {
        Folder f;
        test::FakeHost host;
        ShpFile cut = shp;
        // The 201st record, index 200, is cut to 20 bytes. Records 0 to 199 are still written,
        // which gives the 200 [END] lines expected below, and the partial map replaces the old
        // one.
        cut.records[200].resize(20); // a record cut short
        test::writeBytes(f.out(), "older map");
        const std::string mp = f.convert(host, cut, classes);
        EXPECT_FALSE(f.result);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_NE(host.messages[0].find("the map is incomplete"), std::string::npos)
            << host.messages[0];
        EXPECT_EQ(countOf(mp, "[END]"), 200u);
        EXPECT_EQ(entries(f.dir / "out"), 1);
    }
}

// ---- The command line as a whole process ----

struct CliProcess {
    // Stays -1 unless posix_spawn stores a process id; `status` is filled in by waitpid.
    pid_t pid = -1;
    int status = 0;
};

// Starts the command line program at GW_CLI with `args`, sends its standard output to /dev/null
// and its standard error to errFile, which is created or emptied. It returns at once, without
// waiting. The argv pointers point into `all`, which must outlive the posix_spawn call.
CliProcess spawnCli(const std::vector<std::string>& args, const fs::path& errFile) {
    std::vector<std::string> all = {GW_CLI};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    CliProcess r;
    posix_spawn(&r.pid, GW_CLI, &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    return r;
}

// Looks for a name starting with ".gw-" (rfind at 0 is a prefix test) or containing ".part-"
// directly in the folder.
bool hasTemporary(const fs::path& folder) {
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(".gw-", 0) == 0 || name.find(".part-") != std::string::npos)
            return true;
    }
    return false;
}

TEST(CliInterrupt, SignalLeavesTheOldTargetWholeAndNoTemporary) {
    // A map large enough for the pass to run a while.
    std::string big = "[IMG ID]\r\nid=1\r\n[END-IMG ID]\r\n\r\n";
    // 300000 polyline sections make the correct pass long enough to be signalled while it is still
    // writing.
    for (int i = 0; i < 300000; ++i)
        big += "[POLYLINE]\r\nType=0x5\r\nLabel=Road\r\nData0=(51.123456,-1.2),(51.2,-1.3),(51.3,"
               "-1.4)\r\n[END]\r\n\r\n";
    ShpFile shp;
    std::vector<std::string> classes;
    // 200000 records do the same for convert.
    for (int i = 0; i < 200000; ++i) {
        shp.addPoly({{{-1.2, 51.1}, {-1.1, 51.1}, {-1.1, 51.2}, {-1.2, 51.1}}});
        classes.push_back("Building");
    }
    struct Case {
        const char* what;
        const char* command;
        bool inPlace;
        int signal;
    } cases[] = {
        {"correct into another file, SIGINT", "correct", false, SIGINT},
        {"correct into another file, SIGTERM", "correct", false, SIGTERM},
        {"correct in place, SIGINT", "correct", true, SIGINT},
        {"correct in place, SIGHUP", "correct", true, SIGHUP},
        {"convert, SIGINT", "convert", false, SIGINT},
        {"convert, SIGTERM", "convert", false, SIGTERM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir("gw-sig");
        fs::create_directories(dir / "out");
        std::vector<std::string> args;
        fs::path target;
        std::string old;
        if (std::string(c.command) == "correct") {
            test::writeBytes(dir / "src.mp", big);
            // In place, the target is the source itself, so the old content to keep is the whole
            // big map.
            target = c.inPlace ? dir / "src.mp" : dir / "out" / "target.mp";
            old = c.inPlace ? big : std::string("the old target");
            test::writeBytes(target, old);
            ::chmod(target.c_str(), 0600);
            // The longitude uses the joined form, so its minus sign cannot be read as an option.
            args = {"correct",      (dir / "src.mp").string(), target.string(), "--lat", "0.0002",
                    "--lon=-0.0014"};
        } else {
            test::writeBytes(dir / "t.shp", shp.bytes());
            test::writeClassTable(dir / "t.dbf", classes);
            target = dir / "out" / "t.mp";
            old = "the old map";
            test::writeBytes(target, old);
            ::chmod(target.c_str(), 0600);
            args = {"convert", "-o", (dir / "out").string(), (dir / "t.shp").string()};
        }
        CliProcess r = spawnCli(args, dir / "err");
        ASSERT_GT(r.pid, 0);
        // Signal once the new file is being written beside the old one.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!hasTemporary(target.parent_path()) && std::chrono::steady_clock::now() < until &&
               ::waitpid(r.pid, &r.status, WNOHANG) == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        ::kill(r.pid, c.signal);
        ::waitpid(r.pid, &r.status, 0);
        // The program must catch the signal and exit by itself, with 128 plus the signal number:
        // 130 for SIGINT, 143 for SIGTERM and 129 for SIGHUP.
        ASSERT_TRUE(WIFEXITED(r.status)) << "ended by signal " << WTERMSIG(r.status);
        EXPECT_EQ(WEXITSTATUS(r.status), 128 + c.signal) << test::readBytes(dir / "err");
        EXPECT_TRUE(test::readBytes(target) == old) << "the old file was changed";
        struct stat st {};
        ::stat(target.c_str(), &st);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_FALSE(hasTemporary(target.parent_path()));
        EXPECT_NE(test::readBytes(dir / "err").find("interrupted"), std::string::npos)
            << test::readBytes(dir / "err");
    }
}

// Settings files that are not regular files give exit status 1. Corrections that are not finite
// numbers give status 2. Every case must finish within a second and create no t.mp.
TEST(CliSettings, NonRegularSettingsFileAndNonFiniteCorrections) {
    test::TempDir dir("gw-set");
    test::writeBytes(dir / "src.mp", "[IMG ID]\r\n[END-IMG ID]\r\n");
    fs::create_directories(dir / "folder.dat");
    // Opening a FIFO for reading with no writer blocks, so the one-second check shows the program
    // refuses it by its type without reading it; `timeout 5` bounds a run that hangs.
    ASSERT_EQ(::mkfifo((dir / "fifo.dat").c_str(), 0600), 0);
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int exit;
        std::string says;
    } cases[] = {
        {"settings file that is a folder",
         {"correct", "src.mp", "t.mp", "--tile", "SU55", "--settings", "folder.dat"},
         1,
         "folder.dat: this is a folder, not a file"},
        {"settings file that is a FIFO",
         {"correct", "src.mp", "t.mp", "--tile=SU55", "--settings=fifo.dat"},
         1,
         "fifo.dat: this is not a regular file"},
        {"correct --lat 1e400",
         {"correct", "src.mp", "t.mp", "--lat", "1e400", "--lon", "0"},
         2,
         "--lat wants a decimal number of degrees"},
        {"convert --lon=-1e999",
         {"convert", "--lon=-1e999", "x.shp"},
         2,
         "--lon wants a decimal number of degrees"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The shell changes to the folder first, so the relative names in the arguments resolve
        // there. Every argument is put in single quotes.
        std::string cmd = "cd '" + dir.path().string() + "' && timeout 5 '" GW_CLI "'";
        for (const auto& a : c.args)
            cmd += " '" + a + "'";
        // Standard input comes from /dev/null so no case can wait on a terminal; standard error
        // goes to the file `err`, read back below.
        cmd += " >/dev/null 2>err </dev/null";
        const auto start = std::chrono::steady_clock::now();
        const int raw = std::system(cmd.c_str());
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // A run ended by `timeout` exits with a status that matches no case, so a hang fails the
        // exit status check as well as the time check.
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), c.exit);
        EXPECT_LT(seconds, 1.0);
        const std::string err = test::readBytes(dir / "err");
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(dir / "t.mp"));
    }
}

} // namespace
} // namespace gw
