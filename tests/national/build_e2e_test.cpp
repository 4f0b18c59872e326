// gridwell-cli build end to end with Debian's mkgmap, on two tiles (SU and TQ) of two products
// (OS OpenMap Local and OS Open Roads) with a road that OS gives in both tiles (it crosses
// their edge) and a TQ dense enough, under a lowered limit, to be cut into parts.

#include "common/tempdir.h"
#include "output/imgdir.h"
#include "output/imgdump.h"
#include "shape/clirun.h"
#include "shape/fixtures.h"
#include "shape/osfixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace gw {
namespace {

namespace fs = std::filesystem;
using test::Cell;
using test::ShpFile;

constexpr int kTqBuildings = 1200;
constexpr int kSuBuildings = 30;

// OS OpenMap Local's Road table: the roads of a square plus the edge road (same ID, same
// points in both squares, as OS gives it).
void writeRoads(const fs::path& dir, const std::string& sq, double e0) {
    ShpFile f = test::bngFile(3);
    f.box = {e0, 100000, e0 + 100000, 200000};
    std::vector<std::vector<Cell>> rows;
    for (int i = 0; i < 3; ++i) {
        f.addPoly({{{e0 + 1000 + 500 * i, 120000}, {e0 + 1400 + 500 * i, 121000}}});
        rows.push_back({sq + "-R" + std::to_string(i), sq + " Lane " + std::to_string(i), "",
                        "Local Road", "0", "F", "15760"});
    }
    f.addPoly({{{499700, 150000}, {500300, 150100}}});
    rows.push_back({"EDGE-1", "Edge Road", "", "Local Road", "0", "F", "15760"});
    test::writeTheme(dir, sq + "_Road", f, test::omlRoadFields(), rows);
}

void writeBuildings(const fs::path& dir, const std::string& sq, double e0, int count) {
    ShpFile f = test::bngFile(5);
    f.box = {e0, 100000, e0 + 100000, 200000};
    std::vector<std::vector<Cell>> rows;
    for (int i = 0; i < count; ++i) {
        // One building every 2 km over the square: 50 a row.
        f.addPoly({test::square(e0 + 1000 + (i % 50) * 1950.0, 101000 + (i / 50) * 1950.0, 15)});
        rows.push_back({sq + "-B" + std::to_string(i), "15014"});
    }
    test::writeTheme(dir, sq + "_Building", f, {{"ID", 38}, {"FEATCODE", 5}}, rows);
}

// OS Open Roads' RoadLink table for SU.
void writeRoadLinks(const fs::path& dir) {
    ShpFile f = test::bngFile(3);
    f.box = {400000, 100000, 500000, 200000};
    std::vector<std::vector<Cell>> rows;
    for (int i = 0; i < 2; ++i) {
        f.addPoly({{{430000.0 + 100 * i, 130000}, {430500.0 + 100 * i, 131000}}});
        rows.push_back({"false", "L" + std::to_string(i), "A Road", "A34", "Link Road", "", "", "",
                        "Single Carriageway", "500", "true", "false", "false", "N1", "N2", "", "",
                        "", "A Road"});
    }
    std::vector<std::pair<std::string, int>> fields;
    for (const char* name :
         {"fictitious", "identifier", "class", "roadNumber", "name1", "name1_lang", "name2",
          "name2_lang", "formOfWay", "length", "primary", "trunkRoad", "loop", "startNode",
          "endNode", "structure", "nameTOID", "numberTOID", "function"})
        fields.emplace_back(name, 40);
    test::writeTheme(dir, "SU_RoadLink", f, fields, rows);
}

void writeSources(const fs::path& src) {
    fs::create_directories(src / "oml");
    fs::create_directories(src / "roads");
    writeRoads(src / "oml", "SU", 400000);
    writeRoads(src / "oml", "TQ", 500000);
    writeBuildings(src / "oml", "SU", 400000, kSuBuildings);
    writeBuildings(src / "oml", "TQ", 500000, kTqBuildings);
    writeRoadLinks(src / "roads");
}

// The sections of a Polish file, each as its text.
std::vector<std::string> sections(const fs::path& mp) {
    std::ifstream in(mp, std::ios::binary);
    std::vector<std::string> out;
    std::string line, cur;
    bool inside = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line == "[POLYGON]" || line == "[POLYLINE]" || line == "[POI]") {
            inside = true;
            cur = line;
        } else if (inside && line == "[END]") {
            out.push_back(cur);
            inside = false;
        } else if (inside) {
            cur += "\n" + line;
        }
    }
    return out;
}

std::map<std::string, std::string> manifestTiles(const fs::path& dir) {
    std::istringstream in(test::readBytes(dir / "build-manifest.txt"));
    std::map<std::string, std::string> tiles;
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("tile ", 0) == 0)
            tiles[line.substr(5, 2)] = line;
    return tiles;
}

std::vector<std::string> files(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

const char* kArgs = " --jobs 2 --keep-mp --rgn-limit 8000 src";

class NationalBuild : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(std::system("command -v java >/dev/null 2>&1"), 0) << "java is not installed";
        ASSERT_TRUE(fs::exists("/usr/share/mkgmap/mkgmap.jar")) << "mkgmap is not installed";
        writeSources(dir / "src");
    }
    test::TempDir dir{"gw-national"};
};

TEST_F(NationalBuild, OneDeviceMapEveryFeatureOnceThenReused) {
    const auto first = test::cli(dir, std::string("build -o out") + kArgs);
    ASSERT_EQ(first.status, 0) << first.err;
    const fs::path out = dir / "out";
    EXPECT_EQ(first.out, (out / "gmapsupp.img").string() + "\n");

    // The maps: SU whole (part 0), TQ cut into parts (1..n).
    std::vector<std::string> su, tq;
    for (const auto& f : files(out))
        if (f.size() == 12 && f[0] == '6' && f.substr(8) == ".img")
            (f.rfind("6325070", 0) == 0 ? su : tq).push_back(f.substr(0, 8));
    ASSERT_EQ(su, std::vector<std::string>{"63250704"}); // SU is square 11: 11 * 64
    ASSERT_GE(tq.size(), 2u) << first.err;
    for (const auto& n : tq)
        EXPECT_TRUE(n > "63250768" && n < "63250832") << n; // TQ, square 12, parts 1..63

    // The device map lists every map, the TYP and the search index (MDR).
    std::set<std::string> listed;
    for (const auto& s : readImgDirectory(out / "gmapsupp.img"))
        listed.insert(s.name + "." + s.extension);
    for (const auto& n : su.size() ? std::vector<std::string>{su[0]} : su)
        EXPECT_TRUE(listed.count(n + ".RGN") && listed.count(n + ".TRE")) << n;
    for (const auto& n : tq)
        EXPECT_TRUE(listed.count(n + ".RGN") && listed.count(n + ".TRE")) << n;
    EXPECT_TRUE(std::any_of(listed.begin(), listed.end(),
                            [](const auto& s) { return s.find(".TYP") != std::string::npos; }));
    EXPECT_TRUE(std::any_of(listed.begin(), listed.end(),
                            [](const auto& s) { return s.find(".MDR") != std::string::npos; }));
    EXPECT_TRUE(fs::exists(out / "gridwell.tdb"));
    EXPECT_TRUE(fs::exists(out / "gridwell.img"));

    // Every feature once: the edge road in one map only, every TQ building in exactly one part.
    int edge = 0, suBuildings = 0, links = 0;
    std::map<std::string, int> tqBuildings;
    for (const auto& n : su)
        for (const auto& s : sections(out / (n + ".mp"))) {
            edge += s.find("Edge Road") != std::string::npos;
            suBuildings += s.find("Type=0x13") != std::string::npos;
            links += s.find("Link Road") != std::string::npos;
        }
    for (const auto& n : tq) {
        int here = 0;
        for (const auto& s : sections(out / (n + ".mp"))) {
            edge += s.find("Edge Road") != std::string::npos;
            if (s.find("Type=0x13") != std::string::npos) {
                ++tqBuildings[s.substr(s.find("Data0="))];
                ++here;
            }
        }
        EXPECT_GT(here, 0) << n << " holds no building";
    }
    EXPECT_EQ(edge, 1);
    EXPECT_EQ(suBuildings, kSuBuildings);
    EXPECT_EQ(links, 2); // the second product
    EXPECT_EQ(tqBuildings.size(), static_cast<std::size_t>(kTqBuildings));
    for (const auto& [data, times] : tqBuildings)
        EXPECT_EQ(times, 1) << data;
    EXPECT_NE(first.err.find("built: 2 tiles (0 reused)"), std::string::npos) << first.err;

    // The same read back from the device map with mkgmap's own reader classes: at the most
    // detailed level, the edge road once, every building once.
    const test::ImgDumpResult dump = test::dumpImg(out / "gmapsupp.img");
    ASSERT_TRUE(dump.ok) << dump.text;
    int edgeRead = 0, suRead = 0, tqRead = 0;
    std::set<std::string> mapsRead;
    for (const auto& o : dump.objects) {
        mapsRead.insert(o.map);
        if (o.level != 0)
            continue;
        // (in capitals unless mkgmap is told --lower-case)
        edgeRead += o.kind == "line" && (o.label == "Edge Road" || o.label == "EDGE ROAD");
        if (o.kind == "polygon" && o.type == 0x13)
            ++(o.map == su[0] ? suRead : tqRead);
    }
    EXPECT_EQ(edgeRead, 1) << dump.text.substr(0, 4000);
    EXPECT_EQ(suRead, kSuBuildings);
    EXPECT_EQ(tqRead, kTqBuildings);
    for (const auto& n : tq)
        EXPECT_TRUE(mapsRead.count(n)) << n;

    // Nothing of the build's scratch is left.
    for (const auto& f : files(out))
        EXPECT_TRUE(f.rfind(".gw-", 0) != 0 && f.rfind(".build-work", 0) != 0) << f;

    // A second run reuses every tile and the device map.
    const auto stamp = fs::last_write_time(out / (tq[0] + ".img"));
    const auto second = test::cli(dir, std::string("build -o out") + kArgs);
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_NE(second.err.find("SU: 1 map, "), std::string::npos) << second.err;
    EXPECT_NE(second.err.find("(reused)"), std::string::npos) << second.err;
    EXPECT_NE(second.err.find("built: 2 tiles (2 reused)"), std::string::npos) << second.err;
    EXPECT_NE(second.err.find("The device map is up to date"), std::string::npos) << second.err;
    EXPECT_EQ(fs::last_write_time(out / (tq[0] + ".img")), stamp);

    // A changed source file rebuilds its tile only.
    writeBuildings(dir / "src" / "oml", "SU", 400000, kSuBuildings + 1);
    const auto third = test::cli(dir, std::string("build -o out") + kArgs);
    ASSERT_EQ(third.status, 0) << third.err;
    EXPECT_NE(third.err.find("built: 2 tiles (1 reused)"), std::string::npos) << third.err;
    EXPECT_NE(third.err.find("TQ: " + std::to_string(tq.size()) + " maps"), std::string::npos);
    EXPECT_NE(third.err.find("Compiling the device map"), std::string::npos) << third.err;

    // A higher limit cuts TQ into fewer parts: the parts it no longer has are gone.
    const auto fourth = test::cli(dir, "build -o out --keep-mp --rgn-limit 16000 src");
    ASSERT_EQ(fourth.status, 0) << fourth.err;
    std::vector<std::string> now;
    for (const auto& f : files(out))
        if (f[0] == '6' && f.rfind("6325070", 0) != 0 && f.substr(8) == ".img")
            now.push_back(f.substr(0, 8));
    EXPECT_LT(now.size(), tq.size());
    const std::string line = manifestTiles(out)["TQ"];
    std::string named;
    for (const auto& n : now)
        named += (named.empty() ? "" : ",") + n;
    EXPECT_EQ(line.substr(line.find("maps=") + 5), named);
}

TEST_F(NationalBuild, KilledAfterTheFirstTileFinishesOnTheNextRun) {
    const auto whole = test::cli(dir, std::string("build -o whole") + kArgs);
    ASSERT_EQ(whole.status, 0) << whole.err;
    ::setenv("GRIDWELL_BUILD_KILL_AFTER", "1", 1);
    const auto killed = test::cli(dir, std::string("build -o out") + kArgs);
    ::unsetenv("GRIDWELL_BUILD_KILL_AFTER");
    EXPECT_EQ(killed.status, 128 + 9) << killed.err;
    // Killed (SIGKILL, as kill -9) right after its first tile: one tile in the manifest, no
    // device map, whole files only.
    const auto after = manifestTiles(dir / "out");
    ASSERT_EQ(after.size(), 1u) << killed.err;
    EXPECT_FALSE(fs::exists(dir / "out" / "gmapsupp.img"));
    const auto resumed = test::cli(dir, std::string("build -o out") + kArgs);
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_NE(resumed.err.find("built: 2 tiles (1 reused)"), std::string::npos) << resumed.err;
    EXPECT_EQ(manifestTiles(dir / "out"), manifestTiles(dir / "whole"));
    auto maps = [](const fs::path& d) {
        std::vector<std::string> out;
        for (const auto& f : files(d))
            if (f[0] == '6' && (f.substr(8) == ".img" || f.substr(8) == ".mp"))
                out.push_back(f);
        return out;
    };
    ASSERT_EQ(maps(dir / "out"), maps(dir / "whole"));
    for (const auto& f : maps(dir / "out")) {
        if (f.substr(8) == ".mp") {
            EXPECT_EQ(test::readBytes(dir / "out" / f), test::readBytes(dir / "whole" / f)) << f;
        }
    }
    EXPECT_TRUE(fs::exists(dir / "out" / "gmapsupp.img"));
    for (const auto& f : files(dir / "out"))
        EXPECT_TRUE(f.rfind(".gw-", 0) != 0 && f.rfind(".build-work", 0) != 0) << f;
}

TEST(NationalBuildEdge, ATileOfOnlyItsNeighboursFeaturesHasNoMap) {
    // TQ holds only the edge road, which SU keeps: TQ has no map (mkgmap refuses an empty
    // one), and a second run reuses everything, the device map too, whichever tile finished
    // first the time before.
    test::TempDir dir("gw-national-edge");
    fs::create_directories(dir / "src");
    for (const auto& [sq, e0] : {std::pair{std::string("SU"), 400000.0}, {"TQ", 500000.0}}) {
        ShpFile f = test::bngFile(3);
        f.box = {e0, 100000, e0 + 100000, 200000};
        f.addPoly({{{499700, 150000}, {500300, 150100}}});
        test::writeTheme(dir / "src", sq + "_Road", f, test::omlRoadFields(),
                         {{"EDGE-1", "Edge Road", "", "Local Road", "0", "F", "15760"}});
    }
    const auto first = test::cli(dir, "build -o out src");
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.err.find("TQ: 0 maps, 0 features"), std::string::npos) << first.err;
    EXPECT_NE(first.err.find("built: 2 tiles (0 reused), 1 map, 1 feature,"), std::string::npos)
        << first.err;
    const auto second = test::cli(dir, "build -o out src");
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_NE(second.err.find("built: 2 tiles (2 reused)"), std::string::npos) << second.err;
    EXPECT_NE(second.err.find("The device map is up to date"), std::string::npos) << second.err;
}

TEST_F(NationalBuild, WrongUseAndUnsafeDownloadsRefused) {
    struct Case {
        std::string args, message;
        int status;
    };
    const Case cases[] = {
        {"build src", "no output folder", 2},
        {"build -o out", "no source", 2},
        {"build -o out --datum wgs src", "--datum takes exact or correction", 2},
        {"build -o out --jobs 0 src", "--jobs needs a whole number", 2},
        {"build -o out --rgn-limit 99999999 src", "--rgn-limit needs", 2},
        {"build -o out nothing-here", "is neither a folder nor a shapefile", 1},
        {"build -o out empty", "no shapefile (.shp) found", 1},
        {"build -o out up.zip", "holds an entry outside its folder", 1},
        {"build -o out link.zip", "holds a link", 1},
    };
    fs::create_directories(dir / "empty");
    // Archives made with Python's zipfile: an entry climbing out, and a link.
    const std::string py =
        "cd '" + dir.path().string() +
        "' && python3 -c \"import zipfile\n"
        "z = zipfile.ZipFile('up.zip', 'w'); z.writestr('../SU_Building.shp', 'x'); z.close()\n"
        "z = zipfile.ZipFile('link.zip', 'w'); i = zipfile.ZipInfo('SU_Road.shp')\n"
        "i.create_system = 3; i.external_attr = 0o120777 << 16\n"
        "z.writestr(i, '/etc/passwd'); z.close()\"";
    ASSERT_EQ(std::system(py.c_str()), 0);
    for (const auto& c : cases) {
        const auto r = test::cli(dir, c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
    }
    EXPECT_FALSE(fs::exists(dir / "SU_Building.shp"));
    for (const auto& f : files(dir / "out"))
        EXPECT_NE(f.rfind(".build-work", 0), 0u) << f;
}

} // namespace
} // namespace gw
