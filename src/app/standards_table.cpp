// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/standards_table.h"

#include "app/number_text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>

namespace spectro {

// Lists standards as rows of two text columns and sizes itself in whole rows. The constructor
// measures one row and derives from it the preferred and the minimum height, which the size hints
// return and which bound the table's height. Resizing compares the height with the preferred one
// to decide on a scroll bar, and the Copy key puts on the clipboard the text the cells show, not
// the numbers behind it.
StandardsTable::StandardsTable(QWidget* parent, int rows, int min_rows, int column_width)
    : QTreeWidget(parent)
{
    setColumnCount(2);
    setHeaderLabels({QStringLiteral("Conc"), QStringLiteral("Abs")});
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    setColumnWidth(0, column_width);
    setColumnWidth(1, column_width);
    // `rows` rows high: measure one row with a probe item.
    auto* probe = new QTreeWidgetItem(this, {QStringLiteral("0"), QStringLiteral("0")});
    const int row_height = sizeHintForRow(0);
    delete probe;
    const int frame = 2 * frameWidth();
    const int width = 2 * column_width + frame;
    const int heading = header()->sizeHint().height() + frame;
    // With 8 rows of 18 pixels, a 24-pixel header and a frame 1 pixel wide, this gives 24 + 2 + 8
    // * 18 = 170 pixels.
    hint_ = QSize(width, heading + rows * row_height);
    minimum_ = QSize(width, heading + min_rows * row_height);
    setFixedWidth(width);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    setMinimumHeight(minimum_.height());
    setMaximumHeight(hint_.height());
}

void StandardsTable::add_row(double conc, double absorbance)
{
    const StandardTexts texts = standard_texts({&conc, 1}, {&absorbance, 1});
    auto* row = new QTreeWidgetItem(this, {texts.concs.front(), texts.absvals.front()});
    // The columns may be too narrow for a cell; its tool tip shows it whole.
    row->setToolTip(0, row->text(0));
    row->setToolTip(1, row->text(1));
    scrollToItem(row);
}

void StandardsTable::resizeEvent(QResizeEvent* e)
{
    // The latest row in view stays in view when the table gives up rows.
    const QScrollBar* bar = verticalScrollBar();
    // Read before the base class handles the resize, which can change the bar's range. With no
    // rows hidden this is 0 == 0, which counts as at the end.
    const bool at_end = bar->value() == bar->maximum();
    setVerticalScrollBarPolicy(height() < hint_.height() ? Qt::ScrollBarAsNeeded
                                                         : Qt::ScrollBarAlwaysOff);
    QTreeWidget::resizeEvent(e);
    if (at_end)
        scrollToBottom();
}

void StandardsTable::keyPressEvent(QKeyEvent* e)
{
    if (e->matches(QKeySequence::Copy)) {
        QGuiApplication::clipboard()->setText(rows_text());
        e->accept();
        // The base class would copy the current cell alone, so the key stops here.
        return;
    }
    QTreeWidget::keyPressEvent(e);
}

QString StandardsTable::rows_text() const
{
    const QTreeWidgetItem* heading = headerItem();
    QString text = heading->text(0) + QLatin1Char('\t') + heading->text(1) + QLatin1Char('\n');
    const bool all = selectedItems().isEmpty();
    // Walking the rows by index gives the table's order, whatever order they were selected in.
    for (int i = 0; i < topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = topLevelItem(i);
        if (all || row->isSelected())
            text += row->text(0) + QLatin1Char('\t') + row->text(1) + QLatin1Char('\n');
    }
    return text;
}

} // namespace spectro
