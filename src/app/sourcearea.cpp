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
    addBackground(3, 48, 36, 8664, 3252);
    WorkArea* a = this;
    Label7_ = areaNumber(a, 0, QStringLiteral("1"), 240, 264);
    Label2_ = caption(a, element("Label2", 1), QStringLiteral("Source"), 720, 96);

    Label4_ = named(new QLabel(a), QStringLiteral("Label4"), QStringLiteral("Source file"));
    Label4_->setGeometry(at(576, 324, 3060, 300));
    Label4_->setFrameStyle(QFrame::Box | QFrame::Plain);
    Label4_->setFont(sansSerif(7.8, true));
    setColours(Label4_, QColor(), QColor(255, 255, 128));

    Command5_ =
        button(a, QStringLiteral("Command5"), QStringLiteral(">>"), at(3672, 312, 432, 312));
    Command5_->setAccessibleName(QStringLiteral("Open"));
    flatColoured(Command5_, QColor(255, 255, 128));
    Command1_ =
        button(a, QStringLiteral("Command1"), QStringLiteral("STOP"), at(4176, 312, 564, 324));
    flatColoured(Command1_, QColor(255, 192, 192));

    List1_ = named(new QListWidget(a), QStringLiteral("List1"), QStringLiteral("Classes"));
    List1_->setGeometry(at(288, 876, 1512, 2160));

    lv1_ = named(new QTableView(a), QStringLiteral("lv1"), QStringLiteral("Attributes"));
    lv1_->setGeometry(at(1896, 876, 2580, 2256));
    lv1Model_ = new AttributeModel(lv1_);
    lv1_->setModel(lv1Model_);
    lv1_->setShowGrid(false);
    lv1_->setWordWrap(false);
    lv1_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lv1_->setSelectionMode(QAbstractItemView::SingleSelection);
    lv1_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lv1_->setTabKeyNavigation(false); // Tab leaves the table; the arrow keys move in it
    lv1_->verticalHeader()->hide();
    // Uniform rows: the view never measures a row, whatever the number of records.
    lv1_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    lv1_->verticalHeader()->setDefaultSectionSize(lv1_->fontMetrics().height() + 2);
    lv1_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    lv1_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lv1_->horizontalHeader()->setHighlightSections(false);

    p1_ = named(new PreviewBox(a), QStringLiteral("p1"), QStringLiteral("Preview"));
    p1_->setGeometry(at(4968, 120, 3576, 3036));

    connect(Command5_, &QPushButton::clicked, this, &SourceArea::openClicked);
    connect(Command1_, &QPushButton::clicked, this, &SourceArea::stopClicked);
    connect(p1_, &PreviewBox::mouseMoved, this, &SourceArea::previewMouseMoved);
}

void SourceArea::setSourceName(const QString& name) {
    Label4_->setText(name);
}

void SourceArea::clearTable() {
    lv1Model_->setTable(nullptr);
    List1_->clear();
}

void SourceArea::showTable(const AttributeTable* table, const std::vector<std::string>& classes) {
    lv1Model_->setTable(table);
    lv1Model_->applyColumnWidths(*lv1_);
    List1_->clear();
    QStringList items;
    items.reserve(static_cast<qsizetype>(classes.size()));
    for (const std::string& c : classes)
        items << QString::fromStdString(c);
    List1_->addItems(items);
}

void SourceArea::setListFonts() {
    lv1_->setFont(arial(8));
    lv1_->verticalHeader()->setDefaultSectionSize(lv1_->fontMetrics().height() + 2);
}

} // namespace gw
