// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/serial_reader.h"

#include "acquisition/line_framer.h"
#include "acquisition/number_syntax.h"
#include "acquisition/read_outcome.h"

#include <QFileInfo>
#include <QSerialPort>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace spectro {

using namespace std::chrono_literals;

struct SerialReader::Control {
    std::mutex m;
    std::condition_variable cv;
    bool open_reported = false;
    bool open_ok = false;
    QString open_error;
    QString open_advice; // what to do about it, if anything better than its words
    bool reading = false;
    std::atomic<bool> stop{false};

    // Calls `f` unless stopped, under the lock that stop() takes: once stop() has set the flag, no
    // call is under way and none begins, even on a thread that outlives the stop bound.
    template <class F> void hand_over(F&& f)
    {
        std::lock_guard lock(m);
        if (!stop.load())
            f();
    }

    // Sleeps up to `d`; false when told to stop meanwhile.
    bool pause(std::chrono::milliseconds d)
    {
        std::unique_lock lock(m);
        return !cv.wait_for(lock, d, [this] { return stop.load(); });
    }
};

namespace {

void configure(QSerialPort& port, const QString& name)
{
    // An empty name stays empty: QSerialPort would make it "/dev/", a directory, and report a
    // failed ioctl instead of the missing port.
    if (!name.isEmpty())
        port.setPortName(name);
    port.setBaudRate(QSerialPort::Baud9600);
    port.setDataBits(QSerialPort::Data8);
    port.setParity(QSerialPort::NoParity);
    port.setStopBits(QSerialPort::OneStop);
    port.setFlowControl(QSerialPort::NoFlowControl);
}

// Opens the port and asserts DTR. A failure to assert it (a pseudo-terminal has no modem lines)
// is no failure to open.
bool open_port(QSerialPort& port, const QString& name)
{
    configure(port, name);
    if (!port.open(QIODevice::ReadOnly))
        return false;
    // Boards with a native USB port send nothing until the terminal is ready.
    if (!port.setDataTerminalReady(true))
        port.clearError();
    return true;
}

PortError port_error(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::NoError:
        return PortError::none;
    case QSerialPort::TimeoutError:
        return PortError::timeout;
    default:
        return PortError::other;
    }
}

void read_loop(QSerialPort& port, const QString& name, SerialReader::Control& control,
               const SerialReader::Sink& sink, const SerialReader::Presence& presence)
{
    bool present = port.isOpen();
    const auto tell = [&](bool now_present) {
        if (present == now_present)
            return;
        present = now_present;
        if (presence)
            control.hand_over([&] { presence(present); });
    };
    if (!present && presence) // started without the device: it is not there yet
        control.hand_over([&] { presence(false); });
    using Clock = LineFramer::Clock;
    LineFramer framer;
    const auto emit_line = [&](std::string_view line) {
        if (const auto v = parse_line(line))
            control.hand_over([&] { sink(*v); });
    };

    while (!control.stop.load()) {
        if (!port.isOpen()) {
            // The device is gone: try again at a calm pace until it is back or we are stopped.
            if (!open_port(port, name)) {
                if (!control.pause(SerialReader::retry_pause))
                    break;
                continue;
            }
            framer = LineFramer();
            tell(true);
        }

        auto wait = SerialReader::poll_interval;
        if (const auto deadline = framer.deadline()) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
            wait = std::clamp(left, 0ms, wait);
        }
        const auto started = Clock::now();
        const bool ready = port.waitForReadyRead(static_cast<int>(wait.count()));
        const auto took = Clock::now() - started;
        const QByteArray chunk = ready ? port.readAll() : QByteArray();
        const ReadOutcome outcome =
            read_outcome({ready, port_error(port.error()), chunk.size(), wait, took});
        port.clearError();
        switch (outcome) {
        case ReadOutcome::data:
            framer.feed(std::string_view(chunk.constData(), static_cast<std::size_t>(chunk.size())),
                        Clock::now(), emit_line);
            break;
        case ReadOutcome::quiet:
            framer.expire(Clock::now(), emit_line);
            break;
        case ReadOutcome::gone:
            // Unplugged or hung up: drop the partial line, close, and pause before the next
            // attempt so that a vanished device costs no processor time.
            port.close();
            port.clearError();
            tell(false);
            if (!control.pause(SerialReader::retry_pause))
                return;
            break;
        }
    }
}

void thread_main(const std::shared_ptr<SerialReader::Control>& control, const QString& name,
                 const SerialReader::Sink& sink, const SerialReader::Presence& presence,
                 bool retrying)
{
    QSerialPort port;
    if (!retrying) {
        const bool opened = open_port(port, name);
        {
            std::lock_guard lock(control->m);
            control->open_reported = true;
            control->open_ok = opened;
            control->open_error = opened ? QString() : port.errorString();
            control->open_advice = opened ? QString()
                                          : open_failure_advice(classify_open_failure(
                                                port.error() == QSerialPort::PermissionError,
                                                port.error() == QSerialPort::DeviceNotFoundError,
                                                port.errorString(), this_platform));
        }
        control->cv.notify_all();
        if (!opened)
            return;
        // Read only once told to: until then another reader may still be reading.
        std::unique_lock lock(control->m);
        control->cv.wait(lock, [&] { return control->reading || control->stop.load(); });
    }
    read_loop(port, name, *control, sink, presence);
    port.close();
}

} // namespace

SerialReader::SerialReader(QString port_name, Sink sink, Presence presence)
    : port_name_(std::move(port_name))
    , sink_(std::move(sink))
    , presence_(std::move(presence))
    , control_(std::make_shared<Control>())
{
}

SerialReader::~SerialReader()
{
    stop();
}

bool SerialReader::open(QString& error, std::chrono::milliseconds wait)
{
    launch(false);
    std::unique_lock lock(control_->m);
    if (!control_->cv.wait_for(lock, wait, [this] { return control_->open_reported; })) {
        lock.unlock();
        error = QStringLiteral("Timed out opening the port");
        stop();
        return false;
    }
    if (!control_->open_ok) {
        error = control_->open_error;
        advice_ = control_->open_advice;
        lock.unlock();
        stop();
        return false;
    }
    return true;
}

void SerialReader::start()
{
    {
        std::lock_guard lock(control_->m);
        control_->reading = true;
    }
    control_->cv.notify_all();
}

void SerialReader::start_retrying()
{
    {
        std::lock_guard lock(control_->m);
        control_->reading = true;
    }
    launch(true);
}

void SerialReader::launch(bool retrying)
{
    if (thread_)
        return;
    // The thread holds its own copies of what it uses and never reaches into this object.
    thread_.reset(QThread::create(thread_main, control_, port_name_, sink_, presence_, retrying));
    thread_->setObjectName(QStringLiteral("serial reader")); // its name in top, gdb, /proc
    thread_->start();
}

void SerialReader::stop()
{
    if (!thread_)
        return;
    {
        std::lock_guard lock(control_->m);
        control_->stop = true;
        control_->reading = false;
    }
    control_->cv.notify_all();
    if (!thread_->wait(QDeadlineTimer(stop_bound))) {
        // Stuck in the operating system: leave the thread to end on its own. Stopped under the
        // lock above, it calls no sink any more; its QThread goes once it has finished.
        QThread* left = thread_.release();
        QObject::connect(left, &QThread::finished, left, &QObject::deleteLater);
        if (left->isFinished())
            left->deleteLater(); // it finished before the connection; a second call is harmless
        return;
    }
    thread_.reset();
}

bool SerialReader::running() const
{
    std::lock_guard lock(control_->m);
    return control_->reading && !control_->stop.load();
}

QString port_identity(const QString& port_name)
{
    QString identity = port_identity(port_name, this_platform);
    if (this_platform != Platform::Windows && !identity.isEmpty()) {
        // A link and the device it points to are one port.
        const QFileInfo info(identity);
        if (info.exists())
            identity = port_identity(info.canonicalFilePath(), this_platform);
    }
    return identity;
}

} // namespace spectro
