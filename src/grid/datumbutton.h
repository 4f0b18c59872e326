#pragma once
// Corrections from the datum in the main window: the "Datum" button of the correction editor
// (cmdDatum), which fills the Lat and Lon boxes with the shift at the centre of the picked tile,
// and the fill of every tile from the datum (Preferences > "Fill Every Tile from Datum...",
// mprDatum, connected by the window), which replaces every tile's correction and writes the
// settings file. One PROJ context serves both, made on first use.

#include <QObject>

#include <memory>

class QPushButton;

namespace gw {

struct AppState;
class Datum;
struct GridTables;
class TilePicker;
class WindowServices;

class DatumButton : public QObject {
    Q_OBJECT
public:
    // Makes the button under Paste in the picker and connects it.
    DatumButton(TilePicker& picker, const AppState& state, GridTables& grid,
                WindowServices& services);
    ~DatumButton() override;

    void datumClick();           // cmdDatum
    void fillFromDatumClicked(); // Preferences > Fill Every Tile from Datum...

    // The datum module over PROJ, looking in PROJ's folders and programFolder/system/proj; made on
    // first use. Null (and the reason shown) when PROJ cannot be set up.
    Datum* datum();

    QPushButton* cmdDatum = nullptr;

private:
    TilePicker& picker_;
    const AppState& state_;
    GridTables& grid_;
    WindowServices& services_;
    std::unique_ptr<Datum> datum_;
};

} // namespace gw
