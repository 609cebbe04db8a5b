// SPDX-License-Identifier: GPL-3.0-or-later
// What a test under Wine asks of tests/wine_devices.sh: a file made in its folder
// (SPECTRO_TEST_DEVICES), answered by another.
#pragma once

#include <QString>

namespace wine_devices {

// The path of `name` in the script's folder.
QString path(const QString& name);
// Makes the file `what` and waits up to 20 s for `answer`, which it then removes.
void ask(const QString& what, const QString& answer);

} // namespace wine_devices
