// SPDX-License-Identifier: GPL-3.0-or-later
// Small helpers shared by the benchmark programs.
#pragma once

#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <vector>

// Reads the process's resident memory from the kernel's status text (kB there, MiB here, -1 if it
// can't be had), takes percentiles of samples and prints result rows in aligned columns.
inline double resident_mib()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// The p-th percentile (0..100) by the nearest-rank method.
inline double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    // Adding 0.999999 before truncating rounds up: 10 values at p = 50 give 5.999999, rank 5,
    // v[4].
    const auto rank = static_cast<std::size_t>(std::max(1.0, p / 100.0 * v.size() + 0.999999));
    return v[std::min(rank, v.size()) - 1];
}

inline void print_figure(const char* name, double value, const char* unit, const char* target)
{
    std::printf("  %-44s %12.3f %-6s (target %s)\n", name, value, unit, target);
}
