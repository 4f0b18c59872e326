// Writes a large polygon shapefile for the conversion benchmark: N five-point rings (the fifth
// equal to the first) scattered over Great Britain, with a .shx index and a two-field table
// (ID, CLASS) whose classes make a woodland theme. With "bng" the rings are in British National
// Grid metres (20 to 400 m across) and a .prj of EPSG:27700 is written beside them.
//
//     bench_genshp OUT.shp [RINGS] [bng]

#include <shapefil.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Writes the four bytes of v most significant first, as the shapefile's file code, file length and
// record headers require. Going through uint32 keeps the right shifts of a negative value defined.
void be32(std::vector<unsigned char>& b, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int sh = 24; sh >= 0; sh -= 8)
        b.push_back(static_cast<unsigned char>(u >> sh));
}
// The same four bytes least significant first, as used for the version, shape type, part and point
// counts.
void le32(std::vector<unsigned char>& b, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int sh = 0; sh <= 24; sh += 8)
        b.push_back(static_cast<unsigned char>(u >> sh));
}
// Copies the double's bits into an integer with memcpy and emits its eight bytes low byte first,
// the order of the coordinates and bounding boxes.
void le64(std::vector<unsigned char>& b, double d) {
    std::uint64_t u;
    std::memcpy(&u, &d, 8);
    for (int sh = 0; sh <= 56; sh += 8)
        b.push_back(static_cast<unsigned char>(u >> sh));
}

// Builds the 100-byte (50-word) header shared by .shp and .shx: 4 file-code bytes, 20 zero bytes,
// 4 length bytes, 4 version bytes, 4 type bytes (5 = polygon), 32 bytes of x/y box and 32 zero
// bytes of Z and M ranges. That size is why record offsets start at 50.
std::vector<unsigned char> header(std::int32_t fileWords, double box[4]) {
    std::vector<unsigned char> h;
    be32(h, 9994);
    for (int i = 0; i < 5; ++i)
        be32(h, 0);
    be32(h, fileWords);
    le32(h, 1000);
    le32(h, 5);
    for (int i = 0; i < 4; ++i)
        le64(h, box[i]);
    for (int i = 0; i < 4; ++i)
        le64(h, 0);
    return h;
}

bool writeAll(std::FILE* f, const std::vector<unsigned char>& b) {
    return std::fwrite(b.data(), 1, b.size(), f) == b.size();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_genshp OUT.shp [RINGS] [bng]\n");
        return 2;
    }
    const std::string shp = argv[1];
    const long rings = argc > 2 ? std::stol(argv[2]) : 1000000;
    // rfind returns npos when there is no dot, and substr(0, npos) then keeps the whole name, so
    // the siblings get the extension appended to it.
    const std::string base = shp.substr(0, shp.rfind('.'));
    // One record's content: 4 type bytes, a 32-byte box and two 4-byte counts make 44 bytes. One
    // 4-byte part index and five 16-byte points add 84, giving 128 bytes, which is 64 words.
    const std::int32_t content = (44 + 4 + 5 * 16) / 2; // words: one part of five points
    // 50 header words plus, per ring, a 4-word record header and 64 content words. For example,
    // 1,000,000 rings give 50 + 68,000,000 words.
    const std::int32_t fileWords = static_cast<std::int32_t>(50 + rings * (4 + content));
    const bool bng = argc > 3 && std::string(argv[3]) == "bng";
    double box[4] = {-6.0, 50.0, 1.7, 58.0};
    double sizeMin = 0.0002, sizeMax = 0.004, margin = 0.01;
    if (bng) {
        box[0] = 100000, box[1] = 10000, box[2] = 650000, box[3] = 1200000;
        sizeMin = 20, sizeMax = 400, margin = 500;
        std::FILE* fp = std::fopen((base + ".prj").c_str(), "wb");
        const char* wkt =
            "PROJCS[\"British_National_Grid\",GEOGCS[\"GCS_OSGB_1936\",DATUM[\"D_OSGB_1936\","
            "SPHEROID[\"Airy_1830\",6377563.396,299.3249646]],PRIMEM[\"Greenwich\",0.0],"
            "UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],"
            "PARAMETER[\"False_Easting\",400000.0],PARAMETER[\"False_Northing\",-100000.0],"
            "PARAMETER[\"Central_Meridian\",-2.0],PARAMETER[\"Scale_Factor\",0.9996012717],"
            "PARAMETER[\"Latitude_Of_Origin\",49.0],UNIT[\"Meter\",1.0]]";
        if (!fp || std::fputs(wkt, fp) < 0 || std::fclose(fp) != 0) {
            std::perror((base + ".prj").c_str());
            return 1;
        }
    }

    std::FILE* fs = std::fopen(shp.c_str(), "wb");
    std::FILE* fx = std::fopen((base + ".shx").c_str(), "wb");
    if (!fs || !fx) {
        std::perror(shp.c_str());
        return 1;
    }
    bool ok = writeAll(fs, header(fileWords, box));
    // Each .shx entry is two 32-bit words (offset and length), so its file length is 50 + 4 words
    // per ring.
    ok = ok && writeAll(fx, header(static_cast<std::int32_t>(50 + rings * 4), box));

    // A fixed seed means the same arguments always write the same file.
    std::mt19937_64 rng(20240601);
    // Corners stop short of the box's maximum by margin, which is larger than sizeMax (0.01 >
    // 0.004 degrees, 500 > 400 m), so every ring stays inside the header box.
    std::uniform_real_distribution<double> lon(box[0], box[2] - margin),
        lat(box[1], box[3] - margin), size(sizeMin, sizeMax);
    std::vector<unsigned char> rec, idx;
    std::int32_t offset = 50;
    for (long i = 0; i < rings && ok; ++i) {
        const double x = lon(rng), y = lat(rng), w = size(rng), h = size(rng);
        // The ring runs up, right, down and back to its start, which is clockwise, as shapefile
        // outer rings are.
        const double xs[5] = {x, x, x + w, x + w, x};
        const double ys[5] = {y, y + h, y + h, y, y};
        rec.clear();
        be32(rec, static_cast<std::int32_t>(i + 1));
        be32(rec, content);
        le32(rec, 5);
        for (double b : {x, y, x + w, y + h})
            le64(rec, b);
        // One part of five points, starting at point index 0.
        le32(rec, 1);
        le32(rec, 5);
        le32(rec, 0);
        for (int p = 0; p < 5; ++p) {
            le64(rec, xs[p]);
            le64(rec, ys[p]);
        }
        idx.clear();
        // The offset points at the record header and advances by 68 words per record: 50, 118, 186
        // and so on.
        be32(idx, offset);
        be32(idx, content);
        offset += 4 + content;
        ok = writeAll(fs, rec) && writeAll(fx, idx);
    }
    // fclose is evaluated before the && so that both files are closed even after a failed write.
    ok = std::fclose(fs) == 0 && ok;
    ok = std::fclose(fx) == 0 && ok;

    DBFHandle dbf = DBFCreate((base + ".dbf").c_str());
    ok = ok && dbf && DBFAddField(dbf, "ID", FTString, 8, 0) >= 0 &&
         DBFAddField(dbf, "CLASS", FTString, 24, 0) >= 0;
    // Cycling by i % 5 gives Woodland to three records in five, and Water and Heath one each.
    const char* classes[] = {"Woodland", "Water", "Woodland", "Heath", "Woodland"};
    for (long i = 0; i < rings && ok; ++i) {
        ok = DBFWriteStringAttribute(dbf, static_cast<int>(i), 0, std::to_string(i + 1).c_str()) &&
             DBFWriteStringAttribute(dbf, static_cast<int>(i), 1, classes[i % 5]);
    }
    if (dbf)
        DBFClose(dbf);
    if (!ok) {
        std::fprintf(stderr, "bench_genshp: writing %s failed\n", shp.c_str());
        return 1;
    }
    std::printf("%s: %ld rings\n", shp.c_str(), rings);
    return 0;
}
