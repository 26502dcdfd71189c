// Chronopotentiometry: the instrument drives the cathodic and the anodic current in turn, one
// segment after the other, decides itself when a segment ends (at a potential limit or after
// its time) and when the run ends, and sends the status-byte stream (cp_stream.h). The loop
// follows the stream: potentials against time, the currents measured while the potential is
// held at a limit in a second pane, or the auxiliary signal beside every potential.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "document/lb_doc.h"
#include "link/instr_command_code.h"
#include "platform/clock/clock.h"
#include "platform/text/format.h"
#include "run/dc/cp_stream.h"
#include "run/dc/time_loop_common.h"
#include "run/run_engine.h"
#include "platform/text/checked_number.h"

namespace qrx {

namespace {

using cpstream::Record;

constexpr int kTextX = 100;
constexpr uint32_t kDropSettleMs = 600;
constexpr uint32_t kLastDropSettleMs = 100;
// An interval count must stay strictly below this value, so 65535 is the largest that passes.
constexpr double kCountLimit = 65536.0;
// Floor for the sample interval in seconds. It also keeps the divisor in IntervalsOf above zero
// when the parameter is zero or negative.
constexpr float kShortestInterval = 1e-6f;
// Half height of the auxiliary pane, used as it is for the auxiliary voltage and as the fallback
// when the two currents give a pane without height.
constexpr float kAuxRange = 1e-5f;

// After a point of a curve is stored at `index` (the curve holds `cap` points from `base`):
// a full curve is compacted in pairs, and from then on a point averages twice as many values
// at twice the interval; the next point starts with an empty sum.
void NextAveragedPoint(float* X, float* Y, int base, int cap, int& index, int& every, float& interval, float& sum,
                       int& left, int32_t& count)
{
    // With cap = 1000, storing index 999 compacts the curve to 500 points. The index goes to 499
    // and then to 500, which is the next free slot and also the number of points held. Storage
    // therefore never runs past base + cap - 1, however long the run lasts.
    if (index == cap - 1) {
        cpstream::CompactPairs(X, Y, base, cap);
        index = cap / 2 - 1;
        every *= 2;
        interval *= 2.0f;
    }
    ++index;
    // Index and count are the same number here because the index has just moved past the last
    // stored point, so a redraw sees exactly the finished points.
    count = index;
    sum = 0.0f;
    left = every;
}
// Number of sample intervals the time axis shows at first; GrowTimeAxis doubles the axis when the
// data pass its end.
constexpr float kVisibleIntervals = 1000.0f;

int32_t IntervalsOf(float seconds, float iv)
{
    // The small addition keeps a quotient just under a whole number from losing an interval:
    // 2.9999 becomes 3.0009 and truncates to 3.
    const double n = static_cast<double>(seconds) / iv + 0.001;
    // Written as a negated comparison so that a NaN quotient gives 0 intervals as well as a
    // negative one.
    if (!(n >= 0.0)) return 0;
    // The cap of 2.0e9 lies below the largest int32_t, so an endless or huge time still gives a
    // valid count, one that PlanIntervals sees as too large.
    return platform::TruncHeld<int32_t>(std::min(n, 2.0e9));
}

// Mercury drops, and the preconditioning with the cell switched on only for it; 1 when the run
// was stopped there.
int DropsAndPrecondition(CRunEngine& e, platform::DeviceContext* dc)
{
    for (int k = 0; k < e.m_nDropCount; ++k) {
        e.NewMercuryDrop();
        // Three drops wait 600, 600 and 100 ms: the long pause comes only when another drop
        // follows.
        e.Wait(k + 1 < e.m_nDropCount ? kDropSettleMs : kLastDropSettleMs);
    }
    const bool precondition =
        e.m_bPrecondition && (e.m_fPrecondTime[0] > 0.0f || e.m_fPrecondTime[1] > 0.0f || e.m_fPrecondTime[2] > 0.0f);
    // Without a positive preconditioning time the cell is not switched on here at all.
    if (!precondition) return 0;
    e.CellOn();
    if (e.Precondition(dc)) return 1;
    e.CellOff();
    return 0;
}

// The two set-points at one sensitivity: the code of the larger current serves both.
void SetCurrentSetPoints(CRunEngine& e)
{
    ParamBlock& b = e.m_block;
    float c = e.CurrentToSensitivity(e.m_fCurrent1);
    // CurrentToSensitivity leaves its code in word 209, and the next call overwrites it, so each
    // code must be copied before the other current is converted.
    b.I(318) = b.I(209);
    // The second current is negated, so two positive currents give set-points of opposite sign.
    float a = e.CurrentToSensitivity(-e.m_fCurrent2);
    b.I(319) = b.I(209);
    // Example: 1e-3 A takes code 3 and 1 V, and 1e-5 A takes code 5 and -1 V. At the shared code 3
    // the smaller becomes -1 V x 10^(3-5) = -0.01 V, the same current at the coarser sensitivity.
    // Equal currents go to the other branch, where the factor is 10^0 = 1.
    if (std::fabs(e.m_fCurrent2) < std::fabs(e.m_fCurrent1)) {
        a *= std::pow(10.0f, static_cast<float>(b.I(318) - b.I(319)));
        b.I(319) = b.I(318);
    } else {
        c *= std::pow(10.0f, static_cast<float>(b.I(319) - b.I(318)));
        b.I(318) = b.I(319);
    }
    b.I(197) = e.PotentialToCode(c);
    b.I(198) = e.PotentialToCode(a);
}

// Interval counts of the segments (and of the holds); iv doubles until each fits 16 bits.
float PlanIntervals(CRunEngine& e, float iv, bool holds)
{
    ParamBlock& b = e.m_block;
    // Float words 12 and 13 are the segment times and 14 and 15 the hold times, cathodic before
    // anodic. The count words below stand in the same order, so the two arrays must be changed
    // together.
    const int words[4] = {12, 13, 14, 15};
    const int counts[4] = {293, 294, 286, 287};
    const int used = holds ? 4 : 2;
    // The interval is shared, so one count that is too large recalculates all of them. A 100 s
    // segment at 1 ms needs 100000 intervals; at 2 ms it needs 50000 and fits. The pass limit ends
    // the loop for a time that no doubling can make fit.
    for (int pass = 0; pass < 64; ++pass) {
        bool fits = true;
        for (int k = 0; k < used; ++k) {
            b.I(counts[k]) = IntervalsOf(b.F(words[k]), iv);
            fits = fits && b.I(counts[k]) < kCountLimit;
        }
        if (fits) break;
        iv *= 2.0f;
    }
    // A segment shorter than the interval still lasts one interval. The hold counts may stay 0,
    // which means no hold.
    if (b.I(293) == 0) b.I(293) = 1;
    if (b.I(294) == 0) b.I(294) = 1;
    // Callers must go on with the returned interval, since the counts are valid for that one only.
    return iv;
}

// The expected duration from the segments (the first with the initial polarity), and the
// holds' total (s).
float PlanDuration(CRunEngine& e, float iv, bool holds)
{
    const ParamBlock& b = e.m_block;
    // The clamp bounds the number of segments, and the 0.001 lets a float just below a whole
    // number count as that number.
    const double n = std::clamp(std::trunc(static_cast<double>(e.m_fSegments) + 0.001), 0.0, 1.0e9);
    const bool anodicFirst = platform::TruncInt(e.m_fInitPN) != 0;
    // With an odd number the extra segment belongs to the polarity that comes first: 5 segments
    // starting anodic are 3 anodic and 2 cathodic.
    const double first = std::ceil(n / 2.0), second = std::floor(n / 2.0);
    const double cathodic = anodicFirst ? second : first, anodic = anodicFirst ? first : second;
    // The run time is stored as a side effect and leaves out the holds; the dual loop calls this
    // function for that value alone.
    e.m_fRunTime = static_cast<float>((cathodic * b.I(293) + anodic * b.I(294)) * iv);
    if (!holds) return 0.0f;
    return static_cast<float>((cathodic * b.I(286) + anodic * b.I(287)) * iv);
}

// The common tail of the prologue: filters, quiet time, current control, rotator, timer, the
// start command and the first data. False when the start command could not go out.
bool StartStream(CRunEngine& e, platform::DeviceContext* dc, float iv)
{
    // Filters and quiet time come before the galvanostat is switched on, so the current control
    // starts only when the waiting is over.
    e.SetFilters(e.m_nPotentialFilter, e.m_nIeFilterStage, e.m_nSignalFilter);
    e.QuietTime(dc);
    e.SendCommand(CMD_GALVANOSTAT_ON);
    if (e.m_bRotateDuringRun) e.RotatorOn();
    else e.RotatorOff();
    e.SetTimerWords(iv);
    e.SendCommand(CMD_RUN_CP);
    // The galvanostat is already on at this point. After a false result the caller must still go
    // through its switch-off commands, which both loops do.
    if (e.m_block.I(171) == 0 || e.m_bLinkLost || e.m_block.I(172)) return false;
    // The expected data rate and the acquisition clock are set only after the first data have been
    // waited for, so the wait for the start is not part of the clock's time.
    e.WaitForFirstData(dc);
    e.ExpectDataEvery(iv);
    e.StartAcquisitionClock();
    return true;
}

// Four words in a row describe a pane: start and end of time, then the lower and upper value. With
// `first` at 86 or 90 the time ends are words 87 and 91, which the point methods test.
void SetPaneWords(ParamBlock& b, int first, float xMax, float yMin, float yMax)
{
    b.F(first) = 0.0f;
    b.F(first + 1) = xMax;
    b.F(first + 2) = yMin;
    b.F(first + 3) = yMax;
}

// The time axis of pane words `first` (86 or 90) grown past t: doubled, and the plot redrawn.
void GrowTimeAxis(CRunEngine& e, platform::DeviceContext* dc, float t, int first)
{
    ParamBlock& b = e.m_block;
    float end = b.F(first + 1);
    // Stated as a negation so that a NaN time leaves the axis alone and does not reach the
    // doubling loop.
    if (!(t > end)) return;
    // An axis end of zero would stay zero however often it is doubled, so it starts from t. From a
    // positive end of 10, a time of 25 gives 20 and then 40.
    if (!(end > 0.0f)) end = t;
    while (end < t) end *= 2.0f;
    b.F(first + 1) = end;
    // The plot's own X range follows the first pane only; the second pane's end lives in its words
    // alone.
    if (first == 86) e.m_plot.m_fXMax = end;
    if (dc) {
        e.RedrawLivePlot(dc);
        e.SelectWholeArea(dc);
    }
}

// Loop for records with one value. Run plans the intervals, sets up display and instrument, then
// sends each record by its status to OnePanePoint, PotentialPoint or HoldPoint, and Finish
// switches off and lays out the result. With holds the X and Y buffers are split in halves, each
// with its own index, sum, interval and compaction; without holds the potentials use the whole
// length.
class CpLoop {
public:
    CpLoop(CRunEngine& e, platform::DeviceContext* dc) : e_(e), b_(e.m_block), dc_(dc) {}
    void Run();

private:
    void SetUpDisplay(float xMax, float holdTotal);
    void OnePanePoint(float t, float v);
    void PotentialPoint(float t, float E);
    void HoldPoint(float t, float i);
    void Finish();

    CRunEngine& e_;
    ParamBlock& b_;
    platform::DeviceContext* dc_;
    bool holds_ = false;
    int mode_ = 1, L_ = 0;
    // iv0_ is the interval of the incoming values and stays fixed once reading starts. iv_ and
    // iv2_ are the spacings of the stored potentials and hold currents, and they double separately
    // at each compaction.
    float g_ = 1.0f, iv_ = 0, iv0_ = 0, iv2_ = 0;
    // For potentials and holds in turn: next free index (k_, j_), values averaged per point (ap_,
    // ah_) and values still to come for the open point (dp_, dh_).
    int k_ = 0, j_ = 0, ap_ = 1, ah_ = 1, dp_ = 1, dh_ = 1;
    float sp_ = 0, sh_ = 0;
};

void CpLoop::SetUpDisplay(float xMax, float holdTotal)
{
    SetPaneWords(b_, 86, xMax, e_.m_fLowE, e_.m_fHighE);
    e_.m_plot.m_fXMin = 0.0f;
    e_.m_plot.m_fXMax = xMax;
    e_.m_plot.m_fYMin = e_.m_fLowE;
    e_.m_plot.m_fYMax = e_.m_fHighE;
    const float m = std::max(std::fabs(e_.m_fCurrent1), std::fabs(e_.m_fCurrent2));
    // The sign of the hold current depends on polarity and on the sign convention, so the pane is
    // symmetric about zero and reaches the larger of the two currents.
    if (holds_) SetPaneWords(b_, 90, std::min(holdTotal, kVisibleIntervals * iv_), -m, m);
    if (!dc_) return;
    e_.m_plot.m_nPlotKind = 0;
    if (!holds_) {
        timeloop::DrawAxes(e_, dc_, false);
        return;
    }
    e_.SelectLeftPane(dc_);
    timeloop::DrawAxes(e_, dc_, false);
    e_.SelectRightPane(dc_);
    e_.m_plot.m_nPlotKind = 22;
    timeloop::DrawAxes(e_, dc_, false);
    // The plot kind goes back to 0 after the right pane, because the drawing that follows starts
    // with the potentials again.
    e_.m_plot.m_nPlotKind = 0;
    e_.SelectWholeArea(dc_);
}

// Potentials of a run without holds. Each incoming value is drawn as it is, but only the average
// of ap_ values is stored.
void CpLoop::OnePanePoint(float t, float v)
{
    float* X = e_.XBuffer();
    float* Y = e_.YBuffer();
    // The range is widened before the value is drawn. The pane words 88 and 89 are a second copy
    // of the plot's limits and must change with them.
    if (cpstream::GrowPotentialRange(v, e_.m_plot.m_fYMin, e_.m_plot.m_fYMax)) {
        b_.F(88) = e_.m_plot.m_fYMin;
        b_.F(89) = e_.m_plot.m_fYMax;
        if (dc_) e_.RedrawLivePlot(dc_);
    }
    GrowTimeAxis(e_, dc_, t, 86);
    timeloop::PlotValue(e_, dc_, t, v, false);
    sp_ += v;
    if (--dp_ > 0) return;
    X[k_] = t;
    Y[k_] = sp_ / static_cast<float>(ap_);
    NextAveragedPoint(X, Y, 0, L_, k_, ap_, iv_, sp_, dp_, e_.m_nPointCount);
}

// Potentials of a run with holds: unlike the one-pane case, only finished averages are drawn, into
// the left pane. The time axis is checked for every value, even one that does not complete a
// point.
void CpLoop::PotentialPoint(float t, float E)
{
    float* X = e_.XBuffer();
    float* Y = e_.YBuffer();
    sp_ += E;
    if (t > b_.F(87)) {
        if (dc_) e_.SelectLeftPane(dc_);
        GrowTimeAxis(e_, dc_, t, 86);
    }
    if (--dp_ > 0) return;
    X[k_] = t;
    Y[k_] = sp_ / static_cast<float>(ap_);
    if (dc_) {
        e_.SelectWholeArea(dc_);
        e_.SelectLeftPane(dc_);
        e_.ScaleLivePlot(dc_, Y[k_]);
        timeloop::PlotValue(e_, dc_, X[k_], Y[k_], false);
        e_.SelectWholeArea(dc_);
    }
    // The limit of L_ / 2 keeps this curve out of the upper half, where HoldPoint stores.
    NextAveragedPoint(X, Y, 0, L_ / 2, k_, ap_, iv_, sp_, dp_, e_.m_nPointCount);
}

// Mirror of PotentialPoint for the upper half of the buffers. It has its own time axis and
// averaging, so a long hold can be compacted while the potentials are not.
void CpLoop::HoldPoint(float t, float i)
{
    float* X = e_.XBuffer();
    float* Y = e_.YBuffer();
    const int half = L_ / 2;
    sh_ += i;
    if (t > b_.F(91)) {
        if (dc_) e_.SelectRightPane(dc_);
        GrowTimeAxis(e_, dc_, t, 90);
    }
    if (--dh_ > 0) return;
    X[half + j_] = t;
    Y[half + j_] = sh_ / static_cast<float>(ah_);
    if (dc_) {
        e_.SelectWholeArea(dc_);
        e_.SelectRightPane(dc_);
        e_.ScaleLivePlot2(dc_, Y[half + j_]);
        timeloop::PlotValue(e_, dc_, X[half + j_], Y[half + j_], false);
        e_.SelectWholeArea(dc_);
    }
    // m_nSegmentCount receives the number of stored hold points here, not a number of segments.
    NextAveragedPoint(X, Y, half, half, j_, ah_, iv2_, sh_, dh_, e_.m_nSegmentCount);
}

void CpLoop::Finish()
{
    e_.CellOff();
    e_.SendCommand(CMD_GALVANOSTAT_OFF);
    float* X = e_.XBuffer();
    float* Y = e_.YBuffer();
    const int n = e_.m_nPointCount;
    // The stored times are replaced by an even grid. After one compaction of 1 ms data iv_ is 2
    // ms, and the points lie at 2, 4, 6 ms.
    for (int q = 0; q < n; ++q) X[q] = static_cast<float>(q + 1) * iv_;
    // The hold currents follow the potentials, on their own time axis.
    const int half = L_ / 2;
    // With holds, n stays below half, so the copy moves values downward. Going up from q = 0 reads
    // each source before a later step can overwrite it. Without holds the count is 0 and nothing
    // is copied.
    for (int q = 0; q < e_.m_nSegmentCount && n + q < L_; ++q) {
        X[n + q] = static_cast<float>(q + 1) * iv2_;
        Y[n + q] = Y[half + q];
    }
    e_.m_fSampleInterval = iv_;
    e_.m_fSampleInterval2 = iv2_;
    if (dc_) e_.SelectWholeArea(dc_);
    e_.PutOutRunOutput(dc_, true);
}

// Plans first, then prepares the cell, then reads. The intervals must be final before the data
// mode, the display and the timer are set, because all three use iv_.
void CpLoop::Run()
{
    float* X = e_.XBuffer();
    float* Y = e_.YBuffer();
    L_ = e_.m_nMaxPoints;
    // The minimum length leaves both halves enough points for compaction in pairs to work.
    if (!X || !Y || L_ < 8) return;
    iv_ = std::max(e_.m_fSampleIntervalParam, kShortestInterval);
    b_.I(296) = e_.m_nCpMode;
    iv_ = PlanIntervals(e_, iv_, true);
    const float holdTotal = PlanDuration(e_, iv_, true);
    // The planned hold total decides the layout: hold times that come to 0 intervals give a single
    // pane and the full buffer length.
    holds_ = holdTotal > 0.0f;
    e_.m_bCpCurrentPane = holds_ ? 1 : 0;
    // The potentials keep to the first half of the buffers, the hold currents to the second.
    if (holds_) e_.SetRetrieveCompaction(L_ / 2);
    e_.m_nSegmentCount = 0;
    cpstream::ChooseDataMode(e_, iv_, true);
    mode_ = b_.I(295);
    const float visible = kVisibleIntervals * iv_;
    // In mode 0 the axis starts at 1000 intervals whatever the planned run time; in the other
    // modes a shorter planned run gets a shorter axis.
    SetUpDisplay(e_.m_nCpMode == 0 ? visible : std::min(e_.m_fRunTime, visible), holdTotal);

    if (DropsAndPrecondition(e_, dc_)) return;
    e_.SendCommand(48);
    e_.SetPotentials(0.0f, 0.0f);
    b_.I(320) = e_.m_bFourElectrode ? 1 : 0;
    SetCurrentSetPoints(e_);
    if (holds_) {
        const float k = b_.F(78);
        auto holdCode = [k](float volts) {
            // Converts a limit to a 16-bit code with 0 V at 32768. With k = 1, 1 V gives 3276.7 +
            // 32768.1 = 36044.8, truncated to 36044.
            const double c = static_cast<double>(volts) * 32767.0 / 10.0 / k + 32768.0 + 0.1;
            // A result that is not finite, as from a factor k of 0, falls back to the middle code;
            // the others are held within 0 to 65535.
            return platform::TruncHeld<int32_t>(std::clamp(std::isfinite(c) ? c : 32768.0, 0.0, 65535.0));
        };
        b_.I(185) = holdCode(e_.m_fHighE);
        b_.I(187) = holdCode(e_.m_fLowE);
    }
    // The hold currents come through the same channel: no potential gain then.
    g_ = cpstream::SelectPotentialGain(e_, !holds_);
    // The thresholds depend on the gain just chosen, so this must follow SelectPotentialGain. The
    // same g_ is divided out of each potential below.
    cpstream::SetLimitThresholds(e_, g_);
    if (!StartStream(e_, dc_, iv_)) {
        Finish();
        return;
    }

    iv0_ = iv2_ = iv_;
    e_.m_nPointCount = 0;
    const float n = b_.F(465);
    int p = platform::TruncInt(e_.m_fInitPN);
    long np = 0, nh = 0, s = 0;
    const bool update = mode_ != 1;
    Record rec;
    while (cpstream::ReadRecord(e_, dc_, mode_, false, update, rec)) {
        const int st = rec.status;
        // A new segment is counted only when the polarity changes. Hold records leave p alone, so
        // a hold belongs to the segment before it.
        if ((st == cpstream::kAnodic && p == 0) || (st == cpstream::kCathodic && p == 1)) {
            p = st;
            ++s;
        }
        // Each polarity has its own sensitivity word, and the factor is refreshed on every hold
        // record before the current is calculated from it.
        if (st == cpstream::kHoldAnodic) b_.F(473) = e_.SensitivityFromIndex(b_.I(319));
        if (st == cpstream::kHoldCathodic) b_.F(473) = e_.SensitivityFromIndex(b_.I(318));
        if (dc_) e_.SelectWholeArea(dc_);
        const float volts = e_.ValueToVolts(rec.r1, 1, n);
        if (st == cpstream::kCathodic || st == cpstream::kAnodic) {
            ++np;
            // Potentials and holds count their own values, so a hold does not advance the time of
            // the potential curve. The fixed iv0_ is used because iv_ may have doubled.
            const float t = static_cast<float>(np) * iv0_;
            const float E = volts / -g_;
            // Time and potential are logged as a pair in this order; hold currents are not logged.
            e_.LogValue(&t);
            e_.LogValue(&E);
            const std::string text = platform::Format("Seg = %ld  t = %+.2fs  E = %+.4f              ", s + 1,
                                                      static_cast<double>(t), static_cast<double>(E));
            e_.m_szStatus = text;
            e_.QueueRunText(dc_, kTextX, b_.I(180), text);
            if (holds_) PotentialPoint(t, E);
            else OnePanePoint(t, E);
        } else if (holds_ && (st == cpstream::kHoldAnodic || st == cpstream::kHoldCathodic)) {
            ++nh;
            const float t = static_cast<float>(nh) * iv0_;
            // The measured voltage has the opposite sign of the current. A second change of sign
            // follows when cathodic current is not shown as positive.
            float i = -volts * b_.F(473);
            if (!e_.m_bCathodicPositive) i = -i;
            const std::string text = platform::Format("Seg = %ld  t = %+.2fs  i = %+.3eA             ", s + 1,
                                                      static_cast<double>(t), static_cast<double>(i));
            e_.m_szStatus = text;
            e_.QueueRunText(dc_, kTextX, b_.I(180), text);
            HoldPoint(t, i);
        }
        // Any other status is not defined by the stream: its value is read and dropped.
        if (g_bRedrawRequest) {
            e_.RedrawLivePlot(dc_);
            if (dc_) e_.SelectWholeArea(dc_);
        }
    }
    Finish();
}

// Loop for records with two values: the potential and an auxiliary one, a current when
// m_bTwoChannel is set and a voltage otherwise. Both curves share one index, one interval and one
// time axis; the potential fills the lower half of Y, the auxiliary values the upper half.
class CpDualLoop {
public:
    CpDualLoop(CRunEngine& e, platform::DeviceContext* dc) : e_(e), b_(e.m_block), dc_(dc) {}
    void Run();

private:
    void SetUpDisplay(float xMax);
    void Point(float t, float E, float V);

    CRunEngine& e_;
    ParamBlock& b_;
    platform::DeviceContext* dc_;
    int L_ = 0, k_ = 0, c_ = 1, d_ = 1;
    float iv_ = 0, S_ = 0;
};

void CpDualLoop::SetUpDisplay(float xMax)
{
    SetPaneWords(b_, 86, xMax, e_.m_fLowE, e_.m_fHighE);
    b_.F(464) = kAuxRange;
    float lo = -kAuxRange, hi = kAuxRange;
    if (e_.m_bTwoChannel) {
        const float c = e_.m_fCurrent1, a = e_.m_fCurrent2;
        // With cathodic shown as positive, 1 mA cathodic and 2 mA anodic give a pane from -2.2 to
        // 1.1 mA, a margin of ten percent at each end.
        lo = e_.m_bCathodicPositive ? -1.1f * a : -1.1f * c;
        hi = e_.m_bCathodicPositive ? 1.1f * c : 1.1f * a;
        // Negative current parameters can turn the limits round or make them equal; an equal pair
        // would leave a pane without height.
        if (lo > hi) std::swap(lo, hi);
        if (lo == hi) {
            lo = -kAuxRange;
            hi = kAuxRange;
        }
    }
    SetPaneWords(b_, 90, xMax, lo, hi);
    e_.m_plot.m_fXMin = 0.0f;
    e_.m_plot.m_fXMax = xMax;
    if (!dc_) return;
    e_.SelectLeftPane(dc_);
    e_.m_plot.m_bShowCurrent = false;
    e_.m_plot.m_nPlotKind = 0;
    timeloop::DrawAxes(e_, dc_, false);
    e_.SelectRightPane(dc_);
    e_.m_plot.m_bShowCurrent = e_.m_bTwoChannel != 0;
    e_.m_plot.m_bShowVoltage = !e_.m_bTwoChannel;
    e_.m_plot.m_nPlotKind = 21;
    timeloop::DrawAxes(e_, dc_, false);
    // The flags and the plot kind serve the right pane's axes only and are cleared before the
    // first point is drawn.
    e_.m_plot.m_bShowCurrent = e_.m_plot.m_bShowVoltage = false;
    e_.m_plot.m_nPlotKind = 0;
    e_.SelectWholeArea(dc_);
}

void CpDualLoop::Point(float t, float E, float V)
{
    float* X = e_.XBuffer();
    float* Y = e_.YBuffer();
    const int half = L_ / 2;
    GrowTimeAxis(e_, dc_, t, 86);
    // The right pane has no time axis of its own, so its end follows the left one.
    b_.F(91) = b_.F(87);
    S_ += E;
    if (--d_ > 0) return;
    X[k_] = t;
    Y[k_] = S_ / static_cast<float>(c_);
    Y[half + k_] = V; // the latest auxiliary value, not averaged
    if (dc_) {
        e_.SelectWholeArea(dc_);
        e_.SelectLeftPane(dc_);
        e_.ScaleLivePlot(dc_, Y[k_]);
        timeloop::PlotValue(e_, dc_, X[k_], Y[k_], false);
        e_.SelectRightPane(dc_);
        e_.ScaleLivePlot2(dc_, Y[half + k_]);
        timeloop::PlotValue(e_, dc_, X[k_], Y[half + k_], false);
        e_.SelectWholeArea(dc_);
    }
    // This must run before NextAveragedPoint, which resets k_. Both act at the same index, half -
    // 1, so every auxiliary value stays beside its potential.
    if (k_ == half - 1) cpstream::CompactValues(Y, half, half); // the auxiliary values alongside
    NextAveragedPoint(X, Y, 0, half, k_, c_, iv_, S_, d_, e_.m_nPointCount);
}

void CpDualLoop::Run()
{
    float* X = e_.XBuffer();
    float* Y = e_.YBuffer();
    L_ = e_.m_nMaxPoints;
    if (!X || !Y || L_ < 8) return;
    iv_ = std::max(e_.m_fSampleIntervalParam, kShortestInterval);
    b_.I(296) = e_.m_nCpMode;
    iv_ = PlanIntervals(e_, iv_, false);
    PlanDuration(e_, iv_, false);
    // The data mode from half the interval: two values share it.
    const float h = iv_ / 2.0f;
    b_.I(289) = 0;
    if (h >= b_.F(468)) {
        if (iv_ >= 0.006f) {
            b_.I(295) = 14;
            // The number of readings per value is what fits in the half interval after four times
            // word 466 is taken off. It is held between 1 and 65535.
            const float r = std::min((h - 4.0f * b_.F(466)) / b_.F(73), 65535.0f);
            b_.I(288) = r >= 1.0f ? platform::TruncHeld<int32_t>(r) : 1;
        } else {
            b_.I(295) = 13;
            b_.I(288) = 255;
        }
        b_.F(465) = static_cast<float>(b_.I(288));
    } else {
        b_.I(295) = 11;
        e_.ChooseSampleCount(h - 2e-6f);
        b_.F(465) = 1.0f;
    }
    // The two-channel variants lie five above the single ones: 11, 13 and 14 become 16, 18 and 19.
    // The mode is read back only after this step.
    if (e_.m_bTwoChannel) b_.I(295) += 5;
    const int mode = b_.I(295);
    const float visible = kVisibleIntervals * iv_;
    SetUpDisplay(e_.m_nCpMode == 0 ? visible : std::min(e_.m_fRunTime, visible));

    if (DropsAndPrecondition(e_, dc_)) return;
    e_.SetPotentials(0.0f, 0.0f);
    b_.I(320) = e_.m_bFourElectrode ? 1 : 0;
    SetCurrentSetPoints(e_);
    b_.I(213) = b_.I(214) = b_.I(215) = 0;
    e_.SetGainStages(0, 0, 0);
    // The gain stages were just set to zero, so the thresholds use a gain of 1 and the potentials
    // below need no division.
    cpstream::SetLimitThresholds(e_, 1.0f);
    const bool started = StartStream(e_, dc_, iv_);

    const float iv0 = iv_;
    e_.m_nPointCount = 0;
    const float n = b_.F(465);
    int p = platform::TruncInt(e_.m_fInitPN);
    long count = 0, s = 0;
    Record rec;
    // When the start failed the loop is skipped, but the switch-off commands and the output after
    // it still run.
    while (started && cpstream::ReadRecord(e_, dc_, mode, true, false, rec)) {
        const int st = rec.status;
        // Dropped before counting, so such a record does not advance the time. The hold states
        // pass and count as ordinary points here.
        if (st > cpstream::kHoldCathodic) continue; // not defined by the stream: dropped
        ++count;
        if ((st == cpstream::kAnodic && p == 0) || (st == cpstream::kCathodic && p == 1)) {
            p = st;
            ++s;
        }
        const float E = -e_.ValueToVolts(rec.r1, 1, n);
        const float V = -e_.ValueToVolts(rec.r2, 2, n);
        const float t = static_cast<float>(count) * iv0;
        e_.LogValue(&t);
        e_.LogValue(&E);
        e_.LogValue(&V);
        if (dc_) e_.SelectWholeArea(dc_);
        const std::string text =
            e_.m_bTwoChannel ? platform::Format("Seg = %ld  t = %+.2fs  E = %+.4fV  i = %+.4eA ", s + 1,
                                                static_cast<double>(t), static_cast<double>(E), static_cast<double>(V))
                             : platform::Format("Seg = %ld  t = %+.2fs  E = %+.4fV  V = %+.4fV ", s + 1,
                                                static_cast<double>(t), static_cast<double>(E), static_cast<double>(V));
        e_.m_szStatus = text;
        e_.QueueRunText(dc_, kTextX, b_.I(180), text);
        Point(t, E, V);
        if (g_bRedrawRequest) {
            e_.RedrawLivePlot(dc_);
            if (dc_) e_.SelectWholeArea(dc_);
        }
    }

    e_.CellOff();
    e_.SendCommand(CMD_GALVANOSTAT_OFF);
    e_.SleepMs(3);
    e_.SendCommand(47);
    // The auxiliary curve follows the potentials with the same times.
    const int points = e_.m_nPointCount;
    for (int q = 0; q < points; ++q) X[q] = static_cast<float>(q + 1) * iv_;
    // The point count stays below L_ / 2, so the auxiliary values move down and each is read
    // before it can be overwritten.
    for (int q = 0; q < points && points + q < L_; ++q) {
        X[points + q] = X[q];
        Y[points + q] = Y[L_ / 2 + q];
    }
    e_.m_fSampleInterval = iv_;
    if (dc_) e_.SelectWholeArea(dc_);
    e_.PutOutRunOutput(dc_, true);
}

} // namespace

// Returns the voltage that stands for the current and leaves the sensitivity code in word 209,
// which callers must read before the next call. The sign of the current is kept.
float CRunEngine::CurrentToSensitivity(float amps)
{
    const float a = std::fabs(amps);
    // Bands of 3.25 decades: code n holds currents up to 3.25 x 10^-n A at 10^-n A/V.
    static const float kTops[] = {3.25e-9f, 3.25e-8f, 3.25e-7f, 3.25e-6f, 3.25e-5f, 3.25e-4f, 0.00325f, 0.0325f};
    for (int k = 0; k < 8; ++k) {
        // The first band that holds the current wins, which gives the most sensitive range: 2e-4 A
        // stops at 3.25e-4 (k = 5), code 4, and returns 2 V.
        if (a <= kTops[k]) {
            const int code = 9 - k;
            m_block.I(209) = code;
            return amps * std::pow(10.0f, static_cast<float>(code));
        }
    }
    // Gain mode 3 has its own two upper bands: 0.1 A gives code 1 and 1 V, while 1 A gives code 0
    // and 0.5 V.
    if (m_nGainMode == 3) {
        if (a <= 0.2f) {
            m_block.I(209) = 1;
            return amps * 10.0f;
        }
        m_block.I(209) = 0;
        return amps / 2.0f;
    }
    if (a <= 0.325f) {
        m_block.I(209) = 1;
        return amps * 10.1f;
    }
    // Beyond the converter without the booster: no set-point, the code as it was.
    return 0.0f;
}

void CRunEngine::RunCp(platform::DeviceContext* dc) { CpLoop(*this, dc).Run(); }

void CRunEngine::RunCpDual(platform::DeviceContext* dc) { CpDualLoop(*this, dc).Run(); }

} // namespace qrx
