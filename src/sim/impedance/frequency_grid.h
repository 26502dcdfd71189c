// The logarithmic frequency grid of a circuit simulation.
#pragma once

namespace qrx {

inline constexpr int kImpMaxPoints = 2600;

// The number of grid points from `low` to `high` Hz at `perDecade` points per decade: one
// point at `low`, then one per step of 10^(1/perDecade) up to and including `high`. A grid
// point within a relative 1e-5 above the highest frequency counts as reached, so an exact
// decade range keeps its top point (0.01 .. 1000 Hz at 12 per decade: 61 points).
// Returns 0 for non-positive or non-finite input, and caps at kImpMaxPoints + 1.
int CountFrequencyPoints(float low, float high, float perDecade);

// Fills w[1..n] (angular frequencies, rad/s) and sqrtW[1..n] from the lowest frequency:
// w[n] = 2 pi low and each lower index one step higher, so w[1] is the highest. Does nothing
// when n < 2 or perDecade < 1. Each value is computed from the lowest frequency directly in
// double precision and then rounded, so no error accumulates along the grid.
void FillFrequencyGrid(float low, float perDecade, int n, float* w, float* sqrtW);

} // namespace qrx
