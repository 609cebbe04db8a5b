// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/number_syntax.h"

#include <QByteArrayView>

#include <array>
#include <cstdint>
#include <limits>
#include <string>

namespace spectro {

namespace {

using u8 = unsigned char;

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Folds ASCII letters only and without the C locale, so bytes of multi-byte UTF-8 characters pass
// through unchanged.
char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only `text` is folded, so `word` must be given in lower case: "INF" matches "inf", but nothing
// would ever match "Inf".
bool equals_ignoring_case(std::string_view text, std::string_view word)
{
    if (text.size() != word.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (lower(text[i]) != word[i])
            return false;
    return true;
}

// Takes an unsigned byte because the bytes of non-ASCII characters would be negative in a signed
// char and upset range comparisons.
bool is_ascii_space(u8 c)
{
    return c == ' ' || (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F);
}

// The white space characters outside ASCII, in UTF-8.
constexpr std::array<std::string_view, 19> wide_spaces = {
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81",
    "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86",
    "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8",
    "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80",
};

// Returns the length in bytes of the one white space character at the front, or 0 for none.
// strip_space() calls it until it gets 0, so each result must cover a whole character.
std::size_t space_at_front(std::string_view s)
{
    if (s.empty())
        return 0;
    if (is_ascii_space(static_cast<u8>(s.front())))
        return 1;
    for (std::string_view w : wide_spaces)
        if (s.starts_with(w))
            return w.size();
    return 0;
}

std::size_t space_at_back(std::string_view s)
{
    if (s.empty())
        return 0;
    // In valid UTF-8 a byte below 0x80 is always a complete character, so looking at the last byte
    // alone cannot cut a longer one in half.
    if (is_ascii_space(static_cast<u8>(s.back())))
        return 1;
    for (std::string_view w : wide_spaces)
        if (s.ends_with(w))
            return w.size();
    return 0;
}

// Reads a run of digits with single underscores between digits, appending the digits to out.
// Returns the position after the run; `from` itself when no digit starts there.
std::size_t digit_part(std::string_view s, std::size_t from, std::string& out)
{
    // "1_000" appends "1000" and returns the position after the last zero. "1__0" and "1_" both
    // stop after the 1, leaving the underscore for the caller to reject as trailing text.
    std::size_t i = from;
    if (i >= s.size() || !is_digit(s[i]))
        return from;
    while (true) {
        out.push_back(s[i++]);
        if (i < s.size() && is_digit(s[i]))
            continue;
        // The underscore is skipped only once a digit is known to follow, so the push at the top
        // of the loop always takes a digit.
        if (i + 1 < s.size() && s[i] == '_' && is_digit(s[i + 1])) {
            ++i;
            continue;
        }
        return i;
    }
}

} // namespace

// Walks the text one character at a time: the lead byte fixes the length and narrows the range of
// the second byte, and later bytes need only be continuation bytes. Empty text is valid.
bool is_valid_utf8(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const u8*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        const u8 c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        std::size_t len;
        u8 lo = 0x80, hi = 0xBF; // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0)
                lo = 0xA0; // overlong
            else if (c == 0xED)
                hi = 0x9F; // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0)
                lo = 0x90; // overlong
            else if (c == 0xF4)
                hi = 0x8F; // above U+10FFFF
        } else {
            // A continuation byte without a lead (0x80 to 0xBF), or a byte that can start no valid
            // sequence (0xC0, 0xC1, 0xF5 and up).
            return false;
        }
        // A character cut off by the end of the text. This must come before p[1] and the later
        // bytes are read.
        if (static_cast<std::size_t>(end - p) < len)
            return false;
        if (p[1] < lo || p[1] > hi)
            return false;
        for (std::size_t k = 2; k < len; ++k)
            if (p[k] < 0x80 || p[k] > 0xBF)
                return false;
        p += len;
    }
    return true;
}

// The result is a view into the caller's buffer and lives no longer than it. Each pass removes at
// least one byte and both helpers return 0 on empty text, so the loops end even when everything is
// white space.
std::string_view strip_space(std::string_view text)
{
    while (std::size_t n = space_at_front(text))
        text.remove_prefix(n);
    while (std::size_t n = space_at_back(text))
        text.remove_suffix(n);
    return text;
}

std::optional<double> parse_number(std::string_view text)
{
    const std::string_view s = strip_space(text);
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    // The sign is kept apart from the digits and applied to whichever result is returned, so
    // "-inf" gives negative infinity and "-0" gives negative zero.
    const auto sign = [negative](double v) { return negative ? -v : v; };

    const std::string_view rest = s.substr(i);
    // The words must fill everything after the sign: "+Inf" passes, while "- inf" and "info" fall
    // through to the digit rules and are rejected there.
    if (equals_ignoring_case(rest, "inf") || equals_ignoring_case(rest, "infinity"))
        return sign(std::numeric_limits<double>::infinity());
    if (equals_ignoring_case(rest, "nan"))
        return sign(std::numeric_limits<double>::quiet_NaN());

    std::string digits; // the number without sign and underscores: digits, point, exponent
    digits.reserve(s.size());

    const std::size_t int_end = digit_part(s, i, digits);
    // Counted in `digits`, where underscores are gone, and not in `s`: "1_000" has 4 integer
    // digits although it spans 5 characters. The range decision at the end indexes `digits` with
    // this count.
    const std::size_t int_digits = digits.size();
    i = int_end;
    std::size_t frac_digits = 0;
    if (i < s.size() && s[i] == '.') {
        digits.push_back('.');
        const std::size_t before = digits.size();
        i = digit_part(s, i + 1, digits);
        frac_digits = digits.size() - before;
    }
    // At least one digit is needed on either side of the point, which rejects empty text, a lone
    // sign, "." and ".e5".
    if (int_digits == 0 && frac_digits == 0)
        return std::nullopt;

    long long exponent = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        digits.push_back('e');
        bool exp_negative = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            exp_negative = s[i] == '-';
            digits.push_back(s[i]);
            ++i;
        }
        const std::size_t before = digits.size();
        const std::size_t after = digit_part(s, i, digits);
        // An exponent mark must be followed by digits: "5e" and "5e+" are no numbers.
        if (after == i)
            return std::nullopt;
        i = after;
        for (std::size_t k = before; k < digits.size(); ++k) {
            exponent = exponent * 10 + (digits[k] - '0');
            // Capping after every digit keeps the product far inside a long long, however many
            // digits the exponent has.
            if (exponent > 1'000'000'000)
                exponent = 1'000'000'000; // far beyond any double either way
        }
        if (exp_negative)
            exponent = -exponent;
    }
    // Whatever the grammar did not consume makes the whole text invalid, as in "5 V", "1_" or
    // "1e5.0".
    if (i != s.size())
        return std::nullopt;

    // Qt's conversion is correctly rounded and ignores the C locale; std::from_chars would do
    // too, but some standard libraries have it for integers only. Only a result beyond the
    // range of a double fails here, since the syntax has been checked.
    bool ok = false;
    const double value = QByteArrayView(digits).toDouble(&ok);
    if (!ok) {
        // Decide between overflow and underflow from the decimal position of the leading
        // non-zero digit (what Qt returns then differs between its versions).
        long long leading = 0;
        std::size_t k = 0;
        while (k < int_digits && digits[k] == '0')
            ++k;
        if (k < int_digits) {
            // The power of ten of the first non-zero digit. For "1234e400" it is 3, and 3 + 400 is
            // above 0, so the result is infinity.
            leading = static_cast<long long>(int_digits - k) - 1;
        } else {
            std::size_t j = 0;
            // Skips the integer digits, all zero here, and the point. For ".001e-400" two zeros
            // follow, so `leading` is -3 and the sum -403 gives zero.
            const std::size_t frac_start = int_digits + 1;
            while (j < frac_digits && digits[frac_start + j] == '0')
                ++j;
            leading = -static_cast<long long>(j) - 1;
        }
        const bool overflow = leading + exponent > 0;
        return sign(overflow ? std::numeric_limits<double>::infinity() : 0.0);
    }
    return sign(value);
}

std::optional<double> parse_line(std::string_view raw)
{
    // Checked before stripping, because strip_space() compares whole UTF-8 sequences and relies on
    // well-formed text.
    if (!is_valid_utf8(raw))
        return std::nullopt;
    const std::string_view text = strip_space(raw);
    if (text.empty())
        return std::nullopt;
    return parse_number(text);
}

} // namespace spectro
