// The parts of the national build that need no mkgmap: squares of the grid, the edge rule, the
// cut to mkgmap's limits, the map numbers and the manifest.

#include "common/error.h"
#include "common/fakehost.h"
#include "common/tempdir.h"
#include "national/build.h"
#include "national/manifest.h"
#include "national/split.h"
#include "national/tiles.h"
#include "national/tilework.h"
#include "national/unpack.h"
#include "platform/posixshell.h"
#include "shape/mergemp.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace gw {
namespace {

// Each case is checked three ways (point to letters, letters to index, index to letters), so the
// three functions must agree. The expected indexes fit row * 7 + column of 100 km squares counted
// from the origin: NT at 325000,673000 is column 3, row 6, so 6 * 7 + 3 = 45.
TEST(NationalGrid, SquaresByPointNameAndIndex) {
    struct Case {
        double e, n;
        const char* square;
        int index;
    };
    // The pairs on either side of 100000 and 500000 pin the edges. A square starts at its lower
    // bound inclusive, so 500000 is already TQ while 499999.99 is still SU.
    const Case cases[] = {
        {0, 0, "SV", 0},
        {99999.9, 99999.9, "SV", 0},
        {100000, 0, "SW", 1},
        {445000, 165000, "SU", 11},
        {530000, 180000, "TQ", 12},
        {500000, 100000, "TQ", 12},
        {499999.99, 150000, "SU", 11},
        {325000, 673000, "NT", 45},
        {460000, 1150000, "HU", 81},
        {651000, 310000, "TG", 27},
    };
    // Going from index back to name after name to index makes any mismatch between the lettering
    // and the numbering fail here.
    for (const auto& c : cases) {
        EXPECT_EQ(gridSquareOf(c.e, c.n), c.square) << c.e << "," << c.n;
        EXPECT_EQ(gridSquareIndex(c.square), c.index) << c.square;
        EXPECT_EQ(gridSquareName(c.index), c.square) << c.index;
    }
    // A negative easting or northing, an easting of 700000 or more, or a northing of 1300000 or
    // more gives no square, not a clamped one.
    for (auto [e, n] : {std::pair{-1.0, 5.0}, {5.0, -0.5}, {700000.0, 5.0}, {5.0, 1300000.0}})
        EXPECT_EQ(gridSquareOf(e, n), "") << e << "," << n;
    // Letters are matched without regard to case; the name given back is always in capitals, as
    // the cases above show.
    EXPECT_EQ(gridSquareIndex("tq"), 12);
    EXPECT_EQ(gridSquareIndex("TI"), -1); // no I in the lettering
    // A single letter is refused rather than read as part of a name.
    EXPECT_EQ(gridSquareIndex("Q"), -1);
    // 91 lies beyond the last index, so gridSquareName gives an empty name instead of wrapping
    // round.
    EXPECT_EQ(gridSquareName(91), "");
    // Every square of the grid has its own letters.
    std::map<std::string, int> seen;
    // Duplicate letters for two indexes would make emplace fail and name the repeated square.
    for (int i = 0; i < kGridSquares; ++i)
        EXPECT_TRUE(seen.emplace(gridSquareName(i), i).second) << gridSquareName(i);
}

// A square is taken only from two valid square letters followed by an underscore at the start of
// the name. A name without the underscore, with unknown letters, or with one letter gives an empty
// square.
TEST(NationalGrid, SquareOfAFileName) {
    const std::pair<const char*, const char*> cases[] = {
        {"SU_Building.shp", "SU"},
        {"tq_roadlink.shp", "TQ"},
        {"NT_GreenspaceSite.shp", "NT"},
        {"WatercourseLink.shp", ""},
        {"SU.shp", ""},
        {"SUBuilding.shp", ""},
        {"XX_Building.shp", ""},
        {"S_Building.shp", ""},
    };
    // The case of the letters in the file name does not matter; the result is in capitals.
    for (const auto& [name, square] : cases)
        EXPECT_EQ(gridSquareOfName(name), square) << name;
}

TEST(NationalGrid, FilesGroupedBySquareTheRestLast) {
    test::TempDir dir("gw-group");
    std::filesystem::create_directories(dir / "a" / "deep");
    for (const char* f : {"a/SU_Building.shp", "a/deep/TQ_Road.shp", "a/SU_Road.SHP",
                          "a/WatercourseLink.shp", "a/SU_Building.dbf", "a/notes.txt"})
        test::writeBytes(dir / f, "x");
    // A link named for TQ points at an SU file; it must not add a second copy of that file to TQ.
    std::filesystem::create_symlink(dir / "a" / "SU_Road.SHP", dir / "a" / "TQ_Link.shp");
    std::vector<std::string> errors;
    // A folder that does not exist is reported in errors and the walk goes on, so the good folder
    // is still grouped.
    const auto groups = groupByTile({dir / "a", dir / "missing"}, errors);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("missing"), std::string::npos);
    // SU comes before TQ, and files with no square in their name form the last group, with an
    // empty tile.
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].tile, "SU");
    EXPECT_EQ(groups[0].files.size(), 2u);
    EXPECT_EQ(groups[1].tile, "TQ");
    ASSERT_EQ(groups[1].files.size(), 1u); // the link is not followed
    EXPECT_EQ(groups[1].files[0].filename(), "TQ_Road.shp");
    EXPECT_EQ(groups[2].tile, "");
    EXPECT_EQ(groups[2].files[0].filename(), "WatercourseLink.shp");
}

// keptInSquare decides by the square of the feature's first point. A feature goes to that square
// when that square is in the build set; otherwise the square that holds the file keeps it, so
// nothing is dropped.
TEST(NationalEdgeRule, KeptOnlyInTheSquareOfItsFirstPoint) {
    const int su = gridSquareIndex("SU"), tq = gridSquareIndex("TQ");
    const std::set<int> both{su, tq}, suOnly{su};
    struct Case {
        int square;
        const std::set<int>* build;
        double e, n;
        bool kept;
    };
    const Case cases[] = {
        {su, &both, 499999, 150000, true},  // its own square
        {tq, &both, 499999, 150000, false}, // SU holds it and is built
        {tq, &both, 500000, 150000, true},  // on the edge: the eastern square's
        {su, &both, 500000, 150000, false},
        {su, &suOnly, 500100, 150000, true}, // TQ is not built: kept where it is
        {su, &both, 350000, 250000, true},   // SP is not built
        {su, &both, -5, 150000, true},       // off the grid
    };
    // The last three cases cover a first point in a square that is not built and one off the grid;
    // both are kept where they were read.
    for (const auto& c : cases)
        EXPECT_EQ(keptInSquare(c.square, *c.build, c.e, c.n), c.kept) << c.e << "," << c.n;
}

// The expected numbers fit 63250000 + square * 64 + part. For square 12, part 2 that is 63250000 +
// 768 + 2 = 63250770, and SU (11) part 0 is 63250704.
TEST(NationalSplit, MapNumbersAreEightDigitsAndDistinct) {
    EXPECT_EQ(buildMapNumber(0, 0), "63250000");
    EXPECT_EQ(buildMapNumber(12, 2), "63250770");
    EXPECT_EQ(buildMapNumber(kNoSquareIndex, kMaxParts), "63255887");
    std::set<std::string> all;
    // Trying every square and part proves the numbers never run into a ninth digit and never
    // collide; a part count of 64 or more would reach the next square's numbers.
    for (int s = 0; s <= kNoSquareIndex; ++s)
        for (int p = 0; p <= kMaxParts; ++p) {
            const std::string n = buildMapNumber(s, p);
            EXPECT_EQ(n.size(), 8u);
            EXPECT_TRUE(all.insert(n).second) << n;
        }
    // The 6325 prefix keeps every tile map apart from the overview map's number.
    EXPECT_FALSE(all.count("63240000")); // the overview map's
}

// Items spread over a box, some stacked on the same point.
std::vector<SplitItem> spread(int count, unsigned seed) {
    // A fixed seed gives the same items on every run, so a failure can be repeated.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> lat(51.0f, 52.0f), lon(-1.5f, 0.0f);
    std::vector<SplitItem> items(static_cast<std::size_t>(count));
    for (auto& it : items) {
        it.lat = lat(rng);
        it.lon = lon(rng);
        // Each item weighs 100 to 499 bytes.
        it.bytes = 100 + rng() % 400;
    }
    // The first count / 50 items are copies of item 0: for 20000 items, indexes 0 to 399 share one
    // point.
    for (int i = 0; i < count / 50; ++i)
        items[static_cast<std::size_t>(i)] = items[0];
    return items;
}

TEST(NationalSplit, EveryItemInExactlyOnePartEachWithinTheLimit) {
    // Each divisor asks for about that many parts. The same items are rebuilt each time, so only
    // the limit changes.
    for (double divisor : {1.0, 1.5, 3.0, 7.0, 20.0}) {
        const auto items = spread(20000, 7);
        std::uint64_t bytes = 0;
        for (const auto& it : items)
            bytes += it.bytes;
        const double whole = estimatedRgnBytes(items.size(), bytes);
        // The + 1 puts the divisor 1 limit just above the whole estimate, which must leave the
        // items uncut.
        const double limit = whole / divisor + 1;
        std::vector<std::uint8_t> part;
        // part gets one entry per item, parts numbered from 1; the return value is the number of
        // parts.
        const int parts = splitByArea(items, limit, part);
        ASSERT_EQ(part.size(), items.size());
        if (divisor == 1.0) {
            // When no cut is needed the function reports 0 parts. Only the size of part is checked
            // in that case.
            EXPECT_EQ(parts, 0);
            continue;
        }
        // With a limit of whole / divisor, fewer than divisor parts cannot all stay under it, so
        // this is a lower bound, not an exact count.
        EXPECT_GE(parts, static_cast<int>(divisor)) << divisor;
        std::vector<std::uint64_t> count(static_cast<std::size_t>(parts) + 1), size(count);
        for (std::size_t i = 0; i < items.size(); ++i) {
            ASSERT_GE(part[i], 1);
            ASSERT_LE(part[i], parts);
            ++count[part[i]];
            size[part[i]] += items[i].bytes;
        }
        for (int p = 1; p <= parts; ++p) {
            EXPECT_GT(count[static_cast<std::size_t>(p)], 0u) << "part " << p << " is empty";
            // The limit is checked with the same estimate the split uses, per part, on that part's
            // item count and bytes.
            EXPECT_LE(estimatedRgnBytes(count[static_cast<std::size_t>(p)],
                                        size[static_cast<std::size_t>(p)]),
                      limit);
        }
        // Items at one point always share a part.
        for (int i = 1; i < 400; ++i)
            EXPECT_EQ(part[static_cast<std::size_t>(i)], part[0]);
    }
}

TEST(NationalSplit, RefusedWhenTooMuchLiesAtOnePointOrTooManyParts) {
    // Five thousand items at one point cannot be split, and together they exceed a limit sized for
    // 100 such items, so splitByArea must throw.
    std::vector<SplitItem> stacked(5000, SplitItem{51.5f, -1.0f, 200});
    std::vector<std::uint8_t> part;
    EXPECT_THROW(splitByArea(stacked, estimatedRgnBytes(100, 20000), part), Error);
    const auto items = spread(20000, 3);
    // A limit sized for two items would need thousands of parts for 20000 items; the split must
    // refuse this rather than overflow the part numbers.
    EXPECT_THROW(splitByArea(items, estimatedRgnBytes(2, 600), part), Error);
}

// Every section of an index, read back from its files: areas (a long one among them) by their
// places, lines and points cut from their runs at each "[END]", in the order of the index.
TEST(NationalSplit, EverySectionOfTheIndexReadFromItsFiles) {
    test::TempDir dir("gw-points");
    // The files use CRLF line ends, as the section lambda does, so the recorded offsets and
    // lengths count the carriage returns.
    const std::string header = "[IMG ID]\r\nName=t\r\n[END-IMG ID]\r\n\r\n";
    auto section = [](const std::string& tag, const std::string& data) {
        return "[" + tag + "]\r\nType=0x1\r\nLabel=x\r\n" + data + "\r\n[END]\r\n";
    };
    // An area longer than an area's place holds (SectionIndex::kLongArea), its first line long.
    std::string longData = "Data0=(52.5,-2.5)";
    // Growing past kLongArea makes the index keep this area among longAreas instead of as an
    // ordinary area.
    while (longData.size() <= SectionIndex::kLongArea)
        longData += ",(52.51,-2.51)";
    // A line's section longer than a block read, its Data line too.
    std::string longLine = "Data0=(51.8,-1.8)";
    // The line is grown past 600 KiB (600 << 10 = 614400 bytes), so its section and its Data0 line
    // cannot be read in one block.
    while (longLine.size() <= (600u << 10))
        longLine += ",(51.81,-1.81)";
    // File a holds one ordinary area, three lines (one with Label2 before its data) and one point.
    // File b holds three points (one with only Data1, one with no data) and the long area.
    const std::string a = header + section("POLYGON", "Data0=(51.1,-1.1),(51.2,-1.1),(51.2,-1.2)") +
                          section("POLYLINE", "Data0=(51.3,-1.3),(51.4,-1.4)") +
                          section("POLYLINE", "Label2=y\r\nData0=(51.5,-1.5),(51.6,-1.6)") +
                          section("POI", "Data0=(51.7,-1.7)") + section("POLYLINE", longLine);
    const std::string b = header + section("POI", "Data0=(53.1,-3.1)") +
                          section("POLYGON", longData) + section("POI", "Data1=(53.2,-3.2)") +
                          section("POI", "Label=none");
    test::writeBytes(dir / "a.mp", a);
    test::writeBytes(dir / "b.mp", b);
    SectionIndex index;
    indexSections(dir / "a.mp", index);
    indexSections(dir / "b.mp", index);
    ASSERT_EQ(index.longAreas.size(), 1u);
    ASSERT_EQ(index.lineCount, 3u);
    ASSERT_EQ(index.pointCount, 4u);

    // Items come out as areas first (ordinary, then long), then lines, then points, in file order.
    // Only lines and points get a place, so places runs two entries behind items.
    std::vector<SectionPlace> places;
    const auto items = representativePoints(index, places);
    struct Want {
        float lat, lon;
        const char* starts;
    };
    // The point with Data1 still takes its first coordinate, and the point with no data at all
    // gets 0,0 rather than being dropped.
    const Want want[] = {
        {51.1f, -1.1f, "[POLYGON]"},  {52.5f, -2.5f, "[POLYGON]"},  {51.3f, -1.3f, "[POLYLINE]"},
        {51.5f, -1.5f, "[POLYLINE]"}, {51.8f, -1.8f, "[POLYLINE]"}, {51.7f, -1.7f, "[POI]"},
        {53.1f, -3.1f, "[POI]"},      {53.2f, -3.2f, "[POI]"},      {0, 0, "[POI]"},
    };
    ASSERT_EQ(items.size(), std::size(want));
    ASSERT_EQ(places.size(), items.size() - 2);
    const std::string all = a + b;
    // Offsets run on across the indexed files, so a place in b.mp is found in a + b at its offset.
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].lat, want[i].lat) << i;
        EXPECT_EQ(items[i].lon, want[i].lon) << i;
        if (i < 2)
            continue;
        const auto& p = places[i - 2];
        const std::string text = all.substr(p.offset, p.length);
        // Each place starts with its own tag and ends at its own [END], with no neighbouring
        // section and no trailing CRLF. An item's bytes equal its place's length.
        EXPECT_EQ(text.rfind(want[i].starts, 0), 0u) << i << ": " << text;
        EXPECT_EQ(text.substr(text.size() - 5), "[END]") << i;
        EXPECT_EQ(text.find("[END]"), text.size() - 5) << i << ": one section";
        EXPECT_EQ(items[i].bytes, p.length) << i;
    }
    // An area's bytes are its section text without the final CRLF, hence the minus 2.
    EXPECT_EQ(items[0].bytes,
              section("POLYGON", "Data0=(51.1,-1.1),(51.2,-1.1),(51.2,-1.2)").size() - 2);
    EXPECT_EQ(items[1].bytes, index.longAreas[0].length);

    // A file that no longer holds what was indexed is named, not read past.
    test::writeBytes(dir / "b.mp", b.substr(0, b.size() - 40));
    // Reading must throw an Error that names b.mp rather than return text from a file that no
    // longer matches.
    try {
        representativePoints(index, places);
        ADD_FAILURE() << "a shortened file read";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("b.mp"), std::string::npos) << e.what();
    }
}

// The round trip must reproduce the text byte for byte, so manifestText must write tiles in a
// fixed order.
TEST(NationalManifest, RoundTripAndBadLinesIgnored) {
    BuildManifest m;
    // The fields set here are the fingerprint, the map numbers and the feature count, in that
    // order.
    m.tiles["SU"] = {"0123456789abcdef", {"63250704"}, 2115, 1};
    m.tiles["TQ"] = {"fedcba9876543210", {"63250769", "63250770"}, 1500000, 0};
    m.device = "00000000000000ff";
    const std::string text = manifestText(m);
    const BuildManifest back = parseManifest(text);
    EXPECT_EQ(manifestText(back), text);
    ASSERT_EQ(back.tiles.size(), 2u);
    EXPECT_EQ(back.tiles.at("TQ").maps.size(), 2u);
    EXPECT_EQ(back.tiles.at("TQ").features, 1500000);
    EXPECT_EQ(back.device, m.device);
    // A line cut short, a bad map number, a short fingerprint: that tile is built again. A
    // tile of no features (all in its neighbours' squares) has no map.
    const BuildManifest bad = parseManifest("tile SU 0123456789abcdef features=3 maps=6325\n"
                                            "tile TQ 0123 maps=63250768\n"
                                            "tile NT 0123456789abcdef features=0 maps=\n"
                                            "tile SP 0123456789abcdef features=1 maps=63250705\n"
                                            "garbage\n");
    // The SU line has a four-digit map number and the TQ line a short fingerprint, so both are
    // dropped. The unreadable line is ignored. NT, with 0 features and an empty map list, is kept,
    // as is SP.
    ASSERT_EQ(bad.tiles.size(), 2u);
    EXPECT_TRUE(bad.tiles.count("SP"));
    EXPECT_TRUE(bad.tiles.at("NT").maps.empty());
}

// Both contents are ten bytes, so the presets fingerprint must change even when the size stays the
// same.
TEST(NationalManifest, FingerprintFollowsSizeTimeAndPresets) {
    test::TempDir dir("gw-fp");
    test::writeBytes(dir / "a.preset", "product A\n");
    const std::string p1 = presetsFingerprint(dir.path());
    test::writeBytes(dir / "a.preset", "product B\n");
    EXPECT_NE(presetsFingerprint(dir.path()), p1);
    const std::string f1 = Fingerprint().addFileStamp(dir / "a.preset").hex();
    EXPECT_EQ(Fingerprint().addFileStamp(dir / "a.preset").hex(), f1);
    test::writeBytes(dir / "a.preset", "product BB\n");
    EXPECT_NE(Fingerprint().addFileStamp(dir / "a.preset").hex(), f1);
    // Where the text is split between add calls changes the hash, so "ab" + "c" differs from "a" +
    // "bc".
    EXPECT_NE(Fingerprint().add("ab").add("c").hex(), Fingerprint().add("a").add("bc").hex());
}

// Archives made with Python's zipfile (entries: name -> content; a content starting "link:"
// makes a symbolic link to the rest).
void writeZip(const std::filesystem::path& zip,
              const std::vector<std::pair<std::string, std::string>>& entries) {
    // Each entry becomes one writestr call on the archive. Names and contents go between single
    // quotes, so they must hold no quote of their own.
    std::string py = "import zipfile\nz = zipfile.ZipFile('" + zip.string() + "', 'w')\n";
    for (const auto& [name, content] : entries) {
        if (content.rfind("link:", 0) == 0)
            py += "i = zipfile.ZipInfo('" + name +
                  "'); i.create_system = 3; i.external_attr = 0o120777 << 16; z.writestr(i, '" +
                  content.substr(5) + "')\n";
        else
            py += "z.writestr('" + name + "', '" + content + "')\n";
    }
    // The script is written beside the archive and run with python3. The ASSERT leaves only this
    // helper, so a failed run shows up as a failure of the test that called it.
    py += "z.close()\n";
    test::writeBytes(zip.parent_path() / "mkzip.py", py);
    ASSERT_EQ(std::system(("python3 '" + (zip.parent_path() / "mkzip.py").string() + "'").c_str()),
              0);
}

// On success unpackZip returns an empty string and places entries under files/ inside the scratch
// folder, keeping their folders. On refusal it returns a reason naming the archive and leaves no
// scratch folder.
TEST(NationalUnpack, DownloadsUnpackedSafelyOrRefusedWhole) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> entries;
        const char* refusal; // empty: unpacked
    };
    const Case cases[] = {
        {"plain", {{"data/SU_Building.shp", "shp"}, {"data/doc/readme.txt", "hi"}}, ""},
        {"climbs out",
         {{"SU_Road.shp", "x"}, {"../../SU_Building.shp", "x"}},
         "holds an entry outside its folder"},
        {"absolute", {{"/tmp/SU_Building.shp", "x"}}, "holds an entry outside its folder"},
        {"link", {{"SU_Road.shp", "link:/etc/passwd"}}, "holds a link or a special file"},
    };
    for (const auto& c : cases) {
        test::TempDir dir("gw-unzip");
        writeZip(dir / "d.zip", c.entries);
        test::FakeHost host;
        PosixShell shell;
        const std::string why = unpackZip(dir / "d.zip", dir / "scratch" / "z", shell, host);
        if (std::string(c.refusal).empty()) {
            EXPECT_EQ(why, "") << c.what;
            EXPECT_EQ(test::readBytes(dir / "scratch/z/files/data/SU_Building.shp"), "shp");
            EXPECT_TRUE(std::filesystem::exists(dir / "scratch/z/files/data/doc/readme.txt"));
        } else {
            EXPECT_NE(why.find(c.refusal), std::string::npos) << c.what << ": " << why;
            EXPECT_NE(why.find("d.zip"), std::string::npos) << why;
            EXPECT_FALSE(std::filesystem::exists(dir / "scratch" / "z")) << c.what;
        }
        // Whatever the case, no entry may land above the temporary folder or at the absolute path
        // it names.
        EXPECT_FALSE(std::filesystem::exists(dir.path().parent_path() / "SU_Building.shp"));
        EXPECT_FALSE(std::filesystem::exists("/tmp/SU_Building.shp"));
    }
    test::TempDir dir("gw-unzip");
    test::FakeHost host;
    PosixShell shell;
    // Bytes that are not a zip and a path that does not exist give two different reasons, not an
    // exception.
    test::writeBytes(dir / "bad.zip", "not a zip");
    EXPECT_NE(unpackZip(dir / "bad.zip", dir / "z", shell, host).find("cannot be listed"),
              std::string::npos);
    EXPECT_NE(unpackZip(dir / "none.zip", dir / "z", shell, host).find("no such archive"),
              std::string::npos);
}

TEST(NationalMemory, JavaHeapsFitTheFreeMemoryAndTheJobs) {
    // One GiB expressed in KiB, the unit memoryPlan takes.
    constexpr long long kGiB = 1024 * 1024; // in KiB
    struct Case {
        long long freeKiB;
        int jobs;
        int slots, heapMiB, deviceHeapMiB;
    };
    // The heaps in these cases are 60% of free memory shared among the slots. For 20 GiB that is
    // 12288 MiB, or 6144 each for two jobs. For 4 GiB it is 2457 MiB, so only one mkgmap runs at a
    // time. With free memory unknown (0), the device heap is 1024 MiB a job: 3072 for three jobs.
    const Case cases[] = {
        {20 * kGiB, 2, 2, 6144, 8192},    // plenty: every job compiles at once
        {100 * kGiB, 64, 30, 2048, 8192}, // many jobs share it, each as much as a dense tile needs
        {4 * kGiB, 4, 1, 2457, 2457},     // short: one mkgmap at a time
        {kGiB / 2, 2, 1, 512, 512},       // very short: the least Java is given
        {0, 3, 1, 3072, 3072},            // unknown: 1 GiB a job
    };
    for (const auto& c : cases) {
        const MemoryPlan p = memoryPlan(c.freeKiB, c.jobs);
        EXPECT_EQ(p.mkgmapSlots, c.slots) << c.freeKiB << " " << c.jobs;
        EXPECT_EQ(p.heapMiB, c.heapMiB) << c.freeKiB << " " << c.jobs;
        EXPECT_EQ(p.deviceHeapMiB, c.deviceHeapMiB) << c.freeKiB << " " << c.jobs;
        EXPECT_LE(p.mkgmapSlots, c.jobs);
        // Below 1 GiB the 512 MiB floor can exceed 60% of free memory, so the bound is only
        // checked above that.
        if (c.freeKiB > kGiB) {
            EXPECT_LE(static_cast<long long>(p.mkgmapSlots) * p.heapMiB, c.freeKiB * 6 / 10 / 1024);
        }
    }
}

} // namespace
} // namespace gw
