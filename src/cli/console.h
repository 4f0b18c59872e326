#pragma once
// What every subcommand of gridwell-cli shares: the console Host, the option parser, the
// interrupt signals and the exit codes.

#include "cli/commands.h"
#include "common/host.h"

#include <optional>
#include <string>
#include <vector>

namespace gw::cli {

// Exit codes of every subcommand.
inline constexpr int kExitOk = 0;       // done
inline constexpr int kExitFailed = 1;   // a file or a run failed (reported on standard error)
inline constexpr int kExitUsage = 2;    // wrong use: unknown option, missing argument
inline constexpr int kExitSignal = 128; // plus the signal's number: interrupted (130 for Ctrl-C)

// The program's version, as gridwell-cli --version prints it.
std::string versionText();

// SIGINT, SIGTERM and SIGHUP set a flag (the work in hand is abandoned, the file it was
// replacing left as it was, mkgmap's process group ended); a second one ends the process at
// once. Installed once, by main.
void installInterruptHandlers();
// The number of the first interrupting signal caught, 0 when none.
int interruptSignal();
// The exit code of a run: `code` when the run ended well (0: every file it was to write was
// replaced whole, an interrupt after that point changes nothing), else 128 + signal when an
// interrupt came (the file being replaced was left as it was), else `code`.
int exitCodeAfter(int code);

// A correction value of --lat or --lon: the whole text (blanks around it allowed) must be a
// decimal number ("0.0002", "-1.5", "+.5"; no exponent, no hexadecimal, nothing after it) of at
// most `limit` degrees either way. Empty when it is one, else what is wrong, naming the option and
// quoting the value (a long one shortened).
std::string correctionValueProblem(const std::string& option, const std::string& value, int limit);

// A value for a message: at most a short piece of it, with characters that are not printable
// ASCII shown as '?'.
std::string quotedPiece(const std::string& value);

// The console Host: messages on standard error ("gridwell-cli COMMAND: text", naming the
// current input file when the text does not), progress on standard error only when it is a
// terminal, questions answered yes (the answer shown), STOP and interrupt from the signals.
class ConsoleHost : public Host {
public:
    explicit ConsoleHost(std::string command);

    // The input file named in messages that do not name it, and in the progress line.
    void setFile(std::string name);
    void endProgress();
    int messages() const { return messages_; }

    void showBusy() override {}
    void hideBusy() override {}
    void showProgressBar(bool) override {}
    void setProgress(double percent) override;
    void yield() override {}
    bool stopRequested() const override { return interruptSignal() != 0; }
    void clearStop() override {} // an interrupt is never cleared
    bool interrupted() const override { return interruptSignal() != 0; }
    void activity(const std::string&, bool) override {}
    void status(const std::string& text) override;
    void message(const std::string& text) override;
    // The text, then every line of the details, each as a message line of its own.
    void messageWithDetails(const std::string& text, const std::string& details) override;
    bool askYesNo(const std::string& text) override { return answerYes(text); }
    bool askOkCancel(const std::string& text) override { return answerYes(text); }

    // "gridwell-cli COMMAND: text" on standard error.
    void say(const std::string& text);

private:
    bool answerYes(const std::string& text);
    std::string command_;
    std::string file_;
    bool terminal_;
    int shown_ = -1;
    bool lineOpen_ = false;
    int messages_ = 0;
};

// The one option parser: "--opt VALUE" and "--opt=VALUE" (also "-o VALUE", "-o=VALUE"), "--"
// ends the options, "-h"/"--help" prints the usage on standard output, "--version" the version.
class OptionParser {
public:
    OptionParser(std::string command, const char* usage);

    // An option that takes a value; alias is a second name ("-o" for "--output"). Repeatable:
    // get() gives the last, all() every value in order.
    void value(const std::string& name, const std::string& alias = {});
    // An option without a value ("--merge"); has() tells whether it was given.
    void flag(const std::string& name);
    bool has(const std::string& name) const;

    // False when the command is to end now with exitCode(): 0 after --help or --version, 2
    // after wrong use (the message and the usage on standard error).
    bool parse(const Args& args);
    int exitCode() const { return exit_; }

    std::optional<std::string> get(const std::string& name) const;
    std::vector<std::string> all(const std::string& name) const;
    const std::vector<std::string>& positional() const { return positional_; }

    // Wrong use found by the command itself: the message and the usage on standard error;
    // returns kExitUsage.
    int usageError(const std::string& text) const;

private:
    struct Known {
        std::string name, alias;
        bool takesValue = true;
    };
    const Known* find(const std::string& name) const;
    std::string command_;
    const char* usage_;
    std::vector<Known> known_;
    std::vector<std::pair<std::string, std::string>> given_;
    std::vector<std::string> positional_;
    int exit_ = kExitOk;
};

} // namespace gw::cli
