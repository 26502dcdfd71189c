// The single-frequency impedance sweeps: band by band from High Frequency down to Low
// Frequency, or upward from Low to High, each point measured at its nominal grid frequency
// (sampled records above 100 Hz, quadrature sums of a played sine table below), then stored,
// smoothed, logged, shown and plotted. Whatever ends a sweep - its last point, Low passed, Stop,
// an abort level, an instrument that falls silent - the points so far are kept, Z'' is moved
// behind Z' and the cell is switched off.
#include "run/ac/ac_impedance_sweep.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "document/lb_doc.h"
#include "link/serial_link.h"
#include "platform/clock/clock.h"
#include "platform/text/format.h"
#include "run/ac/ac_measure_point.h"
#include "run/ac/ac_run_common.h"
#include "run/run_engine.h"

namespace qrx {

namespace {

// Block words.
constexpr int kLinkOk = 171, kRunStopped = 172;
// Indices into the engine's ParamBlock. The same block is read as integers through b_.I and as
// floats through b_.F; kSensAmpsPerVolt is read as a float, the others here as integers.
constexpr int kStatusRowY = 180;
constexpr int kSineAmplitudeCode = 243;
constexpr int kRecordMode = 248;
constexpr int kRunSetupWord = 271;
constexpr int kSensAmpsPerVolt = 473;

constexpr uint16_t kCmdRunSetup = 43;
constexpr uint16_t kCmdStabilizingCap = 38;
constexpr uint16_t kCmdSineGenerator = 98;

constexpr int kStatusX = 100;

// Columns are base, top, enterHigh, enterLow and extraBelow. The entry limits lie at or just
// inside the decade, so a frequency on a boundary picks one band. With High = 10 Hz, band 5 needs
// more than 10.01 and is passed over; band 6 is entered and, as 10 lies below 10.1, may use its
// extra grid point j = p, which is 10 Hz.
constexpr SweepBand kBands[kSweepBands] = {
    {100000, 1000000, 100000, 1e30, 1010000},
    {10000, 100000, 10000.0001, 99999.9999, 101000},
    {1000, 10000, 1000.0001, 9999.9999, 10100},
    {100, 1000, 100.0001, 999.9999, 1010},
    {10, 100, 10.01, 99.9, 101},
    {1, 10, 1.01, 9.99, 10.1},
    {0.1, 1, 0.101, 0.999, 1.01},
    {0.01, 0.1, 0.0101, 0.0999, 0.101},
    {0.001, 0.01, 0.00101, 0.00999, 0.0101},
    {0.0001, 0.001, 0.000101, 0.000999, 0.00101},
    {0.00001, 0.0001, 0.0000101, 0.0000999, 0.000101},
};

// The two filter codes of each band, at the band's start.
constexpr int kBandFilters[kSweepBands][2] = {{6, 0}, {6, 0}, {6, 0}, {6, 1}, {3, 3}, {4, 4},
                                              {5, 5}, {6, 6}, {7, 7}, {8, 8}, {8, 8}};

// Decimals of the frequency in the status line, and whether the automatic form ends in four
// blanks rather than five.
constexpr int kStatusDecimals[kSweepBands] = {1, 1, 1, 1, 1, 2, 3, 4, 5, 6, 7};
constexpr bool kAutoFourBlanks[kSweepBands] = {true, false, false, false, false, false,
                                               true, true,  false, false, false};

// The DC offset compensation of a band by the "Bias DC Current During Run" choice.
bool OffsetCompensated(int band, int biasMode)
{
    // The slower the band, the lower the choice that suffices: 1 compensates bands 9 to 11, 2 adds
    // bands 7 and 8, 3 adds bands 5 and 6, and 4 adds bands 1 to 4.
    if (band <= 4) return biasMode == 4;
    if (band <= 6) return biasMode >= 3;
    if (band <= 8) return biasMode >= 2;
    return biasMode >= 1;
}

double Wide(float x) { return static_cast<double>(x); }

} // namespace

// ---- data ---------------------------------------------------------------------------------------

const SweepBand& SweepBandOf(int band) { return kBands[std::clamp(band, 1, kSweepBands) - 1]; }

bool SweepEntersBand(int band, float high, float low, int pointsPerDecade)
{
    // The range test has to come before SweepBandOf, which clamps a bad band number instead of
    // rejecting it.
    if (band < 1 || band > kSweepBands || pointsPerDecade == 0) return false;
    const SweepBand& b = SweepBandOf(band);
    return Wide(high) > b.enterHigh && Wide(low) < b.enterLow;
}

float SweepGridFrequency(int band, int j, int p)
{
    // Guards the division j / p below.
    if (p == 0) return static_cast<float>(SweepBandOf(band).base);
    // The start index, the plan, the estimate and the run take their frequencies from here, so the
    // rounding order must stay the same for all of them. Band 4 with p = 12 and j = 6 gives 3.1623
    // x 100 = 316.23 Hz.
    const float power = static_cast<float>(std::pow(10.0, static_cast<double>(j) / static_cast<double>(p)));
    return power * static_cast<float>(SweepBandOf(band).base);
}

int SweepStartIndex(int band, int p, float high, bool extraAlways)
{
    if (p < 1) return 0;
    const SweepBand& b = SweepBandOf(band);
    const float target = band == 1 ? high : std::min(high, static_cast<float>(b.top));
    // The extra point matters when High sits at the band's top and the band above is not entered.
    // With High well above the top, the search stops at p - 1, because the band above supplies the
    // shared decade frequency as its own j = 0.
    const int last = (extraAlways || Wide(high) < b.extraBelow) ? p : p - 1;
    int best = 0;
    // Distance is taken in Hz, not in log f. With band 4 and p = 2 the grid is 100, 316.2 and 1000
    // Hz: High = 200 picks 100 Hz (100 away against 116.2), while High = 300 picks 316.2 Hz, so a
    // sweep can start slightly above High.
    float bestDiff = std::fabs(SweepGridFrequency(band, 0, p) - target);
    for (int j = 1; j <= last; ++j) {
        const float d = std::fabs(SweepGridFrequency(band, j, p) - target);
        if (d < bestDiff) {
            best = j;
            bestDiff = d;
        }
    }
    return best;
}

int AscendingFirstIndex(int band, int p, float low, int end)
{
    // The factor 0.9999 keeps a Low that lies on the grid from being lost to rounding. Band 4 with
    // p = 2 and Low = 300 gives j = 1 (316.2 Hz). If no index before `end` qualifies, `end` itself
    // is returned and the band still measures one point.
    for (int j = 0; j < end; ++j)
        if (Wide(SweepGridFrequency(band, j, p)) >= 0.9999 * Wide(low)) return j;
    return std::max(end, 0);
}

SweepSpan SweepBandSpan(int band, float high, float low, int pointsPerDecade, bool ascending, bool firstBand)
{
    SweepSpan span;
    if (!SweepEntersBand(band, high, low, pointsPerDecade)) return span;
    span.entered = true;
    // Both directions share this index: a descending sweep begins at it and an ascending one stops
    // at it.
    const int end = SweepStartIndex(band, pointsPerDecade, high, ascending && band == 1);
    if (!ascending) {
        // The span runs down to j = 0 even when Low lies inside the band; in bands 5 to 11 it is
        // Store that ends the sweep at Low.
        span.from = end;
        span.to = 0;
        return span;
    }
    // The first band starts at Low; the measurement may then move that first point a little
    // below it (mains lock, sampling grid), which is kept: nothing tests against Low afterwards.
    span.from = firstBand ? AscendingFirstIndex(band, pointsPerDecade, low, end) : 0;
    span.to = end;
    return span;
}

std::vector<SweepPoint> SweepNominalPlan(float high, float low, const int* pointsPerDecade, bool ascending)
{
    std::vector<SweepPoint> plan;
    bool first = true;
    for (int k = 0; k < kSweepBands; ++k) {
        const int band = ascending ? kSweepBands - k : k + 1;
        const int p = pointsPerDecade[band - 1];
        const SweepSpan span = SweepBandSpan(band, high, low, p, ascending, first);
        if (!span.entered) continue;
        // Cleared by the first band really entered, not by the first one looked at, so that the
        // start at Low applies to the lowest band in use.
        first = false;
        const int step = span.to >= span.from ? 1 : -1;
        // The end test follows the push, so a span with from equal to `to` gives exactly one
        // point.
        for (int j = span.from;; j += step) {
            plan.push_back({band, j, SweepGridFrequency(band, j, p)});
            if (j == span.to) break;
        }
    }
    return plan;
}

float SweepRunTimeEstimate(const SweepEstimateInput& in, bool fastPort, bool ascending)
{
    const double high = Wide(in.high), low = Wide(in.low);
    // Both helpers take the band number from 1 and shift it to the array index.
    auto p = [&](int band) { return static_cast<float>(in.pointsPerDecade[band - 1]); };
    auto a = [&](int band) { return in.average[band - 1]; };
    float t = 0.0f;
    if (high > 100000) {
        if (!ascending && a(1) == 4.0f && high > 350000) t += fastPort ? 77.0f : 412.0f;
        else t += p(1) * (fastPort ? 1.9166666f : 7.75f);
    }
    if (high > 10000 && low < 100000) t += p(2) * (fastPort ? 1.9166666f : 7.3333335f);
    if (high > 1000 && low < 10000) t += p(3) * (fastPort ? 2.0833333f : 7.4166665f);
    // Bands 1 to 6 are charged for all p points, even if High or Low cuts the decade. For band 4
    // on the fast port with 12 points, a = 1 gives 22 s and a = 4 gives (39 + 22) / 12 x 12 = 61
    // s.
    if (high > 100 && low < 1000) t += ((a(4) - 1.0f) * 13.0f + (fastPort ? 22.0f : 56.0f)) / 12.0f * p(4);
    if (high > 10 && low < 100) t += ((a(5) - 1.0f) * (fastPort ? 13.8f : 13.0f) + 17.0f) / 12.0f * p(5);
    if (high > 1 && low < 10) t += ((a(6) - 1.0f) * 13.0f + (fastPort ? 14.0f : 16.0f)) / 12.0f * p(6);
    // From band 7 down a point's periods dominate, so the points between Low and High are counted
    // one by one: a periods plus 0.3 s each. At 0.1 Hz with a = 2 that is 20.3 s.
    for (int band = 7; band <= kSweepBands; ++band) {
        const double base = SweepBandOf(band).base;
        if (!(high > 1.0001 * base && low < 9.999 * base)) continue;
        const int n = in.pointsPerDecade[band - 1];
        for (int j = 0; j < n; ++j) {
            const float f = SweepGridFrequency(band, j, n);
            if (Wide(f) > 0.9999 * low && Wide(f) < 1.0001 * high) t += a(band) / f + 0.3f;
        }
        if (band == 8) t += 100.0f;
    }
    return t;
}

std::string SweepStatusLine(int band, bool manual, float hz, float zmag, float phase, float ampsPerVolt)
{
    const int k = std::clamp(band, 1, kSweepBands) - 1;
    // The format is assembled at run time, so its four conversions must stay in step with the four
    // doubles passed below.
    std::string format = "Freq=%." + std::to_string(kStatusDecimals[k]) + "fHz  Z=%.3e  Phase=%.1f  ";
    format += manual ? "ManuSens=%4.0e     " : (kAutoFourBlanks[k] ? "AutoSens=%4.0e    " : "AutoSens=%4.0e     ");
    return platform::Format(format.c_str(), static_cast<double>(hz), static_cast<double>(zmag),
                            static_cast<double>(phase), static_cast<double>(ampsPerVolt));
}

void FillImpedanceRunSettings(const CLbDoc& doc, CRunEngine& e)
{
    // RunBand reads both arrays, so they must be filled before a sweep starts. A sensitivity above
    // 0 means manual; 0 or less is treated as automatic.
    const ParamSet& p = doc.m_presentParams;
    for (int b = 0; b < kSweepBands; ++b) {
        e.m_fBandAverage[b] = p.m_fCycles[b];
        e.m_nBandSens[b] = doc.m_nImpBandSens[b];
    }
}

// ---- the sweeps -----------------------------------------------------------------------------------

namespace {

// One sweep, built for a single run. Run calls SetUp, then Descend or Ascend, which hand each
// entered band to RunBand; that measures point by point and passes each result to Store. A false
// return from any of these means the run is over, and the callers simply unwind to End.
class ImpedanceSweep {
public:
    ImpedanceSweep(CRunEngine& e, platform::DeviceContext* dc, bool ascending)
        : e_(e), b_(e.m_block), dc_(dc), ascending_(ascending)
    {}
    void Run();

private:
    bool SetUp();
    void Descend();
    void Ascend();
    // One band from grid index `from` to `to` (either direction); false when the run ends.
    bool RunBand(int band, int from, int to);
    // P1 .. P9 for one measured point; false when the run ends.
    bool Store(int band, const CRunEngine::AcPointResult& r);
    void End();
    // Many engine calls used here return no status, so this is polled between steps to notice a
    // stop or a lost link.
    bool Ended() const { return b_.I(kRunStopped) != 0 || e_.m_bLinkLost != 0; }
    void DrawPane(bool right);
    void GeneratorOff();

    CRunEngine& e_;
    ParamBlock& b_;
    platform::DeviceContext* dc_;
    bool ascending_;
    float low_ = 0, high_ = 0, peak_ = 0;
};

void ImpedanceSweep::Run()
{
    low_ = e_.m_fImpFrequency[0];
    high_ = e_.m_fImpFrequency[1];
    if (SetUp()) {
        if (ascending_) Ascend();
        else Descend();
    }
    // Also reached when SetUp fails, because the cell may already be on by then, for example when
    // the quiet time is interrupted.
    End();
}

void ImpedanceSweep::DrawPane(bool right) { DrawBodePane(e_, dc_, right, low_, high_); }

void ImpedanceSweep::GeneratorOff()
{
    // The amplitude word must be zero before the generator command is sent.
    b_.I(kSineAmplitudeCode) = 0;
    e_.SendCommand(kCmdSineGenerator);
}

bool ImpedanceSweep::SetUp()
{
    // The Bode panes, log f from Low to High: log |Z| 0 .. 2 left, -phase -5 .. 45 right.
    DrawPane(false);
    DrawPane(true);
    e_.SelectWholeArea(dc_);
    e_.ShowLivePlot(true);

    peak_ = PeakOfRms(e_.m_fAmplitude);
    if (e_.m_bStabilizingCap) e_.SendCommand(kCmdStabilizingCap);
    // The sine tables serve bands 5 to 11, which are entered only with Low under 100 Hz. A nonzero
    // result is a failed upload and ends the run before the cell is switched on.
    if (Wide(low_) < 100.0 &&
        e_.UploadSineTables(dc_, SineTableKind::SingleFrequency, kSingleFrequencyTables, 2, peak_) != 0)
        return false;
    e_.m_nPointCount = 0;
    e_.SetPotentials(b_.F(458), b_.F(459));
    if (!DropsAndPreconditioning(e_, dc_)) return false;
    e_.SetSensitivityForFrequency(ascending_ ? 4 : 3, high_);
    e_.CellOn();
    if (e_.QuietTime(dc_) || !b_.I(kLinkOk) || Ended()) return false;
    if (e_.m_bRotateDuringRun) e_.RotatorOn();
    else e_.RotatorOff();

    SweepEstimateInput in;
    in.high = high_;
    in.low = low_;
    std::copy(std::begin(e_.m_nImpPointsPerDecade), std::end(e_.m_nImpPointsPerDecade), in.pointsPerDecade);
    std::copy(std::begin(e_.m_fBandAverage), std::end(e_.m_fBandAverage), in.average);
    e_.m_fRunTime = SweepRunTimeEstimate(in, g_bFastComPort != 0, ascending_);
    e_.m_fLastRemaining = 1000000.0f;

    // Started after preconditioning and quiet time, so neither counts towards the acquisition
    // time.
    e_.StartAcquisitionClock();
    if (ascending_) {
        // Bands 11 to 3 measure on the 10 V ranges with the generator stopped; the FFT
        // bands set the generator point by point, bands 2 and 1 their own ranges.
        e_.SetRanges(1, 1);
        b_.I(kRecordMode) = 0;
        e_.SetIBias(0.0f);
        GeneratorOff();
    } else {
        e_.SetIBias(0.0f);
    }
    return !Ended();
}

void ImpedanceSweep::Descend()
{
    for (int band = 1; band <= kSweepBands; ++band) {
        // This step and the ones after bands 2 and 4 stand outside the entry test on purpose of
        // order: a sweep starting at 50 Hz skips bands 1 to 4 but still needs the record mode
        // cleared, the 10 V ranges set and the generator stopped before band 5.
        if (band == 4) b_.I(kRecordMode) = 0;
        const SweepSpan span = SweepBandSpan(band, high_, low_, e_.m_nImpPointsPerDecade[band - 1], false, false);
        if (span.entered && !RunBand(band, span.from, span.to)) return;
        if (band == 2) e_.SetRanges(1, 1);
        if (band == 4) {
            GeneratorOff();
            e_.SetRanges(1, 1);
        }
        if (Ended()) return;
    }
}

void ImpedanceSweep::Ascend()
{
    bool first = true;
    for (int band = kSweepBands; band >= 1; --band) {
        const SweepSpan span = SweepBandSpan(band, high_, low_, e_.m_nImpPointsPerDecade[band - 1], true, first);
        if (!span.entered) continue;
        first = false;
        if (!RunBand(band, span.from, span.to)) return;
    }
}

bool ImpedanceSweep::RunBand(int band, int from, int to)
{
    const int k = band - 1;
    e_.m_bDcOffsetComp = OffsetCompensated(band, e_.m_nBiasDcMode) ? 1 : 0;
    int savedSetup = 0;
    // Band 1 measures with the run setup word at 1. The earlier value is kept here and sent back
    // after the band's last point.
    if (band == 1) {
        savedSetup = b_.I(kRunSetupWord);
        b_.I(kRunSetupWord) = 1;
        e_.SendCommand(kCmdRunSetup);
    }
    e_.SetPotentialAndSignalFilters(kBandFilters[k][0], kBandFilters[k][1]);
    if (band <= 2) e_.SetRanges(0, 0);
    if (band >= 5 && e_.m_bStabilizingCap) e_.SendCommand(kCmdStabilizingCap);

    CRunEngine::AcPointSettings s;
    // An ascending sweep passes 0 because its first point may be moved slightly below Low and must
    // still be kept.
    s.lowFreq = ascending_ ? 0.0f : low_;
    s.manualSens = std::max(e_.m_nBandSens[k], 0);
    s.average = e_.m_fBandAverage[k];
    if (ascending_) {
        if (band == 1) s.firstDivider = 90;
        if (band == 4) s.predictionOffset = 1.7f;
        if (band == 5) s.predictionOffset = 1.9f;
        if (band == 5 || band == 6) s.tooLargePeakToPeak = 2.0f;
    }
    // Shared by all points of this band and fresh for the next one, so nothing in it carries over
    // between bands.
    CRunEngine::AcBandState state;
    const int p = e_.m_nImpPointsPerDecade[k];
    const int step = to >= from ? 1 : -1;
    for (int j = from;; j += step) {
        if (Ended()) return false;
        const float f = SweepGridFrequency(band, j, p);
        const CRunEngine::AcPointResult r = e_.MeasureImpedancePoint(dc_, band, f, s, state);
        // An overloaded point still counts as Measured and is dealt with in Store; any other
        // status ends the run.
        if (r.status != CRunEngine::AcPointStatus::Measured) return false;
        if (!Store(band, r)) return false;
        if (j == to) break;
    }
    if (band == 1) {
        e_.SelectPotentialRange(peak_);
        e_.SleepMs(3);
        b_.I(kRunSetupWord) = savedSetup;
        e_.SendCommand(kCmdRunSetup);
    }
    return !Ended();
}

bool ImpedanceSweep::Store(int band, const CRunEngine::AcPointResult& r)
{
    float* X = e_.XBuffer();
    float* Y = e_.YBuffer();
    // While the sweep runs, Y holds Z' from index 0 and Z'' from `half`. With m_nMaxPoints = 1000,
    // point 3 goes to Y[3] and Y[503], and at most 500 points fit.
    const int half = e_.m_nMaxPoints / 2;
    const int n = e_.m_nPointCount;
    const bool manual = e_.m_nBandSens[band - 1] > 0;
    // A point that overloaded the converters has no impedance: nothing is stored, the sweep
    // goes on.
    if (!r.overload) {
        if (!X || !Y || n >= half || static_cast<size_t>(half + n) >= e_.BufferSize(kBufY) ||
            static_cast<size_t>(n) >= e_.BufferSize(kBufX))
            return false; // the buffers are full
        X[n] = r.hz;
        Y[n] = r.zre;
        Y[half + n] = r.zim;
        // Needs the new point already in the buffers. The log, status line and plot come
        // afterwards, and the point count is raised last.
        e_.SmoothImpedanceTail();
        e_.LogImpedancePoint(n, half);
        e_.QueueRunText(dc_, kStatusX, b_.I(kStatusRowY),
                        SweepStatusLine(band, manual, X[n], e_.m_fZmag, e_.m_fZphase, b_.F(kSensAmpsPerVolt)));
        e_.PlotImpedancePoint(dc_, X[n], Y[n], Y[half + n]);
        e_.ShowLivePlot();
        e_.m_nPointCount = n + 1;
    }
    // Bands 1 to 4 skip the tests below; RunBand checks Ended before their next point.
    if (band < 5) return true;
    // Tested after storing, so the first point below Low is kept as the last one of a descending
    // sweep.
    if (!ascending_ && Wide(r.hz) < Wide(low_)) return false;
    if (e_.CheckStopPause(dc_)) return false;
    if (g_bRedrawRequest) e_.RedrawLivePlot(dc_);
    // The peak is in volts; multiplied by the sensitivity in A/V it becomes the current that is
    // compared.
    if (e_.CheckAbortLevel(dc_, e_.m_sums.peakMax1 * b_.F(kSensAmpsPerVolt))) return false;
    return true;
}

void ImpedanceSweep::End()
{
    // Must precede the output, which otherwise would find Z'' still at the middle of the buffer.
    LayOutImaginaryBehindReal(e_);
    e_.PutOutRunOutput(dc_, true);
    if (ascending_) {
        // An ascending sweep may finish in bands 1 or 2, which use other ranges, so the 10 V
        // ranges, record mode and generator are put back here.
        e_.SetRanges(1, 1);
        b_.I(kRecordMode) = 0;
        e_.SetIBias(0.0f);
        GeneratorOff();
    } else {
        e_.SetIBias(0.0f);
    }
    e_.CellOff();
    e_.ShowLivePlot(true);
}

} // namespace

void CRunEngine::RunImpedance(platform::DeviceContext* dc) { ImpedanceSweep(*this, dc, false).Run(); }

void CRunEngine::RunImpedanceAscending(platform::DeviceContext* dc) { ImpedanceSweep(*this, dc, true).Run(); }

} // namespace qrx
