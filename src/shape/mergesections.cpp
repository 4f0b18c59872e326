// The sections of converted maps indexed and written out in the merged map's order (see
// mergemp.h): each member read once in large blocks for the index, each section read once by
// its place and length for the merged map.

#include "shape/mergemp.h"

#include "shape/mergecut.h"

#include "common/error.h"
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
        SectionCutter::Section s;
        if (cutter_.line(line, lineStart, s))
            add(s, next);
    }
    bool wgs84() const { return cutter_.wgs84(); }

private:
    void add(const SectionCutter::Section& s, std::uint64_t next) {
        const std::uint64_t offset = base_ + s.offset;
        const std::uint64_t length = s.end - s.offset;
        if (base_ + s.end >= SectionIndex::kMaxOffset)
            throw Error("the maps are too large to be merged (over 1 TiB)");
        if (s.group == SectionCutter::kArea) {
            const std::uint64_t field = std::min(length, SectionIndex::kLongArea);
            index_.areas.push_back({s.size, offset << SectionIndex::kLengthBits | field});
            if (field == SectionIndex::kLongArea)
                index_.longAreas.push_back({offset, length});
        } else {
            auto& runs = s.group == SectionCutter::kLine ? index_.lines : index_.points;
            ++(s.group == SectionCutter::kLine ? index_.lineCount : index_.pointCount);
            // Right after the last section, of the same group: the run grows.
            if (lastGroup_ == s.group && offset == lastNext_ && !runs.empty())
                runs.back().length = offset + length - runs.back().offset;
            else
                runs.push_back({offset, length});
        }
        lastGroup_ = s.group;
        lastNext_ = base_ + next;
    }

    SectionIndex& index_;
    std::uint64_t base_;
    SectionCutter cutter_;
    int lastGroup_ = -1;         // of the section added last
    std::uint64_t lastNext_ = 0; // where the line after its "[END]" starts
};

// A section (or a run of them) read once by its place and length, its last line followed by
// CR LF too.
void copySection(const InFile& in, const fs::path& path, std::uint64_t offset, std::uint64_t length,
                 bool asIs, std::string& buf, MergeOutput& out) {
    bool afterCr = false;
    while (length > 0) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(length, kBlock));
        buf.resize(want);
        if (in.read(buf.data(), want, offset) != want)
            throw Error(fileMessage(path, "the map file cannot be read in full"));
        putMapLines(std::string_view(buf.data(), want), afterCr, out, asIs);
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
    void copy(std::uint64_t offset, std::uint64_t length, std::string& buf, MergeOutput& out) {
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

// Every area of the batches not alone copied into out, at its batch's place, in the order of
// their offsets, each after its Tag: the members read once, front to back, in large pieces.
// Uses up index.areas (sorted by size, as planned into batches).
void regroupAreas(SectionIndex& index, MergeFiles& files, const std::vector<Batch>& batches,
                  const MergeScratchFile& out) {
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
void copyAreas(SectionIndex& index, MergeFiles& files, std::string& buf, MergeOutput& out) {
    if (index.areas.empty())
        return;
    const std::vector<Batch> batches = planBatches(index);
    const MergeScratchFile regrouped(index.files.front().parent_path());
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
            putMapLines(std::string_view(batch.get() + p.at, p.length), afterCr, out,
                        !index.bareLf);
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
    if (indexer.wgs84())
        index.wgs84 = true;
    index.total = base + pos;
}

void writeMerged(SectionIndex& index, const std::function<void(std::string_view)>& write) {
    std::sort(index.areas.begin(), index.areas.end(), AreaBefore{});
    MergeOutput out(write);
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
