/*
 * Builds the maps of one tile. It converts each shapefile to Polish text, indexes the sections,
 * cuts them by area into parts within the RGN limit, writes a Polish file per part and runs mkgmap
 * on each. buildTile drives this path inside a work folder that is removed on every return.
 * TileHost collects the converter's messages and passes on the outer host's stop and interrupt.
 * SlotHold caps concurrent mkgmap runs through a shared semaphore. When mkgmap finds a map too
 * large, the whole tile is recut under half the limit, at most twice. The images are then moved to
 * the output folder.
 */
#include "national/tilework.h"

#include "common/canvas.h"
#include "common/error.h"
#include "common/textfile.h"
#include "national/split.h"
#include "national/tiles.h"
#include "national/unpack.h"
#include "shape/convshp.h"
#include "shape/mergemp.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace gw {

namespace fs = std::filesystem;

namespace {

// The Host of one tile's thread: messages kept for the tile's report, STOP and interrupts
// passed on from the build's host.
class TileHost : public Host {
public:
    // outer_ is a reference, so the build's host must outlive every tile's host.
    explicit TileHost(Host& outer) : outer_(outer) {}
    void showBusy() override {}
    void hideBusy() override {}
    void showProgressBar(bool) override {}
    void setProgress(double) override {}
    void yield() override {}
    // A tile stops on either the build's STOP or an interrupt. clearStop does nothing, so a tile
    // can never clear the build's stop.
    bool stopRequested() const override { return outer_.stopRequested() || outer_.interrupted(); }
    void clearStop() override {}
    bool interrupted() const override { return outer_.interrupted(); }
    void activity(const std::string&, bool) override {}
    void status(const std::string&) override {}
    // Kept so buildTile can join them into the error of the file being converted.
    void message(const std::string& text) override { messages.push_back(text); }
    // Every question is answered no without waiting, since a tile's thread has no user to ask.
    bool askYesNo(const std::string&) override { return false; }
    bool askOkCancel(const std::string&) override { return false; }

    std::vector<std::string> messages;

private:
    Host& outer_;
};

// Holds one slot from construction to destruction. acquire blocks while every slot is taken, so no
// more mkgmap runs go at once than the semaphore's count.
struct SlotHold {
    std::counting_semaphore<64>& slots;
    explicit SlotHold(std::counting_semaphore<64>& s) : slots(s) { slots.acquire(); }
    ~SlotHold() { slots.release(); }
};

// Removes the tree when destroyed and ignores errors, so the work folder goes on every return and
// on exceptions.
struct RemoveTree {
    fs::path path;
    ~RemoveTree() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// The index of only the sections of one part (part numbers per section in the order of
// representativePoints; linesAndPoints the places of the line and point sections). Each line
// and point section is a run of its own, so the part's map holds them in the tile's order.
SectionIndex partIndex(const SectionIndex& all, const std::vector<SectionPlace>& linesAndPoints,
                       const std::vector<std::uint8_t>& part, int which) {
    // files, bases and total are copied whole, so the offsets held in areas and places keep
    // pointing into the same files.
    SectionIndex out;
    out.files = all.files;
    out.bases = all.bases;
    out.total = all.total;
    out.wgs84 = all.wgs84;
    std::size_t k = 0;
    // part is read through k in representativePoints' order: one entry per area first, then the
    // lines, then the points. Both loops must keep that order.
    for (const SectionIndex::Area& a : all.areas) {
        if (part[k++] != which)
            continue;
        out.areas.push_back(a);
        // Only areas whose length field equals the kLongArea marker have a run in longAreas; the
        // others carry their length in where.
        if ((a.where & SectionIndex::kLongArea) != SectionIndex::kLongArea)
            continue;
        const std::uint64_t offset = a.where >> SectionIndex::kLengthBits;
        const auto it = std::lower_bound(
            all.longAreas.begin(), all.longAreas.end(), offset,
            [](const SectionIndex::Run& r, std::uint64_t o) { return r.offset < o; });
        if (it == all.longAreas.end() || it->offset != offset)
            throw Error("a long area is missing from the index of the tile's sections");
        out.longAreas.push_back(*it);
    }
    // Sorted by offset because long areas are looked up with lower_bound on offset, and areas need
    // not be in offset order.
    std::sort(
        out.longAreas.begin(), out.longAreas.end(),
        [](const SectionIndex::Run& a, const SectionIndex::Run& b) { return a.offset < b.offset; });
    for (std::size_t i = 0; i < linesAndPoints.size(); ++i) {
        if (part[k++] != which)
            continue;
        // Lines come first in linesAndPoints. With lineCount 3, entry i = 3 is the first point.
        const bool line = i < all.lineCount;
        (line ? out.lines : out.points)
            .push_back({linesAndPoints[i].offset, linesAndPoints[i].length});
        // Each section becomes a run of its own, and the counts follow the runs pushed.
        ++(line ? out.lineCount : out.pointCount);
    }
    return out;
}

void writePolish(SectionIndex index, const fs::path& mp) {
    AtomicFile out(mp);
    // The merged text is streamed piece by piece into out and committed only after writeMerged
    // returns.
    writeMerged(index, [&out](std::string_view piece) { out.write(piece); });
    out.commit();
}

// Joins the host's messages with "; " so they fit in one error line.
std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines)
        out += (out.empty() ? "" : "; ") + l;
    return out;
}

} // namespace

// A record outside the grid is always kept. One inside is kept by its own square's tile, or by any
// tile when its square is not among those being built.
bool keptInSquare(int square, const std::set<int>& buildSquares, double east, double north) {
    const std::string owner = gridSquareOf(east, north);
    if (owner.empty())
        return true;
    const int index = gridSquareIndex(owner);
    return index == square || !buildSquares.count(index);
}

std::vector<std::string> tileMkgmapArguments(const TileContext& c, const fs::path& outDir,
                                             const std::string& number,
                                             const std::string& description, const fs::path& mp) {
    // The JVM heap comes from heapMiB. The user's mkgmapOptions follow the fixed options, and the
    // Polish file is the last argument.
    std::vector<std::string> a = {"java",
                                  "-Xmx" + std::to_string(c.memory.heapMiB) + "m",
                                  "-jar",
                                  c.jar,
                                  "--output-dir=" + outDir.string(),
                                  "--mapname=" + number,
                                  "--description=" + description,
                                  "--family-id=" + std::to_string(c.options.device.familyId),
                                  "--product-id=" + std::to_string(c.options.device.productId)};
    a.insert(a.end(), c.mkgmapOptions.begin(), c.mkgmapOptions.end());
    a.push_back(mp.string());
    return a;
}

TileOutcome buildTile(const TileJob& job, TileContext& c) {
    const auto start = std::chrono::steady_clock::now();
    TileOutcome r;
    r.tile = job.name;
    r.sourceBytes = job.bytes;
    const fs::path work = c.work / job.name;
    RemoveTree cleanup{work};
    std::error_code ec;
    // The error of remove_all is not tested, since create_directories overwrites ec. Only a
    // failure to make work/out ends the tile here.
    fs::remove_all(work, ec);
    fs::create_directories(work / "out", ec);
    if (ec) {
        r.errors.push_back(fileMessage(work, "cannot be made: " + ec.message()));
        return r;
    }
    auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    TileHost host(c.outer);
    try {
        // 1. Each file converted into a folder of its own (two downloads may name files alike).
        SectionIndex index;
        for (std::size_t i = 0; i < job.files.size(); ++i) {
            const fs::path dir = work / ("f" + std::to_string(i));
            fs::create_directory(dir);
            AppState state;
            ShapeState shape;
            shape.presets = c.presets;
            shape.exactDatum = c.options.exactDatum;
            // Files of no square keep every record; a square's files drop records that belong to
            // another square being built.
            if (job.squareIndex != kNoSquareIndex)
                shape.keepRecord = [&job](double x, double y) {
                    return keptInSquare(job.squareIndex, job.buildSquares, x, y);
                };
            NullCanvas canvas;
            state.currentFile = job.files[i].string();
            // Cleared for each file so a failure reports only that file's messages.
            host.messages.clear();
            const bool ok = shapefileToPolish(state, shape, host, canvas, c.options.correction, dir,
                                              c.options.projPaths);
            // A stop returns r with ok false and no error added.
            if (c.outer.interrupted() || c.outer.stopRequested())
                return r;
            if (!ok) {
                r.errors.push_back(
                    fileMessage(job.files[i], "not converted: " + (host.messages.empty()
                                                                       ? std::string("failed")
                                                                       : joined(host.messages))));
                return r;
            }
            // Every .mp the converter wrote into dir is added to the one index, which grows across
            // all files of the tile.
            for (fs::directory_iterator it(dir), end; it != end; ++it)
                if (it->path().extension() == ".mp")
                    indexSections(it->path(), index);
        }
        r.features =
            static_cast<long long>(index.areas.size() + index.lineCount + index.pointCount);
        if (r.features == 0) { // every record lies in a neighbour's square: no map (mkgmap
            r.ok = true;       // refuses an empty one)
            r.seconds = elapsed();
            return r;
        }

        // 2. Cut to mkgmap's limits and merged, each part into its own Polish file; then each
        // map compiled. When mkgmap still finds a map too large (the estimate fell short), the
        // tile is cut again under half the limit, at most twice.
        std::vector<SectionPlace> linesAndPoints;
        // Read once, because points and bytes do not change between attempts; only the limit does.
        const std::vector<SplitItem> items = representativePoints(index, linesAndPoints);
        std::vector<std::pair<std::string, fs::path>> maps;
        double limit = c.options.rgnLimit;
        // The limit halves on each pass: attempt 0 uses the full limit, 1 half and 2 a quarter. A
        // failure on attempt 2 ends the tile.
        for (int attempt = 0;; ++attempt, limit /= 2) {
            std::vector<std::uint8_t> part;
            const int parts = splitByArea(items, limit, part);
            maps.clear();
            r.reports.clear();
            r.warnings = 0;
            // parts 0 means one whole map with part number 0. Otherwise parts run 1..parts; for
            // example, square 12 part 3 is map 63250771.
            for (int p = parts == 0 ? 0 : 1; p <= parts; ++p) {
                const std::string number = buildMapNumber(job.squareIndex, p);
                const fs::path mp = work / (number + ".mp");
                writePolish(partIndex(index, linesAndPoints, part, p), mp);
                maps.emplace_back(number, mp);
            }
            std::string failure;
            bool tooLarge = false;
            // Stops at the first failure, so later maps of the pass are not compiled.
            for (std::size_t m = 0; m < maps.size() && failure.empty(); ++m) {
                const auto& [number, mp] = maps[m];
                const std::string description =
                    job.name + (maps.size() > 1 ? " part " + std::to_string(m + 1) + " of " +
                                                      std::to_string(maps.size())
                                                : std::string());
                ScriptRun run;
                {
                    // The slot is held only while mkgmap runs. The stop check inside it catches a
                    // STOP that arrived while waiting.
                    SlotHold hold(c.mkgmapSlots);
                    if (c.outer.interrupted() || c.outer.stopRequested())
                        return r;
                    run = runWords(tileMkgmapArguments(c, work / "out", number, description, mp),
                                   work / (number + ".bat"), work, c.shell, host,
                                   c.options.mkgmapLimitSeconds);
                }
                if (run.stopped)
                    return r;
                MkgmapReport report = classifyMkgmapOutput(run.output);
                r.warnings += static_cast<long long>(report.warnings.size());
                const fs::path img = work / "out" / (number + ".img");
                if (!run.started || run.exitCode != 0 || !fs::is_regular_file(img)) {
                    // The first known cause wins: the run's error, a time-out, the reason read
                    // from mkgmap's output, else the exit status with the last line of output.
                    const std::string why = !run.error.empty() ? run.error
                                            : run.timedOut     ? "mkgmap ran too long and was ended"
                                            : !report.reason.empty()
                                                ? report.reason
                                                : "mkgmap ended with exit status " +
                                                      std::to_string(run.exitCode) + ": " +
                                                      lastLines(run.output, 1);
                    failure = "map " + number + " (" + description + ") not compiled: " + why;
                    // Lowercased so that any letter case of "too large" or "too big" counts. Only
                    // these words lead to a recut.
                    std::string all = run.output;
                    for (char& ch : all)
                        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                    tooLarge = all.find("too large") != std::string::npos ||
                               all.find("too big") != std::string::npos;
                }
                // The report is kept for a failing map too, and its warnings are already counted.
                r.reports.emplace_back(number, std::move(report));
            }
            if (failure.empty())
                break;
            if (!tooLarge || attempt >= 2) {
                r.errors.push_back(failure);
                return r;
            }
            // The failed pass's Polish files and images are removed before the tile is cut again,
            // since the next pass writes its own.
            for (const auto& [number, mp] : maps) {
                fs::remove(mp, ec);
                fs::remove(work / "out" / (number + ".img"), ec);
            }
        }
        // The index is released before the moves; nothing reads it after this point.
        index = SectionIndex();
        for (const auto& [number, mp] : maps) {
            // rename throws filesystem_error on failure, which is caught below. A tile can then
            // end with some images moved, but ok false.
            fs::rename(work / "out" / (number + ".img"), c.options.outDir / (number + ".img"));
            if (c.options.keepPolish)
                fs::rename(mp, c.options.outDir / (number + ".mp"));
            r.maps.push_back(number);
        }
        r.ok = true;
    } catch (const Error& e) {
        // Each error is prefixed with the tile's name, and seconds is still set for a failed tile.
        r.errors.push_back(job.name + ": " + e.what());
    } catch (const fs::filesystem_error& e) {
        r.errors.push_back(job.name + ": " + e.what());
    } catch (const std::bad_alloc&) {
        r.errors.push_back(job.name + ": out of memory");
    }
    r.seconds = elapsed();
    return r;
}

} // namespace gw
