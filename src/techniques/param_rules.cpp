#include "techniques/param_rules.h"

#include <climits>
#include <cmath>

namespace qrx {

namespace {
float Snap(float x, float q, double offset)
{
    if (!std::isfinite(x) || !(q > 0.0f)) return x;
    const float ratio = x / q;           // single precision, as the record's fields are
    if (!std::isfinite(ratio)) return x; // too large to have a finer step than q
    const double n = std::trunc(static_cast<double>(ratio) + offset);
    return static_cast<float>(n * static_cast<double>(q));
}
} // namespace

float RoundNearest(float x, float q) { return Snap(x, q, x >= 0.0f ? 0.5 : -0.5); }
float RoundDownTolerant(float x, float q) { return Snap(x, q, 0.1); }
float RoundNearestMinus(float x, float q) { return Snap(x, q, 0.49); }

int TruncToInt(double x)
{
    if (std::isnan(x)) return 0;
    if (x >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (x <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(x);
}

float PositiveOrMinimum(float value, float dialogMinimum)
{
    return (std::isfinite(value) && value > 0.0f) ? value : dialogMinimum;
}

float FiniteOr(float value, float replacement) { return std::isfinite(value) ? value : replacement; }

} // namespace qrx
