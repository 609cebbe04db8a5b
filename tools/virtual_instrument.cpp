// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for the instrument: opens a pseudo-terminal and sends voltage readings the way the
// board does, from the physics of the divider. Type a concentration to put a sample in the light
// path (0 is the blank).
#include "acquisition/number_syntax.h"
#include "photometry/photometry.h"

#ifdef SPECTRO_FIRMWARE_EMULATOR
#include "firmware_emulator.h"
#endif

#include <fcntl.h>
#include <poll.h>
#if defined(__APPLE__)
#include <util.h> // openpty
#elif defined(__FreeBSD__)
#include <libutil.h>
#else
#include <pty.h>
#endif
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace spectro;

struct Options {
    double rate = 10.0;       // lines per second
    double garbage = 0.0;     // fraction of malformed lines mixed in
    double k = 0.25;          // absorbance per unit of concentration
    double r_light = 15000.0; // LDR resistance in the blank's light, ohms
    double noise_lsb = 0.7;   // converter noise, standard deviation in steps
    int burst = 16;           // conversions averaged per reading
    std::string link;         // optional symlink to the port
    pid_t exit_with = 0;      // quit when this process is gone
    std::string firmware;     // run this firmware (ELF or Intel HEX) on an emulated board instead
    double lag = 0.5;         // the LDR's time constant in the blank's light, seconds; 0: none
};

std::atomic<bool> quit{false};
std::atomic<double> concentration{0.0};

void usage()
{
    std::puts(
        "usage: virtual-instrument [options]\n"
        "  --rate N        readings per second, 0.001 to 1000000 (default 10)\n"
        "  --garbage F     fraction of malformed lines mixed in, 0..1 (default 0)\n"
        "  --k K           absorbance per unit of concentration (default 0.25)\n"
        "  --noise S       converter noise in steps, standard deviation (default 0.7)\n"
        "  --lag T         the sensor's time constant in the blank's light, 0 to 3600 s;\n"
        "                  slower in the dark, and a sample set down drifts (default 0.5,\n"
        "                  0: the sensor follows the light at once)\n"
        "  --link PATH     also make PATH a symbolic link to the port\n"
        "  --exit-with PID quit when process PID has ended\n"
        "  --firmware FILE run the board's firmware (its .hex or .elf) on an emulated Uno\n"
        "                  instead of the model\n"
        "                  above (--rate, --garbage and --noise then do not apply)\n"
        "Type a concentration and Enter to put a sample in the beam; 0 is the blank; q quits.");
}

bool number_arg(const char* text, double& out)
{
    const auto v = parse_number(text);
    if (!v || !std::isfinite(*v))
        return false;
    out = *v;
    return true;
}

// A process id as pid_t holds it: no silent 0 for text, no other process's id for a number too
// wide for it.
bool pid_arg(const char* text, pid_t& out)
{
    const char* end = text + std::strlen(text);
    const auto [ptr, ec] = std::from_chars(text, end, out);
    return ec == std::errc() && ptr == end && out > 0;
}

// True once process `pid` has ended.
bool gone(pid_t pid)
{
    return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH;
}

#ifdef SPECTRO_FIRMWARE_EMULATOR
// The voltage across the fixed resistor for a sample of concentration c, before conversion.
double divider_voltage(const Options& o, double c)
{
    const double a = o.k * c;
    const double r_ldr = o.r_light * std::pow(10.0, GAMMA * a);
    return SUPPLY * R_FIXED / (R_FIXED + r_ldr);
}
#endif

// The light-dependent resistor as it follows a change of light: its resistance approaches the
// new value with a time constant that grows towards the dark, and a cuvette just set down adds
// a drift of its own that dies away more slowly.
class Sensor {
public:
    explicit Sensor(const Options& o)
        : o_(o)
    {
    }

    // The divider's voltage `dt` seconds after the last call, with a sample of concentration c.
    double voltage(double c, double dt)
    {
        const double target = o_.k * c;
        if (o_.lag <= 0 || !started_) {
            level_ = target;
            sample_ = c;
            started_ = true;
        }
        if (c != sample_) {
            sample_ = c;
            drift_ = o_.lag > 0 ? settle_drift : 0.0;
        }
        if (o_.lag > 0) {
            // Twice as slow at 0.75 absorbance, as an LDR's decay grows with its resistance.
            const double tau = o_.lag * std::pow(10.0, GAMMA * std::max(0.0, level_) / 2);
            level_ += (target - level_) * -std::expm1(-dt / tau);
            drift_ *= std::exp(-dt / (4 * o_.lag));
        }
        const double a = level_ + drift_;
        const double r_ldr = o_.r_light * std::pow(10.0, GAMMA * a);
        return SUPPLY * R_FIXED / (R_FIXED + r_ldr);
    }

private:
    static constexpr double settle_drift = 0.01; // absorbance
    const Options& o_;
    bool started_ = false;
    double sample_ = 0;
    double level_ = 0; // absorbance the sensor reads now, against the blank's light
    double drift_ = 0;
};

std::string format4(double v)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 4);
    return std::string(buf, r.ptr);
}

std::string malformed_line(std::mt19937_64& rng)
{
    static const std::vector<std::string> samples = {
        "abc",   "1,5",  "\xff\xfe\xfd",        "", "   ", "12.3.4", "0x10", "1__0",
        "V=2.5", "nan?", std::string(400, '7'),
    };
    return samples[std::uniform_int_distribution<std::size_t>(0, samples.size() - 1)(rng)];
}

// The next line typed, without its newline; false at the end of the input. Read with read(2), not
// through std::cin: a thread waiting in std::cin holds the C library's lock on stdin, and exit()
// waits for that lock since glibc 2.41, so that a signal or --exit-with could not end the
// instrument while its input stayed open.
bool next_line(std::string& line)
{
    static std::string pending;
    for (;;) {
        const std::size_t end = pending.find('\n');
        if (end != std::string::npos) {
            line.assign(pending, 0, end);
            pending.erase(0, end + 1);
            return true;
        }
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            line = std::move(pending);
            pending.clear();
            return !line.empty();
        }
        pending.append(buffer, static_cast<std::size_t>(n));
    }
}

void read_operator()
{
    std::string line;
    while (!quit && next_line(line)) {
        if (line == "q" || line == "quit") {
            quit = true;
            break;
        }
        const auto c = parse_number(line);
        if (!c || !std::isfinite(*c) || *c < 0) {
            std::cout << "not a concentration: " << line << std::endl;
            continue;
        }
        concentration = *c;
        std::cout << (*c == 0 ? std::string("blank in the beam")
                              : "sample of concentration " + line + " in the beam")
                  << std::endl;
    }
}

#ifdef SPECTRO_FIRMWARE_EMULATOR
// The board's own firmware on an emulated Uno; the sample in the beam sets the voltage on A0.
int run_firmware(const Options& o)
{
    try {
        FirmwareEmulator board(o.firmware, divider_voltage(o, concentration.load()));
        signal(SIGINT, [](int) { quit = true; });
        signal(SIGTERM, [](int) { quit = true; });
        std::string port = board.port_name();
        if (!o.link.empty()) {
            ::unlink(o.link.c_str());
            if (::symlink(port.c_str(), o.link.c_str()) == 0)
                port = o.link;
        }
        std::cout << "Emulated board running " << o.firmware << " on " << port << std::endl
                  << "Type " << port << " into the COM Port box and press Connect." << std::endl
                  << "Then type a concentration here and press Enter (0 is the blank; q quits)."
                  << std::endl;
        std::thread(read_operator).detach();
        Sensor sensor(o);
        while (!quit && board.running() && !gone(o.exit_with)) {
            board.set_a0(sensor.voltage(concentration.load(), 0.02));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!o.link.empty())
            ::unlink(o.link.c_str());
        if (!board.running()) {
            std::cerr << "virtual-instrument: the emulated firmware stopped" << std::endl;
            return 1;
        }
        return 0;
    } catch (const FirmwareRefused& e) {
        std::cerr << "virtual-instrument: cannot run the firmware: " << e.what() << std::endl;
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "virtual-instrument: " << e.what() << std::endl;
        return 1;
    }
}
#else
int run_firmware(const Options&)
{
    std::cerr << "virtual-instrument: built without the firmware emulator (SPECTRO_FIRMWARE=OFF)"
              << std::endl;
    return 2;
}
#endif

} // namespace

int main(int argc, char* argv[])
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        bool ok = true;
        if (arg == "--help" || arg == "-h") {
            usage();
            return 0;
        } else if (arg == "--rate" && has_value) {
            // The period between lines, in the clock's nanoseconds, and the write loop stay in
            // range for any rate in these bounds.
            ok = number_arg(argv[++i], o.rate) && o.rate >= 1e-3 && o.rate <= 1e6;
        } else if (arg == "--garbage" && has_value) {
            ok = number_arg(argv[++i], o.garbage) && o.garbage >= 0 && o.garbage <= 1;
        } else if (arg == "--k" && has_value) {
            ok = number_arg(argv[++i], o.k);
        } else if (arg == "--noise" && has_value) {
            ok = number_arg(argv[++i], o.noise_lsb) && o.noise_lsb >= 0;
        } else if (arg == "--lag" && has_value) {
            ok = number_arg(argv[++i], o.lag) && o.lag >= 0 && o.lag <= 3600;
        } else if (arg == "--link" && has_value) {
            o.link = argv[++i];
        } else if (arg == "--exit-with" && has_value) {
            ok = pid_arg(argv[++i], o.exit_with);
        } else if (arg == "--firmware" && has_value) {
            o.firmware = argv[++i];
        } else {
            ok = false;
        }
        if (!ok) {
            usage();
            return 2;
        }
    }
    if (!o.firmware.empty())
        return run_firmware(o);

    int master = -1;
    int slave = -1;
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        std::perror("openpty");
        return 1;
    }
    // Raw and without echo, so that nothing comes back to us; writes never block.
    termios tio{};
    tcgetattr(slave, &tio);
    cfmakeraw(&tio);
    tcsetattr(slave, TCSANOW, &tio);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    signal(SIGPIPE, SIG_IGN);
    signal(SIGINT, [](int) { quit = true; });
    signal(SIGTERM, [](int) { quit = true; });

    std::string port = name;
    if (!o.link.empty()) {
        ::unlink(o.link.c_str());
        if (::symlink(name, o.link.c_str()) == 0)
            port = o.link;
    }
    std::cout << "Virtual instrument on " << port << std::endl
              << "Type " << port << " into the COM Port box and press Connect." << std::endl
              << "Then type a concentration here and press Enter (0 is the blank; q quits)."
              << std::endl;

    std::thread(read_operator).detach();

    std::mt19937_64 rng(std::random_device{}());
    std::normal_distribution<double> noise(0.0, o.noise_lsb);
    std::uniform_real_distribution<double> coin(0.0, 1.0);
    using Clock = std::chrono::steady_clock;
    const auto period =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / o.rate));
    auto next = Clock::now();
    Sensor sensor(o);
    auto last = next;
    while (!quit && !gone(o.exit_with)) {
        const auto now = Clock::now();
        const double v =
            sensor.voltage(concentration.load(), std::chrono::duration<double>(now - last).count());
        last = now;
        std::string line;
        if (o.garbage > 0 && coin(rng) < o.garbage) {
            line = malformed_line(rng);
        } else {
            // A 10-bit converter against the 5 V reference, a burst of conversions averaged.
            double sum = 0;
            for (int i = 0; i < o.burst; ++i) {
                const double code = std::round(v / SUPPLY * 1023.0 + noise(rng));
                sum += std::clamp(code, 0.0, 1023.0);
            }
            line = format4(sum / o.burst * SUPPLY / 1023.0);
        }
        line += "\r\n";
        if (::write(master, line.data(), line.size()) < 0 && errno != EAGAIN)
            break;

        // Slow rates sleep in short steps, so that q, a signal or --exit-with still end it soon.
        next += period;
        for (auto now = Clock::now(); !quit && !gone(o.exit_with) && now < next; now = Clock::now())
            std::this_thread::sleep_until(std::min(next, now + std::chrono::milliseconds(100)));
    }
    if (!o.link.empty())
        ::unlink(o.link.c_str());
    ::close(slave);
    ::close(master);
    return 0;
}
