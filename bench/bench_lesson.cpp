// SPDX-License-Identifier: GPL-3.0-or-later
// The lab guide's dry run, done as a student does it: the virtual instrument with k = 2.5 L/mol,
// the blank, five standards 0.08 ... 0.40 mol/L and three unknowns, each taken at the first reading
// judged steady after the sample changed. Prints what the window would show, run after run, and
// the range over the runs, and how often the unknowns' intervals held the true concentration: the
// figures the guide quotes.
//     bench_lesson [runs] [virtual instrument]     default 5, ./virtual-instrument
#include "calibration/calibration.h"
#include "instrument_lines.h"
#include "photometry/photometry.h"
#include "photometry/reading_quality.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace spectro;

// The first reading judged steady once the new sample has been seen to change (or after 3 s, for a
// sample no different from the last).
double steady_reading(InstrumentLines& in, const char* sample)
{
    in.put(sample);
    SteadinessTracker tracker;
    const qint64 start = now_ms();
    bool changed = false;
    for (qint64 t = 0;;) {
        const double v = in.next(t);
        if (!std::isfinite(v) || t - start > 60000)
            return NAN;
        tracker.add(t, v);
        changed = changed || tracker.trend() == Trend::changing;
        if ((changed || t - start > 3000) && tracker.trend() == Trend::steady)
            return v;
    }
}

// The smallest and largest of each figure over the runs.
class Ranges {
public:
    void add(const std::string& name, double v)
    {
        const auto [it, added] = ranges_.try_emplace(name, v, v);
        if (added)
            order_.push_back(name);
        it->second = {std::min(it->second.first, v), std::max(it->second.second, v)};
    }
    void print() const
    {
        for (const std::string& name : order_) {
            const auto& [lo, hi] = ranges_.at(name);
            std::printf("  %-34s %10.6f to %10.6f\n", name.c_str(), lo, hi);
        }
    }

private:
    std::vector<std::string> order_;
    std::map<std::string, std::pair<double, double>> ranges_;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const long runs = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 5;
    const QString program =
        argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("./virtual-instrument");
    if (runs <= 0 || runs > 1000) {
        std::fprintf(stderr, "usage: bench_lesson [runs] [virtual instrument]\n");
        return 2;
    }
    const std::vector<std::pair<const char*, double>> standards{
        {"0.08", 0.08}, {"0.16", 0.16}, {"0.24", 0.24}, {"0.32", 0.32}, {"0.4", 0.40}};
    const std::vector<const char*> unknowns{"0.2", "0.6", "0.3"};
    long intervals = 0, covering = 0; // the unknowns' intervals, and those holding the true value
    std::printf(
        "the lab guide's dry run: k = 2.5, each sample taken at its first steady reading\n");
    Ranges ranges;
    for (long run = 1; run <= runs; ++run) {
        InstrumentLines in(program, {QStringLiteral("--k"), QStringLiteral("2.5")});
        if (!in.ok()) {
            std::fprintf(stderr, "cannot start %s, or it made no port\n", qPrintable(program));
            return 1;
        }
        const double blank_v = steady_reading(in, "0");
        const double blank_r = ldr_resistance(blank_v);
        ranges.add("blank (V)", blank_v);
        std::vector<double> x, y;
        for (const auto& [typed, c] : standards) {
            const double v = steady_reading(in, typed);
            x.push_back(c);
            y.push_back(absorbance_from_voltage(v, blank_r));
            ranges.add(std::string("standard ") + typed + " (V)", v);
            ranges.add(std::string("standard ") + typed + " (absorbance)", y.back());
        }
        const auto cal = calibrate(x, y);
        if (!cal || !cal->stats) {
            std::printf("run %ld: no line\n", run);
            continue;
        }
        std::printf("run %ld: A=%.6fC+%.6f R2=%.5f s(y/x)=%.6f, %zu off the line;", run,
                    cal->line.m, cal->line.b, cal->r2, cal->stats->s_yx, cal->off_line.size());
        ranges.add("slope", cal->line.m);
        ranges.add("intercept", cal->line.b);
        ranges.add("R2", cal->r2);
        ranges.add("s(y/x)", cal->stats->s_yx);
        for (const char* typed : unknowns) {
            const double a = absorbance_from_voltage(steady_reading(in, typed), blank_r);
            const auto estimate = unknown_estimate(*cal, a);
            if (!estimate || !estimate->interval) {
                std::printf(" unknown %s: none", typed);
                continue;
            }
            const double truth = std::strtod(typed, nullptr);
            const bool covers = estimate->interval->lo <= truth && truth <= estimate->interval->hi;
            ++intervals;
            covering += covers ? 1 : 0;
            std::printf(" %s -> %.4f +- %.4f%s", typed, estimate->x0,
                        estimate->interval->half_width, covers ? "" : " (misses)");
            ranges.add(std::string("unknown ") + typed, estimate->x0);
            ranges.add(std::string("unknown ") + typed + ": interval +-",
                       estimate->interval->half_width);
        }
        std::printf("\n");
    }
    std::printf("over %ld runs:\n", runs);
    ranges.print();
    std::printf("  the 95 %% confidence intervals held the true concentration %ld times of %ld\n",
                covering, intervals);
    return 0;
}
