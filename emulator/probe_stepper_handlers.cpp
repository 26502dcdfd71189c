// The stepper controller of the probe stage: moves by speed (133), by increment (132) and
// home (131) in emulated time, ending at the limits and at the home switch, the position
// words (134), the guarded downloads of the waveform table (130) and the DAC calibration
// (136), the calibration read (135) and the eight DAC words (140).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "emulator/instrument.h"
#include "emulator/probe_stage.h"
#include "link/instr_command_code.h"
#include "link/protocol_constants.h"

namespace qrx::emulator {

namespace {

constexpr uint16_t kLoadWaveform = 130, kHome = 131, kMoveByIncrement = 132, kMoveBySpeed = 133, kReadPosition = 134,
                   kReadDacCalibration = 135, kWriteDacCalibration = 136, kSetDacs = 140;
constexpr uint8_t kForwardLimit = 1, kReverseLimit = 2, kZeroReached = 2, kImproperCommunication = 33;
constexpr uint8_t kTransferReady = 1, kTransferDone = 1;
constexpr uint16_t kFlagForward = 1, kFlagReport = 4;
constexpr const char* kAxisNames[3] = {"X", "Y", "Z"};
// Emulated ms of silence after which a transfer counts as given up.
constexpr double kTransferGapMs = 11000;

uint16_t W(const ReceivedFrame& f, size_t i) { return i < f.words.size() ? f.words[i] : 0; }
uint32_t W32(const ReceivedFrame& f, size_t i) { return W(f, i) | (static_cast<uint32_t>(W(f, i + 1)) << 16); }

// Axis word 1..3 as an index, -1 for any other word.
int AxisIndex(uint16_t word) { return word >= 1 && word <= 3 ? word - 1 : -1; }

void SendPosition(Instrument& ins, ProbeStage& s, int axis)
{
    uint16_t address = 0, periods = 0;
    if (s.profile.transientPosition > 0) {
        --s.profile.transientPosition;
        address = 65534;
        ins.Note("stepper: transient fault, position address 65534");
    } else if (!s.homed) {
        address = 65535;
        ins.Note("stepper: not homed, position address 65535");
    } else {
        s.PositionWords(axis, address, periods);
    }
    ins.SendUInt(address, 2);
    ins.SendUInt(periods, 2);
    ins.Note("stepper position " + std::string(kAxisNames[axis]) + ": address " + std::to_string(address) +
             ", periods " + std::to_string(periods));
}

// One move of one axis. A move by speed runs at a constant speed to its end; a move by
// increment takes a step every step period. It ends early at a limit or, homing, at zero;
// ESC stops it where it is, with no answer.
class StepperMove final : public Activity {
public:
    struct Plan {
        int axis = 0;
        int direction = 1; // +1 forward, -1 reverse
        bool home = false;
        bool report = false;
        // By speed: distance and speed; by increment: step count, increment and step period.
        bool byIncrement = false;
        int64_t distanceNm = 0;
        double speedNmPerS = 0;
        int64_t steps = 0, incrementNm = 0;
        double stepMs = 0;
    };

    StepperMove(Instrument& ins, ProbeStage& stage, Plan plan) : stage_(stage), plan_(plan)
    {
        t0_ = ins.NowMs();
        start_ = stage.stepperNm[Axis()];
        stage.lastMoveStartMs = t0_;
        stage.Record(t0_, plan.axis);
        if (!plan.byIncrement) PlanBySpeed();
    }

    bool Tick(Instrument& ins, double now) override
    {
        if (done_) return false;
        if (plan_.byIncrement) return TickByIncrement(ins, now);
        if (now >= tEnd_) {
            Finish(ins, tEnd_, end_, answer_);
            return false;
        }
        // Under way: the probe is where the constant speed has taken it.
        const double f = tEnd_ > t0_ ? (now - t0_) / (tEnd_ - t0_) : 1.0;
        stage_.stepperNm[Axis()] = start_ + static_cast<int64_t>(std::llround(f * static_cast<double>(end_ - start_)));
        return true;
    }

    bool OnControl(Instrument& ins, uint8_t byte) override
    {
        // The controller takes no run-control byte but ESC, which stops the motor at once.
        if (byte != CTL_ABORT || done_) return true;
        // Whatever was due before the ESC has happened; a move that has just ended answered.
        Tick(ins, ins.NowMs());
        if (done_) return true;
        done_ = true;
        ++stage_.aborted;
        stage_.lastMoveEndMs = ins.NowMs();
        stage_.Record(ins.NowMs(), plan_.axis);
        char buf[160];
        std::snprintf(buf, sizeof buf, "stepper %s: stopped by ESC at %.3f um after %.3f ms, no answer",
                      kAxisNames[plan_.axis], stage_.StepperUm(plan_.axis), ins.NowMs() - t0_);
        ins.Note(buf);
        return true;
    }

private:
    size_t Axis() const { return static_cast<size_t>(plan_.axis); }
    int64_t Low() const { return std::llround(stage_.profile.limitLowUm[Axis()] * stage_.unitsPerUm); }
    int64_t High() const { return std::llround(stage_.profile.limitHighUm[Axis()] * stage_.unitsPerUm); }

    void PlanBySpeed()
    {
        // At speed 0 the motor does not turn: the move ends where it began.
        end_ = plan_.speedNmPerS > 0 ? start_ + plan_.direction * plan_.distanceNm : start_;
        answer_ = kStepperMoveEndByte;
        const bool crossesZero = (start_ > 0 && end_ <= 0) || (start_ < 0 && end_ >= 0) || start_ == 0;
        if (plan_.home && crossesZero) {
            end_ = 0;
            answer_ = kZeroReached;
        } else if (end_ > High()) {
            end_ = std::max(start_, High());
            answer_ = plan_.home ? kStepperMoveEndByte : kForwardLimit;
        } else if (end_ < Low()) {
            end_ = std::min(start_, Low());
            answer_ = plan_.home ? kStepperMoveEndByte : kReverseLimit;
        }
        const double travel = static_cast<double>(std::llabs(end_ - start_));
        tEnd_ = t0_ + (plan_.speedNmPerS > 0 ? travel / plan_.speedNmPerS * 1000.0 : 0.0);
    }

    bool TickByIncrement(Instrument& ins, double now)
    {
        // The steps due by now, taken at once; each is recorded while there are few of them
        // (a long fast move keeps the trajectory short and the work per pass bounded).
        constexpr int64_t kRecordedStepsPerPass = 1000;
        int64_t& pos = stage_.stepperNm[Axis()];
        const double elapsed =
            plan_.stepMs > 0 ? std::floor((now - t0_) / plan_.stepMs) : static_cast<double>(plan_.steps);
        const int64_t due = static_cast<int64_t>(std::clamp(elapsed, 0.0, static_cast<double>(plan_.steps)));
        // The first step that would pass a limit, if any comes before `due`.
        int64_t stopAt = due;
        const int64_t room = plan_.direction > 0 ? High() - start_ : start_ - Low();
        if (plan_.incrementNm > 0) stopAt = std::min(due, room < 0 ? int64_t{1} : room / plan_.incrementNm + 1);
        const bool record = stopAt - taken_ <= kRecordedStepsPerPass;
        while (taken_ < stopAt) {
            ++taken_;
            pos = start_ + plan_.direction * plan_.incrementNm * taken_;
            const bool inside = pos >= Low() && pos <= High();
            if (inside && (record || taken_ == stopAt))
                stage_.Record(t0_ + static_cast<double>(taken_) * plan_.stepMs, plan_.axis);
            if (!record && taken_ < stopAt) taken_ = stopAt - 1;
        }
        const double t = t0_ + static_cast<double>(taken_) * plan_.stepMs;
        if (pos > High() || pos < Low()) {
            const bool forward = pos > High();
            pos = std::clamp(pos, Low(), High());
            Finish(ins, t, pos, forward ? kForwardLimit : kReverseLimit);
            return false;
        }
        if (taken_ < plan_.steps) return true;
        Finish(ins, t, pos, kStepperMoveEndByte);
        return false;
    }

    void Finish(Instrument& ins, double t, int64_t nm, uint8_t answer)
    {
        done_ = true;
        stage_.stepperNm[Axis()] = nm;
        stage_.Record(t, plan_.axis);
        stage_.lastMoveEndMs = t;
        stage_.lastMoveAnswer = answer;
        if (plan_.home && answer == kZeroReached) stage_.homed = true;
        const char* why = answer == kStepperMoveEndByte ? "normal end"
                          : plan_.home                  ? "zero position reached"
                          : answer == kForwardLimit     ? "forward limit"
                                                        : "reverse limit";
        char buf[200];
        std::snprintf(buf, sizeof buf, "stepper %s: %.3f -> %.3f um in %.3f ms, answer %u (%s)", kAxisNames[plan_.axis],
                      static_cast<double>(start_) / stage_.unitsPerUm, static_cast<double>(nm) / stage_.unitsPerUm,
                      t - t0_, answer, why);
        ins.Note(buf);
        ins.Send(answer);
        if (plan_.report) SendPosition(ins, stage_, plan_.axis);
    }

    ProbeStage& stage_;
    Plan plan_;
    double t0_ = 0, tEnd_ = 0;
    int64_t start_ = 0, end_ = 0, taken_ = 0;
    uint8_t answer_ = kStepperMoveEndByte;
    bool done_ = false;
};

// The step period of the timer words of 132 in ms: 65536 - reload ticks of 10 ns, times 12
// in modes 1 and 3, times the divider in modes 2 and 3.
double StepPeriodMs(uint16_t reload, uint16_t mode, uint32_t divider)
{
    double ticks = 65536.0 - reload;
    if (mode == 1 || mode == 3) ticks *= 12.0;
    if (mode == 2 || mode == 3) ticks *= std::max<uint32_t>(divider, 1);
    return ticks * 1e-5;
}

void StartMove(Instrument& ins, const ReceivedFrame& f)
{
    ProbeStage& s = ProbeStageOf(ins);
    if (!s.StepperAnswers()) {
        ins.Note(s.attached ? "stepper controller silent: no answer" : "no probe stage attached: no answer");
        return;
    }
    const bool byIncrement = f.code == kMoveByIncrement;
    const uint16_t flags = W(f, byIncrement ? 8 : 5);
    StepperMove::Plan plan;
    plan.axis = AxisIndex(W(f, 0));
    plan.direction = (flags & kFlagForward) ? 1 : -1;
    plan.home = f.code == kHome;
    plan.report = (flags & kFlagReport) != 0;
    plan.byIncrement = byIncrement;
    char buf[240];
    if (byIncrement) {
        plan.stepMs = StepPeriodMs(W(f, 1), W(f, 2), W32(f, 3));
        plan.steps = W32(f, 5);
        plan.incrementNm = W(f, 7);
        std::snprintf(buf, sizeof buf,
                      "stepper move by increment: axis %u, reload %u, mode %u, divider %u (step every %.4f ms), "
                      "%u steps of %u nm, flags %u",
                      W(f, 0), W(f, 1), W(f, 2), W32(f, 3), plan.stepMs, W32(f, 5), W(f, 7), flags);
    } else {
        plan.distanceNm = W32(f, 1);
        plan.speedNmPerS = W32(f, 3);
        std::snprintf(buf, sizeof buf, "stepper %s: axis %u, distance %u nm, speed %u nm/s, flags %u",
                      plan.home ? "home" : "move by speed", W(f, 0), W32(f, 1), W32(f, 3), flags);
    }
    ins.Note(buf);
    if (plan.axis < 0 || s.profile.answer33 > 0) {
        // A fault, or a frame the controller cannot make sense of: no motion.
        if (plan.axis >= 0) --s.profile.answer33;
        ins.Note("stepper: improper communication, answer 33");
        s.lastMoveAnswer = kImproperCommunication;
        ins.Send(kImproperCommunication);
        return;
    }
    ++s.moves;
    ins.StartActivity(std::make_unique<StepperMove>(ins, s, plan));
}

// The guarded block transfer: echo the four guard bytes, send the ready byte, take `length`
// bytes, send the completion byte; `stored` gets the block. The profile's transfer faults
// break it at the step they name; a guard byte that is not the controller's ends it silently.
void GuardedTransfer(Instrument& ins, size_t length, std::function<void(std::vector<uint8_t>)> stored)
{
    ProbeStage& s = ProbeStageOf(ins);
    ++s.transfers;
    if (!s.StepperAnswers()) {
        ins.Note(s.attached ? "stepper controller silent: no guard echo" : "no probe stage attached: no guard echo");
        return;
    }
    auto guard = std::make_shared<int>(0);
    auto block = std::make_shared<std::vector<uint8_t>>();
    auto lastMs = std::make_shared<double>(ins.NowMs());
    block->reserve(length);
    ins.SetRawConsumer([&ins, &s, guard, block, lastMs, length, stored = std::move(stored)](uint8_t b) {
        const ProbeProfile& p = s.profile;
        // A sender that fell silent has given the transfer up: what comes later is a new
        // exchange, and so is a byte that is not the next guard byte.
        const bool stale = ins.NowMs() - *lastMs > kTransferGapMs;
        *lastMs = ins.NowMs();
        if (stale || (*guard < 4 && b != kStepperGuardBytes[*guard])) {
            ins.Note(stale ? "guarded transfer: the sender fell silent; transfer ended"
                           : "guarded transfer: guard byte " + std::to_string(*guard + 1) + " is " + std::to_string(b) +
                                 ", not the controller's; transfer ended");
            ins.Refeed(b);
            return true;
        }
        if (*guard < 4) {
            const int k = *guard;
            if (p.guardWrongEchoAt == k + 1) {
                ins.Send(static_cast<uint8_t>(~b));
                ins.Note("guarded transfer: fault, wrong echo of guard byte " + std::to_string(k + 1));
                return true;
            }
            ins.Send(b);
            if (++*guard < 4) return false;
            if (p.guardNoReady) {
                ins.Note("guarded transfer: fault, no ready byte");
                return true;
            }
            ins.Send(kTransferReady);
            if (length > 0) return false;
        } else {
            block->push_back(b);
            if (block->size() < length) return false;
        }
        if (p.guardNoCompletion) {
            ins.Note("guarded transfer: fault, block of " + std::to_string(block->size()) + " bytes not stored");
            return true;
        }
        ins.Note("guarded transfer: " + std::to_string(block->size()) + " bytes stored, completion 1");
        stored(std::move(*block));
        ins.Send(kTransferDone);
        return true;
    });
}

} // namespace

void RegisterProbeStepperHandlers(CommandRegistry& r)
{
    using F = const ReceivedFrame&;
    r.Register(kHome, StartMove);
    r.Register(kMoveBySpeed, StartMove);
    r.Register(kMoveByIncrement, StartMove);
    r.Register(kReadPosition, [](Instrument& i, F f) {
        ProbeStage& s = ProbeStageOf(i);
        const int axis = AxisIndex(W(f, 0));
        if (!s.StepperAnswers() || axis < 0) {
            i.Note(axis < 0 ? "stepper position: no such axis, no answer" : "stepper controller silent: no answer");
            return;
        }
        SendPosition(i, s, axis);
    });
    r.Register(kLoadWaveform, [](Instrument& i, F f) {
        const uint16_t length = W(f, 0);
        i.Note("stepper waveform table: " + std::to_string(length) + " bytes (period " +
               std::to_string(length >= 4 ? (length - 4) / 2 : 0) + " nm) behind the guard");
        GuardedTransfer(i, length, [&i](std::vector<uint8_t> bytes) {
            ProbeStage& s = ProbeStageOf(i);
            s.waveform.clear();
            for (size_t k = 0; k + 1 < bytes.size(); k += 2)
                s.waveform.push_back(static_cast<uint16_t>(bytes[k] | (bytes[k + 1] << 8)));
            // The table holds one entry per nm of the period, then two reference levels.
            if (s.waveform.size() > 2) s.periodNm = static_cast<int>(s.waveform.size() - 2);
        });
    });
    r.Register(kWriteDacCalibration, [](Instrument& i, F f) {
        i.Note("stepper DAC calibration write: " + std::to_string(W(f, 0)) + " bytes behind the guard");
        GuardedTransfer(i, W(f, 0),
                        [&i](std::vector<uint8_t> bytes) { ProbeStageOf(i).dacCalibration = std::move(bytes); });
    });
    r.Register(kReadDacCalibration, [](Instrument& i, F f) {
        ProbeStage& s = ProbeStageOf(i);
        if (!s.StepperAnswers()) {
            i.Note("stepper controller silent: no answer");
            return;
        }
        if (s.dacCalibration.empty()) {
            // Only the first word: the reader stops there, and nothing is left on the line.
            i.Note("stepper DAC calibration read: none stored, first word 65535");
            i.SendUInt(65535, 2);
            return;
        }
        std::vector<uint8_t> out = s.dacCalibration;
        out.resize(W(f, 0), 0xFF);
        i.Note("stepper DAC calibration read: " + std::to_string(out.size()) + " bytes");
        i.Send(out);
    });
    r.Register(kSetDacs, [](Instrument& i, F f) {
        ProbeStage& s = ProbeStageOf(i);
        std::string note = "stepper DACs:";
        for (size_t k = 0; k < s.dacWords.size(); ++k) {
            s.dacWords[k] = W(f, k);
            note += " " + std::to_string(s.dacWords[k]);
        }
        i.Note(note);
    });
}

} // namespace qrx::emulator
