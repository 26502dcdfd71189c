// Generation A of the scanning-probe workstation: three inchworm motors (probe_stage.h).
//
// The codes of this generation mean other things than the later ones, so they are served here
// only while the instrument serves generation A; otherwise they go to the handlers registered
// before. Each frame is read by the generation's own payload table (link/command_frame.h).
//
// - 99, the poll: answers 0 at once.
// - 6 and 7 (two setup words): select converter 1 or 2 and its input; one answer byte 0.
// - 14 and 15: a 3-byte offset-binary reading of converter 1 or 2, (volts / 20 + 1) x 2^23.
//   Converter 1 with input 0xE220 reads the applied probe potential, with 0xE221 its negative,
//   each through the profile's offset and gain; converter 2 reads its own offset. During a move
//   the two converters carry the probe and substrate currents through the sensitivities set.
// - 73..75 with a phase word: the axis takes that phase; one answer byte 0.
// - 70..72, a move (twelve words: six drive words, step, rising, direction, the answer count in
//   two words, stroke end): the waveform advances by `step` every millisecond and pauses 10 ms
//   at each turning point, where the axis completes a click. Every step is answered 0, exactly
//   as many as the count asks; while a cell is on a current reading (1 and two 3-byte values)
//   follows every 50 steps. A click beyond the reverse end answers 2, beyond the forward end 3,
//   and the move stops there; a move of no steps answers 4.
// - 76..78, a calibration run (step, rising, direction, clicks, high point): one click every
//   5 ms, each answered by the phase it leaves (0 or 1); 2 or 3 at a limit, 4 when all clicks
//   are done.
// - ESC ends a move or a run: nothing more of it is sent.
// - Everything else the probe control sends is taken silently (its words kept).
// Faults: `inchwormSilent` answers nothing; `inchwormCutAfter` n stops a move's stream after n
// answers, as a cable pulled in the middle of it; `inchwormCalibrationOverrun` n lets a
// calibration run go on n clicks beyond its count.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "emulator/instrument.h"
#include "emulator/probe_stage.h"
#include "link/command_frame.h"

namespace qrx::emulator {

namespace {

constexpr int kLow = 3000; // the waveform's lower turning point
constexpr double kStepMs = 1.0, kTurnMs = 10.0, kCalibrationClickMs = 5.0;
constexpr int kReadingEvery = 50;
constexpr uint16_t kSecondInput = 0xE221;
constexpr uint8_t kReverseLimit = 2, kForwardLimit = 3, kEnd = 4;

uint16_t W(const ReceivedFrame& f, size_t i) { return i < f.words.size() ? f.words[i] : 0; }

bool ServesA(const Instrument& ins)
{
    const auto& slot = ins.State().probeStage;
    return slot && slot->attached && slot->profile.generation == 'A';
}

InchwormInstrument& Inchworm(Instrument& ins)
{
    ProbeStage& s = ProbeStageOf(ins);
    if (!s.inchworm.started) {
        for (size_t a = 0; a < 3; ++a) s.inchworm.axes[a].clicks = s.profile.inchwormStartClicks[a];
        s.inchworm.started = true;
    }
    return s.inchworm;
}

double PotentialOf(uint16_t word) { return (static_cast<double>(word) - 32768.0) / 32768.0 * 3.2768; }

void SendReading(Instrument& ins, double volts)
{
    double code = std::floor((volts / 20.0 + 1.0) * 8388608.0 + 0.5);
    code = std::clamp(code, 0.0, 16777215.0);
    ins.SendUInt(static_cast<uint64_t>(code), 3);
}

// A/V of a channel: codes 0..6 are 10^-(code+3), code 6 with extra stages 10^-(9+extra).
double ScaleOf(const InchwormInstrument& w, int ch)
{
    const int code = w.sensCode[static_cast<size_t>(ch)];
    const int exponent = code + 3 + (code == 6 ? w.extraGain[static_cast<size_t>(ch)] : 0);
    return std::pow(10.0, -exponent);
}

// The probe's and the substrate's current readings: a 1 and two 3-byte values.
void SendCurrents(Instrument& ins)
{
    ProbeStage& s = ProbeStageOf(ins);
    const InchwormInstrument& w = s.inchworm;
    const ProbeProfile& p = s.profile;
    const double probeAmps = w.probeCellOn ? p.iInf : 0.0;
    const double substrateAmps = w.substrateCellOn ? -0.5 * p.iInf : 0.0;
    ins.Send(1);
    SendReading(ins, p.inchwormAdcOffset[0] - p.inchwormAdcGain[0] * probeAmps / ScaleOf(w, 0));
    SendReading(ins, p.inchwormAdcGain[0] * substrateAmps / ScaleOf(w, 1) - p.inchwormAdcOffset[1]);
}

// A click of `axis` in `direction`: the limit answer when it would leave the travel, else 0.
uint8_t Click(ProbeStage& s, size_t axis, int direction)
{
    InchwormInstrument::Axis& a = s.inchworm.axes[axis];
    a.clicks += direction == 1 ? 1 : -1;
    if (a.clicks < 0) {
        a.clicks = 0;
        return kReverseLimit;
    }
    if (a.clicks > s.profile.inchwormTravelClicks) {
        a.clicks = s.profile.inchwormTravelClicks;
        return kForwardLimit;
    }
    return 0;
}

class InchwormMove final : public Activity {
public:
    InchwormMove(Instrument& ins, size_t axis, const ReceivedFrame& f)
        : axis_(axis), step_(std::max<int>(1, W(f, 6))), direction_(W(f, 8)),
          count_(W(f, 9) + (static_cast<int64_t>(W(f, 10)) << 16)), end_(W(f, 11)), next_(ins.NowMs() + kStepMs)
    {
        ProbeStageOf(ins).inchworm.axes[axis].rising = W(f, 7) ? 1 : 0;
    }

    bool Tick(Instrument& ins, double now) override
    {
        ProbeStage& s = ProbeStageOf(ins);
        if (count_ == 0) return Finish(ins, kEnd, "a move of no steps");
        while (now >= next_) {
            if (s.profile.inchwormCutAfter > 0 && sent_ >= s.profile.inchwormCutAfter) {
                ins.Note("inchworm move: the stream is cut after " + std::to_string(sent_) + " answers");
                return false;
            }
            InchwormInstrument::Axis& a = s.inchworm.axes[axis_];
            const int wasRising = a.rising;
            // The waveform as the program follows it: the excess beyond a turning point is
            // reflected.
            if (a.rising) {
                if (end_ < a.pos + step_) {
                    a.pos = 2 * end_ - step_ - a.pos;
                    a.rising = 0;
                } else {
                    a.pos += step_;
                }
            } else if (a.pos - step_ < kLow || a.pos < step_) {
                a.pos = step_ + 2 * kLow - a.pos;
                a.rising = 1;
            } else {
                a.pos -= step_;
            }
            double ms = kStepMs;
            if (a.rising != wasRising) {
                a.phase ^= 1;
                ms += kTurnMs;
                const uint8_t limit = Click(s, axis_, direction_);
                if (limit) return Finish(ins, limit, limit == kReverseLimit ? "reverse limit" : "forward limit");
            }
            ins.Send(0);
            ++sent_;
            if (sent_ % kReadingEvery == 0 && (s.inchworm.probeCellOn || s.inchworm.substrateCellOn)) SendCurrents(ins);
            if (sent_ >= count_) return Finish(ins, -1, "all steps done");
            next_ += ms;
        }
        return true;
    }

private:
    bool Finish(Instrument& ins, int answer, const char* why)
    {
        if (answer >= 0) ins.Send(static_cast<uint8_t>(answer));
        const InchwormInstrument::Axis& a = ProbeStageOf(ins).inchworm.axes[axis_];
        ins.Note(std::string("inchworm move ") + "XYZ"[axis_] + ": " + std::to_string(sent_) + " of " +
                 std::to_string(count_) + " steps, " + why + ", at " + std::to_string(a.clicks) + " clicks");
        return false;
    }

    size_t axis_;
    int step_, direction_;
    int64_t count_, sent_ = 0;
    int end_;
    double next_;
};

// A calibration run: whole clicks, each answered by the phase it leaves.
class InchwormCalibration final : public Activity {
public:
    InchwormCalibration(Instrument& ins, size_t axis, const ReceivedFrame& f)
        : axis_(axis), direction_(W(f, 2)), clicks_(W(f, 3)), next_(ins.NowMs() + kCalibrationClickMs)
    {}

    bool Tick(Instrument& ins, double now) override
    {
        ProbeStage& s = ProbeStageOf(ins);
        while (now >= next_) {
            if (done_ >= clicks_ + s.profile.inchwormCalibrationOverrun) return Finish(ins, kEnd);
            InchwormInstrument::Axis& a = s.inchworm.axes[axis_];
            const uint8_t limit = Click(s, axis_, direction_);
            if (limit) return Finish(ins, limit);
            a.phase ^= 1;
            a.pos = a.phase ? 50000 : kLow;
            ins.Send(static_cast<uint8_t>(a.phase));
            ++done_;
            next_ += kCalibrationClickMs;
        }
        return true;
    }

private:
    bool Finish(Instrument& ins, uint8_t answer)
    {
        ins.Send(answer);
        ins.Note(std::string("inchworm calibration run ") + "XYZ"[axis_] + ": " + std::to_string(done_) +
                 " clicks, answer " + std::to_string(answer));
        return false;
    }

    size_t axis_;
    int direction_;
    int64_t clicks_, done_ = 0;
    double next_;
};

void Serve(Instrument& ins, const ReceivedFrame& f)
{
    ProbeStage& s = ProbeStageOf(ins);
    InchwormInstrument& w = Inchworm(ins);
    const ProbeProfile& p = s.profile;
    const int expected = PayloadCount(CommandSender::ProbeControlA, f.code);
    const int got = f.hasCount ? static_cast<int>(f.words.size()) : kBareCode;
    if (got != expected) {
        ins.Note("generation A: code " + std::to_string(f.code) + " with another count refused");
        return;
    }
    if (p.inchwormSilent) {
        ins.Note("generation A: silent, code " + std::to_string(f.code) + " not answered");
        return;
    }
    switch (f.code) {
    case 0: w.sensCode[0] = W(f, 0); break;
    case 8: w.sensCode[1] = W(f, 0); break;
    case 63:
        w.extraGain[0] = W(f, 0);
        w.extraGain[1] = W(f, 1);
        break;
    case 3: w.probeWord = W(f, 0); break;
    case 4: w.substrateWord = W(f, 0); break;
    case 1: w.probeCellOn = w.substrateCellOn = false; break;
    case 91: w.probeCellOn = W(f, 0) == 1; break;
    case 92: w.substrateCellOn = W(f, 0) == 1; break;
    case 49: w.statusWord = W(f, 0); break;
    case 50:
    case 51:
    case 52: w.axes[f.code - 50u].motorWord = W(f, 0); break;
    case 99: ins.Send(0); break;
    case 6:
    case 7:
        w.adcSelect[f.code - 6u] = W(f, 0);
        ins.Send(0);
        break;
    case 14: {
        const double e = PotentialOf(w.probeWord);
        const bool second = w.adcSelect[0] == kSecondInput;
        SendReading(ins, second ? -e * p.inchwormAdcGain[1] + p.inchwormAdcOffset[2]
                                : e * p.inchwormAdcGain[0] + p.inchwormAdcOffset[0]);
        break;
    }
    case 15: SendReading(ins, p.inchwormAdcOffset[1]); break;
    case 73:
    case 74:
    case 75:
        w.axes[f.code - 73u].phase = W(f, 0) ? 1 : 0;
        ins.Send(0);
        break;
    case 70:
    case 71:
    case 72:
        ++w.moves;
        ins.StartActivity(std::make_unique<InchwormMove>(ins, f.code - 70u, f));
        break;
    case 76:
    case 77:
    case 78:
        ++w.calibrations;
        ins.StartActivity(std::make_unique<InchwormCalibration>(ins, f.code - 76u, f));
        break;
    default: break;
    }
}

CommandHandler Previous(const CommandRegistry& r, uint16_t code)
{
    const CommandHandler* found = r.Find(code);
    return found ? *found : CommandHandler();
}

} // namespace

void RegisterProbeInchwormHandlers(CommandRegistry& r)
{
    for (const PayloadEntry& e : PayloadTable(CommandSender::ProbeControlA)) {
        r.Register(e.code, [before = Previous(r, e.code)](Instrument& i, const ReceivedFrame& f) {
            if (ServesA(i)) Serve(i, f);
            else if (before) before(i, f);
        });
    }
    // The generation's counts are read only while it is served (its 1 after 73, its 0 after
    // 99 and the rest mean other frames elsewhere).
    r.SetExtraCounts([before = r.ExtraCounts()](const Instrument& i, uint16_t code, std::vector<uint16_t>& counts) {
        if (before) before(i, code, counts);
        if (!ServesA(i)) return;
        const int n = PayloadCount(CommandSender::ProbeControlA, code);
        if (n == kBareCode || std::find(counts.begin(), counts.end(), static_cast<uint16_t>(n)) != counts.end()) return;
        counts.push_back(static_cast<uint16_t>(n));
        std::sort(counts.begin(), counts.end());
    });
}

} // namespace qrx::emulator
