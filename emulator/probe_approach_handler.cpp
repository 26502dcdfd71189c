// Code 75: the approach mode of a probe approach curve. The frame's 25 words give the data
// mode (word 1: 0 probe, 1 probe and substrate), the pulse flag (word 2), the conversions per
// reading (word 18) and the stepper's prepared axis, speed and flags (words 19..24). Then the
// instrument takes step messages until ESC:
//   [1, count low word, count high word]  the stepper moves its axis by count nm (forward
//                                         with flag bit 0, toward the substrate on Z);
//   [2, DAC word]                         the Z piezo goes to the open-loop DAC code;
// and answers each, once the point's N conversions are over, with the point's sum(s) (probe,
// then substrate in data mode 1), the pulse byte when the pulses are on, and after a stepper
// step its acknowledgement byte. Every point
// goes into the stage's approach log, so tests can hold the program's stored curve against
// where the probe really was and what it really read.
#include <cstdio>
#include <memory>

#include "emulator/instrument.h"
#include "emulator/probe_stage.h"
#include "link/instr_command_code.h"
#include "link/protocol_constants.h"

namespace qrx::emulator {

namespace {

constexpr uint16_t kProbeApproach = 75;
constexpr uint8_t kStepperStep = 1, kPiezoStep = 2;
constexpr uint8_t kPulseDoneByte = 0x50; // stand-in: the pulses of the point are over
constexpr double kConversionMs = 0.002;  // stand-in: one conversion of the converter
// Word positions of the frame (counting from 0).
enum : size_t { kDataMode = 0, kPulseFlag = 1, kConversions = 17, kStepperAxis = 18, kStepperFlags = 23 };

uint16_t W(const ReceivedFrame& f, size_t i) { return i < f.words.size() ? f.words[i] : 0; }

// The state of the mode between step messages.
struct ApproachMode {
    bool twoChannels = false;
    bool pulses = false;
    uint16_t conversions = 1;
    size_t stepperAxis = 2;
    int direction = 1;
    uint8_t kind = 0;     // the message under way (0: none)
    uint8_t payload[4]{}; // its bytes so far
    int have = 0;
};

void SendPoint(Instrument& ins, const ApproachMode& m, bool stepper)
{
    ProbeStage& s = ProbeStageOf(ins);
    const double ip = s.ProbeCurrent();
    const double is = s.SubstrateCurrent();
    s.approachLog.push_back({s.ProbeUm(2), s.DistanceUm(), ip, is});
    char buf[200];
    std::snprintf(buf, sizeof buf, "approach point %zu at Z %.4f um, d = %.4f um: i = %.5e A, substrate %.5e A",
                  s.approachLog.size(), s.ProbeUm(2), s.DistanceUm(), ip, is);
    ins.Note(buf);
    SendProbeSum(ins, ProbeCurrentCode(ins, 0, ip), m.conversions);
    if (m.twoChannels) SendProbeSum(ins, ProbeCurrentCode(ins, 1, is), m.conversions);
    if (m.pulses) ins.Send(kPulseDoneByte);
    if (stepper) ins.Send(kStepperMoveEndByte);
}

// A point under way: its conversions take their time, then the answer goes out.
class ApproachPoint final : public Activity {
public:
    ApproachPoint(const ApproachMode& m, bool stepper, double dueMs) : m_(m), stepper_(stepper), dueMs_(dueMs) {}
    bool Tick(Instrument& ins, double now) override
    {
        if (now < dueMs_) return true;
        SendPoint(ins, m_, stepper_);
        return false;
    }

private:
    ApproachMode m_;
    bool stepper_;
    double dueMs_;
};

void StartPoint(Instrument& ins, const ApproachMode& m, bool stepper)
{
    ins.StartActivity(std::make_unique<ApproachPoint>(m, stepper, ins.NowMs() + kConversionMs * m.conversions));
}

// Takes one byte of the mode; true when the mode has ended (ESC between messages).
bool TakeByte(Instrument& ins, ApproachMode& m, uint8_t byte)
{
    if (m.kind == 0) {
        if (byte == kStepperStep || byte == kPiezoStep) {
            m.kind = byte;
            m.have = 0;
            return false;
        }
        if (byte == CTL_ABORT) {
            ++ins.State().aborts;
            ins.StopActivity(); // a point under way is not answered
            ins.Note("approach mode ended by ESC after " + std::to_string(ProbeStageOf(ins).approachLog.size()) +
                     " points");
            return true;
        }
        ins.Note("approach mode: byte " + std::to_string(byte) + " between steps ignored");
        return false;
    }
    m.payload[m.have++] = byte;
    ProbeStage& s = ProbeStageOf(ins);
    if (m.kind == kStepperStep && m.have == 4) {
        const uint32_t count = m.payload[0] | (m.payload[1] << 8) | (static_cast<uint32_t>(m.payload[2]) << 16) |
                               (static_cast<uint32_t>(m.payload[3]) << 24);
        s.stepperNm[m.stepperAxis] += m.direction * static_cast<int64_t>(count);
        s.Record(ins.NowMs(), static_cast<int>(m.stepperAxis));
        m.kind = 0;
        StartPoint(ins, m, true);
    } else if (m.kind == kPiezoStep && m.have == 2) {
        const auto code = static_cast<uint16_t>(m.payload[0] | (m.payload[1] << 8));
        s.piezoDac[2] = code;
        s.piezoUm[2] = PiezoOpenLoopUm(code, s.profile.rangeUm[2]);
        m.kind = 0;
        StartPoint(ins, m, false);
    }
    return false;
}

} // namespace

void RegisterProbeApproachHandler(CommandRegistry& r)
{
    r.Register(kProbeApproach, [](Instrument& ins, const ReceivedFrame& f) {
        char buf[200];
        std::snprintf(buf, sizeof buf, "approach mode: data mode %u, pulses %u, N %u, stepper axis %u, flags %u",
                      W(f, kDataMode), W(f, kPulseFlag), W(f, kConversions), W(f, kStepperAxis), W(f, kStepperFlags));
        ins.Note(buf);
        if (!ProbeStageOf(ins).attached) {
            ins.Note("approach mode: no probe stage attached, no data");
            return;
        }
        auto m = std::make_shared<ApproachMode>();
        m->twoChannels = W(f, kDataMode) == 1;
        m->pulses = W(f, kPulseFlag) != 0;
        m->conversions = W(f, kConversions) > 0 ? W(f, kConversions) : 1;
        const uint16_t axis = W(f, kStepperAxis);
        m->stepperAxis = axis >= 1 && axis <= 3 ? axis - 1u : 2u;
        m->direction = (W(f, kStepperFlags) & 1) ? 1 : -1;
        ProbeStageOf(ins).approachLog.clear();
        ins.SetRawConsumer([&ins, m](uint8_t byte) { return TakeByte(ins, *m, byte); });
    });
}

} // namespace qrx::emulator
