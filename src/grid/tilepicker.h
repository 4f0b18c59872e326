#pragma once
// Area 2 of the main window: the region list lv2, the 10 x 10 tile labels lab2, the selection
// captions Label6 and the correction editor (the outline map, the Lat and Lon boxes Text11 with
// Copy, Paste, Save, Datum and "Check Correction"). It works on the shared AppState (regsel,
// tilesel, dirty) and the grid tables, and asks the window's services for the rest.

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
    void setuplist();
    // Tile labels 1..99 and the default tables.
    void setdat();
    // The striped background of the region list (factor is always 1).
    void lvbackground(int factor);

    // ---- What the settings file keeps ----
    QString regionCaption() const;
    void setRegionCaption(const QString& caption);
    // After a complete read of the settings file: regsel's item selected, the tiles repainted.
    void showRegion();

    // ---- For the correction pass ----
    // The region and tile chosen (none while its caption shows "-").
    std::optional<int> region() const;
    std::optional<int> tile() const;
    // The texts of the Lat and Lon boxes.
    Correction correction() const;

    // ---- Picker ----
    // Repaints every tile for regsel (nothing when regsel is outside 0..60).
    void chkregions();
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
    // Tile i's values in the boxes and the tile painted as picked. The caller sets tilesel.
    void showTile(int i);
    // Sets the Lat and Lon boxes (Datum).
    void setBoxes(const QString& lat, const QString& lon);

    // The Datum button and the fill of every tile from the datum.
    DatumButton& datum() const { return *datum_; }

    // ---- For the error view (Preferences > Show Tile Errors) ----
    // The view asked for each tile's colour and tooltip and told of each tile picked; a child
    // of the picker, so gone with it (the picker's pointer then clears itself).
    void setErrorView(TileErrorView* view);
    // Every tile repainted for regsel, the picked tile kept as it shows (edited or picked);
    // nothing when regsel is outside 0..60.
    void repaintTiles();
    // The region list's entries (regions 1 .. this).
    int regionEntries() const;
    // Marks region k's entry in the list: bold in `colour` with the tooltip, or, without a
    // colour, plain with no tooltip.
    void markRegion(int k, std::optional<Colour> colour, const QString& toolTip);

    // What Copy took from the boxes.
    QString cliplat;
    QString cliplon;

    // The background picture lvbackground drew (one band per item).
    const QImage& listBackground() const { return background_; }

    // Controls, for tests.
    QTreeWidget* lv2() const { return lv2_; }
    TileLabel* lab2(std::size_t i) const { return lab2_[i]; }
    TileCursor* tileCursor() const { return cursor_; }
    QLabel* Label6(std::size_t i) const { return Label6_[i]; }
    QLineEdit* Text11(std::size_t i) const { return Text11_[i]; }
    QPushButton* Command3() const { return Command3_; }
    QPushButton* Command7() const { return Command7_; }
    QPushButton* Command4() const { return Command4_; }
    QPushButton* Command8() const { return Command8_; }
    QLabel* Image1() const { return Image1_; }

signals:
    void checkClicked(); // "Check Correction"

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void paintTile(int i, Colour c);
    void colline(QImage& picture, int j, Colour colour, int unitHeight);
    void selectRegionItem(int regsel);
    void paintListBackground();

    AppState& state_;
    GridTables& grid_;
    WindowServices& services_;
    QPointer<TileErrorView> errorView_;

    QLabel* Label7_ = nullptr;
    QLabel* Label5_ = nullptr;
    QTreeWidget* lv2_ = nullptr;
    std::array<TileLabel*, 100> lab2_{}; // only lab2[0] exists before start-up
    TileCursor* cursor_ = nullptr;       // the tiles' stop in the Tab chain, over lab2
    std::array<QLabel*, 3> Label6_{};    // [1] region code, [2] tile number
    ShapeFrame* Shape2_ = nullptr;
    QLabel* Image1_ = nullptr;
    std::array<LineWidget*, 4> Line1_{};
    std::array<QLabel*, 4> Label3_{};    // "Lon", "Lat", "+", "+"
    std::array<QLineEdit*, 2> Text11_{}; // [0] Lat, [1] Lon
    QPushButton* Command3_ = nullptr;    // "Copy"
    QPushButton* Command7_ = nullptr;    // "Paste"
    QPushButton* Command4_ = nullptr;    // "Save"
    QPushButton* Command8_ = nullptr;    // "Check Correction"
    QLabel* Pic1_ = nullptr;             // hidden canvas of the region list's background
    DatumButton* datum_ = nullptr;

    QImage background_;
    int bandHeight_ = 0;
};

} // namespace gw
