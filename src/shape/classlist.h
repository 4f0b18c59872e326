#pragma once
// The class list of the attribute reading: distinct classes, each followed by ",". A class is
// added when the list does not already hold it anywhere as a piece of its text (a class that
// is a part of one before it is not added again). This index answers that test in time that
// does not grow with the list: a hash index of every piece of the list of the class's length
// (for a class without "," only the pieces without ","), brought up to date with what was added
// since it was last asked, and in front of it a set of the classes it has found, so that a class
// read again is answered without bringing the index up to date. Classes that are all new (the
// set stays empty) cost one look-up in the index and its update.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace gw {

class ClassListIndex {
public:
    // list: the class list, appended to by add() only while this index is in use.
    explicit ClassListIndex(std::string& list) : list_(list) {}

    // True when `cls` occurs anywhere in the list: the same answer as
    // list.find(cls) != npos (the empty class is always found).
    bool contains(std::string_view cls);
    // cls and "," appended to the list.
    void add(std::string_view cls);
    // A hint, given ahead of contains(cls): the place where cls will be looked up is brought
    // into the processor's cache meanwhile. No effect on any answer.
    void prefetch(std::string_view cls) const;

private:
    // Zeroed slots, from calloc or, for a large table, mapped memory: its pages are only
    // touched as it fills.
    struct Slots {
        static constexpr std::size_t kMappedBytes = std::size_t{4} << 20;
        struct Free {
            std::size_t bytes; // of the mapping, or below kMappedBytes from calloc
            void operator()(std::uint64_t* p) const;
        };
        std::unique_ptr<std::uint64_t[], Free> data;
        std::size_t size = 0;
        bool empty() const { return size == 0; }
        void allocate(std::size_t n); // n zeroed slots, n a power of two
        std::uint64_t& operator[](std::size_t k) { return data[k]; }
        std::uint64_t operator[](std::size_t k) const { return data[k]; }
    };
    // The pieces of one length (only those without "," for classes without one): an
    // open-addressing table of (hash, start + 1).
    struct Pieces {
        std::size_t length = 0;
        bool commaFree = false;
        std::size_t next = 0; // the first start not yet indexed
        std::uint64_t topPower = 1;
        Slots slots; // hash high half << 32 | start + 1; 0: empty
        std::size_t used = 0;
    };
    void catchUp(Pieces& p);
    bool insert(Pieces& p, std::uint32_t tag, std::uint32_t start);
    void grow(Pieces& p);
    // Where `text` stands in the list as one of p's pieces, or npos.
    std::size_t find(const Pieces& p, std::uint32_t tag, std::string_view text) const;
    void place(Pieces& p, std::uint32_t tag, std::uint32_t start);

    std::string& list_;
    Pieces found_; // the classes the index has found: (hash, start + 1), whatever the length
    std::unordered_map<std::size_t, Pieces> byLength_;
};

} // namespace gw
