// The table-driven runs: sweep-step functions (81), multi-potential steps (82) and
// multi-current steps (88), which share the 152-word start command (twelve timer slots, block
// words 392..457, the word 37 and the sweep group), and the current ramp of
// chronopotentiometry (68, the sweep group).
//
// 81: sequence s (0..11) has its data mode (block word 392 + s; 0: not run), count (404 + s),
// samples (416 + s; the sweep length in millivolts for the sweeps s = 0, 2, ..), start code
// (428 + s), run flag (440 + s) and timer slot s; sweep j = s / 2 runs in the direction of
// block word 452 + j, one DAC step per slot period, the sweep group's word 296 DAC steps a
// millivolt and its word 293 millivolts a stored point (K). The sequences run back to back.
// Live sweeps send one value per millivolt (K per point): mode 2 one conversion, mode 4 a
// 4-byte sum of count x word 296 conversions, mode 14 the current's and the auxiliary input's
// 4-byte sums of count x 10. Live steps send one value per slot period: mode 3 a 3-byte and
// mode 4 a 4-byte sum of count conversions, mode 14 the pair. Mode-1 sequences are recorded,
// one conversion per stored point, and sent as 2-byte values after the last sequence, 300 ms
// later. ESC ends the sequences; the recorded sequences that were complete are sent 300 ms
// after it all the same (a second ESC in that time changes nothing).
//
// 82 and 88: steps i with samples (416 + i) > 0 are taken in order and cyclically, one value a
// sample at the period of the group's timer, until the group's count (292) is sent: mode 1 one
// conversion, 3 and 4 sums of the group's N. 82 holds each step's potential code (428 + i);
// 88 drives each step's current, the set-point code (428 + i) on the E1 scale at the
// sensitivity code (392 + i), and sends the cell's potential.
//
// 68: the set-point starts at code word 185 and moves by the 16.16 increment of words 203/204
// every sample; the cell's potential is sent for each sample, in the width of the group's data
// mode (1, 2: one conversion; 3, 4: sums of N), until the group's count (292) or ESC.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "emulator/ac_measure.h"
#include "emulator/data_encoder.h"
#include "emulator/instrument.h"
#include "link/instr_command_code.h"

namespace qrx::emulator {

namespace {

constexpr int kSequences = 12;
constexpr int kMaxValuesPerTick = 4000;
constexpr double kTransferDelayMs = 300.0;
constexpr size_t kBlock392 = 48, kGroup = 115;
// Sweep group positions.
constexpr size_t kG185 = 0, kG203 = 3, kG204 = 4, kG209 = 7, kGTimer = 9, kG292 = 15, kG293 = 17, kG295 = 19,
                 kG296 = 20, kG288 = 21;

uint16_t W(const ReceivedFrame& f, size_t k) { return k < f.words.size() ? f.words[k] : 0; }
uint16_t Block(const ReceivedFrame& f, int n) { return W(f, kBlock392 + static_cast<size_t>(n - 392)); }
uint16_t Group(const ReceivedFrame& f, size_t k, size_t at = kGroup) { return W(f, at + k); }
uint32_t Group32(const ReceivedFrame& f, size_t k, size_t at = kGroup)
{
    return Group(f, k, at) | (static_cast<uint32_t>(Group(f, k + 1, at)) << 16);
}

double SlotMs(const ReceivedFrame& f, int k)
{
    const size_t at = 4 * static_cast<size_t>(k);
    const uint32_t divider = W(f, at + 2) | (static_cast<uint32_t>(W(f, at + 3)) << 16);
    return TimerPeriodSeconds(W(f, at), W(f, at + 1), divider) * 1000.0;
}

double GroupTimerMs(const ReceivedFrame& f, size_t at)
{
    return TimerPeriodSeconds(Group(f, kGTimer, at), Group(f, kGTimer + 1, at), Group32(f, kGTimer + 2, at)) * 1000.0;
}

uint16_t ClampCode(double code) { return static_cast<uint16_t>(std::clamp(std::floor(code + 0.5), 0.0, 65535.0)); }

void SendSum(Instrument& ins, double reading, uint32_t count, int bytes)
{
    const double n = bytes <= 2 ? 1.0 : static_cast<double>(std::max<uint32_t>(count, 1));
    const double most = std::ldexp(1.0, 8 * bytes) - 1.0;
    ins.SendUInt(static_cast<uint64_t>(std::clamp(std::round(reading * n), 0.0, most)), bytes);
}

// Holds the cell at a potential, or drives a current, for a while; the instrument's cell follows.
class HeldCell {
public:
    explicit HeldCell(Instrument&) {}
    void Hold(Instrument& ins, uint16_t code, double ms)
    {
        ins.State().e1Code = code;
        ins.Cell().Apply(ins.AppliedVolts(), ins.State().cellOn);
        ins.Cell().Advance(std::max(ms, 0.0) / 1000.0);
    }
    void Drive(Instrument& ins, uint16_t code, uint16_t sensitivity, double ms)
    {
        ins.State().sensitivity = sensitivity;
        ins.Cell().DriveCurrent(-ins.E1RangeVolts(code) * ins.AmpsPerVolt());
        ins.Cell().Advance(std::max(ms, 0.0) / 1000.0);
    }
};

// ---- sweep-step functions -----------------------------------------------------------------------

struct Sequence {
    int mode = 0;
    bool sweep = false;
    int events = 0;        // values (live) or recorded points (mode 1)
    double eventMs = 0.0;  // time between them
    uint16_t code = 32768; // start code
    double codesPerEvent = 0.0;
    uint32_t count = 1; // conversions in a sum
};

class SsfActivity final : public Activity {
public:
    // Moves the cell to each of its events itself.
    bool DrivesCell() const override { return true; }
    SsfActivity(Instrument& ins, std::vector<Sequence> seqs)
        : seqs_(std::move(seqs)), cell_(ins), startMs_(ins.NowMs()), aux_(ins.State().timeRun.auxiliaryVolts)
    {}

    bool Tick(Instrument& ins, double now) override
    {
        if (pausedAt_ >= 0.0) return true;
        int batch = 0;
        while (!stopped_ && seq_ < kSequences && batch < kMaxValuesPerTick) {
            const Sequence& q = seqs_[static_cast<size_t>(seq_)];
            if (q.mode == 0 || event_ >= q.events) {
                if (q.mode != 0) seqStartMs_ += q.events * q.eventMs;
                ++seq_;
                event_ = 0;
                continue;
            }
            const double due = startMs_ + seqStartMs_ + (event_ + 1) * q.eventMs;
            if (now < due) return true;
            Event(ins, q);
            ++event_;
            ++batch;
        }
        if (batch >= kMaxValuesPerTick) return true;
        if (transferAtMs_ < 0.0) transferAtMs_ = startMs_ + seqStartMs_ + kTransferDelayMs;
        if (now < transferAtMs_) return true;
        for (size_t s = 0; s < recorded_.size(); ++s)
            for (uint16_t v : recorded_[s]) ins.SendUInt(v, 2);
        return false;
    }

    bool OnControl(Instrument& ins, uint8_t byte) override
    {
        FollowPauseResume(ins, byte, startMs_, pausedAt_);
        if (byte != CTL_ABORT) return false;
        ++ins.State().aborts;
        ins.State().paused = false;
        pausedAt_ = -1.0;
        if (!stopped_) {
            stopped_ = true;
            // A recorded sequence cut short is not sent.
            if (seq_ < kSequences && seqs_[static_cast<size_t>(seq_)].mode == 1)
                recorded_.resize(std::min(recorded_.size(), static_cast<size_t>(seq_)));
            transferAtMs_ = ins.NowMs() + kTransferDelayMs;
        }
        return true;
    }

private:
    void Event(Instrument& ins, const Sequence& q)
    {
        // A recorded point is the potential it starts at; a live value the millivolt it ends at.
        const double at = q.sweep ? q.code + q.codesPerEvent * (q.mode == 1 ? event_ : event_ + 1) : q.code;
        cell_.Hold(ins, ClampCode(at), q.eventMs);
        PointFeed feed;
        feed.auxiliaryVolts = aux_;
        const double current = SignalReading(ins, feed, 1);
        ins.NoteAppliedReading();
        switch (q.mode) {
        case 1:
            if (recorded_.size() <= static_cast<size_t>(seq_)) recorded_.resize(static_cast<size_t>(seq_) + 1);
            recorded_[static_cast<size_t>(seq_)].push_back(ClampCode(current));
            break;
        case 2: SendSum(ins, current, 1, 2); break;
        case 3: SendSum(ins, current, q.count, 3); break;
        case 4: SendSum(ins, current, q.count, 4); break;
        case 14:
            feed.channel2 = ChannelSignal::Auxiliary;
            SendSum(ins, current, q.count, 4);
            SendSum(ins, SignalReading(ins, feed, 2), q.count, 4);
            break;
        default: break;
        }
    }

    std::vector<Sequence> seqs_;
    HeldCell cell_;
    double startMs_, pausedAt_ = -1.0;
    double seqStartMs_ = 0.0, transferAtMs_ = -1.0;
    double aux_;
    int seq_ = 0, event_ = 0;
    bool stopped_ = false;
    std::vector<std::vector<uint16_t>> recorded_;
};

void StartSsf(Instrument& ins, const ReceivedFrame& f)
{
    const int perPoint = std::max<int>(Group(f, kG293), 1);
    const int dacPerMv = std::max<int>(Group(f, kG296), 1);
    std::vector<Sequence> seqs(kSequences);
    for (int s = 0; s < kSequences; ++s) {
        Sequence& q = seqs[static_cast<size_t>(s)];
        q.mode = Block(f, 440 + s) ? Block(f, 392 + s) : 0;
        q.sweep = s % 2 == 0;
        q.code = Block(f, 428 + s);
        const uint32_t count = Block(f, 404 + s);
        const double slotMs = SlotMs(f, s);
        if (q.sweep) {
            const int mv = Block(f, 416 + s);
            const double dir = Block(f, 452 + s / 2) ? 1.0 : -1.0;
            const double mvMs = slotMs * dacPerMv;
            const int points = mv / perPoint;
            if (q.mode == 1) {
                q.events = points;
                q.eventMs = mvMs * perPoint;
                q.codesPerEvent = dir * dacPerMv * perPoint;
            } else {
                q.events = points * perPoint;
                q.eventMs = mvMs;
                q.codesPerEvent = dir * dacPerMv;
            }
            q.count = q.mode == 14 ? count * 10 : count * static_cast<uint32_t>(dacPerMv);
        } else {
            q.events = Block(f, 416 + s);
            q.eventMs = slotMs;
            q.count = count;
        }
        if (q.events <= 0 || q.eventMs <= 0.0) q.mode = 0;
    }
    ins.StartActivity(std::make_unique<SsfActivity>(ins, std::move(seqs)));
}

// ---- multi-potential and multi-current steps ------------------------------------------------------

struct TableStep {
    uint16_t code = 32768, sensitivity = 0;
    uint32_t samples = 0;
};

class StepTableActivity final : public Activity {
public:
    // Moves the cell to each of its events itself.
    bool DrivesCell() const override { return true; }
    StepTableActivity(Instrument& ins, std::vector<TableStep> steps, bool current, int mode, uint32_t n, uint32_t total,
                      double intervalMs)
        : steps_(std::move(steps)), current_(current), mode_(mode), n_(n), total_(total),
          intervalMs_(std::max(intervalMs, 0.001)), cell_(ins), startMs_(ins.NowMs())
    {}

    bool Tick(Instrument& ins, double now) override
    {
        if (pausedAt_ >= 0.0) return true;
        int batch = 0;
        while (sent_ < total_ && now >= startMs_ + (sent_ + 1) * intervalMs_ && batch++ < kMaxValuesPerTick) {
            while (left_ == 0) {
                step_ = (step_ + 1) % steps_.size();
                left_ = steps_[step_].samples;
            }
            const TableStep& s = steps_[step_];
            PointFeed feed;
            if (current_) {
                cell_.Drive(ins, s.code, s.sensitivity, intervalMs_);
                feed.channel1 = ChannelSignal::CellPotential;
            } else {
                cell_.Hold(ins, s.code, intervalMs_);
            }
            const double r = SignalReading(ins, feed, 1);
            SendSum(ins, r, n_, mode_ == 3 ? 3 : mode_ == 4 ? 4 : 2);
            --left_;
            ++sent_;
        }
        return sent_ < total_;
    }
    bool OnControl(Instrument& ins, uint8_t byte) override
    {
        FollowPauseResume(ins, byte, startMs_, pausedAt_);
        return false;
    }

private:
    std::vector<TableStep> steps_;
    bool current_;
    int mode_;
    uint32_t n_, total_, sent_ = 0, left_ = 0;
    size_t step_ = static_cast<size_t>(-1);
    double intervalMs_;
    HeldCell cell_;
    double startMs_, pausedAt_ = -1.0;
};

void StartStepTable(Instrument& ins, const ReceivedFrame& f, bool current)
{
    std::vector<TableStep> steps(12);
    bool any = false;
    for (int i = 0; i < 12; ++i) {
        TableStep& s = steps[static_cast<size_t>(i)];
        s.samples = Block(f, 440 + i) ? Block(f, 416 + i) : 0;
        s.code = Block(f, 428 + i);
        s.sensitivity = Block(f, 392 + i);
        any = any || s.samples > 0;
    }
    if (!any) return;
    const int mode = Group(f, kG295);
    const uint32_t n = mode == 1 ? 1 : Group(f, kG288);
    ins.StartActivity(std::make_unique<StepTableActivity>(ins, std::move(steps), current, mode, n, Group32(f, kG292),
                                                          GroupTimerMs(f, kGroup)));
}

// ---- the current ramp ------------------------------------------------------------------------------

class RampActivity final : public Activity {
public:
    // Moves the cell to each of its events itself.
    bool DrivesCell() const override { return true; }
    RampActivity(Instrument& ins, uint16_t start, double increment, uint16_t sensitivity, int mode, uint32_t n,
                 uint32_t total, double intervalMs)
        : start_(start), increment_(increment), sensitivity_(sensitivity), mode_(mode), n_(n), total_(total),
          intervalMs_(std::max(intervalMs, 0.001)), cell_(ins), startMs_(ins.NowMs())
    {}

    bool Tick(Instrument& ins, double now) override
    {
        if (pausedAt_ >= 0.0) return true;
        int batch = 0;
        while (sent_ < total_ && now >= startMs_ + (sent_ + 1) * intervalMs_ && batch++ < kMaxValuesPerTick) {
            const uint16_t code = ClampCode(start_ + increment_ * (sent_ + 1));
            cell_.Drive(ins, code, sensitivity_, intervalMs_);
            PointFeed feed;
            feed.channel1 = ChannelSignal::CellPotential;
            SendSum(ins, SignalReading(ins, feed, 1), n_, mode_ == 3 ? 3 : mode_ == 4 ? 4 : 2);
            ++sent_;
        }
        return sent_ < total_;
    }
    bool OnControl(Instrument& ins, uint8_t byte) override
    {
        FollowPauseResume(ins, byte, startMs_, pausedAt_);
        return false;
    }

private:
    double start_, increment_;
    uint16_t sensitivity_;
    int mode_;
    uint32_t n_, total_, sent_ = 0;
    double intervalMs_;
    HeldCell cell_;
    double startMs_, pausedAt_ = -1.0;
};

void StartRamp(Instrument& ins, const ReceivedFrame& f)
{
    constexpr size_t at = 0; // the sweep group follows the count directly
    const int32_t raw = static_cast<int32_t>((static_cast<uint32_t>(Group(f, kG204, at)) << 16) | Group(f, kG203, at));
    const int mode = Group(f, kG295, at);
    ins.StartActivity(std::make_unique<RampActivity>(ins, Group(f, kG185, at), raw / 65536.0, Group(f, kG209, at), mode,
                                                     mode <= 2 ? 1 : Group(f, kG288, at), Group32(f, kG292, at),
                                                     GroupTimerMs(f, at)));
}

} // namespace

void RegisterStepFunctionHandlers(CommandRegistry& r)
{
    using F = const ReceivedFrame&;
    r.Register(CMD_RUN_SSF, [](Instrument& i, F f) { StartSsf(i, f); });
    r.Register(CMD_RUN_STEP, [](Instrument& i, F f) { StartStepTable(i, f, false); });
    r.Register(CMD_RUN_ISTEP, [](Instrument& i, F f) { StartStepTable(i, f, true); });
    r.Register(CMD_RUN_CPCR, [](Instrument& i, F f) { StartRamp(i, f); });
}

} // namespace qrx::emulator
