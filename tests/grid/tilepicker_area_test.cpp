// The tile picker alone, without the main window: built over the shared state, the grid tables
// and a fake of the window's services; region and tile clicks, Save through the services, the
// unsaved-values question, the values the correction pass takes and the command guard; the
// keyboard: Tab to the tiles, arrow keys and Enter, typing a region code.

#include "common/appstate.h"
#include "common/fakehost.h"
#include "grid/gridtables.h"
#include "grid/tilecursor.h"
#include "grid/tilepicker.h"
#include "platform/fakeshell.h"
#include "widgets/tilelabel.h"
#include "widgets/windowservices.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <functional>

#include <map>
#include <memory>

namespace {

// The window's side, recorded: how often the settings file was written, what was asked.
struct FakeServices : gw::WindowServices {
    gw::test::FakeHost fakeHost;
    bool running = false;
    bool abandon = false; // askAboutUnsavedValues's answer
    int saveds = 0;
    int unsavedQuestions = 0;
    gw::Host& host() override { return fakeHost; }
    gw::CommandGuard beginCommand() override { return gw::CommandGuard(&running); }
    bool askAboutUnsavedValues() override {
        ++unsavedQuestions;
        return abandon;
    }
    bool saveSettings() override {
        ++saveds;
        return true;
    }
    // No worker here: the job runs in place.
    void runJob(std::function<void(gw::Host&, gw::Shell&)> work,
                std::function<void()> done) override {
        gw::test::FakeShell shell;
        work(fakeHost, shell);
        if (done)
            done();
    }
};

} // namespace

class TilePickerAreaTest : public QObject {
    Q_OBJECT

private:
    gw::AppState state_;
    gw::GridTables grid_;
    FakeServices services_;
    std::unique_ptr<QWidget> client_;
    gw::TilePicker* picker_ = nullptr;

    void clickRegion(const char* code) {
        QTreeWidget* regionList = picker_->regionList();
        QTreeWidgetItem* item = regionList->topLevelItem(gw::regionIndex(code) - 1);
        QVERIFY(item);
        regionList->scrollToItem(item);
        QTest::mouseClick(regionList->viewport(), Qt::LeftButton, {},
                          regionList->visualItemRect(item).center());
    }
    void clickTile(std::size_t i) {
        QTest::mousePress(picker_->tileLabel(i), Qt::LeftButton);
        QTest::mouseRelease(picker_->tileLabel(i), Qt::LeftButton);
    }

private slots:
    void init() {
        state_ = gw::AppState{};
        state_.selectedRegion = -1;
        state_.selectedTile = -1;
        grid_ = gw::GridTables{};
        services_.running = false;
        services_.abandon = false;
        services_.saveds = 0;
        services_.unsavedQuestions = 0;
        client_ = std::make_unique<QWidget>();
        client_->resize(916, 490);
        picker_ = new gw::TilePicker(state_, grid_, services_, client_.get());
        picker_->fillRegionList();
        picker_->setUpTiles();
        client_->show();
        QVERIFY(QTest::qWaitForWindowExposed(client_.get()));
    }
    void cleanup() { client_.reset(); }

    void buildsItsControlsAlone() {
        QCOMPARE(picker_->regionList()->topLevelItemCount(), 55);
        for (std::size_t i = 0; i < 100; ++i)
            QVERIFY(picker_->tileLabel(i));
        QCOMPARE(picker_->findChild<QPushButton*>(QStringLiteral("cmdDatum"))->text(),
                 QStringLiteral("&Datum"));
        QCOMPARE(picker_->coordinateBox(0)->accessibleName(), QStringLiteral("Lat"));
        QVERIFY(!picker_->region() && !picker_->tile()); // captions "-"
    }

    void pickSaveAndTheValuesOfThePass() {
        clickRegion("SU");
        QCOMPARE(state_.selectedRegion, gw::regionIndex("SU"));
        QCOMPARE(picker_->regionCaption(), QStringLiteral("SU"));
        clickTile(54);
        QCOMPARE(state_.selectedTile, 54);
        QCOMPARE(picker_->region(), std::optional<int>(gw::regionIndex("SU")));
        QCOMPARE(picker_->tile(), std::optional<int>(54));

        picker_->coordinateBox(0)->clear();
        QTest::keyClicks(picker_->coordinateBox(0), QStringLiteral("0.25"));
        QVERIFY(state_.dirty); // typing marks the tile unsaved
        picker_->coordinateBox(1)->setText(QStringLiteral("abc"));
        QTest::mouseClick(picker_->saveButton(), Qt::LeftButton);
        QCOMPARE(services_.saveds, 1); // Save writes through the window's services
        const auto r = static_cast<std::size_t>(state_.selectedRegion);
        QCOMPARE(grid_.latCorrections[r][54], 0.25f);
        QCOMPARE(grid_.lonCorrections[r][54], 0.0f);
        QCOMPARE(picker_->coordinateBox(1)->text(), QStringLiteral("0")); // a text that reads as 0
        const gw::Correction c = picker_->correction();
        QCOMPARE(c.lat, std::string("0.25"));
        QCOMPARE(c.lon, std::string("0"));
    }

    void unsavedQuestionAndCommandGuard() {
        clickRegion("SU");
        clickTile(10);
        const int asked = services_.unsavedQuestions;
        services_.abandon = true; // the user keeps the unsaved values
        clickTile(11);
        QCOMPARE(services_.unsavedQuestions, asked + 1);
        QCOMPARE(state_.selectedTile, 10);

        services_.abandon = false;
        services_.running = true; // another command runs: the click is refused
        clickTile(12);
        QCOMPARE(state_.selectedTile, 10);
        QTest::mouseClick(picker_->saveButton(), Qt::LeftButton);
        QCOMPARE(services_.saveds, 0);
    }

    void tilesFromTheKeyboard_data() {
        QTest::addColumn<int>("start"); // the tile picked with the mouse first; -1: none
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("picked");
        // Keys: l r u d for the arrows, e for Enter, s for Space.
        QTest::newRow("Enter at the start") << -1 << "e" << 0;
        QTest::newRow("east and north") << -1 << "rrruue" << 32;
        QTest::newRow("the edges hold") << -1 << "ldllde" << 0;
        QTest::newRow("north-east corner") << -1 << "rrrrrrrrrruuuuuuuuuuus" << 99;
        QTest::newRow("on from the tile clicked") << 54 << "ulle" << 35;
        QTest::newRow("south and west") << 99 << "dddlle" << 76;
    }
    void tilesFromTheKeyboard() {
        QFETCH(int, start);
        QFETCH(QString, keys);
        QFETCH(int, picked);
        clickRegion("SU");
        if (start >= 0)
            clickTile(static_cast<std::size_t>(start));
        QApplication::setActiveWindow(client_.get());
        QVERIFY(QTest::qWaitForWindowActive(client_.get()));
        // Tab goes from the region list to the tiles.
        picker_->regionList()->setFocus();
        QTest::keyClick(picker_->regionList(), Qt::Key_Tab);
        gw::TileCursor* cursor = picker_->tileCursor();
        QCOMPARE(QApplication::focusWidget(), cursor);
        const std::map<QChar, Qt::Key> key = {{'l', Qt::Key_Left},   {'r', Qt::Key_Right},
                                              {'u', Qt::Key_Up},     {'d', Qt::Key_Down},
                                              {'e', Qt::Key_Return}, {'s', Qt::Key_Space}};
        for (QChar k : keys)
            QTest::keyClick(cursor, key.at(k));
        QCOMPARE(state_.selectedTile, picked); // as a click on it: picked and shown
        QCOMPARE(picker_->selectionLabel(2)->text(), QString::number(picked));
    }

    void focusMarkOnTheCursorTile() {
        clickRegion("SU");
        clickTile(54);
        gw::TileCursor* cursor = picker_->tileCursor();
        QCOMPARE(cursor->current(), 54);
        // The cursor lies over the tiles and lets the mouse through to them.
        QCOMPARE(cursor->geometry().bottomLeft(), picker_->tileLabel(0)->geometry().bottomLeft());
        QCOMPARE(cursor->geometry().topRight(), picker_->tileLabel(99)->geometry().topRight());
        QVERIFY(cursor->testAttribute(Qt::WA_TransparentForMouseEvents));
        const QRect tile = picker_->tileLabel(54)->geometry();
        const QPoint edge = tile.topLeft() + QPoint(1, tile.height() / 2);
        const auto colourAtEdge = [&] { return picker_->grab().toImage().pixelColor(edge); };
        QVERIFY(colourAtEdge() != QColor(Qt::black)); // no mark without the focus
        QApplication::setActiveWindow(client_.get());
        QVERIFY(QTest::qWaitForWindowActive(client_.get()));
        cursor->setFocus();
        QTRY_COMPARE(colourAtEdge(), QColor(Qt::black));
        QTest::keyClick(cursor, Qt::Key_Up); // the mark moves with the cursor
        QVERIFY(colourAtEdge() != QColor(Qt::black));
        const QRect next = picker_->tileLabel(55)->geometry();
        QCOMPARE(
            picker_->grab().toImage().pixelColor(next.topLeft() + QPoint(1, next.height() / 2)),
            QColor(Qt::black));
    }

    void typingARegionCodeMovesTheEditor() {
        clickRegion("SU");
        clickTile(54);
        QVERIFY(picker_->coordinateBox(0)->text().size() > 0);
        // A search typed into the list: the editor follows each step, without Enter.
        picker_->regionList()->keyboardSearch(QStringLiteral("T"));
        QCOMPARE(picker_->regionCaption(), picker_->regionList()->currentItem()->text(0));
        QVERIFY(picker_->regionCaption().startsWith('T'));
        QCOMPARE(state_.selectedTile, -1);
        QCOMPARE(picker_->selectionLabel(2)->text(), QStringLiteral("-"));
        QVERIFY(picker_->coordinateBox(0)->text().isEmpty());

        // Typed keys reach the same search: "SU" moves the editor to SU at once.
        picker_->regionList()->setFocus();
        QTest::qWait(QApplication::keyboardInputInterval() + 50); // a new search
        QTest::keyClicks(picker_->regionList(), QStringLiteral("SU"));
        QCOMPARE(state_.selectedRegion, gw::regionIndex("SU"));
        QCOMPARE(picker_->regionCaption(), QStringLiteral("SU"));

        // Unsaved values: the question comes first, and the list goes back when they are kept.
        clickTile(10);
        state_.dirty = true;
        services_.abandon = true;
        QTest::qWait(QApplication::keyboardInputInterval() + 50);
        QTest::keyClicks(picker_->regionList(), QStringLiteral("T"));
        QCOMPARE(state_.selectedRegion, gw::regionIndex("SU"));
        QCOMPARE(picker_->regionList()->currentItem()->text(0), QStringLiteral("SU"));
        QCOMPARE(state_.selectedTile, 10);
    }

    void checkCorrectionIsASignal() {
        int asked = 0;
        connect(picker_, &gw::TilePicker::checkClicked, this, [&] { ++asked; });
        QTest::mouseClick(picker_->checkButton(), Qt::LeftButton);
        QCOMPARE(asked, 1);
    }
};

QTEST_MAIN(TilePickerAreaTest)
#include "tilepicker_area_test.moc"
