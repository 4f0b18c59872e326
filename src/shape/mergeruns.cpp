// The members of a merge gathered as they are converted (mergeruns.h). The areas are kept in
// runs of kRunBytes, each sorted (larger first, in the order taken among equals) and written
// to a scratch file in one go; the merged map takes them from the runs' heads (a heap, the
// earlier run first among equals), so each area is written once to the scratch file and read
// back once in large pieces. The last run stays in memory. Lines and points go to a spool each.

#include "shape/mergeruns.h"

#include "common/error.h"
#include "common/textfile.h"
#include "grid/datum.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <queue>
#include <utility>

namespace gw {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kPiece = MergeOutput::kPiece; // read and write pieces
constexpr unsigned kLengthBits = 44;                // of an area's length in its run header
constexpr std::uint64_t kMaxLength = (std::uint64_t{1} << kLengthBits) - 1;
constexpr std::uint32_t kMaxMembers = 1u << (64 - kLengthBits);

// An area in its run: this header, then its text.
struct AreaHeader {
    double size = 0;
    std::uint64_t lengthAndMember = 0; // member << kLengthBits | length
};

} // namespace

// The text of the lines (or the points) of the members in their order: in memory up to a
// piece, in a scratch file beyond.
class MergeGatherer::Spool {
public:
    Spool(const fs::path& folder, const char* holds) : folder_(folder), holds_(holds) {}

    void append(std::string_view bytes) {
        if (buf_.size() + bytes.size() > kPiece)
            flush();
        if (bytes.size() >= kPiece) {
            file().write(bytes, written_);
            written_ += bytes.size();
        } else {
            buf_.append(bytes);
        }
    }
    std::uint64_t size() const { return written_ + buf_.size(); }
    // Back to its first `size` bytes.
    void truncate(std::uint64_t size) {
        if (size >= written_) {
            buf_.resize(static_cast<std::size_t>(size - written_));
        } else {
            buf_.clear();
            written_ = size;
        }
    }
    // All of it into out, read in pieces.
    void copyTo(MergeOutput& out, bool asIs) {
        bool afterCr = false;
        std::string piece;
        for (std::uint64_t at = 0; at < written_;) {
            const auto want =
                static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, written_ - at));
            piece.resize(want);
            file().read(piece.data(), want, at);
            file().release(at, want);
            putMapLines(piece, afterCr, out, asIs);
            at += want;
        }
        putMapLines(buf_, afterCr, out, asIs);
    }

private:
    MergeScratchFile& file() {
        if (!file_)
            file_ = std::make_unique<MergeScratchFile>(folder_, holds_);
        return *file_;
    }
    void flush() {
        if (buf_.empty())
            return;
        file().write(buf_, written_);
        written_ += buf_.size();
        buf_.clear();
    }

    fs::path folder_;
    const char* holds_;
    std::unique_ptr<MergeScratchFile> file_;
    std::uint64_t written_ = 0; // bytes in the file
    std::string buf_;           // the bytes after them
};

struct MergeGatherer::Area {
    double size = 0;
    std::uint64_t length = 0;
    std::uint32_t at = 0; // in run_
    std::uint32_t member = 0;
};

struct MergeGatherer::Run {
    std::uint64_t offset = 0; // in the areas' scratch file
    std::uint64_t bytes = 0;
};

MergeGatherer::MergeGatherer(const fs::path& folder, std::size_t runBytes, std::size_t readBytes)
    : folder_(folder), runBytes_(std::max<std::size_t>(runBytes, 1)), readBytes_(readBytes),
      lines_(std::make_unique<Spool>(folder, "lines")),
      points_(std::make_unique<Spool>(folder, "points")) {}

MergeGatherer::~MergeGatherer() = default;

void MergeGatherer::beginMember() {
    if (kept_.size() >= kMaxMembers)
        throw Error("too many files to be merged in one map");
    member_ = static_cast<std::uint32_t>(kept_.size());
    kept_.push_back(false);
    cutter_ = SectionCutter();
    pos_ = 0;
    pending_.clear();
    memberBareLf_ = false;
    linesMark_ = lines_->size();
    pointsMark_ = points_->size();
}

void MergeGatherer::endMember(bool keep) {
    kept_.at(member_) = keep;
    if (keep) {
        wgs84_ = wgs84_ || cutter_.wgs84();
        bareLf_ = bareLf_ || memberBareLf_;
        return;
    }
    lines_->truncate(linesMark_);
    points_->truncate(pointsMark_);
    while (!areas_.empty() && areas_.back().member == member_) { // those in runs are skipped
        run_.resize(areas_.back().at);
        areas_.pop_back();
    }
}

void MergeGatherer::line(std::string_view text) {
    callStart_ = pos_;
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* from = begin;
    while (const char* nl = static_cast<const char*>(
               std::memchr(from, '\n', static_cast<std::size_t>(end - from)))) {
        const std::size_t len = static_cast<std::size_t>(nl - from);
        if (len == 0 || from[len - 1] != '\r')
            memberBareLf_ = true;
        lineAt(std::string_view(from, len), callStart_ + static_cast<std::uint64_t>(from - begin),
               text);
        from = nl + 1;
    }
    // The last line, ended by the CR LF that follows the text.
    const std::string_view last(from, static_cast<std::size_t>(end - from));
    const std::uint64_t lastStart = callStart_ + static_cast<std::uint64_t>(from - begin);
    if (!last.empty() && last.back() == '\r')
        lineAt(std::string(last) + '\r', lastStart, text);
    else
        lineAt(last, lastStart, text);
    pos_ += text.size() + 2;
    if (cutter_.inSection()) { // a section that runs on into the next text
        const std::uint64_t start = cutter_.sectionStart();
        if (start >= callStart_)
            pending_.assign(text.substr(static_cast<std::size_t>(start - callStart_)));
        else
            pending_.append(text);
        pending_ += "\r\n";
    }
}

void MergeGatherer::sections(std::string_view text, int group, double size) {
    if (!cutter_.between()) {
        line(text);
        return;
    }
    pos_ += text.size() + 2;
    if (group == SectionCutter::kArea) {
        takeArea(size >= 0 ? size : 0, text);
    } else {
        Spool& spool = group == SectionCutter::kLine ? *lines_ : *points_;
        spool.append(text);
        spool.append("\r\n");
    }
}

void MergeGatherer::lineAt(std::string_view line, std::uint64_t lineStart, std::string_view text) {
    SectionCutter::Section s;
    if (!cutter_.line(line, lineStart, s))
        return;
    std::string_view bytes;
    if (s.offset >= callStart_) {
        bytes = text.substr(static_cast<std::size_t>(s.offset - callStart_),
                            static_cast<std::size_t>(s.end - s.offset));
    } else {
        pending_.append(text.data(), static_cast<std::size_t>(s.end - callStart_));
        bytes = pending_;
    }
    if (s.group == SectionCutter::kArea) {
        takeArea(s.size, bytes);
    } else {
        Spool& spool = s.group == SectionCutter::kLine ? *lines_ : *points_;
        spool.append(bytes);
        spool.append("\r\n");
    }
}

void MergeGatherer::takeArea(double size, std::string_view bytes) {
    if (bytes.size() > kMaxLength)
        throw Error("a section is too large to be merged");
    if (bytes.size() >= runBytes_) { // a run of its own, in the order taken
        flushRun();
        writeRun({Area{size, bytes.size(), 0, member_}}, bytes);
        return;
    }
    if (run_.size() + bytes.size() > runBytes_)
        flushRun();
    areas_.push_back({size, bytes.size(), static_cast<std::uint32_t>(run_.size()), member_});
    run_.append(bytes);
}

namespace {

// An area's size as a key that orders as the sizes do, larger first: the sizes are never
// negative and never NaN (SectionCutter), so their bits order as they do.
std::uint64_t sizeKey(double size) {
    return ~std::bit_cast<std::uint64_t>(size == 0 ? 0.0 : size);
}

} // namespace

void MergeGatherer::sortAreas() {
    // A radix sort a byte at a time: stable, so equal sizes stay in the order taken; bytes
    // that all the keys share are passed over.
    constexpr unsigned kBytes = sizeof(std::uint64_t);
    std::vector<std::array<std::size_t, 256>> counts(kBytes);
    for (const Area& a : areas_) {
        const std::uint64_t key = sizeKey(a.size);
        for (unsigned b = 0; b < kBytes; ++b)
            ++counts[b][(key >> (8 * b)) & 0xff];
    }
    spare_.resize(areas_.size());
    for (unsigned b = 0; b < kBytes; ++b) {
        auto& count = counts[b];
        if (std::find(count.begin(), count.end(), areas_.size()) != count.end())
            continue; // one digit for all
        std::size_t at = 0;
        for (std::size_t& c : count)
            at += std::exchange(c, at);
        for (const Area& a : areas_)
            spare_[count[(sizeKey(a.size) >> (8 * b)) & 0xff]++] = a;
        areas_.swap(spare_);
    }
    std::vector<Area>().swap(spare_);
}

void MergeGatherer::flushRun() {
    if (areas_.empty())
        return;
    sortAreas();
    writeRun(areas_, run_);
    areas_.clear();
    run_.clear();
}

void MergeGatherer::writeRun(const std::vector<Area>& areas, std::string_view base) {
    if (!areasFile_)
        areasFile_ = std::make_unique<MergeScratchFile>(folder_, "areas");
    const Run run{areasEnd_, 0};
    // Gathered in a small buffer (kept in the processor's cache) and written from it: one
    // contiguous copy costs the kernel far less than many short pieces of a gathered write.
    constexpr std::size_t kStage = 64 << 10;
    std::string out;
    out.reserve(kStage);
    const auto flush = [&] {
        areasFile_->write(out, areasEnd_);
        areasEnd_ += out.size();
        out.clear();
    };
    for (const Area& a : areas) {
        const AreaHeader header{a.size, std::uint64_t{a.member} << kLengthBits | a.length};
        const std::string_view text = base.substr(a.at, static_cast<std::size_t>(a.length));
        if (out.size() + sizeof header + text.size() > kStage)
            flush();
        out.append(reinterpret_cast<const char*>(&header), sizeof header);
        if (text.size() >= kStage) {
            flush();
            areasFile_->write(text, areasEnd_);
            areasEnd_ += text.size();
        } else {
            out.append(text);
        }
    }
    flush();
    runs_.push_back({run.offset, areasEnd_ - run.offset});
}

namespace {

// A run of the scratch file read front to back through a buffer of its own.
class RunReader {
public:
    RunReader(const MergeScratchFile& file, const fs::path& folder, std::uint64_t offset,
              std::uint64_t bytes, std::size_t room)
        : file_(file), folder_(folder), next_(offset), left_(bytes), room_(room),
          buf_(std::make_unique<char[]>(room)) {}

    // The next area's header; false at the end of the run.
    bool next() {
        if (end_ == pos_ && left_ == 0)
            return false;
        fill(sizeof header_);
        std::memcpy(&header_, buf_.get() + pos_, sizeof header_);
        pos_ += sizeof header_;
        return true;
    }
    double size() const { return header_.size; }
    std::uint32_t member() const {
        return static_cast<std::uint32_t>(header_.lengthAndMember >> kLengthBits);
    }
    // The area's text, in one piece when it fits the buffer, else in several.
    template <typename F> void text(F&& piece) {
        std::uint64_t length = header_.lengthAndMember & kMaxLength;
        if (length <= room_) {
            fill(static_cast<std::size_t>(length));
            piece(std::string_view(buf_.get() + pos_, static_cast<std::size_t>(length)));
            pos_ += static_cast<std::size_t>(length);
            return;
        }
        while (length > 0) {
            if (pos_ == end_)
                fill(1);
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(length, end_ - pos_));
            piece(std::string_view(buf_.get() + pos_, n));
            pos_ += n;
            length -= n;
        }
    }

private:
    // At least need bytes (at most room_) from pos_ on.
    void fill(std::size_t need) {
        if (end_ - pos_ >= need)
            return;
        std::memmove(buf_.get(), buf_.get() + pos_, end_ - pos_);
        end_ -= pos_;
        pos_ = 0;
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(room_ - end_, left_));
        file_.read(buf_.get() + end_, want, next_);
        file_.release(next_, want);
        next_ += want;
        left_ -= want;
        end_ += want;
        if (end_ < need)
            throw Error(fileMessage(folder_, "the merge's scratch file of areas ends too soon"));
    }

    const MergeScratchFile& file_;
    const fs::path& folder_;
    std::uint64_t next_;
    std::uint64_t left_;
    std::size_t room_;
    std::unique_ptr<char[]> buf_;
    std::size_t pos_ = 0, end_ = 0;
    AreaHeader header_;
};

} // namespace

void MergeGatherer::writeMerged(const std::function<void(std::string_view)>& write) {
    MergeOutput out(write);
    if (wgs84_) {
        out.put(kWgs84MapComment);
        out.put("\r\n");
    }
    out.put(presetMapHeader()); // the levels of the preset tables it gathers
    const bool asIs = !bareLf_;
    const auto put = [&](auto&& withText) {
        bool afterCr = false;
        withText([&](std::string_view piece) { putMapLines(piece, afterCr, out, asIs); });
        out.put("\r\n");
    };

    // The areas: the runs in the scratch file and the last one, here, merged by their heads.
    sortAreas();
    std::vector<std::unique_ptr<RunReader>> readers;
    const std::size_t room =
        std::max(sizeof(AreaHeader), readBytes_ / std::max<std::size_t>(runs_.size(), 1));
    for (const Run& r : runs_)
        readers.push_back(
            std::make_unique<RunReader>(*areasFile_, folder_, r.offset, r.bytes, room));
    const std::size_t here = readers.size(); // the source of the last run
    std::size_t hereAt = 0;                  // its next area
    std::vector<double> heads(readers.size() + 1);
    const auto later = [&heads](std::size_t a, std::size_t b) {
        return heads[a] < heads[b] || (heads[a] == heads[b] && a > b);
    };
    std::priority_queue<std::size_t, std::vector<std::size_t>, decltype(later)> queue(later);
    const auto advance = [&](std::size_t s) {
        if (s == here) {
            if (hereAt < areas_.size()) {
                heads[s] = areas_[hereAt].size;
                queue.push(s);
            }
        } else if (readers[s]->next()) {
            heads[s] = readers[s]->size();
            queue.push(s);
        }
    };
    for (std::size_t s = 0; s <= here; ++s)
        advance(s);
    while (!queue.empty()) {
        const std::size_t s = queue.top();
        queue.pop();
        if (s == here) {
            const Area& a = areas_[hereAt++];
            if (kept_[a.member])
                put([&](auto&& piece) {
                    piece(std::string_view(run_).substr(a.at, static_cast<std::size_t>(a.length)));
                });
        } else {
            RunReader& r = *readers[s];
            if (r.member() < kept_.size() && kept_[r.member()])
                put([&](auto&& piece) { r.text(piece); });
            else
                r.text([](std::string_view) {});
        }
        advance(s);
    }
    lines_->copyTo(out, asIs);
    points_->copyTo(out, asIs);
    out.flush();
}

} // namespace gw
