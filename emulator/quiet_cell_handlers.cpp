// The runs of a cell left alone or held for long: electrochemical noise (30) sends one 5-byte sum
// per interval of the noise current, of the potential's noise around the rest potential after
// the offset output and the gain stages, or of both; bulk electrolysis (27) sends, per stage, a
// current that decays from its start, with the range the instrument picked before every value
// when it picks its own; hydrodynamic modulation voltammetry takes its rotation table (50: 200
// words after the frame, one answer byte) and then (51) steps the potential, sending per point
// the sums over the fast and the slow halves of the modulation and an overflow byte. Noise and
// electrolysis run until ESC; the modulation run ends after its points.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "emulator/ac_measure.h"
#include "emulator/instrument.h"
#include "link/instr_command_code.h"

namespace qrx::emulator {

namespace {

// Words of the sweep group these runs read.
constexpr size_t kWordBiasHigh = 1, kWordBiasLow = 2, kWordIncrLow = 3, kWordIncrHigh = 4, kWordTimerReload = 9,
                 kWordTimerPrescale = 10, kWordTimerDividerLow = 11, kWordTimerDividerHigh = 12, kWordPointsLow = 15,
                 kWordPointsHigh = 16, kWordCycles = 17, kWordMode = 19, kWord296 = 20, kWordCountLow = 21,
                 kWordCountHigh = 22, kWord319 = 30;
constexpr int kRotationTableWords = 200;
constexpr uint8_t kRotationTableAnswer = 0;
constexpr double kOverflowVolts = 9.8;
constexpr double kNoiseVoltsCeiling = 9e-5; // the potential's noise stays below 0.1 mV
constexpr int kMaxValuesPerTick = 2000;
constexpr double kPi = 3.14159265358979323846;

uint16_t W(const ReceivedFrame& f, size_t k) { return k < f.words.size() ? f.words[k] : 0; }

double IntervalMs(const ReceivedFrame& f)
{
    const uint32_t divider = W(f, kWordTimerDividerLow) | (static_cast<uint32_t>(W(f, kWordTimerDividerHigh)) << 16);
    const double ms = TimerPeriodSeconds(W(f, kWordTimerReload), W(f, kWordTimerPrescale), divider) * 1000.0;
    return std::max(ms, 0.001);
}

uint32_t SumCount(const ReceivedFrame& f)
{
    return std::max<uint32_t>(W(f, kWordCountLow) | (static_cast<uint32_t>(W(f, kWordCountHigh)) << 16), 1);
}

// Seeded Gaussian numbers (Box-Muller over a linear congruential generator).
class Gaussian {
public:
    explicit Gaussian(uint32_t seed) : state_(seed ? seed : 1) {}
    double Next()
    {
        const double u1 = (static_cast<double>(Step()) + 1.0) / 4294967297.0;
        const double u2 = static_cast<double>(Step()) / 4294967296.0;
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * kPi * u2);
    }

private:
    uint32_t Step()
    {
        state_ = state_ * 1664525u + 1013904223u;
        return state_;
    }
    uint32_t state_;
};

// A sum of `n` conversions of `code` in `bytes` bytes, held at the largest value the width
// takes.
void SendSum(Instrument& ins, double code, double n, int bytes)
{
    const double most = std::ldexp(1.0, 8 * bytes) - 1.0;
    ins.SendUInt(static_cast<uint64_t>(std::clamp(std::round(code * n), 0.0, most)), bytes);
}

double Decade(uint16_t on) { return on ? 10.0 : 1.0; }

// ---- electrochemical noise --------------------------------------------------------------------

// The potential channels: the cell's potential (negated like every potential reading) through
// the first x10 stage, then the offset output added, then the two further stages.
double PotentialVolts(double cellVolts, const std::array<uint16_t, 3>& stages, double offset)
{
    return (-cellVolts * Decade(stages[0]) + offset) * Decade(stages[1]) * Decade(stages[2]);
}

class NoiseActivity final : public Activity {
public:
    NoiseActivity(Instrument& ins, int mode, double n, double intervalMs)
        : mode_(mode), n_(n), intervalMs_(intervalMs), startMs_(ins.NowMs()), noise_(ins.State().quietCell.noiseSeed)
    {}
    bool Tick(Instrument& ins, double now_ms) override
    {
        if (pausedAt_ >= 0.0) return true;
        int batch = 0;
        while (now_ms >= startMs_ + static_cast<double>(taken_ + 1) * intervalMs_ && batch++ < kMaxValuesPerTick) {
            Sample(ins);
            ++taken_;
        }
        return true;
    }
    bool OnControl(Instrument& ins, uint8_t byte) override
    {
        FollowPauseResume(ins, byte, startMs_, pausedAt_);
        return false;
    }

private:
    void Sample(Instrument& ins)
    {
        const InstrumentState& s = ins.State();
        const QuietCellRunState& q = s.quietCell;
        const double amps = q.noiseMeanAmps + q.noiseAmps * noise_.Next();
        const double wobble = std::clamp(q.noiseVolts * noise_.Next(), -kNoiseVoltsCeiling, kNoiseVoltsCeiling);
        const double cellVolts = (s.hasRestPotential ? s.restPotentialVolts : 0.0) + wobble;
        const double currentVolts = (amps / ins.AmpsPerVolt() - ins.CurrentBiasVolts()) * ins.CurrentGainStages();
        if (mode_ == 1) {
            // The potential on channel 1, the current bias as its offset.
            SendSum(ins, ins.AdcCodeOf(0, PotentialVolts(cellVolts, s.gainStages, ins.CurrentBiasVolts())), n_, 5);
            return;
        }
        SendSum(ins, ins.AdcCodeOf(0, currentVolts), n_, 5);
        if (mode_ == 2) {
            const double offset = s.e2Mode == 1 ? ins.EngineE2Volts() : 0.0;
            SendSum(ins, ins.AdcCodeOf(1, PotentialVolts(cellVolts, s.eGainStages, offset)), n_, 5);
        }
    }

    int mode_;
    double n_, intervalMs_, startMs_;
    double pausedAt_ = -1.0;
    long taken_ = 0;
    Gaussian noise_;
};

void StartNoise(Instrument& ins, const ReceivedFrame& f)
{
    QuietCellRunState& q = ins.State().quietCell;
    const int mode = W(f, kWord296);
    ++q.noiseRuns;
    q.noiseModes.push_back(mode);
    if (W(f, kWordMode) != 5 || mode > 2) {
        ins.Note("noise: unknown data mode " + std::to_string(W(f, kWordMode)) + " or mode " + std::to_string(mode));
        return;
    }
    ins.StartActivity(std::make_unique<NoiseActivity>(ins, mode, SumCount(f), IntervalMs(f)));
}

// ---- bulk electrolysis --------------------------------------------------------------------------

class ElectrolysisActivity final : public Activity {
public:
    ElectrolysisActivity(Instrument& ins, int mode, bool autoSens, double n, double intervalMs)
        : mode_(mode), autoSens_(autoSens), n_(n), intervalMs_(intervalMs), startMs_(ins.NowMs())
    {}
    bool Tick(Instrument& ins, double now_ms) override
    {
        if (pausedAt_ >= 0.0) return true;
        int batch = 0;
        while (now_ms >= startMs_ + static_cast<double>(taken_ + 1) * intervalMs_ && batch++ < kMaxValuesPerTick) {
            Sample(ins, static_cast<double>(taken_ + 1) * intervalMs_ / 1000.0);
            ++taken_;
        }
        return true;
    }
    bool OnControl(Instrument& ins, uint8_t byte) override
    {
        FollowPauseResume(ins, byte, startMs_, pausedAt_);
        return false;
    }

private:
    void Sample(Instrument& ins, double seconds)
    {
        InstrumentState& s = ins.State();
        const QuietCellRunState& q = s.quietCell;
        const double amps = q.electrolysisAmps * std::exp(-seconds / std::max(q.electrolysisTauSeconds, 1e-6));
        if (autoSens_) {
            // The most sensitive range that keeps the converter within 8 V.
            s.sensitivity = 9;
            while (s.sensitivity > 0 && std::fabs(amps) / ins.AmpsPerVolt() * ins.CurrentGainStages() > 8.0)
                --s.sensitivity;
            ins.SendUInt(s.sensitivity, 1);
        }
        const double volts = (amps / ins.AmpsPerVolt() - ins.CurrentBiasVolts()) * ins.CurrentGainStages();
        SendSum(ins, ins.AdcCodeOf(0, volts), n_, mode_ == 3 ? 3 : mode_ == 4 ? 4 : 5);
    }

    int mode_;
    bool autoSens_;
    double n_, intervalMs_, startMs_;
    double pausedAt_ = -1.0;
    long taken_ = 0;
};

void StartElectrolysis(Instrument& ins, const ReceivedFrame& f)
{
    QuietCellRunState& q = ins.State().quietCell;
    const int mode = W(f, kWordMode);
    q.electrolysisStages.push_back(W(f, kWord296));
    q.electrolysisAutoSens.push_back(W(f, kWord319));
    if (mode < 3 || mode > 5) {
        ins.Note("bulk electrolysis: unknown data mode " + std::to_string(mode));
        return;
    }
    ins.State().cellOn = true;
    // Mode 3: a sum of the run's conversions every ten timer periods (10 ms on its 1 ms timer).
    const double interval = IntervalMs(f) * (mode == 3 ? 10.0 : 1.0);
    ins.StartActivity(std::make_unique<ElectrolysisActivity>(ins, mode, W(f, kWord319) == 1, SumCount(f), interval));
}

// ---- hydrodynamic modulation voltammetry -------------------------------------------------------

void LoadRotationTable(Instrument& ins)
{
    auto low = std::make_shared<int>(-1);
    ins.State().quietCell.rotationTable.clear();
    ins.SetRawConsumer([&ins, low](uint8_t b) {
        if (*low < 0) {
            *low = b;
            return false;
        }
        QuietCellRunState& q = ins.State().quietCell;
        q.rotationTable.push_back(static_cast<uint16_t>(*low | (b << 8)));
        *low = -1;
        if (static_cast<int>(q.rotationTable.size()) < kRotationTableWords) return false;
        ++q.rotationTables;
        if (!q.rotationTableSilent) ins.Send(kRotationTableAnswer);
        ins.Note("rotation table of 200 words loaded");
        return true;
    });
}

// The fast and the slow half's mean of the square root of the rate over the period's mean:
// the limiting current follows the square root of the rotation rate.
void HalfFactors(const std::vector<uint16_t>& table, double* fast, double* slow)
{
    *fast = *slow = 1.0;
    if (table.size() < static_cast<size_t>(kRotationTableWords)) return;
    double sums[2] = {0.0, 0.0};
    for (int i = 0; i < kRotationTableWords; ++i)
        sums[i < kRotationTableWords / 2 ? 0 : 1] += std::sqrt(std::max(static_cast<double>(table[i]) - 32768.0, 0.0));
    const double mean = (sums[0] + sums[1]) / 2.0;
    if (mean <= 0.0) return;
    *fast = sums[0] / mean;
    *slow = sums[1] / mean;
}

class ModulationActivity final : public Activity {
public:
    ModulationActivity(Instrument& ins, double startVolts, double stepVolts, long points, double n, double pointMs)
        : startVolts_(startVolts), stepVolts_(stepVolts), points_(points), n_(n), pointMs_(pointMs),
          startMs_(ins.NowMs())
    {
        HalfFactors(ins.State().quietCell.rotationTable, &fast_, &slow_);
    }
    bool Tick(Instrument& ins, double now_ms) override
    {
        if (pausedAt_ >= 0.0) return true;
        int batch = 0;
        while (taken_ < points_ && now_ms >= startMs_ + static_cast<double>(taken_ + 1) * pointMs_ &&
               batch++ < kMaxValuesPerTick) {
            Point(ins);
            ++taken_;
        }
        return taken_ < points_;
    }
    bool OnControl(Instrument& ins, uint8_t byte) override
    {
        FollowPauseResume(ins, byte, startMs_, pausedAt_);
        return false;
    }

private:
    void Point(Instrument& ins)
    {
        const double e = startVolts_ + stepVolts_ * static_cast<double>(taken_);
        ins.Cell().Apply(e, true);
        const double amps = ins.Cell().SettledCurrentAt(e);
        bool overflow = ins.State().quietCell.overflowPoints.count(static_cast<int>(taken_)) > 0;
        for (double factor : {fast_, slow_}) {
            const double volts = (amps * factor / ins.AmpsPerVolt() - ins.CurrentBiasVolts()) * ins.CurrentGainStages();
            overflow |= std::fabs(volts) > kOverflowVolts;
            SendSum(ins, ins.AdcCodeOf(0, volts), n_, 5);
        }
        ins.SendUInt(overflow ? 1 : 0, 1);
        ins.NoteAppliedBiasReading(e);
    }

    double startVolts_, stepVolts_;
    long points_;
    double n_, pointMs_, startMs_;
    double pausedAt_ = -1.0;
    long taken_ = 0;
    double fast_ = 1.0, slow_ = 1.0;
};

void StartModulation(Instrument& ins, const ReceivedFrame& f)
{
    InstrumentState& s = ins.State();
    ++s.quietCell.modulationRuns;
    // The potential starts at the 16.16 bias word and moves by the 16.16 increment a point.
    const uint32_t bias = (static_cast<uint32_t>(W(f, kWordBiasHigh)) << 16) | W(f, kWordBiasLow);
    const auto incr = static_cast<int32_t>((static_cast<uint32_t>(W(f, kWordIncrHigh)) << 16) | W(f, kWordIncrLow));
    const double startVolts = (static_cast<double>(bias) / 65536.0 - 32768.0) * 10.0 * 1.02564 / 32767.0;
    const double stepVolts = static_cast<double>(incr) / 65536.0 * 10.0 / 32768.0 * 1.02564;
    const long points = static_cast<long>(W(f, kWordPointsLow) | (static_cast<uint32_t>(W(f, kWordPointsHigh)) << 16));
    const double cycles = std::max<uint16_t>(W(f, kWordCycles), 1);
    const double perStep = std::max<uint16_t>(W(f, kWordCountLow), 1);
    // A point lasts the cycles' periods of 200 table steps; each sum covers half of every period.
    const double pointMs = cycles * kRotationTableWords * IntervalMs(f);
    const double n = cycles * perStep * (kRotationTableWords / 2);
    s.cellOn = true;
    ins.StartActivity(std::make_unique<ModulationActivity>(ins, startVolts, stepVolts, points, n, pointMs));
}

} // namespace

void RegisterQuietCellHandlers(CommandRegistry& r)
{
    using F = const ReceivedFrame&;
    r.Register(CMD_RUN_ECN, [](Instrument& i, F f) { StartNoise(i, f); });
    r.Register(CMD_RUN_BE, [](Instrument& i, F f) { StartElectrolysis(i, f); });
    r.Register(50, [](Instrument& i, F) { LoadRotationTable(i); });
    r.Register(51, [](Instrument& i, F f) { StartModulation(i, f); });
}

} // namespace qrx::emulator
