// SPDX-License-Identifier: GPL-3.0-or-later
// How often the off-the-line test names a standard: on sets of clean standards (false alarms, the
// aim about 1 %), and with one standard moved by 5 and by 10 times the noise (detection). Five
// standards at 0.08 ... 0.40 on A = 2.5 C + 0.01 with normal noise of 0.005 in absorbance, as in a
// school copper(II) sulfate lab.
//     bench_off_line [sets]       default 10000
#include "calibration/calibration.h"

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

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
        const auto pct = [&](long v) { return 100.0 * static_cast<double>(v) / sets; };
        if (shift == 0.0)
            std::printf("clean standards: a standard named in %.2f %% of sets\n", pct(named_any));
        else
            std::printf(
                "one standard off by %2.0f x noise: it is named in %.2f %% of sets, another "
                "in %.2f %%\n",
                shift, pct(named_moved), pct(named_others));
    }
    return 0;
}
