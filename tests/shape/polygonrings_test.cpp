// A polygon record's rings grouped into polygons: each outer ring with the holes inside it.

#include "shape/multipart.h"
#include "shape/polygonrings.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace gw {
namespace {

using test::box;

// The rings laid end to end as groupRings reads them: one point array, and in parts the start
// index of each ring followed by the total point count.
struct Flat {
    std::vector<XY> points;
    std::vector<std::int32_t> parts;
};

// Example: rings of 5 and 4 points give parts {0, 5, 9}; no rings at all give {0}.
Flat flatten(const test::Parts& rings) {
    Flat f;
    for (const auto& r : rings) {
        f.parts.push_back(static_cast<std::int32_t>(f.points.size()));
        f.points.insert(f.points.end(), r.begin(), r.end());
    }
    f.parts.push_back(static_cast<std::int32_t>(f.points.size()));
    return f;
}

// Takes the ring by value and reverses the copy, which flips its winding but keeps the same
// points.
std::vector<XY> reversed(std::vector<XY> ring) {
    std::reverse(ring.begin(), ring.end());
    return ring;
}

// Ring indices in the expected groups and in loose are positions in the case's own ring list.
// Nesting decides, not winding: reversing every ring leaves the grouping unchanged. Worked case:
// box(4,4,5,5) lies in the island and the wood and goes to the island, the smaller outer ring;
// box(0.2,0.2,0.8,0.8) lies in the wood but outside the lake, so it goes to the wood.
TEST(PolygonRings, EachOuterRingTakesTheHolesThatLieInIt) {
    const auto wood = box(0, 0, 10, 10);
    const auto lake = box(1, 1, 9, 9, false);
    const auto island = box(2, 2, 8, 8);
    const auto pond = box(3, 3, 7, 7, false);
    struct Case {
        const char* what;
        test::Parts rings;
        std::vector<RingGroup> groups;
        std::vector<std::size_t> loose;
    };
    const std::vector<Case> cases = {
        {"one ring", {wood}, {{0, {}}}, {}},
        {"a wood with a lake", {wood, lake}, {{0, {1}}}, {}},
        {"island in a lake in a wood, pond on the island",
         {wood, lake, island, pond},
         {{0, {1}}, {2, {3}}},
         {}},
        {"the same, rings in another order", {pond, island, lake, wood}, {{1, {0}}, {3, {2}}}, {}},
        {"orientation the wrong way round",
         {reversed(wood), reversed(lake), reversed(island), reversed(pond)},
         {{0, {1}}, {2, {3}}},
         {}},
        {"two islands side by side", {box(0, 0, 1, 1), box(2, 0, 3, 1)}, {{0, {}}, {1, {}}}, {}},
        {"a hole that touches its ring at a corner",
         {wood, {{0, 0}, {5, 2}, {2, 5}, {0, 0}}},
         {{0, {1}}},
         {}},
        {"a hole that runs along its ring's edge",
         {wood, {{0, 2}, {0, 4}, {3, 4}, {3, 2}, {0, 2}}, box(20, 0, 21, 1)},
         {{0, {1}}, {2, {}}},
         {}},
        {"holes go to the smallest outer ring that holds them",
         {wood, lake, island, box(4, 4, 5, 5, false), box(0.2, 0.2, 0.8, 0.8, false)},
         {{0, {1, 4}}, {2, {3}}},
         {}},
        {"a ring of two points bounds nothing",
         {wood, {{1, 1}, {2, 2}, {1, 1}}, island},
         {{0, {2}}},
         {1}},
    };
    for (const auto& c : cases) {
        const Flat f = flatten(c.rings);
        std::vector<std::size_t> loose;
        const auto groups = groupRings(f.points.data(), f.parts, &loose);
        // Stops the test on a count mismatch, so groups[g] below never reads past the end.
        ASSERT_EQ(groups.size(), c.groups.size()) << c.what;
        for (std::size_t g = 0; g < groups.size(); ++g) {
            EXPECT_EQ(groups[g].outer, c.groups[g].outer) << c.what;
            // Holes are compared as ordered vectors, so the expected order of holes, like the
            // order of the groups, is part of the check.
            EXPECT_EQ(groups[g].holes, c.groups[g].holes) << c.what;
        }
        EXPECT_EQ(loose, c.loose) << c.what;
    }
}

} // namespace
} // namespace gw
