// SPDX-License-Identifier: GPL-3.0-or-later
// A label that never asks its column for more room than the column has.
#pragma once

#include <QElapsedTimer>
#include <QLabel>

class QTimer;

namespace spectro {

// Shows each line of its text cut at the end with an ellipsis when the line is wider than the
// label's place, and then offers the whole text as its tool tip. text() stays the whole text, and
// copying a selection copies from the whole text. Details about the value (how far to trust it,
// how old it is) follow in the tool tip and are the label's accessible description.
class FittedLabel : public QLabel {
    Q_OBJECT
public:
    FittedLabel(const QString& text, QWidget* parent);

    // Sets the text and tells assistive tools that it changed (QLabel::setText tells them only
    // while the label has no accessible name of its own).
    void set_text(const QString& text);

    // Tells assistive tools of a new text at most once every `ms` milliseconds, then of the
    // latest text; the text they ask for is always the label's own. 0: every change at once.
    void set_announce_interval(int ms);

    // Sets the details; assistive tools are told when they change.
    void set_details(const QString& details);
    const QString& details() const { return details_; }
    // Details for the tool tip alone, in place of details() while not empty: they may say more
    // and change more often than assistive tools should be told of.
    void set_tip_details(const QString& details) { tip_details_ = details; }

    // The tool tip as it stands: the whole text when it is cut, then the details.
    QString tip() const;

    // A small mark painted right of the text, in the text's colour, saying how far to trust it.
    enum class Mark { none, steady, changing, warning };
    void set_mark(Mark mark);
    Mark mark() const { return mark_; }
    // Keeps room for the mark on both sides, so that the text stays where it was centred.
    void reserve_mark_room();
    // Where the mark is painted, in the label's coordinates.
    QRect mark_rect() const;

    // True when the layout gave the label less width than its text needs.
    bool is_cut() const;
    // The lines as painted while nothing is selected, joined by line feeds.
    QString shown_text() const;

    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void announce_text();

    void update_mark_room();

    QString details_;
    QString tip_details_;
    Mark mark_ = Mark::none;
    bool mark_room_ = false;
    int announce_ms_ = 0;
    QString announced_text_;    // the text as assistive tools last heard of it
    QElapsedTimer announced_;   // since then
    QTimer* pending_ = nullptr; // announces the latest text when the interval is over
};

} // namespace spectro
