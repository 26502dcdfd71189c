// The values of a point as the instrument sends them: sums of conversions of the channel's
// signal in the width of the layout, with the sensitivity, status and overflow bytes around
// them.
#include "emulator/data_encoder.h"

#include <algorithm>
#include <cmath>

#include "link/instr_command_code.h"

namespace qrx::emulator {

namespace {

// A conversion beyond 9.8 V on the 10 V range counts as an overflow of the point.
constexpr double kOverflowCounts = 32768.0 * 9.8 / 10.0;

ChannelSignal SignalOf(const PointFeed& feed, int channel) { return channel == 2 ? feed.channel2 : feed.channel1; }

void AppendUInt(std::vector<uint8_t>& out, uint64_t value, int bytes)
{
    for (int k = 0; k < bytes; ++k) out.push_back(static_cast<uint8_t>((value >> (8 * k)) & 0xFF));
}

// `n` conversions of `code` summed in `bytes` bytes (2 bytes: one conversion), held at the
// largest value the width takes; false when it was held.
bool AppendSum(std::vector<uint8_t>& out, double code, uint32_t n, int bytes)
{
    bytes = std::clamp(bytes, 1, 8);
    const double count = bytes <= 2 ? 1.0 : static_cast<double>(n);
    const double most = std::ldexp(1.0, 8 * bytes) - 1.0;
    const double exact = std::round(code * count);
    const double sum = std::clamp(exact, 0.0, most);
    AppendUInt(out, static_cast<uint64_t>(sum), bytes);
    return sum == exact;
}

double SecondElectrodeVolts(const Instrument& ins)
{
    // In offset mode the second electrode follows the applied potential; a fixed E2 word
    // holds the negated potential.
    const double e2 = ins.EngineE2Volts();
    return ins.State().e2Mode == 1 ? ins.AppliedVolts() + e2 : -e2;
}

// Converter 2: word w selects 10^-(w+1) A/V; stages 2 and 3 amplify ten times each.
double SecondAmpsPerVolt(uint16_t word) { return std::pow(10.0, -(static_cast<double>(word) + 1.0)); }

double SecondGainStages(const InstrumentState& s)
{
    return std::pow(10.0, (s.gainStages2[1] ? 1 : 0) + (s.gainStages2[2] ? 1 : 0));
}

double SignalCurrent(Instrument& ins, ChannelSignal signal)
{
    return signal == ChannelSignal::SecondCurrent ? ins.Cell().SettledCurrentAt(SecondElectrodeVolts(ins))
                                                  : ins.Cell().Current();
}

// The range the instrument switches to: the most sensitive one that keeps the converter's
// output within 8 V.
void PickSensitivity(Instrument& ins, const PointFeed& feed, int channel)
{
    const ChannelSignal signal = SignalOf(feed, channel);
    if (signal != ChannelSignal::Current && signal != ChannelSignal::SecondCurrent) return;
    const double amps = std::fabs(SignalCurrent(ins, signal));
    InstrumentState& s = ins.State();
    if (channel == 2) {
        uint16_t w = 8;
        while (w > 0 && amps / SecondAmpsPerVolt(w) * SecondGainStages(s) > 8.0) --w;
        s.sensitivity2 = w;
        return;
    }
    s.sensitivity = 9;
    while (s.sensitivity > 0 && amps / ins.AmpsPerVolt() * ins.CurrentGainStages() > 8.0) --s.sensitivity;
}

} // namespace

double SignalReading(Instrument& ins, const PointFeed& feed, int channel)
{
    const int adc = channel == 2 ? 1 : 0;
    const InstrumentState& s = ins.State();
    switch (SignalOf(feed, channel)) {
    case ChannelSignal::Current:
        if (adc == 0) return ins.AdcReading(0);
        return ins.AdcCodeOf(adc, (ins.Cell().Current() / ins.AmpsPerVolt() - ins.CurrentBiasVolts()) *
                                      ins.CurrentGainStages());
    case ChannelSignal::SecondCurrent: {
        const double i2 = ins.Cell().SettledCurrentAt(SecondElectrodeVolts(ins));
        return ins.AdcCodeOf(adc, i2 / SecondAmpsPerVolt(s.sensitivity2) * SecondGainStages(s));
    }
    case ChannelSignal::Potential: {
        const double e = !s.cellOn && s.hasRestPotential ? s.restPotentialVolts : ins.AppliedVolts();
        return ins.AdcCodeOf(adc, -e * (adc == 0 ? ins.CurrentGainStages() : 1.0));
    }
    case ChannelSignal::Auxiliary: return ins.AdcCodeOf(adc, -feed.auxiliaryVolts);
    case ChannelSignal::CellPotential:
        return ins.AdcCodeOf(adc, -ins.Cell().Potential() * (adc == 0 ? ins.CurrentGainStages() : 1.0));
    case ChannelSignal::CellCurrent: return ins.AdcCodeOf(adc, -ins.Cell().Current());
    }
    return 32768.0;
}

std::vector<uint8_t> EncodeDataGroup(Instrument& ins, const DataModeLayout& layout, const PointFeed& feed)
{
    std::vector<uint8_t> out;
    bool overflow = false;
    for (std::size_t k = 0; k < layout.count && k < layout.values.size(); ++k) {
        const DataValue& v = layout.values[k];
        const int channel = v.channel == 2 ? 2 : 1;
        switch (v.kind) {
        case DataValueKind::Status:
            out.push_back(feed.status);
            if (feed.status == kDataEndStatus) return out;
            break;
        case DataValueKind::Ignored: AppendUInt(out, 0, v.bytes); break;
        case DataValueKind::Overflow: AppendUInt(out, overflow ? 1 : 0, v.bytes); break;
        case DataValueKind::Sensitivity:
            if (feed.autoSensitivity) PickSensitivity(ins, feed, channel);
            AppendUInt(out, channel == 2 ? ins.State().sensitivity2 : ins.State().sensitivity, v.bytes);
            break;
        case DataValueKind::Value: {
            const double code = SignalReading(ins, feed, channel);
            const uint32_t n = feed.counts[v.divisor < feed.counts.size() ? v.divisor : 0];
            overflow |= !AppendSum(out, code, n, v.bytes) || std::fabs(code - 32768.0) > kOverflowCounts;
            break;
        }
        }
    }
    return out;
}

void SendDataGroup(Instrument& ins, const DataModeLayout& layout, const PointFeed& feed)
{
    ins.Send(EncodeDataGroup(ins, layout, feed));
}

DataStreamActivity::DataStreamActivity(DataModeLayout layout, PointFeed feed, int points, double intervalMs,
                                       double startMs, int passes, std::function<void(Instrument&, int)> beforePoint)
    : layout_(layout), feed_(feed), points_(std::max(points, 0)), passes_(std::max(passes, 1)),
      intervalMs_(std::max(intervalMs, 0.0)), startMs_(startMs), beforePoint_(std::move(beforePoint))
{}

void DataStreamActivity::MoveCell(Instrument& ins)
{
    if (taken_ >= points_) return;
    if (beforePoint_) beforePoint_(ins, taken_);
    ins.Cell().Apply(ins.AppliedVolts(), ins.State().cellOn);
}

bool DataStreamActivity::Tick(Instrument& ins, double now_ms)
{
    if (!begun_) {
        begun_ = true;
        MoveCell(ins);
    }
    const bool status = layout_.count > 0 && layout_.values[0].kind == DataValueKind::Status;
    while (taken_ < points_ && now_ms >= startMs_ + (taken_ + 1) * intervalMs_) {
        // The cell over the point's interval, read over the conversions at its end.
        ins.Cell().SetReadingWindow(std::max<double>(feed_.counts[0], 1.0) * kConversionSeconds);
        ins.Cell().Advance(intervalMs_ / 1000.0);
        for (int p = 0; p < passes_; ++p) {
            const std::vector<uint8_t> group = EncodeDataGroup(ins, layout_, feed_);
            if (layout_.afterSweep) held_.insert(held_.end(), group.begin(), group.end());
            else ins.Send(group);
        }
        ++taken_;
        MoveCell(ins);
    }
    if (taken_ < points_) return true;
    if (layout_.afterSweep) ins.Send(held_);
    if (status) ins.Send(kDataEndStatus);
    return false;
}

bool DataStreamActivity::OnControl(Instrument& ins, uint8_t byte)
{
    FollowPauseResume(ins, byte, startMs_, pausedAt_);
    return false; // the instrument's own pause and resume follow
}

} // namespace qrx::emulator
