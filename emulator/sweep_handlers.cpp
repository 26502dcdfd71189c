// The potential sweep of cyclic and linear sweep voltammetry (code 13, and code 14 that sets up
// the fast sweep before it).
//
// The sweep starts at the E1 word of the frame (plus the bias the instrument holds) in the
// direction of the Init P/N word and walks a window: the first leg (word 17, block word 293) to
// the first limit, then legs of word 18 (block word 294) between the limits, for the segments of
// word 24. Both legs count units, and the unit depends on the data mode (word 19):
//   - 1 mV of word 20 DAC steps (modes 2, 3, 4, 5, 14 and mode 1 with a rate code in word 22);
//   - one DAC step (mode 6, and mode 1 above the rate-code band, word 22 = 0);
//   - one increment of the DAC steps that code 14 set (mode 0, the fast sweep).
// The DAC moves one step per timer period (words 9 .. 12), in the fast sweep one increment.
// A value is taken every emission: every unit in the averaging modes (the program averages
// K of them), every word 21 units in modes 3 and 1 with a rate code, every word 20 units in
// the modes that count DAC steps or increments. Each value is the mode's layout of the data
// mode table taken from the cell at the potential of its unit. The post-run modes keep the
// values and send all of them (word 15/16 points, the count the program asks for) once the
// sweep is over; the real-time modes send each when it falls due and end with the last
// segment. DC2 turns the sweep at once where it is and starts a segment (it also ends a
// pause); ESC stops it (the instrument's own handling).
//
// The two-channel modes (40 .. 46, 54; 60 .. 65, 74) send channel 1 then channel 2 for every
// value: the second current, or the auxiliary input when word 34 (block word 323) is 2. In the
// swapped modes (60 .. 65, 74) the second electrode makes the sweep, one sample of word 29
// millivolts a unit from the potential of its E2 word, and moves before each sample; the first
// electrode holds the frame's E1 with the bias.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "emulator/ac_measure.h"
#include "emulator/data_encoder.h"
#include "emulator/instrument.h"
#include "link/data_mode.h"
#include "link/instr_command_code.h"
#include "link/protocol_constants.h"

namespace qrx::emulator {

namespace {

// Positions of the words in the 37-word sweep group.
namespace sw {
[[maybe_unused]] inline constexpr size_t kE1 = 0, kTimerReload = 9, kTimerPrescale = 10, kTimerDividerLow = 11,
                                         kPointsLow = 15, kPointsHigh = 16, kFirstLeg = 17, kLeg = 18, kDataMode = 19,
                                         kStepsWord = 20, kCountLow = 21, kCountHigh = 22, kSegments = 24, kInitPN = 25,
                                         kSampleMv = 29, kChannelKind = 34;
}

uint16_t W(const ReceivedFrame& f, size_t i) { return i < f.words.size() ? f.words[i] : 0; }
uint32_t W32(const ReceivedFrame& f, size_t lo) { return W(f, lo) | (static_cast<uint32_t>(W(f, lo + 1)) << 16); }

struct SweepPlan {
    DataModeLayout layout;
    PointFeed feed;
    int stepsPerUnit = 1;      // DAC steps of one unit
    int unitsPerValue = 1;     // units between two values
    double unitMs = 1.0;       // emulated time of one unit
    int firstLeg = 0, leg = 0; // in units
    int segments = 1;
    int direction = 1; // +1 positive
    long points = 0;   // values the program asks for (post-run: all of them are sent)
    int offset = 0;    // units walked before the first value
    bool twoChannelFast = false;
    int movesPerUnit = 1;  // potential moves of the DAC in one unit
    double windowMs = 0.0; // the conversions of one value
    // The swapped sweep walks the second electrode from `e2Start` by `unitVolts` a unit; the
    // first electrode holds its potential.
    bool sweepsE2 = false;
    double e2Start = 0.0, unitVolts = 0.001;
};

// The walk of the sweep in units from its start: a window [low, high] around the start,
// turned at its limits and by DC2.
class SweepActivity final : public Activity {
public:
    // Moves the cell to each of its events itself.
    bool DrivesCell() const override { return true; }
    SweepActivity(SweepPlan plan, uint16_t startCode, double startMs) : p_(std::move(plan)), startCode_(startCode)
    {
        nextDueMs_ = startMs + p_.unitMs * (p_.unitsPerValue + p_.offset);
        lastValueMs_ = startMs;
        if (p_.direction > 0) {
            high_ = p_.firstLeg;
            low_ = p_.firstLeg - p_.leg;
        } else {
            low_ = -p_.firstLeg;
            high_ = -p_.firstLeg + p_.leg;
        }
        for (int k = 0; k < p_.offset; ++k) Walk();
    }

    bool Tick(Instrument& ins, double now_ms) override
    {
        while (now_ms >= nextDueMs_) {
            if (!TakeValue(ins)) return Finish(ins);
            nextDueMs_ += p_.unitMs * p_.unitsPerValue;
        }
        return true;
    }

    bool OnControl(Instrument& ins, uint8_t byte) override
    {
        if (byte == CTL_PAUSE && !ins.State().paused) {
            pausedAt_ = ins.NowMs();
        } else if ((byte == CTL_RESUME || byte == CTL_REVERSE) && pausedAt_ >= 0.0) {
            nextDueMs_ += ins.NowMs() - pausedAt_;
            lastValueMs_ += ins.NowMs() - pausedAt_;
            pausedAt_ = -1.0;
            ins.State().paused = false;
        }
        if (byte == CTL_REVERSE && !p_.layout.afterSweep) {
            // The sweep turns at once: the value under way is taken where the sweep is now,
            // the next one an interval back, and a segment starts.
            direction_ = -direction_;
            ++segmentsDone_;
        }
        return false;
    }

private:
    bool PostRun() const { return p_.layout.afterSweep; }

    // Takes the value at the present position and walks on; false when the sweep is over.
    bool TakeValue(Instrument& ins)
    {
        // In real time the value at the end of the last segment is the last one.
        if (PostRun() ? taken_ >= p_.points : ended_) return false;
        ended_ = segmentsDone_ >= p_.segments;
        const double intervalMs = std::max(nextDueMs_ - lastValueMs_, 1e-9);
        const double windowMs = std::min(p_.windowMs, intervalMs);
        if (p_.sweepsE2) {
            // The E2 word holds the negated potential on the bias DAC's scale.
            const double volts = p_.e2Start + position_ * p_.unitVolts;
            const double code = 32768.0 - volts * 32767.0 / (10.0 * 1.02564);
            ins.State().e2Code = static_cast<uint16_t>(std::clamp(std::lround(code), 0L, 65535L));
            ins.Cell().SetReadingWindow(windowMs / 1000.0);
            ins.Cell().Apply(ins.AppliedVolts(), ins.State().cellOn);
            ins.Cell().Advance(intervalMs / 1000.0);
        } else {
            const long code = static_cast<long>(startCode_) + static_cast<long>(position_) * p_.stepsPerUnit;
            ins.State().e1Code = static_cast<uint16_t>(std::clamp<long>(code, 0, 65535));
            const double volts = ins.AppliedVolts();
            if (taken_ == 0) lastVolts_ = volts;
            const int moves = std::max(1, std::min(unitsSinceValue_ * p_.movesPerUnit, 100000));
            DriveCell(ins, lastVolts_, volts, intervalMs, windowMs, moves);
            lastVolts_ = volts;
        }
        lastValueMs_ = nextDueMs_;
        unitsSinceValue_ = 0;
        const std::vector<uint8_t> group = EncodeDataGroup(ins, p_.layout, p_.feed);
        // The swapped sweep applies its potential at the second electrode, on the bias DAC's scale.
        if (p_.sweepsE2) ins.NoteAppliedBiasReading(p_.e2Start + position_ * p_.unitVolts);
        else ins.NoteAppliedReading();
        if (PostRun()) held_.insert(held_.end(), group.begin(), group.end());
        else ins.Send(group);
        ++taken_;
        for (int k = 0; k < p_.unitsPerValue; ++k) Walk();
        return true;
    }

    // The cell over one value's interval: the potential walks from the last value's to this
    // value's in `moves` DAC moves, laid so that the middle of the reading window (the value's
    // conversions at the end of the interval) falls on this value's potential; the reading is
    // the mean current over that window.
    static void DriveCell(Instrument& ins, double from, double to, double intervalMs, double windowMs, int moves)
    {
        CellModel& cell = ins.Cell();
        const bool on = ins.State().cellOn;
        const double slope = (to - from) / intervalMs;
        const double centre = intervalMs - windowMs / 2.0;
        const double windowStart = intervalMs - windowMs;
        const double dt = intervalMs / moves;
        cell.SetReadingWindow(0.0);
        CellModel::Mark mark = cell.Now();
        bool marked = windowStart <= 0.0;
        for (int j = 0; j < moves; ++j) {
            const double t0 = j * dt, t1 = j + 1 == moves ? intervalMs : (j + 1) * dt;
            cell.Apply(to + ((t0 + t1) / 2.0 - centre) * slope, on);
            if (!marked && t1 > windowStart) {
                cell.Advance((windowStart - t0) / 1000.0);
                mark = cell.Now();
                marked = true;
                cell.Advance((t1 - windowStart) / 1000.0);
            } else {
                cell.Advance((t1 - t0) / 1000.0);
            }
        }
        cell.ReadSince(mark);
    }

    void Walk()
    {
        ++unitsSinceValue_;
        position_ += direction_;
        if (direction_ > 0 && position_ >= high_) {
            position_ = high_;
            direction_ = -1;
            ++segmentsDone_;
        } else if (direction_ < 0 && position_ <= low_) {
            position_ = low_;
            direction_ = 1;
            ++segmentsDone_;
        }
    }

    bool Finish(Instrument& ins)
    {
        if (PostRun()) ins.Send(held_);
        ins.Note("sweep ended after " + std::to_string(taken_) + " values");
        return false;
    }

    SweepPlan p_;
    uint16_t startCode_;
    int position_ = 0, low_ = 0, high_ = 0;
    int direction_ = p_.direction;
    int segmentsDone_ = 0;
    bool ended_ = false;
    long taken_ = 0;
    double nextDueMs_ = 0.0, pausedAt_ = -1.0;
    double lastValueMs_ = 0.0, lastVolts_ = 0.0;
    int unitsSinceValue_ = 0;
    std::vector<uint8_t> held_;
};

// The loop of the data mode table that a mode number of code 13 belongs to.
DataLoop LoopOfMode(int mode)
{
    if (mode >= 60) return DataLoop::CvTwoChannelSwapped;
    if (mode >= 40) return DataLoop::CvTwoChannel;
    return DataLoop::CvLsv;
}

void StartSweep(Instrument& ins, const ReceivedFrame& f)
{
    SweepPlan p;
    const int mode = W(f, sw::kDataMode);
    const DataLoop loop = LoopOfMode(mode);
    if (!DataModeLayoutOf(loop, mode, &p.layout)) {
        char note[64];
        std::snprintf(note, sizeof note, "sweep refused: data mode %d", mode);
        ins.Note(note);
        return;
    }
    const int single = loop == DataLoop::CvLsv ? mode : loop == DataLoop::CvTwoChannel ? mode - 40 : mode - 60;
    const uint32_t count = W(f, sw::kCountLow) + 65536u * W(f, sw::kCountHigh);
    const int stepsWord = std::max<int>(W(f, sw::kStepsWord), 1);
    const int perMv = stepsWord;
    uint16_t& fastSteps = ins.State().fastSweepSteps;
    switch (single) {
    case 0: // the fast sweep: increments of the steps code 14 set, a value every word 20 of them
        p.stepsPerUnit = std::max<int>(fastSteps, 1);
        p.unitsPerValue = stepsWord;
        break;
    case 1:
        if (W(f, sw::kCountHigh) != 0) {
            p.stepsPerUnit = perMv;
            p.unitsPerValue = std::max<int>(W(f, sw::kCountLow), 1);
        } else {
            p.stepsPerUnit = 1;
            p.unitsPerValue = stepsWord;
        }
        break;
    case 3:
        p.stepsPerUnit = perMv;
        p.unitsPerValue = std::max<int>(W(f, sw::kCountLow), 1);
        break;
    case 6: p.stepsPerUnit = 1; break;
    default: // 2, 4, 5, 14: a value every millivolt
        p.stepsPerUnit = perMv;
        break;
    }
    if (loop == DataLoop::CvTwoChannelSwapped) {
        // The legs count samples of word 29 (block word 318) millivolts.
        p.stepsPerUnit = perMv * std::max<int>(W(f, sw::kSampleMv), 1);
        p.unitsPerValue = 1;
        p.sweepsE2 = true;
        p.e2Start = -ins.EngineE2Volts();
        p.unitVolts = 0.001 * std::max<int>(W(f, sw::kSampleMv), 1);
    }
    fastSteps = 0;
    // Conversions in a sum: word 21/22 per DAC step over the DAC steps of a millivolt in modes
    // 4 and 5; the two-channel sums share that time between the channels (four fifths of it
    // each); mode 6 and the swapped pairs sum word 21/22 conversions as they are.
    double n = std::max<uint32_t>(count, 1);
    if (loop == DataLoop::CvLsv && (single == 4 || single == 5)) n *= perMv;
    if (loop == DataLoop::CvTwoChannel && (single == 4 || single == 5 || mode == 54)) n *= perMv * 4.0 / 5.0;
    p.feed.counts[0] = static_cast<uint32_t>(std::min(n, 4294967295.0));
    p.feed.autoSensitivity = single == 14 || mode == 54;
    p.feed.channel1 = ChannelSignal::Current;
    p.feed.channel2 = W(f, sw::kChannelKind) == 2 ? ChannelSignal::Auxiliary : ChannelSignal::SecondCurrent;
    const double tick =
        TimerPeriodSeconds(W(f, sw::kTimerReload), W(f, sw::kTimerPrescale), W32(f, sw::kTimerDividerLow));
    // The timer paces one DAC step, in the fast sweep one increment, in the swapped sweep one
    // millivolt.
    double ticksPerUnit = p.stepsPerUnit;
    if (single == 0) ticksPerUnit = 1.0;
    if (loop == DataLoop::CvTwoChannelSwapped) ticksPerUnit = std::max<int>(W(f, sw::kSampleMv), 1);
    p.unitMs = std::max(tick * 1000.0 * ticksPerUnit, 1e-6);
    // The DAC moves a step a tick (the fast sweep an increment); the reading sums its N
    // conversions (the 2-byte values are one conversion, but for the instrument's averages).
    p.movesPerUnit = single == 0 ? 1 : std::max(p.stepsPerUnit, 1);
    const bool oneConversion = p.layout.count > 0 && !p.feed.autoSensitivity && [&] {
        for (size_t k = 0; k < p.layout.count && k < p.layout.values.size(); ++k)
            if (p.layout.values[k].kind == DataValueKind::Value) return p.layout.values[k].bytes <= 2;
        return true;
    }();
    p.windowMs = (oneConversion ? 1.0 : static_cast<double>(p.feed.counts[0])) * kConversionSeconds * 1000.0;
    if (single == 14) p.windowMs = std::max<double>(W(f, sw::kCountLow), 1.0) * kConversionSeconds * 1000.0;
    p.firstLeg = W(f, sw::kFirstLeg);
    p.leg = W(f, sw::kLeg);
    p.segments = std::max<int>(W(f, sw::kSegments), 1);
    p.direction = W(f, sw::kInitPN) ? 1 : -1;
    p.points = W32(f, sw::kPointsLow);
    // A value of more than a millivolt is taken at the end of its interval after the sweep,
    // at its middle (whole millivolts) in real time.
    const double stepVolts = std::fabs(ins.E1RangeVolts(32769) - ins.E1RangeVolts(32768));
    const double valueVolts = stepVolts * p.stepsPerUnit * p.unitsPerValue;
    if (valueVolts > 0.001001 && p.layout.afterSweep) p.offset = p.unitsPerValue;
    if (valueVolts > 0.001001 && single == 3) p.offset = p.unitsPerValue / 2;
    if (mode == 40) p.points /= 2; // the program counts both channels' values
    if (p.sweepsE2) p.offset = 1;  // the swapped sweep moves before each sample
    // The start potential: the frame's E1 word; the bias stays as the instrument holds it.
    const uint16_t start = W(f, sw::kE1);
    char note[160];
    std::snprintf(note, sizeof note,
                  "sweep mode %d: %d DAC steps a unit, a value every %d units, %.6g ms a unit, legs %d/%d, %d segments",
                  mode, p.stepsPerUnit, p.unitsPerValue, p.unitMs, p.firstLeg, p.leg, p.segments);
    ins.Note(note);
    ins.StartActivity(std::make_unique<SweepActivity>(std::move(p), start, ins.NowMs()));
}

} // namespace

void RegisterSweepHandlers(CommandRegistry& r)
{
    using F = const ReceivedFrame&;
    r.Register(CMD_RUN_SWEEP_FAST, [](Instrument& i, F f) {
        i.State().fastSweepSteps = std::max<uint16_t>(W(f, 1), 1);
        i.Send(kFastSweepReadyByte);
    });
    r.Register(CMD_RUN_SWEEP, StartSweep);
}

} // namespace qrx::emulator
