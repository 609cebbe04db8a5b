// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the window icon: a cuvette of coloured sample in a beam of light. Run once; the PNG is
// kept in assets/.
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("uv_icon.png");
    constexpr int size = 256;
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    // Background tile in the window's blue.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x17, 0x32, 0x4d));
    p.drawRoundedRect(QRectF(8, 8, 240, 240), 40, 40);

    // Incoming beam: bright, a spectrum from violet to red.
    QLinearGradient spectrum(0, 100, 0, 156);
    spectrum.setColorAt(0.0, QColor(150, 60, 255));
    spectrum.setColorAt(0.25, QColor(60, 120, 255));
    spectrum.setColorAt(0.5, QColor(60, 220, 120));
    spectrum.setColorAt(0.75, QColor(255, 220, 60));
    spectrum.setColorAt(1.0, QColor(255, 70, 60));
    p.setBrush(spectrum);
    p.drawRect(QRectF(20, 104, 96, 48));

    // Outgoing beam: weaker after absorption.
    p.setOpacity(0.35);
    p.drawRect(QRectF(150, 110, 86, 36));
    p.setOpacity(1.0);

    // The cuvette: glass walls with the sample inside.
    p.setBrush(QColor(40, 120, 200, 220));
    p.drawRect(QRectF(106, 92, 54, 116));
    p.setBrush(QColor(220, 235, 255, 90));
    p.drawRect(QRectF(106, 52, 54, 40));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(235, 245, 255), 6, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    QPainterPath walls;
    walls.moveTo(103, 46);
    walls.lineTo(103, 211);
    walls.lineTo(163, 211);
    walls.lineTo(163, 46);
    p.drawPath(walls);

    // The detector on the right.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 250, 250));
    p.drawEllipse(QPointF(226, 128), 14, 14);
    p.setBrush(QColor(0x17, 0x32, 0x4d));
    p.drawEllipse(QPointF(226, 128), 6, 6);
    p.end();
    return img.save(out) ? 0 : 1;
}
