// Chronoamperometry and chronocoulometry: the instrument steps the electrode between the two
// potentials of block words 197 and 198, block word 293 samples per step, and sends one value
// (two in the two-channel loop) per sample. Chronocoulometry either integrates the sampled
// current itself or, with the sensitivity indexes 12 to 15, reads the charge integrator.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "document/lb_doc.h"
#include "link/calibration_values.h"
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
constexpr uint32_t kDropSettleMs = 600;
constexpr uint32_t kLastDropSettleMs = 100;
constexpr float kShortestInterval = 1e-6f;
constexpr float kStepSampleCap = 65500.0f;
constexpr float kSumCap = 16777216.0f;
constexpr float kDualSumCap = 16776960.0f;

// Fast modes: the instrument streams without waiting, the loop does not poll between points.
bool IsFastStepMode(int mode) { return mode == 0 || mode == 1 || mode == 10 || mode == 11 || mode == 20 || mode == 21; }

// Divisor of a value: the sums carry N conversions, every other value is one conversion or the
// instrument's own average.
float DivisorOfMode(const ParamBlock& b, int mode)
{
    // The last digit tells the data form, so modes 3, 4, 5 and 23, 24, 25 divide by the sum count
    // in word 465. Modes 10 to 19, which RunCc uses with the integrator, are excluded and divide
    // by 1.
    const int m = mode % 10;
    return (mode < 10 || mode >= 20) && m >= 3 ? b.F(465) : 1.0f;
}

float QuantiseStepInterval(float si)
{
    // The grid gets coarser with the interval: 1 us up to 0.1 ms, 10 us up to 1 ms, 0.1 ms up to
    // 10 ms. Longer intervals pass unchanged, and the floor keeps the shortest from becoming 0.
    if (si <= 0.0001f) return std::max(QuantiseToUnit(si, 1e-6f), kShortestInterval);
    if (si <= 0.001f) return QuantiseToUnit(si, 1e-5f);
    if (si <= 0.01f) return QuantiseToUnit(si, 0.0001f);
    return si;
}

// The drops, the optional preconditioning with the cell switched on only for it, the
// integrator's reset configuration, cell on, quiet time, link test and rotator. 1: end now.
int StepPrologue(CRunEngine& e, platform::DeviceContext* dc, bool integrator)
{
    for (int k = 0; k < e.m_nDropCount; ++k) {
        e.NewMercuryDrop();
        e.Wait(k + 1 < e.m_nDropCount ? kDropSettleMs : kLastDropSettleMs);
    }
    const bool precondition =
        e.m_bPrecondition && (e.m_fPrecondTime[0] > 0.0f || e.m_fPrecondTime[1] > 0.0f || e.m_fPrecondTime[2] > 0.0f);
    if (precondition) {
        e.CellOn();
        if (e.Precondition(dc)) return 1;
        e.CellOff();
    }
    if (integrator) {
        // Configuration 4 and the 1e-4 scale hold only through the quiet time; RunCc sets the
        // measuring range after this method and before the start command.
        e.m_block.I(209) = 4;
        e.m_block.F(473) = 1e-4f;
        e.SetCellConfig(4, 0, 0, 0);
    }
    e.CellOn();
    if (e.QuietTime(dc)) return 1;
    if (e.m_block.I(171) == 0 || e.m_bLinkLost) return 1;
    if (e.m_bRotateDuringRun) e.RotatorOn();
    else e.RotatorOff();
    return 0;
}

// The start command and the start of acquisition; 1 when the command could not go out.
int StartSteps(CRunEngine& e, platform::DeviceContext* dc, uint16_t code)
{
    e.SendCommand(code);
    if (e.m_block.I(171) == 0) return 1;
    e.WaitForFirstData(dc);
    e.StartAcquisitionClock();
    e.m_block.F(71) = 0.0f;
    e.ExpectDataEvery(e.m_fSampleInterval);
    return 0;
}

// The steps after a point's value: status, log, rescale and plot, count, poll, redraw, abort
// level. 1 when the loop must end.
int AfterStepPoint(CRunEngine& e, platform::DeviceContext* dc, int i, int mode, const std::string& status)
{
    float* X = e.XBuffer();
    float* Y = e.YBuffer();
    e.m_szStatus = status;
    e.QueueRunText(dc, kTextX, e.m_block.I(180), status);
    e.LogValue(&X[i]);
    e.LogValue(&Y[i]);
    timeloop::PlotValue(e, dc, X[i], Y[i]);
    // Counted before the poll and the abort test, so a run that ends on this point still keeps it.
    e.m_nPointCount = i + 1;
    if (!IsFastStepMode(mode) && e.CheckStopPause(dc)) return 1;
    if (g_bRedrawRequest) e.RedrawLivePlot(dc);
    return e.CheckAbortLevel(dc, Y[i]);
}

} // namespace

// Settles the sampling in a fixed order: first the interval, stretched or shortened to fit the
// limits, then the step width and number of steps, made to fit whole samples and the buffers, and
// last the data mode, which depends on the final interval. It overwrites m_fPulseWidth and
// m_fSegments, so a caller has to read them afterwards, as RunCaDual does for its time axis.
void CRunEngine::PlanStepSampling(StepLoopKind kind)
{
    ParamBlock& b = m_block;
    const bool integrator = kind == StepLoopKind::Cc && m_nSensIndex >= 12;
    const bool dual = kind == StepLoopKind::Dual;
    const float b468 = b.F(468), b466 = b.F(466), b73 = b.F(73);
    float si = m_fSampleIntervalParam > kShortestInterval ? m_fSampleIntervalParam : kShortestInterval;
    float pw = m_fPulseWidth > 0.0f ? m_fPulseWidth : kShortestInterval;
    float s = m_fSegments;
    // One or two steps get at least 100 samples each when the current is sampled: 0.25 s at 0.01 s
    // would give 25, so the interval becomes 0.0025 s. The next line sets a floor of 5 samples for
    // the other cases.
    if (!integrator && s <= 2.01f && pw / si < 100.0f) si = pw / 100.0f;
    if (pw / si < 5.0f) si = pw / 5.0f;
    // The fast modes may fill the fixed point limit, but never more than the buffers hold.
    const bool fast = dual ? 2.0f * si < b468 : si < b468;
    // The lower bound of 2 keeps capacity / 2 at 1 or more, so the division by the sample budget
    // below is defined.
    const int32_t capacity = std::max<int32_t>(std::min(fast ? m_nPointLimit : m_nMaxPoints, m_nMaxPoints), 2);
    // Limits the samples of one step, whose count goes into block word 293. A step of 1000 s at 1
    // ms would have 1000000, so the interval rises to at least 1000 / 65500, about 15.3 ms.
    if (pw / si > kStepSampleCap) si = std::max(si, RoundUpToDigit(pw / kStepSampleCap));
    const int32_t sampleBudget = kind == StepLoopKind::Ca ? capacity : capacity / 2;
    if (pw * s / si > static_cast<float>(sampleBudget))
        si = std::max(si, RoundUpToDigit(pw * s / static_cast<float>(sampleBudget)));
    si = QuantiseStepInterval(si);

    // The 0.001 catches a quotient that rounding left just below a whole number. The width then
    // becomes a multiple of the interval: a 25.5 ms step with a final interval of 5 ms has 5
    // samples and is shortened to 25 ms.
    const int32_t perStep = std::max<int32_t>(platform::TruncHeld<int32_t>(pw / si + 0.001f), 1);
    pw = static_cast<float>(perStep) * si;
    b.I(293) = perStep;
    const int32_t pointBudget = dual ? capacity / 2 : capacity;
    // Whole steps are dropped, not single samples: with room for 10000 points and 3000 per step, 3
    // steps remain.
    if (static_cast<float>(perStep) * s > static_cast<float>(pointBudget))
        s = static_cast<float>(platform::TruncHeld<int32_t>(static_cast<double>(pointBudget / perStep) + 1e-5));
    b.I(292) = platform::TruncHeld<int32_t>(s + 0.001f) * perStep;
    SetTimerWords(si);
    m_fSampleInterval = si;
    m_fPulseWidth = pw;
    m_fSegments = s;

    // The data mode and the sum count.
    const int base = dual ? 20 : 0;
    const float fastest = dual ? 1e-5f : 8e-6f;
    b.I(288) = 1;
    b.I(289) = 0;
    if (si < fastest) {
        b.I(295) = base;
        if (dual) SetTimerWords(si);
    } else if ((dual ? si / 2.0f : si) < b468) {
        b.I(295) = base + 1;
        ChooseSampleCount(si - (dual ? 2e-6f : 4e-6f));
    } else {
        const float bytes = dual ? 2.0f : 1.0f; // values per sample
        // The bracket is the time left after sending three bytes per value, and b73 the time of
        // one conversion. With 16-bit conversions, 255 of them still sum to a three-byte number
        // (65535 x 255 = 16711425), and 65536 of them to a four-byte one. A wider value takes
        // longer to send, so n is computed again for each width.
        float n = (si - 3.0f * bytes * b466) / b73;
        if (n <= 255.0f) {
            b.I(295) = base + 3;
            b.I(288) = platform::TruncHeld<int32_t>(std::max(n, 0.0f));
        } else {
            n = (si - 4.0f * bytes * b466) / b73;
            b.I(295) = base + 4;
            if (n > 65536.0f) {
                n = (si - 5.0f * bytes * b466) / b73;
                b.I(295) = base + 5;
                n = std::min(n, dual ? kDualSumCap : kSumCap);
            }
            const int64_t count = platform::TruncHeld<int64_t>(std::max(n, 0.0f));
            // A count of 100000 is stored as 1 and 34464; the last line of this method joins the
            // halves again in word 465, the divisor for the sums.
            b.I(289) = static_cast<int32_t>(count >> 16);
            b.I(288) = static_cast<int32_t>(count % 65536);
        }
    }
    b.F(465) = static_cast<float>(b.I(289)) * 65536.0f + static_cast<float>(b.I(288));
}

void CRunEngine::RunCa(platform::DeviceContext* dc)
{
    ParamBlock& b = m_block;
    b.I(323) = 0;
    PlanStepSampling(StepLoopKind::Ca);
    timeloop::DrawAxes(*this, dc, false);
    if (StepPrologue(*this, dc, false)) return;
    const int mode = b.I(295);
    const int width = ValueWidthOfMode(mode);
    if (StartSteps(*this, dc, CMD_RUN_CA)) return;
    const float n = DivisorOfMode(b, mode);
    const float si = m_fSampleInterval;
    float* X = XBuffer();
    float* Y = YBuffer();
    const int32_t points = std::min(b.I(292), m_nMaxPoints);
    for (int i = 0; i < points; ++i) {
        // Time comes from the index instead of adding up si, so rounding errors don't pile up over
        // a long run. The first point lies at one interval, not at 0.
        const float x = static_cast<float>(i + 1) * si;
        const float raw = ReadValue(dc, width);
        // After a stop or a lost link raw is no real reading, so the loop ends before anything is
        // stored or counted.
        if (b.I(172)) break;
        const float v = ValueToVolts(raw, 1, n);
        CheckOverflow(dc, v, 1);
        X[i] = x;
        Y[i] = CurrentOfVolts(v, 1);
        b.F(71) += Y[i] * si;
        const std::string status =
            platform::Format("t = %+.6fs  i = %+.3eA ", static_cast<double>(x), static_cast<double>(Y[i]));
        if (AfterStepPoint(*this, dc, i, mode, status)) break;
    }
    // A run stopped inside the loop is put out like a complete one; the early returns above leave
    // without output.
    m_nSegmentPoints = b.I(293);
    PutOutRunOutput(dc, true);
}

void CRunEngine::RunCc(platform::DeviceContext* dc)
{
    ParamBlock& b = m_block;
    const bool integrator = m_nSensIndex >= 12;
    PlanStepSampling(StepLoopKind::Cc);
    timeloop::DrawAxes(*this, dc, false);
    if (StepPrologue(*this, dc, integrator)) return;
    if (integrator) {
        // The integrator's range: C/V and the three x10 stages by the sensitivity index.
        b.I(295) = std::min(b.I(295) + 10, 12);
        struct Range {
            float coulombsPerVolt;
            int a, b, c;
        };
        // Each further x10 stage lowers the charge per volt by ten: index 12 has no stage and 1e-6
        // C/V, index 15 has all three and 1e-9 C/V.
        static constexpr Range kRanges[] = {{1e-6f, 0, 0, 0}, {1e-7f, 0, 0, 1}, {1e-8f, 0, 1, 1}, {1e-9f, 1, 1, 1}};
        const Range& r = kRanges[std::clamp(m_nSensIndex, 12, 15) - 12];
        b.F(473) = r.coulombsPerVolt;
        b.I(213) = r.a;
        b.I(214) = r.b;
        b.I(215) = r.c;
        SetCellConfig(10, b.I(213), b.I(214), b.I(215));
        b.I(318) = b.I(295) == 12 && m_nSensIndex == 12 ? 1 : 0;
    }
    // With the integrator, planned modes 0 and 1 have become 10 and 11 by now, and 3, 4 and 5 have
    // all become 12. The mode is therefore read after that change, not straight after planning.
    const int mode = b.I(295);
    const int width = ValueWidthOfMode(mode);
    if (StartSteps(*this, dc, integrator ? CMD_RUN_CC : CMD_RUN_CA)) return;
    const float n = DivisorOfMode(b, mode);
    const float si = m_fSampleInterval;
    // The integrator's baseline: the first reading is dropped, the second is z. The engine's
    // readers wait with the run's deadline and serve Stop.
    float z = 0.0f;
    if (integrator) {
        ReadUInt16(nullptr);
        if (b.I(172)) return;
        const float raw = ReadUInt16(nullptr);
        if (b.I(172)) return;
        z = ValueToVolts(raw, 1, 1.0f);
    }
    // A factor of 0 is replaced by 1, which keeps the divisions below defined.
    const float factor = g_fCcCapFactor != 0.0f ? g_fCcCapFactor : 1.0f;
    const bool marked = mode == 12 && b.I(318) == 1;
    float* X = XBuffer();
    float* Y = YBuffer();
    timeloop::MarkedCharge marks;
    const int32_t points = std::min(b.I(292), m_nMaxPoints);
    for (int i = 0; i < points; ++i) {
        const float x = static_cast<float>(i + 1) * si;
        const float raw = ReadValue(dc, width);
        if (b.I(172)) break;
        const float v = ValueToVolts(raw, 1, n) - z;
        CheckOverflow(dc, v, 1);
        float& Q = b.F(71);
        if (!integrator) {
            // Sampled current is added up point by point, while the integrator's reading already
            // holds the whole charge and is assigned: 0.5 V above the baseline at 1e-7 C/V and
            // factor 1 gives -5e-8 C.
            Q += -v * b.F(473) * si;
        } else if (!marked) {
            Q = -v * b.F(473) / factor;
        } else {
            // An odd raw word marks the integrator's reset.
            marks.Update(i, (platform::TruncHeld<int32_t>(raw + 0.001f) & 1) != 0, v, b.F(473) / factor, Q, z);
        }
        X[i] = x;
        Y[i] = m_bCathodicPositive ? Q : -Q;
        const std::string status =
            platform::Format("t = %+.6fs  Q = %+.3eC      ", static_cast<double>(x), static_cast<double>(Y[i]));
        if (AfterStepPoint(*this, dc, i, mode, status)) break;
    }
    m_nSegmentPoints = b.I(293);
    PutOutRunOutput(dc, true);
}

void CRunEngine::RunCaDual(platform::DeviceContext* dc)
{
    ParamBlock& b = m_block;
    const bool aux = b.I(175) != 0;
    b.I(323) = aux ? 2 : 1;
    b.I(296) = m_bSwapElectrodes ? 1 : 0;
    // With the electrodes swapped, the potentials and the two current scales change channel here,
    // so the loop below can use words 473 and 474 without knowing about the swap. The pane ranges
    // in 463 and 464 are copied after the exchange for the same reason.
    if (m_bSwapElectrodes) {
        b.I(185) = PotentialToCode(m_fE2);
        b.I(197) = E2ToCode(m_fHighE);
        b.I(198) = E2ToCode(m_fLowE);
        b.I(186) = E2ToCode(m_fInitE);
        if (b.I(177) == 0) std::swap(b.I(197), b.I(198));
        std::swap(b.F(473), b.F(474));
        b.F(463) = b.F(473);
        b.F(464) = b.F(474);
    }
    PlanStepSampling(StepLoopKind::Dual);

    // Two panes: channel 1 left, the second value right (titled as a voltage for the signal).
    const float xMax = m_fPulseWidth * m_fSegments;
    // Fills four words in a row: time from 0 to xMax, then -range to +range. The left pane uses
    // words 86 to 89, the right one 90 to 93.
    auto setPane = [&](int word, float range) {
        b.F(word) = 0.0f;
        b.F(word + 1) = xMax;
        b.F(word + 2) = -range;
        b.F(word + 3) = range;
    };
    setPane(86, b.F(463));
    if (aux) b.F(464) = 1e-5f;
    setPane(90, b.F(464));
    if (dc) {
        SelectLeftPane(dc);
        m_plot.m_bShowVoltage = false;
        timeloop::DrawAxes(*this, dc, true);
        SelectRightPane(dc);
        m_plot.m_bShowVoltage = aux;
        timeloop::DrawAxes(*this, dc, true);
        m_plot.m_bShowVoltage = false;
        SelectWholeArea(dc);
    }
    if (StepPrologue(*this, dc, false)) return;
    const int mode = b.I(295);
    const int width = ValueWidthOfMode(mode);
    if (StartSteps(*this, dc, CMD_RUN_CA)) return;
    const float n = DivisorOfMode(b, mode);
    const float si = m_fSampleInterval;
    float* X = XBuffer();
    float* Y = YBuffer();
    // The second curve is stored in the upper half of Y, so the points are capped at half; beyond
    // that the first curve would write over it.
    const int half = m_nMaxPoints / 2;
    const int32_t points = std::min(b.I(292), half);
    for (int i = 0; i < points; ++i) {
        if (dc) SelectWholeArea(dc);
        const float x = static_cast<float>(i + 1) * si;
        const float r1 = ReadValue(dc, width);
        if (b.I(172)) break;
        // The two values of a sample arrive one after the other. A stop after either one drops the
        // pair, so both curves keep the same length.
        const float r2 = ReadValue(dc, width);
        if (b.I(172)) break;
        const float c1 = ValueToVolts(r1, 1, n);
        const float c2 = ValueToVolts(r2, 2, n);
        CheckOverflow(dc, c1, 1, "Ch 1 Overflow!");
        // The text is drawn at each overflow of channel 2, but the beep sounds only while word 174
        // is still 0.
        if (std::fabs(c2) > b.F(108)) {
            if (!b.I(174)) platform::Beep();
            m_szStatus = "Ch 2 Overflow!";
            DrawRunText(dc, kChannel2TextX, b.I(181), m_szStatus);
            b.I(174) = 1;
        }
        float second = aux ? -c2 : -c2 * b.F(474);
        if (!m_bCathodicPositive) second = -second;
        X[i] = x;
        Y[i] = CurrentOfVolts(c1, 1);
        Y[half + i] = second;
        b.F(71) += Y[i] * si;
        const std::string status =
            aux ? platform::Format("t = %+.6fs  i1 = %+.3eA  V = %+.4fV  ", static_cast<double>(x),
                                   static_cast<double>(Y[i]), static_cast<double>(second))
                : platform::Format("t = %+.6fs  i1 = %+.3eA  i2 = %+.3eA  ", static_cast<double>(x),
                                   static_cast<double>(Y[i]), static_cast<double>(second));
        m_szStatus = status;
        QueueRunText(dc, kTextX, b.I(180), status);
        LogValue(&X[i]);
        LogValue(&Y[i]);
        LogValue(&Y[half + i]);
        if (dc) {
            SelectLeftPane(dc);
            ScaleLivePlot(dc, Y[i]);
            PlotWrapped(dc, x, Y[i]);
            SelectRightPane(dc);
            ScaleLivePlot2(dc, second);
            PlotWrapped(dc, x, second);
            ShowLivePlot();
        }
        m_nPointCount = i + 1;
        if (!IsFastStepMode(mode) && CheckStopPause(dc)) break;
        if (g_bRedrawRequest) RedrawLivePlot(dc);
        // The second curve is tested only when the first hasn't already ended the run.
        if (CheckAbortLevel(dc, Y[i]) || CheckAbortLevel(dc, second)) break;
    }
    // The document takes X twice and the two curves one after the other.
    const int count = m_nPointCount;
    // Closes the gap between the halves: with 100 points and half = 1000, Y[1000..1099] moves to
    // Y[100..199], and the times are repeated in X[100..199]. Copying forward works because count
    // is at most half, so the target never runs ahead of the source.
    for (int k = 0; k < count && count + k < m_nMaxPoints; ++k) {
        X[count + k] = X[k];
        Y[count + k] = Y[half + k];
    }
    if (dc) SelectWholeArea(dc);
    m_nSegmentPoints = b.I(293);
    PutOutRunOutput(dc, true);
}

} // namespace qrx
