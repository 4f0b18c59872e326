#include "grid/datumbutton.h"

#include "app/mainwindow.h"
#include "common/error.h"
#include "common/numtext.h"
#include "grid/datum.h"
#include "grid/datumfill.h"
#include "grid/gridtables.h"
#include "grid/tileerrorview.h"
#include "grid/tilepicker.h"
#include "widgets/twips.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

namespace gw {

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

DatumButton::DatumButton(MainWindow& f1) : QObject(&f1), f1_(f1) {
    // Under Paste, in its style.
    cmdDatum = new QPushButton(QStringLiteral("Datum"), f1_.Command7->parentWidget());
    cmdDatum->setObjectName(QStringLiteral("cmdDatum"));
    cmdDatum->setAccessibleName(QStringLiteral("Datum"));
    cmdDatum->setAccessibleDescription(QStringLiteral("cmdDatum"));
    cmdDatum->setToolTip(QStringLiteral("The datum shift at the centre of the picked tile"));
    cmdDatum->setFont(f1_.Command7->font());
    cmdDatum->setGeometry(twipsRect(7944, 4728, 684, 360));
    cmdDatum->show();
    QWidget::setTabOrder(f1_.Command7, cmdDatum);
    connect(cmdDatum, &QPushButton::clicked, this, [this] { datumClick(); });

    // After Settings.
    mprDatum = new QAction(QStringLiteral("Fill Every Tile from Datum..."), f1_.mpref);
    mprDatum->setObjectName(QStringLiteral("mprDatum"));
    const QList<QAction*> items = f1_.mpref->actions();
    const qsizetype at = items.indexOf(f1_.mpr);
    if (at >= 0 && at + 1 < items.size())
        f1_.mpref->insertAction(items[at + 1], mprDatum);
    else
        f1_.mpref->addAction(mprDatum);
    connect(mprDatum, &QAction::triggered, this, [this] { mprDatumClick(); });
    // The error view and the exact datum switch follow it in the menu.
    new TileErrorView(f1_, [this] { return datum(); });
}

DatumButton::~DatumButton() = default;

Datum* DatumButton::datum() {
    if (!datum_) {
        try {
            datum_ = std::make_unique<Datum>(datumSearchPaths(f1_.state.apppath));
        } catch (const Error& e) {
            f1_.host().message(e.what());
            return nullptr;
        }
    }
    return datum_.get();
}

void DatumButton::datumClick() {
    const AppState& s = f1_.state;
    if (s.regsel < 1 || s.regsel > kRegionCount || s.tilesel < 0 || s.tilesel > 99)
        return; // no tile picked
    auto guard = f1_.beginCommand();
    if (!guard)
        return;
    const auto centre = tileCentre(regionCode(s.regsel), s.tilesel);
    Datum* d = centre ? datum() : nullptr;
    if (!d)
        return;
    DatumShift shift;
    try {
        shift = d->shiftAtGrid(*centre);
    } catch (const Error& e) {
        f1_.host().message(e.what());
        return;
    }
    // Six decimals, as Save stores them: the text reads back to the stored value.
    f1_.Text11[0]->setText(qs(shortestSingle(storedShift(shift.dlat))));
    f1_.Text11[1]->setText(qs(shortestSingle(storedShift(shift.dlon))));
    f1_.tilePicker->markUnsaved();
    f1_.host().status(shift.status());
}

void DatumButton::mprDatumClick() {
    auto guard = f1_.beginCommand();
    if (!guard)
        return;
    Host& host = f1_.host();
    // Cancel changes nothing; unsaved box edits are asked about only when the fill goes ahead.
    if (!host.askOkCancel(fillAllQuestion()) || f1_.saveval())
        return;
    Datum* d = datum();
    if (!d || !fillAllTiles(f1_.grid, *d, host).done)
        return;
    TilePicker& picker = *f1_.tilePicker;
    picker.savedata();
    if (f1_.state.tilesel >= 0)
        picker.showTile(f1_.state.tilesel); // repaints; the boxes show the tile's new values
    else
        picker.chkregions();
}

} // namespace gw
