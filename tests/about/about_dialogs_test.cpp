// The Updates window against a server of the test on 127.0.0.1, and the About box.

#include "about/infobox.h"
#include "about/updatedialog.h"
#include "common/appstate.h"
#include "common/fakehost.h"
#include "platform/testhttpserver.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using gw::test::TestHttpServer;

namespace {

// What the dialog shows once the check has ended: Label1's text, whether Command1 (Download) is
// enabled, and whether the host still reports busy.
struct Outcome {
    QString message;
    bool download;
    bool busyAfter;
};

// The check runs in a thread of its own: its outcome comes through the event loop.
void waitForCheck(gw::UpdateDialog& dialog) {
    // The spy is created before isChecked() is asked, so a signal sent in between is not missed. A
    // check that has already ended needs no wait; otherwise the test waits up to 30 seconds.
    QSignalSpy checked(&dialog, &gw::UpdateDialog::checked);
    if (!dialog.isChecked() && !checked.wait(30000))
        QTest::qFail("the update check did not end", __FILE__, __LINE__);
}

// Builds the dialog for version 0.3 against `root`. Any address it asks to open is recorded into
// `opened` when that is given. The outcome is read after the check, with host.busy taken at that
// moment.
Outcome runCheck(const std::string& root, std::vector<std::string>* opened = nullptr) {
    gw::test::FakeHost host;
    gw::UpdateDialog dialog(0.3f, host, gw::SiteAddresses(root), [&](const std::string& a) {
        if (opened)
            opened->push_back(a);
    });
    waitForCheck(dialog);
    return {dialog.findChild<QLabel*>(QStringLiteral("Label1"))->text(),
            dialog.findChild<QPushButton*>(QStringLiteral("Command1"))->isEnabled(), host.busy};
}

} // namespace

class AboutDialogsTest : public QObject {
    Q_OBJECT
private slots:
    // Rows give the server's status and body, the message expected in Label1 and whether Download
    // is enabled. Only a newer leading number counts, and a 404 page is judged like any other text
    // ("No update"), not as no answer.
    void updateFileAnswers_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("download");
        const QString yes = QStringLiteral("An update is available!");
        const QString no = QStringLiteral("No update available.");
        QTest::newRow("same version") << 200 << QByteArray("0.3") << no << false;
        QTest::newRow("0.31") << 200 << QByteArray("0.31") << yes << true;
        QTest::newRow("1.0") << 200 << QByteArray("1.0") << yes << true;
        QTest::newRow("number and more lines")
            << 200 << QByteArray("0.4\r\nmore text") << yes << true;
        QTest::newRow("error page")
            << 404 << QByteArray("<html><head><title>404 Not Found</title></head></html>") << no
            << false;
    }
    void updateFileAnswers() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QFETCH(bool, download);
        // Each row gets its own server, which answers every request with the row's status and
        // body.
        TestHttpServer server;
        QVERIFY(server.listening());
        server.answer(status, body);
        const Outcome out = runCheck(server.root());
        QCOMPARE(out.message, message);
        QCOMPARE(out.download, download);
        QVERIFY(!out.busyAfter);
        // The update file is fetched below the server's root.
        QCOMPARE(server.lastRequestLine(), QByteArray("GET /gridwellupdate.upd HTTP/1.1"));
    }

    // Both an empty 200 answer and a refused connection give the no-answer message. It names the
    // online page as host, port and "/osm", without the scheme.
    void emptyAnswerAndNoServerAskToCheckTheSite() {
        TestHttpServer server;
        server.answer(200, QByteArray());
        Outcome out = runCheck(server.root());
        QCOMPARE(out.message, "Check 127.0.0.1:" + QString::number(server.port()) + "/osm");
        QVERIFY(!out.download);

        // A port with no listener, so the connection fails.
        const quint16 port = gw::test::unusedPort();
        out = runCheck("http://127.0.0.1:" + std::to_string(port) + "/");
        QCOMPARE(out.message, "Check 127.0.0.1:" + QString::number(port) + "/osm");
        QVERIFY(!out.download);
        QVERIFY(!out.busyAfter);
    }

    void labelsAndDownload() {
        TestHttpServer server;
        server.answer(200, "0.4");
        gw::test::FakeHost host;
        std::vector<std::string> opened;
        gw::UpdateDialog dialog(0.3f, host, gw::SiteAddresses(server.root()),
                                [&](const std::string& a) { opened.push_back(a); });
        // The check starts in the constructor and the host stays busy until it ends.
        QVERIFY(host.busy); // while the check runs
        waitForCheck(dialog);
        QCOMPARE(dialog.objectName(), QStringLiteral("updat"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Updates"));
        // Version 0.3 is shown without its leading zero.
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("Label2"))->text(),
                 QStringLiteral("Current Version: .3"));
        QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("Command1"))->text(),
                 QStringLiteral("Download"));
        QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("Command2"))->text(),
                 QStringLiteral("Cancel"));
        dialog.show();
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("Command1")),
                          Qt::LeftButton);
        // Download opens the site's home page, root plus "osm/index.html", and accepts the dialog.
        QCOMPARE(opened, std::vector<std::string>{server.root() + "osm/index.html"});
        QCOMPARE(dialog.QDialog::result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
        // Busy is cleared once the dialog has done its work.
        QVERIFY(!host.busy);
    }

    void cancelCloses() {
        TestHttpServer server;
        // Cancel is clicked without waiting for the check to end. It still hides the dialog and
        // opens nothing.
        server.answer(200, "0.4");
        gw::test::FakeHost host;
        bool opened = false;
        gw::UpdateDialog dialog(0.3f, host, gw::SiteAddresses(server.root()),
                                [&](const std::string&) { opened = true; });
        dialog.show();
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("Command2")),
                          Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QVERIFY(!opened);
    }

    // Each round overwrites Label10 and Label1 before showing the box, so the expected texts prove
    // the box fills them again on every show.
    void aboutBoxIsRefilledEveryTimeItOpens() {
        gw::AppState state;
        gw::InfoBox box(state);
        QCOMPARE(box.objectName(), QStringLiteral("Info"));
        QCOMPARE(box.windowTitle(), QStringLiteral("Information"));
        QCOMPARE(box.findChild<QLabel*>(QStringLiteral("Label9"))->text(),
                 QStringLiteral("Gridwell "));
        for (int round = 0; round < 3; ++round) {
            box.findChild<QLabel*>(QStringLiteral("Label10"))->setText(QStringLiteral("changed"));
            box.findChild<QLabel*>(QStringLiteral("Label1"))->setText(QStringLiteral("changed"));
            box.show();
            QVERIFY(QTest::qWaitForWindowExposed(&box));
            QCOMPARE(box.findChild<QLabel*>(QStringLiteral("Label10"))->text(),
                     QStringLiteral("Beta "));
            QVERIFY(box.findChild<QLabel*>(QStringLiteral("Label1"))
                        ->text()
                        .startsWith(QStringLiteral("Version 0.3 ")));
            // Label1 holds more than the version prefix.
            QVERIFY(box.findChild<QLabel*>(QStringLiteral("Label1"))->text().size() >
                    QStringLiteral("Version 0.3 ").size());
            // The Shape2 frame's fill is read from its Window palette colour, and Label10's text
            // is red.
            QCOMPARE(
                box.findChild<QFrame*>(QStringLiteral("Shape2"))->palette().color(QPalette::Window),
                QColor(62, 158, 255));
            QCOMPARE(box.findChild<QLabel*>(QStringLiteral("Label10"))
                         ->palette()
                         .color(QPalette::WindowText),
                     QColor(255, 0, 0));

            // Only OK closes the box.
            QTest::keyClick(&box, Qt::Key_Escape);
            // A close request, like Escape, leaves the box open.
            box.close();
            QVERIFY(box.isVisible());
            QTest::mouseClick(box.findChild<QPushButton*>(QStringLiteral("Command1")),
                              Qt::LeftButton);
            QVERIFY(!box.isVisible());
        }
    }
};

// QTEST_MAIN gives the test its main() and the QApplication that the dialogs need.
QTEST_MAIN(AboutDialogsTest)
#include "about_dialogs_test.moc"
