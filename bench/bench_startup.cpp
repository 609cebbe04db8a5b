// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up beside an empty Qt Widgets window: from exec to the window mapped, and resident memory
// then, for the program (startup_program: main()'s sequence) and for a main window holding one
// label (startup_empty), started in turn so that both meet the same load. Medians per round.
//     bench_startup [runs per round, at least 7] [rounds]
#include "bench_support.h"
#include "startup_probe.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Start {
    double ms = 0;
    double mib = 0;
};

bool start_once(const char* program, Start& out)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    const double before = monotonic_ms();
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execl(program, program, fd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char buf[128] = {};
    const ssize_t n = read(fds[0], buf, sizeof buf - 1);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    double mapped = 0;
    if (n <= 0 || std::sscanf(buf, "%lf %lf", &mapped, &out.mib) != 2) {
        std::fprintf(stderr, "%s: no report of a mapped window\n", program);
        return false;
    }
    out.ms = mapped - before;
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    const int runs = std::max(7, argc > 1 ? std::atoi(argv[1]) : 7);
    const int rounds = std::max(1, argc > 2 ? std::atoi(argv[2]) : 3);
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    std::printf("start-up beside an empty Qt Widgets window, %d rounds of %d runs each, "
                "platform %s\n",
                rounds, runs, platform ? platform : "default");
    for (int r = 1; r <= rounds; ++r) {
        std::vector<double> ms[2], mib[2];
        for (int i = 0; i < runs; ++i) {
            for (int which = 0; which < 2; ++which) {
                Start s;
                if (!start_once(which == 0 ? SPECTRO_STARTUP_PROGRAM : SPECTRO_STARTUP_EMPTY, s))
                    return 1;
                ms[which].push_back(s.ms);
                mib[which].push_back(s.mib);
            }
        }
        const double program_ms = percentile(ms[0], 50), empty_ms = percentile(ms[1], 50);
        const double program_mib = percentile(mib[0], 50), empty_mib = percentile(mib[1], 50);
        std::printf(" round %d\n", r);
        print_figure("exec to window mapped, program, median", program_ms, "ms", "-");
        print_figure("exec to window mapped, empty window, median", empty_ms, "ms", "-");
        print_figure("  program / empty window", program_ms / empty_ms, "x", "<= 1.1 x");
        print_figure("resident after start, program, median", program_mib, "MiB", "-");
        print_figure("resident after start, empty window, median", empty_mib, "MiB", "-");
        print_figure("  program - empty window", program_mib - empty_mib, "MiB", "<= 3 MiB");
    }
    return 0;
}
