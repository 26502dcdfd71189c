// The time-based runs: chronoamperometry (16) steps the potential between the step codes of
// the start command every "points per step" samples; chronocoulometry through the charge
// integrator (17, after the integrator configuration of 120) sends two baseline readings and
// then the integrator's output; i-t (26) holds the potential, ends by count in the fast
// modes and otherwise samples until ESC; with the potential measurement open (48) it reads
// the cell's potential with the cell off. Every sample is queued whole, so a control byte's
// answer (Zero Current's 254 254) falls between two samples. The cell is sampled at the due
// time of each sample, whatever the emulator's tick.
#include <algorithm>
#include <cmath>
#include <memory>

#include "emulator/ac_measure.h"
#include "emulator/data_encoder.h"
#include "emulator/instrument.h"
#include "link/data_mode.h"
#include "link/instr_command_code.h"

namespace qrx::emulator {

namespace {

// Words of the sweep group the time runs read.
[[maybe_unused]] constexpr size_t kWordInitCode = 0, kWordStepHigh = 5, kWordStepLow = 6, kWordTimerReload = 9,
                                  kWordTimerPrescale = 10, kWordTimerDividerLow = 11, kWordTimerDividerHigh = 12,
                                  kWordPointsLow = 15, kWordPointsHigh = 16, kWordPerStep = 17, kWordMode = 19,
                                  kWordCountLow = 21, kWordCountHigh = 22, kWord318 = 29, kWord323 = 34;
constexpr int kMaxSamplesPerTick = 2000;

uint16_t W(const ReceivedFrame& f, size_t k) { return k < f.words.size() ? f.words[k] : 0; }

enum class TimeRun { Steps, Charge, Hold };

struct TimeRunPlan {
    TimeRun kind = TimeRun::Hold;
    DataModeLayout layout;
    PointFeed feed;
    long samples = -1; // -1: until ESC
    long perStep = 0;
    uint16_t stepCodes[2] = {32768, 32768};
    uint16_t initCode = 32768;
    double intervalMs = 1.0;
    bool marked = false; // odd readings mark an integrator reset
};

class TimeRunActivity final : public Activity {
public:
    // Moves the cell to each of its events itself.
    bool DrivesCell() const override { return true; }
    TimeRunActivity(Instrument& ins, const TimeRunPlan& plan) : plan_(plan), startMs_(ins.NowMs()) {}

    bool Tick(Instrument& ins, double now_ms) override
    {
        if (pausedAt_ >= 0.0) return true;
        // A bounded batch per tick: a run asked for absurd counts or intervals never holds
        // the instrument; the samples that fell due meanwhile follow at the next ticks.
        int batch = 0;
        while ((plan_.samples < 0 || taken_ < plan_.samples) && now_ms >= startMs_ + (taken_ + 1) * plan_.intervalMs &&
               batch++ < kMaxSamplesPerTick) {
            TakeSample(ins);
            ++taken_;
            ins.State().timeRun.samplesSent = taken_;
        }
        if (plan_.samples >= 0 && taken_ >= plan_.samples) {
            if (plan_.kind == TimeRun::Steps) ins.State().e1Code = plan_.initCode;
            return false;
        }
        return true;
    }
    bool OnControl(Instrument& ins, uint8_t byte) override
    {
        FollowPauseResume(ins, byte, startMs_, pausedAt_);
        return false;
    }

private:
    // The cell over one sample interval: the potential of the sample's step, then the
    // interval's time; the instrument's cell follows so that the readings see it.
    void AdvanceCell(Instrument& ins)
    {
        InstrumentState& s = ins.State();
        if (plan_.kind != TimeRun::Hold && plan_.perStep > 0) {
            const long step = (taken_ - baseline_) / plan_.perStep;
            if (taken_ >= baseline_) s.e1Code = plan_.stepCodes[step % 2];
        }
        ins.Cell().Apply(ins.AppliedVolts(), s.cellOn);
        const double seconds = plan_.intervalMs / 1000.0;
        const double before = ins.Cell().Charge();
        ins.Cell().SetReadingWindow(std::max<double>(plan_.feed.counts[0], 1.0) * kConversionSeconds);
        ins.Cell().Advance(seconds);
        // What has passed through the cell: the integrator's charge.
        if (plan_.kind == TimeRun::Charge && taken_ >= baseline_) charge_ += ins.Cell().Charge() - before;
    }

    void TakeSample(Instrument& ins)
    {
        AdvanceCell(ins);
        if (plan_.kind != TimeRun::Charge) {
            SendDataGroup(ins, plan_.layout, plan_.feed);
            return;
        }
        // The integrator: C/V of its range from the converter's stages; its output is the
        // charge since its last reset over C/V, on its zero.
        InstrumentState& s = ins.State();
        TimeRunState& t = s.timeRun;
        const double coulombsPerVolt = 1e-6 / ins.CurrentGainStages() / (s.gainStages[0] ? 10.0 : 1.0);
        double volts = (taken_ < baseline_ ? 0.0 : (charge_ - resetCharge_) / coulombsPerVolt) + zero_;
        bool reset = false;
        if (plan_.marked && std::fabs(volts) > t.integratorResetVolts) {
            resetCharge_ = charge_;
            zero_ = 0.0;
            volts = 0.0;
            reset = true;
            ++t.integratorResets;
        }
        auto code = static_cast<uint32_t>(std::lround(ins.AdcCodeOf(0, volts)));
        code = std::min<uint32_t>(code, 65535);
        if (plan_.marked) code = reset ? (code | 1u) : (code & ~1u);
        ins.SendUInt(code, 2);
    }

public:
    void SetBaseline(int readings, double zeroVolts)
    {
        baseline_ = readings;
        zero_ = zeroVolts;
    }

private:
    TimeRunPlan plan_;
    double startMs_;
    double pausedAt_ = -1.0;
    long taken_ = 0;
    long baseline_ = 0;
    double charge_ = 0.0, resetCharge_ = 0.0, zero_ = 0.0;
};

double IntervalMs(const ReceivedFrame& f)
{
    const uint32_t divider = W(f, kWordTimerDividerLow) | (static_cast<uint32_t>(W(f, kWordTimerDividerHigh)) << 16);
    const double ms = TimerPeriodSeconds(W(f, kWordTimerReload), W(f, kWordTimerPrescale), divider) * 1000.0;
    return std::max(ms, 0.001);
}

uint32_t SumCount(const ReceivedFrame& f)
{
    return W(f, kWordCountLow) | (static_cast<uint32_t>(W(f, kWordCountHigh)) << 16);
}

// The second value of the two-channel modes: the second electrode's current or the
// auxiliary input.
void SetSecondChannel(const Instrument& ins, const ReceivedFrame& f, PointFeed& feed)
{
    feed.channel2 = W(f, kWord323) == 2 ? ChannelSignal::Auxiliary : ChannelSignal::SecondCurrent;
    feed.auxiliaryVolts = ins.State().timeRun.auxiliaryVolts;
}

void StartSteps(Instrument& ins, const ReceivedFrame& f)
{
    ++ins.State().timeRun.caRuns;
    TimeRunPlan plan;
    plan.kind = TimeRun::Steps;
    const int mode = W(f, kWordMode);
    const bool dual = mode >= 20;
    if (!DataModeLayoutOf(dual ? DataLoop::CaTwoChannel : DataLoop::Ca, mode, &plan.layout)) {
        ins.Note("chronoamperometry: unknown data mode " + std::to_string(mode));
        return;
    }
    if (dual) SetSecondChannel(ins, f, plan.feed);
    plan.feed.counts[0] = std::max<uint32_t>(SumCount(f), 1);
    plan.samples = static_cast<long>(W(f, kWordPointsLow) | (static_cast<uint32_t>(W(f, kWordPointsHigh)) << 16));
    plan.perStep = std::max<long>(W(f, kWordPerStep), 1);
    plan.stepCodes[0] = W(f, kWordStepHigh);
    plan.stepCodes[1] = W(f, kWordStepLow);
    plan.initCode = ins.State().e1Code;
    plan.intervalMs = IntervalMs(f);
    ins.StartActivity(std::make_unique<TimeRunActivity>(ins, plan));
}

void StartCharge(Instrument& ins, const ReceivedFrame& f)
{
    InstrumentState& s = ins.State();
    ++s.timeRun.ccRuns;
    TimeRunPlan plan;
    plan.kind = TimeRun::Charge;
    const int mode = W(f, kWordMode);
    plan.marked = mode == 12 && W(f, kWord318) == 1;
    plan.samples = 2 + static_cast<long>(W(f, kWordPointsLow) | (static_cast<uint32_t>(W(f, kWordPointsHigh)) << 16));
    plan.perStep = std::max<long>(W(f, kWordPerStep), 1);
    plan.stepCodes[0] = W(f, kWordStepHigh);
    plan.stepCodes[1] = W(f, kWordStepLow);
    plan.initCode = s.e1Code;
    plan.intervalMs = IntervalMs(f);
    auto activity = std::make_unique<TimeRunActivity>(ins, plan);
    activity->SetBaseline(2, s.timeRun.integratorZeroVolts);
    ins.StartActivity(std::move(activity));
}

void StartHold(Instrument& ins, const ReceivedFrame& f)
{
    InstrumentState& s = ins.State();
    ++s.timeRun.itRuns;
    TimeRunPlan plan;
    plan.kind = TimeRun::Hold;
    const int mode = W(f, kWordMode);
    const bool dual = mode >= 20;
    const DataLoop loop = dual ? DataLoop::ItTwoChannel : (s.restMeasurement ? DataLoop::Ocpt : DataLoop::It);
    if (!DataModeLayoutOf(loop, mode, &plan.layout)) {
        ins.Note("i-t: unknown data mode " + std::to_string(mode));
        return;
    }
    if (s.restMeasurement) plan.feed.channel1 = ChannelSignal::Potential;
    if (dual) SetSecondChannel(ins, f, plan.feed);
    plan.feed.counts[0] = std::max<uint32_t>(SumCount(f), 1);
    const bool byCount = mode == 0 || mode == 1 || mode == 20 || mode == 21;
    if (byCount)
        plan.samples = static_cast<long>(W(f, kWordPointsLow) | (static_cast<uint32_t>(W(f, kWordPointsHigh)) << 16));
    plan.intervalMs = IntervalMs(f);
    ins.StartActivity(std::make_unique<TimeRunActivity>(ins, plan));
}

} // namespace

void RegisterTimeHandlers(CommandRegistry& r)
{
    using F = const ReceivedFrame&;
    r.Register(CMD_RUN_CA, [](Instrument& i, F f) { StartSteps(i, f); });
    r.Register(CMD_RUN_CC, [](Instrument& i, F f) { StartCharge(i, f); });
    r.Register(CMD_RUN_IT, [](Instrument& i, F f) { StartHold(i, f); });
    // The sine generator's words ahead of AC amperometry (the order of 98).
    r.Register(128, [](Instrument& i, F f) {
        for (size_t k = 0; k < 7; ++k) i.State().ac.generator[k] = W(f, k);
        ++i.State().timeRun.sineLoads;
    });
}

} // namespace qrx::emulator
