// The merged map is named after what it holds: the tile the files share and their products.

#include "shape/mergename.h"
#include "shape/preset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gw {
namespace {

TablePreset table(const char* product, std::vector<std::string> themes,
                  std::vector<std::string> folders) {
    TablePreset t;
    t.product = product;
    t.themes = std::move(themes);
    t.folders = std::move(folders);
    return t;
}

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
        {"two products", {"/m/SU_Building.shp", "/m/SU_RoadLink.shp"}, "/m",
         "SU OS OpenMap Local + OS Open Roads"},
        {"three products: the tile alone",
         {"/m/SU_Building.shp", "/m/SU_RoadLink.shp", "/m/SU_WatercourseLink.shp"},
         "/m",
         "SU"},
        {"no product known: the tile", {"/data/SU_Lakes.shp", "/data/SU_Paths.shp"}, "/data",
         "SU"},
        {"a lower-case tile", {"/data/su_Building.shp"}, "/data", "su OS OpenMap Local"},
        {"tiles differ: the product", {"/data/SU_Building.shp", "/data/TQ_Building.shp"}, "/data",
         "OS OpenMap Local"},
        {"no tile: the product", {"/oprvrs/data/WatercourseLink.shp"}, "/oprvrs/data",
         "OS Open Rivers"},
        {"no tile, no product: the folder", {"/maps/SU/roads.shp", "/maps/SU/rails.shp"},
         "/maps/SU", "SU"},
        {"no tile, a folder with a slash at its end", {"/maps/SU/roads.shp"}, "/maps/SU/", "SU"},
        {"no tile, no folder name", {"/roads.shp"}, "/", "merged"},
        {"a product that cannot stand in a file name", {"/m/SU_Odd.shp"}, "/m", "SU Odd_Name"},
        {"a tile with no theme after it is no tile", {"/m/SU_.shp"}, "/m", "m"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mergedMapStem(c.files, c.folder, presets), c.want) << c.what;
}

TEST(MergedMapName, TheTablesFieldsTellProductsOfOneThemeApart) {
    PresetSet presets;
    presets.tables = {table("OS OpenMap Local", {"Road"}, {"opmplc"}),
                      table("OS VectorMap District", {"Road"}, {"vmdvec"})};
    presets.tables[0].fields = {"ID", "DISTNAME", "FEATCODE"};
    presets.tables[1].fields = {"ID", "CLASSIFICA", "FEATCODE"};
    const auto fields = [](std::vector<std::string> names) {
        std::vector<DbfField> out;
        for (auto& n : names)
            out.push_back({n, 40});
        return out;
    };
    const struct {
        const char* what;
        std::vector<DbfField> fields;
        const char* want;
    } cases[] = {
        {"OpenMap Local's fields", fields({"id", "distname", "featcode"}), "SU OS OpenMap Local"},
        {"VectorMap District's fields", fields({"ID", "CLASSIFICA", "FEATCODE"}),
         "SU OS VectorMap District"},
        {"neither product's fields", fields({"ID"}), "SU"},
        {"fields not known: the theme only", {}, "SU"},
    };
    for (const auto& c : cases) {
        const TableFieldsOf fieldsOf = [&](const std::string& file) {
            EXPECT_EQ(file, "/copies/SU_Road.shp");
            return c.fields;
        };
        EXPECT_EQ(mergedMapStem({"/copies/SU_Road.shp"}, "/copies", presets, fieldsOf), c.want)
            << c.what;
    }
    // Unreadable tables give no fields.
    EXPECT_TRUE(shapefileFields("/no/such/SU_Road.shp").empty());
    EXPECT_TRUE(shapefileFields("/dev/null").empty());
}

TEST(MergedMapName, TileAndProductOfOneFile) {
    const PresetSet presets = osPresets();
    EXPECT_EQ(fileTile("/d/SU_Road.shp"), "SU");
    EXPECT_EQ(fileTile("/d/WatercourseLink.shp"), "");
    EXPECT_EQ(fileTile("/d/SUX_Road.shp"), ""); // not a 100 km tile's two letters
    EXPECT_EQ(fileProduct(presets, "/d/SU_RoadNode.shp"), "OS Open Roads");
    EXPECT_EQ(fileProduct(presets, "/d/SU_Woodland.shp"), ""); // two products claim it
    EXPECT_EQ(fileProduct(presets, "/OpenMapLocal/SU_Woodland.shp"), "OS OpenMap Local");
    EXPECT_EQ(fileProduct(PresetSet{}, "/d/SU_Road.shp"), "");
}

} // namespace
} // namespace gw
