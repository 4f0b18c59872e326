// The window for a new user and from the keyboard alone: the IMG list's commands from the
// context-menu key, Shift+F10 and the IMG menu; mnemonics on the buttons; the tips of the
// source buttons and the first-step hint; the Open dialog starting on the filter used last,
// also after a restart.

#include "app/filemenu.h"
#include "app/jobwait.h"
#include "app/mainwindow.h"
#include "app/screenfit.h"
#include "app/sourcearea.h"
#include "app/statusline.h"
#include "app/testwindow.h"
#include "app/windowguides.h"
#include "app/windowmenus.h"
#include "common/tempdir.h"
#include "grid/tilepicker.h"
#include "output/outputpanel.h"
#include "platform/fakeshell.h"
#include "shape/fixtures.h"
#include "widgets/folderlist.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using gw::MainWindow;
using gw::QtHost;

namespace {

// Runs `act` on the next modal dialog when it shows (a dialog's exec() blocks the test).
void onNextModal(std::function<void(QWidget*)> act) {
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            act(modal);
        }
    });
    timer->start();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class WindowGuidesTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<MainWindow> w_;
    std::vector<std::string> messages_;
    gw::test::FakeShell* shell_ = nullptr;

    void makeWindow() {
        w_ = gw::test::startedWindow(dir_->path(), messages_);
        gw::addWindowGuides(*w_);
        auto shell = std::make_unique<gw::test::FakeShell>();
        shell_ = shell.get();
        w_->outputPanel().setShell(std::move(shell));
        w_->show();
        QApplication::setActiveWindow(w_.get());
        QVERIFY(QTest::qWaitForWindowActive(w_.get()));
    }

    gw::ImgFileList* imgList() const { return w_->outputPanel().imgList(); }

    // The IMG list with the keyboard focus, at row `row`.
    void focusImgRow(int row) {
        imgList()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(imgList()->hasFocus());
        imgList()->setCurrentRow(row);
    }

    // Down `steps` times in an open menu, then Return.
    static void choose(QMenu* menu, int steps) {
        for (int i = 0; i < steps; ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    }

private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        messages_.clear();
        // Two maps in the program folder, the IMG folder at start.
        writeFile(dir_->filePath(QStringLiteral("11110000.img")), "IMG");
        writeFile(dir_->filePath(QStringLiteral("11110001.img")), "IMG");
        makeWindow();
    }
    void cleanup() {
        w_.reset();
        dir_.reset();
    }

    void contextMenuKeyAndShiftF10OpenTheMenuAtTheCurrentEntry() {
        QCOMPARE(imgList()->count(), 2);
        QMenu* menu = w_->outputPanel().imgListMenu();
        const struct {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
        } keys[] = {{Qt::Key_Menu, Qt::NoModifier}, {Qt::Key_F10, Qt::ShiftModifier}};
        for (const auto& k : keys) {
            focusImgRow(1);
            imgList()->clearSelection(); // current but not selected, as after Tab
            QTest::keyClick(imgList(), k.key, k.modifiers);
            QTRY_VERIFY(menu->isVisible());
            // At the current entry (moved left as far as the screen needs), which is now the
            // selected one.
            const QRect item = imgList()->visualItemRect(imgList()->item(1));
            const QPoint at = imgList()->viewport()->mapToGlobal(item.bottomLeft());
            QCOMPARE(menu->y(), at.y());
            QVERIFY2(
                menu->x() <= at.x() && menu->geometry().right() >= at.x(),
                qPrintable(QStringLiteral("menu at %1, entry at %2").arg(menu->x()).arg(at.x())));
            QCOMPARE(imgList()->selectedItems().size(), 1);
            QCOMPARE(imgList()->selectedItems().front()->text(), QStringLiteral("11110001.img"));
            QTest::keyClick(menu, Qt::Key_Escape);
            QTRY_VERIFY(!menu->isVisible());
        }
    }

    void eachImgCommandFromTheKeyboard() {
        QMenu* menu = w_->outputPanel().imgListMenu();
        // Display: the context-menu key, the first entry.
        focusImgRow(0);
        QTest::keyClick(imgList(), Qt::Key_Menu);
        QTRY_VERIFY(menu->isVisible());
        choose(menu, 1);
        QTRY_COMPARE(shell_->opened.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(shell_->opened[0]),
                 dir_->filePath(QStringLiteral("11110000.img")));

        // Delete: Shift+F10, the second entry; the question is answered yes.
        focusImgRow(0);
        QTest::keyClick(imgList(), Qt::Key_F10, Qt::ShiftModifier);
        QTRY_VERIFY(menu->isVisible());
        choose(menu, 2);
        QTRY_VERIFY(!QFile::exists(dir_->filePath(QStringLiteral("11110000.img"))));
        QCOMPARE(messages_.back(), std::string("Are you sure you want to delete 11110000.img"));
        QCOMPARE(imgList()->count(), 1);

        // Build for Device: Alt+I opens the IMG menu, its third entry opens the device dialog.
        QString shown;
        onNextModal([&shown](QWidget* dialog) {
            shown = QString::fromLatin1(dialog->metaObject()->className());
            qobject_cast<QDialog*>(dialog)->reject();
        });
        QTest::keyClick(w_.get(), Qt::Key_I, Qt::AltModifier);
        QMenu* img = w_->menus().imgMenu();
        QVERIFY(img);
        QTRY_VERIFY(img->isVisible());
        // The menu opens on its first entry; Build for Device is two entries further down.
        choose(img, 2);
        QTRY_COMPARE(shown, QStringLiteral("gw::DeviceMapDialog"));

        // Display and Delete from the IMG menu too (Display of the one map left).
        imgList()->setCurrentRow(0);
        QApplication::setActiveWindow(w_.get()); // back from the dialog
        QVERIFY(QTest::qWaitForWindowActive(w_.get()));
        QTest::keyClick(w_.get(), Qt::Key_I, Qt::AltModifier);
        QTRY_VERIFY(img->isVisible());
        choose(img, 0);
        QTRY_COMPARE(shell_->opened.size(), std::size_t(2));
        QCOMPARE(QString::fromStdString(shell_->opened[1]),
                 dir_->filePath(QStringLiteral("11110001.img")));
    }

    void theImgMenuHoldsThePopUpEntries() {
        const QList<QAction*> entries = w_->menus().imgMenu()->actions();
        QCOMPARE(entries, w_->outputPanel().imgListMenu()->actions());
        QCOMPARE(w_->menus().imgMenu()->title(), QStringLiteral("&IMG"));
        // Before Help, after Preferences.
        const QList<QAction*> bar = w_->menus().actions();
        QCOMPARE(bar.indexOf(w_->menus().imgMenu()->menuAction()),
                 bar.indexOf(w_->menus().helpMenu()->menuAction()) - 1);
    }

    void buttonsHaveMnemonicsOfTheirOwn() {
        const struct {
            QPushButton* button;
            const char* text;
            const char* accessible;
        } cases[] = {
            {w_->outputPanel().applyButton(), "&Apply Correction", "Apply Correction"},
            {w_->outputPanel().createImgButton(), "&Create IMG", "Create IMG"},
            {w_->tilePicker().copyButton(), "C&opy", "Copy"},
            {w_->tilePicker().pasteButton(), "Pas&te", "Paste"},
            {w_->tilePicker().saveButton(), "&Save", "Save"},
            {w_->tilePicker().checkButton(), "Chec&k Correction", "Check Correction"},
            {w_->findChild<QPushButton*>(QStringLiteral("cmdDatum")), "&Datum", "Datum"},
        };
        QSet<QChar> used = {QLatin1Char('f'), QLatin1Char('p'), QLatin1Char('i'),
                            QLatin1Char('h')}; // the menu bar's
        for (const auto& c : cases) {
            QVERIFY(c.button);
            QCOMPARE(c.button->text(), QString::fromLatin1(c.text));
            QCOMPARE(c.button->accessibleName(), QString::fromLatin1(c.accessible));
            const QString t = c.button->text();
            const QChar key = t.at(t.indexOf(QLatin1Char('&')) + 1).toLower();
            QVERIFY2(!used.contains(key), c.text);
            used.insert(key);
        }
        // Alt+C is Create IMG: without an applied correction it says so.
        QTest::keyClick(w_.get(), Qt::Key_C, Qt::AltModifier);
        QTRY_VERIFY(!messages_.empty());
        QCOMPARE(messages_.back(), std::string("Please click 'Apply Correction'."));
    }

    void tipsAndTheFirstStep() {
        QVERIFY(!w_->source().openButton()->toolTip().isEmpty());
        QVERIFY(w_->source().openButton()->toolTip().contains(QStringLiteral("shapefile")));
        QVERIFY(!w_->source().stopButton()->toolTip().isEmpty());
        QCOMPARE(w_->status().panel(0)->text(),
                 QStringLiteral("Open a shapefile or a Polish map with >> (or File > Open)"));
        // The hint does not widen the window.
        MainWindow plain;
        plain.start(dir_->path());
        plain.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plain));
        QCOMPARE(w_->width(), plain.width());
    }

    // Tab leads through every control and back to the first, also with a table of records
    // (whose cells Tab once walked through without end).
    void tabLeadsRoundTheWindow() {
        const QString data = dir_->filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(data));
        gw::test::ShpFile shp;
        shp.box = {-1.2, 51.2, -0.9, 51.3};
        for (double x : {-1.2, -1.1, -1.0})
            shp.addPoly({gw::test::ring(x, 51.2)});
        const QString source = data + QStringLiteral("/wood.shp");
        gw::test::writeBytes(source.toStdString(), shp.bytes());
        gw::test::writeClassTable((data + QStringLiteral("/wood.dbf")).toStdString(),
                                  {"Woodland", "Water", "Scrubland"});
        w_->openFile(source);
        gw::test::waitForJob(*w_);
        QTableView* table = w_->source().attributeView();
        QCOMPARE(table->model()->rowCount(), 3);

        QWidget* first = w_->source().openButton();
        first->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), first);
        QSet<QWidget*> visited;
        int presses = 0;
        do {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited.insert(QApplication::focusWidget());
        } while (QApplication::focusWidget() != first && ++presses < 100);
        QVERIFY2(QApplication::focusWidget() == first,
                 qPrintable(QStringLiteral("Tab stays in %1")
                                .arg(QApplication::focusWidget()
                                         ? QApplication::focusWidget()->objectName()
                                         : QStringLiteral("nothing"))));
        for (QWidget* control :
             {static_cast<QWidget*>(table), static_cast<QWidget*>(w_->tilePicker().regionList()),
              static_cast<QWidget*>(imgList()),
              static_cast<QWidget*>(w_->outputPanel().createImgButton()),
              static_cast<QWidget*>(w_->outputPanel().applyButton())})
            QVERIFY2(visited.contains(control), qPrintable(control->objectName()));
    }

    // The Open dialog on a screen too low for its natural size (a large scale factor): no taller
    // than the screen, its Open and Cancel buttons inside it; with room, its natural size.
    void openDialogFitsALowScreen() {
        const struct {
            QRect screen;
        } cases[] = {{QRect(0, 0, 640, 400)}, {QRect(0, 0, 1280, 260)}, {QRect(0, 0, 3000, 2000)}};
        for (const auto& c : cases) {
            QFileDialog dialog(w_.get(), QStringLiteral("Open"), dir_->path(),
                               QString::fromLatin1(gw::kOpenDialogFilters));
            dialog.setOption(QFileDialog::DontUseNativeDialog);
            dialog.setFileMode(QFileDialog::ExistingFiles);
            const QSize natural = dialog.sizeHint();
            gw::fitResizableDialog(dialog, c.screen);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            const QString where =
                QStringLiteral("%1x%2").arg(c.screen.width()).arg(c.screen.height());
            QVERIFY2(dialog.height() <= c.screen.height(), qPrintable(where));
            QVERIFY2(dialog.width() <= c.screen.width(), qPrintable(where));
            if (c.screen.height() >= natural.height() && c.screen.width() >= natural.width())
                QCOMPARE(dialog.size(), natural.expandedTo(dialog.minimumSizeHint()));
            const auto buttons = dialog.findChildren<QPushButton*>();
            int shown = 0;
            for (const QPushButton* b : buttons) {
                if (!b->isVisible())
                    continue;
                ++shown;
                const QRect at(b->mapTo(&dialog, QPoint(0, 0)), b->size());
                QVERIFY2(dialog.rect().contains(at),
                         qPrintable(where + QLatin1Char(' ') + b->text()));
            }
            QVERIFY(shown >= 2); // Open and Cancel
            dialog.reject();
        }
    }

    void aLongStatusLineNeverWidensTheWindow() {
        auto* fit = w_->findChild<gw::ScreenFit*>(QStringLiteral("screenFit"));
        QVERIFY(fit);
        // A screen with room for any width: the window takes its natural size.
        fit->available = [] { return QRect(0, 0, 4000, 3000); };
        fit->fit();
        const QSize before = w_->size();
        QCOMPARE(before, fit->naturalSize());
        const QString longPath = QStringLiteral("/home/user/maps/") +
                                 QString(40, QLatin1Char('d')) +
                                 QStringLiteral("/OS OpenMap Local/data/SU/") +
                                 QString(60, QLatin1Char('n')) + QStringLiteral(".shp");
        const QStringList lines = {
            QString::fromStdString(gw::convertedStatus(
                longPath.toStdString(), (longPath + QStringLiteral(".mp")).toStdString(),
                "Lat +0.00052 and Lon \u22120.00146 added to every coordinate", "OSGB36")),
            QString(600, QLatin1Char('W')), // no blank to break at
        };
        for (const QString& line : lines) {
            w_->status().setStatus(line);
            fit->fit(); // what showing or activating the window does
            QApplication::processEvents();
            QCOMPARE(w_->size(), before);
            QCOMPARE(w_->status().width(), before.width());
            // The panel stays inside the bar and keeps the whole line, as text and tip.
            QLabel* panel = w_->status().panel(0);
            QVERIFY(panel->geometry().right() < w_->status().width());
            QCOMPARE(panel->text(), line);
            QCOMPARE(panel->toolTip(), line);
            QVERIFY(w_->status().panel(3)->isVisible());
        }
        // A short line shows in full again.
        w_->status().setStatus(QStringLiteral("Opened /m/x.mp"));
        fit->fit();
        QCOMPARE(w_->size(), before);
    }

    void openStartsOnTheFilterUsedLast() {
        const QString shp = dir_->filePath(QStringLiteral("roads.shp"));
        writeFile(shp, "not read here");
        const QString polish = QStringLiteral("Polish Format (*.mp) (*mp)");
        const QString shape = QStringLiteral(" ESRA shape (*.shp) (*.shp)");

        // Runs the Open dialog: notes the filter it starts on, then picks `pick` with `filter`
        // (or cancels).
        const auto openOnce = [this](const QString& filter, const QString& pick) {
            QString started;
            onNextModal([&started, filter, pick](QWidget* modal) {
                auto* dialog = qobject_cast<QFileDialog*>(modal);
                if (!dialog) {
                    qobject_cast<QDialog*>(modal)->reject();
                    return;
                }
                started = dialog->selectedNameFilter(); // as shown, without the patterns
                if (pick.isEmpty()) {
                    dialog->reject();
                    return;
                }
                dialog->selectNameFilter(filter);
                // The name typed into the dialog's name box.
                dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(pick);
                QMetaObject::invokeMethod(dialog, "accept"); // protected in QFileDialog
            });
            const QStringList names = w_->openFilesDialogHook();
            return std::make_pair(started, names);
        };

        auto [first, names] = openOnce(shape, shp);
        const QString polishShown = QStringLiteral("Polish Format (*.mp)");
        const QString shapeShown = QStringLiteral("ESRA shape (*.shp)");
        QCOMPARE(first, polishShown); // at first start: the first filter
        QCOMPARE(names, QStringList{shp});
        QCOMPARE(openOnce(polish, QString()).first, shapeShown);
        QCOMPARE(openOnce(polish, QString()).first, shapeShown); // a cancel keeps nothing

        // Kept in system/gridwell.ini; the window's settings file is not written.
        const QString ini = dir_->filePath(QStringLiteral("system/gridwell.ini"));
        QCOMPARE(QSettings(ini, QSettings::IniFormat).value(QStringLiteral("open/filter")),
                 QVariant(shape.trimmed()));
        QVERIFY(!QFile::exists(dir_->filePath(QStringLiteral("system/dadodo.dat"))));

        // After a restart too.
        w_.reset();
        makeWindow();
        QCOMPARE(openOnce(polish, QString()).first, shapeShown);
    }

    void aRememberedFilterIsOneOfTheList() {
        const QString ini = dir_->filePath(QStringLiteral("system/gridwell.ini"));
        writeFile(ini, "site=https://example.org/maps/\n[open]\nfilter=Everything (*)\n");
        gw::OpenFilterMemory memory(ini.toStdString());
        QCOMPARE(memory.startFilter(), QStringLiteral("Polish Format (*.mp) (*mp)"));
        memory.remember(QStringLiteral("rm -rf (*)")); // not the dialog's: not kept
        QCOMPARE(QSettings(ini, QSettings::IniFormat).value(QStringLiteral("open/filter")),
                 QVariant(QStringLiteral("Everything (*)")));
        memory.remember(QStringLiteral("All files (*)"));
        QCOMPARE(memory.startFilter(), QStringLiteral(" All files (*)"));
        // The site stays readable by its own reader (a line "site=...").
        QFile f(ini);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains("\nsite=https://example.org/maps/\n"));
    }
};

QTEST_MAIN(WindowGuidesTest)
#include "windowguides_test.moc"
