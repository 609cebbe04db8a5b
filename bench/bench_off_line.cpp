// SPDX-License-Identifier: GPL-3.0-or-later
// How often the off-the-line test names a standard: on sets of clean standards (false alarms, the
// aim about 1 %), and with one standard moved by 5 and by 10 times the noise (detection). Five
// standards at 0.08 ... 0.40 on A = 2.5 C + 0.01 with normal noise of 0.005 in absorbance, as in a
// school copper(II) sulfate lab. Then sets of five with duplicated concentrations, read through the
// instrument's model and its 10-bit converter.
//     bench_off_line [sets]       default 10000
#include "calibration/calibration.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

// The absorbance the instrument reports for a sample of absorbance `a` against the blank: the
// divider's voltage with `noise_v` of normal noise, read by the 10-bit converter, and turned back
// through the model.
double measured(double a, double noise_v, std::mt19937_64& rng)
{
    std::normal_distribution<double> normal(0.0, noise_v);
    const auto volts = [&](double absorbance) {
        const double r = 15000.0 * std::pow(10.0, 0.8 * absorbance);
        const double v = 5.0 * 39000.0 / (39000.0 + r) + normal(rng);
        return std::round(v / 5.0 * 1024.0) * 5.0 / 1024.0;
    };
    const auto ldr = [](double v) { return 39000.0 * ((5.0 - v) / v); };
    return 1.25 * std::log10(ldr(volts(a)) / ldr(volts(0.0)));
}

// Five standards from the same flasks, some measured twice (two groups, one flask): how often a
// standard is named though none is off the line, with readings that tie on the converter's steps
// and with a lab's scatter.
void duplicated(long sets, std::mt19937_64& rng)
{
    const std::vector<double> flasks{0.08, 0.16, 0.24, 0.32, 0.40};
    std::uniform_int_distribution<std::size_t> pick(0, flasks.size() - 1);
    for (const double noise_v : {0.0005, 0.002, 0.01}) {
        long named = 0;
        long sets_done = 0;
        for (long k = 0; k < sets; ++k) {
            std::vector<double> x;
            // At least one concentration twice, at least two different ones.
            do {
                x.clear();
                for (int i = 0; i < 5; ++i)
                    x.push_back(flasks[pick(rng)]);
                std::vector<double> sorted = x;
                std::sort(sorted.begin(), sorted.end());
                const auto distinct = std::unique(sorted.begin(), sorted.end()) - sorted.begin();
                if (distinct >= 2 && distinct < 5)
                    break;
            } while (true);
            std::vector<double> y;
            for (double c : x)
                y.push_back(measured(2.5 * c, noise_v, rng));
            const auto cal = spectro::calibrate(x, y);
            if (!cal)
                continue;
            ++sets_done;
            named += cal->off_line.empty() ? 0 : 1;
        }
        std::printf("duplicated concentrations, %.1f mV of noise before a 10-bit converter: a "
                    "standard named in %.2f %% of %ld sets\n",
                    noise_v * 1000,
                    100.0 * static_cast<double>(named) / static_cast<double>(sets_done), sets_done);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const long sets = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 10000;
    if (sets <= 0) {
        std::fprintf(stderr, "usage: bench_off_line [sets]\n");
        return 2;
    }
    const std::vector<double> x{0.08, 0.16, 0.24, 0.32, 0.40};
    constexpr double noise = 0.005;
    std::mt19937_64 rng(20261216); // fixed, so that every run prints the same figures
    std::normal_distribution<double> normal(0.0, noise);
    std::printf("standards: %zu; noise %.3f; %ld sets each\n", x.size(), noise, sets);
    for (const double shift : {0.0, 5.0, 10.0}) {
        long named_any = 0;    // sets in which some standard was named
        long named_moved = 0;  // sets in which the moved standard was named
        long named_others = 0; // sets in which a standard not moved was named
        for (long k = 0; k < sets; ++k) {
            const std::size_t moved = static_cast<std::size_t>(k) % x.size();
            std::vector<double> y;
            for (double c : x)
                y.push_back(2.5 * c + 0.01 + normal(rng));
            if (shift > 0.0)
                y[moved] += (k % 2 == 0 ? shift : -shift) * noise;
            const auto cal = spectro::calibrate(x, y);
            if (!cal)
                continue;
            bool moved_named = false;
            bool other_named = false;
            for (std::size_t i : cal->off_line)
                (i == moved && shift > 0.0 ? moved_named : other_named) = true;
            named_any += cal->off_line.empty() ? 0 : 1;
            named_moved += moved_named ? 1 : 0;
            named_others += other_named ? 1 : 0;
        }
        const auto pct = [&](long v) {
            return 100.0 * static_cast<double>(v) / static_cast<double>(sets);
        };
        if (shift == 0.0)
            std::printf("clean standards: a standard named in %.2f %% of sets\n", pct(named_any));
        else
            std::printf(
                "one standard off by %2.0f x noise: it is named in %.2f %% of sets, another "
                "in %.2f %%\n",
                shift, pct(named_moved), pct(named_others));
    }
    duplicated(sets, rng);
    return 0;
}
