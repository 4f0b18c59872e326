/*
 * Runs the tile picker's error view: the constructor adds two checkable Preferences entries and
 * registers this object with the picker, which then asks tile() for each tile's colour on every
 * repaint and passes each pick to picked(). The datum shift at each tile centre is computed only
 * on the first switch-on, through the datum module the window supplies. If that module is null or
 * the computation throws, the entry is unchecked again. on() needs both the computed shifts and
 * the checked entry, so tile(), picked() and markRegions() read tiles_ only behind it.
 */
#include "grid/tileerrorview.h"

#include "common/appstate.h"
#include "common/busyscope.h"
#include "common/error.h"
#include "common/host.h"
#include "grid/tileerror.h"
#include "grid/tilepicker.h"

#include <QAction>
#include <QLabel>
#include <QMenu>

namespace gw {

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

TileErrorView::TileErrorView(QMenu* preferences, TilePicker& picker, const AppState& state,
                             const GridTables& grid, bool& exactDatum, Host& host,
                             std::function<Datum*()> datum)
    : QObject(&picker), picker_(picker), state_(state), grid_(grid), host_(host),
      datum_(std::move(datum)) {
    mprErrors = new QAction(QStringLiteral("Show Tile &Errors"), preferences);
    mprErrors->setObjectName(QStringLiteral("mprErrors"));
    mprErrors->setCheckable(true);
    exactDatumEntry =
        new QAction(QStringLiteral("E&xact Datum for National Grid Data"), preferences);
    exactDatumEntry->setObjectName(QStringLiteral("mprExact"));
    exactDatumEntry->setCheckable(true);
    exactDatumEntry->setChecked(exactDatum);
    preferences->addAction(mprErrors);
    preferences->addAction(exactDatumEntry);
    connect(mprErrors, &QAction::toggled, this, [this](bool on) { toggled(on); });
    // exactDatum is captured by reference, so the caller's bool must outlive this view; the status
    // line says which way the switch now points.
    connect(exactDatumEntry, &QAction::toggled, this, [this, &exactDatum](bool on) {
        exactDatum = on;
        host_.status(on ? "Exact datum: National Grid data goes straight to WGS84 through "
                          "OSTN15; the Lat and Lon boxes are not added to it"
                        : "Exact datum off: the Lat and Lon boxes correct every map");
    });
    // From here on, paintRegionTiles routes every tile colour through tile().
    picker_.setErrorView(this);
}

// A child of the picker: destroyed while the picker is, so it leaves the picker alone (the
// picker's pointer to it clears itself).
TileErrorView::~TileErrorView() = default;

bool TileErrorView::on() const {
    return tiles_ && mprErrors->isChecked();
}

void TileErrorView::toggled(bool on) {
    // Switching off keeps tiles_, so a later switch-on reuses the shifts without computing them
    // again.
    if (on && !tiles_) {
        Datum* d = datum_();
        if (!d) {
            // Unchecking emits toggled(false) at once, which repaints the tiles plain before this
            // call returns.
            mprErrors->setChecked(false);
            return;
        }
        try {
            BusyScope busy(host_);
            tiles_ = std::make_unique<TileDatum>(computeTileDatum(*d));
        } catch (const Error& e) {
            host_.message(e.what());
            mprErrors->setChecked(false);
            return;
        }
    }
    picker_.repaintTiles();
    // When the picker does not repaint this region, tile 0 never runs, so the region marks would
    // not follow the switch without this call.
    if (!repaintsRegion(state_.selectedRegion))
        markRegions(); // no repaint: the marks follow the switch
}

void TileErrorView::markRegions() {
    // Once marks have been drawn, the first call after switching off clears every entry; after
    // that marked_ is false and the list is left alone.
    if (!on() && !marked_)
        return; // the list as it always was
    marked_ = on();
    // Bounded by the list's entry count too, so a shorter list is never indexed past its end.
    for (int k = 1; k <= kRegionCount && k <= picker_.regionEntries(); ++k) {
        // With the view off, -1 is passed on, the value worstRegionError gives for a region with
        // no set tile.
        const double worst = on() ? worstRegionError(grid_, *tiles_, k) : -1;
        if (errorBand(worst) == ErrorBand::Beyond20m)
            picker_.markRegion(
                k, kErrorBeyond20mColour,
                qs("A tile of " + regionCode(k) + " is more than 20 m from the datum"));
        else
            picker_.markRegion(k, std::nullopt, QString());
    }
}

Colour TileErrorView::tile(int region, int i, Colour plain, QLabel* label) {
    // Tile 0 comes first in each paintRegionTiles loop, so the region list is refreshed once per
    // repaint.
    if (i == 0)
        markRegions();
    if (!on()) {
        if (label)
            label->setToolTip(QString());
        return plain;
    }
    const double metres = tileError(grid_, *tiles_, region, i);
    if (label)
        label->setToolTip(region >= 1 && region <= kRegionCount
                              ? qs(tileErrorText(region, i, metres))
                              : QString());
    return errorColour(metres, plain);
}

void TileErrorView::picked(int region, int i) {
    if (on() && region >= 1 && region <= kRegionCount)
        host_.status(tileErrorText(region, i, tileError(grid_, *tiles_, region, i)));
}

} // namespace gw
