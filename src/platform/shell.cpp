/*
 * Holds the helpers that both shells share: the batch file's text turned into commands for sh -c,
 * and the tail of a long output kept for messages.
 */
#include "platform/shell.h"

#include "common/textfile.h"

#include <cstdio>

namespace gw {

bool batchCommands(const std::filesystem::path& script, std::string& commands, std::string& error) {
    // Binary mode keeps every CR, so the loop below decides which ones to drop.
    std::FILE* f = std::fopen(script.c_str(), "rb");
    if (!f) {
        error = fileMessage(script, systemError());
        return false;
    }
    std::string text;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    // ferror, checked after the loop, tells a read error apart from the normal end of file.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        error = fileMessage(script, "cannot be read");
        return false;
    }
    commands.clear();
    // Only a CR directly before an LF is dropped: "a\r\nb\r" becomes "a\nb\r".
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            commands += text[i];
    return true;
}

// Trailing line ends are skipped first. For "x\ny\nz\n\n" and count 2, end stops after "z", two
// rfind steps leave pos on the first newline, and "y\nz" is returned. A count of 0 gives an empty
// text.
std::string lastLines(const std::string& text, int count) {
    std::size_t end = text.size();
    while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r'))
        --end;
    std::size_t pos = end;
    for (int i = 0; i < count && pos > 0; ++i) {
        std::size_t nl = text.rfind('\n', pos - 1);
        pos = nl == std::string::npos ? 0 : nl;
        if (nl == std::string::npos)
            break;
    }
    std::size_t begin = (pos < end && text[pos] == '\n') ? pos + 1 : pos;
    return text.substr(begin, end - begin);
}

} // namespace gw
