#include "common/savetext.h"

#include "common/error.h"
#include "common/textfile.h" // AtomicFile, systemError

#include <memory>

namespace gw {

namespace fs = std::filesystem;

bool saveTextLine(const fs::path& path, std::string_view text, Host& host) {
    host.yield();
    host.yield();
    // Through a temporary file beside it: never writes through a file or link planted at the
    // name, and a failure leaves the old file whole.
    std::unique_ptr<AtomicFile> f;
    try {
        f = std::make_unique<AtomicFile>(path);
    } catch (const Error&) {
        host.message(path.string() + " " + systemError());
        host.message(path.string() + " the file is not open");
        return false;
    }
    try {
        f->line(text);
        f->commit();
        return true;
    } catch (const Error&) {
        host.message(path.string() + " " + systemError());
    }
    return false;
}

} // namespace gw
