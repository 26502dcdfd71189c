// The rotation table of hydrodynamic modulation voltammetry: one modulation period of the
// rotator in 200 DAC words, sinusoidal in the square root of the rate.
#pragma once

#include <array>
#include <cstdint>

namespace qrx {

inline constexpr int kRotationTableWords = 200;

// Entry i - 1 (i = 1 .. 200) holds the word of the rate (sqrt(base) + sqrt(amplitude) x
// sin(2 pi i / 200))^2 rpm, with 10000 rpm the full scale of 32767 counts above 32768 and `k`
// the DAC scale factor (block word 78). Entries 1 .. 100 are the fast half.
std::array<uint16_t, kRotationTableWords> RotationTable(float baseRpm, float amplitudeRpm, float k);

} // namespace qrx
