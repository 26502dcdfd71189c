// Sweep-step functions: up to twelve sequences that the instrument runs back to back from one
// start command, the odd ones linear sweeps, the even ones potential steps. Each sequence has
// its own sampling: one faster than the link is recorded in the instrument and sent after the
// last sequence (the post-run transfer), the others are read as they come. The points of the
// sequences follow one another in the buffers; block words 416..427 end as the end index of
// each sequence's points.
//
// Points are counted as they are stored: a run stopped before its first value has no point.
// A stop or an abort level ends the whole run (the instrument has been stopped); sequences
// recorded before it are still transferred. The receive queue is purged only after a live
// sequence was stopped (what the instrument had sent before it heard the stop is dropped); the
// transfer is read with the engine's timed readers and ends at a deadline set by its size. A
// sequence whose points did not all arrive keeps the ones that did, and the later sequences
// move up behind them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "document/lb_doc.h"
#include "link/instr_command_code.h"
#include "link/serial_link.h"
#include "platform/clock/clock.h"
#include "platform/text/format.h"
#include "run/dc/step_table.h"
#include "run/run_engine.h"
#include "run/run_messages.h"
#include "platform/text/checked_number.h"

namespace qrx {

namespace {

constexpr int kSequences = 12;
constexpr int kTextX = 100;
constexpr float kShortestSweep = 0.01f;
// Just under 1 ms, so that a step time of 0.001 s passes in spite of float rounding.
constexpr float kShortestStep = 0.0009999f;
constexpr double kMostSamples = 65535.0;
constexpr float kMillivolt = 0.001f;
constexpr float kAuxRange = 1e-5f;
constexpr float kShortestInterval = 0.0001f;
constexpr uint32_t kRecordedWaitSliceMs = 20;
// The transfer: the instrument starts it some 300 ms after the last sequence; each 2-byte
// value may take 10 bit times per byte on the slowest line, twice over.
constexpr float kTransferStartS = 0.3f;
constexpr double kTransferSecondsPerValue = 2.0 * 20.0 / 9600.0;
constexpr double kTransferSlackS = 10.0;

// The index counts from zero, so even indexes are the sweeps that the texts show as odd segments,
// s + 1.
bool IsSweep(int s) { return s % 2 == 0; }

// One object serves one run. Prologue plans the sequences, Run reads or waits out each in turn,
// Transfer fetches the recorded ones, and Finish closes the gaps in the buffers. The engine, its
// parameter block and the device context are borrowed.
class SsfLoop {
public:
    SsfLoop(CRunEngine& e, platform::DeviceContext* dc, bool dual) : e_(e), b_(e.m_block), dc_(dc), dual_(dual) {}
    void Run();

private:
    // The accessors with j take the pair number 0..5, those with s the sequence number 0..11; pair
    // j owns sequences 2j and 2j + 1.
    float InitE(int j) const { return b_.F(24 + j); }
    float FinalE(int j) const { return b_.F(36 + j); }
    float Rate(int j) const { return b_.F(48 + j); }
    float StepE(int j) const { return b_.F(j); }
    float StepTime(int j) const { return b_.F(12 + j); }
    // 0 means nothing to run, 1 recorded in the instrument and transferred later. The other modes
    // are read live: 2 gives two-byte sweep values, 3 three-byte step values, the rest four-byte
    // values.
    int32_t& Mode(int s) { return b_.I(392 + s); }
    int32_t& Count(int s) { return b_.I(404 + s); }
    // These words change meaning during a run: planned points, then 1 mV counts for sweeps while
    // the start command is sent, then planned points again, and after Finish the end index.
    int32_t& Samples(int s) { return b_.I(416 + s); }
    // Tells whether the sequence was planned. Stopping clears Mode and leaves this as it was.
    int32_t& Flag(int s) { return b_.I(440 + s); }

    bool Prologue();
    void SetUpAxes(int s, bool fill);
    void DrawPanes(int s);
    // A sequence read as it runs; false when the run was stopped (or aborted) in it.
    bool LiveSweep(int s);
    bool LiveStep(int s);
    // Reads one value of channel `channel` mean of `k` values of `bytes`; false on a stop.
    bool ReadMean(int k, int bytes, float& mean);
    void StorePoint(int s, int g, float x, float i, float aux, const std::string& text);
    void StopLaterSequences(int s);
    // Waits out a recorded sequence in slices that keep the window alive; false on Stop.
    bool WaitRecorded(uint32_t ms);
    void Transfer();
    void Finish();

    CRunEngine& e_;
    ParamBlock& b_;
    platform::DeviceContext* dc_;
    bool dual_;
    // Intervals between stored points: ivs_ in volts for the sweeps, ivt_ in seconds for the
    // steps.
    float ivs_ = 0.001f, ivt_ = 0.001f;
    // The layout fixed by Prologue: sequence s owns planned_[s] places from first_[s]. Points keep
    // these places until Finish packs them.
    int32_t first_[kSequences] = {};
    int32_t planned_[kSequences] = {};
    // Points that really arrived, which may be fewer than planned.
    int32_t stored_[kSequences] = {};
    // Makes Transfer purge the receive queue before it reads.
    bool stopped_ = false;
};

// Settles the intervals first, since sample counts, sampling modes and buffer places are all
// derived from them. False means that the potentials could not be placed or the points do not fit,
// and Run then returns before the cell is switched on.
bool SsfLoop::Prologue()
{
    b_.I(324) = dual_ ? 1 : 0;
    ivt_ = std::max(e_.m_fRunTimeParam, kShortestInterval);
    float span = 0.0f, time = 0.0f;
    bool fast = false;
    for (int j = 0; j < 6; ++j) {
        const float d = FinalE(j) - InitE(j);
        b_.I(452 + j) = d >= 0.0f ? 1 : 0;
        const bool sweep = std::fabs(d) >= kShortestSweep;
        Flag(2 * j) = sweep ? 1 : 0;
        if (sweep) span += std::fabs(d);
        // A step needs at least three sample intervals and about 1 ms. With an interval of 0.001
        // s, a step of 0.002 s is dropped. The interval tested is the one left by the steps before
        // it.
        const bool step = !(StepTime(j) < 3.0f * ivt_ || StepTime(j) < kShortestStep);
        // Zeroing a dropped step keeps its time out of the sum that sets the common interval.
        if (!step) b_.F(12 + j) = 0.0f;
        Flag(2 * j + 1) = step ? 1 : 0;
        time += StepTime(j);
        ivt_ = steptable::DoubledUntil(StepTime(j), ivt_, kMostSamples);
        if (Rate(j) > b_.F(467)) fast = true;
    }
    if (ivt_ < b_.F(468)) fast = true;
    int32_t budget = (fast && !dual_) ? e_.m_nPointLimit : e_.m_nMaxPoints;
    // Sweeps and steps are fitted to this budget separately, so it is half of what they may fill
    // together. With m_nMaxPoints at 64000 the two-signal loop gets 16000 for each kind, 32000
    // together, which leaves the other half of Y for the auxiliary values.
    budget = dual_ ? e_.m_nMaxPoints / 4 : budget / 2;
    ivs_ = std::max(e_.m_fSampleIntervalParam, kMillivolt);
    ivs_ = steptable::DoubledUntil(span, ivs_, budget);
    ivt_ = steptable::DoubledUntil(time, ivt_, budget);
    // The budget above applies to the sums; here the single-signal loop also fits each sequence by
    // itself to kMostSamples.
    if (!dual_) {
        for (int j = 0; j < 6; ++j) {
            ivs_ = steptable::DoubledUntil(std::fabs(FinalE(j) - InitE(j)), ivs_, kMostSamples);
            ivt_ = steptable::DoubledUntil(StepTime(j), ivt_, kMostSamples);
        }
    }
    // SelectSweepSampling and SelectStepSampling read the intervals from these members, so they
    // must be written back before the calls below.
    e_.m_fSampleInterval = ivs_;
    e_.m_fRunTimeParam = ivt_;

    // The potential window of every sequence, run or empty, with Init E.
    float hi = std::max(-10.0f, e_.m_fInitE), lo = std::min(10.0f, e_.m_fInitE);
    for (int j = 0; j < 6; ++j) {
        for (float v : {InitE(j), FinalE(j), StepE(j)}) {
            hi = std::max(hi, v);
            lo = std::min(lo, v);
        }
    }
    float shift = 0.0f;
    if (!steptable::PlacePotentials(e_, lo, hi, e_.m_fInitE, shift)) return false;
    for (int j = 0; j < 6; ++j) {
        Samples(2 * j) = Flag(2 * j) ? steptable::SamplesOf(std::fabs(FinalE(j) - InitE(j)), ivs_) : 0;
        Samples(2 * j + 1) = Flag(2 * j + 1) ? steptable::SamplesOf(StepTime(j), ivt_) : 0;
        // Start codes of sweeps and codes of steps alternate in words 428..439; pair 2 uses 432
        // and 433.
        b_.I(428 + 2 * j) = e_.PotentialToCode(InitE(j) - shift);
        b_.I(429 + 2 * j) = e_.PotentialToCode(StepE(j) - shift);
    }
    for (int s = 0; s < kSequences; s += 2) {
        if (Flag(s)) {
            // The result comes back in words 288 and 295, which the next selection overwrites.
            // Count, mode and timer slot must therefore be copied before the next sequence is
            // handled.
            e_.SelectSweepSampling(Rate(s / 2));
            Count(s) = b_.I(288);
            Mode(s) = b_.I(295);
            steptable::CopyTimerSlot(e_, s);
        } else {
            Mode(s) = 0;
            Samples(s) = 0;
        }
    }
    for (int s = 1; s < kSequences; s += 2) {
        if (Flag(s)) {
            e_.SelectStepSampling();
            Count(s) = b_.I(288);
            Mode(s) = b_.I(295);
            steptable::CopyTimerSlot(e_, s);
        } else {
            Mode(s) = 0;
            Samples(s) = 0;
        }
    }
    int32_t at = 0;
    for (int s = 0; s < kSequences; ++s) {
        // Sequences of 600, 100 and 600 points start at 0, 600 and 700.
        first_[s] = at;
        // Kept apart from Samples, whose words are overwritten for the start command and again in
        // Finish.
        planned_[s] = Samples(s);
        at += Samples(s);
    }
    // Room: the points of all sequences, and in the two-signal loop their auxiliary half.
    const int64_t held = static_cast<int64_t>(std::min(e_.BufferSize(kBufX), e_.BufferSize(kBufY)));
    const int64_t room = dual_ ? std::min<int64_t>(held, e_.m_nMaxPoints) / 2 : held;
    if (at > room) {
        e_.ShowRunError(kRunErrorNoMemory);
        return false;
    }
    for (int s = 0; s < kSequences; ++s) {
        // A recorded sequence is logged with zero points because Transfer does not log the values
        // it reads.
        const int32_t logged = Mode(s) == 1 ? 0 : Samples(s);
        e_.LogValue(&logged);
    }
    return true;
}

// Called with -1 when no sequence is to run. The ranges are set even without a device context; the
// drawing is left out.
void SsfLoop::SetUpAxes(int s, bool fill)
{
    CGraphRenderer& r = e_.m_plot;
    if (s < 0) {
        // No sequence is run: a zero-to-one axis.
        r.m_fXMin = 0.0f;
        r.m_fXMax = 1.0f;
        r.m_nPlotKind = 1;
        e_.m_bSsfStepSegment = 1;
    } else if (IsSweep(s)) {
        const int j = s / 2;
        e_.m_fLowE = std::min(InitE(j), FinalE(j));
        e_.m_fHighE = std::max(InitE(j), FinalE(j));
        // Word 177 holds the direction of the sweep, 1 for rising or flat.
        b_.I(177) = FinalE(j) >= InitE(j) ? 1 : 0;
        r.m_fXMin = e_.m_fLowE;
        r.m_fXMax = e_.m_fHighE;
        r.m_nPlotKind = 0;
        e_.m_bSsfStepSegment = 0;
    } else {
        r.m_fXMin = 0.0f;
        r.m_fXMax = StepTime(s / 2);
        r.m_nPlotKind = 1;
        e_.m_bSsfStepSegment = 1;
    }
    r.m_bXReversed = e_.GetXAxisReversal() != 0;
    b_.F(463) = e_.m_fSens;
    if (dual_) {
        DrawPanes(s);
        return;
    }
    r.m_fYMin = -e_.m_fSens;
    r.m_fYMax = e_.m_fSens;
    if (!dc_) return;
    r.SetAxisTitles();
    if (fill) r.FillBackground(dc_);
    r.DrawXAxis(dc_);
    r.DrawYAxis(dc_);
}

// Words 86..89 hold the x and y limits of the left pane, 90..93 those of the right. The x limits
// are copied from the renderer before a pane is selected. Drawing ends with channel 0 and the
// whole area selected, the state that the code after it starts from.
void SsfLoop::DrawPanes(int)
{
    CGraphRenderer& r = e_.m_plot;
    b_.F(464) = kAuxRange;
    const float x0 = r.m_fXMin, x1 = r.m_fXMax;
    b_.F(86) = b_.F(90) = x0;
    b_.F(87) = b_.F(91) = x1;
    b_.F(88) = -b_.F(463);
    b_.F(89) = b_.F(463);
    b_.F(92) = -b_.F(464);
    b_.F(93) = b_.F(464);
    if (!dc_) return;
    e_.SelectLeftPane(dc_);
    e_.m_nPlotChannel = 0;
    r.SetAxisTitles();
    r.FillBackground(dc_);
    r.DrawXAxis(dc_);
    r.DrawYAxis(dc_);
    e_.SelectRightPane(dc_);
    e_.m_nPlotChannel = 1;
    r.SetAxisTitles();
    r.FillBackground(dc_);
    r.DrawXAxis(dc_);
    r.DrawYAxis(dc_);
    e_.m_nPlotChannel = 0;
    e_.SelectWholeArea(dc_);
}

bool SsfLoop::ReadMean(int k, int bytes, float& mean)
{
    float sum = 0.0f;
    for (int q = 0; q < k; ++q) {
        sum += bytes == 2 ? e_.ReadUInt16(dc_) : e_.ReadUInt32(dc_);
        // Tested after each read, so a value returned while word 172 is set does not get into a
        // mean.
        if (b_.I(172)) return false;
    }
    mean = sum / static_cast<float>(std::max(k, 1));
    return true;
}

// Stores point g of sequence s. The auxiliary value goes to the same index in the second half of
// Y, so Prologue limits the two-signal loop to half of the buffer.
void SsfLoop::StorePoint(int s, int g, float x, float i, float aux, const std::string& text)
{
    float* X = e_.XBuffer();
    float* Y = e_.YBuffer();
    const int k0 = first_[s];
    X[k0 + g] = x;
    Y[k0 + g] = i;
    if (dual_) Y[e_.m_nMaxPoints / 2 + k0 + g] = aux;
    e_.LogValue(&X[k0 + g]);
    e_.LogValue(&Y[k0 + g]);
    if (dual_) e_.LogValue(&Y[e_.m_nMaxPoints / 2 + k0 + g]);
    e_.m_szStatus = text;
    if (dc_ && dual_) {
        e_.SelectLeftPane(dc_);
        // Scaling looks at the points of this sequence alone, since its neighbours are plotted on
        // another x axis.
        e_.ScaleLivePlotRange(dc_, i, k0, k0 + g, 1);
        e_.PlotWrapped(dc_, x, i);
        e_.SelectRightPane(dc_);
        e_.ScaleLivePlotRange(dc_, aux, k0, k0 + g, 2);
        e_.PlotWrapped(dc_, x, aux);
        e_.SelectWholeArea(dc_);
    } else if (dc_) {
        e_.ScaleLivePlotRange(dc_, i, k0, k0 + g, 1);
        e_.PlotWrapped(dc_, x, i);
    }
    e_.QueueRunText(dc_, kTextX, b_.I(180), text);
    if (dc_) e_.ShowLivePlot();
    // Updated after the values are in place, so that the redraw below and Finish count stored
    // points.
    stored_[s] = g + 1;
    e_.m_nPointCount = k0 + g + 1;
    if (g_bRedrawRequest) {
        e_.RedrawPointRange(dc_, k0, e_.m_nPointCount);
        if (dc_) e_.SelectWholeArea(dc_);
    }
    if (dual_) e_.PumpMessages();
}

bool SsfLoop::WaitRecorded(uint32_t ms)
{
    platform::Clock& clock = platform::GetClock();
    // Time is measured from the start instead of adding up the slices, so slow drawing does not
    // lengthen the wait. A wait of 50 ms sleeps at most 20 ms at a time and then just the rest.
    const uint32_t start = clock.TickCount();
    for (;;) {
        e_.UpdateRunDisplay(dc_);
        e_.PumpMessages();
        // Stop is tested before the time, so a request that arrives in the last slice still
        // counts.
        if (g_bStopRequest) return false;
        const uint32_t spent = platform::TicksSince(start);
        if (spent >= ms) return true;
        e_.SleepMs(static_cast<float>(std::min<uint32_t>(kRecordedWaitSliceMs, ms - spent)));
    }
}

void SsfLoop::StopLaterSequences(int s)
{
    // Clears sequence s too, so its own recording is not fetched. Recorded sequences before s keep
    // mode 1 and are still transferred.
    for (int q = s; q < kSequences; ++q) Mode(q) = 0;
    stopped_ = true;
}

// Returns false on a stop, a failed read or an abort level; points stored until then stay.
bool SsfLoop::LiveSweep(int s)
{
    const int j = s / 2;
    const bool rising = FinalE(j) >= InitE(j);
    // Values arrive one per millivolt, and K of them make a point. At 4 mV the quotient may come
    // out as 3.9999, and the added 0.001 keeps it from being cut to 3.
    const int K = std::max(1, platform::TruncHeld<int>(ivs_ / kMillivolt + 0.001f));
    const int bytes = Mode(s) == 2 ? 2 : 4;
    // Number of conversions in a value, by which ValueToVolts divides. Count 200 with word 296 at
    // 5 gives 1000; a two-byte value is taken as one conversion.
    const float n = Mode(s) == 2 ? 1.0f : static_cast<float>(Count(s)) * static_cast<float>(dual_ ? 10 : b_.I(296));
    b_.F(465) = n;
    // The lower bound on the rate keeps the division finite.
    e_.ExpectDataEvery(kMillivolt / std::max(Rate(j), 1e-6f));
    float E = InitE(j);
    for (int g = 0; g < Samples(s); ++g) {
        // The potential moves before the read, so the first live point lies one interval past Init
        // E, while Transfer puts its first point at Init E itself.
        E = rising ? E + ivs_ : E - ivs_;
        if (e_.CheckStopPause(dc_)) return false;
        float current = 0.0f, aux = 0.0f;
        if (dual_) {
            float si = 0.0f, sa = 0.0f;
            // Current and auxiliary values alternate on the line, so they are summed in pairs
            // instead of through ReadMean.
            for (int q = 0; q < K; ++q) {
                si += e_.ReadUInt32(dc_);
                if (b_.I(172)) return false;
                sa += e_.ReadUInt32(dc_);
                if (b_.I(172)) return false;
            }
            current = si / static_cast<float>(K);
            aux = sa / static_cast<float>(K);
        } else if (!ReadMean(K, bytes, current)) {
            return false;
        }
        const float v = e_.ValueToVolts(current, 1, n);
        e_.CheckOverflow(dc_, v, 1);
        const float i = e_.CurrentOfVolts(v, 1);
        const float V = dual_ ? -e_.ValueToVolts(aux, 2, n) : 0.0f;
        const std::string text =
            dual_ ? platform::Format("E = %+.3fV  i = %+.3eA  V = %.4fV", static_cast<double>(E),
                                     static_cast<double>(i), static_cast<double>(V)) +
                        std::string(51, ' ')
                  : platform::Format("E = %+.3fV  i = %+.3eA ", static_cast<double>(E), static_cast<double>(i));
        StorePoint(s, g, E, i, V, text);
        // Tested after storing, so the point that reached the abort level is kept.
        if (e_.CheckAbortLevel(dc_, i)) return false;
    }
    return true;
}

bool SsfLoop::LiveStep(int s)
{
    // Word 71 is the running charge of this step: each point adds current times interval, so 1e-6
    // A over 0.001 s adds 1e-9 C.
    b_.F(71) = 0.0f;
    const float n = static_cast<float>(std::max(Count(s), 1));
    b_.F(465) = n;
    e_.ExpectDataEvery(ivt_);
    for (int g = 0; g < Samples(s); ++g) {
        // Computed from the index, so rounding does not build up over a long step.
        const float x = static_cast<float>(g + 1) * ivt_;
        if (e_.CheckStopPause(dc_)) return false;
        float raw = 0.0f, aux = 0.0f;
        if (dual_) {
            raw = e_.ReadUInt32(dc_);
            if (b_.I(172)) return false;
            aux = e_.ReadUInt32(dc_);
        } else {
            raw = Mode(s) == 3 ? e_.ReadUInt24(dc_) : e_.ReadUInt32(dc_);
        }
        // Covers the last read of either branch, the auxiliary value or the single one.
        if (b_.I(172)) return false;
        const float v = e_.ValueToVolts(raw, 1, n);
        e_.CheckOverflow(dc_, v, 1);
        const float i = e_.CurrentOfVolts(v, 1);
        b_.F(71) += i * ivt_;
        const float V = dual_ ? -e_.ValueToVolts(aux, 2, n) : 0.0f;
        const double q = b_.F(71);
        const std::string text =
            dual_ ? platform::Format("t = %+.3fs  i = %+.3eA  Q = %.4eC  V = %.4fV", static_cast<double>(x),
                                     static_cast<double>(i), q, static_cast<double>(V)) +
                        std::string(37, ' ')
                  : platform::Format("t = %+.3fs  i = %+.3eA  Q = %.4eC ", static_cast<double>(x),
                                     static_cast<double>(i), q);
        StorePoint(s, g, x, i, V, text);
        if (e_.CheckAbortLevel(dc_, i)) return false;
    }
    return true;
}

// Reads the recorded sequences in order as two-byte values. Sequence boundaries follow from the
// planned counts alone, so a purge is possible before the first value but not between sequences.
void SsfLoop::Transfer()
{
    float* X = e_.XBuffer();
    float* Y = e_.YBuffer();
    int64_t values = 0;
    for (int s = 0; s < kSequences; ++s)
        if (Mode(s) == 1) values += Samples(s);
    if (values == 0) return;
    // What the instrument sent of a stopped sequence before it heard the stop is not data.
    if (stopped_ && g_hComPort) g_hComPort->Purge();
    // The loops below end when word 172 is set, so a stop from the run itself has to be put aside
    // first. The last line of the method brings it back.
    const int32_t wasStopped = b_.I(172);
    b_.I(172) = 0;
    e_.ExpectDataAfter(kTransferStartS);
    platform::Clock& clock = platform::GetClock();
    const uint32_t start = clock.TickCount();
    // For 6000 values this gives 25 s of line time plus 10 s of slack, so 35000 ms.
    const double deadlineMs = (kTransferSlackS + static_cast<double>(values) * kTransferSecondsPerValue) * 1000.0;
    for (int s = 0; s < kSequences && !e_.m_bLinkLost && !b_.I(172); ++s) {
        if (Mode(s) != 1) continue;
        const int k0 = first_[s];
        const bool sweep = IsSweep(s);
        const int j = s / 2;
        const bool rising = FinalE(j) >= InitE(j);
        Count(s) = 1;
        b_.F(71) = 0.0f;
        if (dc_) {
            e_.m_plot.FillBackground(dc_);
            e_.DrawRunText(dc_, kTextX, b_.I(sweep ? 181 : 180),
                           platform::Format(sweep ? "Post-Run Data transfer: Segment %d - Sweep"
                                                  : "Post-Run Data transfer: Segment %d - Step",
                                            s + 1));
        }
        // Seconds between samples, for the charge sum. A sweep at 10 V/s with 1 mV points gives
        // 0.0001 s.
        const float perSample = sweep ? ivs_ / std::max(Rate(j), 1e-9f) : ivt_;
        for (int g = 0; g < Samples(s); ++g) {
            const float raw = e_.ReadUInt16(dc_);
            // The failed value is not stored, so stored_ stays at the points that arrived.
            if (b_.I(172) || e_.m_bLinkLost) break;
            const float x =
                sweep ? (rising ? InitE(j) + static_cast<float>(g) * ivs_ : InitE(j) - static_cast<float>(g) * ivs_)
                      : static_cast<float>(g) * ivt_;
            const float i = e_.CurrentOfVolts(e_.ValueToVolts(raw, 1, 1.0f), 1);
            X[k0 + g] = x;
            Y[k0 + g] = i;
            b_.F(71) += i * perSample;
            stored_[s] = g + 1;
            // A live sequence later in the buffer may already have set a higher count, which must
            // not be lowered.
            e_.m_nPointCount = std::max(e_.m_nPointCount, k0 + g + 1);
            e_.m_szStatus =
                sweep ? platform::Format("E = %+.3fV  i = %+.3eA    ", static_cast<double>(x), static_cast<double>(i))
                      : platform::Format("t = %+.3fs  i = %+.3eA  Q = %.4eC ", static_cast<double>(x),
                                         static_cast<double>(i), static_cast<double>(b_.F(71)));
            e_.QueueRunText(dc_, kTextX, b_.I(180), e_.m_szStatus);
            if (platform::TicksSince(start) > deadlineMs) {
                // A transfer that trickles on past its size's time is given up.
                e_.LoseLink();
                e_.ReportBrokenRun(dc_, kRunErrorNoData);
                break;
            }
        }
    }
    b_.I(172) = wasStopped || b_.I(172);
}

void SsfLoop::Finish()
{
    float* X = e_.XBuffer();
    float* Y = e_.YBuffer();
    const int half = e_.m_nMaxPoints / 2;
    // Every sequence keeps the points it got; the later ones move up behind them.
    int32_t at = 0;
    for (int s = 0; s < kSequences; ++s) {
        // Bounded by the plan, so the write position can not pass first_[s] and the copies below
        // move points towards the front, a direction in which std::copy allows overlap.
        const int32_t got = std::min(stored_[s], planned_[s]);
        // If sequence 0 got 400 of 600 points, sequence 1 moves from index 600 to 400, and with
        // 100 points ends at 500.
        if (at != first_[s]) {
            std::copy(X + first_[s], X + first_[s] + got, X + at);
            std::copy(Y + first_[s], Y + first_[s] + got, Y + at);
            if (dual_) std::copy(Y + half + first_[s], Y + half + first_[s] + got, Y + half + at);
        }
        at += got;
        Samples(s) = at; // the end index of the sequence's points
    }
    // Counts one curve. With two signals and 500 points, the auxiliary curve then fills Y from 500
    // to 999.
    e_.m_nPointCount = at;
    // The auxiliary curve follows the current curve.
    if (dual_)
        for (int q = 0; q < at && at + q < e_.m_nMaxPoints; ++q) Y[at + q] = Y[half + q];
    if (dc_) e_.SelectWholeArea(dc_);
    e_.PutOutRunOutput(dc_, true);
}

// Drops, cell, precondition and quiet time come before the start command, and data are read after
// it. Once the sequence loop is entered, Finish is reached even after a stop or a lost link, so
// partial data are packed and the run output is handled.
void SsfLoop::Run()
{
    if (!e_.XBuffer() || !e_.YBuffer() || e_.m_nMaxPoints < 8) return;
    e_.m_nPointCount = 0;
    if (!Prologue()) return;
    int firstRun = -1;
    for (int s = 0; s < kSequences && firstRun < 0; ++s)
        if (Flag(s)) firstRun = s;
    SetUpAxes(firstRun, false);

    steptable::MercuryDrops(e_);
    e_.CellOn();
    if (e_.Precondition(dc_) || e_.QuietTime(dc_) || b_.I(171) == 0 || e_.m_bLinkLost) return;
    // While the command is sent, the sweep words hold counts of 1 mV steps, not of stored points.
    // A sweep of 0.6 V with 2 mV points has about 600 here and 300 after the plan is restored.
    for (int j = 0; j < 6; ++j)
        Samples(2 * j) = Flag(2 * j) ? steptable::SamplesOf(std::fabs(FinalE(j) - InitE(j)), kMillivolt) : 0;
    e_.SendCommand(CMD_RUN_SSF);
    for (int s = 0; s < kSequences; ++s) Samples(s) = planned_[s];
    if (b_.I(171) == 0) return;
    e_.WaitForFirstData(dc_);
    e_.StartAcquisitionClock();

    for (int s = 0; s < kSequences; ++s) {
        // After a stop the modes from that sequence on are zero, so the loop runs out without
        // reading.
        if (!Flag(s) || Mode(s) == 0) continue;
        const bool sweep = IsSweep(s);
        if (Mode(s) == 1) {
            const int j = s / 2;
            const float seconds = sweep ? std::fabs(InitE(j) - FinalE(j)) / std::max(Rate(j), 1e-9f) : StepTime(j);
            if (dc_) {
                e_.m_plot.FillBackground(dc_);
                e_.DrawRunText(dc_, kTextX, b_.I(180),
                               platform::Format(sweep ? "Segment %d:  Sweep" : "Segment %d:  Step", s + 1));
            }
            // The bound of 4.0e9 ms keeps the product inside the range of uint32_t.
            if (!WaitRecorded(platform::TruncHeld<uint32_t>(std::min(seconds * 1000.0f, 4.0e9f)))) {
                // Stopped while the instrument records: it sends what it had finished before.
                e_.SendStopSequence();
                // The request has been acted on and must not be taken up again by later code.
                g_bStopRequest = 0;
                StopLaterSequences(s);
            }
            continue;
        }
        // Sweeps and steps use different x axes, so the plot is set up anew for each live
        // sequence.
        SetUpAxes(s, true);
        const bool whole = sweep ? LiveSweep(s) : LiveStep(s);
        g_bStopRequest = 0;
        if (!whole) {
            StopLaterSequences(s);
            if (e_.m_bLinkLost) break;
        }
    }
    // The transfer comes after the last sequence, and the two-signal loop leaves it out.
    if (!dual_ && !e_.m_bLinkLost) Transfer();
    Finish();
}

} // namespace

// Leaves its result in words: 295 the mode, 288 the count or code, 293 the millivolts per point,
// 296 a factor of 5 or 10. The sample interval must be final before the call.
void CRunEngine::SelectSweepSampling(float rate)
{
    ParamBlock& b = m_block;
    SetTimerWords(b.F(102) / rate);
    b.I(293) = platform::TruncInt(m_fSampleInterval / kMillivolt + 0.001f);
    b.I(296) = b.F(102) < 0.000101f ? 10 : 5;
    auto perMillivolt = [&](float lead) {
        // Conversions that fit into the time of one millivolt, less the lead. At 0.1 V/s that time
        // is 10 ms; with a period of 0.00001 s and no lead, m is 1000 and the count 100.
        float m = (kMillivolt / rate - lead) / b.F(73);
        // Written as a negation so that NaN becomes zero too.
        if (!(m >= 0.0f)) m = 0.0f;
        m = std::min(m, 65536.0f);
        b.F(465) = m;
        b.I(288) = platform::TruncHeld<int32_t>(m / 10.0f + 0.001f);
    };
    if (b.I(175)) {
        b.I(295) = 14;
        perMillivolt(6.0f * b.F(466));
    } else if (rate > b.F(467)) {
        b.I(295) = 1;
        static const float kTops[] = {0.78125f, 1.5625f, 3.125f, 6.25f, 12.5f, 25.1f, 50.1f};
        for (int k = 0; k < 7; ++k) {
            // The first top not below the rate decides: 5 V/s stops at 6.25, k is 3, and the code
            // is 4.
            if (rate <= kTops[k]) {
                b.I(288) = 7 - k;
                break;
            }
        }
    } else if (rate > 0.2001f) {
        b.I(295) = 2;
        b.I(288) = 6;
    } else {
        b.I(295) = 4;
        perMillivolt(0.0f);
    }
}

// Works from m_fRunTimeParam alone, so the steps of a run share one interval.
void CRunEngine::SelectStepSampling()
{
    ParamBlock& b = m_block;
    const float ivt = m_fRunTimeParam;
    SetTimerWords(ivt);
    auto capped = [](float r, float most) {
        // A lead longer than the interval makes the ratio negative, which ends as count 0, as does
        // NaN.
        if (!(r >= 0.0f)) return 0;
        return platform::TruncHeld<int32_t>(std::min(r, most));
    };
    if (b.I(175)) {
        b.I(295) = 14;
        b.I(288) = capped((ivt - 6.0f * b.F(466)) / 2.0f / b.F(73), 65535.0f);
        b.F(465) = static_cast<float>(b.I(288));
        return;
    }
    if (ivt <= b.F(468)) {
        b.I(295) = 1;
        ChooseSampleCount(ivt);
        if (b.I(288) >= 256) b.I(289) = 8;
        b.F(465) = static_cast<float>(b.I(288));
        return;
    }
    const float r = (ivt - 3.0f * b.F(466)) / b.F(73);
    b.I(289) = 0;
    // Up to 255 conversions of 16 bits fit the three bytes that LiveStep reads in mode 3. A ratio
    // of 1000 goes to mode 4, where even 65535 conversions fit four bytes.
    if (r > 255.0f) {
        b.I(295) = 4;
        b.I(288) = capped((ivt - 4.0f * b.F(466)) / b.F(73), 65535.0f);
    } else {
        b.I(295) = 3;
        b.I(288) = capped(r, 255.0f);
    }
    b.F(465) = static_cast<float>(b.I(288));
}

void CRunEngine::RunSsf(platform::DeviceContext* dc) { SsfLoop(*this, dc, false).Run(); }

void CRunEngine::RunSsfDual(platform::DeviceContext* dc) { SsfLoop(*this, dc, true).Run(); }

} // namespace qrx
