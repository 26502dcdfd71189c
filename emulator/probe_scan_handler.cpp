// Code 76: one raster line of an imaging run, or the line of a probe scan curve (which may also
// run along Z). The line's 43 words say how many points, how the
// probe travels along the line (the piezo by a 16.16 step per point from a start, the stepper
// at a constant speed over the whole line, or the stepper by one step per point), whether Z
// follows a tilt by a 16.16 sensor-count step per point, the conversions per point and the
// time per point. Per point the probe is read where the point begins and one 4-byte sum per
// channel (probe first, then the substrate or nothing) goes out at the end of the point's
// time; the line ends after its count, or at ESC.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "emulator/ac_measure.h"
#include "emulator/instrument.h"
#include "emulator/probe_stage.h"
#include "link/instr_command_code.h"

namespace qrx::emulator {

namespace {

constexpr uint16_t kProbeScan = 76;
// Word positions of the line (counting from 0).
enum : size_t {
    kDataMode = 0,
    kLongCount = 16,
    kPiezoStartHigh = 17, // closed loop: high half of the start count; open loop: the DAC code
    kPiezoStartLow = 18,
    kPiezoStepLow = 19,
    kPiezoStepHigh = 20,
    kPositioner = 21, // 0 stepper line, 1 piezo, 2 stepper per point
    kLongAxis = 22,
    kClosedLoop = 25,
    kConversions = 26,
    kTimerReload = 27,
    kTimerPrescale = 28,
    kTimerDividerLow = 29,
    kStepperAxis = 31,
    kStepperDistanceLow = 32,
    kStepperSpeedLow = 34,
    kStepperFlags = 36,
    kTilt = 37,
    kZStartLow = 38,
    kZStepLow = 40,
};

uint16_t W(const ReceivedFrame& f, size_t i) { return i < f.words.size() ? f.words[i] : 0; }
uint32_t W32(const ReceivedFrame& f, size_t i) { return W(f, i) | (static_cast<uint32_t>(W(f, i + 1)) << 16); }

class ProbeScanLine final : public Activity {
public:
    ProbeScanLine(Instrument& ins, const ReceivedFrame& f) : f_(f), t0_(ins.NowMs())
    {
        points_ = std::max<uint32_t>(W(f, kLongCount), 1);
        pointMs_ = TimerPeriodSeconds(W(f, kTimerReload), W(f, kTimerPrescale), W32(f, kTimerDividerLow)) * 1000.0;
        axis_ = std::min<size_t>(W(f, kLongAxis), 2); // 2: a scan curve along Z
        ProbeStage& s = ProbeStageOf(ins);
        stepperStartNm_ = s.stepperNm[axis_];
        zStartCount_ = W32(f, kZStartLow);
    }

    bool Tick(Instrument& ins, double now) override
    {
        while (sent_ < points_ && now >= t0_ + (sent_ + 1) * pointMs_) {
            // Point k is read where it began, sent at its end.
            const uint32_t k = sent_;
            PlaceProbe(ins, k);
            SendPoint(ins);
            ++sent_;
        }
        if (sent_ < points_) return true;
        PlaceProbe(ins, points_); // the travel of the last point ends where the next would begin
        char buf[120];
        std::snprintf(buf, sizeof buf, "probe scan line: %u points sent", points_);
        ins.Note(buf);
        return false;
    }

    bool OnControl(Instrument& ins, uint8_t byte) override
    {
        if (byte != CTL_ABORT) return true;
        Tick(ins, ins.NowMs());
        if (sent_ < points_) {
            PlaceProbe(ins, sent_);
            ins.Note("probe scan line: ended by ESC after " + std::to_string(sent_) + " points");
            sent_ = points_;
        }
        return false; // the ESC ends the activity as any other
    }

private:
    // Puts the probe where point k of the line begins.
    void PlaceProbe(Instrument& ins, uint32_t k)
    {
        ProbeStage& s = ProbeStageOf(ins);
        const uint16_t positioner = W(f_, kPositioner);
        if (positioner == 1) {
            const auto step = static_cast<int32_t>(W32(f_, kPiezoStepLow));
            const int64_t delta = (static_cast<int64_t>(step) * k) >> 16;
            if (W(f_, kClosedLoop)) {
                const int64_t start = (static_cast<int64_t>(W(f_, kPiezoStartHigh)) << 16) | W(f_, kPiezoStartLow);
                s.targetCount[axis_] = start + delta;
                s.targetSet[axis_] = true;
                s.piezoUm[axis_] = PiezoCountToUm(s, axis_, static_cast<double>(s.targetCount[axis_]));
            } else {
                const int64_t code = std::clamp<int64_t>(W(f_, kPiezoStartHigh) + delta, 0, 65535);
                s.piezoDac[axis_] = static_cast<uint16_t>(code);
                s.piezoUm[axis_] = PiezoOpenLoopUm(static_cast<uint16_t>(code), s.profile.rangeUm[axis_]);
            }
        } else {
            // The stepper of the prepared move's axis: over the whole line at its speed, or
            // one prepared step per point; either way k steps of the line's increment.
            const size_t stepper =
                W(f_, kStepperAxis) >= 1 && W(f_, kStepperAxis) <= 3 ? W(f_, kStepperAxis) - 1 : axis_;
            const double distanceNm = W32(f_, kStepperDistanceLow);
            const double perPointNm = positioner == 0 ? distanceNm / points_ : distanceNm;
            const int direction = (W(f_, kStepperFlags) & 1) ? 1 : -1;
            s.stepperNm[stepper] = stepperStartNm_ + direction * std::llround(perPointNm * k);
        }
        if (W(f_, kTilt)) {
            const auto zstep = static_cast<int32_t>(W32(f_, kZStepLow));
            s.targetCount[2] = static_cast<int64_t>(zStartCount_) + ((static_cast<int64_t>(zstep) * k) >> 16);
            s.targetSet[2] = true;
            s.piezoUm[2] = PiezoCountToUm(s, 2, static_cast<double>(s.targetCount[2]));
        }
    }

    void SendPoint(Instrument& ins)
    {
        ProbeStage& s = ProbeStageOf(ins);
        const uint16_t n = W(f_, kConversions);
        char buf[160];
        std::snprintf(buf, sizeof buf, "probe scan point %u at %.4f %.4f %.4f um, d = %.4f um", sent_, s.ProbeUm(0),
                      s.ProbeUm(1), s.ProbeUm(2), s.DistanceUm());
        ins.Note(buf);
        if (ins.State().restMeasurement) {
            SendProbeSum(ins, ins.AdcCodeOf(0, -s.OpenCircuitPotential()), n);
        } else {
            SendProbeSum(ins, ProbeCurrentCode(ins, 0, s.ProbeCurrent()), n);
        }
        if (W(f_, kDataMode) == 1) SendProbeSum(ins, ProbeCurrentCode(ins, 1, s.SubstrateCurrent()), n);
    }

    ReceivedFrame f_;
    double t0_;
    uint32_t points_ = 1, sent_ = 0;
    double pointMs_ = 1;
    size_t axis_ = 0;
    int64_t stepperStartNm_ = 0;
    uint32_t zStartCount_ = 0;
};

} // namespace

void RegisterProbeScanHandler(CommandRegistry& r)
{
    r.Register(kProbeScan, [](Instrument& ins, const ReceivedFrame& f) {
        char buf[200];
        std::snprintf(
            buf, sizeof buf, "probe scan line: %u points, positioner %u, long axis %u, N %u, data mode %u, tilt %u",
            W(f, kLongCount), W(f, kPositioner), W(f, kLongAxis), W(f, kConversions), W(f, kDataMode), W(f, kTilt));
        ins.Note(buf);
        if (!ProbeStageOf(ins).attached) {
            ins.Note("probe scan line: no probe stage attached, no data");
            return;
        }
        ins.StartActivity(std::make_unique<ProbeScanLine>(ins, f));
    });
}

} // namespace qrx::emulator
