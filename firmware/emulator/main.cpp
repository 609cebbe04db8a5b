// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the firmware on an emulated board whose serial port is a pseudo-terminal: the board's code
// at work without the board.
#include "firmware_emulator.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>

namespace {

// Turns the command line into one emulated board and drives it in one of two ways. With a run time
// it waits until the emulated clock gets there, then prints the transcript and the speed reached;
// otherwise it reads voltages from standard input and passes them to A0 while the board runs on
// its own thread. The exit status is 2 for a bad command line, 1 when the board could not be set
// up or its firmware stopped, and 0 otherwise.
void usage()
{
    std::puts(
        "usage: firmware-emulator [options] FIRMWARE.elf\n"
        "  --volts V      voltage on A0 at the start (default 2.5)\n"
        "  --speed S      emulated seconds per second, 0 as fast as possible (default 1)\n"
        "  --for T        run T emulated seconds, print what the board sent and how fast the\n"
        "                 emulation ran, then quit\n"
        "Without --for, type a voltage and Enter to set A0; q quits.");
}

// The whole text must be the number: "2.5V" stops at the V and is refused. On false, `out` may
// already have been overwritten.
bool number(std::string_view text, double& out)
{
    const auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

} // namespace

int main(int argc, char* argv[])
{
    double volts = 2.5;
    double speed = 1.0;
    double run_for = 0.0;
    std::string elf;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // An option that comes last without its value matches no branch below and ends in the
        // usage text.
        const bool has_value = i + 1 < argc;
        bool ok = true;
        if (arg == "--help" || arg == "-h") {
            usage();
            return 0;
        } else if (arg == "--volts" && has_value) {
            ok = number(argv[++i], volts);
        } else if (arg == "--speed" && has_value) {
            ok = number(argv[++i], speed) && speed >= 0;
        } else if (arg == "--for" && has_value) {
            // Zero is refused because run_for == 0 stands for the interactive mode.
            ok = number(argv[++i], run_for) && run_for > 0;
        } else if (elf.empty() && !arg.starts_with("-")) {
            elf = arg;
        } else {
            ok = false;
        }
        if (!ok) {
            usage();
            return 2;
        }
    }
    if (elf.empty()) {
        usage();
        return 2;
    }

    try {
        const auto start = std::chrono::steady_clock::now();
        spectro::FirmwareEmulator board(elf, volts, speed);
        if (run_for > 0) {
            // Checking running() too ends the wait when the firmware stops before its time is up.
            while (board.running() && board.emulated_seconds() < run_for)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const double emulated = board.emulated_seconds();
            const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
            // At most the first transcript_limit bytes, so a long run prints and counts only those
            // lines.
            const std::string sent = board.transcript();
            std::fwrite(sent.data(), 1, sent.size(), stdout);
            if (!sent.empty() && sent.back() != '\n')
                std::fputc('\n', stdout); // the line under way
            std::fflush(stdout);
            // The summary goes to stderr, leaving stdout to the board's own output.
            std::fprintf(stderr,
                         "%ld lines in %.3f s emulated, %.3f s wall: %.2f times real time\n",
                         static_cast<long>(std::count(sent.begin(), sent.end(), '\n')), emulated,
                         wall.count(), emulated / wall.count());
            return board.running() ? 0 : 1;
        }

        std::cout << "Emulated board on " << board.port_name() << std::endl
                  << "Type a voltage for A0 and press Enter (q quits)." << std::endl;
        std::string line;
        // End of input quits just as q does.
        while (board.running() && std::getline(std::cin, line) && line != "q") {
            double v = 0;
            if (number(line, v) && v >= 0)
                board.set_a0(v);
            else
                std::cout << "not a voltage: " << line << std::endl;
        }
        return board.running() ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "firmware-emulator: %s\n", e.what());
        return 1;
    }
}
