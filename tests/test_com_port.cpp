// SPDX-License-Identifier: GPL-3.0-or-later
// The serial port on Windows, on a COM port whose far end the test holds: under Wine, COMn linked
// to a pseudo-terminal joined to a second one, the device's end (tests/wine_com_port.sh makes
// both). SPECTRO_TEST_PORT names the port, SPECTRO_TEST_DEVICE the device's end (a file the test
// writes to), SPECTRO_TEST_HANG_UP a file whose making asks for the line to be cut, as a board
// pulled out.
#include "port_reads.h"

#include "acquisition/port_list.h"
#include "acquisition/port_name.h"
#include "acquisition/serial_port.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <windows.h>

#include <chrono>

using namespace spectro;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(spectro::OpenFailure)

namespace {

QString port_name()
{
    return qEnvironmentVariable("SPECTRO_TEST_PORT");
}

// The device's end of the line, opened for writing as any file.
class Device {
public:
    Device()
    {
        const QString path = qEnvironmentVariable("SPECTRO_TEST_DEVICE");
        handle_ = ::CreateFileW(reinterpret_cast<LPCWSTR>(path.utf16()), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                nullptr);
    }
    ~Device() { close(); }
    bool is_open() const { return handle_ != INVALID_HANDLE_VALUE; }
    bool write(const QByteArray& bytes)
    {
        DWORD n = 0;
        return ::WriteFile(handle_, bytes.constData(), DWORD(bytes.size()), &n, nullptr) &&
               n == DWORD(bytes.size());
    }
    void close()
    {
        if (is_open())
            ::CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

} // namespace

class TestComPort : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!port_name().isEmpty(), "SPECTRO_TEST_PORT names no port");
        qInfo("the system lists %lld serial ports", qlonglong(serial_ports_of_the_system().size()));
        for (const SystemPort& port : serial_ports_of_the_system())
            qInfo("  %s: %s", qPrintable(port.name), qPrintable(port.description));
    }

    // What the device sends arrives as sent, by any spelling of the port's name.
    void opens_and_reads_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("as named") << port_name();
        QTest::newRow("lower case") << port_name().toLower();
        QTest::newRow("device path") << QStringLiteral("\\\\.\\") + port_name();
    }
    void opens_and_reads()
    {
        QFETCH(QString, name);
        Device device;
        QVERIFY(device.is_open());
        SerialPort port;
        QVERIFY2(port.open(name), qPrintable(port.error().text));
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
        Device device;
        SerialPort port;
        QVERIFY2(port.open(port_name()), qPrintable(port.error().text));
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
        Device device;
        SerialPort first;
        QVERIFY2(first.open(port_name()), qPrintable(first.error().text));
        SerialPort second;
        QVERIFY(!second.open(port_name()));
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
        QVERIFY2(again.open(port_name()), qPrintable(again.error().text));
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

    // The line cut, as a board pulled out: the read fails, and the port is gone. Last, since the
    // line does not come back.
    void far_end_closing_is_gone()
    {
        Device device;
        SerialPort port;
        QVERIFY2(port.open(port_name()), qPrintable(port.error().text));
        QVERIFY(device.write("2.0\n"));
        QCOMPARE(read_bytes(port, 4), QByteArray("2.0\n"));
        QFile hang_up(qEnvironmentVariable("SPECTRO_TEST_HANG_UP"));
        QVERIFY2(hang_up.open(QIODevice::WriteOnly), qPrintable(hang_up.fileName()));
        hang_up.close();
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
