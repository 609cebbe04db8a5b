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
constexpr qint64 fresh = -1; // no stale seconds
} // namespace

class TestStaleReadout : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void stale_seconds_data()
    {
        QTest::addColumn<qint64>("connected");
        QTest::addColumn<Times>("readings");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<qint64>("seconds"); // or `fresh`
        const Times ten_a_second{0, 100, 200, 300, 400, 500, 600, 700, 800};
        const Times one_a_second{0, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000};
        QTest::newRow("nothing yet, 1999 ms") << 0LL << Times{} << 1999LL << fresh;
        QTest::newRow("nothing yet, 2 s") << 0LL << Times{} << 2000LL << 2LL;
        QTest::newRow("nothing yet, 9.9 s") << 5000LL << Times{} << 14900LL << 9LL;
        QTest::newRow("one reading, 1999 ms") << 0LL << Times{1000} << 2999LL << fresh;
        QTest::newRow("one reading, 2 s") << 0LL << Times{1000} << 3000LL << 2LL;
        QTest::newRow("fast readings: 2 s still applies") << 0LL << ten_a_second << 2799LL << fresh;
        QTest::newRow("fast readings, 2 s") << 0LL << ten_a_second << 2800LL << 2LL;
        QTest::newRow("1 s pace, 3 s is expected") << 0LL << one_a_second << 11000LL << fresh;
        QTest::newRow("1 s pace, a little over 3 s") << 0LL << one_a_second << 11001LL << 3LL;
        QTest::newRow("burst after a pause: the pause counts")
            << 0LL << Times{0, 1000, 1001, 1002, 1003} << 4003LL << fresh;
        QTest::newRow("burst after a pause, past it")
            << 0LL << Times{0, 1000, 1001, 1002, 1003} << 4004LL << 3LL;
        QTest::newRow("the reading just came") << 0LL << Times{500, 600} << 600LL << fresh;
        QTest::newRow("clock before the last reading") << 0LL << Times{500, 600} << 100LL << fresh;
        QTest::newRow("clock before connecting") << 5000LL << Times{} << lowest << fresh;
        QTest::newRow("whole range since connecting")
            << lowest << Times{} << highest << 18446744073709551LL;
        QTest::newRow("gap of the whole range, then at once")
            << lowest << Times{lowest, highest} << highest << fresh;
        QTest::newRow("gap overflowing three times")
            << lowest << Times{lowest, 0} << highest << fresh;
        QTest::newRow("out of order: a backward gap counts as none")
            << 0LL << Times{5000, 1000} << 3000LL << 2LL;
        QTest::newRow("near the lowest time")
            << lowest << Times{lowest + 1} << lowest + 2001 << 2LL;
    }
    void stale_seconds()
    {
        QFETCH(qint64, connected);
        QFETCH(Times, readings);
        QFETCH(qint64, now);
        QFETCH(qint64, seconds);
        const std::optional<qint64> stale = spectro::stale_seconds(connected, readings, now);
        QCOMPARE(stale.value_or(fresh), seconds);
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
