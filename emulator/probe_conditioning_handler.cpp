// Code 80: one line of patterned conditioning. The line's 30 words carry the two levels' codes,
// the two hold timers, the points of the line and how the probe travels from point to point (the
// piezo by a 16.16 DAC step from a start code, or the stepper by one prepared step). Per point
// the program sends one byte, 0 for level 1 or 1 for level 2; the level is held for its time,
// then one 16-bit reading of the probe (and one of the substrate in a two-channel line) goes out
// and the probe moves on to the next point. Each point is logged with the level applied.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "emulator/ac_measure.h"
#include "emulator/instrument.h"
#include "emulator/probe_stage.h"
#include "link/instr_command_code.h"

namespace qrx::emulator {

namespace {

constexpr uint16_t kConditioningLine = 80;
enum : size_t {
    kTwoChannels = 4,
    kTimer1 = 5,
    kTimer2 = 9,
    kPoints = 13,
    kPiezoStart = 14,
    kPiezoStepLow = 16,
    kUsePiezo = 18,
    kLongAxis = 19,
    kStepperAxis = 24,
    kStepperDistanceLow = 25,
    kStepperFlags = 29,
};

uint16_t W(const ReceivedFrame& f, size_t i) { return i < f.words.size() ? f.words[i] : 0; }
uint32_t W32(const ReceivedFrame& f, size_t i) { return W(f, i) | (static_cast<uint32_t>(W(f, i + 1)) << 16); }
double HoldMs(const ReceivedFrame& f, size_t at)
{
    return TimerPeriodSeconds(W(f, at), W(f, at + 1), W32(f, at + 2)) * 1000.0;
}

class ConditioningLine final : public Activity {
public:
    ConditioningLine(Instrument& ins, const ReceivedFrame& f) : f_(f)
    {
        points_ = std::max<uint32_t>(W(f, kPoints), 1);
        axis_ = std::min<size_t>(W(f, kLongAxis), 1);
        ProbeStage& s = ProbeStageOf(ins);
        stepperStartNm_ = s.stepperNm[StepperAxis()];
    }

    bool Tick(Instrument& ins, double now) override
    {
        if (!holding_ || now < holdEnd_) return true;
        holding_ = false;
        ProbeStage& s = ProbeStageOf(ins);
        SendReading(ins, ProbeCurrentCode(ins, 0, s.ProbeCurrent()));
        if (W(f_, kTwoChannels)) SendReading(ins, ProbeCurrentCode(ins, 1, s.SubstrateCurrent()));
        ++done_;
        PlaceProbe(ins, done_);
        if (done_ < points_) return true;
        ins.Note("conditioning line: " + std::to_string(points_) + " points done");
        return false;
    }

    bool OnData(Instrument& ins, uint8_t byte) override
    {
        if (holding_ || done_ >= points_ || byte > 1) return false;
        ProbeStage& s = ProbeStageOf(ins);
        const double hold = HoldMs(f_, byte == 0 ? kTimer1 : kTimer2);
        s.conditioningLog.push_back({s.ProbeUm(0), s.ProbeUm(1), byte + 1, hold / 1000.0});
        char buf[120];
        std::snprintf(buf, sizeof buf, "conditioning point %u at %.4f %.4f um: level %d", done_, s.ProbeUm(0),
                      s.ProbeUm(1), byte + 1);
        ins.Note(buf);
        holding_ = true;
        holdEnd_ = ins.NowMs() + hold;
        return true;
    }

    bool Producing() const override { return holding_; }

private:
    size_t StepperAxis() const
    {
        const uint16_t a = W(f_, kStepperAxis);
        return a >= 1 && a <= 3 ? a - 1u : axis_;
    }
    static void SendReading(Instrument& ins, double code)
    {
        const auto v = static_cast<uint16_t>(std::clamp<double>(std::llround(code), 0.0, 65535.0));
        ins.Send(static_cast<uint8_t>(v & 0xFF));
        ins.Send(static_cast<uint8_t>(v >> 8));
    }
    // Puts the probe on point k of the line.
    void PlaceProbe(Instrument& ins, uint32_t k)
    {
        ProbeStage& s = ProbeStageOf(ins);
        if (W(f_, kUsePiezo)) {
            const auto step = static_cast<int32_t>(W32(f_, kPiezoStepLow));
            const int64_t delta = (static_cast<int64_t>(step) * k) >> 16;
            const int64_t code = std::clamp<int64_t>(W(f_, kPiezoStart) + delta, 0, 65535);
            s.piezoDac[axis_] = static_cast<uint16_t>(code);
            s.piezoUm[axis_] = PiezoOpenLoopUm(static_cast<uint16_t>(code), s.profile.rangeUm[axis_]);
        } else {
            const int direction = (W(f_, kStepperFlags) & 1) ? 1 : -1;
            const auto perPoint = static_cast<int64_t>(W32(f_, kStepperDistanceLow));
            s.stepperNm[StepperAxis()] = stepperStartNm_ + direction * perPoint * static_cast<int64_t>(k);
        }
    }

    ReceivedFrame f_;
    uint32_t points_ = 1, done_ = 0;
    size_t axis_ = 0;
    int64_t stepperStartNm_ = 0;
    bool holding_ = false;
    double holdEnd_ = 0;
};

} // namespace

void RegisterProbeConditioningHandler(CommandRegistry& r)
{
    r.Register(kConditioningLine, [](Instrument& ins, const ReceivedFrame& f) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "conditioning line: %u points, piezo %u, long axis %u, two channels %u",
                      W(f, kPoints), W(f, kUsePiezo), W(f, kLongAxis), W(f, kTwoChannels));
        ins.Note(buf);
        if (!ProbeStageOf(ins).attached) {
            ins.Note("conditioning line: no probe stage attached, no data");
            return;
        }
        ins.StartActivity(std::make_unique<ConditioningLine>(ins, f));
    });
}

} // namespace qrx::emulator
