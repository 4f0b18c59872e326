// The members of a merge gathered as they are converted (MergeGatherer): the merged map is
// byte for byte the one written from the members' map files through their index
// (indexSections, writeMerged), whatever the runs, the read buffers and the members left out.

#include "common/tempdir.h"
#include "grid/datum.h"
#include "shape/mergemp.h"
#include "shape/mergeruns.h"

#include <gtest/gtest.h>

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

std::string gathered(const std::vector<Member>& members, const std::filesystem::path& dir,
                     std::size_t runBytes, std::size_t readBytes) {
    MergeGatherer gatherer(dir, runBytes, readBytes);
    for (const Member& m : members) {
        gatherer.beginMember();
        for (const std::string& t : m.texts)
            gatherer.line(t);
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
            EXPECT_EQ(gathered(members, dir.path(), runBytes, readBytes), want)
                << c.what << ", runs of " << runBytes << " bytes, reads of " << readBytes;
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

} // namespace
} // namespace gw
