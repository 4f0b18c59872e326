#include "cli/commands.h"

#include <cstdio>

namespace gw::cli {

int convert(const Args&) {
    std::fprintf(stderr, "gridwell-cli convert: not built yet\n");
    return 1;
}

} // namespace gw::cli
