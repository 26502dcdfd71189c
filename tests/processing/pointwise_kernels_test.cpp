// The point-by-point kernels called directly on spans, with expectations from closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "processing/pointwise_kernels.h"

namespace qrx::kernels {
namespace {

TEST(PointwiseKernels, MathOperationsOnOneValue)
{
    struct Case {
        int operation;
        float value;
        double constant;
        float expected;
    } cases[] = {
        {kMathAdd, 1.5f, 2.0, 3.5f},        {kMathSubtract, 1.5f, 2.0, -0.5f},
        {kMathMultiply, 1.5f, -2.0, -3.0f}, {kMathDivide, 3.0f, 4.0, 0.75f},
        {kMathExp, 1.0f, 0.0, 2.7182818f},  {kMathExp, 100.0f, 0.0, float(std::exp(50.0))},
        {kMathLog, -1000.0f, 0.0, 3.0f},    {kMathLog, 0.0f, 0.0, -20.0f},
        {kMathSquare, -3.0f, 0.0, 9.0f},    {kMathSquare, -2e10f, 0.0, 1e20f},
        {kMathSqrt, -16.0f, 0.0, 4.0f},     {kMathInverse, 4.0f, 0.0, 0.25f},
        {kMathInverse, 0.0f, 0.0, 1e20f},
    };
    for (const Case& c : cases) {
        std::vector<float> y{c.value};
        EXPECT_EQ(ApplyMathOperation(y, c.operation, c.constant), KernelStatus::Done) << c.operation;
        EXPECT_FLOAT_EQ(y[0], c.expected) << c.operation << " " << c.value;
    }
}

TEST(PointwiseKernels, DivisionByZeroAndUnknownOperationsLeaveTheData)
{
    for (int operation : {int(kMathDivide), -1, 9}) {
        std::vector<float> y{1.0f, 2.0f};
        EXPECT_EQ(ApplyMathOperation(y, operation, 0.0), KernelStatus::Unchanged) << operation;
        EXPECT_EQ(y, (std::vector<float>{1.0f, 2.0f}));
    }
}

TEST(PointwiseKernels, TrapezoidIntegralOfALineIsExact)
{
    // y = 2x on x = 0, 0.1, .., 1: the integral from 0 is x^2 (exact for a line).
    std::vector<float> y;
    for (int k = 0; k <= 10; ++k) y.push_back(0.2f * float(k));
    ASSERT_EQ(IntegrateTrapezoid(y, 0.1), KernelStatus::Done);
    for (int k = 0; k <= 10; ++k) EXPECT_NEAR(y[size_t(k)], 0.01 * k * k, 1e-6) << k;

    std::vector<float> one{5.0f};
    EXPECT_EQ(IntegrateTrapezoid(one, 0.1), KernelStatus::Unchanged);
    EXPECT_EQ(one[0], 5.0f);
}

} // namespace
} // namespace qrx::kernels
