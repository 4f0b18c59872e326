// The Settings dialog: the jar chooser, the drive and folder lists and the display-only boxes.

#include "app/settingsdialog.h"
#include "common/appstate.h"
#include "common/fakehost.h"
#include "common/tempdir.h"
#include "grid/settingsfile.h"
#include "widgets/folderlist.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <filesystem>

namespace fs = std::filesystem;
using gw::test::TempDir;

namespace {

// Converts a filesystem path through its narrow string, so paths can be fed to the file hook or
// compared with what the dialog's boxes and lists show.
QString q(const fs::path& p) {
    return QString::fromStdString(p.string());
}

// Line n (from 1) of a CR LF text.
std::string lineOf(const std::string& text, int n) {
    // Each pass finds the next CR LF after `start` and steps 2 past it. For "a\r\nb\r\nc" and n =
    // 2: the first pair is at 1, so start becomes 3. The substring then runs from 3 up to the pair
    // at 4, giving "b". On the last line, with no pair after it, find gives npos and substr takes
    // the rest.
    std::size_t start = 0;
    for (int i = 1; i < n; ++i)
        start = text.find("\r\n", start) + 2;
    return text.substr(start, text.find("\r\n", start) - start);
}

} // namespace

// Each slot builds its own AppState and a dialog over it. The dialog writes its changes into that
// state, so the tests read the effects from the state's fields and from the widgets found by
// object name.
class SettingsDialogTest : public QObject {
    Q_OBJECT
private slots:
    // Every lookup is by object name; renaming a widget in the form breaks these checks.
    void formAndRows() {
        gw::AppState state;
        gw::SettingsDialog dialog(state);
        dialog.show();
        QCOMPARE(dialog.objectName(), QStringLiteral("settings"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Settings"));
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("Label1_0"))->text(),
                 QStringLiteral("Main mp/shp Directory"));
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("Label1_3"))->text(),
                 QStringLiteral("Mkgmap.jar"));
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("Label1_2"))->text(),
                 QStringLiteral("Double Click"));
        QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("Command2_1"))->text(),
                 QStringLiteral("<<"));
        QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("Command1"))->text(),
                 QStringLiteral("OK"));
        QVERIFY(dialog.findChild<QLineEdit*>(QStringLiteral("Text1_3")));
        // The IMG and Sendmap rows exist and are never shown.
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("Label1_4"))->text(),
                 QStringLiteral("IMG Directory"));
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("Label1_5"))->text(),
                 QStringLiteral("Sendmap20.exe"));
        // The casts put differently typed widgets into one list of QWidget pointers. isVisible is
        // false for each of them even though the dialog itself is shown.
        for (QWidget* w :
             {static_cast<QWidget*>(dialog.findChild<QLabel*>(QStringLiteral("Label1_4"))),
              static_cast<QWidget*>(dialog.findChild<QLineEdit*>(QStringLiteral("Text1_2"))),
              static_cast<QWidget*>(dialog.findChild<QLabel*>(QStringLiteral("Label1_5"))),
              static_cast<QWidget*>(dialog.findChild<QLineEdit*>(QStringLiteral("Text1_1"))),
              static_cast<QWidget*>(dialog.findChild<QPushButton*>(QStringLiteral("Command2_0")))})
            QVERIFY(!w->isVisible());
    }

    // On a screen too low for it (a large scale factor) the dialog is as tall as the screen
    // allows, its rows scroll and OK stays in sight; with room it keeps its natural size.
    void fitsALowScreenWithOkInSight() {
        gw::AppState state;
        // Both tests replace availableArea with a lambda, so the fit is measured against a made-up
        // area rather than the offscreen screen.
        gw::SettingsDialog roomy(state);
        roomy.availableArea = [] { return QRect(0, 0, 1280, 1024); };
        roomy.fitScreen();
        const QSize natural = roomy.size();
        // A natural height above 300 is what makes each screen below too low for the dialog.
        QVERIFY(natural.height() > 300);

        // A low wide screen, a lower one, and one both narrow and low; in each the dialog must
        // shrink to fit and its rows must scroll.
        const struct { int width, height; } screens[] = {{1280, 300}, {1280, 220}, {300, 300}};
        for (const auto& screen : screens) {
            gw::SettingsDialog dialog(state);
            // The lambda holds a reference to the loop's element, which lives as long as this
            // iteration's dialog.
            dialog.availableArea = [&] { return QRect(0, 0, screen.width, screen.height); };
            // Only show() is called here, not fitScreen(), so showing the dialog must apply the
            // fit by itself.
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            const QString where = QStringLiteral("%1x%2").arg(screen.width).arg(screen.height);
            QVERIFY2(dialog.height() <= screen.height, qPrintable(where));
            QVERIFY2(dialog.width() <= screen.width, qPrintable(where));
            auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("Command1"));
            QVERIFY(ok && ok->isVisible());
            QVERIFY2(dialog.rect().contains(ok->geometry()), qPrintable(where));
            auto* rows = dialog.findChild<QScrollArea*>(QStringLiteral("settingsRows"));
            QVERIFY(rows);
            // A maximum above 0 means the rows are taller than their viewport, so they scroll
            // rather than being squeezed.
            QVERIFY2(rows->verticalScrollBar()->maximum() > 0, qPrintable(where));
            // The jar row, at the foot of the rows, scrolls into sight.
            auto* jar = dialog.findChild<QLineEdit*>(QStringLiteral("Text1_3"));
            rows->ensureWidgetVisible(jar);
            const QRect shown = QRect(jar->mapTo(rows->viewport(), QPoint(0, 0)), jar->size());
            // Intersects rather than contains: part of the jar box in the viewport is enough to
            // count as in sight.
            QVERIFY2(rows->viewport()->rect().intersects(shown), qPrintable(where));
        }
    }

    void cancelledJarChoiceLeavesStarJarAndTheBox() {
        TempDir dir("gw-settings");
        gw::AppState state; // mkgmapJar empty
        gw::SettingsDialog dialog(state);
        // Counts the calls to the chooser, so the test can tell that pressing runs it and
        // releasing does not run it again.
        int asked = 0;
        dialog.fileDialogHook = [&](const QString&) {
            ++asked;
            return QString(); // cancelled
        };
        dialog.show();
        // The chooser runs on pressing the button, before any release.
        QTest::mousePress(dialog.findChild<QPushButton*>(QStringLiteral("Command2_1")),
                          Qt::LeftButton);
        QCOMPARE(asked, 1);
        // Cancelling with no jar set stores the pattern "*.jar" in the state, while the box stays
        // empty.
        QCOMPARE(state.mkgmapJar, std::string("*.jar"));
        QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("Text1_3"))->text(), QString());
        QTest::mouseRelease(dialog.findChild<QPushButton*>(QStringLiteral("Command2_1")),
                            Qt::LeftButton);
        QCOMPARE(asked, 1);
        // After the release the button must not stay drawn as pressed, even though the chooser ran
        // during the press.
        QVERIFY(!dialog.findChild<QPushButton*>(QStringLiteral("Command2_1"))->isDown());

        // Closing through the frame keeps the change; the settings file then holds "*.jar".
        dialog.close();
        gw::test::FakeHost host;
        gw::SettingsData data;
        // Only the two fields the dialog touches are copied into SettingsData; the rest keep their
        // defaults.
        data.mkgmapJar = state.mkgmapJar;
        data.openDialogFolder = state.openDialogFolder;
        const fs::path file = dir / "dadodo.dat";
        QVERIFY(gw::saveSettings(file, data, gw::GridTables{}, host));
        // The jar's line in the saved file must hold the pattern exactly as the state kept it.
        QCOMPARE(lineOf(gw::test::readBytes(file), 11319), std::string("*.jar"));
    }

    // Rules the table pins down. An existing file chosen replaces both the state and the box. An
    // empty answer, or a file that does not exist, leaves both alone. The dialog's own "*.jar"
    // pattern stores the pattern but leaves the box empty. A folder stores "*.jar" while the box
    // keeps its old text.
    void jarChoiceTable() {
        TempDir dir("gw-settings");
        const fs::path jar = dir / "mkgmap.jar";
        // Writes a small file so that the chosen path names an existing file.
        gw::test::writeBytes(jar, "PK");
        struct Case {
            std::string before;
            QString chosen;
            std::string after;
            QString box;
        } cases[] = {
            // The dialog gives back its own pattern when cancelled: no file of that name.
            {"", QStringLiteral("*.jar"), "*.jar", QString()},
            {"", q(jar), jar.string(), q(jar)},
            {"/old/mkgmap.jar", QString(), "/old/mkgmap.jar", QStringLiteral("/old/mkgmap.jar")},
            {"/old/mkgmap.jar", q(dir / "missing.jar"), "/old/mkgmap.jar",
             QStringLiteral("/old/mkgmap.jar")},
            {"java", q(dir.path()), "*.jar", QStringLiteral("java")}, // a folder is no file
        };
        for (const auto& c : cases) {
            gw::AppState state;
            state.mkgmapJar = c.before;
            gw::SettingsDialog dialog(state);
            // The hook captures the case by reference; the case outlives this iteration's dialog.
            dialog.fileDialogHook = [&](const QString&) { return c.chosen; };
            dialog.chooseJar();
            QCOMPARE(state.mkgmapJar, c.after);
            QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("Text1_3"))->text(), c.box);
        }
    }

    void jarDialogStartsAtTheCurrentJar() {
        TempDir dir("gw-settings");
        const fs::path jar = dir / "mkgmap.jar";
        gw::test::writeBytes(jar, "PK");
        gw::AppState state;
        state.mkgmapJar = jar.string();
        gw::SettingsDialog dialog(state);
        QString start;
        dialog.fileDialogHook = [&](const QString& s) {
            start = s;
            return QString();
        };
        dialog.chooseJar();
        // Compared as QDir objects rather than as strings, so differences in form such as a
        // trailing separator do not matter.
        QCOMPARE(QDir(start), QDir(q(dir.path())));
    }

    void folderAndDriveChangesMoveOpenDialogFolderAtOnce() {
        TempDir dir("gw-settings");
        fs::create_directories(dir / "maps" / "south");
        gw::AppState state;
        // The trailing slash checks that the dialog rewrites the stored folder in cleanPath form
        // when it is built, as the next comparisons expect.
        state.openDialogFolder = (dir / "maps").string() + "/"; // rewritten in the list's form
        gw::SettingsDialog dialog(state);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* folders = dialog.findChild<gw::FolderList*>(QStringLiteral("Dir1"));
        auto* drives = dialog.findChild<gw::DriveList*>(QStringLiteral("Drive1"));
        auto* mainBox = dialog.findChild<QLineEdit*>(QStringLiteral("Text1_0"));
        QVERIFY(folders && drives && mainBox);
        const QString maps = QDir::cleanPath(q(dir / "maps"));
        QCOMPARE(folders->path(), maps);
        QCOMPARE(QString::fromStdString(state.openDialogFolder), maps);
        QCOMPARE(mainBox->text(), maps);

        // Double-click a subfolder.
        QListWidgetItem* south = nullptr;
        // The items are matched after trimming, so padding around a folder's name in the list does
        // not hide it.
        for (int i = 0; i < folders->count(); ++i)
            if (folders->item(i)->text().trimmed() == QLatin1String("south"))
                south = folders->item(i);
        QVERIFY(south);
        const QRect r = folders->visualItemRect(south);
        // visualItemRect is in viewport coordinates, so the click goes to the viewport at the
        // item's centre.
        QTest::mouseClick(folders->viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(QString::fromStdString(state.openDialogFolder),
                 maps); // a single click opens nothing
        QTest::mouseDClick(folders->viewport(), Qt::LeftButton, {}, r.center());
        // A double click both moves the state's folder and updates the main box at once, without
        // waiting for OK.
        QCOMPARE(QString::fromStdString(state.openDialogFolder), maps + "/south");
        QCOMPARE(mainBox->text(), maps + "/south");

        // Choose the root drive.
        const int root = drives->findText(QStringLiteral("/"));
        QVERIFY(root >= 0);
        // Emitting activated stands in for the user picking an entry, without opening the combo's
        // popup.
        emit drives->activated(root);
        QCOMPARE(state.openDialogFolder, std::string("/"));
        QCOMPARE(mainBox->text(), QStringLiteral("/"));
    }

    // A folder that does not exist is kept in both the state and the box, while the folder list
    // stays on the current directory.
    void openDialogFolderThatIsNoFolderLeavesTheListAlone() {
        gw::AppState state;
        state.openDialogFolder = "/no/such/folder";
        gw::SettingsDialog dialog(state);
        QCOMPARE(state.openDialogFolder, std::string("/no/such/folder"));
        QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("Text1_0"))->text(),
                 QStringLiteral("/no/such/folder"));
        QCOMPARE(dialog.findChild<gw::FolderList*>(QStringLiteral("Dir1"))->path(),
                 QDir::cleanPath(QDir::currentPath()));
    }

    void typingIntoTheBoxesChangesNoSetting() {
        TempDir dir("gw-settings");
        gw::AppState state;
        state.openDialogFolder = QDir::cleanPath(q(dir.path())).toStdString();
        state.mkgmapJar = "/opt/mkgmap.jar";
        // A copy taken before any typing, so the fields can be compared after OK.
        const auto before = state;
        gw::SettingsDialog dialog(state);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.findChild<QLineEdit*>(QStringLiteral("Text1_0"))->selectAll();
        QTest::keyClicks(dialog.findChild<QLineEdit*>(QStringLiteral("Text1_0")),
                         QStringLiteral("/tmp"));
        dialog.findChild<QLineEdit*>(QStringLiteral("Text1_3"))->selectAll();
        QTest::keyClicks(dialog.findChild<QLineEdit*>(QStringLiteral("Text1_3")),
                         QStringLiteral("/elsewhere/other.jar"));
        QTest::keyClick(dialog.findChild<QLineEdit*>(QStringLiteral("Text1_3")), Qt::Key_Return);
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("Command1")),
                          Qt::LeftButton);
        // Return in the jar box and the OK click end with the dialog hidden. The typed text never
        // reaches the state.
        QVERIFY(!dialog.isVisible());
        QCOMPARE(state.openDialogFolder, before.openDialogFolder);
        QCOMPARE(state.mkgmapJar, before.mkgmapJar);
    }

    void settingsAreSavedWhenTheDialogCloses() {
        gw::AppState state;
        int saved = 0;
        // A zero-delay timer fires inside the modal loop of showSettings. At that point the save
        // callback must not have run yet.
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(d);
            QCOMPARE(saved, 0);
            d->close();
        });
        gw::showSettings(state, nullptr, [&] { ++saved; });
        // Exactly one save, made after the dialog was closed through close().
        QCOMPARE(saved, 1);
    }
};

QTEST_MAIN(SettingsDialogTest)
#include "settingsdialog_test.moc"
