// SPDX-License-Identifier: GPL-3.0-or-later
// The instrument's board on the host: simavr runs the firmware (an ELF, or the Intel HEX file that
// is flashed to a real board) on an emulated ATmega328P at
// 16 MHz, the analog input A0 is a voltage set from outside, and whatever the UART sends comes
// out of a pseudo-terminal of the board's own, which the program opens as it would the real port.
#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>

namespace spectro {

// A file that is no firmware for the board: no AVR ELF or Intel HEX file, or none whose program
// fits the ATmega328P's flash.
struct FirmwareRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class FirmwareEmulator {
public:
    static constexpr double vref = 5.0; // AVcc: the converter's reference and the divider's supply
    static constexpr unsigned clock_hz = 16'000'000;
    static constexpr std::size_t transcript_limit = 64 * 1024;

    // Loads the firmware (an AVR ELF or an Intel HEX file), opens the pseudo-terminal and starts
    // running from reset. `speed` is emulated seconds per second of wall-clock time; 0 runs as
    // fast as the host can. Throws FirmwareRefused when the file is no firmware for the board,
    // std::runtime_error when no pseudo-terminal can be had.
    explicit FirmwareEmulator(const std::string& firmware_path, double a0_volts = 0.0,
                              double speed = 1.0);
    // Stops the emulation and closes the pseudo-terminal.
    ~FirmwareEmulator();
    FirmwareEmulator(const FirmwareEmulator&) = delete;
    FirmwareEmulator& operator=(const FirmwareEmulator&) = delete;

    // The pseudo-terminal's path, to type into the program's port box.
    const std::string& port_name() const;

    // The voltage on A0; conversions started from now on see it. Any thread.
    void set_a0(double volts);
    double a0() const;

    // Emulated time since reset. Any thread.
    double emulated_seconds() const;

    // The first transcript_limit bytes the UART has sent since reset. Any thread.
    std::string transcript() const;

    // False once the firmware has stopped or crashed. Any thread.
    bool running() const;

    // The ATmega328P's 10-bit result for `volts` against vref, as its datasheet gives it:
    // floor(volts * 1024 / vref), within 0..1023.
    static int adc_code(double volts);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace spectro
