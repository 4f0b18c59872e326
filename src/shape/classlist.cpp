#include "shape/classlist.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include <sys/mman.h>

namespace gw {

namespace {

constexpr std::uint64_t kBase = 0x100000001b3ULL;

std::uint64_t hashOf(std::string_view t) {
    std::uint64_t h = 0;
    for (unsigned char c : t)
        h = h * kBase + c + 1;
    return h;
}

// The 32 bits of a piece's hash that pick its slot and are kept in it.
std::uint32_t tagOf(std::uint64_t h) {
    return static_cast<std::uint32_t>((h * 0x9E3779B97F4A7C15ULL) >> 32);
}

} // namespace

bool ClassListIndex::contains(std::string_view cls) {
    if (cls.empty())
        return true;
    if (cls.size() > list_.size())
        return false;
    if (list_.size() >= std::numeric_limits<std::uint32_t>::max())
        return list_.find(cls) != std::string::npos; // beyond what the index counts
    const std::uint32_t tag = tagOf(hashOf(cls));
    if (!found_.slots.empty() && find(found_, tag, cls) != std::string_view::npos)
        return true;
    // A class without "," can only be a piece of the list that holds none: those pieces are
    // indexed apart, which for classes of like lengths are about one per class.
    const bool commaFree = cls.find(',') == std::string_view::npos;
    Pieces& p = byLength_[cls.size() * 2 + (commaFree ? 1 : 0)];
    if (p.length == 0) {
        p.length = cls.size();
        p.commaFree = commaFree;
        for (std::size_t i = 1; i < p.length; ++i)
            p.topPower *= kBase;
        p.slots.allocate(64);
    }
    catchUp(p);
    const std::size_t start = find(p, tag, cls);
    if (start == std::string_view::npos)
        return false;
    // Read again: answered by the set from now on.
    if (found_.slots.empty())
        found_.slots.allocate(64);
    place(found_, tag, static_cast<std::uint32_t>(start));
    return true;
}

void ClassListIndex::add(std::string_view cls) {
    // The index takes the new pieces when it is next asked.
    list_ += cls;
    list_ += ',';
}

void ClassListIndex::prefetch(std::string_view cls) const {
    if (cls.empty())
        return;
    const bool commaFree = cls.find(',') == std::string_view::npos;
    const auto it = byLength_.find(cls.size() * 2 + (commaFree ? 1 : 0));
    if (it == byLength_.end() || it->second.slots.empty())
        return;
    const Pieces& p = it->second;
    __builtin_prefetch(p.slots.data.get() + (tagOf(hashOf(cls)) & (p.slots.size - 1)));
}

void ClassListIndex::catchUp(Pieces& p) {
    const std::size_t m = p.length;
    const std::size_t n = list_.size();
    const auto* s = reinterpret_cast<const unsigned char*>(list_.data());
    const auto roll = [&](std::uint64_t h, std::size_t i) {
        return (h - (s[i] + 1ULL) * p.topPower) * kBase + s[i + m] + 1;
    };
    std::size_t i = p.next;
    if (!p.commaFree) {
        if (i + m > n)
            return;
        for (std::uint64_t h = hashOf(std::string_view(list_).substr(i, m));; h = roll(h, i++)) {
            insert(p, tagOf(h), static_cast<std::uint32_t>(i));
            if (i + m >= n)
                break;
        }
        p.next = i + 1;
        return;
    }
    // Only the pieces without ",": the runs between the commas, each rolled through on its own.
    while (i + m <= n) {
        if (const void* comma = std::memchr(s + i, ',', m)) {
            i = static_cast<std::size_t>(static_cast<const unsigned char*>(comma) - s) + 1;
            continue;
        }
        for (std::uint64_t h = hashOf(std::string_view(list_).substr(i, m));; h = roll(h, i++)) {
            insert(p, tagOf(h), static_cast<std::uint32_t>(i));
            if (i + m >= n) {
                ++i;
                break;
            }
            if (s[i + m] == ',') { // the starts up to it hold the comma
                i += m + 1;
                break;
            }
        }
    }
    p.next = i;
}

std::size_t ClassListIndex::find(const Pieces& p, std::uint32_t tag, std::string_view text) const {
    const std::size_t mask = p.slots.size - 1;
    for (std::size_t k = tag & mask;; k = (k + 1) & mask) {
        const std::uint64_t slot = p.slots[k];
        if (slot == 0)
            return std::string_view::npos;
        if (static_cast<std::uint32_t>(slot >> 32) == tag) {
            // Any place where the text stands in the list answers yes.
            const std::size_t start = static_cast<std::uint32_t>(slot) - 1;
            if (start + text.size() <= list_.size() &&
                std::memcmp(list_.data() + start, text.data(), text.size()) == 0)
                return start;
        }
    }
}

bool ClassListIndex::insert(Pieces& p, std::uint32_t tag, std::uint32_t start) {
    if (find(p, tag, std::string_view(list_).substr(start, p.length)) != std::string_view::npos)
        return false; // the same piece is indexed already
    place(p, tag, start);
    return true;
}

void ClassListIndex::place(Pieces& p, std::uint32_t tag, std::uint32_t start) {
    if ((p.used + 1) * 4 > p.slots.size * 3) // at most three quarters full: a miss ends soon
        grow(p);
    const std::size_t mask = p.slots.size - 1;
    std::size_t k = tag & mask;
    while (p.slots[k] != 0)
        k = (k + 1) & mask;
    p.slots[k] = static_cast<std::uint64_t>(tag) << 32 | (static_cast<std::uint64_t>(start) + 1);
    ++p.used;
}

void ClassListIndex::grow(Pieces& p) {
    Slots old;
    old.allocate(p.slots.size * 2);
    std::swap(old, p.slots);
    const std::size_t mask = p.slots.size - 1;
    for (std::size_t i = 0; i < old.size; ++i) {
        const std::uint64_t slot = old[i];
        if (slot == 0)
            continue;
        std::size_t k = static_cast<std::uint32_t>(slot >> 32) & mask;
        while (p.slots[k] != 0)
            k = (k + 1) & mask;
        p.slots[k] = slot;
    }
}

void ClassListIndex::Slots::Free::operator()(std::uint64_t* p) const {
    if (bytes >= kMappedBytes)
        ::munmap(p, bytes);
    else
        std::free(p);
}

void ClassListIndex::Slots::allocate(std::size_t n) {
    const std::size_t bytes = n * sizeof(std::uint64_t);
    void* fresh = nullptr;
    if (bytes >= kMappedBytes) {
        // Mapped pages read as zero; large pages, where the system gives them, take one fault
        // instead of 512 and keep the random look-ups in the few address translations cached.
        fresh = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (fresh == MAP_FAILED)
            throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
        ::madvise(fresh, bytes, MADV_HUGEPAGE);
#endif
    } else {
        fresh = std::calloc(n, sizeof(std::uint64_t));
        if (!fresh)
            throw std::bad_alloc();
    }
    data = std::unique_ptr<std::uint64_t[], Free>(static_cast<std::uint64_t*>(fresh), Free{bytes});
    size = n;
}

} // namespace gw
