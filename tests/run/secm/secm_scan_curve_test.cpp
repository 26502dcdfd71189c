// The probe scan curve against the emulated probe stage: the distances of the points, the
// increment doubled for long scans, the stop levels, a Z scan beyond the piezo, the quiet
// reading, potentiometry and the two-channel layout.
#include "secm_fixture.h"

#include <cmath>

#include "link/instr_command_code.h"
#include "run/run_messages.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

constexpr uint16_t kProbeScan = 76;
constexpr size_t kDataMode = 0, kCount = 16, kPositioner = 21, kAxis = 22;
constexpr float kAmpsPerVolt = 1e-8f;

class ScanCurveTest : public test::SecmTest {
protected:
    std::unique_ptr<CRunEngine> ScanCurve(int axis, float travel, float incr)
    {
        auto e = Engine();
        e->m_nTechnique = TECH_PSC;
        e->m_nProbeScanKind = 0;
        e->m_nScanAxis = axis;
        e->m_fXDistance = travel;
        e->m_fIncrDistance = incr;
        e->m_fIncrTime = 0.01f;
        e->m_fQuietTime = 0;
        e->m_nMotorSelection = 1; // stepper
        e->m_bCathodicPositive = 1;
        e->m_block.I(209) = 8;
        e->m_block.F(473) = kAmpsPerVolt;
        e->m_block.I(210) = 8;
        e->m_block.F(474) = kAmpsPerVolt;
        e->m_block.F(466) = 0.0001f;
        e->SetRanges(1, 1);
        return e;
    }
    int Aborts()
    {
        test::Eventually([&] { return test::EmulatorSettled(Emu(1), *device_); });
        return OnInstrument(1, [](emulator::Instrument& i) { return i.State().aborts; });
    }
};

TEST_F(ScanCurveTest, PointsLieOneIncrementApartFromTheStartEitherWay)
{
    Begin({"stepper = 1000 1000 0", "surface = 50 insulator"});
    {
        auto e = ScanCurve(0, 100, 1);
        e->RunProbeScanCurve(nullptr);
        EXPECT_TRUE(boxes_.boxes.empty());
        ASSERT_EQ(e->m_nPointCount, 100);
        for (int k = 0; k < 100; ++k) EXPECT_FLOAT_EQ(e->XBuffer()[k], float(k + 1)) << k;
        EXPECT_FLOAT_EQ(e->m_fSampleInterval, 1.0f); // the X step the saved data keep
        const auto lines = Frames(kProbeScan);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].words[kCount], 100);
        EXPECT_EQ(lines[0].words[kAxis], 0);
        EXPECT_EQ(lines[0].words[kPositioner], 0);
        EXPECT_NEAR(Stage().StepperUm(0), 1100.0, 1e-3);
        EXPECT_NEAR(g_dStepperPositionX, 1100.0, 1e-3); // read back at the end
    }
    auto e = ScanCurve(1, -50, 1);
    e->RunProbeScanCurve(nullptr);
    ASSERT_EQ(e->m_nPointCount, 50);
    for (int k = 0; k < 50; ++k) EXPECT_FLOAT_EQ(e->XBuffer()[k], -float(k + 1)) << k;
    EXPECT_FLOAT_EQ(e->m_fSampleInterval, -1.0f);
    EXPECT_FLOAT_EQ(e->m_plot.m_fXMin, -50.0f);
    EXPECT_FLOAT_EQ(e->m_plot.m_fXMax, 0.0f);
    EXPECT_EQ(Frames(kProbeScan).back().words[kAxis], 1);
    EXPECT_NEAR(Stage().StepperUm(1), 950.0, 1e-3);
}

TEST_F(ScanCurveTest, LongScanDoublesTheIncrementAndBothLevelsZeroEndAfterOnePoint)
{
    Begin({"surface = 50 insulator"});
    auto e = ScanCurve(0, 50000, 0.5f);
    e->m_nProbeStopMode = 1;
    e->m_fStopLevelLow = 0;
    e->m_fStopLevelHigh = 0;
    e->RunProbeScanCurve(nullptr);
    const auto lines = Frames(kProbeScan);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].words[kCount], 50000); // 1 um steps
    EXPECT_EQ(e->m_nPointCount, 1);
    EXPECT_FLOAT_EQ(e->XBuffer()[0], 1.0f);
    EXPECT_FLOAT_EQ(e->m_fSampleInterval, 1.0f); // the doubled increment
    EXPECT_GE(Aborts(), 2); // the stop's ESC and the end's
}

TEST_F(ScanCurveTest, ZScanBeyondThePiezoWarnsUsesTheStepperAndStopsAtTheRisingLevel)
{
    // Probe of 5 um, 0.5 nA far away, a conductor 20 um below: the current passes 1 nA near
    // 2.7 um from it.
    Begin({"surface = 20 conductor", "i_inf = 5e-10"});
    auto e = ScanCurve(2, 19, 0.25f);
    e->m_block.F(122) = 10.0f; // a piezo of 10 um cannot travel 19 um
    e->m_nMotorSelection = 2;
    e->m_nProbeStopMode = 1;
    e->m_fStopLevelLow = 1e-12f;
    e->m_fStopLevelHigh = 1e-9f;
    e->RunProbeScanCurve(nullptr);
    EXPECT_TRUE(boxes_.Shown("Scan distance exceeds piezo range.\nStepper motor will be used for scanning."));
    const auto lines = Frames(kProbeScan);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].words[kAxis], 2);
    EXPECT_EQ(lines[0].words[kPositioner], 0);
    const int n = e->m_nPointCount;
    ASSERT_GT(n, 1);
    ASSERT_LT(n, 76);
    // The point that reached the level is stored; the one before had not.
    EXPECT_GE(std::fabs(e->YBuffer()[n - 1]), 1e-9f);
    EXPECT_LT(std::fabs(e->YBuffer()[n - 2]), 1e-9f);
    EXPECT_GE(Aborts(), 1);
    // The stepper's Z was read back where the line stopped.
    EXPECT_NEAR(g_dStepperPositionZ, Stage().StepperUm(2), 1e-3);
    EXPECT_GT(g_dStepperPositionZ, 0.25 * (n - 1) - 0.26);
}

TEST_F(ScanCurveTest, QuietTimeZeroStillReadsOnceAndPotentiometryIsOneChannel)
{
    Begin({"surface = 50 insulator"});
    auto e = ScanCurve(0, 10, 1);
    e->RunProbeScanCurve(nullptr);
    EXPECT_EQ(Frames(CMD_READ_ADC_SUM).size(), 1u); // the one quiet reading
    EXPECT_EQ(e->m_block.F(69), 1.0f);              // its sign word

    auto p = ScanCurve(0, 10, 1);
    p->m_nProbeScanKind = 1;
    p->m_bTwoChannel = 1; // i2 On
    p->RunProbeScanCurve(nullptr);
    EXPECT_EQ(p->m_bTwoChannel, 0);
    const auto lines = Frames(kProbeScan);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].words[kDataMode], 0);
    EXPECT_EQ(p->m_nPointCount, 10);
}

TEST_F(ScanCurveTest, TwoChannelCurveLiesAsProbeThenSubstrate)
{
    Begin({"surface = 8 conductor"});
    auto e = ScanCurve(0, 10, 1);
    e->m_bTwoChannel = 1;
    e->RunProbeScanCurve(nullptr);
    ASSERT_EQ(e->m_nPointCount, 10);
    EXPECT_EQ(Frames(kProbeScan).back().words[kDataMode], 1);
    const float* x = e->XBuffer();
    const float* y = e->YBuffer();
    for (int j = 0; j < 10; ++j) {
        EXPECT_FLOAT_EQ(x[10 + j], x[j]) << j;
        EXPECT_GT(y[j], 0.0f) << j;      // probe current
        EXPECT_LT(y[10 + j], 0.0f) << j; // the substrate regenerates the mediator
    }
}

} // namespace
} // namespace qrx
