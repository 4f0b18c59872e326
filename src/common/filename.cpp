/*
 * Cuts a path down to the part of its file name before the first dot.
 */
#include "common/filename.h"

namespace gw {

std::string baseName(std::string_view path) {
    if (path.empty())
        return {};
    const auto slash = path.find_last_of("\\/");
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // The first dot ends the name: "roads.img.mp" gives "roads".
    const auto dot = name.find('.');
    if (dot == std::string_view::npos)
        return {};
    return std::string(name.substr(0, dot));
}

} // namespace gw
