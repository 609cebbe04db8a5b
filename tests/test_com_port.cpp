// SPDX-License-Identifier: GPL-3.0-or-later
// The serial port on Windows, on a COM port whose far end the test holds: under Wine, one of
// the ports that tests/wine_devices.sh links to a pseudo-terminal joined to a second one, the
// device's end, which the test writes to (tests/pty_device_windows.cpp).
#include "port_reads.h"
#include "pty_device.h"

#include "acquisition/port_list.h"
#include "acquisition/port_name.h"
#include "acquisition/serial_port.h"

#include <QElapsedTimer>
#include <QTest>

#include <windows.h>

#include <chrono>

using namespace spectro;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(spectro::OpenFailure)

namespace {

// The ways a port's name may be typed.
enum class Spelling { as_named, lower_case, device_path };

QString spelled(const QString& name, Spelling spelling)
{
    switch (spelling) {
    case Spelling::lower_case:
        return name.toLower();
    case Spelling::device_path:
        return QStringLiteral("\\\\.\\") + name;
    case Spelling::as_named:
        break;
    }
    return name;
}

} // namespace

Q_DECLARE_METATYPE(Spelling)

class TestComPort : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // What the system lists with a port linked by hand.
    void initTestCase()
    {
        PtyDevice device;
        qInfo("with %s linked, the system lists %lld serial ports", qPrintable(device.port_name()),
              qlonglong(serial_ports_of_the_system().size()));
        for (const SystemPort& port : serial_ports_of_the_system())
            qInfo("  %s: %s", qPrintable(port.name), qPrintable(port.description));
    }

    // What the device sends arrives as sent, by any spelling of the port's name.
    void opens_and_reads_data()
    {
        QTest::addColumn<Spelling>("spelling");
        QTest::newRow("as named") << Spelling::as_named;
        QTest::newRow("lower case") << Spelling::lower_case;
        QTest::newRow("device path") << Spelling::device_path;
    }
    void opens_and_reads()
    {
        QFETCH(Spelling, spelling);
        PtyDevice device;
        SerialPort port;
        QVERIFY2(port.open(spelled(device.port_name(), spelling)), qPrintable(port.error().text));
        QVERIFY(port.is_open());
        QCOMPARE(port.error().code, 0);
        const QByteArray sent("0.5000\r\n1.25\n\x01\xff\n", 17);
        QVERIFY(device.write(sent));
        QCOMPARE(read_bytes(port, sent.size()), sent);
    }

    // Nothing sent: the read comes back quiet once its time is up, and data after it still comes.
    void quiet_read_times_out_data()
    {
        QTest::addColumn<int>("timeout_ms");
        QTest::newRow("no wait") << 0;
        QTest::newRow("100 ms") << 100;
        QTest::newRow("700 ms") << 700;
    }
    void quiet_read_times_out()
    {
        QFETCH(int, timeout_ms);
        PtyDevice device;
        SerialPort port;
        QVERIFY2(port.open(device.port_name()), qPrintable(port.error().text));
        QByteArray chunk("left over");
        QElapsedTimer took;
        took.start();
        QCOMPARE(port.read(chunk, std::chrono::milliseconds(timeout_ms)), ReadOutcome::quiet);
        const qint64 ms = took.elapsed();
        QCOMPARE(chunk, QByteArray());
        QVERIFY2(ms >= timeout_ms * 9 / 10, qPrintable(QString::number(ms)));
        QVERIFY2(ms < timeout_ms + 2000, qPrintable(QString::number(ms)));
        QVERIFY(device.write("1.0\n"));
        QCOMPARE(read_bytes(port, 4), QByteArray("1.0\n"));
    }

    // The port is this program's alone: a second open is refused, in the words of a port that
    // another program holds, and the first still reads.
    void second_open_is_refused_as_held()
    {
        PtyDevice device;
        SerialPort first;
        QVERIFY2(first.open(device.port_name()), qPrintable(first.error().text));
        SerialPort second;
        QVERIFY(!second.open(device.port_name()));
        QVERIFY(!second.is_open());
        QVERIFY2(second.error().code == ERROR_ACCESS_DENIED ||
                     second.error().code == ERROR_SHARING_VIOLATION,
                 qPrintable(QString::number(second.error().code)));
        QVERIFY(!second.error().text.isEmpty());
        QCOMPARE(classify_open_failure(second.error().code, this_platform), OpenFailure::held);
        QVERIFY(device.write("3.0\n"));
        QCOMPARE(read_bytes(first, 4), QByteArray("3.0\n"));
        first.close();
        SerialPort again;
        QVERIFY2(again.open(device.port_name()), qPrintable(again.error().text));
    }

    // A port that is not there, by the system's code.
    void missing_port_is_not_found_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("COM199") << QStringLiteral("COM199");
        QTest::newRow("no such name") << QStringLiteral("NOPORT");
    }
    void missing_port_is_not_found()
    {
        QFETCH(QString, name);
        SerialPort port;
        QVERIFY(!port.open(name));
        QVERIFY(!port.is_open());
        QCOMPARE(classify_open_failure(port.error().code, this_platform), OpenFailure::not_found);
        QVERIFY(!port.error().text.isEmpty());
    }

    // Reading a port that is not open says so, as a line gone.
    void closed_port_is_gone()
    {
        SerialPort port;
        QByteArray chunk("left over");
        QCOMPARE(port.read(chunk, 100ms), ReadOutcome::gone);
        QCOMPARE(chunk, QByteArray());
        QCOMPARE(port.error().code, int(ERROR_INVALID_HANDLE));
    }

    // The line cut, as a board pulled out: the read fails, and the port is gone.
    void far_end_closing_is_gone()
    {
        PtyDevice device;
        SerialPort port;
        QVERIFY2(port.open(device.port_name()), qPrintable(port.error().text));
        QVERIFY(device.write("2.0\n"));
        QCOMPARE(read_bytes(port, 4), QByteArray("2.0\n"));
        device.unplug();
        QByteArray chunk;
        ReadOutcome outcome = ReadOutcome::quiet;
        QElapsedTimer took;
        took.start();
        while (outcome == ReadOutcome::quiet && took.elapsed() < 10000)
            outcome = port.read(chunk, 500ms);
        QCOMPARE(outcome, ReadOutcome::gone);
        QVERIFY(port.error().code != 0);
        QVERIFY(port.is_open()); // until the reader closes it
    }
};

QTEST_GUILESS_MAIN(TestComPort)
#include "test_com_port.moc"
