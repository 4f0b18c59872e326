#pragma once
// Area 1 of the main window: the source file (Label4, ">>" Command5, STOP Command1), its feature
// classes (List1), its attribute table (lv1) and the preview p1.

#include "widgets/workarea.h"

#include <array>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;
class QTableView;

namespace gw {

class AttributeModel;
class PreviewBox;
class AttributeTable;

class SourceArea : public WorkArea {
    Q_OBJECT
public:
    explicit SourceArea(QWidget* parent);

    // The base name of the current source file in Label4.
    void setSourceName(const QString& name);
    // Empties the class list and the attribute table (the table is let go of first).
    void clearTable();
    // Shows an attribute table and the feature classes.
    void showTable(const AttributeTable* table, const std::vector<std::string>& classes);
    // At start-up: the list views' fonts.
    void setListFonts();
    // The preview: the canvas conversions and previews draw on.
    PreviewBox& preview() const { return *p1_; }

    // Controls, for the window's tests.
    QLabel* Label4() const { return Label4_; }
    QPushButton* Command5() const { return Command5_; }
    QPushButton* Command1() const { return Command1_; }
    QListWidget* List1() const { return List1_; }
    QTableView* lv1() const { return lv1_; }
    PreviewBox* p1() const { return p1_; }

signals:
    void openClicked();                         // ">>"
    void stopClicked();                         // STOP
    void previewMouseMoved(double x, double y); // preview pixels

private:
    QLabel* Label7_ = nullptr;
    QLabel* Label2_ = nullptr; // "Source"
    QLabel* Label4_ = nullptr;
    QPushButton* Command5_ = nullptr;
    QPushButton* Command1_ = nullptr;
    QListWidget* List1_ = nullptr;
    QTableView* lv1_ = nullptr;
    AttributeModel* lv1Model_ = nullptr;
    PreviewBox* p1_ = nullptr;
};

} // namespace gw
