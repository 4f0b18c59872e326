#pragma once
// Cutting a tile's map to mkgmap's limits, and the map numbers of the national build.
//
// mkgmap refuses a map whose RGN subfile passes 16,777,215 bytes. The size a map will compile
// to is estimated from its Polish sections (their count and bytes, with a safety margin); a
// tile estimated past the limit is cut by area: its box halved across its longer side, each
// half again while it is still too large (halves, quarters, ...). Every section goes whole to
// the one part whose box holds its representative point (the first point of its first Data
// line): nothing is clipped, lost or written twice.
//
// Map numbers, eight digits: 63250000 + square * 64 + part, where square is the 100 km
// square's index (tiles.h: 0..90; 91 for the files of no square) and part 0 for a tile
// compiled whole, 1..63 for the parts of a cut one: 63250000..63255887, clear of mkgmap's and
// the overview map's 63240000.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace gw {

struct SectionIndex;

inline constexpr long kFirstBuildMapNumber = 63250000;
inline constexpr int kMaxParts = 63;
inline constexpr int kNoSquareIndex = 91;

// "63250768" for square 12 part 0.
std::string buildMapNumber(int squareIndex, int part);

// mkgmap's limit on a map's RGN subfile.
inline constexpr double kMkgmapRgnLimit = 16777215;

// The RGN bytes estimated for sections holding `bytes` bytes of Polish text in all, with the
// safety margin.
double estimatedRgnBytes(std::uint64_t sections, std::uint64_t bytes);

struct SplitItem {
    float lat = 0, lon = 0;  // representative point
    std::uint32_t bytes = 0; // of the section's text
};

// The part (1..n) of each item after cutting until every part's estimate is within limit;
// returns n, or 0 (part all 0) when the items fit whole. Throws gw::Error when more than
// kMaxParts parts would be needed or a part cannot be cut further (too much at one point).
int splitByArea(const std::vector<SplitItem>& items, double limit, std::vector<std::uint8_t>& part);

// Where a section lies: its offset among all the files of an index and its length.
struct SectionPlace {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

// The representative point and bytes of every section of the index (areas in index order,
// then each section of the line runs, then of the point runs, in their order): the first pair
// of its first Data line, read from its file a block at a time. linesAndPoints gets the place
// of each line and point section, in the same order. Throws gw::Error when a file cannot be
// read or no longer holds the sections indexed.
std::vector<SplitItem> representativePoints(const SectionIndex& index,
                                            std::vector<SectionPlace>& linesAndPoints);

} // namespace gw
