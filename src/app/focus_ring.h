// SPDX-License-Identifier: GPL-3.0-or-later
// A frame drawn over a widget while it has the focus.
#pragma once

#include <QWidget>

namespace spectro {

// A frame in the highlight colour drawn over a widget while it has the focus, for widgets whose
// style shows no focus of its own (labels, the table, the plot).
class FocusRing : public QWidget {
public:
    explicit FocusRing(QWidget* target);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void paintEvent(QPaintEvent*) override;
};

} // namespace spectro
