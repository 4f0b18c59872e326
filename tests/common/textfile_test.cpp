/*
 * Tests the whole-file helpers. loadText returns a file's exact bytes, or empty when there is
 * nothing to read. writeFileAtomic and AtomicFile replace a file completely or leave it as it was,
 * with no temporary file left behind. waitUntilExists gives up after a bounded number of yields,
 * or at once when the host is stopped.
 */
#include "common/textfile.h"

#include "common/error.h"
#include "common/fakehost.h"
#include "common/tempdir.h"

#include <gtest/gtest.h>

namespace gw {
namespace {

using test::FakeHost;
using test::readBytes;
using test::TempDir;

TEST(LoadText, WholeFileOrEmpty) {
    TempDir dir;
    // The explicit length 6 keeps the embedded zero byte and the CR LF, showing that loadText
    // neither stops at a zero byte nor translates line ends.
    test::writeBytes(dir / "t.mp", std::string("a\r\nb\0c", 6));
    EXPECT_EQ(loadText(dir / "t.mp"), std::string("a\r\nb\0c", 6));
    EXPECT_EQ(loadText(dir / "missing"), "");
    EXPECT_EQ(loadText(""), "");
}

TEST(WriteFileAtomic, ReplacesWholeOrNothing) {
    TempDir dir;
    auto p = dir / "dadodo.dat";
    writeFileAtomic(p, "old");
    writeFileAtomic(p, "new\r\n");
    EXPECT_EQ(readBytes(p), "new\r\n");
    // A missing parent folder throws Error; the count below then checks that neither the writes
    // nor the failure left a temporary file.
    EXPECT_THROW(writeFileAtomic(dir / "no" / "x", "y"), Error);
    // No temporary file is left behind.
    int files = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path()))
        ++files;
    EXPECT_EQ(files, 1);
}

// A scratch copy (not synced) is replaced whole, or left as it was, like any other file.
TEST(AtomicFileTest, ReplacesWholeWithOrWithoutTheSync) {
    for (const auto sync : {AtomicFile::Sync::ToDisk, AtomicFile::Sync::Skipped}) {
        SCOPED_TRACE(sync == AtomicFile::Sync::ToDisk ? "synced" : "not synced");
        TempDir dir;
        const auto p = dir / "member.mp";
        writeFileAtomic(p, "old");
        {
            AtomicFile f(p, sync);
            f.line("dropped");
        } // destroyed without commit(): the old file stays
        EXPECT_EQ(readBytes(p), "old");
        AtomicFile f(p, sync);
        f.line("new");
        // Before commit the old bytes are still what the file holds; after it, the file holds the
        // line with a CR LF end.
        EXPECT_EQ(readBytes(p), "old");
        f.commit();
        EXPECT_EQ(readBytes(p), "new\r\n");
        int files = 0;
        for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path()))
            ++files;
        EXPECT_EQ(files, 1);
    }
}

TEST(Waits, AreBounded) {
    TempDir dir;
    FakeHost host;
    // With each yield advancing one second, a 10-second wait may take at most 12 yields; once stop
    // is set, it returns false without yielding at all.
    host.secondsPerYield = 1.0;
    EXPECT_FALSE(waitUntilExists(dir / "absent", host, 10));
    EXPECT_LE(host.yields, 12);
    host.stop = true;
    host.yields = 0;
    EXPECT_FALSE(waitUntilExists(dir / "absent", host, 10));
    EXPECT_EQ(host.yields, 0);
}

} // namespace
} // namespace gw
