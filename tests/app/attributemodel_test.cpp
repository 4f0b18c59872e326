// The attribute list's model: last record first, field names as captions, widths by field.

#include "app/attributemodel.h"

#include <QTableView>
#include <QTest>

using gw::AttributeModel;
using gw::AttributeTable;
using gw::CodePage;

namespace {

// Sets the fields first, then passes every cell of each row to addCell with the code page cp and
// closes the row with endRow, so records are stored in the order given; lastRecordFirst relies on
// that order to see the reversal.
AttributeTable table(const std::vector<gw::DbfField>& fields,
                     const std::vector<std::vector<std::string>>& rows,
                     CodePage cp = CodePage::Utf8) {
    AttributeTable t;
    t.setFields(fields);
    for (const auto& row : rows) {
        for (const auto& cell : row)
            t.addCell(cell, cp);
        t.endRow();
    }
    return t;
}

} // namespace

class AttributeModelTest : public QObject {
    Q_OBJECT

private slots:
    // With no table set, the model has zero rows and zero columns, and data for index (0, 0) gives
    // an invalid QVariant instead of failing.
    void emptyWithoutATable() {
        AttributeModel model;
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), 0);
        QVERIFY(!model.data(model.index(0, 0)).isValid());
    }

    // Records 1, 2 and 3 are added in that order and come back reversed: row 0 holds record 3
    // ("Building") and row 2 holds record 1 ("Woodland"), while the captions keep the field order.
    void lastRecordFirst() {
        const AttributeTable t = table({{"ID", 8}, {"CLASS", 40}},
                                       {{"1", "Woodland"}, {"2", "Water"}, {"3", "Building"}});
        AttributeModel model;
        model.setTable(&t);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.columnCount(), 2);
        QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("3"));
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("Building"));
        QCOMPARE(model.data(model.index(2, 1)).toString(), QStringLiteral("Woodland"));
        // Only the display role carries text; EditRole gives an invalid value.
        QVERIFY(!model.data(model.index(0, 1), Qt::EditRole).isValid());
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("ID"));
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("CLASS"));

        // Passing nullptr detaches the table, and the row count falls back to zero as for a model
        // that never had one.
        model.setTable(nullptr);
        QCOMPARE(model.rowCount(), 0);
    }

    void textIsDecodedOnce() {
        // "Caf\xe9" in Latin-1 is shown as "Café".
        const AttributeTable t = table({{"NAME", 20}}, {{"Caf\xe9"}}, CodePage::Latin1);
        AttributeModel model;
        model.setTable(&t);
        QCOMPARE(model.data(model.index(0, 0)).toString(), QString::fromUtf8("Caf\xc3\xa9"));
    }

    void columnWidthsFollowTheFields() {
        // 150 twips (10 pixels) per character of the longer of the name and the defined size.
        QCOMPARE(AttributeModel::columnWidth({"ID", 8}), 80);
        QCOMPARE(AttributeModel::columnWidth({"DESCRIPTION", 4}), 110);
        QCOMPARE(AttributeModel::columnWidth({"X", 0}), 10);

        const AttributeTable t = table({{"ID", 8}, {"DESCRIPTION", 4}}, {{"1", "a"}});
        AttributeModel model;
        model.setTable(&t);
        // applyColumnWidths must put the same per-field widths on a real view's columns, so the
        // view reports 80 and 110.
        QTableView view;
        view.setModel(&model);
        model.applyColumnWidths(view);
        QCOMPARE(view.columnWidth(0), 80);
        QCOMPARE(view.columnWidth(1), 110);
    }
};

QTEST_MAIN(AttributeModelTest)
#include "attributemodel_test.moc"
