// Amperometric i-t and AC amperometry: the instrument holds the potential and sends one value
// (two in the two-channel loop) per sample interval until the run time has passed or, in the
// fast modes, the requested count has come. The loops store the samples, averaged over c
// samples per point once the buffers have been compacted; they serve Zero Current (the
// current bias re-zeroed while the instrument runs on) and Zero Time (the data start again
// from time zero, the instrument untouched).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "document/lb_doc.h"
#include "link/instr_command_code.h"
#include "platform/clock/clock.h"
#include "platform/text/checked_number.h"
#include "platform/text/format.h"
#include "run/dc/time_loop_common.h"
#include "run/run_engine.h"

namespace qrx {

namespace {

using timeloop::QuantiseToUnit;
using timeloop::ValueWidthOfMode;

constexpr int kTextX = 100;
constexpr int kChannel2TextX = 5100;
// Floor for the interval in PlanTimeSampling, applied before quantising and again after each
// rounding, so the divisions by the interval there never meet zero.
constexpr float kShortestInterval = 1e-6f;
// 2 to the 24th, the end of the range in which a float holds every whole number exactly;
// StoreSumCount relies on this when it rebuilds the count as a float.
constexpr float kWindowCap = 16777216.0f;
constexpr float kBiasLimit = 9.99f;
constexpr uint32_t kControlSettleMs = 100;
constexpr uint32_t kBiasSettleMs = 2;
constexpr const char* kNoZeroAnswerText =
    "Zero Current: no answer from the instrument; the current offset is unchanged  ";

// The quantisation step of an interval t, 0 where it is used as it is.
float StepOfBand(float t, bool twoChannel)
{
    // The bands are tested from short to long and the first match wins, so the order of the lines
    // matters. A two-channel interval of 0.0002 s misses the first test, meets the second and gets
    // a step of 0.00001 s; from 0.05 s on it is used as it is.
    if (twoChannel) {
        if (t < 0.00005f) return 0.000001f;
        if (t < 0.0005f) return 0.00001f;
        if (t < 0.05f) return 0.0001f;
        return 0.0f;
    }
    if (t < 0.00001f) return 0.000001f;
    if (t < 0.0001f) return 0.000005f;
    if (t < 0.001f) return 0.00005f;
    if (t < 0.01f) return 0.0001f;
    return 0.0f;
}

// Modes 0, 1, 20 and 21 leave a remainder below 2: these are the fast modes that end by count.
// Modes 2 to 5 and 22 to 25 look for Stop and Pause before each sample and end by time.
bool PollsAndEndsByTime(int mode) { return mode % 20 >= 2; }

// The sum count of an integration window of about t less `bytes` byte transfers, cut to
// whole mains periods when it spans more than one.
float WindowConversions(const CRunEngine& e, float t, float bytes)
{
    const ParamBlock& b = e.m_block;
    // F(466) is the time one byte takes, so w is what the transfers leave of the interval for
    // measuring.
    float w = t - bytes * b.F(466);
    const float period = e.m_nLineFrequency == 50 ? 0.02f : 0.0166667f;
    // At 50 Hz a window of 0.099 s spans 4.95 periods and is cut to 4, or 0.08 s, so that mains
    // hum averages out. A window of one period or less stays uncut.
    if (w / period > 1.0f) w = static_cast<float>(platform::TruncHeld<int32_t>(w / period)) * period;
    // F(73) is the time of one conversion. When the transfers take longer than the interval, w is
    // negative and the count becomes 0 instead.
    return std::max(w / b.F(73), 0.0f);
}

void StoreSumCount(ParamBlock& b, float n)
{
    // The count is split into two 16-bit words: 100000 gives 1 in I(289) and 34464 in I(288).
    // F(465) is then rebuilt from the words, so the divisor Sample uses is the truncated count and
    // not the fraction passed in.
    const int64_t count = platform::TruncHeld<int64_t>(std::min(n, kWindowCap));
    b.I(289) = static_cast<int32_t>(count >> 16);
    b.I(288) = static_cast<int32_t>(count % 65536);
    b.F(465) = static_cast<float>(b.I(289)) * 65536.0f + static_cast<float>(b.I(288));
}

// One byte of the instrument's answer to Zero Current, awaited until `deadline` (ticks);
// -1 when it did not come, the line failed or Stop was pressed (the loop serves Stop next).
int AwaitAnswerByte(CRunEngine& e, uint32_t deadline)
{
    platform::Clock& clock = platform::GetClock();
    for (;;) {
        // Messages are pumped before each short read, so a Stop pressed during the wait is seen by
        // the test that follows.
        e.PumpMessages();
        if (g_bStopRequest) return -1;
        const int b = e.m_link.ReadByteTimed(1);
        if (b != kTimedReadFailed) return b;
        // A dead line ends the wait at once; a read that merely timed out is tried again until the
        // deadline.
        if (e.m_link.m_lastRead == platform::ReadResult::HungUp || e.m_link.m_lastRead == platform::ReadResult::Error)
            return -1;
        // The signed difference stays right when the tick counter wraps: with the deadline at 5
        // and the counter at 0xFFFFFFFE it is -7, so the wait goes on.
        if (static_cast<int32_t>(clock.TickCount() - deadline) >= 0) return -1;
    }
}

// The i-t loops of one and two channels and AC amperometry, as one acquisition with options.
class TimeLoop {
public:
    // Actb takes the single-channel path throughout; it differs in the words Run sets and in
    // keeping its interval unquantised.
    enum class Kind { Single, Dual, Actb };
    TimeLoop(CRunEngine& e, platform::DeviceContext* dc, Kind kind)
        : e_(e), b_(e.m_block), dc_(dc), kind_(kind), dual_(kind == Kind::Dual)
    {}
    void Run();

private:
    void SetUpDisplay(bool again);
    void DrawRows(bool again);
    void SelectRow(int column, int row);
    void BeginPass();
    bool Sample();
    bool StorePoint(float i1, float second);
    void GrowTimeAxis();
    void ZeroTime();
    float TimeAxisEnd() const;
    int Rows() const
    {
        const int n = b_.I(179);
        return (n == 2 || n == 3) ? n : 1;
    }
    void EndByTime();
    void Finish();

    CRunEngine& e_;
    // The engine's own block, not a copy: what PlanTimeSampling and ZeroCurrent write through the
    // engine is seen here at once.
    ParamBlock& b_;
    platform::DeviceContext* dc_;
    Kind kind_;
    bool dual_;
    // The second value is a voltage instead of a second current; this can be true only in the dual
    // loop.
    bool aux_ = false;
    int mode_ = 0, width_ = 2;
    // programmed_ stays the interval between samples for the whole run, while the engine's
    // m_fSampleInterval is that between stored points and doubles at each compaction.
    float programmed_ = 0, runTime_ = 0;
    float te_ = 0, sum1_ = 0, sum2_ = 0, bias_ = 0, lastVolts_ = 0;
    // k_ is the index of the next point, c_ the samples averaged into it and countdown_ those it
    // still lacks.
    int k_ = 0, c_ = 1, countdown_ = 1;
    int64_t samples_ = 0; // values read since the start command (the fast modes end by count)
    int64_t axisSamples_ = 0; // samples on the present time axis: te_ is their time
    // Points per channel. The dual loop gets half the buffer because the second channel's values
    // lie in the upper half of Y.
    int capacity_ = 0;
};

float TimeLoop::TimeAxisEnd() const
{
    // The slow modes start with an axis of 500 samples, which GrowTimeAxis extends as the data
    // reach its end: at 0.1 s and a run of 400 s it first ends at 50 s. The fast modes show the
    // whole run from the start.
    const bool slowMode = dual_ ? mode_ >= 22 : mode_ >= 2;
    if (slowMode && 500.0f * programmed_ < runTime_) return 500.0f * programmed_;
    return runTime_;
}

void TimeLoop::SelectRow(int column, int row)
{
    if (column == 0) {
        if (!dual_) {
            if (row == 1) e_.SelectPaneRow1(dc_);
            else if (row == 2) e_.SelectPaneRow2(dc_);
            else e_.SelectPaneRow3(dc_);
        } else if (row == 1) {
            e_.SelectLeftPaneRow1(dc_);
        } else if (row == 2) {
            e_.SelectLeftPaneRow2(dc_);
        } else {
            e_.SelectLeftPaneRow3(dc_);
        }
        return;
    }
    if (row == 1) e_.SelectRightPaneRow1(dc_);
    else if (row == 2) e_.SelectRightPaneRow2(dc_);
    else e_.SelectRightPaneRow3(dc_);
}

void TimeLoop::DrawRows(bool again)
{
    const int rows = Rows();
    // The rows show the same data at three ranges: at a sensitivity of 1e-6 they span plus and
    // minus 1e-5, 1e-6 and 1e-7. Slots 0 to 2 belong to the first column and 3 to 5 to the second,
    // and they are filled even when there is nothing to draw on.
    const float scale[3] = {10.0f, 1.0f, 0.1f};
    for (int r = 0; r < 3; ++r) {
        e_.m_fPaneYMin[r] = -scale[r] * e_.m_fSens;
        e_.m_fPaneYMax[r] = scale[r] * e_.m_fSens;
        e_.m_fPaneYMin[3 + r] = -scale[r] * e_.m_fSens2;
        e_.m_fPaneYMax[3 + r] = scale[r] * e_.m_fSens2;
    }
    if (!dc_) return;
    for (int r = 1; r <= rows; ++r) {
        for (int column = 0; column < (dual_ ? 2 : 1); ++column) {
            SelectRow(column, r);
            timeloop::DrawAxes(e_, dc_, again && dual_);
        }
    }
    e_.SelectWholeArea(dc_);
}

void TimeLoop::SetUpDisplay(bool again)
{
    const float end = TimeAxisEnd();
    e_.m_plot.m_fXMin = 0.0f;
    e_.m_plot.m_fXMax = end;
    if (Rows() > 1) {
        DrawRows(again);
        return;
    }
    if (!dual_) {
        timeloop::DrawAxes(e_, dc_, again);
        return;
    }
    // Two panes side by side: channel 1 left, the second value right.
    auto setPane = [&](int word, float range) {
        // Four words in a row hold a pane's limits: x from, x to, y from, y to. The left pane has
        // 86 to 89 and the right one 90 to 93, which is why GrowTimeAxis writes 87 and 91.
        b_.F(word) = 0.0f;
        b_.F(word + 1) = end;
        b_.F(word + 2) = -range;
        b_.F(word + 3) = range;
    };
    setPane(86, b_.F(463));
    if (aux_) b_.F(464) = 0.00001f;
    setPane(90, b_.F(464));
    if (!dc_) return;
    e_.SelectLeftPane(dc_);
    e_.m_plot.m_bShowVoltage = false;
    timeloop::DrawAxes(e_, dc_, true);
    e_.SelectRightPane(dc_);
    // The flag is up only while the right pane's axes are drawn for a voltage; it must be down
    // again before anything else is drawn.
    e_.m_plot.m_bShowVoltage = aux_;
    timeloop::DrawAxes(e_, dc_, true);
    e_.m_plot.m_bShowVoltage = false;
    e_.SelectWholeArea(dc_);
}

void TimeLoop::BeginPass()
{
    // Serves both the start of the run and Zero Time, so it resets only what belongs to the time
    // axis. samples_, bias_ and lastVolts_ are left alone because the instrument runs on: clearing
    // samples_ would make a fast mode wait for more values than the instrument was asked for.
    k_ = 0;
    e_.m_nPointCount = 0;
    c_ = 1;
    countdown_ = 1;
    te_ = 0.0f;
    axisSamples_ = 0;
    sum1_ = sum2_ = 0.0f;
    b_.F(71) = 0.0f;
    e_.StartAcquisitionClock();
    // Undoes the doublings of earlier compactions, in step with c_ going back to 1.
    e_.m_fSampleInterval = programmed_;
}

void TimeLoop::EndByTime()
{
    // Needed only where the loop itself decides that the time is up; the fast modes end when their
    // count has come and do not pass here.
    e_.SendControl(CTL_ABORT);
    e_.Wait(static_cast<uint32_t>(e_.m_nStopDelayMs));
    e_.SendControl(CTL_ABORT);
    e_.Wait(kControlSettleMs);
}

void TimeLoop::GrowTimeAxis()
{
    const float end = e_.m_plot.m_fXMax;
    const float grown = timeloop::GrownTimeAxisEnd(end, te_, runTime_, programmed_);
    // An unchanged end means there is still room, so the costly redraw happens only when the axis
    // really grows.
    if (grown == end) return;
    e_.m_plot.m_fXMax = grown;
    b_.F(87) = grown;
    b_.F(91) = grown;
    if (dc_) e_.RedrawLivePlot(dc_);
    // Set once more so that the grown end stands whatever the redraw left in the plot.
    e_.m_plot.m_fXMax = grown;
    if (dc_) e_.SelectWholeArea(dc_);
}

void TimeLoop::ZeroTime()
{
    g_bZeroTimeRequest = 0;
    if (dc_) {
        e_.SelectWholeArea(dc_);
        e_.m_plot.SetAxisTitles();
        e_.m_plot.FillBackground(dc_);
    }
    // The axis goes back to its starting length before the counters do, as an earlier GrowTimeAxis
    // may have stretched it.
    SetUpDisplay(true);
    BeginPass();
}

// Stores the sums as point k; false when the loop must end (an abort level).
bool TimeLoop::StorePoint(float i1, float second)
{
    float* X = e_.XBuffer();
    float* Y = e_.YBuffer();
    const int half = e_.m_nMaxPoints / 2;
    // A point carries the time of the last sample averaged into it: with two samples per point,
    // samples 3 and 4 are stored at the time of sample 4.
    X[k_] = te_;
    Y[k_] = sum1_ / static_cast<float>(c_);
    if (dual_) Y[half + k_] = sum2_ / static_cast<float>(c_);
    if (!dual_) {
        if (Rows() == 1) {
            e_.ScaleLivePlot(dc_, Y[k_]);
            const std::string status = platform::Format("t = %+.3fs  i = %+.3eA  Q = %+.3eC ", static_cast<double>(te_),
                                                        static_cast<double>(Y[k_]), static_cast<double>(b_.F(71)));
            e_.m_szStatus = status;
            e_.QueueRunText(dc_, kTextX, b_.I(180), status);
            timeloop::PlotValue(e_, dc_, X[k_], Y[k_], false);
        } else {
            if (dc_) e_.SelectWholeArea(dc_);
            const std::string status = platform::Format("t = %+.3fs  i = %+.3eA  Q = %+.3eC ", static_cast<double>(te_),
                                                        static_cast<double>(i1), static_cast<double>(b_.F(71)));
            e_.m_szStatus = status;
            e_.QueueRunText(dc_, kTextX, b_.I(180), status);
            if (dc_) {
                for (int r = 1; r <= Rows(); ++r) {
                    SelectRow(0, r);
                    e_.PlotWrapped(dc_, te_, i1);
                }
                e_.SelectWholeArea(dc_);
                e_.ShowLivePlot();
            }
        }
    }
    (void)second;
    // The levels are tested on the averaged point, not on single samples, so one noisy sample
    // counts for less once c_ has grown.
    if (e_.CheckAbortLevel(dc_, Y[k_])) return false;
    if (dual_ && e_.CheckAbortLevel(dc_, Y[half + k_])) return false;
    if (k_ == capacity_ - 1) {
        // Full: every second point stays (the odd ones), the interval of the kept points
        // doubles and each later point averages twice as many samples.
        const int keep = capacity_ / 2;
        // With a capacity of 8 and an interval of 1 s the times 1 to 8 become 2, 4, 6, 8, and the
        // next point, now of two samples, falls on 10, so the spacing stays even. Copying upwards
        // in place works because the source 2p + 1 is always ahead of the target p.
        for (int p = 0; p < keep; ++p) {
            X[p] = X[2 * p + 1];
            Y[p] = Y[2 * p + 1];
            if (dual_) Y[half + p] = Y[half + 2 * p + 1];
        }
        // One less than the number kept, because the common path below adds one.
        k_ = keep - 1;
        c_ *= 2;
        e_.m_fSampleInterval *= 2.0f;
    }
    // Must follow the compaction, so that the countdown starts from the doubled c_ and matches the
    // divisor used for the next point.
    sum1_ = sum2_ = 0.0f;
    countdown_ = c_;
    ++k_;
    e_.m_nPointCount = k_;
    return true;
}

// One sample: false when the loop ends.
bool TimeLoop::Sample()
{
    // The time comes from the sample count and not from adding up intervals, so rounding errors do
    // not pile up over a long run. The first sample is number 1, one interval after zero.
    te_ = timeloop::TimeOfSample(++axisSamples_, programmed_);
    if (PollsAndEndsByTime(mode_)) {
        if (e_.CheckStopPause(dc_)) return false;
        // Half an interval of margin keeps the last sample from being lost to rounding: for 10 s
        // at 0.1 s, sample 100 at 10.0 is read, while sample 101 at 10.1 is beyond 10.05 and ends
        // the run before it is read.
        if (te_ > runTime_ + programmed_ / 2.0f) {
            EndByTime();
            return false;
        }
    } else if (samples_ >= b_.I(292)) {
        return false;
    }
    const float n = dual_ ? b_.F(465) : (mode_ >= 4 ? b_.F(465) : 1.0f);
    const float r1 = e_.ReadValue(dc_, width_);
    // I(172) is set when a read has ended the run. The value is then dropped before it reaches a
    // sum, the charge or samples_; in the dual loop the same holds for a pair of which only the
    // first half came.
    if (b_.I(172)) return false;
    float r2 = 0.0f;
    if (dual_) {
        r2 = e_.ReadValue(dc_, width_);
        if (b_.I(172)) return false;
    }
    ++samples_;
    const float v = e_.ValueToVolts(r1, 1, n);
    // Kept for ZeroCurrent, which works out the new bias from the latest channel 1 voltage.
    lastVolts_ = v;
    e_.CheckOverflow(dc_, v, 1, dual_ ? "Ch 1 Overflow!" : "Overflow!");
    const float i1 = e_.CurrentOfVolts(v, 1);
    float second = 0.0f;
    float* X = e_.XBuffer();
    (void)X;
    if (dual_) {
        const float w = e_.ValueToVolts(r2, 2, n);
        if (std::fabs(w) > b_.F(108)) {
            // I(174) remembers that channel 2 has overflowed, so the beep sounds once while the
            // text is drawn for each such sample.
            if (!b_.I(174)) platform::Beep();
            e_.m_szStatus = "Ch 2 Overflow!";
            e_.DrawRunText(dc_, kChannel2TextX, b_.I(181), e_.m_szStatus);
            b_.I(174) = 1;
        }
        // A voltage is only inverted; a current is also scaled by F(474), the second sensitivity.
        // The next line then turns the sign once more if cathodic current is not shown as
        // positive.
        second = aux_ ? -w : -w * b_.F(474);
        if (!e_.m_bCathodicPositive) second = -second;
        sum2_ += second;
    }
    sum1_ += i1;
    // The charge is summed over raw samples, hence the fixed programmed_ and not the doubling
    // m_fSampleInterval: 1e-6 A at 0.1 s adds 1e-7 C, whether or not the buffers have been
    // compacted.
    b_.F(71) += i1 * programmed_;
    // The log takes each sample as it was read, so it keeps the full resolution that compaction
    // takes from the buffers.
    e_.LogValue(&te_);
    e_.LogValue(&i1);
    if (dual_) e_.LogValue(&second);

    if (dual_) {
        // Every sample shows and is drawn in both columns.
        const std::string status =
            aux_ ? platform::Format("t = %+.3fs  i1 = %+.4eA  Q1 = %+.3eC  V = %+.4fV  ", static_cast<double>(te_),
                                    static_cast<double>(i1), static_cast<double>(b_.F(71)), static_cast<double>(second))
                 : platform::Format("t = %+.3fs  i1 = %+.4eA i2 = %+.4eA  Q1 = %+.3eC sens2=%.3e  ",
                                    static_cast<double>(te_), static_cast<double>(i1), static_cast<double>(second),
                                    static_cast<double>(b_.F(71)), static_cast<double>(b_.F(474)));
        if (dc_) e_.SelectWholeArea(dc_);
        e_.m_szStatus = status;
        e_.QueueRunText(dc_, kTextX, b_.I(180), status);
        if (dc_) {
            if (Rows() == 1) {
                e_.SelectLeftPane(dc_);
                e_.ScaleLivePlot(dc_, i1);
                e_.PlotWrapped(dc_, te_, i1);
                e_.SelectRightPane(dc_);
                e_.ScaleLivePlot2(dc_, second);
                e_.PlotWrapped(dc_, te_, second);
            } else {
                for (int r = 1; r <= Rows(); ++r) {
                    SelectRow(0, r);
                    e_.PlotWrapped(dc_, te_, i1);
                    SelectRow(1, r);
                    e_.PlotWrapped(dc_, te_, second);
                }
            }
            e_.SelectWholeArea(dc_);
            e_.ShowLivePlot();
        }
    }

    // After a compaction StorePoint runs only on every c_-th sample; the samples between are just
    // summed.
    if (--countdown_ <= 0 && !StorePoint(i1, second)) return false;
    GrowTimeAxis();
    if (g_bRedrawRequest) {
        e_.RedrawLivePlot(dc_);
        if (dc_) e_.SelectWholeArea(dc_);
    }
    if (g_bZeroTimeRequest) {
        ZeroTime();
        if (dual_ && (mode_ == 24 || mode_ == 25)) {
            // Two samples in flight belong to the old time axis.
            for (int s = 0; s < 4; ++s) {
                e_.ReadValue(dc_, width_);
                if (b_.I(172)) return false;
            }
            // The four reads were two pairs. They count towards the instrument's total, but
            // axisSamples_ stays 0, so the next sample falls one interval after the new zero.
            samples_ += 2;
        }
    }
    if (g_bZeroCurrentRequest) {
        int dropped = 0;
        // The width passed is that of a whole sample, both values in the dual loop, so that the
        // number dropped comes back in samples.
        bias_ = e_.ZeroCurrent(dc_, dual_ ? 2 * width_ : width_, lastVolts_, bias_, &dropped);
        // The samples dropped while the answer came took their time all the same.
        const int droppedSamples = dropped;
        // Both counters move on, so a fast mode still ends at the right count and later points
        // keep their true times. The dropped samples enter neither the sums nor the charge.
        samples_ += droppedSamples;
        axisSamples_ += droppedSamples;
        te_ = timeloop::TimeOfSample(axisSamples_, programmed_);
    }
    return true;
}

void TimeLoop::Finish()
{
    if (dual_) {
        // The document takes X twice and the two curves one after the other.
        float* X = e_.XBuffer();
        float* Y = e_.YBuffer();
        const int half = e_.m_nMaxPoints / 2;
        const int count = e_.m_nPointCount;
        // With 1000 places and 300 points, Y[500] to Y[799] move to Y[300] to Y[599]. The ranges
        // overlap, so the copy must run upwards: the count never exceeds half, hence each place is
        // read before it is overwritten.
        for (int j = 0; j < count && count + j < e_.m_nMaxPoints; ++j) {
            X[count + j] = X[j];
            Y[count + j] = Y[half + j];
        }
    }
    if (dc_) e_.SelectWholeArea(dc_);
    e_.PutOutRunOutput(dc_, true);
}

void TimeLoop::Run()
{
    aux_ = dual_ && b_.I(175) != 0;
    runTime_ = e_.m_fRunTimeParam;
    if (kind_ == Kind::Actb) {
        // These words tell the kinds apart: I(318) is 1 only for Actb, and I(323) is 0 for one
        // channel, 1 for two currents and 2 for a current with a voltage. They are set before the
        // sampling is planned and the prologue runs.
        b_.I(318) = 1;
        b_.I(323) = 0;
    } else {
        b_.I(318) = 0;
        b_.I(323) = dual_ ? (aux_ ? 2 : 1) : 0;
    }
    // Must come before the lines below: it settles the interval, the data mode in I(295) and the
    // count in I(292).
    e_.PlanTimeSampling(dual_, kind_ != Kind::Actb);
    programmed_ = e_.m_fSampleInterval;
    mode_ = b_.I(295);
    width_ = ValueWidthOfMode(mode_);
    capacity_ = dual_ ? e_.m_nMaxPoints / 2 : e_.m_nMaxPoints;
    // With fewer than two places the compaction in StorePoint would keep no point at all.
    if (capacity_ < 2) return;
    SetUpDisplay(false);

    if (e_.RunPrologue(dc_, false)) return;
    e_.SetTimerWords(programmed_);
    e_.SendCommand(CMD_RUN_IT);
    // A zero in I(171) means that the command did not get through, so there is no data to wait
    // for.
    if (b_.I(171) == 0) return;
    e_.WaitForFirstData(dc_);
    e_.ExpectDataEvery(programmed_);
    bias_ = 0.0f;
    // Called only after the wait for the first data, so the acquisition clock does not include the
    // instrument's starting delay.
    BeginPass();
    while (Sample()) {}
    Finish();
}

} // namespace

void CRunEngine::PlanTimeSampling(bool twoChannel, bool quantise)
{
    ParamBlock& b = m_block;
    float t = std::max(kShortestInterval, m_fSampleIntervalParam);
    if (quantise) {
        // A value that one band moves into the next is quantised again there.
        for (int pass = 0; pass < 6; ++pass) {
            const float step = StepOfBand(t, twoChannel);
            if (step == 0.0f) break;
            const float next = std::max(QuantiseToUnit(t, step), kShortestInterval);
            // A rounded interval can land in a neighbouring band with another step; it then goes
            // round again. The bound of six passes stops a value that keeps moving between two
            // bands.
            const bool moved = StepOfBand(next, twoChannel) != step;
            t = next;
            if (!moved) break;
        }
    }
    const float runTime = std::max(m_fRunTimeParam, 0.0f);
    auto pointsFor = [&](float interval) {
        // The 0.01 makes up for rounding, so that a quotient of 99.9999 counts as 100 points; the
        // cap below keeps the number within 32 bits.
        const double n = static_cast<double>(runTime / interval + 0.01f);
        return platform::TruncHeld<int32_t>(std::min(n, 2.0e9));
    };
    b.I(292) = pointsFor(t);
    const float b468 = b.F(468);
    const int32_t limit = twoChannel ? m_nPointLimit / 2 : m_nPointLimit;
    // Only intervals too short for the slower modes are stretched to fit the limit: 1 s at 2 us is
    // 500000 points, and with a limit of 100000 the interval doubles to 16 us and 62500 points.
    // Slower runs keep their interval and leave it to StorePoint to compact.
    if (b468 > (twoChannel ? t / 2.0f : t)) {
        while (b.I(292) > limit) {
            t *= 2.0f;
            b.I(292) = pointsFor(t);
        }
    }
    SetTimerWords(t);
    m_fSampleInterval = t;

    // The data mode and its count.
    b.I(288) = 1;
    b.I(289) = 0;
    const float b466 = b.F(466), b73 = b.F(73);
    if (!twoChannel) {
        if (t < 0.000008f) {
            b.I(295) = 0;
        } else if (t < b468) {
            b.I(295) = 1;
            ChooseSampleCount(t - 0.000004f);
        } else if (t < 0.01f) {
            b.I(295) = 2;
            ChooseSampleCount((t - 2.0f * b466) / 2.0f);
        } else {
            float n = WindowConversions(*this, t, 4.0f);
            b.I(295) = 4;
            // 65536 readings of at most 65535 add up to 4294901760, which still fits four bytes.
            // Above that a fifth byte is needed, and the window is worked out again because the
            // longer transfer leaves less time. The dual loop does the same with 8 and 10 bytes
            // for its two values.
            if (n > 65536.0f) {
                b.I(295) = 5;
                n = WindowConversions(*this, t, 5.0f);
            }
            StoreSumCount(b, n);
        }
        return;
    }
    b.F(465) = 1.0f;
    // Just under 20 us, so that an interval of 20 us whose float falls slightly short does not
    // slip into mode 20.
    if (t < 0.00001999f) {
        b.I(295) = 20;
        SetTimerWords(t);
    } else if (b468 > t / 2.0f) {
        b.I(295) = 21;
        ChooseSampleCount(t - 0.000002f);
    } else if (t < 0.01f) {
        b.I(295) = 22;
        ChooseSampleCount(t / 4.0f);
    } else {
        const float n3 = (t - 6.0f * b466) / b73;
        // 255 readings of at most 65535 make 16711425, which fits three bytes; the six transfers
        // subtracted above are two such values.
        if (n3 <= 255.0f) {
            b.I(295) = 23;
            b.I(288) = platform::TruncHeld<int32_t>(std::max(n3, 0.0f));
            b.F(465) = static_cast<float>(b.I(288));
        } else {
            float n = WindowConversions(*this, t, 8.0f);
            b.I(295) = 24;
            if (n > 65536.0f) {
                b.I(295) = 25;
                n = WindowConversions(*this, t, 10.0f);
            }
            StoreSumCount(b, n);
        }
    }
}

float CRunEngine::ZeroCurrent(platform::DeviceContext* dc, int width, float volts, float bias, int* dropped)
{
    if (dropped) *dropped = 0;
    SendControl(CTL_ZERO_CURRENT);
    // The answer comes between two values: only there two bytes 254 are taken for it; every
    // other value in flight is read whole and dropped.
    const uint32_t deadline = platform::GetClock().TickCount() + kZeroCurrentAnswerMs;
    // The deadline is set once for the whole exchange, so a steady stream of values cannot keep
    // the loop here for ever.
    bool answered = false;
    width = std::max(width, 2);
    for (;;) {
        const int first = AwaitAnswerByte(*this, deadline);
        if (first < 0) break;
        // Counts the bytes still to come of this value. With a width of 4 and the bytes 254 and
        // 17, the pair is no answer and two more bytes are read; stopping short would put every
        // later value out of step.
        int rest = width - 1;
        if (first == kZeroCurrentAnswerByte) {
            const int second = AwaitAnswerByte(*this, deadline);
            if (second < 0) break;
            if (second == kZeroCurrentAnswerByte) {
                answered = true;
                break;
            }
            --rest;
        }
        bool whole = true;
        for (int k = 0; k < rest && whole; ++k) whole = AwaitAnswerByte(*this, deadline) >= 0;
        if (!whole) break;
        if (dropped) ++*dropped;
    }
    // Cleared with or without an answer, so one press is served once and a silent instrument does
    // not hold up each following sample.
    g_bZeroCurrentRequest = 0;
    if (!answered) {
        m_szStatus = kNoZeroAnswerText;
        DrawRunText(dc, kTextX, m_block.I(181), m_szStatus);
        return bias;
    }
    float v = volts;
    // Each of the two words, when 1, takes a factor of ten out of the voltage: with both set, 0.5
    // V counts as 0.005 V.
    if (m_block.I(214) == 1) v /= 10.0f;
    if (m_block.I(215) == 1) v /= 10.0f;
    // The measured voltage already includes the present bias, so the correction is added to it and
    // not put in its place: a bias of 0.2 V and a remaining 0.05 V give 0.15 V.
    bias = std::clamp(bias - v, -kBiasLimit, kBiasLimit);
    m_block.I(189) = IBiasToCode(bias);
    SendWord(m_block.I(189));
    SleepMs(static_cast<float>(kBiasSettleMs));
    return bias;
}

void CRunEngine::RunAmperometry(platform::DeviceContext* dc) { TimeLoop(*this, dc, TimeLoop::Kind::Single).Run(); }

void CRunEngine::RunAmperometryDual(platform::DeviceContext* dc) { TimeLoop(*this, dc, TimeLoop::Kind::Dual).Run(); }

void CRunEngine::RunActb(platform::DeviceContext* dc)
{
    // The sine wave first; the generator's real frequency is the run's.
    m_fFrequency = SetSineGenerator();
    SendCommand(128);
    // Run has several early returns, for instance when the prologue refuses, and they all come
    // back here, so the commands below are sent even if no sample was taken.
    TimeLoop(*this, dc, TimeLoop::Kind::Actb).Run();
    // Whatever ended the run, the sine wave stops here: the teardown leaves the generator be.
    m_block.I(243) = 0;
    SendCommand(CMD_SET_SINE_WAVE);
}

} // namespace qrx
