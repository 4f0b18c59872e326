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
    PreviewBox& preview() const { return *previewBox_; }

    // Controls, for the window's tests.
    QLabel* sourceNameLabel() const { return sourceNameLabel_; }
    QPushButton* openButton() const { return openButton_; }
    QPushButton* stopButton() const { return stopButton_; }
    QListWidget* featureClassList() const { return featureClassList_; }
    QTableView* attributeView() const { return attributeView_; }
    PreviewBox* previewBox() const { return previewBox_; }

signals:
    void openClicked();                         // ">>"
    void stopClicked();                         // STOP
    void previewMouseMoved(double x, double y); // preview pixels

private:
    QLabel* areaNumber_ = nullptr;
    QLabel* sourceCaption_ = nullptr; // "Source"
    QLabel* sourceNameLabel_ = nullptr;
    QPushButton* openButton_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QListWidget* featureClassList_ = nullptr;
    QTableView* attributeView_ = nullptr;
    AttributeModel* attributeModel_ = nullptr;
    PreviewBox* previewBox_ = nullptr;
};

} // namespace gw
