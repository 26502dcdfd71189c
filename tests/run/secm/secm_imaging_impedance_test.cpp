// Impedance-mode imaging against the emulated probe stage, whose cell impedance follows the
// probe's distance from a tilted insulator: |Z| of every cell against the model at the cell's
// place (one increment from the start on both axes, lines one increment apart), both long
// directions and both positioners, the teardown, and the refusals before anything moves.
#include "secm_fixture.h"

#include <algorithm>
#include <cmath>

#include "document/app_settings.h"
#include "link/instr_command_code.h"
#include "platform/gfx/recording_backend.h"
#include "run/run_executor.h"
#include "run/run_messages.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

using test::InsulatorIt;
constexpr double kRInf = test::kProbeRInf;

// The surface of "surface = -785 insulator" and "tilt = 0.5 0.3" under a probe at z = 0.
double DistanceAt(double x, double y) { return -785.0 + 0.5 * x + 0.3 * y; }

class ImagingImpedanceTest : public test::SecmTest {
protected:
    void BeginProbeCell()
    {
        SecmTest::BeginProbeCell({"stepper = 1000 1000 0", "surface = -785 insulator", "tilt = 0.5 0.3"});
    }
    std::unique_ptr<CRunEngine> Imaging(float xDist, float yDist, int longDir, int motor)
    {
        auto e = Engine();
        e->m_nTechnique = TECH_SECM;
        e->m_nProbeScanKind = 3;
        e->m_nImpMode = 1;
        e->m_fXDistance = xDist;
        e->m_fYDistance = yDist;
        e->m_fIncrDistance = 10.0f;
        e->m_nLongMoveAxis = longDir;
        e->m_nMotorSelection = motor;
        e->m_bAutoSens = 1;
        MeasureImpedance(*e);
        return e;
    }
};

TEST_F(ImagingImpedanceTest, EveryCellHoldsTheImpedanceOfItsPlace)
{
    struct Case {
        float xDist, yDist;
        int longDir, motor;
    };
    const Case cases[] = {{40, -30, 0, 0}, {40, -30, 1, 0}, {-30, 20, 0, 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.xDist) + " " + std::to_string(k.yDist) + " long " + std::to_string(k.longDir) +
                     " motor " + std::to_string(k.motor));
        boxes_.boxes.clear();
        ResetProbeState();
        if (k.xDist < 0) g_fPiezoPositionX = 50.0f;
        BeginProbeCell();
        auto e = Imaging(k.xDist, k.yDist, k.longDir, k.motor);
        if (k.xDist < 0) e->MovePiezoX(0.0f);
        e->RunSecmImagingImpedance(nullptr);
        ASSERT_TRUE(boxes_.boxes.empty()) << boxes_.boxes.front().text;
        const int nx = int(std::fabs(k.xDist) / 10.0f), ny = int(std::fabs(k.yDist) / 10.0f);
        const double dx = std::copysign(10.0, k.xDist), dy = std::copysign(10.0, k.yDist);
        const double x0 = 1000.0 + (k.xDist < 0 ? 50.0 : 0.0), y0 = 1000.0; // the probe's place at the start
        const float* re = e->ImageBuffer(1);
        const float* im = e->ImageBuffer(2);
        for (int r = 0; r < ny; ++r)
            for (int c = 0; c < nx; ++c) {
                const double d = DistanceAt(x0 + (c + 1) * dx, y0 + (r + 1) * dy);
                const double want = kRInf / InsulatorIt(d / 5.0, 10.0);
                const double got = std::hypot(re[r * CRunEngine::kImageSide + c], im[r * CRunEngine::kImageSide + c]);
                EXPECT_NEAR(got, want, 0.01 * want) << c << "," << r << " d " << d;
            }
        EXPECT_EQ(e->m_nCompleteLines, k.longDir == 0 ? ny : nx);
        // The image as the document takes it: Z' of cell (c, r) at point r x nx + c, Z'' behind.
        ASSERT_EQ(e->m_nPointCount, nx * ny);
        for (int r = 0; r < ny; ++r)
            for (int c = 0; c < nx; ++c) {
                EXPECT_EQ(e->YBuffer()[r * nx + c], re[r * CRunEngine::kImageSide + c]);
                EXPECT_EQ(e->YBuffer()[nx * ny + r * nx + c], im[r * CRunEngine::kImageSide + c]);
            }
        EXPECT_FLOAT_EQ(e->m_fFrequency, 0.9999f * 20000.0f);
        const auto rest = Frames(CMD_SET_SINE_WAVE);
        ASSERT_FALSE(rest.empty());
        EXPECT_EQ(rest.back().words, (std::vector<uint16_t>{0, 0, 1, 5368, 0, 0, 0}));
        EXPECT_FALSE(OnInstrument(1, [](emulator::Instrument& i) { return i.State().cellOn; }));
    }
}

TEST_F(ImagingImpedanceTest, TheImpedanceTechniquesMeasurementModeLeavesTheProbeReadingAlone)
{
    // The engine's impedance measurement mode word comes from the A.C. impedance technique's
    // own parameter (0 its multi-frequency mode, a new document's default). The probe's
    // potential gain belongs on the potential channel whatever that word says: each cell still
    // holds the |Z| of its place.
    for (int mode : {0, 2}) {
        SCOPED_TRACE(mode);
        ResetProbeState();
        BeginProbeCell();
        auto e = Imaging(20, -10, 0, 0);
        e->m_nImpMode = mode;
        e->RunSecmImagingImpedance(nullptr);
        ASSERT_TRUE(boxes_.boxes.empty()) << boxes_.boxes.front().text;
        EXPECT_EQ(e->m_nImpMode, mode);
        for (int c = 0; c < 2; ++c) {
            const double d = DistanceAt(1000.0 + (c + 1) * 10.0, 990.0);
            const double want = kRInf / InsulatorIt(d / 5.0, 10.0);
            EXPECT_NEAR(std::hypot(e->ImageBuffer(1)[c], e->ImageBuffer(2)[c]), want, 0.01 * want) << c;
        }
    }
}

TEST_F(ImagingImpedanceTest, TheLiveScaleIsLabelledInOhmAndTheLastRedrawLeavesNothingPending)
{
    // The cells are drawn by |Z| in ohm: so are the colour bar's labels (not "Log Z"). The
    // probe nears the insulator along the line, so the range widens on the way.
    ResetProbeState();
    BeginProbeCell();
    auto e = Imaging(-40, -20, 0, 0);
    g_fPiezoPositionX = 50.0f;
    e->MovePiezoX(0.0f);
    platform::RecordingBackend rec;
    platform::DeviceContext dc{rec};
    g_bRedrawRequest = 0;
    e->RunSecmImagingImpedance(&dc);
    ASSERT_TRUE(boxes_.boxes.empty()) << boxes_.boxes.front().text;
    int ohm = 0, logZ = 0;
    for (const std::string& t : rec.Texts()) {
        ohm += t.size() > 4 && t.compare(t.size() - 4, 4, " ohm") == 0;
        logZ += t.find("Log Z") != std::string::npos;
    }
    EXPECT_GE(ohm, 5);
    EXPECT_EQ(logZ, 0);
    EXPECT_EQ(g_bRedrawRequest, 0);
    float top = 0;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c)
            top = std::max(top, std::hypot(e->ImageBuffer(1)[r * 512 + c], e->ImageBuffer(2)[r * 512 + c]));
    EXPECT_GE(e->m_block.F(99), top);
}

TEST_F(ImagingImpedanceTest, RunFromTheDocumentHandsTheImageOver)
{
    // Run Experiment on a new document's parameters (the impedance mode word at its default):
    // the document receives Z' of every cell with Z'' behind, and |Z| is the map's.
    ResetProbeState();
    BeginProbeCell();
    const CAppSettings saved = g_appSettings;
    g_appSettings.g_bCheckConnection = 0;
    g_appSettings.g_bReturnToOrigin = 0;
    auto doc = WorkstationDocument();
    ASSERT_TRUE(doc);
    ParamSet& p = doc->m_presentParams;
    p.m_nTechnique = TECH_SECM;
    p.m_nSecmMode = 3;
    p.m_fXDistance = 30;
    p.m_fYDistance = -20;
    p.m_fIncrDist = 10;
    p.m_fIncrTime = 0.1f;
    p.m_fQuietTime = 0;
    p.m_fFrequency = 20000;
    p.m_fAmplitude = 0.01f;
    p.m_bAutoSensitivity = 1;
    p.m_nPositioner = 0;
    RunFromDocument(*doc);
    g_appSettings = saved;
    ASSERT_TRUE(boxes_.boxes.empty()) << boxes_.boxes.front().text;
    ASSERT_EQ(doc->m_presentParams.m_nPointCount, 6);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) {
            const double d = DistanceAt(1000.0 + (c + 1) * 10.0, 1000.0 - (r + 1) * 10.0);
            const double want = kRInf / InsulatorIt(d / 5.0, 10.0);
            const size_t k = size_t(r * 3 + c);
            EXPECT_NEAR(std::hypot(doc->m_pYRaw[k], doc->m_pYRaw[6 + k]), want, 0.01 * want) << c << "," << r;
        }
}

TEST_F(ImagingImpedanceTest, PositionerChoiceWarnsOnceAndSm00UsesTheSteppers)
{
    // Motor Selection Piezo, X within the 100 um range and Y beyond it: one warning, steppers.
    BeginProbeCell();
    auto e = Imaging(100, 150, 0, 2);
    e->m_fIncrDistance = 50.0f;
    e->RunSecmImagingImpedance(nullptr);
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].text, "Imaging size exceeds piezo range.\nStepper motor will be used for imaging.");
    EXPECT_EQ(e->m_block.I(300), 0);
    EXPECT_EQ(e->m_nCompleteLines, 3);
    // Sm00: the steppers whatever the choice, without a warning.
    boxes_.boxes.clear();
    auto s = Imaging(20, 20, 0, 2);
    s->m_nModel = kModelNumberSm00;
    s->RunSecmImagingImpedance(nullptr);
    EXPECT_TRUE(boxes_.boxes.empty());
    EXPECT_EQ(s->m_block.I(300), 0);
    EXPECT_EQ(s->m_nCompleteLines, 2);
}

TEST_F(ImagingImpedanceTest, ACellBeyondTheColourRangeWidensItAndWaitsForTheRedraw)
{
    // |Z0| = 2000 ohm: 1800 .. 2200; a 2500 ohm cell raises the maximum to 2200 x 1.1 = 2420.
    auto e = Engine();
    e->m_nTechnique = TECH_SECM;
    e->m_nProbeScanKind = 3;
    e->m_fStepValue1 = 2000.0f;
    e->m_plot.m_fValueMin = 0.9f * 2000.0f;
    e->m_plot.m_fValueMax = 1.1f * 2000.0f;
    g_bRedrawRequest = 0;
    e->DrawImageCell(nullptr, 0, 0, 2500.0f);
    EXPECT_FLOAT_EQ(e->m_block.F(99), 2420.0f);
    EXPECT_FLOAT_EQ(e->m_block.F(98), 1800.0f);
    EXPECT_EQ(g_bRedrawRequest, 1);
    g_bRedrawRequest = 0;
}

TEST_F(ImagingImpedanceTest, TheRedrawShowsTheMagnitudeOfTheStoredZ)
{
    // Z' = 1200 and Z'' = -1600 ohm stored: the redraw draws |Z| = 2000 within 1800 .. 2200,
    // as the live cell was drawn, not Z' (which would lie outside the range).
    CRunEngine e;
    e.m_nTechnique = TECH_SECM;
    e.m_nProbeScanKind = 3;
    e.m_fIncrDistance = 10.0f;
    e.m_plot.m_fXMax = e.m_plot.m_fScanX = 20;
    e.m_plot.m_fYMax = e.m_plot.m_fScanY = 10;
    e.m_plot.m_fScanStep = 10;
    e.m_block.I(302) = 2;
    e.m_block.I(303) = 1;
    e.m_fStepValue1 = 2000.0f;
    e.m_block.F(98) = 1800.0f;
    e.m_block.F(99) = 2200.0f;
    e.ImageBuffer(1)[0] = e.ImageBuffer(1)[1] = 1200.0f;
    e.ImageBuffer(2)[0] = e.ImageBuffer(2)[1] = -1600.0f;
    e.m_nCompleteLines = 0;
    e.m_nImageX = 2;
    platform::RecordingBackend rec;
    platform::DeviceContext dc{rec};
    g_bRedrawRequest = 0;
    e.RedrawSecmImage(&dc);
    EXPECT_EQ(e.m_szStatus, "X=10.0000um  Y=0.0000um  Z=2.000e+003 Ohm        ");
    EXPECT_FLOAT_EQ(e.m_block.F(98), 1800.0f);
    EXPECT_FLOAT_EQ(e.m_block.F(99), 2200.0f);
    g_bRedrawRequest = 0;
}

TEST_F(ImagingImpedanceTest, The2500OhmCellWaitsForTheRedrawWhichDrawsEveryCellInOneRange)
{
    // |Z0| = 2000 ohm: 1800 .. 2200. A line of 2000, 2500 and 2100 ohm (stored as Z' and Z'').
    // Live, the 2500 ohm cell raises the maximum to 2420 and is not drawn. The redraw at the
    // end of the line then draws all three cells in one range that holds them, 2000 x 1.1^3 =
    // 2662 ohm at the top, and leaves nothing for a later redraw.
    CRunEngine e;
    e.m_nTechnique = TECH_SECM;
    e.m_nProbeScanKind = 3;
    e.m_fIncrDistance = 10.0f;
    e.m_plot.m_fXMax = e.m_plot.m_fScanX = 30;
    e.m_plot.m_fYMax = e.m_plot.m_fScanY = 20;
    e.m_plot.m_fScanStep = 10;
    e.m_block.I(302) = 3;
    e.m_block.I(303) = 2;
    e.m_fStepValue1 = 2000.0f;
    e.m_block.F(98) = e.m_plot.m_fValueMin = 0.9f * 2000.0f;
    e.m_block.F(99) = e.m_plot.m_fValueMax = 1.1f * 2000.0f;
    const float zre[3] = {1200.0f, 1500.0f, 2100.0f}, zim[3] = {-1600.0f, -2000.0f, 0.0f};
    platform::RecordingBackend rec;
    platform::DeviceContext dc{rec};
    auto fills = [](const platform::RecordingBackend& r) {
        size_t n = 0;
        for (const auto& g : r.Records())
            n += g.kind == platform::GfxRecord::Kind::Polygon || g.kind == platform::GfxRecord::Kind::FillRect;
        return n;
    };
    g_bRedrawRequest = 0;
    for (int c = 0; c < 3; ++c) {
        e.ImageBuffer(1)[c] = zre[c];
        e.ImageBuffer(2)[c] = zim[c];
        e.m_nImageX = c;
        const size_t before = fills(rec);
        e.DrawImageCell(&dc, c, 0, std::hypot(zre[c], zim[c]));
        if (c == 1) {
            EXPECT_EQ(fills(rec), before); // not drawn live
            EXPECT_FLOAT_EQ(e.m_block.F(99), 2420.0f);
            EXPECT_FLOAT_EQ(e.m_block.F(98), 1800.0f);
            EXPECT_EQ(g_bRedrawRequest, 1);
        } else {
            EXPECT_GT(fills(rec), before);
        }
    }
    // The end of the line: one complete line, the redraw requested.
    e.m_nImageX = 3;
    e.m_nCompleteLines = 1;
    platform::RecordingBackend redrawn;
    platform::DeviceContext redrawDc{redrawn};
    e.RedrawSecmImage(&redrawDc);
    EXPECT_EQ(g_bRedrawRequest, 0);
    EXPECT_NEAR(e.m_block.F(99), 2662.0f, 0.01f);
    EXPECT_FLOAT_EQ(e.m_block.F(98), 1800.0f);
    // The same redraw without cells draws three fills fewer.
    std::fill(e.ImageBuffer(1), e.ImageBuffer(1) + 3, 0.0f);
    std::fill(e.ImageBuffer(2), e.ImageBuffer(2) + 3, 0.0f);
    platform::RecordingBackend bare;
    platform::DeviceContext bareDc{bare};
    e.RedrawSecmImage(&bareDc);
    EXPECT_EQ(fills(redrawn) - fills(bare), 3u);
    g_bRedrawRequest = 0;
}

TEST_F(ImagingImpedanceTest, AutoSensOffKeepsTheStartSensitivityAndCompensatesOnlyAtTheStart)
{
    // Offset compensation asked for (Bias DC). AutoSens off: after the first reading (the
    // first record, code 99) neither the sensitivity (code 120) nor the offset (its sums,
    // code 7) is touched again until the cell goes off, and the 1e-6 A/V set at the start
    // still measures every cell. AutoSens on sets each cell's sensitivity from the last |Z|.
    for (int autoSens : {0, 1}) {
        SCOPED_TRACE(autoSens);
        boxes_.boxes.clear();
        ResetProbeState();
        BeginProbeCell();
        auto e = Imaging(30, -20, 0, 0);
        e->m_bAutoSens = autoSens;
        e->m_nSensIndex = 5; // code 6: 1e-6 A/V
        e->m_nBiasDcMode = 1;
        e->RunSecmImagingImpedance(nullptr);
        ASSERT_TRUE(boxes_.boxes.empty()) << boxes_.boxes.front().text;
        ASSERT_EQ(e->m_nCompleteLines, 2);
        const auto frames = Frames();
        size_t first = frames.size(), off = frames.size();
        for (size_t k = 0; k < frames.size(); ++k) {
            if (frames[k].code == 99 && first == frames.size()) first = k;
            if (frames[k].code == CMD_CELL_OFF) off = k;
        }
        ASSERT_LT(first, off);
        int sums = 0, sensitivities = 0, sumsBefore = 0;
        for (size_t k = 0; k < frames.size(); ++k) {
            if (k < first) sumsBefore += frames[k].code == CMD_READ_ADC_SUM;
            if (k <= first || k >= off) continue;
            sums += frames[k].code == CMD_READ_ADC_SUM;
            sensitivities += frames[k].code == CMD_SET_CELL_CONFIG;
        }
        EXPECT_GE(sumsBefore, 1); // the offset was measured at the start
        if (autoSens == 0) {
            EXPECT_EQ(sums, 0);
            EXPECT_EQ(sensitivities, 0);
            EXPECT_FLOAT_EQ(e->m_block.F(473), 1e-6f); // the A/V of channel 1
        } else {
            EXPECT_GE(sensitivities, 6); // one per cell at least
        }
        const float* re = e->ImageBuffer(1);
        const float* im = e->ImageBuffer(2);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c) {
                const double d = DistanceAt(1000.0 + (c + 1) * 10.0, 1000.0 - (r + 1) * 10.0);
                const double want = kRInf / InsulatorIt(d / 5.0, 10.0);
                EXPECT_NEAR(std::hypot(re[r * 512 + c], im[r * 512 + c]), want, 0.01 * want) << c << "," << r;
            }
    }
}

TEST_F(ImagingImpedanceTest, StopAndSilenceEndTheRunThroughItsTeardown)
{
    for (int silent : {0, 1})
        for (int after : {3, 30}) {
            SCOPED_TRACE(std::string("silent ") + std::to_string(silent) + " after " + std::to_string(after));
            boxes_.boxes.clear();
            ResetProbeState();
            ClearRunControlFlags();
            BeginProbeCell();
            auto e = Imaging(40, 30, 0, 0);
            int pumps = 0;
            bool done = false;
            platform::SetEventPump([&] {
                if (done || ++pumps < after) return;
                done = true;
                if (silent) Emu(1).SetStreamSilentAfter(long(Emu(1).Counts().sent));
                else g_bStopRequest = 1;
            });
            e->RunSecmImagingImpedance(nullptr);
            platform::SetEventPump({});
            EXPECT_TRUE(done);
            EXPECT_EQ(g_bStopRequest, 0);
            EXPECT_LT(e->m_nCompleteLines, 3);
            if (silent) {
                // Named once, by the reader or the link check that met the silence.
                EXPECT_EQ(boxes_.boxes.size(), 1u);
            } else {
                EXPECT_TRUE(boxes_.boxes.empty());
                EXPECT_FALSE(OnInstrument(1, [](emulator::Instrument& i) { return i.State().cellOn; }));
            }
        }
}

TEST_F(ImagingImpedanceTest, LowFrequencyOrNoCellIsRefusedBeforeAnythingMoves)
{
    BeginProbeCell();
    auto low = Imaging(40, 30, 0, 0);
    low->m_fFrequency = 900.0f;
    auto small = Imaging(5, 30, 0, 0);
    const size_t before = Frames().size();
    low->RunSecmImagingImpedance(nullptr);
    small->RunSecmImagingImpedance(nullptr);
    EXPECT_EQ(boxes_.boxes.size(), 2u);
    EXPECT_EQ(Frames().size(), before);
}

} // namespace
} // namespace qrx
