// SPDX-License-Identifier: GPL-3.0-or-later
// What Qt's application object does on Unix and not on Windows: the C library takes the user's
// locale (under Wine, the one LC_ALL names), before any test runs. Linked into each test on Windows.
#include <clocale>

namespace {
[[maybe_unused]] const bool user_locale_taken = std::setlocale(LC_ALL, "") != nullptr;
} // namespace
