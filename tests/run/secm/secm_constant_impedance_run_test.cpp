// The constant-impedance probe runs against the emulated probe stage, whose probe impedance is
// R_INF / I_T(d / a) over an insulator: held at Zset, the probe keeps the distance d* where
// I_T = R_INF / Zset, so its height follows the surface and its DC current is i_inf R_INF / Zset
// wherever it is. The expected values come from the insulator's approach curve inverted here.
#include "secm_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "document/app_settings.h"
#include "files/data_file_doc.h"
#include "files/data_file_rec.h"
#include "link/instr_command_code.h"
#include "run/run_entry.h"
#include "run/run_executor.h"
#include "techniques/technique_catalogue.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

constexpr double kRInf = test::kProbeRInf, kZset = 20000.0, kIInf = 1e-9;
constexpr float kMaxIncr = 1.0f;

// The surface of "surface = Z0 insulator", "tilt = TX TY" and bands "band = x FROM TO H
// insulator" (the last one listed on top; H toward the probe).
struct Surface {
    double z0 = 545.5, tx = 0.02, ty = 0.01;
    double stepperZ = 500; // where the stepper stands at the start (um)
    struct Band {
        double from, to, h;
    };
    std::vector<Band> bands = {{25, 1000, 2}};
    double At(double x, double y) const
    {
        double h = 0;
        for (const Band& b : bands)
            if (x >= b.from && x <= b.to) h = b.h;
        return z0 + tx * x + ty * y - h;
    }
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> l = {"stepper = 0 0 " + std::to_string(stepperZ), "impedance = 10000 0",
                                      "probe = 5 10", "surface = " + std::to_string(z0) + " insulator",
                                      "tilt = " + std::to_string(tx) + " " + std::to_string(ty)};
        for (const Band& b : bands)
            l.push_back("band = x " + std::to_string(b.from) + " " + std::to_string(b.to) + " " + std::to_string(b.h) +
                        " insulator");
        return l;
    }
};

class ConstantImpedanceRunTest : public test::SecmTest {
protected:
    // The stage with the probe at stepper 500 um and Z piezo `piezoZ` (40 um: no re-centring,
    // the approach starts 5.5 um from the default surface, near the set distance).
    void BeginStage(const Surface& s, float piezoZ = 40.0f)
    {
        Begin(s.Lines(), 1e6);
        if (HasFatalFailure()) return;
        g_bStepperReady = 1;
        g_dStepperPositionZ = s.stepperZ;
        g_fPiezoPositionZ = piezoZ;
        Engine()->MovePiezoZ(0.0f);
    }
    void Prepare(CRunEngine& e)
    {
        e.m_fImpedanceSetOhm = float(kZset);
        e.m_fTolerance = 0.5f;
        e.m_fMaxIncr = kMaxIncr;
        e.m_block.I(209) = 8;
        e.m_block.F(473) = 1e-8f;
        MeasureImpedance(e);
    }
    std::unique_ptr<CRunEngine> Imaging(float xDist, float yDist, int longDir, int motor)
    {
        auto e = Engine();
        e->m_nTechnique = TECH_SECM;
        e->m_nProbeScanKind = 4;
        e->m_fXDistance = xDist;
        e->m_fYDistance = yDist;
        e->m_fIncrDistance = 10.0f;
        e->m_nLongMoveAxis = longDir;
        e->m_nMotorSelection = motor;
        Prepare(*e);
        return e;
    }
    std::unique_ptr<CRunEngine> ScanCurve(int axis, float travel, float incr)
    {
        auto e = Engine();
        e->m_nTechnique = TECH_PSC;
        e->m_nProbeScanKind = 4;
        e->m_nScanDirection = axis;
        e->m_fXDistance = travel;
        e->m_fIncrDistance = incr;
        e->m_nMotorSelection = 0;
        Prepare(*e);
        return e;
    }
    std::vector<emulator::ImpedanceLogPoint> Log() { return Stage().impedanceLog; }
};

// ---- heights, currents and the raster against the surface ------------------------------------

TEST_F(ConstantImpedanceRunTest, HeightImageEqualsATiltedPlaneWithAStep)
{
    struct Case {
        float xDist, yDist;
        int longDir, motor;
    };
    // Piezo and stepper; lines along X and along Y.
    const Case cases[] = {{20, 20, 0, 0}, {20, 20, 1, 1}};
    Surface s;
    s.bands = {{15, 1000, 2}};
    for (const Case& k : cases) {
        SCOPED_TRACE("long " + std::to_string(k.longDir) + " motor " + std::to_string(k.motor));
        boxes_.boxes.clear();
        ResetProbeState();
        BeginStage(s);
        auto e = Imaging(k.xDist, k.yDist, k.longDir, k.motor);
        e->m_bReturnToOrigin = 1;
        e->RunSecmImagingConstantImpedance(nullptr);
        ASSERT_TRUE(boxes_.boxes.empty()) << boxes_.boxes.front().text;
        const int nx = 2, ny = 2;
        EXPECT_EQ(e->m_nCompleteLines, k.longDir == 0 ? ny : nx);
        EXPECT_FLOAT_EQ(e->m_fFrequency, 0.9999f * 20000.0f);
        const float* height = e->ImageBuffer(1);
        const float* current = e->ImageBuffer(2);
        // Cell (c, r) lies (c + 1, r + 1) increments from the start (0, 0).
        const double h00 = height[0] - s.At(10, 10);
        for (int r = 0; r < ny; ++r)
            for (int c = 0; c < nx; ++c) {
                const int at = r * CRunEngine::kImageSide + c;
                EXPECT_NEAR(height[at] - h00, s.At(10.0 * (c + 1), 10.0 * (r + 1)), 0.1) << c << "," << r;
                EXPECT_NEAR(std::fabs(current[at]), kIInf * kRInf / kZset, 0.02 * kIInf * kRInf / kZset)
                    << c << "," << r;
                // The document's data: heights cell by cell, the currents behind them.
                EXPECT_EQ(e->YBuffer()[r * nx + c], height[at]);
                EXPECT_EQ(e->YBuffer()[nx * ny + r * nx + c], current[at]);
            }
        EXPECT_EQ(e->m_nPointCount, nx * ny);
        // The trajectory: the probe stood on the start line and on lines one increment apart.
        const auto log = Log();
        std::set<long> across;
        for (const auto& p : log) across.insert(std::lround(k.longDir == 0 ? p.yUm : p.xUm));
        const std::set<long> lines = {0, 10, 20};
        EXPECT_EQ(across, lines);
        EXPECT_NEAR(log.back().zOhm, kZset, 0.005 * kZset);
        // Lines of two points: every point is among the last four of its line, so every
        // regulation step of the Z piezo stays within Max Z Incr / 5, the 2 um step included.
        double largest = 0;
        for (size_t j = 1; j < log.size(); ++j)
            if (std::lround(log[j].xUm) == std::lround(log[j - 1].xUm) &&
                std::lround(log[j].yUm) == std::lround(log[j - 1].yUm) && std::lround(log[j].xUm) != 0 &&
                std::lround(log[j].yUm) != 0)
                largest = std::max(largest, std::fabs(log[j].piezoZUm - log[j - 1].piezoZUm));
        EXPECT_LE(largest, kMaxIncr / 5.0 + 0.002);
        // The end: the generator at rest, the cell off, the probe back over its start.
        const auto rest = Frames(CMD_SET_SINE_WAVE);
        ASSERT_FALSE(rest.empty());
        EXPECT_EQ(rest.back().words, (std::vector<uint16_t>{0, 0, 1, 5368, 0, 0, 0}));
        EXPECT_FALSE(OnInstrument(1, [](emulator::Instrument& i) { return i.State().cellOn; }));
        const auto stage = Stage();
        EXPECT_NEAR(stage.ProbeUm(0), 0.0, 0.01);
        EXPECT_NEAR(stage.ProbeUm(1), 0.0, 0.01);
    }
}

// The stepper's share of a record's Z.
double StepperZ(const emulator::ImpedanceLogPoint& p) { return p.zUm - p.piezoZUm; }

TEST_F(ConstantImpedanceRunTest, ScanCurveProfileLayoutAndStepLimits)
{
    // 2 um steps up at x = 30 (the third point, still cautious) and at x = 60 (the sixth).
    // The approach starts 8 um from the surface.
    Surface s;
    s.z0 = 548;
    s.ty = 0;
    s.bands = {{25, 1000, 2}, {55, 1000, 4}};
    BeginStage(s);
    auto e = ScanCurve(0, 70, 10);
    e->RunProbeScanCurveConstantImpedance(nullptr);
    ASSERT_TRUE(boxes_.boxes.empty()) << boxes_.boxes.front().text;
    ASSERT_EQ(e->m_nPointCount, 7);
    const float* X = e->XBuffer();
    const float* Y = e->YBuffer();
    const double i = kIInf * kRInf / kZset;
    for (int k = 0; k < 7; ++k) {
        const double x = 10.0 * (k + 1);
        EXPECT_FLOAT_EQ(X[k], float(x));
        EXPECT_NEAR(Y[k] - Y[0], s.At(x, 0) - s.At(10, 0), 0.1) << k;
        // The currents stand behind the heights at the same distances.
        EXPECT_FLOAT_EQ(X[7 + k], float(x));
        EXPECT_NEAR(std::fabs(Y[7 + k]), i, 0.02 * i) << k;
    }
    const auto log = Log();
    ASSERT_GT(log.size(), 20u);
    // The excitation's record, then the approach: -0.001 um first, five steps within m / 5, then
    // larger ones.
    EXPECT_NEAR(StepperZ(log[1]) - StepperZ(log[0]), -0.001, 1e-6);
    double later = 0;
    size_t j = 1;
    for (; j + 1 < log.size() && std::lround(log[j + 1].xUm) == 0; ++j) {
        const double step = StepperZ(log[j + 1]) - StepperZ(log[j]);
        if (j <= 5) {
            EXPECT_GT(step, 0.0) << j;
            EXPECT_LE(step, kMaxIncr / 5.0 + 1e-6) << j;
        } else {
            later = std::max(later, step);
        }
    }
    EXPECT_GT(later, kMaxIncr / 5.0 + 0.1);
    EXPECT_LE(later, kMaxIncr + 1e-6);
    // The regulation: within m / 5 for the first five points, up to m after them.
    double cautious = 0, free = 0;
    for (++j; j < log.size(); ++j)
        if (std::lround(log[j].xUm) == std::lround(log[j - 1].xUm)) {
            double& largest = std::lround(log[j].xUm) <= 50 ? cautious : free;
            largest = std::max(largest, std::fabs(log[j].piezoZUm - log[j - 1].piezoZUm));
        }
    EXPECT_LE(cautious, kMaxIncr / 5.0 + 0.002);
    EXPECT_GT(free, kMaxIncr / 2.0);
    // The DC current is read with the sine's amplitude at 0, and the amplitude comes back.
    const auto amplitude = Frames(83);
    ASSERT_EQ(amplitude.size(), 14u);
    for (size_t k = 0; k < amplitude.size(); k += 2) {
        EXPECT_EQ(amplitude[k].words, std::vector<uint16_t>{0});
        EXPECT_EQ(amplitude[k + 1].words, std::vector<uint16_t>{uint16_t(std::trunc(0.01f * 1.414f * 4095.0f))});
    }
    EXPECT_FALSE(OnInstrument(1, [](emulator::Instrument& i) { return i.State().cellOn; }));
}

// ---- the stages one by one ---------------------------------------------------------------------

TEST_F(ConstantImpedanceRunTest, AnOpenLoopZPiezoOfTenMillimetresHoldsEveryPoint)
{
    // The workstation's Z piezo driven open loop over its 10000 um range moves 10000 / (0.9 x
    // 65535) = 0.17 um a converter code, and |Z| changes by about 2 % a code near 2 R_INF: the
    // 0.5 % band lies between two codes. Every point is still held (the run ends with its three
    // points) and the heights follow the surface's 2 um step within the codes.
    const double code = 10000.0 / (0.9 * 65535.0);
    g_fPiezoRange[2] = 10000.0f;
    Surface s;
    s.ty = 0;
    s.bands = {{15, 1000, 2}};
    emulator::EmulatorOptions o;
    o.model = "Sm20";
    o.timeScale = 1e6;
    o.stageSettings = {"range = 100", "range_z = 10000"};
    for (const auto& l : s.Lines()) o.stageSettings.push_back(l);
    StartEmulatorOn(1, o);
    ASSERT_EQ(CSerialLink().OpenPort(), 1);
    g_bStepperReady = 1;
    g_dStepperPositionZ = s.stepperZ;
    g_fPiezoPositionZ = 40.0f;
    auto e = ScanCurve(0, 30, 10);
    e->m_bPiezoInUse = 1;
    e->MovePiezoZ(0.0f);
    e->RunProbeScanCurveConstantImpedance(nullptr);
    ASSERT_TRUE(boxes_.boxes.empty()) << boxes_.boxes.front().text;
    ASSERT_EQ(e->m_nPointCount, 3);
    const float* Y = e->YBuffer();
    for (int k = 1; k < 3; ++k) {
        const double x = 10.0 * (k + 1);
        EXPECT_NEAR(Y[k] - Y[0], s.At(x, 0) - s.At(10, 0), 4 * code) << k;
    }
    // Each point ends within two codes of where |Z| crosses Zset: the probe stands near the
    // set distance (|Z| within the 2 % a code of Zset, twice).
    EXPECT_NEAR(Log().back().zOhm, kZset, 0.05 * kZset);
}

TEST_F(ConstantImpedanceRunTest, ExcitationBandsOfTheFrequencyAfterTheFactor)
{
    // 1000 Hz runs at 999.9 Hz in the low band (ranges 10 V, signal filter 1, band word -20);
    // 100000 Hz at 99990 Hz in the middle band (2.5 V, signal filter 0, -50); neither sends the
    // run-setup command. 200000 Hz is in the high band (2.5 V, -200, the run-setup word 1 first
    // and the potential and signal filter commands). The FT mode word of the parameter set does
    // not spoil the |Z| of 10 kOhm.
    struct Case {
        float hz;
        uint16_t range, signalFilter, bandWord;
        bool runSetup;
    };
    const Case cases[] = {
        {1000.0f, 1, 1, 65516, false}, {100000.0f, 0, 0, 65486, false}, {200000.0f, 0, 0, 65336, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hz);
        // The probe far from the substrate: |Z| = R_INF.
        Surface far;
        far.z0 = 5000;
        BeginStage(far);
        auto e = ScanCurve(0, 40, 10);
        e->m_nImpMode = 0;
        e->m_fFrequency = 0.9999f * c.hz;
        e->CiSaveSensitivity();
        ASSERT_EQ(e->CiExcitation(nullptr, false), CRunEngine::CiEnd::Done);
        EXPECT_NEAR(e->m_fImpZ, kRInf, 0.01 * kRInf);
        EXPECT_EQ(e->m_nImpMode, 0); // the parameter set's word is the set's own
        EXPECT_FLOAT_EQ(e->m_fFrequency, 0.9999f * c.hz);
        const auto all = Frames();
        size_t record = 0;
        while (record < all.size() && all[record].code != 99) ++record;
        ASSERT_LT(record, all.size());
        EXPECT_EQ(all[record].words[7], 2048);
        EXPECT_EQ(all[record].words[8], c.bandWord);
        EXPECT_EQ(all[record].words[11], 2);
        // The band's ranges, then at once its filters (the measurement sets its own later).
        int ranges = -1, runSetup = -1;
        for (size_t k = 0; k < record; ++k) {
            if (all[k].code == 9) ranges = int(k);
            if (all[k].code == 43 && runSetup < 0) runSetup = int(k);
        }
        ASSERT_GE(ranges, 0);
        EXPECT_EQ(all[size_t(ranges)].words, (std::vector<uint16_t>{c.range, c.range}));
        EXPECT_EQ(runSetup >= 0, c.runSetup);
        if (c.runSetup) {
            EXPECT_LT(runSetup, ranges);
            EXPECT_EQ(all[size_t(runSetup)].words, std::vector<uint16_t>{1});
            EXPECT_EQ(all[size_t(ranges) + 1].code, CMD_SET_POTENTIAL_FILTER);
            EXPECT_EQ(all[size_t(ranges) + 1].words, std::vector<uint16_t>{6});
            EXPECT_EQ(all[size_t(ranges) + 2].code, CMD_SET_SIGNAL_FILTER);
            EXPECT_EQ(all[size_t(ranges) + 2].words, std::vector<uint16_t>{c.signalFilter});
        } else {
            ASSERT_EQ(all[size_t(ranges) + 1].code, 6);
            EXPECT_EQ(all[size_t(ranges) + 1].words[0], 6);
            EXPECT_EQ(all[size_t(ranges) + 1].words[2], c.signalFilter);
        }
        // After the first measurement both ranges are 10 V whatever the band.
        EXPECT_EQ(all.back().code, 9);
        EXPECT_EQ(all.back().words, (std::vector<uint16_t>{1, 1}));
        Emu(1).Stop();
    }
}

TEST_F(ConstantImpedanceRunTest, ZPiezoRecentringLeavesFortyFourAndBringsFortySixDown)
{
    // Max Z Incr 0.5: at 46 um the piezo ramps down 6 um first, then the stepper moves
    // 6 - 10 x 0.5 = 1 um toward the substrate. At 44 um nothing moves.
    for (float start : {44.0f, 46.0f}) {
        SCOPED_TRACE(start);
        ResetProbeState();
        BeginStage(Surface{}, 0.0f);
        auto e = ScanCurve(0, 40, 10);
        e->m_fMaxIncr = 0.5f;
        e->MovePiezoZ(start);
        const size_t before = Frames().size();
        e->CiRecentreZ();
        auto all = Frames();
        const std::vector<emulator::ReceivedFrame> moves(all.begin() + std::ptrdiff_t(before), all.end());
        const auto stage = Stage();
        if (start == 44.0f) {
            EXPECT_TRUE(moves.empty());
            EXPECT_FLOAT_EQ(g_fPiezoPositionZ, 44.0f);
            EXPECT_EQ(stage.stepperNm[2], 500000);
            continue;
        }
        EXPECT_FLOAT_EQ(g_fPiezoPositionZ, 40.0f);
        EXPECT_NEAR(stage.piezoUm[2], 40.0, 0.002);
        EXPECT_EQ(stage.stepperNm[2], 501000);
        ASSERT_FALSE(moves.empty());
        EXPECT_EQ(moves.front().code, 65); // the piezo first
    }
}

TEST_F(ConstantImpedanceRunTest, RefusalsComeBeforeAnyFrame)
{
    struct Case {
        bool imaging;
        int axis;
        float hz, size;
        std::string text;
    };
    const Case cases[] = {
        {false, 2, 20000, 40, "No constant impedance probe scan mode for Z axis."},
        {false, 0, 900, 40, "The impedance of the probe is measured above 900 Hz only.\nChoose a higher frequency."},
        {false, 0, 20000, 5, "The travel distance is shorter than one increment: there is no point to measure."},
        {true, 0, 900, 40, "The impedance of the probe is measured above 900 Hz only.\nChoose a higher frequency."},
        {true, 0, 20000, 5, "The image area is smaller than one increment: there is no cell to measure."},
    };
    BeginStage(Surface{});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        boxes_.boxes.clear();
        auto e = c.imaging ? Imaging(c.size, 30, 0, 0) : ScanCurve(c.axis, c.size, 10);
        e->m_fFrequency = c.hz;
        const size_t before = Frames().size();
        if (c.imaging) e->RunSecmImagingConstantImpedance(nullptr);
        else e->RunProbeScanCurveConstantImpedance(nullptr);
        ASSERT_EQ(boxes_.boxes.size(), 1u);
        EXPECT_EQ(boxes_.boxes[0].text, c.text);
        EXPECT_EQ(Frames().size(), before);
    }
}

TEST_F(ConstantImpedanceRunTest, TheWorkstationWithoutAModelRuleTakesThePiezosWithinTheirRange)
{
    // Model Sm00, Motor Selection Auto or Piezo, a scan within the 100 um piezo range: the
    // scan-plane moves are the piezos' and nothing is said. Stopped at once after the choice.
    BeginStage(Surface{});
    for (int imaging : {0, 1})
        for (int motor : {0, 2}) {
            SCOPED_TRACE(std::to_string(imaging) + " motor " + std::to_string(motor));
            boxes_.boxes.clear();
            ClearRunControlFlags();
            auto e = imaging ? Imaging(20, 20, 0, motor) : ScanCurve(0, 40, 10);
            e->m_nMotorSelection = motor;
            e->m_nModel = kModelNumberSm00; // the link still answers as the emulated model
            e->m_block.I(300) = -1;
            int pumps = 0;
            platform::SetEventPump([&] {
                if (++pumps == 3) g_bStopRequest = 1;
            });
            if (imaging) e->RunSecmImagingConstantImpedance(nullptr);
            else e->RunProbeScanCurveConstantImpedance(nullptr);
            platform::SetEventPump({});
            EXPECT_EQ(e->m_block.I(300), 1);
            EXPECT_TRUE(boxes_.boxes.empty());
        }
}

TEST_F(ConstantImpedanceRunTest, AnApproachThatRunsAwayEndsAtTheStepperTravel)
{
    // A set impedance below R_INF over an insulator is never reached: every step goes away from
    // the substrate. From 2 um on the stepper the run ends at its travel with ESC and run error
    // 34, through the teardown, instead of driving on.
    Surface s;
    s.stepperZ = 2;
    BeginStage(s);
    auto e = ScanCurve(0, 40, 10);
    e->m_fImpedanceSetOhm = 5000.0f;
    e->RunProbeScanCurveConstantImpedance(nullptr);
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].text, "Stepper motor would exceed its position limit.");
    EXPECT_EQ(e->m_nPointCount, 0);
    EXPECT_GE(g_dStepperPositionZ, 0.0);
    const auto rest = Frames(CMD_SET_SINE_WAVE);
    ASSERT_FALSE(rest.empty());
    EXPECT_FALSE(OnInstrument(1, [](emulator::Instrument& i) { return i.State().cellOn; }));
}

TEST_F(ConstantImpedanceRunTest, AZStepBeyondThePiezoRangeEndsTheRegulation)
{
    // The probe far from the substrate (|Z| = R_INF, half of Zset) with the Z piezo at 99.5 of
    // its 100 um: the regulation asks for a full Max Z Incr toward the substrate, which the
    // piezo refuses (run error 33, position kept). |Z| cannot change, so the same step would be
    // asked for again: the regulation ends after that one box and that one measurement.
    Surface far;
    far.z0 = 5000;
    BeginStage(far, 99.5f);
    auto e = ScanCurve(0, 40, 10);
    e->m_bPiezoInUse = 1;
    e->CiSaveSensitivity();
    ASSERT_EQ(e->CiExcitation(nullptr, false), CRunEngine::CiEnd::Done);
    ASSERT_TRUE(boxes_.boxes.empty()) << boxes_.boxes.front().text;
    const size_t before = Log().size();
    EXPECT_EQ(e->CiRegulate(nullptr, false, false), CRunEngine::CiEnd::Stopped);
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].text, "Piezo stage would exceed its position limit.");
    EXPECT_FLOAT_EQ(g_fPiezoPositionZ, 99.5f);
    EXPECT_EQ(Log().size(), before + 1);
    EXPECT_FLOAT_EQ(e->m_fCiTotal, 0.0f);
}

TEST_F(ConstantImpedanceRunTest, StopAndSilenceEndEachRunThroughItsTeardown)
{
    // Stop once the first point is stored, in the middle of the next point's regulation; the
    // instrument falling silent once the approach has taken its second reading (its third
    // record, or the one after it, never arrives). Both are told by the run's own state, so
    // neither depends on how many event pumps a machine gets through.
    for (int imaging : {0, 1})
        for (int silent : {0, 1}) {
            SCOPED_TRACE(std::string(imaging ? "imaging" : "scan curve") + (silent ? " silent" : " stop"));
            boxes_.boxes.clear();
            ResetProbeState();
            ClearRunControlFlags();
            BeginStage(Surface{});
            // The imaging toward -X from the X piezo at 50 um.
            auto e = imaging ? Imaging(-30, 20, 0, 0) : ScanCurve(0, 40, 10);
            if (imaging) {
                g_fPiezoPositionX = 50.0f;
                e->MovePiezoX(0.0f);
            }
            CRunEngine* engine = e.get();
            bool done = false;
            platform::SetEventPump([&, engine] {
                if (done) return;
                const bool secondApproachReading = engine->m_fCiTotal != 0.0f && engine->m_fCiR2 != 1.0f;
                if (silent ? !secondApproachReading : (imaging ? engine->m_nImageX : engine->m_nPointCount) < 1) return;
                done = true;
                if (silent) Emu(1).SetStreamSilentAfter(long(Emu(1).Counts().sent));
                else g_bStopRequest = 1;
            });
            if (imaging) e->RunSecmImagingConstantImpedance(nullptr);
            else e->RunProbeScanCurveConstantImpedance(nullptr);
            platform::SetEventPump({});
            EXPECT_TRUE(done);
            EXPECT_EQ(g_bStopRequest, 0);
            EXPECT_EQ(e->m_block.I(172), 0);
            if (silent) {
                // Said once, by the reader or the link check that met the silence.
                EXPECT_EQ(boxes_.boxes.size(), 1u);
            } else {
                EXPECT_TRUE(boxes_.boxes.empty());
                const auto rest = Frames(CMD_SET_SINE_WAVE);
                ASSERT_FALSE(rest.empty());
                EXPECT_EQ(rest.back().words, (std::vector<uint16_t>{0, 0, 1, 5368, 0, 0, 0}));
                EXPECT_FALSE(OnInstrument(1, [](emulator::Instrument& i) { return i.State().cellOn; }));
            }
            if (imaging) {
                // A negative X Distance: the image's X range is -30 .. 0 and the first cell lies
                // one increment toward -X.
                EXPECT_EQ(e->m_plot.m_fXMin, -30.0f);
                EXPECT_EQ(e->m_plot.m_fXMax, 0.0f);
                if (!silent) {
                    const auto log = Log();
                    ASSERT_FALSE(log.empty());
                    const bool firstCell =
                        std::any_of(log.begin(), log.end(), [](const auto& q) { return std::lround(q.xUm) == 40; });
                    EXPECT_TRUE(firstCell);
                    for (const auto& q : log) EXPECT_LE(q.xUm, 50.01);
                }
            }
            if (imaging || silent) {
                EXPECT_EQ(e->m_nCompleteLines, 0);
            } else {
                // The points taken stay, laid out as at a normal end.
                ASSERT_GE(e->m_nPointCount, 1);
                EXPECT_LT(e->m_nPointCount, 4);
                EXPECT_EQ(e->XBuffer()[e->m_nPointCount], e->XBuffer()[0]);
            }
        }
}

TEST_F(ConstantImpedanceRunTest, TheDocumentRunsTheImagingFromItsParameters)
{
    // Technique 23 in mode 4 reaches the constant-impedance imaging with the dialog's set
    // impedance: the probe ends held at 20 kOhm (the emulator's records say so).
    BeginStage(Surface{});
    const CAppSettings saved = g_appSettings;
    g_appSettings.g_bAutoSaveAfterRun = 0;
    g_appSettings.g_bReturnToOrigin = 0;
    auto doc = WorkstationDocument();
    ASSERT_TRUE(doc);
    ParamSet& p = doc->m_presentParams;
    p.m_nTechnique = TECH_SECM;
    CTechName name;
    name.m_nId = TECH_SECM;
    name.Describe();
    doc->m_strTechAbbrev = p.m_strTechAbbrev = name.m_strAbbrev;
    doc->m_strTechName = p.m_strTechName = name.m_strName;
    p.m_nSecmMode = 4;
    p.m_fTechValue = float(kZset);
    p.m_fTolerance = 0.5f;
    p.m_fMaxIncr = kMaxIncr;
    p.m_fFrequency = 20000.0f;
    p.m_fAmplitude = 0.01f;
    p.m_fXDistance = 20;
    p.m_fYDistance = 20;
    p.m_fIncrDist = 10;
    p.m_fIncrTime = 0.1f;
    p.m_fQuietTime = 0;
    p.m_nPositioner = 0;
    p.m_nSensIndex = 7; // 1e-8 A/V
    p.m_fSensitivity = 1e-8f;
    const int ran = RunFromDocument(*doc);
    g_appSettings = saved;
    ASSERT_TRUE(boxes_.boxes.empty()) << boxes_.boxes.front().text;
    ASSERT_EQ(ran, 1);
    const auto log = Log();
    ASSERT_GT(log.size(), 3u);
    EXPECT_NEAR(log.back().zOhm, kZset, 0.005 * kZset);
    EXPECT_EQ(std::lround(log.back().xUm), 20);
    EXPECT_EQ(std::lround(log.back().yUm), 20);
    // The image came back to the document as its data: 2 x 2 heights and currents.
    EXPECT_EQ(doc->m_presentParams.m_nPointCount, 4);
    // A file with these parameters for a try with the program: QRX_CI_FIXTURE names where.
    if (const char* keep = std::getenv("QRX_CI_FIXTURE")) {
        // The 2 x 2 cells as points, heights of a flat surface.
        ParamSet f = p;
        f.m_nPointCount = 4;
        f.m_nFirstIndex = 0;
        f.m_nLastIndex = 4;
        f.m_bElectrodeOn[0] = 1;
        CDataFileRec rec;
        FillRecordFromParamSet(rec, f);
        rec.m_hdr[1] = kModelNumberSm20;
        rec.m_hdr[4] = DATA_FILE_ID;
        rec.m_hdr[5] = DATA_VERSION;
        for (int k = 0; k < 4; ++k) {
            rec.m_pDataX[k] = float(k);
            rec.m_pDataY[k] = 0.1f * float(k);
        }
        EXPECT_EQ(rec.SaveByName(keep), 1);
    }
}

TEST_F(ConstantImpedanceRunTest, AScanCurveReopensWithItsDistancesAndHeights)
{
    // Technique 25 in mode 4 through the document: run, saved after the run, opened again. The
    // file keeps no distances; the reader rebuilds them as (k + 1) X steps, so the run must leave
    // its signed increment as that step. Along +X and along -Y, two points each.
    struct Case {
        int axis;
        float travel;
    };
    const Case cases[] = {{0, 20.0f}, {1, -20.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axis);
        boxes_.boxes.clear();
        ResetProbeState();
        Surface s;
        s.bands = {{15, 1000, 2}};
        BeginStage(s);
        const CAppSettings saved = g_appSettings;
        g_appSettings.g_bAutoSaveAfterRun = 1;
        g_appSettings.g_bCheckConnection = 0;
        auto doc = WorkstationDocument();
        ASSERT_TRUE(doc);
        ParamSet& p = doc->m_presentParams;
        p.m_nTechnique = TECH_PSC;
        CTechName name;
        name.m_nId = TECH_PSC;
        name.Describe();
        doc->m_strTechAbbrev = p.m_strTechAbbrev = name.m_strAbbrev;
        doc->m_strTechName = p.m_strTechName = name.m_strName;
        p.m_nSecmMode = 4;
        p.m_nScanDirection = c.axis;
        p.m_fXDistance = c.travel;
        p.m_fIncrDist = 10;
        p.m_fTechValue = float(kZset);
        p.m_fTolerance = 0.5f;
        p.m_fMaxIncr = kMaxIncr;
        p.m_fFrequency = 20000.0f;
        p.m_fAmplitude = 0.01f;
        p.m_fIncrTime = 0.1f;
        p.m_fQuietTime = 0;
        p.m_nPositioner = 0;
        p.m_nSensIndex = 7; // 1e-8 A/V
        p.m_fSensitivity = 1e-8f;
        p.m_fSampleInterval = 0.001f; // what a new document starts with
        const int ran = RunFromDocument(*doc);
        g_appSettings = saved;
        ASSERT_TRUE(boxes_.boxes.empty()) << boxes_.boxes.front().text;
        ASSERT_EQ(ran, 1);
        ASSERT_EQ(doc->m_presentParams.m_nPointCount, 2);
        const float step = c.travel > 0 ? 10.0f : -10.0f;
        for (int k = 0; k < 2; ++k) {
            const double x = c.axis == 0 ? 10.0 * (k + 1) : 0.0, y = c.axis == 1 ? -10.0 * (k + 1) : 0.0;
            EXPECT_FLOAT_EQ(doc->m_pXRaw[size_t(k)], step * float(k + 1)) << k;
            // The heights follow the surface (the probe rises where the surface rises).
            EXPECT_NEAR(doc->m_pYRaw[size_t(k)] - doc->m_pYRaw[0],
                        s.At(x, y) - s.At(c.axis == 0 ? 10 : 0, c.axis == 1 ? -10 : 0), 0.1)
                << k;
        }
        const std::string path = doc->m_strRunFilePath;
        ASSERT_TRUE(std::filesystem::exists(path));
        auto opened = std::make_unique<CLbDoc>();
        ASSERT_TRUE(opened->AllocateDataArrays(size_t(g_nDataLength)));
        ASSERT_TRUE(opened->OnOpenDocument(path)) << (boxes_.boxes.empty() ? "" : boxes_.boxes.back().text);
        EXPECT_EQ(opened->m_presentParams.m_nTechnique, TECH_PSC);
        EXPECT_EQ(opened->m_presentParams.m_nSecmMode, 4);
        ASSERT_EQ(opened->m_presentParams.m_nPointCount, 2);
        for (int k = 0; k < 2; ++k) {
            EXPECT_FLOAT_EQ(opened->m_pXRaw[size_t(k)], step * float(k + 1)) << k;
            EXPECT_EQ(opened->m_pYRaw[size_t(k)], doc->m_pYRaw[size_t(k)]) << k;
        }
        // A file for a try with the program: QRX_CI_SCAN_FIXTURE names where (the +X case).
        if (const char* keep = std::getenv("QRX_CI_SCAN_FIXTURE"); keep && c.axis == 0)
            std::filesystem::copy_file(path, keep, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove(path);
        Emu(1).Stop();
    }
}

} // namespace
} // namespace qrx
