#include "grid/datumbutton.h"

#include "common/appstate.h"
#include "common/error.h"
#include "common/numtext.h"
#include "grid/datum.h"
#include "grid/datumfill.h"
#include "grid/gridtables.h"
#include "grid/tilepicker.h"
#include "widgets/twips.h"
#include "widgets/windowservices.h"

#include <QLineEdit>
#include <QPushButton>

#include <memory>

namespace gw {

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

DatumButton::DatumButton(TilePicker& picker, const AppState& state, GridTables& grid,
                         WindowServices& services)
    : QObject(&picker), picker_(picker), state_(state), grid_(grid), services_(services) {
    // Under Paste, in its style.
    QPushButton* paste = picker.pasteButton();
    cmdDatum = new QPushButton(QStringLiteral("&Datum"), &picker); // Alt+D
    cmdDatum->setObjectName(QStringLiteral("cmdDatum"));
    cmdDatum->setAccessibleName(QStringLiteral("Datum"));
    cmdDatum->setAccessibleDescription(QStringLiteral("cmdDatum"));
    cmdDatum->setToolTip(QStringLiteral("The datum shift at the centre of the picked tile"));
    cmdDatum->setFont(paste->font());
    cmdDatum->setGeometry(picker.at(7944, 4728, 684, 360));
    cmdDatum->show();
    QWidget::setTabOrder(paste, cmdDatum);
    connect(cmdDatum, &QPushButton::clicked, this, [this] { datumClick(); });
}

DatumButton::~DatumButton() = default;

Datum* DatumButton::datum() {
    if (!datum_) {
        try {
            datum_ = std::make_unique<Datum>(datumSearchPaths(state_.programFolder));
        } catch (const Error& e) {
            services_.host().message(e.what());
            return nullptr;
        }
    }
    return datum_.get();
}

void DatumButton::datumClick() {
    const AppState& s = state_;
    if (s.selectedRegion < 1 || s.selectedRegion > kRegionCount || s.selectedTile < 0 ||
        s.selectedTile > 99)
        return; // no tile picked
    auto guard = services_.beginCommand();
    if (!guard)
        return;
    const auto centre = tileCentre(regionCode(s.selectedRegion), s.selectedTile);
    Datum* d = centre ? datum() : nullptr;
    if (!d)
        return;
    DatumShift shift;
    try {
        shift = d->shiftAtGrid(*centre);
    } catch (const Error& e) {
        services_.host().message(e.what());
        return;
    }
    // Six decimals, as Save stores them: the text reads back to the stored value.
    picker_.setBoxes(qs(shortestSingle(storedShift(shift.dlat))),
                     qs(shortestSingle(storedShift(shift.dlon))));
    picker_.markUnsaved();
    services_.host().status(shift.status());
}

void DatumButton::fillFromDatumClicked() {
    auto guard = services_.beginCommand();
    if (!guard)
        return;
    Host& host = services_.host();
    // Cancel changes nothing; unsaved box edits are asked about only when the fill goes ahead.
    if (!host.askOkCancel(fillAllQuestion()) || services_.askAboutUnsavedValues())
        return;
    Datum* d = datum();
    if (!d)
        return;
    // The fill runs in the window's job on a copy of the tables, taken in when it is done.
    auto tables = std::make_shared<GridTables>(grid_);
    auto done = std::make_shared<bool>(false);
    services_.runJob(
        [d, tables, done](Host& worker, Shell&) { *done = fillAllTiles(*tables, *d, worker).done; },
        [this, tables, done] {
            if (!*done)
                return;
            grid_ = *tables;
            services_.saveSettings();
            if (state_.selectedTile >= 0)
                picker_.showTile(state_.selectedTile); // the boxes show the new values
            else
                picker_.paintRegionTiles();
        });
}

} // namespace gw
