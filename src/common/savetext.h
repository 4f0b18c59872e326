#pragma once
// saveTextLine: one line of text into a file of its own (the batch files run.bat and run2.bat).

#include "common/host.h"

#include <filesystem>
#include <string_view>

namespace gw {

// saveTextLine: write text and CR LF to path, replacing it. A failure shows the path, a blank and
// the reason, and the routine goes on. Returns false when something failed.
bool saveTextLine(const std::filesystem::path& path, std::string_view text, Host& host);

} // namespace gw
