#include "output/deviceinstall.h"

#include "common/textfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace gw {

namespace fs = std::filesystem;

namespace {

bool sameWord(const std::string& a, const char* b) {
    return ::strcasecmp(a.c_str(), b) == 0;
}

// Copies `from` into a new file `to` (created exclusively, never through a link), flushed to the
// device. On failure `to` is removed and the reason returned.
std::string copyNew(const fs::path& from, const fs::path& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return fileMessage(from, "cannot be opened: " + systemError());
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (out < 0) {
        const std::string why = fileMessage(to, "cannot be created: " + systemError());
        ::close(in);
        return why;
    }
    std::string why;
    char buf[1 << 16];
    while (why.empty()) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            why = fileMessage(from, "cannot be read: " + systemError());
            break;
        }
        if (n == 0)
            break;
        for (ssize_t done = 0; done < n && why.empty();) {
            const ssize_t w = ::write(out, buf + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0)
                why = fileMessage(to, "cannot be written: " + systemError());
            else
                done += w;
        }
    }
    if (why.empty() && ::fsync(out) != 0)
        why = fileMessage(to, "cannot be written: " + systemError());
    if (::close(out) != 0 && why.empty())
        why = fileMessage(to, "cannot be written: " + systemError());
    ::close(in);
    if (!why.empty())
        ::unlink(to.c_str());
    return why;
}

// Copy under a passing name in the target's folder, then rename over the target.
std::string copyReplace(const fs::path& from, const fs::path& to) {
    fs::path part = to;
    part += ".part";
    std::error_code ec;
    fs::remove(part, ec); // left by an interrupted copy
    if (std::string why = copyNew(from, part); !why.empty())
        return why;
    fs::rename(part, to, ec);
    if (ec) {
        fs::remove(part, ec);
        return fileMessage(to, "cannot be replaced: " + ec.message());
    }
    return {};
}

} // namespace

std::vector<fs::path> defaultMountRoots() {
    std::vector<fs::path> roots;
    const char* user = std::getenv("USER");
    if (user && *user && !std::strchr(user, '/')) {
        roots.push_back(fs::path("/media") / user);
        roots.push_back(fs::path("/run/media") / user);
    }
    roots.push_back("/mnt");
    return roots;
}

fs::path garminFolder(const fs::path& device) {
    std::error_code ec;
    for (fs::directory_iterator it(device, ec), end; !ec && it != end; it.increment(ec))
        if (sameWord(it->path().filename().string(), "Garmin") && it->is_directory(ec))
            return it->path();
    return {};
}

std::vector<fs::path> findGarminDevices(const std::vector<fs::path>& roots) {
    std::vector<fs::path> found;
    for (const auto& root : roots) {
        std::error_code ec;
        if (!fs::is_directory(root, ec))
            continue;
        if (!garminFolder(root).empty())
            found.push_back(root);
        for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_directory(ec) && !garminFolder(it->path()).empty())
                found.push_back(it->path());
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

InstallResult installGmapsupp(const fs::path& gmapsupp, const fs::path& device, Host& host) {
    InstallResult r;
    std::error_code ec;
    if (!fs::is_regular_file(gmapsupp, ec)) {
        host.message(fileMessage(gmapsupp, "no such file; build the device map first"));
        return r;
    }
    const fs::path garmin = garminFolder(device);
    if (garmin.empty()) {
        host.message(fileMessage(device, "holds no Garmin folder; is the unit or card mounted?"));
        return r;
    }
    const fs::path dest = garmin / "gmapsupp.img";
    const bool replacing = fs::exists(dest, ec);
    if (replacing && !host.askYesNo(dest.string() + " exists. Replace it? The old map is kept as "
                                                    "gmapsupp.img.bak."))
        return r;
    // Room for the new map and, while it is copied, the backup of the old one.
    std::uintmax_t size = fs::file_size(gmapsupp, ec);
    if (replacing)
        size += fs::file_size(dest, ec);
    const auto space = fs::space(garmin, ec);
    if (!ec && space.available < size + (1u << 20)) {
        host.message(fileMessage(garmin, "has too little free space for the map (" +
                                             std::to_string(size / 1024) + " KB needed)"));
        return r;
    }
    r.end = InstallEnd::Failed;
    if (replacing) {
        const fs::path backup = garmin / "gmapsupp.img.bak";
        if (std::string why = copyReplace(dest, backup); !why.empty()) {
            host.message(why + "\nThe map on the device was not changed.");
            return r;
        }
        r.backup = backup;
    }
    if (std::string why = copyReplace(gmapsupp, dest); !why.empty()) {
        host.message(why + "\nThe map on the device was not changed.");
        return r;
    }
    ::sync(); // the user may pull the card out next
    r.end = InstallEnd::Installed;
    r.installed = dest;
    return r;
}

} // namespace gw
