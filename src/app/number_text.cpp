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
constexpr int max_decimals = 40;

QString special_text(double v)
{
    if (std::isnan(v))
        return QStringLiteral("nan");
    return v < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
}

std::string_view write_fixed(FixedBuffer& buf, double v, int decimals)
{
    const auto [end, ec] =
        std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, decimals);
    (void)ec; // the buffer holds any finite double at max_decimals
    return {buf.data(), static_cast<std::size_t>(end - buf.data())};
}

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
    const std::size_t e_pos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e_pos))
        if (c != '.')
            digits.push_back(c);
    int exponent = 0;
    std::from_chars(sci.data() + e_pos + (sci[e_pos + 1] == '+' ? 2 : 1), sci.data() + sci.size(),
                    exponent);
    const int ndigits = static_cast<int>(digits.size());

    if (exponent >= -4 && exponent < 16) {
        if (exponent >= 0) {
            const int int_len = exponent + 1;
            if (ndigits <= int_len) {
                out += QLatin1String(digits.data(), ndigits);
                out += QString(int_len - ndigits, QLatin1Char('0'));
                out += QLatin1String(".0");
            } else {
                out += QLatin1String(digits.data(), int_len);
                out += QLatin1Char('.');
                out += QLatin1String(digits.data() + int_len, ndigits - int_len);
            }
        } else {
            out += QLatin1String("0.");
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

double round_to_decimals(double v, int decimals)
{
    if (!std::isfinite(v))
        return v;
    FixedBuffer buf;
    const std::string_view text = write_fixed(buf, v, std::clamp(decimals, 0, max_decimals));
    // The text of a finite double, rounded: it reads back as a finite double.
    return parse_number(text).value_or(v);
}

} // namespace spectro
