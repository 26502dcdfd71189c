#include <gtest/gtest.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <span>

#include "shown_warnings.h"
#include "techniques/param_rules.h"
#include "techniques/param_sm_d.h"

namespace qrx {
namespace {

struct RoundCase {
    float (*round)(float, float);
    float x;
    float q;
    float expected;
};

TEST(Rounding, ThreeKinds)
{
    const RoundCase cases[] = {
        {RoundNearest, 0.12345f, 0.001f, 0.123f},     {RoundNearest, -0.1236f, 0.001f, -0.124f},
        {RoundNearest, 0.0005f, 0.001f, 0.001f},      {RoundNearest, -0.0005f, 0.001f, -0.001f},
        {RoundDownTolerant, 1.995f, 0.1f, 2.0f},      {RoundDownTolerant, 1.95f, 0.1f, 1.9f},
        {RoundDownTolerant, 0.25f, 0.1f, 0.2f},       {RoundDownTolerant, 0.003f, 0.001f, 0.003f},
        {RoundNearestMinus, 0.0012f, 0.001f, 0.001f}, {RoundNearestMinus, 0.0015f, 0.001f, 0.001f},
        {RoundNearestMinus, 0.0016f, 0.001f, 0.002f},
    };
    for (const RoundCase& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_FLOAT_EQ(c.round(c.x, c.q), c.expected);
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(std::isnan(RoundNearest(nan, 0.001f)));
    EXPECT_EQ(RoundDownTolerant(3e38f, 0.001f), 3e38f); // no integer overflow
}

// Round to step and snap to step, with the step as the decimal it is written as.
TEST(Rounding, DecimalSteps)
{
    struct Case {
        double step, bias; // bias 0: round to step (halves away from zero)
        float x, expected;
    };
    const Case cases[] = {
        {0.001, 0, 0.12345f, 0.123f},
        {0.001, 0, -0.1236f, -0.124f},
        {0.001, 0, 0.0005f, 0.001f},
        {0.001, 0, -0.0005f, -0.001f},
        {0.1, 0.1, 2.57f, 2.5f},
        {0.1, 0.1, 2.995f, 3.0f},
        {0.1, 0.1, 0.29f, 0.2f},
        {0.1, 0.1, 0.05f, 0.0f},
        {0.1, 0.1, 2.95f, 2.9f},
        {0.001, 0.49, 0.0014f, 0.001f},
        {0.001, 0.49, 0.0015f, 0.001f},
        {0.001, 0.49, 0.0016f, 0.002f},
        // Times typed on the grid keep their value; a tenth-second quiet time goes by its
        // decimal value, not by the float's.
        {0.001, 0.1, 5000.0f, 5000.0f},
        {0.001, 0.1, 3600.0f, 3600.0f},
        {0.001, 0.1, 1500.0f, 1500.0f},
        {0.1, 0.1, 1.69f, 1.7f},
        {0.1, 0.1, 0.69f, 0.6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " step " << c.step << " bias " << c.bias);
        const float got = c.bias == 0 ? RoundToStep(c.x, c.step) : SnapToStep(c.x, c.step, c.bias);
        EXPECT_EQ(got, c.expected); // exact floats
        // The float-step forms read 0.001f as 0.001 and agree bit for bit.
        const float q = float(c.step);
        const float viaFloat = c.bias == 0     ? RoundNearest(c.x, q)
                               : c.bias == 0.1 ? RoundDownTolerant(c.x, q)
                                               : RoundNearestMinus(c.x, q);
        EXPECT_EQ(viaFloat, c.expected);
    }
    EXPECT_EQ(DecimalStep(0.001f), 0.001);
    EXPECT_EQ(DecimalStep(0.1f), 0.1);
    EXPECT_EQ(DecimalStep(0.0001f), 0.0001);
}

TEST(Rounding, NonFiniteAndHugeUnchanged)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (float x : {nan, inf, -inf, 3e38f, -3e38f}) {
        SCOPED_TRACE(x);
        for (float got : {RoundToStep(x, 0.001), SnapToStep(x, 0.1, 0.1), RoundNearest(x, 0.001f),
                          RoundDownTolerant(x, 0.1f), RoundNearestMinus(x, 0.001f)}) {
            if (std::isnan(x)) EXPECT_TRUE(std::isnan(got));
            else EXPECT_EQ(got, x);
        }
    }
    EXPECT_EQ(RoundToStep(1.5f, 0.0), 1.5f); // no step: unchanged
    EXPECT_EQ(SnapToStep(1.5f, -0.1, 0.1), 1.5f);
}

// Every value a user can type on the 1 mV, 0.1 ms, 1 ms and 0.1 s grids comes back bit-equal
// from all three roundings. The typed value is the float the decimal text reads as.
TEST(Rounding, TypedGridValuesStayAsTyped)
{
    struct Grid {
        int decimals; // step 10^-decimals
        long long first, last, stride;
    };
    const Grid grids[] = {
        {3, -20000, 20000, 1},      // 1 mV, +-20 V
        {4, 0, 1000000, 1},         // 0.1 ms up to 100 s
        {3, 0, 1000000, 1},         // 1 ms up to 1000 s
        {3, 0, 1000000000LL, 1000}, // whole seconds on the 1 ms grid up to 1e6 s
        {1, 0, 1000000, 1},         // 0.1 s up to 1e5 s
    };
    int failures = 0;
    for (const Grid& g : grids) {
        double step = 1;
        for (int i = 0; i < g.decimals; ++i) step /= 10;
        const float q = float(step);
        for (long long k = g.first; k <= g.last && failures < 10; k += g.stride) {
            char text[48];
            const long long whole = (k < 0 ? -k : k);
            long long scale = 1;
            for (int i = 0; i < g.decimals; ++i) scale *= 10;
            std::snprintf(text, sizeof text, "%s%lld.%0*lld", k < 0 ? "-" : "", whole / scale, g.decimals,
                          whole % scale);
            float typed = 0;
            std::from_chars(text, text + std::strlen(text), typed);
            // The biased snaps cut toward zero, so they serve quantities that are never negative;
            // below zero only the nearest rounding keeps a grid value.
            const float got[] = {RoundNearest(typed, q), RoundToStep(typed, step), RoundDownTolerant(typed, q),
                                 RoundNearestMinus(typed, q), SnapToStep(typed, step, 0.1)};
            for (float v : std::span(got, k < 0 ? 2 : 5))
                if (std::memcmp(&v, &typed, sizeof v) != 0) {
                    ADD_FAILURE() << text << " came back as " << v;
                    ++failures;
                    break;
                }
        }
    }
}

TEST(Rounding, TruncToIntSaturates)
{
    EXPECT_EQ(TruncToInt(2.9), 2);
    EXPECT_EQ(TruncToInt(-2.9), -2);
    EXPECT_EQ(TruncToInt(1e20), INT_MAX);
    EXPECT_EQ(TruncToInt(-1e20), INT_MIN);
    EXPECT_EQ(TruncToInt(std::nan("")), 0);
}

TEST(AdjustMessage, BeepsAndShowsWarningBox)
{
    test::RecordingHost host;
    CParamSmD p;
    p.ShowAdjustMessage(20);
    p.ShowAdjustMessage(0);
    p.ShowAdjustMessage(26);
    ASSERT_EQ(host.Boxes().size(), 3u);
    EXPECT_EQ(host.Boxes()[0], (test::ShownBox{true, "Warning",
                                               "Too many data points. Automatically increase the "
                                               "sample interval.",
                                               platform::MbIcon::Warning}));
    EXPECT_EQ(host.Boxes()[1].text, "");
    EXPECT_EQ(host.Boxes()[2].text, "");
    EXPECT_EQ(host.beeps, 3);
    // Every one of the 25 texts, against the tests' own transcription.
    host.Clear();
    for (int i = 1; i <= 25; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::string(AdjustMessageText(i)), test::kExpectedWarnings[std::size_t(i)]);
        p.ShowAdjustMessage(i);
        ASSERT_EQ(host.Boxes().size(), std::size_t(i));
        EXPECT_EQ(host.Boxes().back().text, test::kExpectedWarnings[std::size_t(i)]);
        EXPECT_EQ(host.Boxes().back().caption, "Warning");
    }
    EXPECT_EQ(test::ShownWarnings(host).size(), 25u);
    for (int i = 1; i <= 25; ++i) EXPECT_EQ(test::ShownWarnings(host)[std::size_t(i - 1)], i);
}

} // namespace
} // namespace qrx
