#include "techniques/param_rules.h"
#include "platform/text/checked_number.h"

#include <charconv>
#include <climits>
#include <cmath>

namespace qrx {

namespace {

// Beyond 2^52 steps a double has no fraction left to cut: the value is already on the grid as
// far as it can be, and multiplying back would only add rounding noise.
constexpr double kWholeSteps = 4503599627370496.0;

float Snap(float x, double step, double bias)
{
    if (!std::isfinite(x) || !std::isfinite(step) || !(step > 0.0)) return x;
    const double ratio = static_cast<double>(x) / step;
    if (!(std::fabs(ratio) < kWholeSteps)) return x;
    const double n = std::trunc(ratio + bias);
    return static_cast<float>(n * step);
}

} // namespace

float RoundToStep(float x, double step) { return Snap(x, step, x >= 0.0f ? 0.5 : -0.5); }
float SnapToStep(float x, double step, double bias) { return Snap(x, step, bias); }

double DecimalStep(float q)
{
    if (!std::isfinite(q)) return static_cast<double>(q);
    char text[64];
    const std::to_chars_result r = std::to_chars(text, text + sizeof text - 1, q);
    if (r.ec != std::errc()) return static_cast<double>(q);
    double step = static_cast<double>(q);
    std::from_chars(text, r.ptr, step); // independent of the locale
    return step;
}

float RoundNearest(float x, float q) { return RoundToStep(x, DecimalStep(q)); }
float RoundDownTolerant(float x, float q) { return SnapToStep(x, DecimalStep(q), 0.1); }
float RoundNearestMinus(float x, float q) { return SnapToStep(x, DecimalStep(q), 0.49); }

int TruncToInt(double x)
{
    if (std::isnan(x)) return 0;
    if (x >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (x <= static_cast<double>(INT_MIN)) return INT_MIN;
    return platform::TruncHeld<int>(x);
}

float PositiveOrMinimum(float value, float dialogMinimum)
{
    return (std::isfinite(value) && value > 0.0f) ? value : dialogMinimum;
}

float FiniteOr(float value, float replacement) { return std::isfinite(value) ? value : replacement; }

} // namespace qrx
