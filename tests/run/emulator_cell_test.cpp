// The emulated instrument's cell measured through the run engine: a reversible couple's
// voltammogram against the closed forms of diffusion (peak separation, Randles-Sevcik), with
// no step transients and the same at every time scale; a chronoamperogram against Cottrell's
// equation and a chronopotentiogram's transition time against Sand's; CV Fitting of a measured
// quasi-reversible voltammogram against the cell's own constants; the results of a CV the
// user reversed mid-sweep, segment by segment as the sweep really ran.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "link/calibration_values.h"
#include "link/emulator_ports.h"
#include "platform/gfx/device_context.h"
#include "platform/gfx/recording_backend.h"
#include "platform/gfx/recording_view_surface.h"
#include "platform/ui/message_box.h"
#include "run/document_run_fixture.h"
#include "run/run_dispatch.h"
#include "run/run_engine.h"
#include "run/run_entry.h"
#include "run/run_executor.h"
#include "sim/cv/cv_fit_engine.h"
#include "techniques/technique_id.h"
#include "view/plot/lb_view.h"

namespace qrx {
namespace {

// Closed forms at 25 C for A + e = B, A at 1 mM, D = 1e-5 cm2/s, 0.01 cm2.
constexpr double kF = 96485.33212, kR = 8.314462618, kT = 298.15;
constexpr double kArea = 0.01, kConc = 1e-6 /* mol/cm3 */, kD = 1e-5;

double RandlesSevcik(double rate) { return 0.4463 * kF * kArea * kConc * std::sqrt(kF * rate * kD / (kR * kT)); }
// Cottrell: i sqrt(t) = n F A C sqrt(D / pi).
const double kCottrell = kF * kArea * kConc * std::sqrt(kD / M_PI);
// Sand: i sqrt(tau) = n F A C sqrt(pi D) / 2.
double SandTime(double amps)
{
    const double root = kF * kArea * kConc * std::sqrt(M_PI * kD) / (2.0 * amps);
    return root * root;
}

// The vertex of the parabola through the three points around index k: (x, y).
std::pair<double, double> Vertex(const float* x, const float* y, int k)
{
    const double y0 = y[k - 1], y1 = y[k], y2 = y[k + 1];
    const double h = x[k + 1] - x[k];
    const double d = y0 - 2.0 * y1 + y2;
    const double s = d != 0.0 ? 0.5 * (y0 - y2) / d : 0.0;
    return {x[k] + s * h, y1 - 0.25 * (y0 - y2) * s};
}

class EmulatorCellTest : public test::EmulatorPortsTest {
protected:
    void SetUp() override
    {
        EmulatorPortsTest::SetUp();
        ClearRunControlFlags();
        platform::SetMessageBoxHost(&boxes_);
        savedOffset_ = g_fAdcOffset[0];
        g_fAdcOffset[0] = 1e-7f; // a calibration is loaded
        RegisterRunLoop(RunLoop::Cv, [](CRunEngine& e, platform::DeviceContext* dc) { e.RunCv(dc); });
        RegisterRunLoop(RunLoop::Ca, [](CRunEngine& e, platform::DeviceContext* dc) { e.RunCa(dc); });
        RegisterRunLoop(RunLoop::Cp, [](CRunEngine& e, platform::DeviceContext* dc) { e.RunCp(dc); });
    }
    void TearDown() override
    {
        platform::SetEventPump({});
        platform::SetMessageBoxHost(nullptr);
        g_fAdcOffset[0] = savedOffset_;
        ClearRunControlFlags();
        EmulatorPortsTest::TearDown();
    }
    // The emulator with the couple at 0 V and a small double layer.
    void Begin(double scale, double k0 = 10.0, int port = 1)
    {
        emulator::EmulatorOptions o;
        o.timeScale = scale;
        o.cell.chemistry = emulator::NernstCouple(0.0);
        o.cell.chemistry.reactions[0].rate = k0;
        o.cell.r = 1e12;
        o.cell.c = 1e-9;
        // In step with the program's clock: the cell's time is the program's at any load.
        StartSteppedEmulatorOn(port, o);
        g_nComPort = port;
        ASSERT_EQ(CSerialLink().OpenPort(), 1);
    }
    // A CV from +0.3 V down to -0.3 V and back at 0.1 V/s, 1 mV a point, 1e-6 A/V.
    std::unique_ptr<CRunEngine> Cv(float span = 0.3f)
    {
        auto e = std::make_unique<CRunEngine>();
        e->m_nModel = kModelNumberSm00;
        e->m_nTechnique = TECH_CV;
        e->m_fInitE = span;
        e->m_fHighE = span;
        e->m_fLowE = -span;
        e->m_fFinalE = span;
        e->m_fInitPN = 0.0f;
        e->m_fScanRate = 0.1f;
        e->m_fSegments = e->m_fSegmentsParam = 2.0f;
        e->m_fSampleInterval = e->m_fSampleIntervalParam = 0.001f;
        e->m_nSensIndex = 5; // 1e-6 A/V
        e->m_fSens = 1e-6f;
        e->m_fQuietTime = 0.0f;
        e->m_nDropCount = 0;
        e->m_bCathodicPositive = 1;
        return e;
    }

    // One step from +0.3 V (where nothing reacts) to -0.3 V (where A is reduced as fast as it
    // arrives) for 1 s, 2 ms a sample, 1e-5 A/V.
    std::unique_ptr<CRunEngine> Ca()
    {
        auto e = std::make_unique<CRunEngine>();
        e->m_nModel = kModelNumberSm00;
        e->m_nTechnique = TECH_CA;
        e->m_fInitE = 0.3f;
        e->m_fHighE = 0.3f;
        e->m_fLowE = -0.3f;
        e->m_fInitPN = 0.0f; // the first step goes to Low E
        e->m_fSegments = e->m_fSegmentsParam = 1.0f;
        e->m_fPulseWidth = 1.0f;
        e->m_fSampleInterval = e->m_fSampleIntervalParam = 0.002f;
        e->m_nSensIndex = 4; // 1e-5 A/V
        e->m_fSens = 1e-5f;
        e->m_fQuietTime = 0.0f;
        e->m_nDropCount = 0;
        e->m_bCathodicPositive = 1;
        return e;
    }
    // A reducing current until the potential reaches Low E, 2 ms a sample.
    std::unique_ptr<CRunEngine> Cp(double amps, float lowE)
    {
        auto e = std::make_unique<CRunEngine>();
        e->m_nModel = kModelNumberSm00;
        e->m_nTechnique = TECH_CP;
        e->m_fCurrent1 = e->m_fCurrent2 = static_cast<float>(amps);
        e->m_fHighE = 0.5f;
        e->m_fLowE = lowE;
        e->m_fInitPN = 0.0f; // cathodic first
        e->m_fSegments = e->m_fSegmentsParam = 1.0f;
        e->m_fSampleInterval = e->m_fSampleIntervalParam = 0.002f;
        e->m_block.F(12) = e->m_block.F(13) = 10.0f;
        e->m_nCpMode = 0;
        e->m_fQuietTime = 0.0f;
        e->m_nDropCount = 0;
        e->m_bCathodicPositive = 1;
        return e;
    }

    test::RecordingBoxes boxes_;
    float savedOffset_ = 0.0f;
};

TEST_F(EmulatorCellTest, ReversibleCvHasTheTheoreticalPeaksAndNoTransients)
{
    Begin(100.0);
    auto e = Cv();
    ASSERT_EQ(e->Run(nullptr), 1);
    ASSERT_EQ(e->m_nPointCount, 1200);
    const float* x = e->XBuffer();
    const float* y = e->YBuffer();
    // Cathodic sweep first (cathodic currents positive), then the anodic one.
    const int half = 600;
    const int kc = static_cast<int>(std::max_element(y + 1, y + half - 1) - y);
    const int ka = static_cast<int>(std::min_element(y + half + 1, y + 2 * half - 1) - y);
    const auto [epc, ipc] = Vertex(x, y, kc);
    const auto [epa, ipa] = Vertex(x, y, ka);
    const double ip = RandlesSevcik(0.1);
    EXPECT_NEAR(ipc, ip, 0.02 * ip) << "cathodic peak at " << epc;
    const double separation = (epa - epc) * 1000.0;
    EXPECT_GE(separation, 57.0);
    EXPECT_LE(separation, 61.0);
    // The midpoint is E0 (0 V).
    EXPECT_NEAR((epa + epc) / 2.0, 0.0, 0.002);
    EXPECT_LT(ipa, 0.0);
    // No reading jumps off its neighbours (the vertex itself is a corner).
    for (int k = 1; k + 1 < e->m_nPointCount; ++k) {
        if (k == half - 1 || k == half) continue;
        ASSERT_NEAR(y[k], (y[k - 1] + y[k + 1]) / 2.0, 0.05 * ip) << "point " << k << " at " << x[k];
    }
}

TEST_F(EmulatorCellTest, TheVoltammogramIsTheSameAtTimeScales1And20)
{
    std::vector<float> curves[2];
    const double scales[2] = {1.0, 20.0};
    for (int run = 0; run < 2; ++run) {
        Begin(scales[run], 10.0, run + 1);
        auto e = Cv(0.15f);
        ASSERT_EQ(e->Run(nullptr), 1);
        curves[run].assign(e->YBuffer(), e->YBuffer() + e->m_nPointCount);
    }
    ASSERT_EQ(curves[0].size(), curves[1].size());
    ASSERT_EQ(curves[0].size(), 600u);
    const double ip = RandlesSevcik(0.1);
    // The first points still carry what the time at Init E before the sweep left (the hold
    // before the start command lasts as long as the wire takes, which the time scale shortens).
    for (size_t k = 5; k < curves[0].size(); ++k) ASSERT_NEAR(curves[0][k], curves[1][k], 0.01 * ip) << "point " << k;
}

TEST_F(EmulatorCellTest, AChronoamperogramFollowsCottrell)
{
    Begin(100.0);
    auto e = Ca();
    ASSERT_EQ(e->Run(nullptr), 1);
    ASSERT_EQ(e->m_nPointCount, 500);
    const float* x = e->XBuffer();
    const float* y = e->YBuffer();
    int compared = 0;
    for (int k = 0; k < e->m_nPointCount; ++k) {
        if (x[k] < 0.1f - 1e-4f) continue;
        // The cathodic current is positive; the run comes within 0.32 % of the closed form.
        EXPECT_NEAR(y[k] * std::sqrt(x[k]), kCottrell, 0.006 * kCottrell) << "t = " << x[k];
        ++compared;
    }
    EXPECT_GE(compared, 450);
}

TEST_F(EmulatorCellTest, AChronopotentiogramEndsAtSandsTransitionTime)
{
    // About 1 s at 2.7 uA; Low E 0.25 V below E0, which the potential passes within 1e-4 of
    // the transition time (E = E0 + RT/F ln((sqrt(tau) - sqrt(t)) / sqrt(t))).
    const double amps = 2.7e-6;
    const double tau = SandTime(amps);
    Begin(100.0);
    auto e = Cp(amps, -0.25f);
    ASSERT_EQ(e->Run(nullptr), 1);
    ASSERT_GT(e->m_nPointCount, 10);
    const float* t = e->XBuffer();
    const float* p = e->YBuffer();
    const int last = e->m_nPointCount - 1;
    // The run ends within 0.3 % of it.
    EXPECT_NEAR(t[last], tau, 0.006 * tau);
    // On the way the potential follows the wave: E0 (0 V) at a quarter of tau.
    const int quarter = static_cast<int>(std::lround(tau / 4.0 / 0.002)) - 1;
    ASSERT_LT(quarter, last);
    EXPECT_NEAR(p[quarter], 0.0, 0.005) << "at " << t[quarter];
}

TEST_F(EmulatorCellTest, CvFittingOfAMeasuredQuasiReversibleCvReturnsTheCellsConstants)
{
    // k0 0.01 cm/s at 0.1 V/s (Lambda about 0.25: the peaks some 90 mV apart), E0 0.1 V, a
    // double layer of 10 uF/cm2; 2 mV a point from 0.45 V down to -0.25 V and back.
    constexpr double kE0 = 0.1, kK0 = 0.01;
    emulator::EmulatorOptions o;
    o.timeScale = 100.0;
    o.cell.chemistry = emulator::NernstCouple(kE0);
    o.cell.chemistry.reactions[0].rate = kK0;
    o.cell.r = 1e12;
    o.cell.c = 1e-7;
    StartEmulatorOn(1, o);
    ASSERT_EQ(CSerialLink().OpenPort(), 1);
    auto e = Cv();
    e->m_fInitE = e->m_fHighE = e->m_fFinalE = 0.45f;
    e->m_fLowE = -0.25f;
    e->m_fSampleInterval = e->m_fSampleIntervalParam = 0.002f;
    ASSERT_EQ(e->Run(nullptr), 1);
    const int n = e->m_nPointCount;
    ASSERT_EQ(n, 700);
    const float* x = e->XBuffer();
    const float* y = e->YBuffer();

    // The engine loaded as Sim > CV Fitting loads it: the curve and its scan, A + e = B with
    // A at 1 mM and both D 1e-5 cm2/s, 25 C, the start values its own guesses.
    CCvFitEngine::ForgetDialogValues();
    CCvFitEngine fit;
    fit.LoadMeasured(y, n);
    const int hi = static_cast<int>(std::max_element(y, y + n) - y);
    const int lo = static_cast<int>(std::min_element(y, y + n) - y);
    fit.m_nMaxIndex = hi;
    fit.m_nMinIndex = lo;
    fit.m_bInvert = x[lo] < x[hi] ? 1 : 0;
    fit.m_fInitE = e->m_fInitE;
    fit.m_fHighE = fit.m_fFitHigh = e->m_fHighE;
    fit.m_fLowE = fit.m_fFitLow = e->m_fLowE;
    fit.m_fInitPolarity = 0.0f;
    fit.m_fSegments = 2.0f;
    fit.m_fScanRate = 0.1f;
    fit.m_fSampleInterval = 0.002f;
    fit.m_bSurface = 0;
    fit.m_bDimensionless = 0;
    fit.m_nReactions = 1;
    std::memcpy(fit.m_szReactions[0], "A+e=B", 6);
    fit.m_nSpecies = 2;
    fit.m_szSpecies[1] = 'A';
    fit.m_szSpecies[2] = 'B';
    fit.m_dDiff[1] = fit.m_dDiff[2] = kD;
    fit.m_dTempC = 25.0;
    fit.m_dTempK = 298.15;
    fit.m_fInitConc[1] = 1e-3f;
    fit.m_fStartAlpha[1] = fit.m_fMechAlpha[1] = 0.5f;
    fit.m_askParameters = [](CvFitParameterValues& p) {
        p.fitLow = -0.24f;
        p.fitHigh = 0.44f;
        p.tolerance = 1e-4f;
        return 1;
    };
    fit.m_pumpEvents = [] {};
    fit.m_bStop = 0;
    platform::RecordingBackend backend;
    platform::DeviceContext dc(backend);
    ASSERT_EQ(fit.RunFit(dc), 1);
    // The fit finds E0 within 0.12 mV and k0 within 11 %.
    EXPECT_NEAR(fit.m_dE0OrKb[1], kE0, 0.00025);
    EXPECT_NEAR(fit.m_dRateConst[1], kK0, 0.2 * kK0);
}

// Run Experiment of a CV from +0.3 V down, Control > Reverse Scan pressed some 150 mV past E0
// (0 V), back up to High E: the result block lists the two segments the sweep really ran,
// the reduction peak in the first and the oxidation peak in the second, each at E0 -/+
// 1.109 RT/F (28.5 mV) of a reversible couple, and nothing at the turning point.
TEST_F(EmulatorCellTest, TheResultsOfAReversedCvFollowTheSegmentsItSwept)
{
    Begin(1.0); // at a user's pace: the turn lands where the program expects it
    const CAppSettings saved = g_appSettings;
    g_appSettings.g_bAutoSaveAfterRun = 0;
    g_appSettings.g_bCathodicPositive = 1;
    auto doc = std::make_unique<CLbDoc>();
    ASSERT_TRUE(doc->AllocateDataArrays(size_t(g_nDataLength)));
    doc->m_nModel = kModelNumberSm00;
    ParamSet& p = doc->m_presentParams;
    p.m_nTechnique = TECH_CV;
    p.m_fInitE = p.m_fHighE = p.m_fFinalE = 0.3f;
    p.m_fLowE = -0.3f;
    p.m_fInitPN = 0.0f;
    p.m_fScanRate = 0.1f;
    p.m_fSegments = 2.0f;
    p.m_fSampleInterval = 0.001f;
    p.m_nSensIndex = 5; // 1e-6 A/V
    p.m_fSensitivity = 1e-6f;
    p.m_fQuietTime = 0.0f;
    p.m_bElectrodeOn[0] = 1;
    InstallRunExecutor(*doc);
    // The press once some 450 points of 4 bytes (a sum a point) have come: near -0.15 V.
    ASSERT_EQ(test::RunReversingAfter(*doc, Emu(1), 1800), 1);
    g_appSettings.g_bAutoSaveAfterRun = saved.g_bAutoSaveAfterRun;
    ASSERT_EQ(doc->m_bScanReversed, 1);
    const ParamSet& d = doc->m_displayedParams;
    const int n = d.m_nPointCount;
    ASSERT_EQ(d.m_bUnsegmented, 1);
    // Turned between -0.1 and -0.2 V, then up again to near the high limit.
    const float* x = doc->m_pXDisp.data();
    const float turn = *std::min_element(x, x + n);
    ASSERT_LT(turn, -0.1f);
    ASSERT_GT(turn, -0.2f);
    ASSERT_GT(x[n - 1], 0.25f);

    platform::RecordingViewSurface surface({800, 600});
    CLbView view(*doc);
    view.Attach(&surface);
    view.m_bShowResults = 1;
    view.m_nClientWidth = 800, view.m_nClientHeight = 600;
    view.m_ptPlotOrg = view.m_ptTextOrg = {0, 600};
    view.m_szPlotExt = view.m_szTextExt = {800, 600};
    view.m_fTextLine = 0;
    {
        auto dc = surface.GetDC();
        view.DrawResultText(*dc);
    }
    g_appSettings = saved;
    std::vector<std::string> texts;
    for (const platform::GfxRecord& r : surface.Recorder().Records())
        if (r.kind == platform::GfxRecord::Kind::Text) texts.push_back(r.text.text);

    // Per segment header, the peak potentials and currents listed under it.
    struct Listed {
        std::vector<double> ep, ip;
    };
    std::vector<Listed> segments;
    for (const std::string& t : texts) {
        if (t == "Segment " + std::to_string(segments.size() + 1) + ":") segments.emplace_back();
        else if (!segments.empty() && t.rfind("Ep = ", 0) == 0) segments.back().ep.push_back(std::atof(t.c_str() + 5));
        else if (!segments.empty() && t.rfind("ip = ", 0) == 0) segments.back().ip.push_back(std::atof(t.c_str() + 5));
    }
    std::string all;
    for (const std::string& t : texts) all += t + " | ";
    ASSERT_EQ(segments.size(), 2u) << all;
    const double e = 1.109 * kR * kT / kF; // 28.5 mV
    ASSERT_EQ(segments[0].ep.size(), 1u) << all;
    ASSERT_EQ(segments[1].ep.size(), 1u) << all;
    EXPECT_NEAR(segments[0].ep[0], -e, 0.005) << all;
    EXPECT_NEAR(segments[1].ep[0], e, 0.005) << all;
    // Reduction currents are positive here, oxidation currents negative.
    ASSERT_EQ(segments[0].ip.size(), 1u) << all;
    ASSERT_EQ(segments[1].ip.size(), 1u) << all;
    EXPECT_GT(segments[0].ip[0], 0.0) << all;
    EXPECT_LT(segments[1].ip[0], 0.0) << all;
    EXPECT_TRUE(boxes_.boxes.empty()) << (boxes_.boxes.empty() ? "" : boxes_.boxes.front().text) << " | " << all;
}

} // namespace
} // namespace qrx
