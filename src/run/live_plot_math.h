// The arithmetic of the live plot's ranges, apart from the engine that uses it: the 2-5-10
// scale of a linear current axis, the rounded common range of the Nyquist pane, the widening
// of a logarithmic or phase axis in fixed steps, and the wrap of a value into its pane.
//
// Every function works in single precision, as the stored ranges do, and answers at once
// for any input: a value that is zero, not finite or would give a range that is not finite
// gets "no new range" (std::nullopt or false), and the caller keeps what it has.
#pragma once

#include <optional>

namespace qrx {

// The mantissa of a positive magnitude: `v` divided by ten k times until it is at most
// 10.0001, or multiplied by ten j times until it is at least 0.999999, each step in single
// precision. `exponent` is k (positive) or -j (negative) or 0. Nothing for a magnitude that
// is not finite or not above 0.
struct DecadeMantissa {
    float mantissa = 1.0f;
    int exponent = 0;
};
std::optional<DecadeMantissa> SplitDecade(float v);

// `base` multiplied by ten `exponent` times (or divided -exponent times), step by step in
// single precision.
float ScaleByDecades(float base, int exponent);

// The 2-5-10 scale above a magnitude: mantissa below 1.99 -> 2, from 1.99 to 4.99 -> 5,
// above 4.99 -> 10, times the decade (3e-6 -> 5e-6, 1e-6 -> 2e-6, 4.995e-3 -> 1e-2,
// 12 -> 20). Nothing for 0, a negative or non-finite magnitude, or a result that is not a
// finite positive number.
std::optional<float> DecadeRoundScale(float magnitude);

// The Nyquist pane's rounding of a positive value: the integer part of the mantissa plus
// one, times the decade (41 -> 50, 1.5 -> 2). Nothing as DecadeRoundScale.
std::optional<float> NyquistRoundUp(float v);

// The Nyquist pane's ends from the least and the largest value of both axes: the upper end
// is the rounding of `hi` (1 when `hi` is at or below 0); the lower end is minus the rounding
// of -`lo` when `lo` is below 0, else 0. Nothing when either is not finite.
struct NyquistRange {
    float lo = 0.0f, hi = 1.0f;
};
std::optional<NyquistRange> NyquistRoundRange(float lo, float hi);

// Moves `edge` in steps of `step` (single-precision sums, as a repeated addition gives)
// until `y` is no longer beyond it: upwards while edge < y (up), downwards while y < edge.
// A value far away, or steps too small to move the edge, are not walked one by one: the
// edge then lands on the first step at or beyond `y` in one step. False (edge unchanged)
// when `y` or `edge` is not finite or `step` is not a finite positive number.
bool WidenInSteps(float& edge, float y, float step, bool up);

// The wrap of a value into [lo, hi]: a value above hi comes back from the bottom and one
// below lo from the top, by whole spans, in one step; a value inside stays as it is, and a
// value one or more whole spans above hi lands on hi (below lo: on lo). False when the
// value is not finite or the range is empty, inverted or not finite; such a value is not
// drawn.
bool WrapIntoRange(float y, float lo, float hi, float* out);

// The values an impedance point (Z', Z'') shows: log10 of its modulus, the modulus taken in
// single precision and 1e-20 when it is 0 (infinite when the modulus overflows), and its
// negated phase in degrees, -(atan2(Z'', Z') x 180 / 3.1415927). The sign of a point on the
// imaginary axis follows Z'' (a capacitive Z'' < 0 shows +90, an inductive one -90); only the
// point at the origin, which has no phase, shows -90.
float ImpedanceLogModulus(float zRe, float zIm);
float ImpedanceNegPhase(float zRe, float zIm);

} // namespace qrx
