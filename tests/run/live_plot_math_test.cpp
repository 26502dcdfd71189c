// The live plot's range arithmetic: the 2-5-10 scale and the Nyquist rounding against the
// multiply-and-divide loop they replace, the fixed-step widening and the wrap into a pane.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "run/live_plot_math.h"

namespace qrx {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The rounding as a loop: divide by ten until the mantissa is at most 10.0001, or multiply
// until it is at least 0.999999, then take 2, 5 or 10 (or the integer part plus one) and undo
// the steps, all in single precision. Only for finite positive input.
float LoopRound(float v, bool nyquist)
{
    float m = v;
    int k = 0, j = 0;
    while (m > 10.0001) {
        m /= 10.0f;
        ++k;
    }
    while (m < 0.999999) {
        m *= 10.0f;
        ++j;
    }
    float s;
    if (nyquist) s = static_cast<float>(static_cast<int>(m) + 1);
    else s = m < 1.99 ? 2.0f : (m <= 4.99 ? 5.0f : 10.0f);
    for (int i = 0; i < k; ++i) s *= 10.0f;
    for (int i = 0; i < j; ++i) s /= 10.0f;
    return s;
}

TEST(LivePlotMath, DecadeRoundingExamples)
{
    const struct {
        float v, scale;
    } cases[] = {{3e-6f, 5e-6f}, {1e-6f, 2e-6f}, {4.995e-3f, 1e-2f}, {12.0f, 20.0f}, {1.0009e-5f, 2e-5f},
                 {1.98f, 2.0f},  {1.99f, 5.0f},  {4.99f, 5.0f},      {5.0f, 10.0f}};
    for (const auto& c : cases) {
        const std::optional<float> s = DecadeRoundScale(c.v);
        ASSERT_TRUE(s.has_value()) << c.v;
        EXPECT_FLOAT_EQ(*s, c.scale) << c.v;
    }
}

TEST(LivePlotMath, RoundingsMatchTheLoopOverFortyDecades)
{
    // Mantissas on a fine grid and at the window's and the thresholds' edges, every decade
    // from 1e-20 to 1e20.
    const float mantissas[] = {1.0f,     1.00001f, 0.9999995f, 1.5f, 1.98999f, 1.99f,   1.99001f, 2.0f,      3.3333f,
                               4.98999f, 4.99f,    4.99001f,   5.0f, 7.77f,    9.9999f, 10.0f,    10.00005f, 10.0002f};
    for (int e = -20; e <= 20; ++e) {
        for (float m : mantissas) {
            const float v = m * std::pow(10.0f, static_cast<float>(e));
            const std::optional<float> d = DecadeRoundScale(v);
            const std::optional<float> n = NyquistRoundUp(v);
            ASSERT_TRUE(d && n) << v;
            EXPECT_EQ(*d, LoopRound(v, false)) << v;
            EXPECT_EQ(*n, LoopRound(v, true)) << v;
        }
    }
    // And a dense walk through single-precision values across the whole range.
    for (float v = 1e-30f; v < 1e30f; v *= 1.0137f) {
        ASSERT_EQ(*DecadeRoundScale(v), LoopRound(v, false)) << v;
        ASSERT_EQ(*NyquistRoundUp(v), LoopRound(v, true)) << v;
    }
}

TEST(LivePlotMath, NoRoundingForValuesTheLoopNeverFinishes)
{
    for (float v : {0.0f, -0.0f, -1e-6f, kInf, -kInf, kNaN}) {
        EXPECT_FALSE(DecadeRoundScale(v).has_value()) << v;
        EXPECT_FALSE(NyquistRoundUp(v).has_value()) << v;
    }
    // A scale beyond single precision is no scale either.
    EXPECT_FALSE(DecadeRoundScale(3e38f).has_value());
    EXPECT_TRUE(DecadeRoundScale(1e38f).has_value());
}

TEST(LivePlotMath, NyquistRange)
{
    // Z' from 3.2 to 41, -Z'' from -1.5 to 18: least -1.5, largest 41.
    std::optional<NyquistRange> r = NyquistRoundRange(-1.5f, 41.0f);
    ASSERT_TRUE(r);
    EXPECT_FLOAT_EQ(r->lo, -2.0f);
    EXPECT_FLOAT_EQ(r->hi, 50.0f);
    // A positive least value starts at 0; a least value of 0 too.
    r = NyquistRoundRange(3.2f, 41.0f);
    EXPECT_FLOAT_EQ(r->lo, 0.0f);
    r = NyquistRoundRange(0.0f, 41.0f);
    EXPECT_FLOAT_EQ(r->lo, 0.0f);
    // Nothing above 0: an upper end of 1.
    r = NyquistRoundRange(-7.0f, 0.0f);
    EXPECT_FLOAT_EQ(r->hi, 1.0f);
    EXPECT_FLOAT_EQ(r->lo, -8.0f);
    r = NyquistRoundRange(-7.0f, -3.0f);
    EXPECT_FLOAT_EQ(r->hi, 1.0f);
    EXPECT_FALSE(NyquistRoundRange(kNaN, 1.0f));
    EXPECT_FALSE(NyquistRoundRange(0.0f, kInf));
}

TEST(LivePlotMath, WidenInSteps)
{
    // 2.05 on a top of 2 gives one step: the single-precision sum 2 + 0.1.
    float top = 2.0f;
    ASSERT_TRUE(WidenInSteps(top, 2.05f, 0.1f, true));
    EXPECT_EQ(top, 2.0f + 0.1f);
    // Three steps down, summed one by one.
    float bottom = -1.0f;
    ASSERT_TRUE(WidenInSteps(bottom, -1.25f, 0.1f, false));
    EXPECT_EQ(bottom, ((-1.0f - 0.1f) - 0.1f) - 0.1f);
    // A value already inside changes nothing.
    top = 2.0f;
    ASSERT_TRUE(WidenInSteps(top, 2.0f, 0.1f, true));
    EXPECT_EQ(top, 2.0f);
    // Far values and steps below the edge's resolution end at once, at or beyond the value.
    top = 0.0f;
    ASSERT_TRUE(WidenInSteps(top, 1e38f, 0.1f, true));
    EXPECT_GE(top, 1e38f);
    top = 1e8f;
    ASSERT_TRUE(WidenInSteps(top, 1.5e8f, 0.1f, true));
    EXPECT_GE(top, 1.5e8f);
    // Values and steps without a finite meaning change nothing.
    for (float y : {kInf, -kInf, kNaN}) {
        top = 2.0f;
        EXPECT_FALSE(WidenInSteps(top, y, 0.1f, true));
        EXPECT_EQ(top, 2.0f);
    }
    top = 2.0f;
    EXPECT_FALSE(WidenInSteps(top, 3.0f, 0.0f, true));
    EXPECT_FALSE(WidenInSteps(top, 3.0f, kNaN, true));
    EXPECT_EQ(top, 2.0f);
}

TEST(LivePlotMath, WrapIntoRange)
{
    // Range -1 .. 3 (span 4); expected values by whole spans, as repeated subtraction gives.
    const struct {
        float y, wrapped;
    } cases[] = {
        {3.0f + 2.5f * 4.0f, -1.0f + 0.5f * 4.0f}, // y max + 2.5 spans -> y min + 0.5 span
        {3.0f, 3.0f},                              // the edges stay
        {-1.0f, -1.0f},
        {1.0f, 1.0f},
        {3.0f + 4.0f, 3.0f}, // one whole span above: on the top
        {3.0f + 8.0f, 3.0f},
        {-1.0f - 4.0f, -1.0f}, // one whole span below: on the bottom
        {-1.0f - 1.0f, 2.0f},
        {-1.0f - 9.0f, 2.0f},
    };
    for (const auto& c : cases) {
        float w = 0;
        ASSERT_TRUE(WrapIntoRange(c.y, -1.0f, 3.0f, &w)) << c.y;
        EXPECT_FLOAT_EQ(w, c.wrapped) << c.y;
    }
    // Huge values land inside in one step.
    float w = 0;
    ASSERT_TRUE(WrapIntoRange(1e38f, -1e-5f, 1e-5f, &w));
    EXPECT_GE(w, -1e-5f);
    EXPECT_LE(w, 1e-5f);
    // Nothing to draw for values or ranges without a span.
    for (float y : {kInf, -kInf, kNaN}) EXPECT_FALSE(WrapIntoRange(y, -1.0f, 1.0f, &w)) << y;
    EXPECT_FALSE(WrapIntoRange(0.0f, 1.0f, 1.0f, &w));
    EXPECT_FALSE(WrapIntoRange(0.0f, 1.0f, -1.0f, &w));
    EXPECT_FALSE(WrapIntoRange(0.0f, -kInf, 1.0f, &w));
}

} // namespace
} // namespace qrx
