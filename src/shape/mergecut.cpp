// The section cutter of the merge (mergecut.h) and the ring sizes it reads from Data lines.

#include "shape/mergecut.h"

#include "common/error.h"
#include "common/numtext.h"
#include "common/textfile.h"
#include "grid/datum.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>

#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace gw {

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
    // The conversion's own form first: one to three digits, a point and five decimals (the
    // same whole number and division as below, unrolled).
    const auto digit = [](char c) { return static_cast<unsigned>(c - '0'); };
    if (end - q >= 8) {
        std::uint64_t whole = digit(q[0]);
        int lead = 1;
        while (lead < 3 && digit(q[lead]) < 10)
            whole = whole * 10 + digit(q[lead++]);
        const char* const d = q + lead + 1;
        if (whole < 1000 && digit(q[0]) < 10 && q[lead] == '.' && end - d > 5 && digit(d[0]) < 10 &&
            digit(d[1]) < 10 && digit(d[2]) < 10 && digit(d[3]) < 10 && digit(d[4]) < 10 &&
            d[5] == stop) {
            whole = whole * 100000 + digit(d[0]) * 10000 + digit(d[1]) * 1000 + digit(d[2]) * 100 +
                    digit(d[3]) * 10 + digit(d[4]);
            const double v = static_cast<double>(whole) / kTens[5];
            value = negative ? -v : v;
            p = d + 6;
            return true;
        }
    }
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

// A ring's area (RingSize) from its "(lat,lon),(lat,lon),..." pairs.
double ringArea(std::string_view data) {
    RingSize ring;
    std::size_t i = 0;
    const char* const end = data.data() + data.size();
    while ((i = data.find('(', i)) != std::string_view::npos) {
        const char* p = data.data() + i + 1;
        double lat = 0, lon = 0;
        if (shortNumber(p, end, ',', lat) && shortNumber(p, end, ')', lon)) {
            ring.add(lat, lon);
            i = static_cast<std::size_t>(p - data.data());
            continue;
        }
        const auto comma = data.find(',', i);
        const auto close = data.find(')', i);
        if (comma == std::string_view::npos || close == std::string_view::npos || comma > close)
            break;
        ring.add(leadingNumber(data.substr(i + 1, comma - i - 1)),
                 leadingNumber(data.substr(comma + 1, close - comma - 1)));
        i = close + 1;
    }
    return ring.value();
}

// The first "(lat,lon)" of a Data line: from its first "(" to the "," after it, and from there.
bool firstPair(std::string_view line, double& lat, double& lon) {
    const auto open = line.find('(');
    if (open == std::string_view::npos)
        return false;
    const auto comma = line.find(',', open);
    if (comma == std::string_view::npos)
        return false;
    lat = leadingNumber(line.substr(open + 1, comma - open - 1));
    lon = leadingNumber(line.substr(comma + 1));
    return true;
}

} // namespace

bool SectionCutter::line(std::string_view line, std::uint64_t lineStart, Section& done) {
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (first_ && line == kWgs84MapComment)
        wgs84_ = true;
    first_ = false;
    if (state_ == State::Between) {
        if (line.size() > 2 && line.front() == '[') {
            state_ = line == "[IMG ID]" ? State::Header : State::Section;
            current_.offset = lineStart;
            current_.size = 0;
            current_.lat = current_.lon = 0;
            point_ = false;
            current_.group = line == "[POLYGON]" || line == "[RGN80]"    ? kArea
                             : line == "[POLYLINE]" || line == "[RGN40]" ? kLine
                                                                         : kPoint;
        }
        return false;
    }
    if (state_ == State::Header) {
        if (line == "[END-IMG ID]")
            state_ = State::Between;
        return false;
    }
    if (reads_ == SectionReads::RingSizes) {
        if (current_.group == kArea && line.rfind("Data", 0) == 0) {
            const auto eq = line.find('=');
            if (eq != std::string_view::npos)
                current_.size += ringArea(line.substr(eq + 1));
        }
    } else if (!point_ && line.rfind("Data", 0) == 0) {
        point_ = firstPair(line, current_.lat, current_.lon); // none: the section stays at 0,0
    }
    if (line != "[END]")
        return false;
    state_ = State::Between;
    done = current_;
    done.end = lineStart + line.size();
    // A size that is not a number (from a Data line that is not) orders as 0.
    if (!(done.size >= 0))
        done.size = 0;
    return true;
}

void putMapLines(std::string_view text, bool& afterCr, MergeOutput& out, bool asIs) {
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

MergeScratchFile::MergeScratchFile(const std::filesystem::path& folder, const char* holds)
    : folder_(folder), holds_(holds) {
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

MergeScratchFile::~MergeScratchFile() {
    ::close(fd_);
}

namespace {

// The most bytes of one write to a scratch file. Its pages are new to the page cache; large
// writes take them in large blocks, which a virtual machine's host may have to back afresh
// (measured: 256 MB in 1 MiB writes 0.4 s of system time, in 64 KiB writes 0.07 s).
constexpr std::size_t kWriteMost = 64 << 10;

} // namespace

void MergeScratchFile::write(std::string_view bytes, std::uint64_t offset) const {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n =
            ::pwrite(fd_, bytes.data() + done, std::min(bytes.size() - done, kWriteMost),
                     static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail();
        done += static_cast<std::size_t>(n);
    }
}

void MergeScratchFile::read(char* to, std::size_t size, std::uint64_t offset) const {
    for (std::size_t got = 0; got < size;) {
        const ssize_t n = ::pread(fd_, to + got, size - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail();
        got += static_cast<std::size_t>(n);
    }
}

void MergeScratchFile::release(std::uint64_t offset, std::uint64_t size) const {
    // Not every file system punches holes: the room then stays taken until the file is closed.
    if (size > 0)
        (void)::fallocate(fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE,
                          static_cast<off_t>(offset), static_cast<off_t>(size));
}

void MergeScratchFile::fail() const {
    throw WriteError(fileMessage(folder_, std::string("the merge's scratch file of ") + holds_ +
                                              " cannot be used: " + systemError()));
}

} // namespace gw
