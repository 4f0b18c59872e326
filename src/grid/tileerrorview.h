#pragma once
// The tile picker's error view (Preferences > "Show Tile Errors", off by default): each tile in
// the colour of its distance from the datum shift at its centre (tileerror.h), the distance in
// its tooltip and on the status line when it is picked; regions holding a tile more than 20 m
// out are marked in the region list. Also Preferences > "Exact Datum for National Grid Data",
// the switch of the conversion's exact datum (ShapeState::exactDatum).

#include "common/colour.h"

#include <QObject>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;

namespace gw {

class Datum;
class Host;
class TilePicker;
struct AppState;
struct GridTables;
struct TileDatum;

class TileErrorView : public QObject {
    Q_OBJECT
public:
    // Adds its two entries to the Preferences menu and becomes the picker's error view.
    // exactDatum: the conversion's switch; datum: the window's datum module (null when PROJ
    // cannot be set up; it says why).
    TileErrorView(QMenu* preferences, TilePicker& picker, const AppState& state,
                  const GridTables& grid, bool& exactDatum, Host& host,
                  std::function<Datum*()> datum);
    ~TileErrorView() override;

    // The picker's call for tile i of region `region` in each repaint: with the view on, sets
    // the tile's tooltip and returns its error colour (plain for a tile without correction); off,
    // clears the tooltip and returns plain. Tile 0 also marks the region list.
    Colour tile(int region, int i, Colour plain, QLabel* label);
    // The picked tile's distance on the status line (view on only).
    void picked(int region, int i);

    bool on() const;

    QAction* mprErrors = nullptr;       // Preferences > Show Tile Errors
    QAction* exactDatumEntry = nullptr; // Preferences > Exact Datum for National Grid Data

private:
    void toggled(bool on);
    void markRegions();

    TilePicker& picker_;
    const AppState& state_;
    const GridTables& grid_;
    Host& host_;
    std::function<Datum*()> datum_;
    std::unique_ptr<TileDatum> tiles_; // computed when the view is first switched on
    bool marked_ = false;              // the region list carries the view's marks
};

} // namespace gw
