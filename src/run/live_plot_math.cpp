#include "run/live_plot_math.h"
#include "platform/text/checked_number.h"

#include <algorithm>
#include <cmath>

namespace qrx {

namespace {

// The mantissa window of the decade split. The bounds are compared as the wider type, the
// steps are single-precision divisions and multiplications by ten.
constexpr double kMantissaTop = 10.0001;
constexpr double kMantissaBottom = 0.999999;

float DivideByTen(float v, int times)
{
    for (int i = 0; i < times; ++i) v /= 10.0f;
    return v;
}

float MultiplyByTen(float v, int times)
{
    for (int i = 0; i < times; ++i) v *= 10.0f;
    return v;
}

// Steps a walk takes before WidenInSteps lands on the far value in one step.
constexpr int kMaxWalkSteps = 1000;

} // namespace

std::optional<DecadeMantissa> SplitDecade(float v)
{
    if (!(v > 0.0f) || !std::isfinite(v)) return std::nullopt;
    DecadeMantissa d;
    d.mantissa = v;
    // The number of steps comes from the logarithm; the mantissa is then made by exactly
    // that many single-precision steps, and the count is corrected where rounding of the
    // steps moves the first mantissa inside the window by one step either way.
    const double lg = std::log10(static_cast<double>(v));
    if (v > kMantissaTop) {
        int k = std::max(1, platform::TruncHeld<int>(std::floor(lg)));
        while (k > 1 && !(DivideByTen(v, k - 1) > kMantissaTop)) --k;
        while (DivideByTen(v, k) > kMantissaTop) ++k;
        d.mantissa = DivideByTen(v, k);
        d.exponent = k;
    } else if (v < kMantissaBottom) {
        int j = std::max(1, platform::TruncHeld<int>(std::ceil(-lg)));
        while (j > 1 && !(MultiplyByTen(v, j - 1) < kMantissaBottom)) --j;
        while (MultiplyByTen(v, j) < kMantissaBottom) ++j;
        d.mantissa = MultiplyByTen(v, j);
        d.exponent = -j;
    }
    return d;
}

float ScaleByDecades(float base, int exponent)
{
    return exponent >= 0 ? MultiplyByTen(base, exponent) : DivideByTen(base, -exponent);
}

std::optional<float> DecadeRoundScale(float magnitude)
{
    const std::optional<DecadeMantissa> d = SplitDecade(magnitude);
    if (!d) return std::nullopt;
    float base = 10.0f;
    if (d->mantissa < 1.99) base = 2.0f;
    else if (d->mantissa <= 4.99) base = 5.0f;
    const float s = ScaleByDecades(base, d->exponent);
    if (!(s > 0.0f) || !std::isfinite(s)) return std::nullopt;
    return s;
}

std::optional<float> NyquistRoundUp(float v)
{
    const std::optional<DecadeMantissa> d = SplitDecade(v);
    if (!d) return std::nullopt;
    const float base = static_cast<float>(platform::TruncHeld<int>(d->mantissa) + 1);
    const float s = ScaleByDecades(base, d->exponent);
    if (!(s > 0.0f) || !std::isfinite(s)) return std::nullopt;
    return s;
}

std::optional<NyquistRange> NyquistRoundRange(float lo, float hi)
{
    if (!std::isfinite(lo) || !std::isfinite(hi)) return std::nullopt;
    NyquistRange r;
    if (hi > 0.0f) {
        const std::optional<float> top = NyquistRoundUp(hi);
        if (!top) return std::nullopt;
        r.hi = *top;
    } else {
        r.hi = 1.0f; // nothing above 0 yet: one unit of room
    }
    if (lo < 0.0f) {
        const std::optional<float> bottom = NyquistRoundUp(-lo);
        if (!bottom) return std::nullopt;
        r.lo = -*bottom;
    } else {
        r.lo = 0.0f;
    }
    return r;
}

bool WidenInSteps(float& edge, float y, float step, bool up)
{
    if (!std::isfinite(y) || !std::isfinite(edge) || !(step > 0.0f) || !std::isfinite(step)) return false;
    auto beyond = [&] { return up ? edge < y : y < edge; };
    for (int n = 0; n < kMaxWalkSteps && beyond(); ++n) {
        const float next = up ? edge + step : edge - step;
        if (next == edge) break; // the step is below the edge's resolution
        edge = next;
    }
    if (!beyond()) return true;
    const double gap = up ? static_cast<double>(y) - edge : static_cast<double>(edge) - y;
    const double steps = std::ceil(gap / step);
    float landed = static_cast<float>(up ? edge + steps * step : edge - steps * step);
    if (!std::isfinite(landed) || (up ? landed < y : landed > y)) landed = y;
    edge = landed;
    return true;
}

bool WrapIntoRange(float y, float lo, float hi, float* out)
{
    const float span = hi - lo;
    if (!std::isfinite(y) || !std::isfinite(lo) || !std::isfinite(hi) || !(span > 0.0f) || !std::isfinite(span))
        return false;
    if (y > hi) {
        // Whole spans off: what is left above lo, or hi itself for an exact multiple.
        const double r = std::fmod(static_cast<double>(y) - lo, static_cast<double>(span));
        const float w = r == 0.0 ? hi : static_cast<float>(lo + r);
        *out = std::clamp(w, lo, hi);
    } else if (y < lo) {
        const double r = std::fmod(static_cast<double>(y) - lo, static_cast<double>(span));
        const float w = r == 0.0 ? lo : static_cast<float>(lo + (span + r));
        *out = std::clamp(w, lo, hi);
    } else {
        *out = y;
    }
    return true;
}

float ImpedanceLogModulus(float zRe, float zIm)
{
    float z = std::sqrt(zRe * zRe + zIm * zIm);
    if (z == 0.0f) z = 1e-20f;
    return std::log10(z);
}

float ImpedanceNegPhase(float zRe, float zIm)
{
    if (zRe == 0.0f && zIm == 0.0f) return -90.0f;
    return -(std::atan2(zIm, zRe) * 180.0f / 3.1415927f);
}

} // namespace qrx
