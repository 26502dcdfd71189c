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

#include "emulator/emulator.h"
#include "emulator/probe_stage.h"
#include "link/instr_command_code.h"
#include "platform/serial/serial_device.h"

namespace qrx::emulator {
namespace {

using Bytes = std::vector<uint8_t>;

// The stand-in bytes the client shares with the instrument.
constexpr uint8_t kGuard[4] = {kStepperGuardBytes[0], kStepperGuardBytes[1], kStepperGuardBytes[2],
                               kStepperGuardBytes[3]};

class StageClient {
public:
    explicit StageClient(std::vector<std::string> stageSettings, double timeScale = 1.0) {
        EmulatorOptions o;
        o.stageSettings = std::move(stageSettings);
        o.timeScale = timeScale;
        emu_ = std::make_unique<Emulator>(o);
        started_ = emu_->Start();
        port_ = platform::CreateSerialDevice();
        opened_ = started_ && port_->Open(emu_->DevicePath()) && port_->Configure(115200);
    }
    bool Ready() const { return opened_; }
    Emulator& Emu() { return *emu_; }
    template <typename F>
    auto Stage(F&& f) {
        return emu_->WithInstrument([&](Instrument& i) { return f(ProbeStageOf(i)); });
    }

    void Write(const Bytes& b) { ASSERT_TRUE(port_->Write(b.data(), b.size(), 5000)); }
    // Link check, then the code, the count and the words, low bytes first.
    void Frame(uint16_t code, const std::vector<uint16_t>& words) {
        Write({kLinkSyncByte});
        EXPECT_EQ(Read(1), Bytes{kLinkSyncByte});
        Write({IdentByteForModel(kModelNumberWk60)});
        EXPECT_EQ(Read(1), Bytes{kLinkAckByte});
        Bytes b{static_cast<uint8_t>(code & 0xFF), static_cast<uint8_t>(code >> 8),
                static_cast<uint8_t>(words.size() & 0xFF), static_cast<uint8_t>(words.size() >> 8)};
        for (uint16_t w : words) {
            b.push_back(static_cast<uint8_t>(w & 0xFF));
            b.push_back(static_cast<uint8_t>(w >> 8));
        }
        Write(b);
    }
    Bytes Read(size_t n, uint32_t timeoutMs = 3000) {
        Bytes out;
        while (out.size() < n) {
            uint8_t b = 0;
            if (port_->ReadByte(b, timeoutMs) != platform::ReadResult::Ok) break;
            out.push_back(b);
        }
        return out;
    }
    // Nothing arrives within `ms`.
    bool Quiet(uint32_t ms = 150) {
        uint8_t b = 0;
        return port_->ReadByte(b, ms) == platform::ReadResult::TimedOut;
    }
    uint32_t Word() {
        const Bytes b = Read(2);
        return b.size() == 2 ? static_cast<uint32_t>(b[0] | (b[1] << 8)) : 0xFFFFFFFFu;
    }
    uint64_t UInt(int bytes) {
        const Bytes b = Read(static_cast<size_t>(bytes));
        uint64_t v = 0;
        for (size_t k = b.size(); k-- > 0;) v = v * 256 + b[k];
        return v;
    }
    // 133 on `axis` (1..3) by a signed distance in nm at `speed` nm/s, flags 2 + 8, report 4.
    void Move(uint16_t axis, int64_t nm, uint32_t speed, bool report = true) {
        const auto d = static_cast<uint32_t>(std::llabs(nm));
        Frame(133, {axis, static_cast<uint16_t>(d & 0xFFFF), static_cast<uint16_t>(d >> 16),
                    static_cast<uint16_t>(speed & 0xFFFF), static_cast<uint16_t>(speed >> 16),
                    static_cast<uint16_t>((nm > 0 ? 1 : 0) + 2 + (report ? 4 : 0) + 8)});
    }
    std::pair<uint32_t, uint32_t> Position(uint16_t axis) {
        Frame(134, {axis});
        const uint32_t a = Word();
        return {a, Word()};
    }

private:
    std::unique_ptr<Emulator> emu_;
    std::unique_ptr<platform::SerialDevice> port_;
    bool started_ = false, opened_ = false;
};

// Position in um of the 134 words with the period P (nm): ((A - 32768) / 2 + N' P) / 1000.
double PositionUm(uint32_t a, uint32_t n, double period = 16000) {
    const double periods = n > 32767 ? static_cast<double>(n) - 65536.0 : static_cast<double>(n);
    return ((static_cast<double>(a) - 32768.0) / 2.0 + periods * period) / 1000.0;
}

TEST(ProbeStepper, MoveBySpeedAnswersAtItsEndWithThePosition) {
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

TEST(ProbeStepper, PositionWordsOfTheExamples) {
    StageClient c({"stepper = -16 0 52"});
    ASSERT_TRUE(c.Ready());
    EXPECT_EQ(c.Position(1), std::make_pair(32768u, 65535u));
    EXPECT_EQ(c.Position(3), std::make_pair(40768u, 3u));
    EXPECT_EQ(c.Position(2), std::make_pair(32768u, 0u));
}

TEST(ProbeStepper, NoPositionWhileUnhomedAndTransientFaults) {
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

TEST(ProbeStepper, LimitsAnswerOneAndTwoAndStopThere) {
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

TEST(ProbeStepper, EscStopsAMoveWithoutAnAnswer) {
    StageClient c({});
    ASSERT_TRUE(c.Ready());
    c.Move(3, 50000000, 1000000);  // 50 s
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

TEST(ProbeStepper, AnswerThirtyThreeMovesNothing) {
    StageClient c({"fault_answer33 = 1"});
    ASSERT_TRUE(c.Ready());
    c.Move(1, 1000, 3000000);
    EXPECT_EQ(c.Read(1), Bytes{33});
    EXPECT_TRUE(c.Quiet());  // no position after 33
    c.Move(1, 1000, 3000000);
    EXPECT_EQ(c.Read(1), Bytes{kStepperMoveEndByte});
    EXPECT_EQ(c.Word(), 32768u + 2000u);
}

TEST(ProbeStepper, MoveByIncrementStepsEveryStepPeriod) {
    StageClient c({});
    ASSERT_TRUE(c.Ready());
    // 10 kHz: mode 0 with reload 55536; 5 steps of 20 nm forward.
    c.Frame(132, {1, 55536, 0, 0, 0, 5, 0, 20, 1 + 2 + 8});
    EXPECT_EQ(c.Read(1), Bytes{kStepperMoveEndByte});
    c.Stage([](ProbeStage& s) {
        const auto& t = s.trajectory;
        EXPECT_EQ(t.size(), 7u);  // start, five steps, end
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

// The guarded transfer of a block, as the sender does it; returns what came back.
Bytes GuardedBlock(StageClient& c, uint16_t code, const Bytes& block) {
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

TEST(ProbeStepper, WaveformTableBehindTheGuardSetsThePeriod) {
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

TEST(ProbeStepper, DacCalibrationWrittenIsReadBack) {
    StageClient c({});
    ASSERT_TRUE(c.Ready());
    c.Frame(135, {48});
    EXPECT_EQ(c.Word(), 65535u);  // none stored: the first word only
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

TEST(ProbeStepper, EachTransferFaultEndsItAtItsStep) {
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

TEST(ProbeStepper, TimingInEmulatedTimeWithoutThePty) {
    // Fed byte by byte with chosen times: no answer before 3.333 ms, the answer right after.
    Instrument ins(*FindModelByNumber(kModelNumberWk60));
    double now = 100.0;
    auto feed = [&](const Bytes& b) {
        for (uint8_t x : b) ins.Feed(x, static_cast<uint64_t>(now), now);
        return ins.TakeOutput();
    };
    feed({kLinkSyncByte, IdentByteForModel(kModelNumberWk60)});
    feed({133, 0, 6, 0, 1, 0, 10000 & 0xFF, 10000 >> 8, 0, 0, 3000000 & 0xFF, (3000000 >> 8) & 0xFF,
          3000000 >> 16, 0, 1 + 2 + 8, 0});
    const double start = now;
    now = start + 3.33;
    ins.Tick(static_cast<uint64_t>(now), now);
    EXPECT_TRUE(ins.TakeOutput().empty());
    now = start + 3.34;
    ins.Tick(static_cast<uint64_t>(now), now);
    EXPECT_EQ(ins.TakeOutput(), Bytes{kStepperMoveEndByte});
}

// --- piezo and closed-loop controller -------------------------------------------------------

TEST(ProbePiezo, DacWordsPutThePiezoWhereTheOpenLoopSays) {
    StageClient c({"range = 100"});
    ASSERT_TRUE(c.Ready());
    const double step = 10.0 / 65535.0 / 9.0 * 100.0;  // um per DAC count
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

TEST(ProbePiezo, CalibrationMemoryAndSensorCounts) {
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

TEST(ProbePiezo, ClosedLoopInBothDialects) {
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
    const uint32_t target = 4388608 + 2000000;  // a quarter of the span: 25 um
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

} // namespace
} // namespace qrx::emulator
