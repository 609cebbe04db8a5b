// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/stale_readout.h"

#include <QTest>

#include <limits>
#include <optional>
#include <vector>

using namespace spectro;

// A class of its own rather than a container, which Qt's metatype would register as a sequence
// with std::function converters: Debian's Qt cannot link those against libc++.
struct Times : std::vector<qint64> {
    using std::vector<qint64>::vector;
};
Q_DECLARE_METATYPE(Times)

namespace {
constexpr qint64 lowest = std::numeric_limits<qint64>::min();
constexpr qint64 highest = std::numeric_limits<qint64>::max();
constexpr qint64 fresh = -1;        // no stale seconds
constexpr qint64 none = lowest + 7; // no reading on show
} // namespace

class TestStaleReadout : public QObject {
    Q_OBJECT

    // A row: the port connected at `connected`, its readings at `readings`; by default the
    // reading on show is its latest and the readouts were fresh when it was connected.
    static void row(const char* name, qint64 connected, const Times& readings, qint64 now,
                    qint64 seconds, std::optional<qint64> shown = {}, bool stale_at_connect = false)
    {
        if (!shown && !readings.empty())
            shown = readings.back();
        QTest::newRow(name) << connected << readings << now << seconds << shown.value_or(none)
                            << stale_at_connect;
    }

private Q_SLOTS:
    void stale_seconds_data()
    {
        QTest::addColumn<qint64>("connected");
        QTest::addColumn<Times>("readings");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<qint64>("seconds"); // or `fresh`
        QTest::addColumn<qint64>("shown");   // or `none`
        QTest::addColumn<bool>("stale_at_connect");
        const Times ten_a_second{0, 100, 200, 300, 400, 500, 600, 700, 800};
        const Times one_a_second{0, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000};
        row("nothing yet, 1999 ms", 0, {}, 1999, fresh);
        row("nothing yet, 2 s", 0, {}, 2000, 2);
        row("nothing yet, 9.9 s", 5000, {}, 14900, 9);
        row("one reading, 1999 ms", 0, {1000}, 2999, fresh);
        row("one reading, 2 s", 0, {1000}, 3000, 2);
        row("fast readings: 2 s still applies", 0, ten_a_second, 2799, fresh);
        row("fast readings, 2 s", 0, ten_a_second, 2800, 2);
        row("1 s pace, 3 s is expected", 0, one_a_second, 11000, fresh);
        row("1 s pace, a little over 3 s", 0, one_a_second, 11001, 3);
        // A pause counts once it has come twice; a single one among short gaps is a stall.
        const Times two_pauses{0, 1000, 1001, 1002, 1003, 2003, 2004, 2005, 2006};
        row("bursts after two pauses: the pause counts", 0, two_pauses, 5006, fresh);
        row("bursts after two pauses, past it", 0, two_pauses, 5007, 3);
        row("burst after one pause: no pace", 0, {0, 1000, 1001, 1002, 1003}, 3002, fresh);
        row("burst after one pause, 2 s on", 0, {0, 1000, 1001, 1002, 1003}, 3003, 2);
        row("a slow device's first gap is its pace", 0, {0, 3000}, 11999, fresh);
        row("a slow device's first gap, past it", 0, {0, 3000}, 12001, 9);
        row("the reading just came", 0, {500, 600}, 600, fresh);
        row("clock before the last reading", 0, {500, 600}, 100, fresh);
        row("clock before connecting", 5000, {}, lowest, fresh);
        row("whole range since connecting", lowest, {}, highest, 18446744073709551LL);
        row("gap of the whole range, then at once", lowest, {lowest, highest}, highest, fresh);
        // The pace is that of the last minute: a gap that ended longer ago is forgotten.
        row("gap ended long ago", lowest, {lowest, 0}, highest, 9223372036854775LL);
        row("out of order: a backward gap counts as none", 0, {5000, 1000}, 3000, 2);
        row("near the lowest time", lowest, {lowest + 1}, lowest + 2001, 2);

        // 20 lines every 5 s: quiet for 3 s of every 5, and still live.
        Times bursts;
        for (qint64 start : {0, 5000, 10000, 15000, 20000})
            for (qint64 i = 0; i < 20; ++i)
                bursts.push_back(start + i * 10);
        row("bursts every 5 s, between two", 0, bursts, 24190, fresh);
        row("bursts every 5 s, three pauses quiet", 0, bursts, 20190 + 3 * 4810, fresh);
        row("bursts every 5 s, past three pauses", 0, bursts, 20190 + 3 * 4810 + 1, 14);
        // The bursts' pace is forgotten a minute after the last burst.
        Times burst_then_fast = bursts;
        for (qint64 t = 20200; t <= 90000; t += 100)
            burst_then_fast.push_back(t);
        row("fast again for a minute after the bursts", 0, burst_then_fast, 92000, 2);

        // After Connect to another port: the value on show came from the old one.
        row("reconnected while stale: stays stale", 10000, {}, 10000, 7, 3000, true);
        row("reconnected while stale, counts from the value", 10000, {}, 12500, 9, 3000, true);
        row("reconnected while stale, the new port sends", 10000, {11000}, 11500, fresh, 11000,
            true);
        row("reconnected while fresh: the usual patience", 10000, {}, 11999, fresh, 9500);
        row("reconnected while fresh, silent port", 10000, {}, 12000, 2, 9500);
    }
    void stale_seconds()
    {
        QFETCH(qint64, connected);
        QFETCH(Times, readings);
        QFETCH(qint64, now);
        QFETCH(qint64, seconds);
        QFETCH(qint64, shown);
        QFETCH(bool, stale_at_connect);
        ReadingPace pace;
        for (qint64 t : readings)
            pace.add(t);
        ReadoutTimes times;
        times.connected_ms = connected;
        times.last_ms = pace.last();
        times.pace_gap_ms = pace.pace_gap(now);
        if (shown != none)
            times.shown_ms = shown;
        times.stale_at_connect = stale_at_connect;
        const std::optional<qint64> stale = spectro::stale_seconds(times, now);
        QCOMPARE(stale.value_or(fresh), seconds);
    }

    // A device's story, told as events at steady-clock times: "c0" the port connected at 0,
    // "r1000" a reading received at 1000, "g" the device gone, "b" back, "o" a late reading from
    // the old port. `looks` is the readouts at each whole second from `from`: B black, G grey.
    void story_data()
    {
        QTest::addColumn<QString>("events");
        QTest::addColumn<qint64>("from");
        QTest::addColumn<QString>("looks");
        const auto every = [](qint64 first, qint64 last, qint64 step) {
            QStringList events;
            for (qint64 t = first; t <= last; t += step)
                events << QStringLiteral("r%1").arg(t);
            return events.join(QLatin1Char(' '));
        };
        const auto each_second = [&](qint64 first, qint64 last) {
            return every(first, last, 1000);
        };
        // Ten a second, one stall of 20 s (a busy hub), ten a second again, then silent: the
        // stall is no pace, so the readouts turn grey 2 s into the silence, not a minute.
        QTest::newRow("10/s, one stall of 20 s, then silent")
            << QStringLiteral("c0 ") + every(0, 10000, 100) + QLatin1Char(' ') +
                   every(30000, 40000, 100)
            << qint64(8) << QStringLiteral("BBBBGGGGGGGGGGGGGGGGGGBBBBBBBBBBBBGGGGGG");
        // A device that sends every 3 s stays black between its readings from its first gap on
        // (the only gap there is); one in bursts of five every 4 s from its third pause on, once
        // the pause has been seen twice.
        QTest::newRow("every 3 s") << QStringLiteral("c0 ") + every(0, 30000, 3000) << qint64(0)
                                   << QStringLiteral("BBGBBBBBBBBBBBBBBBBBBBBBBBBBBBBB");
        QStringList bursts;
        for (qint64 start = 0; start <= 20000; start += 4000)
            bursts << every(start, start + 400, 100);
        QTest::newRow("bursts every 4 s")
            << QStringLiteral("c0 ") + bursts.join(QLatin1Char(' ')) << qint64(0)
            << QStringLiteral("BBBGBBBGBBBBBBBBBBBBBBBBBBBBB");
        const QString ten_seconds = QStringLiteral("c0 ") + each_second(0, 10000);
        // Unplugged for 30 s: the 31 s between the readings around it is no pace of the device.
        QTest::newRow("outage, then silent while plugged")
            << ten_seconds + QStringLiteral(" g10500 b40500 ") + each_second(41000, 50000)
            << qint64(49) << QStringLiteral("BBBBBGGGGG");
        QTest::newRow("outage: grey from going until the next reading")
            << ten_seconds + QStringLiteral(" g10500 b40500 ") + each_second(41000, 50000)
            << qint64(10) << QStringLiteral("BGGGGG");
        QTest::newRow("outage: back, still grey until it sends")
            << ten_seconds + QStringLiteral(" g10500 b40500 ") + each_second(41000, 50000)
            << qint64(38) << QStringLiteral("GGGBBB");
        // Unplugged and replugged twice: the old value stays grey.
        QTest::newRow("second outage: the old value stays old")
            << ten_seconds + QStringLiteral(" g10500 b20500 r21000 g21500 b31500 r45000")
            << qint64(20) << QStringLiteral("GBGGGGGGGGGGGGGGGGGGGGGGGBB");
        // A pace of the device from before an outage is still its pace.
        QTest::newRow("slow pace survives an outage")
            << QStringLiteral("c0 r0 r5000 r10000 g10500 b11500 r12000") << qint64(12)
            << QStringLiteral("BBBBBBBBBBBBBBBBGG");
        QTest::newRow("gone before any reading")
            << QStringLiteral("c0 g500 b1500") << qint64(0) << QStringLiteral("BGGGG");
        QTest::newRow("late reading from the old port after a return")
            << QStringLiteral("c0 r0 r1000 g1500 b2500 o3000") << qint64(1)
            << QStringLiteral("BGGGG");
    }
    void story()
    {
        QFETCH(QString, events);
        QFETCH(qint64, from);
        QFETCH(QString, looks);
        ReadoutFreshness freshness;
        QString seen;
        const QStringList list = events.split(QLatin1Char(' '));
        qsizetype next = 0;
        for (qint64 second = from; seen.size() < looks.size(); ++second) {
            const qint64 now = second * 1000;
            for (; next < list.size() && list[next].mid(1).toLongLong() <= now; ++next) {
                const qint64 t = list[next].mid(1).toLongLong();
                switch (list[next][0].toLatin1()) {
                case 'c':
                    freshness.watch(t, false);
                    break;
                case 'r':
                    freshness.reading(t);
                    break;
                case 'o':
                    freshness.old_reading(t);
                    break;
                case 'g':
                    freshness.set_present(false);
                    break;
                case 'b':
                    freshness.set_present(true);
                    break;
                default:
                    QFAIL(qPrintable(list[next]));
                }
            }
            seen += freshness.stale_seconds(now) ? QLatin1Char('G') : QLatin1Char('B');
        }
        QCOMPARE(seen, looks);
    }

    // The device went after the latest reading: stale at once, for at least a second, whatever
    // the times.
    void gone_since_last_data()
    {
        QTest::addColumn<qint64>("shown");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<qint64>("seconds");
        QTest::newRow("just now") << qint64(1000) << qint64(1000) << qint64(1);
        QTest::newRow("12 s ago") << qint64(1000) << qint64(13500) << qint64(12);
        QTest::newRow("whole range") << lowest << highest << qint64(18446744073709551LL);
        QTest::newRow("clock before the reading") << qint64(1000) << qint64(999) << fresh;
    }
    void gone_since_last()
    {
        QFETCH(qint64, shown);
        QFETCH(qint64, now);
        QFETCH(qint64, seconds);
        ReadoutTimes times;
        times.connected_ms = lowest;
        times.last_ms = shown;
        times.shown_ms = shown;
        times.gone_since_last = true;
        QCOMPARE(spectro::stale_seconds(times, now).value_or(fresh), seconds);
    }

    void text()
    {
        QCOMPARE(stale_text(2), QStringLiteral("No reading for 2 s"));
        QCOMPARE(stale_text(18446744073709551LL),
                 QStringLiteral("No reading for 18446744073709551 s"));
    }
};

QTEST_GUILESS_MAIN(TestStaleReadout)
#include "test_stale_readout.moc"
