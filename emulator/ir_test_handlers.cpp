// The iR compensation test's two commands, as this emulator defines the firmware's answers
// (stand-ins; the program only relies on the layout of the answers):
//
// 44, the step capture (7 words: low step word, high step word, timer reload, clock word,
// conversions per reading, readings before the step, readings after it). The step words are
// potentials on the test's own 0.1 mV-a-step scale around the bias (command 4). The cell sits
// settled at the low word, steps to the high word after the readings before, and returns to
// the low word at the end. One reading every (65536 - reload) / 100 us, each the 3-byte sum
// of the asked conversions of the current at the set sensitivity and gain stages (the current
// at the end of the reading's interval), sent as its time comes.
//
// 45, the step check (same words): three 16-bit readings of the current, r1 before the step,
// r2 the lowest after the spike, r3 the spike. The potentiostat with positive feedback
// compensates Rc = word x 10 / 65535 x Rs / (100, or 10 in range 1) of Ru (Rs the converter's
// resistor); the response is a second-order one with damping 20 (1 - f / onset), f = Rc / Ru,
// so it swings back below the baseline by exp(-pi z / sqrt(1 - z^2)) of the spike once the
// damping z falls below 1, and rings undamped at the onset and above it. The onset is
// --ir-onset, or --ir-onset-cap with the stabilizing capacitor in.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "emulator/instrument.h"
#include "link/instr_command_code.h"

namespace qrx::emulator {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTestStepVolts = 1e-4; // the step words' scale
constexpr double kDampingAtZero = 20.0;

uint16_t W(const ReceivedFrame& f, size_t i) { return i < f.words.size() ? f.words[i] : 0; }

struct StepWords {
    double lowVolts = 0.0, highVolts = 0.0;
    double readingUs = 1.0;
    uint32_t conversions = 1, before = 0, after = 0;
};

StepWords ReadStepWords(const Instrument& ins, const ReceivedFrame& f)
{
    StepWords s;
    const double bias = Instrument::BiasDacVolts(ins.State().eBiasCode);
    s.lowVolts = bias + (static_cast<double>(W(f, 0)) - 32768.0) * kTestStepVolts;
    s.highVolts = bias + (static_cast<double>(W(f, 1)) - 32768.0) * kTestStepVolts;
    s.readingUs = std::max((65536.0 - static_cast<double>(W(f, 2))) / 100.0, 0.01);
    s.conversions = std::max<uint32_t>(W(f, 4), 1);
    s.before = W(f, 5);
    s.after = W(f, 6);
    return s;
}

// One conversion of a current as an unrounded code of the current channel.
double CurrentCode(const Instrument& ins, double amps)
{
    const double volts = amps / ins.AmpsPerVolt() * ins.CurrentGainStages();
    return std::clamp(32768.0 + volts / kConverterFullScaleVolts * 32768.0, 0.0, 65535.0);
}

// Sends timed readings as their times come; `limit` readings at most (a fault), after which
// it has nothing more to send.
class TimedReadings final : public Activity {
public:
    TimedReadings(std::vector<std::vector<uint8_t>> readings, double startMs, double stepMs, long limit)
        : readings_(std::move(readings)), startMs_(startMs), stepMs_(stepMs), limit_(limit)
    {}
    bool Tick(Instrument& ins, double now_ms) override
    {
        while (next_ < readings_.size() && now_ms >= startMs_ + static_cast<double>(next_ + 1) * stepMs_) {
            if (limit_ >= 0 && static_cast<long>(next_) >= limit_) return false;
            ins.Send(readings_[next_++]);
        }
        return next_ < readings_.size();
    }

private:
    std::vector<std::vector<uint8_t>> readings_;
    double startMs_, stepMs_;
    long limit_;
    size_t next_ = 0;
};

std::vector<uint8_t> Bytes(uint64_t v, int n)
{
    std::vector<uint8_t> b;
    for (int k = 0; k < n; ++k) b.push_back(static_cast<uint8_t>((v >> (8 * k)) & 0xFF));
    return b;
}

void StepCapture(Instrument& ins, const ReceivedFrame& f)
{
    InstrumentState& st = ins.State();
    ++st.irTest.captures;
    const StepWords s = ReadStepWords(ins, f);
    CellModel cell = ins.Cell();
    // Held at the low word since the test set it: settled there.
    cell.Apply(s.lowVolts, st.cellOn);
    cell.Advance(1000.0 * cell.Params().c * std::max(cell.Params().ru, 1e-3) + 1.0);
    const double dt = s.readingUs * 1e-6;
    // Each reading is the current at the end of its interval (the converter's sample), not
    // the interval's mean.
    cell.SetReadingWindow(dt * 1e-6);
    const double most = std::ldexp(1.0, 24) - 1.0;
    std::vector<std::vector<uint8_t>> readings;
    readings.reserve(s.before + s.after);
    for (uint32_t j = 0; j < s.before + s.after; ++j) {
        if (j == s.before) cell.Apply(s.highVolts, st.cellOn);
        cell.Advance(dt);
        const double sum = std::clamp(std::round(CurrentCode(ins, cell.Current()) * s.conversions), 0.0, most);
        readings.push_back(Bytes(static_cast<uint64_t>(sum), 3));
    }
    ins.StartActivity(std::make_unique<TimedReadings>(std::move(readings), ins.NowMs(), s.readingUs / 1000.0,
                                                      st.irTest.captureReadingLimit));
}

void StepCheck(Instrument& ins, const ReceivedFrame& f)
{
    InstrumentState& st = ins.State();
    ++st.irTest.checks;
    const StepWords s = ReadStepWords(ins, f);
    const CellParams& p = ins.Cell().Params();
    const double ru = std::max(p.ru, 1e-6), r = std::max(p.r, 1e-6);
    const bool on = st.cellOn;
    // The compensated share of Ru.
    const double rs = 1.0 / ins.AmpsPerVolt();
    const double rc = static_cast<double>(st.irComp) * 10.0 / 65535.0 * rs / (st.setup.irCompHigh ? 10.0 : 100.0);
    const double fraction = rc / ru;
    const double onset = (st.setup.stabilizingCap ? st.irTest.onsetCapPercent : st.irTest.onsetPercent) / 100.0;
    const double z = kDampingAtZero * (1.0 - fraction / std::max(onset, 1e-9));
    const double swing = z >= 1.0 ? 0.0 : (z <= 0.0 ? 1.0 : std::exp(-kPi * z / std::sqrt(1.0 - z * z)));
    const double base = on ? s.lowVolts / (ru + r) : 0.0;
    const double settled = on ? s.highVolts / (ru + r) : 0.0;
    const double spike =
        on ? base + (s.highVolts - s.lowVolts) / std::max(ru * (1.0 - std::min(fraction, 0.999)), 1e-6) : 0.0;
    const double low = settled - swing * (spike - base);
    std::vector<uint8_t> answer;
    for (double amps : {base, low, spike}) {
        const auto code = static_cast<uint64_t>(std::round(CurrentCode(ins, amps)));
        const auto b = Bytes(code, 2);
        answer.insert(answer.end(), b.begin(), b.end());
    }
    const double ms = s.readingUs * static_cast<double>(s.before + s.after) / 1000.0;
    ins.StartActivity(std::make_unique<TimedReadings>(
        std::vector<std::vector<uint8_t>>{answer}, ins.NowMs() + ms - s.readingUs / 1000.0, s.readingUs / 1000.0, -1));
}

} // namespace

void RegisterIrTestHandlers(CommandRegistry& r)
{
    r.Register(CMD_STEP_RESPONSE, StepCapture);
    r.Register(CMD_STEP_CHECK, StepCheck);
}

} // namespace qrx::emulator
