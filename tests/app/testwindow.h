#pragma once
// Window tests: a main window started in a program folder, its message boxes answered "yes"
// and their texts kept for the test to read.

#include "app/mainwindow.h"

#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace gw::test {

inline std::unique_ptr<MainWindow> startedWindow(const QString& programFolder,
                                                 std::vector<std::string>& boxes) {
    auto w = std::make_unique<MainWindow>();
    w->qtHost().messageHook = [&boxes](QtHost::Box, const std::string& text) {
        boxes.push_back(text);
        return true;
    };
    w->start(programFolder);
    return w;
}

} // namespace gw::test
