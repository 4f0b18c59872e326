// The shell: batch files with CR LF line ends run by /bin/sh in their working folder (a folder
// name with a blank), their exit status and output, and STOP ending everything they started.

#include "platform/posixshell.h"

#include "common/tempdir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace gw {
namespace {

using test::TempDir;

void write(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

bool waitFinished(Process& p, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!p.finished() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return p.finished();
}

TEST(Shell, RunsABatchFileInAFolderWithABlank) {
    TempDir tmp;
    const std::filesystem::path dir = tmp / "gw shell";
    std::filesystem::create_directories(dir);
    write(dir / "run2.bat", "pwd\r\necho printed >&2\r\nexit 3\r\n");
    PosixShell shell;
    std::string error;
    auto p = shell.start(dir / "run2.bat", dir, error);
    ASSERT_TRUE(p) << error;
    ASSERT_TRUE(waitFinished(*p, 5000));
    EXPECT_EQ(p->exitCode(), 3);
    const std::string out = p->output();
    EXPECT_NE(out.find(dir.string()), std::string::npos) << out;
    EXPECT_NE(out.find("printed"), std::string::npos) << out;

    EXPECT_FALSE(shell.start(dir / "missing.bat", dir, error));
    EXPECT_FALSE(error.empty());
}

TEST(Shell, KillEndsTheWholeGroup) {
    TempDir dir;
    write(dir / "run2.bat", "sleep 30 &\r\nsleep 30\r\n");
    PosixShell shell;
    std::string error;
    auto p = shell.start(dir / "run2.bat", dir.path(), error);
    ASSERT_TRUE(p) << error;
    EXPECT_FALSE(p->finished());
    const auto start = std::chrono::steady_clock::now();
    p->kill();
    EXPECT_TRUE(p->finished());
    EXPECT_EQ(p->exitCode(), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

} // namespace
} // namespace gw
