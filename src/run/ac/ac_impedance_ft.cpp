// The multi-frequency (FT) impedance run. Above 100 Hz each decade is measured at once: the
// instrument plays the multi-sine of twelve tones, records the current and then the potential
// of one table period, and the twelve impedances come from two FFTs. Below 100 Hz one frequency
// at a time: the instrument plays the single sine and answers four quarter sums of the current,
// which give its in-phase and quadrature parts against the known amplitude.
//
// Every answer of the instrument is awaited by the engine's readers with a due time, so a silent
// instrument ends the run with a message instead of a hang, and Stop is seen meanwhile. Whatever
// ends the run, the points so far are kept, Z'' is moved behind Z' and the cell is switched off.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "document/lb_doc.h"
#include "link/serial_link.h"
#include "platform/clock/clock.h"
#include "run/ac/ac_impedance_ft.h"
#include "run/ac/ac_measure_point.h"
#include "run/ac/ac_run_common.h"
#include "run/run_engine.h"

namespace qrx {

namespace {

// Block words.
constexpr int kAdcGain1 = 76;
constexpr int kEDacStep = 102;
constexpr int kAdcFullScale1 = 106;
constexpr int kLinkOk = 171, kRunStopped = 172;
constexpr int kStatusRowY = 180;
constexpr int kSensCode1 = 209;
constexpr int kGainStage1 = 213; // 213..215
constexpr int kAmplitudeCode = 236;
constexpr int kConvCount = 288, kConvCountHigh = 289;
constexpr int kSampleCount = 292, kTableCount = 293, kTableAddress = 294;
constexpr int kPeriods = 296;
constexpr int kAcqTableAddress = 317, kAcqSampleStep = 318, kAcqTableLength = 319, kAcqTableStep = 320;
constexpr int kStartE = 458, kStartBias = 459;
constexpr int kSensAmpsPerVolt = 473;

constexpr uint16_t kCmdLoadTable = 23;
constexpr uint16_t kCmdStabilizingCap = 38;
constexpr uint16_t kCmdPotentialOff = 47;
constexpr uint16_t kCmdPotentialOn = 48;
constexpr uint16_t kCmdPeaks = 52;
constexpr uint16_t kCmdQuarterSums = 55;
constexpr uint16_t kCmdRecord = 56;
constexpr uint16_t kCmdTableCode = 67;

constexpr int kStatusX = 100;
constexpr int kHardwareOptionBooster = 3;
constexpr int kUploadPumps = 500;
constexpr float kQuarterFactor = 0.63661999f; // 2 / pi: a quarter sum's share of the amplitude

// Limits by sensitivity index: divided by 40 at index 0 and by `atOne` at index 1.
float Scaled(float limit, int index, float atOne)
{
    if (index == 0) return limit / 40.0f;
    if (index == 1) return limit / atOne;
    return limit;
}

class FtRun {
public:
    FtRun(CRunEngine& e, platform::DeviceContext* dc) : e_(e), b_(e.m_block), dc_(dc) {}
    void Run();

private:
    bool SetUp();
    bool Upload();
    bool CheckAmplitude();
    bool HighDecade(int d);
    // D3: the pre-test search; false when the run ends.
    bool PreTest(int d);
    // D4 and D6: one record of N values into the transform arrays; false when the run ends.
    bool ReadRecord(int d, bool potential, float gain, float& vmax, float& vmin);
    bool LowDecade(int d);
    // One quarter-sum measurement (command 55): q1..q4 and the peaks; false when the run ends.
    bool QuarterSums(float q[4], float& vmax, float& vmin);
    // Stores one point at n; false when the buffers are full.
    bool Store(float hz, float zre, float zim);
    void SetSensitivityAndFilters(int pf, int shift, int sf, float fs, bool compensate);
    void End();
    bool Ended() const { return b_.I(kRunStopped) != 0 || e_.m_bLinkLost != 0; }
    void DrawPane(bool right);
    float Volts(float raw) const { return (raw - 32768.0f) * b_.F(kAdcFullScale1) / 32768.0f; }
    float TablePeriodSeconds() const { return static_cast<float>(kFtTablePeriod) * e_.m_fSamplePeriod; }

    CRunEngine& e_;
    ParamBlock& b_;
    platform::DeviceContext* dc_;
    float low_ = 0, high_ = 0, peak_ = 0;
    int index_ = 2; // the sensitivity index, carried from decade to decade
    int hardwareOption_ = 0;
    float toneRe_[kFtTones] = {}, toneIm_[kFtTones] = {};
};

void FtRun::Run()
{
    low_ = e_.m_fImpFrequency[0];
    high_ = e_.m_fImpFrequency[1];
    if (SetUp()) {
        for (int d = 0; d < kFtHighDecades && !Ended(); ++d)
            if (FtEntersHighDecade(d, high_, low_) && !HighDecade(d)) break;
        if (!Ended()) {
            e_.m_iSensIndex = index_ + 1; // the first point below 100 Hz applies its sensitivity
            e_.SetRanges(1, 1);
            for (int d = 0; d < kFtLowDecades && !Ended(); ++d)
                if (!LowDecade(d)) break;
        }
    }
    End();
}

void FtRun::DrawPane(bool right) { DrawBodePane(e_, dc_, right, low_, high_); }

bool FtRun::SetUp()
{
    DrawPane(false);
    DrawPane(true);
    e_.SelectWholeArea(dc_);
    e_.ShowLivePlot(true);

    const FtAmplitude amp = FtAmplitudeFor(e_.m_fAmplitude);
    peak_ = amp.peak;
    e_.m_fAmplitude = amp.rms;
    e_.SelectPotentialRange(8.0f * peak_);
    e_.SleepMs(3);
    b_.I(kAmplitudeCode) = amp.code;
    if (!Upload()) return false;
    e_.Wait(100);
    if (e_.m_bStabilizingCap) e_.SendCommand(kCmdStabilizingCap);
    e_.SetEBias(0.0f);
    e_.SetIBias(0.0f);
    e_.SetRanges(1, 1);
    e_.SetTimerWords(2e-6f);
    e_.m_fSamplePeriod = 2e-6f;
    if (!CheckAmplitude()) return false;

    e_.m_nPointCount = 0;
    e_.SetPotentials(b_.F(kStartE), b_.F(kStartBias));
    if (!DropsAndPreconditioning(e_, dc_)) return false;
    index_ = 2;
    e_.SetSensitivityForFrequencyFt(index_, high_);
    e_.CellOn();
    if (e_.QuietTime(dc_) || !b_.I(kLinkOk) || Ended()) return false;
    if (e_.m_bRotateDuringRun) e_.RotatorOn();
    else e_.RotatorOff();

    FtEstimateInput in;
    in.high = high_;
    in.low = low_;
    std::copy(std::begin(e_.m_nImpPointsPerDecade), std::end(e_.m_nImpPointsPerDecade), in.pointsPerDecade);
    std::copy(std::begin(e_.m_fBandAverage), std::end(e_.m_fBandAverage), in.average);
    e_.m_fRunTime = FtRunTimeEstimate(in, g_bFastComPort);
    e_.m_fLastRemaining = 1000000.0f;

    // An instrument without the option answers nothing within the look's time: no option.
    hardwareOption_ = std::max(e_.QueryHardwareOption(), 0);
    b_.I(kLinkOk) = 1;
    e_.StartAcquisitionClock();
    e_.DrawRunText(dc_, kStatusX, b_.I(kStatusRowY), std::string(51, ' '));
    return !Ended();
}

bool FtRun::Upload()
{
    const int code = b_.I(kAmplitudeCode);
    e_.SendCommand(kCmdTableCode);
    if (!b_.I(kLinkOk)) return false;
    e_.ExpectDataAfter(0.0f);
    const float answer = e_.ReadUInt16(dc_);
    if (Ended()) return false;
    const int held = SaturatingTrunc(static_cast<double>(answer + 0.1f));
    // The instrument tells only the amplitude code of its tables; other kinds of sets can carry
    // the same code, so the record of the set sent last must name this kind as well.
    const SineTableRecord last = LastSineTableSet();
    if (e_.m_bTablesHeld && held == code && last.code == code && last.kind == SineTableKind::Ft) return true;

    e_.DrawRunText(dc_, kStatusX, b_.I(kStatusRowY), "Transmitting...  ");
    e_.ShowLivePlot(true);
    for (int k = 0; k < kUploadPumps; ++k) e_.PumpMessages();
    ForgetSineTableSet();
    const float step = b_.F(kEDacStep);
    const int baud = std::max(e_.m_nUploadBaud, 300);
    for (int t = 0; t < 4; ++t) {
        const FtTableSpec& table = kFtTables[t];
        b_.I(kTableCount) = table.count;
        b_.I(kTableAddress) = table.address;
        e_.SendCommand(kCmdLoadTable);
        if (!b_.I(kLinkOk)) return false;
        for (int j = 1; j <= table.count; ++j) e_.SendWord(FtTableEntry(t, j, peak_, step));
        e_.ExpectDataAfter(static_cast<float>(2.0 * table.count * 10.0 / baud));
        e_.ReadByte(dc_);
        if (Ended()) return false;
    }
    e_.DrawRunText(dc_, kStatusX, b_.I(kStatusRowY), std::string(40, ' '));
    RememberSineTableSet(code, SineTableKind::Ft);
    e_.m_bTablesHeld = 1;
    return true;
}

bool FtRun::QuarterSums(float q[4], float& vmax, float& vmin)
{
    e_.SendCommand(kCmdQuarterSums);
    if (!b_.I(kLinkOk)) return false;
    const uint32_t saved = e_.m_nDataSilenceMs;
    e_.ExpectDataAfter(TablePeriodSeconds() * static_cast<float>(std::max(b_.I(kPeriods), 1)));
    bool ok = true;
    const float perQuarter = static_cast<float>(std::max(b_.I(kAcqSampleStep), 1));
    for (int k = 0; k < 4 && ok; ++k) {
        const float sum = e_.ReadUInt40(dc_);
        if (Ended()) ok = false;
        else q[k] = ((sum / e_.m_fSumScale) / perQuarter - 32768.0f) * b_.F(kAdcFullScale1) / 32768.0f / 4.0f;
        if (k == 0) e_.ExpectDataAfter(0.0f); // the rest follows at once
    }
    if (ok) {
        const float mx = e_.ReadUInt16(dc_);
        const float mn = e_.ReadUInt16(dc_);
        ok = !Ended();
        vmax = Volts(mx);
        vmin = Volts(mn);
    }
    e_.m_nDataSilenceMs = saved;
    return ok;
}

bool FtRun::CheckAmplitude()
{
    // The single sine at about 97.66 Hz, read every fourth entry over 100 periods.
    b_.I(kAcqTableAddress) = kFtSingleSineAddress;
    b_.I(kAcqTableStep) = 4;
    b_.I(kTableCount) = kFtTablePeriod;
    b_.I(kAcqSampleStep) = kFtTablePeriod / 4 / 4;
    b_.I(kPeriods) = 100;
    b_.I(kConvCount) = 1;
    b_.I(kConvCountHigh) = 0;
    e_.m_fSumScale = 100.0f;
    e_.SetSensitivityForFrequencyFt(3, 100.0f);
    e_.SetPotentialAndSignalFilters(2, 2);
    e_.SendCommand(kCmdPotentialOn);
    const float gain = e_.SelectPotentialGain(0.0f, 100.0f);
    float q[4] = {}, vmax = 0, vmin = 0;
    if (!QuarterSums(q, vmax, vmin)) return false;
    e_.SendCommand(kCmdPotentialOff);
    e_.SleepMs(5);
    const float p = (q[0] + q[1] - q[2] - q[3]) / -gain;
    const float qq = (q[0] - q[1] - q[2] + q[3]) / -gain;
    const float r = std::sqrt(p * p + qq * qq) / (kQuarterFactor * peak_);
    // Within 5 % the measured amplitude is taken; anything else (no answer worth the name) keeps
    // the set one.
    if (std::isfinite(r) && r > 0.95f && r < 1.05f) peak_ *= r;
    return !Ended();
}

void FtRun::SetSensitivityAndFilters(int pf, int shift, int sf, float fs, bool compensate)
{
    e_.SetSensitivityForFrequencyFt(index_, fs);
    if (compensate) e_.CompensateDcOffset();
    if (hardwareOption_ == kHardwareOptionBooster) b_.I(kSensCode1) = 3;
    e_.SetFilters(pf, e_.FilterCodeForSensitivity(shift, b_.I(kSensCode1)), sf);
}

bool FtRun::PreTest(int d)
{
    const FtHighDecade& h = FtHighDecadeOf(d);
    bool steppedDown = false;
    for (int tries = 0;;) {
        SetSensitivityAndFilters(h.potentialFilter, h.filterShift, h.signalFilter, h.sensHz, e_.m_bDcOffsetComp != 0);
        if (Ended()) return false;
        e_.SetRanges(1, 1);
        b_.I(kPeriods) = h.pretestPeriods;
        e_.SendCommand(kCmdPeaks);
        if (!b_.I(kLinkOk)) return false;
        const uint32_t saved = e_.m_nDataSilenceMs;
        e_.ExpectDataAfter(static_cast<float>(kFtTablePeriod) * h.timerStep * static_cast<float>(h.pretestPeriods));
        const float vmax = Volts(e_.ReadUInt16(dc_));
        const float vmin = Volts(e_.ReadUInt16(dc_));
        e_.m_nDataSilenceMs = saved;
        if (Ended()) return false;
        const float limit = Scaled(h.overloadLimit, index_, 2.0f);
        if (vmax > limit || vmin < -limit) {
            if (index_ == 0) {
                if (d < 2) e_.m_nRange1 = 1;
                return true;
            }
            --index_;
            ++tries;
            steppedDown = true;
            continue;
        }
        if (d < 2) {
            const float level = (d == 0 && index_ > 5) ? 0.5f : index_ == 0 ? 0.01f : index_ == 1 ? 0.1f : 0.2f;
            if (vmax > level || -vmin > level) {
                if (vmax < 2.0f && vmin > -2.0f) e_.m_nRange1 = 0;
                return true;
            }
        } else {
            if (vmax > Scaled(2.0f, index_, 2.0f) || -vmin > Scaled(2.0f, index_, 2.0f)) return true;
            if (vmax > Scaled(0.75f, index_, 2.0f) || -vmin > Scaled(0.75f, index_, 2.0f)) {
                e_.SetRanges(0, 0);
                return true;
            }
        }
        if (steppedDown || tries >= 12 || index_ >= h.highestAutoIndex) return true;
        ++index_;
        ++tries;
    }
}

bool FtRun::ReadRecord(int d, bool potential, float gain, float& vmax, float& vmin)
{
    const FtHighDecade& h = FtHighDecadeOf(d);
    float* re = e_.Buffer(kBufWork1);
    float* im = e_.Buffer(kBufWork2);
    if (!re || !im) return false;
    e_.SendCommand(kCmdRecord);
    if (!b_.I(kLinkOk)) return false;
    const uint32_t saved = e_.m_nDataSilenceMs;
    e_.ExpectDataAfter(static_cast<float>(kFtTablePeriod) * h.timerStep * static_cast<float>(h.periods));
    const float amps = b_.F(kSensAmpsPerVolt);
    const float adcGain = b_.F(kAdcGain1);
    bool ok = true;
    for (int s = 0; s < h.samples; ++s) {
        const float sum = e_.ReadUInt32(dc_);
        if (Ended()) {
            ok = false;
            break;
        }
        if (s == 0) e_.ExpectDataAfter(0.0f);
        const float v = (sum / e_.m_fSumScale - 32768.0f) * b_.F(kAdcFullScale1) / 32768.0f;
        vmax = std::max(vmax, v);
        vmin = std::min(vmin, v);
        re[s] = potential ? v / gain / adcGain : -v * amps / adcGain;
        im[s] = 0.0f;
    }
    e_.m_nDataSilenceMs = saved;
    return ok;
}

bool FtRun::HighDecade(int d)
{
    const FtHighDecade& h = FtHighDecadeOf(d);
    const int band = h.band;
    e_.SetTimerWords(h.timerStep);
    e_.m_fSamplePeriod = h.timerStep;
    b_.I(kAcqTableAddress) = 0;
    b_.I(kAcqSampleStep) = h.sampleStep;
    b_.I(kAcqTableLength) = kFtTablePeriod;
    b_.I(kTableCount) = h.samples;
    b_.I(kConvCount) = h.convCount;
    b_.I(kConvCountHigh) = h.convCountHigh;
    e_.m_bDcOffsetComp = e_.m_nBiasDcMode == 4 ? 1 : 0;
    e_.SetPotentialAndSignalFilters(h.potentialFilter, h.signalFilter);
    const bool manual = e_.m_nBandSens[band - 1] > 0;
    if (manual) {
        index_ = e_.m_nBandSens[band - 1] - 1;
        SetSensitivityAndFilters(h.potentialFilter, h.filterShift, h.signalFilter, h.sensHz, false);
    } else if (!PreTest(d)) {
        return false;
    }

    // D4: the current pass, again one index lower while it overloads.
    float vmax = -10.0f, vmin = 10.0f;
    for (;;) {
        if (h.rangesAtCurrentPass) e_.SetRanges(e_.m_nRange1, 1);
        b_.I(kPeriods) = h.periods;
        b_.I(kSampleCount) = h.periods - 2;
        // A band without points per decade would make the record's divisor 0.
        b_.I(kTableAddress) = std::max(h.currentAddressPer * e_.m_nImpPointsPerDecade[band - 1], 1);
        e_.m_fSumScale = static_cast<float>((h.periods - 1) * b_.I(kTableAddress));
        e_.QueueRunText(dc_, kStatusX, b_.I(kStatusRowY), FtHighStatusLine(d, manual, b_.F(kSensAmpsPerVolt)));
        if (e_.m_bDcOffsetComp) e_.CompensateDcOffset();
        vmax = -10.0f;
        vmin = 10.0f;
        if (!ReadRecord(d, false, 1.0f, vmax, vmin)) return false;
        if (manual) break;
        const float limit = Scaled(e_.m_nRange1 == 1 ? 9.9f : 2.48f, index_, 2.0f);
        if (vmax > limit || vmin < -limit) {
            if (index_ == 0) {
                if (e_.m_nRange1 == 0) e_.SetRanges(1, 1);
                break;
            }
            --index_;
            e_.SetSensitivityForFrequencyFt(index_, h.sensHz);
            continue;
        }
        break;
    }
    // D5: the current at the twelve tones.
    e_.Fft(h.samples);
    const float* re = e_.Buffer(kBufWork1);
    const float* im = e_.Buffer(kBufWork2);
    for (int k = 0; k < kFtTones; ++k) {
        toneRe_[k] = re[kFtToneBins[k]];
        toneIm_[k] = im[kFtToneBins[k]];
    }
    // D6: the potential pass.
    e_.SendCommand(kCmdPotentialOn);
    const float gain = e_.SelectPotentialGain(e_.m_fInitE, h.sensHz);
    b_.I(kTableAddress) = std::max(h.potentialAddress / h.periods, 1);
    e_.m_fSumScale = static_cast<float>((h.periods - 1) * b_.I(kTableAddress));
    if (!ReadRecord(d, true, gain, vmax, vmin)) return false;
    e_.Fft(h.samples);
    // D7: the potential measurement closed, the offset output and the current stages back.
    const int code = b_.I(kSensCode1);
    e_.SetCellConfig(code, 0, b_.I(kGainStage1 + 1), b_.I(kGainStage1 + 2));
    e_.SendCommand(kCmdPotentialOff);
    e_.SetIBias(e_.m_bDcOffsetComp ? e_.m_fDcOffsetVolts : 0.0f);
    e_.SetCellConfig(code, b_.I(kGainStage1), b_.I(kGainStage1 + 1), b_.I(kGainStage1 + 2));
    // D8: the twelve points, highest first.
    for (int k = 0; k < kFtTones; ++k) {
        // No current at a tone leaves no impedance: the point is an overload and is not stored.
        const FtImpedance z = FtToneImpedance(re[kFtToneBins[k]], im[kFtToneBins[k]], toneRe_[k], toneIm_[k]);
        if (z.ok && !Store(FtToneFrequency(d, k), z.zre, z.zim)) return false;
    }
    e_.ShowLivePlot();
    if (e_.CheckStopPause(dc_)) return false;
    if (g_bRedrawRequest) e_.RedrawLivePlot(dc_);
    const float amps = b_.F(kSensAmpsPerVolt);
    if (e_.CheckAbortLevel(dc_, vmax * amps)) return false;
    if (e_.CheckAbortLevel(dc_, vmin * amps)) return false;
    return !Ended();
}

bool FtRun::Store(float hz, float zre, float zim)
{
    float* X = e_.XBuffer();
    float* Y = e_.YBuffer();
    const int half = e_.m_nMaxPoints / 2;
    const int n = e_.m_nPointCount;
    if (!X || !Y || n >= half || static_cast<size_t>(half + n) >= e_.BufferSize(kBufY) ||
        static_cast<size_t>(n) >= e_.BufferSize(kBufX))
        return false;
    X[n] = hz;
    Y[n] = zre;
    Y[half + n] = zim;
    e_.SmoothImpedanceTail();
    e_.LogImpedancePoint(n, half);
    e_.PlotImpedancePoint(dc_, X[n], Y[n], Y[half + n]);
    e_.m_nPointCount = n + 1;
    return true;
}

bool FtRun::LowDecade(int d)
{
    const FtLowDecade& l = FtLowDecadeOf(d);
    const int band = l.band;
    if (d == 1) e_.SetRanges(1, 1);
    if (!FtEntersLowDecade(d, high_, low_, e_.m_nImpPointsPerDecade[band - 1])) return true;
    if (e_.m_bStabilizingCap) e_.SendCommand(kCmdStabilizingCap);
    e_.m_bDcOffsetComp = e_.m_nBiasDcMode >= l.compensateFrom ? 1 : 0;
    const bool manual = e_.m_nBandSens[band - 1] > 0;
    for (int k : FtLowSteps(d, e_.m_nImpPointsPerDecade[band - 1])) {
        if (Ended()) return false;
        const float f = FtLowFrequency(d, k);
        if (static_cast<double>(f) > static_cast<double>(high_)) continue;
        const FtFilterPair filters = FtLowFilters(d, k);
        e_.SetPotentialAndSignalFilters(filters.potential, filters.signal);
        e_.SetTimerWords(FtLowStepPeriod(d, k));
        e_.m_fSamplePeriod = FtLowStepPeriod(d, k);
        b_.I(kAcqTableAddress) = kFtSingleSineAddress;
        b_.I(kAcqTableStep) = l.tableStep;
        b_.I(kTableCount) = kFtTablePeriod;
        b_.I(kAcqSampleStep) = kFtTablePeriod / l.tableStep / 4;
        const int periods = FtLowPeriods(d, f, e_.m_fBandAverage[band - 1]);
        b_.I(kPeriods) = periods;
        const FtConv conv = FtLowConv(d, k);
        b_.I(kConvCount) = conv.count;
        b_.I(kConvCountHigh) = conv.high;
        e_.m_fSumScale = static_cast<float>(periods);

        float vmax = 0, vmin = 0;
        FtImpedance z;
        // An average below one period leaves nothing to sum (and a divisor of 0): the step is
        // passed over.
        if (periods > 0) {
            int tries = 0;
            bool steppedDown = false;
            if (manual) index_ = e_.m_nBandSens[band - 1] - 1;
            float n = 0, o = 0;
            for (;;) {
                if (index_ != e_.m_iSensIndex) {
                    e_.SetSensitivityForFrequencyFt(index_, l.sensHz);
                    if (e_.m_bDcOffsetComp) {
                        if (l.preCompensation != 0) {
                            if (hardwareOption_ == kHardwareOptionBooster) b_.I(kSensCode1) = 3;
                            e_.SetFilters(filters.potential, e_.FilterCodeForSensitivity(4, b_.I(kSensCode1)),
                                          l.preCompensation == 1 ? filters.signal : 5);
                        }
                        e_.CompensateDcOffset();
                    }
                }
                if (hardwareOption_ == kHardwareOptionBooster) b_.I(kSensCode1) = 3;
                e_.SetFilters(filters.potential, e_.FilterCodeForSensitivity(l.filterShift, b_.I(kSensCode1)),
                              filters.signal);
                if (Ended()) return false;
                float q[4] = {};
                if (!QuarterSums(q, vmax, vmin)) return false;
                const float ip = q[0] + q[1] - q[2] - q[3];
                const float iq = q[0] - q[1] - q[2] + q[3];
                const float amps = b_.F(kSensAmpsPerVolt);
                n = -amps * ip;
                o = -amps * iq;
                if (manual) break;
                const float limit = Scaled(9.9f, index_, l.divisorIndex1);
                if (vmax > limit || vmin < -limit) {
                    if (index_ == 0) break;
                    --index_;
                    ++tries;
                    steppedDown = true;
                    continue;
                }
                const float level = Scaled(0.5f, index_, l.divisorIndex1);
                if (vmax > level || vmin < -level) break;
                if (steppedDown || tries >= 12 || index_ > l.stepUpBound) break;
                ++index_;
                ++tries;
            }
            // No current at all leaves no impedance: an overload, nothing is stored.
            z = FtQuadratureImpedance(peak_, n, o);
        }
        if (z.ok) {
            if (!Store(f, z.zre, z.zim)) return false;
            const float* Y = e_.YBuffer();
            const int i = e_.m_nPointCount - 1;
            const float sre = Y[i], sim = Y[e_.m_nMaxPoints / 2 + i];
            const float zmag = std::sqrt(sre * sre + sim * sim);
            const float phase = sre == 0.0f ? -90.0f : std::atan2(sim, sre) * 180.0f / 3.1415927f;
            e_.QueueRunText(dc_, kStatusX, b_.I(kStatusRowY),
                            FtLowStatusLine(d, manual, f, zmag, phase, b_.F(kSensAmpsPerVolt)));
            e_.ShowLivePlot();
        }
        if (static_cast<double>(f) < static_cast<double>(low_)) return false; // the first point below Low is the last
        if (e_.CheckStopPause(dc_)) return false;
        if (g_bRedrawRequest) e_.RedrawLivePlot(dc_);
        if (e_.CheckAbortLevel(dc_, vmax * b_.F(kSensAmpsPerVolt))) return false;
    }
    return !Ended();
}

void FtRun::End()
{
    LayOutImaginaryBehindReal(e_);
    e_.PutOutRunOutput(dc_, true);
    e_.SetIBias(0.0f);
    e_.CellOff();
    e_.ShowLivePlot(true);
}

} // namespace

void CRunEngine::RunImpedanceFt(platform::DeviceContext* dc) { FtRun(*this, dc).Run(); }

} // namespace qrx
