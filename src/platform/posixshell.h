#pragma once
// Shell over POSIX calls, for the window and the command line (no Qt): batch files run by /bin/sh
// in their own process group, documents opened with xdg-open.

#include "platform/shell.h"

namespace gw {

class PosixShell : public Shell {
public:
    bool open(const std::string& document, std::string& error) override;
    std::unique_ptr<Process> start(const std::filesystem::path& script,
                                   const std::filesystem::path& workdir,
                                   std::string& error) override;
};

} // namespace gw
