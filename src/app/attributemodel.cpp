/*
 * Presents an attribute table to a Qt view without copying it: counts, cells and header names are
 * read from the table when asked, rows are reversed, and column widths come from the field
 * definitions.
 */
#include "app/attributemodel.h"

#include <QHeaderView>
#include <QTableView>

#include <algorithm>

namespace gw {

void AttributeModel::setTable(const AttributeTable* table) {
    // The reset tells attached views to drop every index into the old table.
    beginResetModel();
    table_ = table;
    endResetModel();
}

int AttributeModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !table_)
        return 0;
    return table_->rowCount();
}

int AttributeModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid() || !table_)
        return 0;
    return table_->fieldCount();
}

QVariant AttributeModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !table_ || !index.isValid())
        return {};
    // With 5 rows, view row 0 shows record 4 and view row 4 shows record 0.
    const int rows = table_->rowCount();
    if (index.row() < 0 || index.row() >= rows || index.column() < 0 ||
        index.column() >= table_->fieldCount())
        return {};
    // The last record is shown first.
    const std::string_view text = table_->cell(rows - 1 - index.row(), index.column());
    // The length is passed because the view's text need not be null-terminated.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QVariant AttributeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || !table_ || section < 0 ||
        section >= table_->fieldCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    return QString::fromStdString(table_->fields()[static_cast<std::size_t>(section)].name);
}

int AttributeModel::columnWidth(const DbfField& field) {
    const int chars = std::max(static_cast<int>(field.name.size()), field.size);
    // A name of 4 characters with size 30 gives 300; the clamp caps widths at 30000.
    return 10 * std::clamp(chars, 0, 3000);
}

void AttributeModel::applyColumnWidths(QTableView& view) const {
    if (!table_)
        return;
    const auto& fields = table_->fields();
    for (std::size_t i = 0; i < fields.size(); ++i)
        view.setColumnWidth(static_cast<int>(i), columnWidth(fields[i]));
}

} // namespace gw
