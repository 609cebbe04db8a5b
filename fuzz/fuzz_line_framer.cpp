// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to LineFramer in arbitrary chunks, all at one time point so that no line
// times out, then lets the pending line's time run out. The lines must be the same as with the
// bytes fed in one piece and as with a plain reference framer.
//
// Input: one byte k, then k % 16 chunk sizes (one byte each, used in turn; 0 is an empty feed),
// then the bytes to frame. With no chunk size, or only zeros, the bytes go in one piece.
#include "acquisition/line_framer.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using spectro::LineFramer;
using Lines = std::vector<std::string>;

constexpr std::size_t cap = LineFramer::max_line_bytes;
const LineFramer::Clock::time_point now = LineFramer::Clock::time_point{} + std::chrono::hours(5);

// One byte at a time, holding every byte of the current line however long it gets.
struct Reference {
    Lines lines;
    std::string current;

    void feed(std::string_view bytes)
    {
        for (char c : bytes) {
            if (c == '\n')
                end_line();
            else
                current.push_back(c);
        }
    }
    void end_line()
    {
        if (current.size() <= cap)
            lines.push_back(current);
        current.clear();
    }
    void time_up()
    {
        if (!current.empty())
            end_line();
    }
    std::size_t held() const { return current.size() <= cap ? current.size() : 0; }
};

void print_hex(const char* label, std::string_view s)
{
    std::fprintf(stderr, "%s (%zu bytes):", label, s.size());
    for (char c : s)
        std::fprintf(stderr, " %02x", static_cast<unsigned char>(c));
    std::fprintf(stderr, "\n");
}

[[noreturn]] void fail(const char* what, std::string_view input)
{
    std::fprintf(stderr, "\n*** %s\n", what);
    print_hex("input", input);
    std::abort();
}

void compare(const Lines& got, const Lines& expected, const char* what, std::string_view input)
{
    if (got == expected)
        return;
    std::fprintf(stderr, "%zu lines, expected %zu\n", got.size(), expected.size());
    const auto [g, e] = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end());
    if (g != got.end())
        print_hex("first differing line", *g);
    if (e != expected.end())
        print_hex("expected", *e);
    fail(what, input);
}

// Feeds `bytes` in the given chunk sizes; an empty list means one piece.
Lines frame(std::string_view bytes, const std::vector<std::size_t>& sizes, Reference& reference,
            std::string_view input)
{
    LineFramer framer;
    Lines lines;
    const auto emit = [&](std::string_view line) {
        if (line.size() > cap)
            fail("a line longer than max_line_bytes", input);
        if (line.find('\n') != std::string_view::npos)
            fail("a line containing a line feed", input);
        lines.emplace_back(line);
    };
    const auto check_pending = [&] {
        if (framer.pending_bytes() > cap)
            fail("pending_bytes() above max_line_bytes", input);
        if (framer.pending_bytes() != reference.held())
            fail("pending_bytes() differs from the bytes of the pending line", input);
        if (framer.deadline().has_value() != !reference.current.empty())
            fail("deadline() does not match whether a line is pending", input);
    };

    std::size_t turn = 0;
    while (!bytes.empty()) {
        const std::size_t n =
            sizes.empty() ? bytes.size() : std::min(sizes[turn++ % sizes.size()], bytes.size());
        framer.feed(bytes.substr(0, n), now, emit);
        reference.feed(bytes.substr(0, n));
        check_pending();
        bytes.remove_prefix(n);
    }
    framer.expire(now + LineFramer::line_timeout, emit);
    reference.time_up();
    if (framer.pending_bytes() != 0 || framer.deadline())
        fail("a line is still pending after its time is up", input);
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string_view rest = input;
    std::vector<std::size_t> sizes;
    if (!rest.empty()) {
        const std::size_t k = static_cast<unsigned char>(rest[0]) % 16;
        rest.remove_prefix(1);
        for (std::size_t i = 0; i < k && !rest.empty(); ++i) {
            sizes.push_back(static_cast<unsigned char>(rest[0]));
            rest.remove_prefix(1);
        }
    }
    if (std::all_of(sizes.begin(), sizes.end(), [](std::size_t n) { return n == 0; }))
        sizes.clear();

    Reference chunked_reference, whole_reference;
    const Lines chunked = frame(rest, sizes, chunked_reference, input);
    const Lines whole = frame(rest, {}, whole_reference, input);
    compare(chunked, whole, "chunked feeding gives other lines than one piece", input);
    compare(chunked, chunked_reference.lines, "lines differ from the reference framer", input);
    return 0;
}
