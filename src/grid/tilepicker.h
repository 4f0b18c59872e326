#pragma once
// The tile picker of the main window's area 2: the region list lv2, the 10 x 10 tile labels
// lab2, the selection captions Label6, the Lat and Lon boxes Text11 with Copy, Paste and Save;
// also the key filter of the map number box Text3, and the glue between the window and the
// settings file (savedata, loaddata).

#include "app/settingsfile.h"
#include "common/colour.h"

#include <QImage>
#include <QObject>

#include <filesystem>
#include <string>

class QTreeWidget;
class QTreeWidgetItem;

namespace gw {

class MainWindow;
class TileErrorView;

class TilePicker : public QObject {
    Q_OBJECT
public:
    // Connects the controls that exist now; lab2[1..99] are connected by setdat.
    explicit TilePicker(MainWindow& f1);

    // ---- Start-up ----
    // The region list: one column "Region" and the 55 region codes in index order.
    void setuplist();
    // Layer items 1..31, tile labels 1..99 and the default tables.
    void setdat();
    // The settings file at `path` laid over the window's state; false when it stopped early.
    bool loaddata(const std::filesystem::path& path);
    // The striped background of a list (factor is always 1).
    void lvbackground(QTreeWidget* list, int factor);

    // ---- The settings file ----
    // Writes apppath/system/dadodo.dat from the window's state; clears dirty on success.
    bool savedata();

    // ---- Picker ----
    // Repaints every tile for regsel (nothing when regsel is outside 0..60).
    void chkregions();
    // Event handlers.
    void regionClicked(QTreeWidgetItem* item); // lv2 ItemClick
    void tilePressed(int i);                   // lab2(i) MouseDown, any button
    void copy();                               // Command3
    void paste();                              // Command7
    void save();                               // Command4
    void typed();                              // a key that produces a character in Text11

    // The picked tile marked as edited and not saved: painted RGB(255,0,0), dirty set; nothing
    // when no tile is picked (Paste, typing, Datum).
    void markUnsaved();
    // Tile i's values in the boxes and the tile painted as picked (a tile click after the
    // unsaved-values question). The caller sets tilesel.
    void showTile(int i);

    // The error view (Preferences > Show Tile Errors), when made: asked for each tile's colour
    // and tooltip.
    TileErrorView* errorView = nullptr;

    // What Copy took from the boxes.
    QString cliplat;
    QString cliplon;

    // The background picture lvbackground drew (one band per item).
    const QImage& listBackground() const { return background_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SettingsData settingsFromWindow() const;
    void paintTile(int i, Colour c);
    void colline(QImage& picture, int j, Colour colour, int unitHeight);
    void selectRegionItem(int regsel);
    void paintListBackground(QTreeWidget* list);

    MainWindow& f1_;
    QTreeWidget* stripedList_ = nullptr;
    QImage background_;
    int bandHeight_ = 0;
};

} // namespace gw
