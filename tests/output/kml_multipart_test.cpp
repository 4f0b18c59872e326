// The KML of multi-part records read back as a viewer would: with an XML parser (libxml2) and
// with GDAL's ogrinfo, which must find the vertices of the source and the right rings.

#include "common/fakehost.h"
#include "common/tempdir.h"
#include "output/kml.h"
#include "shape/convshp.h"
#include "shape/multipart.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace gw {
namespace {

namespace fs = std::filesystem;
using test::FakeHost;
using test::MultiPartRecord;
using test::TempDir;

using Ring = std::vector<XY>;

// The records as one section each, every part its own Data0 line: how a Polish file from
// another program (or an older conversion) holds an area of several outer rings, which the
// conversion now writes as one section per outer ring.
std::string oneSectionPerRecord(const std::vector<MultiPartRecord>& records) {
    std::string text = "[IMG ID]\r\nid=1\r\n[END-IMG ID]\r\n\r\n";
    for (const auto& r : records) {
        text += std::string("[POLYGON]\r\nType=0x19\r\nLabel=") + r.label + "\r\n";
        for (const auto& part : r.parts) {
            text += "Data0=";
            for (std::size_t j = 1; j < part.size(); ++j) {
                char buf[64];
                std::snprintf(buf, sizeof buf, "(%.5f,%.5f),", part[j].y, part[j].x);
                text += buf;
            }
            text.back() = '\r';
            text += '\n';
        }
        text += "[END]\r\n\r\n";
    }
    return text;
}

// The multi-part records written as KML; the KML's path. Lines are converted from a
// shapefile; areas are given as one section per record (oneSectionPerRecord).
fs::path writeKml(const TempDir& dir, const std::vector<MultiPartRecord>& records, int type) {
    FakeHost host;
    std::string polish;
    if (type == 5) {
        polish = oneSectionPerRecord(records);
    } else {
        test::writeMultiPart(dir / "src.shp", records, type);
        NullCanvas canvas;
        ShapeState shape;
        AppState state;
        state.currentFile = (dir / "src.shp").string();
        EXPECT_TRUE(shapefileToPolish(state, shape, host, canvas, Correction{}, dir.path()));
        polish = test::readBytes(dir / "src.mp");
    }
    const fs::path kml = dir / "fr0.kml";
    const KmlResult r = writeKmlFile(polish, kml, host);
    EXPECT_TRUE(r.written);
    EXPECT_TRUE(host.messages.empty());
    return kml;
}

// What a placemark holds, as read by the XML parser.
struct Feature {
    int polygons = 0;
    int inner = 0;
    int lineStrings = 0;
    std::vector<Ring> rings; // every coordinate list, in document order
};

Ring parseCoordinates(const std::string& text) {
    Ring r;
    std::istringstream in(text);
    std::string tuple;
    while (in >> tuple) {
        double x = 0, y = 0, z = 0;
        EXPECT_EQ(std::sscanf(tuple.c_str(), "%lf,%lf,%lf", &x, &y, &z), 3) << tuple;
        r.push_back({x, y});
    }
    return r;
}

void walk(xmlNode* node, Feature& f) {
    for (xmlNode* n = node; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        const std::string name = reinterpret_cast<const char*>(n->name);
        if (name == "Polygon")
            ++f.polygons;
        else if (name == "innerBoundaryIs")
            ++f.inner;
        else if (name == "LineString")
            ++f.lineStrings;
        if (name == "coordinates") {
            xmlChar* t = xmlNodeGetContent(n);
            f.rings.push_back(parseCoordinates(reinterpret_cast<const char*>(t)));
            xmlFree(t);
        }
        walk(n->children, f);
    }
}

std::vector<Feature> placemarks(const fs::path& kml) {
    std::vector<Feature> out;
    std::unique_ptr<xmlDoc, void (*)(xmlDoc*)> doc(
        xmlReadFile(kml.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR), xmlFreeDoc);
    if (!doc) {
        ADD_FAILURE() << kml << " is not well-formed XML";
        return out;
    }
    std::vector<xmlNode*> stack{xmlDocGetRootElement(doc.get())};
    while (!stack.empty()) {
        xmlNode* n = stack.back();
        stack.pop_back();
        for (; n; n = n->next) {
            if (n->type != XML_ELEMENT_NODE)
                continue;
            if (std::string(reinterpret_cast<const char*>(n->name)) == "Placemark") {
                Feature f;
                walk(n->children, f);
                out.push_back(f);
            } else if (n->children) {
                stack.push_back(n->children);
            }
        }
    }
    return out;
}

// The vertices a part should have in the KML: a polygon part without its first point and closed
// again with the next, a line part whole.
Ring expectedRing(const Ring& part, bool area) {
    if (!area)
        return part;
    Ring r(part.begin() + 1, part.end());
    r.push_back(r.front());
    return r;
}

void expectSameRing(const Ring& got, const Ring& want, bool area, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        // Areas are written 0.0000003 degrees further east.
        EXPECT_NEAR(got[i].x, want[i].x + (area ? 0.0000003 : 0), 1e-9) << what << " vertex " << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-9) << what << " vertex " << i;
    }
}

TEST(KmlMultiPart, XmlParserFindsEveryRingHoleAndPart) {
    for (const bool area : {true, false}) {
        TempDir dir;
        const auto records = area ? test::multiPartAreas() : test::multiPartLines();
        const auto found = placemarks(writeKml(dir, records, area ? 5 : 3));
        ASSERT_EQ(found.size(), area ? 3u : 1u); // the 60 % rule
        for (std::size_t k = 0; k < found.size(); ++k) {
            const MultiPartRecord& r = records[k];
            const Feature& f = found[k];
            EXPECT_EQ(area ? f.polygons : f.lineStrings, r.outers) << r.label;
            EXPECT_EQ(f.inner, r.holes) << r.label;
            ASSERT_EQ(f.rings.size(), r.parts.size()) << r.label;
            for (std::size_t p = 0; p < r.parts.size(); ++p)
                expectSameRing(f.rings[p], expectedRing(r.parts[p], area), area,
                               std::string(r.label) + " part " + std::to_string(p));
        }
    }
}

TEST(KmlMultiPart, AConvertedIslandInALakeIsAPlacemarkOfItsOwn) {
    // The park (a ring, a lake in it, an island in the lake) and two plain rings: four
    // sections, of which the 60 % rule keeps the park's two.
    TempDir dir;
    const auto all = test::multiPartAreas();
    test::writeMultiPart(dir / "src.shp", {all[2], all[3], all[4]}, 5);
    FakeHost host;
    NullCanvas canvas;
    ShapeState shape;
    AppState state;
    state.currentFile = (dir / "src.shp").string();
    ASSERT_TRUE(shapefileToPolish(state, shape, host, canvas, Correction{}, dir.path()));
    const fs::path kml = dir / "fr0.kml";
    ASSERT_TRUE(writeKmlFile(test::readBytes(dir / "src.mp"), kml, host).written);
    const auto found = placemarks(kml);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].polygons, 1);
    EXPECT_EQ(found[0].inner, 1);
    ASSERT_EQ(found[0].rings.size(), 2u);
    expectSameRing(found[0].rings[0], expectedRing(all[2].parts[0], true), true, "park");
    expectSameRing(found[0].rings[1], expectedRing(all[2].parts[1], true), true, "lake");
    EXPECT_EQ(found[1].polygons, 1);
    EXPECT_EQ(found[1].inner, 0);
    ASSERT_EQ(found[1].rings.size(), 1u);
    expectSameRing(found[1].rings[0], expectedRing(all[2].parts[2], true), true, "island");
}

// Runs a command, its standard output and exit status.
std::string run(const std::string& cmd, int& status) {
    std::string out;
    std::FILE* p = popen(cmd.c_str(), "r");
    if (!p) {
        status = -1;
        return out;
    }
    char buf[4096];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    status = pclose(p);
    return out;
}

// The geometries ogrinfo prints (WKT), one per feature.
std::vector<std::string> ogrGeometries(const fs::path& kml) {
    int status = -1;
    const std::string out = run("ogrinfo -ro -al -q '" + kml.string() + "' 2>&1", status);
    EXPECT_EQ(status, 0) << "ogrinfo (gdal-bin, see scripts/install-deps.sh) failed:\n" << out;
    std::vector<std::string> wkt;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        const auto p = line.find_first_not_of(' ');
        if (p != std::string::npos &&
            (line.compare(p, 7, "POLYGON") == 0 || line.compare(p, 12, "MULTIPOLYGON") == 0 ||
             line.compare(p, 10, "LINESTRING") == 0 || line.compare(p, 15, "MULTILINESTRING") == 0))
            wkt.push_back(line.substr(p));
    }
    return wkt;
}

// The coordinate lists of a WKT geometry: every "(" that opens a list of numbers.
std::vector<Ring> wktRings(const std::string& wkt) {
    std::vector<Ring> rings;
    for (std::size_t open = wkt.find('('); open != std::string::npos;
         open = wkt.find('(', open + 1)) {
        if (wkt[open + 1] == '(')
            continue;
        const std::size_t close = wkt.find(')', open);
        std::istringstream in(wkt.substr(open + 1, close - open - 1));
        Ring r;
        std::string tuple;
        while (std::getline(in, tuple, ',')) {
            std::istringstream t(tuple);
            XY xy;
            t >> xy.x >> xy.y;
            r.push_back(xy);
        }
        rings.push_back(r);
    }
    return rings;
}

TEST(KmlMultiPart, GdalReadsTheSameVerticesAndRings) {
    for (const bool area : {true, false}) {
        TempDir dir;
        const auto records = area ? test::multiPartAreas() : test::multiPartLines();
        const auto wkt = ogrGeometries(writeKml(dir, records, area ? 5 : 3));
        ASSERT_EQ(wkt.size(), area ? 3u : 1u);
        for (std::size_t k = 0; k < wkt.size(); ++k) {
            const MultiPartRecord& r = records[k];
            const bool multi = wkt[k].starts_with("MULTI");
            EXPECT_EQ(multi, r.outers > 1) << wkt[k];
            const auto rings = wktRings(wkt[k]);
            ASSERT_EQ(rings.size(), r.parts.size()) << wkt[k];
            for (std::size_t p = 0; p < rings.size(); ++p)
                expectSameRing(rings[p], expectedRing(r.parts[p], area), area,
                               std::string(r.label) + " part " + std::to_string(p));
        }
    }
}

TEST(KmlMultiPart, CoordinateTextCannotInjectMarkup) {
    // A Polish file from elsewhere, its coordinate groups holding markup: nothing of it reaches
    // the document; the groups are reported and left out.
    for (const char* tag : {"POLYLINE", "POLYGON"}) {
        TempDir dir;
        FakeHost host;
        const std::string data = "Data0=(51.1,-1.2),(51.2,-1.3</coordinates><NetworkLink><Link>"
                                 "<href>http://example.invalid/x.kml</href></Link></NetworkLink>"
                                 "<coordinates>),(51.3,-1.4)";
        const std::string section =
            std::string("[") + tag + "]\r\nType=0x5\r\nLabel=<b>&\r\n" + data + "\r\n[END]\r\n\r\n";
        const KmlResult r = writeKmlFile(section + section, dir / "fr0.kml", host);
        EXPECT_TRUE(r.written);
        EXPECT_TRUE(r.failed);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_NE(host.messages[0].find("left out"), std::string::npos) << host.messages[0];
        const std::string kml = test::readBytes(dir / "fr0.kml");
        EXPECT_EQ(kml.find("NetworkLink"), std::string::npos);
        EXPECT_EQ(kml.find("example.invalid"), std::string::npos);
        EXPECT_EQ(kml.find("<b>"), std::string::npos);
        const auto found = placemarks(dir / "fr0.kml");
        ASSERT_EQ(found.size(), 1u);
        ASSERT_EQ(found[0].rings.size(), 1u);
        EXPECT_EQ(found[0].rings[0].size(), std::string(tag) == "POLYGON" ? 3u : 2u);
    }
}

} // namespace
} // namespace gw
