// SECM imaging against the emulated probe stage: the raster's line starts and travel, the
// words of each line, the run's refusals and warnings, images of a known substrate, Stop, a
// silent instrument, and the image kept by the document through Save and Open.
#include "secm_fixture.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "document/app_settings.h"
#include "document/secm_image.h"
#include "link/instr_command_code.h"
#include "platform/paths/paths.h"
#include "run/run_dispatch.h"
#include "run/run_entry.h"
#include "run/run_executor.h"
#include "run/run_messages.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

constexpr uint16_t kProbeScan = 76;
// Word positions of a line (from 0).
constexpr size_t kLongCount = 16, kStepLow = 19, kPositioner = 21, kConversions = 26, kTilt = 37;
// Sensitivity code 8: 1e-8 A/V; one converter step 10 V / 32768 of it.
constexpr float kAmpsPerVolt = 1e-8f;
constexpr double kConverterStep = 10.0 / 32768.0 * 1e-8;

class SecmImagingTest : public test::SecmTest {
protected:
    // A 100 x 50 um amperometric image by 10 um along X on the stepper, fast port.
    std::unique_ptr<CRunEngine> Imaging()
    {
        auto e = Engine();
        e->m_nTechnique = TECH_SECM;
        e->m_nProbeScanKind = 0;
        e->m_fXDistance = 100;
        e->m_fYDistance = 50;
        e->m_fIncrDistance = 10;
        e->m_fIncrTime = 0.01f;
        e->m_fQuietTime = 0;
        e->m_nMotorSelection = 1;
        e->m_bCathodicPositive = 1;
        e->m_block.I(209) = 8;
        e->m_block.F(473) = kAmpsPerVolt;
        e->m_block.F(466) = 0.0001f;
        e->m_block.I(210) = 8;
        e->m_block.F(474) = kAmpsPerVolt;
        e->SetRanges(1, 1); // 10 V on both converters, as the run entry leaves them
        return e;
    }
    // The emulator's probe current with the probe at (x, y, z) um.
    double ModelCurrent(emulator::ProbeStage s, double x, double y, double z)
    {
        s.profile.noise = 0;
        for (int a = 0; a < 3; ++a) s.piezoUm[a] = 0;
        s.stepperNm = {std::llround(x * 1000), std::llround(y * 1000), std::llround(z * 1000)};
        return s.ProbeCurrent();
    }
};

TEST_F(SecmImagingTest, TenByFivePointsSendSixLineStartsAndEndFiftyMicronsOn)
{
    Begin({"stepper = 1000 2000 0", "surface = 20 conductor"});
    g_bStepperReady = 0;
    auto e = Imaging();
    e->m_fIncrTime = 0.2f; // 100000 conversions: sent as 50000
    e->RunSecmImaging(nullptr);
    EXPECT_TRUE(boxes_.boxes.empty());
    const auto lines = Frames(kProbeScan);
    ASSERT_EQ(lines.size(), 6u);
    for (const auto& f : lines) {
        ASSERT_EQ(f.words.size(), 43u);
        EXPECT_EQ(f.words[kLongCount], 10);
        EXPECT_EQ(f.words[kPositioner], 0);
        EXPECT_EQ(f.words[kConversions], 50000);
        EXPECT_EQ(W32(f, 32), 100000u); // the whole line in nm
    }
    const auto stage = Stage();
    EXPECT_NEAR(stage.StepperUm(1), 2050.0, 1e-3);
    EXPECT_NEAR(stage.StepperUm(0), 1000.0, 1e-3); // back at the line start
    // Every cell of the 10 x 5 image was measured and went to the data points.
    const float* image = e->ImageBuffer(1);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 10; ++c) EXPECT_GT(image[r * 512 + c], 0.0f) << c << "," << r;
    EXPECT_EQ(image[5 * 512], 0.0f);
    EXPECT_EQ(image[10], 0.0f);
    EXPECT_EQ(e->m_nPointCount, 50);
    EXPECT_EQ(e->YBuffer()[23], image[2 * 512 + 3]);
}

TEST_F(SecmImagingTest, NegativeXDistanceOnThePiezoStepsBackAndFillsColumnsFromZero)
{
    g_fPiezoRange[0] = 200.0f;
    Begin({"range_x = 200", "surface = 20 conductor"});
    g_bStepperReady = 1; // found in range by an earlier run; the stepper does not travel
    g_fPiezoPositionX = 150.0f;
    auto e = Imaging();
    e->m_nMotorSelection = 2;
    e->m_fXDistance = -100;
    e->m_fYDistance = 20;
    e->RunSecmImaging(nullptr);
    EXPECT_TRUE(boxes_.boxes.empty());
    const auto lines = Frames(kProbeScan);
    ASSERT_EQ(lines.size(), 3u);
    // 10 um of 200 um on 0.9 x 65535 DAC steps, in 16.16: 2^32 minus it going back.
    const auto m = static_cast<uint32_t>(10.0 / 200.0 * static_cast<double>(0.9f) * 65535.0 * 65536.0);
    EXPECT_EQ(lines[0].words[kPositioner], 1);
    EXPECT_EQ(W32(lines[0], kStepLow), 4294967296ull - m);
    const float* image = e->ImageBuffer(1);
    for (int c = 0; c < 10; ++c) EXPECT_GT(image[c], 0.0f) << c;
    EXPECT_EQ(image[10], 0.0f);
    EXPECT_NEAR(Stage().piezoUm[1], 20.0, 0.01); // advanced in Y by two lines
}

TEST_F(SecmImagingTest, IncrementTimeTooShortForTheTransfer)
{
    Begin({"surface = 20 conductor"});
    // 0.002 s at the standard port: 0.002 - 4 x 0.0006 < 0.
    {
        auto e = Imaging();
        e->m_fIncrTime = 0.002f;
        e->m_block.F(466) = 0.0006f;
        e->RunSecmImaging(nullptr);
        EXPECT_TRUE(boxes_.Shown("No time for data transfer. Please select fast Com Port speed."));
        EXPECT_TRUE(Frames(kProbeScan).empty());
    }
    // The fast port: two channels need 8 x 0.0001 s, and 0.002 s leaves room.
    boxes_.boxes.clear();
    auto e = Imaging();
    e->m_fIncrTime = 0.002f;
    e->m_fXDistance = 20;
    e->m_fYDistance = 10;
    e->m_bSecondChannel = 1;
    e->RunSecmImaging(nullptr);
    EXPECT_TRUE(boxes_.boxes.empty());
    const auto lines = Frames(kProbeScan);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].words[0], 1);       // two channels
    EXPECT_LT(e->ImageBuffer(2)[0], 0.0f); // the substrate regenerates the mediator
}

TEST_F(SecmImagingTest, PiezoTooSmallAndTiltBeyondZWarnAndTheRunGoesOn)
{
    Begin({"surface = 30 conductor"});
    g_fPiezoPositionZ = 90.0f;
    auto e = Imaging();
    e->m_nMotorSelection = 2; // piezo, but 150 um does not fit its 100 um
    e->m_fXDistance = 150;
    e->m_fYDistance = 10;
    e->m_fXTilt = 0.2f; // 90 + 30 um passes the Z range
    e->m_fIncrDistance = 50;
    e->RunSecmImaging(nullptr);
    EXPECT_TRUE(boxes_.Shown("Imaging size exceeds piezo range.\nStepper motor will be used for imaging."));
    EXPECT_TRUE(boxes_.Shown("Tilt adjust exceeds the piezo Z lower range.\nTilt action is cancelled."));
    const auto lines = Frames(kProbeScan);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].words[kPositioner], 0);
    EXPECT_EQ(lines[0].words[kTilt], 0);
}

TEST_F(SecmImagingTest, DiskArrayImageEqualsTheProbeCurrentMapAtTheCells)
{
    Begin({"surface = 20 insulator", "probe = 12.5 10", "i_inf = 2e-9", "disk = 0 0 10 1 conductor",
           "disk = 50 0 10 1 conductor", "disk = 0 50 10 1 conductor", "disk = 50 50 10 1 conductor"});
    auto e = Imaging();
    e->m_fXDistance = 75;
    e->m_fYDistance = 75;
    e->m_fIncrDistance = 12.5f;
    e->RunSecmImaging(nullptr);
    ASSERT_TRUE(boxes_.boxes.empty());
    const auto stage = Stage();
    const float* image = e->ImageBuffer(1);
    double lowest = 1, highest = 0;
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c) {
            const double want = ModelCurrent(stage, c * 12.5, r * 12.5, 0);
            EXPECT_NEAR(image[r * 512 + c], want, kConverterStep) << c << "," << r;
            lowest = std::min(lowest, want);
            highest = std::max(highest, want);
        }
    EXPECT_GT(highest / lowest, 1.1); // disks and glass tell apart
}

TEST_F(SecmImagingTest, TiltRatiosFlattenATiltedPlane)
{
    g_bClosedLoopPiezo = 1;
    // Sensors of 1000 counts per um: a 10 um step per point fits the line's 16.16 word.
    Begin({"surface = 12 conductor", "tilt = 0.02 0.01", "sensor_x = 4388608 4488608", "sensor_y = 4388608 4488608",
           "sensor_z = 4388608 4488608"});
    g_bStepperReady = 1; // the piezo alone travels
    auto e = Imaging();
    e->m_nMotorSelection = 2;
    e->m_fXDistance = 50;
    e->m_fYDistance = 50;
    e->m_fXTilt = 0.02f;
    e->m_fYTilt = 0.01f;
    e->RunSecmImaging(nullptr);
    ASSERT_TRUE(boxes_.boxes.empty()) << boxes_.boxes.front().text;
    ASSERT_FALSE(Frames(kProbeScan).empty());
    EXPECT_EQ(Frames(kProbeScan).back().words[kTilt], 1);
    const float* image = e->ImageBuffer(1);
    float lo = 1, hi = 0;
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) {
            lo = std::min(lo, image[r * 512 + c]);
            hi = std::max(hi, image[r * 512 + c]);
        }
    ASSERT_GT(lo, 0.0f);
    EXPECT_LT(hi / lo, 1.01f);
    // Untilted, the far corner lies 1.2 um farther: the current there differs by more.
    const auto stage = Stage();
    EXPECT_LT(ModelCurrent(stage, 40, 40, 0) / ModelCurrent(stage, 0, 0, 0), 0.99);
}

TEST_F(SecmImagingTest, TravelBeyondThePiezoRoomMovesTheStageAndThePiezoBackSoTheProbeStaysPut)
{
    // A plane tilted along X: the probe current tells where along X each cell was taken. The
    // 50 um line does not fit the 100 um piezo from 80 um (or, going back, from 20 um): the
    // stage takes the probe 30 um on and the piezo 30 um back, and the raster starts where
    // the probe stood. A stage move left unmade would shift every cell by 30 um.
    struct Case {
        float piezoX, xDist;
        double stageAfter; // the stage's X once the room is made (um)
    };
    const Case cases[] = {{80.0f, 50.0f, 1030.0}, {20.0f, -50.0f, 970.0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.xDist);
        boxes_.boxes.clear();
        ResetProbeState();
        Begin({"stepper = 1000 1000 0", "surface = -200 conductor", "tilt = 0.2 0"});
        g_fPiezoPositionX = k.piezoX;
        auto e = Imaging();
        e->MovePiezoX(0.0f); // the piezo stands where the process-wide position says
        e->m_nMotorSelection = 2;
        e->m_fXDistance = k.xDist;
        e->m_fYDistance = 20;
        e->RunSecmImaging(nullptr);
        ASSERT_TRUE(boxes_.boxes.empty()) << boxes_.boxes.front().text;
        ASSERT_EQ(Frames(kProbeScan).size(), 3u);
        EXPECT_EQ(Frames(kProbeScan)[0].words[kPositioner], 1);
        const auto stage = Stage();
        EXPECT_NEAR(stage.StepperUm(0), k.stageAfter, 1e-3);
        const double x0 = 1000.0 + k.piezoX, y0 = 1000.0, dx = std::copysign(10.0, k.xDist);
        const float* image = e->ImageBuffer(1);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 5; ++c)
                EXPECT_NEAR(image[r * 512 + c], ModelCurrent(stage, x0 + c * dx, y0 + r * 10.0, 0), kConverterStep)
                    << c << "," << r;
    }
}

TEST_F(SecmImagingTest, StopMidLineSendsEscTurnsTheCellOffAndReturnsToTheOrigin)
{
    Begin({"stepper = 500 500 0", "surface = 20 conductor"}, 1.0);
    auto e = Imaging();
    e->m_fIncrTime = 0.05f;
    e->m_bReturnToOrigin = 1;
    CRunEngine* engine = e.get();
    bool asked = false;
    platform::SetEventPump([engine, &asked] {
        if (!asked && engine->ImageBuffer(1)[2] != 0) asked = (g_bStopRequest = 1) != 0;
    });
    e->RunSecmImaging(nullptr);
    const auto frames = Frames();
    ASSERT_EQ(Frames(kProbeScan).size(), 1u);
    // After the line start: ESC on the wire, the cell off (code 1), the moves home.
    bool cellOff = false;
    for (const auto& f : frames) cellOff |= f.code == CMD_CELL_OFF;
    EXPECT_TRUE(cellOff);
    const auto stage = Stage();
    EXPECT_NEAR(stage.StepperUm(0), 500.0, 1e-3);
    EXPECT_NEAR(stage.StepperUm(1), 500.0, 1e-3);
    EXPECT_EQ(g_bStopRequest, 0);
    EXPECT_GE(OnInstrument(1, [](emulator::Instrument& i) { return i.State().aborts; }), 1);
}

TEST_F(SecmImagingTest, SilentInstrumentEndsTheRunWithLinkFailed)
{
    emulator::EmulatorOptions o;
    o.model = "Sm20";
    o.stageSettings = {"stepper_controller = silent"};
    StartEmulatorOn(1, o);
    ASSERT_EQ(CSerialLink().OpenPort(), 1);
    auto e = Imaging();
    e->RunSecmImaging(nullptr);
    EXPECT_EQ(boxes_.Count("Link failed."), 1);
    EXPECT_TRUE(Frames(kProbeScan).empty());
}

TEST_F(SecmImagingTest, TheDocumentKeepsTheImageThroughSaveAndOpen)
{
    Begin({"stepper = 100 100 0", "surface = 15 insulator", "disk = 10 10 8 1 conductor"});
    const CAppSettings saved = g_appSettings;
    g_appSettings.g_bAutoSaveAfterRun = 1;
    g_appSettings.g_bReturnToOrigin = 0;
    auto doc = WorkstationDocument();
    ASSERT_TRUE(doc);
    ParamSet& p = doc->m_presentParams;
    p.m_nTechnique = TECH_SECM;
    p.m_bElectrodeOn[0] = 1; // the probe's channel is stored with the data
    p.m_nSecmMode = 0;
    p.m_fXDistance = 30;
    p.m_fYDistance = 20;
    p.m_fIncrDist = 10;
    p.m_fIncrTime = 0.01f;
    p.m_fQuietTime = 0;
    p.m_nPositioner = 1;
    p.m_nSensIndex = 7; // 1e-8 A/V
    p.m_fSensitivity = 1e-8f;
    ASSERT_EQ(RunFromDocument(*doc), 1);
    g_appSettings = saved;
    EXPECT_EQ(doc->m_presentParams.m_nPointCount, 6);
    std::vector<float> image1, image2;
    SecmImageGrids(doc->m_presentParams, doc->m_pYRaw, 6, image1, image2);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NE(image1[r * 512 + c], 0.0f) << c << "," << r;
    const std::string path = doc->m_strRunFilePath;
    ASSERT_TRUE(std::filesystem::exists(path));

    auto opened = std::make_unique<CLbDoc>();
    ASSERT_TRUE(opened->AllocateDataArrays(size_t(g_nDataLength)));
    opened->m_nModel = kModelNumberSm20; // a scanning-probe workstation reads its images
    ASSERT_TRUE(opened->OnOpenDocument(path)) << (boxes_.boxes.empty() ? "" : boxes_.boxes.back().text);
    EXPECT_EQ(opened->m_presentParams.m_nTechnique, TECH_SECM);
    const SecmImageLayout layout = SecmImageLayoutOf(opened->m_presentParams);
    EXPECT_EQ(layout.nx, 3);
    EXPECT_EQ(layout.ny, 2);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(opened->m_pYDisp[size_t(k)], doc->m_pYRaw[size_t(k)]) << k;
    // A copy for a look with the program: QRX_SECM_FIXTURE names where.
    if (const char* keep = std::getenv("QRX_SECM_FIXTURE"))
        std::filesystem::copy_file(path, keep, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(path);
}

} // namespace
} // namespace qrx
