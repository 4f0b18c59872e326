// The window's shell: batch files with CR LF line ends run by /bin/sh in their working folder,
// their exit status and output, and STOP ending everything they started.

#include "platform/shell.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

// Tests QtShell by writing CR LF batch files into temporary folders, starting them, and polling
// until they end. The checks cover exit status, captured output, working folder, failure on a
// missing script, and that kill returns at once.
class QtShellTest : public QObject {
    Q_OBJECT

private:
    static void write(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Sleeps 10 ms between polls and handles pending Qt events each time; returns whether the
    // process ended within ms milliseconds.
    static bool waitFinished(gw::Process& p, int ms) {
        QElapsedTimer t;
        t.start();
        while (!p.finished() && t.elapsed() < ms) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return p.finished();
    }

private slots:
    void runsABatchFileInItsFolder() {
        // The blank in the folder name checks that the script path and working folder reach the
        // shell intact.
        QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/gw shell-XXXXXX"));
        QVERIFY(dir.isValid());
        write(dir.filePath(QStringLiteral("run2.bat")), "pwd\r\necho printed >&2\r\nexit 3\r\n");
        gw::platform::QtShell shell;
        std::string error;
        auto p = shell.start(dir.filePath(QStringLiteral("run2.bat")).toStdString(),
                             dir.path().toStdString(), error);
        QVERIFY2(p, error.c_str());
        QVERIFY(waitFinished(*p, 5000));
        QCOMPARE(p->exitCode(), 3);
        const std::string out = p->output();
        // pwd proves the working folder, and "printed" shows that stderr lands in output() too.
        QVERIFY2(out.find(dir.path().toStdString()) != std::string::npos, out.c_str());
        QVERIFY(out.find("printed") != std::string::npos);

        QVERIFY(!shell.start(dir.filePath(QStringLiteral("missing.bat")).toStdString(),
                             dir.path().toStdString(), error));
        QVERIFY(!error.empty());
    }

    void killEndsTheWholeGroup() {
        QTemporaryDir dir;
        // The background sleep makes this more than a single process to end.
        write(dir.filePath(QStringLiteral("run2.bat")), "sleep 30 &\r\nsleep 30\r\n");
        gw::platform::QtShell shell;
        std::string error;
        auto p = shell.start(dir.filePath(QStringLiteral("run2.bat")).toStdString(),
                             dir.path().toStdString(), error);
        QVERIFY2(p, error.c_str());
        QVERIFY(!p->finished());
        QElapsedTimer t;
        t.start();
        p->kill();
        QVERIFY(p->finished());
        // Exit code -1 marks a killed run, and finishing well before the 30 s sleeps shows kill
        // did not wait for them.
        QCOMPARE(p->exitCode(), -1);
        QVERIFY(t.elapsed() < 5000);
    }
};

QTEST_MAIN(QtShellTest)
#include "qtshell_test.moc"
