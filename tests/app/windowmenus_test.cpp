// The window from the keyboard and on small screens: menu mnemonics and shortcuts, the rows of
// the recent files in the File menu (no empty rows, long paths shortened with the whole path as
// tip), and the window's size for the screen's available area.

#include "app/mainwindow.h"
#include "app/screenfit.h"
#include "app/testwindow.h"
#include "app/windowmenus.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

using gw::MainWindow;
using gw::QtHost;

class WindowMenusTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<MainWindow> w_;
    std::vector<std::string> messages_;

    void showActive() {
        w_->show();
        QApplication::setActiveWindow(w_.get());
        QVERIFY(QTest::qWaitForWindowActive(w_.get()));
    }

    // The File menu's visible rows, separators as "-".
    QStringList visibleFileRows() const {
        QStringList rows;
        for (QAction* a : w_->menus().fileMenu()->actions())
            if (a->isVisible())
                rows << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return rows;
    }

private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        messages_.clear();
        w_ = gw::test::startedWindow(dir_->path(), messages_);
    }
    void cleanup() {
        w_.reset();
        dir_.reset();
    }

    void mnemonicsAndShortcuts() {
        gw::WindowMenus& m = w_->menus();
        const struct {
            QAction* action;
            const char* text;
            QKeySequence shortcut;
        } cases[] = {
            {m.fileMenu()->menuAction(), "&File", {}},
            {m.fileEntry(2), "&Open", QKeySequence(Qt::CTRL | Qt::Key_O)},
            {m.fileEntry(4), "&Save", {}},
            {m.fileEntry(6), "&About", {}},
            {m.fileEntry(8), "Check for &Updates", {}},
            {m.fileEntry(10), "E&xit", QKeySequence(Qt::CTRL | Qt::Key_Q)},
            {m.preferencesMenu()->menuAction(), "&Preferences", {}},
            {m.settingsEntry(), "&Settings", {}},
            {m.fillFromDatumEntry(), "Fill Every Tile from &Datum...", {}},
            {m.helpMenu()->menuAction(), "&Help", {}},
            {m.helpEntry(0), "&Manual", QKeySequence(Qt::Key_F1)},
            {m.helpEntry(2), "&Online", {}},
        };
        for (const auto& c : cases) {
            QCOMPARE(c.action->text(), QString::fromLatin1(c.text));
            QCOMPARE(c.action->shortcut(), c.shortcut);
        }
        // The accessible names stay the plain captions.
        QCOMPARE(m.fileMenu()->accessibleName(), QStringLiteral("File"));
    }

    void shortcutsTrigger() {
        int asked = 0;
        w_->openDialogHook = [&] {
            ++asked;
            return QString(); // cancelled
        };
        showActive();
        QTest::keyClick(w_.get(), Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(asked, 1);

        QTest::keyClick(w_.get(), Qt::Key_F1); // no manual in this program folder: told so
        QCOMPARE(messages_.size(), std::size_t(1));
        QVERIFY(QString::fromStdString(messages_[0]).endsWith("the manual is not there."));

        // Alt+F opens the File menu, its mnemonic O runs Open.
        QTest::keyClick(w_.get(), Qt::Key_F, Qt::AltModifier);
        QTRY_VERIFY(w_->menus().fileMenu()->isVisible());
        QTest::keyClick(w_->menus().fileMenu(), Qt::Key_O);
        QTRY_COMPARE(asked, 2);

        QSignalSpy closed(w_.get(), &MainWindow::closed);
        QTest::keyClick(w_.get(), Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(closed.count(), 1);
    }

    void recentRowsOfTheFileMenu() {
        const QStringList fixed = {"&Open", "Open &Folder...",
                                   "-",     "&Save",
                                   "-",     "&About",
                                   "-",     "Check for &Updates",
                                   "-",     "Build &Great Britain...",
                                   "-",     "E&xit"};
        const struct {
            std::array<std::string, 4> recent;
            QStringList shown; // after the fixed rows
        } cases[] = {
            {{"", "", "", ""}, {}},
            {{" ", "", " ", ""}, {}}, // the blank kept for a missing file is no row either
            {{"/maps/a.mp", "", "", ""}, {"-", "/maps/a.mp"}},
            {{"/maps/a.mp", " ", "/maps/b&c.mp", ""}, {"-", "/maps/a.mp", "/maps/b&&c.mp"}},
            {{"/a.mp", "/b.mp", "/c.mp", "/d.mp"}, {"-", "/a.mp", "/b.mp", "/c.mp", "/d.mp"}},
        };
        QCOMPARE(visibleFileRows(), fixed); // at start-up, without a settings file
        for (const auto& c : cases) {
            w_->state.recent = c.recent;
            w_->refreshRecentMenu();
            QCOMPARE(visibleFileRows(), fixed + c.shown);
            QCOMPARE(w_->menus().fileMenu()->actions().size(), 17); // every mf entry stays
        }
        // No empty rows in the menu as drawn: its height is that of the fixed rows alone.
        w_->state.recent = {"/maps/a.mp", "", "", ""};
        w_->refreshRecentMenu();
        const int withOne = w_->menus().fileMenu()->sizeHint().height();
        w_->state.recent = {"", "", "", ""};
        w_->refreshRecentMenu();
        QMenu bare;
        for (const QString& caption : fixed)
            caption == QLatin1String("-") ? bare.addSeparator() : bare.addAction(caption);
        bare.setFont(w_->menus().fileMenu()->font());
        QCOMPARE(w_->menus().fileMenu()->sizeHint().height(), bare.sizeHint().height());
        QVERIFY(withOne > bare.sizeHint().height());
    }

    void longRecentPathsAreShortenedInTheMiddle() {
        const QString folder = QStringLiteral("/data/") + QString(30, 'x') + "/" +
                               QString(40, 'y') + QStringLiteral("/R&D/") + QString(50, 'z');
        const QString longPath = folder + QStringLiteral("/gb_coast.mp");
        w_->state.recent = {longPath.toStdString(), "/maps/short.mp", "", ""};
        w_->refreshRecentMenu();
        QAction* entry = w_->menus().fileEntry(12);
        const QString caption = entry->text();
        QVERIFY(caption.contains(QChar(0x2026))); // the ellipsis
        QVERIFY(caption.startsWith(QStringLiteral("/data/xxx")));
        QVERIFY(caption.endsWith(QStringLiteral("/gb_coast.mp")));
        const QFontMetrics metrics(w_->menus().fileMenu()->font());
        QString shown = caption;
        shown.replace(QStringLiteral("&&"), QStringLiteral("&"));
        QVERIFY(metrics.horizontalAdvance(shown) <= gw::WindowMenus::recentCaptionWidth(metrics));
        QCOMPARE(entry->toolTip(), longPath);
        QVERIFY(w_->menus().fileMenu()->toolTipsVisible());
        // The menu stays far narrower than the path would make it.
        QVERIFY(w_->menus().fileMenu()->sizeHint().width() < metrics.horizontalAdvance(longPath));

        // A path that fits is shown whole, with no tip of its own.
        QCOMPARE(w_->menus().fileEntry(13)->text(), QStringLiteral("/maps/short.mp"));
        QCOMPARE(w_->menus().fileEntry(13)->toolTip(), QStringLiteral("/maps/short.mp"));
    }

    void windowSizeForTheScreen() {
        const QSize natural(916, 530);
        const QMargins noFrame;
        const QMargins frame(4, 28, 4, 4);
        const struct {
            const char* name;
            QMargins frame;
            QRect available;
            QSize expected;
        } cases[] = {
            {"room to spare", frame, {0, 0, 1280, 1024}, natural},
            {"exactly room", noFrame, {0, 0, 916, 530}, natural},
            {"1280x800 at 150 %", frame, {0, 0, 853, 509}, {845, 477}},
            {"only too low", frame, {0, 0, 1280, 500}, {916 + 16, 468}},
            {"only too narrow", noFrame, {10, 20, 900, 800}, {900, 530 + 16}},
            {"narrow and low", noFrame, {0, 0, 900, 520}, {900, 520}},
            {"narrow, the bar's height cut", noFrame, {0, 0, 900, 540}, {900, 540}},
            {"a tiny screen", frame, {0, 0, 100, 80}, gw::kSmallestWindow},
        };
        for (const auto& c : cases)
            QVERIFY2(gw::fittedWindowSize(natural, 16, c.frame, c.available) == c.expected, c.name);
    }

    void windowFitsOrScrolls() {
        auto* fit = w_->findChild<gw::ScreenFit*>();
        QVERIFY(fit);
        auto* scroll = w_->findChild<QScrollArea*>(QStringLiteral("clientScroll"));
        QVERIFY(scroll);
        auto* client = w_->findChild<QWidget*>(QStringLiteral("client"));
        QVERIFY(client);
        const QSize natural = fit->naturalSize();
        QCOMPARE(natural.width(), 916); // the client area's width: nothing beside it

        // A screen with room: the natural size, and the client area fills the window unscrolled.
        fit->available = [] { return QRect(0, 0, 1280, 800); };
        showActive();
        fit->fit();
        QCOMPARE(w_->size(), natural);
        QCOMPARE(w_->minimumSize(), w_->maximumSize()); // a fixed border
        QCOMPARE(scroll->viewport()->size(), QSize(916, 490));
        QCOMPARE(client->size(), QSize(916, 490));
        QCOMPARE(client->mapTo(w_.get(), QPoint(0, 0)), QPoint(0, w_->menuBar()->height()));
        QVERIFY(!scroll->horizontalScrollBar()->isVisible());
        QVERIFY(!scroll->verticalScrollBar()->isVisible());

        // A smaller screen: the window fits it and the same client area scrolls.
        const QRect small(0, 0, 700, 400);
        fit->available = [small] { return small; };
        fit->fit();
        QVERIFY(w_->frameGeometry().width() <= small.width());
        QVERIFY(w_->frameGeometry().height() <= small.height());
        QCOMPARE(client->size(), QSize(916, 490));
        QTRY_VERIFY(scroll->horizontalScrollBar()->isVisible());
        QTRY_VERIFY(scroll->verticalScrollBar()->isVisible());
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
        QVERIFY(scroll->horizontalScrollBar()->maximum() > 0);
    }
};

QTEST_MAIN(WindowMenusTest)
#include "windowmenus_test.moc"
