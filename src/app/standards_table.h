// SPDX-License-Identifier: GPL-3.0-or-later
// The table of standards, one row per standard in order of entry.
#pragma once

#include <QTreeWidget>

namespace spectro {

// The Copy key copies the selected rows, or all rows when none is selected, as tab-separated text
// under a heading line, in the table's order.
class StandardsTable : public QTreeWidget {
public:
    // Two columns, "Conc" and "Abs", each `column_width` wide, and `rows` rows high where there is
    // room; on a small screen as few as `min_rows`, and it scrolls.
    StandardsTable(QWidget* parent, int rows, int min_rows, int column_width);

    QSize sizeHint() const override { return hint_; }
    QSize minimumSizeHint() const override { return minimum_; }

    // Appends a row for a standard: the concentration and the absorbance as the table writes
    // them, and scrolls it into view.
    void add_row(double conc, double absorbance);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    // A scroll bar only once the table has given up rows: at its full height the keys and the
    // latest row's scrolling into view serve, and the columns keep their whole width.
    void resizeEvent(QResizeEvent* e) override;

private:
    QString rows_text() const;

    QSize hint_;
    QSize minimum_;
};

} // namespace spectro
