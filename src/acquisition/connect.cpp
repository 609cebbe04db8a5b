// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/app.h"

#include <QComboBox>

#include <exception>

namespace spectro {

void connect(App& app)
{
    const QString title = QStringLiteral("Connection error");
    try {
        const QString name = app.ui.port->currentText();
        const quint64 id = ++app.readers_made;
        auto reader =
            std::make_unique<SerialReader>(name, app.reading_sink(id), app.presence_sink(id));

        // The port already open cannot be opened twice: reconnecting it means closing it first.
        const bool same_port =
            app.ser && port_identity(app.ser->port_name()) == port_identity(name);
        if (same_port) {
            app.ser->stop();
            app.ser.reset();
        }

        QString error;
        if (app.opening_port)
            app.opening_port(reader->port_name());
        if (!reader->open(error)) {
            if (same_port) {
                // Carry on as before: keep reading that port as soon as it can be opened.
                const quint64 retry_id = ++app.readers_made;
                app.ser = std::make_unique<SerialReader>(name, app.reading_sink(retry_id),
                                                         app.presence_sink(retry_id));
                app.reader_in_use = retry_id;
                app.ser->start_retrying();
            }
            app.show_error(title, error, reader->open_advice());
            return;
        }
        // Only one reader reads: the old one stops before the new one starts.
        if (app.ser)
            app.ser->stop();
        app.ser = std::move(reader);
        app.reader_in_use = id;
        app.readouts->watch();
        app.ser->start();
        app.show_info(QStringLiteral("Connected"), QStringLiteral("Arduino connected"));
    } catch (const std::exception& e) {
        app.show_error(title, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        app.show_error(title, QStringLiteral("Unknown error"));
    }
}

} // namespace spectro
