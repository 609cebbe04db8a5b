// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/number_text.h"

#include "acquisition/number_syntax.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace spectro {

namespace {

// Room for the integer digits of the largest double, the point and up to 40 decimals.
using FixedBuffer = std::array<char, 360>;
// Writes doubles as text with std::to_chars, which ignores the locale, into buffers local to each
// call. Values that are not finite are dealt with before any digits are laid out. format_fixed()
// and round_to_decimals() share write_fixed(), format_nonzero() chooses between fixed and exponent
// notation, and format_exponent_at() hands over to format_exponent() when its place gives too few
// or too many digits. standard_texts() rounds first and then takes the shortest form.
constexpr int max_decimals = 40;

QString special_text(double v)
{
    // Tested first: every comparison with not-a-number is false, so it would come out as "inf"
    // below.
    if (std::isnan(v))
        return QStringLiteral("nan");
    return v < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
}

// The view points into `buf`, which must outlive it. `decimals` must already be clamped: sign, 309
// integer digits, point and 40 decimals take 351 of the 360 characters.
std::string_view write_fixed(FixedBuffer& buf, double v, int decimals)
{
    const auto [end, ec] =
        std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, decimals);
    (void)ec; // the buffer holds any finite double at max_decimals
    return {buf.data(), static_cast<std::size_t>(end - buf.data())};
}

// "e-05", "e+00", "e+308": the exponent's sign always, and at least two digits.
QString exponent_suffix(int exponent)
{
    QString out = exponent < 0 ? QStringLiteral("e-") : QStringLiteral("e+");
    const int magnitude = std::abs(exponent);
    if (magnitude < 10)
        out += QLatin1Char('0');
    out += QString::number(magnitude);
    return out;
}

// Enough to tell any two doubles apart; more digits only spell out one double's binary value.
constexpr int max_significant = 17;

} // namespace

QString format_fixed(double v, int decimals)
{
    if (!std::isfinite(v))
        return special_text(v);
    FixedBuffer buf;
    return QString::fromLatin1(write_fixed(buf, v, std::clamp(decimals, 0, max_decimals)));
}

QString format_shortest(double v)
{
    if (!std::isfinite(v))
        return special_text(v);
    // -0.0 compares equal to 0.0; only the sign bit tells them apart.
    if (v == 0.0)
        return std::signbit(v) ? QStringLiteral("-0.0") : QStringLiteral("0.0");

    // Shortest round-trip digits in scientific form, "-d.ddde+XX", then laid out again.
    std::array<char, 32> buf;
    const auto [end, ec] =
        std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::scientific);
    (void)ec;
    std::string_view sci(buf.data(), static_cast<std::size_t>(end - buf.data()));

    QString out;
    if (sci.front() == '-') {
        out += QLatin1Char('-');
        sci.remove_prefix(1);
    }
    // 0.00125 arrives as "1.25e-03" and leaves digits "125" and exponent -3.
    const std::size_t e_pos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e_pos))
        if (c != '.')
            digits.push_back(c);
    int exponent = 0;
    // std::from_chars takes a minus sign but no plus, so a '+' is stepped over.
    std::from_chars(sci.data() + e_pos + (sci[e_pos + 1] == '+' ? 2 : 1), sci.data() + sci.size(),
                    exponent);
    const int ndigits = static_cast<int>(digits.size());

    if (exponent >= -4 && exponent < 16) {
        if (exponent >= 0) {
            const int int_len = exponent + 1;
            // 1500 has digits "15" and exponent 3, so int_len is 4: "15", two zeros, ".0".
            if (ndigits <= int_len) {
                out += QLatin1String(digits.data(), ndigits);
                out += QString(int_len - ndigits, QLatin1Char('0'));
                out += QLatin1String(".0");
            } else {
                // 12.5 has digits "125" and int_len 2: "12", the point, "5".
                out += QLatin1String(digits.data(), int_len);
                out += QLatin1Char('.');
                out += QLatin1String(digits.data() + int_len, ndigits - int_len);
            }
        } else {
            out += QLatin1String("0.");
            // Exponent -3 puts two zeros between the point and the digits: 0.00125.
            out += QString(-exponent - 1, QLatin1Char('0'));
            out += QLatin1String(digits.data(), ndigits);
        }
        return out;
    }

    out += QLatin1Char(digits.front());
    if (ndigits > 1) {
        out += QLatin1Char('.');
        out += QLatin1String(digits.data() + 1, ndigits - 1);
    }
    out += QLatin1Char('e');
    out += exponent < 0 ? QLatin1Char('-') : QLatin1Char('+');
    const int magnitude = std::abs(exponent);
    if (magnitude < 10)
        out += QLatin1Char('0');
    out += QString::number(magnitude);
    return out;
}

QString format_exponent(double v, int significant)
{
    if (!std::isfinite(v))
        return special_text(v);
    // "-d." + 39 digits + "e-308"
    std::array<char, 64> buf;
    // The precision counts digits after the point, one fewer than the significant ones.
    const auto [end, ec] =
        std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::scientific,
                      std::clamp(significant, 1, max_decimals) - 1);
    (void)ec;
    return QString::fromLatin1(buf.data(), end - buf.data());
}

QString format_exponent_at(double v, int place, int min_significant)
{
    if (!std::isfinite(v))
        return special_text(v);
    min_significant = std::clamp(min_significant, 1, max_significant);
    // Rounded at the place by the fixed-point text, which also carries 9.99996 into 10.0000;
    // then written again with the point after the first significant digit.
    std::array<char, 768> buf; // "-", 309 integer digits, ".", up to 400 decimals
    // Place -11 asks for 11 decimals; a place above 0 is taken as 0.
    const auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), v,
                                         std::chars_format::fixed, -std::clamp(place, -400, 0));
    (void)ec;
    std::string_view text(buf.data(), static_cast<std::size_t>(end - buf.data()));
    const bool negative = text.front() == '-';
    if (negative)
        text.remove_prefix(1);
    const std::size_t point = text.find('.');
    const std::size_t int_len = point == std::string_view::npos ? text.size() : point;
    // 2.904731e-05 at place -11 reads "0.00002904731": the digits are "000002904731", `first` is 5
    // and 7 are significant.
    std::string digits(text.substr(0, int_len));
    if (point != std::string_view::npos)
        digits.append(text.substr(point + 1));
    const std::size_t first = digits.find_first_not_of('0');
    const int significant =
        first == std::string::npos ? 0 : static_cast<int>(digits.size() - first);
    // Text of zeros alone has 0 significant digits and always leaves here, so digits[first] below
    // exists. The value itself is rounded again, not its text: 0.0123 at place -2 with at least 3
    // digits gives 1.23e-02, though the text was "0.01".
    if (significant < min_significant || significant > max_significant)
        return format_exponent(v, std::clamp(significant, min_significant, max_significant));

    QString out;
    if (negative)
        out += QLatin1Char('-');
    out += QLatin1Char(digits[first]);
    if (significant > 1) {
        out += QLatin1Char('.');
        out += QLatin1String(digits.data() + first + 1, significant - 1);
    }
    // 9.99996 at place -4 became "10.0000": int_len 2 and `first` 0 give exponent 1, so
    // 1.00000e+01.
    out += exponent_suffix(static_cast<int>(int_len) - 1 - static_cast<int>(first));
    return out;
}

QString format_nonzero(double v, int decimals, int significant)
{
    const QString fixed = format_fixed(v, decimals);
    if (v == 0.0 || !std::isfinite(v))
        return fixed;
    // Judged by the rounded text: 0.00002 with 4 decimals reads "0.0000" and, with 5 significant
    // digits, becomes 2.0000e-05.
    const bool shows_zero = std::none_of(fixed.begin(), fixed.end(), [](QChar c) {
        return c >= QLatin1Char('1') && c <= QLatin1Char('9');
    });
    return shows_zero ? format_exponent(v, significant) : fixed;
}

double round_to_decimals(double v, int decimals)
{
    if (!std::isfinite(v))
        return v;
    // Rounded as decimal text, since scaling by a power of ten and back would bring in binary
    // rounding of its own.
    FixedBuffer buf;
    const std::string_view text = write_fixed(buf, v, std::clamp(decimals, 0, max_decimals));
    // The text of a finite double, rounded: it reads back as a finite double.
    return parse_number(text).value_or(v);
}

StandardTexts standard_texts(std::span<const double> concs, std::span<const double> absvals)
{
    StandardTexts texts;
    for (double c : concs)
        texts.concs << format_shortest(c);
    // The shortest form drops trailing zeros: 0.50001 becomes 0.5, not 0.5000.
    for (double a : absvals)
        texts.absvals << format_shortest(round_to_decimals(a, 4));
    return texts;
}

} // namespace spectro
