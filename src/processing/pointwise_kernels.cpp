#include "processing/pointwise_kernels.h"

#include <algorithm>
#include <cmath>

namespace qrx::kernels {

KernelStatus ApplyMathOperation(std::span<float> y, int operation, double c)
{
    if (operation < kMathAdd || operation > kMathInverse) return KernelStatus::Unchanged;
    // Division by zero would fill the data with infinities: the data stay as they are.
    if (operation == kMathDivide && c == 0.0) return KernelStatus::Unchanged;
    for (float& value : y) {
        const double v = value;
        double r = v;
        switch (operation) {
        case kMathAdd: r = v + c; break;
        case kMathSubtract: r = v - c; break;
        case kMathMultiply: r = v * c; break;
        case kMathDivide: r = v / c; break;
        case kMathExp: r = std::exp(std::clamp(v, -50.0, 50.0)); break;
        case kMathLog: r = v == 0.0 ? -20.0 : std::log10(std::fabs(v)); break;
        // Squares beyond 1e20 (either sign) become 1e20 rather than overflowing.
        case kMathSquare: r = std::fabs(v) > 1e10 ? 1e20 : v * v; break;
        case kMathSqrt: r = std::sqrt(std::fabs(v)); break;
        case kMathInverse: r = v == 0.0 ? 1e20 : 1.0 / v; break;
        }
        value = static_cast<float>(r);
    }
    return KernelStatus::Done;
}

KernelStatus IntegrateTrapezoid(std::span<float> y, double h)
{
    if (y.size() < 2) return KernelStatus::Unchanged;
    double sum = 0.0;
    double previous = y[0];
    y[0] = 0.0f;
    for (size_t k = 1; k < y.size(); ++k) {
        const double current = y[k];
        sum += 0.5 * (previous + current);
        previous = current;
        y[k] = static_cast<float>(h * sum);
    }
    return KernelStatus::Done;
}

} // namespace qrx::kernels
