// The members of a merge gathered as they are converted (MergeGatherer): the merged map is
// byte for byte the one written from the members' map files through their index
// (indexSections, writeMerged), whatever the runs, the read buffers and the members left out;
// and the sections a conversion hands over whole (MapTextSink::sections) are what the cutter
// reads from their text, sizes bit for bit.

#include "common/fakehost.h"
#include "common/tempdir.h"
#include "grid/datum.h"
#include "shape/convshp.h"
#include "shape/fixtures.h"
#include "shape/mergecut.h"
#include "shape/mergemp.h"
#include "shape/mergeruns.h"
#include "shape/multipart.h"
#include "shape/osfixtures.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace gw {
namespace {

// A member: the texts the conversion hands over (each followed by CR LF in its map file), and
// whether its conversion ended well.
struct Member {
    std::vector<std::string> texts;
    bool keep = true;
};

// Members of random sections: areas (squares, many of one size), lines, points, old-style
// sections, lines ended by LF alone where bareLf, texts cut at random line ends.
std::vector<Member> randomMembers(unsigned seed, int count, int sections, bool bareLf) {
    std::mt19937 rng(seed);
    const auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    std::vector<Member> members;
    for (int m = 0; m < count; ++m) {
        std::vector<std::pair<std::string, bool>> lines; // text, ended by CR LF
        const auto add = [&](std::string line) {
            lines.emplace_back(std::move(line), !(bareLf && pick(4) == 0));
        };
        if (pick(3) == 0)
            add(kWgs84MapComment);
        add("[IMG ID]");
        add("Name=m" + std::to_string(m));
        add("[END-IMG ID]");
        add("");
        for (int s = 0; s < sections; ++s) {
            const int kind = pick(6);
            // Sides in the conversion's five decimals (read the short way) and in other forms.
            std::string side = std::to_string(pick(5)) + "." + std::to_string(pick(100));
            if (pick(2) == 0) {
                const std::string five = std::to_string(100000 + pick(100000)).substr(1);
                side = (pick(2) ? "-" : "") + std::to_string(pick(200)) + "." + five;
            }
            add(kind == 5   ? "[RGN80]"
                : kind < 3  ? "[POLYGON]"
                : kind == 3 ? "[POLYLINE]"
                            : "[POI]");
            add("Label=m" + std::to_string(m) + "s" + std::to_string(s) +
                std::string(static_cast<std::size_t>(pick(3) == 0 ? pick(300) : 0), 'x'));
            add("Data0=(0,0),(0," + side + "),(" + side + "," + side + "),(" + side + ",0)");
            if (pick(4) == 0)
                add("Data1=(1,1),(1,2),(2,2)");
            add("[END]");
        }
        Member member;
        std::string text;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            text += lines[i].first;
            // A text ends where a line ends with CR LF (the hand-over adds it), at random.
            if (lines[i].second && (i + 1 == lines.size() || pick(3) == 0)) {
                member.texts.push_back(text);
                text.clear();
            } else {
                text += lines[i].second ? "\r\n" : "\n";
            }
        }
        if (!text.empty())
            member.texts.push_back(text + "[END]"); // a last line ended by LF alone
        members.push_back(std::move(member));
    }
    return members;
}

std::string throughFiles(const std::vector<Member>& members, const std::filesystem::path& dir) {
    SectionIndex index;
    for (std::size_t m = 0; m < members.size(); ++m) {
        if (!members[m].keep)
            continue;
        std::string bytes;
        for (const std::string& t : members[m].texts)
            bytes += t + "\r\n";
        const auto path = dir / ("m" + std::to_string(m) + ".mp");
        test::writeBytes(path, bytes);
        indexSections(path, index);
    }
    std::ostringstream out;
    writeMerged(index, [&out](std::string_view piece) { out << piece; });
    return out.str();
}

// The sections of a text (each line followed by CR LF) cut after the lines before it.
std::vector<SectionCutter::Section> cut(SectionCutter& cutter, std::string_view text) {
    std::vector<SectionCutter::Section> done;
    for (std::size_t p = 0; p <= text.size();) {
        const std::size_t nl = std::min(text.find("\r\n", p), text.size());
        SectionCutter::Section s;
        if (cutter.line(text.substr(p, nl - p), p, s))
            done.push_back(s);
        p = nl + 2;
    }
    return done;
}

// wholeSections: a text that is whole sections of one group, its lines ended by CR LF, and at
// most one area, is handed over as the conversion hands it (sections(), with the cutter's size).
std::string gathered(const std::vector<Member>& members, const std::filesystem::path& dir,
                     std::size_t runBytes, std::size_t readBytes, bool wholeSections = false) {
    MergeGatherer gatherer(dir, runBytes, readBytes);
    for (const Member& m : members) {
        gatherer.beginMember();
        SectionCutter cutter;
        for (const std::string& t : m.texts) {
            const bool between = cutter.between();
            const auto done = cut(cutter, t);
            bool crLf = true;
            for (std::size_t i = t.find('\n'); i != std::string::npos; i = t.find('\n', i + 1))
                crLf = crLf && i > 0 && t[i - 1] == '\r';
            bool whole = wholeSections && between && cutter.between() && !done.empty() && crLf &&
                         t.front() == '[' && done.back().end == t.size();
            for (const auto& s : done)
                whole = whole && s.group == done.front().group;
            if (whole && (done.front().group != SectionCutter::kArea || done.size() == 1))
                gatherer.sections(t, done.front().group, done.front().size);
            else
                gatherer.line(t);
        }
        gatherer.endMember(m.keep);
    }
    std::ostringstream out;
    gatherer.writeMerged([&out](std::string_view piece) { out << piece; });
    return out.str();
}

TEST(MergeGatherer, TheSameMapAsFromTheMembersFilesWhateverTheRuns) {
    struct Case {
        const char* what;
        unsigned seed;
        int members;
        int sections;
        bool bareLf;
        std::vector<bool> keep; // by member; empty: every one kept
    };
    const std::vector<Case> cases = {
        {"one member", 1, 1, 40, false, {}},
        {"three members", 2, 3, 60, false, {}},
        {"lines ended by LF alone", 3, 3, 60, true, {}},
        {"the middle member left out", 4, 3, 80, false, {true, false, true}},
        {"the first and the last left out", 5, 4, 50, true, {false, true, true, false}},
        {"every member left out", 6, 2, 20, false, {false, false}},
    };
    // runBytes and readBytes: one run in memory; runs of a few areas read a few bytes at a
    // time (texts longer than the buffer read in pieces); every area a run of its own.
    const std::vector<std::pair<std::size_t, std::size_t>> sizes = {
        {MergeGatherer::kRunBytes, MergeGatherer::kReadBytes}, {400, 64}, {1, 16}, {900, 1 << 20}};
    test::TempDir dir("gw-mergegatherer");
    test::TempDir files("gw-mergegatherer-files");
    for (const Case& c : cases) {
        auto members = randomMembers(c.seed, c.members, c.sections, c.bareLf);
        for (std::size_t m = 0; m < c.keep.size(); ++m)
            members[m].keep = c.keep[m];
        const std::string want = throughFiles(members, files.path());
        for (const auto& [runBytes, readBytes] : sizes)
            for (const bool whole : {false, true})
                EXPECT_EQ(gathered(members, dir.path(), runBytes, readBytes, whole), want)
                    << c.what << ", runs of " << runBytes << " bytes, reads of " << readBytes
                    << (whole ? ", sections handed over whole" : "");
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "the scratch files are unnamed";
}

// Lines and points beyond what the spools keep in memory, some of them of a member left out
// after they went to the scratch file.
TEST(MergeGatherer, SpooledLinesOfAMemberLeftOutAreDropped) {
    test::TempDir dir("gw-mergespool");
    std::vector<Member> members(3);
    for (std::size_t m = 0; m < members.size(); ++m) {
        members[m].texts.push_back("[IMG ID]\r\n[END-IMG ID]");
        for (int s = 0; s < 20000; ++s)
            members[m].texts.push_back("[POLYLINE]\r\nLabel=m" + std::to_string(m) + "s" +
                                       std::to_string(s) + "\r\nData0=(0,0),(1,1)\r\n[END]\r\n" +
                                       "[POI]\r\nData0=(0.5,0.5)\r\n[END]");
    }
    members[1].keep = false;
    test::TempDir files("gw-mergespool-files");
    const std::string want = throughFiles(members, files.path());
    EXPECT_GT(want.size(), std::size_t{2} << 20);
    EXPECT_EQ(gathered(members, dir.path(), 1 << 10, 1 << 10), want);
}

// Takes a conversion's text as a merge does, and checks every record handed over whole
// against what the cutter reads from its text.
class CheckingSink : public MapTextSink {
public:
    void line(std::string_view text) override {
        all += std::string(text) + "\r\n";
        cut(cutter_, text);
    }
    void sections(std::string_view text, int group, double size) override {
        all += std::string(text) + "\r\n";
        ++counts[group];
        ASSERT_TRUE(cutter_.between()) << text;
        const auto done = cut(cutter_, text);
        ASSERT_FALSE(done.empty()) << text;
        EXPECT_TRUE(cutter_.between()) << "whole sections: " << text;
        EXPECT_EQ(done.back().end, text.size()) << text;
        for (const auto& s : done)
            EXPECT_EQ(s.group, group) << text;
        if (group == SectionCutter::kArea) {
            ASSERT_EQ(done.size(), 1u) << text;
            EXPECT_EQ(std::bit_cast<std::uint64_t>(size),
                      std::bit_cast<std::uint64_t>(done[0].size))
                << std::hexfloat << size << " against " << done[0].size << " for " << text;
        }
    }
    std::string all;
    int counts[3] = {0, 0, 0};

private:
    SectionCutter cutter_;
};

// Polygons of one ring (in degrees: corners on the five decimals' half-way points, on the
// meridian, random; in National Grid metres with the presets), of several rings, lines and
// points, with and without the correction boxes: the text is the map file's, byte for byte;
// one-ring areas come whole with the size the cutter reads, the rest as lines.
TEST(MergeGatherer, ConversionHandsOverSectionsWithTheCuttersSizes) {
    test::TempDir dir("gw-handover");
    std::mt19937 rng(99);
    std::uniform_real_distribution<double> d(0, 0.01);
    test::ShpFile rings;
    rings.box = {-1.5, 51.0, 0.5, 51.5};
    rings.addPoly({test::box(0.0, 51.0, 0.000015, 51.000025)});             // on the meridian
    rings.addPoly({test::box(-1.000005, 51.000015, -0.999985, 51.000035)}); // half-way points
    rings.addPoly({{{-1.2, 51.2}, {-1.2, 51.2}}});                          // no pairs
    for (int i = 0; i < 300; ++i) {
        const double x = -1.5 + d(rng) * 100, y = 51.0 + d(rng) * 40;
        rings.addPoly({{{x, y}, {x + d(rng), y + d(rng)}, {x + d(rng), y - d(rng)}, {x, y}}});
    }
    test::writeBytes(dir / "rings.shp", rings.bytes());
    test::writeClassTable(dir / "rings.dbf", std::vector<std::string>(303, "Building"));
    test::writeMultiPart(dir / "multi.shp", test::multiPartAreas(), 5);
    test::writeMultiPart(dir / "roads.shp", test::multiPartLines(), 3);
    test::ShpFile points;
    points.type = 1;
    points.addPoint(-1.25, 51.25);
    points.addPoint(0, 51.5);
    test::writeBytes(dir / "points.shp", points.bytes());
    test::writeOmlAreasAndPlaces(dir.path());
    const auto presets = std::make_shared<const PresetSet>(loadPresets(GW_PRESET_DIR));

    struct Case {
        const char* file;
        bool presets;
        int areas, lines, points; // handed over whole
    };
    const std::vector<Case> cases = {
        {"rings.shp", false, 301, 0, 0}, // the first two as lines: 0 and ties take the exact way
                                         // {"multi.shp", false, 2, 0, 0},
        {"roads.shp", false, 0, 2, 0},
        {"points.shp", false, 0, 0, 2},
        {"SU_Building.shp", true, 2, 0, 0},
        {"SU_Woodland.shp", true, 1, 0, 0},
        {"SU_NamedPlace.shp", true, 0, 0, 3},
    };
    for (const Case& c : cases) {
        for (const Correction& corr : {Correction{"0", "0"}, Correction{"0.0002", "-0.0014"}}) {
            const auto convert = [&](MapTextSink* sink) {
                test::FakeHost host;
                NullCanvas canvas;
                ShapeState shape;
                if (c.presets)
                    shape.presets = presets;
                shape.textSink = sink;
                AppState state;
                state.currentFile = (dir / c.file).string();
                EXPECT_TRUE(shapefileToPolish(state, shape, host, canvas, corr, dir / "out"))
                    << c.file;
                return state.currentFile;
            };
            std::filesystem::create_directories(dir / "out");
            const std::string file = test::readBytes(convert(nullptr));
            CheckingSink sink;
            convert(&sink);
            SCOPED_TRACE(std::string(c.file) + ", correction " + corr.lat + " / " + corr.lon);
            EXPECT_EQ(sink.all, file);
            EXPECT_EQ(sink.counts[SectionCutter::kArea], c.areas);
            EXPECT_EQ(sink.counts[SectionCutter::kLine], c.lines);
            EXPECT_EQ(sink.counts[SectionCutter::kPoint], c.points);
        }
    }
}

// The cutter reading first points (the national build's cut by area): each section's group and
// place as with ring sizes, its first pair from the first Data line that has one (none: 0,0) and
// no size; the header's lines are no section's. Reading ring sizes leaves the point at 0,0.
TEST(SectionCutter, FirstPointsInsteadOfRingSizes) {
    struct Want {
        int group;
        double lat, lon;
        const char* text; // the section's, from its "[" to its "[END]"
    };
    const std::string header = "[IMG ID]\r\nData0=(9,9)\r\n[END-IMG ID]\r\n\r\n";
    const std::vector<Want> want = {
        {SectionCutter::kArea, 51.25, -1.5,
         "[POLYGON]\r\nType=0x13\r\nData0=(51.25,-1.5),(51.5,-1.5),(51.5,-1.25)\r\n"
         "Data1=(52,-2),(52.1,-2),(52.1,-2.1)\r\n[END]"},
        {SectionCutter::kLine, 50.5, 0.75,
         "[POLYLINE]\r\nLabel=A (north), B\r\nData0=\r\nData1=(50.5,0.75),(50.6,0.8)\r\n[END]"},
        {SectionCutter::kPoint, 0, 0, "[POI]\r\nType=0x2f00\r\nLabel=none\r\n[END]"},
        {SectionCutter::kPoint, -33.875, 151.25, "[RGN10]\r\nData0=(-33.875,151.25)\r\n[END]"},
        {SectionCutter::kArea, 0, 0, "[RGN80]\r\nData0=(no pair\r\n[END]"},
    };
    std::string text = header;
    for (const Want& w : want)
        text += std::string(w.text) + "\r\n\r\n";
    for (const SectionReads reads : {SectionReads::FirstPoint, SectionReads::RingSizes}) {
        const bool points = reads == SectionReads::FirstPoint;
        SectionCutter cutter(reads);
        const auto done = cut(cutter, text);
        ASSERT_EQ(done.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            const auto& s = done[i];
            EXPECT_EQ(s.group, want[i].group) << i;
            EXPECT_EQ(text.substr(s.offset, s.end - s.offset), want[i].text) << i;
            EXPECT_EQ(s.lat, points ? want[i].lat : 0) << i;
            EXPECT_EQ(s.lon, points ? want[i].lon : 0) << i;
            if (points || s.group != SectionCutter::kArea || i == 4)
                EXPECT_EQ(s.size, 0) << i;
            else
                EXPECT_GT(s.size, 0) << i;
        }
    }
}

} // namespace
} // namespace gw
