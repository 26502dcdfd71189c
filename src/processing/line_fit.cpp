#include "processing/line_fit.h"

#include <cmath>

namespace qrx {

CalibrationResult g_calibration;

LineFit LinearRegression(const float* x, const float* y, int start, int end)
{
    LineFit fit;
    if (!x || !y || start < 0 || end - start <= 2) return fit;
    const double n = end - start;
    double mx = 0, my = 0;
    for (int i = start; i < end; ++i) mx += x[i], my += y[i];
    mx /= n, my /= n;
    double sxy = 0, sxx = 0, syy = 0;
    for (int i = start; i < end; ++i) {
        const double dx = x[i] - mx, dy = y[i] - my;
        sxy += dx * dy, sxx += dx * dx, syy += dy * dy;
    }
    // All x equal: no line through them; the slope stays 0 rather than dividing by 0.
    const double slope = sxx > 0 ? sxy / sxx : 0.0;
    fit.slope = float(slope);
    fit.intercept = float(my - slope * mx);
    const double root = std::sqrt(sxx * syy);
    fit.correlation = root > 0 ? float(sxy / root) : 0.0f;
    return fit;
}

} // namespace qrx
