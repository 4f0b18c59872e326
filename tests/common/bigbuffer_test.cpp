/*
 * Checks that WholeText::read returns a file's exact bytes and leaves a moved-from text empty. It
 * also checks that read failures throw an Error naming the file, and that OffsetList accepts
 * pushes only up to the capacity given at construction.
 */
#include "common/bigbuffer.h"

#include "common/error.h"
#include "common/tempdir.h"

#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>

namespace gw {
namespace {

using test::TempDir;
using test::writeBytes;

TEST(WholeText, ReadsEveryByteOfSmallAndLargeFiles) {
    TempDir dir;
    // The explicit length of 6 keeps the embedded NUL, where the pointer-only constructor would
    // stop.
    const std::string small("a\r\nb\0c", 6);
    // Larger than a huge page and not a multiple of any page size.
    std::string large;
    for (int i = 0; large.size() < (std::size_t(5) << 20) + 123; ++i)
        large += "[POLYLINE]\r\nData0=(" + std::to_string(i) + ",1)\r\n[END]\r\n";
    // The empty string checks that a zero-length file reads as an empty text.
    for (const std::string& bytes : {small, large, std::string()}) {
        writeBytes(dir / "t.mp", bytes);
        WholeText t = WholeText::read(dir / "t.mp");
        EXPECT_EQ(t.size(), bytes.size());
        EXPECT_TRUE(t.view() == bytes);
        WholeText moved = std::move(t);
        EXPECT_TRUE(moved.view() == bytes);
        EXPECT_EQ(t.size(), 0u); // NOLINT(bugprone-use-after-move): a moved-from text is empty
    }
}

TEST(WholeText, FailuresNameTheFile) {
    TempDir dir;
    ASSERT_EQ(mkfifo((dir / "pipe.mp").c_str(), 0600), 0); // must not wait for a writer
    // The missing file, the directory and the FIFO must each throw; reaching ADD_FAILURE means
    // read returned normally.
    for (auto p : {dir / "missing.mp", dir.path(), dir / "pipe.mp"}) {
        try {
            WholeText::read(p);
            ADD_FAILURE() << p;
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(p.string()), std::string::npos) << e.what();
        }
    }
}

TEST(OffsetList, GrowsToItsCapacity) {
    OffsetList none;
    EXPECT_FALSE(none.push(1));
    OffsetList big(std::size_t(1) << 20); // 8 MiB: spans huge pages
    for (std::size_t i = 0; i < (std::size_t(1) << 20); ++i)
        ASSERT_TRUE(big.push(i * 3));
    // Once the list is full, push returns false and the size stays at the capacity.
    EXPECT_FALSE(big.push(0));
    EXPECT_EQ(big.size(), std::size_t(1) << 20);
    EXPECT_EQ(big[12345], 12345u * 3);
    OffsetList moved = std::move(big);
    EXPECT_EQ(moved[(std::size_t(1) << 20) - 1], ((std::size_t(1) << 20) - 1) * 3);
}

} // namespace
} // namespace gw
