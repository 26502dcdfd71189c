// The impedance-mode probe scan curve against the emulated probe stage, whose cell impedance
// follows the probe: the points and axes of a scan, the doubled increment, the stepper's
// speed, the positioner choice and its warning, the status line, a Z scan toward an insulator
// against the approach curve, Stop during a record, a silent instrument and the refusals.
#include "secm_fixture.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

#include "document/app_settings.h"
#include "link/instr_command_code.h"
#include "run/run_executor.h"
#include "run/run_messages.h"
#include "run/secm/secm_impedance.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

using test::InsulatorIt;
constexpr double kRInf = test::kProbeRInf;

class ScanCurveImpedanceTest : public test::SecmTest {
protected:
    std::unique_ptr<CRunEngine> Scan(float travel, float incr, int axis)
    {
        auto e = Engine();
        e->m_nTechnique = TECH_PSC;
        e->m_nProbeScanKind = 3;
        e->m_nImpMode = 1;
        e->m_nScanDirection = axis;
        e->m_fXDistance = travel;
        e->m_fIncrDistance = incr;
        e->m_fProbeE = 0.0f;
        e->m_bAutoSens = 1;
        e->m_nMotorSelection = 0;
        MeasureImpedance(*e);
        return e;
    }
    std::vector<float> Xs(const CRunEngine& e) const
    {
        return std::vector<float>(e.XBuffer(), e.XBuffer() + e.m_nPointCount);
    }
};

TEST_F(ScanCurveImpedanceTest, TenMicronsByThreeGivesThreePointsWithZBehindInTheBuffers)
{
    BeginProbeCell({"stepper = 1000 1000 0", "surface = 2000 insulator"});
    auto e = Scan(10.0f, 3.0f, 0);
    e->RunProbeScanCurveImpedance(nullptr);
    ASSERT_TRUE(boxes_.boxes.empty()) << boxes_.boxes.front().text;
    ASSERT_EQ(e->m_nPointCount, 3);
    EXPECT_EQ(Xs(*e), (std::vector<float>{3.0f, 6.0f, 9.0f}));
    // Far from the substrate: R_inf, phase 0; Z'' laid out behind Z'.
    for (int j = 0; j < 3; ++j) {
        EXPECT_NEAR(e->YBuffer()[j], kRInf, 0.01 * kRInf);
        EXPECT_EQ(e->XBuffer()[3 + j], e->XBuffer()[j]);
        EXPECT_NEAR(e->YBuffer()[3 + j], 0.0, 0.02 * kRInf);
    }
    EXPECT_EQ(e->m_block.I(300), 1); // on the piezo
    EXPECT_FLOAT_EQ(e->m_fFrequency, 0.9999f * 20000.0f);
    // The teardown: the generator at rest (command 98), the cell off, one beep.
    const auto rest = Frames(CMD_SET_SINE_WAVE);
    ASSERT_FALSE(rest.empty());
    EXPECT_EQ(rest.back().words, (std::vector<uint16_t>{0, 0, 1, 5368, 0, 0, 0}));
    EXPECT_FALSE(OnInstrument(1, [](emulator::Instrument& i) { return i.State().cellOn; }));
    EXPECT_EQ(boxes_.beeps, 1);
}

TEST_F(ScanCurveImpedanceTest, NegativeTravelOnTheStepperRunsTheAxisFromTravelToZero)
{
    BeginProbeCell({"stepper = 1000 1000 0", "surface = 2000 insulator"});
    auto e = Scan(-100.0f, 1.0f, 1);
    e->m_nMotorSelection = 1; // Stepper
    e->RunProbeScanCurveImpedance(nullptr);
    ASSERT_TRUE(boxes_.boxes.empty()) << boxes_.boxes.front().text;
    ASSERT_EQ(e->m_nPointCount, 100);
    for (int j = 0; j < 100; ++j) EXPECT_FLOAT_EQ(e->XBuffer()[j], -static_cast<float>(j + 1));
    EXPECT_FLOAT_EQ(e->m_block.F(86), -100.0f);
    EXPECT_FLOAT_EQ(e->m_block.F(87), 0.0f);
    EXPECT_EQ(e->m_block.I(300), 0);
    EXPECT_NEAR(Stage().StepperUm(1), 900.0, 1e-6);
}

TEST_F(ScanCurveImpedanceTest, StepperStepsAtMostAtTheLargestSpeed)
{
    BeginProbeCell({"stepper = 1000 1000 0", "surface = 2000 insulator"});
    auto e = Scan(-320.0f, 80.0f, 0);
    e->RunProbeScanCurveImpedance(nullptr);
    ASSERT_EQ(e->m_nPointCount, 4);
    EXPECT_EQ(Xs(*e), (std::vector<float>{-80.0f, -160.0f, -240.0f, -320.0f}));
    EXPECT_FLOAT_EQ(e->m_fStepperSpeed, 3000.0f); // 50 x 80 = 4000 is above the 3000 um/s limit
    EXPECT_EQ(e->m_block.I(300), 0);              // 320 um exceeds the 100 um piezo
    EXPECT_NEAR(Stage().StepperUm(0), 680.0, 1e-6);
}

TEST_F(ScanCurveImpedanceTest, PositionerChoiceAndItsWarning)
{
    const char* warning = "Scan distance exceeds piezo range.\nStepper motor will be used for scanning.";
    {
        BeginProbeCell({"stepper = 1000 1000 0", "surface = 2000 insulator"});
        auto e = Scan(200.0f, 100.0f, 0);
        e->m_nMotorSelection = 2; // Piezo, beyond its range
        e->RunProbeScanCurveImpedance(nullptr);
        EXPECT_EQ(boxes_.Count(warning), 1);
        EXPECT_EQ(e->m_block.I(300), 0);
        EXPECT_EQ(e->m_nPointCount, 2);
        Emu(1).Stop();
    }
    boxes_.boxes.clear();
    {
        // Sm00 always scans with the stepper, and says nothing about it.
        BeginProbeCell({"stepper = 1000 1000 0", "surface = 2000 insulator"}, "Sm00");
        auto e = Scan(200.0f, 100.0f, 0);
        e->m_nModel = kModelNumberSm00;
        e->m_link.m_nModel = kModelNumberSm00;
        e->m_nMotorSelection = 2;
        e->RunProbeScanCurveImpedance(nullptr);
        EXPECT_TRUE(boxes_.boxes.empty());
        EXPECT_EQ(e->m_block.I(300), 0);
        EXPECT_EQ(e->m_nPointCount, 2);
    }
}

TEST_F(ScanCurveImpedanceTest, StatusLineByAxisAndSensitivity)
{
    BeginProbeCell({"stepper = 1000 1000 0", "surface = 2000 insulator"});
    auto e = Scan(20.0f, 10.0f, 1);
    e->m_bAutoSens = 0;
    e->m_nSensIndex = 4; // code 5, 1e-5 A/V
    e->RunProbeScanCurveImpedance(nullptr);
    ASSERT_EQ(e->m_nPointCount, 2);
    EXPECT_EQ(e->m_szStatus.rfind("Y=20.000um  Z=", 0), 0u) << e->m_szStatus;
    EXPECT_NE(e->m_szStatus.find("ManuSens=1e-005"), std::string::npos) << e->m_szStatus;
    auto z = Scan(20.0f, 10.0f, 2);
    z->RunProbeScanCurveImpedance(nullptr);
    EXPECT_EQ(z->m_szStatus.rfind("Z=20.000um  Z=", 0), 0u) << z->m_szStatus;
    EXPECT_NE(z->m_szStatus.find("AutoSens="), std::string::npos);
}

TEST_F(ScanCurveImpedanceTest, ZScanTowardAnInsulatorFollowsTheApproachCurve)
{
    // The probe 100 um above the insulating plane (L = 20), down 90 um by 10 um to L = 2. The
    // impedance technique's mode word (0, its multi-frequency mode, is a new document's
    // default) changes nothing and is left as it was.
    for (int mode : {1, 0}) {
        SCOPED_TRACE(mode);
        ResetProbeState();
        BeginProbeCell({"stepper = 0 0 900", "surface = 1000 insulator"});
        auto e = Scan(90.0f, 10.0f, 2);
        e->m_nImpMode = mode;
        e->RunProbeScanCurveImpedance(nullptr);
        ASSERT_TRUE(boxes_.boxes.empty()) << boxes_.boxes.front().text;
        ASSERT_EQ(e->m_nPointCount, 9);
        EXPECT_EQ(e->m_nImpMode, mode);
        float last = 0.0f;
        for (int j = 0; j < 9; ++j) {
            const double d = 100.0 - e->XBuffer()[j];
            const double want = kRInf / InsulatorIt(d / 5.0, 10.0);
            EXPECT_NEAR(e->YBuffer()[j], want, 0.02 * want) << "d = " << d;
            EXPECT_GT(e->YBuffer()[j], last); // rising over the insulator
            last = e->YBuffer()[j];
        }
        Emu(1).Stop();
    }
}

TEST_F(ScanCurveImpedanceTest, TravelBeyondThePiezoRoomMovesTheStageAndThePiezoBack)
{
    // The Z piezo at 80 um of 100 has no room for 50 um: the stage goes 30 um on and the piezo
    // 30 um back, so the probe stays 60 um above the insulator and the curve starts there.
    // A stage move left unmade would start it 30 um farther away.
    BeginProbeCell({"stepper = 0 0 900", "surface = 1040 insulator"});
    g_fPiezoPositionZ = 80.0f;
    auto e = Scan(50.0f, 10.0f, 2);
    e->MovePiezoZ(0.0f); // the piezo stands where the process-wide position says
    e->m_nMotorSelection = 2;
    e->RunProbeScanCurveImpedance(nullptr);
    ASSERT_TRUE(boxes_.boxes.empty()) << boxes_.boxes.front().text;
    ASSERT_EQ(e->m_nPointCount, 5);
    EXPECT_EQ(e->m_block.I(300), 1);
    EXPECT_NEAR(Stage().StepperUm(2), 930.0, 1e-3);
    for (int j = 0; j < 5; ++j) {
        const double d = 60.0 - e->XBuffer()[j];
        const double want = kRInf / InsulatorIt(d / 5.0, 10.0);
        EXPECT_NEAR(e->YBuffer()[j], want, 0.02 * want) << "d = " << d;
    }
}

TEST_F(ScanCurveImpedanceTest, AConductorLowersTheImpedanceAndTheCapacitanceTurnsThePhase)
{
    BeginProbeCell({"stepper = 0 0 980", "surface = 1000 conductor", "impedance = 10000 1e-9"});
    auto e = Scan(10.0f, 5.0f, 2);
    e->RunProbeScanCurveImpedance(nullptr);
    ASSERT_EQ(e->m_nPointCount, 2);
    const float zre1 = e->YBuffer()[0], zre2 = e->YBuffer()[1];
    EXPECT_LT(zre2, zre1);
    EXPECT_LT(zre1, kRInf);
    // Z'' of the series capacitance: -1 / (2 pi f C) at the run's frequency.
    const double f = 0.9999 * 20000.0;
    const double zc = -1.0 / (2.0 * 3.14159265358979323846 * f * 1e-9);
    EXPECT_NEAR(e->YBuffer()[2], zc, 0.02 * std::fabs(zc));
}

TEST_F(ScanCurveImpedanceTest, StopDuringARecordEndsWithinOneSampleThroughTheTeardown)
{
    BeginProbeCell({"stepper = 1000 1000 0", "surface = 2000 insulator"});
    auto e = Scan(50.0f, 10.0f, 0);
    // Stop is pressed while the second point's record comes in: once the instrument has sent
    // 2,000 bytes after the first point was stored (a point's record is several thousand).
    CRunEngine* engine = e.get();
    std::optional<uint64_t> firstAt;
    bool pressed = false;
    platform::SetEventPump([this, engine, &firstAt, &pressed] {
        if (engine->m_nPointCount < 1 || pressed) return;
        const uint64_t sent = Emu(1).Counts().sent;
        if (!firstAt) firstAt = sent;
        if (sent - *firstAt >= 2000) pressed = (g_bStopRequest = 1) != 0;
    });
    e->RunProbeScanCurveImpedance(nullptr);
    platform::SetEventPump({});
    EXPECT_TRUE(pressed);
    EXPECT_EQ(e->m_nPointCount, 1);
    EXPECT_EQ(g_bStopRequest, 0);
    EXPECT_EQ(e->m_block.I(172), 0);
    // No wait ran into a deadline: the stop was served at the next sample.
    EXPECT_EQ(e->m_bLinkLost, 0);
    EXPECT_TRUE(boxes_.boxes.empty());
    ASSERT_FALSE(Frames(CMD_SET_SINE_WAVE).empty());
    EXPECT_EQ(Frames(CMD_SET_SINE_WAVE).back().words, (std::vector<uint16_t>{0, 0, 1, 5368, 0, 0, 0}));
    EXPECT_FALSE(OnInstrument(1, [](emulator::Instrument& i) { return i.State().cellOn; }));
}

// Silent from the start the link check fails ("Link failed."); silent in the middle of a
// record the reader gives up at its deadline ("stopped sending data"). Either way one box, and
// the run ends through its teardown within the deadlines.
TEST_F(ScanCurveImpedanceTest, SilentInstrumentEndsTheRunWithOneMessage)
{
    const struct {
        long silentAfter;
        const char* text;
    } cases[] = {{0, "Link failed."}, {400, "The instrument stopped sending data."}};
    for (const auto& c : cases) {
        BeginProbeCell({"stepper = 1000 1000 0", "surface = 2000 insulator"}, "Sm20", c.silentAfter);
        boxes_.boxes.clear();
        auto e = Scan(50.0f, 10.0f, 0);
        const uint32_t t0 = clock_.Now();
        e->RunProbeScanCurveImpedance(nullptr);
        EXPECT_LT(clock_.Now() - t0, 120000u);
        EXPECT_LT(e->m_nPointCount, 5);
        EXPECT_EQ(e->m_bLinkLost, 1);
        ASSERT_EQ(boxes_.boxes.size(), 1u);
        EXPECT_EQ(boxes_.boxes[0].text.rfind(c.text, 0), 0u) << boxes_.boxes[0].text;
        Emu(1).Stop();
    }
}

TEST_F(ScanCurveImpedanceTest, RefusalsBeforeAnyMove)
{
    BeginProbeCell({"stepper = 1000 1000 0", "surface = 2000 insulator"});
    const struct {
        float hz, travel, incr;
    } cases[] = {
        {999.0f, 10.0f, 1.0f}, // 998.9 Hz after the factor: no band measures it
        {1.0f, 10.0f, 1.0f},
        {20000.0f, 0.5f, 1.0f}, // no point
        {20000.0f, 10.0f, 0.0f},
    };
    for (const auto& c : cases) {
        boxes_.boxes.clear();
        auto e = Scan(c.travel, c.incr, 0);
        e->m_fFrequency = c.hz;
        e->RunProbeScanCurveImpedance(nullptr);
        ASSERT_EQ(boxes_.boxes.size(), 1u) << c.hz << " " << c.travel << ": " << boxes_.boxes.back().text;
        EXPECT_EQ(e->m_nPointCount, 0);
    }
    EXPECT_TRUE(Frames(99).empty());
    EXPECT_TRUE(Frames(131).empty());
    EXPECT_TRUE(Frames(133).empty());
}

} // namespace
} // namespace qrx

namespace qrx {
namespace {

// Run Experiment with technique 25 in impedance mode: the document gets Z' and Z'' behind it
// against the distance along the chosen axis. QRX_PSC_FIXTURE keeps the saved data file for a
// look with the program.
TEST_F(ScanCurveImpedanceTest, ThroughTheDocument)
{
    BeginProbeCell({"stepper = 0 0 900", "surface = 1000 insulator"});
    const CAppSettings saved = g_appSettings;
    g_appSettings.g_bAutoSaveAfterRun = 1;
    g_appSettings.g_bCheckConnection = 0;
    auto doc = WorkstationDocument();
    ASSERT_TRUE(doc);
    ParamSet& p = doc->m_presentParams;
    p.m_nTechnique = TECH_PSC;
    p.m_nSecmMode = 3;
    p.m_nImpedanceMode = 1;
    p.m_nScanDirection = 2;
    p.m_fXDistance = 80;
    p.m_fIncrDist = 10;
    p.m_fIncrTime = 0.1f;
    p.m_fQuietTime = 0;
    p.m_fFrequency = 20000;
    p.m_fAmplitude = 0.01f;
    p.m_bAutoSensitivity = 1;
    p.m_nPositioner = 0;
    ASSERT_EQ(RunFromDocument(*doc), 1);
    g_appSettings = saved;
    ASSERT_TRUE(boxes_.boxes.empty()) << boxes_.boxes.front().text;
    ASSERT_EQ(doc->m_presentParams.m_nPointCount, 8);
    for (int j = 0; j < 8; ++j) {
        EXPECT_FLOAT_EQ(doc->m_pXRaw[size_t(j)], 10.0f * static_cast<float>(j + 1));
        const double want = kRInf / InsulatorIt((100.0 - 10.0 * (j + 1)) / 5.0, 10.0);
        EXPECT_NEAR(doc->m_pYRaw[size_t(j)], want, 0.02 * want) << j;
    }
    const std::string path = doc->m_strRunFilePath;
    ASSERT_TRUE(std::filesystem::exists(path));
    // The scanning-probe workstation reads the curve back, though the chooser does not offer
    // the technique.
    auto opened = std::make_unique<CLbDoc>();
    ASSERT_TRUE(opened->AllocateDataArrays(size_t(g_nDataLength)));
    ASSERT_TRUE(opened->OnOpenDocument(path)) << (boxes_.boxes.empty() ? "" : boxes_.boxes.back().text);
    EXPECT_EQ(opened->m_presentParams.m_nTechnique, TECH_PSC);
    EXPECT_EQ(opened->m_presentParams.m_nSecmMode, 3);
    EXPECT_EQ(opened->m_presentParams.m_nPointCount, 8);
    for (int j = 0; j < 8; ++j) EXPECT_EQ(opened->m_pYRaw[size_t(j)], doc->m_pYRaw[size_t(j)]) << j;
    // The file keeps no distances: the reader rebuilds them from the stored X step, and they
    // must be those of the run, one increment apart from the start.
    for (int j = 0; j < 8; ++j) EXPECT_FLOAT_EQ(opened->m_pXRaw[size_t(j)], 10.0f * float(j + 1)) << j;
    if (const char* keep = std::getenv("QRX_PSC_FIXTURE"))
        std::filesystem::copy_file(path, keep, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(path);
}

} // namespace
} // namespace qrx
