/*
 * Lays out area 1 of the main window at fixed positions and wires its controls. The open and STOP
 * buttons and the preview's mouse moves are passed on as the area's own signals, so the window
 * handles them without reaching into the controls. The attribute table shows an AttributeTable
 * through an AttributeModel owned by the view. showTable and clearTable change the model's table
 * and refill the class list together.
 */
#include "app/sourcearea.h"

#include "app/attributemodel.h"
#include "app/previewbox.h"

#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <QTableView>

namespace gw {

SourceArea::SourceArea(QWidget* parent) : WorkArea(48, 36, 8664, 3252, parent) {
    // The background covers the same rectangle given to the base.
    addBackground(3, 48, 36, 8664, 3252);
    WorkArea* a = this;
    areaNumber_ = areaNumber(a, 0, QStringLiteral("1"), 240, 264);
    sourceCaption_ = caption(a, element("Label2", 1), QStringLiteral("Source"), 720, 96);

    sourceNameLabel_ =
        named(new QLabel(a), QStringLiteral("Label4"), QStringLiteral("Source file"));
    sourceNameLabel_->setGeometry(at(576, 324, 3060, 300));
    sourceNameLabel_->setFrameStyle(QFrame::Box | QFrame::Plain);
    sourceNameLabel_->setFont(sansSerif(7.8, true));
    setColours(sourceNameLabel_, QColor(), QColor(255, 255, 128));

    openButton_ =
        button(a, QStringLiteral("Command5"), QStringLiteral(">>"), at(3672, 312, 432, 312));
    openButton_->setAccessibleName(QStringLiteral("Open"));
    flatColoured(openButton_, QColor(255, 255, 128));
    stopButton_ =
        button(a, QStringLiteral("Command1"), QStringLiteral("STOP"), at(4176, 312, 564, 324));
    flatColoured(stopButton_, QColor(255, 192, 192));

    featureClassList_ =
        named(new QListWidget(a), QStringLiteral("List1"), QStringLiteral("Classes"));
    featureClassList_->setGeometry(at(288, 876, 1512, 2160));

    attributeView_ = named(new QTableView(a), QStringLiteral("lv1"), QStringLiteral("Attributes"));
    attributeView_->setGeometry(at(1896, 876, 2580, 2256));
    // Parented to the view, so the model is deleted along with it.
    attributeModel_ = new AttributeModel(attributeView_);
    attributeView_->setModel(attributeModel_);
    attributeView_->setShowGrid(false);
    attributeView_->setWordWrap(false);
    attributeView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    attributeView_->setSelectionMode(QAbstractItemView::SingleSelection);
    attributeView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    attributeView_->setTabKeyNavigation(false); // Tab leaves the table; the arrow keys move in it
    attributeView_->verticalHeader()->hide();
    // Uniform rows: the view never measures a row, whatever the number of records.
    attributeView_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows are the font height plus 2 pixels; with Fixed mode every row takes this height, so it
    // must be set again whenever the font changes.
    attributeView_->verticalHeader()->setDefaultSectionSize(attributeView_->fontMetrics().height() +
                                                            2);
    // Interactive lets the user drag column widths; showTable sets the starting widths for each
    // table.
    attributeView_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    attributeView_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    attributeView_->horizontalHeader()->setHighlightSections(false);

    previewBox_ = named(new PreviewBox(a), QStringLiteral("p1"), QStringLiteral("Preview"));
    previewBox_->setGeometry(at(4968, 120, 3576, 3036));

    // The clicks are passed on unchanged as the area's signals.
    connect(openButton_, &QPushButton::clicked, this, &SourceArea::openClicked);
    connect(stopButton_, &QPushButton::clicked, this, &SourceArea::stopClicked);
    connect(previewBox_, &PreviewBox::mouseMoved, this, &SourceArea::previewMouseMoved);
}

void SourceArea::setSourceName(const QString& name) {
    sourceNameLabel_->setText(name);
}

void SourceArea::clearTable() {
    attributeModel_->setTable(nullptr);
    featureClassList_->clear();
}

void SourceArea::showTable(const AttributeTable* table, const std::vector<std::string>& classes) {
    attributeModel_->setTable(table);
    // Applied after setTable, so the widths match the new table's columns.
    attributeModel_->applyColumnWidths(*attributeView_);
    featureClassList_->clear();
    QStringList items;
    // The names are collected first and added in one addItems call; reserving avoids regrowth for
    // long class lists.
    items.reserve(static_cast<qsizetype>(classes.size()));
    for (const std::string& c : classes)
        items << QString::fromStdString(c);
    featureClassList_->addItems(items);
}

void SourceArea::setListFonts() {
    // Once the font changes, the fixed row height is recomputed from the new metrics; otherwise
    // rows would keep the old font's height.
    attributeView_->setFont(arial(8));
    attributeView_->verticalHeader()->setDefaultSectionSize(attributeView_->fontMetrics().height() +
                                                            2);
}

} // namespace gw
