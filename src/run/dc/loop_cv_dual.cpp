// Cyclic and linear sweep voltammetry with a second signal: a second current (the second
// channel, or a second working electrode that scans with E1 or at an offset) or the auxiliary
// voltage, shown in a right pane beside the working electrode's current.
//
// Both channels are converted for every value, so the regimes are chosen by twice the scan
// rate and each channel has half the buffer; the instrument sends channel 1 then channel 2 for
// every value. At the end the points are laid out for the document as channel 1's curve
// followed by channel 2's, each with its own copy of the potentials.
#include <algorithm>
#include <cmath>
#include <string>

#include "document/lb_doc.h"
#include "link/instr_command_code.h"
#include "platform/text/format.h"
#include "run/run_engine.h"
#include "techniques/technique_id.h"
#include "platform/text/checked_number.h"

namespace qrx {

namespace {

constexpr int kTextX = 100;
constexpr float kSumCap = 16711425.0f;
constexpr float kLargestInterval = 0.02f;

int32_t Trunc(double v) { return platform::TruncHeld<int32_t>(v); }

// Rate code by twice the scan rate (upper bounds inclusive), the post-run bands.
int32_t DualRateCode(float q)
{
    static const float kBounds[6] = {0.6251f, 1.251f, 2.51f, 5.01f, 10.01f, 20.01f};
    for (int k = 0; k < 6; ++k)
        if (q <= kBounds[k]) return 6 - k;
    return 1;
}

// Rate code of the averaging regime by twice the scan rate.
int32_t DualAveragingRateCode(float q)
{
    static const float kBounds[4] = {0.78125f, 1.5625f, 3.125f, 6.25f};
    for (int k = 0; k < 4; ++k)
        if (q <= kBounds[k]) return 6 - k;
    return 3;
}

} // namespace

CRunEngine::CvSweepPlan CRunEngine::PlanCvDualSweep()
{
    ParamBlock& b = m_block;
    const float d = b.F(102), t = b.F(73);
    if (d > 0.000101f && m_fSampleIntervalParam < 0.002f && m_fScanRate > 25.0f) m_fSampleIntervalParam = 0.002f;
    // The one-channel set-up gives the interval, window and segments; the capacity, regime
    // and sums follow from both channels' conversions.
    const int32_t savedMax = m_nMaxPoints, savedLimit = m_nPointLimit;
    const float q = 2.0f * m_fScanRate;
    const int32_t whole = q <= b.F(467) ? m_nMaxPoints : m_nPointLimit;
    m_nMaxPoints = m_nPointLimit = std::min<int32_t>(whole, static_cast<int32_t>(BufferSize(kBufX))) / 2;
    const float rate = m_fScanRate;
    CvSweepPlan plan = PlanCvSweep();
    m_nMaxPoints = savedMax;
    m_nPointLimit = savedLimit;
    b.I(323) = b.I(175) != 0 && !m_bSecondChannel ? 2 : 1;
    const float si = m_fSampleInterval;
    const float span = m_fHighE - m_fLowE;
    const int32_t perMv = DacStepsPerMillivolt();
    const float share = d >= 0.000101f ? 4.0f : 8.0f; // conversions of a millivolt each channel gets
    if (plan.mode == 0) {
        plan.mode = 40;
        b.I(292) *= 2; // the instrument counts both channels' values
    } else {
        m_fScanRate = rate;
        SetTimerWords(d / rate);
        b.I(293) = Trunc(plan.firstLeg / 0.001f + 0.001f);
        b.I(294) = Trunc(span / 0.001f + 0.001f);
        b.I(296) = perMv;
        if (q > b.F(467)) {
            plan.mode = 41;
            const float produced = 1e8f / static_cast<float>(65536 - b.I(258)) * d;
            if (std::fabs(produced - rate) / rate > 0.005f) m_fScanRate = produced;
            const float q2 = 2.0f * m_fScanRate;
            b.I(289) = DualRateCode(q2);
            if (q2 <= 20.01f) {
                b.I(288) = Trunc(si / 0.001f + 0.001f);
            } else {
                b.I(289) = 0;
                b.I(293) = Trunc(plan.firstLeg / d + 0.001f);
                b.I(294) = Trunc(span / d + 0.001f);
                b.I(296) = Trunc(si / (d >= 0.000101f ? 0.0002f : 0.0001f) + 0.001f);
            }
        } else if (q > 0.2001f && q < b.F(467)) {
            plan.mode = 42;
            b.I(289) = DualAveragingRateCode(q);
        } else if (m_bAutoSens) {
            plan.mode = 54;
            const float m = std::min((0.001f / rate) / 2.0f / t, 65536.0f);
            b.I(289) = 0;
            b.I(288) = std::max(1, Trunc(m / 10.0f));
            b.F(465) = share * static_cast<float>(b.I(288));
            b.F(463) = b.F(464) = 1e-10f;
        } else {
            float m = (0.001f / rate) / 2.0f / t;
            plan.mode = m >= 65536.0f ? 45 : 44;
            m = std::min(m, kSumCap);
            const double n = std::max(1.0, std::floor(static_cast<double>(m) / 10.0));
            SetSumWords(n);
            b.F(465) = share * static_cast<float>(n);
            if (rate <= 0.0009999f || si <= 0.0009999f) {
                plan.mode = 46;
                m = std::min(((0.0001f / rate - 5.0f * b.F(466)) / 2.0f) / t, kSumCap);
                SetSumWords(std::max(1.0, std::floor(static_cast<double>(m))));
                b.F(465) = static_cast<float>(b.I(289)) * 65536.0f + static_cast<float>(b.I(288));
                b.I(293) = Trunc(plan.firstLeg / d + 0.001f);
                b.I(294) = Trunc(span / d + 0.001f);
            }
        }
    }
    b.I(295) = plan.mode;
    plan.values = std::max(1, Trunc(si / 0.001f + 0.001f));
    if (plan.mode == 46) plan.values = d >= 0.000101f ? 1 : si < 0.0001001f ? 1 : si <= 0.0004999f ? 2 : 5;
    if (plan.mode == 40 || plan.mode == 41) plan.values = 1;
    plan.width = plan.mode == 44 || plan.mode == 54 ? 4 : (plan.mode == 45 || plan.mode == 46) ? 5 : 2;
    // The panes: channel 1 on the left, the second signal on the right.
    if (b.I(323) == 2) b.F(464) = 1e-5f;
    b.F(86) = b.F(90) = m_plot.m_fXMin;
    b.F(87) = b.F(91) = m_plot.m_fXMax;
    b.F(88) = -b.F(463);
    b.F(89) = b.F(463);
    b.F(92) = -b.F(464);
    b.F(93) = b.F(464);
    return plan;
}

CRunEngine::CvSweepPlan CRunEngine::PlanCvDualSwappedSweep()
{
    ParamBlock& b = m_block;
    CvSweepPlan plan;
    if (m_nTechnique == TECH_LSV) m_fSegmentsParam = 1.0f;
    b.I(323) = 1;
    m_bDualAllowed = 1;
    b.I(177) = Trunc(m_fInitPN);
    m_fSampleIntervalParam = std::max(m_fSampleIntervalParam, 0.001f);
    float si = m_fSampleIntervalParam;
    const float r = m_fScanRate, q = 2.0f * r;
    float span = m_fHighE - m_fLowE;
    plan.firstLeg = b.I(177) == 0 ? m_fInitE - m_fLowE : m_fHighE - m_fInitE;
    const float total = (m_fSegmentsParam - 1.0f) * span + plan.firstLeg;
    const int32_t whole = q <= 0.5001f ? m_nMaxPoints : m_nPointLimit;
    plan.capacity = std::min<int32_t>(whole, static_cast<int32_t>(BufferSize(kBufX))) / 2;
    const int32_t p = plan.capacity;
    if (static_cast<float>(p) < total / si && p > 0) {
        if (si > 0.000999f && p >= 1000)
            si = static_cast<float>(Trunc(total / static_cast<float>(p / 1000))) / 1000.0f + 0.001f;
        else si = total / static_cast<float>(p);
    }
    si = std::min(si, kLargestInterval);
    b.I(318) = std::max(1, Trunc(si / 0.001f + 0.001f));
    // The instrument samples every block word 318 millivolts: that is the points' step.
    si = static_cast<float>(b.I(318)) * 0.001f;
    m_fSampleInterval = si;

    // The window on whole samples.
    const float intervals = span / si;
    if (intervals - std::floor(intervals) > 0.0005f) {
        const float widened = (std::floor(intervals) + 1.0f) * si;
        if (b.I(177) == 0) m_fLowE = m_fHighE - widened;
        else m_fHighE = m_fLowE + widened;
        span = widened;
        plan.firstLeg = b.I(177) == 0 ? m_fInitE - m_fLowE : m_fHighE - m_fInitE;
    }
    b.I(293) = Trunc(plan.firstLeg / si + 0.001f);
    b.I(294) = Trunc(span / si + 0.001f);
    b.I(296) = DacStepsPerMillivolt();

    const float t = b.F(73), tq = b.F(466);
    if (q > 10.0001f) {
        plan.mode = 60;
    } else if (q > b.F(467)) {
        plan.mode = 61;
    } else if (q > 0.2001f && q < b.F(467)) {
        plan.mode = 62;
        b.I(289) = DualAveragingRateCode(q) + 2;
    } else if (m_bAutoSens) {
        plan.mode = 74;
        const float m = std::clamp(((0.001f / r) / 2.0f - 4.0f * tq) / t, 1.0f, 65536.0f);
        b.I(289) = 0;
        b.I(288) = Trunc(m);
        b.F(465) = static_cast<float>(b.I(288));
        b.F(463) = b.F(464) = 1e-10f;
    } else {
        float m = (0.001f / r - 8.0f * tq) / t;
        plan.mode = 64;
        if (m >= 65536.0f) {
            plan.mode = 65;
            m = std::min((0.001f / r - 10.0f * tq) / t, kSumCap);
        }
        SetSumWords(std::max(1.0, std::floor(static_cast<double>(m))));
        b.F(465) = static_cast<float>(b.I(289)) * 65536.0f + static_cast<float>(b.I(288));
    }
    b.I(295) = plan.mode;
    FitCvSegments(plan);
    plan.values = 1;
    plan.width = plan.mode == 64 ? 4 : plan.mode == 65 ? 5 : 2;
    plan.step = si;
    plan.autoSensFilters = false;
    plan.startCountExtra = 1;
    m_plot.m_fXMin = m_fLowE;
    m_plot.m_fXMax = m_fHighE;
    b.F(86) = b.F(90) = m_fLowE;
    b.F(87) = b.F(91) = m_fHighE;
    b.F(88) = -b.F(463);
    b.F(89) = b.F(463);
    b.F(92) = -b.F(464);
    b.F(93) = b.F(464);
    return plan;
}

// Two currents with the working electrodes swapped: the second electrode's converter makes the
// sweep, 1 mV a timer period, and every point is one pair of values.
void CRunEngine::RunCvDualSwapped(platform::DeviceContext* dc)
{
    const CvSweepPlan plan = PlanCvDualSwappedSweep();
    SetPotentials(0.0f, m_fE2);
    SetE2(m_fInitE);
    SetTimerWords(0.001f / m_fScanRate);
    EncodeBiasIncrement(-0.001f);
    DrawCvDualAxes(dc);
    if (StartCvSweep(nullptr, plan)) return;
    // The potential moves before each pair is read: the first point lies one sample on.
    CvPassState s;
    s.x = m_fInitE;
    AdvanceCvPotential(s, plan.step);
    RunCvDualPass(dc, plan, s);
}

void CRunEngine::RunCvDual(platform::DeviceContext* dc)
{
    ParamBlock& b = m_block;
    SetRanges(1, 1);
    const CvSweepPlan plan = PlanCvDualSweep();
    if (m_bSwapElectrodes && m_bE2Offset) {
        SetPotentials(b.F(458), b.F(459) + m_fE2Offset);
        SetE2(-m_fE2Offset);
    }
    DrawCvDualAxes(dc);
    // The axes are drawn: the shared start draws none.
    platform::DeviceContext* const noAxes = nullptr;
    if (StartCvSweep(noAxes, plan)) return;
    CvPassState s;
    s.x = CvStartPotential(plan);
    RunCvDualPass(dc, plan, s);
}

void CRunEngine::DrawCvDualAxes(platform::DeviceContext* dc)
{
    if (!dc) return;
    for (int pane = 0; pane < 2; ++pane) {
        if (pane == 0) SelectLeftPane(dc);
        else SelectRightPane(dc);
        m_plot.SetAxisTitles();
        m_plot.DrawXAxis(dc);
        m_plot.DrawYAxis(dc);
    }
}

void CRunEngine::RunCvDualPass(platform::DeviceContext* dc, const CvSweepPlan& plan, CvPassState& s)
{
    ParamBlock& b = m_block;
    const bool auxiliary = b.I(323) == 2;
    const int mode = plan.mode;
    const bool postRun = mode == 40 || mode == 41 || mode == 60 || mode == 61;
    const bool autoSens = mode == 54 || mode == 74;
    const bool sums = mode == 44 || mode == 45 || mode == 46 || mode == 64 || mode == 65 || autoSens;
    const float n = sums ? b.F(465) : 1.0f;
    const int32_t points = mode == 40 ? b.I(292) / 2 : b.I(292);
    const int32_t planned = platform::TruncInt(m_fSegments);
    const int32_t half = m_nMaxPoints / 2;
    // A point is a pair of values (each led by its sensitivity byte with automatic sensitivity).
    s.bytesPerPoint = plan.values * (autoSens ? 2 * (1 + 4) : 2 * plan.width);
    float* xs = XBuffer();
    float* ys = YBuffer();
    m_bScanReversed = 0;
    m_nPointCount = 0;
    b.F(71) = 0.0f;
    int32_t j = 0;
    for (;;) {
        if (CvSweepEnds(dc, s, postRun, j, points, planned, plan.step)) break;
        if (!xs || !ys || j >= half) break;

        double sum1 = 0.0, sum2 = 0.0;
        float raw1 = 0.0f, raw2 = 0.0f;
        for (int k = 0; k < plan.values && !b.I(172); ++k) {
            if (autoSens) {
                b.I(209) = ReadByte(dc);
                if (b.I(172)) break;
                raw1 = ReadValue(dc, 4);
                if (b.I(172)) break;
                b.I(210) = ReadByte(dc);
                if (b.I(172)) break;
                raw2 = ReadValue(dc, 4);
            } else {
                sum1 += ReadValue(dc, plan.width);
                if (b.I(172)) break;
                sum2 += ReadValue(dc, plan.width);
            }
        }
        if (b.I(172)) break;
        if (autoSens) {
            b.F(473) = SensitivityFromIndex(b.I(209));
            if (m_nGainMode == 3) b.F(473) /= 10.0f;
            b.F(474) = SensitivityFromIndex(b.I(210) + 1);
            // Each converter's range goes with its value when the electrodes are swapped.
            if (m_bSwapElectrodes) std::swap(b.F(473), b.F(474));
        } else {
            raw1 = static_cast<float>(sum1 / plan.values);
            raw2 = static_cast<float>(sum2 / plan.values);
        }
        if (m_bSwapElectrodes) std::swap(raw1, raw2);
        if (postRun && j == 0) ExpectDataEvery(std::max(b.F(466) * 4.0f, 0.001f));

        const float x = static_cast<float>(s.x);
        xs[j] = x;
        s.pointSegment = s.segment;
        const float v1 = ValueToVolts(raw1, 1, n);
        const float v2 = ValueToVolts(raw2, 2, n);
        // One overflow word for both channels: a run beeps at most once.
        CheckOverflow(dc, v1, 1);
        CheckOverflow(dc, v2, 1, "Ch 2 Overflow!");
        const float i1 = CurrentOfVolts(v1, 1);
        float second = auxiliary ? -v2 : -v2 * b.F(474);
        if (!m_bCathodicPositive) second = -second;
        ys[j] = i1;
        ys[half + j] = second;
        b.F(71) += i1 * m_fSampleInterval / m_fScanRate;
        LogValue(&xs[j]);
        LogValue(&ys[j]);
        LogValue(&ys[half + j]);

        const double q = b.F(71);
        std::string status;
        const bool lsv = m_nTechnique == TECH_LSV;
        if (lsv && m_bOcpStart) status = platform::Format("Eoc = %+.4fV  ", static_cast<double>(m_fEoc));
        else if (!lsv) status = platform::Format("Seg = %ld  ", static_cast<long>(s.segment + 1));
        status += platform::Format("E = %+.4fV  i1 = %+.3eA  Q1 = %+.3eC  ", static_cast<double>(x),
                                   static_cast<double>(i1), q);
        if (mode == 54 && auxiliary)
            status += platform::Format("AutoSens=%.1e  V = %+.4fV      ", static_cast<double>(b.F(473)),
                                       static_cast<double>(second));
        else if (mode == 54)
            status += platform::Format("i2 = %+.3eA  AutoSens=%.1e  AutoSens2=%.1e    ", static_cast<double>(second),
                                       static_cast<double>(b.F(473)), static_cast<double>(b.F(474)));
        else if (auxiliary) status += platform::Format("V = %+.4fV   ", static_cast<double>(second));
        else status += platform::Format("i2 = %+.3eA   ", static_cast<double>(second));
        m_szStatus = status;
        if (dc) {
            SelectLeftPane(dc);
            ScaleLivePlot(dc, i1);
            m_fWrapSpan = m_plot.m_fYMax - m_plot.m_fYMin;
            PlotWrapped(dc, x, i1);
            SelectRightPane(dc);
            ScaleLivePlot2(dc, second);
            m_fWrapSpan = m_plot.m_fYMax - m_plot.m_fYMin;
            PlotWrapped(dc, x, second);
            SelectWholeArea(dc);
            ShowLivePlot();
        }
        QueueRunText(dc, kTextX, b.I(180), status);
        AdvanceCvPotential(s, plan.step);
        if (CheckAbortLevel(dc, i1) || CheckAbortLevel(dc, second)) break;
        if (j < points) {
            ++j;
            m_nPointCount = j;
        }
        if (g_bRedrawRequest) RedrawLivePlot(dc);
    }
    KeepCvSegmentsRun(s);
    PutOutRunOutput(dc, true);
    // Channel 1's curve, then channel 2's, each with the potentials.
    if (xs && ys) {
        const int32_t count = m_nPointCount;
        for (int32_t k = 0; k < count && count + k < m_nMaxPoints; ++k) {
            xs[count + k] = xs[k];
            ys[count + k] = ys[half + k];
        }
    }
    ShowLivePlot(true);
}

} // namespace qrx
