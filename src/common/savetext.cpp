#include "common/savetext.h"

#include "common/error.h"
#include "common/textfile.h" // systemError

#include <cstdio>

namespace gw {

namespace fs = std::filesystem;

bool Savetext(const fs::path& path, std::string_view text, Host& host) {
    host.yield();
    host.yield();
    bool ok = true;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        host.message(path.string() + " " + systemError());
        ok = false;
    }
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() ||
        std::fwrite("\r\n", 1, 2, f) != 2) {
        host.message(path.string() + " " + (f ? systemError() : "the file is not open"));
        ok = false;
    }
    if (f && std::fclose(f) != 0) {
        if (ok)
            host.message(path.string() + " " + systemError());
        ok = false;
    }
    return ok;
}

} // namespace gw
