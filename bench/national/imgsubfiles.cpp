// bench_imgsubfiles IMG...: every subfile of each Garmin .img (name, type, bytes), for the
// national build's figures: how large each map's RGN came out against mkgmap's limit.

#include "common/error.h"
#include "output/imgdir.h"

#include <cstdio>

int main(int argc, char** argv) {
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        try {
            for (const auto& s : gw::readImgDirectory(argv[i]))
                std::printf("%s %s.%s %u\n", argv[i], s.name.c_str(), s.extension.c_str(), s.size);
        } catch (const gw::Error& e) {
            std::fprintf(stderr, "%s\n", e.what());
            status = 1;
        }
    }
    return status;
}
