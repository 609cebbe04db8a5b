// SPDX-License-Identifier: GPL-3.0-or-later
// The two big readouts: the latest reading, grey while it is no longer the device's present one,
// with a mark that says whether it has settled or the light is beyond what can be measured.
#pragma once

#include "acquisition/ingest.h"
#include "acquisition/stale_readout.h"
#include "photometry/reading_quality.h"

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
    // The device went (false) or came back (true). Whatever it sent before stays old until it
    // sends again.
    void set_present(bool present);
    // Decides whether the readouts are stale and shows it. Run by the timer, which runs from the
    // first watch() on.
    void check();

    QTimer* timer = nullptr;

private:
    void set_texts(const Reading& r);
    void show_state(std::optional<qint64> stale_seconds, qint64 now);

    FittedLabel* vol_lbl_;
    FittedLabel* abs_lbl_;
    ReadoutFreshness freshness_;
    SteadinessTracker steadiness_;
    std::optional<Reading> shown_; // the reading on show
    bool stale_ = false;
};

} // namespace spectro
