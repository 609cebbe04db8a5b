// SPDX-License-Identifier: GPL-3.0-or-later
// The reader of one serial port. The port object is created, opened, read and closed on the
// reader's own thread and touched by nothing else; numbers leave the thread through the sink.
#pragma once

#include "acquisition/port_name.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class QThread;

namespace spectro {

class SerialReader {
public:
    // Called on the reader's thread with the value of every line that holds a number. Both sinks
    // run under the reader's lock, which stop() takes: they must return promptly and must not
    // call the reader.
    using Sink = std::function<void(double)>;
    // Called on the reader's thread when the device goes (false) and when it is back (true).
    using Presence = std::function<void(bool present)>;

    static constexpr std::chrono::milliseconds poll_interval{100};
    static constexpr std::chrono::milliseconds retry_pause{250};
    static constexpr std::chrono::milliseconds stop_bound{1500};

    SerialReader(QString port_name, Sink sink, Presence presence = {});
    ~SerialReader();
    SerialReader(const SerialReader&) = delete;
    SerialReader& operator=(const SerialReader&) = delete;

    // Opens the port (9600 baud, 8N1, no flow control) on the reader's thread and waits at most
    // `wait` for the outcome. On failure `error` receives the description of the failure.
    bool open(QString& error, std::chrono::milliseconds wait = std::chrono::seconds(5));
    // After a failed open(): what the operator can do about it, or nothing.
    const QString& open_advice() const { return advice_; }

    // Starts reading from the port opened by open().
    void start();

    // Starts without an open port: the reader keeps trying to open it and then reads.
    void start_retrying();

    // Stops reading and closes the port. Returns within stop_bound (and a sink call under way);
    // from then on no sink is called, even by a thread stuck in the operating system past it.
    void stop();

    const QString& port_name() const { return port_name_; }

    // True from a successful start until stop.
    bool running() const;

    struct Control;

private:
    void launch(bool retrying);

    QString port_name_;
    QString advice_;
    Sink sink_;
    Presence presence_;
    std::shared_ptr<Control> control_;
    std::unique_ptr<QThread> thread_;
};

// port_identity() on this system, with symbolic links followed to the device they name.
QString port_identity(const QString& port_name);

} // namespace spectro
