#include "output/mkgmap.h"

#include "common/busyscope.h"
#include "common/numtext.h"
#include "common/savetext.h"
#include "common/textfile.h"

#include <cmath>
#include <system_error>
#include <thread>

namespace gw {

namespace fs = std::filesystem;

namespace {

bool plainChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
           c == '.' || c == '_' || c == '+' || c == '-' || c == ',' || c == ':' || c == '@' ||
           c == '%';
}

std::string unsuccessful(const fs::path& dest, const std::string& why) {
    std::string text = "This may be have unsuccessful." + dest.string();
    if (!why.empty())
        text += "\n\n" + why;
    return text;
}

} // namespace

bool isPlainShellWord(std::string_view text) {
    if (text.empty())
        return false;
    for (char c : text)
        if (!plainChar(c))
            return false;
    return true;
}

std::string shellWord(std::string_view text) {
    if (isPlainShellWord(text))
        return std::string(text);
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    out += '\'';
    return out;
}

bool mapNumberOk(std::string_view text3) {
    std::string_view t = trimBlanks(text3);
    if (t.size() != 8)
        return false;
    for (char c : t)
        if (c < '0' || c > '9')
            return false;
    return true;
}

std::string layerText(std::string_view combo1) {
    if (leadingNumber(combo1) == 0)
        return "10";
    return std::string(combo1);
}

std::string shortpath(const fs::path& target, const fs::path& apppath) {
    if (target.empty())
        return {};
    std::error_code ec;
    const fs::path abs = fs::absolute(target, ec);
    if (ec || !fs::exists(abs, ec))
        return {};
    if (isPlainShellWord(abs.string()))
        return abs.string();
    std::string name = abs.filename().string();
    for (char& c : name)
        if (!plainChar(c))
            c = '_';
    if (name.empty())
        name = "target.mp";
    const fs::path folder = apppath / "system" / "links";
    fs::create_directories(folder, ec);
    const fs::path link = folder / name;
    fs::remove(link, ec);
    fs::create_symlink(abs, link, ec);
    if (ec)
        return {};
    return "system/links/" + name;
}

std::string mkgmapCommandLine(std::string_view jar, std::string_view mapNumberText,
                              std::string_view layer, std::string_view shortTarget) {
    std::string line = "java -Xmx1024m -ea -jar ";
    line += shellWord(jar);
    line += " --remove-short-arcs --mapname=";
    line += mapNumberText;
    line += "  --family-id=2768  --transparent  --draw-priority=";
    line += shellWord(layer);
    line += ' ';
    line += shortTarget;
    return line;
}

std::string resolveJar(const std::string& jarpath) {
    std::error_code ec;
    const std::string jar = jarpath.empty() ? std::string(kDebianMkgmapJar) : jarpath;
    return fs::is_regular_file(jar, ec) ? jar : std::string();
}

ImgResult createImg(const ImgBuild& build, bool corrdone, Host& host, Shell& shell) {
    if (!mapNumberOk(build.mapNumberText)) {
        host.message("8 numbers?");
        return ImgResult::Refused;
    }
    if (!corrdone) {
        host.message("Please click 'Apply Correction'.");
        return ImgResult::Refused;
    }
    return mkgmap(build, host, shell);
}

ImgResult mkgmap(const ImgBuild& build, Host& host, Shell& shell) {
    host.clearStop();
    // The map number goes into a shell command: nothing but eight digits passes.
    if (!mapNumberOk(build.mapNumberText)) {
        host.message("8 numbers?");
        return ImgResult::Refused;
    }
    const std::string jar = resolveJar(build.jarpath);
    if (jar.empty()) {
        host.message("Cannot locate mkgmap.jar. Check Preferences.");
        return ImgResult::Refused;
    }
    const std::string number(trimBlanks(build.mapNumberText));
    const fs::path dest = fs::path(build.imgdir) / (number + ".img");
    std::error_code ec;
    if (fs::exists(dest, ec) && !host.askYesNo(dest.string() + " exists. Overwrite?"))
        return ImgResult::Refused;

    BusyScope scope(host, BusyScope::WithBar);
    const std::string line = mkgmapCommandLine(jar, build.mapNumberText, layerText(build.layer),
                                               shortpath(build.target, build.apppath));
    const fs::path bat = build.apppath / "run2.bat";
    const fs::path produced = build.apppath / (number + ".img");
    fs::remove(produced, ec); // a map left by an earlier run is not this run's result
    Savetext(bat, line, host);
    if (!waitUntilExists(bat, host, 10.0, false)) {
        host.message(fileMessage(bat, "was not written within 10 seconds; no map was built."));
        return ImgResult::Failed;
    }

    host.yield();
    std::string error;
    auto proc = shell.start(bat, build.apppath, error);
    if (!proc) {
        host.message(unsuccessful(dest, "run2.bat could not be started: " + error));
        return ImgResult::Failed;
    }
    const auto start = host.now();
    while (!proc->finished()) {
        const double t = std::chrono::duration<double>(host.now() - start).count();
        if (host.stopflag()) {
            proc->kill();
            host.message("STOP: mkgmap was ended before it finished. The IMG folder is unchanged.");
            return ImgResult::Stopped;
        }
        if (t > build.mkgmapLimitSeconds) {
            proc->kill();
            host.message(unsuccessful(dest, "mkgmap did not end within " +
                                                generalNumber(build.mkgmapLimitSeconds) +
                                                " seconds and was ended."));
            return ImgResult::Failed;
        }
        host.progr(100.0 * (1.0 - std::exp(-t / 30.0)));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const std::string printed = lastLines(proc->output(), 12);
    if (proc->exitCode() != 0) {
        host.message(unsuccessful(dest, "mkgmap ended with exit status " +
                                            std::to_string(proc->exitCode()) + ":\n" + printed));
        return ImgResult::Failed;
    }
    if (!waitUntilExists(produced, host, 10.0, true)) {
        host.message(unsuccessful(dest, produced.string() + " did not appear.\n" + printed));
        return ImgResult::Failed;
    }

    // Copy under a passing name, then rename: the IMG folder never shows half a map.
    fs::path part = dest;
    part += ".part";
    fs::copy_file(produced, part, fs::copy_options::overwrite_existing, ec);
    if (!ec)
        fs::rename(part, dest, ec);
    if (ec) {
        const std::string why = ec.message();
        fs::remove(part, ec);
        host.message(unsuccessful(dest, "The map could not be copied: " + why));
        return ImgResult::Failed;
    }
    host.yield();
    fs::remove(produced, ec);
    return ImgResult::Built;
}

void showimg(const std::string& imgdir, const std::string& name, Host& host, Shell& shell) {
    const fs::path path = fs::path(imgdir) / name;
    std::string error;
    if (!shell.open(path.string(), error))
        host.message(fileMessage(path, "cannot be opened: " + error));
}

bool deleteImg(const std::string& imgdir, const std::string& name, Host& host) {
    if (!host.askYesNo("Are you sure you want to delete " + name))
        return false;
    const fs::path path = fs::path(imgdir) / name;
    std::error_code ec;
    if (!fs::remove(path, ec)) {
        host.message(fileMessage(path, ec ? ec.message() : "no such file"));
        return false;
    }
    return true;
}

bool imgListCommand(int index, const std::string& imgdir, const std::string& selected, Host& host,
                    Shell& shell) {
    if (selected.empty()) {
        host.message("Please click on a file.");
        return false;
    }
    if (index == 0)
        showimg(imgdir, selected, host, shell);
    else if (index == 2)
        return deleteImg(imgdir, selected, host);
    return false;
}

} // namespace gw
