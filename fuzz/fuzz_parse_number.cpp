// SPDX-License-Identifier: GPL-3.0-or-later
// Checks parse_number, parse_line, strip_space and is_valid_utf8 against a second reading of the
// number syntax, built differently from number_syntax.cpp: a UTF-8 decoder that works on code
// points, a regular expression for what is a number, and the C library's strtod in the C locale
// for its value.
#include "acquisition/number_syntax.h"

#include <bit>
#include <clocale>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <optional>
#include <regex>
#include <stdlib.h>
#include <string>
#include <string_view>

namespace {

struct Decoded {
    char32_t code_point;
    std::size_t length;
};

// The character at the front of s, or nothing when s does not start with valid UTF-8.
std::optional<Decoded> decode_front(std::string_view s)
{
    if (s.empty())
        return std::nullopt;
    const auto lead = static_cast<unsigned char>(s[0]);
    std::size_t length;
    char32_t cp;
    char32_t smallest;
    if (lead < 0x80)
        return Decoded{lead, 1};
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        cp = lead & 0x1F;
        smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        cp = lead & 0x0F;
        smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        cp = lead & 0x07;
        smallest = 0x10000;
    } else {
        return std::nullopt;
    }
    if (s.size() < length)
        return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
        const auto b = static_cast<unsigned char>(s[k]);
        if ((b & 0xC0) != 0x80)
            return std::nullopt;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < smallest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return std::nullopt;
    return Decoded{cp, length};
}

// The character at the back of s: a lead byte followed by continuation bytes up to the end.
std::optional<Decoded> decode_back(std::string_view s)
{
    for (std::size_t n = 1; n <= 4 && n <= s.size(); ++n) {
        if ((static_cast<unsigned char>(s[s.size() - n]) & 0xC0) == 0x80)
            continue;
        const auto c = decode_front(s.substr(s.size() - n));
        if (c && c->length == n)
            return c;
        return std::nullopt;
    }
    return std::nullopt;
}

bool utf8(std::string_view s)
{
    while (!s.empty()) {
        const auto c = decode_front(s);
        if (!c)
            return false;
        s.remove_prefix(c->length);
    }
    return true;
}

// Python's str.isspace.
bool is_space(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 ||
           c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view strip(std::string_view s)
{
    for (auto c = decode_front(s); c && is_space(c->code_point); c = decode_front(s))
        s.remove_prefix(c->length);
    for (auto c = decode_back(s); c && is_space(c->code_point); c = decode_back(s))
        s.remove_suffix(c->length);
    return s;
}

#define DIGITS "[0-9](?:_?[0-9])*"
const std::regex number_pattern("[+-]?(?:(?:" DIGITS "(?:\\." DIGITS "|\\.)?|\\." DIGITS
                                ")(?:e[+-]?" DIGITS ")?|inf|infinity|nan)",
                                std::regex::ECMAScript | std::regex::icase | std::regex::optimize);
#undef DIGITS

locale_t c_locale;

// What parse_number must give for text: nothing, or strtod's reading of the number.
std::optional<double> expected_number(std::string_view text)
{
    const std::string_view s = strip(text);
    if (!std::regex_match(s.begin(), s.end(), number_pattern))
        return std::nullopt;
    std::string plain;
    for (char c : s)
        if (c != '_')
            plain.push_back(c);
    char* end = nullptr;
    const double value = strtod_l(plain.c_str(), &end, c_locale);
    if (end != plain.c_str() + plain.size()) {
        std::fprintf(stderr, "oracle: strtod stopped early in \"%s\"\n", plain.c_str());
        std::abort();
    }
    return value;
}

bool same(std::optional<double> a, std::optional<double> b)
{
    if (!a || !b)
        return !a && !b;
    if (std::isnan(*a) || std::isnan(*b))
        return std::isnan(*a) && std::isnan(*b);
    return std::bit_cast<std::uint64_t>(*a) == std::bit_cast<std::uint64_t>(*b);
}

void print_hex(const char* label, std::string_view s)
{
    std::fprintf(stderr, "%s (%zu bytes):", label, s.size());
    for (char c : s)
        std::fprintf(stderr, " %02x", static_cast<unsigned char>(c));
    std::fprintf(stderr, "\n");
}

void print_value(const char* label, std::optional<double> v)
{
    if (v)
        std::fprintf(stderr, "%s: %.17g (%a)\n", label, *v, *v);
    else
        std::fprintf(stderr, "%s: nothing\n", label);
}

[[noreturn]] void fail(const char* what, std::string_view text)
{
    std::fprintf(stderr, "\n*** %s\n", what);
    print_hex("input", text);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    if (!c_locale) {
        std::fprintf(stderr, "newlocale(\"C\") failed\n");
        std::abort();
    }
    // A decimal comma in the global locale must not change anything.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        std::fprintf(stderr, "note: no de_DE.UTF-8 locale, running in the C locale\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // std::regex recurses once per character: much longer text overflows the oracle's stack. The
    // program never reads numbers anywhere near this long.
    if (size > 4096)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const bool valid = utf8(text);
    if (spectro::is_valid_utf8(text) != valid)
        fail(valid ? "is_valid_utf8 rejects valid UTF-8" : "is_valid_utf8 accepts invalid UTF-8",
             text);

    const std::string_view stripped = strip(text);
    const std::string_view got_stripped = spectro::strip_space(text);
    if (got_stripped.data() != stripped.data() || got_stripped.size() != stripped.size()) {
        print_hex("strip_space gives", got_stripped);
        print_hex("expected", stripped);
        fail("strip_space disagrees", text);
    }

    const std::optional<double> expected = expected_number(text);
    const std::optional<double> got = spectro::parse_number(text);
    if (!same(got, expected)) {
        print_value("parse_number gives", got);
        print_value("expected", expected);
        fail("parse_number disagrees", text);
    }

    // A line that is not UTF-8 or is blank gives nothing; any other line reads as parse_number.
    const std::optional<double> expected_line =
        valid && !stripped.empty() ? expected : std::optional<double>{};
    const std::optional<double> got_line = spectro::parse_line(text);
    if (!same(got_line, expected_line)) {
        print_value("parse_line gives", got_line);
        print_value("expected", expected_line);
        fail(!valid ? "parse_line reads text that is not UTF-8" : "parse_line disagrees", text);
    }
    return 0;
}
