// The probe approach curve against the emulated probe stage: the approach mode's frame, the
// stop over an insulator and over a conductor at the emulator's own currents, every stored
// point against where the probe was (with the halving of a full buffer), the withdraw, Stop,
// a silent controller and a bulk current of zero.
#include "secm_fixture.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "document/app_settings.h"
#include "link/instr_command_code.h"
#include "run/run_entry.h"
#include "run/run_executor.h"
#include "run/run_messages.h"
#include "techniques/technique_catalogue.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

constexpr uint16_t kProbeApproach = 75;
constexpr float kAmpsPerVolt = 1e-8f;
// One converter step of the sum of N readings at 1e-8 A/V on 10 V.
constexpr double kCurrentStep = 10.0 / 32768.0 * 1e-8;

class ApproachCurveTest : public test::SecmTest {
protected:
    std::unique_ptr<CRunEngine> Approach(float ratio, float withdraw = 10)
    {
        auto e = Engine();
        e->m_nTechnique = TECH_PAC;
        e->m_fMaxIncr = 1;
        e->m_fWithdrawDistance = withdraw;
        e->m_fIncrTime = 0.01f;
        e->m_fQuietTime = 0;
        e->m_nProbeStopMode = 0;
        e->m_fStopRatio = ratio;
        e->m_nApproachMotor = 0; // stepper
        e->m_bCathodicPositive = 1;
        e->m_block.I(209) = 8;
        e->m_block.F(473) = kAmpsPerVolt;
        e->m_block.I(210) = 8;
        e->m_block.F(474) = kAmpsPerVolt;
        e->SetRanges(1, 1);
        return e;
    }
    std::vector<emulator::ApproachLogPoint> Log() { return Stage().approachLog; }
    int Aborts()
    {
        test::Eventually([&] { return test::EmulatorSettled(Emu(1), *device_); });
        return OnInstrument(1, [](emulator::Instrument& i) { return i.State().aborts; });
    }
};

TEST_F(ApproachCurveTest, InsulatorStopsAtTheFirstPointAtHalfTheBulkCurrent)
{
    // Probe 5 um; stepper Z at 100 um, an insulator at 130 um: 30 um away, 40 after the withdraw.
    Begin({"stepper = 0 0 100", "surface = 130 insulator"});
    g_bStepperReady = 1;
    auto e = Approach(50);
    e->RunProbeApproachCurve(nullptr);
    ASSERT_TRUE(boxes_.boxes.empty()) << boxes_.boxes.front().text;
    const auto frames = Frames(kProbeApproach);
    ASSERT_EQ(frames.size(), 1u);
    ASSERT_EQ(frames[0].words.size(), 25u);
    EXPECT_EQ(frames[0].words[0], 0);      // probe only
    EXPECT_EQ(frames[0].words[18], 3);     // stepper axis Z
    EXPECT_EQ(W32(frames[0], 21), 32000u); // 32 um/s in nm/s
    EXPECT_EQ(frames[0].words[23], 1);     // forward, nothing else
    const auto log = Log();
    ASSERT_GT(log.size(), 10u);
    const double i0 = std::fabs(e->m_fI0);
    ASSERT_GT(i0, 0.0);
    // The first point is 0.9 x Max. Incr from the withdrawn start at -10 um.
    EXPECT_NEAR(e->XBuffer()[0], -10 + 0.9, 1e-3);
    for (size_t k = 0; k + 1 < log.size(); ++k) EXPECT_GT(log[k].probeAmps, 0.5 * i0 - kCurrentStep) << k;
    EXPECT_LE(log.back().probeAmps, 0.5 * i0 + kCurrentStep);
    // Every point is stored where the probe was, with what it read.
    ASSERT_EQ(size_t(e->m_nPointCount), log.size());
    for (size_t k = 0; k < log.size(); ++k) {
        EXPECT_NEAR(e->XBuffer()[k], log[k].zUm - 100.0, 0.001 * double(k + 1)) << k;
        EXPECT_NEAR(e->YBuffer()[k], log[k].probeAmps, kCurrentStep) << k;
    }
    // The withdraw went back 10 um; the run's reverse count brought the stepper position up
    // to date (one count short of where the approach ended).
    EXPECT_NEAR(g_dStepperPositionZ, log.back().zUm - 0.001, 1e-6);
    EXPECT_NEAR(Stage().StepperUm(2), log.back().zUm - 0.001, 1e-6);
    EXPECT_GE(Aborts(), 2); // ESC, 100 ms, ESC
}

TEST_F(ApproachCurveTest, ConductorStopsAtTwiceTheBulkCurrentAndHalvesAFullBuffer)
{
    Begin({"stepper = 0 0 100", "surface = 130 conductor"});
    g_bStepperReady = 1;
    auto e = Approach(200);
    e->m_nMaxPoints = 8; // a data length of 8 points
    e->RunProbeApproachCurve(nullptr);
    ASSERT_TRUE(boxes_.boxes.empty()) << boxes_.boxes.front().text;
    const auto log = Log();
    ASSERT_GT(log.size(), 20u);
    const double i0 = std::fabs(e->m_fI0);
    for (size_t k = 0; k + 1 < log.size(); ++k) EXPECT_LT(log[k].probeAmps, 2 * i0 + kCurrentStep) << k;
    EXPECT_GE(log.back().probeAmps, 2 * i0 - kCurrentStep);
    // The stored points, worked out from the log: up to 7 points kept, then pairs averaged
    // into 3 (the seventh dropped), every second point kept after that, and so on.
    std::vector<double> xs, ys;
    int stride = 1, skip = 0;
    for (const auto& p : log) {
        if (skip > 0) {
            --skip;
            continue;
        }
        xs.push_back(p.zUm - 100.0);
        ys.push_back(p.probeAmps);
        skip = stride - 1;
        if (xs.size() == 7) {
            std::vector<double> hx, hy;
            for (int j = 0; j < 3; ++j) {
                hx.push_back((xs[2 * j] + xs[2 * j + 1]) / 2);
                hy.push_back((ys[2 * j] + ys[2 * j + 1]) / 2);
            }
            xs = hx;
            ys = hy;
            stride *= 2;
            skip = stride - 1;
        }
    }
    ASSERT_EQ(size_t(e->m_nPointCount), xs.size());
    for (size_t k = 0; k < xs.size(); ++k) {
        EXPECT_NEAR(e->XBuffer()[k], xs[k], 0.001 * double(log.size())) << k;
        EXPECT_NEAR(e->YBuffer()[k], ys[k], kCurrentStep) << k;
    }
}

TEST_F(ApproachCurveTest, AbsoluteLevelOfTwiceI0StopsAsRatio200)
{
    Begin({"stepper = 0 0 100", "surface = 130 conductor"});
    g_bStepperReady = 1;
    auto byRatio = Approach(200);
    byRatio->RunProbeApproachCurve(nullptr);
    const size_t ratioPoints = Log().size();
    const double i0 = std::fabs(byRatio->m_fI0);
    // Back to the same start: the approach ended one count short of its last point.
    ResetProbeState();
    OnInstrument(1, [](emulator::Instrument& i) {
        emulator::ProbeStageOf(i).stepperNm[2] = 100000;
        return 0;
    });
    g_bStepperReady = 1;
    auto byLevel = Approach(200);
    byLevel->m_nProbeStopMode = 1;
    byLevel->m_fStopLevelLow = static_cast<float>(2 * i0);
    byLevel->RunProbeApproachCurve(nullptr);
    EXPECT_EQ(Log().size(), ratioPoints);
}

TEST_F(ApproachCurveTest, NoWithdrawStartsAtZeroWithAnAxisOfFifty)
{
    Begin({"stepper = 0 0 100", "surface = 120 conductor"});
    g_bStepperReady = 1;
    auto e = Approach(200, 0);
    e->RunProbeApproachCurve(nullptr);
    EXPECT_FLOAT_EQ(e->m_plot.m_fXMin, 0.0f);
    EXPECT_FLOAT_EQ(e->m_plot.m_fXMax, 50.0f);
    EXPECT_NEAR(e->XBuffer()[0], 0.9, 1e-3);
    EXPECT_NEAR(Log().front().zUm, 100.9, 1e-3); // no move before the approach
}

TEST_F(ApproachCurveTest, PiezoWithdrawBeyondItsPositionSplitsWithTheStepper)
{
    Begin({"stepper = 0 0 100", "surface = 200 conductor"});
    g_bStepperReady = 1;
    g_fPiezoPositionZ = 4.0f;
    OnInstrument(1, [](emulator::Instrument& i) {
        emulator::ProbeStageOf(i).piezoUm[2] = 4.0;
        return 0;
    });
    auto e = Approach(200, 10);
    e->m_nApproachMotor = 1;
    e->m_nProbeStopMode = 1;
    e->m_fStopLevelLow = 1e-3f; // beyond reach: the piezo's range ends the approach
    e->RunProbeApproachCurve(nullptr);
    // The piezo went back its 4 um, the stepper the other 6 um.
    EXPECT_NEAR(Stage().StepperUm(2), 94.0, 2e-3);
    EXPECT_TRUE(boxes_.Shown("Piezo stage would exceed its position limit."));
    EXPECT_LE(g_fPiezoPositionZ, 100.0f);
    EXPECT_GT(g_fPiezoPositionZ, 99.0f);
    const auto log = Log();
    ASSERT_FALSE(log.empty());
    EXPECT_NEAR(log.back().zUm, 94.0 + g_fPiezoPositionZ, 0.03);
}

TEST_F(ApproachCurveTest, StopMidApproachSendsTwoEscAndKeepsThePoints)
{
    Begin({"stepper = 0 0 100", "surface = 200 insulator"});
    g_bStepperReady = 1;
    auto e = Approach(50);
    CRunEngine* engine = e.get();
    bool asked = false;
    platform::SetEventPump([engine, &asked] {
        if (!asked && engine->m_nPointCount >= 5) asked = (g_bStopRequest = 1) != 0;
    });
    e->RunProbeApproachCurve(nullptr);
    EXPECT_TRUE(boxes_.boxes.empty());
    EXPECT_GE(e->m_nPointCount, 5);
    EXPECT_EQ(size_t(e->m_nPointCount), Log().size());
    // The stop's two ESC and the two that end the approach mode.
    EXPECT_GE(Aborts(), 4);
    EXPECT_EQ(g_bStopRequest, 0);
}

TEST_F(ApproachCurveTest, SilentControllerEndsWithLinkFailed)
{
    emulator::EmulatorOptions o;
    o.model = "Sm20";
    o.stageSettings = {"stepper_controller = silent"};
    StartEmulatorOn(1, o);
    ASSERT_EQ(CSerialLink().OpenPort(), 1);
    auto e = Approach(50);
    e->RunProbeApproachCurve(nullptr);
    EXPECT_EQ(boxes_.Count("Link failed."), 1);
    EXPECT_TRUE(Frames(kProbeApproach).empty());
}

TEST_F(ApproachCurveTest, InstrumentFallingSilentInTheApproachEndsTheRun)
{
    Begin({"stepper = 0 0 100", "surface = 200 insulator"});
    g_bStepperReady = 1;
    auto e = Approach(50);
    CRunEngine* engine = e.get();
    bool cut = false;
    platform::SetEventPump([&, engine] {
        if (!cut && engine->m_nPointCount >= 3) {
            cut = true;
            Emu(1).SetStreamSilentAfter(long(Emu(1).Counts().sent));
        }
    });
    e->RunProbeApproachCurve(nullptr);
    EXPECT_EQ(boxes_.Count("The instrument stopped sending data."), 1);
    EXPECT_GE(e->m_nPointCount, 3);
    EXPECT_EQ(e->m_bLinkLost, 1);
}

TEST_F(ApproachCurveTest, BulkCurrentOfZeroIsRefused)
{
    Begin({"stepper = 0 0 100", "surface = 130 insulator"});
    g_bStepperReady = 1;
    auto e = Approach(50);
    e->m_block.F(473) = 0.0f; // every current reads 0
    e->RunProbeApproachCurve(nullptr);
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_NE(boxes_.boxes[0].text.find("zero"), std::string::npos);
    EXPECT_TRUE(Frames(kProbeApproach).empty());
    EXPECT_EQ(Frames(CMD_READ_ADC_SUM).size(), 1u); // read once although the quiet time is 0
}

TEST_F(ApproachCurveTest, TheDocumentRunsTheApproachFromItsParametersAndKeepsTheCurve)
{
    // The workstation without the piezo stage: the stepper alone approaches.
    emulator::EmulatorOptions o;
    o.model = "Sm00";
    o.timeScale = 1000.0;
    o.stageSettings = {"stepper = 0 0 100", "surface = 130 conductor"};
    StartEmulatorOn(1, o);
    ASSERT_EQ(CSerialLink().OpenPort(), 1);
    const CAppSettings saved = g_appSettings;
    g_appSettings.g_bAutoSaveAfterRun = 1;
    auto doc = std::make_unique<CLbDoc>();
    ASSERT_TRUE(doc->AllocateDataArrays(size_t(g_nDataLength)));
    doc->m_nModel = kModelNumberSm00;
    ParamSet& p = doc->m_presentParams;
    p.m_nTechnique = TECH_PAC;
    CTechName name;
    name.m_nId = TECH_PAC;
    name.Describe();
    doc->m_strTechAbbrev = p.m_strTechAbbrev = name.m_strAbbrev;
    doc->m_strTechName = p.m_strTechName = name.m_strName;
    p.m_bElectrodeOn[0] = 1;
    p.m_fMaxIncr = 1;
    p.m_fWithdrawDist = 10;
    p.m_fIncrTime = 0.01f;
    p.m_fQuietTime = 0;
    p.m_fEndCurrentRatio = 200;
    p.m_nPositioner = 1; // the piezo, which this model does not have
    p.m_nSensIndex = 7;  // 1e-8 A/V
    p.m_fSensitivity = 1e-8f;
    doc->m_nStopMode = 0;
    ASSERT_EQ(RunFromDocument(*doc), 1);
    g_appSettings = saved;
    const auto log = Log();
    ASSERT_GT(log.size(), 10u);
    ASSERT_EQ(size_t(doc->m_presentParams.m_nPointCount), log.size());
    for (size_t k = 0; k < log.size(); ++k) {
        EXPECT_NEAR(doc->m_pXRaw[k], log[k].zUm - 100.0, 0.001 * double(k + 1)) << k;
        EXPECT_NEAR(doc->m_pYRaw[k], log[k].probeAmps, kCurrentStep) << k;
    }
    const std::string path = doc->m_strRunFilePath;
    ASSERT_TRUE(std::filesystem::exists(path));
    // The probe workstation reads the curve back, although its chooser does not offer the
    // technique.
    auto opened = std::make_unique<CLbDoc>();
    ASSERT_TRUE(opened->AllocateDataArrays(size_t(g_nDataLength)));
    ASSERT_TRUE(opened->OnOpenDocument(path)) << (boxes_.boxes.empty() ? "" : boxes_.boxes.back().text);
    EXPECT_EQ(opened->m_presentParams.m_nTechnique, TECH_PAC);
    ASSERT_EQ(opened->m_presentParams.m_nPointCount, doc->m_presentParams.m_nPointCount);
    for (size_t k = 0; k < log.size(); ++k) EXPECT_EQ(opened->m_pYDisp[k], doc->m_pYRaw[k]) << k;
    // A copy for a look with the program: QRX_PAC_FIXTURE names where.
    if (const char* keep = std::getenv("QRX_PAC_FIXTURE"))
        std::filesystem::copy_file(path, keep, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(path);
}

} // namespace
} // namespace qrx
