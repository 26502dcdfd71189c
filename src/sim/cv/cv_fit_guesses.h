// The arithmetic of the CV fit's start guesses, free of the engine so that each rule can be
// checked on its own: the capacitance estimate and its two-digit form, the E0 guess from a
// pair of peaks, the rate-constant guess from a peak separation, the spread of too few peaks
// over the reactions, the reaction types of the reaction table and the initial fractions of
// the species. CCvFitEngine's preparation (cv_fit_prepare.cpp) calls them.
#pragma once

namespace qrx {

// The capacitance in uF kept to two significant digits, truncated: 3.456 -> 3.4,
// 0.0123 -> 0.012. The value is expected in [1e-6, 1e6] (CapacitanceEstimate limits it).
// A value that is already two-digit stays as it is (3.3 stays 3.3, 0.01 stays 0.01), although
// its float lies a hair below the decimal.
float KeepTwoDigits(float uF);

// The double-layer capacitance (uF) from the current jumps at the sweep turns: `jumpSum` is
// the sum of the `jumps` largest current steps (A) at the turning points, `scanRate` in V/s.
// Each jump is 2 v Cdl, so Cdl = sum / jumps / v / 2. Results: 0 for a dimensionless current,
// 1 when no jump was measured (or the sum is not a number); otherwise the estimate limited to
// [1e-6, 1e6] and kept to two digits. A scan rate that is not positive counts as 0.001 V/s.
float CapacitanceEstimate(double jumpSum, int jumps, float scanRate, int dimensionless);

// The E0 (or k_b) guess from the mean potential of a peak pair, in volts to the millivolt:
// magnitude below 9e-5 -> 0; negative: made positive for a chemical step, then
// trunc((x - 0.0005) * 1000) / 1000, and -6.18 below -10; positive: 6.18 above 10, then
// trunc((x + 0.0005) * 1000) / 1000. So -0.25372 -> -0.254 and 0.25372 -> 0.254.
float TruncateE0Guess(double meanPotential, bool electronTransfer);

// The rate-constant guess from a known peak separation d >= 0 (volts): below 0.001 -> 1000,
// 0.002 -> 100, 0.02 -> 10, 0.1 -> 1, 0.2 -> 0.1, 0.7 -> 0.01, else 0.001. An unknown
// (negative) separation is the caller's fallback.
float RateConstantFromSeparation(float separation);

// Spreads a peak list of `count` entries (entries[1..count], point indices) over `reactions`
// reactions when 0 < count < reactions: the last ceil(count/2) peaks go to the last reactions,
// the reactions between repeat their neighbours, so two peaks over four reactions give
// reactions 1, 2 the first peak and 3, 4 the second. `entries` holds at least reactions + 1
// ints; nothing changes when count is 0 or not below reactions.
void SpreadPeaks(int* entries, int count, int reactions);

// The reaction type of a reaction table row (element 0 unused; left 1, left 2 or the electron
// marker 99 / -99, right 1, right 2): 1 A + e = B, 2 A - e = B, 3 A = B, 4 A = B + C,
// 5 A + B = C, 6 A + B = C + D.
int ReactionType(const int row[5]);

// The initial fraction of each species 1..species: its initial concentration divided by the
// sum of all of them; species 1 alone (1, the others 0) when the sum is not positive.
// Negative concentrations count as 0. `frac` holds species + 1 values; frac[0] is set to 0.
void InitialFractions(const float* conc, int species, double* frac);

// The decimal a float was written as (0.001f -> 0.001), so that thousands of steps of a
// potential interval do not pile up the float's representation error.
double DecimalOf(float value);

} // namespace qrx
