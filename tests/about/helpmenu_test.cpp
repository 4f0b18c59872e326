// The menu entries of the main window that reach the Help menu, the About box, the Updates
// window and the Settings dialog.

#include "about/helpmenu.h"
#include "about/infobox.h"
#include "app/mainwindow.h"
#include "app/settingsdialog.h"
#include "app/sourcearea.h"
#include "app/windowmenus.h"
#include "common/fakehost.h"
#include "grid/settingsfile.h"
#include "grid/tilepicker.h"
#include "output/outputpanel.h"
#include "platform/fakeshell.h"
#include "platform/testhttpserver.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Runs `check` on the modal window that the next action opens, as soon as it is there (the
// Updates window fetches while it shows). Gives up after 3 seconds.
void onNextModal(std::function<void(QWidget*)> check) {
    // The action that opens the window blocks in the window's own event loop. This timer fires
    // inside that loop, every 10 ms, so 300 empty tries make the 3 seconds.
    auto* poll = new QTimer;
    // Shared so that the count survives across calls of the copied lambda.
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, tries, check] {
        QWidget* w = QApplication::activeModalWidget();
        // While no modal window is up and fewer than 300 tries have passed, the tick just returns
        // and waits for the next.
        if (!w && ++*tries < 300)
            return;
        poll->stop();
        // deleteLater, because the timer is being disposed of from inside its own timeout slot.
        poll->deleteLater();
        if (!w)
            return;
        check(w);
        // A check that failed half-way leaves the window open: end it, the test has failed.
        if (QApplication::activeModalWidget() == w)
            if (auto* d = qobject_cast<QDialog*>(w))
                d->done(QDialog::Rejected);
    });
    poll->start(10);
}

// Line n (from 1) of a CR LF file.
QByteArray lineOf(const QString& path, int n) {
    // Missing files and short files give marker texts rather than a failure, so the comparison
    // shows what went wrong.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "(cannot read)";
    // Splitting on LF leaves each line's CR, which chopped(1) drops: "a\r\nb\r\n" with n = 2 gives
    // "b".
    const QList<QByteArray> lines = f.readAll().split('\n');
    return n <= lines.size() ? lines[n - 1].chopped(1) : QByteArray("(short)");
}

} // namespace

class HelpMenuTest : public QObject {
    Q_OBJECT

private:
    // The temporary folder serves as the program folder. init() makes a fresh window for each test
    // and cleanup() destroys it.
    QTemporaryDir app_;
    std::unique_ptr<gw::MainWindow> w_;
    gw::HelpMenu* help_ = nullptr;
    std::vector<std::string> opened_;
    std::vector<std::string> messages_;

private slots:
    void init() {
        QVERIFY(app_.isValid());
        w_ = std::make_unique<gw::MainWindow>();
        // During start() messages are answered silently and not recorded. The recording hook
        // replaces this one afterwards.
        w_->qtHost().messageHook = [](gw::QtHost::Box, const std::string&) { return true; };
        w_->start(app_.path());
        help_ = w_->findChild<gw::HelpMenu*>();
        QVERIFY(help_);
        opened_.clear();
        messages_.clear();
        w_->qtHost().messageHook = [this](gw::QtHost::Box, const std::string& text) {
            messages_.push_back(text);
            return true;
        };
        // Addresses are recorded instead of being opened on the desktop.
        help_->openAddress = [this](const std::string& a) { opened_.push_back(a); };
    }
    void cleanup() { w_.reset(); }

    // Entry order as used here: help entry 0 is the manual, help entry 2 the online site, file
    // entry 8 the update check.
    void helpEntriesOpenTheManualAndThePages() {
        // Neither the manual nor a site: each entry says so and opens nothing.
        w_->menus().helpEntry(0)->trigger();
        w_->menus().helpEntry(2)->trigger();
        w_->menus().fileEntry(8)->trigger();
        QVERIFY(opened_.empty());
        const std::string ini = gw::siteSettingsPath(app_.path().toStdString()).string();
        // The manual entry's message names the missing manual/index.html. The two site entries
        // give the no-site message for system/gridwell.ini.
        QCOMPARE(messages_.size(), std::size_t(3));
        QVERIFY(messages_[0].find("manual/index.html") != std::string::npos);
        for (std::size_t i : {1, 2})
            QCOMPARE(messages_[i], gw::noSiteMessage(ini));

        // The manual in the program's folder and a site in system/gridwell.ini.
        QVERIFY(QDir(app_.path()).mkpath(QStringLiteral("manual")));
        QVERIFY(QDir(app_.path()).mkpath(QStringLiteral("system")));
        QFile manual(app_.filePath(QStringLiteral("manual/index.html")));
        QVERIFY(manual.open(QIODevice::WriteOnly));
        manual.write("<html></html>");
        manual.close();
        QFile settings(QString::fromStdString(ini));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("# the site\nsite = https://maps.example.net\n");
        settings.close();
        // A second window, started after the files exist, so that it reads the new manual and
        // site. It gets the same recording hook.
        gw::MainWindow second;
        second.qtHost().messageHook = w_->qtHost().messageHook;
        second.start(app_.path());
        auto* help = second.findChild<gw::HelpMenu*>();
        QVERIFY(help);
        help->openAddress = [this](const std::string& a) { opened_.push_back(a); };
        second.menus().helpEntry(0)->trigger();
        second.menus().helpEntry(2)->trigger();
        const std::string manualUrl =
            QUrl::fromLocalFile(app_.filePath(QStringLiteral("manual/index.html")))
                .toString()
                .toStdString();
        // On failure the last message shown is reported.
        QVERIFY2(opened_.size() == 2, messages_.empty() ? "" : messages_.back().c_str());
        QCOMPARE(opened_[0], manualUrl);
        // The root gains its final "/", and the online page is the root plus "osm".
        QCOMPARE(opened_[1], std::string("https://maps.example.net/osm"));
    }

    // openInBrowser hands every address to the shell, three here, whether the open works or not.
    // It reports only the two that fail. For the manual the message names the local path rather
    // than its file URL.
    void aFailedOpenIsToldThroughTheHost() {
        // The manual or the site that the desktop cannot open is said, naming the file.
        gw::test::FakeHost host;
        gw::test::FakeShell shell;
        const std::string manual = app_.filePath(QStringLiteral("manual/index.html")).toStdString();
        const std::string manualUrl =
            QUrl::fromLocalFile(QString::fromStdString(manual)).toString().toStdString();
        gw::openInBrowser(manualUrl, shell, host);
        QVERIFY(host.messages.empty());
        shell.openFails = true;
        gw::openInBrowser(manualUrl, shell, host);
        gw::openInBrowser("https://maps.example.net/osm", shell, host);
        QCOMPARE(shell.opened.size(), std::size_t(3));
        QCOMPARE(host.messages.size(), std::size_t(2));
        QCOMPARE(host.messages[0], manual + ": cannot be opened: no program");
        QCOMPARE(host.messages[1],
                 std::string("https://maps.example.net/osm: cannot be opened: no program"));
    }

    void aboutShowsTheInfoBox() {
        bool seen = false;
        // The check runs inside the About box's modal loop. Clicking OK closes the box so
        // trigger() returns, and `seen` proves the check ran.
        onNextModal([&](QWidget* w) {
            auto* box = qobject_cast<gw::InfoBox*>(w);
            QVERIFY(box);
            QCOMPARE(box->findChild<QLabel*>(QStringLiteral("Label10"))->text(),
                     QStringLiteral("Beta "));
            QVERIFY(box->findChild<QLabel*>(QStringLiteral("Label1"))
                        ->text()
                        .startsWith(QStringLiteral("Version 0.3 ")));
            seen = true;
            QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("Command1")),
                              Qt::LeftButton);
        });
        // File entry 6 opens the About box.
        w_->menus().fileEntry(6)->trigger();
        QVERIFY(seen);
    }

    void checkForUpdatesShowsTheOutcome() {
        gw::test::TestHttpServer server;
        server.answer(200, "0.31\r\n");
        // The site is pointed straight at the test server instead of being read from the settings.
        help_->site = gw::SiteAddresses(server.root());
        QString outcome;
        onNextModal([&](QWidget* w) {
            QCOMPARE(w->objectName(), QStringLiteral("updat"));
            // The check runs in a thread of its own; its outcome comes while the window shows.
            QLabel* label = w->findChild<QLabel*>(QStringLiteral("Label1"));
            // The check's result arrives later; QTRY keeps processing events for up to 30 seconds
            // until Label1 has text.
            QTRY_VERIFY_WITH_TIMEOUT(!label->text().isEmpty(), 30000);
            outcome = label->text();
            QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("Command1")),
                              Qt::LeftButton);
        });
        w_->menus().fileEntry(8)->trigger();
        QCOMPARE(outcome, QStringLiteral("An update is available!"));
        QCOMPARE(opened_, std::vector<std::string>{server.root() + "osm/index.html"});
        // Once the Updates window has closed, the host is no longer busy.
        QVERIFY(!w_->qtHost().busy());
    }

    void settingsThenTheSettingsFile() {
        // Pressing "<<" with no jar location and cancelling: the file then names "*.jar".
        QVERIFY(w_->state.mkgmapJar.empty());
        onNextModal([&](QWidget* w) {
            auto* d = qobject_cast<gw::SettingsDialog*>(w);
            QVERIFY(d);
            // An empty answer from the file dialog hook counts as a cancelled choice.
            d->fileDialogHook = [](const QString&) { return QString(); };
            QTest::mousePress(d->findChild<QPushButton*>(QStringLiteral("Command2_1")),
                              Qt::LeftButton);
            QTest::mouseRelease(d->findChild<QPushButton*>(QStringLiteral("Command2_1")),
                                Qt::LeftButton);
            QCOMPARE(d->findChild<QLineEdit*>(QStringLiteral("Text1_3"))->text(), QString());
            // The dialog is closed through its frame, not through a button.
            d->close(); // through the frame
        });
        w_->menus().settingsEntry()->trigger();
        // An empty jar location that was not chosen becomes "*.jar". The settings file is written
        // with it and read back line by line.
        QCOMPARE(w_->state.mkgmapJar, std::string("*.jar"));
        const QString file =
            QString::fromStdString(gw::settingsPath(w_->state.programFolder).string());
        QCOMPARE(lineOf(file, 11319), QByteArray("*.jar"));
    }
};

// QTEST_MAIN supplies main() and the QApplication the window needs.
QTEST_MAIN(HelpMenuTest)
#include "helpmenu_test.moc"
