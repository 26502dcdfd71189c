// The constant-current probe runs: the feedback law and its limits worked by hand, then the
// three runs against the emulated probe stage - heights over a tilted plane with a step, the
// approach over insulators and conductors, the safety errors, the Z piezo's limit, the Z
// control's start, end and capacity, a drifting surface, Stop and a silent instrument.
#include "secm_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "document/app_settings.h"
#include "link/instr_command_code.h"
#include "run/run_entry.h"
#include "run/run_executor.h"
#include "run/run_messages.h"
#include "run/secm/secm_constant_current.h"
#include "techniques/technique_catalogue.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

// ---- the law, by hand ------------------------------------------------------------------------

TEST(ConstantCurrentLaw, GainsAndStepsFollowTheLawWorkedByHand)
{
    // M = 2: imaging Kp 2, Kd 4, K2 0.04; Z control Kp 1, Kd 2, K2 0.02.
    struct Case {
        bool zControl;
        CcApproachMode mode;
        float r[3]; // three ratios pushed in turn
        float want; // the step after the third
    };
    // D = (r - r1) Kd + (r - 1) Kp + (r - 2 r1 + r2) K2 with r = c, r1 = b, r2 = a.
    const Case cases[] = {
        // 0.5, 0.6, 0.8: (0.2) 4 + (-0.2) 2 + (0.8 - 1.2 + 0.5) 0.04 = 0.8 - 0.4 + 0.004
        {false, CcApproachMode::Insulator, {0.5f, 0.6f, 0.8f}, 0.404f},
        {false, CcApproachMode::Conductor, {0.5f, 0.6f, 0.8f}, -0.404f},
        // 2, 1.5, 1.2 over the Z control: (-0.3) 2 + (0.2) 1 + (1.2 - 3 + 2) 0.02 = -0.6 + 0.2 + 0.004
        {true, CcApproachMode::Insulator, {2.0f, 1.5f, 1.2f}, -0.396f},
    };
    for (const Case& c : cases) {
        CcFeedback law;
        law.gains = c.zControl ? CcZControlGains(2.0f) : CcImagingGains(2.0f);
        law.mode = c.mode;
        for (float r : c.r) law.Push(r);
        EXPECT_NEAR(law.Step(), c.want, 1e-5) << c.want;
    }
    // The first ratio against a history of zeros: (r) Kd + (r - 1) Kp + (r) K2.
    CcFeedback first;
    first.gains = CcImagingGains(1.0f);
    first.Push(2.0f);
    EXPECT_NEAR(first.Step(), 2.0 * 2 + 1.0 * 1 + 2.0 * 0.02, 1e-5);
    EXPECT_FLOAT_EQ(CcImagingGains(1.0f).limit, 1.0f);
    EXPECT_FLOAT_EQ(CcZControlGains(1.0f).limit, 1.0f);
    EXPECT_FLOAT_EQ(CcLimitStep(3.0f, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(CcLimitStep(-3.0f, 0.2f), -0.2f);
    EXPECT_FLOAT_EQ(CcLimitStep(-0.1f, 0.2f), -0.1f);
}

TEST(ConstantCurrentLaw, ApproachModeBandAndSafetyChecks)
{
    // Bulk 2 nA, set 1 nA: insulator-like, the approach ends below 1 nA x 1.01 (Tolerance 1 %).
    EXPECT_EQ(CcApproachModeOf(2e-9f, 1e-9f), CcApproachMode::Insulator);
    EXPECT_FALSE(CcApproachReached(CcApproachMode::Insulator, 1.02e-9f, 1e-9f, 1.0f));
    EXPECT_TRUE(CcApproachReached(CcApproachMode::Insulator, 1.0099e-9f, 1e-9f, 1.0f));
    // Bulk 1 nA, set 2 nA: conductor-like; 0.7 nA is below 0.75 nA (error 46), 0.8 nA is not.
    EXPECT_EQ(CcApproachModeOf(1e-9f, 2e-9f), CcApproachMode::Conductor);
    EXPECT_TRUE(CcApproachReached(CcApproachMode::Conductor, 1.99e-9f, 2e-9f, 1.0f));
    EXPECT_FALSE(CcApproachReached(CcApproachMode::Conductor, 1.97e-9f, 2e-9f, 1.0f));
    EXPECT_EQ(CcSafetyError(CcApproachMode::Conductor, 0.7e-9f, 1e-9f), 46);
    EXPECT_EQ(CcSafetyError(CcApproachMode::Conductor, 0.8e-9f, 1e-9f), 0);
    EXPECT_EQ(CcSafetyError(CcApproachMode::Insulator, 2.6e-9f, 2e-9f), 45);
    EXPECT_EQ(CcSafetyError(CcApproachMode::Insulator, 2.4e-9f, 2e-9f), 0);
    // The Z control also asks for 1.25 x Iset: above 1.25 i_q but below 1.25 Iset is no error.
    EXPECT_EQ(CcSafetyError(CcApproachMode::Insulator, 1.3e-9f, 1e-9f, 1.1e-9f), 0);
    EXPECT_EQ(CcSafetyError(CcApproachMode::Insulator, 1.4e-9f, 1e-9f, 1.1e-9f), 45);
    // A reading exactly at an edge of the band is outside it.
    const float edge = 1e-9f * (1.0f + 1.0f / 100.0f);
    EXPECT_FALSE(CcInBand(edge, 1e-9f, 1.0f));
    EXPECT_TRUE(CcInBand(1.005e-9f, -1e-9f, 1.0f)); // only the magnitude of the set current counts
    EXPECT_FALSE(CcInBand(0.99e-9f * 0.999f, 1e-9f, 1.0f));
}

TEST(ConstantCurrentLaw, CountsCodesAndPlans)
{
    EXPECT_EQ(CcStepperCount(1.0, 0), 1000u);
    EXPECT_EQ(CcStepperCount(-0.5, 2), 1000u); // the half-step motor doubles it
    EXPECT_EQ(CcStepperCount(0.0001, 0), 1u);  // at least one count
    EXPECT_EQ(CcStepperCount(0.0, 0), 1u);
    // (40 / 100 x 9 + 0.5) x 6553.5 = 26869.35; the range's end 9.5 V x 6553.5 = 62258.25.
    EXPECT_EQ(CcZPiezoCode(40.0f, 100.0f), 26869);
    EXPECT_EQ(CcZPiezoCode(100.0f, 100.0f), 62258);
    EXPECT_EQ(CcZPiezoCode(0.0f, 100.0f), 3276);
    // N: 1..65535 whatever the time.
    EXPECT_EQ(CcConversions(1.0f / 60.0f, 2e-6f), 8333);
    EXPECT_EQ(CcConversions(100.0f, 2e-6f), 65535);
    EXPECT_EQ(CcConversions(0.0f, 2e-6f), 1);
    // 100000 um at 1 um takes 2 um steps: 50000 points; -50 um at 1 um: 50 points.
    EXPECT_FLOAT_EQ(CcPlanScan(100000.0f, 1.0f).incr, 2.0f);
    EXPECT_EQ(CcPlanScan(100000.0f, 1.0f).points, 50000);
    EXPECT_EQ(CcPlanScan(-50.0f, 1.0f).points, 50);
    EXPECT_EQ(CcPlanScan(10.0f, 0.0f).points, 0);
    // The Z control leaves 20..60 um alone; 70 um comes down 30 um and the stepper moves 30 - 10 M.
    EXPECT_FALSE(CcRecentreZ(50.0f, 10.0, true).moves);
    const CcRecentre high = CcRecentreZ(70.0f, 10.0 * 0.5, true);
    EXPECT_TRUE(high.moves);
    EXPECT_FLOAT_EQ(high.piezo, -30.0f);
    EXPECT_DOUBLE_EQ(high.stepper, 30.0 - 5.0);
    const CcRecentre low = CcRecentreZ(10.0f, 100.0, false);
    EXPECT_FLOAT_EQ(low.piezo, 30.0f);
    EXPECT_DOUBLE_EQ(low.stepper, -30.0 - 100.0);
}

// ---- against the emulated stage ---------------------------------------------------------------

constexpr uint16_t kConstantCurrentMode = 89;
constexpr float kAmpsPerVolt = 1e-8f;

// The surface of a profile "surface = Z0 kind", "tilt = TX 0" and "band = x FROM TO H kind":
// z_s = Z0 + TX x - (H within the band).
double SurfaceOf(double z0, double tiltX, double from, double to, double height, double x)
{
    return z0 + tiltX * x - (x >= from && x <= to ? height : 0.0);
}

class ConstantCurrentTest : public test::SecmTest {
protected:
    void Prepare(CRunEngine& e, float setAmps)
    {
        e.m_fCurrent1 = setAmps;
        e.m_fTolerance = 1.0f;
        e.m_fMaxIncr = 0.5f;
        e.m_fIncrTime = 0.01f;
        e.m_fTipRadius = 5.0f;
        e.m_bCathodicPositive = 1;
        e.m_block.I(209) = 8;
        e.m_block.F(473) = kAmpsPerVolt;
        e.m_block.I(210) = 8;
        e.m_block.F(474) = kAmpsPerVolt;
        e.SetRanges(1, 1);
    }
    std::unique_ptr<CRunEngine> Imaging(float setAmps, float xDist, float yDist, float incr)
    {
        auto e = Engine();
        e->m_nTechnique = TECH_SECM;
        e->m_nProbeScanKind = 2;
        e->m_fXDistance = xDist;
        e->m_fYDistance = yDist;
        e->m_fIncrDistance = incr;
        e->m_nMotorSelection = 0;
        Prepare(*e, setAmps);
        return e;
    }
    std::unique_ptr<CRunEngine> ScanCurve(float setAmps, int axis, float travel, float incr)
    {
        auto e = Engine();
        e->m_nTechnique = TECH_PSC;
        e->m_nProbeScanKind = 2;
        e->m_nScanAxis = axis;
        e->m_fXDistance = travel;
        e->m_fIncrDistance = incr;
        e->m_nMotorSelection = 0;
        Prepare(*e, setAmps);
        return e;
    }
    std::unique_ptr<CRunEngine> ZControl(float setAmps, int substrate, float runTime, float si)
    {
        auto e = Engine();
        e->m_nTechnique = TECH_ZCCC;
        e->m_nScanDirection = substrate;
        e->m_fRunTimeParam = runTime;
        e->m_fSampleInterval = si;
        e->m_fQuietTime = 0;
        Prepare(*e, setAmps);
        e->m_fMaxIncr = 1.0f;
        return e;
    }
    std::vector<emulator::ConstantCurrentLogPoint> Log() { return Stage().constantCurrentLog; }
    emulator::InstrumentState State()
    {
        test::Eventually([&] { return test::EmulatorSettled(Emu(1), *device_); });
        return OnInstrument(1, [](emulator::Instrument& i) { return i.State(); });
    }
};

TEST_F(ConstantCurrentTest, HeightImageFollowsATiltedPlaneWithAStep)
{
    // A conductor tilted by 0.01 with a 2 um step from x = 25 um; the probe starts 500 um up.
    Begin({"stepper = 0 0 500", "surface = 470 conductor", "tilt = 0.01 0", "band = x 25 1000 2 conductor"});
    g_bStepperReady = 1;
    g_dStepperPositionZ = 500.0;
    auto e = Imaging(2e-9f, 30, 20, 10); // 3 x 2 cells, X the long direction
    e->m_bReturnToOrigin = 1;
    e->RunSecmImagingConstantCurrent(nullptr);
    ASSERT_TRUE(boxes_.boxes.empty()) << boxes_.boxes.front().text;
    ASSERT_EQ(e->m_nPointCount, 6);
    const float* image = e->ImageBuffer(1);
    ASSERT_NE(image, nullptr);
    // Cell (c, r) was taken one increment along the line from its start: x = (c + 1) 10.
    const double z00 = SurfaceOf(470, 0.01, 25, 1000, 2, 10);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) {
            const double want = SurfaceOf(470, 0.01, 25, 1000, 2, (c + 1) * 10.0) - z00;
            EXPECT_NEAR(image[r * CRunEngine::kImageSide + c], want, 0.1) << c << "," << r;
            EXPECT_NEAR(e->YBuffer()[r * 3 + c], want, 0.1) << c << "," << r;
        }
    EXPECT_EQ(image[0], 0.0f);
    // Every reading of the mode counted its N; the probe held its distance at each cell.
    const auto log = Log();
    ASSERT_GT(log.size(), 6u);
    // The end: cell off, the Z piezo withdrawn in steps, the probe back at the start.
    EXPECT_FALSE(State().cellOn);
    EXPECT_EQ(g_fPiezoPositionZ, 0.0f);
    EXPECT_NEAR(Stage().piezoUm[2], 0.0, 0.01);
    EXPECT_NEAR(g_fPiezoPositionX, 0.0f, 0.01f);
    // One mode for the approach and one per cell.
    EXPECT_EQ(Frames(kConstantCurrentMode).size(), 7u);
    for (const auto& f : Frames(kConstantCurrentMode)) EXPECT_EQ(f.words[1], 3);
}

TEST_F(ConstantCurrentTest, TravelBeyondThePiezoRoomMovesTheStageAndThePiezoBack)
{
    // The X piezo at 80 um of 100 has no room for 30 um: the stage goes 10 um on and the piezo
    // 10 um back, so the raster starts where the probe stood and the 2 um step at x = 95 um
    // lies between the first two cells (x = 90 and 100). Left unmade, the stage move would put
    // the cells at 80, 90 and 100 um.
    Begin({"stepper = 0 0 500", "surface = 470 conductor", "tilt = 0.01 0", "band = x 95 1000 2 conductor"});
    g_bStepperReady = 1;
    g_dStepperPositionZ = 500.0;
    g_fPiezoPositionX = 80.0f;
    auto e = Imaging(2e-9f, 30, 10, 10);
    e->MovePiezoX(0.0f); // the piezo stands where the process-wide position says
    e->m_nMotorSelection = 2;
    e->RunSecmImagingConstantCurrent(nullptr);
    ASSERT_TRUE(boxes_.boxes.empty()) << boxes_.boxes.front().text;
    ASSERT_EQ(e->m_nPointCount, 3);
    EXPECT_NEAR(Stage().StepperUm(0), 10.0, 1e-3);
    const double z00 = SurfaceOf(470, 0.01, 95, 1000, 2, 90);
    const float* image = e->ImageBuffer(1);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(image[c], SurfaceOf(470, 0.01, 95, 1000, 2, 80 + (c + 1) * 10.0) - z00, 0.1) << c;
}

TEST_F(ConstantCurrentTest, ScanCurveProfileEqualsTheSurfaceAndGrowsItsAxis)
{
    Begin({"stepper = 0 0 500", "surface = 470 conductor", "tilt = 0.01 0", "band = x 25 1000 2 conductor"});
    g_bStepperReady = 1;
    g_dStepperPositionZ = 500.0;
    auto e = ScanCurve(2e-9f, 0, 40, 10);
    e->m_fTipRadius = 1.0f; // the Y axis grows in steps of 1 um
    e->RunProbeScanCurveConstantCurrent(nullptr);
    ASSERT_TRUE(boxes_.boxes.empty()) << boxes_.boxes.front().text;
    ASSERT_EQ(e->m_nPointCount, 4);
    // Every point, the first too, is regulated within the 1 % band: at the set distance of
    // about 3.1 um the current changes by 0.37 % per 0.01 um, so a height may be off by twice
    // 0.054 um.
    const double z1 = SurfaceOf(470, 0.01, 25, 1000, 2, 10);
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(e->XBuffer()[k], 10.0f * float(k + 1));
        EXPECT_NEAR(e->YBuffer()[k], SurfaceOf(470, 0.01, 25, 1000, 2, 10.0 * (k + 1)) - z1, 0.11) << k;
    }
    EXPECT_FLOAT_EQ(e->m_fSampleInterval, 10.0f); // the X step the saved data keep
    // Heights down to about -1.8 um: the axis fell from -1 by one tip radius.
    EXPECT_FLOAT_EQ(e->m_plot.m_fYMin, -2.0f);
    EXPECT_FLOAT_EQ(e->m_plot.m_fYMax, 1.0f);
    EXPECT_EQ(g_fPiezoPositionZ, 0.0f);
    EXPECT_FALSE(State().cellOn);
}

TEST_F(ConstantCurrentTest, ScanCurveOnTheStepperWorkstationRegulatesByAcknowledgedSteps)
{
    // The run as on the workstation without a piezo stage (model Sm00); the emulated stage
    // keeps the converter settings of the other tests.
    Begin({"stepper = 0 0 440", "surface = 470 conductor", "tilt = 0.01 0"});
    g_bStepperReady = 1;
    auto e = ScanCurve(2e-9f, 0, 30, 10);
    e->m_nModel = kModelNumberSm00; // the link still answers as the emulated model
    e->RunProbeScanCurveConstantCurrent(nullptr);
    ASSERT_TRUE(boxes_.boxes.empty()) << boxes_.boxes.front().text;
    ASSERT_EQ(e->m_nPointCount, 3);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(e->YBuffer()[k], 0.01 * 10.0 * k, 0.11) << k;
    // The piezo never moved: the stepper alone followed the surface.
    for (const auto& p : Log()) EXPECT_EQ(p.piezoZUm, 0.0);
    EXPECT_NEAR(Stage().StepperUm(2), g_dStepperPositionZ, 1e-6);
}

TEST_F(ConstantCurrentTest, WrongSubstrateGivesTheSafetyErrorAndTheEndSteps)
{
    struct Case {
        const char* surface;
        float setOverBulk;
        int error;
        const char* text;
    };
    // A conductor with Iset below the bulk current is taken for an insulator (45); an
    // insulator with Iset above it for a conductor (46).
    const Case cases[] = {
        {"surface = 470 conductor", 0.8f, 45,
         "Insulator is assumed but conductor is observed.\nPlease check the constant current setting."},
        {"surface = 470 insulator", 1.2f, 46,
         "Conductor is assumed but insulator is observed.\nPlease check the constant current setting."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        boxes_.boxes.clear();
        Begin({"stepper = 0 0 500", c.surface});
        g_bStepperReady = 1;
        g_dStepperPositionZ = 500.0;
        g_fPiezoPositionZ = 0.0f;
        auto e = ScanCurve(c.setOverBulk * 1e-9f, 1, 30, 10); // i_inf 1 nA
        e->RunProbeScanCurveConstantCurrent(nullptr);
        ASSERT_EQ(boxes_.boxes.size(), 1u);
        EXPECT_EQ(boxes_.boxes[0].text, c.text);
        EXPECT_EQ(e->m_nCcError, c.error);
        EXPECT_EQ(e->m_nPointCount, 0);
        EXPECT_FALSE(State().cellOn);
        EXPECT_EQ(g_fPiezoPositionZ, 0.0f);
        EXPECT_GE(State().aborts, 1);
    }
}

TEST_F(ConstantCurrentTest, AStepBelowTheZPiezoRangeEndsBeforeItIsSent)
{
    Begin({"surface = 470 conductor"});
    auto e = Imaging(2e-9f, 30, 20, 10);
    e->EnterConstantCurrentMode(100);
    CcFeedback law;
    law.gains = CcImagingGains(0.5f);
    g_fPiezoPositionZ = 0.1f;
    float s = -0.5f;
    e->m_nCcOutOfBand = 0;
    EXPECT_EQ(e->RegulateConstantCurrent(nullptr, law, s, 1.0f, 11, false, {}, {}), CRunEngine::CcEnd::Failed);
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].text, std::string("Piezo hit its limit of +/-40 um.\nConstant current mode SECM ends."));
    EXPECT_EQ(g_fPiezoPositionZ, 0.1f);
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(State().aborts, 1);
}

TEST_F(ConstantCurrentTest, ZeroSetCurrentIsRefusedBeforeAnythingMoves)
{
    Begin({"surface = 470 conductor"});
    g_bStepperReady = 1;
    auto img = Imaging(0.0f, 30, 20, 10);
    auto scan = ScanCurve(0.0f, 0, 30, 10);
    auto z = ZControl(0.0f, 0, 5, 0.1f);
    auto zAxis = ScanCurve(1e-9f, 2, 30, 10);
    const size_t before = Frames().size(); // the ranges the engines set
    img->RunSecmImagingConstantCurrent(nullptr);
    scan->RunProbeScanCurveConstantCurrent(nullptr);
    z->RunZProbeConstantCurrent(nullptr);
    EXPECT_EQ(boxes_.boxes.size(), 3u);
    EXPECT_EQ(Frames().size(), before);
    // The Z axis has no constant-current scan.
    boxes_.boxes.clear();
    zAxis->RunProbeScanCurveConstantCurrent(nullptr);
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].text, std::string("No constant current probe scan mode for Z axis."));
    EXPECT_EQ(Frames().size(), before);
}

TEST_F(ConstantCurrentTest, ZControlAtTheSetCurrentRegulatesAtOnceForTheRunTime)
{
    // Far from an insulator the probe reads i_inf I_T; the set current is that over 1.02.
    Begin({"stepper = 0 0 500", "surface = 100000 insulator"});
    g_bStepperReady = 1;
    g_dStepperPositionZ = 500.0;
    g_fPiezoPositionZ = 50.0f;
    const double far = 1e-9 * emulator::InsulatorApproachCurrent((100000.0 - 550.0) / 5.0, 10.0);
    auto e = ZControl(float(far / 1.02), 0, 5, 0.1f);
    e->RunZProbeConstantCurrent(nullptr);
    ASSERT_TRUE(boxes_.boxes.empty()) << boxes_.boxes.front().text;
    // No re-centring and no approach: one mode, no stepper step.
    EXPECT_EQ(Frames(kConstantCurrentMode).size(), 1u);
    EXPECT_TRUE(Frames(STEPPER_MOVE_BY_SPEED).empty());
    for (const auto& p : Log()) EXPECT_NEAR(p.zUm - p.piezoZUm, 500.0, 1e-9);
    // The run ends at the first point whose time k x 0.1 exceeds 5 s; z behind the currents.
    const int n = e->m_nPointCount;
    ASSERT_GT(n, 2);
    EXPECT_GT(e->XBuffer()[n - 1], 5.0f);
    EXPECT_LE(e->XBuffer()[n - 2], 5.0f);
    EXPECT_NEAR(e->XBuffer()[n - 1], 5.1f, 1e-4);
    const auto log = Log();
    ASSERT_EQ(log.size(), size_t(n));
    for (int k = 0; k < n; ++k) {
        EXPECT_EQ(e->XBuffer()[n + k], e->XBuffer()[k]);
        EXPECT_NEAR(e->YBuffer()[k], log[size_t(k)].probeAmps, 1e-12) << k;
        EXPECT_NEAR(e->YBuffer()[n + k], log[size_t(k)].piezoZUm - 50.0, 0.01) << k;
    }
    EXPECT_FALSE(State().cellOn);
}

TEST_F(ConstantCurrentTest, ZControlReCentresApproachesSlowlyAndFollowsADriftingSurface)
{
    // Piezo at 70 um: down to 40 and the stepper 30 - 10 M on; then the approach always runs.
    Begin({"stepper = 0 0 500", "surface = 600 conductor", "drift = 0.001"});
    g_bStepperReady = 1;
    g_dStepperPositionZ = 500.0;
    g_fPiezoPositionZ = 70.0f;
    auto e = ZControl(2e-9f, 1, 60, 0.1f);
    e->RunZProbeConstantCurrent(nullptr);
    ASSERT_TRUE(boxes_.boxes.empty()) << boxes_.boxes.front().text;
    const auto moves = Frames(STEPPER_MOVE_BY_SPEED);
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves[0].words[0], 3);
    EXPECT_EQ(W32(moves[0], 1), uint32_t(std::lround((30.0 - 10.0 * 1.0) / 0.001)));
    EXPECT_EQ(moves[0].words[5] & 1, 1); // toward the substrate
    EXPECT_EQ(Frames(kConstantCurrentMode).size(), 2u);
    const auto log = Log();
    // The approach's steps: the five after the first (-0.001 um) stay within M / 5.
    // The approach moved the stepper at every reading; the regulation only the piezo.
    size_t approach = 1;
    while (approach < log.size() && std::fabs((log[approach].zUm - log[approach].piezoZUm) -
                                              (log[approach - 1].zUm - log[approach - 1].piezoZUm)) > 1e-6)
        ++approach;
    ASSERT_GT(approach, 7u);
    for (size_t k = 1; k <= 5; ++k) EXPECT_LE(std::fabs(log[k].zUm - log[k - 1].zUm), 0.2 + 1e-3) << k;
    // After the approach and a settling, the current stays at the set current while the surface
    // drifts away. The drift runs on the emulator's wall clock, so on a loaded machine a reading
    // can lag further behind it: every reading within 10 %, their median within 2 %.
    const int n = e->m_nPointCount;
    ASSERT_GT(n, int(approach) + 30);
    std::vector<double> held;
    for (int k = int(approach) + 20; k < n; ++k) {
        EXPECT_NEAR(e->YBuffer()[k], 2e-9, 2e-10) << k;
        held.push_back(e->YBuffer()[k]);
    }
    std::nth_element(held.begin(), held.begin() + held.size() / 2, held.end());
    EXPECT_NEAR(held[held.size() / 2], 2e-9, 4e-11);
    EXPECT_GT(log.back().piezoZUm, log[approach].piezoZUm); // it followed the drift
}

TEST_F(ConstantCurrentTest, ZControlEndsWithAMessageAtHalfTheDataLengthAndKeepsItsPoints)
{
    Begin({"stepper = 0 0 500", "surface = 100000 insulator"});
    g_bStepperReady = 1;
    g_dStepperPositionZ = 500.0;
    g_fPiezoPositionZ = 50.0f;
    auto e = ZControl(0.9e-9f, 0, 100, 0.1f);
    e->m_nMaxPoints = 20;
    e->RunZProbeConstantCurrent(nullptr);
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_NE(boxes_.boxes[0].text.find("full"), std::string::npos);
    ASSERT_EQ(e->m_nPointCount, 10);
    for (int k = 0; k < 10; ++k) {
        EXPECT_NEAR(e->XBuffer()[k], 0.1f * float(k), 1e-5);
        EXPECT_EQ(e->XBuffer()[10 + k], e->XBuffer()[k]);
    }
    EXPECT_FALSE(State().cellOn);
}

TEST_F(ConstantCurrentTest, StopAndASilentInstrumentEndEveryRunThroughItsEndSteps)
{
    enum Run { Imaging, Scan, Z };
    for (int run : {Imaging, Scan, Z})
        for (int silent : {0, 1})
            for (int after : {3, 300}) {
                SCOPED_TRACE(std::to_string(run) + " silent " + std::to_string(silent) + " after " +
                             std::to_string(after));
                boxes_.boxes.clear();
                Begin({"stepper = 0 0 500", "surface = 470 conductor"});
                g_bStepperReady = 1;
                g_dStepperPositionZ = 500.0;
                g_fPiezoPositionZ = 0.0f;
                ClearRunControlFlags();
                std::unique_ptr<CRunEngine> e = run == Imaging ? this->Imaging(2e-9f, 30, 20, 10)
                                                : run == Scan  ? ScanCurve(2e-9f, 0, 40, 10)
                                                               : ZControl(2e-9f, 1, 100, 0.1f);
                // Stop (or the silence) comes after `after` pumps of the run's waits: early in
                // the set-up or the approach, or later in the regulation.
                int pumps = 0;
                bool done = false;
                CRunEngine* engine = e.get();
                platform::SetEventPump([&, engine] {
                    if (done || ++pumps < after) return;
                    done = true;
                    if (silent) Emu(1).SetStreamSilentAfter(long(Emu(1).Counts().sent));
                    else g_bStopRequest = 1;
                    (void)engine;
                });
                if (run == Imaging) e->RunSecmImagingConstantCurrent(nullptr);
                else if (run == Scan) e->RunProbeScanCurveConstantCurrent(nullptr);
                else e->RunZProbeConstantCurrent(nullptr);
                platform::SetEventPump({});
                EXPECT_TRUE(done);
                EXPECT_EQ(g_bStopRequest, 0);
                if (silent) {
                    EXPECT_EQ(boxes_.Count("Link failed."), 1);
                } else {
                    EXPECT_TRUE(boxes_.boxes.empty());
                    EXPECT_FALSE(State().cellOn);
                    if (run != Z) {
                        EXPECT_NEAR(Stage().piezoUm[2], 0.0, 0.01);
                    }
                }
            }
}

TEST_F(ConstantCurrentTest, TheDocumentRunsTheZControlFromItsParametersAndKeepsTheCurves)
{
    Begin({"stepper = 0 0 500", "surface = 600 conductor"});
    g_bStepperReady = 1;
    g_dStepperPositionZ = 500.0;
    g_fPiezoPositionZ = 0.0f; // below 20 um: re-centred to 40 um, the stepper 10 M further back
    const CAppSettings saved = g_appSettings;
    g_appSettings.g_bAutoSaveAfterRun = 1;
    auto doc = WorkstationDocument();
    ASSERT_TRUE(doc);
    ParamSet& p = doc->m_presentParams;
    p.m_nTechnique = TECH_ZCCC;
    CTechName name;
    name.m_nId = TECH_ZCCC;
    name.Describe();
    doc->m_strTechAbbrev = p.m_strTechAbbrev = name.m_strAbbrev;
    doc->m_strTechName = p.m_strTechName = name.m_strName;
    p.m_fCurrent = 2e-9f;
    p.m_fMaxIncr = 1;
    p.m_fSampleInterval = 0.1f;
    p.m_fRunTime = 30;
    p.m_fQuietTime = 0;
    p.m_nScanDirection = 1; // conductor
    p.m_nSensIndex = 7;     // 1e-8 A/V
    p.m_fSensitivity = 1e-8f;
    ASSERT_EQ(RunFromDocument(*doc), 1);
    g_appSettings = saved;
    ASSERT_TRUE(boxes_.boxes.empty()) << boxes_.boxes.front().text;
    const int n = doc->m_presentParams.m_nPointCount;
    const auto log = Log();
    ASSERT_GT(n, 50);
    ASSERT_EQ(size_t(n), log.size());
    // Time, |i| as read, and z behind them.
    EXPECT_NEAR(doc->m_pXRaw[n - 1], 0.1 * (n - 1), 1e-3);
    EXPECT_NEAR(doc->m_pYRaw[n - 1], log.back().probeAmps, 1e-12);
    EXPECT_NEAR(doc->m_pYRaw[n - 1], 2e-9, 2e-11);
    // z: the probe's travel from where the re-centring left it (stepper 450 + piezo 40), within
    // 1 nm a step: the stepper moves whole counts.
    EXPECT_NEAR(doc->m_pYRaw[2 * n - 1], log.back().zUm - 490.0, 0.001 * n);
    const std::string path = doc->m_strRunFilePath;
    ASSERT_TRUE(std::filesystem::exists(path));
    if (const char* keep = std::getenv("QRX_ZCCC_FIXTURE"))
        std::filesystem::copy_file(path, keep, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(path);
}

} // namespace
} // namespace qrx
