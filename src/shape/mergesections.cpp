// The sections of converted maps indexed and written out in the merged map's order (see
// mergemp.h): each member read once in large blocks for the index, each section read once by
// its place and length for the merged map.

#include "shape/mergemp.h"

#include "common/error.h"
#include "common/numtext.h"
#include "common/textfile.h"
#include "grid/datum.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gw {

namespace fs = std::filesystem;

namespace {

// A number in the usual form (a sign, at most 15 digits with or without a point between them)
// from p, followed by stop: the digits read as a whole number divided by the power of ten, both
// exact in a double, which gives the nearest double to the decimal, as leadingNumber's
// from_chars does. p is moved past stop; false (p as it was) for anything else.
bool shortNumber(const char*& p, const char* end, char stop, double& value) {
    static constexpr double kTens[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const char* q = p;
    const bool negative = q < end && *q == '-';
    q += negative ? 1 : 0;
    std::uint64_t whole = 0;
    const char* const first = q;
    while (q < end && static_cast<unsigned>(*q - '0') < 10)
        whole = whole * 10 + static_cast<std::uint64_t>(*q++ - '0');
    std::ptrdiff_t digits = q - first;
    std::ptrdiff_t decimals = 0;
    if (digits == 0)
        return false;
    if (q < end && *q == '.') {
        const char* const point = ++q;
        while (q < end && static_cast<unsigned>(*q - '0') < 10)
            whole = whole * 10 + static_cast<std::uint64_t>(*q++ - '0');
        decimals = q - point;
        if (decimals == 0)
            return false;
        digits += decimals;
    }
    if (digits > 15 || q == end || *q != stop)
        return false;
    const double v = static_cast<double>(whole) / kTens[decimals];
    value = negative ? -v : v;
    p = q + 1;
    return true;
}

// A ring's area from its "(lat,lon),(lat,lon),..." pairs (shoelace, square degrees), summed
// point by point in the order of the pairs.
class RingArea {
public:
    explicit RingArea(std::string_view data) {
        std::size_t i = 0;
        const char* const end = data.data() + data.size();
        while ((i = data.find('(', i)) != std::string_view::npos) {
            const char* p = data.data() + i + 1;
            double lat = 0, lon = 0;
            if (shortNumber(p, end, ',', lat) && shortNumber(p, end, ')', lon)) {
                add(lat, lon);
                i = static_cast<std::size_t>(p - data.data());
                continue;
            }
            const auto comma = data.find(',', i);
            const auto close = data.find(')', i);
            if (comma == std::string_view::npos || close == std::string_view::npos || comma > close)
                break;
            add(leadingNumber(data.substr(i + 1, comma - i - 1)),
                leadingNumber(data.substr(comma + 1, close - comma - 1)));
            i = close + 1;
        }
    }
    double value() const {
        if (n_ == 0)
            return 0;
        const double closing = last_.second * first_.first - first_.second * last_.first;
        return std::fabs(twice_ + closing) / 2;
    }

private:
    void add(double lat, double lon) {
        if (n_++ == 0)
            first_ = {lat, lon};
        else
            twice_ += last_.second * lat - lon * last_.first;
        last_ = {lat, lon};
    }
    std::pair<double, double> first_, last_;
    double twice_ = 0;
    std::size_t n_ = 0;
};

constexpr std::size_t kBlock = 1 << 20; // read and write pieces

// A file opened for reading, closed when the object goes.
class InFile {
public:
    explicit InFile(const fs::path& path) : path_(path) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd_ < 0)
            throw Error(fileMessage(path, "the map file cannot be read: " + systemError()));
        struct stat st {};
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd_);
            throw Error(fileMessage(path, "the map file is not a regular file"));
        }
    }
    ~InFile() { ::close(fd_); }
    InFile(const InFile&) = delete;
    InFile& operator=(const InFile&) = delete;

    // Up to size bytes at offset; fewer only at the end of the file.
    std::size_t read(char* to, std::size_t size, std::uint64_t offset) const {
        std::size_t got = 0;
        while (got < size) {
            const ssize_t n = ::pread(fd_, to + got, size - got, static_cast<off_t>(offset + got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw Error(fileMessage(path_, "the map file cannot be read: " + systemError()));
            if (n == 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        return got;
    }

private:
    fs::path path_;
    int fd_ = -1;
};

// The sections of one map file, a line at a time.
class Indexer {
public:
    Indexer(SectionIndex& index, std::uint64_t base) : index_(index), base_(base) {}

    void line(std::string_view line, std::uint64_t lineStart, std::uint64_t next) {
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (first_ && line == kWgs84MapComment)
            index_.wgs84 = true;
        first_ = false;
        if (state_ == State::Between) {
            if (line.size() > 2 && line.front() == '[') {
                state_ = line == "[IMG ID]" ? State::Header : State::Section;
                offset_ = lineStart;
                size_ = 0;
                group_ = line == "[POLYGON]" || line == "[RGN80]"    ? 0
                         : line == "[POLYLINE]" || line == "[RGN40]" ? 1
                                                                     : 2;
            }
            return;
        }
        if (state_ == State::Header) {
            if (line == "[END-IMG ID]")
                state_ = State::Between;
            return;
        }
        if (group_ == 0 && line.rfind("Data", 0) == 0) {
            const auto eq = line.find('=');
            if (eq != std::string_view::npos)
                size_ += RingArea(line.substr(eq + 1)).value();
        }
        if (line == "[END]") {
            add(lineStart + line.size(), next);
            state_ = State::Between;
        }
    }

private:
    void add(std::uint64_t end, std::uint64_t next) {
        const std::uint64_t offset = base_ + offset_;
        const std::uint64_t length = end - offset_;
        if (base_ + end >= SectionIndex::kMaxOffset)
            throw Error("the maps are too large to be merged (over 1 TiB)");
        if (group_ == 0) {
            // A size that is not a number (from a Data line that is not) orders as 0.
            const double size = size_ >= 0 ? size_ : 0;
            const std::uint64_t field = std::min(length, SectionIndex::kLongArea);
            index_.areas.push_back({size, offset << SectionIndex::kLengthBits | field});
            if (field == SectionIndex::kLongArea)
                index_.longAreas.push_back({offset, length});
        } else {
            auto& runs = group_ == 1 ? index_.lines : index_.points;
            ++(group_ == 1 ? index_.lineCount : index_.pointCount);
            // Right after the last section, of the same group: the run grows.
            if (lastGroup_ == group_ && offset == lastNext_ && !runs.empty())
                runs.back().length = offset + length - runs.back().offset;
            else
                runs.push_back({offset, length});
        }
        lastGroup_ = group_;
        lastNext_ = base_ + next;
    }

    SectionIndex& index_;
    std::uint64_t base_;
    bool first_ = true;
    enum class State { Between, Header, Section };
    State state_ = State::Between; // the header ("[IMG ID]" to "[END-IMG ID]"), a section
    std::uint64_t offset_ = 0;
    double size_ = 0;
    int group_ = 0;
    int lastGroup_ = -1;         // of the section added last
    std::uint64_t lastNext_ = 0; // where the line after its "[END]" starts
};

// The merged map's text, handed on in pieces of kBlock bytes.
class Output {
public:
    explicit Output(const std::function<void(std::string_view)>& write) : write_(write) {
        buf_.reserve(kBlock);
    }
    void put(std::string_view text) {
        if (buf_.size() + text.size() > kBlock)
            flush();
        if (text.size() >= kBlock)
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
void putLines(std::string_view text, bool& afterCr, Output& out, bool asIs) {
    if (asIs) {
        out.put(text);
        return;
    }
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* from = begin;
    for (const char* p = begin;
         (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p))));
         ++p) {
        if (p > begin ? p[-1] == '\r' : afterCr)
            continue;
        out.put(std::string_view(from, static_cast<std::size_t>(p - from)));
        out.put("\r\n");
        from = p + 1;
    }
    out.put(std::string_view(from, static_cast<std::size_t>(end - from)));
    if (!text.empty())
        afterCr = end[-1] == '\r';
}

// A section (or a run of them) read once by its place and length, its last line followed by
// CR LF too.
void copySection(const InFile& in, const fs::path& path, std::uint64_t offset, std::uint64_t length,
                 bool asIs, std::string& buf, Output& out) {
    bool afterCr = false;
    while (length > 0) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(length, kBlock));
        buf.resize(want);
        if (in.read(buf.data(), want, offset) != want)
            throw Error(fileMessage(path, "the map file cannot be read in full"));
        putLines(std::string_view(buf.data(), want), afterCr, out, asIs);
        offset += want;
        length -= want;
    }
    out.put("\r\n");
}

// The files of a merge, each opened when first read.
class MergeFiles {
public:
    explicit MergeFiles(const SectionIndex& index) : index_(index), open_(index.files.size()) {}

    // The file holding offset.
    std::size_t fileOf(std::uint64_t offset) const {
        const auto after = std::upper_bound(index_.bases.begin(), index_.bases.end(), offset);
        return static_cast<std::size_t>(after - index_.bases.begin()) - 1;
    }
    std::uint64_t endOf(std::size_t k) const {
        return k + 1 < index_.bases.size() ? index_.bases[k + 1] : index_.total;
    }
    const InFile& file(std::size_t k) {
        if (!open_[k])
            open_[k] = std::make_unique<InFile>(index_.files[k]);
        return *open_[k];
    }
    // length bytes at offset (within one file) into to.
    void read(char* to, std::uint64_t offset, std::size_t length) {
        const std::size_t k = fileOf(offset);
        if (file(k).read(to, length, offset - index_.bases[k]) != length)
            throw Error(fileMessage(index_.files[k], "the map file cannot be read in full"));
    }
    void copy(std::uint64_t offset, std::uint64_t length, std::string& buf, Output& out) {
        const std::size_t k = fileOf(offset);
        copySection(file(k), index_.files[k], offset - index_.bases[k], length, !index_.bareLf, buf,
                    out);
    }

private:
    const SectionIndex& index_;
    std::vector<std::unique_ptr<InFile>> open_;
};

constexpr std::size_t kBatchBytes = 8 << 20; // areas gathered at a time
constexpr std::size_t kBatchAreas = 1 << 17;
constexpr std::size_t kRegroupBuffers = 2 << 20; // the write buffers of the regrouping, in all

// Larger areas first; among equals in the order indexed, as their offsets are.
struct AreaBefore {
    bool operator()(const SectionIndex::Area& a, const SectionIndex::Area& b) const {
        return a.size > b.size || (a.size == b.size && a.where < b.where);
    }
};

std::uint64_t offsetOf(const SectionIndex::Area& a) {
    return a.where >> SectionIndex::kLengthBits;
}

std::uint64_t lengthOf(const SectionIndex& index, const SectionIndex::Area& a) {
    const std::uint64_t length = a.where & SectionIndex::kLongArea;
    if (length != SectionIndex::kLongArea)
        return length;
    const std::uint64_t offset = offsetOf(a);
    const auto it =
        std::lower_bound(index.longAreas.begin(), index.longAreas.end(), offset,
                         [](const SectionIndex::Run& r, std::uint64_t o) { return r.offset < o; });
    return it->length;
}

// An area regrouped: its rank in the sorted order and its length, then its text.
struct Tag {
    std::uint32_t rank; // within its batch
    std::uint32_t length;
};

// The sorted areas cut into batches: ranks [begin, end), of at most kBatchBytes and kBatchAreas;
// an area of kBatchBytes or more is a batch of its own (alone), copied straight from its file.
struct Batch {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::uint64_t bytes = 0;  // of the areas' text
    std::uint64_t offset = 0; // alone: where the area lies
    bool alone = false;
    std::uint64_t at = 0; // where the batch starts in the regrouped areas (not alone)
};

std::vector<Batch> planBatches(const SectionIndex& index) {
    std::vector<Batch> batches;
    std::uint64_t regrouped = 0;
    for (std::size_t i = 0; i < index.areas.size();) {
        Batch b;
        b.begin = i;
        const std::uint64_t first = lengthOf(index, index.areas[i]);
        if (first >= kBatchBytes) {
            b.bytes = first;
            b.offset = offsetOf(index.areas[i]);
            b.alone = true;
            ++i;
        } else {
            for (; i < index.areas.size() && i - b.begin < kBatchAreas; ++i) {
                const std::uint64_t length = lengthOf(index, index.areas[i]);
                if (b.bytes + length > kBatchBytes)
                    break;
                b.bytes += length;
            }
            b.at = regrouped;
            regrouped += b.bytes + (i - b.begin) * sizeof(Tag);
        }
        b.end = i;
        batches.push_back(b);
    }
    return batches;
}

// An unnamed file beside the members (gone with its descriptor, whatever ends the process).
class RegroupFile {
public:
    explicit RegroupFile(const fs::path& folder) : folder_(folder) {
        const std::string dir = folder.empty() ? std::string(".") : folder.string();
        fd_ = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd_ < 0) { // a file system without unnamed files: a named one, removed at once
            std::string name = dir + "/.gw-regroup-XXXXXX";
            fd_ = ::mkostemp(name.data(), O_CLOEXEC);
            if (fd_ >= 0)
                ::unlink(name.c_str());
        }
        if (fd_ < 0)
            fail();
    }
    ~RegroupFile() { ::close(fd_); }
    RegroupFile(const RegroupFile&) = delete;
    RegroupFile& operator=(const RegroupFile&) = delete;

    void write(std::string_view bytes, std::uint64_t offset) const {
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done,
                                       static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                fail();
            done += static_cast<std::size_t>(n);
        }
    }
    void read(char* to, std::size_t size, std::uint64_t offset) const {
        for (std::size_t got = 0; got < size;) {
            const ssize_t n = ::pread(fd_, to + got, size - got, static_cast<off_t>(offset + got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                fail();
            got += static_cast<std::size_t>(n);
        }
    }

private:
    [[noreturn]] void fail() const {
        throw WriteError(fileMessage(folder_, "the merge's scratch file of areas cannot be used: " +
                                                  systemError()));
    }
    fs::path folder_;
    int fd_ = -1;
};

// Every area of the batches not alone copied into out, at its batch's place, in the order of
// their offsets, each after its Tag: the members read once, front to back, in large pieces.
// Uses up index.areas (sorted by size, as planned into batches).
void regroupAreas(SectionIndex& index, MergeFiles& files, const std::vector<Batch>& batches,
                  const RegroupFile& out) {
    std::vector<std::size_t> begins; // of the batches, by rank
    for (const Batch& b : batches)
        begins.push_back(b.begin);
    // The ordering done, each area's size is replaced by its rank (kept in its bits), then the
    // areas are taken in the order of their offsets.
    for (std::size_t r = 0; r < index.areas.size(); ++r)
        index.areas[r].size = std::bit_cast<double>(static_cast<std::uint64_t>(r));
    std::sort(
        index.areas.begin(), index.areas.end(),
        [](const SectionIndex::Area& a, const SectionIndex::Area& b) { return a.where < b.where; });
    struct Pending {
        std::string bytes;
        std::uint64_t at = 0; // where they go in out
    };
    std::vector<Pending> pending(batches.size());
    const std::size_t room = std::max<std::size_t>(16 << 10, kRegroupBuffers / batches.size());
    for (std::size_t b = 0; b < batches.size(); ++b)
        pending[b].at = batches[b].at;
    std::string window; // of a member, from windowFrom, within one file
    std::uint64_t windowFrom = 0;
    for (const SectionIndex::Area& a : index.areas) {
        const auto rank = std::bit_cast<std::uint64_t>(a.size);
        const std::size_t b =
            static_cast<std::size_t>(std::upper_bound(begins.begin(), begins.end(), rank) -
                                     begins.begin()) -
            1;
        if (batches[b].alone)
            continue;
        const std::uint64_t offset = offsetOf(a);
        const std::uint64_t length = lengthOf(index, a);
        if (offset < windowFrom || offset + length > windowFrom + window.size()) {
            const std::size_t k = files.fileOf(offset);
            const std::uint64_t want =
                std::min(std::max<std::uint64_t>(length, kBlock), files.endOf(k) - offset);
            window.resize(static_cast<std::size_t>(want));
            files.read(window.data(), offset, window.size());
            windowFrom = offset;
        }
        Pending& p = pending[b];
        if (p.bytes.size() + sizeof(Tag) + length > room && !p.bytes.empty()) {
            out.write(p.bytes, p.at);
            p.at += p.bytes.size();
            p.bytes.clear();
        }
        const Tag tag{static_cast<std::uint32_t>(rank - batches[b].begin),
                      static_cast<std::uint32_t>(length)};
        p.bytes.append(reinterpret_cast<const char*>(&tag), sizeof tag);
        p.bytes.append(window.data() + (offset - windowFrom), static_cast<std::size_t>(length));
    }
    for (Pending& p : pending)
        if (!p.bytes.empty())
            out.write(p.bytes, p.at);
    std::vector<SectionIndex::Area>().swap(index.areas);
}

// The areas, in their sorted order, a batch at a time: first regrouped by batch (regroupAreas)
// into a scratch file beside the members, from which each batch is read back in one piece and
// handed on in the sorted order. The members are read once in all, not once a batch.
void copyAreas(SectionIndex& index, MergeFiles& files, std::string& buf, Output& out) {
    if (index.areas.empty())
        return;
    const std::vector<Batch> batches = planBatches(index);
    const RegroupFile regrouped(index.files.front().parent_path());
    regroupAreas(index, files, batches, regrouped);
    struct Placed {
        std::uint32_t at = 0; // in the batch's buffer
        std::uint32_t length = 0;
    };
    std::vector<Placed> placed; // the areas of a batch by rank
    placed.reserve(kBatchAreas);
    const std::size_t room = kBatchBytes + kBatchAreas * sizeof(Tag);
    const auto batch = std::make_unique<char[]>(room); // touched as far as used
    for (const Batch& b : batches) {
        if (b.alone) {
            files.copy(b.offset, b.bytes, buf, out);
            continue;
        }
        const std::size_t count = b.end - b.begin;
        const std::size_t size = static_cast<std::size_t>(b.bytes) + count * sizeof(Tag);
        regrouped.read(batch.get(), size, b.at);
        placed.assign(count, Placed{});
        for (std::size_t at = 0; at < size;) {
            Tag tag;
            std::memcpy(&tag, batch.get() + at, sizeof tag);
            at += sizeof tag;
            placed.at(tag.rank) = {static_cast<std::uint32_t>(at), tag.length};
            at += tag.length;
        }
        for (const Placed& p : placed) {
            bool afterCr = false;
            putLines(std::string_view(batch.get() + p.at, p.length), afterCr, out, !index.bareLf);
            out.put("\r\n");
        }
    }
}

} // namespace

void indexSections(const fs::path& map, SectionIndex& index) {
    const InFile in(map);
    const std::uint64_t base = index.total;
    Indexer indexer(index, base);
    index.files.push_back(map);
    index.bases.push_back(base);
    std::string buf(kBlock, '\0');
    std::string carry;           // a line that runs on into the next block
    std::uint64_t pos = 0;       // of buf's first byte in the file
    std::uint64_t lineStart = 0; // of the line in carry, or at `from`
    for (;;) {
        const std::size_t n = in.read(buf.data(), buf.size(), pos);
        const char* const begin = buf.data();
        const char* const end = begin + n;
        const char* from = begin;
        while (const char* nl = static_cast<const char*>(
                   std::memchr(from, '\n', static_cast<std::size_t>(end - from)))) {
            const std::size_t len = static_cast<std::size_t>(nl - from);
            const std::uint64_t next = pos + static_cast<std::uint64_t>(nl - begin) + 1;
            if (carry.empty()) {
                if (len == 0 || from[len - 1] != '\r')
                    index.bareLf = true;
                indexer.line(std::string_view(from, len), lineStart, next);
            } else {
                carry.append(from, len);
                if (carry.back() != '\r')
                    index.bareLf = true;
                indexer.line(carry, lineStart, next);
                carry.clear();
            }
            lineStart = next;
            from = nl + 1;
        }
        carry.append(from, static_cast<std::size_t>(end - from));
        pos += n;
        if (n < buf.size())
            break;
    }
    if (!carry.empty())
        indexer.line(carry, lineStart, pos);
    index.total = base + pos;
}

void writeMerged(SectionIndex& index, const std::function<void(std::string_view)>& write) {
    std::sort(index.areas.begin(), index.areas.end(), AreaBefore{});
    Output out(write);
    if (index.wgs84) {
        out.put(kWgs84MapComment);
        out.put("\r\n");
    }
    out.put(presetMapHeader()); // the levels of the preset tables it gathers
    MergeFiles files(index);
    std::string buf;
    copyAreas(index, files, buf, out);
    for (const auto* group : {&index.lines, &index.points})
        for (const SectionIndex::Run& r : *group)
            files.copy(r.offset, r.length, buf, out);
    out.flush();
}

} // namespace gw
