#include "sim/cv/cv_fit_guesses.h"

#include <charconv>
#include <cmath>

#include "sim/cv/sim_mechanism.h"

namespace qrx {

float KeepTwoDigits(float uF)
{
    // Powers of ten written as decimals, so the step u below is the exact power and not a
    // product that has drifted a little off it.
    static constexpr double kPow[] = {1e-8, 1e-7, 1e-6, 1e-5, 1e-4, 1e-3, 1e-2, 1e-1,
                                      1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7};
    if (!(uF > 0.0f)) return uF;
    // u = 1e-6, times 10 while the value exceeds it (at most 13 times); then a hundredth of it.
    int k = 2;
    for (int i = 0; i < 13 && static_cast<double>(uF) > kPow[k]; ++i) ++k;
    const double u = kPow[k - 2];
    const double q = static_cast<double>(uF) / u;
    // The float of a two-digit value (3.3f, 0.01f) lies up to half a float step below the
    // decimal; without the allowance it would lose a unit in its second digit.
    return static_cast<float>(u * std::trunc(q * (1.0 + 1e-6)));
}

float CapacitanceEstimate(double jumpSum, int jumps, float scanRate, int dimensionless)
{
    if (dimensionless) return 0.0f;
    const double v = scanRate > 0.0f ? scanRate : 0.001;
    double est = std::fabs(jumpSum);
    if (jumps <= 0 || std::isnan(est)) return 1.0f;
    est = est / jumps / v / 2.0 * 1e6;
    float f = static_cast<float>(est);
    if (f < 1e-6f) f = 1e-6f;
    if (f > 1e6f) f = 1e6f;
    return KeepTwoDigits(f);
}

float TruncateE0Guess(double x, bool electronTransfer)
{
    if (std::fabs(x) < 9e-5) return 0.0f;
    if (x < 0.0) {
        if (!electronTransfer) x = -x;
        x = std::trunc((x - 0.0005) * 1000.0) / 1000.0;
        if (x < -10.0) x = -6.18;
    } else if (x > 0.0) {
        if (x > 10.0) x = 6.18;
        x = std::trunc((x + 0.0005) * 1000.0) / 1000.0;
    }
    return static_cast<float>(x);
}

float RateConstantFromSeparation(float d)
{
    if (d < 0.001f) return 1000.0f;
    if (d < 0.002f) return 100.0f;
    if (d < 0.02f) return 10.0f;
    if (d < 0.1f) return 1.0f;
    if (d < 0.2f) return 0.1f;
    if (d < 0.7f) return 0.01f;
    return 0.001f;
}

void SpreadPeaks(int* e, int c, int R)
{
    if (c <= 0 || c >= R) return;
    const int half = (c + 1) / 2; // ceil(c / 2)
    for (int j = 0; j <= half - 1; ++j) e[R - j] = e[c - j];
    for (int i = half + 1; i <= R / 2; ++i) e[i] = e[i - 1];
    for (int i = R - (c - 1) / 2 - 1; i >= R / 2 + 1; --i) e[i] = e[i + 1];
}

int ReactionType(const int row[5])
{
    if (row[2] == kElectronTaken) return 1;
    if (row[2] == kElectronGiven) return 2;
    if (row[2] == 0) return row[4] == 0 ? 3 : 4;
    return row[4] == 0 ? 5 : 6;
}

void InitialFractions(const float* conc, int species, double* frac)
{
    double sum = 0.0;
    for (int s = 1; s <= species; ++s)
        if (conc[s] > 0.0f) sum += conc[s];
    frac[0] = 0.0;
    for (int s = 1; s <= species; ++s) frac[s] = sum > 0.0 && conc[s] > 0.0f ? conc[s] / sum : 0.0;
    if (!(sum > 0.0) && species >= 1) frac[1] = 1.0;
}

double DecimalOf(float value)
{
    if (!std::isfinite(value)) return value;
    // to_chars / from_chars: the shortest text that gives the float back, read without regard
    // to the locale's decimal sign.
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, value);
    double d = value;
    std::from_chars(text, written.ptr, d);
    return d;
}

} // namespace qrx
