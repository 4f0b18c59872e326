#include "shape/mergemp.h"

#include "common/error.h"
#include "common/numtext.h"
#include "common/textfile.h"
#include "grid/datum.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <system_error>

namespace gw {

namespace fs = std::filesystem;

namespace {

// The area a ring of "(lat,lon),(lat,lon),..." pairs encloses (shoelace, square degrees).
double ringArea(std::string_view data) {
    std::vector<std::pair<double, double>> pts;
    std::size_t i = 0;
    while ((i = data.find('(', i)) != std::string_view::npos) {
        const auto comma = data.find(',', i);
        const auto close = data.find(')', i);
        if (comma == std::string_view::npos || close == std::string_view::npos || comma > close)
            break;
        pts.emplace_back(leadingNumber(data.substr(i + 1, comma - i - 1)),
                         leadingNumber(data.substr(comma + 1, close - comma - 1)));
        i = close + 1;
    }
    double twice = 0;
    for (std::size_t a = 0; a < pts.size(); ++a) {
        const auto& p = pts[a];
        const auto& q = pts[(a + 1) % pts.size()];
        twice += p.second * q.first - q.second * p.first;
    }
    return std::fabs(twice) / 2;
}

// A fresh scratch folder beside out.
fs::path scratchFolder(const fs::path& out) {
    std::random_device rd;
    const fs::path dir = out.parent_path().empty() ? fs::path(".") : out.parent_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[40];
        std::snprintf(name, sizeof name, ".gridwell-merge-%08x", static_cast<unsigned>(rd()));
        std::error_code ec;
        if (fs::create_directory(dir / name, ec))
            return dir / name;
    }
    throw Error(fileMessage(dir, "no scratch folder can be made for the merge"));
}

struct RemoveFolder {
    fs::path path;
    ~RemoveFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

} // namespace

void indexSections(const fs::path& map, SectionIndex& index) {
    std::ifstream in(map, std::ios::binary);
    if (!in.is_open())
        throw Error(fileMessage(map, "the map file cannot be read"));
    const std::size_t file = index.files.size();
    index.files.push_back(map);
    std::string raw;
    std::uint64_t pos = 0;
    std::string tag; // of the section being read; empty between sections
    SectionSpan span;
    span.file = file;
    bool first = true;
    while (std::getline(in, raw)) {
        const std::uint64_t lineStart = pos;
        pos += raw.size() + (in.eof() ? 0 : 1);
        std::string_view line = raw;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (first && line == kWgs84MapComment)
            index.wgs84 = true;
        first = false;
        if (tag.empty()) {
            if (line.size() > 2 && line.front() == '[') {
                tag.assign(line);
                span.offset = lineStart;
                span.area = 0;
            }
            continue;
        }
        if (tag == "[IMG ID]") { // the header
            if (line == "[END-IMG ID]")
                tag.clear();
            continue;
        }
        if (line.rfind("Data", 0) == 0) {
            const auto eq = line.find('=');
            if (eq != std::string_view::npos)
                span.area += ringArea(line.substr(eq + 1));
        }
        if (line == "[END]") {
            span.length = lineStart + line.size() - span.offset;
            if (tag == "[POLYGON]" || tag == "[RGN80]")
                index.areas.push_back(span);
            else if (tag == "[POLYLINE]" || tag == "[RGN40]")
                index.lines.push_back(span);
            else
                index.points.push_back(span);
            tag.clear();
        }
    }
    if (in.bad())
        throw Error(fileMessage(map, "the map file cannot be read in full"));
}

void writeMerged(SectionIndex& index, const std::function<void(std::string_view)>& write) {
    std::stable_sort(index.areas.begin(), index.areas.end(),
                     [](const SectionSpan& a, const SectionSpan& b) { return a.area > b.area; });
    if (index.wgs84) {
        write(kWgs84MapComment);
        write("\r\n");
    }
    write(presetMapHeader()); // the levels of the preset tables it gathers
    std::vector<std::unique_ptr<std::ifstream>> files(index.files.size());
    std::string text;
    for (const auto* group : {&index.areas, &index.lines, &index.points})
        for (const SectionSpan& s : *group) {
            auto& f = files[s.file];
            if (!f) {
                f = std::make_unique<std::ifstream>(index.files[s.file], std::ios::binary);
                if (!f->is_open())
                    throw Error(fileMessage(index.files[s.file], "the map file cannot be read"));
            }
            text.resize(s.length);
            f->seekg(static_cast<std::streamoff>(s.offset));
            f->read(text.data(), static_cast<std::streamsize>(s.length));
            if (!*f)
                throw Error(
                    fileMessage(index.files[s.file], "the map file cannot be read in full"));
            // Every line followed by CR LF, whatever ended it in the file.
            std::size_t p = 0;
            while (p <= text.size()) {
                auto nl = text.find('\n', p);
                if (nl == std::string::npos)
                    nl = text.size();
                std::string_view line(text.data() + p, nl - p);
                if (!line.empty() && line.back() == '\r')
                    line.remove_suffix(1);
                write(line);
                write("\r\n");
                p = nl + 1;
            }
        }
}

namespace {

// The merged map written beside path and renamed over it when whole (AtomicFile): a failure
// or an interrupt leaves the old map as it was and nothing behind.
void writeMergedFile(SectionIndex& index, const fs::path& path) {
    AtomicFile out(path);
    writeMerged(index, [&out](std::string_view piece) { out.write(piece); });
    out.commit();
}

} // namespace

void MergedPreview::add(const ShapePreview& view) {
    const BBox& b = view.box;
    if (!any_) {
        box_ = b;
    } else {
        box_.xmin = std::min(box_.xmin, b.xmin);
        box_.ymin = std::min(box_.ymin, b.ymin);
        box_.xmax = std::max(box_.xmax, b.xmax);
        box_.ymax = std::max(box_.ymax, b.ymax);
    }
    any_ = true;
    complete_ = complete_ && view.sketch.complete;
    for (const auto& item : view.sketch.items)
        sketch_.add(item.kind, item.colour, view.sketch.points.data() + item.first, item.count);
}

namespace {

double sketchRingArea(const XY* p, std::size_t n) {
    double twice = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const XY& a = p[i];
        const XY& b = p[(i + 1) % n];
        twice += a.x * b.y - b.x * a.y;
    }
    return std::fabs(twice) / 2;
}

} // namespace

bool MergedPreview::show(ShapePreview& view, Canvas& canvas) {
    if (!any_)
        return false;
    using Kind = ShapeSketch::Kind;
    std::vector<std::pair<double, std::size_t>> rings;
    for (std::size_t i = 0; i < sketch_.items.size(); ++i) {
        const auto& item = sketch_.items[i];
        if (item.kind == Kind::Ring)
            rings.emplace_back(sketchRingArea(sketch_.points.data() + item.first, item.count), i);
    }
    std::stable_sort(rings.begin(), rings.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    view.fitview(box_, canvas);
    ShapeSketch& out = view.sketch;
    const auto put = [&](const ShapeSketch::Item& item) {
        out.add(item.kind, item.colour, sketch_.points.data() + item.first, item.count);
    };
    for (const auto& r : rings)
        put(sketch_.items[r.second]);
    for (const Kind kind : {Kind::Line, Kind::Point})
        for (const auto& item : sketch_.items)
            if (item.kind == kind)
                put(item);
    out.complete = out.complete && complete_ && sketch_.complete;
    view.redrawFitted(canvas);
    view.viewset = 1;
    return true;
}

bool convertMerged(const std::vector<std::string>& files, const fs::path& out, AppState& state,
                   ShapeState& shape, Host& host, Canvas& canvas, const Correction& corr,
                   const std::vector<fs::path>& projPaths,
                   const std::function<void(const std::string& file)>& starting) {
    bool all = true;
    SectionIndex sections;
    MergedPreview preview;
    std::vector<std::string> used;
    try {
        RemoveFolder scratch{scratchFolder(out)};
        for (std::size_t i = 0; i < files.size(); ++i) {
            // Each file in a folder of its own: two themes of one name never meet.
            const fs::path dir = scratch.path / std::to_string(i);
            fs::create_directory(dir);
            state.curfile = files[i];
            if (starting)
                starting(files[i]);
            if (!convshp(state, shape, host, canvas, corr, dir, projPaths)) {
                all = false;
                continue;
            }
            if (state.curfile == files[i])
                continue; // shape type 0: a header only, nothing to merge
            indexSections(state.curfile, sections);
            preview.add(shape.view);
            used.push_back(fs::path(files[i]).filename().string() +
                           (shape.preset ? " (" + shape.preset->name() + ")" : ""));
        }
        if (starting)
            starting(out.string());
        writeMergedFile(sections, out);
    } catch (const std::exception& e) {
        host.message(e.what());
        state.curfile = out.string();
        return false;
    }
    preview.show(shape.view, canvas);
    std::string text = "Merged " + std::to_string(used.size()) + " of " +
                       std::to_string(files.size()) + " files: ";
    for (std::size_t i = 0; i < used.size(); ++i)
        text += (i ? ", " : "") + used[i];
    host.status(text);
    state.curfile = out.string();
    return all;
}

} // namespace gw
