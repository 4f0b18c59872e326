// The Polish map read in blocks hands out the pieces the whole-text reader cuts, whatever falls
// on a block boundary.

#include "../common/tempdir.h"
#include "polish/polish.h"
#include "polish/sectionstream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gw {
namespace {

// Expected pieces in the order streamPieces yields them: the head, then sections 1..count.
std::vector<std::string> wholeTextPieces(std::string_view text, SectionCut cut) {
    const PolishSections s(text, cut);
    std::vector<std::string> out{std::string(s.head())};
    for (std::size_t k = 1; k <= s.count(); ++k)
        out.emplace_back(s.section(k));
    return out;
}

// next fills piece and returns false after the last one; each piece is copied into a string before
// the next call.
std::vector<std::string> streamPieces(SectionStream& s) {
    std::vector<std::string> out;
    std::string_view piece;
    while (s.next(piece))
        out.emplace_back(piece);
    return out;
}

// A map of a few MiB whose marks fall on and around each 1 MiB block boundary, and one
// section longer than a block.
std::string boundaryMap(std::string_view mark) {
    std::string text = "[IMG ID]\r\nName=x\r\n[END-IMG ID]\r\n";
    const std::size_t block = 1 << 20;
    for (std::size_t b = 1; b <= 3; ++b)
        for (std::size_t back = 0; back <= mark.size() + 1; ++back) {
            // For b 1 and 2 the first mark lands exactly at b MiB. For b 3 the extra 2 MiB pads a
            // run of 'x' longer than a block into the preceding section.
            const std::size_t at = b * block - back + (b == 3 ? 2 * block : 0);
            // Padding only ever grows the text; once a section already passes at, the mark goes
            // straight after it.
            if (text.size() < at)
                text.append(at - text.size(), 'x');
            text += mark;
            text += "]\r\nData0=(1,2)\r\n[END]\r\n";
        }
    // A final mark with nothing after it gives an empty last section.
    text += mark;
    return text;
}

TEST(SectionStream, FileGivesTheWholeTextPieces) {
    test::TempDir dir;
    struct Case {
        std::string text;
        std::string_view mark;
        SectionCut cut;
    };
    // Also covers empty text, text with no mark, a mark at the very start (empty head) and a mark
    // as the last bytes.
    const Case cases[] = {
        {"", kTagMark, SectionCut::AtTag},
        {"no marks at all\r\n", kTagMark, SectionCut::AtTag},
        {"[POI]\r\n[END]\r\n[POLYGON]\r\n[END]", kTagMark, SectionCut::AtTag},
        {"head[PO", kTagMark, SectionCut::AtTag},
        {boundaryMap("[PO"), kTagMark, SectionCut::AtTag},
        {boundaryMap("[POLYLINE]"), kPolylineKey, SectionCut::AtKey},
        {boundaryMap("[POLYGON]"), kPolygonKey, SectionCut::AtKey},
    };
    for (const Case& c : cases) {
        const auto path = dir / "map.mp";
        // The same file is overwritten for each case.
        test::writeBytes(path, c.text);
        SectionStream s(path, c.mark);
        const auto expected = wholeTextPieces(c.text, c.cut);
        EXPECT_EQ(streamPieces(s), expected) << c.text.size();
        // sections() counts sections only, one less than the pieces including the head.
        EXPECT_EQ(s.sections() + 1, expected.size());
        // offset equals the file size once the whole file has been read.
        EXPECT_EQ(s.offset(), c.text.size());
        EXPECT_TRUE(s.readWhole());
        // Reading from memory through the string_view constructor must give the same pieces as
        // reading the file.
        SectionStream inMemory(std::string_view(c.text), c.mark);
        EXPECT_EQ(streamPieces(inMemory), expected);
    }
}

TEST(SectionStream, KeysAreCountedAcrossBlocks) {
    test::TempDir dir;
    const auto path = dir / "map.mp";
    const std::string lines = boundaryMap("[POLYLINE]");
    test::writeBytes(path, lines);
    // countKeys counts both keys in one pass across blocks; a polyline-only map gives the
    // whole-text polyline count and zero polygons.
    const KeyCounts k = countKeys(path, kPolylineKey, kPolygonKey);
    EXPECT_EQ(k.first, PolishSections(lines, SectionCut::AtKey).count());
    EXPECT_EQ(k.second, 0u);
    const std::string gons = boundaryMap("[POLYGON]");
    test::writeBytes(path, gons);
    EXPECT_EQ(countKeys(path, kPolylineKey, kPolygonKey).second,
              PolishSections(gons, SectionCut::AtKey).count());
}

TEST(SectionStream, MissingFileIsNamed) {
    try {
        // The constructor must throw for a missing file, with the path in its message; reaching
        // FAIL means it did not throw.
        SectionStream s(std::filesystem::path("/nonexistent-dir/map.mp"), kTagMark);
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent-dir/map.mp"), std::string::npos);
    }
}

} // namespace
} // namespace gw
