#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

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
