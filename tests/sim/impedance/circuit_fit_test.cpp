#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <functional>
#include <memory>

#include "circuit_builder.h"
#include "circuit_fit_cases.h"
#include "document/ui_mode_flags.h"
#include "sim/impedance/circuit_fit.h"
#include "sim/impedance/imp_sim.h"
#include "support/recording_message_box_host.h"

namespace qrx {
namespace {

using imp_test::Cx;
using imp_test::Netlist;

constexpr double kPi = 3.14159265358979323846;

// Closed-form impedances of the circuits the tests fit.
Cx Resistor(double, double r) { return r; }
Cx SeriesRC(double w, double r, double c) { return Cx(r, 0) + 1.0 / Cx(0, w * c); }
Cx Randles(double w, double rs, double rct, double c) { return rs + 1.0 / (1.0 / rct + Cx(0, w * c)); }

class CircuitFitTest : public ::testing::Test {
protected:
    testing_support::RecordingHost host;
    std::unique_ptr<CImpSim> sim = std::make_unique<CImpSim>();

    void TearDown() override
    {
        g_bImpFitRunning = 0;
        g_bImpFitStopRequest = 0;
    }

    // Measured points at `perDecade` per decade from `low` to `high` Hz (ascending).
    void Measure(double low, double high, int perDecade, const std::function<Cx(double)>& z)
    {
        ImpMeasuredBlock& m = sim->m_fit.measured;
        const int n = int(std::lround(std::log10(high / low) * perDecade)) + 1;
        m.count = n;
        for (int k = 1; k <= n; ++k) {
            const double f = low * std::pow(10.0, double(k - 1) / perDecade);
            const Cx v = z(2 * kPi * f);
            m.f[k] = float(f);
            m.re[k] = float(v.real());
            m.im[k] = float(v.imag());
        }
    }

    void Build(const Netlist& net)
    {
        imp_test::BuildCircuit(*sim, net);
        for (int k = 0; k < kImpElementSlots; ++k) sim->m_fSavedValue[k] = sim->m_elements[k].m_fValue;
    }

    // What the editor's Fitting command does once the data are in.
    void RunFit()
    {
        ASSERT_EQ(LoadMeasuredData(*sim), 1);
        sim->m_fBestError = 1e20f;
        g_bImpFitStopRequest = 0;
        Fit(*sim);
        StoreResults(*sim, 2);
    }

    float& P(int k, int i = 0) { return sim->m_elements[k].m_fValue[i]; }
};

Netlist RandlesNet(float rs, float rct, float c)
{
    return Netlist{3, {{IMP_R, rs, 0.5f, 0.5f, 0, 2}, {IMP_R, rct, 0.5f, 0.5f, 2, 1}, {IMP_C, c, 0.5f, 0.5f, 2, 1}}};
}

TEST(CircuitFitGeometry, CircleRadiusThroughThreePoints)
{
    // Points on the circle of radius 5 around (1, -2).
    const double r = CircleRadius(6, -2, 1, 3, -4, -2);
    EXPECT_NEAR(r, 5.0, 1e-12);
    EXPECT_NEAR(CircleRadius(1 + 5 * std::cos(0.3), -2 + 5 * std::sin(0.3), 1 + 5 * std::cos(1.1),
                             -2 + 5 * std::sin(1.1), 1 + 5 * std::cos(2.9), -2 + 5 * std::sin(2.9)),
                5.0, 1e-9);
    EXPECT_EQ(CircleRadius(0, 0, 1, 1, 2, 2), 1e20);
}

TEST_F(CircuitFitTest, LoadRefusesTooFewOrTooManyPoints)
{
    for (int count : {0, 1, 2600}) {
        sim->m_fit.measured.count = count;
        EXPECT_EQ(LoadMeasuredData(*sim), 0) << count;
    }
    Measure(1, 1000, 1, [](double) { return Cx(1, -1); });
    ASSERT_EQ(LoadMeasuredData(*sim), 1);
    EXPECT_FLOAT_EQ(sim->m_fit.threshold, 4e-12f);
    EXPECT_FLOAT_EQ(sim->m_fW[2], float(10 * 6.283185f));
    EXPECT_FLOAT_EQ(sim->m_fit.mod2[1], 2.0f);
    EXPECT_EQ(sim->m_fit.fitPoints, 4);
}

TEST_F(CircuitFitTest, ErrorSumIsRelativeSquaredDeviationOverTheRange)
{
    Measure(1, 100, 1, [](double) { return Cx(3, -4); });
    ASSERT_EQ(LoadMeasuredData(*sim), 1);
    for (int k = 1; k <= 3; ++k) {
        sim->m_fSimRe[k] = 3;
        sim->m_fSimIm[k] = -4;
    }
    sim->m_fSimRe[2] = 6; // |dZ|^2 / |Z|^2 = 9 / 25
    EXPECT_FLOAT_EQ(ErrorSum(*sim), 0.36f);
    sim->m_fit.first = 2; // the deviating point lies outside
    EXPECT_FLOAT_EQ(ErrorSum(*sim), 0.0f);
    sim->m_fit.first = 0;
    sim->m_fit.mod2[3] = 0; // a measured point at |Z| = 0 spoils every error
    EXPECT_EQ(ErrorSum(*sim), 1e30f);
    sim->m_fit.mod2[3] = 25;
    sim->m_fSimRe[1] = kImpOpenResult; // an open circuit overflows: counted as 1e30
    EXPECT_EQ(ErrorSum(*sim), 1e30f);
}

TEST_F(CircuitFitTest, FitRangeTakesThePointsWithinTheLimits)
{
    struct Case {
        bool descending;
        float low, high;
        int firstF, lastF; // expected decade exponents (times 2) of first and last fitted points
    };
    // 0.01 Hz .. 100 kHz at 2 per decade; 10 Hz .. 1 kHz.
    for (bool descending : {false, true}) {
        Measure(0.01, 1e5, 2, [](double) { return Cx(1, 0); });
        ImpMeasuredBlock& m = sim->m_fit.measured;
        if (descending) {
            std::reverse(m.f.begin() + 1, m.f.begin() + 1 + m.count);
        }
        ASSERT_EQ(LoadMeasuredData(*sim), 1);
        sim->m_fLowFreq = 10;
        sim->m_fHighFreq = 1000;
        ApplyFitRange(*sim);
        const ImpFitState& F = sim->m_fit;
        ASSERT_EQ(F.fitPoints, 5) << descending;
        for (int i = F.first; i < F.end; ++i) {
            EXPECT_GE(m.f[i + 1], 9.999f);
            EXPECT_LE(m.f[i + 1], 1000.01f);
        }
        EXPECT_EQ(F.end - F.first, F.fitPoints);
    }
    // The limits swapped in the data's sense still give a non-empty range.
    sim->m_fLowFreq = 1e6f;
    sim->m_fHighFreq = 1e7f;
    ApplyFitRange(*sim);
    EXPECT_GE(sim->m_fit.fitPoints, 1);
}

TEST_F(CircuitFitTest, DataSimulatedFromTheCircuitStopAfterOneSimulation)
{
    Build(RandlesNet(10, 100, 1e-6f));
    ASSERT_EQ(LoadMeasuredData(*sim), 0); // nothing measured yet
    sim->m_fLowFreq = 0.1f;
    sim->m_fHighFreq = 1e5f;
    sim->m_fPerDecade = 10;
    ASSERT_EQ(sim->PrepareFrequencyGrid(), 1);
    sim->Simulate();
    StoreResults(*sim, 1);
    EXPECT_EQ(sim->m_nResultMode, 1);
    RunFit();
    EXPECT_EQ(sim->m_fit.simulations, 2); // the first and the closing one
    EXPECT_EQ(sim->m_fit.rounds, 0);
    EXPECT_EQ(P(3), 10.0f);
    EXPECT_EQ(P(4), 100.0f);
    EXPECT_EQ(P(5), 1e-6f);
    EXPECT_EQ(g_bImpFitRunning, 0);
}

TEST_F(CircuitFitTest, AllFixedCircuitChangesNothing)
{
    Build(RandlesNet(5, 50, 5e-6f));
    for (int k = 3; k <= 5; ++k) sim->m_elements[k].m_bFixed[0] = 1;
    Measure(0.1, 1e5, 10, [](double w) { return Randles(w, 10, 100, 1e-6); });
    const ImpCircuit before = *sim;
    RunFit();
    EXPECT_EQ(sim->m_fit.rounds, 0);
    for (int k = 3; k <= 5; ++k) EXPECT_EQ(sim->m_elements[k].m_fValue, before.m_elements[k].m_fValue);
    EXPECT_GT(sim->m_fBestError, 0.1f); // the initial error is shown
}

struct RecoveryCase {
    const char* name;
    Netlist start;
    std::function<Cx(double)> truth;
    std::vector<float> want; // p0 of elements 3..
};

TEST_F(CircuitFitTest, FitRecoversTheParametersOfClosedFormCircuits)
{
    const RecoveryCase cases[] = {
        {"R", Netlist{2, {{IMP_R, 1, 0.5f, 0.5f, 0, 1}}}, [](double w) { return Resistor(w, 47); }, {47}},
        {"RC series",
         Netlist{3, {{IMP_R, 3, 0.5f, 0.5f, 0, 2}, {IMP_C, 3e-5f, 0.5f, 0.5f, 2, 1}}},
         [](double w) { return SeriesRC(w, 20, 1e-5); },
         {20, 1e-5f}},
        {"Randles", RandlesNet(5, 50, 5e-6f), [](double w) { return Randles(w, 10, 100, 1e-6); }, {10, 100, 1e-6f}},
    };
    for (const RecoveryCase& c : cases) {
        sim = std::make_unique<CImpSim>();
        Build(c.start);
        Measure(0.1, 1e5, 10, c.truth);
        RunFit();
        for (size_t j = 0; j < c.want.size(); ++j)
            EXPECT_NEAR(P(3 + int(j)) / c.want[j], 1.0, 0.01) << c.name << " element " << 3 + j;
        EXPECT_LT(sim->m_fBestError, 1e-3f) << c.name;
        // Same input, same result.
        const auto fitted = *static_cast<ImpCircuit*>(sim.get());
        sim = std::make_unique<CImpSim>();
        Build(c.start);
        Measure(0.1, 1e5, 10, c.truth);
        RunFit();
        for (int k = 3; k <= sim->m_nElements; ++k)
            EXPECT_EQ(sim->m_elements[k].m_fValue, fitted.m_elements[k].m_fValue) << c.name;
    }
}

TEST_F(CircuitFitTest, FixedParametersAndBoundsHold)
{
    Build(RandlesNet(5, 50, 5e-6f));
    sim->m_elements[3].m_bFixed[0] = 1; // Rs held at 5
    Measure(0.1, 1e5, 2, [](double w) { return Randles(w, 10, 100, 1e-6); });
    RunFit();
    EXPECT_EQ(P(3), 5.0f);
    for (int k = 4; k <= 5; ++k) EXPECT_GT(P(k), 0.0f);
}

TEST_F(CircuitFitTest, UnconnectedAndShortedElementsStayFrozen)
{
    Build(RandlesNet(5, 50, 5e-6f));
    sim->m_nPendingCommand = IMPCMD_PLACE_R; // a resistor left unwired
    ASSERT_EQ(sim->AddElement(), 1);
    P(6) = 123;
    sim->m_fSavedValue[6] = sim->m_elements[6].m_fValue;
    Measure(0.1, 1e5, 10, [](double w) { return Randles(w, 10, 100, 1e-6); });
    RunFit();
    EXPECT_EQ(P(6), 123.0f);
    EXPECT_TRUE(sim->m_elements[6].m_bFixed[0]);
    EXPECT_EQ(sim->m_elements[6].m_nFree, 0);
    EXPECT_NEAR(P(4) / 100.0f, 1.0, 0.01);

    // A resistor with both ends on one node carries the short-circuit mark.
    sim = std::make_unique<CImpSim>();
    Netlist net = RandlesNet(5, 50, 5e-6f);
    net.elements.push_back({IMP_R, 123, 0.5f, 0.5f, 2, 2});
    Build(net);
    sim->MarkShorted();
    ASSERT_EQ(sim->m_nShortMark[6], 1);
    Measure(0.1, 1e5, 10, [](double w) { return Randles(w, 10, 100, 1e-6); });
    RunFit();
    EXPECT_EQ(P(6), 123.0f);
    EXPECT_TRUE(sim->m_elements[6].m_bFixed[0]);
    EXPECT_EQ(sim->m_elements[6].m_nFree, 0);
    EXPECT_NEAR(P(4) / 100.0f, 1.0, 0.01);
}

TEST_F(CircuitFitTest, StopKeepsTheBestNonNegativeRound)
{
    Build(RandlesNet(5, 50, 5e-6f));
    Measure(0.1, 1e5, 10, [](double w) { return Randles(w, 10, 100, 1e-6); });
    ASSERT_EQ(LoadMeasuredData(*sim), 1);
    // Stop at the first message the rounds pump or the first redraw of a better circuit.
    int roundAtStop = -1;
    auto stop = [&] {
        if (g_bImpFitRunning && roundAtStop < 0) {
            roundAtStop = sim->m_fit.rounds + 1;
            g_bImpFitStopRequest = 1;
        }
    };
    sim->m_fit.progress.pump = stop;
    sim->m_fit.progress.redraw = stop;
    sim->m_fBestError = 1e20f;
    Fit(*sim);
    ASSERT_GT(roundAtStop, 0);
    EXPECT_EQ(sim->m_fit.rounds, roundAtStop); // no round after the stop
    EXPECT_EQ(g_bImpFitRunning, 0);
    for (int k = 3; k <= 5; ++k) EXPECT_GE(P(k), 0.0f);
    // The kept values are no worse than the starting ones.
    const float start = sim->m_fit.roundError[0];
    EXPECT_LE(sim->m_fit.bestError, start);
}

TEST_F(CircuitFitTest, FittedCurveIsFlatOutsideTheRange)
{
    Build(RandlesNet(5, 50, 5e-6f));
    Measure(0.01, 1e5, 4, [](double w) { return Randles(w, 10, 100, 1e-6); });
    ASSERT_EQ(LoadMeasuredData(*sim), 1);
    sim->m_fLowFreq = 10;
    sim->m_fHighFreq = 1000;
    ApplyFitRange(*sim);
    const int first = sim->m_fit.first, end = sim->m_fit.end, n = sim->m_fit.n;
    sim->m_fBestError = 1e20f;
    Fit(*sim);
    StoreResults(*sim, 2);
    const ImpMeasuredBlock& m = sim->m_fit.measured;
    EXPECT_EQ(sim->m_nResultMode, 2);
    for (int i = 0; i < n; ++i) {
        const int k = kImpFittedOffset + 1 + i;
        const int src = kImpFittedOffset + 1 + std::clamp(i, first, end - 1);
        EXPECT_EQ(m.re[k], m.re[src]) << i;
        EXPECT_EQ(m.im[k], m.im[src]) << i;
        EXPECT_EQ(m.f[k], m.f[i + 1]);
    }
    // Inside the range the fit follows the data.
    for (int i = first; i < end; ++i) {
        const Cx z = Randles(2 * kPi * m.f[i + 1], 10, 100, 1e-6);
        EXPECT_NEAR(m.re[kImpFittedOffset + 1 + i], z.real(), 0.02 * std::abs(z)) << i;
    }
}

// Noisy spectra never reach the threshold. Every round ends polished at the bottom of its
// basin, and the fit ends at the first round that lowers the lowest round error by no more
// than 1e-6 of it; what it keeps is as good as what all 40 rounds find, and as good as
// SciPy's least_squares on the same model, data and start (bench/peers/circuit.py; its
// error sums, an outside reference, are typed in here).
TEST(CircuitFitStop, EndsWhenARoundMakesNoProgressWithTheFortyRoundResult)
{
    const float leastSquares[] = {0.01458643f, 0.01563494f, 0.0117896f, 0.01169969f};
    ASSERT_EQ(imp_test::CircuitFitCases().size(), std::size(leastSquares));
    for (size_t ci = 0; ci < std::size(leastSquares); ++ci) {
        const imp_test::CircuitFitCase& c = imp_test::CircuitFitCases()[ci];
        SCOPED_TRACE(c.name);
        float sums[2] = {};
        int rounds[2] = {};
        for (int done = 0; done < 2; ++done) {
            auto sim = std::make_unique<CImpSim>();
            ASSERT_TRUE(imp_test::LoadCircuitFitCase(*sim, c, QRX_TEST_FIT_DATA));
            ASSERT_EQ(LoadMeasuredData(*sim), 1);
            sim->m_fit.stopWhenDone = done == 1;
            g_bImpFitStopRequest = 0;
            Fit(*sim);
            sums[done] = ErrorSum(*sim);
            rounds[done] = sim->m_fit.rounds;
            EXPECT_EQ(sim->m_fit.endedDone, done == 1);
            EXPECT_EQ(g_bImpFitRunning, 0);
            if (done == 1) {
                // The last round gained nothing over the lowest before it.
                const auto& e = sim->m_fit.roundError;
                const float before = *std::min_element(e.begin(), e.begin() + rounds[1]);
                EXPECT_LE(before - e[rounds[1]], 1e-6f * before);
            }
        }
        EXPECT_EQ(rounds[0], kImpFitRounds);
        EXPECT_LT(rounds[1], kImpFitRounds);
        EXPECT_GT(sums[0], 1e-6f); // noisy data: the threshold is far out of reach
        EXPECT_LE(sums[1], 1.0001f * sums[0]) << sums[1] / sums[0];
        EXPECT_LE(sums[1], 1.0001f * leastSquares[ci]) << sums[1] / leastSquares[ci];
        std::printf("%-12s %2d rounds: %.7g  (40 rounds: %.7g, least_squares %.7g)\n", c.name, rounds[1],
                    double(sums[1]), double(sums[0]), double(leastSquares[ci]));
    }
}

// The polish alone, on data simulated from a Randles circuit: from a start off in every
// parameter it reaches the circuit's values; a value the data want below its type's bound
// stays at the bound; a fixed value stays; at the optimum it keeps nothing and changes
// nothing; a stop request ends it at once.
TEST_F(CircuitFitTest, PolishReachesTheOptimumWithinTheBounds)
{
    struct Case {
        const char* name;
        float truth[3]; // Rs, Rct, Cdl of the data
        float start[3];
        bool fixRs;
        float want[3];
    };
    const Case cases[] = {
        {"off in all three", {10, 100, 1e-6f}, {14, 60, 3e-6f}, false, {10, 100, 1e-6f}},
        {"Rs fixed", {10, 100, 1e-6f}, {10, 60, 3e-6f}, true, {10, 100, 1e-6f}},
        // No series resistance: a resistor ends at its lower bound, 1 mOhm.
        {"Rs at its bound", {0, 100, 1e-6f}, {5, 60, 3e-6f}, false, {0.001f, 100, 1e-6f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim = std::make_unique<CImpSim>();
        Build(RandlesNet(c.start[0], c.start[1], c.start[2]));
        if (c.fixRs) sim->m_elements[3].m_bFixed[0] = 1;
        Measure(0.01, 1e5, 10, [&](double w) { return Randles(w, c.truth[0], c.truth[1], c.truth[2]); });
        ASSERT_EQ(LoadMeasuredData(*sim), 1);
        sim->m_nFirst = sim->m_fit.first;
        sim->m_nEnd = sim->m_fit.end;
        sim->Simulate();
        const float before = ErrorSum(*sim);
        EXPECT_TRUE(FitPolish(*sim));
        EXPECT_LT(ErrorSum(*sim), before);
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(P(3 + j) / c.want[j], 1.0, 1e-3) << "element " << 3 + j;
        EXPECT_GE(P(3), 0.001f);
        if (c.fixRs) { EXPECT_EQ(P(3), c.start[0]); }
        // Polished again, nothing is better: the values stay exactly.
        const ImpCircuit polished = *sim;
        EXPECT_FALSE(FitPolish(*sim));
        for (int k = 3; k <= 5; ++k) EXPECT_EQ(P(k), polished.m_elements[k].m_fValue[0]);
    }

    // A stop request at the first message ends the polish after its first simulation.
    sim = std::make_unique<CImpSim>();
    Build(RandlesNet(14, 60, 3e-6f));
    Measure(0.01, 1e5, 10, [](double w) { return Randles(w, 10, 100, 1e-6); });
    ASSERT_EQ(LoadMeasuredData(*sim), 1);
    sim->m_nFirst = sim->m_fit.first;
    sim->m_nEnd = sim->m_fit.end;
    sim->Simulate();
    const float before = ErrorSum(*sim);
    sim->m_fit.progress.pump = [] { g_bImpFitStopRequest = 1; };
    g_bImpFitStopRequest = 0;
    sim->m_fit.simulations = 0;
    FitPolish(*sim);
    EXPECT_LE(sim->m_fit.simulations, 3);
    EXPECT_LE(ErrorSum(*sim), before);
}

} // namespace
} // namespace qrx
