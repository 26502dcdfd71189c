// The rule library shared by the parameter records: the roundings of the parameter checks,
// safe truncation, and the guard that turns a value no dialog has checked into a usable one
// before a loop depends on it.
//
// Every rounding works on the field widened to double, divided by the decimal step as a
// double (0.001, not the float nearest 0.001), plus the rounding's bias, truncated toward
// zero, times the decimal step, and stored as a float. A value typed on the step's grid thus
// stays exactly as typed (3600 s stays 3600 s, 1.7 s stays 1.7 s). Non-finite values, a step
// that is not a positive finite number, and values too large to have a finer part than the
// step come back unchanged.
#pragma once

namespace qrx {

// Round x to the nearest multiple of `step`, halves away from zero:
// trunc(x / step + 0.5) x step for x >= 0, trunc(x / step - 0.5) x step below 0.
float RoundToStep(float x, double step);
// Snap x to `step` with `bias`: trunc(x / step + bias) x step. With bias 0.1 a value up to a
// tenth of a step below a multiple goes up to it and anything else down to the multiple
// below; with 0.49 a value goes to the nearest multiple, an exact half down.
float SnapToStep(float x, double step, double bias);

// The same roundings with the step given as a float: the step is read as the shortest decimal
// that gives back that float (0.001f is 0.001), so these agree with the forms above.
// nearest: RoundToStep.
float RoundNearest(float x, float q);
// down with tolerance: SnapToStep with bias 0.1.
float RoundDownTolerant(float x, float q);
// nearest-minus: SnapToStep with bias 0.49.
float RoundNearestMinus(float x, float q);

// The shortest decimal that reads back as `q`, as a double (0.001f -> 0.001).
double DecimalStep(float q);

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
