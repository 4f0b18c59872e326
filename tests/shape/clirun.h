#pragma once
// gridwell-cli as a whole process for the tests: run in a folder with no standard input, its
// exit status and both output streams kept.

#include "common/tempdir.h"

#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace gw::test {

struct CliRun {
    int status = -1;
    std::string out, err;
};

inline CliRun cli(const TempDir& dir, const std::string& args) {
    const std::string cmd = "cd '" + dir.path().string() + "' && '" GW_CLI "' " + args + " >'" +
                            (dir / "stdout").string() + "' 2>'" + (dir / "stderr").string() +
                            "' </dev/null";
    CliRun r;
    const int raw = std::system(cmd.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = readBytes(dir / "stdout");
    r.err = readBytes(dir / "stderr");
    return r;
}

} // namespace gw::test
