// The emulator's probe stage driven by a scripted client over the pseudo-terminal: raw bytes
// of the link check and the frames, nothing of the program. Expected values come from the
// wire layouts and closed forms written out here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "emulator/probe_client.h"
#include "link/instr_command_code.h"

namespace qrx::emulator {
namespace {

// The stand-in bytes the client shares with the instrument.
constexpr uint8_t kGuard[4] = {kStepperGuardBytes[0], kStepperGuardBytes[1], kStepperGuardBytes[2],
                               kStepperGuardBytes[3]};

EmulatorOptions StageOptions(std::vector<std::string> stageSettings, double timeScale)
{
    EmulatorOptions o;
    o.model = "Wk60"; // the model the client's link checks announce
    // A profile line attaches the stage; with none the defaults are attached.
    if (stageSettings.empty()) stageSettings.push_back("homed = 1");
    o.stageSettings = std::move(stageSettings);
    o.timeScale = timeScale;
    return o;
}

class StageClient : public ProbeClient {
public:
    explicit StageClient(std::vector<std::string> stageSettings, double timeScale = 1.0)
        : ProbeClient(StageOptions(std::move(stageSettings), timeScale), 150)
    {}
    // 133 on `axis` (1..3) by a signed distance in nm at `speed` nm/s, flags 2 + 8, report 4.
    void Move(uint16_t axis, int64_t nm, uint32_t speed, bool report = true)
    {
        const auto d = static_cast<uint32_t>(std::llabs(nm));
        Frame(133, {axis, static_cast<uint16_t>(d & 0xFFFF), static_cast<uint16_t>(d >> 16),
                    static_cast<uint16_t>(speed & 0xFFFF), static_cast<uint16_t>(speed >> 16),
                    static_cast<uint16_t>((nm > 0 ? 1 : 0) + 2 + (report ? 4 : 0) + 8)});
    }
};

TEST(ProbeStepper, MoveBySpeedAnswersAtItsEndWithThePosition)
{
    StageClient c({});
    ASSERT_TRUE(c.Ready());
    c.Move(1, 10000, 3000000);
    EXPECT_EQ(c.Read(1), Bytes{kStepperMoveEndByte});
    EXPECT_EQ(c.Word(), 52768u);
    EXPECT_EQ(c.Word(), 0u);
    // 10 um at 3000 um/s take 3.33 ms of emulated time.
    c.Stage([](ProbeStage& s) {
        EXPECT_NEAR(s.lastMoveEndMs - s.lastMoveStartMs, 10.0 / 3000.0 * 1000.0, 1e-9);
        EXPECT_EQ(s.trajectory.back().nm, 10000);
        return 0;
    });
    // Without the report bit only the answer byte comes.
    c.Move(1, -2000, 3000000, false);
    EXPECT_EQ(c.Read(1), Bytes{kStepperMoveEndByte});
    EXPECT_TRUE(c.Quiet());
    const auto [a, n] = c.Position(1);
    EXPECT_DOUBLE_EQ(PositionUm(a, n), 8.0);
}

TEST(ProbeStepper, PositionWordsOfTheExamples)
{
    StageClient c({"stepper = -16 0 52"});
    ASSERT_TRUE(c.Ready());
    EXPECT_EQ(c.Position(1), std::make_pair(32768u, 65535u));
    EXPECT_EQ(c.Position(3), std::make_pair(40768u, 3u));
    EXPECT_EQ(c.Position(2), std::make_pair(32768u, 0u));
}

TEST(ProbeStepper, NoPositionWhileUnhomedAndTransientFaults)
{
    StageClient c({"homed = 0", "stepper = 3 0 0", "fault_transient_position = 2"});
    ASSERT_TRUE(c.Ready());
    EXPECT_EQ(c.Position(1).first, 65534u);
    EXPECT_EQ(c.Position(1).first, 65534u);
    EXPECT_EQ(c.Position(1).first, 65535u);
    // Home: toward zero by up to 29000 um; the switch at zero answers 2 and the stage is homed.
    c.Frame(131, {1, static_cast<uint16_t>(28999998 & 0xFFFF), static_cast<uint16_t>(28999998 >> 16),
                  static_cast<uint16_t>(3000000 & 0xFFFF), static_cast<uint16_t>(3000000 >> 16), 2 + 8});
    EXPECT_EQ(c.Read(1), Bytes{2});
    EXPECT_TRUE(c.Quiet());
    EXPECT_EQ(c.Position(1), std::make_pair(32768u, 0u));
}

TEST(ProbeStepper, LimitsAnswerOneAndTwoAndStopThere)
{
    StageClient c({"limits = -5 5"});
    ASSERT_TRUE(c.Ready());
    c.Move(2, 10000, 3000000);
    EXPECT_EQ(c.Read(1), Bytes{1});
    auto a = c.Word(), n = c.Word();
    EXPECT_DOUBLE_EQ(PositionUm(a, n), 5.0);
    c.Move(2, -20000, 3000000);
    EXPECT_EQ(c.Read(1), Bytes{2});
    a = c.Word();
    n = c.Word();
    EXPECT_DOUBLE_EQ(PositionUm(a, n), -5.0);
}

TEST(ProbeStepper, EscStopsAMoveWithoutAnAnswer)
{
    StageClient c({});
    ASSERT_TRUE(c.Ready());
    c.Move(3, 50000000, 1000000); // 50 s
    EXPECT_TRUE(c.Quiet(100));
    c.Write({CTL_ABORT});
    EXPECT_TRUE(c.Quiet(300));
    const auto [a, n] = c.Position(3);
    const double um = PositionUm(a, n);
    EXPECT_GT(um, 0.0);
    EXPECT_LT(um, 5000.0);
    c.Stage([](ProbeStage& s) {
        EXPECT_EQ(s.aborted, 1);
        return 0;
    });
}

TEST(ProbeStepper, AnswerThirtyThreeMovesNothing)
{
    StageClient c({"fault_answer33 = 1"});
    ASSERT_TRUE(c.Ready());
    c.Move(1, 1000, 3000000);
    EXPECT_EQ(c.Read(1), Bytes{33});
    EXPECT_TRUE(c.Quiet()); // no position after 33
    c.Move(1, 1000, 3000000);
    EXPECT_EQ(c.Read(1), Bytes{kStepperMoveEndByte});
    EXPECT_EQ(c.Word(), 32768u + 2000u);
}

TEST(ProbeStepper, MoveByIncrementStepsEveryStepPeriod)
{
    StageClient c({});
    ASSERT_TRUE(c.Ready());
    // 10 kHz: mode 0 with reload 55536; 5 steps of 20 nm forward.
    c.Frame(132, {1, 55536, 0, 0, 0, 5, 0, 20, 1 + 2 + 8});
    EXPECT_EQ(c.Read(1), Bytes{kStepperMoveEndByte});
    c.Stage([](ProbeStage& s) {
        const auto& t = s.trajectory;
        EXPECT_EQ(t.size(), 7u); // start, five steps, end
        for (size_t k = 1; k <= 5; ++k) {
            EXPECT_NEAR(t[k].ms - t[0].ms, 0.1 * static_cast<double>(k), 1e-9) << k;
            EXPECT_EQ(t[k].nm, 20 * static_cast<int64_t>(k));
        }
        return 0;
    });
    // 100 Hz: mode 2, divider 16, reload 3036: 10 ms per step.
    c.Frame(132, {1, 3036, 2, 16, 0, 2, 0, 20, 0 + 8});
    EXPECT_EQ(c.Read(1), Bytes{kStepperMoveEndByte});
    c.Stage([](ProbeStage& s) {
        EXPECT_NEAR(s.lastMoveEndMs - s.lastMoveStartMs, 20.0, 1e-9);
        EXPECT_EQ(s.stepperNm[0], 60);
        return 0;
    });
}

TEST(ProbeStepper, MoveByIncrementStopsAtTheLimit)
{
    StageClient c({"limits = -5 5"});
    ASSERT_TRUE(c.Ready());
    // 1000 steps of 20 nm forward at 10 kHz: the 251st would pass 5 um, 25.1 ms after the start.
    c.Frame(132, {2, 55536, 0, 0, 0, 1000, 0, 20, 1 + 2 + 4 + 8});
    EXPECT_EQ(c.Read(1), Bytes{1});
    const uint32_t a = c.Word(), n = c.Word();
    EXPECT_DOUBLE_EQ(PositionUm(a, n), 5.0);
    c.Stage([](ProbeStage& s) {
        EXPECT_NEAR(s.lastMoveEndMs - s.lastMoveStartMs, 25.1, 1e-9);
        return 0;
    });
}

// The guarded transfer of a block, as the sender does it; returns what came back.
Bytes GuardedBlock(StageClient& c, uint16_t code, const Bytes& block)
{
    c.Frame(code, {static_cast<uint16_t>(block.size())});
    Bytes got;
    for (uint8_t g : kGuard) {
        c.Write({g});
        const Bytes echo = c.Read(1, 300);
        got.insert(got.end(), echo.begin(), echo.end());
        if (echo != Bytes{g}) return got;
    }
    const Bytes ready = c.Read(1, 300);
    got.insert(got.end(), ready.begin(), ready.end());
    if (ready != Bytes{1}) return got;
    c.Write(block);
    const Bytes done = c.Read(1, 1000);
    got.insert(got.end(), done.begin(), done.end());
    return got;
}

TEST(ProbeStepper, WaveformTableBehindTheGuardSetsThePeriod)
{
    StageClient c({"stepper = 52 0 0"});
    ASSERT_TRUE(c.Ready());
    const Bytes guardOk{kGuard[0], kGuard[1], kGuard[2], kGuard[3], 1};
    Bytes table(2 * 16000 + 4);
    for (size_t k = 0; k < table.size(); ++k) table[k] = static_cast<uint8_t>(k * 7);
    Bytes expect = guardOk;
    expect.push_back(1);
    EXPECT_EQ(GuardedBlock(c, 130, table), expect);
    c.Stage([&](ProbeStage& s) {
        EXPECT_EQ(s.waveform.size(), 16002u);
        EXPECT_EQ(s.waveform[1], table[2] | (table[3] << 8));
        EXPECT_EQ(s.periodNm, 16000);
        return 0;
    });
    // A 10000 nm period: 52 um are five periods and 2000 nm.
    EXPECT_EQ(GuardedBlock(c, 130, Bytes(2 * 10000 + 4, 0x80)), expect);
    EXPECT_EQ(c.Position(1), std::make_pair(32768u + 4000u, 5u));
}

TEST(ProbeStepper, DacCalibrationWrittenIsReadBack)
{
    StageClient c({});
    ASSERT_TRUE(c.Ready());
    c.Frame(135, {48});
    EXPECT_EQ(c.Word(), 65535u); // none stored: the first word only
    EXPECT_TRUE(c.Quiet());
    Bytes cal(48);
    for (size_t k = 0; k < cal.size(); ++k) cal[k] = static_cast<uint8_t>(k + 100);
    EXPECT_EQ(GuardedBlock(c, 136, cal).back(), 1);
    c.Frame(135, {48});
    EXPECT_EQ(c.Read(48), cal);
    c.Frame(140, {1, 2, 3, 4, 5, 6, 7, 65535});
    EXPECT_TRUE(c.Quiet());
    c.Stage([](ProbeStage& s) {
        EXPECT_EQ(s.dacWords[7], 65535);
        return 0;
    });
}

TEST(ProbeStepper, EachTransferFaultEndsItAtItsStep)
{
    StageClient c({});
    ASSERT_TRUE(c.Ready());
    const Bytes block(48, 0x11);
    for (int n = 1; n <= 4; ++n) {
        c.Stage([n](ProbeStage& s) { return s.profile.guardWrongEchoAt = n; });
        const Bytes got = GuardedBlock(c, 136, block);
        ASSERT_EQ(got.size(), static_cast<size_t>(n)) << n;
        EXPECT_NE(got.back(), kGuard[n - 1]) << n;
        EXPECT_TRUE(c.Quiet());
    }
    c.Stage([](ProbeStage& s) { return s.profile.guardWrongEchoAt = 0, s.profile.guardNoReady = true; });
    EXPECT_EQ(GuardedBlock(c, 136, block), (Bytes{kGuard[0], kGuard[1], kGuard[2], kGuard[3]}));
    c.Stage([](ProbeStage& s) { return s.profile.guardNoReady = false, s.profile.guardNoCompletion = true; });
    EXPECT_EQ(GuardedBlock(c, 136, block), (Bytes{kGuard[0], kGuard[1], kGuard[2], kGuard[3], 1}));
    EXPECT_TRUE(c.Stage([](ProbeStage& s) { return s.dacCalibration.empty(); }));
    c.Stage([](ProbeStage& s) { return s.profile.guardNoCompletion = false, s.profile.stepperSilent = true; });
    EXPECT_EQ(GuardedBlock(c, 136, block), Bytes{});
    c.Move(1, 1000, 3000000);
    EXPECT_TRUE(c.Quiet());
}

TEST(ProbeStepper, ASenderThatGivesUpBeforeTheGuardLosesNoLaterExchange)
{
    StageClient c({"stepper = 52 0 0"});
    ASSERT_TRUE(c.Ready());
    c.Frame(136, {48});
    // No guard bytes: the next link check and frame are read as usual.
    EXPECT_EQ(c.Position(1), std::make_pair(40768u, 3u));
}

TEST(ProbeStepper, TimingInEmulatedTimeWithoutThePty)
{
    // Fed byte by byte with chosen times: no answer before 3.333 ms, the answer right after.
    Instrument ins(*FindModelByNumber(kModelNumberWk60));
    AttachProbeStage(ins, ProbeProfile{});
    double now = 100.0;
    auto feed = [&](const Bytes& b) {
        for (uint8_t x : b) ins.Feed(x, static_cast<uint64_t>(now), now);
        return ins.TakeOutput();
    };
    feed({kLinkSyncByte, IdentByteForModel(kModelNumberWk60)});
    feed({133, 0, 6, 0, 1, 0, 10000 & 0xFF, 10000 >> 8, 0, 0, 3000000 & 0xFF, (3000000 >> 8) & 0xFF, 3000000 >> 16, 0,
          1 + 2 + 8, 0});
    const double start = now;
    now = start + 3.33;
    ins.Tick(static_cast<uint64_t>(now), now);
    EXPECT_TRUE(ins.TakeOutput().empty());
    now = start + 3.34;
    ins.Tick(static_cast<uint64_t>(now), now);
    EXPECT_EQ(ins.TakeOutput(), Bytes{kStepperMoveEndByte});
}

// --- piezo and closed-loop controller -------------------------------------------------------

TEST(ProbePiezo, DacWordsPutThePiezoWhereTheOpenLoopSays)
{
    StageClient c({"range = 100"});
    ASSERT_TRUE(c.Ready());
    const double step = 10.0 / 65535.0 / 9.0 * 100.0; // um per DAC count
    c.Frame(63, {3276});
    c.Frame(64, {32767});
    c.Frame(65, {62258});
    EXPECT_TRUE(c.Quiet());
    c.Stage([&](ProbeStage& s) {
        EXPECT_NEAR(s.piezoUm[0], 0.0, step);
        EXPECT_NEAR(s.piezoUm[1], 50.0, step);
        EXPECT_NEAR(s.piezoUm[2], 100.0, step);
        return 0;
    });
    // The same code with no word is still the hardware-option query.
    c.Frame(63, {});
    EXPECT_EQ(c.Read(1), Bytes{kNoHardwareOptionByte});
}

TEST(ProbePiezo, CalibrationMemoryAndSensorCounts)
{
    StageClient c({"range = 100", "sensor_x = 1000000 9000000", "sensor_y = 2000000 3000000"});
    ASSERT_TRUE(c.Ready());
    c.Frame(112, {80, 8});
    EXPECT_EQ(c.UInt(3), 1000000u);
    EXPECT_EQ(c.UInt(3), 9000000u);
    c.Read(2);
    c.Frame(112, {88, 3});
    EXPECT_EQ(c.UInt(3), 2000000u);
    // Open loop at DAC 20000: p = (20000 x 10 / 65535 - 0.5) / 9 x 100 um.
    c.Frame(63, {20000});
    const double p = (20000.0 * 10.0 / 65535.0 - 0.5) / 9.0 * 100.0;
    c.Frame(90, {15, 0, 0, 0, 0});
    EXPECT_NEAR(static_cast<double>(c.UInt(4)), 1000000.0 + 8000000.0 * p / 100.0, 1.0);
    c.Frame(90, {7, 0, 0, 0, 0});
    EXPECT_NEAR(static_cast<double>(c.UInt(3)), 1000000.0 + 8000000.0 * p / 100.0, 1.0);
}

TEST(ProbePiezo, ClosedLoopInBothDialects)
{
    StageClient c({"range = 100"});
    ASSERT_TRUE(c.Ready());
    c.Frame(90, {0, 0, 0, 0, 0});
    EXPECT_EQ(c.Read(1), Bytes{2});
    // The dialog: X at 50 um (25000 x 2 nm), track, read: mid-scale of the converter.
    c.Frame(90, {1, 1, 25000, 0, 0});
    c.Frame(90, {10, 0, 25000, 0, 0});
    c.Frame(90, {7, 0, 25000, 0, 0});
    EXPECT_EQ(c.Read(3), (Bytes{0, 0, 128}));
    // The runs: Y target as a 32-bit count with a rate word; gains with sub-code 11.
    const uint32_t target = 4388608 + 2000000; // a quarter of the span: 25 um
    c.Frame(90, {2, 3, static_cast<uint16_t>(target & 0xFFFF), static_cast<uint16_t>(target >> 16), 6 * 256 + 64});
    c.Frame(90, {11, 3, 1000, 2000, 3000});
    c.Frame(90, {16, 0, 0, 0, 0});
    EXPECT_EQ(c.UInt(4), target);
    c.Stage([](ProbeStage& s) {
        EXPECT_NEAR(s.piezoUm[1], 25.0, 1e-9);
        EXPECT_EQ(s.gainWords[2], 3000);
        EXPECT_TRUE(s.tracking);
        return 0;
    });
    // The dialog's stop; DAC words then move the piezo open loop again.
    c.Frame(90, {11, 0, 0, 0, 0});
    c.Frame(90, {4, 1, 32767, 0, 0});
    c.Frame(90, {12, 1, 3, 0, 0});
    c.Frame(90, {13, 1, 7, 0, 0});
    EXPECT_TRUE(c.Quiet());
    c.Stage([](ProbeStage& s) {
        EXPECT_FALSE(s.tracking);
        EXPECT_NEAR(s.piezoUm[0], 50.0, 0.002);
        EXPECT_EQ(s.adcRateCode, 3);
        EXPECT_EQ(s.adcGainCode, 7);
        return 0;
    });
    // The ramp: X from its lower count by 800 counts (0.01 um) per point, 16.16, over 10
    // points of 2 ms (rate word 258); one byte at its end, the piezo at 0.1 um.
    const uint32_t inc = 800u << 16;
    c.Frame(78, {10, static_cast<uint16_t>(4388608 & 0xFFFF), static_cast<uint16_t>(4388608 >> 16),
                 static_cast<uint16_t>(inc & 0xFFFF), static_cast<uint16_t>(inc >> 16), 0, 258, 0});
    EXPECT_EQ(c.Read(1), Bytes{1});
    c.Stage([](ProbeStage& s) {
        EXPECT_NEAR(s.piezoUm[0], 0.1, 1e-9);
        return 0;
    });
}

TEST(ProbePiezo, ControllerFaultsAndCalibrationMemoryFaults)
{
    {
        StageClient c({"controller = absent"});
        ASSERT_TRUE(c.Ready());
        c.Frame(90, {0, 0, 0, 0, 0});
        EXPECT_EQ(c.Read(1), Bytes{0});
        c.Frame(112, {80, 3});
        EXPECT_EQ(c.Read(3), (Bytes{255, 255, 255})); // nothing stored without a controller
    }
    {
        StageClient c({"controller = silent"});
        ASSERT_TRUE(c.Ready());
        c.Frame(90, {0, 0, 0, 0, 0});
        EXPECT_TRUE(c.Quiet(300));
        c.Frame(90, {7, 0, 0, 0, 0});
        EXPECT_TRUE(c.Quiet());
    }
    {
        StageClient c({"calibration = erased"});
        ASSERT_TRUE(c.Ready());
        c.Frame(112, {96, 8});
        EXPECT_EQ(c.Read(8), Bytes(8, 255));
    }
    {
        StageClient c({"calibration = inverted", "sensor_z = 100 200"});
        ASSERT_TRUE(c.Ready());
        c.Frame(112, {96, 6});
        const uint64_t lo = c.UInt(3), hi = c.UInt(3);
        EXPECT_EQ(lo, 200u);
        EXPECT_EQ(hi, 100u);
    }
}

// --- the probe over the substrate -------------------------------------------------------------

// The run engine's reading of a code 7 sum on the current channel: i = -S x ((sum / N - 32768)
// x FS / 32768 - O) / G, here with S = 1e-9 A/V (sensitivity code 9), FS = 10 V, O = 0, G = 1.
double ConvertCurrent(uint64_t sum, double n)
{
    return -1e-9 * ((static_cast<double>(sum) / n - 32768.0) * 10.0 / 32768.0);
}

// Settings of the converters as the run engine sends them, then N = 1000 conversions of a
// channel.
void SetUpConverters(StageClient& c)
{
    c.Frame(0, {9});    // sensitivity 1e-9 A/V
    c.Frame(121, {9});  // the second channel alike
    c.Frame(9, {1, 1}); // both ADCs at 10 V
}

double ReadProbe(StageClient& c)
{
    c.Frame(7, {0, 1000});
    return ConvertCurrent(c.UInt(4), 1000.0);
}

// I_T over a conductor, written out from the published approximation (Mirkin, Fan and Bard,
// J. Electroanal. Chem. 328 (1992) 47).
double ConductorIt(double L) { return 0.68 + 0.78377 / L + 0.3315 * std::exp(-1.0672 / L); }

TEST(ProbeSubstrate, ApproachOverAConductorFollowsTheAnalyticCurve)
{
    // Surface at Z = 100 um, probe radius 10 um, the probe at Z = 80: L = 2, then 1, then 0.5.
    StageClient c({"surface = 100 conductor", "probe = 10 10", "i_inf = 1e-9", "stepper = 0 0 80"});
    ASSERT_TRUE(c.Ready());
    SetUpConverters(c);
    struct Case {
        int64_t moveNm;
        double it; // the normalised currents for L = 2, 1, 0.5
    } cases[] = {{0, 1.266}, {10000, 1.578}, {5000, 2.287}};
    for (const Case& k : cases) {
        if (k.moveNm) {
            c.Move(3, k.moveNm, 3000000, false);
            ASSERT_EQ(c.Read(1), Bytes{kStepperMoveEndByte});
        }
        EXPECT_NEAR(ReadProbe(c) / 1e-9, k.it, k.it * 0.002) << k.moveNm;
    }
}

TEST(ProbeSubstrate, ApproachOverAnInsulatorFollowsTheCitedApproximation)
{
    // I_T for RG = 10 from Cornut and Lefrou, J. Electroanal. Chem. 604 (2007) 91, eq. for
    // negative feedback: (k (L - 0.145/RG) + 1.585) / (k (L + 0.0023 RG) + 1.57 + ln(RG)/L +
    // 2/(pi RG) ln(1 + pi RG/(2L))), k = 2.08 / RG^0.358; computed with python3 outside the
    // project: L = 2: 0.72174, L = 1: 0.49828, L = 0.5: 0.29502.
    StageClient c({"surface = 100 insulator", "probe = 10 10", "i_inf = 1e-9", "stepper = 0 0 80"});
    ASSERT_TRUE(c.Ready());
    SetUpConverters(c);
    EXPECT_NEAR(ReadProbe(c) / 1e-9, 0.72174, 0.72174 * 0.002);
    c.Move(3, 10000, 3000000, false);
    ASSERT_EQ(c.Read(1), Bytes{kStepperMoveEndByte});
    EXPECT_NEAR(ReadProbe(c) / 1e-9, 0.49828, 0.49828 * 0.002);
    c.Move(3, 5000, 3000000, false);
    ASSERT_EQ(c.Read(1), Bytes{kStepperMoveEndByte});
    EXPECT_NEAR(ReadProbe(c) / 1e-9, 0.29502, 0.29502 * 0.002);
}

TEST(ProbeSubstrate, LineAcrossATiltedPlaneFollowsItsDistanceProfile)
{
    // z_s = 100 + 0.05 x; the probe at Z = 90: d = 10 + 0.05 x um, L = d / 10.
    StageClient c({"surface = 100 conductor", "tilt = 0.05 0", "probe = 10 10", "stepper = 0 0 90"});
    ASSERT_TRUE(c.Ready());
    SetUpConverters(c);
    for (int x = 0; x <= 100; x += 20) {
        if (x > 0) {
            c.Move(1, 20000, 3000000, false);
            ASSERT_EQ(c.Read(1), Bytes{kStepperMoveEndByte});
        }
        const double it = ConductorIt((10.0 + 0.05 * x) / 10.0);
        EXPECT_NEAR(ReadProbe(c) / 1e-9, it, it * 0.002) << x;
    }
}

TEST(ProbeSubstrate, TwoChannelsAndThePotentialField)
{
    // A conducting disk of 20 um at the origin, raised 5 um, on an insulating plane at 100 um.
    StageClient c({"surface = 100 insulator", "disk = 0 0 20 5 conductor 0.1", "probe = 10 10", "stepper = 0 0 85",
                   "potential = 0.25"});
    ASSERT_TRUE(c.Ready());
    SetUpConverters(c);
    c.Frame(7, {11, 1000});
    const double ip = ConvertCurrent(c.UInt(4), 1000.0), is = ConvertCurrent(c.UInt(4), 1000.0);
    EXPECT_NEAR(ip / 1e-9, ConductorIt(1.0), ConductorIt(1.0) * 0.002); // d = 95 - 85
    EXPECT_NEAR(is / 1e-9, -(ConductorIt(1.0) - 1.0), 0.002);
    // The open-circuit potential is read negated, as every potential: E = -(sum / N - 32768)
    // x 10 / 32768. Over the disk's centre at h = 10 um: 0.25 + 0.1 x (2/pi) asin(2R / (r1 +
    // r2)), r1 = r2 = sqrt(R^2 + h^2).
    const double r = std::hypot(20.0, 10.0);
    const double expect = 0.25 + 0.1 * 2.0 / 3.14159265358979 * std::asin(40.0 / (2.0 * r));
    c.Frame(7, {9, 1000});
    EXPECT_NEAR(-(static_cast<double>(c.UInt(4)) / 1000.0 - 32768.0) * 10.0 / 32768.0, expect, 0.001);
    // Away from the disk over the insulator the substrate carries nothing.
    c.Move(1, 100000, 3000000, false);
    ASSERT_EQ(c.Read(1), Bytes{kStepperMoveEndByte});
    c.Frame(7, {11, 1000});
    c.UInt(4);
    EXPECT_NEAR(ConvertCurrent(c.UInt(4), 1000.0), 0.0, 1e-12);
}

TEST(ProbeSubstrate, WithoutAProfileNoStageAnswersAndCodeSevenReadsTheCell)
{
    EmulatorOptions o;
    o.model = "Wk60";
    Emulator emu(o);
    ASSERT_TRUE(emu.Start());
    auto port = platform::CreateSerialDevice();
    ASSERT_TRUE(port->Open(emu.DevicePath()) && port->Configure(115200));
    const uint8_t ident = IdentByteForModel(kModelNumberWk60);
    // A move, then the presence query of the closed-loop controller: no answer to either.
    const Bytes frames{kLinkSyncByte, ident, 133, 0, 6, 0, 1, 0, 100, 0, 0, 0, 100, 0, 0, 0, 1, 0,
                       kLinkSyncByte, ident, 90,  0, 5, 0, 0, 0, 0,   0, 0, 0, 0,   0, 0, 0};
    ASSERT_TRUE(port->Write(frames.data(), frames.size(), 1000));
    // Once the emulator has read both frames and owes nothing, what it sent is all there is:
    // no stretch of silence has to stand for "no more answers" on a machine that runs it late.
    ASSERT_TRUE(test::Eventually([&] {
        const Emulator::WireCounts c = emu.Counts();
        return c.received >= frames.size() && !c.busy;
    }));
    const uint64_t sent = emu.Counts().sent;
    Bytes got;
    for (uint8_t b = 0; got.size() < sent && port->ReadByte(b, 10000) == platform::ReadResult::Ok;) got.push_back(b);
    EXPECT_EQ(got, (Bytes{kLinkSyncByte, kLinkAckByte, kLinkSyncByte, kLinkAckByte}));
    EXPECT_FALSE(
        emu.WithInstrument([](Instrument& i) { return i.State().probeStage && i.State().probeStage->attached; }));
}

TEST(ProbeSubstrate, NoiseIsSeededAndRepeatable)
{
    auto readings = [] {
        StageClient c({"surface = 100 conductor", "probe = 10 10", "stepper = 0 0 90", "noise = 0.01 7"});
        SetUpConverters(c);
        std::vector<double> v;
        for (int k = 0; k < 3; ++k) v.push_back(ReadProbe(c));
        return v;
    };
    const auto a = readings(), b = readings();
    EXPECT_EQ(a, b);
    EXPECT_NE(a[0], a[1]);
}

TEST(ProbeSubstrate, ThePiezoAddsToTheStepper)
{
    StageClient c({"surface = 100 conductor", "probe = 10 10", "range = 100", "stepper = 0 0 30"});
    ASSERT_TRUE(c.Ready());
    SetUpConverters(c);
    c.Frame(65, {32767});
    const double z = 30.0 + (32767.0 * 10.0 / 65535.0 - 0.5) / 9.0 * 100.0;
    const double it = ConductorIt((100.0 - z) / 10.0);
    EXPECT_NEAR(ReadProbe(c) / 1e-9, it, it * 0.002);
}

TEST(ProbeStageProgram, HelpListsTheStageOptionsAndBadLinesAreRefused)
{
    std::string out;
    FILE* p = ::popen((std::string(QRX_EMULATOR_PROGRAM) + " --help").c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[512];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    ::pclose(p);
    for (const char* opt : {"--stage FILE", "--stage-set", "surface", "disk", "fault_guard_echo"})
        EXPECT_NE(out.find(opt), std::string::npos) << opt;
    for (const char* bad : {"--stage-set 'surface = 100 glass'", "--stage-set 'disk = 1 2'", "--stage-set 'bogus = 1'",
                            "--stage-set 'sensor_x = 5 16777216'"}) {
        const int status = std::system((std::string(QRX_EMULATOR_PROGRAM) + " " + bad + " 2>/dev/null").c_str());
        EXPECT_EQ(WEXITSTATUS(status), 2) << bad;
    }
    // A profile file that cannot be read stops the start with a message.
    EmulatorOptions o;
    o.stagePath = "/nonexistent/stage.profile";
    Emulator emu(o);
    EXPECT_FALSE(emu.Start());
    EXPECT_NE(emu.LastError().find("stage profile"), std::string::npos);
}

TEST(ProbeStageProgram, TheReadmeDiskArrayProfileLoadsAndImagesItsDisks)
{
    // The profile shown in the README, between its "disk-array profile" heading and the end
    // of the code block that follows.
    std::ifstream in(std::string(QRX_SOURCE_DIR) + "/README.md");
    std::stringstream text;
    text << in.rdbuf();
    const std::string readme = text.str();
    const size_t at = readme.find("disk-array profile");
    ASSERT_NE(at, std::string::npos);
    const size_t open = readme.find("```", at), body = readme.find('\n', open) + 1, close = readme.find("```", body);
    ASSERT_NE(close, std::string::npos);
    const auto path =
        std::filesystem::temp_directory_path() / ("disk-array-" + std::to_string(::getpid()) + ".profile");
    std::ofstream(path) << readme.substr(body, close - body);
    ProbeProfile profile;
    std::string error;
    ASSERT_TRUE(LoadProbeProfile(path.string(), profile, error)) << error;
    std::filesystem::remove(path);
    ASSERT_GE(profile.features.size(), 4u);
    // Over each disk's centre the surface is conducting and raised by its height.
    ProbeStage s;
    s.profile = profile;
    for (const SubstrateFeature& f : profile.features) {
        EXPECT_TRUE(s.ConductingAt(f.x, f.y));
        EXPECT_DOUBLE_EQ(s.SurfaceZ(f.x, f.y),
                         profile.surfaceZUm + profile.tiltX * f.x + profile.tiltY * f.y - f.height);
    }
}

TEST(ProbeStageProgram, TheLogDecodesFramesAndTheTrajectory)
{
    const auto log = std::filesystem::temp_directory_path() / ("stage-log-" + std::to_string(::getpid()) + ".txt");
    {
        EmulatorOptions o;
        o.model = "Wk60";
        o.logPath = log.string();
        o.stageSettings = {"surface = 100 conductor"};
        Emulator emu(o);
        ASSERT_TRUE(emu.Start());
        auto port = platform::CreateSerialDevice();
        ASSERT_TRUE(port->Open(emu.DevicePath()) && port->Configure(115200));
        const Bytes frame{kLinkSyncByte,
                          IdentByteForModel(kModelNumberWk60),
                          133,
                          0,
                          6,
                          0,
                          1,
                          0,
                          0x10,
                          0x27,
                          0,
                          0,
                          0xC0,
                          0xC6,
                          0x2D,
                          0,
                          1 + 2 + 8,
                          0};
        ASSERT_TRUE(port->Write(frame.data(), frame.size(), 1000));
        uint8_t b = 0;
        for (int k = 0; k < 3; ++k) ASSERT_EQ(port->ReadByte(b, 3000), platform::ReadResult::Ok);
        EXPECT_EQ(b, kStepperMoveEndByte);
        emu.Stop();
    }
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("stepper move by speed: axis 1, distance 10000 nm, speed 3000000 nm/s, flags 11"),
              std::string::npos)
        << text.str();
    EXPECT_NE(text.str().find("stepper X: 0.000 -> 10.000 um in 3.333 ms, answer 69 (normal end)"), std::string::npos)
        << text.str();
    std::filesystem::remove(log);
}

} // namespace
} // namespace qrx::emulator
