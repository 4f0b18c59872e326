#pragma once
// A Shell for tests: records what is opened and started; a started batch file "runs" for a
// number of polls, then ends with a scripted exit status and output, and may write files.

#include "platform/shell.h"

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace gw::test {

struct FakeRun {
    int polls = 3; // finished() answers false this many times
    int exitCode = 0;
    std::string output;
    std::function<void(const std::filesystem::path& workdir)> onEnd; // e.g. writes the map
    bool failToStart = false;
};

class FakeShell : public Shell {
public:
    std::vector<std::string> opened;
    std::vector<std::filesystem::path> scripts;  // batch files started
    std::vector<std::string> scriptTexts;        // their content when started
    std::vector<std::filesystem::path> workdirs; // their working folders
    FakeRun run;
    bool openFails = false;
    bool killed = false;

    bool open(const std::string& document, std::string& error) override {
        opened.push_back(document);
        if (openFails)
            error = "no program";
        return !openFails;
    }

    std::unique_ptr<Process> start(const std::filesystem::path& script,
                                   const std::filesystem::path& workdir,
                                   std::string& error) override {
        scripts.push_back(script);
        workdirs.push_back(workdir);
        std::ifstream in(script, std::ios::binary);
        scriptTexts.emplace_back(std::istreambuf_iterator<char>(in),
                                 std::istreambuf_iterator<char>());
        if (run.failToStart) {
            error = "cannot start";
            return nullptr;
        }
        return std::make_unique<Proc>(*this, workdir);
    }

private:
    class Proc : public Process {
    public:
        Proc(FakeShell& shell, std::filesystem::path workdir)
            : shell_(shell), workdir_(std::move(workdir)), left_(shell.run.polls) {}
        bool finished() override {
            if (done_)
                return true;
            if (left_-- > 0)
                return false;
            done_ = true;
            code_ = shell_.run.exitCode;
            if (shell_.run.onEnd)
                shell_.run.onEnd(workdir_);
            return true;
        }
        int exitCode() const override { return code_; }
        std::string output() override { return shell_.run.output; }
        void kill() override {
            shell_.killed = true;
            done_ = true;
            code_ = -1;
        }

    private:
        FakeShell& shell_;
        std::filesystem::path workdir_;
        int left_;
        bool done_ = false;
        int code_ = -1;
    };
};

} // namespace gw::test
