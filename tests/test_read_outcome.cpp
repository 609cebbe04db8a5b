// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/read_outcome.h"

#include <QTest>

#include <limits>

using namespace spectro;
using namespace std::chrono_literals;

// Checks by table how one finished wait on a port is judged: data, quiet or gone. A row gives
// whether bytes were ready, the port's error, the count read, the wait asked for and the time it
// took. In these rows the error other means gone; otherwise ready bytes are data if the count is
// above zero and gone if not. With nothing ready the time decides: at least half of the wait is
// quiet, less is gone.
Q_DECLARE_METATYPE(spectro::PortError)
Q_DECLARE_METATYPE(spectro::ReadOutcome)
Q_DECLARE_METATYPE(std::chrono::nanoseconds)

class TestReadOutcome : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decides_data_quiet_or_gone_data()
    {
        using ns = std::chrono::nanoseconds;
        constexpr auto most = ns::max();
        // std::int64_t and qint64 can be different types of the same size, and a row value must
        // have exactly its column's type; hence the casts to qint64, and to ns for the literals.
        constexpr auto big = std::numeric_limits<std::int64_t>::max();
        QTest::addColumn<bool>("ready");
        QTest::addColumn<PortError>("error");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<ns>("asked");
        QTest::addColumn<ns>("took");
        QTest::addColumn<ReadOutcome>("outcome");
        const auto none = PortError::none;
        const auto timeout = PortError::timeout;
        const auto other = PortError::other;
        const auto data = ReadOutcome::data;
        const auto quiet = ReadOutcome::quiet;
        const auto gone = ReadOutcome::gone;

        QTest::newRow("bytes at once") << true << none << qint64(5) << ns(100ms) << ns(0) << data;
        QTest::newRow("bytes after a while")
            << true << none << qint64(1) << ns(100ms) << ns(99ms) << data;
        QTest::newRow("bytes, stale timeout")
            << true << timeout << qint64(3) << ns(100ms) << ns(1ms) << data;
        QTest::newRow("bytes from a zero wait")
            << true << none << qint64(4) << ns(0) << ns(0) << data;
        QTest::newRow("most bytes") << true << none << qint64(big) << most << most << data;

        QTest::newRow("timed out")
            << false << timeout << qint64(0) << ns(100ms) << ns(100ms) << quiet;
        QTest::newRow("timed out late")
            << false << timeout << qint64(0) << ns(100ms) << ns(3s) << quiet;
        QTest::newRow("no error, full wait")
            << false << none << qint64(0) << ns(100ms) << ns(101ms) << quiet;
        // The boundary itself is quiet: 50 ms is half of 100 ms. One nanosecond less is gone, in a
        // row below.
        QTest::newRow("half the wait")
            << false << none << qint64(0) << ns(100ms) << ns(50ms) << quiet;
        // Half of a zero wait is zero, so returning at once is in time.
        QTest::newRow("zero wait at once") << false << none << qint64(0) << ns(0) << ns(0) << quiet;
        QTest::newRow("zero wait, timeout")
            << false << timeout << qint64(0) << ns(0) << ns(20us) << quiet;
        QTest::newRow("one ms, full")
            << false << timeout << qint64(0) << ns(1ms) << ns(1ms) << quiet;
        // Doubling the time taken would overflow here; the comparison has to hold at the largest
        // duration.
        QTest::newRow("longest wait, full")
            << false << timeout << qint64(0) << most << most << quiet;

        QTest::newRow("read failed") << false << other << qint64(0) << ns(100ms) << ns(0) << gone;
        QTest::newRow("failed after full wait")
            << false << other << qint64(0) << ns(100ms) << ns(100ms) << gone;
        // Eight bytes do not outweigh a failed read.
        QTest::newRow("failed with bytes")
            << true << other << qint64(8) << ns(100ms) << ns(0) << gone;
        QTest::newRow("failed on a zero wait")
            << false << other << qint64(0) << ns(0) << ns(0) << gone;
        QTest::newRow("ready, nothing read")
            << true << none << qint64(0) << ns(100ms) << ns(0) << gone;
        QTest::newRow("ready, read error")
            << true << none << qint64(-1) << ns(100ms) << ns(0) << gone;
        QTest::newRow("ready, nothing, zero wait")
            << true << none << qint64(0) << ns(0) << ns(0) << gone;
        // The same error and times are quiet when nothing was ready, in the row "timed out"; ready
        // with nothing to read makes it gone.
        QTest::newRow("ready, nothing, full wait")
            << true << timeout << qint64(0) << ns(100ms) << ns(100ms) << gone;
        QTest::newRow("returned at once")
            << false << none << qint64(0) << ns(100ms) << ns(0) << gone;
        // A reported timeout is not taken at its word: 30 us of 100 ms is too short to have
        // waited.
        QTest::newRow("returned at once, timeout")
            << false << timeout << qint64(0) << ns(100ms) << ns(30us) << gone;
        QTest::newRow("just under half")
            << false << none << qint64(0) << ns(100ms) << ns(50ms - 1ns) << gone;
        QTest::newRow("one ms, at once")
            << false << none << qint64(0) << ns(1ms) << ns(10us) << gone;
        QTest::newRow("longest wait, at once")
            << false << none << qint64(0) << most << ns(0) << gone;
        QTest::newRow("least bytes") << true << none << qint64(std::numeric_limits<qint64>::min())
                                     << ns(100ms) << ns(0) << gone;
    }
    void decides_data_quiet_or_gone()
    {
        QFETCH(bool, ready);
        QFETCH(PortError, error);
        QFETCH(qint64, bytes);
        QFETCH(std::chrono::nanoseconds, asked);
        QFETCH(std::chrono::nanoseconds, took);
        QFETCH(ReadOutcome, outcome);
        // The braces fill the input by position, and asked and took share a type, so swapping them
        // would still compile.
        QCOMPARE(read_outcome({ready, error, bytes, asked, took}), outcome);
    }
};

QTEST_GUILESS_MAIN(TestReadOutcome)
#include "test_read_outcome.moc"
