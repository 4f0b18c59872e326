/*
 * Provides the parts every subcommand shares. Signal handlers set one flag that interruptSignal(),
 * exitCodeAfter() and ConsoleHost's STOP all read. ConsoleHost writes prefixed message lines and a
 * carriage-return progress line to standard error, erasing that line before each message.
 * OptionParser needs every option registered with value() or flag() before parse(), and get(),
 * all() and has() read what parse() recorded.
 */
#include "cli/console.h"

#include "common/appstate.h"
#include "common/numtext.h"

#include <cmath>
#include <csignal>
#include <cstdio>

#include <unistd.h>

namespace gw::cli {

namespace {

// A volatile sig_atomic_t, so the handler's write is safe to read outside it; it holds the first
// signal's number, 0 until one comes.
volatile std::sig_atomic_t caught = 0;

extern "C" void onInterrupt(int sig) {
    // The handler restores the default action and raises the signal again, so the process ends as
    // that signal's default does.
    if (caught != 0) { // a second interrupt: end at once
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        return;
    }
    caught = sig;
}

} // namespace

std::string versionText() {
    return "gridwell-cli " + shortestSingle(AppState{}.programVersion);
}

void installInterruptHandlers() {
    // The zeroed flags leave out SA_RESTART, so a blocking call cut short by one of these signals
    // returns with EINTR instead of resuming.
    struct sigaction sa {};
    sa.sa_handler = onInterrupt;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaction(sig, &sa, nullptr);
}

int interruptSignal() {
    return caught;
}

int exitCodeAfter(int code) {
    // A run that ended well keeps 0 even after an interrupt; otherwise SIGINT (2) turns code 1
    // into 130.
    return code != kExitOk && caught != 0 ? kExitSignal + caught : code;
}

std::string quotedPiece(const std::string& value) {
    constexpr std::size_t kShown = 24;
    std::string out = "'";
    for (std::size_t i = 0; i < value.size() && i < kShown; ++i) {
        const unsigned char c = static_cast<unsigned char>(value[i]);
        // Every byte outside printable ASCII, including each byte of a UTF-8 character, is shown
        // as '?'.
        out += c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?';
    }
    // A 30-character value shows its first 24 characters, then "...' (30 characters)".
    out += value.size() > kShown ? "...' (" + std::to_string(value.size()) + " characters)" : "'";
    return out;
}

std::string correctionValueProblem(const std::string& option, const std::string& value, int limit) {
    const std::string_view t = trimBlanks(value);
    // One leading sign is skipped; then digits and at most one dot are taken, and the scan stops
    // at the first other character.
    std::size_t i = t.empty() || (t[0] != '+' && t[0] != '-') ? 0 : 1;
    std::size_t digits = 0;
    bool dot = false;
    for (; i < t.size(); ++i) {
        if (t[i] >= '0' && t[i] <= '9')
            ++digits;
        else if (t[i] == '.' && !dot)
            dot = true;
        else
            break;
    }
    const std::string wants = option + " wants a decimal number of degrees from -" +
                              std::to_string(limit) + " to " + std::to_string(limit) +
                              ", such as 0.0002, not " + quotedPiece(value);
    // At least one digit is needed and the scan must reach the end: "+.5" passes; ".", "1e3" and
    // "1.2.3" fail.
    if (digits == 0 || i != t.size())
        return wants;
    const double v = leadingNumber(t); // the number the correction adds
    // The negated test also refuses NaN; with limit 90, "90.0001" is refused and "-90" passes.
    if (!(std::fabs(v) <= limit))
        return wants;
    return {};
}

// ---- ConsoleHost ----

ConsoleHost::ConsoleHost(std::string command)
    : command_(std::move(command)), terminal_(::isatty(STDERR_FILENO) == 1) {}

void ConsoleHost::setFile(std::string name) {
    file_ = std::move(name);
    // Setting shown_ to -1 makes the next setProgress() draw even when the new file's percent
    // equals the last one shown.
    shown_ = -1;
}

void ConsoleHost::endProgress() {
    if (lineOpen_) {
        std::fputs("\r\033[K", stderr);
        lineOpen_ = false;
    }
}

void ConsoleHost::setProgress(double percent) {
    if (!terminal_)
        return;
    // The value is clamped to 0..100 and truncated, so 99.9 shows 99, and the line is redrawn only
    // when that whole number changes.
    const int p = percent < 0 ? 0 : percent > 100 ? 100 : static_cast<int>(percent);
    if (p == shown_)
        return;
    shown_ = p;
    std::fprintf(stderr, "\r%s %3d%%", file_.c_str(), p);
    std::fflush(stderr);
    lineOpen_ = true;
}

void ConsoleHost::say(const std::string& text) {
    endProgress();
    std::fprintf(stderr, "gridwell-cli %s: %s\n", command_.c_str(), text.c_str());
}

void ConsoleHost::status(const std::string& text) {
    if (text.empty())
        return;
    message(text);
    // The status goes through message() so it names the file the same way, but is taken back out
    // of the message count.
    --messages_;
}

void ConsoleHost::message(const std::string& text) {
    ++messages_;
    // Name the input when the message does not ("Not a valid shp", "Can't find dbf").
    if (!file_.empty() && text.find(file_) == std::string::npos)
        say(file_ + ": " + text);
    else
        say(text);
}

void ConsoleHost::messageWithDetails(const std::string& text, const std::string& details) {
    message(text);
    std::size_t pos = 0;
    while (pos < details.size()) {
        std::size_t end = details.find('\n', pos);
        if (end == std::string::npos)
            end = details.size();
        std::string line = details.substr(pos, end - pos);
        // Windows line ends lose their carriage return, and empty lines are skipped: "a\r\n\nb"
        // prints "a" and "b".
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            say(line);
        pos = end + 1;
    }
}

bool ConsoleHost::answerYes(const std::string& text) {
    say(text + " (answered yes)");
    return true;
}

// ---- OptionParser ----

OptionParser::OptionParser(std::string command, const char* usage)
    : command_(std::move(command)), usage_(usage) {}

void OptionParser::value(const std::string& name, const std::string& alias) {
    known_.push_back({name, alias});
}

const OptionParser::Known* OptionParser::find(const std::string& name) const {
    for (const auto& s : known_)
        if (s.name == name || (!s.alias.empty() && s.alias == name))
            return &s;
    return nullptr;
}

int OptionParser::usageError(const std::string& text) const {
    std::fprintf(stderr, "gridwell-cli %s: %s\n", command_.c_str(), text.c_str());
    std::fputs(usage_, stderr);
    return kExitUsage;
}

bool OptionParser::parse(const Args& args) {
    bool options = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone "-" and every word after "--" are positional.
        if (!options || a.size() < 2 || a[0] != '-') {
            positional_.push_back(a);
            continue;
        }
        if (a == "--") {
            options = false;
        } else if (a == "-h" || a == "--help") {
            std::fputs(usage_, stdout);
            exit_ = kExitOk;
            return false;
        } else if (a == "--version") {
            std::printf("%s\n", versionText().c_str());
            exit_ = kExitOk;
            return false;
        } else {
            // "--lat=5" gives the name "--lat" and the value "5". Without '=', the next argument
            // is taken whole even when it begins with '-', so "--lat -0.5" works.
            const std::size_t eq = a.find('=');
            const std::string name = a.substr(0, eq);
            const Known* known = find(name);
            if (!known) {
                exit_ = usageError("unknown option " + name);
                return false;
            }
            if (!known->takesValue) {
                if (eq != std::string::npos) {
                    exit_ = usageError("option " + name + " takes no value");
                    return false;
                }
                // Values are stored under the primary name, so a value given under an alias is
                // found by its primary name.
                given_.emplace_back(known->name, std::string());
            } else if (eq != std::string::npos) {
                given_.emplace_back(known->name, a.substr(eq + 1));
            } else if (i + 1 < args.size()) {
                given_.emplace_back(known->name, args[++i]);
            } else {
                exit_ = usageError("option " + name + " needs a value");
                return false;
            }
        }
    }
    return true;
}

void OptionParser::flag(const std::string& name) {
    known_.push_back({name, {}, false});
}

bool OptionParser::has(const std::string& name) const {
    return get(name).has_value();
}

std::optional<std::string> OptionParser::get(const std::string& name) const {
    std::optional<std::string> v;
    // Every match is kept in turn, so the last one given wins.
    for (const auto& [n, value] : given_)
        if (n == name)
            v = value;
    return v;
}

std::vector<std::string> OptionParser::all(const std::string& name) const {
    std::vector<std::string> out;
    for (const auto& [n, value] : given_)
        if (n == name)
            out.push_back(value);
    return out;
}

} // namespace gw::cli
