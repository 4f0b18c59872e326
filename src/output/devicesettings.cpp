/*
 * Checks, reads and writes the device map settings file. deviceSettingProblem holds the rule for
 * each key, and the same rule is applied to each line read and, through deviceSettingsProblem, to
 * a whole settings set before it is saved. settingItems fixes the order of the eight items for
 * both checking and writing, and kKeys lists the same keys for the reader's unknown-key test.
 */
#include "output/devicesettings.h"

#include "common/error.h"
#include "common/textfile.h"
#include "output/mkgmap.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <iterator>

namespace gw {

namespace fs = std::filesystem;

namespace {

// The limit is in bytes (size()), so a UTF-8 name may hold fewer than 60 characters.
constexpr std::size_t kMaxName = 60;
// Handed to readRegularFile as the largest file it will read.
constexpr std::uintmax_t kMaxSettingsBytes = 64 * 1024; // eight short lines are a few hundred
constexpr std::size_t kQuotedChars = 40;                // of a bad value, in a message

// At most the first kQuotedChars bytes of a value for a message, "..." when there is more.
std::string quotedPiece(std::string_view v) {
    // Example: a 100-byte value gives its first 40 bytes followed by "...", 43 bytes in all.
    if (v.size() <= kQuotedChars)
        return std::string(v);
    return std::string(v.substr(0, kQuotedChars)) + "...";
}

bool parseId(std::string_view v, int& out) {
    // The length cap refuses long inputs before parsing; "65536" still passes it and is then
    // refused by the range test.
    if (v.empty() || v.size() > 5)
        return false;
    int n = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    // The whole text must be consumed: "12a" and " 1" fail, and so does "+1", because from_chars
    // takes no plus sign. "02768" is read as 2768. On failure out is left as it was.
    if (ec != std::errc() || end != v.data() + v.size() || n < 1 || n > 65535)
        return false;
    out = n;
    return true;
}

bool hasControl(std::string_view v) {
    // Bytes below 0x20 (tab, CR and LF among them) and DEL count as control characters; bytes from
    // 0x80 up pass, so UTF-8 text is allowed.
    for (char c : v)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return true;
    return false;
}

// Every setting as its key and its text, in the order of the file.
std::array<std::pair<const char*, std::string>, 8> settingItems(const DeviceMapSettings& s) {
    return {{
        {"family-id", std::to_string(s.familyId)},
        {"product-id", std::to_string(s.productId)},
        {"family-name", s.familyName},
        {"series-name", s.seriesName},
        {"overview-name", s.overviewName},
        {"overview-number", s.overviewNumber},
        {"typ", s.typPath},
        {"device", s.deviceDir},
    }};
}

// Must list the same eight keys as settingItems, or the reader would refuse a line that
// deviceSettingsText wrote.
const char* const kKeys[] = {"family-id",     "product-id",      "family-name", "series-name",
                             "overview-name", "overview-number", "typ",         "device"};

} // namespace

fs::path deviceSettingsPath(const fs::path& programFolder) {
    return programFolder / "system" / "devicemap.dat";
}

std::string deviceSettingProblem(std::string_view key, std::string_view value) {
    int n = 0;
    if (key == "family-id" || key == "product-id")
        return parseId(value, n) ? "" : "wants a whole number from 1 to 65535";
    if (key == "family-name" || key == "series-name") {
        if (value.empty() || value.size() > kMaxName || hasControl(value))
            return "wants a name of 1 to 60 characters";
        return "";
    }
    if (key == "overview-name") {
        // ASCII letters, digits, '-' and '_' only, 1 to 32 bytes: "grid well" fails on the space.
        bool ok = !value.empty() && value.size() <= 32;
        for (char c : value)
            ok = ok && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '_');
        return ok ? "" : "wants 1 to 32 letters, digits, '-' or '_'";
    }
    if (key == "overview-number")
        return mapNumberOk(value) && value.size() == 8 ? "" : "wants exactly eight digits";
    if (key == "typ" || key == "device")
        return hasControl(value) ? "holds a control character" : "";
    return "is not a setting of the device map";
}

std::string deviceSettingsProblem(const DeviceMapSettings& s) {
    // Stops at the first failing key in file order and returns the key, a space, then its problem.
    for (const auto& [key, value] : settingItems(s)) {
        const std::string p = deviceSettingProblem(key, value);
        if (!p.empty())
            return std::string(key) + " " + p;
    }
    return {};
}

std::string deviceSettingsText(const DeviceMapSettings& s) {
    std::string out;
    for (const auto& [key, value] : settingItems(s)) {
        out += key;
        out += '=';
        out += value;
        // CR LF on every platform; the reader strips the CR again.
        out += "\r\n";
    }
    return out;
}

bool readDeviceSettings(const fs::path& path, DeviceMapSettings& s, Host& host) {
    std::error_code ec;
    // With an error code, exists does not throw; whenever it reports false, the defaults are kept
    // and the read succeeds.
    if (!fs::exists(path, ec))
        return true;
    std::string text;
    try {
        // A FIFO, a device or a folder is refused at once; so is a file far larger than settings.
        text = readRegularFile(path, kMaxSettingsBytes);
    } catch (const Error& e) {
        host.message(e.what());
        return false;
    }
    std::string_view rest = text;
    // number counts every line, blank and comment lines too, so a message names the file's own
    // line. A last line without a newline is still read.
    for (int number = 1; !rest.empty(); ++number) {
        const auto nl = rest.find('\n');
        std::string_view line = rest.substr(0, nl);
        rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line[0] == '#')
            continue;
        const auto eq = line.find('=');
        // The key is not trimmed, so " family-id" is an unknown key. Only the first '=' splits:
        // "typ=a=b" gives the value "a=b".
        const std::string key(line.substr(0, eq));
        const std::string value(eq == std::string_view::npos ? "" : line.substr(eq + 1));
        std::string problem;
        if (eq == std::string::npos)
            problem = "is not key=value";
        else if (std::find(std::begin(kKeys), std::end(kKeys), key) == std::end(kKeys))
            problem = "\"" + quotedPiece(key) + "\" is not a setting of the device map";
        else if (const std::string p = deviceSettingProblem(key, value); !p.empty())
            problem = key + " " + p + " (it reads \"" + quotedPiece(value) + "\")";
        // Reading stops at the first bad line; the items before it have already been stored in s.
        if (!problem.empty()) {
            host.message(fileMessage(path, "line " + std::to_string(number) + ": " + problem));
            return false;
        }
        if (key == "family-id")
            parseId(value, s.familyId);
        else if (key == "product-id")
            parseId(value, s.productId);
        else if (key == "family-name")
            s.familyName = value;
        else if (key == "series-name")
            s.seriesName = value;
        else if (key == "overview-name")
            s.overviewName = value;
        else if (key == "overview-number")
            s.overviewNumber = value;
        else if (key == "typ")
            s.typPath = value;
        else
            s.deviceDir = value;
    }
    return true;
}

bool saveDeviceSettings(const fs::path& path, const DeviceMapSettings& s, Host& host) {
    try {
        std::error_code ec;
        // The error code is ignored, so a folder that cannot be made is left for the write to
        // report.
        fs::create_directories(path.parent_path(), ec);
        writeFileAtomic(path, deviceSettingsText(s));
        return true;
    } catch (const Error& e) {
        host.message(e.what());
        return false;
    }
}

} // namespace gw
