#pragma once
// The window's shell: batch files run by /bin/sh through QProcess (no terminal window, their
// own process group so that STOP reaches what they started), documents and web addresses
// opened with the desktop's opener (xdg-open behind QDesktopServices).

#include "output/shell.h"

namespace gw::platform {

class QtShell : public Shell {
public:
    bool open(const std::string& document, std::string& error) override;
    std::unique_ptr<Process> start(const std::filesystem::path& script,
                                   const std::filesystem::path& workdir,
                                   std::string& error) override;
};

} // namespace gw::platform
