// Differential pulse amperometry (one channel, or a second current beside it), double
// differential pulse amperometry and triple pulse amperometry (one channel or two).
//
// The instrument runs the whole waveform by itself after one start command and repeats it
// until it receives ESC; per cycle it sends one 5-byte sum of conversions per sampled pulse
// and channel. The loop counts the cycles itself (with an integer, so that a run of any
// length reads exactly its cycles), averages and stores the points, and stops the instrument
// after the last cycle. Each curve owns a fixed part of the Y buffer during the run (two
// halves, four quarters for the double differential loop, the whole buffer for one-channel
// TPA); when a part is full its points are averaged in pairs, the interval between stored
// points doubles and every later point averages twice as many cycles. At the end the curves
// are packed back to back for the document.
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

constexpr int kTextX = 100;
constexpr int kOverflowX = 8500;                        // "Overflow!", "i1 Overflow!", "Ch1 Overflow!"
constexpr int kDualOverflowX = 9000;                    // "i2 Overflow!" of two-channel DPA
constexpr int kChannel2OverflowX = 9300;                // "Ch2 Overflow!" of two-channel TPA
constexpr uint32_t kCloseSettleMs = 100;                // after the second ESC
constexpr float kCountCap = 16776960.0f;                // conversions of one sum
constexpr float kTimedStep = 0.001f;                    // a shorter cleaning step is switched off
constexpr float kAxisCycles = 400.0f;                   // the time axis first spans at most this many cycles
[[maybe_unused]] constexpr float kScanOneRow = 0.0005f; // a TPA increment above this scans the potential

enum class Kind { Dpa, DpaDual, Ddpa, Tpa, TpaDual };

// One sum of the cycle: its channel (1 or 2) and which conversion count divides it.
struct SumRead {
    int channel;
    int count;
};

class PulseAmpLoop {
public:
    PulseAmpLoop(CRunEngine& e, platform::DeviceContext* dc, Kind kind) : e_(e), b_(e.m_block), dc_(dc), kind_(kind) {}
    void Run();

private:
    bool Tpa() const { return kind_ == Kind::Tpa || kind_ == Kind::TpaDual; }
    bool TwoColumns() const { return kind_ == Kind::DpaDual || kind_ == Kind::Ddpa || kind_ == Kind::TpaDual; }
    int Steps() const { return kind_ == Kind::Ddpa ? 6 : 3; }
    int Parts() const
    {
        switch (kind_) {
        case Kind::Ddpa: return 4;
        case Kind::Tpa: return 1;
        default: return 2;
        }
    }
    int Rows() const
    {
        const int n = b_.I(179);
        return (n == 2 || n == 3) ? n : 1;
    }
    bool Scanning() const { return Tpa() && e_.m_fIncrE != 0.0f; }

    float FirstPotential() const;
    void SetPotentialCodes();
    void SetCycleTiming();
    void StoreCount(int lowWord, float pulseTime, int index);
    void PreparePlot();
    void SelectRow(int column, int row);
    int StartRun();
    bool Cycle();
    void Overflow(float v1, float v2);
    void Store(const float* values);
    void Plot(float x, float v1, float v2);
    void GrowTimeAxis(float t);
    void Close();
    void Pack();

    CRunEngine& e_;
    ParamBlock& b_;
    platform::DeviceContext* dc_;
    Kind kind_;
    float period_ = 0.0f;
    float counts_[4] = {1, 1, 1, 1};
    int64_t cycles_ = 0, cycle_ = 0;
    int capacity_ = 0; // points of one curve's part
    int j_ = 0, n_ = 1, countdown_ = 1;
    float sums_[4] = {};
    float e3_ = 0.0f, direction_ = 1.0f;
};

// The potential applied before the start: Init E after a quiet time, else the first step
// that takes any time.
float PulseAmpLoop::FirstPotential() const
{
    if (e_.m_fQuietTime > 0.0f) return e_.m_fInitE;
    if (Tpa()) {
        if (b_.F(12) > 0.0f) return b_.F(0);
        if (b_.F(13) > 0.0f) return b_.F(1);
        return b_.F(2);
    }
    return b_.F(12) > 0.0f ? b_.F(0) : b_.F(1);
}

// The E1 DAC reaches +-L (block word 103) at its present step; the bias DAC carries what lies
// beyond, and every step code moves by the same amount.
void PulseAmpLoop::SetPotentialCodes()
{
    const float reach = b_.F(103);
    float shift = 0.0f;
    if (e_.m_fHighE > reach) shift = e_.m_fHighE - reach;
    if (e_.m_fLowE < -reach) shift = e_.m_fLowE + reach;
    b_.F(458) = FirstPotential() - shift;
    b_.F(459) = shift;
    e_.SetPotentials(b_.F(458), b_.F(459));
    for (int k = 0; k < Steps(); ++k) b_.I(197 + k) = e_.PotentialToCode(b_.F(k) - shift);
}

// The conversion count of a pulse sampled over a third of `pulseTime`: low 16 bits in
// `lowWord`, the rest in the word after it.
void PulseAmpLoop::StoreCount(int lowWord, float pulseTime, int index)
{
    const float period = b_.F(73);
    float r = period > 0.0f ? (pulseTime / 3.0f) / period : 0.0f;
    if (!(r >= 0.0f)) r = 0.0f;
    r = std::min(r, kCountCap);
    const int64_t n = platform::TruncHeld<int64_t>(r);
    b_.I(lowWord) = static_cast<int32_t>(n % 65536);
    b_.I(lowWord + 1) = static_cast<int32_t>(n / 65536);
    counts_[index] = static_cast<float>(n);
}

void PulseAmpLoop::SetCycleTiming()
{
    const int steps = Steps();
    period_ = 0.0f;
    for (int k = 0; k < steps; ++k) period_ += b_.F(12 + k);
    e_.m_fSampleInterval = period_;
    e_.m_fRunTimeParam = period_ * e_.m_fSegments;
    // Timer slots: a cleaning step (TPA: steps 1 and 2) timed whole, a sampled pulse in thirds.
    for (int k = 0; k < steps; ++k) {
        const bool whole = Tpa() ? k < 2 : (k == 0 || k == 3);
        e_.SetTimerWords(whole ? b_.F(12 + k) : b_.F(12 + k) / 3.0f);
        b_.I(332 + k) = b_.I(258);
        b_.I(344 + k) = b_.I(263);
        b_.I(356 + k) = b_.I(264);
    }
    double cycles = e_.m_fSegments;
    if (Tpa()) {
        if (e_.m_fIncrE != 0.0f) {
            const float ratio = std::fabs((e_.m_fFinalE - b_.F(2)) / e_.m_fIncrE);
            e_.m_fRunTimeParam = ratio * period_;
            cycles = ratio;
        }
        b_.I(274) = b_.F(12) >= kTimedStep ? 1 : 0;
        b_.I(276) = b_.F(13) >= kTimedStep ? 1 : 0;
        StoreCount(278, b_.F(14), 0);
    } else {
        b_.I(274) = b_.F(12) >= kTimedStep ? 1 : 0;
        StoreCount(276, b_.F(13), 0);
        StoreCount(278, b_.F(14), 1);
        if (kind_ == Kind::Ddpa) {
            b_.I(280) = b_.F(15) >= kTimedStep ? 1 : 0;
            StoreCount(282, b_.F(16), 2);
            StoreCount(284, b_.F(17), 3);
        }
    }
    // The cycles the run reads: those whose end lies within half a period of the run time.
    cycles_ = std::isfinite(cycles) && cycles > 0.0
                  ? platform::TruncHeld<int64_t>(std::floor(std::min(cycles, 4.0e12) + 0.5))
                  : 0;
}

void PulseAmpLoop::SelectRow(int column, int row)
{
    if (!TwoColumns()) {
        if (row == 1) e_.SelectPaneRow1(dc_);
        else if (row == 2) e_.SelectPaneRow2(dc_);
        else e_.SelectPaneRow3(dc_);
    } else if (column == 0) {
        if (row == 1) e_.SelectLeftPaneRow1(dc_);
        else if (row == 2) e_.SelectLeftPaneRow2(dc_);
        else e_.SelectLeftPaneRow3(dc_);
    } else {
        if (row == 1) e_.SelectRightPaneRow1(dc_);
        else if (row == 2) e_.SelectRightPaneRow2(dc_);
        else e_.SelectRightPaneRow3(dc_);
    }
}

void PulseAmpLoop::PreparePlot()
{
    CGraphRenderer& r = e_.m_plot;
    float x0 = 0.0f, x1 = e_.m_fSegments < kAxisCycles ? period_ * e_.m_fSegments : kAxisCycles * period_;
    if (Scanning()) {
        e_.m_fHighE = std::max(b_.F(2), e_.m_fFinalE);
        e_.m_fLowE = std::min(b_.F(2), e_.m_fFinalE);
        x0 = e_.m_fLowE;
        x1 = e_.m_fHighE;
    }
    r.m_fXMin = x0;
    r.m_fXMax = x1;
    const int rows = Rows();
    if (rows > 1) {
        const float scale[3] = {10.0f, 1.0f, 0.1f};
        const float right = kind_ == Kind::Ddpa ? e_.m_fSens : e_.m_fSens2;
        for (int k = 0; k < 3; ++k) {
            e_.m_fPaneYMin[k] = -scale[k] * e_.m_fSens;
            e_.m_fPaneYMax[k] = scale[k] * e_.m_fSens;
            e_.m_fPaneYMin[3 + k] = -scale[k] * right;
            e_.m_fPaneYMax[3 + k] = scale[k] * right;
        }
        if (!dc_) return;
        for (int row = 1; row <= rows; ++row) {
            for (int column = 0; column < (TwoColumns() ? 2 : 1); ++column) {
                SelectRow(column, row);
                timeloop::DrawAxes(e_, dc_, false);
            }
        }
        e_.SelectWholeArea(dc_);
        return;
    }
    if (!TwoColumns()) {
        timeloop::DrawAxes(e_, dc_, false);
        return;
    }
    const float rightRange = kind_ == Kind::Ddpa ? b_.F(463) : b_.F(464);
    const float ranges[2] = {b_.F(463), rightRange};
    for (int side = 0; side < 2; ++side) {
        const int word = side == 0 ? 86 : 90;
        b_.F(word) = x0;
        b_.F(word + 1) = x1;
        b_.F(word + 2) = -ranges[side];
        b_.F(word + 3) = ranges[side];
    }
    if (!dc_) {
        if (kind_ == Kind::Ddpa) r.m_nPlotKind = 1;
        return;
    }
    e_.SelectLeftPane(dc_);
    timeloop::DrawAxes(e_, dc_, false);
    e_.SelectRightPane(dc_);
    if (kind_ == Kind::Ddpa) r.m_nPlotKind = 1; // the right pane shows the second difference
    timeloop::DrawAxes(e_, dc_, false);
    e_.SelectWholeArea(dc_);
}

// Prologue to the first data; 1 when the loop ends without data.
int PulseAmpLoop::StartRun()
{
    switch (kind_) {
    case Kind::Dpa:
    case Kind::Tpa: b_.I(296) = 0; break;
    case Kind::DpaDual: b_.I(296) = e_.m_bE2Scan ? 2 : 1; break;
    case Kind::TpaDual: b_.I(296) = 1; break;
    case Kind::Ddpa: b_.I(296) = e_.m_bOpenCircuit2 ? 1 : 0; break;
    }
    SetPotentialCodes();
    if (Tpa()) {
        e3_ = b_.F(2);
        direction_ = e3_ < e_.m_fFinalE ? 1.0f : -1.0f;
        if (e_.m_fIncrE != 0.0f) {
            e_.EncodeIncrement(direction_ * e_.m_fIncrE);
            b_.I(200) = b_.I(203);
            b_.I(201) = b_.I(204);
        } else {
            b_.I(200) = 0;
        }
    }
    b_.I(295) = e_.m_bOpenCircuit ? 1 : 0;
    SetCycleTiming();
    capacity_ = e_.m_nMaxPoints / Parts();
    if (capacity_ < 2) return 1;
    PreparePlot();

    for (int k = 0; k < e_.m_nDropCount; ++k) {
        e_.NewMercuryDrop();
        e_.Wait(k + 1 < e_.m_nDropCount ? 600u : 100u);
    }
    e_.CellOn();
    if (e_.Precondition(dc_) || e_.QuietTime(dc_)) return 1;
    if (b_.I(171) == 0 || e_.m_bLinkLost) return 1;
    const uint16_t code = kind_ == Kind::Ddpa ? CMD_RUN_DDPA : (Tpa() ? CMD_RUN_TPA : CMD_RUN_DPA);
    e_.SendCommand(code);
    if (b_.I(171) == 0) return 1;
    e_.WaitForFirstData(dc_);
    e_.ExpectDataEvery(period_);
    e_.m_nPointCount = 0;
    j_ = 0;
    n_ = 1;
    countdown_ = 1;
    std::fill(std::begin(sums_), std::end(sums_), 0.0f);
    cycle_ = 0;
    e_.StartAcquisitionClock();
    return 0;
}

// After the last cycle: the instrument cycles on until it hears ESC.
void PulseAmpLoop::Close()
{
    e_.SendControl(CTL_ABORT);
    e_.Wait(static_cast<uint32_t>(e_.m_nStopDelayMs));
    e_.SendControl(CTL_ABORT);
    e_.Wait(kCloseSettleMs);
}

// The overflow texts and the one beep of the run (two-channel TPA beeps once per channel).
// `v1`/`v2` are the largest magnitudes of the cycle's channel-1 and channel-2 voltages.
void PulseAmpLoop::Overflow(float v1, float v2)
{
    const float limit = b_.F(108);
    const bool over1 = v1 > limit, over2 = v2 > limit;
    if (!over1 && !over2) return;
    if (dc_ && Rows() > 1) e_.SelectWholeArea(dc_);
    auto report = [&](int word, int x, const char* text) {
        if (!b_.I(word)) platform::Beep();
        b_.I(word) = 1;
        e_.m_szStatus = text;
        e_.DrawRunText(dc_, x, b_.I(180), text);
    };
    switch (kind_) {
    case Kind::DpaDual:
        if (over1) report(173, kOverflowX, "i1 Overflow!");
        if (over2) report(173, kDualOverflowX, "i2 Overflow!");
        break;
    case Kind::TpaDual:
        if (over1) report(173, kOverflowX, "Ch1 Overflow!");
        if (over2) report(174, kChannel2OverflowX, "Ch2 Overflow!");
        break;
    default: report(173, kOverflowX, "Overflow!"); break;
    }
}

// Adds the cycle's currents; every n-th cycle stores their means as a point.
void PulseAmpLoop::Store(const float* values)
{
    const int parts = Parts();
    for (int p = 0; p < parts; ++p) sums_[p] += values[p];
    if (--countdown_ > 0) return;
    float* X = e_.XBuffer();
    float* Y = e_.YBuffer();
    X[j_] = Scanning() ? e3_ : static_cast<float>(static_cast<double>(cycle_) * period_);
    for (int p = 0; p < parts; ++p) Y[p * capacity_ + j_] = sums_[p] / static_cast<float>(n_);
    if (j_ + 1 == capacity_) {
        // The parts are full: each keeps the means of its pairs, at the later time of each.
        const int keep = capacity_ / 2;
        for (int o = 0; o < keep; ++o) {
            X[o] = X[2 * o + 1];
            for (int p = 0; p < parts; ++p) {
                float* y = Y + p * capacity_;
                y[o] = (y[2 * o] + y[2 * o + 1]) / 2.0f;
            }
        }
        j_ = keep - 1;
        n_ *= 2;
        e_.m_fSampleInterval *= 2.0f;
    }
    std::fill(std::begin(sums_), std::end(sums_), 0.0f);
    countdown_ = n_;
    ++j_;
    e_.m_nPointCount = j_;
}

void PulseAmpLoop::Plot(float x, float v1, float v2)
{
    if (!dc_) return;
    const int rows = Rows();
    if (rows > 1) {
        for (int row = 1; row <= rows; ++row) {
            SelectRow(0, row);
            e_.PlotWrapped(dc_, x, v1);
            if (TwoColumns()) {
                SelectRow(1, row);
                e_.PlotWrapped(dc_, x, v2);
            }
        }
        e_.SelectWholeArea(dc_);
    } else if (TwoColumns()) {
        e_.SelectLeftPane(dc_);
        e_.ScaleLivePlot(dc_, v1);
        e_.PlotWrapped(dc_, x, v1);
        e_.SelectRightPane(dc_);
        e_.ScaleLivePlot2(dc_, v2);
        e_.PlotWrapped(dc_, x, v2);
        e_.SelectWholeArea(dc_);
    } else {
        e_.ScaleLivePlot(dc_, v1);
        e_.PlotWrapped(dc_, x, v1);
    }
    e_.ShowLivePlot();
}

// The time axis doubles when a cycle passes its end, and ends ten periods after the run
// time once doubling would overshoot it; the plot is drawn again on the new axis.
void PulseAmpLoop::GrowTimeAxis(float t)
{
    CGraphRenderer& r = e_.m_plot;
    if (!(r.m_fXMax < t)) return;
    const float grown = timeloop::GrownTimeAxisEnd(r.m_fXMax, t, e_.m_fRunTimeParam, period_);
    r.m_fXMax = grown;
    b_.F(87) = grown;
    b_.F(91) = grown;
    if (!dc_) return;
    e_.RedrawLivePlot(dc_);
    r.m_fXMin = 0.0f;
    r.m_fXMax = grown;
    e_.SelectWholeArea(dc_);
}

// One cycle; false when the loop ends.
bool PulseAmpLoop::Cycle()
{
    if (e_.CheckStopPause(dc_)) return false;
    ++cycle_;
    if (cycle_ > cycles_) {
        Close();
        return false;
    }
    const float t = static_cast<float>(static_cast<double>(cycle_) * period_);
    if (Tpa()) e3_ = b_.F(2) + direction_ * e_.m_fIncrE * static_cast<float>(cycle_);

    // The sums in the order the instrument sends them.
    static const SumRead kDpa[] = {{1, 0}, {1, 1}};
    static const SumRead kDpaDual[] = {{1, 0}, {2, 0}, {1, 1}, {2, 1}};
    static const SumRead kDdpa[] = {{1, 0}, {1, 1}, {1, 2}, {1, 3}};
    static const SumRead kTpa[] = {{1, 0}};
    static const SumRead kTpaDual[] = {{2, 0}, {1, 0}};
    const SumRead* reads = kDpa;
    int count = 2;
    switch (kind_) {
    case Kind::Dpa: break;
    case Kind::DpaDual: reads = kDpaDual, count = 4; break;
    case Kind::Ddpa: reads = kDdpa, count = 4; break;
    case Kind::Tpa: reads = kTpa, count = 1; break;
    case Kind::TpaDual: reads = kTpaDual, count = 2; break;
    }
    float u[4] = {};
    float most[2] = {0.0f, 0.0f};
    for (int k = 0; k < count; ++k) {
        const float s = e_.ReadUInt40(dc_);
        if (b_.I(172)) return false;
        u[k] = e_.ValueToVolts(s, reads[k].channel, counts_[reads[k].count]);
        float& m = most[reads[k].channel - 1];
        m = std::max(m, std::fabs(u[k]));
    }
    Overflow(most[0], most[1]);

    // Stored currents (one per curve) and the two shown values.
    float stored[4] = {};
    float v1 = 0.0f, v2 = 0.0f;
    std::string status;
    const double td = static_cast<double>(t);
    switch (kind_) {
    case Kind::Dpa:
        stored[0] = e_.CurrentOfVolts(u[0], 1);
        stored[1] = e_.CurrentOfVolts(u[1], 1);
        v1 = stored[0] - stored[1];
        status = platform::Format("t = %+.2fs  i = %+.3eA    ", td, static_cast<double>(v1));
        break;
    case Kind::DpaDual: {
        const float c2 = b_.I(296) == 2 ? u[1] - u[3] : (u[1] + u[3]) / 2.0f;
        stored[0] = v1 = e_.CurrentOfVolts(u[0] - u[2], 1);
        stored[1] = v2 = e_.CurrentOfVolts(c2, 2);
        status = platform::Format("t = %+.2fs i1 = %+.3eA  i2 = %+.3eA  ", td, static_cast<double>(v1),
                                  static_cast<double>(v2));
        break;
    }
    case Kind::Ddpa:
        for (int k = 0; k < 4; ++k) stored[k] = e_.CurrentOfVolts(u[k], 1);
        v1 = stored[0] - stored[1];
        v2 = stored[2] - stored[3];
        status = platform::Format("t = %+.2fs  i1 = %+.3eA  i2 = %+.3eA ", td, static_cast<double>(v1),
                                  static_cast<double>(v2));
        break;
    case Kind::Tpa:
        stored[0] = v1 = e_.CurrentOfVolts(u[0], 1);
        status = Scanning()
                     ? platform::Format("E = %.3f, i = %+.3eA  ", static_cast<double>(e3_), static_cast<double>(v1))
                     : platform::Format("t = %+.2fs  i = %+.3eA  ", td, static_cast<double>(v1));
        break;
    case Kind::TpaDual:
        stored[1] = v2 = e_.CurrentOfVolts(u[0], 2);
        stored[0] = v1 = e_.CurrentOfVolts(u[1], 1);
        status = Scanning() ? platform::Format("E = %.3f, i1 = %+.3eA  i2 = %+.3eA  ", static_cast<double>(e3_),
                                               static_cast<double>(v1), static_cast<double>(v2))
                            : platform::Format("t = %+.2fs  i1 = %+.3eA  i2 = %+.3eA  ", td, static_cast<double>(v1),
                                               static_cast<double>(v2));
        break;
    }
    // The retrieve file gets every cycle, also while the stored points are averaged.
    e_.LogValue(&t);
    for (int p = 0; p < Parts(); ++p) e_.LogValue(&stored[p]);
    Store(stored);

    if (dc_ && (Rows() > 1 || TwoColumns())) e_.SelectWholeArea(dc_);
    e_.m_szStatus = status;
    e_.QueueRunText(dc_, kTextX, b_.I(180), status);
    const float x = Scanning() ? e3_ : t;
    Plot(x, v1, v2);
    if (!Scanning()) GrowTimeAxis(t);
    if (g_bRedrawRequest) {
        e_.RedrawLivePlot(dc_);
        if (dc_) e_.SelectWholeArea(dc_);
    }
    if (e_.CheckAbortLevel(dc_, v1)) return false;
    if (kind_ == Kind::Ddpa && e_.CheckAbortLevel(dc_, v2)) return false;
    return true;
}

// The curves one after the other from index 0, each with its own copy of the X values.
void PulseAmpLoop::Pack()
{
    float* X = e_.XBuffer();
    float* Y = e_.YBuffer();
    const int c = e_.m_nPointCount;
    for (int p = 1; p < Parts(); ++p) {
        for (int j = 0; j < c; ++j) {
            X[p * c + j] = X[j];
            Y[p * c + j] = Y[p * capacity_ + j];
        }
    }
}

void PulseAmpLoop::Run()
{
    if (!e_.XBuffer() || !e_.YBuffer()) return;
    if (StartRun()) return;
    while (Cycle()) {}
    Pack();
    if (Scanning()) {
        e_.m_fSampleInterval = e_.m_fIncrE;
        e_.m_fInitPN = b_.F(2) > e_.m_fFinalE ? 0.0f : 1.0f;
    }
    if (dc_) e_.SelectWholeArea(dc_);
    e_.PutOutRunOutput(dc_, true);
}

} // namespace

void CRunEngine::RunDpa(platform::DeviceContext* dc) { PulseAmpLoop(*this, dc, Kind::Dpa).Run(); }

void CRunEngine::RunDpaDual(platform::DeviceContext* dc) { PulseAmpLoop(*this, dc, Kind::DpaDual).Run(); }

void CRunEngine::RunDdpa(platform::DeviceContext* dc) { PulseAmpLoop(*this, dc, Kind::Ddpa).Run(); }

void CRunEngine::RunTpa(platform::DeviceContext* dc) { PulseAmpLoop(*this, dc, Kind::Tpa).Run(); }

void CRunEngine::RunTpaDual(platform::DeviceContext* dc) { PulseAmpLoop(*this, dc, Kind::TpaDual).Run(); }

} // namespace qrx
