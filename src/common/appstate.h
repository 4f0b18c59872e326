#pragma once
// Shared state of the program, owned by the main window and passed by reference.

#include <array>
#include <filesystem>
#include <string>

namespace gw {

struct AppState {
    std::filesystem::path programFolder; // the program's folder: system/, scratch and output files
    std::string imgFolder;               // IMG folder shown by the drive/folder/file lists
    std::string openDialogFolder;        // initial folder of the Open dialog
    std::string mkgmapJar;               // full path of mkgmap.jar
    std::string currentFile;             // current source file
    bool correctionApplied = false;      // a correction was applied since the last Open or check
    bool correctionStopped = false;      // that correction was ended by STOP: the target is partial
    bool dirty = false;                  // correction boxes edited and not saved
    int selectedRegion = -1;             // selected region 1..55, -1 for none
    int selectedTile = -1;               // selected tile 0..99, -1 for none
    float programVersion = 0.3f;         // the program's version
    // The four recent-file entries of the File menu, most recent first.
    std::array<std::string, 4> recent;

    static constexpr const char* crlf = "\r\n";
    static constexpr const char* quote = "\"";
    static constexpr const char* labelColour = "FF09F7DF";
};

} // namespace gw
