/*
 * Remembers which mkgmap by-product files a folder holds when the object is made, and deletes
 * every such file that is new or whose write time or size has changed once removeNew runs or the
 * object is destroyed. listNow takes each snapshot. removeNew compares one with before_ and then
 * takes a fresh one, so a later call removes only what was written after it.
 */
#include "output/mkgmapleftovers.h"

#include "common/numtext.h"

#include <system_error>

namespace gw {

namespace fs = std::filesystem;

namespace {

// The by-products mkgmap makes in its working folder; gmapsupp.img only on request.
bool leftoverName(std::string_view fileName) {
    const std::string name = toLower(fileName);
    // gmapsupp.img counts as a by-product in isMkgmapByproduct but is left out here, so a device
    // map already in the folder is never deleted.
    return name != "gmapsupp.img" && isMkgmapByproduct(name);
}

} // namespace

bool isMkgmapByproduct(std::string_view fileName) {
    const std::string name = toLower(fileName);
    const auto endsWith = [&name](std::string_view tail) { return name.ends_with(tail); };
    return name == "osmmap.img" || name == "gmapsupp.img" ||
           (name.starts_with("ovm_") && endsWith(".img")) || endsWith(".tdb");
}

MkgmapLeftovers::MkgmapLeftovers(fs::path folder)
    : folder_(std::move(folder)), before_(listNow()) {}

MkgmapLeftovers::~MkgmapLeftovers() {
    removeNew();
}

std::map<std::string, MkgmapLeftovers::Seen> MkgmapLeftovers::listNow() const {
    std::map<std::string, Seen> seen;
    std::error_code ec;
    // When the folder cannot be read, the snapshot is empty or partial, and no unlisted file is
    // removed.
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code fileEc;
        if (!leftoverName(name) || !it->is_regular_file(fileEc))
            continue;
        Seen s;
        s.time = it->last_write_time(fileEc);
        s.size = it->file_size(fileEc);
        seen.emplace(name, s);
    }
    return seen;
}

void MkgmapLeftovers::removeNew() {
    for (const auto& [name, now] : listNow()) {
        const auto was = before_.find(name);
        if (was != before_.end() && was->second.time == now.time && was->second.size == now.size)
            continue; // not this run's
        std::error_code ec;
        fs::remove(folder_ / name, ec);
    }
    before_ = listNow();
}

} // namespace gw
