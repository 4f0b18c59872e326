#pragma once
// An Ordnance Survey-like tile for the tests: OS OpenMap Local themes of the SU square near
// Newbury with the fields (names and order) of the product's shapefiles, a few feature codes
// each, in British National Grid metres with a .prj; and single theme files of any product.

#include "common/tempdir.h"
#include "shape/fixtures.h"

#include <filesystem>
#include <string>
#include <vector>

namespace gw::test {

inline const std::string kOsBngPrj =
    R"(PROJCS["British_National_Grid",GEOGCS["GCS_OSGB_1936",DATUM["D_OSGB_1936",)"
    R"(SPHEROID["Airy_1830",6377563.396,299.3249646]],PRIMEM["Greenwich",0.0],)"
    R"(UNIT["Degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],)"
    R"(PARAMETER["False_Easting",400000.0],PARAMETER["False_Northing",-100000.0],)"
    R"(PARAMETER["Central_Meridian",-2.0],PARAMETER["Scale_Factor",0.9996012717],)"
    R"(PARAMETER["Latitude_Of_Origin",49.0],UNIT["Meter",1.0]])";

// A square ring of side d metres with its south-west corner at e, n.
inline std::vector<XY> square(double e, double n, double d) {
    return {{e, n}, {e, n + d}, {e + d, n + d}, {e + d, n}, {e, n}};
}

// base.shp, base.dbf and base.prj in dir.
// The fields of OS OpenMap Local's Road theme, in their order.
inline std::vector<std::pair<std::string, int>> omlRoadFields() {
    return {{"ID", 38},       {"DISTNAME", 120}, {"ROADNUMBER", 32}, {"CLASSIFICA", 42},
            {"DRAWLEVEL", 2}, {"OVERRIDE", 1},   {"FEATCODE", 5}};
}

inline void writeTheme(const std::filesystem::path& dir, const std::string& base,
                       const ShpFile& shp, const std::vector<std::pair<std::string, int>>& fields,
                       const std::vector<std::vector<Cell>>& rows) {
    writeBytes(dir / (base + ".shp"), shp.bytes());
    writeDbf(dir / (base + ".dbf"), fields, rows);
    writeBytes(dir / (base + ".prj"), kOsBngPrj);
}

inline ShpFile bngFile(int type) {
    ShpFile f;
    f.type = type;
    f.box = {445000, 165000, 449000, 169000};
    return f;
}

// SU_Road: OS OpenMap Local's Road theme.
inline void writeOmlRoads(const std::filesystem::path& dir) {
    ShpFile f = bngFile(3);
    for (int i = 0; i < 5; ++i)
        f.addPoly({{{445000.0 + 100 * i, 165000}, {445500.0 + 100 * i, 168500}}});
    writeTheme(dir, "SU_Road", f, omlRoadFields(),
               {{"1", "", "M4", "Motorway", "0", "F", "15710"},
                {"2", "Newbury Road", "A34", "Primary Road", "0", "F", "15723"},
                {"3", "Andover Road", "B4640", "B Road", "0", "F", "15743"},
                {"4", "Bartholomew Street", "", "Local Road", "0", "F", "15760"},
                {"5", "", "", "Unknown", "0", "F", "99999"}});
}

// SU_Building, SU_Woodland, SU_SurfaceWater_Area and SU_NamedPlace.
inline void writeOmlAreasAndPlaces(const std::filesystem::path& dir) {
    ShpFile b = bngFile(5);
    b.addPoly({square(446000, 166000, 20)});
    b.addPoly({square(446100, 166000, 40)});
    writeTheme(dir, "SU_Building", b, {{"ID", 38}, {"FEATCODE", 5}},
               {{"1", "15014"}, {"2", "15014"}});
    ShpFile w = bngFile(5);
    w.addPoly({square(445200, 165200, 2000)});
    writeTheme(dir, "SU_Woodland", w, {{"ID", 38}, {"FEATCODE", 5}}, {{"1", "15999"}});
    ShpFile s = bngFile(5);
    s.addPoly({square(447500, 167500, 300)});
    writeTheme(dir, "SU_SurfaceWater_Area", s, {{"ID", 38}, {"FEATCODE", 5}}, {{"1", "15609"}});
    ShpFile p = bngFile(1);
    p.addPoint(447200, 167100);
    p.addPoint(446500, 168200);
    p.addPoint(448300, 166300);
    writeTheme(dir, "SU_NamedPlace", p,
               {{"ID", 38},
                {"DISTNAME", 120},
                {"HTMLNAME", 120},
                {"CLASSIFICA", 42},
                {"FONTHEIGHT", 12},
                {"ORIENTATIO", 3},
                {"FEATCODE", 5}},
               {{"1", "Newbury", "Newbury", "Populated Place", "Large", "0", "15801"},
                {"2", "Speen", "Speen", "Populated Place", "Small", "0", "15801"},
                {"3", "Llyn Br\xE2n", "", "Hydrography", "Small", "0", "15802"}});
}

// One theme file of an Ordnance Survey download, named as OS names it (base "SU_RoadTunnel",
// say) in dir: the given fields (40 characters each, in order) and one record per row, a point,
// a two-point line or a 20 m square by shape type (1, 3, 5), each a little east of the last.
inline void writeOsTheme(const std::filesystem::path& dir, const std::string& base, int shapeType,
                         const std::vector<std::string>& fields,
                         const std::vector<std::vector<Cell>>& rows) {
    ShpFile f = bngFile(shapeType);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const double e = 445100.0 + 100.0 * static_cast<double>(i);
        if (shapeType == 1)
            f.addPoint(e, 166000);
        else if (shapeType == 3)
            f.addPoly({{{e, 166000}, {e + 50, 166400}}});
        else
            f.addPoly({square(e, 166000, 20)});
    }
    std::vector<std::pair<std::string, int>> widths;
    for (const auto& name : fields)
        widths.emplace_back(name, 40);
    std::filesystem::create_directories(dir);
    writeTheme(dir, base, f, widths, rows);
}

// <sq>_Road: OS OpenMap Local's Road theme with `count` named local roads of the 100 km square
// `sq` whose south-west corner is at e0, n0 (IDs "<sq>-R0", ... unique across squares).
inline void writeSquareRoads(const std::filesystem::path& dir, const std::string& sq, double e0,
                             double n0, int count = 3) {
    ShpFile f = bngFile(3);
    f.box = {e0, n0, e0 + 100000, n0 + 100000};
    std::vector<std::vector<Cell>> rows;
    for (int i = 0; i < count; ++i) {
        const double e = e0 + 40000 + 500.0 * i;
        f.addPoly({{{e, n0 + 50000}, {e + 400, n0 + 51000}}});
        rows.push_back({sq + "-R" + std::to_string(i), sq + " Lane " + std::to_string(i), "",
                        "Local Road", "0", "F", "15760"});
    }
    std::filesystem::create_directories(dir);
    writeTheme(dir, sq + "_Road", f, omlRoadFields(), rows);
}

} // namespace gw::test
