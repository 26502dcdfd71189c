// The rule library shared by the parameter records: the three roundings of the parameter
// checks, safe truncation, and the guard that turns a value no dialog has checked into a
// usable one before a loop depends on it.
#pragma once

namespace qrx {

// nearest: x becomes trunc(x / q + 0.5) x q for x >= 0 and trunc(x / q - 0.5) x q below 0
// (halves away from zero).
float RoundNearest(float x, float q);
// down with tolerance: trunc(x / q + 0.1) x q; a value up to a tenth of a step below a multiple
// goes up to it, every other value down to the multiple below.
float RoundDownTolerant(float x, float q);
// nearest-minus: trunc(x / q + 0.49) x q.
float RoundNearestMinus(float x, float q);
// All three divide in single precision (x / q with q the float of the decimal step) and return
// a non-finite x unchanged.

// trunc toward zero into an int, saturating at the int range; NaN gives 0.
int TruncToInt(double x);

// A value that reached the checks without a dialog's range check (a macro's run command, a
// damaged document) may be zero, negative or not a number, and a doubling loop or a division
// on it would never end or yield garbage. Such a value is replaced by `dialogMinimum`, the
// smallest value the field's dialog accepts; any other value is returned unchanged.
float PositiveOrMinimum(float value, float dialogMinimum);
// The same for a value that may be zero or negative but must be finite.
float FiniteOr(float value, float replacement);

} // namespace qrx
