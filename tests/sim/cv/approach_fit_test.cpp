// The approach curve fit on recorded curves made from the theory at a known distance offset,
// on computed curves, and on data it must refuse or must not hang on.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sim/cv/approach_fit.h"
#include "sim/cv/approach_theory.h"

namespace qrx {
namespace {

constexpr float kJunk = 7.0f; // what the arrays hold behind the data before a fit

float Theory(int substrate, float rg, float L)
{
    return substrate == 0 ? ApproachCurveInsulator(L, rg) : ApproachCurveConductor(L, *ConductorCoefficientsFor(rg));
}

// A recorded approach curve: n points 0.02 radii apart, the nearest `offset` radii from the
// substrate, recorded as probe positions in um (growing along the record with the nearest
// point last, or falling with the nearest point first) and the current -i0 I(L) or +i0 I(L).
struct Recording {
    std::vector<float> x, y;
    std::vector<float> L; // true distance of normalised point i
    int n = 0;
};

Recording Record(int substrate, float rg, float a, float i0, float offset, bool positionsGrow, int n = 600)
{
    Recording r;
    r.n = n;
    r.x.assign(2 * n, kJunk);
    r.y.assign(2 * n, kJunk);
    for (int i = 0; i < n; ++i) r.L.push_back(offset + 0.02f * float(i));
    for (int i = 0; i < n; ++i) {
        if (positionsGrow) {
            const int j = n - 1 - i; // record index of normalised point i
            r.x[j] = 100.0f + a * (r.L[n - 1] - r.L[i]);
            r.y[j] = -i0 * Theory(substrate, rg, r.L[i]);
        } else {
            r.x[i] = 50.0f - a * (r.L[i] - r.L[0]);
            r.y[i] = i0 * Theory(substrate, rg, r.L[i]);
        }
    }
    return r;
}

TEST(ApproachFit, RecoversAnOffsetOfThreeTenthsOfARadius)
{
    struct Case {
        int substrate;
        float rg;
        bool positionsGrow;
    } const cases[] = {
        {0, 5.0f, true}, {0, 10.0f, false}, {0, 1.5f, true}, {1, 5.0f, true}, {1, 10.0f, false}, {1, 1.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.substrate << " rg " << c.rg << " grow " << c.positionsGrow);
        Recording r = Record(c.substrate, c.rg, 5.0f, 2e-9f, 0.3f, c.positionsGrow);
        ApproachFitSettings s;
        s.tipRadius = 5.0f;
        s.rg = c.rg;
        s.substrate = c.substrate;
        const ApproachFitResult res = FitApproachCurve(r.x, r.y, r.n, s);
        ASSERT_EQ(res.status, ApproachFitStatus::Fitted);
        EXPECT_NEAR(r.x[0], 0.3f, 0.001f);
        EXPECT_NEAR(res.scale, 2e-9f, 2e-9f * 1e-3f);
        for (int i = 0; i < r.n; i += 37) {
            EXPECT_EQ(r.x[r.n + i], r.x[i]) << i;
            const float truth = Theory(c.substrate, c.rg, r.L[i]);
            EXPECT_NEAR(r.y[r.n + i], truth, 2e-3f * truth) << i; // theory at the fitted distance
            EXPECT_NEAR(r.y[i], truth, 1e-4f * truth) << i;       // data scaled to the theory
        }
    }
}

TEST(ApproachFit, WithoutDimensionlessValuesTheResultIsInMicrometresAndAmperes)
{
    const float a = 12.5f, i0 = 3e-9f;
    Recording r = Record(0, 5.0f, a, i0, 0.3f, true);
    std::vector<float> measured(r.y.begin(), r.y.begin() + r.n);
    ApproachFitSettings s;
    s.tipRadius = a;
    s.dimensionless = 0;
    ASSERT_EQ(FitApproachCurve(r.x, r.y, r.n, s).status, ApproachFitStatus::Fitted);
    EXPECT_NEAR(r.x[0], 0.3f * a, 0.001f * a);
    for (int i = 0; i < r.n; i += 41) {
        // Point i is record point n-1-i; its current comes back without the sign.
        EXPECT_NEAR(r.y[i], std::fabs(measured[r.n - 1 - i]), 1e-5f * std::fabs(measured[r.n - 1 - i])) << i;
        const float truth = i0 * ApproachCurveInsulator(r.L[i], 5.0f);
        EXPECT_NEAR(r.y[r.n + i], truth, 2e-3f * truth) << i;
        EXPECT_EQ(r.x[r.n + i], r.x[i]) << i;
    }
}

TEST(ApproachFit, AComputedCurveKeepsItsDistancesAndOnlyRescales)
{
    // A computed insulator curve in um and amperes: L = 0.01 q times the tip radius.
    const int n = 1000;
    const float a = 10.0f, rg = 5.0f;
    std::vector<float> x(2 * n, kJunk), y(2 * n, kJunk);
    for (int q = 0; q < n; ++q) {
        x[q] = 0.01f * float(q) * a;
        y[q] = 1e-9f * ApproachCurveInsulator(0.01f * float(q), rg);
    }
    ApproachFitSettings s;
    s.tipRadius = a;
    s.rg = rg;
    s.computedCurve = 1;
    const ApproachFitResult res = FitApproachCurve(x, y, n, s);
    ASSERT_EQ(res.status, ApproachFitStatus::Fitted);
    // No shift: every pass measures the same error, so each one after the first turns the
    // search and halves the step; 1/2^14 is the first step below 0.0001.
    EXPECT_EQ(res.passes, 15);
    EXPECT_NEAR(res.scale, 1e-9f, 1e-9f * 1e-5f);
    for (int q = 0; q < n; q += 53) {
        EXPECT_NEAR(x[q], 0.01f * float(q), 1e-5f) << q;
        const float truth = ApproachCurveInsulator(0.01f * float(q), rg);
        EXPECT_NEAR(y[q], truth, 1e-5f) << q;
        EXPECT_NEAR(y[n + q], truth, 1e-5f) << q;
    }
}

TEST(ApproachFit, DataWithTheFirstTwoDistancesEqualAreFittedAsGiven)
{
    // Distances already in radii; the first two are equal, so nothing is normalised. The
    // fit must still work on the data themselves and not on what lies behind them.
    const int n = 400;
    std::vector<float> x(2 * n, kJunk), y(2 * n, kJunk);
    for (int i = 0; i < n; ++i) {
        const float L = 0.3f + 0.02f * float(i == 0 ? 1 : i);
        x[i] = L - 0.3f;
        y[i] = 1e-9f * ApproachCurveInsulator(L, 5.0f);
    }
    ApproachFitSettings s;
    s.tipRadius = 5.0f;
    ASSERT_EQ(FitApproachCurve(x, y, n, s).status, ApproachFitStatus::Fitted);
    EXPECT_NEAR(x[2], 0.34f, 0.002f); // shifted, not divided by the radius
    for (int i = 2; i < n; i += 29) {
        const float truth = ApproachCurveInsulator(0.3f + 0.02f * float(i), 5.0f);
        EXPECT_NEAR(y[i], truth, 2e-3f) << i;
    }
}

TEST(ApproachFit, RefusalsLeaveTheDataAsTheyWere)
{
    struct Case {
        const char* name;
        int substrate;
        float rg;
        bool zeroFarCurrent;
        ApproachFitStatus status;
    } const cases[] = {
        {"conductor RG 12", 1, 12.0f, false, ApproachFitStatus::RgOutsideTable},
        {"conductor RG not a number", 1, std::nanf(""), false, ApproachFitStatus::RgOutsideTable},
        {"zero reference current", 0, 5.0f, true, ApproachFitStatus::NoReferenceScale},
        {"zero reference current, conductor", 1, 5.0f, true, ApproachFitStatus::NoReferenceScale},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recording r = Record(c.substrate, c.substrate == 1 && !(c.rg <= 10.0f) ? 5.0f : c.rg, 5.0f, 2e-9f, 0.3f, false);
        if (c.zeroFarCurrent)
            for (int i = 200; i < r.n; ++i) r.y[i] = 0.0f; // beyond 4 radii: the reference lies there
        const std::vector<float> x0 = r.x, y0 = r.y;
        ApproachFitSettings s;
        s.rg = c.rg;
        s.substrate = c.substrate;
        EXPECT_EQ(FitApproachCurve(r.x, r.y, r.n, s).status, c.status);
        EXPECT_EQ(r.x, x0);
        EXPECT_EQ(r.y, y0);
    }
}

TEST(ApproachFit, RgAboveTenIsFineForAnInsulator)
{
    Recording r = Record(0, 12.0f, 5.0f, 2e-9f, 0.3f, true);
    ApproachFitSettings s;
    s.rg = 12.0f;
    ASSERT_EQ(FitApproachCurve(r.x, r.y, r.n, s).status, ApproachFitStatus::Fitted);
    EXPECT_NEAR(r.x[0], 0.3f, 0.001f);
}

TEST(ApproachFit, FlatDataEndWithFiniteValues)
{
    // A constant current looks more and more like the theory the farther the search walks
    // away; the search still ends, and nothing it stores is infinite or not a number.
    const int n = 300;
    std::vector<float> x(2 * n), y(2 * n);
    for (int i = 0; i < n; ++i) {
        x[i] = 10.0f - 0.05f * float(i);
        y[i] = 1e-9f;
    }
    ApproachFitSettings s;
    const ApproachFitResult res = FitApproachCurve(x, y, n, s);
    ASSERT_EQ(res.status, ApproachFitStatus::Fitted);
    for (int i = 0; i < 2 * n; ++i) {
        ASSERT_TRUE(std::isfinite(x[i])) << i;
        ASSERT_TRUE(std::isfinite(y[i])) << i;
    }
}

} // namespace
} // namespace qrx
