// SPDX-License-Identifier: GPL-3.0-or-later
// Spectrophotometer firmware for an Arduino Uno (ATmega328P, 16 MHz).
//
// A0 reads the divider: light-dependent resistor from 5 V to A0, 39 kOhm from A0 to ground.
// Every reading goes out as one line holding the voltage with 4 decimals, at 9600 baud 8N1, about
// ten lines a second. Nothing else is ever printed: the desktop program takes each line for a
// reading, so a banner or a debug message would only cost it a line.

const uint8_t SENSOR_PIN = A0;
const uint8_t BURST = 32;            // conversions averaged per reading: noise falls by sqrt(32)
const unsigned long PERIOD_MS = 100; // one reading every 100 ms
const float VREF = 5.0;              // AVcc, the converter's default reference and the LDR's supply

unsigned long next_ms = PERIOD_MS;

void setup()
{
    Serial.begin(9600);
}

void loop()
{
    // Paced by the clock, not by a delay, so the time the burst and the printing take does not
    // add up: 32 conversions take 3.3 ms and a line 9 ms at 9600 baud.
    if (static_cast<long>(millis() - next_ms) < 0)
        return;
    next_ms += PERIOD_MS;

    unsigned int sum = 0; // at most 32 * 1023, which fits
    for (uint8_t i = 0; i < BURST; ++i)
        sum += analogRead(SENSOR_PIN);

    // The converter returns floor(Vin * 1024 / VREF): code n stands for the voltages from n to
    // n + 1 steps. Half a step centres the reading on that interval, so the error of a noise-free
    // reading is at most half a step (2.4 mV) either way. (sum + BURST/2) * 5 is below 2^24, so
    // the single-precision result is exact.
    const float volts = (sum + BURST / 2) * (VREF / 1024.0 / BURST);
    Serial.println(volts, 4);
}
