// SPDX-License-Identifier: GPL-3.0-or-later
// The decimal-comma locale that tests switch to, as the system's C library names it.
#pragma once

#ifdef _WIN32
inline constexpr const char* comma_locale = "German_Germany.1252";
#else
inline constexpr const char* comma_locale = "de_DE.UTF-8";
#endif
