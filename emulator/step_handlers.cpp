// The staircase and pulse runs: pulse voltammetry (code 19: DPV and NPV, one or two
// channels), differential normal pulse (72), staircase (20) and square wave voltammetry (22).
//
// Each point of a run is a short sequence of potential levels, each held for its time; the
// values of the point are taken from the cell at the end of the levels they belong to and
// sent in the order of the data mode's layout (two-channel layouts: channel 1 then channel 2
// of each value). The levels:
//   - DPV: the base (slot 0 of the timer table), then the pulse (slot 1); the pulse's sum
//     first, then the base's. The base starts at the E1 word and moves on by the pulse
//     increment plus the return increment per point.
//   - NPV (word 296 = 1): the rest at the E1 word, then the pulse to E1 plus (k + 1)
//     increments; one sum.
//   - DNPV: the rest at the first E1 code, the first pulse at the second code plus (k + 1)
//     increments, the second pulse at the third code plus as many; a sum at the end of each
//     pulse, until ESC.
//   - SCV: one level per point, m (word 17) entered increments apart, for the word-15 points
//     of each of the word-24 segments, turning after each segment (first direction word 25).
//   - SWV: the first level (E1 plus the increments so far), then the first increment on; each
//     for half a period; the forward value (second level) first, then the reverse.
// The increments are 16.16 counts of DAC steps, so a fraction of a step carries on.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "emulator/ac_measure.h"
#include "emulator/data_encoder.h"
#include "emulator/instrument.h"
#include "link/data_mode.h"
#include "link/instr_command_code.h"

namespace qrx::emulator {

namespace {

constexpr int kMaxPointsPerTick = 2000;

uint16_t W(const ReceivedFrame& f, size_t i) { return i < f.words.size() ? f.words[i] : 0; }
uint32_t W32(const ReceivedFrame& f, size_t lo) { return W(f, lo) | (static_cast<uint32_t>(W(f, lo + 1)) << 16); }

// A signed 16.16 increment of DAC steps from its low and high word.
double Increment(const ReceivedFrame& f, size_t lo)
{
    return static_cast<double>(static_cast<int32_t>(W32(f, lo))) / 65536.0;
}

// The time of timer slot `slot` of a table that starts at word `first` (reload, prescale,
// divider low, divider high), in ms.
double SlotMs(const ReceivedFrame& f, size_t first, int slot)
{
    const size_t at = first + 4 * static_cast<size_t>(slot);
    return std::max(0.0, TimerPeriodSeconds(W(f, at), W(f, at + 1), W32(f, at + 2)) * 1000.0);
}

struct Level {
    double code;
    double ms;
    int part; // the part of the layout taken at its end; -1 none
};

struct StepRunPlan {
    DataModeLayout parts[2];
    int partCount = 1;
    PointFeed feed;
    long points = -1; // -1: until ESC
    std::function<std::vector<Level>(long)> levelsOf;
};

// The layout cut into two halves: the values of two levels of a point.
void SplitLayout(const DataModeLayout& whole, StepRunPlan& p, int parts)
{
    p.partCount = parts;
    if (parts == 1) {
        p.parts[0] = whole;
        return;
    }
    for (int h = 0; h < 2; ++h) {
        DataModeLayout half = whole;
        half.count = static_cast<uint8_t>(whole.count / 2);
        for (int k = 0; k < half.count; ++k)
            half.values[static_cast<size_t>(k)] = whole.values[static_cast<size_t>(h * half.count + k)];
        p.parts[h] = half;
    }
}

class StepRunActivity final : public Activity {
public:
    StepRunActivity(Instrument& ins, StepRunPlan plan) : p_(std::move(plan)), startMs_(ins.NowMs()) {}

    bool Tick(Instrument& ins, double now_ms) override
    {
        if (pausedAt_ >= 0.0) return true;
        for (int batch = 0; batch < kMaxPointsPerTick && (p_.points < 0 || taken_ < p_.points); ++batch) {
            if (levels_.empty()) levels_ = p_.levelsOf(taken_);
            double length = 0.0;
            for (const Level& l : levels_) length += l.ms;
            if (now_ms < startMs_ + doneMs_ + length) return true;
            TakePoint(ins);
            doneMs_ += length;
            levels_.clear();
            ++taken_;
        }
        return p_.points < 0 || taken_ < p_.points;
    }

    bool OnControl(Instrument& ins, uint8_t byte) override
    {
        FollowPauseResume(ins, byte, startMs_, pausedAt_);
        return false;
    }
    bool DrivesCell() const override { return pausedAt_ < 0.0; }

private:
    void TakePoint(Instrument& ins)
    {
        std::vector<uint8_t> bytes[2];
        for (size_t at = 0; at < levels_.size(); ++at) {
            const Level& l = levels_[at];
            ins.State().e1Code = static_cast<uint16_t>(std::clamp(std::floor(l.code + 1e-6), 0.0, 65535.0));
            ins.Cell().Apply(ins.AppliedVolts(), ins.State().cellOn);
            // A value sums the conversions at the end of its level.
            ins.Cell().SetReadingWindow(std::max<double>(p_.feed.counts[0], 1.0) * kConversionSeconds);
            ins.Cell().Advance(l.ms / 1000.0);
            if (l.part >= 0 && l.part < p_.partCount) {
                bytes[l.part] = EncodeDataGroup(ins, p_.parts[l.part], p_.feed);
                ins.NoteAppliedReading(static_cast<int>(at));
            }
        }
        for (int h = 0; h < p_.partCount; ++h) ins.Send(bytes[h]);
    }

    StepRunPlan p_;
    double startMs_, doneMs_ = 0.0, pausedAt_ = -1.0;
    long taken_ = 0;
    std::vector<Level> levels_;
};

bool LayoutOrNote(Instrument& ins, DataLoop loop, int mode, DataModeLayout* out, const char* what)
{
    if (DataModeLayoutOf(loop, mode, out)) return true;
    ins.Note(std::string(what) + ": unknown data mode " + std::to_string(mode));
    return false;
}

uint32_t SumCount(const ReceivedFrame& f, size_t lo) { return std::max<uint32_t>(W32(f, lo), 1); }

// Code 19: words 0 E1, 2/3 the return increment, 4/5 the pulse increment, 8..15 timer slots 0
// and 1, 16 points, 19 the data mode, 20 NPV, 21/22 the sum count.
void StartPulse(Instrument& ins, const ReceivedFrame& f)
{
    const int mode = W(f, 19);
    const bool npv = W(f, 20) == 1;
    const bool dual = mode >= 20;
    const DataLoop loop =
        npv ? (dual ? DataLoop::NpvTwoChannel : DataLoop::Npv) : (dual ? DataLoop::DpvTwoChannel : DataLoop::Dpv);
    DataModeLayout layout;
    if (!LayoutOrNote(ins, loop, mode, &layout, "pulse")) return;
    StepRunPlan p;
    SplitLayout(layout, p, npv ? 1 : 2);
    p.feed.counts[0] = SumCount(f, 21);
    p.points = W(f, 16);
    const double start = W(f, 0), back = Increment(f, 2), pulse = Increment(f, 4);
    const double rest = SlotMs(f, 8, 0), width = SlotMs(f, 8, 1);
    if (npv) {
        p.levelsOf = [=](long k) {
            return std::vector<Level>{{start, rest, -1}, {start + pulse * static_cast<double>(k + 1), width, 0}};
        };
    } else {
        p.levelsOf = [=](long k) {
            const double base = start + (pulse + back) * static_cast<double>(k);
            return std::vector<Level>{{base, rest, 1}, {base + pulse, width, 0}};
        };
    }
    ins.StartActivity(std::make_unique<StepRunActivity>(ins, std::move(p)));
}

// Code 72: words 0..2 the three E1 codes, 3/4 the increment, 5 the data mode, 8..23 timer
// slots 0..3, 24/25 the sum count.
void StartDnpv(Instrument& ins, const ReceivedFrame& f)
{
    DataModeLayout layout;
    if (!LayoutOrNote(ins, DataLoop::Dpv, W(f, 5), &layout, "differential normal pulse")) return;
    StepRunPlan p;
    SplitLayout(layout, p, 2);
    p.feed.counts[0] = SumCount(f, 24);
    const double rest = W(f, 0), first = W(f, 1), second = W(f, 2), step = Increment(f, 3);
    const double slot0 = SlotMs(f, 8, 0), slot1 = SlotMs(f, 8, 1), slot2 = SlotMs(f, 8, 2), sample = SlotMs(f, 8, 3);
    p.levelsOf = [=](long k) {
        const double moved = step * static_cast<double>(k + 1);
        return std::vector<Level>{
            {rest, slot0, -1}, {first + moved, slot1 + sample, 0}, {second + moved, slot2 + sample, 1}};
    };
    ins.StartActivity(std::make_unique<StepRunActivity>(ins, std::move(p)));
}

double SweepTimerMs(const ReceivedFrame& f)
{
    return std::max(0.001, TimerPeriodSeconds(W(f, 9), W(f, 10), W32(f, 11)) * 1000.0);
}

void SetSecondChannel(const Instrument& ins, const ReceivedFrame& f, PointFeed& feed)
{
    feed.channel2 = W(f, 34) == 2 ? ChannelSignal::Auxiliary : ChannelSignal::SecondCurrent;
    feed.auxiliaryVolts = ins.State().timeRun.auxiliaryVolts;
}

// Code 20 (the sweep group): E1 word 0, the upward increment 3/4, one level a timer period.
void StartScv(Instrument& ins, const ReceivedFrame& f)
{
    const int mode = W(f, 19);
    const bool dual = mode >= 20;
    DataModeLayout layout;
    if (!LayoutOrNote(ins, dual ? DataLoop::ScvTwoChannel : DataLoop::Scv, mode, &layout, "staircase")) return;
    StepRunPlan p;
    SplitLayout(layout, p, 1);
    if (dual) SetSecondChannel(ins, f, p.feed);
    p.feed.counts[0] = mode % 20 >= 3 ? SumCount(f, 21) : 1;
    const long perSegment = W32(f, 15);
    const long segments = std::max<long>(W(f, 24), 1);
    p.points = perSegment * segments;
    const double start = W(f, 0);
    const double step = std::fabs(Increment(f, 3)) * std::max<int>(W(f, 17), 1);
    const int firstDirection = W(f, 25) ? 1 : -1;
    const double period = SweepTimerMs(f);
    p.levelsOf = [=](long k) {
        // The position after k steps, turned at the end of every segment.
        long position = 0;
        const long done = perSegment > 0 ? k / perSegment : 0;
        const long into = perSegment > 0 ? k % perSegment : 0;
        const int dirAfter = done % 2 == 0 ? firstDirection : -firstDirection;
        position = (done % 2 == 1 ? perSegment * firstDirection : 0) + dirAfter * into;
        return std::vector<Level>{{start + step * static_cast<double>(position), period, 0}};
    };
    ins.StartActivity(std::make_unique<StepRunActivity>(ins, std::move(p)));
}

// Code 22 (the sweep group): E1 word 0 the first level, the increments 5/6 (to the second
// level) and 3/4 (to the next step's first), half a period each.
void StartSwv(Instrument& ins, const ReceivedFrame& f)
{
    const int mode = W(f, 19);
    const bool dual = mode >= 20;
    DataModeLayout layout;
    if (!LayoutOrNote(ins, dual ? DataLoop::SwvTwoChannel : DataLoop::Swv, mode, &layout, "square wave")) return;
    StepRunPlan p;
    SplitLayout(layout, p, 2);
    if (dual) SetSecondChannel(ins, f, p.feed);
    p.feed.counts[0] = mode % 20 >= 3 ? SumCount(f, 21) : 1;
    p.points = W32(f, 15);
    const double start = W(f, 0), across = Increment(f, 5), onward = Increment(f, 3);
    const double half = SweepTimerMs(f);
    p.levelsOf = [=](long k) {
        const double first = start + (across + onward) * static_cast<double>(k);
        return std::vector<Level>{{first, half, 1}, {first + across, half, 0}};
    };
    ins.StartActivity(std::make_unique<StepRunActivity>(ins, std::move(p)));
}

} // namespace

void RegisterStepHandlers(CommandRegistry& r)
{
    r.Register(CMD_RUN_PULSE, StartPulse);
    r.Register(CMD_RUN_DNPV, StartDnpv);
    r.Register(CMD_RUN_SCV, StartScv);
    r.Register(CMD_RUN_SWV, StartSwv);
}

} // namespace qrx::emulator
