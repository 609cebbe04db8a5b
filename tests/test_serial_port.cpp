// SPDX-License-Identifier: GPL-3.0-or-later
// The serial port itself, on a real pseudo-terminal: its settings, its reads, its refusals.
#include "pty_device.h"
#include "port_reads.h"

#include "acquisition/port_name.h"
#include "acquisition/serial_port.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

using namespace spectro;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(spectro::OpenFailure)

namespace {

QString words(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

#ifdef SPECTRO_PORT_PROBE
struct Probe {
    int code = -1;
    QString text;
    int exit_code = -1;
};

// Runs the probe with `arguments` as a user other than root: the tests' own when they do not run as
// root, else the unprivileged user nobody (65534). The probe runs from a copy in a folder that user
// may enter, as the build's may be closed to it.
Probe probe_as_another_user(const QStringList& arguments)
{
    Probe result;
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("port_probe"));
    if (!QFile::copy(QStringLiteral(SPECTRO_PORT_PROBE), copy) ||
        ::chmod(QFile::encodeName(dir.path()).constData(), 0755) != 0 ||
        ::chmod(QFile::encodeName(copy).constData(), 0755) != 0) {
        qWarning("cannot copy the probe to %s", qPrintable(dir.path()));
        return result;
    }
    QProcess process;
    if (::geteuid() == 0)
        process.start(QStringLiteral(SPECTRO_SETPRIV),
                      QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                  QStringLiteral("--clear-groups"), copy} +
                          arguments);
    else
        process.start(copy, arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit) {
        qWarning("the probe did not finish: %s", qPrintable(process.errorString()));
        return result;
    }
    result.exit_code = process.exitCode();
    const QString out = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    const qsizetype tab = out.indexOf(QLatin1Char('\t'));
    bool number = false;
    result.code = out.left(tab).toInt(&number);
    if (!number) {
        qWarning("the probe said \"%s\", \"%s\"", qPrintable(out),
                 process.readAllStandardError().constData());
        result.code = -1;
    }
    result.text = tab < 0 ? QString() : out.mid(tab + 1);
    return result;
}
#endif

} // namespace

class TestSerialPort : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The terminal starts as a console would set it (lines, echo, signals, 7 data bits and parity,
    // another speed): opened, it is raw at 9600 baud, 8N1, and every byte arrives as sent.
    void opens_raw_at_9600_8n1()
    {
        PtyDevice dev;
        termios cooked{};
        QCOMPARE(::tcgetattr(dev.terminal(), &cooked), 0);
        cooked.c_iflag |= ICRNL | IXON | IXOFF | ISTRIP | INPCK;
        cooked.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
        cooked.c_cflag = (cooked.c_cflag & ~tcflag_t(CSIZE | CLOCAL)) | CS7 | PARENB | CSTOPB;
#ifdef CRTSCTS
        cooked.c_cflag |= CRTSCTS;
#endif
        ::cfsetispeed(&cooked, B38400);
        ::cfsetospeed(&cooked, B38400);
        QCOMPARE(::tcsetattr(dev.terminal(), TCSANOW, &cooked), 0);

        SerialPort port;
        QVERIFY2(port.open(dev.port_name()), qPrintable(port.error().text));
        QVERIFY(port.is_open());
        QCOMPARE(port.error().code, 0);

        termios line{};
        QCOMPARE(::tcgetattr(dev.terminal(), &line), 0);
        QCOMPARE(::cfgetispeed(&line), speed_t(B9600));
        QCOMPARE(::cfgetospeed(&line), speed_t(B9600));
        QCOMPARE(line.c_cflag & CSIZE, tcflag_t(CS8));
        QCOMPARE(line.c_cflag & (PARENB | CSTOPB), tcflag_t(0));
        QCOMPARE(line.c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD));
#ifdef CRTSCTS
        QCOMPARE(line.c_cflag & CRTSCTS, tcflag_t(0));
#endif
        QCOMPARE(line.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP | INPCK), tcflag_t(0));
        QCOMPARE(line.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), tcflag_t(0));

        // Carriage returns, the control characters of a console (interrupt, stop and start, erase,
        // end of file), bytes with the top bit set, and more than one read's worth.
        const QByteArray sent = QByteArray("2.5000\r\n\x03\x13\x11\x7f\x04", 13) +
                                QByteArray("\0\xff\xfe\n", 4) + QByteArray(6000, '7') + "\n";
        QVERIFY(dev.write(sent));
        QCOMPARE(read_bytes(port, sent.size()), sent);
    }

    void quiet_read_times_out_data()
    {
        QTest::addColumn<int>("timeout_ms");
        QTest::newRow("0 ms") << 0;
        QTest::newRow("50 ms") << 50;
        QTest::newRow("400 ms") << 400;
    }
    void quiet_read_times_out()
    {
        QFETCH(int, timeout_ms);
        PtyDevice dev;
        SerialPort port;
        QVERIFY2(port.open(dev.port_name()), qPrintable(port.error().text));
        QByteArray chunk("left over");
        QElapsedTimer took;
        took.start();
        QCOMPARE(port.read(chunk, std::chrono::milliseconds(timeout_ms)), ReadOutcome::quiet);
        const qint64 ms = took.elapsed();
        QCOMPARE(chunk, QByteArray());
        // Loosely: it waited, and not for long past the timeout.
        QVERIFY2(ms >= timeout_ms * 9 / 10, qPrintable(QString::number(ms)));
        QVERIFY2(ms < timeout_ms + 2000, qPrintable(QString::number(ms)));

        // And the port still reads.
        QVERIFY(dev.write("1.0\n"));
        QCOMPARE(read_bytes(port, 4), QByteArray("1.0\n"));
    }

    // The far end closes, as a board pulled out: the port is gone, at once, and stays gone.
    void far_end_closing_is_gone()
    {
        PtyDevice dev;
        SerialPort port;
        QVERIFY2(port.open(dev.port_name()), qPrintable(port.error().text));
        QVERIFY(dev.write("1.0\n"));
        QCOMPARE(read_bytes(port, 4), QByteArray("1.0\n"));

        dev.unplug();
        QByteArray chunk;
        QElapsedTimer took;
        took.start();
        QCOMPARE(port.read(chunk, 5s), ReadOutcome::gone);
        QVERIFY2(took.elapsed() < 4000, qPrintable(QString::number(took.elapsed())));
        QCOMPARE(chunk, QByteArray());
        QCOMPARE(port.read(chunk, 100ms), ReadOutcome::gone);
        QVERIFY(port.is_open()); // until the reader closes it
        port.close();
        QVERIFY(!port.is_open());
        QCOMPARE(port.read(chunk, 100ms), ReadOutcome::gone);
        QCOMPARE(port.error().code, EBADF);
    }

    // What cannot be opened says why in the system's code and words, and opens nothing.
    void refusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("code");
        QTest::addColumn<OpenFailure>("failure");
        QTest::newRow("missing") << "/dev/no-such-port-here" << ENOENT << OpenFailure::not_found;
        QTest::newRow("missing, relative")
            << "no-such-port-here" << ENOENT << OpenFailure::not_found;
        QTest::newRow("empty name") << "" << ENOENT << OpenFailure::not_found;
        QTest::newRow("not a terminal") << "/dev/null" << ENOTTY << OpenFailure::other;
        QTest::newRow("a folder") << "/" << ENOTTY << OpenFailure::other;
    }
    void refusals()
    {
        QFETCH(QString, name);
        QFETCH(int, code);
        QFETCH(OpenFailure, failure);
        SerialPort port;
        QVERIFY(!port.open(name));
        QVERIFY(!port.is_open());
        QCOMPARE(port.error().code, code);
        QCOMPARE(port.error().text, words(code));
        QCOMPARE(classify_open_failure(port.error().code, this_platform), failure);
        if (code == ENOENT)
            QCOMPARE(port.error().text, QStringLiteral("No such file or directory"));
    }

    // A second open of a port held here, under any of its names, is refused as busy while the
    // first reads on; closed, the port is free again.
    void second_open_is_refused_as_busy()
    {
        QTemporaryDir dir;
        PtyDevice dev(dir.filePath(QStringLiteral("ttyBOARD")));
        SerialPort first;
        QVERIFY2(first.open(dev.path()), qPrintable(first.error().text));
        for (const QString& name : {dev.path(), dev.port_name()}) {
            SerialPort second;
            QVERIFY(!second.open(name));
            QVERIFY(!second.is_open());
            QCOMPARE(second.error().code, EBUSY);
            QCOMPARE(second.error().text, words(EBUSY));
            QCOMPARE(classify_open_failure(second.error().code, this_platform), OpenFailure::held);
        }
        QVERIFY(dev.write("3.0\n"));
        QCOMPARE(read_bytes(first, 4), QByteArray("3.0\n"));

        first.close();
        SerialPort again;
        QVERIFY2(again.open(dev.port_name()), qPrintable(again.error().text));
        QVERIFY(dev.write("4.0\n"));
        QCOMPARE(read_bytes(again, 4), QByteArray("4.0\n"));
    }

#ifdef SPECTRO_PORT_PROBE
    // Other programs of a user who is not root (whom the system lets through), a terminal program
    // or a second copy of this one, are refused as busy while the port is held, and open it once
    // it is closed: the exclusive use goes with it, though the terminal stays open elsewhere.
    void another_users_program_is_refused_as_busy_data()
    {
        QTest::addColumn<QStringList>("how");
        QTest::newRow("terminal program") << QStringList{QStringLiteral("--plain")};
        QTest::newRow("second copy") << QStringList();
    }
    void another_users_program_is_refused_as_busy()
    {
        QFETCH(QStringList, how);
        PtyDevice dev;
        QCOMPARE(::chmod(QFile::encodeName(dev.path()).constData(), 0666), 0);
        SerialPort held;
        QVERIFY2(held.open(dev.path()), qPrintable(held.error().text));

        const Probe refused = probe_as_another_user(how + QStringList{dev.path()});
        QCOMPARE(refused.code, EBUSY);
        QCOMPARE(refused.text, words(EBUSY));
        QCOMPARE(refused.exit_code, 1);
        QCOMPARE(classify_open_failure(refused.code, this_platform), OpenFailure::held);

        held.close();
        const Probe opened = probe_as_another_user(how + QStringList{dev.path()});
        QCOMPARE(opened.code, 0);
        QCOMPARE(opened.exit_code, 0);
    }
#endif
};

QTEST_GUILESS_MAIN(TestSerialPort)
#include "test_serial_port.moc"
