// The merge of converted maps a section at a time (indexSections, writeMerged) and the preview
// of the merged map (MergedPreview).

#include "common/fakehost.h"
#include "common/scratchfolder.h"
#include "common/tempdir.h"
#include "common/testcanvas.h"
#include "grid/datum.h"
#include "shape/mergemp.h"
#include "shape/osfixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace gw {
namespace {

const std::string kHeader = "[IMG ID]\r\nName=x\r\n[END-IMG ID]\r\n";

std::string merged(SectionIndex& index) {
    std::ostringstream out;
    writeMerged(index, [&out](std::string_view piece) { out << piece; });
    return out.str();
}

TEST(MergeSections, AreasLargerFirstThenLinesThenPointsFromEveryFile) {
    test::TempDir dir("gw-mergesections");
    // The first map: a small area, a line, a point; lines ended by LF alone at the end.
    test::writeBytes(dir / "a.mp", kHeader +
                                       "[POLYGON]\r\nType=0x13\r\nData0=(0,0),(0,1),(1,1),(1,0)\r\n"
                                       "[END]\r\n"
                                       "[POLYLINE]\r\nType=0x01\r\nData0=(0,0),(1,1)\r\n[END]\r\n"
                                       "[POI]\nType=0x0800\nLabel=Newbury\nData0=(0.5,0.5)\n[END]");
    // The second: in WGS84 already, a large area, an old-style section and one left open.
    test::writeBytes(dir / "b.mp",
                     std::string(kWgs84MapComment) + "\r\n" + kHeader +
                         "[POLYGON]\r\nType=0x50\r\nData0=(0,0),(0,3),(3,3),(3,0)\r\n[END]\r\n"
                         "[RGN40]\r\nType=0x18\r\nData0=(2,2),(3,3)\r\n[END]\r\n"
                         "[POLYGON]\r\nType=0x3c\r\nData0=(0,0),(0,9)");
    SectionIndex index;
    indexSections(dir / "a.mp", index);
    indexSections(dir / "b.mp", index);
    EXPECT_EQ(index.areas.size(), 2u);
    EXPECT_EQ(index.lineCount, 2u);
    EXPECT_EQ(index.pointCount, 1u);
    EXPECT_TRUE(index.wgs84);

    const std::string want =
        std::string(kWgs84MapComment) + "\r\n" + presetMapHeader() +
        "[POLYGON]\r\nType=0x50\r\nData0=(0,0),(0,3),(3,3),(3,0)\r\n[END]\r\n"
        "[POLYGON]\r\nType=0x13\r\nData0=(0,0),(0,1),(1,1),(1,0)\r\n[END]\r\n"
        "[POLYLINE]\r\nType=0x01\r\nData0=(0,0),(1,1)\r\n[END]\r\n"
        "[RGN40]\r\nType=0x18\r\nData0=(2,2),(3,3)\r\n[END]\r\n"
        "[POI]\r\nType=0x0800\r\nLabel=Newbury\r\nData0=(0.5,0.5)\r\n[END]\r\n";
    EXPECT_EQ(merged(index), want);
}

// Coordinates in every form leadingNumber reads give the sizes the areas are ordered by: a
// sign, an exponent, a point without digits after it, more than 15 digits.
TEST(MergeSections, AreasOrderedByTheNumbersAsLeadingNumberReadsThem) {
    test::TempDir dir("gw-mergenumbers");
    const auto square = [](const std::string& name, const std::string& side) {
        return "[POLYGON]\r\nLabel=" + name + "\r\nData0=(0,0),(0," + side + "),(" + side + "," +
               side + "),(" + side + ",0)\r\n[END]\r\n";
    };
    test::writeBytes(dir / "a.mp", kHeader + square("ten", "10") + square("fourteen", "14") +
                                       square("exponent", "1.5e1") + square("plus", "+20") +
                                       square("point", "3.") +
                                       square("long", "10.000000000000001") +
                                       square("blank", " 4") + square("half", "-.5"));
    SectionIndex index;
    indexSections(dir / "a.mp", index);
    std::string order;
    const std::string text = merged(index);
    for (std::size_t at = 0; (at = text.find("Label=", at)) != std::string::npos; at += 6)
        order += text.substr(at + 6, text.find('\r', at) - at - 6) + " ";
    EXPECT_EQ(order, "plus exponent fourteen long ten blank point half ");
}

// A merge of more areas than one batch holds (by their number and by their bytes), with one
// area larger than a batch among them: every area once, larger first, each section's text as
// it was (lines ended by LF alone written with CR LF), lines and points after them.
TEST(MergeSections, AreasOfManyBatchesAndOneLargerThanABatchInOrder) {
    test::TempDir dir("gw-mergebatches");
    constexpr int kSquares = 140000;
    const auto square = [](int side) {
        const std::string s = std::to_string(side);
        return "[POLYGON]\r\nType=0x13\r\nData0=(0,0),(0," + s + "),(" + s + "," + s + "),(" + s +
               ",0)\r\n[END]\r\n";
    };
    // The large one: a square of side 1000 with its last corner repeated past 8 MiB.
    std::string large = "[POLYGON]\r\nType=0x50\r\nData0=(0,0),(0,1000),(1000,1000),(1000,0)";
    while (large.size() < (9u << 20))
        large += ",(1000,0)";
    large += "\r\n[END]\r\n";
    for (const bool bareLf : {false, true}) {
        SCOPED_TRACE(bareLf ? "a line ended by LF alone" : "every line ended by CR LF");
        // The sides 1 to kSquares, shuffled over two files: odd ones in a, even ones in b.
        std::vector<int> sides(kSquares);
        for (int k = 0; k < kSquares; ++k)
            sides[k] = k + 1;
        std::mt19937 random(7);
        std::shuffle(sides.begin(), sides.end(), random);
        std::string a = kHeader,
                    b = kHeader + "[POLYLINE]\r\nType=0x01\r\nData0=(0,0),(1,1)\r\n[END]\r\n";
        for (const int side : sides)
            (side % 2 ? a : b) += square(side);
        a += large;
        b += bareLf ? "[POI]\nType=0x0800\nData0=(0.5,0.5)\n[END]\n"
                    : "[POI]\r\nType=0x0800\r\nData0=(0.5,0.5)\r\n[END]\r\n";
        test::writeBytes(dir / "a.mp", a);
        test::writeBytes(dir / "b.mp", b);
        SectionIndex index;
        indexSections(dir / "a.mp", index);
        indexSections(dir / "b.mp", index);
        ASSERT_EQ(index.areas.size(), static_cast<std::size_t>(kSquares + 1));

        std::string want = presetMapHeader();
        for (int side = kSquares; side >= 1; --side) {
            if (side == 1000)
                want += large; // before b's square of the same size: a was indexed first
            want += square(side);
        }
        want += "[POLYLINE]\r\nType=0x01\r\nData0=(0,0),(1,1)\r\n[END]\r\n"
                "[POI]\r\nType=0x0800\r\nData0=(0.5,0.5)\r\n[END]\r\n";
        const std::string got = merged(index);
        EXPECT_EQ(got.size(), want.size());
        EXPECT_TRUE(got == want);
        // Nothing left beside the maps.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                                std::filesystem::directory_iterator()),
                  2);
    }
}

TEST(MergeSections, AMapThatCannotBeReadIsNamed) {
    test::TempDir dir("gw-mergesections-missing");
    SectionIndex index;
    try {
        indexSections(dir / "gone.mp", index);
        FAIL() << "no error";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("gone.mp"), std::string::npos) << e.what();
    }
    // A map removed between indexing and writing.
    test::writeBytes(dir / "a.mp", kHeader + "[POI]\r\nType=0x0800\r\n[END]\r\n");
    indexSections(dir / "a.mp", index);
    std::filesystem::remove(dir / "a.mp");
    EXPECT_THROW(merged(index), std::exception);
}

// The merged map replaces the old one through a temporary file of the program's own: a name
// planted beside the map (here the old fixed ".part" name, linked to another file) is never
// written through, and nothing is left in the folder.
TEST(MergeSections, TheMapIsWrittenWholeBesideTheOldOneNeverThroughAPlantedName) {
    test::TempDir dir("gw-mergeplant");
    std::filesystem::create_directories(dir / "SU");
    test::writeOmlRoads(dir / "SU");
    test::writeOmlAreasAndPlaces(dir / "SU");
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir / "SU"))
        if (e.path().extension() == ".shp")
            files.push_back(e.path().string());
    const auto out = dir / "SU.mp";
    test::writeBytes(out, "old map");
    test::writeBytes(dir / "victim", "untouched");
    std::filesystem::create_symlink(dir / "victim", dir / "SU.mp.part");

    test::FakeHost host;
    NullCanvas canvas;
    AppState state;
    ShapeState shape;
    ASSERT_TRUE(convertMerged(files, out, state, shape, host, canvas, Correction{}));
    EXPECT_EQ(test::readBytes(out).rfind("[IMG ID]", 0), 0u);
    EXPECT_EQ(test::readBytes(dir / "victim"), "untouched");
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"SU", "SU.mp", "SU.mp.part", "victim"}));
}

namespace fs = std::filesystem;

// A host whose interrupt (Ctrl-C, STOP, the window closing) the test raises.
class InterruptHost : public test::FakeHost {
public:
    bool interrupt = false;
    bool interrupted() const override { return interrupt; }
    bool stopRequested() const override { return interrupt || FakeHost::stopRequested(); }
};

// The SU themes of osfixtures.h, areas, roads and places.
std::vector<std::string> omlTile(const fs::path& dir) {
    test::writeOmlAreasAndPlaces(dir);
    test::writeOmlRoads(dir);
    std::vector<std::string> files;
    for (const char* f : {"SU_Woodland.shp", "SU_Road.shp", "SU_Building.shp", "SU_NamedPlace.shp"})
        files.push_back((dir / f).string());
    return files;
}

// SU_Road.shp of 20,000 roads: more lines than a merge keeps in memory (1 MiB).
void manyRoads(const fs::path& dir) {
    test::ShpFile f = test::bngFile(3);
    std::vector<std::vector<test::Cell>> rows;
    for (int i = 0; i < 20000; ++i) {
        f.addPoly({{{445000.0 + 0.1 * i, 165000}, {445500.0 + 0.1 * i, 168500}}});
        rows.push_back({std::to_string(i + 1), "Newbury Road"});
    }
    test::writeTheme(dir, "SU_Road", f, {{"ID", 38}, {"DISTNAME", 120}}, rows);
}

// Names in dir that a merge leaves behind: scratch folders and temporary files.
std::vector<std::string> leftBehind(const fs::path& dir) {
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(".gridwell-merge-", 0) == 0 || name.rfind(".gw-", 0) == 0)
            left.push_back(name);
    }
    return left;
}

fs::path scratchIn(const fs::path& dir) {
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind(".gridwell-merge-", 0) == 0)
            return e.path();
    return {};
}

// An interrupt or a write failure anywhere in the merge leaves the old map as it was, says so,
// and leaves no scratch folder or temporary file behind.
TEST(MergeEnds, AnInterruptOrAWriteFailureLeavesTheOldMapWhole) {
    enum class When { InterruptAfterFirst, WriteFailureInSecond, StopAtTheMergedWrite };
    const struct {
        const char* name;
        When when;
        const char* said;
    } cases[] = {
        {"interrupt after the first file", When::InterruptAfterFirst, "interrupted"},
        {"write failure in the second file", When::WriteFailureInSecond, "SU_Road.shp"},
        {"stop as the merged map is written", When::StopAtTheMergedWrite, "interrupted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir("gw-mergeends");
        const auto files = omlTile(dir.path());
        if (c.when == When::WriteFailureInSecond)
            manyRoads(dir.path());
        const fs::path out = dir / "SU.mp";
        const std::string old = "[IMG ID]\r\nName=the old map\r\n[END-IMG ID]\r\n";
        test::writeBytes(out, old);
        InterruptHost host;
        NullCanvas canvas;
        AppState state;
        ShapeState shape;
        int calls = 0;
        const auto starting = [&](const std::string& file) {
            ++calls;
            if (c.when == When::InterruptAfterFirst && calls == 2)
                host.interrupt = true;
            if (c.when == When::WriteFailureInSecond && calls == 2) {
                // The scratch folder gone: the second file's roads, more than the merge keeps
                // in memory, cannot be put aside (a full disk gives the same failure).
                fs::remove_all(scratchIn(dir.path()));
            }
            if (c.when == When::StopAtTheMergedWrite && file == out.string())
                host.interrupt = true;
        };
        EXPECT_EQ(
            convertMergedMap(files, out, state, shape, host, canvas, Correction{}, {}, starting),
            MergeOutcome::NotWritten);
        EXPECT_EQ(test::readBytes(out), old);
        EXPECT_EQ(leftBehind(dir.path()), std::vector<std::string>{});
        ASSERT_FALSE(host.messages.empty());
        const std::string& said = host.messages.front();
        EXPECT_NE(said.find(out.string()), std::string::npos) << said;
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_NE(said.find("not changed"), std::string::npos) << said;
        EXPECT_EQ(said.find(".gridwell-merge-"), std::string::npos) << said;
    }
}

// Files that a user, a card or another program can put among a tile's themes and that no
// reader must open: refused at once, named, the other files merged.
TEST(MergeEnds, AMemberThatIsNotARegularFileIsRefusedAndTheOthersMerged) {
    const struct {
        const char* name;
        const char* shp;   // the member given
        const char* plant; // the file made special
        bool fifo;         // else a link to /dev/zero
    } cases[] = {
        {"FIFO named .shp", "SU_Pipe.shp", "SU_Pipe.shp", true},
        {"FIFO .dbf", "SU_Copy.shp", "SU_Copy.dbf", true},
        {".shp linked to /dev/zero", "SU_Zero.shp", "SU_Zero.shp", false},
        {".dbf linked to /dev/zero", "SU_Copy.shp", "SU_Copy.dbf", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir("gw-mergespecial");
        test::writeOmlAreasAndPlaces(dir.path());
        fs::copy_file(dir / "SU_Woodland.shp", dir / "SU_Copy.shp");
        fs::copy_file(dir / "SU_Woodland.prj", dir / "SU_Copy.prj");
        const fs::path planted = dir / c.plant;
        if (c.fifo)
            ASSERT_EQ(::mkfifo(planted.c_str(), 0600), 0);
        else
            fs::create_symlink("/dev/zero", planted);
        const std::vector<std::string> files = {(dir / c.shp).string(),
                                                (dir / "SU_Woodland.shp").string()};
        const fs::path out = dir / "SU.mp";
        test::FakeHost host;
        NullCanvas canvas;
        AppState state;
        ShapeState shape;
        std::atomic<bool> done{false};
        MergeOutcome outcome = MergeOutcome::Whole;
        std::thread merge([&] {
            outcome = convertMergedMap(files, out, state, shape, host, canvas, Correction{});
            done = true;
        });
        // Bounded: a reader blocked on the FIFO is let go by a writer that opens and closes it.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const bool hung = !done;
        while (!done) {
            if (c.fifo) {
                const int fd = ::open(planted.c_str(), O_RDWR | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        merge.join();
        EXPECT_FALSE(hung) << "the merge waited on " << planted;
        EXPECT_EQ(outcome, MergeOutcome::LeftOut);
        ASSERT_FALSE(host.messages.empty());
        EXPECT_NE(host.messages.front().find(planted.string()), std::string::npos)
            << host.messages.front();
        EXPECT_NE(test::readBytes(out).find("[POLYGON]"), std::string::npos);
        EXPECT_EQ(leftBehind(dir.path()), std::vector<std::string>{});
    }
}

// The members' text is handed over as it is converted: no member's map is written anywhere,
// the roads' lines (more than kept in memory) go to unnamed scratch files only.
TEST(MergeScratch, NoMapOfAMemberIsWritten) {
    test::TempDir dir("gw-mergehandover");
    const auto files = omlTile(dir.path());
    manyRoads(dir.path());
    const fs::path out = dir / "SU.mp";
    InterruptHost host;
    NullCanvas canvas;
    AppState state;
    ShapeState shape;
    std::vector<std::string> seen; // files in the scratch folder as each member starts
    const auto starting = [&](const std::string&) {
        const fs::path scratch = scratchIn(dir.path());
        ASSERT_FALSE(scratch.empty());
        for (const auto& e : fs::recursive_directory_iterator(scratch))
            if (!e.is_directory())
                seen.push_back(e.path().string());
    };
    EXPECT_EQ(convertMergedMap(files, out, state, shape, host, canvas, Correction{}, {}, starting),
              MergeOutcome::Whole);
    EXPECT_EQ(seen, std::vector<std::string>{});
    EXPECT_EQ(shape.textSink, nullptr);
    const std::string map = test::readBytes(out);
    std::size_t roads = 0;
    for (std::size_t at = 0; (at = map.find("Newbury Road", at)) != std::string::npos; ++at)
        ++roads;
    EXPECT_EQ(roads, 20000u);
    EXPECT_EQ(leftBehind(dir.path()), std::vector<std::string>{});
}

// The scratch folders of runs that were killed are swept by the next run; anything else of a
// similar name (a user's folder, a link, a live or recent run's folder) is left alone.
TEST(MergeScratch, DeadFoldersOfOursAreSweptNothingElse) {
    test::TempDir dir("gw-mergesweep");
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    const std::string dead = std::to_string(child);
    const std::string live = std::to_string(::getpid());
    const auto old = [](const fs::path& p) {
        const timespec t[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
        ::utimensat(AT_FDCWD, p.c_str(), t, AT_SYMLINK_NOFOLLOW);
    };
    const auto folder = [&](const std::string& name, bool aged) {
        fs::create_directories(dir / name / "0");
        test::writeBytes(dir / name / "0" / "SU_Road.mp", "x");
        if (aged)
            for (const auto& p : {dir / name / "0" / "SU_Road.mp", dir / name / "0", dir / name})
                old(p);
    };
    for (const char* prefix : {".gridwell-merge-", ".gridwell-device-"}) {
        folder(prefix + dead + "-abcDE1", true); // killed an hour ago: swept
    }
    const std::vector<std::string> kept = {
        ".gridwell-merge-" + dead + "-abcDE2",  // killed a moment ago
        ".gridwell-merge-" + live + "-abcDE3",  // a run still going
        ".gridwell-merge-99999999-abcDE4",      // no such process id
        ".gridwell-merge-" + dead + "-abcDE5x", // not our form
        ".gridwell-merge-backup",               // a user's
        ".gridwell-merge-" + dead,
    };
    folder(kept[0], false);
    for (std::size_t i = 1; i < kept.size(); ++i)
        folder(kept[i], true);
    // A link of our form to a user's old folder: neither it nor what it points to removed.
    folder("users", true);
    const std::string link = ".gridwell-merge-" + dead + "-abcDE6";
    fs::create_directory_symlink(dir / "users", dir / link);
    // A file of our form.
    const std::string file = ".gridwell-device-" + dead + "-abcDE7";
    test::writeBytes(dir / file, "mine");
    old(dir / file);

    fs::create_directory(dir / "tile");
    const auto files = omlTile(dir / "tile");
    test::FakeHost host;
    NullCanvas canvas;
    AppState state;
    ShapeState shape;
    ASSERT_TRUE(convertMerged(files, dir / "SU.mp", state, shape, host, canvas, Correction{}));
    { ScratchFolder device(dir.path(), ".gridwell-device-"); }

    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir.path()))
        left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    std::vector<std::string> want = kept;
    want.insert(want.end(), {"users", link, file, "tile", "SU.mp"});
    std::sort(want.begin(), want.end());
    EXPECT_EQ(left, want);
    EXPECT_EQ(test::readBytes(dir / "users" / "0" / "SU_Road.mp"), "x");
}

TEST(MergedPreviewTest, DrawsEveryFileInOneViewSmallAreasOnTop) {
    const Colour small = rgb(250, 0, 0);
    const Colour large = rgb(0, 250, 0);
    const Colour road = rgb(0, 0, 250);
    test::TestCanvas canvas(100, 100);
    MergedPreview preview;
    ShapePreview view;
    // The first file: a small area (drawn before the large one of the next file) and a line.
    view.fitView({0, 0, 1, 1}, canvas);
    view.drawPolygonRing(canvas, {{0.4, 0.4}, {0.4, 0.6}, {0.6, 0.6}, {0.6, 0.4}, {0.4, 0.4}},
                         small);
    view.drawPolylinePart(canvas, {{0, 0.5}, {2, 0.5}}, road);
    preview.add(view);
    // The second, farther east: a large area under both.
    view.fitView({0, 0, 2, 2}, canvas);
    view.drawPolygonRing(canvas, {{0, 0}, {0, 2}, {2, 2}, {2, 0}, {0, 0}}, large);
    preview.add(view);

    ASSERT_TRUE(preview.show(view, canvas));
    EXPECT_EQ(view.viewSet, 1);
    EXPECT_EQ(view.box.xmax, 2); // one view for both
    const Pixel centreOfSmall = view.toPixel(0.5, 0.55);
    EXPECT_EQ(canvas.at(centreOfSmall.x, centreOfSmall.y), small);
    const Pixel inLarge = view.toPixel(1.5, 1.5);
    EXPECT_EQ(canvas.at(inLarge.x, inLarge.y), large);
    const Pixel onRoad = view.toPixel(1.5, 0.5);
    EXPECT_EQ(canvas.at(onRoad.x, onRoad.y), road);
    // The view keeps the order, so a zoom draws it the same way.
    ASSERT_EQ(view.sketch.items.size(), 3u);
    EXPECT_EQ(view.sketch.items[0].colour, large);
    EXPECT_EQ(view.sketch.items[2].kind, ShapeSketch::Kind::Line);

    MergedPreview nothing;
    EXPECT_FALSE(nothing.show(view, canvas));
}

} // namespace
} // namespace gw
