// The small helpers every subsystem shares: rounding, the base name of a file, one-line files
// and the busy scope.

#include "common/busyscope.h"
#include "common/fakehost.h"
#include "common/filename.h"
#include "common/rounding.h"
#include "common/savetext.h"
#include "common/tempdir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace gw {
namespace {

using test::FakeHost;
using test::TempDir;

// Reads in binary mode so the test sees the CR LF that saveTextLine writes, untranslated.
std::string readBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The temporary stream is flushed and closed at the end of the statement, before the test reads or
// overwrites the file.
void writeBytes(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

// Ties go to the even neighbour for both signs, so 1.5 and 2.5 both give 2. The 1e300 case shows a
// huge value coming back as 10^15, and NaN gives 0.
TEST(Rounding, HalvesToEven) {
    const std::pair<double, long> cases[] = {{0.5, 0},
                                             {1.5, 2},
                                             {2.5, 2},
                                             {3.5, 4},
                                             {-0.5, 0},
                                             {-1.5, -2},
                                             {2.4, 2},
                                             {2.6, 3},
                                             {-2.6, -3},
                                             {7, 7},
                                             {1e300, 1000000000000000}};
    for (auto [v, want] : cases)
        EXPECT_EQ(roundHalfEven(v), want) << v;
    EXPECT_EQ(roundHalfEven(std::nan("")), 0);
}

TEST(Ftrim, BaseNameOfAPath) {
    const struct {
        const char* path;
        const char* base;
    } cases[] = {
        {"maps\\SU_Building.shp", "SU_Building"},
        {"maps/a.b.mp", "a"},
        {"maps\\notes", ""},
        {"", ""},
        {"C:\\data/mixed\\x.y", "x"},
        {"plain.mp", "plain"},
        {"/home/u/.hidden", ""}, // the part before the first "." is empty
        {"maps\\", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(baseName(c.path), c.base) << c.path;
}

TEST(saveTextLine, ReplacesTheFile) {
    TempDir dir;
    FakeHost host;
    writeBytes(dir / "run.bat", "a much longer earlier content");
    // The longer earlier content must be gone: the file is truncated and holds just the line plus
    // CR LF.
    EXPECT_TRUE(saveTextLine(dir / "run.bat", "line", host));
    EXPECT_EQ(readBytes(dir / "run.bat"), "line\r\n");
    EXPECT_EQ(host.yields, 2);
    // A file that cannot be opened: the opening and the writing are both reported.
    EXPECT_FALSE(saveTextLine("/nonexistent-dir/run.bat", "x", host));
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_TRUE(host.messages[0].starts_with("/nonexistent-dir/run.bat "));
}

TEST(BusyScope, OnForTheScopeAndOffHoweverItEnds) {
    FakeHost host;
    {
        BusyScope busy(host);
        EXPECT_TRUE(host.busy);
    }
    EXPECT_FALSE(host.busy);
    try {
        // WithBar also shows the progress bar; the throw checks that unwinding turns both the busy
        // state and the bar off.
        BusyScope busy(host, BusyScope::WithBar);
        EXPECT_TRUE(host.busy);
        EXPECT_TRUE(host.barVisible);
        throw std::runtime_error("stop");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(host.busy);
    EXPECT_FALSE(host.barVisible);
}

} // namespace
} // namespace gw
