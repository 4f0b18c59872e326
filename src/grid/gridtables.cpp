#include "grid/gridtables.h"

#include <cstddef>

namespace gw {

namespace {

// Tile lists of regions 0..55 in the comma form. A list beginning with "-" names sea tiles.
constexpr std::array<const char*, GridTables::kListed> kTileLists = {
    // 0: no region
    "",
    // 1 HP, land
    ",40,50,51,60,61,62,",
    // 2 HT, land
    ",93,94,",
    // 3 HU, land
    ",6,14,15,16,24,25,26,27,28,30,31,32,33,34,35,36,37,38,39,40,41,42,43,44,45,46,"
    "47,48,49,53,54,55,56,57,58,59,66,67,68,69,77,",
    // 4 HW, land
    ",62,63,73,83,",
    // 5 HX, land
    ",51,62,",
    // 6 HY, land
    ",10,20,21,22,23,30,31,32,33,34,35,40,41,42,43,44,45,50,51,52,53,54,55,60,61,62,"
    "63,64,73,74,75,",
    // 7 HZ, land
    ",16,17,26,27,",
    // 8 NA, land
    ",0,10,64,74,81,90,91,92,93,",
    // 9 NB, land
    ",0,1,2,3,10,11,12,13,14,20,21,22,23,24,25,30,31,32,33,34,35,40,41,42,43,44,45,"
    "46,52,53,54,55,56,90,91,",
    // 10 NC, sea
    "-,4,5,6,7,8,9,17,18,19,28,29,38,39,48,49,57,58,59,67,68,69,77,78,79,87,88,89,97,"
    "98,99,",
    // 11 ND, land
    ",0,1,2,3,4,5,6,7,12,13,14,15,16,17,18,19,23,24,25,26,27,28,29,33,34,35,36,37,38,"
    "39,47,48,49,59,",
    // 12 NF, land
    ",9,19,56,58,60,61,66,67,68,70,71,72,73,74,75,76,77,80,81,82,83,84,85,86,87,88,"
    "89,95,96,97,98,99,",
    // 13 NG, sea
    "-,0,1,2,3,4,5,6,11,12,16,17,21,22,57,58,59,67,68,69,",
    // 14 NH, sea
    "-,99,",
    // 15 NJ, sea
    "-,7,8,9,18,19,28,29,37,38,39,47,48,49,57,58,59,67,68,69,77,78,79,87,88,89,97,98,"
    "99,",
    // 16 NK, land
    ",2,3,4,5,6,13,14,15,",
    // 17 NL, land
    ",57,58,68,69,79,84,93,94,",
    // 18 NM, sea
    "-,0,1,2,3,6,7,8,9,10,11,12,13,17,18,20,27,28,30,36,50,",
    // 19 NN, sea
    "-",
    // 20 NO, sea
    "-,70,71,72,73,80,81,82,83,84,85,90,91,92,93,94,95,96,97,98,",
    // 21 NR, sea
    "-,0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,17,18,19,20,21,22,23,28,29,30,31,32,40,41,"
    "42,43,52,53,54,55,80,81,90,",
    // 22 NS, sea
    "-,5,6,7,8,9,16,17,18,19,26,27,28,29,37,38,39,47,48,49,",
    // 23 NT, sea
    "-,78,79,88,89,97,98,99,",
    // 24 NU, land
    ",0,1,2,3,4,5,10,11,12,13,14,20,21,22,23,",
    // 25 NW, land
    ",95,96,97,",
    // 26 NX, sea
    "-,0,1,2,10,11,12,20,21,22,30,31,32,40,41,42,50,51,52,60,61,62,63,70,71,72,73,80,"
    "81,82,83,",
    // 27 NY, sea
    "-",
    // 28 NZ, sea
    "-,47,48,49,54,55,56,57,58,59,63,64,65,66,67,68,69,73,74,75,76,77,78,79,82,83,84,"
    "85,86,87,88,89,92,93,94,95,96,97,98,99,",
    // 29 OV, land
    "",
    // 30 SD, sea
    "-,0,1,2,3,4,5,6,7,10,11,12,13,14,15,",
    // 31 SE, sea
    "-",
    // 32 SH, sea
    "-,0,1,2,3,4,5,6,7,8,9,10,11,14,15,16,17,18,19,20,21,30,31,40,41,42,69,79,89,99,",
    // 33 SJ, sea
    "-,9,",
    // 34 SK, sea
    "-",
    // 35 SM, land
    ",40,50,60,62,70,71,72,73,80,81,82,83,84,90,91,92,93,94,",
    // 36 SN, land
    "",
    // 37 SO, sea
    "-",
    // 38 SP, sea
    "-",
    // 39 SR, land
    ",89,99,",
    // 40 SS, land
    ",9,10,11,14,19,20,21,22,30,31,32,38,39,40,41,42,43,44,48,49,50,51,52,53,54,58,"
    "59,60,61,62,63,64,68,69,70,71,72,73,74,75,76,77,78,79,80,81,82,83,84,85,86,87,"
    "88,89,90,91,92,93,94,95,96,97,98,99,",
    // 41 ST, sea
    "-,5,",
    // 42 SU, sea
    "-,",
    // 43 SV, land
    ",80,81,90,91,",
    // 44 SW, land
    ",21,32,33,43,44,52,53,54,61,62,63,64,65,71,72,73,74,75,76,81,82,83,84,85,86,87,"
    "93,94,95,96,97,98,",
    // 45 SX, land
    ",3,4,5,6,7,8,9,14,19,25,26,27,28,29,33,35,36,37,38,39,44,45,46,47,48,49,54,55,"
    "56,57,58,59,63,64,65,66,67,68,69,73,74,75,76,77,78,79,83,84,85,86,87,88,89,94,"
    "95,96,97,98,99,",
    // 46 SY, land
    ",7,8,9,18,19,28,29,38,39,48,49,58,59,66,67,68,69,77,78,79,87,88,89,97,98,99,",
    // 47 SZ, land
    ",7,8,9,19,28,29,38,39,47,48,49,57,58,59,68,69,79,89,99,",
    // 48 TA, land
    ",0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,20,21,22,23,24,25,26,27,30,31,"
    "32,33,40,41,42,",
    // 49 TF, sea
    "-,59,65,66,67,68,69,75,76,77,78,79,85,86,87,88,89,95,96,97,98,99,",
    // 50 TG, land
    ",0,1,2,3,4,10,11,12,13,14,20,21,22,23,24,30,31,32,33,40,41,42,50,51,",
    // 51 TL, sea
    "-,",
    // 52 TM, land
    ",0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,21,22,23,24,25,26,27,28,29,"
    "33,34,35,36,37,38,39,44,45,46,47,48,49,57,58,59,",
    // 53 TQ, sea
    "-,90,",
    // 54 TR, land
    ",1,2,3,4,5,6,7,8,9,12,13,14,15,16,17,18,19,23,24,25,26,27,33,34,35,36,37,46,47,",
    // 55 TV, land
    ",49,59,69,",
};

// Default tiles: region k (1..38) takes pair k of the first text, region k (39..47) pair
// k - 38 of the second; regions 48..55 keep tile 0.
constexpr std::string_view kDefTiles1 =
    "5093457351421691334315855455530484555545645445129646552400555555555582555555";
constexpr std::string_view kDefTiles2 = "895455558164556858";

struct RegionDefault {
    int region;
    int tile;
    float lat;
    float lon;
};

// Regions with their own default correction; each replaces the common 0.0002 / -0.0014.
constexpr RegionDefault kOwnDefaults[] = {
    {32, 55, 0.0003f, -0.004f},    // SH
    {36, 55, 0.00037f, -0.00116f}, // SN
    {39, 89, 0.0002f, -0.0014f},   // SR
    {40, 54, 0.00048f, -0.00112f}, // SS
    {41, 55, 0.00048f, -0.0013f},  // ST
    {42, 55, 0.00052f, -0.00146f}, // SU
    {43, 81, 0.0002f, -0.0014f},   // SV
    {44, 64, 0.0006f, -0.001f},    // SW
    {45, 55, 0.00056f, -0.0012f},  // SX
    {46, 68, 0.0006f, -0.0014f},   // SY
    {47, 58, 0.0006f, -0.0015f},   // SZ
    {48, 0, 0.0006f, -0.0016f},    // TA
};

int digitPair(std::string_view digits, int pair) {
    const auto at = static_cast<std::size_t>(2 * (pair - 1));
    return (digits[at] - '0') * 10 + (digits[at + 1] - '0');
}

} // namespace

std::string buildRegionCodes() {
    std::string list = "HPHTHUHWHXHYHZNANBNCND";
    list += "NFNGNHNJNKNLNMNNNO";
    list += "NRNSNTNUNWNXNYNZOV";
    list += "SDSESHSJSKSMSNSOSPSRSSSTSUSVSWSXSYSZ";
    list += "TATFTGTLTMTQTRTV";
    return list;
}

std::string regionCode(int k) {
    if (k < 1 || k > kRegionCount)
        return {};
    static const std::string list = buildRegionCodes();
    return list.substr(static_cast<std::size_t>(2 * (k - 1)), 2);
}

int regionIndex(std::string_view code) {
    if (code.size() != 2)
        return 0;
    static const std::string list = buildRegionCodes();
    for (int k = 1; k <= kRegionCount; ++k)
        if (list.compare(static_cast<std::size_t>(2 * (k - 1)), 2, code) == 0)
            return k;
    return 0;
}

void setDefaultTables(GridTables& grid) {
    grid.regionCodes = buildRegionCodes();
    for (auto& row : grid.latCorrections)
        row.fill(0.0f);
    for (auto& row : grid.lonCorrections)
        row.fill(0.0f);
    grid.defaultTiles.fill(0);

    for (int k = 1; k <= 38; ++k) {
        const int t = digitPair(kDefTiles1, k);
        grid.defaultTiles[static_cast<std::size_t>(k)] = t;
        grid.latCorrections[static_cast<std::size_t>(k)][static_cast<std::size_t>(t)] = 0.0002f;
        grid.lonCorrections[static_cast<std::size_t>(k)][static_cast<std::size_t>(t)] = -0.0014f;
    }
    for (int k = 39; k <= 47; ++k)
        grid.defaultTiles[static_cast<std::size_t>(k)] = digitPair(kDefTiles2, k - 38);
    for (const auto& d : kOwnDefaults) {
        grid.latCorrections[static_cast<std::size_t>(d.region)][static_cast<std::size_t>(d.tile)] =
            d.lat;
        grid.lonCorrections[static_cast<std::size_t>(d.region)][static_cast<std::size_t>(d.tile)] =
            d.lon;
    }

    for (std::size_t k = 0; k < kTileLists.size(); ++k)
        grid.tileLists[k] = kTileLists[k];
}

std::vector<std::string> layerItems() {
    std::vector<std::string> items;
    for (int i = 1; i <= 31; ++i)
        items.push_back(std::to_string(i));
    return items;
}

bool isListed(std::string_view list, int t) {
    const std::string needle = "," + std::to_string(t) + ",";
    return list.find(needle) != std::string_view::npos;
}

Colour tileColour(const GridTables& grid, int selectedRegion, int tile) {
    if (!repaintsRegion(selectedRegion) || tile < 0 || tile >= GridTables::kTiles)
        return kSeaColour;
    std::string_view list;
    if (selectedRegion < GridTables::kListed)
        list = grid.tileLists[static_cast<std::size_t>(selectedRegion)];
    Colour c = kLandColour;
    const bool sea = !list.empty() && list.front() == '-';
    if (sea ? isListed(list, tile) : !isListed(list, tile))
        c = kSeaColour;
    if (grid.lonCorrections[static_cast<std::size_t>(selectedRegion)]
                           [static_cast<std::size_t>(tile)] != 0.0f)
        c = kCorrectedColour;
    return c;
}

} // namespace gw
