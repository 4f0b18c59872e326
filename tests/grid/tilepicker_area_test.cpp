// The tile picker alone, without the main window: built over the shared state, the grid tables
// and a fake of the window's services; region and tile clicks, Save through the services, the
// unsaved-values question, the values the correction pass takes and the command guard.

#include "common/appstate.h"
#include "common/fakehost.h"
#include "grid/gridtables.h"
#include "grid/tilepicker.h"
#include "widgets/tilelabel.h"
#include "widgets/windowservices.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <memory>

namespace {

// The window's side, recorded: how often the settings file was written, what was asked.
struct FakeServices : gw::WindowServices {
    gw::test::FakeHost fakeHost;
    bool running = false;
    bool abandon = false; // saveval's answer
    int saveds = 0;
    int savevals = 0;
    gw::Host& host() override { return fakeHost; }
    gw::CommandGuard beginCommand() override { return gw::CommandGuard(&running); }
    bool saveval() override {
        ++savevals;
        return abandon;
    }
    bool savedata() override {
        ++saveds;
        return true;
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
        QTreeWidget* lv2 = picker_->lv2();
        QTreeWidgetItem* item = lv2->topLevelItem(gw::regionIndex(code) - 1);
        QVERIFY(item);
        lv2->scrollToItem(item);
        QTest::mouseClick(lv2->viewport(), Qt::LeftButton, {}, lv2->visualItemRect(item).center());
    }
    void clickTile(std::size_t i) {
        QTest::mousePress(picker_->lab2(i), Qt::LeftButton);
        QTest::mouseRelease(picker_->lab2(i), Qt::LeftButton);
    }

private slots:
    void init() {
        state_ = gw::AppState{};
        state_.regsel = -1;
        state_.tilesel = -1;
        grid_ = gw::GridTables{};
        services_.running = false;
        services_.abandon = false;
        services_.saveds = 0;
        services_.savevals = 0;
        client_ = std::make_unique<QWidget>();
        client_->resize(916, 490);
        picker_ = new gw::TilePicker(state_, grid_, services_, client_.get());
        picker_->setuplist();
        picker_->setdat();
        client_->show();
        QVERIFY(QTest::qWaitForWindowExposed(client_.get()));
    }
    void cleanup() { client_.reset(); }

    void buildsItsControlsAlone() {
        QCOMPARE(picker_->lv2()->topLevelItemCount(), 55);
        for (std::size_t i = 0; i < 100; ++i)
            QVERIFY(picker_->lab2(i));
        QCOMPARE(picker_->findChild<QPushButton*>(QStringLiteral("cmdDatum"))->text(),
                 QStringLiteral("Datum"));
        QCOMPARE(picker_->Text11(0)->accessibleName(), QStringLiteral("Lat"));
        QVERIFY(!picker_->region() && !picker_->tile()); // captions "-"
    }

    void pickSaveAndTheValuesOfThePass() {
        clickRegion("SU");
        QCOMPARE(state_.regsel, gw::regionIndex("SU"));
        QCOMPARE(picker_->regionCaption(), QStringLiteral("SU"));
        clickTile(54);
        QCOMPARE(state_.tilesel, 54);
        QCOMPARE(picker_->region(), std::optional<int>(gw::regionIndex("SU")));
        QCOMPARE(picker_->tile(), std::optional<int>(54));

        picker_->Text11(0)->clear();
        QTest::keyClicks(picker_->Text11(0), QStringLiteral("0.25"));
        QVERIFY(state_.dirty); // typing marks the tile unsaved
        picker_->Text11(1)->setText(QStringLiteral("abc"));
        QTest::mouseClick(picker_->Command4(), Qt::LeftButton);
        QCOMPARE(services_.saveds, 1); // Save writes through the window's services
        const auto r = static_cast<std::size_t>(state_.regsel);
        QCOMPARE(grid_.corrlat[r][54], 0.25f);
        QCOMPARE(grid_.corrlon[r][54], 0.0f);
        QCOMPARE(picker_->Text11(1)->text(), QStringLiteral("0")); // a text that reads as 0
        const gw::Correction c = picker_->correction();
        QCOMPARE(c.lat, std::string("0.25"));
        QCOMPARE(c.lon, std::string("0"));
    }

    void unsavedQuestionAndCommandGuard() {
        clickRegion("SU");
        clickTile(10);
        const int asked = services_.savevals;
        services_.abandon = true; // the user keeps the unsaved values
        clickTile(11);
        QCOMPARE(services_.savevals, asked + 1);
        QCOMPARE(state_.tilesel, 10);

        services_.abandon = false;
        services_.running = true; // another command runs: the click is refused
        clickTile(12);
        QCOMPARE(state_.tilesel, 10);
        QTest::mouseClick(picker_->Command4(), Qt::LeftButton);
        QCOMPARE(services_.saveds, 0);
    }

    void checkCorrectionIsASignal() {
        int asked = 0;
        connect(picker_, &gw::TilePicker::checkClicked, this, [&] { ++asked; });
        QTest::mouseClick(picker_->Command8(), Qt::LeftButton);
        QCOMPARE(asked, 1);
    }
};

QTEST_MAIN(TilePickerAreaTest)
#include "tilepicker_area_test.moc"
