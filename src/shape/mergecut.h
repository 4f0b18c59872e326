#pragma once
// The sections of a converted map told apart a line at a time, for the merge (mergemp.h): the
// header skipped, each section's group (area, line, point), place and, for an area, the size it
// covers from its Data lines. The index of map files and the merge's hand-over from the
// conversion both cut with it, so they order alike; the national build's cut by area
// (national/split.h) reads the sections of that index with it too, for their first points.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace gw {

// A ring's area from its points (latitude, longitude) in the order of its Data line's pairs:
// the shoelace in square degrees, summed point by point, closed from the last point to the
// first. The size the cutter gives an area is 0 plus its Data lines' values in their order.
class RingSize {
public:
    void add(double lat, double lon) {
        if (n_++ == 0)
            first_ = {lat, lon};
        else
            twice_ += last_.second * lat - lon * last_.first;
        last_ = {lat, lon};
    }
    double value() const {
        if (n_ == 0)
            return 0;
        const double closing = last_.second * first_.first - first_.second * last_.first;
        return std::fabs(twice_ + closing) / 2;
    }

private:
    std::pair<double, double> first_, last_;
    double twice_ = 0;
    std::size_t n_ = 0;
};

// What the cutter reads of a section besides its group and place: an area's size (the merge),
// or the first "(lat,lon)" pair of the first Data line that has one, of any section (the
// national build's cut by area; a section without one is at 0,0).
enum class SectionReads { RingSizes, FirstPoint };

class SectionCutter {
public:
    enum Group { kArea = 0, kLine = 1, kPoint = 2 };
    struct Section {
        int group = kArea;
        double size = 0;          // an area's: square degrees (a size that is no number: 0)
        double lat = 0, lon = 0;  // SectionReads::FirstPoint: its first point
        std::uint64_t offset = 0; // of the "[" that opens it
        std::uint64_t end = 0;    // just after its "[END]"
    };

    SectionCutter() = default;
    explicit SectionCutter(SectionReads reads) : reads_(reads) {}

    // One line, without its LF (a CR before that is taken off here), starting at lineStart.
    // True when the line ended a section, which is told in done.
    bool line(std::string_view line, std::uint64_t lineStart, Section& done);
    // The first line was kWgs84MapComment.
    bool wgs84() const { return wgs84_; }
    // Within a section: the place of its "[" in sectionStart.
    bool inSection() const { return state_ == State::Section; }
    // After the first line, outside the header and any section: a whole section may come next.
    bool between() const { return state_ == State::Between && !first_; }
    std::uint64_t sectionStart() const { return current_.offset; }

private:
    enum class State { Between, Header, Section };
    State state_ = State::Between; // the header ("[IMG ID]" to "[END-IMG ID]"), a section
    bool first_ = true;
    bool wgs84_ = false;
    SectionReads reads_ = SectionReads::RingSizes;
    bool point_ = false; // FirstPoint: current_ has its first point
    Section current_;
};

// An unnamed scratch file in a folder (gone with its descriptor, whatever ends the process; a
// named one removed at once where the file system has no unnamed files). Failures throw
// WriteError naming the folder and what the file holds (`holds`: "areas", ...).
class MergeScratchFile {
public:
    explicit MergeScratchFile(const std::filesystem::path& folder, const char* holds = "areas");
    ~MergeScratchFile();
    MergeScratchFile(const MergeScratchFile&) = delete;
    MergeScratchFile& operator=(const MergeScratchFile&) = delete;

    void write(std::string_view bytes, std::uint64_t offset) const;
    // Exactly size bytes at offset.
    void read(char* to, std::size_t size, std::uint64_t offset) const;
    // Bytes read for the last time: their room given back (a hole punched) where the file
    // system can, so that the merged map written meanwhile reuses it. Reads of them give zeros
    // afterwards; nothing else changes.
    void release(std::uint64_t offset, std::uint64_t size) const;

private:
    [[noreturn]] void fail() const;
    std::filesystem::path folder_;
    const char* holds_;
    int fd_ = -1;
};

// The merged map's text, handed on in pieces of kPiece bytes.
class MergeOutput {
public:
    static constexpr std::size_t kPiece = 1 << 20;
    explicit MergeOutput(const std::function<void(std::string_view)>& write) : write_(write) {
        buf_.reserve(kPiece);
    }
    void put(std::string_view text) {
        if (buf_.size() + text.size() > kPiece)
            flush();
        if (text.size() >= kPiece)
            write_(text);
        else
            buf_.append(text);
    }
    void flush() {
        if (!buf_.empty())
            write_(buf_);
        buf_.clear();
    }

private:
    const std::function<void(std::string_view)>& write_;
    std::string buf_;
};

// Text of a section handed on with every line followed by CR LF, whatever ended it in the
// file (a bare LF becomes CR LF); afterCr: the piece before this one ended with CR.
// asIs: no file of the merge has a line ended by LF alone (the conversion's own maps): the text
// is handed on as it is.
void putMapLines(std::string_view text, bool& afterCr, MergeOutput& out, bool asIs);

} // namespace gw
