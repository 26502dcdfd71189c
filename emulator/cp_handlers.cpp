// Chronopotentiometry and potentiometric stripping (28): the instrument drives the current of
// each segment through the cell and sends status-byte records (link/data_mode.h, loop Cp or
// CpTwoChannel) one every sample interval: status 0 for a value of a cathodic segment, 1 for an
// anodic one, then, where the mode has one, a byte to drop, then the cell's potential (and the
// auxiliary signal or the current in the two-channel modes). A segment ends when its potential
// reaches the limit it drives towards (priority word 0: the raw sum crosses the threshold the
// program sent) or after its intervals (priority 1); a hold time at that limit then holds the
// potential there and sends the currents (status 2 after an anodic segment at High E, 3 after
// a cathodic one at Low E). Status 99 follows the last segment. When both set-points are the
// same the current cannot reverse: the run is a stripping that ends at its first limit.
#include <algorithm>
#include <cmath>
#include <memory>

#include "emulator/ac_measure.h"
#include "emulator/data_encoder.h"
#include "emulator/instrument.h"
#include "link/data_mode.h"
#include "link/instr_command_code.h"

namespace qrx::emulator {

namespace {

// Words of the sweep group that the stream reads.
constexpr size_t kWordCathodicCode = 5, kWordAnodicCode = 6, kWordTimerReload = 9, kWordTimerPrescale = 10,
                 kWordTimerDividerLow = 11, kWordHighHold = 13, kWordLowHold = 14, kWordCathodicTime = 17,
                 kWordAnodicTime = 18, kWordMode = 19, kWordPriority = 20, kWordCount = 21, kWordSegments = 24,
                 kWordInitPN = 25, kWordCathodicSens = 29, kWordAnodicSens = 30, kWordLowLimit = 32,
                 kWordHighLimit = 34; // each low, then high 16 bits
constexpr int kMaxRecordsPerTick = 2000;
constexpr uint8_t kHoldAnodicStatus = 2, kHoldCathodicStatus = 3;

uint16_t W(const ReceivedFrame& f, size_t k) { return k < f.words.size() ? f.words[k] : 0; }
uint32_t W32(const ReceivedFrame& f, size_t lo) { return W(f, lo) | (static_cast<uint32_t>(W(f, lo + 1)) << 16); }

struct CpPlan {
    DataModeLayout layout;
    PointFeed feed;
    double intervalMs = 1.0;
    uint16_t codes[2] = {32768, 32768}; // set-points: [0] cathodic, [1] anodic
    uint16_t sens[2] = {0, 0};          // sensitivity codes of the two directions
    long intervals[2] = {1, 1};         // segment lengths in records
    long holds[2] = {0, 0};             // hold records: [0] at Low E, [1] at High E
    double lowLimit = 0, highLimit = 0; // raw-sum thresholds
    bool byTime = false;
    int segments = 1;
    int direction = 0;   // of the first segment: 0 cathodic, 1 anodic
    double perValue = 1; // conversions in a potential value (1 for the two-byte values)
    bool oneWay = false;
};

class CpActivity final : public Activity {
public:
    // Moves the cell to each of its events itself.
    bool DrivesCell() const override { return true; }
    CpActivity(Instrument& ins, const CpPlan& plan) : plan_(plan), startMs_(ins.NowMs()), direction_(plan.direction) {}

    bool Tick(Instrument& ins, double now_ms) override
    {
        int batch = 0;
        while (!ended_ && now_ms >= startMs_ + static_cast<double>(taken_ + 1) * plan_.intervalMs &&
               batch++ < kMaxRecordsPerTick) {
            Record(ins);
            ++taken_;
        }
        if (ended_) {
            ins.Send(kDataEndStatus);
            return false;
        }
        return true;
    }

private:
    void Record(Instrument& ins)
    {
        InstrumentState& s = ins.State();
        const double seconds = plan_.intervalMs / 1000.0;
        if (holdLeft_ > 0) {
            // The potential held at the limit; the current flows as the cell lets it.
            s.sensitivity = plan_.sens[direction_];
            ins.Cell().Advance(seconds);
            PointFeed feed = plan_.feed;
            feed.channel1 = ChannelSignal::Current;
            feed.status = direction_ == 1 ? kHoldAnodicStatus : kHoldCathodicStatus;
            SendDataGroup(ins, plan_.layout, feed);
            if (--holdLeft_ == 0) NextSegment(ins);
            return;
        }
        // The segment's current from its set-point code on the E1 scale at its sensitivity.
        s.sensitivity = plan_.sens[direction_];
        const double amps = -ins.E1RangeVolts(plan_.codes[direction_]) * ins.AmpsPerVolt();
        ins.Cell().DriveCurrent(amps);
        ins.Cell().Advance(seconds);
        PointFeed feed = plan_.feed;
        feed.status = static_cast<uint8_t>(direction_);
        const double raw = std::round(SignalReading(ins, feed, 1) * plan_.perValue);
        SendDataGroup(ins, plan_.layout, feed);
        ++inSegment_;
        // The reading falls as the potential rises: an anodic segment drives towards High E.
        const bool reached = direction_ == 1 ? raw <= plan_.highLimit : raw >= plan_.lowLimit;
        const bool over = plan_.byTime ? inSegment_ >= plan_.intervals[direction_] : reached;
        if (!over) return;
        ++s.timeRun.cpSegments;
        holdLeft_ = plan_.holds[direction_];
        if (holdLeft_ > 0) {
            ins.Cell().Apply(ins.Cell().Potential(), true);
            return;
        }
        NextSegment(ins);
    }

    void NextSegment(Instrument& ins)
    {
        inSegment_ = 0;
        ++segment_;
        if (segment_ >= plan_.segments || plan_.oneWay) {
            ended_ = true;
            ins.Cell().Apply(0.0, false);
            return;
        }
        direction_ = 1 - direction_;
    }

    CpPlan plan_;
    double startMs_;
    long taken_ = 0, inSegment_ = 0, holdLeft_ = 0;
    int segment_ = 0, direction_ = 0;
    bool ended_ = false;
};

void StartCp(Instrument& ins, const ReceivedFrame& f)
{
    InstrumentState& s = ins.State();
    ++s.timeRun.cpRuns;
    s.timeRun.cpSegments = 0;
    CpPlan plan;
    const int mode = W(f, kWordMode);
    const bool dual = mode >= 10;
    if (!DataModeLayoutOf(dual ? DataLoop::CpTwoChannel : DataLoop::Cp, mode, &plan.layout)) {
        ins.Note("chronopotentiometry: unknown data mode " + std::to_string(mode));
        return;
    }
    plan.feed.channel1 = ChannelSignal::CellPotential;
    if (dual) {
        plan.feed.channel2 = mode >= 16 ? ChannelSignal::CellCurrent : ChannelSignal::Auxiliary;
        plan.feed.auxiliaryVolts = s.timeRun.auxiliaryVolts;
    }
    const uint32_t n = std::max<uint32_t>(W(f, kWordCount), 1);
    plan.feed.counts[0] = n;
    const bool twoByte = mode == 1 || mode == 2 || mode == 11 || mode == 16;
    plan.perValue = twoByte ? 1.0 : static_cast<double>(n);
    const uint32_t divider = W32(f, kWordTimerDividerLow);
    plan.intervalMs =
        std::max(TimerPeriodSeconds(W(f, kWordTimerReload), W(f, kWordTimerPrescale), divider) * 1000.0, 0.001);
    plan.codes[0] = W(f, kWordCathodicCode);
    plan.codes[1] = W(f, kWordAnodicCode);
    plan.sens[0] = W(f, kWordCathodicSens);
    plan.sens[1] = W(f, kWordAnodicSens);
    plan.intervals[0] = std::max<long>(W(f, kWordCathodicTime), 1);
    plan.intervals[1] = std::max<long>(W(f, kWordAnodicTime), 1);
    // A cathodic segment ends at Low E, an anodic one at High E; each holds there.
    plan.holds[0] = W(f, kWordLowHold);
    plan.holds[1] = W(f, kWordHighHold);
    plan.lowLimit = W32(f, kWordLowLimit);
    plan.highLimit = W32(f, kWordHighLimit);
    plan.byTime = W(f, kWordPriority) == 1;
    plan.segments = std::max<int>(W(f, kWordSegments), 1);
    plan.direction = s.timeRun.cpFirstDirection >= 0 ? s.timeRun.cpFirstDirection : (W(f, kWordInitPN) ? 1 : 0);
    plan.oneWay = plan.codes[0] == plan.codes[1];
    ins.StartActivity(std::make_unique<CpActivity>(ins, plan));
}

} // namespace

void RegisterCpHandlers(CommandRegistry& r)
{
    r.Register(CMD_RUN_CP, [](Instrument& i, const ReceivedFrame& f) { StartCp(i, f); });
}

} // namespace qrx::emulator
