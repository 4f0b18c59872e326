#include "output/deviceinstall.h"

#include "common/textfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace gw {

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t kMaxCardFile = 0xFFFFFFFFu; // the largest file FAT32 holds
constexpr std::size_t kMarkHead = 64 * 1024;         // bytes of a map its mark is taken over
constexpr const char* kNotChanged = "\nThe map on the device was not changed.";

bool sameWord(const std::string& a, const char* b) {
    return ::strcasecmp(a.c_str(), b) == 0;
}

bool readOnlyError(int error) {
    return error == EROFS || error == EACCES || error == EPERM;
}

std::string readOnlyMessage(const fs::path& folder, int error) {
    return fileMessage(folder, std::string("is read-only (") + std::strerror(error) +
                                   "); is the card's write protection on?");
}

// Opens a file for reading only when it is a regular file of at most kMaxCardFile bytes; never
// waits on a FIFO or reads a device. Returns the descriptor, or -1 with the reason in `why`.
int openRegular(const fs::path& path, std::uintmax_t& size, std::string& why) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        why = fileMessage(path, "cannot be opened: " + systemError());
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = fileMessage(path, "is not a regular file (a folder, a FIFO or a device)");
        ::close(fd);
        return -1;
    }
    if (static_cast<std::uintmax_t>(st.st_size) > kMaxCardFile) {
        why = fileMessage(path, "is larger than 4 GB, more than a Garmin unit takes in one file");
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    size = static_cast<std::uintmax_t>(st.st_size);
    return fd;
}

int createOnCard(const DeviceInstall& in, const fs::path& to) {
    if (in.create)
        return in.create(to);
    return ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
}

// A new file `to` (created exclusively, never through a link) filled by `fill`, flushed to the
// device. On failure `to` is removed and the reason returned.
template <typename Fill>
std::string writeNew(const DeviceInstall& in, const fs::path& to, Fill fill) {
    const int out = createOnCard(in, to);
    if (out < 0) {
        const int error = errno;
        if (readOnlyError(error))
            return readOnlyMessage(to.parent_path(), error);
        return fileMessage(to, std::string("cannot be created: ") + std::strerror(error));
    }
    const auto put = [&](const char* data, std::size_t n) -> std::string {
        for (std::size_t done = 0; done < n;) {
            const ssize_t w = ::write(out, data + done, n - done);
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0)
                return fileMessage(to, "cannot be written: " + systemError());
            done += static_cast<std::size_t>(w);
        }
        return {};
    };
    std::string why = fill(put);
    if (why.empty() && ::fsync(out) != 0)
        why = fileMessage(to, "cannot be written: " + systemError());
    if (::close(out) != 0 && why.empty())
        why = fileMessage(to, "cannot be written: " + systemError());
    if (!why.empty())
        ::unlink(to.c_str());
    return why;
}

// Copies the regular file `from` into a new file `to`.
std::string copyNew(const DeviceInstall& in, const fs::path& from, const fs::path& to) {
    std::uintmax_t size = 0;
    std::string why;
    const int src = openRegular(from, size, why);
    if (src < 0)
        return why;
    why = writeNew(in, to, [&](const auto& put) -> std::string {
        char buf[1 << 16];
        while (true) {
            const ssize_t n = ::read(src, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return fileMessage(from, "cannot be read: " + systemError());
            if (n == 0)
                return {};
            if (std::string w = put(buf, static_cast<std::size_t>(n)); !w.empty())
                return w;
        }
    });
    ::close(src);
    return why;
}

fs::path passingName(const fs::path& to) {
    fs::path part = to;
    part += ".part";
    std::error_code ec;
    fs::remove(part, ec); // left by an interrupted copy (removes a link, never its target)
    return part;
}

// Renames `part` to `to`; with noReplace, never over an existing `to`.
std::string finish(const fs::path& part, const fs::path& to, bool noReplace) {
    int rc = 0;
    if (noReplace) {
        rc = ::renameat2(AT_FDCWD, part.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
        if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) { // not offered by the file system
            std::error_code ec;
            if (fs::exists(fs::symlink_status(to, ec))) {
                errno = EEXIST;
            } else {
                rc = ::rename(part.c_str(), to.c_str());
            }
        }
    } else {
        rc = ::rename(part.c_str(), to.c_str());
    }
    if (rc == 0)
        return {};
    const std::string why = fileMessage(to, "cannot be written: " + systemError());
    ::unlink(part.c_str());
    return why;
}

std::string copyReplace(const DeviceInstall& in, const fs::path& from, const fs::path& to,
                        bool noReplace = false) {
    const fs::path part = passingName(to);
    if (std::string why = copyNew(in, from, part); !why.empty())
        return why;
    return finish(part, to, noReplace);
}

// What tells one map from another: its size and a hash of its first 64 KB (mkgmap's header
// holds the time it was built): "size=N head=HEX". Empty, with `why`, when it cannot be read.
std::string fingerprint(const fs::path& map, std::string& why) {
    std::uintmax_t size = 0;
    const int fd = openRegular(map, size, why);
    if (fd < 0)
        return {};
    std::uint64_t hash = 1469598103934665603ull; // FNV-1a
    std::size_t total = 0;
    char buf[1 << 14];
    while (total < kMarkHead) {
        const ssize_t n = ::read(fd, buf, std::min(sizeof buf, kMarkHead - total));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            why = fileMessage(map, "cannot be read: " + systemError());
            ::close(fd);
            return {};
        }
        if (n == 0)
            break;
        for (ssize_t i = 0; i < n; ++i)
            hash = (hash ^ static_cast<unsigned char>(buf[i])) * 1099511628211ull;
        total += static_cast<std::size_t>(n);
    }
    ::close(fd);
    char text[64];
    std::snprintf(text, sizeof text, "size=%ju head=%016llx", size,
                  static_cast<unsigned long long>(hash));
    return text;
}

constexpr const char* kMarkTitle = "Gridwell device map\r\n";

// The fingerprints of the maps Gridwell put at gmapsupp.img, as its mark lists them; none when
// there is no mark or it is not one of ours.
std::vector<std::string> installedFingerprints(const fs::path& garmin) {
    std::string text;
    try {
        text = readRegularFile(garmin / kInstalledMark, 4096);
    } catch (const Error&) {
        return {};
    }
    if (text.rfind(kMarkTitle, 0) != 0)
        return {};
    std::vector<std::string> out;
    for (std::size_t pos = std::strlen(kMarkTitle); pos < text.size();) {
        std::size_t end = text.find("\r\n", pos);
        if (end == std::string::npos)
            end = text.size();
        out.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return out;
}

bool onReadOnlyFileSystem(const fs::path& folder) {
    struct statvfs st {};
    return ::statvfs(folder.c_str(), &st) == 0 && (st.f_flag & ST_RDONLY) != 0;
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

std::string installedMapName(int familyId) {
    return "gridwell-" + std::to_string(familyId) + ".img";
}

InstallResult installDeviceMap(const DeviceInstall& in, Host& host) {
    InstallResult r;
    std::error_code ec;
    std::uintmax_t size = 0;
    {
        std::string why;
        if (!fs::exists(fs::symlink_status(in.map, ec))) {
            host.message(fileMessage(in.map, "no such file; build the device map first"));
            return r;
        }
        const int fd = openRegular(in.map, size, why);
        if (fd < 0) {
            host.message(why);
            return r;
        }
        ::close(fd);
    }
    const fs::path garmin = garminFolder(in.device);
    if (garmin.empty()) {
        host.message(
            fileMessage(in.device, "holds no Garmin folder; is the unit or card mounted?"));
        return r;
    }
    if (onReadOnlyFileSystem(garmin)) {
        host.message(readOnlyMessage(garmin, EROFS) + kNotChanged);
        return r;
    }
    const fs::path dest = garmin / (in.asGmapsupp ? "gmapsupp.img" : installedMapName(in.familyId));
    if (fs::is_directory(fs::symlink_status(dest, ec))) {
        host.message(fileMessage(dest, "is a folder, not a map; the map was not installed"));
        return r;
    }
    const fs::path original = garmin / kOriginalGmapsupp;
    std::uintmax_t keptSize = 0; // > 0: the user's gmapsupp.img is kept first
    std::string mark;            // the mark written before the copy
    if (in.asGmapsupp) {
        std::string why;
        const std::string newPrint = fingerprint(in.map, why);
        if (newPrint.empty()) {
            host.message(why);
            return r;
        }
        mark = std::string(kMarkTitle) + newPrint + "\r\n";
        if (fs::exists(fs::symlink_status(dest, ec))) {
            const std::string destPrint = fingerprint(dest, why);
            if (destPrint.empty()) {
                host.message(why + kNotChanged);
                return r;
            }
            const auto ours = installedFingerprints(garmin);
            const bool installed = std::find(ours.begin(), ours.end(), destPrint) != ours.end();
            const bool keptAlready = fs::exists(fs::symlink_status(original, ec));
            std::string ignored;
            if (installed) {
                // Until the new map is in place, the one there now still counts as ours.
                if (destPrint != newPrint)
                    mark += destPrint + "\r\n";
            } else if (keptAlready && fingerprint(original, ignored) == destPrint) {
                // The user's map, kept by an earlier install whose copy then failed.
            } else if (keptAlready) {
                host.message(fileMessage(dest, "holds a map that Gridwell did not install, and " +
                                                   original.string() +
                                                   " already keeps an earlier one; move one of "
                                                   "them elsewhere, then install again") +
                             kNotChanged);
                return r;
            } else {
                if (!host.askYesNo(dest.string() +
                                   " holds a map that Gridwell did not install. Replace it? It is "
                                   "kept as " +
                                   original.string() + ", which no later install overwrites."))
                    return r;
                const std::uintmax_t n = fs::file_size(dest, ec);
                keptSize = ec ? 1 : std::max<std::uintmax_t>(n, 1);
            }
        }
    }
    // Room for the new map and, while it is copied, the kept one.
    const std::uintmax_t needed = size + keptSize + (1u << 20);
    const auto space = fs::space(garmin, ec);
    if (!ec && space.available < needed) {
        host.message(fileMessage(garmin, "has too little free space for the map (" +
                                             std::to_string(needed / 1024) + " KB needed)"));
        return r;
    }
    r.end = InstallEnd::Failed;
    if (keptSize > 0) {
        if (std::string why = copyReplace(in, dest, original, true); !why.empty()) {
            host.message(why + kNotChanged);
            return r;
        }
        r.original = original;
    }
    if (in.asGmapsupp) {
        // The mark first, naming the new map (and the old one, if it was ours) as Gridwell's.
        const fs::path markPath = garmin / kInstalledMark;
        const fs::path part = passingName(markPath);
        std::string why =
            writeNew(in, part, [&](const auto& put) { return put(mark.data(), mark.size()); });
        if (why.empty())
            why = finish(part, markPath, false);
        if (!why.empty()) {
            host.message(why + kNotChanged);
            return r;
        }
    }
    if (std::string why = copyReplace(in, in.map, dest); !why.empty()) {
        host.message(why + kNotChanged);
        return r;
    }
    ::sync(); // the user may pull the card out next
    r.end = InstallEnd::Installed;
    r.installed = dest;
    return r;
}

} // namespace gw
