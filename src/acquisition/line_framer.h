// SPDX-License-Identifier: GPL-3.0-or-later
// Cuts the device's byte stream into lines: a line ends at a line feed, or when the read timeout
// expires, counted from the line's first byte. Over-long lines are dropped without being stored.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace spectro {

class LineFramer {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::size_t max_line_bytes = 256;
    static constexpr std::chrono::milliseconds line_timeout{1000};

    LineFramer() { buf_.reserve(max_line_bytes); }

    // Takes the bytes received at `now`. Calls emit(std::string_view) for every line that ends,
    // first for a pending line whose time is up. The line excludes its line feed and is valid
    // only during the call.
    template <class Emit> void feed(std::string_view bytes, Clock::time_point now, Emit&& emit)
    {
        expire(now, emit);
        while (!bytes.empty()) {
            const std::size_t lf = bytes.find('\n');
            const std::string_view part = bytes.substr(0, lf);
            if (!in_line_ && !part.empty()) {
                in_line_ = true;
                started_ = now;
            }
            append(part);
            if (lf == std::string_view::npos)
                return;
            finish(emit);
            bytes.remove_prefix(lf + 1);
        }
    }

    // Ends the pending line if its time is up.
    template <class Emit> void expire(Clock::time_point now, Emit&& emit)
    {
        if (in_line_ && now - started_ >= line_timeout)
            finish(emit);
    }

    // When the pending line's time is up; nothing when no line is pending.
    std::optional<Clock::time_point> deadline() const
    {
        if (!in_line_)
            return std::nullopt;
        return started_ + line_timeout;
    }

    // Bytes held for the pending line (never more than max_line_bytes).
    std::size_t pending_bytes() const { return buf_.size(); }

private:
    void append(std::string_view part)
    {
        if (discarding_)
            return;
        if (buf_.size() + part.size() > max_line_bytes) {
            discarding_ = true;
            buf_.clear();
            return;
        }
        buf_.append(part);
    }

    template <class Emit> void finish(Emit&& emit)
    {
        if (!discarding_)
            emit(std::string_view(buf_));
        buf_.clear();
        discarding_ = false;
        in_line_ = false;
    }

    std::string buf_;
    bool in_line_ = false;
    bool discarding_ = false;
    Clock::time_point started_{};
};

} // namespace spectro
