/*
 * Checks the readers of Polish-map text, each on small hand-built pieces whose expected results
 * are written out in full. One group cuts a map at a mark into a head plus sections numbered from
 * 1. Another splits a section into lines that keep their ends and finds its DataN= lines. The rest
 * scan the "(lat,lon)" groups of a Data line into numbers, faults and point lists. kHeader and
 * section build CR LF text in the map's layout, so each expected piece can be read straight off
 * the input.
 */
#include "polish/polish.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace gw {
namespace {

// Header that begins each test map; it holds no key or tag, so alone it gives zero sections and is
// all head.
const std::string kHeader = "[IMG ID]\r\nID=1\r\nName=test\r\n[END-IMG ID]\r\n\r\n";

// One section: the bracketed tag, then Type, Label and a single Data0 line, each ending CR LF,
// with a blank line after [END].
std::string section(const std::string& tag, const std::string& data) {
    return "[" + tag + "]\r\nType=0x5\r\nLabel=x\r\nData0=" + data + "\r\n[END]\r\n\r\n";
}

TEST(PolishSections, CutAtKeysPolylineElsePolygon) {
    const std::string mixed = kHeader + section("POLYGON", "(1,1)") + section("POLYLINE", "(2,2)") +
                              section("POLYGON", "(3,3)") + section("POLYLINE", "(4,4)");
    // Both keys occur and the mark becomes the polyline key, so the two POLYLINE sections are 1
    // and 2; each polygon lands in the head or in the piece before it.
    PolishSections s(mixed, SectionCut::AtKey);
    EXPECT_EQ(s.mark(), "POLYLINE]");
    ASSERT_EQ(s.count(), 2u);
    // A piece starts right after "POLYLINE]", so its first bytes are the CR LF ending the tag
    // line.
    EXPECT_EQ(s.section(1).substr(0, 11), "\r\nType=0x5\r");
    EXPECT_NE(s.section(1).find("(3,3)"), std::string::npos); // the polygon after it
    EXPECT_TRUE(s.section(2).ends_with("[END]\r\n\r\n"));
    // Sections are numbered 1..count; 0 and count+1 give empty text rather than failing.
    EXPECT_EQ(s.section(0), "");
    EXPECT_EQ(s.section(3), "");
    // The head runs up to and including the "[" of the first key, taking the first polygon with
    // it.
    EXPECT_TRUE(
        s.head().ends_with("[POLYGON]\r\nType=0x5\r\nLabel=x\r\nData0=(1,1)\r\n[END]\r\n\r\n["));

    // RGN80 is neither key, so with no polyline the mark is the polygon key and one section is
    // found.
    const std::string areas = kHeader + section("POLYGON", "(1,1)") + section("RGN80", "");
    s = PolishSections(areas, SectionCut::AtKey);
    EXPECT_EQ(s.mark(), "POLYGON]");
    EXPECT_EQ(s.count(), 1u);

    EXPECT_EQ(PolishSections(kHeader, SectionCut::AtKey).count(), 0u);
    EXPECT_EQ(PolishSections(kHeader, SectionCut::AtKey).head(), kHeader);
    EXPECT_EQ(PolishSections("", SectionCut::AtKey).count(), 0u);
    // The mark is matched as plain text, so "]]POLYLINE]" has one section although no "[" comes
    // before the key.
    EXPECT_EQ(PolishSections("]]POLYLINE]", SectionCut::AtKey).count(), 1u);
}

TEST(PolishSections, CutAtTagsTakesEverySection) {
    // The text ends in "[P[PO": the lone "[P" is not the mark and stays at the end of section 2,
    // while the final "[PO" opens an empty section 3.
    const std::string text =
        kHeader + "[POI]\r\nData0=(1,2)\r\n[END]\r\n" + section("POLYGON", "(3,4)") + "[P[PO";
    PolishSections s(text, SectionCut::AtTag);
    EXPECT_EQ(s.mark(), "[PO");
    ASSERT_EQ(s.count(), 3u);
    EXPECT_EQ(s.head(), kHeader);
    // Cutting at "[PO" leaves the "I]" of "[POI]" at the start of that section.
    EXPECT_EQ(s.section(1), "I]\r\nData0=(1,2)\r\n[END]\r\n");
    EXPECT_TRUE(s.section(2).starts_with("LYGON]\r\n"));
    EXPECT_TRUE(s.section(2).ends_with("\r\n\r\n[P"));
    EXPECT_EQ(s.section(3), "");
    // Text with no "[PO" gives an empty mark.
    EXPECT_EQ(PolishSections("no sections", SectionCut::AtTag).mark(), "");
}

TEST(PolishSections, ReachOfASection) {
    // ToNextMark runs up to the next key; OwnLines stops at the first line beginning with "[".
    const std::string text = section("POLYLINE", "(1,2)") + "[POI]\r\nData0=(9,9)\r\n[END]\r\n" +
                             section("POLYLINE", "(3,4)") + "Label=a [b]\r\n";
    PolishSections next(text, SectionCut::AtKey, SectionReach::ToNextMark);
    PolishSections own(text, SectionCut::AtKey, SectionReach::OwnLines);
    EXPECT_NE(next.section(1).find("(9,9)"), std::string::npos);
    // OwnLines ends before the "[END]" line, keeping the last line end but nothing of the tag.
    EXPECT_EQ(own.section(1), "\r\nType=0x5\r\nLabel=x\r\nData0=(1,2)\r\n");
    EXPECT_TRUE(own.section(2).ends_with("Data0=(3,4)\r\n"));
    // Only a line that begins with "[" stops ownLines; a "[" inside a label does not, and text
    // with no such line comes back whole.
    EXPECT_EQ(ownLines("\r\nLabel=a [b]\r\nData0=(1,2)"), "\r\nLabel=a [b]\r\nData0=(1,2)");
}

TEST(PolishLines, LinesKeepTheirEnds) {
    std::vector<std::string> seen;
    // Line ends may be CR LF or LF; an empty line gives empty text with its end, and a last line
    // without an end gives an empty end.
    forEachLine("I]\r\nType=1\nData0=(1,2)\r\n\r\nlast", [&](const PolishLine& l) {
        seen.push_back(std::string(l.text) + "|" + std::string(l.end));
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"I]|\r\n", "Type=1|\n", "Data0=(1,2)|\r\n", "|\r\n",
                                              "last|"}));
}

TEST(PolishLines, DataLines) {
    struct Case {
        const char* line;
        bool data;
        int level;
        const char* coords;
    } cases[] = {
        {"Data0=(1,2)", true, 0, "(1,2)"},
        {"Data12=(1,2),(3,4)", true, 12, "(1,2),(3,4)"},
        {"Data0=", true, 0, ""},
        {"Data=(1,2)", false, 0, ""},
        {"data0=(1,2)", false, 0, ""},
        {" Data0=(1,2)", false, 0, ""},
        {"Data0 =(1,2)", false, 0, ""},
        {"Label=Data0=(1,2)", false, 0, ""},
        {"Data123456789=(1,2)", false, 0, ""},
    };
    // Only "Data" at the start of the line, then digits, then "=" counts. Lowercase, a leading
    // blank, a blank before "=", no digits, a longer key or a nine-digit level are all rejected.
    for (const Case& c : cases) {
        DataLine d;
        ASSERT_EQ(readDataLine(c.line, d), c.data) << c.line;
        if (c.data) {
            EXPECT_EQ(d.level, c.level) << c.line;
            EXPECT_EQ(d.coords, c.coords) << c.line;
        }
    }
    // The smallest level among the Data lines wins, not the first; -1 when no line qualifies.
    EXPECT_EQ(lowestDataLevel("\r\nData2=(1,2)\r\nData1=(1,2)\r\nData3=(1,2)\r\n"), 1);
    EXPECT_EQ(lowestDataLevel("\r\nLabel=Data0\r\n"), -1);

    // The lines before the first Data line, whatever else holds "Data".
    EXPECT_EQ(linesBeforeData("\r\nLabel=Data0\r\nType=0x5\r\nData1=(1,2)\r\nData0=(3,4)"),
              "\r\nLabel=Data0\r\nType=0x5\r\n");
    // "Data=x" has no level digits, so it is not a Data line and stays in the text before.
    EXPECT_EQ(linesBeforeData("]\nData=x\nData0=(1,2)\n"), "]\nData=x\n");
    // With no Data line the whole text comes back.
    EXPECT_EQ(linesBeforeData("\r\nLabel=x\r\ndata0=(1,2)"), "\r\nLabel=x\r\ndata0=(1,2)");
    EXPECT_EQ(linesBeforeData("Data0=(1,2)"), "");
    EXPECT_EQ(linesBeforeData(""), "");
}

// The groups of a coordinate text, good ones as "lat|lon|after", faults as "!text".
std::vector<std::string> groups(std::string_view coords, UnclosedGroup u) {
    // A good group becomes "lat|lon|after". A NoClose fault is tagged "!)" and any other fault
    // "!,", each followed by the fault's text.
    std::vector<std::string> out;
    forEachGroup(
        coords, u,
        [&](const CoordGroup& g) {
            out.push_back(std::string(g.lat) + "|" + std::string(g.lon) + "|" +
                          std::string(g.after));
        },
        [&](std::string_view text, GroupFault f) {
            out.push_back((f == GroupFault::NoClose ? "!)" : "!,") + std::string(text));
        });
    return out;
}

TEST(PolishGroups, ScannerAndTheUnclosedGroupOption) {
    using V = std::vector<std::string>;
    // Values keep their blanks as raw text; after is what follows ")" up to the next "(", here the
    // "," between the groups.
    EXPECT_EQ(groups("(51.1,-1.2),( 52 , 3 ,9)", UnclosedGroup::Dropped),
              (V{"51.1|-1.2|,", " 52 | 3 |"}));
    // The "x" before the first "(" is skipped. "(1)" has no comma and is a fault with text "1)",
    // and " y" becomes the second group's after.
    EXPECT_EQ(groups("x(1)(2,3) y", UnclosedGroup::Dropped), (V{"!,1)", "2|3| y"}));
    // A group without ")": dropped as a fault, or read up to the next "(".
    EXPECT_EQ(groups("(1,2,(3,4)", UnclosedGroup::Dropped), (V{"!)1,2,", "3|4|"}));
    // ToNextGroup reads the same unclosed text as the values 1 and 2 instead of a fault.
    EXPECT_EQ(groups("(1,2,(3,4)", UnclosedGroup::ToNextGroup), (V{"1|2|", "3|4|"}));
    // An unclosed group at the end of the text is read to its end.
    EXPECT_EQ(groups("(5,6", UnclosedGroup::ToNextGroup), (V{"5|6|"}));
    EXPECT_EQ(groups("no groups", UnclosedGroup::Dropped), V{});
}

TEST(PolishGroups, ReadPair) {
    double lat = 0;
    double lon = 0;
    // readPair needs a "," between two numbers and a ")" after the second; the text after ")" is
    // not looked at.
    ASSERT_TRUE(readPair("51.5,-1.25),", lat, lon));
    EXPECT_EQ(lat, 51.5);
    EXPECT_EQ(lon, -1.25);
    // Blanks around either number are allowed, and other lines may follow the ")".
    ASSERT_TRUE(readPair(" 51.12345 , -1.23456 )\r\n[END]\r\n[", lat, lon));
    EXPECT_EQ(lat, 51.12345);
    EXPECT_EQ(lon, -1.23456);
    ASSERT_TRUE(readPair("+.5,2,99)", lat, lon)); // a third value is ignored
    EXPECT_EQ(lat, 0.5);
    EXPECT_EQ(lon, 2);
    // Rejected: no comma, a line end before ")", inf, nan, 1e400, an empty value, hexadecimal, two
    // points, empty text, and other text between the second number and ")".
    for (const char* bad :
         {"abc,1)", "51.5)", "51.5,-1.25\r\n[END]\r\n[", "inf,1)", "nan,1)", "1e400,1)", ",1)",
          "1,)", "0x10,1)", "1.5.2,1)", "", "1,</coordinates><NetworkLink>)"})
        EXPECT_FALSE(readPair(bad, lat, lon)) << bad;
}

// One scanner for every reader: a group's values with blanks, signs and exponents, and the
// malformed groups it leaves out (as "lat|lon" read, or "-" when the group gives no numbers).
TEST(PolishGroups, NumbersOfAGroup) {
    struct Case {
        const char* coords;
        const char* read;
    };
    const Case cases[] = {
        {"(51.5,-1.25)", "51.5|-1.25"},
        {"( 51.5 , -1.25 )", "51.5|-1.25"},     // blanks around the values
        {"(\t51.5\t,\t-1.25\t)", "51.5|-1.25"}, // tabs too
        {"(+51.5,+1.25)", "51.5|1.25"},         // plus signs
        {"(-.5,-0)", "-0.5|-0"},                // a leading point, a negative zero
        {"(5.15e1,-125E-2)", "51.5|-1.25"},     // exponents either case
        {"(5e+1,1e-0)", "50|1"},                // signed exponents
        {"(51.5,-1.25,7)", "51.5|-1.25"},       // a third value is ignored
        {"(51.5 -1.25)", "-"},                  // no comma
        {"(51.5;-1.25)", "-"},
        {"(,1)", "-"}, // a value missing
        {"(1,)", "-"},
        {"(5 1,2)", "-"}, // a blank inside a number
        {"(--1,2)", "-"}, // two signs
        {"(1e,2)", "-"},  // an exponent without digits
        {"(e5,2)", "-"},
        {"(1.5.2,2)", "-"},
        {"(0x1p3,2)", "-"}, // hexadecimal
        {"(inf,2)", "-"},
        {"(nan,2)", "-"},
        {"(1e39,2)", "-"},        // beyond single precision
        {"(1,2", "1|2"},          // unclosed: read to the end of the line
        {"(1,2(3,4)", "1|2 3|4"}, // unclosed: read up to the next "("
    };
    // Both a rejected group and a fault from forEachGroup add "-", so the two kinds of failure
    // look alike in read.
    for (const Case& c : cases) {
        std::string read;
        forEachGroup(
            c.coords, UnclosedGroup::ToNextGroup,
            [&](const CoordGroup& g) {
                double lat = 0;
                double lon = 0;
                std::ostringstream os;
                // Results print with ostream defaults, so -0.5 shows as "-0.5" and a negative zero
                // as "-0".
                if (readLatLon(g, lat, lon))
                    os << lat << "|" << lon;
                else
                    os << "-";
                // A blank goes before every entry but the first, giving e.g. "1|2 3|4" for two
                // groups.
                read += (read.empty() ? "" : " ") + os.str();
            },
            [&](std::string_view, GroupFault) { read += read.empty() ? "-" : " -"; });
        EXPECT_EQ(read, c.read) << c.coords;
    }
}

TEST(PolishShapes, EveryDataLineOfTheLowestLevelIsAShape) {
    std::vector<std::string> faults;
    auto bad = [&](std::string_view t, GroupFault) { faults.emplace_back(t); };
    // One Data1 line and two Data0 lines: only level 0, the lowest, is read, and each of its lines
    // is one shape.
    const std::string s = "LYGON]\r\nType=0x4c\r\nLabel=Wood (a)\r\nData1=(9,9),(9,8)\r\n"
                          "Data0=(1,2),(3,4),(x,1),(5,6)\r\nEndLevel=1\r\nData0=(7,8),(9\r\n[END]";
    // In Dropped mode "(x,1)" fails to read and "(9" is unclosed; both reach bad and are left out
    // of the shapes.
    auto shapes = sectionShapes(s, UnclosedGroup::Dropped, bad);
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[0], (PointList{{1, 2}, {3, 4}, {5, 6}}));
    // Only (7,8) remains of the second line, since "(9" is dropped.
    EXPECT_EQ(shapes[1], (PointList{{7, 8}}));
    EXPECT_EQ(faults, (std::vector<std::string>{"x,1", "9"}));
    // A section with no Data line gives no shapes.
    EXPECT_TRUE(sectionShapes("\r\nType=1\r\n", UnclosedGroup::Dropped, bad).empty());
}

TEST(PolishShapes, InsideRing) {
    const PointList square{{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    // The square spans 0..10 on both axes: (5,5) lies inside, (15,5) past one side, (5,-1) below
    // the other.
    EXPECT_TRUE(insideRing({5, 5}, square));
    EXPECT_FALSE(insideRing({15, 5}, square));
    EXPECT_FALSE(insideRing({5, -1}, square));
}

} // namespace
} // namespace gw
