// The CV fitting engine on voltammograms from the simulator: A + e = B, 1 mM, D 1e-5 cm2/s,
// 1 cm2, 0.1 V/s, 25 C, a 0.5 V window at 2 mV steps (500 points). The engine's preparation
// (waveform, guesses) is done by a small independent builder (tests/support/cv_fit_curves.h),
// so these tests hold the fit itself; where the engine's own preparation gives other start
// values the fits must still reach the same tolerances.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/gfx/device_context.h"
#include "platform/gfx/recording_backend.h"
#include "sim/cv/cv_fit_engine.h"
#include "sim/cv/cv_simulator.h"
#include "sim/cv/mechanism_editor.h"
#include "tests/support/cv_fit_curves.h"

namespace qrx {
namespace {

using test::Load;
using test::Measured;
using test::Mechanism;
using test::Scan;
using test::SimInput;
using test::Truth;
using test::Waveform;

constexpr double kF = test::kCvFitF, kR = test::kCvFitR, kT = test::kCvFitT;
constexpr double kD = test::kCvFitD;

// The parameter dialog answered with OK: the window inside the scan, a stride.
// The parameter dialog answered with OK: the window inside the scan, a stride and an error
// tolerance (the dialog's default 1e-7 is near the float resolution of the data; 1e-4 still
// means every value well inside the tolerances checked here: a 5 % capacitance error alone
// gives about 2e-4, and the fit ends sooner).
struct Answer {
    int skipIndex = 0;
    float tolerance = 1e-4f;
};

std::function<int(CvFitParameterValues&)> Accept(const Scan& sc, Answer a = Answer())
{
    return [sc, a](CvFitParameterValues& p) {
        p.fitLow = sc.lowE + 0.01f;
        p.fitHigh = sc.highE - 0.01f;
        p.skipIndex = a.skipIndex;
        p.tolerance = a.tolerance;
        return 1;
    };
}

struct Fitted {
    int result = 0;
    double ks = 0, e0 = 0, alpha = 0, cdl = 0, err = 0;
    int evaluations = 0;
    std::vector<float> simulated;
    std::string errorLine; // the last "FitError=" text drawn
};

Fitted Fit(const std::vector<float>& current, const Scan& sc = Scan(), Answer a = Answer(), int surface = 0)
{
    CCvFitEngine::ForgetDialogValues();
    CCvFitEngine e;
    Load(e, current, sc, surface);
    e.m_askParameters = Accept(sc, a);
    platform::RecordingBackend backend;
    platform::DeviceContext dc(backend);
    Fitted f;
    f.result = e.RunFit(dc);
    f.ks = e.m_dRateConst[1];
    f.e0 = e.m_dE0OrKb[1];
    f.alpha = e.m_dAlpha[1];
    f.cdl = e.m_dCdl;
    f.err = e.m_dFitErr;
    f.evaluations = e.m_nEvaluations;
    f.simulated = e.m_pSimulated;
    for (const std::string& text : backend.Texts())
        if (text.rfind("FitError=", 0) == 0) f.errorLine = text;
    return f;
}

void ExpectNear(const Fitted& f, const Truth& t, double dE0, double dLogK, double dAlpha, double cdlRel)
{
    EXPECT_EQ(f.result, 1);
    EXPECT_NEAR(f.e0, t.e0, dE0);
    EXPECT_NEAR(std::log10(f.ks), std::log10(t.ks), dLogK);
    EXPECT_NEAR(f.alpha, t.alpha, dAlpha);
    if (cdlRel > 0) {
        EXPECT_NEAR(f.cdl, t.cdl, cdlRel * t.cdl);
    }
}

// The working curve of peak separations (Nicholson 1965, alpha 0.5, equal D):
// psi = k_s / (pi D F v / R T)^1/2 against dEp, read between its points on log psi.
double KsFromPeakSeparation(double dEp, double v)
{
    const double psi[] = {20, 7, 1, 0.5, 0.1};
    const double sep[] = {0.061, 0.063, 0.084, 0.105, 0.212};
    double p = psi[4];
    for (int i = 0; i < 4; ++i)
        if (dEp >= sep[i] && dEp <= sep[i + 1]) {
            const double t = (dEp - sep[i]) / (sep[i + 1] - sep[i]);
            p = std::pow(10.0, std::log10(psi[i]) + t * (std::log10(psi[i + 1]) - std::log10(psi[i])));
        }
    return p * std::sqrt(M_PI * kD * kF * v / (kR * kT));
}

// Peak potential by a parabola through the extreme and its neighbours.
double PeakPotential(const std::vector<float>& y, const std::vector<double>& e, bool highest)
{
    size_t k = 0;
    for (size_t i = 1; i < y.size(); ++i)
        if (highest ? y[i] > y[k] : y[i] < y[k]) k = i;
    if (k == 0 || k + 1 >= y.size()) return e[k];
    const double y0 = y[k - 1], y1 = y[k], y2 = y[k + 1];
    const double d = 0.5 * (y0 - y2) / (y0 - 2 * y1 + y2);
    return e[k] + d * (e[k + 1] - e[k]);
}

// One fit of the standard curve, shared by the checks that only read it.
const Fitted& StandardFit()
{
    static const Fitted f = Fit(Measured(Truth()), Scan(), Answer{0, 1e-7f});
    return f;
}

TEST(CvFitEngine, FitsTheSimulatorsOwnCurve)
{
    const Fitted& f = StandardFit();
    ExpectNear(f, Truth(), 0.001, 0.05, 0.03, 0.05);
    EXPECT_LT(f.err, 1e-3);

    // A fresh engine on the same data repeats the fit exactly.
    const Fitted g = Fit(Measured(Truth()), Scan(), Answer{0, 1e-7f});
    EXPECT_EQ(g.ks, f.ks);
    EXPECT_EQ(g.e0, f.e0);
    EXPECT_EQ(g.alpha, f.alpha);
    EXPECT_EQ(g.cdl, f.cdl);
    EXPECT_EQ(g.evaluations, f.evaluations);
}

TEST(CvFitEngine, RateConstantAgreesWithThePeakSeparationWorkingCurve)
{
    const Scan sc;
    const std::vector<float> y = Measured(Truth(), sc);
    std::vector<double> e;
    std::vector<float> sign;
    Waveform(sc, static_cast<int>(y.size()), e, sign);
    const double dEp = PeakPotential(y, e, false) - PeakPotential(y, e, true);
    ASSERT_GT(dEp, 0.084);
    ASSERT_LT(dEp, 0.105);
    const double ks = KsFromPeakSeparation(dEp, sc.rate);
    EXPECT_NEAR(StandardFit().ks, ks, 0.2 * StandardFit().ks);
}

TEST(CvFitEngine, NoisyCurve)
{
    const Scan sc;
    const std::vector<float> clean = Measured(Truth(), sc);
    std::vector<float> y = clean;
    const float peak = *std::max_element(y.begin(), y.end());
    std::mt19937 gen(20261214u);
    std::normal_distribution<double> noise(0.0, 0.01 * peak);
    for (float& v : y) v += static_cast<float>(noise(gen));
    // The fit may stop once it is as good as the true values. Their error: both curves
    // without the charging current and scaled to a largest magnitude of 1, compared inside
    // the window, with the clean curve standing for the true values' simulation.
    std::vector<double> e;
    std::vector<float> sign;
    Waveform(sc, static_cast<int>(y.size()), e, sign);
    auto scaled = [&](const std::vector<float>& c) {
        std::vector<double> out(c.size());
        double top = 0.0;
        for (size_t i = 0; i < c.size(); ++i) {
            out[i] = c[i] - sign[i] * sc.rate * Truth().cdl * 1e-6;
            top = std::max(top, std::fabs(out[i]));
        }
        for (double& v : out) v /= top;
        return out;
    };
    const std::vector<double> a = scaled(y), b = scaled(clean);
    double sum = 0.0;
    int count = 0;
    for (size_t i = 0; i < y.size(); ++i)
        if (e[i] > sc.lowE + 0.01 && e[i] < sc.highE - 0.01) {
            sum += (a[i] - b[i]) * (a[i] - b[i]);
            ++count;
        }
    const float truthError = static_cast<float>(std::sqrt(sum / count));
    ASSERT_GT(truthError, 0.009);
    ASSERT_LT(truthError, 0.02);
    ExpectNear(Fit(y, sc, Answer{0, truthError}), Truth(), 0.003, 0.15, 0.05, 0.0);
}

TEST(CvFitEngine, CurrentScaleDoesNotMatter)
{
    for (const float factor : {10.0f, 0.1f}) {
        SCOPED_TRACE(factor);
        std::vector<float> y = Measured(Truth());
        for (float& v : y) v *= factor;
        Truth t;
        t.cdl *= factor; // the charging current scales with the curve
        ExpectNear(Fit(y), t, 0.001, 0.05, 0.03, 0.05);
    }
}

// Data that count oxidation current positive: the simulated curve is turned over to match,
// and the charging current is removed with the data's own sign.
TEST(CvFitEngine, OxidationPositiveData)
{
    std::vector<float> y = Measured(Truth());
    for (float& v : y) v = -v;
    const Fitted f = Fit(y);
    ExpectNear(f, Truth(), 0.001, 0.05, 0.03, 0.05);
    const float peak = *std::max_element(y.begin(), y.end());
    for (size_t i = 0; i < y.size(); ++i) ASSERT_NEAR(f.simulated[i], y[i], 0.002 * peak) << i;
}

TEST(CvFitEngine, ShiftedPotentialsShiftE0)
{
    Scan sc;
    sc.initE += 0.1f;
    sc.highE += 0.1f;
    sc.lowE += 0.1f;
    Truth t;
    t.e0 += 0.1f;
    const Fitted f = Fit(Measured(t, sc), sc);
    ExpectNear(f, t, 0.001, 0.05, 0.03, 0.05);
    EXPECT_NEAR(f.e0 - StandardFit().e0, 0.1, 0.001);
}

// A stride s simulates every s-th point with an s times longer time step. The implicit step
// lags the potential by about half a step, so against curves simulated at the data's own
// step the strided model lags (s - 1) x 1 mV more, on both sweeps in opposite directions:
// that looks like extra double-layer charging, and the capacitance comes out higher (about
// 11 % per extra stride on this curve). E0 and alpha stay inside the full tolerances. The
// strided model is the simulation at the coarser step (CvFitStride), so this is the
// implicit step's own error, not a fault of the fit mode.
TEST(CvFitEngine, StridedFits)
{
    struct Row {
        int stride;
        double dLogK, cdlRel;
    };
    const Row rows[] = {{2, 0.05, 0.15}, {4, 0.07, 0.4}};
    const std::vector<float> y = Measured(Truth());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stride);
        const Fitted f = Fit(y, Scan(), Answer{row.stride - 1, 1e-5f});
        ExpectNear(f, Truth(), 0.001, row.dLogK, 0.03, row.cdlRel);
        EXPECT_GT(f.cdl, Truth().cdl);
        // The stored curve is the full-resolution simulation: every point, not every s-th,
        // in amperes like the data.
        ASSERT_EQ(f.simulated.size(), y.size());
        double worst = 0.0;
        const float peak = *std::max_element(y.begin(), y.end());
        for (size_t i = 0; i < y.size(); ++i) worst = std::max(worst, std::fabs(double(f.simulated[i]) - y[i]) / peak);
        EXPECT_LT(worst, 0.05);
        // The coarser model cannot reach 1e-5 on this curve: the closing error line says that
        // the fit ended above the tolerance, and at which stride.
        EXPECT_GT(f.err, 1e-5);
        const std::string note = " above the tolerance at stride " + std::to_string(row.stride) + "   ";
        EXPECT_GE(f.errorLine.size(), note.size());
        EXPECT_EQ(f.errorLine.substr(f.errorLine.size() - std::min(note.size(), f.errorLine.size())), note)
            << f.errorLine;
    }
    // A strided fit that reaches its tolerance, and a fit at every point that does not, say
    // nothing of it.
    const Fitted reached = Fit(y, Scan(), Answer{1, 1e-2f});
    EXPECT_LE(reached.err, 1e-2);
    EXPECT_EQ(reached.errorLine.find("above"), std::string::npos) << reached.errorLine;
    const Fitted full = Fit(y, Scan(), Answer{0, 1e-12f});
    EXPECT_GT(full.err, 1e-12);
    EXPECT_EQ(full.errorLine.find("above"), std::string::npos) << full.errorLine;
}

// The fit mode is the simulator's own model: at stride 1 over the waveform of a simulation
// it gives that simulation's current (diffusive: the dimensionless sum; surface: amperes of
// 1 cm2 without charging current).
TEST(CvFitEngine, FitModeEqualsASimulationRun)
{
    const Scan sc;
    for (const int surface : {0, 1}) {
        SCOPED_TRACE(surface);
        Truth t;
        t.cdl = 0.0f;
        t.surface = surface;
        t.conc = surface ? 1e-10f : 1e-3f;
        t.ks = surface ? 1.0f : 0.01f;
        CCvSimulator run;
        run.SetInput(SimInput(t, sc, surface ? 0 : 1));
        ASSERT_EQ(run.Run(nullptr), 1);
        const int n = run.m_nPoints;
        ASSERT_EQ(n, 500);

        std::vector<double> e;
        std::vector<float> sign;
        Waveform(sc, n, e, sign);
        for (int i = 0; i < n; ++i) ASSERT_NEAR(e[i], run.m_pE[i], 1e-6);
        CSimMechanismEditor ed = Mechanism(t, sc.initE);
        ASSERT_EQ(ed.ComputeEquilibriumConcentrations(), 1);
        const double sum = double(ed.m_mech.m_fEqConc[1]) + ed.m_mech.m_fEqConc[2];
        const double frac[kMaxSpecies + 1] = {0.0, ed.m_mech.m_fEqConc[1] / sum, ed.m_mech.m_fEqConc[2] / sum};
        const double rate[kMaxReactions + 1] = {0.0, t.ks}, e0[kMaxReactions + 1] = {0.0, t.e0};
        const double alpha[kMaxReactions + 1] = {0.0, t.alpha}, diff[kMaxSpecies + 1] = {0.0, kD, kD};
        std::vector<float> out(n, 0.0f);
        CvFitModeInput in;
        in.surface = surface;
        in.dimensionless = 0;
        in.species = 2;
        in.reactions = 1;
        in.table = ed.m_mech.m_reactionTable;
        in.rate = rate;
        in.e0OrKb = e0;
        in.alpha = alpha;
        in.diff = diff;
        in.tempK = kT;
        in.scanRate = sc.rate;
        in.sampleInterval = sc.interval;
        in.concSum = sum;
        in.initFrac = frac;
        in.potential = e.data();
        in.points = n;
        in.current = out.data();
        CCvSimulator fit;
        ASSERT_EQ(fit.RunFitMode(in), 1);
        const float peak = *std::max_element(run.m_pI.begin(), run.m_pI.begin() + n);
        ASSERT_GT(peak, 0.0f);
        for (int i = 0; i < n; ++i) ASSERT_NEAR(out[i], run.m_pI[i], 1e-5 * peak) << i;

        // Stride 2 writes the even points only, with the twice longer step.
        std::vector<float> strided(n, -7.0f);
        in.stride = 2;
        in.current = strided.data();
        ASSERT_EQ(fit.RunFitMode(in), 1);
        for (int i = 0; i < n; ++i) {
            if (i % 2) EXPECT_EQ(strided[i], -7.0f);
            else EXPECT_NEAR(strided[i], run.m_pI[i], 0.05 * peak);
        }
        // Unusable input writes nothing.
        in.points = 0;
        EXPECT_EQ(fit.RunFitMode(in), 0);
    }
}

// A dimerisation after the electron transfer (A+e=B, B+B=C): second-order steps iterate,
// and their rate terms use the concentration sum the fit hands over. The fit mode allows 9
// Newton passes where a run allows 10; the passes converge long before either limit.
TEST(CvFitEngine, FitModeWithASecondOrderStep)
{
    const Scan sc;
    CSimMechanismEditor ed;
    ed.m_bQuiet = true;
    ed.m_mech.m_strText = "A+e=B\r\nB+B=C";
    ASSERT_EQ(ed.ParseMechanism(), 1);
    ed.m_mech.m_fRate[1] = 0.1f;
    ed.m_mech.m_fSecond[1] = 0.1f;
    ed.m_mech.m_fRate[2] = 1e4f; // L/(mol s)
    ed.m_mech.m_fSecond[2] = 0.0f;
    ed.m_mech.m_fConc[1] = 1e-3f;
    CvSimInput runIn;
    runIn.SetMechanism(ed.m_mech);
    runIn.dimensionless = 1;
    runIn.initE = sc.initE;
    runIn.highE = sc.highE;
    runIn.lowE = sc.lowE;
    runIn.scanRate = sc.rate;
    runIn.sampleInterval = sc.interval;
    CCvSimulator run;
    run.SetInput(runIn);
    ASSERT_EQ(run.Run(nullptr), 1);
    const int n = run.m_nPoints;

    std::vector<double> e;
    std::vector<float> sign;
    Waveform(sc, n, e, sign);
    const double frac[kMaxSpecies + 1] = {0.0, 1.0, 0.0, 0.0};
    const double rate[kMaxReactions + 1] = {0.0, 0.1, 1e4}, e0[kMaxReactions + 1] = {0.0, double(0.1f), 0.0};
    const double alpha[kMaxReactions + 1] = {0.0, 0.5, 0.5}, diff[kMaxSpecies + 1] = {0.0, kD, kD, kD};
    std::vector<float> out(n, 0.0f);
    CvFitModeInput in;
    in.species = 3;
    in.reactions = 2;
    in.table = ed.m_mech.m_reactionTable;
    in.rate = rate;
    in.e0OrKb = e0;
    in.alpha = alpha;
    in.diff = diff;
    in.tempK = kT;
    in.scanRate = sc.rate;
    in.sampleInterval = sc.interval;
    in.concSum = double(1e-3f);
    in.initFrac = frac;
    in.potential = e.data();
    in.points = n;
    in.current = out.data();
    CCvSimulator fit;
    ASSERT_EQ(fit.RunFitMode(in), 1);
    const float peak = *std::max_element(run.m_pI.begin(), run.m_pI.begin() + n);
    for (int i = 0; i < n; ++i) ASSERT_NEAR(out[i], run.m_pI[i], 1e-5 * peak) << i;
}

// A couple confined to the electrode (1e-10 mol/cm2, k_s 0.3/s, alpha 0.4): the surface
// mode of the fit.
TEST(CvFitEngine, FitsASurfaceConfinedCouple)
{
    Truth t;
    t.surface = 1;
    t.conc = 1e-10f;
    t.ks = 0.3f;
    t.e0 = 0.05f;
    t.alpha = 0.4f;
    t.cdl = 1.0f;
    ExpectNear(Fit(Measured(t), Scan(), Answer(), 1), t, 0.001, 0.05, 0.03, 0.05);
}

// An engine loaded with the standard curve whose parameter dialog is answered by `answer`.
struct Loaded {
    CCvFitEngine e;
    platform::RecordingBackend backend;
    platform::DeviceContext dc{backend};
    explicit Loaded(std::function<int(CvFitParameterValues&)> answer)
    {
        CCvFitEngine::ForgetDialogValues();
        Load(e, Measured(Truth()));
        e.m_askParameters = std::move(answer);
    }
};

TEST(CvFitEngine, ClampsOfAnEvaluation)
{
    Loaded l(Accept(Scan()));
    CCvFitEngine& e = l.e;
    e.m_nFree = 0; // full vectors
    struct Row {
        double in[5];
        double out[5];
    };
    // k, E0, alpha, Cdl
    const Row rows[] = {
        {{0, 0.01, 0.1, 0.0, 10}, {0, 0.01, 0.1, 0.382, 10}},
        {{0, 0.01, 12, 0.5, 10}, {0, 0.01, 6.18, 0.5, 10}},
        {{0, 0.01, -12, 0.9, 10}, {0, 0.01, -6.18, 0.618, 10}},
        {{0, -0.02, 1e-21, 0.26, 0}, {0, 0.02, 0.0, 0.26, double(1e-6f)}},
        {{0, 0.01, 0.1, 0.74, -2e6}, {0, 0.01, 0.1, 0.74, 1e6}},
    };
    for (const Row& row : rows) {
        double x[kCvFitVectorSize] = {};
        std::copy(row.in, row.in + 5, x);
        const double err = e.Objective(x, 1);
        EXPECT_GT(err, 0.0);
        for (int j = 1; j <= 4; ++j) EXPECT_DOUBLE_EQ(x[j], row.out[j]) << j;
        EXPECT_DOUBLE_EQ(e.m_dRateConst[1], row.out[1]);
        EXPECT_DOUBLE_EQ(e.m_dE0OrKb[1], row.out[2]);
        EXPECT_DOUBLE_EQ(e.m_dAlpha[1], row.out[3]);
        EXPECT_DOUBLE_EQ(e.m_dCdl, row.out[4]);
    }

    // In the free form the vertex keeps the clamped values; fixed values come from the start
    // values. Free: E0 and alpha of reaction 1.
    e.m_nFree = 2;
    e.m_nFreeReaction = 2;
    e.m_nFreeMap[1] = 2;
    e.m_nFreeMap[2] = 3;
    e.m_fStartRateConst[1] = 0.02f;
    e.m_bFixCdl = 1;
    e.m_fStartCdl = 7.0f;
    double v[kCvFitVectorSize] = {0, 12, 0.0};
    e.Objective(v, 0);
    EXPECT_DOUBLE_EQ(v[1], 6.18);
    EXPECT_DOUBLE_EQ(v[2], 0.382);
    EXPECT_DOUBLE_EQ(e.m_dRateConst[1], 0.02f);
    EXPECT_DOUBLE_EQ(e.m_dCdl, 7.0);

    // A chemical step's k_b is a magnitude; a dimensionless fit has no capacitance.
    e.m_reactionTable[1][2] = 0;
    e.m_nFree = 0;
    double c[kCvFitVectorSize] = {0, 1, -3, 0.5, 10};
    e.m_bDimensionless = 1;
    e.Objective(c, 1);
    EXPECT_DOUBLE_EQ(c[2], 3.0);
    EXPECT_DOUBLE_EQ(e.m_dCdl, 0.0);
}

// The error compares shapes: the same curve at any scale, with the charging current removed,
// has no error; a trial with no current gets 1e30.
TEST(CvFitEngine, ErrorOfTheTrueValuesAndOfAFlatTrial)
{
    Loaded l(Accept(Scan()));
    CCvFitEngine& e = l.e;
    e.m_nFree = 0;
    e.m_fFitLow = Scan().lowE;
    e.m_fFitHigh = Scan().highE;
    const Truth t;
    double x[kCvFitVectorSize] = {0, t.ks, t.e0, t.alpha, t.cdl};
    EXPECT_LT(e.Objective(x, 1), 2e-6);
    // The display form is back in amperes with the charging current.
    for (int i = 0; i < e.m_nPoints; ++i) ASSERT_NEAR(e.m_pSimulated[i], e.m_pMeasured[i], 2e-6 * e.m_fCurrentScale);
    double wrong[kCvFitVectorSize] = {0, t.ks, t.e0 + 0.01, t.alpha, t.cdl};
    EXPECT_GT(e.Objective(wrong, 1), 0.01);

    // No window point, or a trial that never leaves zero (nothing electroactive): 1e30.
    e.m_fFitLow = e.m_fFitHigh = 0.0f;
    EXPECT_EQ(e.Objective(x, 1), 1e30);
    e.m_fFitLow = Scan().lowE;
    e.m_fFitHigh = Scan().highE;
    e.m_dRateConst[1] = 0.0;
    double dead[kCvFitVectorSize] = {0, 0.0, t.e0, t.alpha, t.cdl};
    EXPECT_EQ(e.Objective(dead, 1), 1e30);
}

TEST(CvFitEngine, EveryValueFixedIsOneSimulationOverTheWholeScan)
{
    int evaluationsAtDialog = 0;
    CCvFitEngine* engine = nullptr;
    Loaded l([&](CvFitParameterValues& p) {
        evaluationsAtDialog = engine->m_nEvaluations;
        p.rate[1] = 4e-6f; // a slow step stays as slow as given
        p.second[1] = 0.12f;
        p.alpha[1] = 0.45f;
        p.fix[1][0] = p.fix[1][1] = p.fix[1][2] = 1;
        p.capacitance = 3.0f;
        p.fixCapacitance = 1;
        p.fitLow = 0.0f;
        p.fitHigh = 0.1f;
        return 1;
    });
    engine = &l.e;
    EXPECT_EQ(l.e.RunFit(l.dc), 1);
    EXPECT_EQ(l.e.m_nEvaluations - evaluationsAtDialog, 1);
    EXPECT_EQ(l.e.m_nFree, 0);
    EXPECT_EQ(l.e.m_fFitLow, Scan().lowE);
    EXPECT_EQ(l.e.m_fFitHigh, Scan().highE);
    EXPECT_EQ(l.e.m_dRateConst[1], double(4e-6f));
    EXPECT_EQ(l.e.m_dE0OrKb[1], double(0.12f));
    EXPECT_EQ(l.e.m_dAlpha[1], double(0.45f));
    EXPECT_EQ(l.e.m_dCdl, 3.0);
    EXPECT_EQ(l.e.m_dFitX[1], double(4e-6f));
}

TEST(CvFitEngine, CancelledOrMissingDialogDoesNothing)
{
    for (const bool hook : {true, false}) {
        Loaded l(hook ? std::function<int(CvFitParameterValues&)>([](CvFitParameterValues& p) {
            p.rate[1] = 5.0f;
            return 2; // IDCANCEL
        })
                      : std::function<int(CvFitParameterValues&)>());
        EXPECT_EQ(l.e.SelectFitParameters(), -1);
        EXPECT_NE(l.e.m_fStartRateConst[1], 5.0f);
        EXPECT_EQ(l.e.RunFit(l.dc), 0);
    }
}

// What the dialog is shown: start values made valid, the skip choices, the new-data
// defaults, and what it remembers for the next fit.
TEST(CvFitEngine, ParameterDialogContents)
{
    CvFitParameterValues shown;
    Loaded l([&](CvFitParameterValues& p) {
        shown = p;
        p.fitLow = 0.3f; // swapped on the way back
        p.fitHigh = -0.1f;
        p.skipIndex = 9; // beyond the choices
        p.tolerance = 1e-4f;
        p.capacitance = -5.0f;
        return 1;
    });
    CCvFitEngine& e = l.e;
    e.m_fStartRateConst[1] = -1.0f; // invalid: the guess
    e.m_fStartE0OrKb[1] = 0.2f;
    e.m_fStartAlpha[1] = 0.7f; // invalid: the guess
    e.m_dFitX[3] = 0.55;
    e.m_fCdlEstimate = 9.5f;
    ASSERT_EQ(e.SelectFitParameters(), 1);
    EXPECT_EQ(shown.rate[1], 1.0f);
    EXPECT_EQ(shown.second[1], 0.2f);
    EXPECT_EQ(shown.alpha[1], 0.55f);
    EXPECT_EQ(shown.skipChoices, 4); // trunc(0.00805 / 0.002)
    EXPECT_EQ(shown.capacitance, 9.5f);
    EXPECT_EQ(shown.tolerance, 1e-7f);
    EXPECT_EQ(shown.lowBound, Scan().lowE);
    EXPECT_EQ(shown.highBound, Scan().highE);
    EXPECT_STREQ(shown.reactionTexts[1], "A+e=B");
    EXPECT_EQ(shown.speciesLetters[2], 'B');

    EXPECT_EQ(e.m_fFitLow, -0.1f);
    EXPECT_EQ(e.m_fFitHigh, 0.3f);
    EXPECT_EQ(e.m_nStride, 4);
    EXPECT_DOUBLE_EQ(e.m_dTolerance, double(1e-4f));
    EXPECT_EQ(e.m_fStartCdl, 5.0f);
    EXPECT_EQ(e.m_nFree, 4); // k, E0, alpha, Cdl
    EXPECT_EQ(e.m_nFreeReaction, 3);
    const int map[] = {0, 1, 2, 3, 4};
    for (int j = 1; j <= 4; ++j) EXPECT_EQ(e.m_nFreeMap[j], map[j]);

    // The same data again: the remembered tolerance, window and stride are offered.
    e.m_bNewData = 0;
    e.m_askParameters = [&](CvFitParameterValues& p) {
        shown = p;
        return 1;
    };
    ASSERT_EQ(e.SelectFitParameters(), 1);
    EXPECT_EQ(shown.tolerance, 1e-4f);
    EXPECT_EQ(shown.fitLow, -0.1f);
    EXPECT_EQ(shown.fitHigh, 0.3f);
    EXPECT_EQ(shown.skipIndex, 3);
    EXPECT_EQ(shown.capacitance, 5.0f);

    // Few points: fewer choices (at least 50 points a stride); dimensionless: no capacitance.
    std::vector<float> few(120, 1.0f);
    e.LoadMeasured(few.data(), 120);
    e.m_bDimensionless = 1;
    ASSERT_EQ(e.SelectFitParameters(), 1);
    EXPECT_EQ(shown.skipChoices, 2);
    EXPECT_EQ(shown.capacitance, 0.0f);
    EXPECT_EQ(shown.fixCapacitance, 1);
    EXPECT_EQ(e.m_nFree, 3);
}

TEST(CvFitEngine, MechanismThatAlreadyFitsKeepsItsOwnValues)
{
    bool offered = false;
    Loaded l([&](CvFitParameterValues& p) {
        offered = p.rate[1] == Truth().ks && p.fitLow == Scan().lowE && p.fitHigh == Scan().highE && p.fix[1][0] == 0 &&
                  p.skipIndex == 0;
        p.rate[1] = 99.0f; // the entries are not used
        p.fitLow = 0.1f;
        return 1;
    });
    const Truth t;
    l.e.m_fMechRateConst[1] = t.ks;
    l.e.m_fMechE0OrKb[1] = t.e0;
    l.e.m_fMechAlpha[1] = t.alpha;
    l.e.m_fMechCdl = t.cdl;
    l.e.m_bMechanismFits = 1;
    EXPECT_EQ(l.e.RunFit(l.dc), 1);
    EXPECT_TRUE(offered);
    EXPECT_EQ(l.e.m_dRateConst[1], double(t.ks));
    EXPECT_EQ(l.e.m_dE0OrKb[1], double(t.e0));
    EXPECT_EQ(l.e.m_fFitLow, Scan().lowE);
    EXPECT_LT(l.e.m_dFitErr, 5e-5);
}

// Stop Run, Esc or closing the window set the stop flag from inside the event pump: the fit
// ends after one more evaluation and keeps the best vector it had (the better of the best
// vector of the whole fit and that of the simplex just built).
TEST(CvFitEngine, StopFromTheEventPump)
{
    Loaded l(Accept(Scan()));
    CCvFitEngine& e = l.e;
    int pumps = 0, evaluationsAtStop = 0;
    double kept[kCvFitVectorSize] = {};
    e.m_pumpEvents = [&] {
        if (++pumps > 1) return;
        evaluationsAtStop = e.m_nEvaluations;
        const double* best = e.m_dFitErr > e.m_dBestErr ? e.m_dBestX : e.m_dFitX;
        std::copy(best, best + kCvFitVectorSize, kept);
        e.m_bStop = 1;
        // A second fit asked for meanwhile returns at once.
        EXPECT_EQ(e.RunFit(l.dc), 0);
        EXPECT_EQ(e.m_nEvaluations, evaluationsAtStop);
    };
    EXPECT_EQ(e.RunFit(l.dc), 1);
    EXPECT_EQ(pumps, 1);
    EXPECT_EQ(e.m_nEvaluations - evaluationsAtStop, 1);
    for (int j = 1; j <= 4; ++j) EXPECT_EQ(e.m_dFitX[j], kept[j]) << j;
    EXPECT_EQ(e.m_dRateConst[1], kept[1]);
}

// A resized view during the fit: the drawing is mapped to the new size, once.
TEST(CvFitEngine, ViewResizedDuringTheFit)
{
    Loaded l(Accept(Scan()));
    CCvFitEngine& e = l.e;
    l.dc.SetMapMode(platform::MM_ANISOTROPIC);
    l.dc.SetWindowExt(10000, 10000);
    int pumps = 0;
    e.m_pumpEvents = [&] {
        ++pumps;
        if (pumps == 2) {
            e.m_nViewWidth = 1000;
            e.m_nViewHeight = 500;
        }
        if (pumps == 4) e.m_bStop = 1;
    };
    EXPECT_EQ(e.RunFit(l.dc), 1);
    EXPECT_EQ(l.dc.GetViewportOrg().x, 0);
    EXPECT_EQ(l.dc.GetViewportOrg().y, 500);
    EXPECT_EQ(l.dc.GetViewportExt().cx, 800);
    EXPECT_EQ(l.dc.GetViewportExt().cy, -500);
}

// The trial mechanism starts from the document's concentrations scaled to 1 mM in all, at
// equilibrium at Init E; species 1 alone only when none is given.
TEST(CvFitEngine, TrialMechanismStartsFromTheDocumentsConcentrations)
{
    CCvFitEngine e;
    e.m_nSpecies = 4;
    std::memcpy(e.m_szSpecies, "\0ABCD", 5);
    e.m_nReactions = 2;
    std::memcpy(e.m_szReactions[0], "A+e=B\0\0", kReactionTextLen);
    std::memcpy(e.m_szReactions[1], "C+e=D\0\0", kReactionTextLen);
    e.BuildReactionTable();
    EXPECT_EQ(e.m_reactionTable[2][1], 3);
    EXPECT_EQ(e.m_reactionTable[2][2], kElectronTaken);
    EXPECT_EQ(e.m_reactionTable[2][3], 4);
    e.m_fInitE = 0.5f; // far positive of both E0: A and C stay oxidised
    e.m_fInitConc[1] = 1e-3f;
    e.m_fInitConc[3] = 3e-3f;
    double x[kCvFitVectorSize] = {0, 1, 0.0, 0.5, 1, -0.1, 0.5, 1};
    EXPECT_EQ(e.LoadTrialMechanism(x), 0);
    EXPECT_NEAR(e.m_dConcSum, 1e-3, 1e-9);
    EXPECT_NEAR(e.m_dInitFrac[1], 0.25, 1e-4);
    EXPECT_NEAR(e.m_dInitFrac[3], 0.75, 1e-4);
    EXPECT_NEAR(e.m_dInitFrac[2] + e.m_dInitFrac[4], 0.0, 1e-4);

    for (float& c : e.m_fInitConc) c = 0.0f;
    EXPECT_EQ(e.LoadTrialMechanism(x), 0);
    EXPECT_NEAR(e.m_dInitFrac[1], 1.0, 1e-4);
    EXPECT_NEAR(e.m_dInitFrac[3], 0.0, 1e-9);
}

// A cycle A+e=B, B+e=C, A+2e... written as A+e=B, B+e=C, A=C closes: with the dependent
// reactions asked for, the third reaction's k_b follows from the others.
TEST(CvFitEngine, DependentReactionTakesItsValueFromTheCycle)
{
    CCvFitEngine e;
    e.m_nSpecies = 3;
    std::memcpy(e.m_szSpecies, "\0ABC", 4);
    e.m_nReactions = 3;
    std::memcpy(e.m_szReactions[0], "A+e=B\0\0", kReactionTextLen);
    std::memcpy(e.m_szReactions[1], "B+e=C\0\0", kReactionTextLen);
    std::memcpy(e.m_szReactions[2], "A=C\0\0\0\0", kReactionTextLen);
    e.BuildReactionTable();
    e.m_fInitE = 0.0f;
    e.m_dTempC = 25.0;
    e.m_nDependentCount = 100;
    double x[kCvFitVectorSize] = {0, 1, 0.1, 0.5, 1, -0.1, 0.5, 2.0, 123.0, 0.5, 1};
    ASSERT_EQ(e.LoadTrialMechanism(x), 1);
    EXPECT_EQ(e.m_nDependent[1], 3);
    // K3 = K1 K2 at Init E 0: exp(-f(0 - 0.1)) exp(-f(0 + 0.1)) = 1, so k_b = k_f.
    EXPECT_NEAR(x[8], 2.0, 1e-4);
}

// Restarts past the step table's six entries use its last entry: no read past its end.
TEST(CvFitEngine, RestartStepsPastTheTable)
{
    Loaded l(Accept(Scan()));
    CCvFitEngine& e = l.e;
    ASSERT_EQ(e.SelectFitParameters(), 1);
    const int n = e.m_nFree;
    ASSERT_EQ(n, 4);
    struct Row {
        int restart;    // r after the increment
        double dk, dE0; // steps of reaction 1: k in decades (1 on even r, 0.5 on odd), E0 (3q-1)^2 T[r/3]
    };
    const double T[] = {0.003082, 0.000618, 0.03082, 0.0000618, 0.3082, 0.5};
    const Row rows[] = {
        {1, 0.5, 4 * T[0]}, {10, 1.0, 4 * T[3]}, {12, 1.0, 4 * T[4]}, {18, 1.0, 4 * T[5]}, {35, 0.5, 4 * T[5]}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.restart);
        e.m_nRestarts = row.restart - 1;
        e.InitSimplex(2);
        EXPECT_EQ(e.m_nRestarts, row.restart);
        const double p = (std::sqrt(n + 1.0) + n - 1) / (n * 1.414);
        const double q = (std::sqrt(n + 1.0) - 1) / (n * 1.414);
        EXPECT_NEAR(e.m_dVertex[1][1] - e.m_dVertex[0][1], row.dk * p, 1e-12);
        EXPECT_NEAR(e.m_dVertex[2][1] - e.m_dVertex[0][1], row.dk * q, 1e-12);
        EXPECT_NEAR(e.m_dVertex[2][2] - e.m_dVertex[0][2], row.dE0 * p, 1e-12);
    }
    // Start vertex by the restart count, the rate constant and Cdl as decimal logarithms:
    // k x 10 on multiples of 3, alpha 0 on multiples of 4 (not of 3), Cdl 1e-6 uF (the
    // lowest the model takes) on multiples of 5 (not of 3), else 1 uF.
    e.m_nRestarts = 2;
    e.InitSimplex(2);
    EXPECT_NEAR(e.m_dVertex[0][1], std::log10(10.0 * e.m_fGuessRateConst[1]), 1e-12);
    e.m_nRestarts = 3;
    e.InitSimplex(2);
    EXPECT_EQ(e.m_dVertex[0][3], 0.0);
    EXPECT_EQ(e.m_dVertex[0][4], 0.0); // log10 of 1 uF
    e.m_nRestarts = 4;
    e.InitSimplex(2);
    EXPECT_NEAR(e.m_dVertex[0][4], -6.0, 1e-12);
    EXPECT_NEAR(e.m_dBestX[4], 1e-6, 1e-18);
}

TEST(CvFitEngine, RankingPutsEqualErrorsInVertexOrder)
{
    CCvFitEngine e;
    e.m_nFree = 3;
    const double err[] = {2.0, 5.0, 2.0, 1.0};
    std::copy(err, err + 4, e.m_dVertexErr);
    e.RankVertices();
    const int rank[] = {1, 0, 2, 3};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(e.m_nRank[k], rank[k]) << k;
    EXPECT_EQ(e.m_nWorst, 1);
    EXPECT_EQ(e.m_nSecondWorst, 0);
    EXPECT_EQ(e.m_nBest, 3);
}

TEST(CvFitEngine, UnusableInputEndsWithoutAFit)
{
    CCvFitEngine e;
    e.m_askParameters = Accept(Scan());
    platform::RecordingBackend backend;
    platform::DeviceContext dc(backend);
    EXPECT_EQ(e.RunFit(dc), 0); // no data, no mechanism
    std::vector<float> y(10, 1.0f);
    e.LoadMeasured(y.data(), 10);
    e.m_nReactions = 14;
    e.m_nSpecies = 2;
    EXPECT_EQ(e.RunFit(dc), 0);
    e.LoadMeasured(nullptr, 5);
    EXPECT_EQ(e.m_nPoints, 0);
}

} // namespace
} // namespace qrx
