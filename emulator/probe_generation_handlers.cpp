// The probe-control generations of the scanning-probe workstation (probe_stage.h).
//
// Generation C drives the stepper controller directly; beside #58's codes it takes the move
// to the boundary (79 with the six stepper words): the axis moves in its direction at the
// frame's speed until the probe touches or the distance is done, and the instrument answers
// 0 (contact; the stepper stays there), 1 (no contact) or 2 (the stepper controller failed).
// Code 137, sent after a stage reset, is answered by nothing.
//
// Generation B reaches three chained motorized stages through the instrument: code 73 carries
// one 6-byte stage instruction (device, command, 32-bit data) and the addressed stage answers
// six bytes (device, command, 32-bit data), a move when it has arrived. Code 79 (count 4: a
// repeat count, then the instruction's three words) repeats the instruction until the probe
// touches or the count is done, with the same answers as generation C (2: the stage did not
// respond). The closed-loop controller of model Sm10 answers its presence query with 90, and
// the piezo calibration images at 244, 246 and 248 are kept one per address (they are 8 bytes
// long at addresses 2 apart: in one flat memory each would overwrite the next).
//
// A touch needs a potential on the probe (a bias word of code 4, or a potential word of code
// 3, other than mid-scale) and the cell on; the probe is the stage's probe (stepper + piezo),
// touching along Z at the substrate and along X and Y at the profile's contact blocks.
//
// Each generation's own codes are checked against its payload table (link/command_frame.h): a
// frame with another count is logged and refused. Codes that are not the generation's go to
// the handlers registered before.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "emulator/instrument.h"
#include "emulator/probe_stage.h"
#include "link/command_frame.h"
#include "link/instr_command_code.h"
#include "link/protocol_constants.h"

namespace qrx::emulator {

namespace {

constexpr uint16_t kMoveToBoundary = 79, kAfterStageReset = 137;
constexpr uint8_t kContact = 0, kNoContact = 1, kNotResponding = 2;
// Model Sm10's closed-loop controller answers its presence query with the code itself.
constexpr uint8_t kControllerPresentB = 90;
// The instrument's exchange with a stage per instruction under 79 (ms), and how long it waits
// for a stage that does not answer before it gives the approach up.
constexpr double kInstructionMs = 5.0;
constexpr double kStageDeadMs = 1000.0;
constexpr uint16_t kImageAddress[3] = {244, 246, 248};
constexpr const char* kAxisNames[3] = {"X", "Y", "Z"};
// Counts read after a generation's own codes, so that a frame of any short count is read whole.
constexpr uint16_t kReadCountsUpTo = 8;

uint16_t W(const ReceivedFrame& f, size_t i) { return i < f.words.size() ? f.words[i] : 0; }
uint32_t W32(const ReceivedFrame& f, size_t i) { return W(f, i) | (static_cast<uint32_t>(W(f, i + 1)) << 16); }

const ProbeStage* StageOf(const Instrument& ins)
{
    const auto& slot = ins.State().probeStage;
    return slot && slot->attached ? slot.get() : nullptr;
}

char GenerationOf(const Instrument& ins)
{
    const ProbeStage* s = StageOf(ins);
    return s ? s->profile.generation : 0;
}

CommandSender SenderOf(char generation)
{
    return generation == 'B' ? CommandSender::ProbeControlB : CommandSender::ProbeControl;
}

// The codes a generation serves itself.
bool OwnCode(char generation, uint16_t code)
{
    if (generation == 'B') return code == CMD_STAGE_INSTRUCTION || code == kMoveToBoundary;
    if (generation == 'C') return code == kMoveToBoundary || code == kAfterStageReset;
    return false;
}

// False (with the refusal logged) when the frame's count is not the generation's.
bool CountIsTheGenerations(Instrument& ins, char generation, const ReceivedFrame& f)
{
    const int expected = PayloadCount(SenderOf(generation), f.code);
    const int got = f.hasCount ? static_cast<int>(f.words.size()) : kBareCode;
    if (got == expected) return true;
    auto text = [](int n) { return n == kBareCode ? std::string("none") : std::to_string(n); };
    ins.Note(std::string("generation ") + generation + ": code " + std::to_string(f.code) + " with count " + text(got) +
             " refused, its table gives " + text(expected));
    return false;
}

// A potential on the probe and the cell on: the instrument can sense the touch.
bool TouchSensed(const Instrument& ins)
{
    const InstrumentState& st = ins.State();
    return st.cellOn && (st.eBiasCode != 32768 || st.e1Code != 32768);
}

const char* StageCommandName(uint8_t command)
{
    switch (command) {
    case 0: return "Reset";
    case 1: return "Home";
    case 2: return "Renumber";
    case 20: return "Move Absolute";
    case 21: return "Move Relative";
    case 22: return "Constant Speed";
    case 23: return "Stop";
    case 36: return "Restore Factory Default";
    case 40: return "Set Mode";
    case 41: return "Set Max Step Time";
    case 42: return "Set Min Step Time";
    case 43: return "Set Acceleration Rate";
    case 44: return "Set Max Extension Lim";
    case 45: return "Set Position";
    case 48: return "Set Alias";
    case 50: return "Return Device ID";
    case 51: return "Return Firmware Version";
    case 52: return "Return Power Sup Volt";
    case 53: return "Return Setting";
    case 60: return "Return Position";
    default: return "unknown command";
    }
}

struct StageInstruction {
    uint8_t device = 0, command = 0;
    int32_t data = 0;
};

// The three words of an instruction from word `first` on: command x 256 + device, then the
// data bytes in their own order.
StageInstruction Unpack(const ReceivedFrame& f, size_t first)
{
    StageInstruction in;
    in.device = static_cast<uint8_t>(W(f, first) & 0xFF);
    in.command = static_cast<uint8_t>(W(f, first) >> 8);
    in.data = static_cast<int32_t>(W32(f, first + 1));
    return in;
}

std::string Describe(const StageInstruction& in)
{
    char buf[160];
    std::snprintf(buf, sizeof buf, "device %u, %u %s, data %d (%.4f um)", in.device, in.command,
                  StageCommandName(in.command), in.data, in.data * kChainMicrostepUm);
    return buf;
}

// The travel of a chained stage in microsteps: the profile's limits within the stage's length.
int32_t LowestMicrostep(const ProbeStage& s, int axis)
{
    return static_cast<int32_t>(std::ceil(s.profile.limitLowUm[static_cast<size_t>(axis)] / kChainMicrostepUm));
}
int32_t HighestMicrostep(const ProbeStage& s, int axis)
{
    const double top = std::min(s.profile.limitHighUm[static_cast<size_t>(axis)], s.ChainTravelUm());
    return static_cast<int32_t>(std::floor(top / kChainMicrostepUm));
}

// What one stage does with an instruction: a reply (command and data), and for a move the
// position it goes to. The reply of a move carries that position and leaves on arrival.
struct StageOutcome {
    bool reply = true;
    bool moves = false;
    uint8_t command = 0;
    int32_t data = 0;
};

StageOutcome Execute(ProbeStage& s, int axis, uint8_t command, int32_t data)
{
    ChainStage& st = s.chain[static_cast<size_t>(axis)];
    StageOutcome o;
    o.command = command;
    auto clampTravel = [&](int64_t v) {
        return static_cast<int32_t>(std::clamp<int64_t>(v, LowestMicrostep(s, axis), HighestMicrostep(s, axis)));
    };
    switch (command) {
    case 0: o.reply = false; break; // a reset answers nothing; the stage keeps its count
    case 1:
        o.moves = true;
        o.data = clampTravel(0);
        break;
    case 2: o.data = axis + 1; break; // the number each stage takes by its place in the chain
    case 20:
        o.moves = true;
        o.data = clampTravel(data);
        break;
    case 21:
        o.moves = true;
        o.data = clampTravel(static_cast<int64_t>(st.microsteps) + data);
        break;
    case 22: o.data = data; break; // constant speed is acknowledged; the stage stays
    case 23: o.data = st.microsteps; break;
    case 36:
        st.mode = st.maxStepTime = st.minStepTime = st.acceleration = st.alias = 0;
        o.data = st.microsteps;
        break;
    case 40:
        st.mode = data;
        o.data = data;
        break;
    case 41: st.maxStepTime = o.data = data; break;
    case 42: st.minStepTime = o.data = data; break;
    case 43: st.acceleration = o.data = data; break;
    case 44: o.data = data; break;
    case 45:
        st.microsteps = clampTravel(data);
        s.SyncChainToStepper(axis);
        o.data = st.microsteps;
        break;
    case 48: st.alias = o.data = data; break;
    case 50: o.data = kStageDeviceId; break;
    case 51: o.data = kStageFirmwareVersion; break;
    case 52: o.data = kStageSupplyDecivolts; break;
    case 53:
        switch (data) {
        case 40: o.data = st.mode; break;
        case 41: o.data = st.maxStepTime; break;
        case 42: o.data = st.minStepTime; break;
        case 43: o.data = st.acceleration; break;
        case 44: o.data = HighestMicrostep(s, axis); break;
        case 45: o.data = st.microsteps; break;
        default: o.data = 0; break;
        }
        break;
    case 60: o.data = st.microsteps; break;
    default: // the stage's error reply: command 255, the refused command as data
        o.command = 255;
        o.data = command;
        break;
    }
    return o;
}

void SendStageReply(Instrument& ins, ProbeStage& s, uint8_t device, uint8_t command, int32_t data)
{
    const auto u = static_cast<uint32_t>(data);
    const std::vector<uint8_t> reply{device,
                                     command,
                                     static_cast<uint8_t>(u & 0xFF),
                                     static_cast<uint8_t>((u >> 8) & 0xFF),
                                     static_cast<uint8_t>((u >> 16) & 0xFF),
                                     static_cast<uint8_t>((u >> 24) & 0xFF)};
    ++s.chain[static_cast<size_t>(std::clamp<int>(device, 1, 3) - 1)].replies;
    char buf[160];
    std::snprintf(buf, sizeof buf, "stage reply: device %u, command %u, data %d (%.4f um)", device, command, data,
                  data * kChainMicrostepUm);
    if (s.profile.stageReplyCut) {
        ins.Send(reply[0]);
        ins.Note(std::string(buf) + "; fault, cut after its first byte");
        return;
    }
    ins.Send(reply);
    ins.Note(buf);
}

// The chained stages under way: each moves at the chain's speed; the reply leaves when the
// last has arrived.
class ChainMove final : public Activity {
public:
    struct Leg {
        int axis;
        int32_t from, to;
    };
    ChainMove(Instrument& ins, std::vector<Leg> legs, uint8_t device, uint8_t command, int32_t data)
        : legs_(std::move(legs)), device_(device), command_(command), data_(data), t0_(ins.NowMs())
    {
        for (const Leg& l : legs_)
            durationMs_ =
                std::max(durationMs_, std::abs(l.to - l.from) * kChainMicrostepUm / kChainSpeedUmPerS * 1000.0);
    }

    bool Tick(Instrument& ins, double now) override
    {
        if (stopped_) return false;
        ProbeStage& s = ProbeStageOf(ins);
        const double f = durationMs_ > 0 ? std::clamp((now - t0_) / durationMs_, 0.0, 1.0) : 1.0;
        Place(s, f);
        if (f < 1.0) return true;
        SendStageReply(ins, s, device_, command_, data_);
        return false;
    }

    bool OnControl(Instrument& ins, uint8_t byte) override
    {
        // ESC is the instrument's: the stages finish their moves, but nothing is answered.
        if (byte != CTL_ABORT || stopped_) return true;
        Place(ProbeStageOf(ins), 1.0);
        stopped_ = true;
        ins.Note("stage move: ESC, reply dropped");
        return true;
    }

private:
    void Place(ProbeStage& s, double f)
    {
        for (const Leg& l : legs_) {
            s.chain[static_cast<size_t>(l.axis)].microsteps =
                l.from + static_cast<int32_t>(std::lround(f * static_cast<double>(l.to - l.from)));
            s.SyncChainToStepper(l.axis);
        }
    }

    std::vector<Leg> legs_;
    bool stopped_ = false;
    uint8_t device_, command_;
    int32_t data_;
    double t0_;
    double durationMs_ = 0;
};

void ServeStageInstruction(Instrument& ins, const ReceivedFrame& f)
{
    ProbeStage& s = ProbeStageOf(ins);
    ++s.stageInstructions;
    const StageInstruction in = Unpack(f, 0);
    ins.Note("stage instruction: " + Describe(in));
    if (s.profile.stageSilent) {
        ins.Note("stages silent: no reply");
        return;
    }
    if (in.device > 3) {
        ins.Note("no stage has the number " + std::to_string(in.device) + ": no reply");
        return;
    }
    // Device 0 addresses every stage; the chain then answers once, by stage 1.
    std::vector<int> axes;
    if (in.device == 0) axes = {0, 1, 2};
    else axes = {in.device - 1};
    std::vector<ChainMove::Leg> legs;
    StageOutcome first;
    for (size_t k = 0; k < axes.size(); ++k) {
        const int axis = axes[k];
        const StageOutcome o = Execute(s, axis, in.command, in.data);
        if (k == 0) first = o;
        if (o.moves) legs.push_back({axis, s.chain[static_cast<size_t>(axis)].microsteps, o.data});
    }
    const uint8_t device = in.device == 0 ? 1 : in.device;
    if (!first.reply) {
        ins.Note("stage " + std::string(StageCommandName(in.command)) + ": no reply");
        return;
    }
    if (!legs.empty()) {
        ins.StartActivity(std::make_unique<ChainMove>(ins, std::move(legs), device, first.command, first.data));
        return;
    }
    SendStageReply(ins, s, device, first.command, first.data);
}

// Generation C's move to the boundary: one axis at the frame's speed until the probe touches
// (answer 0, the stepper stays there), the distance is done or a limit stops it (answer 1).
class BoundaryMove final : public Activity {
public:
    BoundaryMove(Instrument& ins, ProbeStage& s, int axis, int direction, int64_t distance, double speed)
        : stage_(s), axis_(axis), t0_(ins.NowMs())
    {
        const auto a = static_cast<size_t>(axis);
        start_ = s.stepperNm[a];
        const int64_t low = std::llround(s.profile.limitLowUm[a] * s.unitsPerUm);
        const int64_t high = std::llround(s.profile.limitHighUm[a] * s.unitsPerUm);
        end_ = std::clamp<int64_t>(start_ + direction * distance, std::min(low, start_), std::max(high, start_));
        if (speed <= 0) end_ = start_;
        if (TouchSensed(ins) && direction > 0) {
            const double gap = s.ContactGapUm(axis);
            const int64_t touch = start_ + std::llround(std::max(gap, 0.0) * s.unitsPerUm);
            if (touch <= end_) {
                end_ = touch;
                answer_ = kContact;
            }
        }
        tEnd_ = t0_ + (speed > 0 ? static_cast<double>(std::llabs(end_ - start_)) / speed * 1000.0 : 0.0);
    }

    bool Tick(Instrument& ins, double now) override
    {
        if (stopped_) return false;
        const auto a = static_cast<size_t>(axis_);
        if (now < tEnd_) {
            const double f = (now - t0_) / (tEnd_ - t0_);
            stage_.stepperNm[a] = start_ + std::llround(f * static_cast<double>(end_ - start_));
            return true;
        }
        stage_.stepperNm[a] = end_;
        stage_.Record(tEnd_, axis_);
        stage_.lastBoundaryAnswer = answer_;
        char buf[200];
        std::snprintf(buf, sizeof buf, "move to boundary %s: %.4f -> %.4f um in %.1f ms, answer %u (%s)",
                      kAxisNames[axis_], static_cast<double>(start_) / stage_.unitsPerUm,
                      static_cast<double>(end_) / stage_.unitsPerUm, tEnd_ - t0_, answer_,
                      answer_ == kContact ? "contact" : "no contact");
        ins.Note(buf);
        ins.Send(answer_);
        return false;
    }

    bool OnControl(Instrument& ins, uint8_t byte) override
    {
        if (byte != CTL_ABORT || stopped_) return true;
        Tick(ins, std::min(ins.NowMs(), tEnd_ - 1e-9));
        stopped_ = true;
        ins.Note("move to boundary: stopped by ESC, no answer");
        return true;
    }

private:
    ProbeStage& stage_;
    bool stopped_ = false;
    int axis_;
    double t0_, tEnd_ = 0;
    int64_t start_ = 0, end_ = 0;
    uint8_t answer_ = kNoContact;
};

void MoveToBoundaryC(Instrument& ins, const ReceivedFrame& f)
{
    ProbeStage& s = ProbeStageOf(ins);
    ++s.boundaryMoves;
    const uint16_t axisWord = W(f, 0), control = W(f, 5);
    char buf[200];
    std::snprintf(buf, sizeof buf, "move to boundary: axis %u, distance %u, speed %u (controller units), control %u",
                  axisWord, W32(f, 1), W32(f, 3), control);
    ins.Note(buf);
    if (!s.StepperAnswers() || s.profile.answer33 > 0 || axisWord < 1 || axisWord > 3) {
        if (s.StepperAnswers() && s.profile.answer33 > 0 && axisWord >= 1 && axisWord <= 3) --s.profile.answer33;
        ins.Note("move to boundary: the stepper controller failed, answer 2");
        s.lastBoundaryAnswer = kNotResponding;
        ins.Send(kNotResponding);
        return;
    }
    if (s.profile.silentBoundaryAt > 0 && --s.profile.silentBoundaryAt == 0) {
        ins.Note("move to boundary: the stepper controller stays silent");
        return;
    }
    ++s.moves;
    ins.StartActivity(std::make_unique<BoundaryMove>(ins, s, axisWord - 1, (control & 1) ? 1 : -1, W32(f, 1),
                                                     static_cast<double>(W32(f, 3))));
}

// Generation B's move to the boundary: the instruction repeated, a touch test after each.
class RepeatedInstruction final : public Activity {
public:
    RepeatedInstruction(Instrument& ins, uint32_t count, StageInstruction in)
        : count_(count), in_(in), axis_(in.device - 1), sensed_(TouchSensed(ins)), next_(ins.NowMs())
    {}

    bool Tick(Instrument& ins, double now) override
    {
        if (stopped_) return false;
        // Each repetition ends after the instruction's exchange and the stage's travel; the touch
        // is tested then.
        ProbeStage& s = ProbeStageOf(ins);
        while (done_ < count_) {
            ChainStage& st = s.chain[static_cast<size_t>(axis_)];
            const StageOutcome o = Execute(s, axis_, in_.command, in_.data);
            const double ms =
                kInstructionMs +
                (o.moves ? std::abs(o.data - st.microsteps) * kChainMicrostepUm / kChainSpeedUmPerS * 1000.0 : 0.0);
            if (now < next_ + ms) return true;
            if (o.moves) {
                st.microsteps = o.data;
                s.SyncChainToStepper(axis_);
            }
            next_ += ms;
            ++done_;
            if (sensed_ && s.ContactGapUm(axis_) <= 0.0) return Finish(ins, s, kContact);
        }
        return Finish(ins, s, kNoContact);
    }

    bool OnControl(Instrument& ins, uint8_t byte) override
    {
        if (byte != CTL_ABORT || stopped_) return true;
        stopped_ = true;
        ins.Note("repeated stage instruction: stopped by ESC, no answer");
        return true;
    }

private:
    bool Finish(Instrument& ins, ProbeStage& s, uint8_t answer)
    {
        s.lastBoundaryAnswer = answer;
        char buf[200];
        std::snprintf(buf, sizeof buf, "repeated stage instruction: %u of %u done, stage %s at %.4f um, answer %u (%s)",
                      done_, count_, kAxisNames[axis_], s.ChainUm(axis_), answer,
                      answer == kContact ? "contact" : "no contact");
        ins.Note(buf);
        ins.Send(answer);
        return false;
    }

    uint32_t count_, done_ = 0;
    bool stopped_ = false;
    StageInstruction in_;
    int axis_;
    bool sensed_;
    double next_;
};

// The instrument gives a silent stage up after its wait and answers 2.
class StageNotResponding final : public Activity {
public:
    explicit StageNotResponding(double due) : due_(due) {}
    bool Tick(Instrument& ins, double now) override
    {
        if (now < due_) return true;
        ProbeStageOf(ins).lastBoundaryAnswer = kNotResponding;
        ins.Note("repeated stage instruction: the stage does not respond, answer 2");
        ins.Send(kNotResponding);
        return false;
    }

private:
    double due_;
};

void MoveToBoundaryB(Instrument& ins, const ReceivedFrame& f)
{
    ProbeStage& s = ProbeStageOf(ins);
    ++s.boundaryMoves;
    const uint32_t count = W(f, 0);
    const StageInstruction in = Unpack(f, 1);
    ins.Note("repeated stage instruction: " + std::to_string(count) + " x " + Describe(in));
    if (s.profile.stageSilent || in.device < 1 || in.device > 3) {
        ins.StartActivity(std::make_unique<StageNotResponding>(ins.NowMs() + kStageDeadMs));
        return;
    }
    if (s.profile.silentBoundaryAt > 0 && --s.profile.silentBoundaryAt == 0) {
        ins.Note("repeated stage instruction: the instrument stays silent");
        return;
    }
    ins.StartActivity(std::make_unique<RepeatedInstruction>(ins, count, in));
}

bool IsImageAddress(uint16_t address)
{
    return std::find(std::begin(kImageAddress), std::end(kImageAddress), address) != std::end(kImageAddress);
}

// The handler registered before for `code` (nothing when there was none).
CommandHandler Previous(const CommandRegistry& r, uint16_t code)
{
    const CommandHandler* found = r.Find(code);
    return found ? *found : CommandHandler();
}

std::string NameOfCode(char generation, uint16_t code)
{
    if (PayloadCount(SenderOf(generation), code) == kBareCode) return {};
    const char* name = nullptr;
    switch (code) {
    case 0: name = "CMD_SET_SENSITIVITY"; break;
    case 1: name = "CMD_CELL_OFF"; break;
    case 2: name = "CMD_CELL_ON"; break;
    case 3: name = "potential word"; break;
    case 4: name = "CMD_SET_E_BIAS"; break;
    case 7: name = "converter reading"; break;
    case 42: name = "converter conversion time"; break;
    case 43: name = "converter volts"; break;
    case 63: name = "piezo X DAC word"; break;
    case 64: name = "piezo Y DAC word"; break;
    case 65: name = "piezo Z DAC word"; break;
    case 67: name = "word of 67"; break;
    case 73: name = "stage instruction"; break;
    case 79: name = generation == 'B' ? "stage instruction repeated to the boundary" : "CMD_MOVE_TO_BOUNDARY"; break;
    case 90: name = "CMD_PIEZO_CONTROL"; break;
    case 111: name = "CMD_WRITE_CALIBRATION"; break;
    case 112: name = "CMD_READ_CALIBRATION"; break;
    case 131: name = "stepper home"; break;
    case 133: name = "stepper move by speed"; break;
    case 134: name = "stepper read position"; break;
    case 137: name = "CMD_AFTER_STAGE_RESET"; break;
    default: return {};
    }
    return std::string("generation ") + generation + ": " + name;
}

} // namespace

std::string ProbeGenerationCodeName(char generation, uint16_t code)
{
    if (generation != 'B' && generation != 'C') return {};
    return NameOfCode(generation, code);
}

void ApplyProbeGeneration(ProbeProfile& p, char generation, int stepperType, int stageLengthMm, bool closedLoopModel)
{
    p.generation = generation;
    p.stepperType = stepperType;
    p.stageLengthMm = stageLengthMm;
    if (generation != 'B' && generation != 'C') return;
    p.rangeUm = {86.0, 86.0, 86.0};
    if (!closedLoopModel) p.controller = ProbeProfile::Controller::Absent;
}

void RegisterProbeGenerationHandlers(CommandRegistry& r)
{
    using F = const ReceivedFrame&;
    // 73 and 79: the generation's own forms, each count checked; without a generation 73 is
    // whatever it was before (the runs' square wave generator).
    for (uint16_t code : {static_cast<uint16_t>(CMD_STAGE_INSTRUCTION), kMoveToBoundary, kAfterStageReset}) {
        r.Register(code, [code, before = Previous(r, code)](Instrument& i, F f) {
            const char g = GenerationOf(i);
            if (!OwnCode(g, code)) {
                if (before) before(i, f);
                return;
            }
            if (!CountIsTheGenerations(i, g, f)) return;
            if (code == CMD_STAGE_INSTRUCTION) ServeStageInstruction(i, f);
            else if (code == kAfterStageReset) i.Note("after stage reset: noted, no answer");
            else if (g == 'B') MoveToBoundaryB(i, f);
            else MoveToBoundaryC(i, f);
        });
    }
    // Model Sm10's controller (generation B) answers its presence query with 90.
    r.Register(CMD_PIEZO_CONTROL, [before = Previous(r, CMD_PIEZO_CONTROL)](Instrument& i, F f) {
        const ProbeStage* s = StageOf(i);
        if (!s || s->profile.generation != 'B' || W(f, 0) != 0 || s->ControllerSilent()) {
            if (before) before(i, f);
            return;
        }
        const bool present = s->profile.controller == ProbeProfile::Controller::Present;
        i.Send(present ? kControllerPresentB : 0);
        i.Note(present ? "piezo control: presence query -> 90 (controller present)"
                       : "piezo control: presence query -> 0 (no controller)");
    });
    // Generation B's calibration images, one per address.
    r.Register(CMD_WRITE_CALIBRATION, [before = Previous(r, CMD_WRITE_CALIBRATION)](Instrument& i, F f) {
        if (GenerationOf(i) != 'B' || !IsImageAddress(W(f, 0))) {
            if (before) before(i, f);
            return;
        }
        const uint16_t address = W(f, 0), length = W(f, 1);
        i.Note("piezo calibration image at " + std::to_string(address) + ": " + std::to_string(length) +
               " bytes behind the memory handshake");
        ProgramMemoryWith(i, length, [&i, address](uint32_t k, uint8_t b) {
            ProbeStage& s = ProbeStageOf(i);
            auto it = s.images.find(address);
            if (it == s.images.end()) {
                std::array<uint8_t, 8> erased;
                erased.fill(0xFF);
                it = s.images.emplace(address, erased).first;
            }
            if (k < it->second.size()) it->second[k] = b;
        });
    });
    r.Register(CMD_READ_CALIBRATION, [before = Previous(r, CMD_READ_CALIBRATION)](Instrument& i, F f) {
        if (GenerationOf(i) != 'B' || !IsImageAddress(W(f, 0))) {
            if (before) before(i, f);
            return;
        }
        const ProbeStage& s = ProbeStageOf(i);
        const auto it = s.images.find(W(f, 0));
        std::string note = "piezo calibration image at " + std::to_string(W(f, 0)) + ":";
        for (uint32_t k = 0; k < W(f, 1); ++k) {
            const uint8_t b = it != s.images.end() && k < 8 ? it->second[k] : 0xFF;
            i.Send(b);
            note += " " + std::to_string(b);
        }
        i.Note(note);
    });
    // A frame of the generation's own codes is read whatever its count, so that a wrong one is
    // refused whole instead of being read as stray bytes.
    r.SetExtraCounts([](const Instrument& i, uint16_t code, std::vector<uint16_t>& counts) {
        if (!OwnCode(GenerationOf(i), code)) return;
        for (uint16_t n = 0; n <= kReadCountsUpTo; ++n)
            if (std::find(counts.begin(), counts.end(), n) == counts.end()) counts.push_back(n);
        std::sort(counts.begin(), counts.end());
    });
    // Named for generations B and C only: without one the frame line stays as it is.
    r.SetFrameName(
        [](const Instrument& i, const ReceivedFrame& f) { return ProbeGenerationCodeName(GenerationOf(i), f.code); });
    RegisterProbeInchwormHandlers(r);
}

} // namespace qrx::emulator
