// SPDX-License-Identifier: GPL-3.0-or-later
// Processor time of this process and of its threads by name, for the tests and benchmarks that
// check what an idle or retrying reader costs.
#pragma once

#include <QString>

#include <optional>

// Seconds of processor time the whole process has used.
double process_cpu_seconds();

// Seconds of processor time used by this process's threads named `name` (as in top), in steps of
// one clock tick; nothing when no thread has that name.
std::optional<double> thread_cpu_seconds(const QString& name);
