// The "Build for Device" window over a fake shell: settings saved, mkgmap's messages shown in the
// details box and reported through the host, the map installed into a folder laid out like a
// mounted card.

#include "output/devicemapdialog.h"

#include "common/fakehost.h"
#include "common/tempdir.h"
#include "output/devicesettings.h"
#include "output/imgfixture.h"
#include "platform/fakeshell.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include <sys/stat.h>

namespace gw {

namespace fs = std::filesystem;

class DeviceMapDialogTest : public QObject {
    Q_OBJECT
private slots:
    void buildsShowsMessagesAndInstalls() {
        test::TempDir dir("gw-devdialog");
        fs::create_directories(dir / "img");
        fs::create_directories(dir / "card" / "Garmin");
        test::writeBytes(dir / "img" / "11110001.img", test::imgBytes({{"11110001", "TRE"}}));
        test::writeBytes(dir / "img" / "11110002.img", test::imgBytes({{"11110002", "TRE"}}));
        const fs::path jar = "/usr/share/mkgmap/mkgmap.jar";
        QVERIFY2(fs::exists(jar), "mkgmap is not installed");
        test::FakeHost host;
        test::FakeShell shell;
        shell.run.output = "WARNING (TypCompiler): gridwell.txt: a note\n";
        shell.run.onEnd = [](const fs::path& work) {
            test::writeBytes(work / "out" / "gmapsupp.img", "device map");
        };
        DeviceMapDialog dialog(host, shell, dir / "img", dir.path());
        dialog.findChild<QSpinBox*>(QStringLiteral("familyId"))->setValue(3001);
        dialog.findChild<QComboBox*>(QStringLiteral("deviceFolder"))
            ->setEditText(QString::fromStdString((dir / "card").string()));

        dialog.findChild<QPushButton*>(QStringLiteral("buildForDevice"))->click();
        // mkgmap's warning: one message saying what happened, the warning in its details.
        QCOMPARE(host.messages.size(), std::size_t{1});
        QVERIFY2(host.messages[0].ends_with(" holds 2 maps; mkgmap reported 1 warning."),
                 host.messages[0].c_str());
        QCOMPARE(host.details, std::vector<std::string>{"mkgmap warning: gridwell.txt: a note"});
        QCOMPARE(shell.scriptTexts.size(), std::size_t{1});
        QVERIFY(shell.scriptTexts[0].find("'--family-id=3001'") != std::string::npos);
        const QString shown = dialog.details()->toPlainText();
        QVERIFY2(shown.startsWith(QStringLiteral("The device map was built: ")), qPrintable(shown));
        QVERIFY(shown.contains(QStringLiteral("gridwell.txt: a note")));
        DeviceMapSettings saved;
        QVERIFY(readDeviceSettings(deviceSettingsPath(dir.path()), saved, host));
        QCOMPARE(saved.familyId, 3001);

        // Installed under its own name: the card's own map is not touched.
        const fs::path garmin = dir / "card" / "Garmin";
        test::writeBytes(garmin / "gmapsupp.img", "the user's own map");
        auto* install = dialog.findChild<QPushButton*>(QStringLiteral("installOnDevice"));
        install->click();
        QCOMPARE(test::readBytes(garmin / "gridwell-3001.img"), std::string("device map"));
        QCOMPARE(test::readBytes(garmin / "gmapsupp.img"), std::string("the user's own map"));
        QCOMPARE(dialog.details()->toPlainText(),
                 QString::fromStdString("The device map was copied to " +
                                        (garmin / "gridwell-3001.img").string() + "."));
        QVERIFY(host.questions.empty());

        // Chosen for an older unit: it replaces gmapsupp.img, the user's map kept beside it.
        auto* asGmapsupp = dialog.findChild<QCheckBox*>(QStringLiteral("asGmapsupp"));
        QVERIFY(asGmapsupp && !asGmapsupp->isChecked());
        asGmapsupp->setChecked(true);
        install->click();
        QCOMPARE(host.questions.size(), std::size_t{1});
        QCOMPARE(test::readBytes(garmin / "gmapsupp.img"), std::string("device map"));
        QCOMPARE(test::readBytes(garmin / "gmapsupp.img.original"),
                 std::string("the user's own map"));
        QVERIFY(dialog.details()->toPlainText().endsWith(
            QString::fromStdString("; the map that was there is kept as " +
                                   (garmin / "gmapsupp.img.original").string() + ".")));
    }

    // The keyboard reaches every field and button by its own Alt+letter.
    void everyControlHasItsOwnMnemonic() {
        test::TempDir dir("gw-devdialog-keys");
        fs::create_directories(dir / "img");
        test::FakeHost host;
        test::FakeShell shell;
        DeviceMapDialog dialog(host, shell, dir / "img", dir.path());
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        const struct {
            Qt::Key key;
            const char* field;
        } fields[] = {{Qt::Key_F, "familyId"},
                      {Qt::Key_N, "familyName"},
                      {Qt::Key_T, "typPath"},
                      {Qt::Key_D, "deviceFolder"}};
        for (const auto& f : fields) {
            QTest::keyClick(&dialog, f.key, Qt::AltModifier);
            QWidget* focused = QApplication::focusWidget();
            QWidget* field = dialog.findChild<QWidget*>(QString::fromLatin1(f.field));
            QVERIFY2(field, f.field);
            QVERIFY2(focused && (focused == field || field->isAncestorOf(focused)), f.field);
        }
        auto* replace = dialog.findChild<QCheckBox*>(QStringLiteral("asGmapsupp"));
        QVERIFY(!replace->isChecked());
        QTest::keyClick(&dialog, Qt::Key_R, Qt::AltModifier);
        QTRY_VERIFY(replace->isChecked()); // a mnemonic clicks after a moment
        // Alt+B builds (here refused: the folder holds no map, and the message says so).
        QTest::keyClick(&dialog, Qt::Key_B, Qt::AltModifier);
        QTRY_COMPARE(host.messages.size(), std::size_t{1});
        QVERIFY2(host.messages[0].find("no map") != std::string::npos, host.messages[0].c_str());
        // No two controls share a letter.
        QSet<QChar> letters;
        for (const QAbstractButton* b : dialog.findChildren<QAbstractButton*>()) {
            const int amp = b->text().indexOf(QLatin1Char('&'));
            if (amp < 0 || !b->isVisible())
                continue;
            const QChar letter = b->text().at(amp + 1).toLower();
            QVERIFY2(!letters.contains(letter), qPrintable(b->text()));
            letters.insert(letter);
        }
    }

    // A FIFO where the settings file belongs: the window opens at once and names it, and a
    // build is refused with the same words instead of waiting for a writer.
    void fifoSettingsFileIsNamedNotWaitedOn() {
        test::TempDir dir("gw-devdialog-fifo");
        fs::create_directories(dir / "img");
        const fs::path settings = deviceSettingsPath(dir.path());
        fs::create_directories(settings.parent_path());
        QCOMPARE(::mkfifo(settings.c_str(), 0600), 0);
        test::FakeHost host;
        test::FakeShell shell;
        DeviceMapDialog dialog(host, shell, dir / "img", dir.path());
        QCOMPARE(host.messages.size(), std::size_t{1});
        QVERIFY2(host.messages[0].starts_with(settings.string() + ": "), host.messages[0].c_str());
        dialog.findChild<QPushButton*>(QStringLiteral("buildForDevice"))->click();
        QCOMPARE(host.messages.size(), std::size_t{2});
        QCOMPARE(host.messages[1], host.messages[0]);
        QVERIFY(shell.scriptTexts.empty());
        QVERIFY(fs::is_fifo(settings));
    }
};

} // namespace gw

QTEST_MAIN(gw::DeviceMapDialogTest)
#include "devicemapdialog_test.moc"
