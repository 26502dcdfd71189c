// The runs that the technique chooser does not offer, as the instrument plays them:
//   - LVDT mode (State().unlisted.lvdtMode): code 1 takes the 400-word excitation table that
//     follows its frame and answers one byte; code 3 starts the measurement, two 5-byte sums a
//     point (25000 conversions each on the 2.5 V scale) whose half difference is V0, from the
//     emulated displacement at 20120 um per volt; ESC ends it. Outside LVDT mode codes 1 and 3
//     keep their usual meaning (cell off, E1).
//   - The open-circuit level between surface interrogation runs: with ocpRamp, code 7 on ADC
//     channel 3 reads a potential that moves by a step at every reading.
//   - Surface interrogation: its electrode switches 2 and 3, both closed, connect the cell
//     when a sweep (13) or steps (16) start.
//   - The square wave generator (73): runs until ESC and sends nothing.
//   - The sampling scheme's record (99 in data mode 2): one 3-byte sum of word 13 (usually 256)
//     conversions of channel 1 per sample, word 7 samples, each sample 256 less word 9 ticks of
//     100 MHz apart, channel 1 reading the generator's sine (its frequency and peak from the
//     frame's generator words). Other data modes of 99, and record mode 2, are the AC runs'
//     records.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "emulator/ac_measure.h"
#include "emulator/instrument.h"
#include "link/instr_command_code.h"

namespace qrx::emulator {

namespace {

constexpr int kLvdtTableWords = 400;
constexpr double kLvdtSums = 25000.0, kLvdtFullScale = 2.5, kLvdtMicronsPerVolt = 20120.0;
constexpr uint8_t kLvdtTableAnswer = 0;
constexpr uint16_t kOcpChannel = 3;
constexpr size_t kWordChannel = 0, kWordConversions = 1;
constexpr size_t kWordSamples = 7, kWordClock = 9, kWordDataMode = 12, kWordSums = 13;
constexpr uint16_t kSamplingDataMode = 2;
// Record mode 2 (word 11) is the probe impedance runs' record of both channels in the same data
// mode: the AC runs' answer, not the sampling scheme's.
constexpr size_t kWordRecordMode = 11;
constexpr uint16_t kAcRecordMode = 2;
constexpr size_t kSwgWords = 9;
constexpr double kPi = 3.14159265358979323846;

uint16_t W(const ReceivedFrame& f, size_t i) { return i < f.words.size() ? f.words[i] : 0; }

CommandHandler Previous(CommandRegistry& r, uint16_t code)
{
    const CommandHandler* h = r.Find(code);
    return h ? *h : CommandHandler{};
}

// The two sums of one LVDT point for V0 = `volts`: a at +V0, b at -V0.
uint64_t LvdtSum(double volts)
{
    const double code = std::clamp(32768.0 + volts * 32768.0 / kLvdtFullScale, 0.0, 65535.0);
    return static_cast<uint64_t>(std::llround(code * kLvdtSums));
}

class LvdtActivity final : public Activity {
public:
    explicit LvdtActivity(double startMs) : nextMs_(startMs) {}
    bool Tick(Instrument& ins, double now_ms) override
    {
        UnlistedRunState& s = ins.State().unlisted;
        nextMs_ = std::max(nextMs_, 0.0);
        while (now_ms >= nextMs_ + s.lvdtPointMs) {
            nextMs_ += s.lvdtPointMs;
            const double microns = s.lvdtStartMicrons + s.lvdtMicronsPerPoint * static_cast<double>(point_++);
            const double v0 = microns / kLvdtMicronsPerVolt;
            ins.SendUInt(LvdtSum(v0), 5);
            ins.SendUInt(LvdtSum(-v0), 5);
        }
        return true;
    }

private:
    double nextMs_;
    long point_ = 0;
};

// The generator holds the two potentials until ESC; nothing is sent.
class SquareWaveActivity final : public Activity {
public:
    bool Tick(Instrument&, double) override { return true; }
    bool Producing() const override { return false; }
};

void LoadLvdtTable(Instrument& ins)
{
    auto low = std::make_shared<int>(-1);
    ins.State().unlisted.lvdtTable.clear();
    ins.SetRawConsumer([&ins, low](uint8_t b) {
        if (*low < 0) {
            *low = b;
            return false;
        }
        UnlistedRunState& s = ins.State().unlisted;
        s.lvdtTable.push_back(static_cast<uint16_t>(*low | (b << 8)));
        *low = -1;
        if (static_cast<int>(s.lvdtTable.size()) < kLvdtTableWords) return false;
        ++s.lvdtTables;
        ins.Send(kLvdtTableAnswer);
        ins.Note("LVDT table of 400 words loaded");
        return true;
    });
}

// The sampling record: each sample's sum leaves once its conversions are done.
class SamplingActivity final : public Activity {
public:
    SamplingActivity(double hz, double peak, double ts, double sums, uint32_t samples, double startMs)
        : hz_(hz), peak_(peak), ts_(ts), sums_(sums), samples_(samples), startMs_(startMs)
    {}
    bool Tick(Instrument& ins, double now_ms) override
    {
        const double each = ts_ * sums_ * 1000.0;
        while (next_ < samples_ && now_ms >= startMs_ + each * (next_ + 1)) {
            const double v = peak_ * std::sin(2.0 * kPi * hz_ * ts_ * next_);
            const double code = std::round(ins.AdcCodeOf(0, v));
            ins.SendUInt(static_cast<uint64_t>(std::min(code * sums_, 16777215.0)), 3);
            ++next_;
        }
        if (next_ < samples_) return true;
        ++ins.State().unlisted.samplingRecords;
        ins.Note("sampling record of " + std::to_string(samples_) + " samples");
        return false;
    }

private:
    double hz_, peak_, ts_, sums_;
    uint32_t samples_, next_ = 0;
    double startMs_;
};

void SamplingRecord(Instrument& ins, const ReceivedFrame& f)
{
    const std::vector<uint16_t> gen(f.words.begin(), f.words.begin() + std::min<size_t>(7, f.words.size()));
    const double ticks = 256.0 - static_cast<double>(static_cast<int16_t>(W(f, kWordClock)));
    const double ts = std::max(ticks, 1.0) * 1e-8;
    const double sums = std::max<uint16_t>(W(f, kWordSums), 1);
    ins.StartActivity(std::make_unique<SamplingActivity>(GeneratorHz(gen), GeneratorPeakVolts(gen), ts, sums,
                                                         W(f, kWordSamples), ins.NowMs()));
}

} // namespace

void RegisterUnlistedRunHandlers(CommandRegistry& r)
{
    using F = const ReceivedFrame&;
    r.Register(CMD_CELL_OFF, [old = Previous(r, CMD_CELL_OFF)](Instrument& i, F f) {
        if (!i.State().unlisted.lvdtMode) {
            if (old) old(i, f);
            return;
        }
        LoadLvdtTable(i);
    });
    r.Register(CMD_SET_E1, [old = Previous(r, CMD_SET_E1)](Instrument& i, F f) {
        if (!i.State().unlisted.lvdtMode) {
            if (old) old(i, f);
            return;
        }
        ++i.State().unlisted.lvdtStarts;
        i.StartActivity(std::make_unique<LvdtActivity>(i.NowMs()));
    });
    r.Register(CMD_READ_ADC_SUM, [old = Previous(r, CMD_READ_ADC_SUM)](Instrument& i, F f) {
        UnlistedRunState& s = i.State().unlisted;
        if (!s.ocpRamp || W(f, kWordChannel) != kOcpChannel) {
            if (old) old(i, f);
            return;
        }
        const double volts = s.ocpStartVolts + s.ocpStepVolts * s.ocpReads++;
        // The channel reads the potential negated, as the open-circuit measurement takes it.
        const double sum = std::round(i.AdcCodeOf(0, -volts)) * W(f, kWordConversions);
        i.SendUInt(static_cast<uint64_t>(std::min(sum, 4294967295.0)), 4);
    });
    // Surface interrogation starts its sweeps and steps without the cell-on command: the
    // electrode switches 2 and 3, both closed, connect the cell for them.
    for (uint16_t code : {static_cast<uint16_t>(CMD_RUN_SWEEP), static_cast<uint16_t>(CMD_RUN_CA)}) {
        r.Register(code, [old = Previous(r, code)](Instrument& i, F f) {
            InstrumentState& st = i.State();
            if (st.switches[1] == 1 && st.switches[2] == 1) st.cellOn = true;
            if (old) old(i, f);
        });
    }
    r.Register(CMD_RUN_SWG, [](Instrument& i, F f) {
        // The same code with three words is the motorized stage's instruction.
        if (f.words.size() != kSwgWords) return;
        ++i.State().unlisted.swgRuns;
        i.StartActivity(std::make_unique<SquareWaveActivity>());
    });
    r.Register(99, [old = Previous(r, 99)](Instrument& i, F f) {
        if (W(f, kWordDataMode) != kSamplingDataMode || W(f, kWordRecordMode) == kAcRecordMode) {
            if (old) old(i, f);
            return;
        }
        SamplingRecord(i, f);
    });
}

} // namespace qrx::emulator
