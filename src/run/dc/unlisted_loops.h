// The arithmetic of the loops that the technique chooser does not offer (surface interrogation,
// LVDT, sampling scheme, square wave generator), kept apart from their I/O so that it can be
// checked on its own. Everything here is pure: no instrument, no engine state.
#pragma once

#include <cstdint>

namespace qrx::unlisted {

// Surface interrogation, sweep: the working sample interval (V) of a run sweeping `span` V for
// `segments` segments with the entered interval `entered`: rounded to whole millivolts (a remainder
// from 0.51 mV up counts as one), and widened to whole millivolts (at most 20 mV) until the run
// fits `halfPoints` points.
float SisecmSweepInterval(float entered, float span, float segments, int32_t halfPoints);

// Surface interrogation, step: an interval above 0.1 ms and up to 1 ms goes up to whole 10 us,
// one above 1 ms and up to 10 ms to whole 0.1 ms; a remainder of at most a thousandth of the unit
// above a whole unit is dropped. Other intervals stay.
float SisecmRoundStepInterval(float interval);

// The square wave generator's cycle count as the three words of a 48-bit number: bits 32 and
// up, bits 16..31, bits 0..15. Below 65535 cycles only the low word is used.
struct CycleWords {
    int32_t high = 0, middle = 0, low = 0;
};
CycleWords SwgCycleWords(double cycles);

// The sampling scheme's sample clock word: 256 less the 100 MHz ticks of one sample.
int32_t SmplClockWord(float sampleInterval);

// The diagnostic's sampling divider 50..254 whose 2048 samples of divider / 5e7 s hold a
// number of periods of `hz` nearest a whole number.
int32_t SmplDiagnosticDivider(float hz);

// LVDT: V0 (V) of the two 5-byte sums a and b of 25000 conversions each on the 2.5 V scale, and
// the distance (um) of a change of V0.
float LvdtVolts(float a, float b);
inline constexpr float kLvdtMicronsPerVolt = 20120.0f;

} // namespace qrx::unlisted
