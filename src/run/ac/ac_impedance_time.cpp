// Impedance against time and against potential: one impedance measurement at a fixed frequency
// repeated at an interval for the Run Time (technique 17) or on every step of a potential
// staircase (technique 28). The frequency picks one band for the whole run: above 100 Hz the
// instrument records current and potential and both are transformed (bands 1 to 4), at 100 Hz
// and below it sums them over periods of an uploaded sine table (bands 5 and 6). The first
// automatic measurement searches the sensitivity; every later one predicts it from the |Z| of
// the one before. Each stored point is smoothed, logged, shown and plotted as log |Z| and
// -phase against time or potential. Whatever ends the run - its time, the staircase's end, a
// full buffer, Stop, an abort level, a silent instrument - the points so far are kept, Z'' is
// moved behind Z' and the cell is switched off.
#include "run/ac/ac_impedance_time.h"
#include "run/ac/ac_block_words.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "document/lb_doc.h"
#include "platform/clock/clock.h"
#include "platform/text/format.h"
#include "run/ac/ac_measure_point.h"
#include "run/ac/ac_run_common.h"
#include "run/run_engine.h"
#include "techniques/technique_id.h"

namespace qrx {

namespace {

using namespace ac_words;

constexpr uint16_t kCmdQuadratureSums = 53;
constexpr uint16_t kCmdRecord = 99;
constexpr uint16_t kCmdRecordBand4 = 100;

constexpr int kKindLogZ = 0, kKindPhase = 1;
constexpr double kClockHz = 50000000.0;
constexpr float kBand4SamplePeriod = 0.0002f;

// The one table of these runs: a period of 4096 entries and 100 more, at address 0.
constexpr SineTableSpec kTimeTable[1] = {{4096, 4196, 0}};

double Wide(float f) { return static_cast<double>(f); }

// Band 6's sub-bands, highest first: the lower limit of each (the upper one is the limit above).
struct SubBandRow {
    double above;
    ImpedanceTimeSubBand band;
};
constexpr SubBandRow kSubBands[6] = {
    {1.001, {9, 4, 3}},     {0.1001, {10, 5, 2}},    {0.01001, {11, 6, 2}},
    {0.001001, {12, 7, 1}}, {0.0001001, {12, 8, 1}}, {0.00001001, {12, 8, 1}},
};

constexpr int kHighestIndex[7] = {0, 5, 6, 6, 7, 8, 0};

} // namespace

// ---- data ------------------------------------------------------------------------------------

int ImpedanceTimeBandOf(float f)
{
    const double x = Wide(f);
    if (x > 100000.01) return 1;
    if (x > 10000.01) return 2;
    if (x > 1000.01) return 3;
    if (x > 100.01) return 4;
    if (x > 10.01) return 5;
    return 6;
}

ImpedanceTimeSubBand ImpedanceTimeSubBandOf(float f)
{
    const double x = Wide(f);
    for (const SubBandRow& row : kSubBands)
        if (x > row.above) return row.band;
    // Below the lowest sub-band (the dialogs never give such a frequency): the lowest one.
    return kSubBands[5].band;
}

int ImpedanceTimeHighestIndex(int band, float f)
{
    if (band == 6) return ImpedanceTimeSubBandOf(f).highest;
    return kHighestIndex[std::clamp(band, 1, 5)];
}

int ImpedanceTimePredictionCap(int band, float f)
{
    // Band 3 has two caps, 7 below 5000 Hz and 6 above it; 5000 Hz itself takes the lower.
    if (band == 3) return Wide(f) < 5000.0 ? 7 : 6;
    return ImpedanceTimeHighestIndex(band, f);
}

bool ImpedanceTimeCompensates(int band, float f, int biasMode)
{
    if (band <= 4) return biasMode == 4;
    if (band == 5) return biasMode == 3 || biasMode == 4;
    return biasMode >= ImpedanceTimeSubBandOf(f).compensateFrom;
}

float ImpedanceTimeInterval(float sampleInterval, float runTime, int dataLength)
{
    float d = sampleInterval;
    const int half = std::max(dataLength / 2, 1);
    if (!(d > 0.0f) || static_cast<float>(half - 1) < runTime / d) {
        // Widened so that runTime / d never exceeds the half the buffers hold: rounded up.
        const float q = runTime / static_cast<float>(half);
        d = std::isfinite(q) ? std::ceil(q) : 1.0f;
    }
    if (!(d >= 1.0f)) d = 1.0f;
    return d;
}

float ImpedanceTimeAxisEnd(float runTime, float interval)
{
    return runTime <= 50.0f * interval ? runTime : 50.0f * interval;
}

ImpedanceTimeSearchLimits ImpedanceTimeSearchLimitsOf(int band, int index)
{
    // Per band: index 0, index 1, every other index.
    struct Row {
        ImpedanceTimeSearchLimits at[3];
    };
    static constexpr Row kRows[5] = {
        {},
        {{{0.249f, 0.12f, 0.01f}, {2.49f, 1.2f, 0.1f}, {2.49f, 1.2f, 0.1f}}},
        {{{0.1245f, 0.15f, 0.01f}, {1.25f, 1.5f, 0.1f}, {1.25f, 1.5f, 0.1f}}},
        {{{0.24f, 0.4f, 0.025f}, {2.4f, 4.0f, 0.25f}, {4.75f, 8.0f, 0.5f}}},
        {{{0.0249f, 0.4f, 0.025f}, {0.249f, 4.0f, 0.25f}, {4.0f, 8.0f, 0.5f}}},
    };
    return kRows[std::clamp(band, 1, 4)].at[std::clamp(index, 0, 2)];
}

bool ImpedanceTimeAcceptsOverflowAt(int band, int index) { return index == 0 || (band >= 3 && index == 1); }

std::string ImpedanceTimeStatusLine(int technique, int band, bool manual, float x, float zmag, float phase,
                                    float ampsPerVolt)
{
    const bool time = technique == TECH_IMPT;
    std::string format = time ? "Time = %.0fs  Z=%.3e  Phase=%.1f  " : "E = %.3fV  Z=%.3e  Phase=%.1f  ";
    format += manual ? "ManuSens=" : "AutoSens=";
    format += band == 4 ? "%.1e" : "%4.0e";
    const bool fourBlanks = time && !manual && (band == 1 || band == 3);
    const bool fiveBlanks = time && !manual && !fourBlanks;
    format += fiveBlanks ? "     " : fourBlanks ? "    " : "   ";
    return platform::Format(format.c_str(), static_cast<double>(x), static_cast<double>(zmag),
                            static_cast<double>(phase), static_cast<double>(ampsPerVolt));
}

// ---- the run ---------------------------------------------------------------------------------

namespace {

class ImpedanceTimeRun {
public:
    ImpedanceTimeRun(CRunEngine& e, platform::DeviceContext* dc) : e_(e), b_(e.m_block), dc_(dc) {}
    void Run();

private:
    // What a measurement gave: a point to time and store, or the end of the run.
    enum class Got { Point, End };

    bool SetUp();
    void Measure();
    void End();
    bool Ended() const { return b_.I(kRunStopped) != 0 || e_.m_bLinkLost != 0 || !b_.I(kLinkOk); }
    void DrawPane(bool right, float xmin, float xmax);

    // Bands 1 to 4.
    bool SetUpSampledBand();
    Got RangeAndRecord();
    Got Search();
    Got Record();
    int FilterCode(int shift) { return e_.FilterCodeForSensitivity(shift, b_.I(kSensCode1)); }
    void SampledBandFilters(bool search);
    float Volts(float raw, float count, int channel) const;
    void ExpectRecord(float seconds);

    // Bands 5 and 6.
    void SetUpSummedBand();
    Got PointHead();
    Got SearchSums();
    Got MeasureSums();
    void Predict();
    ImpedanceValue SummedImpedance(float gain) const;

    // Timing, storing and the end tests after a measurement; false when the run ends.
    bool TimeAndStore();
    bool StepOn();
    void Compensate()
    {
        if (e_.m_bDcOffsetComp) e_.CompensateDcOffset();
    }

    CRunEngine& e_;
    ParamBlock& b_;
    platform::DeviceContext* dc_;
    int technique_ = 0;
    int band_ = 0;
    bool manual_ = false;
    float interval_ = 1.0f; // between stored points of technique 17 (s)
    float E_ = 0.0f;        // the DC potential of the point
    int index_ = 4;         // the sensitivity index in use
    int tries_ = 0;
    bool decrease_ = false;
    int overflowCap_ = 0;
    float samplePeriod_ = 0.0f; // of the record (bands 1..4) or of one table entry (5, 6)
    bool reverse_ = false;      // the excitation is seen mirrored: phase current minus potential
    float largest1_ = 0.0f;     // band 1: the largest channel-1 value of the last record (V)
    float zre_ = 0.0f, zim_ = 0.0f;
    bool valid_ = false; // the last measurement has a finite impedance
    int due_ = 0;        // technique 17: the intervals passed, stored or not
};

void ImpedanceTimeRun::Run()
{
    technique_ = e_.m_nTechnique;
    // The multi-frequency mode's gain stages sit on the current channel, which these runs do
    // not divide out: they measure with the single-frequency mode's potential stages.
    const int32_t savedMode = e_.m_nImpMode;
    if (e_.m_nImpMode == 0) e_.m_nImpMode = 1;
    if (SetUp()) Measure();
    End();
    e_.m_nImpMode = savedMode;
}

void ImpedanceTimeRun::DrawPane(bool right, float xmin, float xmax)
{
    DrawImpedancePane(e_, dc_, right, xmin, xmax, kKindLogZ, kKindPhase);
}

bool ImpedanceTimeRun::SetUp()
{
    const float f = e_.m_fFrequency;
    const bool time = technique_ == TECH_IMPT;
    interval_ = time ? ImpedanceTimeInterval(e_.m_fSampleInterval, e_.m_fRunTimeParam, e_.m_nMaxPoints) : 1.0f;
    const float xmin = time ? 0.0f : e_.m_fLowE;
    const float xmax = time ? ImpedanceTimeAxisEnd(e_.m_fRunTimeParam, interval_) : e_.m_fHighE;
    DrawPane(false, xmin, xmax);
    DrawPane(true, xmin, xmax);
    e_.SelectWholeArea(dc_);
    e_.ShowLivePlot(true);

    const float peak = PeakOfRms(e_.m_fAmplitude);
    if (e_.m_bStabilizingCap) e_.SendCommand(kCmdStabilizingCap);
    if (Wide(f) < 100.01 && e_.UploadSineTables(dc_, SineTableKind::ImpedanceTime, kTimeTable, 1, peak) != 0)
        return false;
    e_.m_nPointCount = 0;
    e_.SetPotentials(0.0f, e_.m_fInitE);
    if (!DropsAndPreconditioning(e_, dc_)) return false;
    e_.SetSensitivityForFrequency(4, f);
    e_.CellOn();
    if (e_.QuietTime(dc_) || Ended()) return false;
    if (e_.m_bRotateDuringRun) e_.RotatorOn();
    else e_.RotatorOff();
    e_.m_fRunTime = e_.m_fRunTimeParam;
    e_.m_fLastRemaining = 1000000.0f;
    e_.StartAcquisitionClock();

    E_ = e_.m_fInitE;
    manual_ = e_.m_nBandSens[1] > 0;
    index_ = manual_ ? std::clamp(e_.m_nBandSens[1] - 1, 0, 12) : 4;
    e_.m_fLastZ = 0.0f;
    e_.SetSensitivityForFrequency(index_, f);
    e_.SelectPotentialGain(E_, f);
    e_.m_fDcOffsetVolts = 0.0f;
    e_.SetIBias(0.0f);
    return !Ended();
}

void ImpedanceTimeRun::Measure()
{
    const double f = Wide(e_.m_fFrequency);
    // Both converter channels on 10 V before the band tests from band 3 down, and again before
    // band 5's; the record mode cleared before band 4's.
    if (f <= 10000.01) e_.SetRanges(1, 1);
    if (f <= 1000.01) b_.I(kRecordMode) = 0;
    if (f <= 100.01) e_.SetRanges(1, 1);
    band_ = ImpedanceTimeBandOf(e_.m_fFrequency);
    if (band_ <= 4) {
        if (!SetUpSampledBand()) return;
        for (;;) {
            if (RangeAndRecord() == Got::End) return;
            if (!TimeAndStore()) return;
        }
    }
    SetUpSummedBand();
    for (;;) {
        if (PointHead() == Got::End) return;
        if (!TimeAndStore()) return;
    }
}

// ---- bands 1 to 4 ----------------------------------------------------------------------------

bool ImpedanceTimeRun::SetUpSampledBand()
{
    e_.m_bDcOffsetComp = ImpedanceTimeCompensates(band_, e_.m_fFrequency, e_.m_nBiasDcMode) ? 1 : 0;
    if (band_ == 1) {
        b_.I(kRunSetupWord) = 1;
        e_.SendCommand(kCmdRunSetup);
    }
    if (band_ <= 2) e_.SetRanges(0, 0);
    const float f = e_.m_fFrequency;
    if (band_ <= 3) {
        b_.I(kSampleCount) = 2048;
        const float g = e_.SetSineGenerator();
        if (std::fabs(f - g) / f > 0.005f) e_.m_fFrequency = g;
        e_.ChooseClockDivider(g, band_ <= 2 ? 90 : 100);
        const int divider = b_.I(kClockDivider);
        if (divider <= 0) return false; // no divider samples this frequency: nothing to measure
        samplePeriod_ = static_cast<float>(1.0 / (kClockHz / divider));
        const float r = 1.0f / samplePeriod_;
        b_.I(kRecordMode) = 2;
        b_.I(kClockDividerWord) = SaturatingTrunc(divider + 0.1);
        e_.SetTimerWords(samplePeriod_);
        b_.I(kTickReload) = band_ == 1 ? 65336 : band_ == 2 ? 65486 : 65516;
        const float hz = e_.m_fFrequency;
        // At or above half the sampling rate the excitation shows at its mirror r - f, with
        // the phase reversed, in every sampled band.
        reverse_ = !(hz < r / 2.0f);
        e_.m_iFftBin = !reverse_ ? SaturatingTrunc(2048.0f * hz * samplePeriod_ + 0.5f)
                                 : SaturatingTrunc(std::fabs(hz - r) * 2048.0f * samplePeriod_ + 0.5f);
    } else {
        b_.I(kSampleCount) = 1024;
        samplePeriod_ = kBand4SamplePeriod;
        e_.SetTimerWords(samplePeriod_);
        e_.ChooseSampleCount(samplePeriod_ - 0.000004f);
        b_.I(kTickReload) = 2;
        const GridPoint k = Band4GridPoint(f, samplePeriod_);
        e_.m_fFrequency = k.hz;
        const float g = e_.SetSineGenerator();
        e_.m_fFrequency = f;
        if (std::fabs(f - g) / f > 0.005f) e_.m_fFrequency = g;
        e_.m_iFftBin = k.index;
        reverse_ = false;
    }
    e_.SelectPotentialGain(e_.m_fInitE, e_.m_fFrequency);
    tries_ = 0;
    decrease_ = false;
    return !Ended();
}

void ImpedanceTimeRun::SampledBandFilters(bool search)
{
    if (band_ == 1) {
        if (search) e_.SetPotentialAndSignalFilters(6, 0);
        return;
    }
    const int shift = band_ == 2 ? -3 : band_ == 3 ? -1 : 1;
    const int signal = band_ == 4 ? (search ? 1 : 2) : 0;
    e_.SetFilters(6, FilterCode(shift), signal);
}

float ImpedanceTimeRun::Volts(float raw, float count, int channel) const
{
    const int fs = channel == 1 ? kAdcFullScale1 : kAdcFullScale2;
    const int off = channel == 1 ? kAdcOffset1 : kAdcOffset2;
    const int gain = channel == 1 ? kAdcGain1 : kAdcGain2;
    return ((raw / count - 32768.0f) * b_.F(fs) / 32768.0f - b_.F(off)) / b_.F(gain);
}

void ImpedanceTimeRun::ExpectRecord(float seconds) { e_.ExpectDataAfter(std::min(seconds, 3.9e6f)); }

ImpedanceTimeRun::Got ImpedanceTimeRun::RangeAndRecord()
{
    if (manual_) {
        Compensate();
        return Record();
    }
    if (!(e_.m_fLastZ > 0.0f)) return Search();
    const float f = e_.m_fFrequency;
    index_ = PredictSensIndex(e_.m_fLastZ, 1.6f, e_.m_fAmplitude, ImpedanceTimePredictionCap(band_, f), 0, false, 0);
    e_.SetSensitivityForFrequency(index_, f);
    if (band_ == 4) e_.SelectPotentialGain(E_, f);
    Compensate();
    return Record();
}

ImpedanceTimeRun::Got ImpedanceTimeRun::Search()
{
    const float f = e_.m_fFrequency;
    const int highest = ImpedanceTimeHighestIndex(band_, f);
    const uint16_t command = band_ == 4 ? kCmdRecordBand4 : kCmdRecord;
    const uint32_t saved = e_.m_nDataSilenceMs;
    for (;;) {
        e_.SetSensitivityForFrequency(index_, f);
        e_.SelectPotentialGain(E_, f);
        Compensate();
        SampledBandFilters(true);
        b_.I(kDataMode) = 0;
        if (band_ <= 3) b_.I(kCycleCount) = 2;
        if (Ended()) break;
        e_.SendCommand(command);
        if (!b_.I(kLinkOk)) break;
        ExpectRecord(samplePeriod_ * b_.I(kSampleCount) * std::max(b_.I(kCycleCount), 1));
        const float rawMax = e_.ReadUInt16(dc_);
        const float rawMin = e_.ReadUInt16(dc_);
        const float sum = e_.ReadUInt32(dc_);
        if (Ended()) break;
        e_.m_nDataSilenceMs = saved;
        const float vmax = Volts(rawMax, 1.0f, 1), vmin = Volts(rawMin, 1.0f, 1);
        const float vmean = Volts(sum / static_cast<float>(std::max(b_.I(kSampleCount), 1)), 1.0f, 1);
        const float span = std::fabs(vmean) + vmax - vmin;
        const float pp = vmax - vmin;
        const ImpedanceTimeSearchLimits lim = ImpedanceTimeSearchLimitsOf(band_, index_);
        if (span > lim.overflow) {
            if (ImpedanceTimeAcceptsOverflowAt(band_, index_)) return Record();
            --index_;
            ++tries_;
            continue;
        }
        if (vmax > lim.overflow / 12.0f || vmin < -lim.overflow / 12.0f) return Record();
        if (pp > lim.tooLarge) {
            if (index_ == 0) return Record();
            --index_;
            decrease_ = true;
            ++tries_;
            continue;
        }
        if (pp > lim.tooSmall || decrease_ || tries_ > 5 || index_ >= highest) return Record();
        ++index_;
        ++tries_;
    }
    e_.m_nDataSilenceMs = saved;
    return Got::End;
}

ImpedanceTimeRun::Got ImpedanceTimeRun::Record()
{
    const int n = b_.I(kSampleCount);
    float* re = e_.Buffer(kBufWork1);
    float* im = e_.Buffer(kBufWork2);
    float* aux = e_.Buffer(kBufWork3);
    if (!re || !im || !aux || n < 2 || static_cast<size_t>(n) > e_.BufferSize(kBufWork1)) return Got::End;
    SampledBandFilters(false);
    b_.I(kDataMode) = 1;
    b_.I(kCycleCount) = band_ <= 3 ? 63 : std::clamp(SaturatingTrunc(interval_ / 2.0f + 0.5f), 1, 255);
    const float gain = e_.SelectPotentialGain(E_, e_.m_fFrequency);
    if (Ended()) return Got::End;
    e_.SendCommand(band_ == 4 ? kCmdRecordBand4 : kCmdRecord);
    if (!b_.I(kLinkOk)) return Got::End;
    const uint32_t saved = e_.m_nDataSilenceMs;
    ExpectRecord(samplePeriod_ * n * std::max(b_.I(kCycleCount), 1));
    const float count = static_cast<float>(std::max(b_.I(kCycleCount), 1));
    const float amps = b_.F(kSensAmpsPerVolt);
    auto finish = [&](Got g) {
        e_.m_nDataSilenceMs = saved;
        return g;
    };
    largest1_ = -std::numeric_limits<float>::infinity();
    for (int k = 0; k < n; ++k) {
        const float v = Volts(e_.ReadUInt24(dc_), count, 1);
        if (Ended()) return finish(Got::End);
        largest1_ = std::max(largest1_, v);
        re[k] = -v * amps;
        im[k] = 0.0f;
        if (band_ == 4) {
            aux[k] = Volts(e_.ReadUInt24(dc_), count, 2) / gain;
            if (Ended()) return finish(Got::End);
        }
    }
    e_.Fft(n);
    e_.PickFundamentalBin(n);
    const float ia = e_.m_fBinRe, ib = e_.m_fBinIm;
    for (int k = 0; k < n; ++k) {
        if (band_ == 4) re[k] = aux[k];
        else {
            re[k] = Volts(e_.ReadUInt24(dc_), count, 2) / gain;
            if (Ended()) return finish(Got::End);
        }
        im[k] = 0.0f;
    }
    e_.Fft(n);
    e_.PickFundamentalBin(n);
    const ImpedanceValue v = ImpedanceOfPhasors(ia, ib, e_.m_fBinRe, e_.m_fBinIm, reverse_);
    valid_ = v.ok;
    if (v.ok) {
        zre_ = v.zre;
        zim_ = v.zim;
        e_.m_fLastZ = v.zmag;
    }
    return finish(Got::Point);
}

// ---- bands 5 and 6 ---------------------------------------------------------------------------

void ImpedanceTimeRun::SetUpSummedBand()
{
    const float f = e_.m_fFrequency;
    e_.m_bDcOffsetComp = ImpedanceTimeCompensates(band_, f, e_.m_nBiasDcMode) ? 1 : 0;
    if (band_ == 5) e_.SetPotentialAndSignalFilters(2, 2);
    else {
        const int code = ImpedanceTimeSubBandOf(f).filter;
        e_.SetPotentialAndSignalFilters(code, code);
    }
    if (e_.m_bStabilizingCap) e_.SendCommand(kCmdStabilizingCap);
    overflowCap_ = 0;
}

ImpedanceValue ImpedanceTimeRun::SummedImpedance(float gain) const
{
    const float amps = b_.F(kSensAmpsPerVolt);
    const CRunEngine::QuadratureSums& s = e_.m_sums;
    return ImpedanceOfPhasors(-s.inPhase1 * amps, -s.quadrature1 * amps, s.inPhase2 / gain, s.quadrature2 / gain,
                              false);
}

void ImpedanceTimeRun::Predict()
{
    const float f = e_.m_fFrequency;
    const float offset = band_ == 5 ? 1.9f : 2.7f;
    index_ = PredictSensIndex(e_.m_fLastZ, offset, e_.m_fAmplitude, ImpedanceTimeHighestIndex(band_, f), overflowCap_,
                              decrease_, e_.m_iSensIndex);
    e_.SetSensitivityForFrequency(index_, f);
}

ImpedanceTimeRun::Got ImpedanceTimeRun::PointHead()
{
    if (technique_ == TECH_IMPE) overflowCap_ = 0;
    const int cycles =
        index_ >= 8 ? e_.ChooseMeasuringCycles(e_.m_fFrequency) : SaturatingTrunc(e_.m_fFrequency + 0.5f);
    int count = cycles;
    if (band_ == 6) {
        const float perCycle = std::trunc(e_.m_fBandAverage[5] + 0.9f);
        count = SaturatingTrunc(static_cast<float>(cycles) * perCycle * 0.5f);
    }
    b_.I(kCycleCount) = std::clamp(count, 1, 65535);
    samplePeriod_ = 1.0f / (e_.m_fFrequency * 4096.0f);
    e_.m_fSamplePeriod = samplePeriod_; // the sums' due time is counted from it
    const int ticks = std::max(SaturatingTrunc(samplePeriod_ / 0.000002f), 1);
    e_.m_fSumScale = static_cast<float>(ticks);
    b_.I(kConvCount) = ticks % 65536;
    b_.I(kConvCountHigh) = ticks / 65536;
    b_.I(kTickReload) = 65336;
    e_.SetTimerWords(samplePeriod_);
    b_.I(kPlayAddress) = 0;
    b_.I(kSampleCount) = 4096;
    b_.I(kTableCount) = 1024;
    tries_ = 0;
    e_.SelectPotentialGain(e_.m_fInitE, e_.m_fFrequency);
    decrease_ = false;
    if (manual_) {
        Compensate();
        return MeasureSums();
    }
    if (e_.m_fLastZ > 0.0f) {
        Predict();
        return MeasureSums();
    }
    return SearchSums();
}

ImpedanceTimeRun::Got ImpedanceTimeRun::SearchSums()
{
    const float f = e_.m_fFrequency;
    const int highest = ImpedanceTimeHighestIndex(band_, f);
    float gain = 1.0f;
    for (;;) {
        e_.SetSensitivityForFrequency(index_, f);
        gain = e_.SelectPotentialGain(E_, f);
        Compensate();
        if (Ended() || !e_.ReadQuadratureSums(dc_, kCmdQuadratureSums, e_.m_fSumScale)) return Got::End;
        const float mx = e_.m_sums.peakMax1, mn = e_.m_sums.peakMin1, pp = mx - mn;
        const float L = index_ == 0 ? 0.249f : index_ == 1 ? 2.49f : 4.995f;
        if (mx > L || mn < -L) {
            if (index_ == 0) break;
            --index_;
            ++tries_;
            continue;
        }
        if (pp > (index_ == 0 ? 0.4f : 1.6f)) {
            if (index_ == 0) break;
            --index_;
            decrease_ = true;
            ++tries_;
            continue;
        }
        if (decrease_ || tries_ > 5) break;
        const float W = index_ == 0 ? 0.032f : 0.125f;
        if (pp > 0.8f * W && pp < W) break;
        if (pp > (index_ == 0 ? 0.025f : 0.1f) || index_ >= highest) break;
        ++index_;
        ++tries_;
    }
    const ImpedanceValue v = SummedImpedance(gain);
    if (v.ok) e_.m_fLastZ = v.zmag;
    Predict();
    return MeasureSums();
}

ImpedanceTimeRun::Got ImpedanceTimeRun::MeasureSums()
{
    const float f = e_.m_fFrequency;
    for (;;) {
        if (band_ == 5) e_.SetPotentialAndSignalFilters(2, 2);
        const float gain = e_.SelectPotentialGain(E_, f);
        Compensate();
        if (e_.m_bDcOverflow) {
            index_ = std::max(index_ - 1, 0);
            e_.SetSensitivityForFrequency(index_, f);
            decrease_ = true;
            e_.CompensateDcOffset();
        }
        if (Ended() || !e_.ReadQuadratureSums(dc_, kCmdQuadratureSums, e_.m_fSumScale)) return Got::End;
        if (index_ >= 1 && (e_.m_sums.peakMax1 > 9.95f || e_.m_sums.peakMin1 < -9.95f)) {
            e_.m_fLastZ = e_.m_fLastZ / 10.0f;
            overflowCap_ = index_ - 1;
            Predict();
            continue;
        }
        const ImpedanceValue v = SummedImpedance(gain);
        valid_ = v.ok;
        if (v.ok) {
            zre_ = v.zre;
            zim_ = v.zim;
            e_.m_fLastZ = v.zmag;
        }
        return Got::Point;
    }
}

// ---- timing, storing, the end ----------------------------------------------------------------

bool ImpedanceTimeRun::TimeAndStore()
{
    platform::Clock& clock = platform::GetClock();
    const int n = e_.m_nPointCount;
    float x = E_;
    if (technique_ == TECH_IMPT) {
        // The points are due at whole intervals; a due measurement without a finite impedance
        // takes its interval as a stored one would, so the time runs on whatever the cell
        // gives (a range at which no reading is valid stores nothing, and still ends by its
        // run time).
        float t = static_cast<float>(clock.TickCount() - e_.m_dwStartTick) / 1000.0f;
        if (static_cast<float>(due_ + 1) * interval_ > t) {
            // Not due yet: the next measurement follows, unless the user stops meanwhile.
            return e_.CheckStopPause(dc_) == 0 && !Ended();
        }
        if (due_ == 0) {
            // The first due measurement lies one interval after the start: the time counts from
            // there, once.
            e_.m_dwStartTick = clock.TickCount() - static_cast<uint32_t>(SaturatingTrunc(interval_ * 1000.0f));
            t = static_cast<float>(clock.TickCount() - e_.m_dwStartTick) / 1000.0f;
        }
        ++due_;
        x = std::trunc(t);
    }
    // A measurement without a finite impedance (a zero phasor) has nothing to store; the run
    // still moves on, so that neither the time nor the staircase can stall.
    if (valid_) {
        float* X = e_.XBuffer();
        float* Y = e_.YBuffer();
        const int half = e_.m_nMaxPoints / 2;
        // A full buffer ends the run with the points it holds.
        if (!X || !Y || n >= half || static_cast<size_t>(half + n) >= e_.BufferSize(kBufY) ||
            static_cast<size_t>(n) >= e_.BufferSize(kBufX))
            return false;
        Y[n] = zre_;
        Y[half + n] = zim_;
        e_.SmoothImpedanceTail();
        X[n] = x;
        e_.LogImpedancePoint(n, half);
        e_.PlotImpedanceTimePoint(dc_, X[n], Y[n], Y[half + n]);
        e_.QueueRunText(
            dc_, kStatusX, b_.I(kStatusRowY),
            ImpedanceTimeStatusLine(technique_, band_, manual_, x, e_.m_fZmag, e_.m_fZphase, b_.F(kSensAmpsPerVolt)));
        e_.ShowLivePlot();
        e_.m_nPointCount = n + 1;
    }
    if (e_.CheckStopPause(dc_)) return false;
    if (g_bRedrawRequest) e_.RedrawLivePlot(dc_);
    decrease_ = false;
    if (band_ == 1 && valid_ && e_.CheckAbortLevel(dc_, largest1_ * b_.F(kSensAmpsPerVolt))) return false;
    if (band_ >= 5 && e_.CheckAbortLevel(dc_, e_.m_sums.peakMax1 * b_.F(kSensAmpsPerVolt))) return false;
    return StepOn();
}

bool ImpedanceTimeRun::StepOn()
{
    if (technique_ == TECH_IMPT) {
        const uint32_t elapsed = (platform::GetClock().TickCount() - e_.m_dwStartTick) / 1000u;
        return !(static_cast<float>(elapsed) >= e_.m_fRunTime) && !Ended();
    }
    const float init = e_.m_fInitE, fin = e_.m_fFinalE, step = e_.m_fIncrE;
    // A staircase that cannot move (no step, or Final E at Init E) ends after its one point.
    if (!(step > 0.0f) || init == fin) return false;
    E_ = fin > init ? E_ + step : E_ - step;
    if (init < fin && Wide(E_) > Wide(fin) + 0.0001) return false;
    if (fin < init && Wide(E_) < Wide(fin) - 0.0001) return false;
    e_.SetEBias(E_);
    return !Ended();
}

void ImpedanceTimeRun::End()
{
    LayOutImaginaryBehindReal(e_);
    e_.PutOutRunOutput(dc_, true);
    e_.SetIBias(0.0f);
    e_.CellOff();
    b_.I(kRunSetupWord) = 0;
    e_.SendCommand(kCmdRunSetup);
    e_.ShowLivePlot(true);
}

} // namespace

void CRunEngine::RunImpedanceTimeOrPotential(platform::DeviceContext* dc) { ImpedanceTimeRun(*this, dc).Run(); }

} // namespace qrx
