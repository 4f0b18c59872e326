/*
 * Checks the writer that turns Polish map text into a KML document: its fixed header, how many
 * features it writes for a number of sections, the vertex text of lines and areas, progress and
 * stop handling through a fake host, and the messages and files it leaves. Small helpers rebuild
 * the exact placemark, line and polygon markup, so most tests compare whole strings byte for byte.
 * sections() builds numbered inputs and placemarks() counts the features in the output. The last
 * test hands written documents to xmllint and ogrinfo, and only when both are installed.
 */
#include "output/kml.h"

#include "common/fakehost.h"
#include "common/numtext.h"
#include "common/tempdir.h"
#include "output/mpfixture.h"
#include "platform/fakeshell.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>

namespace gw {
namespace {

namespace fs = std::filesystem;
using test::FakeHost;
using test::FakeShell;
using test::mpHeader;
using test::mpPoint;
using test::mpSection;
using test::Pairs;
using test::readBytes;
using test::TempDir;
using test::writeBytes;

// Exact text that starts every written document; the tests below append "\r\n" and placemarks to
// it, so any change in its blanks fails all of them.
const char* kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><kml xmlns=\"http://earth.google.com/kml/2.1\">"
    "<Folder><name>OS vector map</name><open>0</open><Style id=\"rc\"> <LabelStyle> "
    "<color>ff09F7DF</color> <scale>2</scale> </LabelStyle> </Style>";

// Markup that lineGeometry returns around a vertex list; the blanks inside are part of the
// expected bytes.
std::string lineString(const std::string& vertices) {
    return "<LineString> <tessellate>1</tessellate><altitudeMode>relativeToGround</altitudeMode>"
           " <coordinates>" +
           vertices + " </coordinates>  </LineString>";
}

// Full placemark for one line feature: the name and styles are fixed, and only the vertices
// change.
std::string expectedLine(const std::string& vertices) {
    return "<Placemark> <name>road</name><Style><LineStyle> <color>FF09F7DF</color><width>3"
           "</width> </LineStyle> <PolyStyle> <color>ff00ff00</color>  <fill>1</fill> "
           "<outline>1</outline></PolyStyle> </Style> " +
           lineString(vertices) + "</Placemark>";
}

std::string ring(const std::string& vertices) {
    return "<LinearRing><coordinates>" + vertices + "</coordinates></LinearRing>";
}

// Adds one innerBoundaryIs per hole after the outer ring; no test here passes any holes.
std::string polygon(const std::string& outer, const std::vector<std::string>& holes = {}) {
    std::string p = "<Polygon><altitudeMode>clampToGround"
                    "</altitudeMode><outerBoundaryIs>" +
                    ring(outer) + "</outerBoundaryIs>";
    for (const std::string& h : holes)
        p += "<innerBoundaryIs>" + ring(h) + "</innerBoundaryIs>";
    return p + "</Polygon>";
}

// Placemark for one area feature: it has no name element and its own line and fill style.
std::string expectedArea(const std::string& vertices) {
    return "<Placemark><Style><LineStyle><color>B200FFFF</color><width>2</width></LineStyle>"
           "<PolyStyle><color>B200FFFF</color></PolyStyle></Style>" +
           polygon(vertices) + "</Placemark>";
}

// n sections of a kind, with distinct coordinates.
std::string sections(const std::string& tag, int n) {
    // The header comes once, then one section per index.
    std::string s = mpHeader();
    for (int i = 0; i < n; ++i) {
        // Gives 51.10000, 51.10001, ... (i = 3 gives "51.10003"), so the first two points of every
        // section differ from every other section's for i below 90000.
        const std::string lat = "51." + std::to_string(10000 + i);
        s += mpSection(tag, "13", "Building", {{lat, "-1.1"}, {lat, "-1.2"}, {"51.5", "-1.2"}});
    }
    return s;
}

// Searching again from p + 1 counts each opening tag once; a closing "</Placemark>" never matches
// because of its slash.
int placemarks(const std::string& kml) {
    int n = 0;
    for (auto p = kml.find("<Placemark>"); p != std::string::npos;
         p = kml.find("<Placemark>", p + 1))
        ++n;
    return n;
}

TEST(Kml, HeaderLine) {
    EXPECT_EQ(kmlHeader(), kHeader);
}

TEST(Kml, FeatureCountIsSixTenths) {
    // Each expected count is six tenths of n rounded to the nearest whole number: 3 gives 1.8 and
    // so 2, 4 gives 2.4 and so 2, 100 gives 60.
    const std::pair<long, long> cases[] = {{1, 1}, {2, 1},  {3, 2},    {4, 2},
                                           {5, 3}, {10, 6}, {100, 60}, {0, 0}};
    for (auto [n, count] : cases)
        EXPECT_EQ(kmlFeatureCount(n), count) << n;
    TempDir dir;
    for (auto [n, count] : cases) {
        // No sections means no lines or areas, and then nothing is written (see NoLinesOrAreas),
        // so there is no file to count.
        if (n == 0)
            continue;
        FakeHost host;
        KmlResult r = writeKmlFile(sections("POLYGON", static_cast<int>(n)), dir / "fr0.kml", host);
        // pieces counts the input sections; features counts only the placemarks actually written.
        EXPECT_EQ(r.pieces, n);
        EXPECT_EQ(r.features, count);
        EXPECT_EQ(placemarks(readBytes(dir / "fr0.kml")), count) << n;
    }
}

TEST(Kml, ProgressStartsAt35AndMovesEveryTwentyFeatures) {
    TempDir dir;
    FakeHost host;
    // 100 sections give 60 features.
    writeKmlFile(sections("POLYLINE", 100), dir / "fr0.kml", host);
    // Three settings of the bar, 13 apart, starting at 35.
    EXPECT_EQ(host.progress, (std::vector<double>{35, 48, 61}));
    // When the writer ends, the busy pointer is off and the activity caption is empty.
    EXPECT_FALSE(host.busy);
    EXPECT_EQ(host.activityCaption, "");
}

TEST(Kml, VerticesOfAreasAndLines) {
    std::string error;
    const std::string piece =
        "LYGON]\r\nType=0x13\r\nLabel=B\r\nData0=(51.12345,-1.23456),(51.2,-1.3)\r\n[END]\r\n";
    // Areas move each longitude by 0.0000003 (-1.23456 becomes -1.2345597, -1.3 becomes
    // -1.2999997) and repeat the first corner to close the ring.
    EXPECT_EQ(areaGeometry(piece, error),
              polygon("-1.2345597,51.12345,0 -1.2999997,51.2,0 -1.2345597,51.12345,0"));
    // Lines keep the values as read; every vertex is written longitude, latitude, then 0.
    EXPECT_EQ(lineGeometry(piece, error), lineString("-1.23456,51.12345,0 -1.3,51.2,0"));
    EXPECT_EQ(error, "");
    // A single coordinate gives one vertex.
    EXPECT_EQ(lineGeometry("LYLINE]\r\nData0=(51.1,-1.2)\r\n[END]\r\n", error),
              lineString("-1.2,51.1,0"));
}

TEST(Kml, VerticesMatchTheGeneralNumberFormOnMillionsOfValues) {
    // The vertices are written by a fast way for values next to decimals of up to seven places;
    // every value must come out as the general number form writes it. Map coordinates of five
    // decimals (each area longitude moved by 0.0000003), seven-decimal values one or two steps
    // of the double grid away, values around powers of ten, and any doubles at all.
    std::mt19937_64 rng(18);
    // Whole numbers of 1e-5 degree over plus or minus 180 degrees.
    std::uniform_int_distribution<long long> units(-18000000, 18000000);
    // Whole numbers of 1e-7 degree over the same range.
    std::uniform_int_distribution<long long> units7(-1800000000LL, 1800000000LL);
    std::uniform_real_distribution<double> any(-200, 200);
    std::uniform_int_distribution<int> exponent(-9, 4);
    std::vector<double> values;
    // Pushes v, the next double above it and the second double below it, so values lying just off
    // a seven-decimal grid point are tested too.
    auto add = [&](double v) {
        values.push_back(v);
        values.push_back(std::nextafter(v, 1e300));
        values.push_back(std::nextafter(std::nextafter(v, -1e300), -1e300));
    };
    for (int i = 0; i < 1000000; ++i) {
        char text[32];
        const long long u = units(rng);
        // Prints five decimals with the sign added by hand, so -0.xxxxx values keep their minus: u
        // = -12345678 gives "-123.45678". strtod then gives the nearest double, as a parsed
        // coordinate would be.
        std::snprintf(text, sizeof text, "%s%lld.%05lld", u < 0 ? "-" : "", std::llabs(u) / 100000,
                      std::llabs(u) % 100000);
        values.push_back(std::strtod(text, nullptr));
        add(static_cast<double>(units7(rng)) / 1e7);
        // Arbitrary doubles scaled by 10^-9 up to 10^4.
        values.push_back(any(rng) * std::pow(10.0, exponent(rng)));
    }
    // Values around every power of ten from 1e-9 to 1e8, including ones just below a change in the
    // number of digits.
    for (int e = -9; e <= 8; ++e)
        for (double m : {1.0, -1.0, 3.0, 9.9999999, 0.9999999})
            add(m * std::pow(10.0, e));
    // Signed zeros, the area shift itself, values finer than seven decimals, and large values.
    for (double v : {0.0, -0.0, 0.0000003, -0.0000003, 0.00000005, 1e-8, 1e7, 123456789.1234567})
        add(v);
    std::string got;
    std::string want;
    for (bool area : {false, true}) {
        // Consecutive values form one point, longitude first; the i + 1 bound drops an odd last
        // value.
        for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
            const PointList one{LatLon{values[i + 1], values[i]}};
            got = kmlVertices(one, area);
            // In the area pass the longitude is shifted before it is formatted.
            want = generalNumber(area ? values[i] + 0.0000003 : values[i]) + "," +
                   generalNumber(values[i + 1]) + ",0";
            // ASSERT stops at the first mismatch so one bad case cannot flood millions of
            // failures; hexfloat prints the exact bits of the inputs.
            ASSERT_EQ(got, want) << std::hexfloat << values[i] << " " << values[i + 1];
        }
    }
}

TEST(Kml, AreaRingIsClosedOnlyWhenOpen) {
    std::string error;
    // As the conversion writes it: the first corner once, the ring open.
    EXPECT_EQ(areaGeometry("LYGON]\r\nData0=(1,2),(3,4),(5,6)\r\n[END]\r\n\r\n[", error),
              polygon("2.0000003,1,0 4.0000003,3,0 6.0000003,5,0 2.0000003,1,0"));
    // Closed in the text: written exactly as before, the last group being the first corner.
    EXPECT_EQ(areaGeometry("LYGON]\r\nData0=(1,2),(3,4),(5,6),(1,2)\r\n[END]\r\n\r\n[", error),
              polygon("2.0000003,1,0 4.0000003,3,0 6.0000003,5,0 2.0000003,1,0"));
    EXPECT_EQ(error, "");
}

TEST(Kml, FeatureReadsOnlyItsOwnSection) {
    std::string error;
    const std::string piece = "LYLINE]\r\nType=0x5\r\nLabel=Road\r\nData0=(1,2),(3,4)\r\n"
                              "[END]\r\n\r\n[POI]\r\nType=0x2f00\r\nData0=(9,9)\r\n[END]\r\n\r\n[";
    // Only the first section is read: the (9,9) of the following POI section appears in neither
    // result.
    EXPECT_EQ(lineGeometry(piece, error), lineString("2,1,0 4,3,0"));
    // Two corners still make a closed ring of three vertices.
    EXPECT_EQ(areaGeometry(piece, error), polygon("2.0000003,1,0 4.0000003,3,0 2.0000003,1,0"));
}

TEST(Kml, LinesOnlyFileIsWrittenByteForByte) {
    TempDir dir;
    FakeHost host;
    const std::string text =
        mpHeader() + mpSection("POLYLINE", "5", "Road", {{"51.1", "-1.2"}, {"51.2", "-1.3"}}) +
        mpSection("POLYLINE", "5", "Road", {{"52", "-2"}});
    KmlResult r = writeKmlFile(text, dir / "fr0.kml", host);
    // lineMode is set because the input has line sections.
    EXPECT_TRUE(r.written);
    EXPECT_TRUE(r.lineMode);
    // Two pieces: 1.2 rounds to one feature.
    EXPECT_EQ(readBytes(dir / "fr0.kml"), std::string(kHeader) + "\r\n" +
                                              expectedLine("-1.2,51.1,0 -1.3,51.2,0") + "\r\n" +
                                              "</Folder>\r\n</kml>\r\n");
    // A clean run shows no message.
    EXPECT_TRUE(host.messages.empty());
}

TEST(Kml, AreaFileIsWrittenByteForByte) {
    TempDir dir;
    FakeHost host;
    // An older file is there first, to show the document replaces it.
    writeBytes(dir / "fr0.kml", "an older document that is replaced");
    const std::string text = mpHeader() + mpSection("POLYGON", "13", "Building",
                                                    {{"51.12345", "-1.23456"}, {"51.2", "-1.3"}});
    writeKmlFile(text, dir / "fr0.kml", host);
    EXPECT_EQ(readBytes(dir / "fr0.kml"),
              std::string(kHeader) + "\r\n" +
                  expectedArea("-1.2345597,51.12345,0 -1.2999997,51.2,0 -1.2345597,51.12345,0") +
                  "\r\n</Folder>\r\n</kml>\r\n");
}

TEST(Kml, BothKindsWriteOnlyLines) {
    TempDir dir;
    FakeHost host;
    std::string text = mpHeader();
    for (int i = 0; i < 5; ++i)
        text += mpSection("POLYGON", "13", "B", {{"1", "2"}, {"3", "4"}}) +
                mpSection("POLYLINE", "5", "Road", {{"5", "6"}}) + mpPoint("7", "8");
    KmlResult r = writeKmlFile(text, dir / "fr0.kml", host);
    // Any line sections put the writer in line mode, so the areas are dropped.
    EXPECT_TRUE(r.lineMode);
    // Only the five line sections are counted as pieces; six tenths of 5 gives the three
    // placemarks below.
    EXPECT_EQ(r.pieces, 5);
    const std::string kml = readBytes(dir / "fr0.kml");
    EXPECT_EQ(placemarks(kml), 3);
    EXPECT_EQ(kml.find("<Polygon>"), std::string::npos);
    // Nothing of the point and polygon sections leaks into the lines.
    EXPECT_NE(kml.find(expectedLine("6,5,0")), std::string::npos);
    EXPECT_EQ(kml.find("8,7,0"), std::string::npos);
}

TEST(Kml, NoLinesOrAreas) {
    TempDir dir;
    const std::string map = mpHeader() + mpPoint("1", "2");
    writeBytes(dir / "points.mp", map);
    // From text and from the file: the message, the old document kept, the busy pointer off.
    for (const bool fromFile : {false, true}) {
        FakeHost host;
        writeBytes(dir / "fr0.kml", "earlier");
        KmlResult r = fromFile ? writeKmlFileFromMap(dir / "points.mp", dir / "fr0.kml", host)
                               : writeKmlFile(map, dir / "fr0.kml", host);
        EXPECT_FALSE(r.written) << fromFile;
        EXPECT_EQ(host.messages,
                  std::vector<std::string>{"This file does not contain roads, rivers or areas."});
        EXPECT_EQ(readBytes(dir / "fr0.kml"), "earlier");
        EXPECT_FALSE(host.busy) << fromFile;
    }
}

TEST(Kml, StopLeavesAWellFormedDocument) {
    TempDir dir;
    FakeHost host;
    // Three yields per feature, four for the first (the bar yields too): yield 7 is the
    // second feature's last.
    host.stopAfterYields = 7;
    KmlResult r = writeKmlFile(sections("POLYLINE", 50), dir / "fr0.kml", host);
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.features, 2);
    const std::string kml = readBytes(dir / "fr0.kml");
    EXPECT_EQ(placemarks(kml), 2);
    // After a stop the document still ends with the placemark, folder and kml closers.
    EXPECT_TRUE(kml.ends_with("</Placemark>\r\n</Folder>\r\n</kml>\r\n"));
}

TEST(Kml, OnlyTheFirstErrorIsShown) {
    TempDir dir;
    FakeHost host;
    std::string text;
    for (int i = 0; i < 5; ++i)
        text += "[POLYLINE]\r\nType=0x5\r\nLabel=\r\nData0=(1,2),(3)\r\n[END]\r\n\r\n";
    KmlResult r = writeKmlFile(text, dir / "fr0.kml", host);
    EXPECT_TRUE(r.failed);
    // A failing feature does not stop the document from being written.
    EXPECT_TRUE(r.written);
    ASSERT_EQ(host.messages.size(), 1u);
    // Only the first failure, feature 1, is reported.
    EXPECT_NE(host.messages[0].find("feature 1"), std::string::npos) << host.messages[0];
    // The readable first group (1,2) is still written as a vertex.
    EXPECT_NE(readBytes(dir / "fr0.kml").find(expectedLine("2,1,0")), std::string::npos);
}

TEST(Kml, UnwritableDocumentIsReported) {
    FakeHost host;
    // The folder does not exist, so the file cannot be created.
    KmlResult r = writeKmlFile(sections("POLYLINE", 2), "/nonexistent-dir/fr0.kml", host);
    EXPECT_FALSE(r.written);
    ASSERT_EQ(host.messages.size(), 1u);
    // The message names the path that could not be written.
    EXPECT_NE(host.messages[0].find("/nonexistent-dir/fr0.kml"), std::string::npos);
    EXPECT_FALSE(host.busy);
}

TEST(RunKmlViewer, WritesRunBatAndOpensTheDocument) {
    TempDir dir;
    FakeHost host;
    FakeShell shell;
    // Six yields at half a second make up the three-second pause.
    host.secondsPerYield = 0.5;
    runKmlViewer(dir.path(), host, shell);
    // run.bat holds just the document path and a CRLF.
    EXPECT_EQ(readBytes(dir / "run.bat"), (dir / "fr0.kml").string() + "\r\n");
    EXPECT_EQ(shell.opened, std::vector<std::string>{(dir / "fr0.kml").string()});
    EXPECT_GE(host.yields, 6); // the three-second pause yields
    // A failed open gives exactly one message, and it names the document.
    shell.openFails = true;
    runKmlViewer(dir.path(), host, shell);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].find("fr0.kml"), std::string::npos);
}

// Output of a command, or nullopt when it cannot be run.
std::optional<std::string> commandOutput(const std::string& command, int& status) {
    // pclose as the deleter closes the stream on every return path.
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen(command.c_str(), "r"), pclose);
    if (!p)
        return std::nullopt;
    std::string out;
    std::array<char, 4096> buf;
    std::size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p.get())) > 0)
        out.append(buf.data(), n);
    // release() before the explicit pclose avoids closing twice and keeps the raw wait status,
    // which is 0 only when the command exits with 0.
    status = pclose(p.release());
    return out;
}

TEST(Kml, RealReadersAcceptTheDocument) {
    // Skipped rather than failed when either reader is missing.
    if (!fs::exists("/usr/bin/ogrinfo") || !fs::exists("/usr/bin/xmllint"))
        GTEST_SKIP() << "ogrinfo (gdal-bin) or xmllint (libxml2-utils) is missing";
    for (const char* tag : {"POLYLINE", "POLYGON"}) {
        TempDir dir;
        FakeHost host;
        // Ten sections give six features, which is the ogrinfo count checked below.
        writeKmlFile(sections(tag, 10), dir / "fr0.kml", host);
        int status = -1;
        auto lint =
            commandOutput("xmllint --noout '" + (dir / "fr0.kml").string() + "' 2>&1", status);
        ASSERT_TRUE(lint);
        EXPECT_EQ(status, 0) << *lint;
        auto info =
            commandOutput("ogrinfo -ro -al -so '" + (dir / "fr0.kml").string() + "' 2>&1", status);
        ASSERT_TRUE(info);
        EXPECT_EQ(status, 0) << *info;
        EXPECT_NE(info->find("Feature Count: 6"), std::string::npos) << *info;
    }
}

} // namespace
} // namespace gw
