#pragma once
// A host for the benchmarks: no window, no progress, every question answered yes, never
// stopped. A benchmark that wants to see the messages overrides status() or message().

#include "common/host.h"

#include <string>

class QuietHost : public gw::Host {
public:
    void showBusy() override {}
    void hideBusy() override {}
    void showProgressBar(bool) override {}
    void setProgress(double) override {}
    void yield() override {}
    bool stopRequested() const override { return false; }
    void clearStop() override {}
    void activity(const std::string&, bool) override {}
    void status(const std::string&) override {}
    void message(const std::string&) override {}
    bool askYesNo(const std::string&) override { return true; }
    bool askOkCancel(const std::string&) override { return true; }
};
