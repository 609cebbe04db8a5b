// SPDX-License-Identifier: GPL-3.0-or-later
// What the steady rule sees from the virtual instrument: the readings' noise, their spread and
// slope over the rule's window while the sample stands still, how often a still sample is judged
// changing, and how long a new sample takes to be judged steady with the sensor's lag.
//     bench_steady [seconds still] [virtual instrument]     default 30, ./virtual-instrument
// With "lags" first: for sensors of time constant 1, 3 and 10 s, how long a new sample takes to be
// judged steady, and how far its absorbance then still lies from the sample's.
//     bench_steady lags [virtual instrument]
#include "bench_support.h"
#include "instrument_lines.h"
#include "photometry/photometry.h"
#include "photometry/reading_quality.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>

namespace {

using namespace spectro;

struct Still {
    std::vector<double> levels;
    std::vector<double> volts;
    std::vector<double> spreads; // max - min of the level over the last 2 s, once 2 s are in
    std::vector<double> slopes;  // the tracker's slope, once it gives one
    long changing = 0;
    long judged = 0;
};

double sd(const std::vector<double>& v)
{
    if (v.size() < 2)
        return 0;
    double mean = 0;
    for (double x : v)
        mean += x;
    mean /= static_cast<double>(v.size());
    double ss = 0;
    for (double x : v)
        ss += (x - mean) * (x - mean);
    return std::sqrt(ss / static_cast<double>(v.size() - 1));
}

Still watch_still(InstrumentLines& in, SteadinessTracker& tracker, double seconds)
{
    Still s;
    std::deque<std::pair<qint64, double>> recent;
    const qint64 end = now_ms() + static_cast<qint64>(seconds * 1000);
    qint64 t = 0;
    while (now_ms() < end) {
        const double v = in.next(t);
        if (!std::isfinite(v))
            break;
        tracker.add(t, v);
        const double level = light_level(v);
        s.levels.push_back(level);
        s.volts.push_back(v);
        recent.emplace_back(t, level);
        const bool full = t - recent.front().first >= steady_window_ms - 100;
        while (t - recent.front().first > steady_window_ms)
            recent.pop_front();
        if (full) {
            double lo = level, hi = level;
            for (const auto& r : recent) {
                lo = std::min(lo, r.second);
                hi = std::max(hi, r.second);
            }
            s.spreads.push_back(hi - lo);
        }
        if (tracker.trend() == Trend::steady || tracker.trend() == Trend::changing) {
            s.slopes.push_back(tracker.slope());
            ++s.judged;
            s.changing += tracker.trend() == Trend::changing;
        }
    }
    return s;
}

void print_still(const char* what, const Still& s)
{
    std::vector<double> abs_slopes;
    for (double m : s.slopes)
        abs_slopes.push_back(std::abs(m));
    std::printf("%s, still: %zu readings\n", what, s.levels.size());
    std::printf("  noise (sd): %.2f mV, %.5f in absorbance\n", 1000 * sd(s.volts), sd(s.levels));
    std::printf("  spread over %lld s: median %.4f, 99th percentile %.4f, largest %.4f\n",
                static_cast<long long>(steady_window_ms / 1000), percentile(s.spreads, 50),
                percentile(s.spreads, 99), percentile(s.spreads, 100));
    std::printf(
        "  slope over %lld s: sd %.5f per s, 99th percentile of |slope| %.5f, largest %.5f\n",
        static_cast<long long>(steady_window_ms / 1000), sd(s.slopes), percentile(abs_slopes, 99),
        percentile(abs_slopes, 100));
    std::printf("  judged changing: %ld of %ld readings (threshold %.4f per s, %.4f once steady)\n",
                s.changing, s.judged, steady_slope, unsteady_slope);
}

// Puts a new sample in the beam and times how long until the reading is judged steady.
void time_to_steady(const char* what, const char* sample, InstrumentLines& in,
                    SteadinessTracker& tracker, double blank_level, double absorbance_to)
{
    in.put(sample);
    const qint64 start = now_ms();
    qint64 t = 0;
    qint64 changing_at = -1;
    double steepest = 0;
    for (;;) {
        const double v = in.next(t);
        if (!std::isfinite(v) || t - start > 60000) {
            std::printf("%s: not judged steady within 60 s\n", what);
            return;
        }
        tracker.add(t, v);
        if (tracker.trend() == Trend::changing) {
            if (changing_at < 0)
                changing_at = t;
            steepest = std::max(steepest, std::abs(tracker.slope()));
        }
        if (changing_at >= 0 && tracker.trend() == Trend::steady)
            break;
    }
    const qint64 steady_at = t;
    const double shown = light_level(in.next(t)) - blank_level;
    std::printf("%s: changing after %.1f s (steepest %.3f per s), steady after %.1f s, "
                "absorbance then %.4f (the sample's %.2f)\n",
                what, (changing_at - start) / 1000.0, steepest, (steady_at - start) / 1000.0, shown,
                absorbance_to);
}

// For each time constant: the blank settled, then two samples, each timed to its first steady
// verdict; the absorbance of the reading then against the sample's own, k·c with the
// instrument's k = 0.25.
int lags(const QString& program)
{
    std::printf("steady rule: slope over %lld ms at most %.4f per s (%.4f once steady)\n",
                static_cast<long long>(steady_window_ms), steady_slope, unsteady_slope);
    std::printf("%-6s %-16s %-16s %-22s\n", "lag", "sample", "steady after", "off by (absorbance)");
    for (const char* lag : {"1", "3", "10"}) {
        InstrumentLines in(program, {QStringLiteral("--lag"), QString::fromLatin1(lag)});
        if (!in.ok()) {
            std::fprintf(stderr, "cannot start %s, or it made no port\n", qPrintable(program));
            return 1;
        }
        const double tau = std::strtod(lag, nullptr);
        SteadinessTracker tracker;
        // The blank, settled: drift and lag long gone.
        watch_still(in, tracker, 6 * tau + 2);
        const Still blank = watch_still(in, tracker, 3);
        double blank_level = 0;
        for (double l : blank.levels)
            blank_level += l / static_cast<double>(blank.levels.size());
        for (const char* sample : {"2", "4"}) {
            const double target = 0.25 * std::strtod(sample, nullptr);
            in.put(sample);
            const qint64 start = now_ms();
            qint64 t = 0;
            bool moved = false;
            std::deque<std::pair<qint64, double>> window;
            double at_steady = std::numeric_limits<double>::quiet_NaN();
            while (t - start < 180000) {
                const double v = in.next(t);
                if (!std::isfinite(v))
                    break;
                tracker.add(t, v);
                window.emplace_back(t, light_level(v) - blank_level);
                while (t - window.front().first > steady_window_ms)
                    window.pop_front();
                moved = moved || tracker.trend() == Trend::changing;
                if (moved && tracker.trend() == Trend::steady) {
                    at_steady = window.back().second;
                    break;
                }
            }
            char label[32];
            std::snprintf(label, sizeof label, "A = %.2f", target);
            if (std::isnan(at_steady))
                std::printf("%-6s %-16s %-16s\n", lag, label, "not in 180 s");
            else
                std::printf("%-6s %-16s %-16.1f %+.4f\n", lag, label, (t - start) / 1000.0,
                            at_steady - target);
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "lags") == 0)
        return lags(argc > 2 ? QString::fromLocal8Bit(argv[2])
                             : QStringLiteral("./virtual-instrument"));
    const double seconds = argc > 1 ? std::strtod(argv[1], nullptr) : 30.0;
    const QString program =
        argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("./virtual-instrument");
    if (!(seconds > 0 && seconds <= 3600)) {
        std::fprintf(stderr, "usage: bench_steady [seconds still] [virtual instrument]\n");
        return 2;
    }
    InstrumentLines in(program, {});
    if (!in.ok()) {
        std::fprintf(stderr, "cannot start %s, or it made no port\n", qPrintable(program));
        return 1;
    }
    SteadinessTracker tracker;

    std::printf("steady rule: the slope of the absorbance over the last %lld ms\n",
                static_cast<long long>(steady_window_ms));
    // The blank from the start; 3 s for the sensor to settle.
    watch_still(in, tracker, 3.0);
    const Still blank = watch_still(in, tracker, seconds);
    print_still("the blank's light", blank);
    double blank_level = 0;
    for (double l : blank.levels)
        blank_level += l / static_cast<double>(blank.levels.size());
    time_to_steady("blank -> absorbance 1 (c = 4)", "4", in, tracker, blank_level, 1.0);
    watch_still(in, tracker, 5.0);
    print_still("absorbance 1", watch_still(in, tracker, seconds));
    time_to_steady("absorbance 1 -> 0.4 (c = 1.6)", "1.6", in, tracker, blank_level, 0.4);
    time_to_steady("absorbance 0.4 -> 0.42 (c = 1.68)", "1.68", in, tracker, blank_level, 0.42);
    time_to_steady("absorbance 0.42 -> the blank", "0", in, tracker, blank_level, 0.0);

    return 0;
}
