// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/serial_reader.h"

#include "acquisition/line_framer.h"
#include "acquisition/number_syntax.h"
#include "acquisition/serial_port.h"

#include <QFileInfo>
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

void read_loop(SerialPort& port, const QString& name, SerialReader::Control& control,
               const SerialReader::Sink& sink, const SerialReader::Presence& presence)
{
    bool present = port.is_open();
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
    QByteArray chunk;
    const auto emit_line = [&](std::string_view line) {
        if (const auto v = parse_line(line))
            control.hand_over([&] { sink(*v); });
    };

    while (!control.stop.load()) {
        if (!port.is_open()) {
            // The device is gone: try again at a calm pace until it is back or we are stopped.
            if (!port.open(name)) {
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
        const ReadOutcome outcome = port.read(chunk, wait);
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
    SerialPort port;
    if (!retrying) {
        const bool opened = port.open(name);
        {
            std::lock_guard lock(control->m);
            control->open_reported = true;
            control->open_ok = opened;
            control->open_error = port.error().text;
            control->open_advice =
                opened
                    ? QString()
                    : open_failure_advice(classify_open_failure(port.error().code, this_platform));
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
