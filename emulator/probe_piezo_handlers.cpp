// The piezo stage and what the probe reads: the open-loop DAC words (63, 64, 65 with one
// word), the closed-loop controller (90 in the runs' and the service dialog's dialects, the
// ramp 78) and the probe's readings through code 7.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "emulator/instrument.h"
#include "emulator/probe_stage.h"
#include "link/instr_command_code.h"

namespace qrx::emulator {

namespace {

constexpr uint16_t kPiezoRamp = 78;
constexpr uint8_t kControllerPresent = 2, kControllerAbsent = 0, kRampDone = 1;
constexpr uint16_t kRunDialect = 3; // word 2 of a runs' 90 frame; the dialog sends 0 or 1
constexpr const char* kAxisNames[3] = {"X", "Y", "Z"};

uint16_t W(const ReceivedFrame& f, size_t i) { return i < f.words.size() ? f.words[i] : 0; }

double OpenLoopUm(uint16_t code, double range) { return PiezoOpenLoopUm(code, range); }
double CountToUm(const ProbeStage& s, size_t axis, double count) { return PiezoCountToUm(s, axis, count); }

int64_t UmToCount(const ProbeStage& s, size_t axis, double um)
{
    const double lo = s.profile.sensorLow[axis], hi = s.profile.sensorHigh[axis];
    return static_cast<int64_t>(std::llround(lo + (hi - lo) * um / s.profile.rangeUm[axis]));
}

void SetDac(Instrument& ins, size_t axis, uint16_t code, const char* source)
{
    ProbeStage& s = ProbeStageOf(ins);
    s.piezoDac[axis] = code;
    if (!s.tracking) s.piezoUm[axis] = OpenLoopUm(code, s.profile.rangeUm[axis]);
    char buf[160];
    std::snprintf(buf, sizeof buf, "piezo %s DAC %u (%s): %s %.4f um", kAxisNames[axis], code, source,
                  s.tracking ? "tracking, stays at" : "open loop at", s.piezoUm[axis]);
    ins.Note(buf);
}

// Tracking puts every axis with a target there; the others stay where they are.
void Track(ProbeStage& s)
{
    for (size_t a = 0; a < 3; ++a)
        if (s.targetSet[a]) s.piezoUm[a] = CountToUm(s, a, static_cast<double>(s.targetCount[a]));
}

void PiezoControl(Instrument& ins, const ReceivedFrame& f)
{
    ProbeStage& s = ProbeStageOf(ins);
    const uint16_t sub = W(f, 0), mode = W(f, 1);
    const bool runs = mode == kRunDialect;
    s.piezoControlValue = {W(f, 2), W(f, 3), W(f, 4)};
    char buf[240];
    std::snprintf(buf, sizeof buf, "piezo control: sub-code %u, %s %u, values %u %u %u", sub, runs ? "mode" : "flag",
                  mode, W(f, 2), W(f, 3), W(f, 4));
    std::string note = buf;
    using C = ProbeProfile::Controller;
    if (s.ControllerSilent()) {
        ins.Note(note + (s.attached ? " -> controller silent" : " -> no probe stage attached"));
        return;
    }
    if (s.profile.controller == C::Absent) {
        if (sub == 0) ins.Send(kControllerAbsent);
        ins.Note(note + (sub == 0 ? " -> 0 (no controller)" : " -> no controller"));
        return;
    }
    switch (sub) {
    case 0:
        ins.Send(kControllerPresent);
        note += " -> present, 2";
        break;
    case 1:
    case 2:
    case 3: {
        const auto a = static_cast<size_t>(sub - 1);
        if (runs) {
            // The runs send the target as a 32-bit sensor count and a rate word.
            s.targetCount[a] = static_cast<int64_t>(W(f, 2) | (static_cast<uint32_t>(W(f, 3)) << 16));
            s.rateWords[a] = W(f, 4);
        } else {
            // The dialog sends the target in units of 2 nm.
            s.targetCount[a] = UmToCount(s, a, W(f, 2) * 2.0 / 1000.0);
        }
        s.targetSet[a] = true;
        if (s.tracking) s.piezoUm[a] = CountToUm(s, a, static_cast<double>(s.targetCount[a]));
        note += " -> " + std::string(kAxisNames[a]) + " target count " + std::to_string(s.targetCount[a]);
        break;
    }
    case 4:
    case 5:
    case 6: SetDac(ins, static_cast<size_t>(sub - 4), W(f, 2), "controller"); break;
    case 7:
    case 8:
    case 9:
    case 15:
    case 16:
    case 17: {
        const auto a = static_cast<size_t>(sub >= 15 ? sub - 15 : sub - 7);
        const int64_t c = s.SensorCount(static_cast<int>(a));
        ins.SendUInt(static_cast<uint64_t>(c), sub >= 15 ? 4 : 3);
        note += " -> " + std::string(kAxisNames[a]) + " sensor count " + std::to_string(c);
        break;
    }
    case 10:
        s.tracking = true;
        Track(s);
        note += " -> tracking";
        break;
    case 11:
        if (runs) {
            s.gainWords = {W(f, 2), W(f, 3), W(f, 4)};
            note += " -> gains kept";
        } else {
            s.tracking = false;
            note += " -> tracking stopped";
        }
        break;
    case 12: s.adcRateCode = W(f, 2); break;
    case 13: s.adcGainCode = W(f, 2); break;
    case 14: s.hvFilter = W(f, 2); break;
    default: note += " -> unknown sub-code, ignored"; break;
    }
    ins.Note(note);
}

// The closed-loop ramp: n points from a start count by a 16.16 increment per point, each
// taking the rate word's first value in ms; one byte when the last point is reached.
class PiezoRamp final : public Activity {
public:
    PiezoRamp(Instrument& ins, size_t axis, uint32_t points, int64_t start, int32_t step, double pointMs)
        : axis_(axis), points_(points), start_(start), step_(step), pointMs_(pointMs), t0_(ins.NowMs())
    {}

    bool Tick(Instrument& ins, double now) override
    {
        ProbeStage& s = ProbeStageOf(ins);
        const double k = pointMs_ > 0 ? std::floor((now - t0_) / pointMs_) : points_;
        const auto done = static_cast<uint32_t>(std::clamp(k, 0.0, static_cast<double>(points_)));
        s.tracking = true;
        s.targetSet[axis_] = true;
        s.targetCount[axis_] = start_ + ((static_cast<int64_t>(step_) * done) >> 16);
        s.piezoUm[axis_] = CountToUm(s, axis_, static_cast<double>(s.targetCount[axis_]));
        if (done < points_) return true;
        char buf[120];
        std::snprintf(buf, sizeof buf, "piezo %s ramp ended at count %lld (%.4f um)", kAxisNames[axis_],
                      static_cast<long long>(s.targetCount[axis_]), s.piezoUm[axis_]);
        ins.Note(buf);
        ins.Send(kRampDone);
        return false;
    }

private:
    size_t axis_;
    uint32_t points_;
    int64_t start_;
    int32_t step_;
    double pointMs_;
    double t0_;
};

void StartRamp(Instrument& ins, const ReceivedFrame& f)
{
    ProbeStage& s = ProbeStageOf(ins);
    const uint16_t points = W(f, 0), axis = W(f, 5), rate = W(f, 6);
    const int64_t start = W(f, 1) | (static_cast<int64_t>(W(f, 2)) << 16);
    const auto step = static_cast<int32_t>(W(f, 3) | (static_cast<uint32_t>(W(f, 4)) << 16));
    char buf[200];
    std::snprintf(buf, sizeof buf, "piezo ramp: %u points, axis %u, start count %lld, step %.4f counts, rate %u",
                  points, axis, static_cast<long long>(start), step / 65536.0, rate);
    ins.Note(buf);
    if (!s.attached || s.profile.controller != ProbeProfile::Controller::Present || axis > 2) {
        ins.Note("piezo ramp: no controller answers");
        return;
    }
    ins.StartActivity(std::make_unique<PiezoRamp>(ins, axis, points, start, step, static_cast<double>(rate & 0xFF)));
}

} // namespace

double PiezoOpenLoopUm(uint16_t code, double range)
{
    // The DAC gives code x 10 / 65535 V and the amplifier puts 0.5 V at 0 and 9.5 V at the range.
    return (static_cast<double>(code) * 10.0 / 65535.0 - 0.5) / 9.0 * range;
}

double PiezoCountToUm(const ProbeStage& s, size_t axis, double count)
{
    const double lo = s.profile.sensorLow[axis], hi = s.profile.sensorHigh[axis];
    return hi != lo ? (count - lo) * s.profile.rangeUm[axis] / (hi - lo) : 0.0;
}

// Converter code of `volts` on ADC `adc`; the current channels see -i / (A/V), amplified.
double ProbeCurrentCode(const Instrument& ins, int adc, double amps)
{
    const InstrumentState& st = ins.State();
    if (adc == 0) return ins.AdcCodeOf(0, -amps / ins.AmpsPerVolt() * ins.CurrentGainStages());
    const int code = std::min<int>(st.sensitivity2, 12);
    const double ampsPerVolt = code == 0 ? 1.0 : std::pow(10.0, -code);
    const double gain = std::pow(10.0, (st.gainStages2[1] ? 1 : 0) + (st.gainStages2[2] ? 1 : 0));
    return ins.AdcCodeOf(1, -amps / ampsPerVolt * gain);
}

void SendProbeSum(Instrument& ins, double code, uint16_t n)
{
    const double sum = std::round(code * n);
    ins.SendUInt(static_cast<uint64_t>(std::clamp(sum, 0.0, 4294967295.0)), 4);
}

void RegisterProbePiezoHandlers(CommandRegistry& r)
{
    using F = const ReceivedFrame&;
    // 63, 64 and 65 with one word are the X, Y and Z DAC words; the other forms of these codes
    // (the hardware-option query, the option module) go to the handlers registered before.
    for (uint16_t code : {CMD_QUERY_HARDWARE_OPTION, CMD_OPTION_MODULE_ON, CMD_OPTION_MODULE_OFF}) {
        const CommandHandler* found = r.Find(code);
        CommandHandler other = found ? *found : CommandHandler();
        const auto axis = static_cast<size_t>(code - CMD_QUERY_HARDWARE_OPTION);
        r.Register(code, [other, axis](Instrument& i, F f) {
            if (f.hasCount && f.words.size() == 1) SetDac(i, axis, f.words[0], "DAC word");
            else if (other) other(i, f);
        });
    }
    r.Register(CMD_PIEZO_CONTROL, PiezoControl);
    r.Register(kPiezoRamp, StartRamp);
    // Code 7 reads the probe once a stage profile is attached: channel 0 the probe current,
    // 11 the probe and the substrate currents, 9 and 3 the open-circuit potential at the probe
    // (on ADC 1 and ADC 2), each through the converters as the setters left them.
    const CommandHandler* found = r.Find(CMD_READ_ADC_SUM);
    CommandHandler cell = found ? *found : CommandHandler();
    r.Register(CMD_READ_ADC_SUM, [cell](Instrument& i, F f) {
        const auto& slot = i.State().probeStage;
        const uint16_t channel = W(f, 0), n = W(f, 1);
        if (!slot || !slot->attached || (channel != 0 && channel != 11 && channel != 9 && channel != 3)) {
            if (cell) cell(i, f);
            return;
        }
        ProbeStage& s = *slot;
        s.clockMs = i.NowMs();
        char buf[200];
        if (channel == 0 || channel == 11) {
            const double ip = s.ProbeCurrent();
            SendProbeSum(i, ProbeCurrentCode(i, 0, ip), n);
            if (channel == 11) SendProbeSum(i, ProbeCurrentCode(i, 1, s.SubstrateCurrent()), n);
            std::snprintf(buf, sizeof buf, "probe at %.3f %.3f %.3f um, d = %.4f um: i = %.5e A, substrate %.5e A",
                          s.ProbeUm(0), s.ProbeUm(1), s.ProbeUm(2), s.DistanceUm(), ip, s.SubstrateCurrent());
        } else {
            const double e = s.OpenCircuitPotential();
            SendProbeSum(i, i.AdcCodeOf(channel == 9 ? 0 : 1, -e), n);
            std::snprintf(buf, sizeof buf, "probe at %.3f %.3f %.3f um: open-circuit potential %.5f V", s.ProbeUm(0),
                          s.ProbeUm(1), s.ProbeUm(2), e);
        }
        i.Note(buf);
    });
}

} // namespace qrx::emulator
