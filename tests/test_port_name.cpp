// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/port_name.h"

#include <QTest>

#include <cerrno>
#include <limits>

using namespace spectro;

// Checks on plain values, with no port opened, how a typed port name becomes an identity and a
// path, and how a system's error code becomes a failure kind and its advice. QTest calls the slot
// ending in _data first to build a table, then runs the slot it belongs to once per row. The
// platform is a column handed on as an argument, so one run covers the Windows, macOS and Linux
// rules whatever the host. The metatype declarations let the two enums be stored in those tables.
Q_DECLARE_METATYPE(spectro::Platform)
Q_DECLARE_METATYPE(spectro::OpenFailure)

class TestPortName : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Names with the same identity are one port; names with different identities are not.
    void identity_follows_the_system_data()
    {
        // Rows must stream their values in the order and with the types of these columns. QFETCH
        // finds a column by this string and by a variable of the same name, so a rename has to be
        // made in both slots.
        QTest::addColumn<Platform>("platform");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("identity");
        const Platform on_windows = Platform::Windows;
        QTest::newRow("win COM5") << on_windows << "COM5"
                                  << "COM5";
        QTest::newRow("win com5") << on_windows << "com5"
                                  << "COM5";
        QTest::newRow("win Com5") << on_windows << "Com5"
                                  << "COM5";
        // Unescaped, the name is \\.\COM5. The prefix goes and letters are raised, so \\.\com5,
        // com5 and COM5 all end as COM5 and count as one port.
        QTest::newRow("win device path") << on_windows << "\\\\.\\COM5"
                                         << "COM5";
        QTest::newRow("win device path, lower case") << on_windows << "\\\\.\\com5"
                                                     << "COM5";
        QTest::newRow("win COM15 is another port") << on_windows << "COM15"
                                                   << "COM15";
        QTest::newRow("win not a device path") << on_windows << "\\\\?\\COM5"
                                               << "\\\\?\\COM5";

        // macOS gives one serial device two nodes, tty.* for dial-in and cu.* for call-out. Both
        // must map to the cu. form, or one device would pass for two ports.
        const Platform on_macos = Platform::MacOS;
        QTest::newRow("mac dial-in") << on_macos << "/dev/tty.usbmodem1101"
                                     << "/dev/cu.usbmodem1101";
        QTest::newRow("mac call-out") << on_macos << "/dev/cu.usbmodem1101"
                                      << "/dev/cu.usbmodem1101";
        QTest::newRow("mac relative dial-in") << on_macos << "tty.usbmodem1101"
                                              << "/dev/cu.usbmodem1101";
        QTest::newRow("mac relative call-out") << on_macos << "cu.usbmodem1101"
                                               << "/dev/cu.usbmodem1101";
        QTest::newRow("mac case kept") << on_macos << "/dev/cu.USBmodem1101"
                                       << "/dev/cu.USBmodem1101";
        // The twin rule needs the point after tty: ttys003 is a pseudo-terminal with no cu. node,
        // so its name stays as it is.
        QTest::newRow("mac tty without point") << on_macos << "/dev/ttys003"
                                               << "/dev/ttys003";
        // Outside /dev the tty. prefix means nothing, so the file name alone must not trigger the
        // change to cu.
        QTest::newRow("mac elsewhere") << on_macos << "/tmp/tty.x"
                                       << "/tmp/tty.x";

        const Platform on_linux = Platform::Linux;
        QTest::newRow("linux path") << on_linux << "/dev/ttyUSB0"
                                    << "/dev/ttyUSB0";
        QTest::newRow("linux relative") << on_linux << "ttyUSB0"
                                        << "/dev/ttyUSB0";
        QTest::newRow("linux case kept") << on_linux << "/dev/ttyusb0"
                                         << "/dev/ttyusb0";
        QTest::newRow("linux tty. is no twin") << on_linux << "/dev/tty.x"
                                               << "/dev/tty.x";
        // An empty name has to stay empty. Putting /dev/ in front of it, as for other relative
        // names, would give the folder an identity as if it were a port.
        for (Platform p : {on_windows, on_macos, on_linux})
            QTest::addRow("empty names no port, %d", int(p)) << p << ""
                                                             << "";
        // COM names have no special meaning here: they are relative names like others, and their
        // case counts, so COM5 and com5 are two ports.
        QTest::newRow("linux COM5") << on_linux << "COM5"
                                    << "/dev/COM5";
        QTest::newRow("linux com5") << on_linux << "com5"
                                    << "/dev/com5";
        // A relative name may hold slashes. It still gets /dev/ in front, because only a leading
        // slash makes it absolute.
        QTest::newRow("linux relative path") << on_linux << "serial/by-id/x"
                                             << "/dev/serial/by-id/x";
        QTest::newRow("linux pty") << on_linux << "/dev/pts/7"
                                   << "/dev/pts/7";
    }
    void identity_follows_the_system()
    {
        QFETCH(Platform, platform);
        QFETCH(QString, name);
        QFETCH(QString, identity);
        QCOMPARE(port_identity(name, platform), identity);
    }

    // The path opened for a name as typed.
    void path_of_a_name_data()
    {
        QTest::addColumn<Platform>("platform");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        const Platform on_windows = Platform::Windows;
        QTest::newRow("win COM5") << on_windows << "COM5"
                                  << "\\\\.\\COM5";
        QTest::newRow("win COM15") << on_windows << "COM15"
                                   << "\\\\.\\COM15";
        QTest::newRow("win case kept") << on_windows << "com5"
                                       << "\\\\.\\com5";
        // A name that already has the prefix must not get a second one.
        QTest::newRow("win device path") << on_windows << "\\\\.\\COM5"
                                         << "\\\\.\\COM5";
        for (Platform p : {Platform::MacOS, Platform::Linux}) {
            QTest::addRow("absolute, %d", int(p)) << p << "/dev/ttyACM0"
                                                  << "/dev/ttyACM0";
            QTest::addRow("relative, %d", int(p)) << p << "ttyACM0"
                                                  << "/dev/ttyACM0";
            QTest::addRow("COM name, %d", int(p)) << p << "COM3"
                                                  << "/dev/COM3";
            QTest::addRow("elsewhere, %d", int(p)) << p << "/tmp/ttyBOARD"
                                                   << "/tmp/ttyBOARD";
            QTest::addRow("relative path, %d", int(p)) << p << "serial/by-id/x"
                                                       << "/dev/serial/by-id/x";
        }
        // Path and identity part here: the identity of this name is /dev/cu.usbmodem1101, but the
        // node opened is the one typed. An identity is for comparing ports, not for opening them.
        QTest::newRow("mac dial-in kept") << Platform::MacOS << "/dev/tty.usbmodem1101"
                                          << "/dev/tty.usbmodem1101";
        for (Platform p : {on_windows, Platform::MacOS, Platform::Linux})
            QTest::addRow("empty names no port, %d", int(p)) << p << ""
                                                             << "";
    }
    void path_of_a_name()
    {
        QFETCH(Platform, platform);
        QFETCH(QString, name);
        QFETCH(QString, path);
        QCOMPARE(port_path(name, platform), path);
    }

    // Why a port did not open, from the system's code for the failure.
    void open_failures_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<Platform>("platform");
        QTest::addColumn<OpenFailure>("failure");
        QTest::addColumn<QString>("advice"); // how it begins
        const QString held = QStringLiteral("Another program holds the port");
        const QString not_allowed = QStringLiteral("This user may not open the port");
        const QString not_found = QStringLiteral("No port of that name");
        // The ends of int's range, to show that extreme codes fall through to other instead of
        // matching a known failure.
        constexpr int top = std::numeric_limits<int>::max();
        constexpr int bottom = std::numeric_limits<int>::min();

        for (Platform p : {Platform::Linux, Platform::MacOS}) {
            // Puts the platform's number into the row names, so that the rows of the two passes
            // can be told apart in the test output.
            const int i = int(p);
            QTest::addRow("no such file, %d", i)
                << ENOENT << p << OpenFailure::not_found << not_found;
            QTest::addRow("no such device, %d", i)
                << ENODEV << p << OpenFailure::not_found << not_found;
            QTest::addRow("no device at that address, %d", i)
                << ENXIO << p << OpenFailure::not_found << not_found;
            QTest::addRow("busy, %d", i) << EBUSY << p << OpenFailure::held << held;
            // The code a non-blocking flock() gives when another process has the lock, hence the
            // same outcome as EBUSY.
            QTest::addRow("locked, %d", i) << EWOULDBLOCK << p << OpenFailure::held << held;
            QTest::addRow("access, %d", i)
                << EACCES << p << OpenFailure::not_allowed << not_allowed;
            QTest::addRow("not permitted, %d", i)
                << EPERM << p << OpenFailure::not_allowed << not_allowed;
            QTest::addRow("not a terminal, %d", i) << ENOTTY << p << OpenFailure::other << "";
            QTest::addRow("I/O error, %d", i) << EIO << p << OpenFailure::other << "";
            // Zero means no error was reported, so no cause is claimed and the advice stays empty.
            QTest::addRow("no error, %d", i) << 0 << p << OpenFailure::other << "";
            QTest::addRow("negative, %d", i) << -1 << p << OpenFailure::other << "";
            QTest::addRow("top, %d", i) << top << p << OpenFailure::other << "";
            QTest::addRow("bottom, %d", i) << bottom << p << OpenFailure::other << "";
        }

        // GetLastError()'s codes, whatever the words in the user's language.
        const Platform on_windows = Platform::Windows;
        // Written as plain numbers, since the Windows headers that name these codes are not
        // included and the rows must compile on other hosts too.
        QTest::newRow("win file not found")
            << 2 << on_windows << OpenFailure::not_found << not_found;
        QTest::newRow("win path not found")
            << 3 << on_windows << OpenFailure::not_found << not_found;
        // Unlike EACCES above, this counts as held: Windows opens a serial port for one user at a
        // time and answers a second open with access denied.
        QTest::newRow("win access denied") << 5 << on_windows << OpenFailure::held << held;
        QTest::newRow("win sharing violation") << 32 << on_windows << OpenFailure::held << held;
        QTest::newRow("win success") << 0 << on_windows << OpenFailure::other << "";
        QTest::newRow("win invalid handle") << 6 << on_windows << OpenFailure::other << "";
        QTest::newRow("win device not ready") << 21 << on_windows << OpenFailure::other << "";
        QTest::newRow("win semaphore timeout") << 121 << on_windows << OpenFailure::other << "";
        // 65538 is 65536 + 2, so its low 16 bits equal the code for file not found. Cutting the
        // code to 16 bits would wrongly give not_found.
        QTest::newRow("win file not found + 65536")
            << 65538 << on_windows << OpenFailure::other << "";
        // The negative of access denied: a lookup that dropped the sign would report the port as
        // held.
        QTest::newRow("win negative") << -5 << on_windows << OpenFailure::other << "";
        QTest::newRow("win top") << top << on_windows << OpenFailure::other << "";
        QTest::newRow("win bottom") << bottom << on_windows << OpenFailure::other << "";
        // errno's numbers are other errors there: 16 (EBUSY) is ERROR_CURRENT_DIRECTORY, 13
        // (EACCES) ERROR_INVALID_DATA.
        QTest::newRow("win errno EBUSY") << 16 << on_windows << OpenFailure::other << "";
        QTest::newRow("win errno EACCES") << 13 << on_windows << OpenFailure::other << "";
    }
    void open_failures()
    {
        QFETCH(int, code);
        QFETCH(Platform, platform);
        QFETCH(OpenFailure, failure);
        QFETCH(QString, advice);
        QCOMPARE(classify_open_failure(code, platform), failure);
        // The advice is asked for the expected failure, which equals the classified one here,
        // since QCOMPARE leaves the slot on a mismatch.
        const QString said = open_failure_advice(failure);
        // Each string starts with the empty string, so startsWith alone would pass for whatever
        // advice came back. An empty expectation therefore demands empty advice, while the others
        // fix only the opening words and leave the rest free to change.
        QVERIFY2(advice.isEmpty() ? said.isEmpty() : said.startsWith(advice), qPrintable(said));
    }
};

// Builds no application object: the functions under test are called directly and need no event
// loop.
QTEST_APPLESS_MAIN(TestPortName)
#include "test_port_name.moc"
