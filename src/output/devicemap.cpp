/*
 * Builds one device map, a gmapsupp.img for a Garmin unit, from the maps in an IMG folder with
 * mkgmap. buildDeviceMap first checks the settings, the jar, the folder, the inputs, their map
 * numbers and the TYP file, and any of these refuses the build before anything is written. It then
 * writes a one-line script from deviceMapArguments into a private WorkFolder and runs it while a
 * busy bar and a Caption are shown. Afterwards it classifies mkgmap's output and renames the
 * results into the IMG folder. Refusals are reported with refuse, and failures after mkgmap has
 * started with fail, which also lists mkgmap's errors and warnings.
 */
#include "output/devicemap.h"

#include "common/busyscope.h"
#include "common/error.h"
#include "common/numtext.h"
#include "common/scratchfolder.h"
#include "common/textfile.h"
#include "output/imgdir.h"
#include "output/mkgmap.h"
#include "output/mkgmapleftovers.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>

namespace gw {

namespace fs = std::filesystem;

namespace {

// Only the first 64 KB is scanned, so an [IMG ID] section further down reads as having no id.
constexpr std::size_t kHeaderBytes = 64 * 1024; // the [IMG ID] header is near the top
constexpr std::size_t kListedLines = 20;        // errors or warnings shown in a summary
constexpr std::size_t kQuotedChars = 40;        // of a bad value, in a message

// At most the first kQuotedChars bytes of a bad value for a message, "..." when there is more.
std::string shortPiece(const std::string& v) {
    // A 50-byte value becomes its first 40 bytes followed by "...".
    return v.size() <= kQuotedChars ? v : v.substr(0, kQuotedChars) + "...";
}

// Lowers ASCII letters only. Every other byte is left as it is.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Lowered so that "MAP.IMG" and "map.img" both give ".img".
std::string extensionOf(const fs::path& p) {
    return lower(p.extension().string());
}

// The id= item of a Polish file's [IMG ID] section, empty when there is none.
std::string polishHeaderId(const fs::path& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = fileMessage(path, "cannot be opened: " + systemError());
        return {};
    }
    std::string head(kHeaderBytes, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // A file shorter than 64 KB leaves only the bytes that were actually read.
    head.resize(static_cast<std::size_t>(in.gcount()));
    bool inHeader = false;
    std::size_t pos = 0;
    while (pos < head.size()) {
        std::size_t end = head.find('\n', pos);
        if (end == std::string::npos)
            end = head.size();
        // Each line is trimmed, and then a "\r" from a CRLF ending is dropped.
        std::string line(trimBlanks(std::string_view(head).substr(pos, end - pos)));
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        pos = end + 1;
        const std::string l = lower(line);
        // An id= counts only between [IMG ID] and [END-IMG ID] or [END]. The first one found wins,
        // so an id= in another section is never taken.
        if (l == "[img id]")
            inHeader = true;
        else if (l == "[end-img id]" || l == "[end]")
            inHeader = false;
        else if (inHeader && l.rfind("id=", 0) == 0)
            return std::string(trimBlanks(line.substr(3)));
    }
    return {};
}

// The activity caption under the progress bar for the length of a build.
class Caption {
public:
    // Shown when constructed and cleared when destroyed, so every return from a build clears the
    // caption.
    Caption(Host& host, const std::string& text) : host_(host) { host_.activity(text, true); }
    ~Caption() { host_.activity("", false); }
    // Not copyable, so the caption is never cleared twice.
    Caption(const Caption&) = delete;
    Caption& operator=(const Caption&) = delete;

private:
    Host& host_;
};

// The private build folder (".gridwell-device-PID-XXXXXX"), removed with everything in it on
// every path; the folders that killed builds left are swept when it is made. path() is empty
// when it cannot be made.
class WorkFolder {
public:
    // When the scratch folder cannot be made, the exception is swallowed and folder_ stays null.
    explicit WorkFolder(const fs::path& parent) {
        try {
            folder_ = std::make_unique<ScratchFolder>(parent, ".gridwell-device-");
        } catch (const std::exception&) {
        }
    }
    const fs::path& path() const { return folder_ ? folder_->path() : none_; }

private:
    std::unique_ptr<ScratchFolder> folder_;
    // Empty. Its reference is what path() returns when there is no folder.
    fs::path none_;
};

// Nothing at all, title included, for no lines. For 25 lines the first 20 are shown, then "... and
// 5 more".
std::string listed(const char* title, const std::vector<std::string>& lines) {
    if (lines.empty())
        return {};
    std::string out = std::string("\n\n") + title;
    for (std::size_t i = 0; i < lines.size() && i < kListedLines; ++i)
        out += "\n  " + lines[i];
    if (lines.size() > kListedLines)
        out += "\n  ... and " + std::to_string(lines.size() - kListedLines) + " more";
    return out;
}

// Used before mkgmap has run: the summary is the only report, shown to the host as one message.
DeviceBuildResult refuse(Host& host, const std::string& why) {
    DeviceBuildResult r;
    r.end = DeviceBuildEnd::Refused;
    r.summary = "The device map was not built: " + asSentence(why);
    host.message(r.summary);
    return r;
}

// Keeps r's output and report. The summary lists mkgmap's errors and warnings, and reportFailed
// gets the reason before it is made a sentence.
DeviceBuildResult fail(Host& host, DeviceBuildResult r, const std::string& why) {
    r.end = DeviceBuildEnd::Failed;
    const std::string first = "The device map was not built: " + why;
    r.summary = asSentence(first) + listed("mkgmap errors:", r.report.errors) +
                listed("mkgmap warnings:", r.report.warnings);
    reportFailed(host, first, {}, r.report, r.output);
    return r;
}

} // namespace

MapNumber deviceMapNumber(const DeviceMapInput& input) {
    MapNumber n;
    // The extension decides how the number is found. A case-insensitive ".img" or ".mp" is read,
    // and anything else is refused.
    const std::string ext = extensionOf(input.file);
    std::error_code ec;
    if (!fs::is_regular_file(input.file, ec)) {
        // A broken link exists by its own status, so it is reported as not regular rather than as
        // missing.
        n.error = fileMessage(input.file, fs::exists(fs::symlink_status(input.file, ec))
                                              ? "is not a regular file"
                                              : "no such file");
    } else if (ext == ".img") {
        try {
            // For a Garmin map the number is its map name. An image without a TRE subfile gives
            // none.
            n.number = imgMapName(readImgDirectory(input.file));
            if (n.number.empty())
                n.error = fileMessage(input.file, "holds no map (it has no TRE subfile)");
        } catch (const Error& e) {
            n.error = e.what();
        }
    } else if (ext == ".mp") {
        // A number given with the input overrides the Polish header, and the header is read only
        // when none is given.
        std::string text = input.number;
        if (text.empty()) {
            text = polishHeaderId(input.file, n.error);
            if (!n.error.empty())
                return n;
        }
        // The number must pass mapNumberOk and be exactly eight characters. The message then says
        // whether the header's id or the given number was wrong.
        if (mapNumberOk(text) && text.size() == 8)
            n.number = text;
        else if (input.number.empty())
            n.error = fileMessage(input.file, "has no eight-digit map number in its header (id=" +
                                                  shortPiece(text) + "); give the map a number");
        else
            n.error = fileMessage(input.file,
                                  "map number \"" + shortPiece(text) + "\" is not eight digits");
    } else {
        n.error = fileMessage(input.file, "is neither a Garmin map (.img) nor a Polish map (.mp)");
    }
    return n;
}

std::vector<DeviceMapInput> imgFolderMaps(const fs::path& imgFolder,
                                          const DeviceMapSettings& settings) {
    std::vector<DeviceMapInput> out;
    std::error_code ec;
    for (fs::directory_iterator it(imgFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        // Skips anything that is not a regular file with a case-insensitive .img extension.
        if (!it->is_regular_file(ec) || extensionOf(p) != ".img")
            continue;
        const std::string name = lower(p.filename().string());
        // mkgmap's own byproducts and the overview map named in the settings are not inputs.
        if (isMkgmapByproduct(name) || name == lower(settings.overviewName) + ".img")
            continue;
        try {
            const auto subfiles = readImgDirectory(p);
            // An MPS or TDB subfile marks a device map made earlier. An image with no map name is
            // not a map. Both are left out.
            const bool product = std::any_of(subfiles.begin(), subfiles.end(), [](const auto& s) {
                return s.extension == "MPS" || s.extension == "TDB";
            });
            if (product || imgMapName(subfiles).empty())
                continue; // a device map or not a map at all
        } catch (const Error&) {
            // kept: the number check names the file and what is wrong with it
        }
        // A file whose directory cannot be read is still kept, so that deviceMapNumber later
        // refuses the build with that file named.
        out.push_back({p, {}});
    }
    // Sorted by file name, so mkgmap gets the maps in the same order on every build.
    std::sort(out.begin(), out.end(),
              [](const auto& a, const auto& b) { return a.file.filename() < b.file.filename(); });
    return out;
}

std::string mapNumberClash(const std::vector<DeviceMapInput>& inputs,
                           const std::string& overviewNumber, std::vector<std::string>* numbers) {
    std::map<std::string, std::string> owner; // number -> who has it
    // The overview number is taken first, so any input that uses it clashes.
    owner[overviewNumber] = "the overview map (overview-number in the device map settings)";
    if (numbers)
        numbers->clear();
    for (const auto& in : inputs) {
        const MapNumber n = deviceMapNumber(in);
        // The first input without a good number ends the check with that input's message.
        if (!n.error.empty())
            return n.error;
        // emplace fails on a number that is already taken, and it->second then names the earlier
        // owner, e.g. "map number 63240001 is used by both A.img and B.mp".
        const auto [it, fresh] = owner.emplace(n.number, in.file.string());
        if (!fresh)
            return "map number " + n.number + " is used by both " + it->second + " and " +
                   in.file.string() + "; every map on a device needs its own number";
        // Filled only for inputs that passed, so on success numbers[i] belongs to inputs[i].
        if (numbers)
            numbers->push_back(n.number);
    }
    return {};
}

std::vector<std::string> deviceMapArguments(const std::string& jar, const fs::path& outputDir,
                                            const DeviceMapSettings& s,
                                            const std::vector<DeviceMapInput>& inputs,
                                            const std::vector<std::string>& numbers,
                                            const fs::path& typ) {
    std::error_code ec;
    // Paths are made absolute because the script runs in the work folder, not in the current one.
    std::vector<std::string> a = {
        "java",
        "-Xmx1024m",
        "-jar",
        jar,
        "--output-dir=" + fs::absolute(outputDir, ec).string(),
        "--gmapsupp",
        "--tdbfile",
        "--family-id=" + std::to_string(s.familyId),
        "--product-id=" + std::to_string(s.productId),
        "--family-name=" + s.familyName,
        "--series-name=" + s.seriesName,
        "--description=" + s.familyName,
        "--code-page=1252", // labels as written (kMkgmapLabelOptions)
        "--lower-case",
        "--overview-mapname=" + s.overviewName,
        "--overview-mapnumber=" + s.overviewNumber,
    };
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        // A Polish map gets its number as --mapname placed right before its file. An .img keeps
        // the name it was built with.
        if (extensionOf(inputs[i].file) == ".mp" && i < numbers.size())
            a.push_back("--mapname=" + numbers[i]);
        a.push_back(fs::absolute(inputs[i].file, ec).string());
    }
    // The TYP file goes last, after every map.
    if (!typ.empty())
        a.push_back(fs::absolute(typ, ec).string());
    return a;
}

DeviceBuildResult buildDeviceMap(const DeviceBuild& build, Host& host, Shell& shell) {
    // Cleared first, so a STOP left over from an earlier run does not end this build.
    host.clearStop();
    const DeviceMapSettings& s = build.settings;
    if (const std::string p = deviceSettingsProblem(s); !p.empty())
        return refuse(host, "the device map setting " + p);
    const std::string jar = resolveJar(build.mkgmapJar);
    if (jar.empty())
        return refuse(host, "cannot locate mkgmap.jar (check Preferences)");
    std::error_code ec;
    if (!fs::is_directory(build.imgFolder, ec))
        return refuse(host, fileMessage(build.imgFolder, "is not a folder"));
    const std::vector<DeviceMapInput> inputs =
        build.inputs.empty() ? imgFolderMaps(build.imgFolder, s) : build.inputs;
    if (inputs.empty())
        return refuse(host, fileMessage(build.imgFolder, "holds no map (.img) to put on a device"));
    std::vector<std::string> numbers;
    if (const std::string clash = mapNumberClash(inputs, s.overviewNumber, &numbers);
        !clash.empty())
        return refuse(host, clash);
    fs::path typ = s.typPath;
    if (!typ.empty()) {
        const std::string ext = extensionOf(typ);
        if (!fs::is_regular_file(typ, ec))
            return refuse(host, fileMessage(typ, "no such TYP file"));
        if (ext != ".txt" && ext != ".typ")
            return refuse(host, fileMessage(typ, "is not a TYP text (.txt) or a compiled .typ"));
    }
    const fs::path imgFolder = fs::absolute(build.imgFolder, ec);
    const fs::path dest = imgFolder / "gmapsupp.img";
    // The question is asked only when a gmapsupp.img is already there. A no refuses the build and
    // keeps the file.
    if (fs::exists(dest, ec) && !host.askYesNo(dest.string() + " exists. Overwrite?"))
        return refuse(host, "the existing " + dest.string() + " was kept");

    // Made inside the IMG folder, so the results are renamed within one file system (see the loop
    // below).
    WorkFolder work(imgFolder);
    if (work.path().empty())
        return refuse(
            host, fileMessage(imgFolder, "no build folder can be made in it: " + systemError()));
    const fs::path out = work.path() / "out";
    fs::create_directory(out, ec);
    const fs::path bat = work.path() / "device.bat";
    try {
        // With no TYP file set, the built-in one is written into the work folder and used.
        if (typ.empty()) {
            typ = work.path() / "gridwell.txt";
            writeFileAtomic(typ, gridwellTyp());
        }
        std::string line;
        // Each argument is quoted on its own and joined with single spaces into one script line.
        for (const auto& arg : deviceMapArguments(jar, out, s, inputs, numbers, typ))
            line += (line.empty() ? "" : " ") + shellWord(arg);
        writeFileAtomic(bat, line + "\r\n");
    } catch (const Error& e) {
        return refuse(host, e.what());
    }

    // The busy bar and the caption last until the function returns, on every path.
    BusyScope busy(host, BusyScope::WithBar);
    Caption caption(host, "Building device map");
    DeviceBuildResult r;
    std::string error;
    auto proc = shell.start(bat, work.path(), error);
    if (!proc)
        return fail(host, std::move(r), "mkgmap could not be started: " + error);
    const MkgmapWait wait = waitForMkgmap(*proc, host, build.mkgmapLimitSeconds);
    // A stopped build returns before its output is read or classified.
    if (wait == MkgmapWait::Stopped) {
        r.end = DeviceBuildEnd::Stopped;
        r.summary = kMkgmapStopped;
        host.message(r.summary);
        return r;
    }
    r.output = proc->output();
    // Classified before the timeout check, so a timed-out build still lists mkgmap's errors and
    // warnings.
    r.report = classifyMkgmapOutput(r.output);
    if (wait == MkgmapWait::TimedOut)
        return fail(host, std::move(r),
                    "mkgmap did not end within " + generalNumber(build.mkgmapLimitSeconds) +
                        " seconds and was ended");
    const fs::path produced = out / "gmapsupp.img";
    // An exit status of 0 with no gmapsupp.img written is a failure too.
    if (proc->exitCode() != 0 || !fs::is_regular_file(produced, ec)) {
        // mkgmap's own reason, when the classification found one, comes before the exit status.
        std::string why = r.report.reason;
        if (why.empty())
            why = proc->exitCode() != 0
                      ? "mkgmap ended with exit status " + std::to_string(proc->exitCode()) + ": " +
                            lastLines(r.output, 1)
                      : "mkgmap wrote no gmapsupp.img";
        return fail(host, std::move(r), why);
    }
    // The overview map and the .tdb first, the device map last: each is renamed within the IMG
    // folder's file system, so the folder never shows half a file.
    for (const std::string& name :
         {s.overviewName + ".img", s.overviewName + ".tdb", std::string("gmapsupp.img")}) {
        // Missing files are skipped, e.g. an overview .tdb that mkgmap did not write.
        if (!fs::exists(out / name, ec))
            continue;
        // The first rename that fails stops the loop. Whatever is still in the work folder goes
        // with it.
        fs::rename(out / name, imgFolder / name, ec);
        if (ec)
            return fail(host, std::move(r),
                        fileMessage(imgFolder / name, "cannot be written: " + ec.message()));
    }
    r.end = DeviceBuildEnd::Built;
    r.gmapsupp = dest;
    // E.g. "... gmapsupp.img holds 3 maps", or "1 map" for a single input.
    const std::string built = "The device map was built: " + dest.string() + " holds " +
                              std::to_string(inputs.size()) +
                              (inputs.size() == 1 ? " map" : " maps");
    r.summary = built + "." + listed("mkgmap errors:", r.report.errors) +
                listed("mkgmap warnings:", r.report.warnings);
    reportBuilt(host, built, r.report);
    return r;
}

} // namespace gw
