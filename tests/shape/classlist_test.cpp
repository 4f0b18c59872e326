// The class list index: the same answers as a search of the whole list, for every class read.

#include "shape/classlist.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace gw {
namespace {

// The list built by the rule itself (a search of the whole list for every class) and by the
// index must be the same, class by class.
void expectSameList(const std::vector<std::string>& classes) {
    std::string plain;
    std::string indexed;
    ClassListIndex index(indexed);
    for (const auto& cls : classes) {
        const bool found = plain.find(cls) != std::string::npos;
        ASSERT_EQ(index.contains(cls), found) << "class '" << cls << "' in '" << plain << "'";
        if (!found) {
            plain += cls;
            plain += ',';
            index.add(cls);
        }
        ASSERT_EQ(indexed, plain);
    }
}

TEST(ClassList, SameAnswersAsTheSearchOfTheWholeList) {
    struct Case {
        const char* what;
        std::vector<std::string> classes;
    } cases[] = {
        {"repeated classes", {"Woodland", "Water", "Woodland", "Water", "Building"}},
        {"a class inside an earlier one", {"Woodland", "wood", "Wood", "land", "and"}},
        {"a class across the comma between two", {"Road", "Path", "d,Pa", "ad,", ",P", ","}},
        {"empty and blank classes", {"", " ", "", "A", " ", "  "}},
        {"classes holding commas", {"a,b", "b,a", "a,b,a", ",b,", "b,a,b,"}},
        {"a class longer than the list", {"ab", "abcdefgh", "cdef", "habcd", "h,ab"}},
        {"Latin-1 bytes", {"Caf\xe9", "\xe9", "caf\xe9", "Caf"}},
        {"distinct numbered classes", {"C1", "C10", "C2", "C21", "1,C", "0,C2", "C100"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expectSameList(c.classes);
    }
}

TEST(ClassList, SameAnswersForRandomClasses) {
    std::mt19937 rng(7);
    for (const char* alphabet : {"ab", "ab,", "abc, "}) {
        SCOPED_TRACE(alphabet);
        const std::string letters = alphabet;
        std::vector<std::string> classes;
        for (int i = 0; i < 3000; ++i) {
            std::string cls(rng() % 7, ' ');
            for (char& ch : cls)
                ch = letters[rng() % letters.size()];
            classes.push_back(cls);
        }
        expectSameList(classes);
    }
}

} // namespace
} // namespace gw
