// Electrochemical noise: the cell is left alone (never switched on) while the instrument sums
// the current, the potential against the open-circuit potential, or both, over nearly every
// sample interval for the run time. For the potential the loop first finds the open-circuit
// potential, puts its negative on an offset output and amplifies what remains by the
// potential gain. Long runs keep the buffers bounded by averaging pairs.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "document/lb_doc.h"
#include "link/instr_command_code.h"
#include "platform/clock/clock.h"
#include "platform/text/checked_number.h"
#include "platform/text/format.h"
#include "platform/ui/message_box.h"
#include "run/dc/time_loop_common.h"
#include "run/run_engine.h"

namespace qrx {

namespace {

// RunEcn and RunEcnDual each build a NoiseLoop and call Run once; a single-signal run records
// current or potential, a dual run both. Run fixes the mode and the axes, Prologue prepares the
// instrument up to the start command, and Acquire then reads samples until time, a stop or a
// failure ends the loop. A raw sum becomes volts, then a cell value, and gathers in sum_ until
// StorePoint writes the mean to the buffers. Prologue must come before Acquire, because it sets
// n_, the conversion count that Volts needs. In a dual run the upper half of Y holds the
// potentials until LayOutBothChannels closes the gap.
constexpr int kTextX = 100;
constexpr int kPotentialTextX = 5100;
constexpr uint16_t kOpenCircuitBegin = 48, kOpenCircuitEnd = 47;
constexpr int kPotentialInput = 9;
constexpr float kRestAgreement = 0.0001f; // V between two readings of the open-circuit potential
constexpr float kRestWindow = 0.1f;       // s of conversions per reading
constexpr float kOffsetLimit = 9.999f;
constexpr float kSumCap = 16777216.0f;
constexpr uint32_t kControlSettleMs = 100;
constexpr float kPotentialRange = 0.000001f; // V: the first potential range of potential mode
constexpr float kPotentialRange2 = 0.00001f; // V: that of the right pane in both-mode

float GainOfIndex(int index)
{
    static const float kGain[4] = {1.0f, 10.0f, 100.0f, 1000.0f};
    return kGain[std::clamp(index, 0, 3)];
}

// The stage flags (first, second, third) of the potential gain index.
void GainStagesOfIndex(int index, int* a, int* b, int* c)
{
    *a = index >= 3 ? 1 : 0;
    *b = index >= 2 ? 1 : 0;
    *c = index >= 1 ? 1 : 0;
}

// N of a window of `window` s: block words 288/289 and 465.
float StoreNoiseSumCount(ParamBlock& b, float window)
{
    // Word 73 is the time of one conversion in seconds; zero there gives a count of zero instead
    // of a division by zero.
    float n = b.F(73) > 0.0f ? window / b.F(73) : 0.0f;
    // Written as a negated test so that NaN is caught as well as a negative window, which arises
    // when the overhead taken off by the caller exceeds the sample interval.
    if (!(n > 0.0f)) n = 0.0f;
    // The cap is 2^24, up to which a float holds whole numbers exactly, so the count survives the
    // trip through word 465 unchanged.
    n = std::min(n, kSumCap);
    const int64_t count = platform::TruncHeld<int64_t>(n);
    // The count is split into a high and a low 16-bit part. For example 100000 gives 1 in word 289
    // and 34464 in word 288, and word 465 puts them together again as 65536 + 34464.
    b.I(289) = static_cast<int32_t>(count >> 16);
    b.I(288) = static_cast<int32_t>(count & 0xFFFF);
    b.F(465) = static_cast<float>(b.I(289)) * 65536.0f + static_cast<float>(b.I(288));
    return b.F(465);
}

// The noise loops' shared state and steps.
class NoiseLoop {
public:
    NoiseLoop(CRunEngine& e, platform::DeviceContext* dc, bool dual) : e_(e), b_(e.m_block), dc_(dc), dual_(dual) {}
    void Run();

private:
    void SetUpDisplay();
    void DrawPanes();
    bool Prologue();
    void Acquire();
    bool StorePoint(float value, float potential);
    void GrowTimeAxis();
    void EndByTime();
    void LayOutBothChannels();
    float Volts(float raw, int channel) const { return e_.ValueToVolts(raw, channel, n_); }

    CRunEngine& e_;
    ParamBlock& b_;
    platform::DeviceContext* dc_;
    bool dual_;
    // 0 records the current, 1 the potential, 2 both; a dual run has mode 2 and a single one 0 or
    // 1.
    int mode_ = 0;
    float t_ = 0.0f, runTime_ = 0.0f, gain_ = 1.0f, n_ = 1.0f;
    // k_ is the next free buffer index, c_ the number of samples averaged into one point, and
    // countdown_ the samples still due before the next point is stored.
    int k_ = 0, c_ = 1, countdown_ = 1;
    float te_ = 0.0f, sum_ = 0.0f;
};

void NoiseLoop::Run()
{
    mode_ = dual_ ? 2 : std::clamp(e_.m_nNoiseMode, 0, 1);
    b_.I(296) = mode_;
    t_ = e_.m_fSampleIntervalParam;
    e_.m_fSampleInterval = t_;
    // A negative run time counts as zero.
    runTime_ = std::max(e_.m_fRunTimeParam, 0.0f);
    gain_ = GainOfIndex(e_.m_nPotentialGainIndex);
    // The remaining time that the waits show counts from here until the data start.
    e_.m_dwStartTick = platform::GetClock().TickCount();
    e_.m_fLastRemaining = 1000000.0f;
    e_.SetTimerWords(t_);
    SetUpDisplay();
    if (!Prologue()) {
        if (mode_ != 0) e_.SendCommand(kOpenCircuitEnd);
        if (dual_) LayOutBothChannels();
        return;
    }
    Acquire();
    if (mode_ != 0) e_.SendCommand(kOpenCircuitEnd);
    if (dual_) {
        e_.SleepMs(3);
        LayOutBothChannels();
    }
}

void NoiseLoop::SetUpDisplay()
{
    CGraphRenderer& r = e_.m_plot;
    // The axis first shows at most 500 intervals and grows later. With 0.1 s intervals a 200 s run
    // starts with 50 s in view, while a 20 s run is shown whole.
    const float end = std::min(runTime_, 500.0f * t_);
    if (mode_ == 1) b_.F(463) = kPotentialRange;
    r.m_nEcnMode = mode_;
    if (!dual_) {
        r.m_fXMin = 0.0f;
        r.m_fXMax = end;
        r.m_fYMin = -b_.F(463);
        r.m_fYMax = b_.F(463);
        r.m_nPlotKind = 0;
        if (dc_) {
            r.SetAxisTitles();
            r.DrawXAxis(dc_);
            r.DrawYAxis(dc_);
            r.m_bPenUp = true;
            r.PrepareCurveStyle(dc_);
        }
        return;
    }
    b_.F(464) = kPotentialRange2;
    // A pane's range takes four words in a row: start and end of the time axis, then bottom and
    // top of the value axis. GrowTimeAxis relies on this order when it changes words 87 and 91.
    auto setPane = [&](int word, float range) {
        b_.F(word) = 0.0f;
        b_.F(word + 1) = end;
        b_.F(word + 2) = -range;
        b_.F(word + 3) = range;
    };
    setPane(86, b_.F(463));
    setPane(90, b_.F(464));
    DrawPanes();
}

// Both panes from block words 86..93: the current left, the potential right.
void NoiseLoop::DrawPanes()
{
    if (!dc_) return;
    CGraphRenderer& r = e_.m_plot;
    for (int pane = 0; pane < 2; ++pane) {
        if (pane == 0) e_.SelectLeftPane(dc_);
        else e_.SelectRightPane(dc_);
        r.m_nPlotKind = pane;
        r.SetAxisTitles();
        r.DrawXAxis(dc_);
        r.DrawYAxis(dc_);
    }
    // Leaves plot kind 0 and the whole area selected, the state that StorePoint also restores
    // after drawing in the panes.
    r.m_nPlotKind = 0;
    r.m_bPenUp = true;
    r.PrepareCurveStyle(dc_);
    e_.SelectWholeArea(dc_);
}

// Everything up to the start command; false when the run ends before it.
bool NoiseLoop::Prologue()
{
    e_.NewMercuryDrop();
    e_.SetSwitch3(0);
    e_.SetSwitch1(1);
    e_.SetSwitch2(1);
    if (e_.QuietTime(dc_)) return false;
    // With the link down no data would ever come, so the run ends here before the loop can wait
    // for them.
    if (b_.I(171) == 0 || e_.m_bLinkLost) return false;

    int a = 0, bb = 0, c = 0;
    GainStagesOfIndex(e_.m_nPotentialGainIndex, &a, &bb, &c);
    if (!dual_) {
        // The rest potential is measured with the gain stages off, because its conversion to volts
        // has no gain factor. The offset is set next and the stages come on last; the other way
        // round the whole rest potential would be amplified, not just the noise on it.
        e_.SetGainStages(0, 0, 0);
        if (mode_ == 1) {
            e_.SendCommand(kOpenCircuitBegin);
            e_.SleepMs(100);
            if (!e_.MeasureNoiseRestPotential(dc_, &e_.m_fEoc)) return false;
            e_.SetIBias(CRunEngine::NoiseOffset(e_.m_fEoc, e_.m_nPotentialGainIndex));
            if (e_.m_nPotentialGainIndex > 0) e_.SetGainStages(a, bb, c);
        }
        // The summing window is the interval less a fixed overhead. With an interval of 0.1 s and
        // 0.001 s in word 466 it is 0.1 - 0.008 - 0.0003 = 0.0917 s.
        n_ = StoreNoiseSumCount(b_, t_ - 8.0f * b_.F(466) - 0.0003f);
    } else {
        e_.SetEGainStages(0, 0, 0);
        if (!e_.MeasureNoiseRestPotential(dc_, &e_.m_fEoc)) return false;
        e_.SetE2Offset(CRunEngine::NoiseOffset(e_.m_fEoc, e_.m_nPotentialGainIndex));
        if (e_.m_nPotentialGainIndex > 0) e_.SetEGainStages(a, bb, c);
        // Two sums must fit in one interval, so each signal gets half of it less its own overhead:
        // 0.05 - 0.005 = 0.045 s with the same numbers.
        n_ = StoreNoiseSumCount(b_, t_ / 2.0f - 5.0f * b_.F(466));
    }
    // Volts needs a count above zero; the block words keep the zero that was stored.
    if (!(n_ > 0.0f)) n_ = 1.0f;
    b_.I(295) = 5;
    e_.SendCommand(CMD_RUN_ECN);
    if (b_.I(171) == 0) return false;
    e_.WaitForFirstData(dc_);
    e_.ExpectDataEvery(t_);
    return !b_.I(172);
}

void NoiseLoop::Acquire()
{
    // In a dual run both signals share the Y buffer, so each has half the points.
    const int capacity = dual_ ? e_.m_nMaxPoints / 2 : e_.m_nMaxPoints;
    float* Y = e_.YBuffer();
    // Averaging pairs needs room for at least two points.
    if (!e_.XBuffer() || !Y || capacity < 2) return;
    k_ = 0;
    e_.m_nPointCount = 0;
    // With both at one, each sample becomes a point until the buffers fill for the first time.
    c_ = 1;
    countdown_ = 1;
    te_ = 0.0f;
    sum_ = 0.0f;
    b_.F(71) = 0.0f;
    e_.StartAcquisitionClock();
    const float B = t_;
    const float ampsPerVolt = b_.F(473);
    int64_t axisSamples = 0;
    for (;;) {
        // The time comes from the sample number rather than from adding intervals up, so rounding
        // errors do not pile up over a long run.
        te_ = timeloop::TimeOfSample(++axisSamples, B);
        if (e_.CheckStopPause(dc_)) break;
        // Half an interval of slack keeps rounding from dropping the last sample. For 10 s at 0.1
        // s the sample at 10.0 is still read, and 10.1 exceeds 10.05 and ends the run.
        if (te_ > runTime_ + B / 2.0f) {
            EndByTime();
            break;
        }
        const float raw1 = e_.ReadUInt40(dc_);
        if (b_.I(172)) break;
        float raw2 = 0.0f;
        if (dual_) {
            // The instrument sends the current first and the potential second; both must be read
            // in each pass or the stream falls out of step.
            raw2 = e_.ReadUInt40(dc_);
            if (b_.I(172)) break;
        }
        const float u = Volts(raw1, 1);
        if (dc_) e_.SelectWholeArea(dc_);
        // Overflow: beyond the converter's limit, once a run with a beep for each signal.
        if (!dual_) {
            e_.CheckOverflow(dc_, u, 1);
        } else {
            e_.CheckOverflow(dc_, u, 1, "Current Overflow!");
            const float w = Volts(raw2, 2);
            if (std::fabs(w) > b_.F(108)) {
                // Word 174 holds the beep back after the first time, while the text is drawn again
                // for each sample beyond the limit.
                if (!b_.I(174)) platform::Beep();
                b_.I(174) = 1;
                e_.DrawRunText(dc_, kPotentialTextX, b_.I(181), "Potential Overflow!");
            }
        }
        // A cell current is -volts x A/V in every mode (the convention applies when stored).
        float value = 0.0f, potential = 0.0f;
        if (mode_ == 1) {
            value = -u / gain_;
        } else {
            value = -u * ampsPerVolt;
            // Word 71 gathers the charge as current times interval: 1e-6 A over 0.1 s adds 1e-7 C.
            // It is summed before StorePoint applies the sign convention, so the display polarity
            // does not affect it.
            b_.F(71) += value * B;
        }
        if (dual_) potential = Volts(raw2, 2) / -gain_;
        e_.LogValue(&te_);
        e_.LogValue(&value);
        if (dual_) e_.LogValue(&potential);
        sum_ += value;
        if (--countdown_ <= 0 && !StorePoint(value, potential)) break;
        GrowTimeAxis();
        if (g_bRedrawRequest) {
            e_.RedrawLivePlot(dc_);
            if (dc_) e_.SelectWholeArea(dc_);
        }
    }
    e_.PutOutRunOutput(dc_, true);
}

// Stores the mean of the samples since the last point (the potential of both-mode: the latest
// sample); false when the loop must end (an abort level).
bool NoiseLoop::StorePoint(float /*value*/, float potential)
{
    float* X = e_.XBuffer();
    float* Y = e_.YBuffer();
    const int half = e_.m_nMaxPoints / 2;
    // sum_ holds exactly c_ samples here, since countdown_ is reloaded from c_ after each stored
    // point.
    float y = sum_ / static_cast<float>(c_);
    if (mode_ != 1 && !e_.m_bCathodicPositive) y = -y;
    X[k_] = te_;
    Y[k_] = y;
    // The potentials start at index half, out of the way of the currents.
    if (dual_) Y[half + k_] = potential;

    std::string status;
    if (dual_)
        status =
            platform::Format("t = %+.3fs  Eoc = %.4fV i = %+.3eA  V = %.6fV    ", static_cast<double>(te_),
                             static_cast<double>(e_.m_fEoc), static_cast<double>(y), static_cast<double>(potential));
    else if (mode_ == 0)
        status = platform::Format("t = %+.3fs  i = %+.3eA    ", static_cast<double>(te_), static_cast<double>(y));
    else
        status = platform::Format("t = %+.3fs  Eoc = %.4fV  V = %.6fV    ", static_cast<double>(te_),
                                  static_cast<double>(e_.m_fEoc), static_cast<double>(y));
    e_.m_szStatus = status;
    e_.QueueRunText(dc_, kTextX, b_.I(180), status);
    if (!dual_) {
        e_.ScaleLivePlot(dc_, y);
        if (dc_) e_.PlotWrapped(dc_, te_, y);
    } else if (dc_) {
        e_.SelectLeftPane(dc_);
        e_.m_plot.m_nPlotKind = 0;
        e_.ScaleLivePlot(dc_, y);
        e_.PlotWrapped(dc_, te_, y);
        e_.SelectRightPane(dc_);
        e_.m_plot.m_nPlotKind = 1;
        e_.ScaleLivePlot2(dc_, potential);
        e_.PlotWrapped(dc_, te_, potential);
        e_.m_plot.m_nPlotKind = 0;
        e_.SelectWholeArea(dc_);
    }
    if (dc_) e_.ShowLivePlot();
    if (e_.CheckAbortLevel(dc_, y)) return false;

    const int capacity = dual_ ? half : e_.m_nMaxPoints;
    if (k_ == capacity - 1) {
        // Full: pairs are averaged, the interval of the kept points doubles.
        for (int p = 0; p < capacity / 2; ++p) {
            // A pair keeps its later time. With 8 slots at times 1 to 8, slots 0 to 3 end up with
            // 2, 4, 6 and 8. Working upwards in place is possible because index p never passes the
            // pair still to be read.
            X[p] = X[2 * p + 1];
            Y[p] = (Y[2 * p] + Y[2 * p + 1]) / 2.0f;
            if (dual_) Y[half + p] = (Y[half + 2 * p] + Y[half + 2 * p + 1]) / 2.0f;
        }
        // One less than the number of points kept, because the common increment below moves on to
        // the next free slot.
        k_ = capacity / 2 - 1;
        c_ *= 2;
        e_.m_fSampleInterval *= 2.0f;
    }
    sum_ = 0.0f;
    countdown_ = c_;
    ++k_;
    e_.m_nPointCount = k_;
    return true;
}

// Doubles the visible time when a sample passes its end, but not beyond the run time plus half an
// interval. From 50 s in an 80 s run at 0.1 s the axis goes to 80.05 s, not 100 s. Once that limit
// is reached it returns early, so nothing is redrawn for each further sample.
void NoiseLoop::GrowTimeAxis()
{
    CGraphRenderer& r = e_.m_plot;
    const float end = dual_ ? b_.F(87) : r.m_fXMax;
    if (!(te_ > end)) return;
    const float grown = std::min(2.0f * end, runTime_ + t_ / 2.0f);
    if (grown <= end) return;
    if (dual_) {
        b_.F(87) = grown;
        b_.F(91) = grown;
        if (dc_) {
            e_.SelectWholeArea(dc_);
            r.FillBackground(dc_);
            DrawPanes();
            const float* X = e_.XBuffer();
            const float* Y = e_.YBuffer();
            const int half = e_.m_nMaxPoints / 2;
            e_.SelectLeftPane(dc_);
            // Clearing the background wiped the curves, so they are drawn again from the stored
            // points.
            for (int j = 0; j < e_.m_nPointCount; ++j) e_.PlotWrapped(dc_, X[j], Y[j]);
            e_.SelectRightPane(dc_);
            for (int j = 0; j < e_.m_nPointCount; ++j) e_.PlotWrapped(dc_, X[j], Y[half + j]);
            e_.SelectWholeArea(dc_);
        }
        return;
    }
    r.m_fXMax = grown;
    if (!dc_) return;
    r.SetAxisTitles();
    r.FillBackground(dc_);
    r.DrawXAxis(dc_);
    r.DrawYAxis(dc_);
    r.m_bPenUp = true;
    r.PrepareCurveStyle(dc_);
    const float* X = e_.XBuffer();
    const float* Y = e_.YBuffer();
    for (int j = 0; j < e_.m_nPointCount; ++j) e_.PlotWrapped(dc_, X[j], Y[j]);
}

// Used when the run time has passed; the other exits of the acquisition loop send no abort of
// their own.
void NoiseLoop::EndByTime()
{
    e_.SendControl(CTL_ABORT);
    e_.Wait(static_cast<uint32_t>(e_.m_nStopDelayMs));
    e_.SendControl(CTL_ABORT);
    e_.Wait(kControlSettleMs);
}

// The currents followed by the potentials, each with its time values.
void NoiseLoop::LayOutBothChannels()
{
    float* X = e_.XBuffer();
    float* Y = e_.YBuffer();
    const int half = e_.m_nMaxPoints / 2;
    const int n = std::min(e_.m_nPointCount, half);
    if (!X || !Y) return;
    // With 1000 slots and 3 points, Y[500..502] moves to Y[3..5] and X[0..2] is repeated in
    // X[3..5]. Since n is at most half, a target never lies above its source and no unread
    // potential is overwritten.
    for (int j = 0; j < n; ++j) {
        X[n + j] = X[j];
        Y[n + j] = Y[half + j];
    }
}

} // namespace

// Gives the offset that cancels the rest potential. At the highest gain index it is ten times
// larger and limited: 0.5 V gives -5 V, and 1.2 V gives -9.999 V instead of -12 V. Lower indexes
// use the plain negative without a limit.
float CRunEngine::NoiseOffset(float eoc, int gainIndex)
{
    if (gainIndex >= 3) return std::clamp(-10.0f * eoc, -kOffsetLimit, kOffsetLimit);
    return -eoc;
}

// Repeats the reading until two in a row agree within 0.1 mV, so a drifting cell keeps it busy
// until the user stops it. Returns false on a stop or a failed link, and *eoc is written only on
// success.
bool CRunEngine::MeasureNoiseRestPotential(platform::DeviceContext* dc, float* eoc)
{
    ParamBlock& b = m_block;
    const float conversion = b.F(73);
    const int32_t n = conversion > 0.0f ? platform::TruncHeld<int32_t>(kRestWindow / conversion) : 0;
    float previous = 0.0f;
    for (;;) {
        b.I(290) = n;
        b.I(291) = kPotentialInput;
        SendCommand(CMD_READ_ADC_SUM);
        if (b.I(171) == 0) return false;
        ExpectDataAfter(kRestWindow);
        const float s = ReadUInt32(dc);
        if (b.I(172) || m_bLinkLost) return false;
        // The mean code is taken from mid-scale 32768 and scaled by the range in word 106, then
        // corrected by the offset in word 74 and the factor in word 76. A mean of 49152 with a
        // range of 10 is 5 V before the correction.
        const float e =
            n > 0 ? ((s / static_cast<float>(n) - 32768.0f) * b.F(106) / 32768.0f - b.F(74)) / b.F(76) : 0.0f;
        if (std::fabs(e - previous) <= kRestAgreement) {
            *eoc = e;
            return true;
        }
        previous = e;
        if (CheckStopPause(dc)) return false;
    }
}

void CRunEngine::RunEcn(platform::DeviceContext* dc) { NoiseLoop(*this, dc, false).Run(); }

void CRunEngine::RunEcnDual(platform::DeviceContext* dc) { NoiseLoop(*this, dc, true).Run(); }

} // namespace qrx
