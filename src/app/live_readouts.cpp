// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/live_readouts.h"

#include "acquisition/ingest.h"
#include "app/app.h"
#include "app/fitted_label.h"
#include "app/number_text.h"

#include <QStringList>
#include <QTimer>

#include <algorithm>

namespace spectro {

namespace {

// A readout that no longer follows the device: grey, and still 4.5:1 against white.
const QColor stale_grey(0x76, 0x76, 0x76);
constexpr int readout_check_ms = 500;
// A screen reader hears a readout's new value at most this often; what it asks is always live.
constexpr int readout_announce_ms = 500;

} // namespace

LiveReadouts::LiveReadouts(FittedLabel* vol_lbl, FittedLabel* abs_lbl, QObject* owner)
    : vol_lbl_(vol_lbl)
    , abs_lbl_(abs_lbl)
{
    for (FittedLabel* readout : {vol_lbl_, abs_lbl_}) {
        readout->set_announce_interval(readout_announce_ms);
        readout->reserve_mark_room();
    }
    timer = new QTimer(owner);
    timer->setInterval(readout_check_ms);
    QObject::connect(timer, &QTimer::timeout, owner, [this] { check(); });
}

void LiveReadouts::set_texts(const Reading& r)
{
    vol_lbl_->set_text(format_fixed(r.voltage, 4) + QStringLiteral(" V"));
    abs_lbl_->set_text(format_fixed(r.absorbance, 4));
    shown_ = r;
}

void LiveReadouts::show(Reading r)
{
    set_texts(r);
    freshness_.reading(r.t_ms);
    steadiness_.add(r.t_ms, r.voltage);
    show_state(std::nullopt, steady_now_ms());
}

void LiveReadouts::show_old(Reading r)
{
    set_texts(r);
    freshness_.old_reading(r.t_ms);
    // A value from another port says nothing of how the new one settles.
    steadiness_.clear();
    check();
}

void LiveReadouts::watch()
{
    freshness_.watch(steady_now_ms(), stale_);
    steadiness_.clear();
    timer->start();
    check();
}

void LiveReadouts::set_present(bool present)
{
    freshness_.set_present(present);
    if (!present)
        steadiness_.clear(); // the device back may hold another sample
    check();
}

void LiveReadouts::check()
{
    if (!timer->isActive())
        return;
    const qint64 now = steady_now_ms();
    show_state(freshness_.stale_seconds(now), now);
}

// The accessible description holds what a screen reader should hear once, when it changes: the
// age while stale (each new second is news), the light's limit, or the trend's state alone. The
// tool tip, read only on request, also gives the figures that move with every reading: the
// converter step's absorbance, how long the reading has been steady, the rate of change.
void LiveReadouts::show_state(std::optional<qint64> stale_seconds, qint64 now)
{
    const bool stale = stale_seconds.has_value();
    struct Texts {
        FittedLabel* label;
        Readout readout;
        QString details;
        QString tip;
    };
    Texts texts[] = {{vol_lbl_, Readout::voltage, {}, {}}, {abs_lbl_, Readout::absorbance, {}, {}}};
    FittedLabel::Mark mark = FittedLabel::Mark::none;
    if (stale) {
        for (Texts& t : texts)
            t.details = stale_text(*stale_seconds);
        // Readings after a pause are judged afresh: the pause may have been a new sample.
        steadiness_.clear();
    } else if (shown_) {
        const LightNote note = light_note(shown_->voltage, shown_->blank_voltage);
        const Trend trend = steadiness_.trend();
        const double slope = steadiness_.slope();
        const qint64 steady_s = trend == Trend::steady
                                    ? std::max<qint64>(0, now - *steadiness_.steady_since()) / 1000
                                    : 0;
        if (note.limit != LightLimit::none)
            mark = FittedLabel::Mark::warning;
        else if (trend == Trend::steady || trend == Trend::changing)
            mark = trend == Trend::steady ? FittedLabel::Mark::steady : FittedLabel::Mark::changing;
        for (Texts& t : texts) {
            QStringList tip_lines;
            if (note.limit != LightLimit::none) {
                t.details = light_text(note, false);
                tip_lines << light_text(note, true);
            } else {
                t.details = trend_state_text(trend, slope, t.readout);
            }
            const QString trend_line =
                trend_text(trend, slope, steady_s, shown_->blank_voltage.has_value(), t.readout,
                           steadiness_.readings());
            if (!trend_line.isEmpty())
                tip_lines << trend_line;
            t.tip = tip_lines.join(QLatin1Char('\n'));
        }
    }
    for (const Texts& t : texts) {
        if (stale != stale_) {
            QPalette p = t.label->palette();
            p.setColor(QPalette::WindowText, stale ? stale_grey : Qt::black);
            t.label->setPalette(p);
        }
        t.label->set_mark(mark);
        t.label->set_tip_details(t.tip);
        t.label->set_details(t.details);
    }
    stale_ = stale;
}

// The reading path: the reader thread ingests each number under the state's lock and hands the
// reading to the GUI thread, which shows it.
SerialReader::Sink App::reading_sink(quint64 reader)
{
    return [this, reader](double v) {
        // Stamped here, when the reader has it, not when the window gets round to showing it.
        const Reading r = ingest_reading(state, v, steady_now_ms());
        post_to_ui([this, r, reader] {
            if (reader == reader_in_use)
                show_reading(r);
            else
                readouts->show_old(r);
        });
    };
}

SerialReader::Presence App::presence_sink(quint64 reader)
{
    return [this, reader](bool present) {
        post_to_ui([this, present, reader] {
            if (reader == reader_in_use)
                readouts->set_present(present);
        });
    };
}

void App::show_reading(Reading r)
{
    readouts->show(r);
}

} // namespace spectro
