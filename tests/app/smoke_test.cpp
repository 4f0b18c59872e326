// The real executable starts with no display, keeps running with its window up, and ends when
// it is asked to.

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

class SmokeTest : public QObject {
    Q_OBJECT

private slots:
    void startsAndStaysUp() {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QStringLiteral(GW_PROGRAM), {});
        QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));

        // A start-up failure shows as an early exit.
        const bool ended = program.waitForFinished(3000);
        QVERIFY2(!ended, program.readAll().constData());
        QCOMPARE(program.state(), QProcess::Running);

        program.terminate();
        if (!program.waitForFinished(10000)) {
            program.kill();
            QVERIFY(program.waitForFinished(10000));
        }
    }
};

QTEST_GUILESS_MAIN(SmokeTest)
#include "smoke_test.moc"
