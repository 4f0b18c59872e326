// The shell: batch files with CR LF line ends run by /bin/sh in their working folder (a folder
// name with a blank), their exit status and output, and STOP ending everything they started.

#include "platform/posixshell.h"

#include "common/tempdir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

namespace gw {
namespace {

using test::TempDir;

// Binary mode writes the CR LF line ends exactly as given, so the shell must cope with them
// itself.
void write(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Polls every 10 ms until finished or ms milliseconds pass, then returns the final state, so a
// finish at the deadline still counts.
bool waitFinished(Process& p, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!p.finished() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return p.finished();
}

TEST(Shell, RunsABatchFileInAFolderWithABlank) {
    TempDir tmp;
    // The blank in "gw shell" checks that the batch path and working folder reach /bin/sh unsplit.
    const std::filesystem::path dir = tmp / "gw shell";
    std::filesystem::create_directories(dir);
    // Each line ends in CR LF. exit 3 shows the status passes through, and the echo to stderr
    // shows both streams reach output().
    write(dir / "run2.bat", "pwd\r\necho printed >&2\r\nexit 3\r\n");
    PosixShell shell;
    std::string error;
    auto p = shell.start(dir / "run2.bat", dir, error);
    ASSERT_TRUE(p) << error;
    ASSERT_TRUE(waitFinished(*p, 5000));
    EXPECT_EQ(p->exitCode(), 3);
    const std::string out = p->output();
    // pwd prints the working folder, so finding dir in the output shows the script ran there.
    EXPECT_NE(out.find(dir.string()), std::string::npos) << out;
    EXPECT_NE(out.find("printed"), std::string::npos) << out;

    // A missing batch file fails at start with a null handle and a non-empty error.
    EXPECT_FALSE(shell.start(dir / "missing.bat", dir, error));
    EXPECT_FALSE(error.empty());
}

// PATH set for the life of a test, and put back.
class PathFor {
public:
    // Saves the current PATH before overwriting it; copying is deleted so one object alone
    // restores it.
    explicit PathFor(const std::string& path) {
        if (const char* old = std::getenv("PATH"))
            old_ = old;
        ::setenv("PATH", path.c_str(), 1);
    }
    ~PathFor() { ::setenv("PATH", old_.c_str(), 1); }
    PathFor(const PathFor&) = delete;
    PathFor& operator=(const PathFor&) = delete;

private:
    std::string old_;
};

TEST(Shell, OpeningADocumentReportsWhatTheDesktopAnswered) {
    TempDir dir;
    const std::filesystem::path bin = dir / "bin";
    std::filesystem::create_directories(bin);
    const std::filesystem::path asked = dir / "asked.txt";
    // The "$(touch gone)" inside the name would create a file "gone" if the name went through
    // shell expansion.
    const std::string document = (dir / "a $(touch gone) b.kml").string();
    const struct {
        const char* what;
        const char* script; // the fake xdg-open; none: not installed
        bool ok;
        const char* error;
    } cases[] = {
        {"a viewer started", "printf '%s' \"$1\" > \"$ASKED\"\nexit 0\n", true, ""},
        {"no program for the document", "exit 3\n", false, "no program is set up to open it"},
        {"its program failed", "exit 4\n", false, "its program failed to start"},
        {"another fault", "exit 9\n", false, "xdg-open ended with code 9"},
        {"no xdg-open", nullptr, false, "xdg-open was not found"},
    };
    ::setenv("ASKED", asked.c_str(), 1);
    // With PATH holding only bin, the fake xdg-open there is the one run, and removing it gives
    // the not-found case.
    PathFor path(bin.string()); // the shell's own commands are all it needs besides
    for (const auto& c : cases) {
        // Removed before every case so the previous case's script cannot answer for the "no
        // xdg-open" case.
        std::filesystem::remove(bin / "xdg-open");
        if (c.script) {
            write(bin / "xdg-open", std::string("#!/bin/sh\n") + c.script);
            // owner_all gives the owner execute rights so the script can run.
            std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
        }
        PosixShell shell;
        std::string error;
        // Exit 0 is success, 3 and 4 give their own messages, and 9 is reported with its number.
        EXPECT_EQ(shell.open(document, error), c.ok) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
    // The name reached the opener as it is; nothing in it ran.
    std::ifstream in(asked);
    // Only the first case writes ASKED, via printf '%s' "$1", so the file holds exactly the
    // argument the opener received.
    std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got, document);
    EXPECT_FALSE(std::filesystem::exists(dir / "gone"));
    ::unsetenv("ASKED");
}

TEST(Shell, KillEndsTheWholeGroup) {
    TempDir dir;
    // One sleep runs in the background and one in the foreground, so ending only the shell would
    // leave a sleep running.
    write(dir / "run2.bat", "sleep 30 &\r\nsleep 30\r\n");
    PosixShell shell;
    std::string error;
    auto p = shell.start(dir / "run2.bat", dir.path(), error);
    ASSERT_TRUE(p) << error;
    EXPECT_FALSE(p->finished());
    const auto start = std::chrono::steady_clock::now();
    p->kill();
    // kill returns with the process already finished, and a killed process reports exit code -1.
    EXPECT_TRUE(p->finished());
    EXPECT_EQ(p->exitCode(), -1);
    // Under 5 s shows the 30 s sleeps were ended, not waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

} // namespace
} // namespace gw
