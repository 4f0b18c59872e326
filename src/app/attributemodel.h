#pragma once
// The model behind lv1: the attribute table of the opened shapefile, last record first.
// Cells are read from the table on demand, so a million rows cost nothing up front.

#include "shape/dbf.h"

#include <QAbstractTableModel>

class QTableView;

namespace gw {

class AttributeModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Show a table (nullptr: none). The table must outlive its use by the model.
    void setTable(const AttributeTable* table);
    const AttributeTable* table() const { return table_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Column widths: 150 twips (10 pixels) per character of the longer of the field's name
    // and defined size.
    static int columnWidth(const DbfField& field);
    void applyColumnWidths(QTableView& view) const;

private:
    const AttributeTable* table_ = nullptr;
};

} // namespace gw
