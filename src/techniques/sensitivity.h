// The encodings of a current sensitivity. One word has several: the parameter record's index,
// chronocoulometry's charge indexes, the impedance band list positions and the impedance list
// positions. Each has its own named conversion here, so no caller guesses which one it holds.
#pragma once

namespace qrx {

// Record sensitivity index k (0..11) -> 10^-(k+1) A/V, as a single-precision value
// (0 -> 0.1 A/V, 4 -> 1e-5 A/V, 11 -> 1e-12 A/V). Returns 0 for an index outside 0..11.
float SensIndexToAmpsPerVolt(int index);

inline constexpr int kFirstChargeSensIndex = 12; // chronocoulometry only
inline constexpr int kLastChargeSensIndex = 15;
// Chronocoulometry's extra channel-1 indexes 12..15 -> 1e-6..1e-9 C/V. Returns 0 outside.
float ChargeSensIndexToCoulombsPerVolt(int index);

// Sensitivity value -> record index, rounded up to the next decade with a 0.1 % tolerance for
// values that sit on a decade in single precision: the first row whose threshold
// (the next lower decade x 1.001) the value exceeds. Returns false and leaves both outputs
// untouched when the value exceeds none (1.001e-13 or less, zero, negative or NaN).
bool AmpsPerVoltToSensIndex(float amps, int& index, float& value);

// Sampling scheme list position k (0..12) -> 10^-k A/V (0 -> 1 A/V, 12 -> 1e-12 A/V), a decade
// above the record index of the same number. Returns 0 outside 0..12.
float SamplingSensPosToAmpsPerVolt(int position);

// Impedance band list position (element of m_nImpSens): 0 automatic, k 1..13 a fixed
// 10^-(k-1) A/V. Returns 0 for automatic or an invalid position.
float ImpBandSensPosToAmpsPerVolt(int position);

// Impedance - time / impedance - potential list position (element 1 of m_nImpSens):
// 0 automatic, k 1..12 a fixed 10^-k A/V. Returns 0 for automatic or an invalid position.
float ImpListSensPosToAmpsPerVolt(int position);

} // namespace qrx
