// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/standards_table.h"

#include "app/number_text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>

namespace spectro {

StandardsTable::StandardsTable(QWidget* parent, int rows, int column_width)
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
    setFixedSize(2 * column_width + frame, header()->sizeHint().height() + rows * row_height + frame);
}

void StandardsTable::add_row(double conc, double absorbance)
{
    auto* row = new QTreeWidgetItem(
        this, {format_shortest(conc), format_shortest(round_to_decimals(absorbance, 4))});
    // The columns may be too narrow for a cell; its tool tip shows it whole.
    row->setToolTip(0, row->text(0));
    row->setToolTip(1, row->text(1));
    scrollToItem(row);
}

void StandardsTable::keyPressEvent(QKeyEvent* e)
{
    if (e->matches(QKeySequence::Copy)) {
        QGuiApplication::clipboard()->setText(rows_text());
        e->accept();
        return;
    }
    QTreeWidget::keyPressEvent(e);
}

QString StandardsTable::rows_text() const
{
    const QTreeWidgetItem* heading = headerItem();
    QString text = heading->text(0) + QLatin1Char('\t') + heading->text(1) + QLatin1Char('\n');
    const bool all = selectedItems().isEmpty();
    for (int i = 0; i < topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = topLevelItem(i);
        if (all || row->isSelected())
            text += row->text(0) + QLatin1Char('\t') + row->text(1) + QLatin1Char('\n');
    }
    return text;
}

} // namespace spectro
