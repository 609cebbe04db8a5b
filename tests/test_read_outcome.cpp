// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/read_outcome.h"

#include <QTest>

#include <cerrno>
#include <limits>

using namespace spectro;

// Checks a pure decision: five values from one wait and read on a port go in, and data, quiet or
// gone comes out. A table supplies the values, so no port is opened and no error has to be
// provoked. The declaration lets the enum travel through the table as a QVariant, which addColumn
// and QFETCH rely on.
Q_DECLARE_METATYPE(spectro::ReadOutcome)

class TestReadOutcome : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs this slot with the test of the same name without _data, and runs that test
    // once for each row. Values must follow the column order and match the column types exactly,
    // hence the qint64 casts on plain literals.
    void decides_data_quiet_or_gone_data()
    {
        constexpr qint64 most = std::numeric_limits<qint64>::max();
        constexpr qint64 least = std::numeric_limits<qint64>::min();
        constexpr int top_code = std::numeric_limits<int>::max();
        constexpr int bottom_code = std::numeric_limits<int>::min();
        QTest::addColumn<int>("wait_error");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<bool>("hung_up");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<int>("read_error");
        QTest::addColumn<ReadOutcome>("outcome");
        const auto data = ReadOutcome::data;
        const auto quiet = ReadOutcome::quiet;
        const auto gone = ReadOutcome::gone;

        QTest::newRow("bytes") << 0 << true << false << qint64(5) << 0 << data;
        QTest::newRow("one byte") << 0 << true << false << qint64(1) << 0 << data;
        QTest::newRow("most bytes") << 0 << true << false << most << 0 << data;
        // What was sent before the line went is still read.
        QTest::newRow("bytes, then hung up") << 0 << true << true << qint64(12) << 0 << data;
        // A successful call need not reset errno, so a positive count outranks whatever code is
        // left over.
        QTest::newRow("bytes, stale code") << 0 << true << false << qint64(3) << EIO << data;

        QTest::newRow("timed out") << 0 << false << false << qint64(0) << 0 << quiet;
        QTest::newRow("wait cut by a signal") << EINTR << false << false << qint64(0) << 0 << quiet;
        // An interrupted wait says nothing about the line, so EINTR outranks the hang-up flag
        // here.
        QTest::newRow("signal, with a stale hang-up")
            << EINTR << false << true << qint64(0) << 0 << quiet;
        QTest::newRow("nothing there after all")
            << 0 << true << false << qint64(-1) << EAGAIN << quiet;
        QTest::newRow("would block") << 0 << true << false << qint64(-1) << EWOULDBLOCK << quiet;
        QTest::newRow("read cut by a signal") << 0 << true << false << qint64(-1) << EINTR << quiet;

        // A pseudo-terminal whose far end closed, a USB device pulled out.
        QTest::newRow("hung up") << 0 << false << true << qint64(0) << 0 << gone;
        QTest::newRow("hung up, nothing to read") << 0 << true << true << qint64(0) << 0 << gone;
        // EAGAIN alone means quiet, as above; together with a hang-up nothing more will come, so
        // the same failed read counts as gone.
        QTest::newRow("hung up, would block") << 0 << true << true << qint64(-1) << EAGAIN << gone;
        // Zero bytes from a readable port is end of file, while the timed-out row has the same
        // zero with readable false and stays quiet.
        QTest::newRow("end of file") << 0 << true << false << qint64(0) << 0 << gone;
        QTest::newRow("read: I/O error") << 0 << true << false << qint64(-1) << EIO << gone;
        QTest::newRow("read: no such device or address")
            << 0 << true << false << qint64(-1) << ENXIO << gone;
        QTest::newRow("read: no such device") << 0 << true << false << qint64(-1) << ENODEV << gone;
        QTest::newRow("read: bad descriptor") << 0 << true << false << qint64(-1) << EBADF << gone;
        QTest::newRow("read failed, no code") << 0 << true << false << qint64(-1) << 0 << gone;
        QTest::newRow("read failed, top code")
            << 0 << true << false << qint64(-1) << top_code << gone;
        QTest::newRow("read failed, bottom code")
            << 0 << true << false << qint64(-1) << bottom_code << gone;
        QTest::newRow("least bytes") << 0 << true << false << least << 0 << gone;
        QTest::newRow("wait failed") << EBADF << false << false << qint64(0) << 0 << gone;
        QTest::newRow("wait failed, no memory")
            << ENOMEM << false << false << qint64(0) << 0 << gone;
        QTest::newRow("wait failed, top code")
            << top_code << false << false << qint64(0) << 0 << gone;
        QTest::newRow("wait failed, bottom code")
            << bottom_code << false << false << qint64(0) << 0 << gone;
        // The wait's own failure is decided first: 7 bytes would otherwise make this data.
        QTest::newRow("wait failed, stale bytes")
            << EBADF << true << false << qint64(7) << 0 << gone;
    }
    void decides_data_quiet_or_gone()
    {
        QFETCH(int, wait_error);
        QFETCH(bool, readable);
        QFETCH(bool, hung_up);
        QFETCH(qint64, bytes);
        QFETCH(int, read_error);
        QFETCH(ReadOutcome, outcome);
        // The braces fill the fields by position. Swapping the two error codes or the two flags
        // would still compile, so keep this order.
        QCOMPARE(read_outcome({wait_error, readable, hung_up, bytes, read_error}), outcome);
    }
};

// Needs no display: this main creates a QCoreApplication.
QTEST_GUILESS_MAIN(TestReadOutcome)
#include "test_read_outcome.moc"
