// The .shp reader: header, record headers, position bookkeeping and the checks of every
// length, count and index against the bytes present.

#include "common/error.h"
#include "common/tempdir.h"
#include "shape/fixtures.h"
#include "shape/shapefile.h"

#include <gtest/gtest.h>

#include <functional>

namespace gw {
namespace {

using test::ShpFile;

// swapBytes reverses the byte order, so applying it twice gives the value back. The .shp file code
// is stored big-endian; its bytes read as a little-endian int give 0x0A270000, which swaps to
// 9994.
TEST(SwapBytes, ReversesTheFourBytes) {
    EXPECT_EQ(swapBytes(0x01020304), 0x04030201);
    EXPECT_EQ(swapBytes(swapBytes(-12345)), -12345);
    EXPECT_EQ(swapBytes(static_cast<std::int32_t>(0x0A270000)), 9994); // file code as stored
}

// fileLength counts 16-bit words, so 50 words is the 100-byte header alone. The reader then sits
// at byte 100 with no record to read.
TEST(ShpReader, DecodesTheHeader) {
    test::TempDir dir;
    ShpFile f;
    f.type = 3;
    f.box = {-2.25, 50.5, 1.75, 52.125};
    test::writeBytes(dir / "a.shp", f.bytes());
    ShpReader r(dir / "a.shp");
    const ShpHeader& h = r.readHeader();
    EXPECT_EQ(h.fileCode, 9994);
    EXPECT_EQ(h.fileLength, 50);
    EXPECT_EQ(h.version, 1000);
    EXPECT_EQ(h.shapeType, 3);
    EXPECT_EQ(h.box.xmin, -2.25);
    EXPECT_EQ(h.box.ymin, 50.5);
    EXPECT_EQ(h.box.xmax, 1.75);
    EXPECT_EQ(h.box.ymax, 52.125);
    EXPECT_EQ(r.filePosition(), 100);
    EXPECT_FALSE(r.more()); // a file length of 50 words holds no records
}

// A point record is 8 header bytes and 20 content bytes (a type and two doubles), so the first
// record ends at byte 128 and the second at 156. The polygon's content is a 4-byte type, a 32-byte
// box, two 4-byte counts, one 4-byte part index and 5 × 16 point bytes, 128 in all, so it ends at
// 100 + 8 + 128 = 236.
TEST(ShpReader, PositionCounterAdvancesByHeaderAndContent) {
    test::TempDir dir;
    ShpFile pts;
    pts.type = 1;
    pts.addPoint(-0.25, 51.5);
    pts.addPoint(1, 2);
    test::writeBytes(dir / "p.shp", pts.bytes());
    ShpReader r(dir / "p.shp");
    r.readHeader();
    XY p;
    ASSERT_TRUE(r.more());
    ASSERT_TRUE(r.readPoint(0, p));
    EXPECT_EQ(r.filePosition(), 128); // 8 + 2 x 10 words
    EXPECT_EQ(p.x, -0.25);
    EXPECT_EQ(p.y, 51.5);
    ASSERT_TRUE(r.readPoint(1, p));
    EXPECT_EQ(r.filePosition(), 156);
    EXPECT_FALSE(r.more());

    ShpFile poly;
    poly.addPoly({test::ring(-1.5, 51)});
    ASSERT_EQ(poly.records[0].size(), 128u); // 64 words
    test::writeBytes(dir / "g.shp", poly.bytes());
    ShpReader g(dir / "g.shp");
    g.readHeader();
    std::vector<std::int32_t> parts;
    std::vector<XY> points;
    ASSERT_TRUE(g.readPoly(0, parts, points));
    EXPECT_EQ(g.filePosition(), 236); // 100 + 136
    // parts gets the ring's start and then the point count as its end, the same layout that
    // flatten builds for groupRings.
    EXPECT_EQ(parts, (std::vector<std::int32_t>{0, 5}));
    ASSERT_EQ(points.size(), 5u);
    EXPECT_EQ(points[2].x, -1.4);
    EXPECT_EQ(points[2].y, 51.1);
}

// A null record is 8 header bytes and a 4-byte type, so reading it moves the position to 112 and
// returns false; the next record then reads normally.
TEST(ShpReader, NullShapeRecordsDeliverNothing) {
    test::TempDir dir;
    ShpFile f;
    f.addNull();
    f.addPoly({test::ring(0, 0)});
    test::writeBytes(dir / "n.shp", f.bytes());
    ShpReader r(dir / "n.shp");
    r.readHeader();
    std::vector<std::int32_t> parts;
    std::vector<XY> points;
    EXPECT_FALSE(r.readPoly(0, parts, points));
    EXPECT_EQ(r.filePosition(), 112);
    EXPECT_TRUE(r.readPoly(1, parts, points));
}

// Each malformed file must give a gw::Error naming the file and the record.
TEST(ShpReader, MalformedRecordsAreRefusedWithFileAndRecord) {
    struct Case {
        const char* name;
        std::function<std::string()> bytes;
        const char* says; // part of the message
    };
    // Two five-point rings, each a 128-byte record, so the full file is 100 + 2 × 136 = 372 bytes.
    auto twoGood = [] {
        ShpFile f;
        f.addPoly({test::ring(0, 0)});
        f.addPoly({test::ring(1, 1)});
        return f;
    };
    std::vector<Case> cases = {
        {"truncated record",
         [&] {
             std::string b = twoGood().bytes();
             return b.substr(0, b.size() - 20);
         },
         "record 2: the content (128 bytes) runs past the end of the file"},
        {"negative NumParts",
         [&] {
             ShpFile f = twoGood();
             std::string& c = f.records[1];
             // Bytes 36 to 39 of a polygon's content hold the part count, after the 4-byte type
             // and the 32-byte box; FF FF FF FF reads as -1.
             c.replace(36, 4, std::string("\xFF\xFF\xFF\xFF", 4));
             return f.bytes();
         },
         "record 2: negative number of parts (-1)"},
        {"part index beyond NumPoints",
         [&] {
             ShpFile f = twoGood();
             f.addPoly({test::ring(0, 0), test::ring(2, 2)});
             std::string& c = f.records[2];
             // Two rings give 10 points; byte 48 is the low byte of the second part index, which
             // was 5.
             c[48] = 11; // second part starts at point 11 of 10
             return f.bytes();
         },
         "record 3: part 2 starts at point index 11, outside the 10 points"},
        {"content length past EOF",
         [&] {
             ShpFile f = twoGood();
             f.contentWords[1] = 100000;
             return f.bytes();
         },
         "record 2: the content (200000 bytes) runs past the end of the file"},
        {"negative content length",
         [&] {
             ShpFile f = twoGood();
             f.contentWords[1] = -4;
             return f.bytes();
         },
         "record 2: negative content length (-4)"},
        {"points beyond the content length",
         [&] {
             ShpFile f = twoGood();
             f.contentWords[1] = 50; // 100 bytes, the ring needs 128
             return f.bytes();
         },
         "record 2: 1 parts and 5 points need 128 bytes, the record holds 100"},
        {"huge point count",
         [&] {
             ShpFile f = twoGood();
             std::string& c = f.records[1];
             // Bytes 40 to 43 hold the point count; these bytes set it to 2147483647, the largest
             // int32.
             c.replace(40, 4, std::string("\xFF\xFF\xFF\x7F", 4));
             return f.bytes();
         },
         "record 2: 1 parts and 2147483647 points need"},
        {"file length beyond the file",
         [&] {
             ShpFile f = twoGood();
             // A declared length of 1000 words keeps more() true after the two real records, so a
             // third record header is sought at byte 372, where the data ends.
             f.fileLengthWords = 1000;
             return f.bytes();
         },
         "record 3: the record header is cut short at byte 372"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const auto path = dir / "bad.shp";
        test::writeBytes(path, c.bytes());
        ShpReader r(path);
        r.readHeader();
        std::vector<std::int32_t> parts;
        std::vector<XY> points;
        // k counts from 0, while messages number records from 1, so k = 1 is record 2.
        long long k = 0;
        try {
            for (; r.more(); ++k)
                r.readPoly(k, parts, points);
            // Reached only if every record was read without an error.
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            const std::string m = e.what();
            EXPECT_NE(m.find(path.string()), std::string::npos) << m;
            EXPECT_NE(m.find(c.says), std::string::npos) << m;
        }
    }
}

// 60 of the 100 header bytes make readHeader throw; a missing file already throws in the
// constructor.
TEST(ShpReader, TruncatedHeaderAndMissingFile) {
    test::TempDir dir;
    test::writeBytes(dir / "short.shp", ShpFile().bytes().substr(0, 60));
    ShpReader r(dir / "short.shp");
    try {
        r.readHeader();
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("short.shp: the header is cut short (60 of 100"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_THROW(ShpReader(dir / "none.shp"), Error);
}

} // namespace
} // namespace gw
