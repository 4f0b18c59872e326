#pragma once
// What the outputs need of the operating system's shell: run a one-line batch file with a
// working folder and learn when it ends, and open a document with its registered program.
// One implementation over POSIX calls serves the window and the command line
// (platform/posixshell.h); tests use a fake.

#include <filesystem>
#include <memory>
#include <string>

namespace gw {

// A started batch file. Polled, never waited for: the caller yields to the event loop between
// polls.
class Process {
public:
    virtual ~Process() = default;

    // True once the process has ended (reaps it); never blocks.
    virtual bool finished() = 0;
    // Valid once finished: the exit status, or -1 when it was ended by a signal or could not
    // be run.
    virtual int exitCode() const = 0;
    // Everything the process printed (standard output and error together) so far; only the
    // last part of a long output is kept.
    virtual std::string output() = 0;
    // Stop the process and everything it started; returns once it has ended.
    virtual void kill() = 0;
};

class Shell {
public:
    virtual ~Shell() = default;

    // Open a document (or web address) with the program the desktop registers for it. Does not
    // wait for that program. False, with the reason in error, when it could not be asked or the
    // desktop said at once that it could not open it (no program for it, a program that failed).
    virtual bool open(const std::string& document, std::string& error) = 0;

    // Run a batch file with /bin/sh, no terminal window, in the given working folder. Its lines
    // end in CR LF as every text file of the program: they are read as lines (batchCommands).
    // Returns null, with the reason in error, when it could not be started.
    virtual std::unique_ptr<Process> start(const std::filesystem::path& script,
                                           const std::filesystem::path& workdir,
                                           std::string& error) = 0;
};

// The commands of a batch file for /bin/sh -c: its text with every CR LF read as a line end
// (the CR would otherwise end up in the last word of a line). False, with the reason in error,
// when the file cannot be read.
bool batchCommands(const std::filesystem::path& script, std::string& commands, std::string& error);

// The last `count` lines of a text (for messages about a failed outside program).
std::string lastLines(const std::string& text, int count);

} // namespace gw
