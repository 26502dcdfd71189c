// The arithmetic of the CV fit's start guesses, case by case.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "sim/cv/cv_fit_guesses.h"

namespace qrx {
namespace {

TEST(CvFitGuesses, CapacitanceKeepsTwoDigits)
{
    struct Case {
        float in, out;
    };
    const Case cases[] = {
        {3.456f, 3.4f},
        {0.0123f, 0.012f},
        {999.9f, 990.0f},
        {47.0f, 47.0f},
        {0.5f, 0.5f},
        {1e6f, 1e6f},
        {1e-6f, 1e-6f},
        {123456.0f, 120000.0f},
        // Two-digit values whose float lies just below the decimal keep their second digit.
        {3.3f, 3.3f},
        {0.01f, 0.01f},
        {0.29f, 0.29f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(KeepTwoDigits(c.in), c.out) << c.in;
}

TEST(CvFitGuesses, CapacitanceFromCurrentJumps)
{
    // Each jump at a turn is 2 v Cdl: three jumps of a 12.34 uF layer at 0.1 V/s.
    const double jump = 2.0 * 0.1 * 12.34e-6;
    struct Case {
        double sum;
        int jumps;
        float rate;
        int dimensionless;
        float out;
    };
    const Case cases[] = {
        {3 * jump, 3, 0.1f, 0, 12.0f},
        {-3 * jump, 3, 0.1f, 0, 12.0f},             // the magnitude counts
        {3 * jump, 3, 0.1f, 1, 0.0f},               // dimensionless current: no capacitance
        {0.0, 0, 0.1f, 0, 1.0f},                    // no turn inside the data
        {1.0, 1, 0.1f, 0, 1e6f},                    // limited above
        {1e-20, 1, 0.1f, 0, 1e-6f},                 // and below
        {2.0 * 0.001 * 3.456e-6, 1, 0.0f, 0, 3.4f}, // a scan rate of 0 counts as 1 mV/s
        {std::numeric_limits<double>::quiet_NaN(), 2, 0.1f, 0, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(CapacitanceEstimate(c.sum, c.jumps, c.rate, c.dimensionless), c.out) << c.sum << " " << c.jumps;
}

TEST(CvFitGuesses, E0GuessToTheMillivolt)
{
    struct Case {
        double mean;
        bool electron;
        float out;
    };
    const Case cases[] = {
        {-0.25372, true, -0.254f},
        {0.25372, true, 0.254f},
        {0.00005, true, 0.0f},
        {-0.00008, true, 0.0f},
        {0.0001, true, 0.0f},
        {0.0996, true, 0.1f},
        {12.0, true, 6.18f},
        {-12.0, true, -6.18f},
        // A chemical step's k_b cannot be negative: made positive, then cut to the millivolt
        // below.
        {-0.25372, false, 0.253f},
        {-12.0, false, 11.999f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(TruncateE0Guess(c.mean, c.electron), c.out) << c.mean;
}

TEST(CvFitGuesses, RateConstantFromPeakSeparation)
{
    struct Case {
        float d, k;
    };
    const Case cases[] = {
        {0.065f, 1.0f}, {0.0015f, 100.0f}, {0.0f, 1000.0f}, {0.0005f, 1000.0f}, {0.01f, 10.0f}, {0.02f, 1.0f},
        {0.1f, 0.1f},   {0.15f, 0.1f},     {0.5f, 0.01f},   {0.7f, 0.001f},     {0.9f, 0.001f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(RateConstantFromSeparation(c.d), c.k) << c.d;
}

TEST(CvFitGuesses, FewPeaksSpreadOverTheReactions)
{
    struct Case {
        int count, reactions;
        std::vector<int> expected; // reactions 1..R, as peak numbers 1..count
    };
    const Case cases[] = {
        {2, 4, {1, 1, 2, 2}},    {1, 2, {1, 1}},          {1, 3, {1, 1, 1}},    {2, 3, {1, 2, 2}}, {3, 4, {1, 2, 2, 3}},
        {2, 5, {1, 1, 2, 2, 2}}, {3, 5, {1, 2, 2, 2, 3}}, {4, 4, {1, 2, 3, 4}}, // enough peaks: nothing moves
        {6, 4, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        int e[14] = {};
        for (int i = 1; i <= 13; ++i) e[i] = i <= c.count ? 100 + i : -1;
        SpreadPeaks(e, c.count, c.reactions);
        for (int r = 1; r <= c.reactions; ++r)
            EXPECT_EQ(e[r], 100 + c.expected[r - 1]) << c.count << " over " << c.reactions << ", reaction " << r;
    }
    int empty[5] = {0, -1, -1, -1, -1};
    SpreadPeaks(empty, 0, 4);
    EXPECT_EQ(empty[4], -1);
}

TEST(CvFitGuesses, ReactionTypesFromTableRows)
{
    struct Case {
        int row[5];
        int type;
    };
    const Case cases[] = {
        {{0, 1, 99, 2, 0}, 1}, {{0, 1, -99, 2, 0}, 2}, {{0, 1, 0, 2, 0}, 3},
        {{0, 1, 0, 2, 3}, 4},  {{0, 1, 2, 3, 0}, 5},   {{0, 1, 2, 3, 4}, 6},
    };
    for (const Case& c : cases) EXPECT_EQ(ReactionType(c.row), c.type) << c.type;
}

TEST(CvFitGuesses, InitialFractionsFromTheConcentrations)
{
    struct Case {
        std::vector<float> conc; // species 1..
        std::vector<double> frac;
    };
    const Case cases[] = {
        {{1e-3f, 0.0f}, {1.0, 0.0}},
        {{1e-3f, 3e-3f}, {0.25, 0.75}},
        {{0.0f, 0.0f, 0.0f}, {1.0, 0.0, 0.0}}, // nothing given: species 1 alone
        {{0.0f, 2e-3f, -1e-3f}, {0.0, 1.0, 0.0}},
    };
    for (const Case& c : cases) {
        float conc[10] = {};
        double frac[10];
        for (double& f : frac) f = -7.0;
        const int n = static_cast<int>(c.conc.size());
        for (int s = 1; s <= n; ++s) conc[s] = c.conc[s - 1];
        InitialFractions(conc, n, frac);
        for (int s = 1; s <= n; ++s) EXPECT_NEAR(frac[s], c.frac[s - 1], 1e-6) << "species " << s;
    }
}

TEST(CvFitGuesses, DecimalOfAFloat)
{
    EXPECT_EQ(DecimalOf(0.001f), 0.001);
    EXPECT_EQ(DecimalOf(-0.5f), -0.5);
    EXPECT_EQ(DecimalOf(0.0025f), 0.0025);
    EXPECT_NE(static_cast<double>(0.001f), 0.001); // what the conversion is for
}

} // namespace
} // namespace qrx
