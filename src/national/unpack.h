#pragma once
// Outside programs of the national build: a one-line script run to its end, and the unpacking
// of a downloaded .zip into a scratch folder.

#include "common/host.h"
#include "platform/shell.h"

#include <filesystem>
#include <string>
#include <vector>

namespace gw {

struct ScriptRun {
    bool started = false;
    bool stopped = false;  // STOP or an interrupt ended it
    bool timedOut = false; // ran past its limit and was ended
    int exitCode = -1;
    std::string output; // what it printed (its last part when long)
    std::string error;  // why it could not be started
};

// Writes `words` (each quoted for /bin/sh) as one line into script and runs it in workdir until
// it ends, STOP or the limit. The program is ended when the thread that started it ends
// (a parent-death signal), so a killed build leaves none running.
ScriptRun runWords(const std::vector<std::string>& words, const std::filesystem::path& script,
                   const std::filesystem::path& workdir, Shell& shell, Host& host,
                   double limitSeconds);

// Unpacks a .zip into the new folder dest with Debian's unzip, safely: the archive is listed
// first and refused whole when an entry is a link, has an absolute name or a ".." part, or
// when it would not fit in the free space; after unpacking, anything that is not a plain file
// or folder is refused too. On refusal or failure dest is removed and the reason (naming the
// archive) returned; empty when unpacked.
std::string unpackZip(const std::filesystem::path& zip, const std::filesystem::path& dest,
                      Shell& shell, Host& host);

} // namespace gw
