#include "sim/impedance/frequency_grid.h"
#include "platform/text/checked_number.h"

#include <cmath>

namespace qrx {

namespace {
// Two pi rounded to single precision, as the grid has always used it.
constexpr double kTwoPi = 6.2831854820251465;
} // namespace

int CountFrequencyPoints(float low, float high, float perDecade)
{
    if (!(low > 0) || !(high > 0) || !(perDecade > 0) || !std::isfinite(low) || !std::isfinite(high) ||
        !std::isfinite(perDecade))
        return 0;
    if (high < low) return 1;
    // A relative slack of 1e-5 takes in the rounding of single-precision inputs.
    const double steps = double(perDecade) * std::log10(double(high) * (1 + 1e-5) / double(low));
    if (steps >= kImpMaxPoints) return kImpMaxPoints + 1;
    return 1 + platform::TruncHeld<int>(std::floor(steps));
}

void FillFrequencyGrid(float low, float perDecade, int n, float* w, float* sqrtW)
{
    if (n < 2 || perDecade < 1) return;
    const double base = double(low) * kTwoPi;
    for (int k = n; k >= 1; --k) {
        const double value = base * std::pow(10.0, double(n - k) / perDecade);
        w[k] = static_cast<float>(value);
        sqrtW[k] = std::sqrt(w[k]);
    }
}

} // namespace qrx
