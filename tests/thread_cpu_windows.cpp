// SPDX-License-Identifier: GPL-3.0-or-later
// Processor time on Windows: the process's, and its threads' by the name Qt gives them
// (SetThreadDescription).
#include "thread_cpu.h"

#include <windows.h>
#include <tlhelp32.h>

namespace {

// Adds up kernel and user time, for the process as a whole or for its threads of a given name.
// Windows has no lookup by thread name, so thread_cpu_seconds() walks a snapshot, compares
// descriptions and sums the matches.
double seconds(const FILETIME& kernel, const FILETIME& user)
{
    // The halves join into one 64-bit count: high 1, low 0 is 4294967296 steps, about 429.5 s.
    const auto ticks = [](const FILETIME& t) {
        return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    return static_cast<double>(ticks(kernel) + ticks(user)) * 1e-7; // 100 ns steps
}

} // namespace

double process_cpu_seconds()
{
    FILETIME created, ended, kernel, user;
    if (!::GetProcessTimes(::GetCurrentProcess(), &created, &ended, &kernel, &user))
        return 0;
    return seconds(kernel, user);
}

std::optional<double> thread_cpu_seconds(const QString& name)
{
    // Stays empty until a thread matches, which keeps "no such thread" apart from 0 s.
    std::optional<double> total;
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return total;
    THREADENTRY32 entry{};
    // Thread32First() fails unless the size is set.
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Thread32First(snapshot, &entry); more;
         more = ::Thread32Next(snapshot, &entry)) {
        // The snapshot holds the threads of all processes.
        if (entry.th32OwnerProcessID != ::GetCurrentProcessId())
            continue;
        const HANDLE thread = ::OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE,
                                           entry.th32ThreadID);
        // A thread may have ended since the snapshot.
        if (thread == nullptr)
            continue;
        PWSTR description = nullptr;
        FILETIME created, ended, kernel, user;
        if (SUCCEEDED(::GetThreadDescription(thread, &description)) && description != nullptr &&
            QString::fromWCharArray(description) == name &&
            ::GetThreadTimes(thread, &created, &ended, &kernel, &user))
            total = total.value_or(0) + seconds(kernel, user);
        if (description != nullptr)
            ::LocalFree(description);
        ::CloseHandle(thread);
    }
    ::CloseHandle(snapshot);
    return total;
}
