// SPDX-License-Identifier: GPL-3.0-or-later
#include "firmware_emulator.h"

#include <avr_adc.h>
#include <avr_uart.h>
#include <sim_avr.h>
#include <sim_elf.h>
#include <sim_hex.h>
#include <sim_io.h>
#include <sim_irq.h>

#include <fcntl.h>
#if defined(__APPLE__)
#include <util.h> // openpty
#elif defined(__FreeBSD__)
#include <libutil.h>
#else
#include <pty.h>
#endif
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace spectro {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t vref_mv = 5000;
// Emulated time run between two looks at the wall clock: well under one byte at 9600 baud.
constexpr avr_cycle_count_t slice_cycles = FirmwareEmulator::clock_hz / 500;
// Further behind the wall clock than this (a loaded host), the emulation gives up catching up
// rather than racing through the backlog.
constexpr auto max_lag = std::chrono::milliseconds(100);

// simavr prints its errors and, without an ELF's board section, a line per section it loads;
// only the errors are worth anyone's attention.
void quiet_logger(avr_t* /*avr*/, const int level, const char* format, va_list ap)
{
    if (level <= LOG_ERROR) {
        std::fputs("simavr: ", stderr);
        std::vfprintf(stderr, format, ap);
    }
}

void free_firmware(elf_firmware_t& f)
{
    std::free(f.flash);
    std::free(f.eeprom);
    std::free(f.fuse);
    std::free(f.lockbits);
    for (std::uint32_t i = 0; i < f.symbolcount; ++i)
        std::free(f.symbol[i]);
    std::free(f.symbol);
}

constexpr std::uint32_t flash_bytes = 32 * 1024; // the ATmega328P's
constexpr std::uint16_t em_avr = 83;              // an ELF's e_machine for the AVR
// In an Intel HEX file of the AVR, data from here on are the EEPROM's, not the flash's.
constexpr std::uint32_t eeprom_base = 0x810000;

// The flash image of an Intel HEX file, as avr-objcopy and the Arduino IDE write it.
void read_hex(const std::string& path, elf_firmware_t& f)
{
    ihex_chunk_p chunks = nullptr;
    const int count = read_ihex_chunks(path.c_str(), &chunks);
    if (count < 0)
        throw FirmwareRefused("not a readable Intel HEX file: " + path);
    for (int i = 0; i < count; ++i) {
        const ihex_chunk_t& c = chunks[i];
        if (c.baseaddr >= eeprom_base || c.size == 0)
            continue;
        if (f.flash || c.baseaddr > flash_bytes || c.size > flash_bytes - c.baseaddr) {
            free_ihex_chunks(chunks);
            throw FirmwareRefused("its program does not fit the ATmega328P's flash: " + path);
        }
        f.flash = static_cast<std::uint8_t*>(std::malloc(c.size));
        std::memcpy(f.flash, c.data, c.size);
        f.flashsize = c.size;
        f.flashbase = c.baseaddr;
    }
    free_ihex_chunks(chunks);
    if (!f.flash)
        throw FirmwareRefused("no program in " + path);
}

// The firmware in `path`, an AVR ELF or an Intel HEX file, told apart by their first bytes.
void read_firmware(const std::string& path, elf_firmware_t& f)
{
    char head[20] = {};
    {
        std::ifstream file(path, std::ios::binary);
        if (!file)
            throw FirmwareRefused("cannot open " + path + ": " + std::strerror(errno));
        file.read(head, sizeof head);
        if (file.gcount() < 1)
            throw FirmwareRefused("an empty file: " + path);
    }
    if (head[0] == ':') {
        read_hex(path, f);
        return;
    }
    const auto machine = static_cast<std::uint16_t>(static_cast<unsigned char>(head[18]) |
                                                    static_cast<unsigned char>(head[19]) << 8);
    if (std::memcmp(head, "\x7f" "ELF", 4) != 0 || machine != em_avr)
        throw FirmwareRefused("neither an AVR ELF nor an Intel HEX file: " + path);
    if (elf_read_firmware(path.c_str(), &f) != 0 || f.flashsize == 0 ||
        f.flashsize > flash_bytes) {
        free_firmware(f);
        throw FirmwareRefused("no program for the ATmega328P in " + path);
    }
}

} // namespace

struct FirmwareEmulator::Impl {
    avr_t* avr = nullptr;
    avr_irq_t* adc_irqs = nullptr;
    int master = -1;
    int slave = -1;
    std::string port;
    double speed = 1.0;

    std::atomic<double> a0{0.0};
    std::atomic<std::uint64_t> cycles{0};
    std::atomic<bool> alive{true};
    std::atomic<bool> stop{false};

    mutable std::mutex transcript_mutex;
    std::string transcript;

    std::string unsent; // the UART's bytes of the current slice; emulation thread only
    std::thread thread;

    ~Impl()
    {
        if (avr) {
            avr_terminate(avr);
            std::free(avr);
        }
        if (slave >= 0)
            ::close(slave);
        if (master >= 0)
            ::close(master);
    }

    void open_pty()
    {
        char name[256] = {};
        if (::openpty(&master, &slave, name, nullptr, nullptr) != 0)
            throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
        ::fcntl(master, F_SETFD, FD_CLOEXEC);
        ::fcntl(slave, F_SETFD, FD_CLOEXEC);
        // Raw and without echo, as a USB serial adapter is; writes never block the emulation.
        termios tio{};
        ::tcgetattr(slave, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(slave, TCSANOW, &tio);
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        port = name;
    }

    void load(const std::string& path)
    {
        static std::once_flag logger_once;
        std::call_once(logger_once, [] { avr_global_logger_set(quiet_logger); });

        elf_firmware_t f{};
        read_firmware(path, f);
        avr = avr_make_mcu_by_name("atmega328p");
        if (!avr) {
            free_firmware(f);
            throw std::runtime_error("simavr knows no atmega328p");
        }
        avr_init(avr);
        avr_load_firmware(avr, &f);
        free_firmware(f);
        // Our ELF carries no simavr board section: the Uno's crystal and supply are set here.
        avr->frequency = clock_hz;
        avr->vcc = avr->avcc = avr->aref = vref_mv;
        // The AVR never sleeps in this firmware; should it, the pacing below keeps the time.
        avr->sleep = [](avr_t*, avr_cycle_count_t) {};

        // No echo of the UART on our stdout, no pauses when the firmware polls the UART.
        std::uint32_t uart_flags = 0;
        avr_ioctl(avr, AVR_IOCTL_UART_SET_FLAGS('0'), &uart_flags);
        avr_irq_register_notify(avr_io_getirq(avr, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUTPUT),
                                on_uart_byte, this);
        adc_irqs = avr_io_getirq(avr, AVR_IOCTL_ADC_GETIRQ, 0);
        avr_irq_register_notify(adc_irqs + ADC_IRQ_OUT_TRIGGER, on_adc_start, this);
    }

    // A conversion starts: A0 gets the voltage in force now.
    static void on_adc_start(avr_irq_t* /*irq*/, std::uint32_t /*mux*/, void* param)
    {
        auto* self = static_cast<Impl*>(param);
        // simavr converts whole millivolts as floor(mV * 1023 / Vref), not as the datasheet's
        // floor(V * 1024 / Vref). The smallest millivolt value that simavr turns into the
        // datasheet's code makes the emulated converter behave as the real one.
        const auto code = static_cast<std::uint32_t>(adc_code(self->a0.load()));
        const std::uint32_t mv = (code * vref_mv + 1022) / 1023;
        avr_raise_irq(self->adc_irqs + ADC_IRQ_ADC0, mv);
    }

    static void on_uart_byte(avr_irq_t* /*irq*/, std::uint32_t value, void* param)
    {
        auto* self = static_cast<Impl*>(param);
        const char byte = static_cast<char>(value & 0xff);
        self->unsent.push_back(byte);
        std::lock_guard lock(self->transcript_mutex);
        if (self->transcript.size() < transcript_limit)
            self->transcript.push_back(byte);
    }

    // Nobody reading and the pseudo-terminal's buffer full: the bytes are lost, as they are on
    // a real line with nobody listening.
    void send_unsent()
    {
        if (unsent.empty())
            return;
        const ssize_t written = ::write(master, unsent.data(), unsent.size());
        (void)written;
        unsent.clear();
    }

    void run()
    {
        auto origin = Clock::now();
        while (!stop.load(std::memory_order_relaxed)) {
            const avr_cycle_count_t until = avr->cycle + slice_cycles;
            while (avr->cycle < until) {
                const int state = avr_run(avr);
                if (state == cpu_Done || state == cpu_Crashed) {
                    send_unsent();
                    cycles = avr->cycle;
                    alive = false;
                    return;
                }
            }
            send_unsent();
            cycles = avr->cycle;
            if (speed <= 0)
                continue;
            const auto due =
                origin + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                             static_cast<double>(avr->cycle) / clock_hz / speed));
            const auto now = Clock::now();
            if (now - due > max_lag)
                origin += now - due - max_lag;
            else
                std::this_thread::sleep_until(due);
        }
    }
};

FirmwareEmulator::FirmwareEmulator(const std::string& firmware_path, double a0_volts,
                                   double speed)
    : impl_(std::make_unique<Impl>())
{
    impl_->speed = speed;
    impl_->a0 = a0_volts;
    impl_->open_pty();
    impl_->load(firmware_path);
    impl_->thread = std::thread([impl = impl_.get()] { impl->run(); });
}

FirmwareEmulator::~FirmwareEmulator()
{
    impl_->stop = true;
    impl_->thread.join();
}

const std::string& FirmwareEmulator::port_name() const
{
    return impl_->port;
}

void FirmwareEmulator::set_a0(double volts)
{
    impl_->a0 = volts;
}

double FirmwareEmulator::a0() const
{
    return impl_->a0.load();
}

double FirmwareEmulator::emulated_seconds() const
{
    return static_cast<double>(impl_->cycles.load()) / clock_hz;
}

std::string FirmwareEmulator::transcript() const
{
    std::lock_guard lock(impl_->transcript_mutex);
    return impl_->transcript;
}

bool FirmwareEmulator::running() const
{
    return impl_->alive.load();
}

int FirmwareEmulator::adc_code(double volts)
{
    if (!(volts > 0.0)) // NaN too
        return 0;
    return static_cast<int>(std::min(std::floor(volts * 1024.0 / vref), 1023.0));
}

} // namespace spectro
