#include "shape/mergemp.h"

#include "shape/mergeruns.h"

#include "common/error.h"
#include "common/scratchfolder.h"
#include "common/textfile.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <system_error>
#include <utility>

#include <sys/stat.h>

namespace gw {

namespace fs = std::filesystem;

namespace {
constexpr const char* kInterruptedText = "interrupted; the old map (if any) was not changed.";
}

namespace {

// Ends a merge, leaving the old map as it was: an interrupt, a write failure of a file's
// conversion.
struct MergeEnded {
    std::string message;
};

// The merged map written beside path and renamed over it when whole (AtomicFile): a failure
// or an interrupt leaves the old map as it was and nothing behind.
void writeMergedFile(MergeGatherer& members, const fs::path& path, Host& host) {
    AtomicFile out(path);
    members.writeMerged([&](std::string_view piece) {
        if (host.interrupted())
            throw MergeEnded{fileMessage(path, kInterruptedText)};
        out.write(piece);
    });
    if (host.interrupted())
        throw MergeEnded{fileMessage(path, kInterruptedText)};
    out.commit();
}

// The conversions made while it lives hand their text to a gatherer (ShapeState::textSink).
class HandOver {
public:
    HandOver(ShapeState& shape, MergeGatherer& members) : shape_(shape) {
        shape_.textSink = &members;
    }
    ~HandOver() { shape_.textSink = nullptr; }
    HandOver(const HandOver&) = delete;
    HandOver& operator=(const HandOver&) = delete;

private:
    ShapeState& shape_;
};

// A member's files that its readers open: each one there must be a regular file (a FIFO would
// block a reader, a device never end). The refusal, or empty.
std::string memberProblem(const std::string& shp) {
    for (const char* ext : {".shp", ".shx", ".SHX", ".dbf", ".DBF", ".cpg", ".CPG", ".prj"}) {
        const fs::path p = std::string_view(ext) == ".shp" ? fs::path(shp) : besidePath(shp, ext);
        struct stat st {};
        if (::stat(p.c_str(), &st) != 0)
            continue; // missing: the conversion says what that means
        if (!S_ISREG(st.st_mode))
            return fileMessage(p, "not a regular file (a FIFO, a device or a folder): " +
                                      fs::path(shp).filename().string() +
                                      " is left out of the merge");
    }
    return {};
}

// The host of a file's conversion: everything passed on at once, but its messages kept until
// it is known whether the conversion was abandoned (they name the scratch folder's map then,
// and the merge says what happened to the merged map instead).
class MemberHost : public Host {
public:
    explicit MemberHost(Host& host) : host_(host) {}
    void showBusy() override { host_.showBusy(); }
    void hideBusy() override { host_.hideBusy(); }
    void showProgressBar(bool visible) override { host_.showProgressBar(visible); }
    void setProgress(double percent) override { host_.setProgress(percent); }
    void yield() override { host_.yield(); }
    bool stopRequested() const override { return host_.stopRequested(); }
    void clearStop() override { host_.clearStop(); }
    bool interrupted() const override { return host_.interrupted(); }
    void activity(const std::string& caption, bool visible) override {
        host_.activity(caption, visible);
    }
    void status(const std::string& text) override { host_.status(text); }
    void message(const std::string& text) override { kept_.emplace_back(text, std::nullopt); }
    void messageWithDetails(const std::string& text, const std::string& details) override {
        kept_.emplace_back(text, details);
    }
    bool askYesNo(const std::string& text) override { return host_.askYesNo(text); }
    bool askOkCancel(const std::string& text) override { return host_.askOkCancel(text); }
    std::chrono::steady_clock::time_point now() const override { return host_.now(); }

    // Passes the messages on without their lines about the scratch folder's map (under
    // `hide`: the merge does not use it), the last one followed by leftOut when given.
    void passOn(const std::string& hide, const std::string& leftOut) {
        if (!leftOut.empty()) {
            if (kept_.empty())
                kept_.emplace_back(leftOut, std::nullopt);
            else
                kept_.back().first += "\n" + leftOut;
        }
        for (const auto& [text, details] : kept_) {
            std::string shown;
            for (std::size_t p = 0; p <= text.size();) {
                const std::size_t nl = std::min(text.find('\n', p), text.size());
                const std::string_view line(text.data() + p, nl - p);
                if (line.rfind(hide, 0) != 0)
                    (shown += shown.empty() ? "" : "\n") += line;
                p = nl + 1;
            }
            if (shown.empty())
                continue;
            if (details)
                host_.messageWithDetails(shown, *details);
            else
                host_.message(shown);
        }
        kept_.clear();
    }
    // Why the conversion failed: the first line of the first message, without the name of the
    // scratch folder's map (under `hide`) that it begins with.
    std::string why(const std::string& hide) const {
        std::string line = kept_.empty()
                               ? std::string()
                               : kept_.front().first.substr(0, kept_.front().first.find('\n'));
        if (line.rfind(hide, 0) == 0 && line.find(": ") != std::string::npos)
            line.erase(0, line.find(": ") + 2);
        return line;
    }

private:
    Host& host_;
    std::vector<std::pair<std::string, std::optional<std::string>>> kept_;
};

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
    view.fitView(box_, canvas);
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
    view.viewSet = 1;
    return true;
}

MergeOutcome convertMergedMap(const std::vector<std::string>& files, const fs::path& out,
                              AppState& state, ShapeState& shape, Host& host, Canvas& canvas,
                              const Correction& corr, const std::vector<fs::path>& projPaths,
                              const std::function<void(const std::string& file)>& starting) {
    bool all = true;
    MergedPreview preview;
    std::vector<std::string> used;
    try {
        ScratchFolder scratch(out.parent_path(), ".gridwell-merge-");
        MergeGatherer members(scratch.path());
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (host.interrupted())
                throw MergeEnded{fileMessage(out, kInterruptedText)};
            // The folder the conversion names its map in (none is written: the text is handed
            // over), one a file.
            const fs::path dir = scratch.path() / std::to_string(i);
            state.currentFile = files[i];
            if (starting)
                starting(files[i]);
            if (const std::string problem = memberProblem(files[i]); !problem.empty()) {
                host.message(problem);
                all = false;
                continue;
            }
            MemberHost member(host);
            bool ok;
            members.beginMember();
            {
                const HandOver handOver(shape, members); // no map file: the text comes here
                ok = shapefileToPolish(state, shape, member, canvas, corr, dir, projPaths);
            }
            // Kept when converted to its end, and more than a header (shape type 0 leaves
            // currentFile as it was).
            members.endMember(ok && !shape.abandoned && state.currentFile != files[i]);
            if (host.interrupted())
                throw MergeEnded{fileMessage(out, kInterruptedText)};
            const std::string hide = scratch.path().string();
            if (shape.abandoned) {
                const std::string why = member.why(hide);
                throw MergeEnded{fileMessage(out, "not written: " + files[i] +
                                                      " could not be converted" +
                                                      (why.empty() ? "" : " (" + why + ")") +
                                                      ". The old map (if any) was not changed.")};
            }
            member.passOn(hide,
                          ok ? std::string() : fileMessage(files[i], "left out of the merge"));
            if (!ok) {
                all = false;
                continue;
            }
            if (state.currentFile == files[i])
                continue; // shape type 0: a header only, nothing to merge
            preview.add(shape.view);
            used.push_back(fs::path(files[i]).filename().string() +
                           (shape.preset ? " (" + shape.preset->name() + ")" : ""));
        }
        if (starting)
            starting(out.string());
        writeMergedFile(members, out, host);
    } catch (const MergeEnded& e) {
        host.message(e.message);
        state.currentFile = out.string();
        return MergeOutcome::NotWritten;
    } catch (const std::exception& e) {
        host.message(std::string(e.what()) + "\nThe old map (if any) was not changed.");
        state.currentFile = out.string();
        return MergeOutcome::NotWritten;
    }
    preview.show(shape.view, canvas);
    std::string text = "Merged " + std::to_string(used.size()) + " of " +
                       std::to_string(files.size()) + " files: ";
    for (std::size_t i = 0; i < used.size(); ++i)
        text += (i ? ", " : "") + used[i];
    host.status(text);
    state.currentFile = out.string();
    return all ? MergeOutcome::Whole : MergeOutcome::LeftOut;
}

bool convertMerged(const std::vector<std::string>& files, const fs::path& out, AppState& state,
                   ShapeState& shape, Host& host, Canvas& canvas, const Correction& corr,
                   const std::vector<fs::path>& projPaths,
                   const std::function<void(const std::string& file)>& starting) {
    return convertMergedMap(files, out, state, shape, host, canvas, corr, projPaths, starting) ==
           MergeOutcome::Whole;
}

} // namespace gw
