// The merged map is named after what it holds: the tile the files share and their products.

#include "shape/mergename.h"

#include "common/tempdir.h"
#include "shape/osfixtures.h"
#include "shape/preset.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace gw {
namespace {

// Builds one preset row: the product name, the themes it claims (the part of a file name after the
// tile) and the folder names that tie a file to that product.
TablePreset table(const char* product, std::vector<std::string> themes,
                  std::vector<std::string> folders) {
    TablePreset t;
    t.product = product;
    t.themes = std::move(themes);
    t.folders = std::move(folders);
    return t;
}

// Woodland and Road are each claimed by two products, so file names alone cannot settle them.
// "Odd/Name" holds a slash and has no folders, which lets a case check how a product that cannot
// stand in a file name is rewritten.
PresetSet osPresets() {
    PresetSet set;
    set.tables = {
        table("OS OpenMap Local", {"Road"}, {"opmplc", "OpenMapLocal"}),
        table("OS OpenMap Local", {"Building"}, {"opmplc", "OpenMapLocal"}),
        table("OS OpenMap Local", {"Woodland"}, {"opmplc", "OpenMapLocal"}),
        table("OS Open Roads", {"RoadLink"}, {"oproad", "OpenRoads"}),
        table("OS Open Roads", {"RoadNode"}, {"oproad", "OpenRoads"}),
        table("OS Open Rivers", {"WatercourseLink"}, {"oprvrs", "OpenRivers"}),
        table("OS VectorMap District", {"Woodland", "Road"}, {"vmdvec", "VectorMapDistrict"}),
        table("Odd/Name", {"Odd"}, {}),
    };
    return set;
}

// Traced rules: one product gives "tile product"; two are joined with " + "; three or more leave
// the tile alone. Differing tiles leave the product; no tile and no product fall back to the
// folder's last name, and "/" gives "merged". Woodland outside its folders counts for no product,
// so Building's product names the map.
TEST(MergedMapName, TileAndProductOfWhatItHolds) {
    const PresetSet presets = osPresets();
    const struct {
        const char* what;
        std::vector<std::string> files;
        const char* folder;
        const char* want;
    } cases[] = {
        {"one product in its download folder",
         {"/dl/opmplc_essh_su/data/SU_Building.shp", "/dl/opmplc_essh_su/data/SU_Road.shp"},
         "/dl/opmplc_essh_su/data",
         "SU OS OpenMap Local"},
        {"a theme of two products decided by the folder",
         {"/dl/vmdvec_su/data/SU_Woodland.shp", "/dl/vmdvec_su/data/SU_Road.shp"},
         "/dl/vmdvec_su/data",
         "SU OS VectorMap District"},
        {"a theme of two products outside their folders and one of its own",
         {"/maps/SU_Woodland.shp", "/maps/SU_Building.shp"},
         "/maps",
         "SU OS OpenMap Local"},
        {"two products",
         {"/m/SU_Building.shp", "/m/SU_RoadLink.shp"},
         "/m",
         "SU OS OpenMap Local + OS Open Roads"},
        {"three products: the tile alone",
         {"/m/SU_Building.shp", "/m/SU_RoadLink.shp", "/m/SU_WatercourseLink.shp"},
         "/m",
         "SU"},
        {"no product known: the tile", {"/data/SU_Lakes.shp", "/data/SU_Paths.shp"}, "/data", "SU"},
        {"a lower-case tile", {"/data/su_Building.shp"}, "/data", "su OS OpenMap Local"},
        {"tiles differ: the product",
         {"/data/SU_Building.shp", "/data/TQ_Building.shp"},
         "/data",
         "OS OpenMap Local"},
        {"no tile: the product",
         {"/oprvrs/data/WatercourseLink.shp"},
         "/oprvrs/data",
         "OS Open Rivers"},
        {"no tile, no product: the folder",
         {"/maps/SU/roads.shp", "/maps/SU/rails.shp"},
         "/maps/SU",
         "SU"},
        {"no tile, a folder with a slash at its end", {"/maps/SU/roads.shp"}, "/maps/SU/", "SU"},
        {"no tile, no folder name", {"/roads.shp"}, "/", "merged"},
        {"a product that cannot stand in a file name", {"/m/SU_Odd.shp"}, "/m", "SU Odd_Name"},
        {"a tile with no theme after it is no tile", {"/m/SU_.shp"}, "/m", "m"},
    };
    // Each case takes the product from the file name and folder alone, through fileProduct; the
    // case's text labels any failure.
    for (const auto& c : cases)
        EXPECT_EQ(mergedMapStem(c.files, c.folder,
                                [&](const std::string& f) { return fileProduct(presets, f); }),
                  c.want)
            << c.what;
}

TEST(MergedMapName, TheProductOfThePresetTheConversionChooses) {
    // The real presets are loaded, and the test stops unless they load without errors, since every
    // later check depends on their tables.
    const PresetSet presets = loadPresets(GW_PRESET_DIR);
    ASSERT_TRUE(presets.errors.empty());
    test::TempDir dir("gw-mergename");
    // The folder name matches no preset, so only the table's contents can tell OpenMap Local's
    // Road from VectorMap District's.
    const std::filesystem::path copies = dir / "copies"; // no product's download folder
    std::filesystem::create_directories(copies);
    test::writeOmlRoads(copies);
    test::writeOsTheme(copies, "SU_RoadLink", 3,
                       {"fictitious", "identifier", "class", "roadNumber", "name1", "name1_lang",
                        "name2", "name2_lang", "formOfWay", "length", "primary", "trunkRoad",
                        "loop", "startNode", "endNode", "structure", "nameTOID", "numberTOID",
                        "function"},
                       {{"false", "L1", "A Road", "A34", "", "", "", "", "Single Carriageway",
                         "100", "true", "false", "false", "N1", "N2", "", "", "", "A Road"}});
    std::filesystem::create_directories(copies / "fifo");
    // A FIFO as the table would block any open for reading; its product must come out "" without
    // the test hanging, because Road is ambiguous by name and "fifo" is no product's folder.
    ASSERT_EQ(::mkfifo((copies / "fifo" / "SU_Road.dbf").c_str(), 0600), 0);
    test::writeBytes(copies / "fifo" / "SU_Road.shp", std::string(100, '\0'));

    // The themes of OS OpenMap Local are OS VectorMap District's too: the table decides.
    EXPECT_EQ(fileProduct(presets, copies / "SU_Road.shp"), "");
    // fileProduct gives "" for this file, but chosenProduct reads the table written beside it and
    // picks one product.
    EXPECT_EQ(chosenProduct(presets, copies / "SU_Road.shp"), "OS OpenMap Local");
    EXPECT_EQ(chosenProduct(presets, copies / "SU_RoadLink.shp"), "OS Open Roads");
    // Nothing to read (missing, or a FIFO that would never answer): by name and folder.
    EXPECT_EQ(chosenProduct(presets, copies / "SU_RoadNode.shp"), "OS Open Roads");
    EXPECT_EQ(chosenProduct(presets, copies / "fifo" / "SU_Road.shp"), "");

    const std::vector<std::string> files = {(copies / "SU_Road.shp").string(),
                                            (copies / "SU_RoadLink.shp").string()};
    // The same product lookup the conversion uses: it reads the table and falls back to the name
    // and folder.
    const ProductOf productOf = [&](const std::string& f) { return chosenProduct(presets, f); };
    // Road resolves through its table and RoadLink by name, which gives two products joined with "
    // + ".
    EXPECT_EQ(mergedMapStem(files, copies, productOf), "SU OS OpenMap Local + OS Open Roads");
    EXPECT_EQ(mergedMapStem({files[0]}, copies, productOf), "SU OS OpenMap Local");
    // With no product lookup, only the shared tile is left.
    EXPECT_EQ(mergedMapStem({files[0]}, copies, nullptr), "SU");
}

TEST(MergedMapName, TileAndProductOfOneFile) {
    const PresetSet presets = osPresets();
    EXPECT_EQ(fileTile("/d/SU_Road.shp"), "SU");
    EXPECT_EQ(fileTile("/d/WatercourseLink.shp"), "");
    EXPECT_EQ(fileTile("/d/SUX_Road.shp"), ""); // not a 100 km tile's two letters
    EXPECT_EQ(fileProduct(presets, "/d/SU_RoadNode.shp"), "OS Open Roads");
    EXPECT_EQ(fileProduct(presets, "/d/SU_Woodland.shp"), ""); // two products claim it
    EXPECT_EQ(fileProduct(presets, "/OpenMapLocal/SU_Woodland.shp"), "OS OpenMap Local");
    // With no presets, no theme is claimed, so no product is found.
    EXPECT_EQ(fileProduct(PresetSet{}, "/d/SU_Road.shp"), "");
    // A missing path still resolves by name, as with the missing RoadNode above.
    EXPECT_EQ(chosenProduct(presets, "/no/such/SU_RoadNode.shp"), "OS Open Roads");
}

} // namespace
} // namespace gw
