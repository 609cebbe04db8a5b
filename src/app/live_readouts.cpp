// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/live_readouts.h"

#include "acquisition/ingest.h"
#include "app/app.h"
#include "app/fitted_label.h"
#include "app/number_text.h"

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
    clock_.start();
    for (FittedLabel* readout : {vol_lbl_, abs_lbl_})
        readout->set_announce_interval(readout_announce_ms);
    timer = new QTimer(owner);
    timer->setInterval(readout_check_ms);
    QObject::connect(timer, &QTimer::timeout, owner, [this] { check(); });
}

void LiveReadouts::set_texts(Reading r)
{
    vol_lbl_->set_text(format_fixed(r.voltage, 4) + QStringLiteral(" V"));
    abs_lbl_->set_text(format_fixed(r.absorbance, 4));
}

void LiveReadouts::show(Reading r)
{
    set_texts(r);
    const qint64 now = clock_.elapsed();
    pace_.add(now);
    shown_ms_ = now;
    if (stale_)
        show_staleness(std::nullopt);
}

void LiveReadouts::show_old(Reading r)
{
    set_texts(r);
    shown_ms_ = clock_.elapsed();
    check();
}

void LiveReadouts::watch()
{
    connected_ms_ = clock_.elapsed();
    pace_.clear();
    stale_at_connect_ = stale_;
    device_gone_ = false;
    timer->start();
    check();
}

void LiveReadouts::set_present(bool present)
{
    device_gone_ = !present;
    check();
}

void LiveReadouts::check()
{
    if (!timer->isActive())
        return;
    const qint64 now = clock_.elapsed();
    ReadoutTimes times;
    times.connected_ms = connected_ms_;
    times.last_ms = pace_.last();
    times.longest_gap_ms = pace_.longest_gap(now);
    times.shown_ms = shown_ms_;
    times.stale_at_connect = stale_at_connect_;
    std::optional<qint64> seconds = stale_seconds(times, now);
    if (device_gone_ && !seconds) {
        // A device that is gone sends nothing more: no need to wait to know it.
        const qint64 since = shown_ms_.value_or(connected_ms_);
        seconds = std::max<qint64>(1, (now - since) / 1000);
    }
    show_staleness(seconds);
}

void LiveReadouts::show_staleness(std::optional<qint64> seconds)
{
    const bool stale = seconds.has_value();
    const QString details = stale ? stale_text(*seconds) : QString();
    for (FittedLabel* readout : {vol_lbl_, abs_lbl_}) {
        if (stale != stale_) {
            QPalette p = readout->palette();
            p.setColor(QPalette::WindowText, stale ? stale_grey : Qt::black);
            readout->setPalette(p);
        }
        readout->set_details(details);
    }
    stale_ = stale;
}

// The reading path: the reader thread ingests each number under the state's lock and hands the
// reading to the GUI thread, which shows it.
SerialReader::Sink App::reading_sink(quint64 reader)
{
    return [this, reader](double v) {
        const Reading r = ingest_reading(state, v);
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
