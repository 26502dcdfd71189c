// Code 89: the constant-current mode of the height-regulating probe runs. The frame's two words
// give the conversions per reading (N) and the stepper axis (3: Z). Then the instrument takes
// step messages until ESC:
//   [1, flags low byte, count low word, count high word]  the stepper moves its axis by count
//                                                          nm (forward, toward the substrate
//                                                          on Z, with flag bit 0);
//   [2, DAC word]                                          the Z piezo goes to the open-loop
//                                                          DAC code;
// and answers each, once the reading's N conversions are over, with the probe's sum; after a
// stepper step the acknowledgement byte follows the sum. Every reading goes into the stage's
// constant-current log with where the probe was, so tests can hold the program's heights
// against the surface it followed.
#include <cstdio>
#include <memory>
#include <string>

#include "emulator/instrument.h"
#include "emulator/probe_stage.h"
#include "link/instr_command_code.h"
#include "link/protocol_constants.h"

namespace qrx::emulator {

namespace {

constexpr uint16_t kConstantCurrent = 89;
constexpr uint8_t kStepperStep = 1, kPiezoStep = 2;
constexpr double kConversionMs = 0.002; // stand-in: one conversion of the converter
constexpr size_t kMaxLog = 200000;

uint16_t W(const ReceivedFrame& f, size_t i) { return i < f.words.size() ? f.words[i] : 0; }

struct ConstantCurrentMode {
    uint16_t conversions = 1;
    size_t stepperAxis = 2;
    uint8_t kind = 0;     // the message under way (0: none)
    uint8_t payload[5]{}; // its bytes so far
    int have = 0;
};

void SendReading(Instrument& ins, const ConstantCurrentMode& m, bool stepper)
{
    ProbeStage& s = ProbeStageOf(ins);
    const double i = s.ProbeCurrent();
    if (s.constantCurrentLog.size() >= kMaxLog) s.constantCurrentLog.clear();
    s.constantCurrentLog.push_back({s.ProbeUm(0), s.ProbeUm(1), s.ProbeUm(2), s.piezoUm[2], s.DistanceUm(), i});
    char buf[200];
    std::snprintf(buf, sizeof buf, "constant current: probe at %.4f %.4f %.4f um, d = %.4f um: i = %.5e A",
                  s.ProbeUm(0), s.ProbeUm(1), s.ProbeUm(2), s.DistanceUm(), i);
    ins.Note(buf);
    SendProbeSum(ins, ProbeCurrentCode(ins, 0, i), m.conversions);
    if (stepper) ins.Send(kStepperMoveEndByte);
}

class Reading final : public Activity {
public:
    Reading(const ConstantCurrentMode& m, bool stepper, double dueMs) : m_(m), stepper_(stepper), dueMs_(dueMs) {}
    bool Tick(Instrument& ins, double now) override
    {
        if (now < dueMs_) return true;
        SendReading(ins, m_, stepper_);
        return false;
    }

private:
    ConstantCurrentMode m_;
    bool stepper_;
    double dueMs_;
};

bool TakeByte(Instrument& ins, ConstantCurrentMode& m, uint8_t byte)
{
    if (m.kind == 0) {
        if (byte == kStepperStep || byte == kPiezoStep) {
            m.kind = byte;
            m.have = 0;
            return false;
        }
        if (byte == CTL_ABORT) {
            ++ins.State().aborts;
            ins.StopActivity(); // a reading under way is not answered
            ins.Note("constant-current mode ended by ESC");
            return true;
        }
        ins.Note("constant-current mode: byte " + std::to_string(byte) + " between steps ignored");
        return false;
    }
    m.payload[m.have++] = byte;
    ProbeStage& s = ProbeStageOf(ins);
    if (m.kind == kStepperStep && m.have == 5) {
        const uint32_t count = m.payload[1] | (m.payload[2] << 8) | (static_cast<uint32_t>(m.payload[3]) << 16) |
                               (static_cast<uint32_t>(m.payload[4]) << 24);
        const int direction = (m.payload[0] & 1) ? 1 : -1;
        s.stepperNm[m.stepperAxis] += direction * static_cast<int64_t>(count);
        s.Record(ins.NowMs(), static_cast<int>(m.stepperAxis));
        m.kind = 0;
        ins.StartActivity(std::make_unique<Reading>(m, true, ins.NowMs() + kConversionMs * m.conversions));
    } else if (m.kind == kPiezoStep && m.have == 2) {
        const auto code = static_cast<uint16_t>(m.payload[0] | (m.payload[1] << 8));
        s.piezoDac[2] = code;
        s.piezoUm[2] = PiezoOpenLoopUm(code, s.profile.rangeUm[2]);
        m.kind = 0;
        ins.StartActivity(std::make_unique<Reading>(m, false, ins.NowMs() + kConversionMs * m.conversions));
    }
    return false;
}

} // namespace

void RegisterProbeConstantCurrentHandler(CommandRegistry& r)
{
    r.Register(kConstantCurrent, [](Instrument& ins, const ReceivedFrame& f) {
        char buf[120];
        std::snprintf(buf, sizeof buf, "constant-current mode: N %u, stepper axis %u", W(f, 0), W(f, 1));
        ins.Note(buf);
        if (!ProbeStageOf(ins).attached) {
            ins.Note("constant-current mode: no probe stage attached, no data");
            return;
        }
        auto m = std::make_shared<ConstantCurrentMode>();
        m->conversions = W(f, 0) > 0 ? W(f, 0) : 1;
        const uint16_t axis = W(f, 1);
        m->stepperAxis = axis >= 1 && axis <= 3 ? axis - 1u : 2u;
        ++ProbeStageOf(ins).constantCurrentModes;
        ins.SetRawConsumer([&ins, m](uint8_t byte) { return TakeByte(ins, *m, byte); });
    });
}

} // namespace qrx::emulator
