#pragma once
// The busy pointer (and, when asked, the progress bar) on for the length of a scope, off again
// however the scope ends.
//     BusyScope busy(host, BusyScope::WithBar);

#include "common/host.h"

namespace gw {

class BusyScope {
public:
    enum Bar { NoBar, WithBar };

    explicit BusyScope(Host& host, Bar bar = NoBar) : host_(host), bar_(bar == WithBar) {
        host_.showBusy();
        if (bar_)
            host_.showProgressBar(true);
    }
    ~BusyScope() {
        if (bar_)
            host_.showProgressBar(false);
        host_.hideBusy();
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    Host& host_;
    bool bar_;
};

} // namespace gw
