#pragma once
// The class list of the attribute reading: distinct classes, each followed by ",". A class is
// added when the list does not already hold it anywhere as a piece of its text (a class that
// is a part of one before it is not added again). This index answers that test in time that
// does not grow with the list: an exact set of the classes added, then, for a class not among
// them, a hash index of every piece of the list of the class's length (for a class without ","
// only the pieces without ","), brought up to date with what was added since it was last asked.

#include <cstdint>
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

private:
    // The pieces of one length (only those without "," for classes without one): an
    // open-addressing table of (hash, start + 1).
    struct Pieces {
        std::size_t length = 0;
        bool commaFree = false;
        std::size_t next = 0; // the first start not yet indexed
        std::uint64_t topPower = 1;
        std::vector<std::uint64_t> slots; // hash high half << 32 | start + 1; 0: empty
        std::size_t used = 0;
    };
    void catchUp(Pieces& p);
    bool insert(Pieces& p, std::uint32_t tag, std::uint32_t start);
    void grow(Pieces& p);
    bool find(const Pieces& p, std::uint32_t tag, std::string_view text) const;
    void place(Pieces& p, std::uint32_t tag, std::uint32_t start);

    std::string& list_;
    Pieces exact_; // the classes added: (hash, start + 1) of each, whatever its length
    std::unordered_map<std::size_t, Pieces> byLength_;
};

} // namespace gw
