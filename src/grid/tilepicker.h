#pragma once
// Area 2 of the main window: the region list lv2, the 10 x 10 tile labels lab2, the selection
// captions Label6 and the correction editor (the outline map, the Lat and Lon boxes Text11 with
// Copy, Paste, Save, Datum and "Check Correction"). It works on the shared AppState
// (selectedRegion, selectedTile, dirty) and the grid tables, and asks the window's services for the
// rest.

#include "common/colour.h"
#include "common/correction.h"
#include "widgets/workarea.h"

#include <QImage>
#include <QPointer>

#include <array>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace gw {

struct AppState;
struct GridTables;
class DatumButton;
class LineWidget;
class TileErrorView;
class TileCursor;
class TileLabel;
class WindowServices;

class TilePicker : public WorkArea {
    Q_OBJECT
public:
    TilePicker(AppState& state, GridTables& grid, WindowServices& services, QWidget* parent);
    ~TilePicker() override;

    // ---- Start-up ----
    // The region list: one column "Region" and the 55 region codes in index order.
    void fillRegionList();
    // Tile labels 1..99 and the default tables.
    void setUpTiles();
    // The striped background of the region list (factor is always 1).
    void drawRegionListBackground(int factor);

    // ---- What the settings file keeps ----
    QString regionCaption() const;
    void setRegionCaption(const QString& caption);
    // After a complete read of the settings file: selectedRegion's item selected, the tiles
    // repainted.
    void showRegion();

    // ---- For the correction pass ----
    // The region and tile chosen (none while its caption shows "-").
    std::optional<int> region() const;
    std::optional<int> tile() const;
    // The texts of the Lat and Lon boxes.
    Correction correction() const;

    // ---- Picker ----
    // Repaints every tile for selectedRegion (nothing when selectedRegion is outside 0..60).
    void paintRegionTiles();
    void regionClicked(QTreeWidgetItem* item); // lv2 ItemClick
    // The region list's current item after the user typed in it: taken as a click on it.
    void regionTyped();
    void tilePressed(int i); // lab2(i) MouseDown, any button
    void copy();             // Command3
    void paste();            // Command7
    void save();             // Command4
    void typed();            // a key that produces a character in Text11
    // The picked tile marked as edited and not saved: painted RGB(255,0,0), dirty set; nothing
    // when no tile is picked (Paste, typing, Datum).
    void markUnsaved();
    // Tile i's values in the boxes and the tile painted as picked. The caller sets selectedTile.
    void showTile(int i);
    // Sets the Lat and Lon boxes (Datum).
    void setBoxes(const QString& lat, const QString& lon);

    // The Datum button and the fill of every tile from the datum.
    DatumButton& datum() const { return *datum_; }

    // ---- For the error view (Preferences > Show Tile Errors) ----
    // The view asked for each tile's colour and tooltip and told of each tile picked; a child
    // of the picker, so gone with it (the picker's pointer then clears itself).
    void setErrorView(TileErrorView* view);
    // Every tile repainted for selectedRegion, the picked tile kept as it shows (edited or picked);
    // nothing when selectedRegion is outside 0..60.
    void repaintTiles();
    // The region list's entries (regions 1 .. this).
    int regionEntries() const;
    // Marks region k's entry in the list: bold in `colour` with the tooltip, or, without a
    // colour, plain with no tooltip.
    void markRegion(int k, std::optional<Colour> colour, const QString& toolTip);

    // What Copy took from the boxes.
    QString copiedLat;
    QString copiedLon;

    // The background picture drawRegionListBackground drew (one band per item).
    const QImage& listBackground() const { return background_; }

    // Controls, for tests (each with its object name).
    QTreeWidget* regionList() const { return regionList_; }              // lv2
    TileLabel* tileLabel(std::size_t i) const { return tileLabels_[i]; } // lab2_0 .. lab2_99
    TileCursor* tileCursor() const { return cursor_; }
    // Label6_1, Label6_2
    QLabel* selectionLabel(std::size_t i) const { return selectionLabels_[i]; }
    // Text11_0 (Lat), Text11_1 (Lon)
    QLineEdit* coordinateBox(std::size_t i) const { return coordinateBoxes_[i]; }
    QPushButton* copyButton() const { return copyButton_; }   // Command3
    QPushButton* pasteButton() const { return pasteButton_; } // Command7
    QPushButton* saveButton() const { return saveButton_; }   // Command4
    QPushButton* checkButton() const { return checkButton_; } // Command8
    QLabel* outlineMap() const { return outlineMap_; }        // Image1

signals:
    void checkClicked(); // "Check Correction"

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void paintTile(int i, Colour c);
    void drawBand(QImage& picture, int j, Colour colour, int unitHeight);
    void selectRegionItem(int selectedRegion);
    void paintListBackground();

    AppState& state_;
    GridTables& grid_;
    WindowServices& services_;
    QPointer<TileErrorView> errorView_;

    QLabel* areaNumber_ = nullptr;
    QLabel* selectTileCaption_ = nullptr;
    QTreeWidget* regionList_ = nullptr;
    std::array<TileLabel*, 100> tileLabels_{}; // only lab2[0] exists before start-up
    TileCursor* cursor_ = nullptr;             // the tiles' stop in the Tab chain, over lab2
    std::array<QLabel*, 3> selectionLabels_{}; // [1] region code, [2] tile number
    ShapeFrame* editorFrame_ = nullptr;
    QLabel* outlineMap_ = nullptr;
    std::array<LineWidget*, 4> boxLines_{};
    std::array<QLabel*, 4> boxCaptions_{};        // "Lon", "Lat", "+", "+"
    std::array<QLineEdit*, 2> coordinateBoxes_{}; // [0] Lat, [1] Lon
    QPushButton* copyButton_ = nullptr;           // "Copy"
    QPushButton* pasteButton_ = nullptr;          // "Paste"
    QPushButton* saveButton_ = nullptr;           // "Save"
    QPushButton* checkButton_ = nullptr;          // "Check Correction"
    QLabel* listBackgroundLabel_ = nullptr;       // hidden canvas of the region list's background
    DatumButton* datum_ = nullptr;

    QImage background_;
    int bandHeight_ = 0;
};

} // namespace gw
