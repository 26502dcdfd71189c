#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/clock/fake_clock.h"
#include "sim/cv/cv_simulator.h"
#include "sim/cv/mechanism_editor.h"
#include "support/recording_message_box_host.h"

namespace qrx {
namespace {

using testing_support::RecordingHost;

constexpr double kF = 96485.3, kR = 8.31451, kT = 298.15;
constexpr double kRTF = kR * kT / kF;

// A+e=B, 1 mM A, D 1e-5 cm2/s, 1 cm2, E0 = 0, amperes, cathodic current positive.
CvSimInput OneElectron(float ks, float alpha = 0.5f)
{
    RecordingHost host;
    CSimMechanismEditor ed;
    ed.m_mech.m_strText = "A+e=B";
    EXPECT_EQ(ed.ParseMechanism(), 1);
    ed.m_mech.m_fRate[1] = ks;
    ed.m_mech.m_fSecond[1] = 0.0f;
    ed.m_mech.m_fAlpha[1] = alpha;
    ed.m_mech.m_fConc[1] = 1e-3f;
    CvSimInput in;
    in.SetMechanism(ed.m_mech);
    in.dimensionless = 0;
    in.initE = 0.5f;
    in.highE = 0.5f;
    in.lowE = -0.5f;
    in.initPolarity = 0.0f;
    in.segments = in.segmentsReq = 2.0f;
    in.scanRate = 0.1f;
    return in;
}

struct Peak {
    double ip;  // peak current
    double ep;  // peak potential (parabolic)
    double ep2; // half-peak potential before the peak
};

// The cathodic peak of the first (negative-going) segment.
Peak FirstSegmentPeak(const CCvSimulator& sim)
{
    int best = 0;
    int end = 1;
    while (end < sim.m_nPoints && sim.m_pE[end] < sim.m_pE[end - 1]) ++end;
    for (int h = 1; h < end; ++h)
        if (sim.m_pI[h] > sim.m_pI[best]) best = h;
    Peak p{sim.m_pI[best], sim.m_pE[best], 0.0};
    if (best > 0 && best + 1 < end) {
        const double y0 = sim.m_pI[best - 1], y1 = sim.m_pI[best], y2 = sim.m_pI[best + 1];
        const double d = 0.5 * (y0 - y2) / (y0 - 2 * y1 + y2);
        const double de = sim.m_pE[best + 1] - sim.m_pE[best];
        p.ep = sim.m_pE[best] + d * de;
        p.ip = y1 - 0.25 * (y0 - y2) * d;
    }
    for (int h = best; h > 0; --h)
        if (sim.m_pI[h - 1] < p.ip / 2 && sim.m_pI[h] >= p.ip / 2) {
            const double t = (p.ip / 2 - sim.m_pI[h - 1]) / (sim.m_pI[h] - sim.m_pI[h - 1]);
            p.ep2 = sim.m_pE[h - 1] + t * (sim.m_pE[h] - sim.m_pE[h - 1]);
            break;
        }
    return p;
}

double Simulate(CvSimInput in, CCvSimulator& sim)
{
    sim.SetInput(in);
    EXPECT_EQ(sim.Run(nullptr), 1);
    return 0;
}

double ReversiblePeak(double v) { return 0.4463 * kF * 1.0 * 1e-6 * std::sqrt(kF * v * 1e-5 / (kR * kT)); }

TEST(CvSimulator, ReversiblePeakMatchesTheory)
{
    CCvSimulator sim;
    Simulate(OneElectron(1e4f), sim);
    ASSERT_EQ(sim.m_nPoints, 2000);
    const Peak p = FirstSegmentPeak(sim);
    const double theory = ReversiblePeak(0.1);
    EXPECT_NEAR(theory, 2.686e-4, 0.001e-4);
    EXPECT_NEAR(p.ip / theory, 1.0, 0.01) << "ip = " << p.ip;
    EXPECT_NEAR(p.ep * 1000, -28.5, 2.0); // E1/2 = E0 with equal D
    EXPECT_NEAR((p.ep - p.ep2) * 1000, -56.5, 2.0);
    // The reverse segment returns an anodic peak of the same order.
    float minI = 0;
    for (int h = 1000; h < 2000; ++h) minI = std::min(minI, sim.m_pI[h]);
    EXPECT_LT(minI, -0.5 * p.ip);
}

TEST(CvSimulator, ReversiblePeakScalesWithSqrtScanRate)
{
    const double rates[] = {0.01, 0.1, 1.0};
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (double v : rates) {
        CvSimInput in = OneElectron(1e4f);
        in.scanRate = static_cast<float>(v);
        in.segmentsReq = 1.0f;
        CCvSimulator sim;
        Simulate(in, sim);
        const double x = std::log10(v), y = std::log10(FirstSegmentPeak(sim).ip);
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double slope = (3 * sxy - sx * sy) / (3 * sxx - sx * sx);
    EXPECT_NEAR(slope, 0.5, 0.005);
}

TEST(CvSimulator, TotallyIrreversiblePeak)
{
    // ip = 0.4958 sqrt(alpha) F A C sqrt(F v D / R T); Ep moves 1.1513 RT/(alpha F) per decade
    // of v (59.2 mV for alpha 0.5).
    const double rates[] = {0.01, 0.1, 1.0};
    double ep[3];
    for (int k = 0; k < 3; ++k) {
        CvSimInput in = OneElectron(1e-6f, 0.5f);
        in.initE = in.highE = 0.2f;
        in.lowE = -0.9f;
        in.segmentsReq = 1.0f;
        in.scanRate = static_cast<float>(rates[k]);
        CCvSimulator sim;
        Simulate(in, sim);
        const Peak p = FirstSegmentPeak(sim);
        const double theory = 0.4958 * std::sqrt(0.5) * kF * 1e-6 * std::sqrt(kF * rates[k] * 1e-5 / (kR * kT));
        EXPECT_NEAR(p.ip / theory, 1.0, 0.015) << "v = " << rates[k] << " ip = " << p.ip;
        EXPECT_NEAR((p.ep - p.ep2) * 1000, -1.857 * kRTF / 0.5 * 1000, 2.0);
        ep[k] = p.ep;
    }
    const double perDecade = 1.1513 * kRTF / 0.5 * 1000;
    EXPECT_NEAR(perDecade, 59.2, 0.05);
    EXPECT_NEAR((ep[0] - ep[1]) * 1000, perDecade, 2.0);
    EXPECT_NEAR((ep[1] - ep[2]) * 1000, perDecade, 2.0);
}

TEST(CvSimulator, SurfaceConfinedReversibleCouple)
{
    CvSimInput in = OneElectron(1e5f);
    in.surface = 1;
    in.conc[1] = 1e-10f; // mol/cm2
    CCvSimulator sim;
    Simulate(in, sim);
    const Peak p = FirstSegmentPeak(sim);
    EXPECT_NEAR(p.ip / 9.388e-6, 1.0, 0.01) << p.ip;
    EXPECT_NEAR(p.ep, 0.0, 0.002);
    // Full width at half maximum from both half-height crossings.
    double left = 0, right = 0;
    for (int h = 1; h < 1000; ++h) {
        const double a = sim.m_pI[h - 1] - p.ip / 2, b = sim.m_pI[h] - p.ip / 2;
        const double e = sim.m_pE[h - 1] + a / (a - b) * (sim.m_pE[h] - sim.m_pE[h - 1]);
        if (a < 0 && b >= 0) left = e;
        if (a >= 0 && b < 0) right = e;
    }
    EXPECT_NEAR((left - right) * 1000, 90.7, 2.0);
    // The reverse peak mirrors the forward one.
    float minI = 0;
    for (int h = 1000; h < 2000; ++h) minI = std::min(minI, sim.m_pI[h]);
    EXPECT_NEAR(-minI / p.ip, 1.0, 0.01);
}

TEST(CvSimulator, OnlyChargingCurrentWithoutElectroactiveSpecies)
{
    CvSimInput in = OneElectron(1.0f);
    in.conc[1] = 0.0f;
    in.cdl = 20.0f;
    CCvSimulator sim;
    Simulate(in, sim);
    ASSERT_EQ(sim.m_nPoints, 2000);
    const float expected = static_cast<float>(double(0.1f) * 20.0 * 1e-6);
    EXPECT_FLOAT_EQ(expected, 2e-6f);
    for (int h = 0; h < 2000; ++h) {
        ASSERT_EQ(sim.m_pI[h], h < 1000 ? expected : -expected) << h; // reflection after -0.5
    }
    // Anodic-positive convention flips the sign.
    in.cathodicPositive = 0;
    Simulate(in, sim);
    EXPECT_EQ(sim.m_pI[0], -expected);
}

TEST(CvSimulator, PotentialSteppingAndSegments)
{
    CCvSimulator sim;
    Simulate(OneElectron(1.0f), sim);
    ASSERT_EQ(sim.m_nPoints, 2000);
    EXPECT_FLOAT_EQ(sim.m_fStep, 0.001f);
    EXPECT_NEAR(sim.m_pE[0], 0.499, 1e-6);
    EXPECT_NEAR(sim.m_pE[999], -0.5, 1e-6);
    EXPECT_NEAR(sim.m_pE[1000], -0.499, 1e-6);
    EXPECT_NEAR(sim.m_pE[1999], 0.5, 1e-6);
    EXPECT_EQ(sim.m_fSegments, 2.0f);

    // Init E at High E, positive-going: the first step reflects and counts a segment.
    CvSimInput in = OneElectron(1.0f);
    in.initPolarity = 1.0f;
    in.segmentsReq = 2.0f;
    Simulate(in, sim);
    EXPECT_NEAR(sim.m_pE[0], 0.499, 1e-6);
    EXPECT_EQ(sim.m_nPoints, 1000);

    // A requested sample interval above the automatic step wins.
    in = OneElectron(1.0f);
    in.sampleInterval = 0.005f;
    Simulate(in, sim);
    EXPECT_FLOAT_EQ(sim.m_fStep, 0.005f);
    EXPECT_EQ(sim.m_nPoints, 400);

    // A travel longer than N div 1000 volts widens the step by whole millivolts.
    in = OneElectron(1.0f);
    in.initE = in.highE = 1.0f;
    in.lowE = -1.0f;
    in.segmentsReq = 200.0f;
    in.stopRequest = nullptr;
    static int stop = 0;
    stop = 1; // only the step matters here
    in.stopRequest = &stop;
    Simulate(in, sim);
    EXPECT_FLOAT_EQ(sim.m_fStep, 0.002f);
    EXPECT_EQ(sim.m_nPoints, 0);
}

TEST(CvSimulator, LongRunKeepsEveryPointOfEverySegment)
{
    // 32 segments of 1 V at 1 mV: 1000 steps each, 32,000 points, ending on High E; the
    // vertices stay on the step grid however many segments run.
    CvSimInput in = OneElectron(1e4f);
    in.segmentsReq = 32.0f;
    CCvSimulator sim;
    Simulate(in, sim);
    ASSERT_EQ(sim.m_nPoints, 32000);
    EXPECT_EQ(sim.m_fSegments, 32.0f);
    for (int seg = 0; seg < 32; ++seg) {
        const float vertex = seg % 2 == 0 ? -0.5f : 0.5f;
        EXPECT_NEAR(sim.m_pE[seg * 1000 + 999], vertex, 1e-6) << seg;
        EXPECT_NEAR(sim.m_pE[seg * 1000], vertex > 0 ? -0.499f : 0.499f, 1e-6) << seg;
    }
    // A step that does not divide the span still reflects by the overshoot: 3 mV over 1 V.
    in.segmentsReq = 4.0f;
    in.sampleInterval = 0.003f;
    Simulate(in, sim);
    EXPECT_NEAR(sim.m_pE[332], -0.499, 1e-6);
    EXPECT_NEAR(sim.m_pE[333], -0.498, 1e-6); // -0.502 is 2 mV past Low E: comes back 2 mV
    EXPECT_NEAR(sim.m_pE[999], -0.5, 1e-6);   // the third segment meets the vertex exactly
    EXPECT_NEAR(sim.m_pE[1000], -0.497, 1e-6);
    EXPECT_EQ(sim.m_nPoints, 1333); // segments of 333, 333, 334 and 333 points
}

TEST(CvSimulator, PointBudgetNeverWritesPastTheArrays)
{
    // Travel 100 V on 2000 points with 25 mV steps: 50 segments fill the arrays exactly (the
    // budget equals the data length) and the other 50 are computed but not stored.
    CvSimInput in = OneElectron(1.0f);
    in.dataLength = 2000;
    in.segmentsReq = 100.0f;
    in.sampleInterval = 0.025f;
    CCvSimulator sim;
    Simulate(in, sim);
    EXPECT_FLOAT_EQ(sim.m_fStep, 0.025f);
    EXPECT_EQ(sim.m_fSegments, 50.0f);
    EXPECT_EQ(sim.m_nPoints, 2000);
    EXPECT_EQ(sim.m_pE.size(), 2000u);
    EXPECT_NEAR(sim.m_pE[1999], 0.5, 1e-5);

    // Without a sample interval the step stops at 20 mV (the single-precision 0.02).
    in.sampleInterval = 0.001f;
    Simulate(in, sim);
    EXPECT_EQ(sim.m_fStep, 0.02f);
    EXPECT_EQ(sim.m_fSegments, 39.0f);
    EXPECT_EQ(sim.m_nPoints, 1950);
}

TEST(CvSimulator, BoxCountCappedInsideTheArrays)
{
    // Very fast kinetics, a wide D range and a very long run ask for more boxes than exist.
    CvSimInput in = OneElectron(1e15f);
    in.diff[1] = 1e-5f;
    in.diff[2] = 1.0f;
    in.segmentsReq = 1e6f;
    int pumps = 0;
    int stop = 0;
    platform::SetEventPump([&] {
        if (++pumps == 5) stop = 1;
    });
    in.stopRequest = &stop;
    // Every step takes 10 ms of fake time, so every step pumps.
    platform::FakeClock clock;
    clock.SetAutoAdvance(10);
    platform::ScopedClock useFake(clock);
    CCvSimulator sim;
    Simulate(in, sim);
    platform::SetEventPump(nullptr);
    EXPECT_EQ(sim.m_nBoxes, kMaxActiveBoxes);
    EXPECT_EQ(sim.m_nPoints, 4);
    for (int h = 0; h < 4; ++h) EXPECT_TRUE(std::isfinite(sim.m_pI[h]));
}

TEST(CvSimulator, PumpsEventsEveryTenMsAndAnswersStopAtTheNextStep)
{
    // Steps of 1 ms of fake time: a pump on the first step and then on every tenth, never
    // more than 10 ms apart; a Stop set by an event ends the run at that step.
    platform::FakeClock clock;
    clock.SetAutoAdvance(1);
    platform::ScopedClock useFake(clock);
    std::vector<uint32_t> pumpedAt;
    int stop = 0;
    platform::SetEventPump([&] {
        pumpedAt.push_back(clock.Now());
        if (pumpedAt.size() == 150) stop = 1;
    });
    CvSimInput in = OneElectron(1.0f);
    in.stopRequest = &stop;
    CCvSimulator sim;
    Simulate(in, sim);
    platform::SetEventPump(nullptr);
    ASSERT_EQ(pumpedAt.size(), 150u);
    for (size_t k = 1; k < pumpedAt.size(); ++k) ASSERT_EQ(pumpedAt[k] - pumpedAt[k - 1], 10u) << k;
    EXPECT_EQ(sim.m_nPoints, 1490); // pumps at steps 1, 11, ..., 1491: the stop ends step 1491

    // Without a stop the 2,000 steps (and the step that ends the run) pump 201 times, not 2,001.
    stop = 0;
    pumpedAt.clear();
    platform::SetEventPump([&] { pumpedAt.push_back(clock.Now()); });
    Simulate(OneElectron(1.0f), sim);
    platform::SetEventPump(nullptr);
    EXPECT_EQ(sim.m_nPoints, 2000);
    EXPECT_EQ(pumpedAt.size(), 201u);
}

TEST(CvSimulator, StopPauseAndReverse)
{
    // Every step takes 10 ms of fake time, so every step pumps.
    platform::FakeClock stepClock;
    stepClock.SetAutoAdvance(10);
    platform::ScopedClock useStepClock(stepClock);
    int stop = 0, paused = 0, reverse = 0, pumps = 0;
    platform::SetEventPump([&] {
        ++pumps;
        if (pumps == 1500) stop = 1;
    });
    CvSimInput in = OneElectron(1.0f);
    in.segmentsReq = 4.0f;
    in.stopRequest = &stop;
    CCvSimulator sim;
    Simulate(in, sim);
    EXPECT_EQ(sim.m_fSegments, 2.0f); // the segment under way is reported
    EXPECT_EQ(sim.m_nPoints, 1499);

    // Reverse Scan at the 300th step turns the sweep; Pause waits (pumping) until released.
    platform::FakeClock clock;
    clock.SetAutoAdvance(10);
    platform::ScopedClock useFake(clock);
    stop = 0;
    pumps = 0;
    platform::SetEventPump([&] {
        ++pumps;
        if (pumps == 300) reverse = 1;
        if (pumps == 400) paused = 1;
        if (pumps == 405) paused = 0;
    });
    in.segmentsReq = 2.0f;
    in.reverseRequest = &reverse;
    in.pausedRequest = &paused;
    Simulate(in, sim);
    platform::SetEventPump(nullptr);
    EXPECT_EQ(sim.m_bScanReversed, 1);
    EXPECT_EQ(reverse, 0);
    EXPECT_GT(sim.m_pE[300], sim.m_pE[299]);
    EXPECT_NEAR(sim.m_pE[299], 0.2, 1e-5);
    EXPECT_EQ(sim.m_nPoints, 600); // back up to High E, whose reflection ends segment 2
    EXPECT_GT(clock.Now(), 0u);    // the pause slept on the fake clock
}

// A Reverse Scan that arrives on the very step where the sweep reflects counts as a second
// turn: a one-segment run ends there instead of sweeping on past its requested count.
TEST(CvSimulator, ReverseScanOnTheReflectionStepEndsAOneSegmentRun)
{
    // Every step takes 10 ms of fake time, so every step pumps.
    platform::FakeClock clock;
    clock.SetAutoAdvance(10);
    platform::ScopedClock useFake(clock);
    CvSimInput in = OneElectron(1.0f);
    in.segmentsReq = 1.0f;
    CCvSimulator plain;
    Simulate(in, plain);
    const int onePass = plain.m_nPoints; // the reflection step ends the run
    ASSERT_GT(onePass, 10);

    int stop = 0, reverse = 0, pumps = 0;
    platform::SetEventPump([&] {
        ++pumps;
        if (pumps == onePass + 1) reverse = 1; // the pump of the reflection step
        if (pumps == 10 * onePass) stop = 1;   // a bound, should the run sweep on
    });
    in.reverseRequest = &reverse;
    in.stopRequest = &stop;
    CCvSimulator sim;
    Simulate(in, sim);
    platform::SetEventPump(nullptr);
    EXPECT_EQ(sim.m_bScanReversed, 1);
    EXPECT_EQ(stop, 0);
    EXPECT_EQ(sim.m_nPoints, onePass);
}

TEST(CvSimulator, SecondOrderAndOxidationForms)
{
    RecordingHost host;
    // EC with a dimerisation: converges, finite, smaller reverse peak than the reversible case.
    CSimMechanismEditor ed;
    ed.m_mech.m_strText = "A+e=B\r\nB+B=C";
    ASSERT_EQ(ed.ParseMechanism(), 1);
    ed.m_mech.m_fRate[1] = 1e4f;
    ed.m_mech.m_fRate[2] = 1e3f;
    ed.m_mech.m_fConc[1] = 1e-3f;
    CvSimInput in = OneElectron(1e4f);
    in.SetMechanism(ed.m_mech);
    CCvSimulator sim;
    Simulate(in, sim);
    float minI = 0;
    for (int h = 0; h < sim.m_nPoints; ++h) {
        ASSERT_TRUE(std::isfinite(sim.m_pI[h]));
        if (h >= 1000) minI = std::min(minI, sim.m_pI[h]);
    }
    CCvSimulator plain;
    Simulate(OneElectron(1e4f), plain);
    float plainMin = 0;
    for (int h = 1000; h < 2000; ++h) plainMin = std::min(plainMin, plain.m_pI[h]);
    EXPECT_GT(minI, 0.9f * plainMin);

    // A-e=B with only A present oxidises on the positive-going scan: a negative current.
    ed.m_mech.m_strText = "A-e=B";
    ASSERT_EQ(ed.ParseMechanism(), 1);
    ed.m_mech.m_nReactions = 1;
    in = OneElectron(1e4f);
    in.SetMechanism(ed.m_mech);
    in.initE = in.lowE = -0.5f;
    in.highE = 0.5f;
    in.initPolarity = 1.0f;
    in.segmentsReq = 1.0f;
    Simulate(in, sim);
    EXPECT_LT(sim.m_pI[sim.m_nPoints - 1], -1e-5);
    EXPECT_NEAR(sim.m_pI[0], 0.0, 1e-9);
}

TEST(CvSimulator, PotentialChecks)
{
    RecordingHost host;
    CvSimInput in = OneElectron(1.0f);
    in.lowE = 0.495f;
    CCvSimulator sim;
    sim.SetInput(in);
    EXPECT_EQ(sim.Run(nullptr), 0);
    EXPECT_EQ(host.LastText(), "High E and Low E should be at least 0.010V apart.");
    EXPECT_EQ(host.shown.back().caption, "Error");
    in.technique = 1;
    in.finalE = 0.505f;
    sim.SetInput(in);
    EXPECT_EQ(sim.Run(nullptr), 0);
    EXPECT_EQ(host.LastText(), "Init E and Final E should be at least 0.010V apart.");
}

} // namespace
} // namespace qrx

namespace qrx {
namespace {

class RecordingDisplay : public CvSimDisplay {
public:
    void Begin(const CCvSimulator&) override { ++begins; }
    void Step(const CCvSimulator&, int point, int, double, double, bool profiles) override
    {
        ++steps;
        lastPoint = point;
        profileSteps += profiles;
    }
    void Redraw(const CCvSimulator&) override { ++redraws; }
    void End(const CCvSimulator&) override { ++ends; }
    int begins = 0, steps = 0, redraws = 0, ends = 0, lastPoint = -1, profileSteps = 0;
};

TEST(CvSimulator, DisplayDimensionlessCurrentAndLimits)
{
    platform::FakeClock clock; // 10 ms per step: every step pumps
    clock.SetAutoAdvance(10);
    platform::ScopedClock useFake(clock);
    int redraw = 0, pumps = 0;
    platform::SetEventPump([&] {
        if (++pumps == 10) redraw = 1;
    });
    CvSimInput in = OneElectron(1e4f);
    in.dimensionless = 1;
    in.cdl = 20.0f; // not part of the dimensionless current
    in.redrawRequest = &redraw;
    // Letters of later reactions match species without regard to case.
    in.speciesLetters[2] = 'b';
    CCvSimulator sim;
    RecordingDisplay display;
    sim.SetInput(in);
    ASSERT_EQ(sim.Run(&display), 1);
    platform::SetEventPump(nullptr);
    EXPECT_EQ(display.begins, 1);
    EXPECT_EQ(display.ends, 1);
    EXPECT_EQ(display.steps, 2000);
    EXPECT_EQ(display.redraws, 1);
    EXPECT_EQ(redraw, 0);
    EXPECT_EQ(display.lastPoint, 1999);
    EXPECT_EQ(display.profileSteps, 200); // one profile every 10 steps of 1 mV
    EXPECT_NEAR(FirstSegmentPeak(sim).ip, 0.4463, 0.4463 * 0.01);

    // More species or reactions than the arrays hold are refused, not simulated.
    in.species = 10;
    sim.SetInput(in);
    EXPECT_EQ(sim.Run(nullptr), 0);
    in.species = 2;
    in.reactions = 14;
    sim.SetInput(in);
    EXPECT_EQ(sim.Run(nullptr), 0);
}

} // namespace
} // namespace qrx
