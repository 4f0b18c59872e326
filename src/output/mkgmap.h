#pragma once
// The Garmin map build: the mkgmap command line, run2.bat, running it and copying the map into
// the IMG folder; and the commands of the IMG list.

#include "common/host.h"
#include "platform/shell.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace gw {

// Debian's mkgmap package puts the compiler here; used when no jar path is set.
inline constexpr const char* kDebianMkgmapJar = "/usr/share/mkgmap/mkgmap.jar";

// Characters a word of the command line may hold unquoted.
bool isPlainShellWord(std::string_view text);
// The text itself when plain, otherwise single-quoted for /bin/sh.
std::string shellWord(std::string_view text);

// The map number box holds exactly eight digits, blanks around them allowed.
bool mapNumberOk(std::string_view mapNumber);
// The layer text: "10" when its leading number is 0 or missing, otherwise the text itself.
std::string layerText(std::string_view layerBoxText);

// shortPath: a form of the target's path that names the same file and holds no blank and no
// shell character. A plain absolute path is given as it is; otherwise a symbolic link named
// plainly in programFolder/system/links is made and given relative to programFolder (the working
// folder of run2.bat). Empty (the reason in why, when given) when the file does not exist or the
// link cannot be made. system/links must be a real folder (no link) of this user, and only a link
// of this user is replaced there: nothing else is ever deleted.
std::string shortPath(const std::filesystem::path& target,
                      const std::filesystem::path& programFolder, std::string* why = nullptr);

// What keeps mkgmap from a Polish map (empty when nothing does): a Data line whose coordinates
// are not latitude and longitude in degrees (the file and the line are named), or a file that
// cannot be read.
std::string mapBoundsProblem(const std::filesystem::path& mp);

// The question Create IMG asks before building from a pass that STOP ended.
inline std::string stoppedPassQuestion(const std::string& target) {
    return "The last Apply Correction was stopped: " + target +
           " holds part of the map only. Build the map from it anyway?";
}

// mkgmap's options for labels as the conversion writes them: Windows-1252 (the header's
// CodePage=1252), mixed case. Given to every build.
inline constexpr const char* kMkgmapLabelOptions = "--code-page=1252 --lower-case";
// The description and names a map built by Create IMG carries (mkgmap's own: "OSM street map").
inline constexpr const char* kMkgmapMapNames =
    "--description=Gridwell --family-name=Gridwell --series-name=Gridwell";

// The command line of run2.bat. jar and layer are written as shell words (unchanged when
// plain), the map number text unchanged (it is checked to be eight digits first).
std::string mkgmapCommandLine(std::string_view jar, std::string_view mapNumberText,
                              std::string_view layer, std::string_view shortTarget);

// The jar to use: mkgmapJar, or Debian's when mkgmapJar is empty; empty when none exists.
std::string resolveJar(const std::string& mkgmapJar);

// How a wait for mkgmap ended: it ended by itself, STOP ended it, or it ran past the limit and
// was ended.
enum class MkgmapWait { Ended, Stopped, TimedOut };

// What a build says when STOP ended mkgmap.
inline constexpr const char* kMkgmapStopped =
    "STOP: mkgmap was ended before it finished. The IMG folder is unchanged.";

// Polls a started mkgmap until it ends, while the progress bar creeps on. On STOP, or after
// limitSeconds, the process is killed; the caller reports it.
MkgmapWait waitForMkgmap(Process& proc, Host& host, double limitSeconds);

struct ImgBuild {
    std::filesystem::path programFolder; // working folder: run2.bat and mkgmap's output
    std::string imgFolder;               // where the map is copied
    std::string mkgmapJar;
    std::string mapNumberText;        // Text3
    std::string layer;                // Combo1
    std::string target;               // Text1
    double mkgmapLimitSeconds = 3600; // mkgmap is stopped when it runs longer than this
    bool fromStoppedPass = false;     // the target is what a stopped Apply left: ask first
};

enum class ImgResult { Refused, Stopped, Failed, Built };

// "Create IMG": the map number and the applied correction are checked (a stopped pass only
// after a yes to stoppedPassQuestion), then mkgmap runs.
ImgResult createImg(const ImgBuild& build, bool correctionApplied, Host& host, Shell& shell);

// mkgmap: writes run2.bat, runs it with programFolder as working folder and waits for its end
// (waitForMkgmap: STOP ends it; the window runs all this in a job), and after a successful end
// copies the map into imgFolder and deletes mkgmap's own file (when imgFolder is the working folder
// that file is the map: it stays); the overview map and .tdb mkgmap makes beside it are removed on
// every path (MkgmapLeftovers). A map whose coordinates are not degrees is refused first
// (mapBoundsProblem). Every outcome is reported through the host: a failure says why in its first
// sentence, with mkgmap's errors and warnings as details; a built map is reported only when mkgmap
// printed errors or warnings.
ImgResult mkgmap(const ImgBuild& build, Host& host, Shell& shell);

// The IMG list's commands. name is the selected entry's file name (empty when none).
void openImg(const std::string& imgFolder, const std::string& name, Host& host, Shell& shell);
// "Delete": asks, then deletes; true when the file was deleted.
bool deleteImg(const std::string& imgFolder, const std::string& name, Host& host);

// A pop-up command of the IMG list: index 0 "Display (on GPSMapEdit)", 2 "Delete", on the
// selected entry ("Please click on a file." when none). True when the list needs a refresh.
bool imgListCommand(int index, const std::string& imgFolder, const std::string& selected,
                    Host& host, Shell& shell);

} // namespace gw
