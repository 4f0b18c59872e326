#pragma once
// Window tests: a long command returns once its job has started; the test waits for the job's
// end (its result applied) before it looks.

#include "app/mainwindow.h"

#include <QSignalSpy>
#include <QTest>

namespace gw::test {

// Waits until the window's job (if any) has ended; a job that does not end within `ms` fails
// the test.
inline void waitForJob(MainWindow& w, int ms = 120000) {
    if (!w.workRunning())
        return;
    QSignalSpy ended(&w, &MainWindow::workEnded);
    if (!ended.wait(ms) && w.workRunning())
        QTest::qFail("the window's job did not end", __FILE__, __LINE__);
}

} // namespace gw::test
