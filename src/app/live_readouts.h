// SPDX-License-Identifier: GPL-3.0-or-later
// The two big readouts: the latest reading, grey while it is no longer the device's present one.
#pragma once

#include "acquisition/stale_readout.h"
#include "acquisition/ingest.h"

#include <QElapsedTimer>

#include <optional>

class QObject;
class QTimer;

namespace spectro {

class FittedLabel;

class LiveReadouts {
public:
    // Both labels and the timer live in `owner`'s widgets; the timer is a child of `owner`.
    LiveReadouts(FittedLabel* vol_lbl, FittedLabel* abs_lbl, QObject* owner);

    // Shows a reading; the readouts look live again at once.
    void show(Reading r);
    // Shows a reading from the port read before the last watch(), which arrived late: it is the
    // latest value, but says nothing of the new port, so the readouts stay as live or as stale
    // as they are, and their age counts from it.
    void show_old(Reading r);
    // A new port is read from now on: the readouts turn grey while it sends nothing, and a value
    // from the old port stays grey, if it was, until the new port sends.
    void watch();
    // The device went (false) or came back (true).
    void set_present(bool present);
    // Decides whether the readouts are stale and shows it. Run by the timer, which runs from the
    // first watch() on.
    void check();

    QTimer* timer = nullptr;

private:
    void set_texts(Reading r);
    void show_staleness(std::optional<qint64> seconds);

    FittedLabel* vol_lbl_;
    FittedLabel* abs_lbl_;
    QElapsedTimer clock_;
    qint64 connected_ms_ = 0;
    ReadingPace pace_;               // of the port read now
    std::optional<qint64> shown_ms_; // when the reading on show arrived
    bool stale_at_connect_ = false;
    bool device_gone_ = false;
    bool stale_ = false;
};

} // namespace spectro
