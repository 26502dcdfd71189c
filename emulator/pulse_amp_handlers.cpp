// The pulse amperometries: differential (69), double differential (70) and triple (71) pulse
// amperometry, and integrated pulse amperometric detection (85). Each runs its waveform by
// itself, cycle after cycle, until ESC; the cell follows the steps as the emulator's time
// passes and a cycle's data go out whole at the end of the cycle.
//
// 69/70/71 (56 words: the six step codes, block words 295 and 296, the polarographic flag,
// six timer slots, block words 274..285, ...): a cleaning step (TPA: steps 1 and 2) lasts its
// timer slot, a sampled pulse three slots; a step whose flag word is 0 is left out. Per
// sampled pulse and channel a 5-byte sum of N conversions of the reading two thirds into the
// pulse, in this order: DPA channel 1 of pulses 1 and 2 (with block word 296 set: channel 1
// then channel 2 of each pulse); DDPA pulses 1 to 4; TPA the third step (with block word 296
// set: channel 2 first). TPA moves its third step by the 16.16 increment of block words
// 200/201 each cycle, from the first cycle on.
//
// 85 (152 words: twelve timer slots, block words 392..457, 37, the sweep group): slot 0 the
// start hold before the window, slot 1 the tick, slots 3..5 the hold after the window, the
// oxidation and the reduction; the window's four parts last the tick counts of block words
// 416..419 (Start E, the ramp to Peak E, the ramp back, Hold E) with one conversion a tick.
// Per cycle the window's highest and lowest conversion (2 bytes each) and their 4-byte sum.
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

constexpr int kMaxCyclesPerTick = 2000;
constexpr int kSamplesPerPart = 16; // readings that stand for the ticks of a window part

// Payload positions of the pulse amperometry start command.
namespace pa {
inline constexpr size_t kCodes = 0, kOpenCircuit = 6, kChannels = 7, kSlots = 9, kWord274 = 33, kWord200 = 3;
}
// Payload positions of the IPAD start command.
namespace ipad {
inline constexpr size_t kSlots = 0, kBlock392 = 48;
}

uint16_t W(const ReceivedFrame& f, size_t k) { return k < f.words.size() ? f.words[k] : 0; }

// The 274-based word `n` of the pulse start command.
uint16_t PaWord(const ReceivedFrame& f, int n) { return W(f, pa::kWord274 + static_cast<size_t>(n - 274)); }
uint32_t PaCount(const ReceivedFrame& f, int low)
{
    return PaWord(f, low) | (static_cast<uint32_t>(PaWord(f, low + 1)) << 16);
}

double SlotMs(const ReceivedFrame& f, size_t first, int k)
{
    const size_t at = first + 4 * static_cast<size_t>(k);
    const uint32_t divider = W(f, at + 2) | (static_cast<uint32_t>(W(f, at + 3)) << 16);
    return TimerPeriodSeconds(W(f, at), W(f, at + 1), divider) * 1000.0;
}

uint16_t ClampCode(double code) { return static_cast<uint16_t>(std::clamp(std::floor(code), 0.0, 65535.0)); }

struct Step {
    uint16_t code = 32768;
    double ms = 0.0;
    bool sampled = false;
    bool openCircuit = false;
    bool scans = false; // TPA's third step moves by the increment
};

struct Value {
    int step, channel;
    uint32_t count;
};

struct PulsePlan {
    std::vector<Step> steps;
    std::vector<Value> values;
    double incrementSteps = 0.0; // DAC steps per cycle of the scanning step
};

// Holds the cell for the time of a step or a part of it; the instrument's cell follows.
class CycleCell {
public:
    explicit CycleCell(Instrument&) {}
    void Hold(Instrument& ins, uint16_t code, bool on, double ms)
    {
        ins.State().e1Code = code;
        ins.Cell().Apply(ins.AppliedVolts(), on && ins.State().cellOn);
        if (ms > 0.0) ins.Cell().Advance(ms / 1000.0);
    }
};

// Cycles on until ESC; a cycle's data go out once its time has passed. A pause holds the
// cycles, the time paused added.
class CyclingActivity : public Activity {
public:
    // Moves the cell to each of its events itself.
    bool DrivesCell() const override { return true; }
    CyclingActivity(Instrument& ins, double cycleMs) : cycleMs_(std::max(cycleMs, 0.001)), startMs_(ins.NowMs()) {}
    bool Tick(Instrument& ins, double now_ms) override
    {
        if (pausedAt_ >= 0.0) return true;
        int batch = 0;
        while (now_ms >= startMs_ + static_cast<double>(done_ + 1) * cycleMs_ && batch++ < kMaxCyclesPerTick) {
            RunCycle(ins, done_);
            ++done_;
        }
        return true;
    }
    bool OnControl(Instrument& ins, uint8_t byte) override
    {
        FollowPauseResume(ins, byte, startMs_, pausedAt_);
        return false;
    }

protected:
    virtual void RunCycle(Instrument& ins, long cycle) = 0;

private:
    double cycleMs_;
    double startMs_;
    double pausedAt_ = -1.0;
    long done_ = 0;
};

void SendSum(Instrument& ins, double reading, uint32_t count, int bytes)
{
    const double most = std::ldexp(1.0, 8 * bytes) - 1.0;
    ins.SendUInt(static_cast<uint64_t>(std::clamp(std::round(reading * count), 0.0, most)), bytes);
}

class PulseActivity final : public CyclingActivity {
public:
    PulseActivity(Instrument& ins, PulsePlan plan, double cycleMs)
        : CyclingActivity(ins, cycleMs), plan_(std::move(plan)), cell_(ins)
    {}

protected:
    void RunCycle(Instrument& ins, long cycle) override
    {
        PointFeed feed;
        double readings[6][2] = {};
        for (size_t k = 0; k < plan_.steps.size(); ++k) {
            const Step& s = plan_.steps[k];
            uint16_t code = s.code;
            if (s.scans) code = ClampCode(s.code + plan_.incrementSteps * static_cast<double>(cycle + 1));
            if (!s.sampled) {
                cell_.Hold(ins, code, !s.openCircuit, s.ms);
                continue;
            }
            cell_.Hold(ins, code, true, s.ms * 2.0 / 3.0);
            readings[k][0] = SignalReading(ins, feed, 1);
            readings[k][1] = SignalReading(ins, feed, 2);
            ins.NoteAppliedReading(static_cast<int>(k));
            cell_.Hold(ins, code, true, s.ms / 3.0);
        }
        for (const Value& v : plan_.values) SendSum(ins, readings[v.step][v.channel - 1], v.count, 5);
    }

private:
    PulsePlan plan_;
    CycleCell cell_;
};

void StartPulseAmperometry(Instrument& ins, const ReceivedFrame& f)
{
    PulsePlan plan;
    const int steps = f.code == CMD_RUN_DDPA ? 6 : 3;
    const bool tpa = f.code == CMD_RUN_TPA;
    const bool twoChannels = W(f, pa::kChannels) != 0 && f.code != CMD_RUN_DDPA;
    double cycleMs = 0.0;
    for (int k = 0; k < steps; ++k) {
        Step s;
        s.code = W(f, pa::kCodes + static_cast<size_t>(k));
        const bool whole = tpa ? k < 2 : (k == 0 || k == 3);
        s.sampled = !whole;
        s.ms = SlotMs(f, pa::kSlots, k) * (whole ? 1.0 : 3.0);
        // A switched-off step takes no time.
        int flag = 1;
        if (k == 0) flag = PaWord(f, 274);
        if (tpa && k == 1) flag = PaWord(f, 276);
        if (!tpa && k == 3) flag = PaWord(f, 280);
        if (!flag) s.ms = 0.0;
        if (k == 0) s.openCircuit = W(f, pa::kOpenCircuit) != 0;
        if (k == 3) s.openCircuit = W(f, pa::kChannels) != 0; // DDPA: the second cleaning's own flag
        s.scans = tpa && k == 2;
        cycleMs += s.ms;
        plan.steps.push_back(s);
    }
    if (tpa) {
        const uint32_t raw = W(f, pa::kWord200) | (static_cast<uint32_t>(W(f, pa::kWord200 + 1)) << 16);
        plan.incrementSteps = static_cast<double>(static_cast<int32_t>(raw)) / 65536.0;
        const uint32_t n = PaCount(f, 278);
        if (twoChannels) plan.values.push_back({2, 2, n});
        plan.values.push_back({2, 1, n});
    } else if (f.code == CMD_RUN_DDPA) {
        plan.values = {
            {1, 1, PaCount(f, 276)}, {2, 1, PaCount(f, 278)}, {4, 1, PaCount(f, 282)}, {5, 1, PaCount(f, 284)}};
    } else if (twoChannels) {
        const uint32_t n1 = PaCount(f, 276), n2 = PaCount(f, 278);
        plan.values = {{1, 1, n1}, {1, 2, n1}, {2, 1, n2}, {2, 2, n2}};
    } else {
        plan.values = {{1, 1, PaCount(f, 276)}, {2, 1, PaCount(f, 278)}};
    }
    ins.StartActivity(std::make_unique<PulseActivity>(ins, std::move(plan), cycleMs));
}

struct IpadPlan {
    uint16_t codes[6] = {};
    double slotMs[6] = {};
    double tickMs = 0.0;
    uint32_t ticks[4] = {};
    double ramp[2] = {}; // DAC steps per tick of the two scans
};

class IpadActivity final : public CyclingActivity {
public:
    IpadActivity(Instrument& ins, const IpadPlan& plan, double cycleMs)
        : CyclingActivity(ins, cycleMs), plan_(plan), cell_(ins)
    {}

protected:
    void RunCycle(Instrument& ins, long) override
    {
        const IpadPlan& p = plan_;
        cell_.Hold(ins, p.codes[0], true, p.slotMs[0]);
        double sum = 0.0, high = 0.0, low = 65535.0;
        // The window: Start E, the ramp up from it, the ramp back from where it ended, Hold E.
        double start = p.codes[0];
        for (int part = 0; part < 4; ++part) {
            const uint32_t count = p.ticks[part];
            const double slope = part == 1 ? p.ramp[0] : part == 2 ? p.ramp[1] : 0.0;
            if (part == 3) start = p.codes[3];
            const uint32_t samples = std::min<uint32_t>(count, kSamplesPerPart);
            for (uint32_t s = 0; s < samples; ++s) {
                const uint32_t first = static_cast<uint32_t>(uint64_t(count) * s / samples);
                const uint32_t end = static_cast<uint32_t>(uint64_t(count) * (s + 1) / samples);
                const double middle = first + (end - first) / 2.0 + 1.0;
                cell_.Hold(ins, ClampCode(start + slope * middle), true, (end - first) * p.tickMs);
                const double r = std::clamp(std::round(SignalReading(ins, PointFeed{}, 1)), 0.0, 65535.0);
                sum += r * (end - first);
                high = std::max(high, r);
                low = std::min(low, r);
            }
            start += slope * count;
        }
        if (p.ticks[0] + p.ticks[1] + p.ticks[2] + p.ticks[3] == 0) low = 0.0;
        cell_.Hold(ins, p.codes[3], true, p.slotMs[3]);
        cell_.Hold(ins, p.codes[4], true, p.slotMs[4]);
        cell_.Hold(ins, p.codes[5], true, p.slotMs[5]);
        ins.SendUInt(static_cast<uint64_t>(high), 2);
        ins.SendUInt(static_cast<uint64_t>(low), 2);
        SendSum(ins, sum, 1, 4);
    }

private:
    IpadPlan plan_;
    CycleCell cell_;
};

void StartIpad(Instrument& ins, const ReceivedFrame& f)
{
    auto block = [&](int n) { return W(f, ipad::kBlock392 + static_cast<size_t>(n - 392)); };
    auto increment = [&](int high, int low) {
        const uint32_t raw = (static_cast<uint32_t>(block(high)) << 16) | block(low);
        return static_cast<double>(static_cast<int32_t>(raw)) / 65536.0;
    };
    IpadPlan p;
    for (int k = 0; k < 6; ++k) {
        p.codes[k] = block(428 + k);
        p.slotMs[k] = k == 1 || k == 2 ? 0.0 : SlotMs(f, ipad::kSlots, k);
    }
    p.tickMs = SlotMs(f, ipad::kSlots, 1);
    for (int k = 0; k < 4; ++k) p.ticks[k] = block(416 + k);
    p.ramp[0] = increment(393, 405);
    p.ramp[1] = increment(394, 406);
    double cycleMs = p.slotMs[0] + p.slotMs[3] + p.slotMs[4] + p.slotMs[5];
    for (uint32_t t : p.ticks) cycleMs += t * p.tickMs;
    ins.StartActivity(std::make_unique<IpadActivity>(ins, p, cycleMs));
}

} // namespace

void RegisterPulseAmperometryHandlers(CommandRegistry& r)
{
    using F = const ReceivedFrame&;
    r.Register(CMD_RUN_DPA, [](Instrument& i, F f) { StartPulseAmperometry(i, f); });
    r.Register(CMD_RUN_DDPA, [](Instrument& i, F f) { StartPulseAmperometry(i, f); });
    r.Register(CMD_RUN_TPA, [](Instrument& i, F f) { StartPulseAmperometry(i, f); });
    r.Register(CMD_RUN_IPAD, [](Instrument& i, F f) { StartIpad(i, f); });
}

} // namespace qrx::emulator
