// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/port_name.h"

#include <QTest>

using namespace spectro;

// Checks two pieces of port logic from tables: how a typed name becomes the identity of a port,
// and how a failed open becomes advice for the user. Qt Test runs each _data method first, then
// calls the method of the same name once per row, where QFETCH reads the values by column name.
// The platform is a column like the others, so the rules of Windows, macOS and Linux are checked
// on whichever system runs the tests.
Q_DECLARE_METATYPE(spectro::Platform)

class TestPortName : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Names with the same identity are one port; names with different identities are not.
    void identity_follows_the_system_data()
    {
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
        // Without the escapes this is \\.\COM5: the device prefix goes and the case is folded,
        // leaving COM5.
        QTest::newRow("win device path") << on_windows << "\\\\.\\COM5"
                                         << "COM5";
        QTest::newRow("win device path, lower case") << on_windows << "\\\\.\\com5"
                                                     << "COM5";
        QTest::newRow("win COM15 is another port") << on_windows << "COM15"
                                                   << "COM15";
        // This one is \\?\COM5, whose prefix is not the one removed above, so the name comes back
        // whole.
        QTest::newRow("win not a device path") << on_windows << "\\\\?\\COM5"
                                               << "\\\\?\\COM5";

        const Platform on_macos = Platform::MacOS;
        // macOS gives one serial device a dial-in node (tty.) and a call-out node (cu.); both get
        // the call-out name, so they compare as one port.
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
        // The point after tty matters: ttys003 has none and stays as it is.
        QTest::newRow("mac tty without point") << on_macos << "/dev/ttys003"
                                               << "/dev/ttys003";
        // The change to cu. is confined to /dev/, so a file of such a name elsewhere keeps it.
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
        // addRow formats its name like printf, so the platform's number keeps the three row names
        // apart. An empty name must stay empty and not turn into /dev/.
        for (Platform p : {on_windows, on_macos, on_linux})
            QTest::addRow("empty names no port, %d", int(p)) << p << ""
                                                             << "";
        // A COM name is nothing special here: it is a relative name under /dev/, and since case
        // counts, COM5 and com5 are two ports.
        QTest::newRow("linux COM5") << on_linux << "COM5"
                                    << "/dev/COM5";
        QTest::newRow("linux com5") << on_linux << "com5"
                                    << "/dev/com5";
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

    // Why a port did not open, from the serial library's kind of error and words.
    void open_failures_data()
    {
        QTest::addColumn<bool>("permission");
        QTest::addColumn<bool>("not_found");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Platform>("platform");
        QTest::addColumn<QString>("advice"); // how it begins
        const Platform on_linux = Platform::Linux;
        const Platform on_windows = Platform::Windows;
        const Platform on_macos = Platform::MacOS;
        const QString held = QStringLiteral("Another program holds the port");
        // The permission flag alone does not settle the advice; on Linux the words do. A lock or a
        // busy device means another program, while Permission denied points to the user's rights.
        QTest::newRow("lock file")
            << true << false << "Permission error while locking the device" << on_linux << held;
        QTest::newRow("busy") << true << false << "Device or resource busy" << on_linux << held;
        QTest::newRow("access") << true << false << "Permission denied" << on_linux
                                << "This user may not open the port";
        // On Windows a refused access is read as a port in use, so the same flags give other
        // advice than Permission denied does on Linux.
        QTest::newRow("windows: in use")
            << true << false << "Access is denied." << on_windows << held;
        QTest::newRow("no such port")
            << false << true << "No such file or directory" << on_linux << "No port of that name";
        QTest::newRow("other") << false << false << "Unknown error" << on_macos << "";
    }
    void open_failures()
    {
        QFETCH(bool, permission);
        QFETCH(bool, not_found);
        QFETCH(QString, text);
        QFETCH(Platform, platform);
        QFETCH(QString, advice);
        const QString said =
            open_failure_advice(classify_open_failure(permission, not_found, text, platform));
        // Any string starts with the empty string, so a row without advice has to check for
        // emptiness; startsWith would pass whatever was said.
        QVERIFY2(advice.isEmpty() ? said.isEmpty() : said.startsWith(advice), qPrintable(said));
    }
};

QTEST_APPLESS_MAIN(TestPortName)
#include "test_port_name.moc"
