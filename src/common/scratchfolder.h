#pragma once
// A private folder for the intermediate files of one run (the members of a merge beside the
// merged map, the files of a device build in the IMG folder). Its name holds the process id
// (PREFIX + PID + "-XXXXXX", made by mkdtemp: mode 0700, never an existing name), it is removed
// with everything in it when the object goes (success, failure, interrupt, exception), and the
// folders of earlier runs that were killed are swept when a new one is made.

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace gw {

// A folder that nothing has changed in for this long, whose process has ended, is dead.
inline constexpr std::chrono::minutes kScratchSweepAge{10};

class ScratchFolder {
public:
    // Sweeps parent (removeDeadScratchFolders), then makes the folder in it; throws WriteError
    // naming parent when it cannot.
    ScratchFolder(const std::filesystem::path& parent, std::string_view prefix);
    ~ScratchFolder(); // remove()
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The folder and everything in it removed (links inside removed, never followed).
    void remove();

private:
    std::filesystem::path path_;
};

// True when name is PREFIX + PID + "-" + six letters or digits, with the PID it holds.
bool isScratchFolderName(std::string_view name, std::string_view prefix, long& pid);

// Removes, in parent, the scratch folders of PREFIX's form that are dead: a folder (not a link)
// owned by this user, whose PID lies within the system's pid_max and names no running process,
// and in which nothing (the folder, nor anything below it) changed for kScratchSweepAge.
// Anything else of a similar name is left alone. Returns how many were removed.
int removeDeadScratchFolders(const std::filesystem::path& parent, std::string_view prefix);

} // namespace gw
