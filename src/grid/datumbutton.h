#pragma once
// Corrections from the datum in the main window: the "Datum" button of the correction editor
// (cmdDatum), which fills the Lat and Lon boxes with the shift at the centre of the picked tile,
// and Preferences > "Fill Every Tile from Datum..." (mprDatum), which replaces every tile's
// correction and writes the settings file. One PROJ context serves both, made on first use.

#include <QObject>

#include <memory>

class QAction;
class QPushButton;

namespace gw {

class Datum;
class MainWindow;

class DatumButton : public QObject {
    Q_OBJECT
public:
    // Makes the button beside Paste and the menu entry after Settings, and connects them.
    explicit DatumButton(MainWindow& f1);
    ~DatumButton() override;

    void datumClick();    // cmdDatum
    void mprDatumClick(); // Preferences > Fill Every Tile from Datum...

    QPushButton* cmdDatum = nullptr;
    QAction* mprDatum = nullptr;

private:
    // The datum module over PROJ, looking in PROJ's folders and apppath/system/proj; made on
    // first use. Null (and the reason shown) when PROJ cannot be set up.
    Datum* datum();

    MainWindow& f1_;
    std::unique_ptr<Datum> datum_;
};

} // namespace gw
