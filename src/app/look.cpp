// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/look.h"

namespace spectro {

// Builds the fonts and the palette from values fixed here. The two functions share no state: each
// returns a new object, which takes effect once the caller applies it.
QFont ui_font(int point_size, bool bold)
{
    QFont f;
    f.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("sans-serif")});
    // Guides Qt's choice only when none of the families above is found.
    f.setStyleHint(QFont::SansSerif);
    f.setPointSize(point_size);
    f.setBold(bold);
    return f;
}

QPalette light_palette()
{
    QPalette p;
    // The order matters: All includes the Disabled group, so the disabled colour has to be written
    // second. Left out, `disabled` is an invalid QColor and the normal colour holds for disabled
    // widgets too, as with Window; WindowText is black but turns to `greyed`.
    const auto set = [&p](QPalette::ColorRole role, QColor normal, QColor disabled = {}) {
        p.setColor(QPalette::All, role, normal);
        if (disabled.isValid())
            p.setColor(QPalette::Disabled, role, disabled);
    };
    const QColor grey(0xef, 0xef, 0xef);
    const QColor greyed(0xbe, 0xbe, 0xbe);
    set(QPalette::Window, grey);
    set(QPalette::WindowText, Qt::black, greyed);
    set(QPalette::Base, Qt::white, grey);
    set(QPalette::AlternateBase, QColor(0xf7, 0xf7, 0xf7));
    set(QPalette::ToolTipBase, QColor(0xff, 0xff, 0xdc));
    set(QPalette::ToolTipText, Qt::black);
    // Dark enough for 4.5:1 against the white entry.
    set(QPalette::PlaceholderText, QColor(0x76, 0x76, 0x76));
    set(QPalette::Text, Qt::black, greyed);
    set(QPalette::Button, grey);
    set(QPalette::ButtonText, Qt::black, greyed);
    set(QPalette::BrightText, Qt::white);
    set(QPalette::Light, Qt::white);
    set(QPalette::Midlight, QColor(0xca, 0xca, 0xca));
    set(QPalette::Mid, QColor(0xb8, 0xb8, 0xb8));
    set(QPalette::Dark, QColor(0x9f, 0x9f, 0x9f));
    set(QPalette::Shadow, QColor(0x76, 0x76, 0x76));
    set(QPalette::Highlight, QColor(0x30, 0x8c, 0xc6), QColor(0x91, 0x91, 0x91));
    set(QPalette::HighlightedText, Qt::white);
    set(QPalette::Link, Qt::blue);
    set(QPalette::LinkVisited, Qt::magenta);
    return p;
}

} // namespace spectro
