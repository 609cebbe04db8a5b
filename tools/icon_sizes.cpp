// SPDX-License-Identifier: GPL-3.0-or-later
// Makes the icon theme's sizes from the 256-pixel window icon, for installation:
// icon-sizes <source.png> <output folder> <icon name> writes
// <output folder>/hicolor/<n>x<n>/apps/<icon name>.png for each size the menus ask for.
#include <QDir>
#include <QImage>
#include <QString>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: icon-sizes <source.png> <output folder> <icon name>\n");
        return 2;
    }
    const QString source_path = QString::fromLocal8Bit(argv[1]);
    const QImage source(source_path);
    if (source.isNull() || source.width() != source.height()) {
        std::fprintf(stderr, "icon-sizes: %s is not a square image\n", argv[1]);
        return 1;
    }
    const QString out = QString::fromLocal8Bit(argv[2]);
    const QString name = QString::fromLocal8Bit(argv[3]);
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString dir = QStringLiteral("%1/hicolor/%2x%2/apps").arg(out).arg(size);
        const QString path = QStringLiteral("%1/%2.png").arg(dir, name);
        // Qt's smooth scaling averages whole areas when it shrinks, so thin lines stay visible.
        const QImage icon =
            size == source.width()
                ? source
                : source.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (!QDir().mkpath(dir) || !icon.save(path, "PNG")) {
            std::fprintf(stderr, "icon-sizes: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
