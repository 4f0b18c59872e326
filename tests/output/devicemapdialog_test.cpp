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
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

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

        dialog.findChild<QPushButton*>(QStringLiteral("installOnDevice"))->click();
        QCOMPARE(test::readBytes(dir / "card" / "Garmin" / "gmapsupp.img"),
                 std::string("device map"));
        QVERIFY(dialog.details()->toPlainText().startsWith(
            QStringLiteral("The device map was copied to ")));
    }
};

} // namespace gw

QTEST_MAIN(gw::DeviceMapDialogTest)
#include "devicemapdialog_test.moc"
