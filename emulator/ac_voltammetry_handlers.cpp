// AC voltammetry (code 24) and FT AC voltammetry (code 21), both with the 37-word sweep group.
//
// Code 24 plays the sine table at address 0 (word 17 entries a period, one entry every timer
// period of words 9 .. 12) on top of a DC staircase that starts at the bias the instrument holds
// and moves by the 16.16 bias-DAC increment of words 3/4 before every point. For each of the
// word 15/16 points it measures word 18 / word 35 periods of the channel-1 response plus the one
// of word 20 left out, and sends four 5-byte window sums (windows [k W, (k + 1) W) of the
// period, W = word 29, a conversion every low byte of word 33 entries) and the 2-byte largest
// and least conversion of the period. It then reads the program's answers:
//   - with tracking on (word 13): 0; 1 and a bias word; or 2, a bias word and a gain byte;
//   - with automatic sensitivity (word 19 = 1): 0; or 1 and a gain byte;
//   - the byte 0 once the program has paced the point.
// The bias word is the current bias (as command 11 sets it), the gain byte the resistor code
// and gain stages (as the cell configuration word). Answer 2, or 1 of the automatic
// sensitivity, makes it measure the point again and ask again; after the last point's byte 0
// the run is over. Where an answer code is due, DC1, DC2 and DC3 are control bytes and ESC ends
// the run; any other byte that no answer can be ends the run and is read afresh.
//
// Code 21 plays the 512-entry table while the DC bias ramps by the 16.16 increment of words 3/4
// every conversion (turning after half of the word 15/16 points when word 24 asks for two
// segments) and sends one 2-byte channel-1 conversion every D = 2^word 30 table entries.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "emulator/ac_measure.h"
#include "emulator/instrument.h"
#include "link/instr_command_code.h"

namespace qrx::emulator {

namespace {

// Positions of the words in the 37-word sweep group.
namespace sg {
[[maybe_unused]] inline constexpr size_t kIncLow = 3, kIncHigh = 4, kTimerReload = 9, kTimerPrescale = 10,
                                         kTimerDividerLow = 11, kTracking = 13, kPointsLow = 15, kTableCount = 17,
                                         kConversions = 18, kDataMode = 19, kDropFirst = 20, kSegments = 24,
                                         kWindow1 = 29, kLog2D = 30, kWord322 = 33, kPerPeriod = 35;
}

constexpr int kMaxValuesPerTick = 4096;

uint16_t W(const ReceivedFrame& f, size_t i) { return i < f.words.size() ? f.words[i] : 0; }
uint32_t W32(const ReceivedFrame& f, size_t lo) { return W(f, lo) | (static_cast<uint32_t>(W(f, lo + 1)) << 16); }

// A signed 16.16 count of bias-DAC steps.
double Increment(const ReceivedFrame& f)
{
    return static_cast<double>(static_cast<int32_t>(W32(f, sg::kIncLow))) / 65536.0;
}

double StepSeconds(const ReceivedFrame& f)
{
    return std::max(1e-8,
                    TimerPeriodSeconds(W(f, sg::kTimerReload), W(f, sg::kTimerPrescale), W32(f, sg::kTimerDividerLow)));
}

void PutValue(std::vector<uint8_t>& out, double value, int bytes)
{
    const double top = std::ldexp(1.0, 8 * bytes) - 1.0;
    const double v = std::isfinite(value) ? std::clamp(std::round(value), 0.0, top) : 0.0;
    const auto u = static_cast<uint64_t>(v);
    for (int k = 0; k < bytes; ++k) out.push_back(static_cast<uint8_t>((u >> (8 * k)) & 0xFF));
}

uint16_t BiasCodeAt(double start, double counts)
{
    return static_cast<uint16_t>(std::clamp(std::round(start + counts), 0.0, 65535.0));
}

// What the run and the program's answers share: the answers arrive through a raw consumer that
// may outlive the activity (ESC ends the activity, not the consumer).
struct AcvShared {
    enum class Phase { Measuring, Answering, Done };
    enum class Expect { TrackCode, TrackBiasLow, TrackBiasHigh, TrackGain, SensCode, SensGain, Pace };
    Phase phase = Phase::Measuring;
    Expect expect = Expect::Pace;
    double dueMs = 0;   // when the point's values go out
    long point = 0;     // the point being measured
    long points = 0;    // of the run
    double pointMs = 0; // emulated time of one measurement
    bool tracking = false, autoSens = false;
    int trackAnswer = 0;
    int low = 0; // low byte of the bias word
};

void ApplyGainByte(InstrumentState& st, uint8_t b)
{
    st.sensitivity = static_cast<uint16_t>(b & 0x0F);
    st.gainStages = {static_cast<uint16_t>((b >> 4) & 1), static_cast<uint16_t>((b >> 5) & 1),
                     static_cast<uint16_t>((b >> 6) & 1)};
}

// One byte of the program's answers to a point; true when the point's answers are complete.
bool AnswerByte(Instrument& ins, AcvShared& s, uint8_t b)
{
    using E = AcvShared::Expect;
    InstrumentState& st = ins.State();
    auto measureAgain = [&] {
        s.phase = AcvShared::Phase::Measuring;
        s.dueMs = ins.NowMs() + s.pointMs;
        return true;
    };
    auto afterTracking = [&] { s.expect = s.autoSens ? E::SensCode : E::Pace; };
    // Where an answer code is due, Pause, Resume and Reverse are control bytes as anywhere
    // (the program pauses between points, while the instrument may already wait here); ESC ends
    // the run.
    const bool codeDue = s.expect == E::TrackCode || s.expect == E::SensCode || s.expect == E::Pace;
    if (codeDue && (b == CTL_PAUSE || b == CTL_RESUME || b == CTL_REVERSE)) {
        ins.Refeed(b);
        return false;
    }
    if (codeDue && b == CTL_ABORT) {
        s.phase = AcvShared::Phase::Done;
        ins.Refeed(b);
        return true;
    }
    auto notAnAnswer = [&] {
        ins.Note("AC voltammetry: byte " + std::to_string(b) + " is no answer; the run ends");
        s.phase = AcvShared::Phase::Done;
        ins.Refeed(b);
        return true;
    };
    switch (s.expect) {
    case E::TrackCode:
        if (b == 0) {
            afterTracking();
            return false;
        }
        if (b > 2) return notAnAnswer();
        s.trackAnswer = b;
        s.expect = E::TrackBiasLow;
        return false;
    case E::TrackBiasLow:
        s.low = b;
        s.expect = E::TrackBiasHigh;
        return false;
    case E::TrackBiasHigh:
        st.iBiasCode = static_cast<uint16_t>(s.low | (b << 8));
        st.iBiasSense = 1;
        if (s.trackAnswer == 2) s.expect = E::TrackGain;
        else afterTracking();
        return false;
    case E::TrackGain: ApplyGainByte(st, b); return measureAgain();
    case E::SensCode:
        if (b == 0) {
            s.expect = E::Pace;
            return false;
        }
        if (b != 1) return notAnAnswer();
        s.expect = E::SensGain;
        return false;
    case E::SensGain: ApplyGainByte(st, b); return measureAgain();
    case E::Pace:
        if (b != 0) return notAnAnswer();
        if (++s.point >= s.points) {
            s.phase = AcvShared::Phase::Done;
            ins.Note("AC voltammetry: run complete");
            return true;
        }
        return measureAgain();
    }
    return true;
}

class AcvRun final : public Activity {
public:
    AcvRun(Instrument& ins, const ReceivedFrame& f) : shared_(std::make_shared<AcvShared>())
    {
        period_ = std::max<uint32_t>(W(f, sg::kTableCount), 4);
        window_ = W(f, sg::kWindow1);
        stride_ = std::max<uint32_t>(W(f, sg::kWord322) & 0xFF, 1);
        const uint32_t perPeriod = std::max<uint32_t>(W(f, sg::kPerPeriod), 1);
        summed_ = std::max<uint32_t>(W(f, sg::kConversions) / perPeriod, 1);
        step_ = StepSeconds(f);
        increment_ = Increment(f);
        startBias_ = ins.State().eBiasCode;
        AcvShared& s = *shared_;
        s.points = static_cast<long>(W32(f, sg::kPointsLow));
        s.tracking = W(f, sg::kTracking) != 0;
        s.autoSens = W(f, sg::kDataMode) == 1;
        s.pointMs = static_cast<double>(summed_ + W(f, sg::kDropFirst)) * period_ * step_ * 1000.0;
        s.dueMs = ins.NowMs() + s.pointMs;
        if (s.points <= 0) s.phase = AcvShared::Phase::Done;
    }

    bool Tick(Instrument& ins, double now_ms) override
    {
        AcvShared& s = *shared_;
        if (s.phase == AcvShared::Phase::Done) return false;
        if (ins.State().paused || s.phase != AcvShared::Phase::Measuring || now_ms < s.dueMs) return true;
        SendPoint(ins);
        s.phase = AcvShared::Phase::Answering;
        using E = AcvShared::Expect;
        s.expect = s.tracking ? E::TrackCode : s.autoSens ? E::SensCode : E::Pace;
        auto shared = shared_;
        ins.SetRawConsumer([&ins, shared](uint8_t b) { return AnswerByte(ins, *shared, b); });
        return true;
    }

    bool OnControl(Instrument& ins, uint8_t byte) override
    {
        FollowPauseResume(ins, byte, shared_->dueMs, pausedAt_);
        return false;
    }

    bool Producing() const override { return shared_->phase == AcvShared::Phase::Measuring; }

private:
    void SendPoint(Instrument& ins)
    {
        InstrumentState& st = ins.State();
        st.eBiasCode = BiasCodeAt(startBias_, increment_ * static_cast<double>(shared_->point + 1));
        st.ac.acFrontEnd = true;
        const std::vector<double> codes = PlayedChannel1Codes(ins, 0, period_, step_);
        std::vector<uint8_t> out;
        const uint32_t perWindow = std::max<uint32_t>(window_ / stride_, 1);
        for (uint32_t k = 0; k < 4; ++k) {
            double sum = 0;
            for (uint32_t m = 0; m < perWindow; ++m) {
                const size_t j = (static_cast<size_t>(k) * window_ + static_cast<size_t>(m) * stride_) % codes.size();
                sum += std::round(codes[j]);
            }
            PutValue(out, sum * summed_, 5);
        }
        double hi = 0, lo = 65535;
        for (size_t j = 0; j < codes.size(); j += stride_) {
            hi = std::max(hi, codes[j]);
            lo = std::min(lo, codes[j]);
        }
        PutValue(out, hi, 2);
        PutValue(out, lo, 2);
        ins.Send(out);
        ins.NoteAppliedBiasReading(ins.AppliedVolts());
        ++st.ac.measurements;
    }

    std::shared_ptr<AcvShared> shared_;
    uint32_t period_ = 4, window_ = 0, stride_ = 1, summed_ = 1;
    double step_ = 0, increment_ = 0, startBias_ = 32768, pausedAt_ = -1.0;
};

// Code 21: the conversions of the played table while the bias ramps.
class FtacvRun final : public Activity {
public:
    FtacvRun(Instrument& ins, const ReceivedFrame& f)
    {
        points_ = static_cast<long>(W32(f, sg::kPointsLow));
        const uint32_t period = std::max<uint32_t>(W(f, sg::kTableCount), 4);
        decimation_ = 1u << std::min<uint16_t>(W(f, sg::kLog2D), 15);
        const double step = StepSeconds(f);
        spacingMs_ = static_cast<double>(decimation_) * step * 1000.0;
        increment_ = Increment(f);
        twoSegments_ = W(f, sg::kSegments) == 2;
        startBias_ = ins.State().eBiasCode;
        startMs_ = ins.NowMs();
        // The cell answers the sine linearly around the starting potential.
        ins.State().ac.acFrontEnd = true;
        codes_ = PlayedChannel1Codes(ins, 0, period, step);
    }

    bool Tick(Instrument& ins, double now_ms) override
    {
        if (pausedAt_ >= 0.0) return true;
        std::vector<uint8_t> out;
        for (int n = 0; n < kMaxValuesPerTick && sent_ < points_; ++n) {
            if (now_ms < startMs_ + static_cast<double>(sent_ + 1) * spacingMs_) break;
            const long half = points_ / 2;
            const double steps =
                twoSegments_ && sent_ > half ? static_cast<double>(2 * half - sent_) : static_cast<double>(sent_);
            ins.State().eBiasCode = BiasCodeAt(startBias_, increment_ * steps);
            const size_t j = (static_cast<size_t>(sent_) * decimation_) % codes_.size();
            PutValue(out, codes_[j], 2);
            ins.NoteAppliedBiasReading(ins.AppliedVolts());
            ++sent_;
        }
        if (!out.empty()) ins.Send(out);
        return sent_ < points_;
    }

    bool OnControl(Instrument& ins, uint8_t byte) override
    {
        FollowPauseResume(ins, byte, startMs_, pausedAt_);
        return false;
    }

private:
    long points_ = 0, sent_ = 0;
    uint32_t decimation_ = 1;
    double spacingMs_ = 0, increment_ = 0, startBias_ = 32768, startMs_ = 0, pausedAt_ = -1.0;
    bool twoSegments_ = false;
    std::vector<double> codes_;
};

bool SweepGroupOrNote(Instrument& ins, const ReceivedFrame& f, const char* what)
{
    if (f.hasCount && f.words.size() >= 37) return true;
    ins.Note(std::string(what) + " without its 37 words: ignored");
    return false;
}

} // namespace

void RegisterAcVoltammetryHandlers(CommandRegistry& r)
{
    r.Register(CMD_RUN_ACV, [](Instrument& i, const ReceivedFrame& f) {
        if (SweepGroupOrNote(i, f, "AC voltammetry")) i.StartActivity(std::make_unique<AcvRun>(i, f));
    });
    r.Register(CMD_RUN_FTACV, [](Instrument& i, const ReceivedFrame& f) {
        if (SweepGroupOrNote(i, f, "FT AC voltammetry")) i.StartActivity(std::make_unique<FtacvRun>(i, f));
    });
}

} // namespace qrx::emulator
