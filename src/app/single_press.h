// SPDX-License-Identifier: GPL-3.0-or-later
// One press of Return, one action: a held key's repeats are not presses.
#pragma once

class QWidget;

namespace spectro {

// From now on `w` does not receive the automatic repeats of a held Return or Enter key.
void ignore_held_return(QWidget* w);

} // namespace spectro
