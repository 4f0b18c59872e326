/*
 * Turns the sources into one device map in DIR. It locks the folder, clears the scratch folders of
 * killed runs, unpacks .zip sources and groups the shapefiles by tile. Each tile gets a
 * fingerprint, and a tile whose manifest record matches and whose maps exist is reused. The other
 * tiles are built on a pool of threads that take indices from one atomic counter; one mutex guards
 * the manifest, the result and every observer call, and the manifest is rewritten after each tile
 * that succeeds. Last, mkgmap compiles the device map, but only when its own fingerprint changed
 * or its files are missing.
 */
#include "national/build.h"

#include "common/error.h"
#include "common/textfile.h"
#include "national/manifest.h"
#include "national/split.h"
#include "national/tiles.h"
#include "national/tilework.h"
#include "national/unpack.h"
#include "output/deviceinstall.h"
#include "output/devicemap.h"
#include "output/mkgmap.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace gw {

namespace fs = std::filesystem;

namespace {

// Divisor that turns KiB into MiB, since /proc/meminfo reports kB.
constexpr long long kMiB = 1024;            // in KiB
constexpr long long kMkgmapWantsMiB = 2048; // a dense tile's map compiles within this
constexpr long long kMaxHeapMiB = 8192;     // more does not help mkgmap
// The scratch folder inside DIR, ".build-work-PID": a run killed with kill -9 leaves its mkgmap
// runs (their own process group) going on in its folder until they end; the next run never
// shares that folder with them.
constexpr const char* kWorkPrefix = ".build-work-";

// An exclusive lock on DIR/.build-lock for the length of a run: two builds never share a folder.
class FolderLock {
public:
    // O_NOFOLLOW makes the open fail on a symlink named .build-lock. LOCK_NB fails at once when
    // the lock is held. O_CLOEXEC keeps child processes such as mkgmap from inheriting the
    // descriptor. A failed open leaves locked_ false.
    explicit FolderLock(const fs::path& dir) {
        fd_ =
            ::open((dir / ".build-lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        locked_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
    }
    // Closing the descriptor releases the flock; the lock file itself stays in DIR.
    ~FolderLock() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // Copies are deleted: two copies would close the same descriptor twice.
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool locked() const { return locked_; }

private:
    int fd_ = -1;
    bool locked_ = false;
};

// Lowers ASCII letters only, independent of locale, so ".ZIP" compares equal to ".zip".
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The companions of a shapefile that the conversion reads.
std::vector<fs::path> companions(const fs::path& shp) {
    std::vector<fs::path> out;
    for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg"}) {
        fs::path p = shp;
        p.replace_extension(ext);
        out.push_back(p);
        fs::path upper = shp;
        std::string e = ext;
        for (char& ch : e)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        upper.replace_extension(e);
        if (upper != p)
            out.push_back(upper);
    }
    return out;
}

// The options of mkgmap that the tile maps and the device map share (code page, sorting, ...):
// those the device map's own command line gives, so the index matches the maps.
std::vector<std::string> sharedMkgmapOptions(const std::string& jar,
                                             const DeviceMapSettings& settings) {
    // Builds a device command line with no inputs only to read its options. Prefix matching keeps
    // an argument such as "--code-page=…" whole.
    const auto device = deviceMapArguments(jar, "/", settings, {}, {}, {});
    std::vector<std::string> out;
    for (const auto& a : device)
        for (const char* key : {"--code-page", "--latin1", "--unicode", "--lower-case"})
            if (a.rfind(key, 0) == 0)
                out.push_back(a);
    return out;
}

} // namespace

// Reads the file as word, number, unit triples. It returns 0 when the file cannot be read or
// MemAvailable is not reached, and memoryPlan treats that as unknown.
long long availableMemoryKiB() {
    std::ifstream in("/proc/meminfo");
    std::string key;
    long long value = 0;
    std::string unit;
    while (in >> key >> value >> unit)
        if (key == "MemAvailable:")
            return value;
    return 0;
}

// Example: 16777216 KiB free and 8 jobs give a budget of 16777216*6/10/1024 = 9830 MiB. Slots are
// clamp(9830/2048=4, 1, 8) = 4, the heap is clamp(9830/4=2457, 512, 8192) = 2457, and the device
// heap is 8192. With memory unknown, the budget is 1024 per job.
MemoryPlan memoryPlan(long long availableKiB, int jobs) {
    MemoryPlan p;
    // A jobs count of zero or below is treated as one.
    jobs = std::max(1, jobs);
    // Six tenths of what is free goes to Java; the rest stays for the conversions (about
    // 100 MiB each) and the system.
    const long long budgetMiB =
        availableKiB > 0 ? availableKiB * 6 / 10 / kMiB : 1024 * static_cast<long long>(jobs);
    p.mkgmapSlots =
        static_cast<int>(std::clamp<long long>(budgetMiB / kMkgmapWantsMiB, 1, std::min(jobs, 64)));
    p.heapMiB =
        static_cast<int>(std::clamp<long long>(budgetMiB / p.mkgmapSlots, 512, kMaxHeapMiB));
    p.deviceHeapMiB = static_cast<int>(std::clamp<long long>(budgetMiB, 512, kMaxHeapMiB));
    return p;
}

NationalResult buildNational(const NationalBuildOptions& opt, Shell& shell, Host& host,
                             const NationalObserver& observer) {
    const auto start = std::chrono::steady_clock::now();
    NationalResult result;
    // finish stamps the elapsed seconds and returns a copy of result. fail first appends its
    // message, so every early return carries its reason.
    auto finish = [&] {
        result.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return result;
    };
    auto fail = [&](const std::string& why) {
        result.errors.push_back(why);
        return finish();
    };
    std::error_code ec;
    // Errors of create_directories are ignored; the is_directory check that follows decides.
    fs::create_directories(opt.outDir, ec);
    if (!fs::is_directory(opt.outDir, ec))
        return fail(fileMessage(opt.outDir, "is not a folder and cannot be made"));
    // The lock is taken before anything in DIR is touched. It is held until return, so the scratch
    // folders removed below belong to no live build.
    FolderLock lock(opt.outDir);
    if (!lock.locked())
        return fail(fileMessage(opt.outDir, "another build is writing into this folder"));
    const std::string jar = resolveJar(opt.mkgmapJar);
    if (jar.empty())
        return fail("cannot locate mkgmap.jar");
    if (const std::string p = deviceSettingsProblem(opt.device); !p.empty())
        return fail("the device map setting " + p);
    // What killed runs left: under the lock no other build is running in DIR.
    for (fs::directory_iterator it(opt.outDir, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().rfind(kWorkPrefix, 0) == 0 && !it->is_symlink(ec) &&
            it->is_directory(ec)) {
            // Only real directories with the prefix are removed, never symlinks, and errors are
            // ignored.
            std::error_code removed;
            fs::remove_all(it->path(), removed);
        }
    // The PID suffix keeps this run out of a folder a killed run's mkgmap may still be writing.
    const fs::path work = opt.outDir / (kWorkPrefix + std::to_string(::getpid()));
    ec.clear();
    fs::create_directories(work, ec);
    if (ec)
        return fail(fileMessage(work, "cannot be made: " + ec.message()));
    // Runs on every return after this point and deletes the scratch folder with the unpacked
    // downloads. It is declared after lock, so it is destroyed first and the folder goes while the
    // lock is still held.
    struct RemoveWork {
        fs::path p;
        ~RemoveWork() {
            std::error_code e;
            fs::remove_all(p, e);
        }
    } removeWork{work};
    removeStaleTemporaries(opt.outDir);

    // 1. The sources: downloads unpacked, shapefiles grouped by square.
    std::vector<fs::path> folders;
    // The index gives each download its own folder (zip0, zip1, ...). A directory whose name ends
    // in .zip is used as a folder.
    for (std::size_t i = 0; i < opt.sources.size(); ++i) {
        const fs::path& s = opt.sources[i];
        if (lower(s.extension().string()) == ".zip" && !fs::is_directory(s, ec)) {
            const fs::path dest = work / ("zip" + std::to_string(i));
            if (observer.stage)
                observer.stage("Unpacking " + s.string());
            const std::string why = unpackZip(s, dest, shell, host);
            if (!why.empty())
                return fail(why);
            folders.push_back(dest / "files");
        } else {
            folders.push_back(s);
        }
    }
    std::vector<std::string> errors;
    // All grouping problems are returned together, with nothing else added.
    const auto groups = groupByTile(folders, errors);
    if (!errors.empty()) {
        result.errors = errors;
        return result;
    }
    if (groups.empty())
        return fail("no shapefile (.shp) found in the sources given");
    // True when any source has a .zip extension, even a folder. Then every file is fingerprinted
    // by name and size instead of path and time.
    const bool fromZip = std::any_of(opt.sources.begin(), opt.sources.end(), [](const auto& s) {
        return lower(s.extension().string()) == ".zip";
    });

    // 2. What each tile is made from, and which are still as the manifest says.
    const fs::path manifestPath = opt.outDir / kManifestName;
    BuildManifest manifest;
    try {
        // An unreadable manifest leaves it empty, so nothing matches and every tile is rebuilt.
        if (fs::exists(manifestPath, ec))
            manifest = parseManifest(readRegularFile(manifestPath));
    } catch (const Error& e) {
        host.message(std::string(e.what()) + "; every tile is built again");
    }
    // The squares of the whole build, given to every job for the edge rule.
    std::set<int> squares;
    for (const auto& g : groups)
        if (!g.tile.empty())
            squares.insert(gridSquareIndex(g.tile));
    const std::string presets = presetsFingerprint(opt.presetsDir);
    const auto mkgmapOptions = sharedMkgmapOptions(jar, opt.device);
    std::vector<TileJob> jobs;
    for (const auto& g : groups) {
        TileJob j;
        // Files of no square form the single tile "GB", which has kNoSquareIndex.
        j.name = g.tile.empty() ? "GB" : g.tile;
        j.squareIndex = g.tile.empty() ? kNoSquareIndex : gridSquareIndex(g.tile);
        j.files = g.files;
        j.buildSquares = squares;
        Fingerprint f;
        // Changing any of these pieces (version, presets, datum, cut limit, device ids, shared
        // options) rebuilds every tile.
        f.add("gridwell national build 1").add(opt.programVersion).add(presets);
        f.add(opt.exactDatum ? "exact"
                             : "correction " + opt.correction.lat + " " + opt.correction.lon);
        f.add(std::to_string(opt.rgnLimit)).add(opt.device.familyId).add(opt.device.productId);
        for (const auto& o : mkgmapOptions)
            f.add(o);
        // The edge rule looks at the neighbouring squares: whether each is in the build.
        const int e = j.squareIndex % kGridSquaresEast, n = j.squareIndex / kGridSquaresEast;
        for (int dn = -1; dn <= 1; ++dn)
            for (int de = -1; de <= 1; ++de) {
                const int ne = e + de, nn = n + dn;
                const bool in = ne >= 0 && ne < kGridSquaresEast && nn >= 0 &&
                                nn < kGridSquaresNorth && squares.count(nn * kGridSquaresEast + ne);
                f.add(in ? 1 : 0);
            }
        for (const auto& file : g.files) {
            // A download unpacked again has new times: its files count by name and bytes.
            f.add(fromZip ? file.filename().string() : fs::absolute(file, ec).string());
            for (const auto& c : companions(file)) {
                if (!fs::exists(c, ec))
                    continue;
                if (fromZip)
                    f.add(c.filename().string()).add(static_cast<long long>(fs::file_size(c, ec)));
                else
                    f.addFileStamp(c);
                // Only .shp and .dbf bytes, in these two cases, count toward j.bytes, which is
                // used for ordering and progress.
                if (c.extension() == ".shp" || c.extension() == ".dbf" || c.extension() == ".SHP" ||
                    c.extension() == ".DBF")
                    j.bytes += fs::file_size(c, ec);
            }
        }
        j.fingerprint = f.hex();
        jobs.push_back(std::move(j));
    }

    std::vector<TileJob> todo;
    std::uint64_t todoBytes = 0;
    for (auto& j : jobs) {
        const auto it = manifest.tiles.find(j.name);
        // Reuse needs a matching fingerprint and every recorded .img present. A record with no
        // maps is reused on its fingerprint alone.
        bool reuse = it != manifest.tiles.end() && it->second.fingerprint == j.fingerprint;
        if (reuse)
            for (const auto& m : it->second.maps)
                reuse = reuse && fs::is_regular_file(opt.outDir / (m + ".img"), ec);
        if (!reuse) {
            todoBytes += j.bytes;
            todo.push_back(j);
        }
    }
    // The largest tiles first, so that the last ones to finish are small.
    std::stable_sort(todo.begin(), todo.end(),
                     [](const auto& a, const auto& b) { return a.bytes > b.bytes; });
    // Gets the count of all tiles, but the bytes of only the tiles to build.
    if (observer.planned)
        observer.planned(static_cast<int>(jobs.size()), todoBytes);

    // 3. The tiles, on the threads. Reused ones are reported first.
    const int threads = std::max(
        1, opt.jobs > 0 ? opt.jobs : static_cast<int>(std::thread::hardware_concurrency()));
    const MemoryPlan memory = memoryPlan(availableMemoryKiB(), threads);
    std::counting_semaphore<64> slots(memory.mkgmapSlots);
    // Presets are loaded once and shared by pointer. A bad preset is reported and skipped, without
    // stopping the build.
    auto presetSet = std::make_shared<PresetSet>(loadPresets(opt.presetsDir));
    for (const auto& e : presetSet->errors)
        host.message("preset skipped: " + e);
    // The context holds references to slots, shell and host. Every thread is joined before they go
    // out of scope.
    TileContext context{opt, presetSet, work, jar, memory, mkgmapOptions, slots, shell, host};
    std::mutex mutex; // the manifest, the result and the observer
    for (const auto& j : jobs) {
        const auto it = manifest.tiles.find(j.name);
        if (std::any_of(todo.begin(), todo.end(), [&](const auto& t) { return t.name == j.name; }))
            continue;
        TileOutcome o;
        o.tile = j.name;
        o.reused = o.ok = true;
        o.maps = it->second.maps;
        o.features = it->second.features;
        o.warnings = it->second.warnings;
        o.sourceBytes = j.bytes;
        if (observer.finished)
            observer.finished(o);
        result.outcomes.push_back(std::move(o));
    }
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        for (;;) {
            // Each index is handed out once, largest tile first. After a stop, the remaining
            // indices are skipped.
            const std::size_t k = next++;
            if (k >= todo.size() || host.interrupted() || host.stopRequested())
                return;
            {
                // Observer calls happen under the mutex, so they come one at a time as the header
                // promises.
                std::lock_guard<std::mutex> g(mutex);
                if (observer.started)
                    observer.started(todo[k].name);
            }
            // Built outside the lock so tiles convert in parallel.
            TileOutcome o = buildTile(todo[k], context);
            std::lock_guard<std::mutex> g(mutex);
            if (o.ok) {
                // The maps an earlier build of the tile made that this one did not (it was
                // cut into more parts then) go once the manifest no longer names them.
                std::vector<std::string> gone;
                if (const auto old = manifest.tiles.find(o.tile); old != manifest.tiles.end())
                    for (const auto& m : old->second.maps)
                        if (std::find(o.maps.begin(), o.maps.end(), m) == o.maps.end())
                            gone.push_back(m);
                // The stale .img and .mp files are removed only after the new manifest is written.
                // A failed write marks the tile failed and keeps those files.
                manifest.tiles[o.tile] = {todo[k].fingerprint, o.maps, o.features, o.warnings};
                try {
                    writeFileAtomic(manifestPath, manifestText(manifest));
                    std::error_code removed;
                    for (const auto& m : gone) {
                        fs::remove(opt.outDir / (m + ".img"), removed);
                        fs::remove(opt.outDir / (m + ".mp"), removed);
                    }
                } catch (const Error& e) {
                    o.ok = false;
                    o.errors.push_back(e.what());
                }
            } else if (o.errors.empty()) {
                // A failed tile with no errors was stopped; it is neither reported nor added to
                // outcomes.
                continue; // stopped: nothing to tell
            }
            if (observer.finished)
                observer.finished(o);
            result.outcomes.push_back(std::move(o));
        }
    };
    std::vector<std::thread> pool;
    // Starts min(threads, tiles to build) − 1 threads; the calling thread is the last worker. With
    // nothing to build, none start.
    for (int t = 1; t < std::min<int>(threads, static_cast<int>(todo.size())); ++t)
        pool.emplace_back(worker);
    worker();
    for (auto& t : pool)
        t.join();

    // Counts every tile; outcomes may be fewer after a stop.
    result.tiles = static_cast<int>(jobs.size());
    std::vector<DeviceMapInput> inputs;
    std::vector<std::string> numbers;
    for (const auto& o : result.outcomes) {
        result.reused += o.reused ? 1 : 0;
        result.features += o.features;
        result.warnings += o.warnings;
        for (const auto& e : o.errors)
            result.errors.push_back(e);
        if (o.ok)
            for (const auto& m : o.maps)
                numbers.push_back(m);
    }
    result.maps = static_cast<int>(numbers.size()); // also what a stopped build made
    // A stop is checked before errors, so a stopped build reports stopped. No device map is made
    // in either case.
    if (host.interrupted() || host.stopRequested()) {
        result.stopped = true;
        return finish();
    }
    if (!result.errors.empty())
        return finish();
    if (numbers.empty())
        return fail("no feature of the sources was kept: there is no map to put on a device");
    // Sorted so the device map's inputs do not depend on the order tiles finished in.
    std::sort(numbers.begin(), numbers.end());
    for (const auto& n : numbers)
        inputs.push_back({opt.outDir / (n + ".img"), {}});

    // 4. The device map, unless the one there was made from these very maps.
    Fingerprint device;
    device.add(opt.programVersion).add(deviceSettingsText(opt.device));
    for (const auto& o : mkgmapOptions)
        device.add(o);
    if (!opt.device.typPath.empty())
        device.addFileStamp(opt.device.typPath);
    std::vector<std::string> built; // in tile order, whatever order they finished in
    // With no errors, every outcome was built or reused and so has a manifest record. The sort
    // makes the fingerprint independent of finishing order.
    for (const auto& o : result.outcomes)
        built.push_back(o.tile + " " + manifest.tiles[o.tile].fingerprint);
    std::sort(built.begin(), built.end());
    for (const auto& b : built)
        device.add(b);
    const fs::path gmapsupp = opt.outDir / "gmapsupp.img";
    // Also rebuilt when gmapsupp.img or the overview .img is missing, even if the fingerprint
    // matches.
    if (manifest.device != device.hex() || !fs::is_regular_file(gmapsupp, ec) ||
        !fs::is_regular_file(opt.outDir / (opt.device.overviewName + ".img"), ec)) {
        if (observer.stage)
            observer.stage("Compiling the device map of " + std::to_string(numbers.size()) +
                           (numbers.size() == 1 ? " map" : " maps"));
        const fs::path devWork = work / "device";
        fs::create_directories(devWork / "out", ec);
        fs::path typ = opt.device.typPath;
        if (typ.empty()) {
            // With no TYP given, the built-in one is written into the scratch folder.
            typ = devWork / "gridwell.txt";
            writeFileAtomic(typ, gridwellTyp());
        }
        auto args = deviceMapArguments(jar, devWork / "out", opt.device, inputs, numbers, typ);
        // The heap of the device run comes from the memory plan, not from the device arguments.
        for (auto& a : args)
            if (a.rfind("-Xmx", 0) == 0)
                a = "-Xmx" + std::to_string(memory.deviceHeapMiB) + "m";
        const auto jarAt = std::find(args.begin(), args.end(), jar);
        // The insertion goes right after the jar, so these are read as mkgmap options rather than
        // Java options. Without the jar, they are appended at the end.
        args.insert(jarAt == args.end() ? args.end() : jarAt + 1,
                    {"--index", "--max-jobs=" + std::to_string(threads)});
        const ScriptRun run =
            runWords(args, devWork / "device.bat", devWork, shell, host, opt.mkgmapLimitSeconds);
        // Warnings are counted even when the run then fails.
        result.deviceReport = classifyMkgmapOutput(run.output);
        result.warnings += static_cast<long long>(result.deviceReport.warnings.size());
        if (run.stopped) {
            result.stopped = true;
            return finish();
        }
        if (!run.started || run.exitCode != 0 ||
            !fs::is_regular_file(devWork / "out" / "gmapsupp.img", ec)) {
            // The reason is the run's own error first, then mkgmap's classified reason, then the
            // exit status and the last line of output.
            const std::string why = !run.error.empty() ? run.error
                                    : !result.deviceReport.reason.empty()
                                        ? result.deviceReport.reason
                                        : "mkgmap ended with exit status " +
                                              std::to_string(run.exitCode) + ": " +
                                              lastLines(run.output, 1);
            return fail("the device map was not built: " + why);
        }
        // The scratch folder lies inside DIR, so each rename replaces the file whole. Files mkgmap
        // did not write are skipped.
        for (const std::string& name :
             {opt.device.overviewName + ".img", opt.device.overviewName + ".tdb",
              std::string("gmapsupp.img")}) {
            if (!fs::exists(devWork / "out" / name, ec))
                continue;
            fs::rename(devWork / "out" / name, opt.outDir / name, ec);
            if (ec)
                return fail(fileMessage(opt.outDir / name, "cannot be written: " + ec.message()));
        }
        // Recorded only after every rename, so a failure leaves the old fingerprint and the next
        // run compiles again.
        manifest.device = device.hex();
        try {
            writeFileAtomic(manifestPath, manifestText(manifest));
        } catch (const Error& e) {
            return fail(e.what());
        }
    } else if (observer.stage) {
        observer.stage("The device map is up to date");
    }
    result.gmapsupp = gmapsupp;
    result.gmapsuppBytes = fs::file_size(gmapsupp, ec);
    if (!opt.installDevice.empty()) {
        DeviceInstall install;
        install.map = gmapsupp;
        install.device = opt.installDevice;
        install.familyId = opt.device.familyId;
        // Any ending other than Installed fails the build, though gmapsupp.img is already in DIR.
        const InstallResult inst = installDeviceMap(install, host);
        if (inst.end != InstallEnd::Installed)
            return fail(fileMessage(opt.installDevice, "the device map was not installed"));
    }
    result.ok = true;
    return finish();
}

} // namespace gw
