// SPDX-License-Identifier: GPL-3.0-or-later
// The number syntax shared by the device's lines and the typed concentrations.
#pragma once

#include <optional>
#include <string_view>

namespace spectro {

// Reads a number: optional white space, an optional sign, then digits with an optional decimal
// point (5, 5., .5) and an optional exponent, single underscores allowed between digits, or one
// of inf, infinity, nan in any case; then optional white space. Independent of the C locale.
// Magnitudes beyond the range of a double become infinity, tiny ones zero. The text is UTF-8.
std::optional<double> parse_number(std::string_view text);

// Strict UTF-8 check: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// Removes Unicode white space from both ends of UTF-8 text.
std::string_view strip_space(std::string_view text);

// One line from the device (line feed removed): decoded, stripped and parsed. Nothing for a line
// that is not UTF-8, is empty once stripped, or is not a number.
std::optional<double> parse_line(std::string_view raw);

} // namespace spectro
