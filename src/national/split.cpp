#include "national/split.h"

#include "common/error.h"
#include "common/numtext.h"
#include "common/textfile.h"
#include "shape/mergecut.h"
#include "shape/mergemp.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <numeric>

#include <fcntl.h>
#include <unistd.h>

namespace gw {

namespace fs = std::filesystem;

namespace {

// Measured on OS OpenMap Local-like tiles (bench/national): 317,100 sections (mostly
// five-point buildings) of 43.8 MB Polish text compiled to an RGN of 4,469,838 bytes, 14.1 a
// section, which the two figures below give; lines and areas with more points take more of
// both. The margin covers what such a fit misses.
constexpr double kRgnPerSection = 6.0;
constexpr double kRgnPerByte = 0.06;
constexpr double kSafetyMargin = 1.25;
constexpr int kMaxDepth = 12;

struct Cutter {
    const std::vector<SplitItem>& items;
    double limit;
    std::vector<std::uint8_t>& part;
    int parts = 0;

    double cost(const std::vector<std::uint32_t>& which) const {
        std::uint64_t bytes = 0;
        for (auto i : which)
            bytes += items[i].bytes;
        return estimatedRgnBytes(which.size(), bytes);
    }

    void cut(std::vector<std::uint32_t> which, double s, double w, double n, double e, int depth) {
        if (which.empty())
            return;
        if (cost(which) <= limit) {
            if (++parts > kMaxParts)
                throw Error("the tile needs more than " + std::to_string(kMaxParts) +
                            " parts to stay within mkgmap's limits");
            for (auto i : which)
                part[i] = static_cast<std::uint8_t>(parts);
            return;
        }
        if (depth >= kMaxDepth)
            throw Error("a part of the tile cannot be cut small enough for mkgmap: " +
                        std::to_string(which.size()) + " features within " + generalNumber(n - s) +
                        " degrees");
        // Halve across the longer side (east-west degrees shrink with the latitude).
        const double midLat = (s + n) / 2;
        const bool acrossLon = (e - w) * std::cos(midLat * 3.14159265358979 / 180) > (n - s);
        const double mid = acrossLon ? (w + e) / 2 : midLat;
        std::vector<std::uint32_t> low, high;
        for (auto i : which)
            ((acrossLon ? items[i].lon : items[i].lat) < mid ? low : high).push_back(i);
        which.clear();
        which.shrink_to_fit();
        if (acrossLon) {
            cut(std::move(low), s, w, n, mid, depth + 1);
            cut(std::move(high), s, mid, n, e, depth + 1);
        } else {
            cut(std::move(low), s, w, mid, e, depth + 1);
            cut(std::move(high), mid, w, n, e, depth + 1);
        }
    }
};

// The files of an index, each opened when first read, read by offsets among all of them.
class IndexFiles {
public:
    explicit IndexFiles(const SectionIndex& index) : index_(index), fds_(index.files.size(), -1) {}
    ~IndexFiles() {
        for (int fd : fds_)
            if (fd >= 0)
                ::close(fd);
    }
    IndexFiles(const IndexFiles&) = delete;
    IndexFiles& operator=(const IndexFiles&) = delete;

    // size bytes at offset, all within one file.
    void read(char* to, std::size_t size, std::uint64_t offset) {
        const std::size_t k = fileOf(offset);
        if (fds_[k] < 0) {
            fds_[k] = ::open(index_.files[k].c_str(), O_RDONLY | O_CLOEXEC);
            if (fds_[k] < 0)
                throw Error(
                    fileMessage(index_.files[k], "the map file cannot be read: " + systemError()));
        }
        const std::uint64_t at = offset - index_.bases[k];
        std::size_t got = 0;
        while (got < size) {
            const ssize_t n = ::pread(fds_[k], to + got, size - got, static_cast<off_t>(at + got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw Error(
                    fileMessage(index_.files[k], "the map file cannot be read: " + systemError()));
            if (n == 0)
                throw Error(fileMessage(index_.files[k], "the map file ended early"));
            got += static_cast<std::size_t>(n);
        }
    }

    // The sections found at offset are not those indexed there.
    [[noreturn]] void changed(std::uint64_t offset) const {
        if (index_.files.empty())
            throw Error("the index of the tile's sections names no map file");
        throw Error(fileMessage(index_.files[fileOf(offset)],
                                "the map file changed after its sections were indexed"));
    }

private:
    std::size_t fileOf(std::uint64_t offset) const {
        const auto after = std::upper_bound(index_.bases.begin(), index_.bases.end(), offset);
        return after == index_.bases.begin()
                   ? 0
                   : static_cast<std::size_t>(after - index_.bases.begin()) - 1;
    }

    const SectionIndex& index_;
    std::vector<int> fds_;
};

constexpr std::size_t kReadBytes = 256 << 10;
constexpr std::size_t kLineKept = 4096; // of a line: enough for its key and its first pair

// The sections of a stretch of a map file (an area, or a run of lines or points), read a
// block at a time and cut by SectionCutter. Of each line only its start is handed to the cutter
// (kLineKept bytes): enough for its key and first pair, and a line cut short is never "[END]".
class StretchReader {
public:
    explicit StretchReader(IndexFiles& files) : files_(files) {}

    // Each section within [offset, offset + length): done(its place, its representative point
    // and bytes).
    template <class Done> void cut(std::uint64_t offset, std::uint64_t length, Done&& done) {
        SectionCutter cutter(SectionReads::FirstPoint);
        line_.clear();
        std::uint64_t lineStart = offset;
        const auto line = [&] {
            SectionCutter::Section s;
            if (cutter.line(line_, lineStart, s)) {
                const std::uint64_t bytes = s.end - s.offset;
                done(SectionPlace{s.offset, bytes},
                     SplitItem{
                         static_cast<float>(s.lat), static_cast<float>(s.lon),
                         static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes, 0xffffffffu))});
            }
            line_.clear();
        };
        const std::uint64_t end = offset + length;
        for (std::uint64_t pos = offset; pos < end;) {
            const auto want =
                static_cast<std::size_t>(std::min<std::uint64_t>(end - pos, kReadBytes));
            buf_.resize(want);
            files_.read(buf_.data(), want, pos);
            const char* const begin = buf_.data();
            const char* const stop = begin + want;
            const char* from = begin;
            while (const char* nl = static_cast<const char*>(
                       std::memchr(from, '\n', static_cast<std::size_t>(stop - from)))) {
                keep(from, static_cast<std::size_t>(nl - from));
                line();
                lineStart = pos + static_cast<std::uint64_t>(nl - begin) + 1;
                from = nl + 1;
            }
            keep(from, static_cast<std::size_t>(stop - from));
            pos += want;
        }
        if (!line_.empty())
            line(); // the last "[END]", its line end not part of the stretch
    }

private:
    void keep(const char* from, std::size_t n) {
        line_.append(from, std::min(n, kLineKept - line_.size()));
    }

    IndexFiles& files_;
    std::string buf_;
    std::string line_; // the start of the line being read
};

} // namespace

std::string buildMapNumber(int squareIndex, int part) {
    return std::to_string(kFirstBuildMapNumber + squareIndex * 64L + part);
}

double estimatedRgnBytes(std::uint64_t sections, std::uint64_t bytes) {
    return kSafetyMargin * (kRgnPerSection * static_cast<double>(sections) +
                            kRgnPerByte * static_cast<double>(bytes));
}

int splitByArea(const std::vector<SplitItem>& items, double limit,
                std::vector<std::uint8_t>& part) {
    part.assign(items.size(), 0);
    std::vector<std::uint32_t> all(items.size());
    std::iota(all.begin(), all.end(), 0u);
    Cutter c{items, limit, part};
    if (c.cost(all) <= limit)
        return 0;
    double s = 90, w = 180, n = -90, e = -180;
    for (const auto& it : items) {
        s = std::min<double>(s, it.lat);
        n = std::max<double>(n, it.lat);
        w = std::min<double>(w, it.lon);
        e = std::max<double>(e, it.lon);
    }
    // The box closed on the north and east by a hair, so the largest point falls inside.
    c.cut(std::move(all), s, w, n + 1e-6, e + 1e-6, 0);
    return c.parts;
}

std::vector<SplitItem> representativePoints(const SectionIndex& index,
                                            std::vector<SectionPlace>& linesAndPoints) {
    std::vector<SplitItem> items;
    items.reserve(index.areas.size() + index.lineCount + index.pointCount);
    linesAndPoints.clear();
    linesAndPoints.reserve(index.lineCount + index.pointCount);
    IndexFiles files(index);
    StretchReader reader(files);
    for (const SectionIndex::Area& a : index.areas) {
        const std::uint64_t offset = a.where >> SectionIndex::kLengthBits;
        std::uint64_t length = a.where & SectionIndex::kLongArea;
        if (length == SectionIndex::kLongArea) {
            const auto it = std::lower_bound(
                index.longAreas.begin(), index.longAreas.end(), offset,
                [](const SectionIndex::Run& r, std::uint64_t o) { return r.offset < o; });
            if (it == index.longAreas.end() || it->offset != offset)
                throw Error("a long area is missing from the index of the tile's sections");
            length = it->length;
        }
        std::size_t found = 0;
        SplitItem item;
        reader.cut(offset, length, [&](const SectionPlace&, const SplitItem& got) {
            if (found++ == 0)
                item = got;
        });
        if (found != 1)
            files.changed(offset);
        item.bytes = static_cast<std::uint32_t>(std::min<std::uint64_t>(length, 0xffffffffu));
        items.push_back(item);
    }
    for (const auto& [runs, count] :
         {std::pair{&index.lines, index.lineCount}, std::pair{&index.points, index.pointCount}}) {
        std::size_t found = 0;
        for (const SectionIndex::Run& r : *runs) {
            reader.cut(r.offset, r.length, [&](const SectionPlace& place, const SplitItem& item) {
                items.push_back(item);
                linesAndPoints.push_back(place);
                ++found;
            });
            if (found > count)
                files.changed(r.offset);
        }
        if (found != count)
            files.changed(runs->empty() ? 0 : runs->back().offset);
    }
    return items;
}

} // namespace gw
