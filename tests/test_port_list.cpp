// SPDX-License-Identifier: GPL-3.0-or-later
// The serial ports Linux shows in sysfs, from a sysfs made here: which terminals are ports, by the
// driver behind each, and what each is.
#include "acquisition/port_list.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace spectro;

namespace {

// Device folders with their bus and driver links, files in them, and the tty class folder whose
// entries lead to the terminals, as the kernel lays them out.
class FakeSysfs {
public:
    bool valid() const { return root_.isValid() && ok_; }
    QString tty_class() const { return root_.filePath(QStringLiteral("class/tty")); }

    // The device folder devices/`path` on `bus`, driven by `driver` unless empty.
    void device(const QString& path, const QString& bus, const QString& driver = {})
    {
        const QString folder = devices(path);
        const QString bus_folder = root_.filePath(QStringLiteral("bus/") + bus);
        mkpath(folder);
        mkpath(bus_folder + QStringLiteral("/drivers"));
        link(bus_folder, folder + QStringLiteral("/subsystem"));
        if (!driver.isEmpty()) {
            const QString driver_folder = bus_folder + QStringLiteral("/drivers/") + driver;
            mkpath(driver_folder);
            link(driver_folder, folder + QStringLiteral("/driver"));
        }
    }

    // A USB device: its descriptors, and its product name unless empty.
    void usb_device(const QString& path, const QByteArray& vendor, const QByteArray& product)
    {
        device(path, QStringLiteral("usb"), QStringLiteral("usb"));
        file(path + QStringLiteral("/idVendor"), vendor + '\n');
        if (!product.isEmpty())
            file(path + QStringLiteral("/product"), product + '\n');
    }

    void file(const QString& path, const QByteArray& text)
    {
        QFile f(devices(path));
        ok_ = ok_ && f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
    }

    // The terminal `name` of the device devices/`device`, or a virtual one without a device link
    // when `device` is empty; `type` is the UART type the serial core shows, when given.
    void tty(const QString& name, const QString& device, const QByteArray& type = {})
    {
        const QString folder = device.isEmpty() ? devices(QStringLiteral("virtual/tty/") + name)
                                                : devices(device + QStringLiteral("/tty/") + name);
        mkpath(folder);
        if (!device.isEmpty())
            link(devices(device), folder + QStringLiteral("/device"));
        if (!type.isEmpty()) {
            QFile f(folder + QStringLiteral("/type"));
            ok_ = ok_ && f.open(QIODevice::WriteOnly) && f.write(type + '\n') > 0;
        }
        mkpath(tty_class());
        link(folder, tty_class() + QLatin1Char('/') + name);
    }

private:
    QString devices(const QString& path) const
    {
        return root_.filePath(QStringLiteral("devices/") + path);
    }
    void mkpath(const QString& path) { ok_ = ok_ && QDir().mkpath(path); }
    void link(const QString& target, const QString& link)
    {
        ok_ = ok_ && (QFile::exists(link) || QFile::link(target, link));
    }

    QTemporaryDir root_;
    bool ok_ = true;
};

} // namespace

class TestPortList : public QObject {
    Q_OBJECT

    FakeSysfs sys;
    QList<SystemPort> ports;

private Q_SLOTS:
    void initTestCase()
    {
        // USB: a root hub with a product name of its own, and boards behind it.
        const QString hub = QStringLiteral("pci0000:00/0000:00:14.0/usb1");
        sys.usb_device(hub, "1d6b", "xHCI Host Controller");
        // A board with a native USB port (USB CDC ACM): the driver is its interface's.
        sys.usb_device(hub + "/1-1", "2341", "Arduino Uno");
        sys.device(hub + "/1-1/1-1:1.0", "usb", "cdc_acm");
        sys.tty("ttyACM0", hub + "/1-1/1-1:1.0");
        // One that names no product: not the hub's name.
        sys.usb_device(hub + "/1-2", "2341", "");
        sys.device(hub + "/1-2/1-2:1.0", "usb", "cdc_acm");
        sys.tty("ttyACM1", hub + "/1-2/1-2:1.0");
        // USB-serial converters: the terminal's device is the converter's port, on the bus
        // usb-serial, behind the interface.
        const struct {
            const char* device;
            const char* vendor;
            const char* product;
            const char* interface_driver;
            const char* port_driver;
            const char* tty;
        } converters[] = {
            {"1-3", "0403", "FT232R USB UART", "ftdi_sio", "ftdi_sio", "ttyUSB0"},
            {"1-4", "1a86", "USB Serial", "ch341", "ch341-uart", "ttyUSB1"},
            {"1-5", "10c4", "CP2102N USB to UART Bridge Controller", "cp210x", "cp210x",
             "ttyUSB10"},
            {"1-6", "067b", "USB-Serial Controller", "pl2303", "pl2303", "ttyUSB2"},
        };
        for (const auto& c : converters) {
            const QString device = hub + QLatin1Char('/') + QLatin1String(c.device);
            const QString interface = device + QLatin1Char('/') + QLatin1String(c.device) + ":1.0";
            const QString port = interface + QLatin1Char('/') + QLatin1String(c.tty);
            sys.usb_device(device, c.vendor, c.product);
            sys.device(interface, "usb", c.interface_driver);
            sys.device(port, "usb-serial", c.port_driver);
            sys.tty(c.tty, port);
        }
        // A converter whose port no driver has taken (yet).
        sys.usb_device(hub + "/1-7", "0403", "FT232R USB UART");
        sys.device(hub + "/1-7/1-7:1.0", "usb");
        sys.device(hub + "/1-7/1-7:1.0/ttyUSB3", "usb-serial");
        sys.tty("ttyUSB3", hub + "/1-7/1-7:1.0/ttyUSB3");

        // A Raspberry Pi: its PL011 UART, and its mini-UART as ttyS0.
        sys.device("platform/soc/fe201000.serial", "amba", "uart-pl011");
        sys.tty("ttyAMA0", "platform/soc/fe201000.serial");
        sys.device("platform/soc/fe215040.serial", "platform", "bcm2835-aux-uart");
        sys.tty("ttyS0", "platform/soc/fe215040.serial", "4");
        // The 8250 driver's legacy ports, where it found no UART.
        sys.device("platform/serial8250", "platform", "serial8250");
        for (const char* name : {"ttyS1", "ttyS2", "ttyS3"})
            sys.tty(name, "platform/serial8250", "0");
        // Newer kernels put the serial core's controller and port devices between a terminal and
        // its hardware: a legacy port, a PC's port found by the firmware, a Pi's mini-UART.
        sys.device("platform/serial8250/serial8250:0", "serial-base", "ctrl");
        sys.device("platform/serial8250/serial8250:0/serial8250:0.4", "serial-base", "port");
        sys.tty("ttyS4", "platform/serial8250/serial8250:0/serial8250:0.4", "0");
        sys.device("pnp0/00:00", "pnp", "serial");
        sys.device("pnp0/00:00/00:00:0", "serial-base", "ctrl");
        sys.device("pnp0/00:00/00:00:0/00:00:0.0", "serial-base", "port");
        sys.tty("ttyS5", "pnp0/00:00/00:00:0/00:00:0.0", "4");
        sys.device("platform/soc/fe215041.serial", "platform", "bcm2835-aux-uart");
        sys.device("platform/soc/fe215041.serial/fe215041.serial:0", "serial-base", "ctrl");
        sys.device("platform/soc/fe215041.serial/fe215041.serial:0/fe215041.serial:0.0",
                   "serial-base", "port");
        sys.tty("ttyS6", "platform/soc/fe215041.serial/fe215041.serial:0/fe215041.serial:0.0", "4");
        // A legacy port where the driver did find a UART (an old PC's COM1).
        sys.tty("ttyS7", "platform/serial8250", "4");
        // A legacy port without a type to say so.
        sys.tty("ttyS8", "platform/serial8250");

        // Terminals without a device.
        for (const char* name : {"tty", "tty0", "tty1", "console", "ptmx", "ttyprintk"})
            sys.tty(name, QString());
        QVERIFY(sys.valid());
        ports = serial_ports_in_sysfs(sys.tty_class());
    }

    void chooses_ports_by_their_driver_data()
    {
        QTest::addColumn<QString>("tty");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QString>("description");
        QTest::newRow("USB CDC with its product") << "ttyACM0" << true << "Arduino Uno";
        QTest::newRow("USB CDC naming no product") << "ttyACM1" << true << "";
        QTest::newRow("USB-serial ftdi_sio") << "ttyUSB0" << true << "FT232R USB UART";
        QTest::newRow("USB-serial ch341-uart") << "ttyUSB1" << true << "USB Serial";
        QTest::newRow("USB-serial cp210x")
            << "ttyUSB10" << true << "CP2102N USB to UART Bridge Controller";
        QTest::newRow("USB-serial pl2303") << "ttyUSB2" << true << "USB-Serial Controller";
        QTest::newRow("USB-serial without a driver") << "ttyUSB3" << false << "";
        QTest::newRow("Pi PL011") << "ttyAMA0" << true << "";
        QTest::newRow("Pi mini-UART ttyS0") << "ttyS0" << true << "";
        for (const char* name : {"ttyS1", "ttyS2", "ttyS3"})
            QTest::addRow("legacy 8250 %s", name) << name << false << "";
        QTest::newRow("legacy 8250 behind the serial core") << "ttyS4" << false << "";
        QTest::newRow("PC port behind the serial core") << "ttyS5" << true << "";
        QTest::newRow("Pi mini-UART behind the serial core") << "ttyS6" << true << "";
        QTest::newRow("legacy 8250 with a UART") << "ttyS7" << true << "";
        QTest::newRow("legacy 8250 without a type") << "ttyS8" << false << "";
        for (const char* name : {"tty", "tty0", "tty1", "console", "ptmx", "ttyprintk"})
            QTest::addRow("%s has no device", name) << name << false << "";
    }
    void chooses_ports_by_their_driver()
    {
        QFETCH(QString, tty);
        QFETCH(bool, listed);
        QFETCH(QString, description);
        const QString name = QStringLiteral("/dev/") + tty;
        const auto found = std::find_if(ports.cbegin(), ports.cend(),
                                        [&](const SystemPort& p) { return p.name == name; });
        QCOMPARE(found != ports.cend(), listed);
        if (listed)
            QCOMPARE(found->description, description);
    }

    // Each port once, ordered by its name's stem, then its number.
    void lists_in_order_of_names()
    {
        QStringList names;
        for (const SystemPort& p : ports)
            names << p.name;
        QCOMPARE(names, (QStringList{"/dev/ttyACM0", "/dev/ttyACM1", "/dev/ttyAMA0", "/dev/ttyS0",
                                     "/dev/ttyS5", "/dev/ttyS6", "/dev/ttyS7", "/dev/ttyUSB0",
                                     "/dev/ttyUSB1", "/dev/ttyUSB2", "/dev/ttyUSB10"}));
    }

    void no_tty_class_no_ports()
    {
        QTemporaryDir empty;
        QCOMPARE(serial_ports_in_sysfs(empty.filePath(QStringLiteral("class/tty"))),
                 QList<SystemPort>());
    }
};

QTEST_GUILESS_MAIN(TestPortList)
#include "test_port_list.moc"
