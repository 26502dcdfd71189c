// Surface interrogation: two runs in one experiment, first on the substrate electrode, then on
// the probe electrode, each a potential sweep of segments (as in cyclic voltammetry) or a
// sequence of potential steps (as in chronoamperometry). Between the runs the loop waits for a
// delay, for the user, or for the open-circuit potential to reach a level.
//
// The substrate's points are kept in the second halves of the buffers while the probe runs; at
// the end the buffers hold the substrate's points followed by the probe's, and the second
// halves the probe's once more. A run stopped before the probe run started leaves the
// substrate's points alone as the data.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "link/instr_command_code.h"
#include "link/serial_link.h"
#include "platform/clock/clock.h"
#include "platform/text/format.h"
#include "platform/ui/message_box.h"
#include "run/dc/unlisted_loops.h"
#include "run/run_engine.h"
#include "run/run_messages.h"
#include "run/run_rules.h"
#include "platform/text/checked_number.h"

namespace qrx {

namespace {

constexpr int kTextX = 100;
constexpr float kFastRateLimit = 0.5f;
constexpr int32_t kOcpConversions = 50000;
constexpr int kOcpChannel = 3;
// Added to the time the conversions themselves take before an open-circuit reading counts as
// overdue.
constexpr float kOcpAnswerSeconds = 1.0f;
constexpr int kSubstrateChannel = 2;
constexpr int32_t kSubstrateMarker = 99;
constexpr int kRunErrorWindowTooWide = 3; // "High E - Low E should be less than 13.1 V."

// Done: go on; Stopped: to the final processing; Abandoned: no further run (a window too
// wide, the link lost), then the final processing as well; Waiting: a wait goes on.
enum class Outcome { Done, Stopped, Abandoned, Waiting };

// Holds the state of one experiment and works directly on the engine's members and block words,
// which the second run overwrites with its own values. It owns neither the engine nor the device
// context, so both must outlive it.
class SisecmRun {
public:
    SisecmRun(CRunEngine& e, platform::DeviceContext* dc) : e_(e), b_(e.m_block), dc_(dc) {}

    void Run();

private:
    Outcome RunOne(int run);
    void LoadWorkingValues(int run);
    bool SetWindow();
    void PlanSweep(int run);
    void PlanStep(int run);
    void DrawEmptyPlot(bool sweep);
    void ElectrodeSwitches(int run, bool sweep);
    Outcome QuietTime();
    Outcome SweepPoints(int run);
    Outcome StepPoints(int run);
    void EndOfRun();
    Outcome BetweenRuns();
    Outcome WaitForOcp();
    float ReadOcp(bool* failed);
    void FinalProcessing();

    CRunEngine& e_;
    ParamBlock& b_;
    platform::DeviceContext* dc_;
    // The entered segment counts, kept because planning may cut m_fSegmentsParam and RunOne lends
    // m_fSegments to the start command.
    float segments_[2] = {};
    // Step width of the current run; PlanStep replaces it with a whole number of sample intervals.
    float pulseWidth_ = 0.0f;
    // Bytes per value from the instrument. It must agree with mode_, or the reads lose their place
    // in the data stream.
    int width_ = 2;
    int mode_ = 0;
    // Values averaged into one stored sweep point; step runs store every value singly.
    int valuesPerPoint_ = 1;
    // Set once the probe's start command has gone out. FinalProcessing uses it to tell whether the
    // front of the buffers holds probe or substrate points.
    bool probeBegun_ = false;
};

void SisecmRun::Run()
{
    // The probe's point count is set once the substrate run is over; until then nothing of a
    // probe run exists.
    e_.m_nSegmentCount = 0;
    // With timing 1 the external trigger is passed on in word 299; with timing 0 RunOne waits for
    // it itself, before each run.
    if (g_appSettings.g_nTriggerTiming == 1 && e_.m_bExternalTrigger) b_.I(299) = 2;
    // Both scan rates are tested before anything starts, so a probe rate that needs the fast port
    // cannot fail after the substrate has already been measured. The test does not look at whether
    // a run is a sweep or steps.
    if ((b_.F(48) > kFastRateLimit || b_.F(49) > kFastRateLimit) && !g_bFastComPort) {
        platform::MessageBox("Fast Com Port Speed is required for scan rate > 0.5V/s.", "Error",
                             platform::MbButtons::Ok, platform::MbIcon::Error);
        return;
    }
    segments_[0] = e_.m_fSegments;
    segments_[1] = e_.m_fSegments2;
    for (int run = 0; run < 2; ++run) {
        const Outcome o = RunOne(run);
        // Abandoned (the link lost) as stopped: what the two runs measured is laid out as a
        // finished run lays it out, the substrate's points first, the probe's behind them.
        if (o == Outcome::Abandoned || o == Outcome::Stopped) break;
        if (run == 0) {
            const Outcome between = BetweenRuns();
            if (between != Outcome::Done) break;
            // RunOne clears m_nPointCount for the probe, so the substrate's count is saved here
            // first. FinalProcessing swaps the two back.
            e_.m_nSegmentCount = e_.m_nPointCount;
        }
    }
    FinalProcessing();
}

// The parameters of the two runs lie in neighbouring block words, the substrate's first, so the
// run number serves as the offset. High and low are derived from the two ends, and equal ends
// count as a rising sweep.
void SisecmRun::LoadWorkingValues(int run)
{
    e_.m_fInitE = b_.F(24 + run);
    e_.m_fFinalE = b_.F(36 + run);
    e_.m_fScanRate = b_.F(48 + run);
    e_.m_fSegmentsParam = segments_[run];
    b_.F(473) = run == 0 ? e_.m_fSens : e_.m_fSens2;
    e_.m_fHighE = std::max(e_.m_fInitE, e_.m_fFinalE);
    e_.m_fLowE = std::min(e_.m_fInitE, e_.m_fFinalE);
    e_.m_fInitPN = e_.m_fFinalE >= e_.m_fInitE ? 1.0f : 0.0f;
    pulseWidth_ = run == 0 ? e_.m_fPulseWidth : e_.m_fPulseWidth2;
}

// Picks the potential resolution: 0.1 mV for a span up to F(105), 0.2 mV up to twice that, and
// refusal beyond. The full scale F(103) follows as 32767 steps, which is 3.2767 V or 6.5534 V.
// Both words are set before the potential split and the range call that follow.
bool SisecmRun::SetWindow()
{
    const float span = e_.m_fHighE - e_.m_fLowE;
    b_.F(102) = 0.0001f;
    if (span > b_.F(105)) b_.F(102) = 0.0002f;
    if (span > 2.0f * b_.F(105)) {
        e_.ShowRunError(kRunErrorWindowTooWide);
        return false;
    }
    b_.F(103) = b_.F(102) * 32767.0f;
    ApplyPotentialSplit(e_);
    e_.SetERange(b_.F(102) <= 0.0001001f ? 1 : 0);
    e_.SetPotentials(b_.F(458), b_.F(459));
    return true;
}

// Order matters here: working values come first, then the window, then the plan, which needs the
// resolution, then the plot, which needs the planned times. A run that ends early returns before
// the stop sequence and the copy, leaving its points in the front half of the buffers.
Outcome SisecmRun::RunOne(int run)
{
    // Each electrode has its own mode field, and 0 means a sweep in both.
    const bool sweep = (run == 0 ? e_.m_nSiSubstrateMode : e_.m_nTechOption) == 0;
    LoadWorkingValues(run);
    b_.I(298) = run == 0 ? ((e_.m_nSiBetweenRuns == 2 || e_.m_bKeepCellOn) ? 1 : 0) : (e_.m_bKeepCellOn ? 1 : 0);
    b_.I(323) = run == 0 ? kSubstrateMarker : 0;
    b_.I(291) = run == 0 ? kSubstrateChannel : 0;
    e_.SendCommand(CMD_SELECT_ADC_CHANNEL);
    e_.SetE2ScanSwitch(run == 0 ? 1 : 0);
    if (!SetWindow()) return Outcome::Abandoned;
    b_.I(177) = platform::TruncInt(e_.m_fInitPN);
    // DrawEmptyPlot takes this as the half height of the current axis, so it must be set before
    // the plot is drawn.
    b_.F(463) = b_.F(473) / 10.0f;
    if (sweep) PlanSweep(run);
    else PlanStep(run);
    DrawEmptyPlot(sweep);

    e_.SendCommand(CMD_MERCURY_DROP);
    e_.SleepMs(1.0f);
    if (g_appSettings.g_nTriggerTiming == 0 && e_.m_bExternalTrigger) e_.WaitForTrigger(dc_);
    ElectrodeSwitches(run, sweep);
    if (QuietTime() == Outcome::Stopped) return Outcome::Stopped;
    if (b_.I(171) == 0 || e_.m_bLinkLost) return Outcome::Abandoned;

    // The start command carries the run's segments.
    const float kept = e_.m_fSegments;
    e_.m_fSegments = e_.m_fSegmentsParam;
    e_.SendCommand(sweep ? CMD_RUN_SWEEP : CMD_RUN_CA);
    // Put back at once, because m_fSegments holds the entered count of the first run.
    e_.m_fSegments = kept;
    if (b_.I(171) == 0) return Outcome::Abandoned;
    // Set only after the start command went through; a probe run that fails earlier leaves the
    // substrate's data in front, untouched.
    if (run == 1) probeBegun_ = true;
    if (run == 0) e_.WaitForFirstData(dc_);
    e_.StartAcquisitionClock();
    e_.m_nPointCount = 0;
    b_.F(71) = 0.0f;
    const Outcome o = sweep ? SweepPoints(run) : StepPoints(run);
    e_.PutOutRunOutput(dc_, true);
    if (o != Outcome::Done) return o;
    EndOfRun();
    if (run == 0) {
        // In the open-circuit mode switch 4 stays closed for now, and WaitForOcp opens it once the
        // wait is over.
        if (e_.m_nSiBetweenRuns == 0 || e_.m_nSiBetweenRuns == 1) e_.SetSwitch4(0);
        float* X = e_.XBuffer();
        float* Y = e_.YBuffer();
        // The copy fits because both point loops stop at half of m_nMaxPoints. The probe can then
        // fill the front half without overwriting the substrate's points.
        const int32_t half = e_.m_nMaxPoints / 2;
        for (int32_t j = 0; j < e_.m_nPointCount; ++j) {
            X[half + j] = X[j];
            Y[half + j] = Y[j];
        }
    } else {
        e_.CellOff();
    }
    return Outcome::Done;
}

// Plans a sweep in which the instrument sends one value per millivolt and the program averages
// them down to the sample interval. Zero scan rates and intervals are caught before each division
// and give zero instead.
void SisecmRun::PlanSweep(int run)
{
    const int32_t half = e_.m_nMaxPoints / 2;
    const float span = e_.m_fHighE - e_.m_fLowE;
    // The probe's sample interval is held in m_fSampleWidth.
    const float entered = run == 0 ? e_.m_fSampleIntervalParam : e_.m_fSampleWidth;
    const float s = unlisted::SisecmSweepInterval(entered, span, e_.m_fSegmentsParam, half);
    e_.m_fSampleInterval = s;
    // The timer runs once per potential step: 0.1 mV at 0.05 V/s is 2 ms.
    e_.SetTimerWords(e_.m_fScanRate > 0.0f ? b_.F(102) / e_.m_fScanRate : 0.0f);
    b_.I(293) = b_.I(294) = platform::TruncHeld<int32_t>(span / 0.001f + 0.001f);
    b_.I(296) = b_.F(102) < 0.000101f ? 10 : 5;
    // Potential steps per millivolt: 10 of 0.1 mV or 5 of 0.2 mV.
    const float rate = e_.m_fScanRate;
    if (rate > 0.2001f && rate < b_.F(467)) {
        mode_ = 2;
        // The word falls by one each time the rate limit doubles: 1 V/s gives 5, 2 V/s gives 4.
        b_.I(289) = rate <= 0.78125f ? 6 : rate <= 1.5625f ? 5 : rate <= 3.125f ? 4 : 3;
        b_.I(288) = 0;
        b_.F(465) = 1.0f;
        width_ = 2;
    } else {
        // r is the number of conversions that fit into one millivolt of the sweep. For r = 1000, n
        // is 100 per potential step, and with 10 steps per millivolt the divisor F(465) is 1000.
        float r = b_.F(73) > 0.0f && rate > 0.0f ? (0.001f / rate) / b_.F(73) : 0.0f;
        mode_ = r < 65536.0f ? 4 : 5;
        r = std::min(r, 16711425.0f);
        // At least one conversion a sum.
        const int64_t n = std::max<int64_t>(platform::TruncHeld<int64_t>(r / 10.0f), 1);
        // n is split into 16-bit halves: 70000 becomes 1 and 4464.
        b_.I(289) = static_cast<int32_t>(n / 65536);
        b_.I(288) = static_cast<int32_t>(n % 65536);
        b_.F(465) = static_cast<float>(n) * static_cast<float>(b_.I(296));
        width_ = mode_ == 4 ? 4 : 5;
    }
    b_.I(295) = mode_;
    const float perSegment = s > 0.0f ? span / s : 0.0f;
    // Only whole segments that fit half the buffers are counted. With a 0.5 V span, a 1 mV
    // interval and a half of 32000 points, 64 segments fit; two entered segments give 1000 points.
    const float fit = perSegment > 0.0f ? std::trunc(static_cast<float>(half) / perSegment) : 0.0f;
    const float m = std::min(e_.m_fSegmentsParam, fit);
    b_.I(292) = platform::TruncHeld<int32_t>(m * perSegment + 0.001f);
    // A 5 mV interval averages five values into a point; an interval below 1 mV still takes one.
    valuesPerPoint_ = std::max(platform::TruncHeld<int32_t>(s / 0.001f + 0.001f), 1);
    e_.ExpectDataEvery(rate > 0.0f ? s / rate : 0.0f);
}

// Fits the sample interval, step width and number of steps to each other and to the buffers, then
// picks the longest sum that the interval has time for. It changes the entered pulse width and
// m_nMaxPoints, so later code sees the adjusted values.
void SisecmRun::PlanStep(int run)
{
    const float pw0 = pulseWidth_ > 0.0f ? pulseWidth_ : 1e-6f;
    float si = std::max(0.0005f, b_.F(12 + run));
    // A step gets at least five samples: a 1 ms step at the 0.5 ms minimum would have two, so the
    // interval becomes 0.2 ms.
    if (pw0 / si < 5.0f) si = pw0 / 5.0f;
    const int32_t held = static_cast<int32_t>(std::min(e_.BufferSize(kBufX), e_.BufferSize(kBufY)));
    e_.m_nMaxPoints = std::min(g_nDataLength, held);
    float segs = e_.m_fSegmentsParam;
    // The interval is widened, never narrowed, from here to the rounding: first for at most 65500
    // samples a step, then for the whole run within m_nMaxPoints.
    if (pw0 / si > 65500.0f) si = std::max(si, CRunEngine::RoundUpToDigit(pw0 / 65500.0f));
    if (pw0 * segs / si > static_cast<float>(e_.m_nMaxPoints))
        si = std::max(si, CRunEngine::RoundUpToDigit(pw0 * segs / static_cast<float>(e_.m_nMaxPoints)));
    si = unlisted::SisecmRoundStepInterval(si);
    const int32_t perStep =
        std::max(platform::TruncHeld<int32_t>(
                     si * static_cast<float>(platform::TruncHeld<int32_t>(pw0 / si + 0.001f)) / si + 0.001f),
                 1);
    b_.I(293) = perStep;
    // The width becomes a whole number of intervals: 12.3 ms at 0.5 ms holds 24 samples and turns
    // into 12 ms.
    pulseWidth_ = si * static_cast<float>(perStep);
    (run == 0 ? e_.m_fPulseWidth : e_.m_fPulseWidth2) = pulseWidth_;
    const int32_t halfMax = e_.m_nMaxPoints / 2;
    // The interval was fitted to the whole buffers, but a run may fill only half, so surplus steps
    // are cut here. With 1000 samples a step and a half of 32750, 40 steps become 32.
    if (static_cast<float>(perStep) * segs > static_cast<float>(halfMax))
        segs = std::trunc(static_cast<float>(halfMax) / static_cast<float>(perStep) + 1e-5f);
    e_.m_fSegmentsParam = segs;
    b_.I(292) = platform::TruncHeld<int32_t>(segs + 0.001f) * perStep;
    e_.m_fSampleInterval = si;

    e_.SetTimerWords(si);
    const float b466 = b_.F(466), b73 = b_.F(73) > 0.0f ? b_.F(73) : 1.0f;
    // The conversions that fit the interval after setting aside F(466) for each byte of the
    // answer. A larger sum needs a wider answer, so r is worked out again with 4 and then 5 bytes.
    float r = (si - 3.0f * b466) / b73;
    b_.I(289) = 0;
    if (r <= 255.0f) {
        mode_ = 3;
        // At least one conversion a sum, even when the interval leaves no time for it.
        b_.I(288) = std::max(platform::TruncHeld<int32_t>(r), 1);
    } else {
        mode_ = 4;
        r = (si - 4.0f * b466) / b73;
        if (r > 65536.0f) {
            mode_ = 5;
            r = std::min((si - 5.0f * b466) / b73, 16777216.0f);
        }
        const int64_t n = platform::TruncHeld<int64_t>(r);
        b_.I(289) = static_cast<int32_t>(n >> 16);
        b_.I(288) = static_cast<int32_t>(n % 65536);
    }
    b_.I(295) = mode_;
    // The divisor is rebuilt from the two words sent, so that it matches the count the instrument
    // was given.
    b_.F(465) = static_cast<float>(b_.I(289)) * 65536.0f + static_cast<float>(b_.I(288));
    width_ = mode_;
    ApplyStepCodes(e_);
    e_.ExpectDataEvery(si);
}

// The ranges are set even without a device context; only the drawing is skipped. For steps the x
// axis spans the planned width times the planned number of steps, so PlanStep must have run.
void SisecmRun::DrawEmptyPlot(bool sweep)
{
    CGraphRenderer& r = e_.m_plot;
    r.m_bXReversed = sweep ? e_.GetXAxisReversal() != 0 : false;
    r.m_nPlotKind = sweep ? 0 : 1;
    r.m_fXMin = sweep ? e_.m_fLowE : 0.0f;
    r.m_fXMax = sweep ? e_.m_fHighE : pulseWidth_ * e_.m_fSegmentsParam;
    r.m_fYMin = -b_.F(463);
    r.m_fYMax = b_.F(463);
    if (!dc_) return;
    e_.SelectWholeArea(dc_);
    r.SetAxisTitles();
    r.CreatePens(dc_);
    r.FillBackground(dc_);
    r.DrawXAxis(dc_);
    r.DrawYAxis(dc_);
    r.m_bPenUp = true;
    r.PrepareCurveStyle(dc_);
}

// The order differs by run: switch 4 closes last for the substrate and switch 1 last for the
// probe, each 5 ms after switches 2 and 3. A substrate sweep opens switch 1 first and waits 5 ms.
void SisecmRun::ElectrodeSwitches(int run, bool sweep)
{
    if (run == 0) {
        if (sweep) {
            e_.SetSwitch1(0);
            e_.SleepMs(5.0f);
        }
        e_.SetSwitch3(1);
        e_.SetSwitch2(1);
        e_.SleepMs(5.0f);
        e_.SetSwitch4(1);
    } else {
        e_.SetSwitch3(1);
        e_.SetSwitch2(1);
        e_.SleepMs(5.0f);
        e_.SetSwitch1(1);
    }
}

Outcome SisecmRun::QuietTime()
{
    platform::Clock& clock = platform::GetClock();
    const uint32_t t0 = clock.TickCount();
    const uint32_t ms = platform::TruncOr<uint32_t>(std::clamp(e_.m_fQuietTime * 1000.0f, 0.0f, 4.0e9f), 0u);
    uint32_t shown = t0;
    // The unsigned difference stays right when the tick counter wraps past zero.
    while (clock.TickCount() - t0 < ms) {
        e_.SleepMs(1.0f);
        const uint32_t now = clock.TickCount();
        if (now == shown) continue;
        shown = now;
        e_.StatusText(dc_, platform::Format("Quiet Time = %.1fs         ", static_cast<double>(now - t0) / 1000.0));
        e_.ShowLivePlot();
        e_.PumpMessages();
        if (g_bSkipRequest) {
            // The request is used up here, so that the same click does not also end the wait
            // between the runs.
            g_bSkipRequest = 0;
            break;
        }
        if (g_bStopRequest) {
            b_.I(172) = 1;
            return Outcome::Stopped;
        }
    }
    return Outcome::Done;
}

Outcome SisecmRun::SweepPoints(int run)
{
    float* X = e_.XBuffer();
    float* Y = e_.YBuffer();
    const float s = e_.m_fSampleInterval;
    const float n = mode_ >= 4 ? b_.F(465) : 1.0f;
    const int32_t segments = platform::TruncInt(e_.m_fSegmentsParam);
    const int32_t points = std::min(b_.I(292), e_.m_nMaxPoints / 2);
    float E = e_.m_fInitE;
    if (s > 0.001001f) {
        // A point is plotted at the middle of the values averaged into it. For 5 mV, trunc(2.5) =
        // 2 shifts it by 2 mV, the centre of offsets 0 to 4 mV.
        const float shift = std::trunc(s * 1000.0f / 2.0f) / 1000.0f;
        E += b_.I(177) ? shift : -shift;
    }
    int32_t c = 0;
    for (int32_t i = 0;;) {
        if (e_.CheckStopPause(dc_)) {
            // On a stop the segment count drops to the segments begun, the unfinished one
            // included.
            if (e_.m_fSegmentsParam > static_cast<float>(c + 1)) e_.m_fSegmentsParam = static_cast<float>(c + 1);
            return Outcome::Stopped;
        }
        if (c >= segments || i >= points) return Outcome::Done;
        double sum = 0.0;
        for (int k = 0; k < valuesPerPoint_; ++k) {
            sum += e_.ReadValue(dc_, width_);
            if (b_.I(172)) return Outcome::Stopped;
        }
        const float v = e_.ValueToVolts(static_cast<float>(sum / valuesPerPoint_), 1, n);
        e_.CheckOverflow(dc_, v, 1);
        X[i] = E;
        Y[i] = e_.CurrentOfVolts(v, 1);
        // s divided by the scan rate is the time of one point: 1 mV at 0.1 V/s is 10 ms, so 1 µA
        // adds 10 nC.
        if (e_.m_fScanRate > 0.0f) b_.F(71) += Y[i] * s / e_.m_fScanRate;
        // Only the probe's points go to the log; StepPoints does the same.
        if (run == 1) {
            e_.LogValue(&X[i]);
            e_.LogValue(&Y[i]);
        }
        e_.ScaleLivePlot(dc_, Y[i]);
        e_.m_szStatus =
            platform::Format("Seg = %ld  E = %+.4fV  i = %+.3eA  Q = %+.3eC  ", static_cast<long>(c + 1),
                             static_cast<double>(X[i]), static_cast<double>(Y[i]), static_cast<double>(b_.F(71)));
        e_.QueueRunText(dc_, kTextX, b_.I(180), e_.m_szStatus);
        if (dc_) {
            e_.m_fWrapSpan = e_.m_plot.m_fYMax - e_.m_plot.m_fYMin;
            e_.PlotWrapped(dc_, X[i], Y[i]);
            e_.ShowLivePlot();
        }
        if (b_.I(177) == 0) {
            E -= s;
            if (E < e_.m_fLowE - 1e-6f) {
                // The overshoot is folded back at the limit: with a low end of -0.5 V, a step from
                // -0.498 V by 5 mV reaches -0.503 V and becomes -0.497 V. The 1 µV tolerance keeps
                // rounding from turning the sweep when a point lands on the limit itself.
                E = 2.0f * e_.m_fLowE - E;
                b_.I(177) = 1;
                ++c;
            }
        } else {
            E += s;
            if (E > e_.m_fHighE + 1e-6f) {
                E = 2.0f * e_.m_fHighE - E;
                b_.I(177) = 0;
                ++c;
            }
        }
        if (e_.CheckAbortLevel(dc_, Y[i])) return Outcome::Stopped;
        ++i;
        e_.m_nPointCount = i;
        if (g_bRedrawRequest) e_.RedrawLivePlot(dc_);
    }
}

Outcome SisecmRun::StepPoints(int run)
{
    float* X = e_.XBuffer();
    float* Y = e_.YBuffer();
    const float si = e_.m_fSampleInterval;
    const float n = b_.F(465);
    const int32_t points = std::min(b_.I(292), e_.m_nMaxPoints / 2);
    for (int32_t i = 0; i < points; ++i) {
        // A value belongs to the end of its interval, so the first one stands at si, not at zero.
        const float x = static_cast<float>(i + 1) * si;
        const float raw = e_.ReadValue(dc_, width_);
        if (b_.I(172)) return Outcome::Stopped;
        const float v = e_.ValueToVolts(raw, 1, n);
        e_.CheckOverflow(dc_, v, 1);
        X[i] = x;
        Y[i] = e_.CurrentOfVolts(v, 1);
        b_.F(71) += Y[i] * si;
        e_.m_szStatus = platform::Format("t = %+.6fs  i = %+.3eA ", static_cast<double>(x), static_cast<double>(Y[i]));
        e_.QueueRunText(dc_, kTextX, b_.I(180), e_.m_szStatus);
        if (run == 1) {
            e_.LogValue(&X[i]);
            e_.LogValue(&Y[i]);
        }
        e_.ScaleLivePlot(dc_, Y[i]);
        if (dc_) {
            e_.m_fWrapSpan = e_.m_plot.m_fYMax - e_.m_plot.m_fYMin;
            e_.PlotWrapped(dc_, x, Y[i]);
            e_.ShowLivePlot();
        }
        e_.m_nPointCount = i + 1;
    }
    e_.m_nSegmentPoints = b_.I(293);
    // The abort level is compared with the last point alone, after all steps are taken. During the
    // loop a stop arrives through word 172, which is tested after each read.
    if (e_.m_nPointCount > 0 && e_.CheckAbortLevel(dc_, Y[e_.m_nPointCount - 1])) return Outcome::Stopped;
    if (g_bRedrawRequest) e_.RedrawLivePlot(dc_);
    if (e_.CheckStopPause(dc_)) return Outcome::Stopped;
    return Outcome::Done;
}

void SisecmRun::EndOfRun()
{
    e_.SendControl(CTL_ABORT);
    e_.Wait(static_cast<uint32_t>(e_.m_nStopDelayMs));
    e_.SendControl(CTL_ABORT);
    e_.Wait(100);
}

Outcome SisecmRun::BetweenRuns()
{
    platform::Clock& clock = platform::GetClock();
    // Turns user requests into outcomes for the waits below: the Run click ends the wait, Stop
    // ends the experiment and sets word 172, and otherwise the wait goes on.
    auto served = [&]() -> Outcome {
        e_.PumpMessages();
        if (g_bSkipRequest) {
            g_bSkipRequest = 0;
            return Outcome::Done;
        }
        if (g_bStopRequest) {
            b_.I(172) = 1;
            return Outcome::Stopped;
        }
        return Outcome::Waiting;
    };
    switch (e_.m_nSiBetweenRuns) {
    case 0: {
        if (e_.m_fSiDelay == 0.0f) return Outcome::Done;
        const uint32_t t0 = clock.TickCount();
        const uint32_t ms = platform::TruncOr<uint32_t>(std::clamp(e_.m_fSiDelay * 1000.0f, 0.0f, 4.0e9f), 0u);
        uint32_t shown = t0;
        while (clock.TickCount() - t0 < ms) {
            e_.SleepMs(1.0f);
            const uint32_t now = clock.TickCount();
            if (now == shown) continue;
            shown = now;
            const double passed = static_cast<double>(now - t0) / 1000.0;
            e_.StatusText(dc_,
                          platform::Format("Delay Time = %.1fs   Remaining Time = %.1fs        ",
                                           static_cast<double>(e_.m_fSiDelay),
                                           std::max(static_cast<double>(e_.m_fSiDelay) - passed, 0.0)),
                          181);
            e_.ShowLivePlot();
            const Outcome o = served();
            if (o != Outcome::Waiting) return o;
        }
        return Outcome::Done;
    }
    case 1:
        for (;;) {
            e_.StatusText(dc_, "Click Run to Start the Next Run ...        ", 181);
            e_.ShowLivePlot();
            const Outcome o = served();
            if (o != Outcome::Waiting) return o;
            e_.SleepMs(1.0f);
        }
    case 2: return WaitForOcp();
    default: return Outcome::Done;
    }
}

// Takes one open-circuit reading as the mean of 50000 conversions with its sign turned. The caller
// must fill words 290 and 291 beforehand and test the failure flag before using the value.
float SisecmRun::ReadOcp(bool* failed)
{
    e_.SendCommand(CMD_READ_ADC_SUM);
    if (b_.I(171) == 0) {
        *failed = true;
        return 0.0f;
    }
    // The engine's reader: timed, pumping, Stop served.
    e_.ExpectDataAfter(static_cast<float>(kOcpConversions) * b_.F(73) + kOcpAnswerSeconds);
    const float s = e_.ReadUInt32(dc_);
    *failed = b_.I(172) != 0 || e_.m_bLinkLost;
    return -e_.ValueToVolts(s, 1, static_cast<float>(kOcpConversions));
}

Outcome SisecmRun::WaitForOcp()
{
    b_.I(290) = kOcpConversions;
    b_.I(291) = kOcpChannel;
    bool failed = false;
    // The first reading is taken before switch 3 opens and decides from which side the level has
    // to be reached.
    const float e0 = ReadOcp(&failed);
    if (failed) return e_.m_bLinkLost || b_.I(171) == 0 ? Outcome::Abandoned : Outcome::Stopped;
    e_.SetSwitch3(0);
    // The target potential is held in m_fTotalPoints.
    const float level = e_.m_fTotalPoints;
    platform::Clock& clock = platform::GetClock();
    const uint32_t t0 = clock.TickCount();
    for (;;) {
        const float e = ReadOcp(&failed);
        if (failed) return e_.m_bLinkLost || b_.I(171) == 0 ? Outcome::Abandoned : Outcome::Stopped;
        // From 0.6 V towards a level of 0.2 V the wait ends at the first reading of 0.2 V or less;
        // from below, at the first one at or above the level.
        if ((level < e0 && e <= level) || (level > e0 && e >= level)) break;
        e_.SleepMs(1.0f);
        e_.StatusText(
            dc_,
            platform::Format("Start when OCP reaches %.3fV.  Time elapsed = %.1fs,  OCP Reading = %.3fV        ",
                             static_cast<double>(level), static_cast<double>(clock.TickCount() - t0) / 1000.0,
                             static_cast<double>(e)),
            181);
        e_.ShowLivePlot();
        e_.PumpMessages();
        if (g_bSkipRequest) {
            g_bSkipRequest = 0;
            break;
        }
        if (g_bStopRequest) {
            b_.I(172) = 1;
            return Outcome::Stopped;
        }
    }
    e_.SetSwitch4(0);
    return Outcome::Done;
}

void SisecmRun::FinalProcessing()
{
    e_.m_fSegments = segments_[0];
    // Stopped before the probe run started: the substrate's points as they are are the data.
    if (!probeBegun_) {
        e_.m_nSegmentCount = 0;
        return;
    }
    float* X = e_.XBuffer();
    float* Y = e_.YBuffer();
    const int32_t half = e_.m_nMaxPoints / 2;
    // After the swaps m_nPointCount is the substrate's count and m_nSegmentCount the probe's, with
    // the substrate's points in the front halves and the probe's in the second.
    std::swap(e_.m_nPointCount, e_.m_nSegmentCount);
    std::swap_ranges(X, X + half, X + half);
    std::swap_ranges(Y, Y + half, Y + half);
    const int32_t n = e_.m_nPointCount;
    // With 1000 substrate and 800 probe points, the probe's copy fills places 1000 to 1799. The
    // limit keeps the copy inside the front half, so it cannot overwrite the probe points it is
    // still reading.
    const int32_t probe = std::min(e_.m_nSegmentCount, half - n);
    for (int32_t j = 0; j < probe; ++j) {
        X[n + j] = X[half + j];
        Y[n + j] = Y[half + j];
    }
}

} // namespace

void CRunEngine::RunSisecm(platform::DeviceContext* dc)
{
    SisecmRun run(*this, dc);
    run.Run();
}

} // namespace qrx
