// Patterned conditioning: the grid counts, the level threshold, the piezo words and the status
// texts worked by hand; then against the emulated stage, the level applied at every cell of a
// checkerboard for both long directions, both positioners and both signs of the distances,
// the start command's words, a grid too small to run, and Stop and silence in mid-run.
#include "secm_fixture.h"

#include <cmath>
#include <map>
#include <utility>

#include "document/app_settings.h"
#include "link/instr_command_code.h"
#include "run/run_dispatch.h"
#include "run/run_executor.h"
#include "run/run_messages.h"
#include "run/secm/secm_conditioning.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

using namespace probe;

TEST(ConditioningLaw, GridLevelsAndHoldTimes)
{
    // 250 um at 10 um: 25; 249.995 um: 24.9995 + 0.001 = 25.0005, still 25; the sign is no matter.
    EXPECT_EQ(ConditioningGridCount(250.0f, 10.0f), 25);
    EXPECT_EQ(ConditioningGridCount(249.995f, 10.0f), 25);
    EXPECT_EQ(ConditioningGridCount(-250.0f, 10.0f), 25);
    EXPECT_EQ(ConditioningGridCount(5.0f, 10.0f), 0);
    EXPECT_EQ(ConditioningGridCount(100.0f, 0.0f), 0);
    EXPECT_EQ(ConditioningLevelOf(0.5f), 1);
    EXPECT_EQ(ConditioningLevelOf(0.49f), 0);
    EXPECT_EQ(ConditioningLevelOf(-3.0f), 0);
    EXPECT_FLOAT_EQ(ConditioningHoldTime(0.0f), 0.0001f);
    EXPECT_FLOAT_EQ(ConditioningHoldTime(2.5f), 2.5f);
}

TEST(ConditioningLaw, PiezoWordsOfALine)
{
    // 25 um of 100: (0.25 x 9 + 0.5) x 6553.5 = 2.75 x 6553.5 = 18022.125.
    EXPECT_EQ(ConditioningPiezoStart(25.0f, 100.0f), 18022);
    EXPECT_EQ(ConditioningPiezoStart(50.0f, 100.0f), 32767);
    // 10 um of 100: 0.09 x 65535 x 65536 = 386541158.4 (0.1 held in single precision adds a few).
    const int64_t up = ConditioningPiezoIncrement(10.0f, 100.0f, false);
    EXPECT_NEAR(static_cast<double>(up), 386541158.4, 8.0);
    EXPECT_EQ(ConditioningPiezoIncrement(10.0f, 100.0f, true), 4294967296LL - up);
}

TEST(ConditioningLaw, StatusTextsOfBothLevels)
{
    ConditioningPoint p;
    p.x = 10;
    p.y = 20;
    p.probeE = 0.5f;
    p.holdTime = 0.1f;
    p.i1 = 1.5e-9f;
    EXPECT_EQ(ConditioningStatus(p), "X=10.0000um  Y=20.0000um  Ep1=0.500  T1=0.100  i=1.500e-009      ");
    p.level = 1;
    EXPECT_EQ(ConditioningStatus(p), "X=10.0000um  Y=20.0000um  Ep2=0.500  T2=0.100  i=1.500e-009      ");
    p.twoChannels = true;
    p.substrateE = -0.2f;
    p.i2 = 2e-9f;
    // Level 2 has two blanks before "i2=", level 1 three.
    EXPECT_EQ(ConditioningStatus(p),
              "X=10.0000um  Y=20.0000um  Ep2=0.500  Es2=-0.200  T2=0.100  i1=1.500e-009  i2=2.000e-009     ");
    p.level = 0;
    EXPECT_EQ(ConditioningStatus(p),
              "X=10.0000um  Y=20.0000um  Ep1=0.500  Es1=-0.200  T1=0.100  i1=1.500e-009   i2=2.000e-009    ");
}

// ---- against the emulated stage ---------------------------------------------------------------

constexpr uint16_t kConditioningLine = 80;

class ConditioningTest : public test::SecmTest {
protected:
    std::unique_ptr<CRunEngine> Conditioning(float xDist, float yDist, float incr, int longDir, int motor)
    {
        auto e = Engine();
        e->m_nTechnique = TECH_SPC;
        e->m_fXDistance = xDist;
        e->m_fYDistance = yDist;
        e->m_fIncrDistance = incr;
        e->m_nLongMoveAxis = longDir;
        e->m_nMotorSelection = motor;
        e->m_fProbeE = 0.1f;
        e->m_fProbeE2 = 0.6f;
        e->m_block.F(12) = 0.0f;  // Hold Time 1
        e->m_block.F(13) = 0.01f; // Hold Time 2
        e->m_block.I(209) = 8;
        e->m_block.F(473) = 1e-8f;
        e->SetRanges(1, 1);
        return e;
    }
    // A checkerboard with values at the threshold: 0.5 is level 2, 0.49 level 1.
    static float Pattern(int c, int r) { return (c + r) % 2 ? 0.5f : 0.49f; }
    static void FillPattern(CRunEngine& e)
    {
        float* image = e.ImageBuffer(1);
        ASSERT_NE(image, nullptr);
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c) image[r * CRunEngine::kImageSide + c] = Pattern(c, r);
    }
};

TEST_F(ConditioningTest, LevelsAppliedEqualThePatternCellForCell)
{
    struct Case {
        float xDist, yDist;
        int longDir, motor;
    };
    // 4 x 3 cells of 10 um; piezo (from 50 um, room both ways) and stepper, both signs, both
    // long directions.
    const Case cases[] = {
        {40, 30, 0, 0}, {-40, -30, 0, 0}, {40, -30, 1, 0}, {40, 30, 0, 1}, {-40, -30, 0, 1}, {-40, 30, 1, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.xDist) + " " + std::to_string(k.yDist) + " long " + std::to_string(k.longDir) +
                     " motor " + std::to_string(k.motor));
        boxes_.boxes.clear();
        Begin({"stepper = 1000 1000 500"});
        g_bStepperReady = 1;
        g_fPiezoPositionX = g_fPiezoPositionY = 50.0f;
        // The piezo stands where the program believes it is.
        auto e = Conditioning(k.xDist, k.yDist, 10.0f, k.longDir, k.motor);
        e->MovePiezoX(0.0f);
        e->MovePiezoY(0.0f);
        FillPattern(*e);
        e->RunSurfacePatternedConditioning(nullptr);
        ASSERT_TRUE(boxes_.boxes.empty()) << boxes_.boxes.front().text;
        const auto log = Stage().conditioningLog;
        ASSERT_EQ(log.size(), 12u);
        const double dx = std::copysign(10.0, k.xDist), dy = std::copysign(10.0, k.yDist);
        std::map<std::pair<long, long>, int> seen;
        for (const auto& p : log) {
            const long c = std::lround((p.xUm - log[0].xUm) / dx), r = std::lround((p.yUm - log[0].yUm) / dy);
            EXPECT_NEAR(p.xUm - log[0].xUm, c * dx, 0.05);
            EXPECT_NEAR(p.yUm - log[0].yUm, r * dy, 0.05);
            ASSERT_TRUE(c >= 0 && c < 4 && r >= 0 && r < 3) << c << "," << r;
            EXPECT_EQ(p.level, Pattern(int(c), int(r)) < 0.5f ? 1 : 2) << c << "," << r;
            ++seen[{c, r}];
        }
        EXPECT_EQ(seen.size(), 12u); // every cell once
        // One start command per line; the lines run along the long direction.
        const auto frames = Frames(kConditioningLine);
        ASSERT_EQ(frames.size(), k.longDir == 0 ? 3u : 4u);
        EXPECT_EQ(frames[0].words.size(), 30u);
        EXPECT_EQ(frames[0].words[13], k.longDir == 0 ? 4 : 3);
        EXPECT_EQ(frames[0].words[18], k.motor == 1 ? 0 : 1);
        EXPECT_EQ(frames[0].words[19], k.longDir);
        EXPECT_EQ(e->m_nCompleteLines, k.longDir == 0 ? 3 : 4);
    }
}

TEST_F(ConditioningTest, StartCommandCarriesLevelCodesAndHoldTimers)
{
    Begin({"stepper = 1000 1000 500"});
    g_bStepperReady = 1;
    g_fPiezoPositionX = g_fPiezoPositionY = 50.0f;
    auto e = Conditioning(20, 10, 10.0f, 0, 0);
    e->m_bSecondElectrode = 1;
    e->m_fSubstrateE = -0.3f;
    e->m_fE2Pulse = 0.4f;
    FillPattern(*e);
    e->RunSurfacePatternedConditioning(nullptr);
    ASSERT_TRUE(boxes_.boxes.empty()) << boxes_.boxes.front().text;
    const auto frames = Frames(kConditioningLine);
    ASSERT_EQ(frames.size(), 1u);
    const auto& w = frames[0].words;
    // The codes of the engine's own converters for the four potentials.
    auto ref = Engine();
    ref->SetRanges(1, 1);
    EXPECT_EQ(w[0], uint16_t(ref->PotentialToCode(0.1f)));
    EXPECT_EQ(w[1], uint16_t(ref->E2ToCode(-0.3f)));
    EXPECT_EQ(w[2], uint16_t(ref->PotentialToCode(0.6f)));
    EXPECT_EQ(w[3], uint16_t(ref->E2ToCode(0.4f)));
    EXPECT_EQ(w[4], 1);
    // Hold Time 1 = 0 goes out as 0.0001 s; Hold Time 2 as 0.01 s.
    ref->SetTimerWords(0.0001f);
    EXPECT_EQ(w[5], uint16_t(ref->m_block.I(258)));
    EXPECT_EQ(w[6], uint16_t(ref->m_block.I(263)));
    EXPECT_EQ(W32(frames[0], 7), uint32_t(ref->m_block.I(264)));
    ref->SetTimerWords(0.01f);
    EXPECT_EQ(w[9], uint16_t(ref->m_block.I(258)));
    EXPECT_EQ(W32(frames[0], 11), uint32_t(ref->m_block.I(264)));
    // Piezo from 50 um of 100, 10 um per point.
    EXPECT_EQ(w[14], 32767);
    EXPECT_EQ(w[15], 0);
    EXPECT_NEAR(double(W32(frames[0], 16)), 386541158.4, 8.0);
    const auto log = Stage().conditioningLog;
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NEAR(log[0].holdSeconds, 0.0001, 0.00002);
    EXPECT_NEAR(log[1].holdSeconds, 0.01, 0.0001);
    // Two readings per point, both magnitudes.
    EXPECT_GE(e->m_fConditioningI1, 0.0f);
    EXPECT_GE(e->m_fConditioningI2, 0.0f);
}

TEST_F(ConditioningTest, AGridSmallerThanOneIncrementIsRefusedBeforeAnythingMoves)
{
    Begin({"stepper = 1000 1000 500"});
    g_bStepperReady = 1;
    for (float xDist : {5.0f, 0.0f}) {
        boxes_.boxes.clear();
        auto e = Conditioning(xDist, 30, 10.0f, 0, 0);
        const size_t before = Frames().size();
        e->RunSurfacePatternedConditioning(nullptr);
        EXPECT_EQ(boxes_.boxes.size(), 1u);
        EXPECT_EQ(Frames().size(), before);
    }
}

TEST_F(ConditioningTest, StopAndSilenceEndTheRunThroughItsTeardown)
{
    for (int two : {0, 1})
        for (int silent : {0, 1})
            for (int after : {3, 10}) {
                SCOPED_TRACE(std::to_string(two) + " silent " + std::to_string(silent) + " after " +
                             std::to_string(after));
                boxes_.boxes.clear();
                Begin({"stepper = 1000 1000 500"}, 1.0); // in real time: a point lasts 10 ms
                g_bStepperReady = 1;
                g_fPiezoPositionX = g_fPiezoPositionY = 50.0f;
                ClearRunControlFlags();
                auto e = Conditioning(40, 30, 10.0f, 0, 0);
                e->m_bSecondElectrode = two;
                e->m_block.F(12) = e->m_block.F(13) = 0.01f;
                FillPattern(*e);
                int pumps = 0;
                bool done = false;
                platform::SetEventPump([&] {
                    if (done || ++pumps < after) return;
                    done = true;
                    if (silent) Emu(1).SetStreamSilentAfter(long(Emu(1).Counts().sent));
                    else g_bStopRequest = 1;
                });
                e->RunSurfacePatternedConditioning(nullptr);
                platform::SetEventPump({});
                EXPECT_TRUE(done);
                EXPECT_EQ(g_bStopRequest, 0);
                EXPECT_LT(Stage().conditioningLog.size(), 12u);
                if (!silent) { EXPECT_FALSE(OnInstrument(1, [](emulator::Instrument& i) { return i.State().cellOn; })); }
                // The silent instrument is named once (by the reading or by a positioner wait,
                // whichever met the silence); Stop shows nothing.
                if (silent) {
                    ASSERT_EQ(boxes_.boxes.size(), 1u);
                    EXPECT_TRUE(boxes_.boxes[0].text == "The instrument stopped sending data." ||
                                boxes_.boxes[0].text.rfind("Link failed.", 0) == 0)
                        << boxes_.boxes[0].text;
                } else {
                    EXPECT_TRUE(boxes_.boxes.empty());
                }
            }
}

TEST_F(ConditioningTest, TheDocumentHandsItsPatternToTheRun)
{
    Begin({"stepper = 1000 1000 500"});
    g_bStepperReady = 1;
    g_fPiezoPositionX = g_fPiezoPositionY = 50.0f;
    const CAppSettings saved = g_appSettings;
    g_appSettings.g_bCheckConnection = 0;
    auto doc = std::make_unique<CLbDoc>();
    ASSERT_TRUE(doc->AllocateDataArrays(size_t(g_nDataLength)));
    ASSERT_GT(doc->m_pY2Raw.size(), size_t(3 * CRunEngine::kImageSide));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) doc->m_pY2Raw[size_t(r * CRunEngine::kImageSide + c)] = Pattern(c, r);
    doc->m_nModel = kModelNumberSm20;
    ParamSet& p = doc->m_presentParams;
    p.m_nTechnique = TECH_SPC;
    p.m_fXDistance = 40;
    p.m_fYDistance = 30;
    p.m_fIncrDist = 10;
    p.m_fProbeE = 0.1f;
    p.m_fProbeEOn = 0.6f;
    p.m_fStepT[0] = 0.001f;
    p.m_fStepT[1] = 0.002f;
    p.m_nPositioner = 0;
    RunFromDocument(*doc);
    g_appSettings = saved;
    ASSERT_TRUE(boxes_.boxes.empty()) << boxes_.boxes.front().text;
    const auto log = Stage().conditioningLog;
    ASSERT_EQ(log.size(), 12u);
    for (size_t k = 0; k < log.size(); ++k) {
        const int c = int(k % 4), r = int(k / 4);
        EXPECT_EQ(log[k].level, Pattern(c, r) < 0.5f ? 1 : 2) << c << "," << r;
        EXPECT_NEAR(log[k].holdSeconds, c % 2 == r % 2 ? 0.001 : 0.002, 1e-5);
    }
    // The probe level 2 came from the document's second probe potential.
    const auto frames = Frames(kConditioningLine);
    ASSERT_FALSE(frames.empty());
    auto ref = Engine();
    ref->SetRanges(1, 1);
    EXPECT_EQ(frames[0].words[2], uint16_t(ref->PotentialToCode(0.6f)));
}

// The conditioning measures no point of its own: its ordinary end puts its empty set in place
// of the data before. Broken off by an instrument that hangs up in the middle of the pattern,
// it keeps the data before, says so once and counts as failed.
TEST_F(ConditioningTest, AHangUpInTheMiddleKeepsTheDataBefore)
{
    Begin({"stepper = 1000 1000 500"});
    g_bStepperReady = 1;
    g_fPiezoPositionX = g_fPiezoPositionY = 50.0f;
    const CAppSettings saved = g_appSettings;
    g_appSettings.g_bCheckConnection = 0;
    auto doc = std::make_unique<CLbDoc>();
    ASSERT_TRUE(doc->AllocateDataArrays(size_t(g_nDataLength)));
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) doc->m_pY2Raw[size_t(r * CRunEngine::kImageSide + c)] = Pattern(c, r);
    constexpr int kBefore = 10;
    for (int k = 0; k < kBefore; ++k) doc->m_pXRaw[size_t(k)] = 100.0f + float(k);
    doc->m_presentParams.m_nPointCount = doc->m_displayedParams.m_nPointCount = kBefore;
    doc->m_bDataSaved = 1;
    doc->m_nModel = kModelNumberSm20;
    ParamSet& p = doc->m_presentParams;
    p.m_nTechnique = TECH_SPC;
    p.m_fXDistance = 80;
    p.m_fYDistance = 80;
    p.m_fIncrDist = 10;
    p.m_fProbeE = 0.1f;
    p.m_fProbeEOn = 0.6f;
    p.m_fStepT[0] = 0.001f;
    p.m_fStepT[1] = 0.002f;
    p.m_nPositioner = 0;
    // The instrument hangs up a few event pumps into the pattern.
    bool inLoop = false, armed = false;
    int pumps = 0;
    RegisterRunLoop(RunLoop::SurfacePatternedConditioning, [&](CRunEngine& e, platform::DeviceContext* dc) {
        inLoop = true;
        e.RunSurfacePatternedConditioning(dc);
    });
    platform::SetEventPump([&] {
        if (!inLoop || armed || ++pumps < 3) return;
        armed = true;
        Emu(1).SetStreamHangupAfter(static_cast<long>(Emu(1).Counts().sent));
    });
    const int result = RunFromDocument(*doc);
    platform::SetEventPump({});
    RegisterBuiltInRunLoops();
    g_appSettings = saved;
    EXPECT_TRUE(armed);
    EXPECT_EQ(result, 0);
    EXPECT_LT(Stage().conditioningLog.size(), 64u);
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].text.rfind("Link failed.", 0), 0u) << boxes_.boxes[0].text;
    EXPECT_EQ(doc->m_bRunFailed, 1);
    EXPECT_EQ(doc->m_presentParams.m_nPointCount, kBefore);
    EXPECT_EQ(doc->m_displayedParams.m_nPointCount, kBefore);
    EXPECT_EQ(doc->m_bDataSaved, 1);
    for (int k = 0; k < kBefore; ++k) EXPECT_FLOAT_EQ(doc->m_pXRaw[size_t(k)], 100.0f + float(k)) << k;
}

} // namespace
} // namespace qrx
