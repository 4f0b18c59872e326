// Reads an attribute table the way the conversion does (class list included) and prints the
// seconds it took. With "make N KIND OUT.dbf" it first writes a two-field table (ID, CLASS) of N
// records whose classes are all "Woodland" (KIND one) or all different (KIND distinct:
// "Class 0000001", ...).
//
//     bench_classlist make N one|distinct OUT.dbf
//     bench_classlist read TABLE.dbf

#include "quiethost.h"
#include "shape/convshp.h"

#include <shapefil.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The reader's messages on standard error.
class StderrHost : public QuietHost {
public:
    void message(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
};

int make(long n, bool distinct, const char* out) {
    DBFHandle dbf = DBFCreate(out);
    if (!dbf)
        return 1;
    DBFAddField(dbf, "ID", FTInteger, 9, 0);
    DBFAddField(dbf, "CLASS", FTString, 20, 0);
    char cls[32];
    for (long i = 0; i < n; ++i) {
        std::snprintf(cls, sizeof cls, "Class %07ld", i + 1);
        DBFWriteIntegerAttribute(dbf, static_cast<int>(i), 0, static_cast<int>(i + 1));
        DBFWriteStringAttribute(dbf, static_cast<int>(i), 1, distinct ? cls : "Woodland");
    }
    DBFClose(dbf);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && !std::strcmp(argv[1], "make"))
        return make(std::atol(argv[2]), !std::strcmp(argv[3], "distinct"), argv[4]);
    if (argc != 3 || std::strcmp(argv[1], "read") != 0) {
        std::fprintf(stderr, "usage: bench_classlist make N one|distinct OUT.dbf | read T.dbf\n");
        return 2;
    }
    StderrHost host;
    gw::ShapeState shape;
    const auto start = std::chrono::steady_clock::now();
    gw::scanAttributeTable(argv[2], shape, host);
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.3f %zu\n", s, shape.classes.size());
    return 0;
}
