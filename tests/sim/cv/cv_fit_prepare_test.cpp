// The CV fit's preparation: the regenerated waveform and its capacitance estimate, the peak
// search, the guesses from the peaks, the initial guess vector and the automatic window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "sim/cv/cv_fit_engine.h"
#include "sim/cv/cv_simulator.h"
#include "sim/cv/mechanism_editor.h"
#include "support/recording_message_box_host.h"

namespace qrx {
namespace {

using testing_support::RecordingHost;

struct Scan {
    float initE = 0.5f, highE = 0.5f, lowE = -0.5f, interval = 0.001f;
    float polarity = 0.0f, segments = 2.0f, rate = 0.1f;
};

// The potential of point i of a scan that starts at High E going down (or at Low E going
// up) on a range that is a whole number of intervals: the first point is one interval off
// the start, every 1000 intervals of a 1 V range turn.
double TrianglePotential(const Scan& s, int i)
{
    const int span = static_cast<int>(std::lround((s.highE - s.lowE) / s.interval));
    const int k = (i + 1) % (2 * span);
    const double dE = std::round(s.interval * 1e7) / 1e7; // the decimal the interval was given as
    const double fromStart = (k <= span ? k : 2 * span - k) * dE;
    return s.polarity == 0.0f ? s.highE - fromStart : s.lowE + fromStart;
}

// Loads a curve as the fit command does: the current, the scan and the extremes.
void LoadCurve(CCvFitEngine& e, const std::vector<float>& current, const Scan& s)
{
    e.LoadMeasured(current.data(), static_cast<int>(current.size()));
    e.m_fInitE = s.initE;
    e.m_fHighE = s.highE;
    e.m_fLowE = s.lowE;
    e.m_fFitHigh = s.highE; // the window starts at the scan range
    e.m_fFitLow = s.lowE;
    e.m_fSampleInterval = s.interval;
    e.m_fInitPolarity = s.polarity;
    e.m_fSegments = s.segments;
    e.m_fScanRate = s.rate;
    // The first smallest and the first largest current.
    e.m_nMinIndex = static_cast<int>(std::min_element(current.begin(), current.end()) - current.begin());
    e.m_nMaxIndex = static_cast<int>(std::max_element(current.begin(), current.end()) - current.begin());
}

// The mechanism as the parser reads it: species, reaction texts and the reaction table.
void SetMechanism(CCvFitEngine& e, const char* text)
{
    RecordingHost host;
    CSimMechanismEditor ed;
    ed.m_mech.m_strText = text;
    ASSERT_EQ(ed.ParseMechanism(), 1) << text;
    const CSimMechanism& m = ed.m_mech;
    e.m_nSpecies = m.m_nSpecies;
    e.m_nReactions = m.m_nReactions;
    std::memcpy(e.m_szSpecies, m.m_szSpecies, std::min(sizeof e.m_szSpecies, sizeof m.m_szSpecies));
    for (int r = 1; r <= m.m_nReactions; ++r) {
        std::memcpy(e.m_szReactions[r - 1], m.m_szReactions + (r - 1) * kReactionTextLen, kReactionTextLen);
        std::memcpy(e.m_reactionTable[r], m.m_reactionTable[r], sizeof e.m_reactionTable[r]);
    }
}

// A chain of R one-electron steps A+e=B, B+e=C, ... (no species E: e is the electron).
void SetChain(CCvFitEngine& e, int reactions)
{
    const char letters[] = "ABCDFGHIJK";
    std::string text;
    for (int r = 0; r < reactions; ++r) {
        if (r > 0) text += "\r\n";
        text += std::string(1, letters[r]) + "+e=" + std::string(1, letters[r + 1]);
    }
    SetMechanism(e, text.c_str());
}

double Bump(double e, double at, double width) { return std::exp(-std::pow((e - at) / width, 2)); }

// A curve of Gaussian peaks: `down` (positive current) on the sweeps towards Low E, `up`
// (negative current) on the sweeps towards High E, sweep directions as `potential` turns.
std::vector<float> PeakCurve(int n, const std::function<double(int)>& potential, const std::vector<double>& down,
                             const std::vector<double>& up, double width = 0.03)
{
    std::vector<float> y(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double e = potential(i);
        const bool goingDown = i == 0 ? potential(1) < e : e < potential(i - 1);
        double v = 0.0;
        for (double at : goingDown ? down : up) v += (goingDown ? 1.0 : -1.0) * Bump(e, at, width);
        y[static_cast<std::size_t>(i)] = static_cast<float>(v);
    }
    return y;
}

void SetNormalised(CCvFitEngine& e, const std::vector<float>& y)
{
    float m = 0.0f;
    for (float v : y) m = std::max(m, std::fabs(v));
    for (std::size_t i = 0; i < y.size(); ++i) e.m_pMeasuredNorm[i] = y[i] / m;
}

std::vector<double> PeakPotentials(const CCvFitEngine& e, const int* peaks, int count)
{
    std::vector<double> out;
    for (int q = 1; q <= count; ++q) out.push_back(e.m_pPotential[static_cast<std::size_t>(peaks[q])]);
    return out;
}

void ExpectPotentials(const std::vector<double>& got, const std::vector<double>& want, double tol, const char* what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t q = 0; q < got.size(); ++q) EXPECT_NEAR(got[q], want[q], tol) << what << " " << q;
}

// ----- waveform and capacitance -----

TEST(CvFitWaveform, RegeneratedPotentialsAndSweepSigns)
{
    struct Case {
        const char* name;
        Scan scan;
        std::vector<double> e;
        std::vector<float> sign;
    };
    Scan down;
    down.initE = 0.0f, down.highE = 0.01f, down.lowE = -0.0095f, down.interval = 0.002f;
    Scan up;
    up.initE = 0.0f, up.highE = 0.0095f, up.lowE = -0.01f, up.interval = 0.002f, up.polarity = 1.0f;
    // Low E passed by less than 1e-6 is no turn: the point stays, the next one turns.
    Scan grazing = down;
    grazing.lowE = -0.0100005f;
    const double gl = grazing.lowE;
    const Case cases[] = {
        {"down", down, {-0.002, -0.004, -0.006, -0.008, -0.009, -0.007, -0.005}, {1, 1, 1, 1, -1, -1, -1}},
        {"up", up, {0.002, 0.004, 0.006, 0.008, 0.009, 0.007, 0.005}, {-1, -1, -1, -1, 1, 1, 1}},
        {"grazing",
         grazing,
         {-0.002, -0.004, -0.006, -0.008, -0.010, gl + (gl + 0.012), gl + (gl + 0.012) + 0.002},
         {1, 1, 1, 1, 1, -1, -1}},
    };
    for (const Case& c : cases) {
        CCvFitEngine e;
        LoadCurve(e, std::vector<float>(c.e.size(), 0.0f), c.scan);
        e.BuildWaveform();
        for (std::size_t i = 0; i < c.e.size(); ++i) {
            EXPECT_NEAR(e.m_pPotential[i], c.e[i], 1e-9) << c.name << " point " << i;
            EXPECT_EQ(e.m_pSweepSign[i], c.sign[i]) << c.name << " point " << i;
        }
    }
}

TEST(CvFitWaveform, CapacitanceFromTheJumpsOfAMeasuredCurve)
{
    // Only a 12.34 uF charging current plus a slow background, 1 V range, 1 mV points:
    // the sweep turns at points 1000 and 2000.
    const Scan s;
    const double cdl = 12.34e-6;
    auto curve = [&](int n) {
        std::vector<float> y(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            const double sign = (i / 1000) % 2 == 0 ? 1.0 : -1.0;
            y[static_cast<std::size_t>(i)] = static_cast<float>(sign * s.rate * cdl + 1e-7 * TrianglePotential(s, i));
        }
        return y;
    };
    struct Case {
        int points;
        int dimensionless;
        float estimate;
    };
    const Case cases[] = {
        {3000, 0, 12.0f},
        {1004, 0, 12.0f}, // the turn at 1000 is more than three points from the end
        {1003, 0, 1.0f},  // ... and here it is not: no jump counts
        {3000, 1, 0.0f},
    };
    for (const Case& c : cases) {
        CCvFitEngine e;
        LoadCurve(e, curve(c.points), s);
        e.m_bDimensionless = c.dimensionless;
        e.BuildWaveform();
        EXPECT_FLOAT_EQ(e.m_fCdlEstimate, c.estimate) << c.points;
        if (c.points == 3000) {
            for (int i : {0, 999, 1000, 1999, 2000, 2999}) {
                EXPECT_NEAR(e.m_pPotential[static_cast<std::size_t>(i)], TrianglePotential(s, i), 1e-9) << i;
                EXPECT_EQ(e.m_pSweepSign[static_cast<std::size_t>(i)], (i / 1000) % 2 == 0 ? 1.0f : -1.0f) << i;
            }
        }
    }
}

// The waveform of a simulated voltammogram is regenerated point for point.
TEST(CvFitWaveform, MatchesTheSimulatorsPotentials)
{
    RecordingHost host;
    CSimMechanismEditor ed;
    ed.m_mech.m_strText = "A+e=B";
    ASSERT_EQ(ed.ParseMechanism(), 1);
    ed.m_mech.m_fRate[1] = 1.0f;
    ed.m_mech.m_fConc[1] = 1e-3f;
    for (float polarity : {0.0f, 1.0f}) {
        CvSimInput in;
        in.SetMechanism(ed.m_mech);
        in.initE = 0.2f, in.highE = 0.5f, in.lowE = -0.5f, in.initPolarity = polarity;
        in.segments = in.segmentsReq = 3.0f;
        CCvSimulator sim;
        sim.SetInput(in);
        ASSERT_EQ(sim.Run(nullptr), 1);
        CCvFitEngine e;
        Scan s;
        s.initE = in.initE, s.polarity = polarity, s.segments = sim.m_fSegments, s.interval = sim.m_fStep;
        LoadCurve(e, std::vector<float>(sim.m_pI.begin(), sim.m_pI.begin() + sim.m_nPoints), s);
        e.BuildWaveform();
        for (int i = 0; i < sim.m_nPoints; ++i)
            ASSERT_NEAR(e.m_pPotential[static_cast<std::size_t>(i)], sim.m_pE[static_cast<std::size_t>(i)], 1e-6)
                << "polarity " << polarity << " point " << i;
    }
}

// ----- the peak search -----

TEST(CvFitPeaks, OneReactionExtremeOnATurningPoint)
{
    // 3000 points, turns (potential on Low E / High E) at 999 and 1999.
    struct Case {
        const char* name;
        float segments;
        int maxIndex, minIndex;
        int pos, neg;
    };
    const Case cases[] = {
        {"on the turns", 3.0f, 999, 1999, 979, 1997},
        {"the other turns", 3.0f, 1999, 999, 1979, 997},
        {"off the turns", 3.0f, 500, 1500, 500, 1500},
        {"no whole cycle", 1.0f, 999, 1999, 999, 1999},
        {"at the start", 3.0f, 0, 0, 40, 0},
        {"past the end", 3.0f, 5000, 5000, 2999, 2999},
        // Far more cycles than turns in the data: only the turns that exist are looked at.
        {"segments beyond the data", 200.0f, 999, 1999, 979, 1997},
    };
    for (const Case& c : cases) {
        CCvFitEngine e;
        SetChain(e, 1);
        Scan s;
        s.segments = c.segments;
        LoadCurve(e, std::vector<float>(3000, 0.0f), s);
        e.m_nMaxIndex = c.maxIndex;
        e.m_nMinIndex = c.minIndex;
        e.BuildWaveform();
        e.FindPeaks();
        ASSERT_EQ(e.m_nPosPeakCount, 1) << c.name;
        ASSERT_EQ(e.m_nNegPeakCount, 1) << c.name;
        EXPECT_EQ(e.m_nPosPeaks[1], c.pos) << c.name;
        EXPECT_EQ(e.m_nNegPeaks[1], c.neg) << c.name;
    }
}

TEST(CvFitPeaks, MoreTurnsThanTheListsHold)
{
    // 40 segments over 0.1 V: low turns at 99, 299, 499, ... (the k-th at 200 k - 101); the
    // lists keep the first 14 turns of each kind.
    Scan s;
    s.initE = s.highE = 0.05f;
    s.lowE = -0.05f;
    s.segments = 40.0f;
    struct Case {
        int reactions, maxIndex, pos;
    };
    const Case cases[] = {
        {1, 2699, 2679}, // the 14th low turn
        {1, 3099, 3099}, // the 16th is not looked at
        {2, 0, 0},
    };
    for (const Case& c : cases) {
        CCvFitEngine e;
        SetChain(e, c.reactions);
        auto potential = [&](int i) { return TrianglePotential(s, i); };
        LoadCurve(e, PeakCurve(4000, potential, {0.0}, {0.01}, 0.01), s);
        e.BuildWaveform();
        ASSERT_NEAR(e.m_pPotential[3099], -0.05, 1e-8);
        e.m_nMaxIndex = c.maxIndex;
        SetNormalised(e, e.m_pMeasured);
        e.FindPeaks();
        if (c.reactions == 1) {
            EXPECT_EQ(e.m_nPosPeaks[1], c.pos) << c.maxIndex;
        } else {
            // One couple per cycle; the sweeps after the 14th low turn are not searched, and
            // peaks at the same potential are listed once.
            EXPECT_EQ(e.m_nPosPeakCount, 1);
            EXPECT_EQ(e.m_nNegPeakCount, 1);
        }
    }
}

TEST(CvFitPeaks, OneReactionMaximumOnAnEarlyTurnStaysInTheData)
{
    // The scan starts 12 intervals above Low E: the low turn is point 11, and 20 points back
    // from it is before the first point.
    CCvFitEngine e;
    SetChain(e, 1);
    Scan s;
    s.initE = -0.488f;
    s.segments = 2.0f;
    LoadCurve(e, std::vector<float>(200, 0.0f), s);
    e.BuildWaveform();
    ASSERT_NEAR(e.m_pPotential[11], -0.5, 1e-8);
    e.m_nMaxIndex = 11;
    e.m_nMinIndex = 100;
    e.FindPeaks();
    EXPECT_EQ(e.m_nPosPeaks[1], 0);
    e.GuessFromPeaks();
    EXPECT_NEAR(e.m_fPeakSeparation[1], e.m_pPotential[100] - e.m_pPotential[0], 1e-6);
}

TEST(CvFitPeaks, TwoCouplesFoundInBothDirections)
{
    struct Case {
        const char* name;
        Scan scan;
        int points;
        std::vector<double> pos, neg, sep, e0;
    };
    Scan down; // from High E down first: the low turn at 999, the high one at the last point
    Scan up;   // from Low E up first: the low turn is the last point
    up.initE = -0.5f, up.polarity = 1.0f;
    const Case cases[] = {
        {"down first", down, 2000, {0.2, -0.2}, {0.25, -0.15}, {0.05, 0.05}, {0.225, -0.175}},
        {"up first", up, 2000, {0.2, -0.2}, {0.25, -0.15}, {0.05, 0.05}, {0.225, -0.175}},
        // A run stopped on the way back: the last sweep ends with the data, not at a turn. Its
        // one negative peak serves both reactions.
        {"stopped on the way back", down, 1500, {0.2, -0.2}, {-0.15}, {-0.35, 0.05}, {0.025, -0.175}},
    };
    for (const Case& c : cases) {
        CCvFitEngine e;
        SetChain(e, 2);
        auto potential = [&](int i) { return TrianglePotential(c.scan, i); };
        const std::vector<float> y = PeakCurve(c.points, potential, {0.2, -0.2}, {0.25, -0.15});
        LoadCurve(e, y, c.scan);
        e.BuildWaveform();
        SetNormalised(e, y);
        e.FindPeaks();
        const double tol = 1.5e-3;
        ExpectPotentials(PeakPotentials(e, e.m_nPosPeaks, e.m_nPosPeakCount), c.pos, tol, c.name);
        ExpectPotentials(PeakPotentials(e, e.m_nNegPeaks, e.m_nNegPeakCount), c.neg, tol, c.name);

        e.GuessFromPeaks();
        for (int r = 1; r <= 2; ++r) {
            EXPECT_NEAR(e.m_fPeakSeparation[r], c.sep[static_cast<std::size_t>(r - 1)], tol) << c.name << " " << r;
            EXPECT_NEAR(e.m_fGuessE0OrKb[r], c.e0[static_cast<std::size_t>(r - 1)], tol) << c.name << " " << r;
        }
    }
}

// Two successive reductions simulated with their diffusion tails: the peaks sit about
// 29 mV beyond each E0 (reversible one-electron waves).
TEST(CvFitPeaks, TwoCouplesOfASimulatedVoltammogram)
{
    RecordingHost host;
    CSimMechanismEditor ed;
    ed.m_mech.m_strText = "A+e=B\r\nB+e=C";
    ASSERT_EQ(ed.ParseMechanism(), 1);
    ed.m_mech.m_fRate[1] = ed.m_mech.m_fRate[2] = 10.0f;
    ed.m_mech.m_fSecond[1] = 0.2f;
    ed.m_mech.m_fSecond[2] = -0.2f;
    ed.m_mech.m_fConc[1] = 1e-3f;
    CvSimInput in;
    in.SetMechanism(ed.m_mech);
    in.initE = in.highE = 0.5f;
    in.lowE = -0.5f;
    CCvSimulator sim;
    sim.SetInput(in);
    ASSERT_EQ(sim.Run(nullptr), 1);
    std::vector<float> y(sim.m_pI.begin(), sim.m_pI.begin() + sim.m_nPoints);

    CCvFitEngine e;
    SetMechanism(e, "A+e=B\r\nB+e=C");
    Scan s;
    s.interval = sim.m_fStep;
    s.segments = sim.m_fSegments;
    LoadCurve(e, y, s);
    e.BuildWaveform();
    SetNormalised(e, y);
    e.FindPeaks();
    ExpectPotentials(PeakPotentials(e, e.m_nPosPeaks, e.m_nPosPeakCount), {0.2 - 0.029, -0.2 - 0.029}, 0.006,
                     "reductions");
    ExpectPotentials(PeakPotentials(e, e.m_nNegPeaks, e.m_nNegPeakCount), {0.2 + 0.029, -0.2 + 0.029}, 0.006,
                     "oxidations");
}

TEST(CvFitPeaks, MoreThanTwelvePeaksEmptyBothLists)
{
    for (int count : {12, 13}) {
        CCvFitEngine e;
        SetChain(e, 2);
        const Scan s;
        std::vector<double> at;
        for (int k = 0; k < count; ++k) at.push_back(-0.42 + 0.07 * k);
        auto potential = [&](int i) { return TrianglePotential(s, i); };
        const std::vector<float> y = PeakCurve(2000, potential, at, {0.1, -0.1}, 0.01);
        LoadCurve(e, y, s);
        e.BuildWaveform();
        SetNormalised(e, y);
        e.FindPeaks();
        if (count == 12) {
            EXPECT_EQ(e.m_nPosPeakCount, 12);
            EXPECT_EQ(e.m_nNegPeakCount, 2);
        } else {
            EXPECT_EQ(e.m_nPosPeakCount, 0);
            EXPECT_EQ(e.m_nNegPeakCount, 0);
            e.GuessFromPeaks(); // nothing to guess from: the fallback rows will be used
            EXPECT_EQ(e.m_fPeakSeparation[1], -0.5f);
            EXPECT_EQ(e.m_fPeakSeparation[2], -0.5f);
        }
    }
}

// Data that end a few points after a low turn: the peak windows there would reach past the
// measured curve and are skipped (the debug build's address checks catch any read).
TEST(CvFitPeaks, DataEndingJustAfterALowTurn)
{
    for (int extra : {0, 1, 3, 6}) {
        CCvFitEngine e;
        SetChain(e, 2);
        const Scan s;
        const int n = 1000 + extra; // the low turn is point 999
        auto potential = [&](int i) { return TrianglePotential(s, i); };
        // A rising current right up to the end keeps every window near the end busy.
        std::vector<float> y = PeakCurve(n, potential, {0.2, -0.2}, {});
        for (int i = 990; i < n; ++i) y[static_cast<std::size_t>(i)] = 0.5f + 0.01f * static_cast<float>(i - 990);
        LoadCurve(e, y, s);
        e.BuildWaveform();
        SetNormalised(e, y);
        e.FindPeaks();
        ExpectPotentials(PeakPotentials(e, e.m_nPosPeaks, e.m_nPosPeakCount), {0.2, -0.2}, 1.5e-3, "down sweep");
        EXPECT_EQ(e.m_nNegPeakCount, 0) << extra;
    }
}

// ----- guesses -----

TEST(CvFitGuesses, SeparationsAndE0FromPeakPairs)
{
    const Scan s; // point i of the first sweep lies at 0.5 - 0.001 (i + 1)
    auto at = [](double e) { return static_cast<int>(std::lround((0.5 - e) / 0.001)) - 1; };
    auto back = [](double e) { return 999 + static_cast<int>(std::lround((e + 0.5) / 0.001)); };
    struct Case {
        const char* name;
        int reactions;
        std::vector<double> pos, neg; // peak potentials, highest first
        std::vector<double> sep, e0;
    };
    const Case cases[] = {
        // Two pairs over four reactions: 1, 2 take the first pair, 3, 4 the second; with three
        // or four reactions and too few peaks the first separation is lowered by 0.1.
        {"two over four", 4, {0.27, -0.23}, {0.33, -0.17}, {-0.04, 0.06, 0.06, 0.06}, {0.3, 0.3, -0.2, -0.2}},
        {"two over two", 2, {0.27, -0.23}, {0.33, -0.17}, {0.06, 0.06}, {0.3, -0.2}},
        // Five reactions or more with one pair: lowered by 0.2 r.
        {"one over five", 5, {-0.03}, {0.03}, {-0.14, -0.34, -0.54, -0.74, -0.94}, {0, 0, 0, 0, 0}},
        {"no negative peak", 2, {0.27}, {}, {-0.5, -0.5}, {0, 0}},
    };
    for (const Case& c : cases) {
        CCvFitEngine e;
        SetChain(e, c.reactions);
        LoadCurve(e, std::vector<float>(2000, 0.0f), s);
        e.BuildWaveform();
        e.FindPeaks(); // clears the lists and the guesses
        e.m_nPosPeakCount = static_cast<int>(c.pos.size());
        e.m_nNegPeakCount = static_cast<int>(c.neg.size());
        for (std::size_t q = 0; q < c.pos.size(); ++q) e.m_nPosPeaks[q + 1] = at(c.pos[q]);
        for (std::size_t q = 0; q < c.neg.size(); ++q) e.m_nNegPeaks[q + 1] = back(c.neg[q]);
        e.GuessFromPeaks();
        for (int r = 1; r <= c.reactions; ++r) {
            EXPECT_NEAR(e.m_fPeakSeparation[r], c.sep[static_cast<std::size_t>(r - 1)], 1e-5) << c.name << " " << r;
            EXPECT_NEAR(e.m_fGuessE0OrKb[r], c.e0[static_cast<std::size_t>(r - 1)], 1e-6) << c.name << " " << r;
        }
    }
}

TEST(CvFitGuesses, InitialGuessVector)
{
    struct Case {
        const char* name;
        int reactions;
        int invert;
        std::vector<float> sep, e0In; // as the peaks left them
        std::vector<double> k, e0;
    };
    const double a = 1.382, b = 0.382;
    const Case cases[] = {
        {"separation 65 mV", 1, 0, {0.065f}, {0.1f}, {1.0}, {0.1}},
        {"separation 1.5 mV", 1, 0, {0.0015f}, {0.1f}, {100.0}, {0.1}},
        {"inverted current", 1, 1, {-0.065f}, {0.1f}, {1.0}, {0.1}},
        {"unknown, one", 1, 0, {-0.5f}, {0.0f}, {1.0}, {-0.382}},
        {"unknown, two", 2, 0, {-0.5f, -0.5f}, {0.0f, 0.0f}, {1.0, a}, {0.0618, 0.0618 * b}},
        {"unknown, three",
         3,
         0,
         {-0.5f, -0.5f, -0.5f},
         {0, 0, 0},
         {1.0, a, a * a},
         {-0.382, -0.382 * b, -0.382 * b * b}},
        {"known after unknown", 2, 0, {-0.5f, 0.15f}, {0.0f, 0.2f}, {1.0, 0.1}, {0.0618, 0.2}},
    };
    for (const Case& c : cases) {
        CCvFitEngine e;
        SetChain(e, c.reactions);
        e.m_bInvert = c.invert;
        for (int r = 1; r <= c.reactions; ++r) {
            e.m_fPeakSeparation[r] = c.sep[static_cast<std::size_t>(r - 1)];
            e.m_fGuessE0OrKb[r] = c.e0In[static_cast<std::size_t>(r - 1)];
        }
        e.InitSimplex(0);
        EXPECT_EQ(e.m_nDependentCount, 0) << c.name; // a chain closes no cycle
        const int N = 3 * c.reactions + 1;
        for (int r = 1; r <= c.reactions; ++r) {
            const double k = c.k[static_cast<std::size_t>(r - 1)], e0 = c.e0[static_cast<std::size_t>(r - 1)];
            EXPECT_NEAR(e.m_fGuessRateConst[r], k, 1e-6 * k) << c.name << " " << r;
            EXPECT_NEAR(e.m_fGuessE0OrKb[r], e0, 1e-6) << c.name << " " << r;
            EXPECT_NEAR(e.m_dBestX[3 * r - 2], k, 1e-6 * k) << c.name << " " << r;
            EXPECT_NEAR(e.m_dBestX[3 * r - 1], e0, 1e-6) << c.name << " " << r;
            EXPECT_EQ(e.m_dBestX[3 * r], 0.5) << c.name << " " << r;
        }
        EXPECT_EQ(e.m_dBestX[N], 1.0) << c.name;
        for (int j = 1; j <= N; ++j) EXPECT_EQ(e.m_dFitX[j], e.m_dBestX[j]) << c.name << " " << j;
    }
}

// ----- the preparation as a whole -----

TEST(CvFitPrepare, ElectronTransfersInTheOrderOfTheirLeftSpecies)
{
    CCvFitEngine e;
    SetMechanism(e, "B+e=C\r\nA+e=B\r\nC-e=D\r\nD=F");
    ASSERT_EQ(e.m_szSpecies[1], 'B');
    ASSERT_EQ(e.m_szSpecies[2], 'C');
    ASSERT_EQ(e.m_szSpecies[3], 'A');
    ASSERT_EQ(e.m_szSpecies[4], 'D');
    ASSERT_EQ(e.m_szSpecies[5], 'F');
    e.m_dDiff[2] = 0.0;
    e.m_dDiff[4] = -1e-5;
    Scan s;
    s.rate = 0.0f;
    s.interval = -0.002f;
    LoadCurve(e, std::vector<float>(100, 0.0f), s);
    e.PrepareFit();
    EXPECT_EQ(e.m_nParams, 13);
    ASSERT_EQ(e.m_nEtCount, 3);
    const int expected[4][3] = {{}, {1, 2, 0}, {2, 4, 1}, {3, 1, 0}}; // left, right, oxidation
    for (int q = 1; q <= 3; ++q) {
        EXPECT_EQ(e.m_nEtLeft[q], expected[q][0]) << q;
        EXPECT_EQ(e.m_nEtRight[q], expected[q][1]) << q;
        EXPECT_EQ(e.m_bOxidationForm[q], expected[q][2]) << q;
    }
    const int types[] = {0, 1, 1, 2, 3};
    for (int r = 1; r <= 4; ++r) EXPECT_EQ(e.m_nReactionType[r], types[r]) << r;
    EXPECT_EQ(e.m_dDiff[2], 0.5);
    EXPECT_EQ(e.m_dDiff[4], 0.5);
    EXPECT_EQ(e.m_dDiff[1], 5e-6);
    // A scan rate and an interval of 0 or below are 1 mV/s and 1 mV, for the waveform too.
    EXPECT_EQ(e.m_fScanRate, 0.001f);
    EXPECT_EQ(e.m_fSampleInterval, 0.001f);
    EXPECT_NEAR(e.m_pPotential[0], 0.499, 1e-9);
    EXPECT_EQ(e.m_nStride, 1);
}

// Curves no instrument gives (no points, a current that is not a number, scan values that
// are not numbers) end in the fallback guesses and a window inside the range, never in a
// read past the arrays.
TEST(CvFitPrepare, UnusableCurvesGiveTheFallbackGuesses)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        int points;
        float current;
        Scan scan;
    };
    Scan nanScan;
    nanScan.initE = nan, nanScan.polarity = nan, nanScan.segments = nan, nanScan.interval = nan, nanScan.rate = nan;
    const Case cases[] = {
        {"no points", 0, 0.0f, Scan{}},
        {"current not a number", 500, nan, Scan{}},
        {"scan not a number", 500, 1e-6f, nanScan},
    };
    for (const Case& c : cases) {
        for (int reactions : {1, 3}) {
            CCvFitEngine e;
            SetChain(e, reactions);
            e.m_bDimensionless = 0;
            LoadCurve(e, std::vector<float>(static_cast<std::size_t>(c.points), c.current), c.scan);
            e.PrepareFit();
            e.InitSimplex(0);
            EXPECT_GE(e.m_fFitLow, -0.5f) << c.name;
            EXPECT_LE(e.m_fFitHigh, 0.5f) << c.name;
            EXPECT_EQ(e.m_fGuessRateConst[1], 1.0f) << c.name << " " << reactions;
            EXPECT_TRUE(e.m_fCdlEstimate >= 1e-6f && e.m_fCdlEstimate <= 1e6f) << c.name;
        }
    }
}

TEST(CvFitPrepare, TrialMechanismStartsFromTheDocumentsConcentrations)
{
    struct Case {
        float conc[3];
        double frac[3];
    };
    const Case cases[] = {
        {{0.0f, 1e-3f, 3e-3f}, {0.0, 0.25, 0.75}},
        {{0.0f, 0.0f, 0.0f}, {0.0, 1.0, 0.0}},
    };
    for (const Case& c : cases) {
        CCvFitEngine e;
        SetChain(e, 1);
        e.m_fInitConc[1] = c.conc[1];
        e.m_fInitConc[2] = c.conc[2];
        LoadCurve(e, std::vector<float>(2000, 0.0f), Scan{});
        e.PrepareFit();
        EXPECT_NEAR(e.m_dInitFrac[1], c.frac[1], 1e-6);
        EXPECT_NEAR(e.m_dInitFrac[2], c.frac[2], 1e-6);
    }
}

TEST(CvFitPrepare, AutomaticWindowAroundTheExtremes)
{
    const Scan s; // point i of the first sweep at 0.5 - 0.001 (i + 1), of the second at
                  // -0.5 + 0.001 (i - 999)
    struct Case {
        const char* name;
        int maxIndex, minIndex;
        double low, high;
    };
    const Case cases[] = {
        {"20 intervals beyond", 599, 1599, -0.12, 0.12},  // max at -0.1, min at +0.1
        {"swapped", 1599, 599, -0.12, 0.12},              // max at +0.1, min at -0.1
        {"limited to the range", 989, 1994, -0.48, 0.48}, // -0.49 and 0.495: a fiftieth inside
        {"one side limited", 1299, 1994, -0.22, 0.48},
    };
    for (const Case& c : cases) {
        CCvFitEngine e;
        SetChain(e, 1);
        auto potential = [&](int i) { return TrianglePotential(s, i); };
        LoadCurve(e, PeakCurve(2000, potential, {0.0}, {0.1}), s);
        e.m_nMaxIndex = c.maxIndex;
        e.m_nMinIndex = c.minIndex;
        e.m_dBestX[1] = 3.0;
        e.m_dVertex[2][3] = 7.0;
        e.m_dVertexErr[4] = 5.0;
        e.PrepareFit();
        ASSERT_EQ(e.m_bMechanismFits, 0) << c.name;
        EXPECT_NEAR(e.m_fFitLow, c.low, 1e-6) << c.name;
        EXPECT_NEAR(e.m_fFitHigh, c.high, 1e-6) << c.name;
        EXPECT_EQ(e.m_fShownFitLow, e.m_fFitLow) << c.name;
        EXPECT_EQ(e.m_fShownFitHigh, e.m_fFitHigh) << c.name;
        // The vectors are cleared for the guesses, the simulated curve is not drawn yet.
        EXPECT_EQ(e.m_pPlotYSim[0], -10);
        EXPECT_EQ(e.m_pPlotYSim[1999], -10);
        EXPECT_EQ(e.m_dBestErr, 1e40);
        EXPECT_EQ(e.m_dBestX[1], 0.0);
        EXPECT_EQ(e.m_dVertex[2][3], 0.0);
        EXPECT_EQ(e.m_dVertexErr[4], 1e20);
    }
}

// The A+e=B curve of the two tests below (k_s 0.01 cm/s, E0 0.1 V, alpha 0.5, 10 uF, 1 mM,
// 1e-5 cm2/s, 0.1 V/s, from 0.6 V down to -0.4 V and back) simulated with the current
// convention `cathodicPositive`, and loaded into `e` as the fit command loads it; `ed` keeps
// the parsed mechanism.
void LoadSimulatedCouple(CCvFitEngine& e, CSimMechanismEditor& ed, int cathodicPositive)
{
    ed.m_mech.m_strText = "A+e=B";
    ASSERT_EQ(ed.ParseMechanism(), 1);
    ed.m_mech.m_fRate[1] = 0.01f;
    ed.m_mech.m_fSecond[1] = 0.1f;
    ed.m_mech.m_fAlpha[1] = 0.5f;
    ed.m_mech.m_fConc[1] = 1e-3f;
    CvSimInput in;
    in.SetMechanism(ed.m_mech);
    in.dimensionless = 0;
    in.cdl = 10.0f;
    in.cathodicPositive = cathodicPositive;
    in.initE = in.highE = 0.6f;
    in.lowE = -0.4f;
    CCvSimulator sim;
    sim.SetInput(in);
    ASSERT_EQ(sim.Run(nullptr), 1);
    std::vector<float> y(sim.m_pI.begin(), sim.m_pI.begin() + sim.m_nPoints);

    SetMechanism(e, "A+e=B");
    Scan s;
    s.initE = s.highE = 0.6f;
    s.lowE = -0.4f;
    s.interval = sim.m_fStep;
    s.segments = sim.m_fSegments;
    LoadCurve(e, y, s);
    e.m_bInvert = sim.m_pE[static_cast<std::size_t>(e.m_nMinIndex)] < sim.m_pE[static_cast<std::size_t>(e.m_nMaxIndex)];
    e.m_bDimensionless = 0;
    for (int sp = 1; sp <= 2; ++sp) {
        e.m_dDiff[sp] = ed.m_mech.m_fDiff[sp];
        e.m_fInitConc[sp] = ed.m_mech.m_fConc[sp];
    }
}

// The automatic guesses on the simulated curve: psi = k_s / (pi D F v / R T)^1/2 = 0.90, so the
// peaks lie about 87 mV apart (the 1965 working curve: psi 1 -> 84 mV, 0.5 -> 105 mV), which the
// table turns into k 1; E0 is the mid-point; the charging current jumps by 2 v Cdl at the
// turns. Either current convention gives the same guesses.
TEST(CvFitPrepare, GuessesFromASimulatedVoltammogram)
{
    for (int cathodicPositive : {1, 0}) {
        RecordingHost host;
        CSimMechanismEditor ed;
        CCvFitEngine e;
        LoadSimulatedCouple(e, ed, cathodicPositive);
        EXPECT_EQ(e.m_bInvert, cathodicPositive ? 0 : 1);
        e.PrepareFit();
        // The engine's default mechanism values (k 0.5, E0 0.5 V) do not fit this curve.
        ASSERT_EQ(e.m_bMechanismFits, 0);
        e.InitSimplex(0);

        const float sep = e.m_bInvert ? -e.m_fPeakSeparation[1] : e.m_fPeakSeparation[1];
        EXPECT_NEAR(sep, 0.087, 0.008) << cathodicPositive;
        EXPECT_NEAR(e.m_fGuessE0OrKb[1], 0.1, 0.002) << cathodicPositive;
        EXPECT_EQ(e.m_fGuessRateConst[1], 1.0f) << cathodicPositive;
        EXPECT_NEAR(e.m_fCdlEstimate, 10.0, 1.0) << cathodicPositive;
        // The window reaches 20 intervals beyond both peaks.
        EXPECT_NEAR(e.m_fFitLow, 0.1 - 0.0435 - 0.02, 0.006) << cathodicPositive;
        EXPECT_NEAR(e.m_fFitHigh, 0.1 + 0.0435 + 0.02, 0.006) << cathodicPositive;
    }
}

// A curve simulated from the mechanism's own values fits already: no peak search, the whole
// scan range.
TEST(CvFitPrepare, MechanismThatFitsAlreadyNeedsNoPeakSearch)
{
    RecordingHost host;
    CSimMechanismEditor ed;
    CCvFitEngine e;
    LoadSimulatedCouple(e, ed, 1);
    e.m_fMechRateConst[1] = 0.01f;
    e.m_fMechE0OrKb[1] = 0.1f;
    e.m_fMechAlpha[1] = 0.5f;
    e.m_fMechCdl = 10.0f;
    e.m_nPosPeakCount = 7; // left alone without a peak search
    e.m_fPeakSeparation[1] = 0.123f;
    e.PrepareFit();
    EXPECT_EQ(e.m_bMechanismFits, 1);
    EXPECT_EQ(e.m_fFitLow, -0.4f);
    EXPECT_EQ(e.m_fFitHigh, 0.6f);
    EXPECT_EQ(e.m_fShownFitLow, -0.4f);
    EXPECT_EQ(e.m_fShownFitHigh, 0.6f);
    EXPECT_EQ(e.m_nPosPeakCount, 7);
    EXPECT_EQ(e.m_fPeakSeparation[1], 0.123f);
}

} // namespace
} // namespace qrx
