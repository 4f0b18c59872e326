#include "shape/classlist.h"

#include <algorithm>
#include <cstring>
#include <limits>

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
    if (!exact_.slots.empty() && find(exact_, tagOf(hashOf(cls)), cls))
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
        p.slots.assign(64, 0);
    }
    catchUp(p);
    return find(p, tagOf(hashOf(cls)), cls);
}

void ClassListIndex::add(std::string_view cls) {
    const std::size_t start = list_.size();
    list_ += cls;
    list_ += ',';
    if (cls.empty() || list_.size() >= std::numeric_limits<std::uint32_t>::max())
        return;
    if (exact_.slots.empty())
        exact_.slots.assign(64, 0);
    place(exact_, tagOf(hashOf(cls)), static_cast<std::uint32_t>(start));
}

void ClassListIndex::catchUp(Pieces& p) {
    const std::size_t m = p.length;
    if (list_.size() < m || p.next > list_.size() - m)
        return;
    const auto* s = reinterpret_cast<const unsigned char*>(list_.data());
    const std::string_view first = std::string_view(list_).substr(p.next, m);
    std::uint64_t h = hashOf(first);
    std::size_t commas = static_cast<std::size_t>(std::count(first.begin(), first.end(), ','));
    for (std::size_t i = p.next;; ++i) {
        if (!p.commaFree || commas == 0)
            insert(p, tagOf(h), static_cast<std::uint32_t>(i));
        if (i + m >= list_.size()) {
            p.next = i + 1;
            break;
        }
        h = (h - (s[i] + 1ULL) * p.topPower) * kBase + s[i + m] + 1;
        commas += (s[i + m] == ',') - (s[i] == ',');
    }
}

bool ClassListIndex::find(const Pieces& p, std::uint32_t tag, std::string_view text) const {
    const std::size_t mask = p.slots.size() - 1;
    for (std::size_t k = tag & mask;; k = (k + 1) & mask) {
        const std::uint64_t slot = p.slots[k];
        if (slot == 0)
            return false;
        if (static_cast<std::uint32_t>(slot >> 32) == tag) {
            // Any place where the text stands in the list answers yes.
            const std::size_t start = static_cast<std::uint32_t>(slot) - 1;
            if (start + text.size() <= list_.size() &&
                std::memcmp(list_.data() + start, text.data(), text.size()) == 0)
                return true;
        }
    }
}

bool ClassListIndex::insert(Pieces& p, std::uint32_t tag, std::uint32_t start) {
    if (find(p, tag, std::string_view(list_).substr(start, p.length)))
        return false; // the same piece is indexed already
    place(p, tag, start);
    return true;
}

void ClassListIndex::place(Pieces& p, std::uint32_t tag, std::uint32_t start) {
    if ((p.used + 1) * 2 > p.slots.size()) // at most half full: a miss ends soon
        grow(p);
    const std::size_t mask = p.slots.size() - 1;
    std::size_t k = tag & mask;
    while (p.slots[k] != 0)
        k = (k + 1) & mask;
    p.slots[k] = static_cast<std::uint64_t>(tag) << 32 | (static_cast<std::uint64_t>(start) + 1);
    ++p.used;
}

void ClassListIndex::grow(Pieces& p) {
    std::vector<std::uint64_t> old(p.slots.size() * 2, 0);
    old.swap(p.slots);
    const std::size_t mask = p.slots.size() - 1;
    for (std::uint64_t slot : old) {
        if (slot == 0)
            continue;
        std::size_t k = static_cast<std::uint32_t>(slot >> 32) & mask;
        while (p.slots[k] != 0)
            k = (k + 1) & mask;
        p.slots[k] = slot;
    }
}

} // namespace gw
