#include "national/split.h"

#include "common/error.h"
#include "common/numtext.h"
#include "common/textfile.h"
#include "shape/mergemp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numeric>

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

// The first "(lat,lon)" after the first "Data" key of a section's text.
bool firstPair(std::string_view text, float& lat, float& lon) {
    std::size_t at = 0;
    while ((at = text.find("Data", at)) != std::string_view::npos) {
        if (at == 0 || text[at - 1] == '\n') {
            const auto open = text.find('(', at);
            const auto comma = text.find(',', open);
            const auto eol = text.find('\n', at);
            if (open != std::string_view::npos && comma != std::string_view::npos && open < eol) {
                lat = static_cast<float>(leadingNumber(text.substr(open + 1, comma - open - 1)));
                lon = static_cast<float>(leadingNumber(text.substr(comma + 1)));
                return true;
            }
        }
        at += 4;
    }
    return false;
}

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

std::vector<SplitItem> representativePoints(const SectionIndex& index) {
    const std::size_t total = index.areas.size() + index.lines.size() + index.points.size();
    std::vector<SplitItem> items(total);
    // Read file by file in offset order, so each file is read once from start to end.
    std::vector<std::pair<const SectionSpan*, std::size_t>> order;
    order.reserve(total);
    std::size_t k = 0;
    for (const auto* group : {&index.areas, &index.lines, &index.points})
        for (const auto& span : *group)
            order.emplace_back(&span, k++);
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        return a.first->file != b.first->file ? a.first->file < b.first->file
                                              : a.first->offset < b.first->offset;
    });
    std::ifstream in;
    std::size_t open = static_cast<std::size_t>(-1);
    std::string text;
    for (const auto& [span, at] : order) {
        if (span->file != open) {
            in.close();
            in.clear();
            open = span->file;
            in.open(index.files[open], std::ios::binary);
            if (!in)
                throw Error(fileMessage(index.files[open], "the map file cannot be read"));
        }
        text.resize(static_cast<std::size_t>(span->length));
        in.seekg(static_cast<std::streamoff>(span->offset));
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        if (in.gcount() != static_cast<std::streamsize>(text.size()))
            throw Error(fileMessage(index.files[open], "the map file ended early"));
        SplitItem& item = items[at];
        item.bytes = static_cast<std::uint32_t>(std::min<std::uint64_t>(span->length, 0xffffffffu));
        firstPair(text, item.lat, item.lon); // a section without points stays at 0,0
    }
    return items;
}

} // namespace gw
