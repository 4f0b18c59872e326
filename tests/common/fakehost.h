#pragma once
// A Host for core tests: records messages and progress, answers questions from a script,
// raises STOP after a number of yields, and advances a fake clock on every yield.

#include "common/host.h"

#include <deque>
#include <string>
#include <vector>

namespace gw::test {

class FakeHost : public Host {
public:
    std::vector<std::string> messages;  // every message box, in order
    std::vector<std::string> details;   // the details of each message that has them, in order
    std::vector<std::string> questions; // every question asked
    std::deque<bool> answers;           // answers to questions, in order; empty answers "yes"
    std::vector<double> progress;       // every setProgress value
    std::vector<std::string> statuses;
    std::string activityCaption;
    bool activityVisible = false;
    bool busy = false;
    bool barVisible = false;
    long yields = 0;
    long stopAfterYields = -1;     // raise STOP once this many yields have happened
    double secondsPerYield = 0.01; // fake time advanced by each yield
    bool stop = false;

    void showBusy() override { busy = true; }
    void hideBusy() override { busy = false; }
    void showProgressBar(bool visible) override { barVisible = visible; }
    void setProgress(double percent) override { progress.push_back(percent); }
    void yield() override {
        ++yields;
        clock_ += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(secondsPerYield));
        if (stopAfterYields >= 0 && yields >= stopAfterYields)
            stop = true;
    }
    bool stopRequested() const override { return stop; }
    void clearStop() override { stop = false; }
    void activity(const std::string& caption, bool visible) override {
        activityCaption = caption;
        activityVisible = visible;
    }
    void status(const std::string& text) override { statuses.push_back(text); }
    void message(const std::string& text) override { messages.push_back(text); }
    void messageWithDetails(const std::string& text, const std::string& more) override {
        messages.push_back(text);
        details.push_back(more);
    }
    bool askYesNo(const std::string& text) override { return answer(text); }
    bool askOkCancel(const std::string& text) override { return answer(text); }
    std::chrono::steady_clock::time_point now() const override { return clock_; }

private:
    bool answer(const std::string& text) {
        questions.push_back(text);
        if (answers.empty())
            return true;
        bool a = answers.front();
        answers.pop_front();
        return a;
    }
    std::chrono::steady_clock::time_point clock_{};
};

} // namespace gw::test
