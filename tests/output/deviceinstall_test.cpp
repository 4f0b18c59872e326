// The install onto a mounted Garmin unit or card, and the files of the device map that a user, a
// card or another program can put in place: the settings file and the card's gmapsupp.img.

#include "output/deviceinstall.h"

#include "common/fakehost.h"
#include "common/tempdir.h"
#include "output/devicesettings.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace gw {
namespace {

namespace fs = std::filesystem;
using test::FakeHost;
using test::readBytes;
using test::TempDir;
using test::writeBytes;

// The sort makes the list independent of the order in which the directory yields its entries, so
// it can be compared with a fixed vector.
std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// A card with its Garmin folder, and maps built in an IMG folder beside it.
struct Card {
    TempDir dir{"gw-card"};
    fs::path device = dir / "CARD";
    fs::path garmin = device / "Garmin";
    fs::path built = dir / "gmapsupp.img";
    Card() { fs::create_directories(garmin); }
    // The map bytes are written afresh on each call, so repeated installs carry different content;
    // familyId 2768 yields the installed name gridwell-2768.img seen below.
    InstallResult install(const std::string& map, FakeHost& host, bool asGmapsupp = false) {
        writeBytes(built, map);
        DeviceInstall in;
        in.map = built;
        in.device = device;
        in.familyId = 2768;
        in.asGmapsupp = asGmapsupp;
        return installDeviceMap(in, host);
    }
};

TEST(DeviceInstall, FindsMountedUnitsAndCards) {
    TempDir dir("gw-install");
    fs::create_directories(dir / "media" / "GARMIN_CARD" / "Garmin");
    fs::create_directories(dir / "media" / "USBSTICK" / "photos");
    fs::create_directories(dir / "mnt" / "GARMIN");
    // Only folders holding a Garmin folder are found, whether it is spelled "Garmin" or "GARMIN";
    // the USB stick is left out and the root that does not exist is skipped without an error.
    const auto found = findGarminDevices({dir / "media", dir / "mnt", dir / "run-media-missing"});
    ASSERT_EQ(found, (std::vector<fs::path>{dir / "media" / "GARMIN_CARD", dir / "mnt"}));

    writeBytes(dir / "new.img", "new map");
    FakeHost none;
    DeviceInstall in;
    in.map = dir / "new.img";
    in.device = dir / "media" / "USBSTICK";
    // A device with no Garmin folder is refused with exactly one message that names the device
    // folder.
    EXPECT_EQ(installDeviceMap(in, none).end, InstallEnd::Refused);
    ASSERT_EQ(none.messages.size(), 1u);
    EXPECT_NE(none.messages[0].find("USBSTICK: holds no Garmin folder"), std::string::npos);
}

TEST(DeviceInstall, OwnNameLeavesEveryOtherMapAlone) {
    Card card;
    writeBytes(card.garmin / "gmapsupp.img", "the user's own map");
    writeBytes(card.garmin / "topo.img", "another map");
    FakeHost host;
    // The second install overwrites the first under the same own name, with no question asked and
    // no copy of the user's map kept.
    for (const char* map : {"first build", "second build"}) {
        const auto r = card.install(map, host);
        ASSERT_EQ(r.end, InstallEnd::Installed) << host.messages.at(0);
        EXPECT_EQ(r.installed, card.garmin / "gridwell-2768.img");
        EXPECT_EQ(readBytes(r.installed), map);
        EXPECT_TRUE(r.original.empty());
    }
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(host.questions.empty());
    EXPECT_EQ(readBytes(card.garmin / "gmapsupp.img"), "the user's own map");
    EXPECT_EQ(readBytes(card.garmin / "topo.img"), "another map");
    EXPECT_EQ(names(card.garmin),
              (std::vector<std::string>{"gmapsupp.img", "gridwell-2768.img", "topo.img"}));
}

// With asGmapsupp the install replaces Garmin/gmapsupp.img itself, so the user's map there must
// first be kept aside as kOriginalGmapsupp.
TEST(DeviceInstall, AsGmapsuppKeepsTheUsersMapOnceAndForAll) {
    Card card;
    const auto onCard = card.garmin / "gmapsupp.img";
    const auto original = card.garmin / kOriginalGmapsupp;
    writeBytes(onCard, "the user's own map");

    FakeHost no;
    // The answer no to the one question refuses the install, and the card keeps only the user's
    // map, with no copy and no mark file made.
    no.answers = {false};
    EXPECT_EQ(card.install("build 0", no, true).end, InstallEnd::Refused);
    EXPECT_EQ(readBytes(onCard), "the user's own map");
    EXPECT_EQ(names(card.garmin), std::vector<std::string>{"gmapsupp.img"});

    FakeHost host;
    // The question is asked on the first install only; later installs see the mark file and
    // overwrite gmapsupp.img while the kept original stays as it was.
    for (const char* map : {"build 1", "build 2", "build 3"}) {
        const auto r = card.install(map, host, true);
        ASSERT_EQ(r.end, InstallEnd::Installed) << host.messages.at(0);
        EXPECT_EQ(r.installed, onCard);
        EXPECT_EQ(readBytes(onCard), map);
        EXPECT_EQ(readBytes(original), "the user's own map") << "after " << map;
    }
    ASSERT_EQ(host.questions.size(), 1u); // only the user's map is asked about
    EXPECT_NE(host.questions[0].find(original.string()), std::string::npos);
    EXPECT_TRUE(host.messages.empty());

    // Another map of the user's put there later is never replaced while the first is kept.
    writeBytes(onCard, "a later map of the user's");
    FakeHost later;
    // Because an original is already kept, a different map found in gmapsupp.img is refused rather
    // than moved aside over it.
    EXPECT_EQ(card.install("build 4", later, true).end, InstallEnd::Refused);
    ASSERT_EQ(later.messages.size(), 1u);
    EXPECT_NE(later.messages[0].find("holds a map that Gridwell did not install"),
              std::string::npos);
    EXPECT_EQ(readBytes(onCard), "a later map of the user's");
    EXPECT_EQ(readBytes(original), "the user's own map");
    EXPECT_EQ(names(card.garmin),
              (std::vector<std::string>{"gmapsupp.img", kInstalledMark, kOriginalGmapsupp}));
}

TEST(DeviceInstall, ReadOnlyCardIsReportedAsReadOnly) {
    // Each pair of errno and install mode gets a fresh card, so no files from an earlier case
    // remain.
    for (const int error : {EROFS, EACCES}) {
        for (const bool asGmapsupp : {false, true}) {
            Card card;
            writeBytes(card.garmin / "gmapsupp.img", "the user's own map");
            writeBytes(card.built, "new map");
            FakeHost host;
            DeviceInstall in;
            in.map = card.built;
            in.device = card.device;
            in.asGmapsupp = asGmapsupp;
            // Every file the install tries to create fails with the chosen errno; both EROFS and
            // EACCES must be reported as a read-only card and never as a lack of free space.
            in.create = [error](const fs::path&) {
                errno = error;
                return -1;
            };
            EXPECT_NE(installDeviceMap(in, host).end, InstallEnd::Installed);
            ASSERT_EQ(host.messages.size(), 1u);
            const std::string& m = host.messages[0];
            EXPECT_NE(m.find("is read-only"), std::string::npos) << m;
            EXPECT_EQ(m.find("free space"), std::string::npos) << m;
            EXPECT_EQ(readBytes(card.garmin / "gmapsupp.img"), "the user's own map");
            // A failed install leaves no partial map, kept original or mark file behind.
            EXPECT_EQ(names(card.garmin), std::vector<std::string>{"gmapsupp.img"});
        }
    }
}

// Runs `work` in a child process watched by this one, so that a reader that waits on a FIFO or
// reads a device without end ends the test instead of hanging it or eating the memory: the child
// is killed after a minute or beyond 1 GB. Returns what `work` returned, or "HUNG" when killed.
std::string watched(const std::function<std::string()>& work) {
    // The pipe carries work's result from the child back to this process.
    int fds[2];
    if (::pipe(fds) != 0)
        return "no pipe";
    const pid_t pid = ::fork();
    // The child runs work, writes its whole result, retrying short writes, and ends with _exit, so
    // atexit handlers and the test framework's teardown are not run in the forked copy.
    if (pid == 0) {
        ::close(fds[0]);
        const std::string out = work();
        for (std::size_t done = 0; done < out.size();) {
            const ssize_t n = ::write(fds[1], out.data() + done, out.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    std::string out;
    int status = 0;
    bool killed = false;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        char buf[4096];
        ssize_t n;
        // Draining on each turn keeps the child from blocking on a full pipe; only the first 1 MiB
        // is kept, and later bytes are read and dropped.
        while ((n = ::read(fds[0], buf, sizeof buf)) > 0)
            if (out.size() < (1u << 20))
                out.append(buf, static_cast<std::size_t>(n));
        if (::waitpid(pid, &status, WNOHANG) == pid)
            break;
        // The second field of /proc/<pid>/statm is the number of resident pages; if it cannot be
        // read, resident stays 0 and only the one-minute limit applies.
        long pages = 0, resident = 0;
        if (FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/statm").c_str(), "r")) {
            if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
                resident = 0;
            std::fclose(f);
        }
        // A killed child is reaped with a blocking waitpid so that it does not remain as a zombie.
        if (resident * ::sysconf(_SC_PAGESIZE) > (1L << 30) ||
            std::chrono::steady_clock::now() - start > std::chrono::minutes(1)) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            killed = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Bytes the child wrote just before it ended may still be in the pipe, so they are read after
    // the loop.
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0 && out.size() < (1u << 20))
        out.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    // A child that ended by a signal, such as a crash, also reads as "HUNG", since WIFEXITED is
    // then false.
    return killed || !WIFEXITED(status) ? "HUNG" : out;
}

// For both readers and each of the three kinds of file, the one message must begin with the file's
// path and ": ", stay under 300 characters, and leave the file and the card as they were.
TEST(DeviceMapFiles, SpecialOrOversizedFilesAreRefusedNamingThem) {
    enum Kind { Fifo, LinkToZero, Oversized };
    enum Where { SettingsFile, CardMap };
    for (const Where where : {SettingsFile, CardMap}) {
        for (const Kind kind : {Fifo, LinkToZero, Oversized}) {
            SCOPED_TRACE(std::string(where == SettingsFile ? "devicemap.dat" : "card map") + " " +
                         (kind == Fifo         ? "FIFO"
                          : kind == LinkToZero ? "/dev/zero"
                                               : "oversized"));
            Card card;
            // The settings file sits at deviceSettingsPath of the card's temporary folder, outside
            // the card's Garmin folder.
            const fs::path file = where == SettingsFile ? deviceSettingsPath(card.dir.path())
                                                        : card.garmin / "gmapsupp.img";
            fs::create_directories(file.parent_path());
            if (kind == Fifo) {
                ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
            } else if (kind == LinkToZero) {
                fs::create_symlink("/dev/zero", file);
            } else {
                // A line far longer than any setting, a map larger than a card's file system
                // takes (both sparse: no disk is used).
                writeBytes(file, "family-name=");
                // The settings file becomes one 100,000,000-byte line that begins "family-name=",
                // and the card map becomes 2^32 + 1 bytes.
                fs::resize_file(file, where == SettingsFile ? 100'000'000 : (1ull << 32) + 1);
            }
            writeBytes(card.built, "new map");
            // Reading runs in a watched child, so a reader that blocks on the FIFO or reads
            // /dev/zero without end yields "HUNG" and fails the prefix check, rather than stalling
            // the test run.
            const std::string said = watched([&] {
                FakeHost host;
                if (where == SettingsFile) {
                    DeviceMapSettings s;
                    if (readDeviceSettings(file, s, host))
                        return std::string("read");
                } else {
                    DeviceInstall in;
                    in.map = card.built;
                    in.device = card.device;
                    in.asGmapsupp = true;
                    if (installDeviceMap(in, host).end == InstallEnd::Installed)
                        return std::string("installed");
                }
                // "read" and "installed" mark a file that was wrongly accepted; they too fail the
                // path-prefix check below.
                return host.messages.empty() ? std::string("no message") : host.messages[0];
            });
            EXPECT_EQ(said.rfind(file.string() + ": ", 0), 0u) << said.substr(0, 300);
            EXPECT_LT(said.size(), 300u);
            // symlink_status does not follow the link, so this checks that the link itself is
            // still there, not /dev/zero.
            EXPECT_EQ(fs::symlink_status(file).type(), kind == Fifo ? fs::file_type::fifo
                                                       : kind == LinkToZero
                                                           ? fs::file_type::symlink
                                                           : fs::file_type::regular);
            if (where == CardMap) {
                EXPECT_EQ(names(card.garmin), std::vector<std::string>{"gmapsupp.img"});
            }
        }
    }
}

} // namespace
} // namespace gw
