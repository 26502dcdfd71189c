/*
 * Emulates the instrument's side of the wire. Bytes come in through Feed and the passing of time
 * through Tick; both first bring the cell model up to date under the settings held so far, then
 * run the parser, which reports back through the On... methods. A complete frame goes to its
 * registered handler, which changes the shared state, queues answer bytes or installs an activity
 * that later ticks carry on. Answers gather in one queue and log lines in another until the caller
 * takes them. The conversion methods turn DAC words in the state into volts, and volts into the
 * ADC codes sent back.
 */
#include "emulator/instrument.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "link/instr_command_code.h"

namespace qrx::emulator {

namespace {
constexpr size_t kFrameHistory = 10000;
}

size_t AppliedRecordBytes(const std::vector<AppliedRun>& runs)
{
    size_t bytes = runs.capacity() * sizeof(AppliedRun);
    // sizeof(AppliedRun) covers only the vector object itself, so the readings' heap blocks are
    // added run by run.
    for (const AppliedRun& run : runs) bytes += run.readings.capacity() * sizeof(AppliedReading);
    return bytes;
}

// Offset binary: 0 gives -10 V, 32768 gives 0 V and 65535 about 9.9997 V.
double CodeToVolts(uint16_t code) { return (static_cast<double>(code) - 32768.0) / 32768.0 * kConverterFullScaleVolts; }

uint16_t VoltsToCode(double volts)
{
    const double c = std::round(32768.0 + volts / kConverterFullScaleVolts * 32768.0);
    // +10 V works out to 65536, one more than the word holds; without the clamp the cast could not
    // represent it.
    return static_cast<uint16_t>(std::clamp(c, 0.0, 65535.0));
}

Instrument::Instrument(const InstrumentModel& model, CommandRegistry registry)
    : model_(model), registry_(std::move(registry))
{}

void Instrument::UpdateCell(double emu_ms)
{
    // What the commands set since the last update has applied since then; a run that drives
    // the cell moves it to each of its own events instead.
    if (!(activity_ && !state_.paused && activity_->DrivesCell())) {
        cell_.Apply(AppliedVolts(), state_.cellOn);
        if (emu_ms > emuMs_) cell_.Advance((emu_ms - emuMs_) / 1000.0);
    }
    // Emulated time never runs backwards: an earlier emu_ms leaves both the clock and the cell
    // where they are.
    emuMs_ = std::max(emuMs_, emu_ms);
}

void Instrument::Feed(uint8_t byte, uint64_t real_ms, double emu_ms)
{
    // This must come before the parser: the byte may complete a command that changes the
    // potential, and the time already elapsed belongs to the old one.
    UpdateCell(emu_ms);
    lastRealMs_ = real_ms;
    parser_.Feed(byte, real_ms);
}

void Instrument::Tick(uint64_t real_ms, double emu_ms)
{
    UpdateCell(emu_ms);
    parser_.Tick(real_ms);
    // The activity gets the clamped clock, not emu_ms. While paused it is not ticked at all, so it
    // can neither advance nor finish.
    if (activity_ && !state_.paused && !activity_->Tick(*this, emuMs_)) activity_.reset();
}

std::vector<uint8_t> Instrument::TakeOutput()
{
    std::vector<uint8_t> out;
    out.swap(out_);
    return out;
}

std::vector<std::string> Instrument::TakeNotes()
{
    std::vector<std::string> n;
    n.swap(notes_);
    return n;
}

void Instrument::SendUInt(uint64_t value, int bytes)
{
    // Low byte first: 0x1234 in two bytes goes out as 0x34, 0x12. The shift needs bytes to be at
    // most 8.
    for (int k = 0; k < bytes; ++k) out_.push_back(static_cast<uint8_t>((value >> (8 * k)) & 0xFF));
}

double Instrument::AppliedVolts() const { return E1RangeVolts(state_.e1Code) + BiasDacVolts(state_.eBiasCode); }

void Instrument::NoteAppliedReading(int level)
{
    // The difference of two neighbouring codes gives the step of the present range, 0.2 mV in
    // range 0 for instance, fine range gain included.
    const double step = std::fabs(E1RangeVolts(32769) - E1RangeVolts(32768));
    NoteApplied({state_.e1Code, AppliedVolts(), level, step});
}

void Instrument::NoteAppliedBiasReading(double volts, int level)
{
    NoteApplied({state_.e1Code, volts, level, std::fabs(BiasDacVolts(32769) - BiasDacVolts(32768)), true});
}

void Instrument::NoteApplied(const AppliedReading& reading)
{
    if (state_.appliedRuns.empty()) return;
    std::vector<AppliedReading>& r = state_.appliedRuns.back().readings;
    // A run that never ends (a stream until ESC) keeps its first readings.
    if (r.size() < kAppliedReadingLimit) r.push_back(reading);
}

uint16_t Instrument::AdcCode(uint16_t channel) const
{
    if (channel == 1) return VoltsToCode(AppliedVolts());
    // Current channel: the current-to-voltage converter gives i / (A/V) volts less the
    // current bias, amplified by the gain stages.
    return VoltsToCode((cell_.Current() / AmpsPerVolt() - CurrentBiasVolts()) * CurrentGainStages());
}

double Instrument::BiasDacVolts(uint16_t word)
{
    // The bias DACs span 10 V * 1.02564 over 32767 counts each side of mid-scale.
    return (static_cast<double>(word) - 32768.0) * 10.0 * 1.02564 / 32767.0;
}

// Ranges 2 to 5 spread a small span over the half scale: word 49152 in range 3 is 16384 * 0.1 /
// 32768 = 0.05 V at gain 1. Range 0 takes 0.2 mV per code, and the default, which includes range
// 1, 0.1 mV.
double Instrument::E1RangeVolts(uint16_t word) const
{
    static const double kFine[4] = {0.65535, 0.1, 0.05, 0.01};
    const double d = static_cast<double>(word) - 32768.0;
    switch (state_.eRange) {
    case 0: return d * 0.0002;
    case 2:
    case 3:
    case 4:
    case 5: return d * kFine[state_.eRange - 2] / 32768.0 * state_.fineRangeGain[state_.eRange - 2];
    default: return d * 0.0001;
    }
}

double Instrument::AdcCodeOf(int adc, double volts) const
{
    const bool tenVolts = state_.adcRanges[static_cast<size_t>(adc)] == 1;
    // Index order is ADC first, then range: ADC 1 at 2.5 V gives 1 * 2 + 1 = 3.
    const size_t k = static_cast<size_t>(adc * 2 + (tenVolts ? 0 : 1));
    const double fullScale = tenVolts ? 10.0 : 2.5;
    const double measured = volts * state_.adcGain[k] + state_.adcOffsetVolts[k];
    // Left unrounded so that a sum of many conversions keeps the fraction. With no errors, 1.25 V
    // reads 49152 on the 2.5 V range and 36864 on the 10 V range.
    return std::clamp(32768.0 + measured / fullScale * 32768.0, 0.0, 65535.0);
}

double Instrument::AdcReading(uint16_t channel) const
{
    if (double code = 0.0; SelfTestReading(channel, code)) return code;
    switch (channel) {
    case 9: {
        // At rest the channel reads the cell's potential, negated like every potential reading.
        if (!state_.cellOn && state_.hasRestPotential) return AdcCodeOf(0, -state_.restPotentialVolts);
        // Only stages 1 and 2 count here, each a factor of 10, so both on give 100. The factor
        // applies to E1 and bias together; the offset is added after it.
        const double gain = std::pow(10.0, (state_.gainStages[1] ? 1 : 0) + (state_.gainStages[2] ? 1 : 0));
        return AdcCodeOf(0, (E1RangeVolts(state_.e1Code) + BiasDacVolts(state_.eBiasCode)) * gain +
                                state_.selfTest.eOffsetVolts);
    }
    case 10: return AdcCodeOf(1, BiasDacVolts(state_.eBiasCode));
    case 2:
    case 4: return AdcCodeOf(1, 0.0);
    case 3: return AdcCodeOf(1, 5.0);
    default: return AdcCode(channel);
    }
}

void Instrument::SendConversionSum(uint16_t channel, uint32_t n, int bytes)
{
    bytes = std::clamp(bytes, 1, 8);
    const double count = bytes == 2 ? 1.0 : static_cast<double>(n);
    const double most = std::ldexp(1.0, 8 * bytes) - 1.0;
    // The sum is rounded once, after multiplying. 1000 conversions at code 32768 make 32768000,
    // which in three bytes is held at 16777215 instead of wrapping.
    const double sum = std::clamp(std::round(AdcReading(channel) * count), 0.0, most);
    SendUInt(static_cast<uint64_t>(sum), bytes);
}

void Instrument::SendGarbage()
{
    for (int i = 0; i < garbage_; ++i) {
        uint8_t b;
        do {
            // The generator starts from a fixed seed, so a test sees the same garbage each time.
            // Sync and acknowledge values are redrawn, since the program could take them for the
            // real answer.
            garbageSeed_ = garbageSeed_ * 1103515245u + 12345u;
            b = static_cast<uint8_t>(garbageSeed_ >> 16);
        } while (b == kLinkSyncByte || b == kLinkAckByte);
        out_.push_back(b);
    }
}

void Instrument::OnSync()
{
    ++syncs_;
    if (refuseChecks_ > 0) {
        --refuseChecks_;
        ++refused_;
        notes_.emplace_back("link check refused");
        return;
    }
    SendGarbage();
    Send(kLinkSyncByte);
}

bool Instrument::OnIdent(uint8_t ident)
{
    if (ident != model_.identByte) {
        char buf[80];
        std::snprintf(buf, sizeof buf, "identification 0x%02X is not this model's; no acknowledge", ident);
        notes_.emplace_back(buf);
        return false;
    }
    ++acks_;
    SendGarbage();
    Send(kLinkAckByte);
    return true;
}

void Instrument::OnFrame(const ReceivedFrame& frame)
{
    // Dropping the older half at once, rather than one frame per arrival, keeps the costly shift
    // of the vector rare.
    if (frames_.size() >= kFrameHistory) frames_.erase(frames_.begin(), frames_.begin() + kFrameHistory / 2);
    frames_.push_back(frame);
    std::string note = "frame code " + std::to_string(frame.code);
    if (frame.hasCount) {
        note += " count " + std::to_string(frame.words.size());
        if (!frame.words.empty()) note += ":";
        for (size_t i = 0; i < frame.words.size() && i < 16; ++i) note += " " + std::to_string(frame.words[i]);
        if (frame.words.size() > 16) note += " ...";
    } else {
        note += " (bare)";
    }
    // The name is asked for before the handler runs, so it reflects the state the frame met.
    if (registry_.FrameName())
        if (const std::string name = registry_.FrameName()(*this, frame); !name.empty()) note += " [" + name + "]";
    // Stored ahead of the handler, which can therefore find its own words here; a bare frame
    // leaves the earlier words in place.
    if (frame.hasCount) state_.lastWords[frame.code] = frame.words;
    if (frame.code == refuseAfterCode_) {
        RefuseLinkChecks(refuseAfterCount_);
        // -1 matches no 16-bit code, which makes the refusal fire once.
        refuseAfterCode_ = -1;
        note += " [the next " + std::to_string(refuseAfterCount_) + " link checks refused]";
    }
    const CommandHandler* h = registry_.Find(frame.code);
    if (!h) note += " [no handler]";
    // Logged before the handler is called, so that notes the handler adds follow the frame's line.
    notes_.push_back(std::move(note));
    const Activity* before = activity_.get();
    if (h) (*h)(*this, frame);
    // A run began: its readings are recorded apart from those of the runs before it.
    if (activity_ && activity_.get() != before) BeginAppliedRun(frame.code);
}

void Instrument::BeginAppliedRun(uint16_t code)
{
    ++runsBegun_[code];
    std::vector<AppliedRun>& runs = state_.appliedRuns;
    // The latest run that took readings stays whole (a run is often followed by a hold or a
    // link check, which read nothing); the others are kept while they are few and short, the
    // oldest dropped first. Runs after the latest that read have no readings.
    size_t latest = runs.size();
    // If no run has readings, latest stays at runs.size() and every run counts as an earlier one.
    for (size_t k = runs.size(); k-- > 0;)
        if (!runs[k].readings.empty()) {
            latest = k;
            break;
        }
    size_t earlier = 0;
    for (size_t k = 0; k < latest; ++k) earlier += runs[k].readings.size();
    size_t drop = 0;
    // Stopping below the history limit leaves room for the new run. With earlier runs of 40000 and
    // 30000 readings before a latest of 500000, the sum 70000 exceeds 65536, so the first goes and
    // 30000 remain; the latest's own readings are not in the sum.
    while (drop < runs.size() && (runs.size() - drop >= kAppliedRunHistory || earlier > kAppliedEarlierReadings)) {
        if (drop < latest) earlier -= runs[drop].readings.size();
        ++drop;
    }
    runs.erase(runs.begin(), runs.begin() + static_cast<std::ptrdiff_t>(drop));
    // The run before this one is complete: it holds no room for readings it will not take.
    if (!runs.empty()) runs.back().readings.shrink_to_fit();
    runs.push_back({code, {}});
}

void Instrument::AddCounts(uint16_t code, std::vector<uint16_t>& counts)
{
    if (registry_.ExtraCounts()) registry_.ExtraCounts()(*this, code, counts);
}

void Instrument::OnControl(uint8_t byte)
{
    notes_.push_back("control byte " + std::to_string(byte));
    // The activity may claim the byte, and then none of the defaults below happen, not even the
    // change of the pause flag.
    if (activity_ && activity_->OnControl(*this, byte)) return;
    switch (byte) {
    case CTL_ABORT:
        ++state_.aborts;
        // A pause left set would keep the next activity from being ticked.
        state_.paused = false;
        // A measurement or its answer under way ends here: nothing more of it is sent.
        if (activity_ && activity_->Producing()) {
            out_.clear();
            ++cuts_;
            notes_.emplace_back("answer cut by ESC");
        }
        activity_.reset();
        break;
    case CTL_PAUSE: state_.paused = true; break;
    case CTL_RESUME: state_.paused = false; break;
    case CTL_REVERSE: ++state_.reverses; break;
    case CTL_ZERO_CURRENT:
        ++state_.zeroCurrents;
        Send(kZeroCurrentAnswerByte);
        Send(kZeroCurrentAnswerByte);
        // The new current-bias word follows as a bare word.
        SetRawConsumer([this, low = -1](uint8_t b) mutable {
            // low is -1 until the first byte arrives; returning false asks for another. Bytes 0x34
            // then 0x82 give the word 0x8234.
            if (low < 0) {
                low = b;
                return false;
            }
            state_.iBiasCode = static_cast<uint16_t>(low | (b << 8));
            state_.iBiasSense = -1;
            return true;
        });
        break;
    default: break;
    }
}

void Instrument::OnStray(uint8_t byte)
{
    if (activity_ && activity_->OnData(*this, byte)) return;
    notes_.push_back("stray byte " + std::to_string(byte) + " dropped");
}

void Instrument::OnDropped(const char* why) { notes_.push_back(std::string("partial frame dropped: ") + why); }

void FollowPauseResume(const Instrument& instrument, uint8_t byte, double& startMs, double& pausedAt)
{
    // A negative pausedAt means not paused, so callers start with one. A repeated pause keeps the
    // first time.
    if (byte == CTL_PAUSE && pausedAt < 0.0) {
        pausedAt = instrument.NowMs();
    } else if (byte == CTL_RESUME && pausedAt >= 0.0) {
        // Started at 1000, paused at 1500 and resumed at 1800, the start becomes 1300: the elapsed
        // time is still 500.
        startMs += instrument.NowMs() - pausedAt;
        pausedAt = -1.0;
    }
}

} // namespace qrx::emulator
