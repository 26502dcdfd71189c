// Cyclic and linear sweep voltammetry, one channel: the instrument sweeps the potential between
// the high and the low limit and the loop reads the current at every sample interval.
//
// By the scan rate the sweep runs in one of six regimes, each with its data mode: above 500 V/s
// the fast sweep, whose data come after it; the post-run transfer above the link's real-time
// limit; real time with one conversion per point (3), with the loop averaging K conversions
// (2), with the instrument choosing its own sensitivity (14), or with sums of conversions
// (4, 5 and 6) at the slowest rates. The set-up (PlanCvSweep) is pure arithmetic on the
// engine's members and block words, so that its rules can be checked without an instrument.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "document/lb_doc.h"
#include "link/instr_command_code.h"
#include "link/serial_link.h"
#include "platform/clock/clock.h"
#include "platform/text/format.h"
#include "platform/ui/message_box.h"
#include "run/dc/pre_run_stages.h"
#include "run/run_engine.h"
#include "techniques/technique_id.h"
#include "platform/text/checked_number.h"

namespace qrx {

namespace {

constexpr int kTextX = 100;
constexpr float kFastRegimeRate = 500.0f;
constexpr float kRealTimeRateLimit = 25.0f;
constexpr float kAveragingRateLimit = 0.2001f;
constexpr float kLargestInterval = 0.02f;
constexpr float kSumCap = 16711425.0f;

int32_t Trunc(double v) { return platform::TruncHeld<int32_t>(v); }

// Rate code of the real-time and post-run regimes (upper bounds inclusive); the averaging
// regime knows only the first `bands` bands.
int32_t RateCode(float r, int bands = 6)
{
    static const float kBounds[6] = {0.78125f, 1.5625f, 3.125f, 6.25f, 12.5f, 25.1f};
    for (int k = 0; k < bands; ++k)
        if (r <= kBounds[k]) return 6 - k;
    return 7 - bands;
}

// The fast sweep's bands: rate used, DAC steps per sample (for the coarse and the fine DAC
// step), base interval and sample clock (coarse, fine).
struct FastBand {
    float upper, rate;
    int32_t gCoarse, gFine;
    float base, fCoarse, fFine;
};
constexpr FastBand kFastBands[] = {
    {999.99f, 800.0f, 1, 2, 0.001f, 4e6f, 4e6f},      {1599.99f, 1000.0f, 1, 2, 0.001f, 5e6f, 5e6f},
    {1999.99f, 1600.0f, 2, 4, 0.002f, 4e6f, 4e6f},    {2499.99f, 2000.0f, 2, 4, 0.002f, 5e6f, 5e6f},
    {3199.99f, 2500.0f, 5, 5, 0.004f, 2.5e6f, 5e6f},  {3999.99f, 3200.0f, 4, 8, 0.004f, 4e6f, 4e6f},
    {4999.99f, 4000.0f, 4, 8, 0.004f, 5e6f, 5e6f},    {6399.99f, 5000.0f, 5, 10, 0.005f, 5e6f, 5e6f},
    {7999.99f, 6400.0f, 8, 16, 0.008f, 4e6f, 4e6f},   {9999.99f, 8000.0f, 10, 20, 0.008f, 4e6f, 4e6f},
    {15999.99f, 10000.0f, 10, 20, 0.01f, 5e6f, 5e6f}, {19999.99f, 16000.0f, 20, 40, 0.02f, 4e6f, 4e6f},
    {3.0e38f, 20000.0f, 20, 40, 0.02f, 5e6f, 5e6f},
};

// The averaging of the automatic-sensitivity regime: block words 288 and 289 by scan rate.
struct AveragingRow {
    float upper;
    int32_t count, log2;
};
constexpr AveragingRow kAveraging[] = {
    {0.00051f, 0, 16},  {0.0011f, 32768, 15}, {0.0021f, 16384, 14}, {0.0051f, 8192, 13},
    {0.011f, 4096, 12}, {0.021f, 2048, 11},   {0.051f, 1024, 10},
};

} // namespace

void CRunEngine::SetAutoSensAveraging(float rate)
{
    m_block.I(288) = 512;
    m_block.I(289) = 9;
    for (const AveragingRow& row : kAveraging) {
        if (rate <= row.upper) {
            m_block.I(288) = row.count;
            m_block.I(289) = row.log2;
            break;
        }
    }
}

int32_t CRunEngine::DacStepsPerMillivolt() const { return m_block.F(102) >= 0.000101f ? 5 : 10; }

void CRunEngine::SetSumWords(double n)
{
    const int64_t whole = std::max<int64_t>(platform::TruncHeld<int64_t>(n), 0);
    m_block.I(289) = static_cast<int32_t>(whole / 65536);
    m_block.I(288) = static_cast<int32_t>(whole % 65536);
}

void CRunEngine::PlanFastSweep(CvSweepPlan& plan)
{
    ParamBlock& b = m_block;
    const float d = b.F(102);
    const bool coarse = d >= 0.000101f;
    const FastBand* band = &kFastBands[0];
    for (const FastBand& row : kFastBands) {
        band = &row;
        if (m_fScanRate <= row.upper) break;
    }
    m_fScanRate = band->rate;
    float g = static_cast<float>(coarse ? band->gCoarse : band->gFine);
    float base = band->base;
    float f = coarse ? band->fCoarse : band->fFine;
    float& si = m_fSampleInterval;
    const float span = m_fHighE - m_fLowE;
    for (int guard = 0; guard < 40; ++guard) {
        if (si >= base + 0.00001f) {
            const float m = static_cast<float>(Trunc(si / base + 0.001f));
            f /= m;
            si = m * base;
            base = si;
            g *= m;
        } else {
            si = base;
        }
        const float u = g * d;
        b.I(296) = Trunc(si / u + 0.001f);
        b.I(293) = Trunc(plan.firstLeg / u + 0.001f);
        b.I(294) = Trunc(span / u + 0.001f);
        if (b.I(293) + 2 * b.I(294) + 100 < 65536) break;
        g *= 2.0f;
        f /= 2.0f;
        base *= 2.0f;
    }
    const float u = g * d;
    b.I(178) = platform::TruncHeld<int32_t>(g);
    // The window on whole increments.
    if (b.I(177) == 0) {
        m_fLowE = m_fInitE - static_cast<float>(b.I(293)) * u;
        m_fHighE = m_fLowE + static_cast<float>(b.I(294)) * u;
    } else {
        m_fHighE = m_fInitE + static_cast<float>(b.I(293)) * u;
        m_fLowE = m_fHighE - static_cast<float>(b.I(294)) * u;
    }
    SetTimerWords(1.0f / f);
    b.I(317) = 0;
}

void CRunEngine::FitCvSegments(const CvSweepPlan& plan)
{
    ParamBlock& b = m_block;
    const float si = m_fSampleInterval;
    const float span = m_fHighE - m_fLowE;
    // Segments that fit, the point count and the final potential's trimming.
    const float cap = static_cast<float>(plan.capacity);
    float segments = std::floor((cap - plan.firstLeg / si) / (span / si) + 1.0f);
    segments = std::max(1.0f, std::min(segments, m_fSegmentsParam));
    m_fSegments = segments;
    int32_t points = Trunc((m_fSegments - 1.0f) * span / si + plan.firstLeg / si + 0.001f);
    if (m_bEnableFinalE) {
        const int32_t fromLow = Trunc((m_fFinalE - m_fLowE) / si + 0.001f);
        const int32_t fromHigh = Trunc((m_fHighE - m_fFinalE) / si + 0.001f);
        const bool odd = (Trunc(m_fSegments) % 2) == 1;
        const bool positiveStart = b.I(177) != 0;
        points -= odd == !positiveStart ? fromLow : fromHigh;
    }
    points = std::clamp<int32_t>(points, 0, plan.capacity);
    b.I(292) = points;
}

CRunEngine::CvSweepPlan CRunEngine::PlanCvSweep()
{
    ParamBlock& b = m_block;
    CvSweepPlan plan;
    if (m_nTechnique == TECH_LSV) m_fSegmentsParam = 1.0f; // one sweep from Init E to Final E
    b.I(323) = 0;
    b.I(177) = Trunc(m_fInitPN);
    if (m_fSampleIntervalParam > 0.000999f)
        m_fSampleIntervalParam = static_cast<float>(Trunc(m_fSampleIntervalParam / 0.001f + 0.49f)) * 0.001f;
    m_fSampleInterval = m_fSampleIntervalParam;
    float c = m_fSampleInterval;
    const float span = m_fHighE - m_fLowE;
    plan.firstLeg = b.I(177) == 0 ? m_fInitE - m_fLowE : m_fHighE - m_fInitE;
    const float total = (m_fSegmentsParam - 1.0f) * span + plan.firstLeg;
    const float r = m_fScanRate;
    int32_t p = r / m_fSampleInterval <= b.F(469) ? m_nMaxPoints : m_nPointLimit;
    // Never more points than the run buffers hold.
    p = std::min<int32_t>(p, static_cast<int32_t>(BufferSize(kBufX)));
    plan.capacity = p;
    if (static_cast<float>(p) < total / c && p >= 1000)
        c = static_cast<float>(Trunc(total / static_cast<float>(p / 1000))) / 1000.0f + 0.001f;
    if (c > kLargestInterval) c = kLargestInterval;
    if (m_fSampleInterval < c) m_fSampleInterval = c;

    const float d = b.F(102), t = b.F(73);
    float& si = m_fSampleInterval;
    if (r > kFastRegimeRate) {
        plan.mode = 0;
        PlanFastSweep(plan);
    } else {
        SetTimerWords(d / r);
        b.I(293) = Trunc(plan.firstLeg / 0.001f + 0.001f);
        b.I(294) = Trunc(span / 0.001f + 0.001f);
        const bool postRun = r > b.F(467) && (r >= kRealTimeRateLimit || r / si >= b.F(469));
        if (postRun) {
            plan.mode = 1;
            b.I(296) = DacStepsPerMillivolt();
            const float produced = 1e8f / static_cast<float>(65536 - b.I(258)) * d;
            if (std::fabs(produced - r) / r > 0.005f) m_fScanRate = produced;
            b.I(289) = RateCode(m_fScanRate);
            if (m_fScanRate <= 25.1f) {
                b.I(288) = Trunc(si / 0.001f + 0.001f);
            } else {
                b.I(289) = 0;
                b.I(293) = Trunc(plan.firstLeg / d + 0.001f);
                b.I(294) = Trunc(span / d + 0.001f);
                b.I(296) = Trunc(si / (d >= 0.000101f ? 0.0002f : 0.0001f) + 0.001f);
            }
        } else if (b.F(467) < r && r < kRealTimeRateLimit && r / si < b.F(469)) {
            plan.mode = 3;
            si = static_cast<float>(Trunc(si / 0.001f + 0.001f)) / 1000.0f;
            b.I(288) = Trunc(si / 0.001f + 0.001f);
            b.I(289) = RateCode(r);
            b.I(296) = DacStepsPerMillivolt();
        } else if (kAveragingRateLimit < r && r < b.F(467)) {
            plan.mode = 2;
            b.I(289) = RateCode(r, 4);
            b.I(296) = DacStepsPerMillivolt();
        } else if (m_bAutoSens) {
            plan.mode = 14;
            SetAutoSensAveraging(r);
            b.I(296) = DacStepsPerMillivolt();
        } else {
            float m = (0.001f / r) / t;
            plan.mode = m >= 65536.0f ? 5 : 4;
            m = std::min(m, kSumCap);
            // At least one conversion in a sum: a sum of none would be divided by 0.
            const double n = std::max(1.0, std::floor(static_cast<double>(m) / 10.0));
            SetSumWords(n);
            if (r <= 0.0009999f || si <= 0.0009999f) {
                plan.mode = 6;
                m = std::min((0.0001f / r - 5.0f * b.F(466)) / t, kSumCap);
                SetSumWords(std::max(1.0, std::floor(static_cast<double>(m))));
                b.F(465) = static_cast<float>(b.I(289)) * 65536.0f + static_cast<float>(b.I(288));
            } else {
                b.F(465) = static_cast<float>(n) * static_cast<float>(DacStepsPerMillivolt());
            }
            b.I(296) = DacStepsPerMillivolt();
        }
    }
    b.I(295) = plan.mode;

    FitCvSegments(plan);

    // Values per point: whole millivolts (DAC steps in mode 6), at least one.
    plan.values = Trunc(si / 0.001f + 0.001f);
    if (plan.mode == 6) {
        plan.values = Trunc(si / d + 0.1f);
        b.I(293) = Trunc(plan.firstLeg / d + 0.001f);
        b.I(294) = Trunc(span / d + 0.001f);
    }
    plan.values = std::max(plan.values, 1);
    if (plan.mode == 0 || plan.mode == 1 || plan.mode == 3) plan.values = 1;
    plan.width = plan.mode == 4 ? 4 : (plan.mode == 5 || plan.mode == 6) ? 5 : 2;
    plan.step = static_cast<float>(Trunc(si / 0.0001f + 0.5f)) * 0.0001f;
    if (plan.mode == 14) b.F(463) = 1e-10f;
    m_plot.m_fXMin = std::min(m_fLowE, m_fInitE);
    m_plot.m_fXMax = std::max(m_fHighE, m_fInitE);
    m_plot.m_fYMin = -b.F(463);
    m_plot.m_fYMax = b.F(463);
    return plan;
}

float CRunEngine::CvStartPotential(const CvSweepPlan& plan) const
{
    double x = m_fInitE;
    const bool positive = m_block.I(177) != 0;
    if (m_fSampleInterval > 0.001001f) {
        const double move = plan.mode == 0 || plan.mode == 1
                                ? static_cast<double>(plan.step)
                                : std::trunc(static_cast<double>(m_fSampleInterval) * 1000.0 / 2.0) / 1000.0;
        x += positive ? move : -move;
    }
    return static_cast<float>(x);
}

int CRunEngine::StartCvSweep(platform::DeviceContext* dc, const CvSweepPlan& plan)
{
    ParamBlock& b = m_block;
    if (dc) {
        m_plot.DrawXAxis(dc);
        m_plot.DrawYAxis(dc);
    }
    if (!RunPreRunStages(*this, dc)) return 1;
    if (m_bAutoSens && plan.autoSensFilters) {
        SetFilters(m_nPotentialFilter, 4, 5);
        if (b.I(323) != 0) SetFilters2(0, 5);
    }

    if (plan.mode == 0 || plan.mode == 40) {
        // The fast sweep is set up first; its one answer byte is awaited like data.
        SendCommand(CMD_RUN_SWEEP_FAST);
        if (b.I(171) == 0) return 1;
        ExpectDataAfter(0.0f);
        ReadByte(dc);
        if (b.I(172) || m_bLinkLost) return 1;
    }
    b.I(292) += plan.startCountExtra;
    SendCommand(CMD_RUN_SWEEP);
    b.I(292) -= plan.startCountExtra;
    if (b.I(171) == 0) return 1;
    WaitForFirstData(dc);
    g_bScanStarted = 1;
    const bool postRun =
        plan.mode == 0 || plan.mode == 1 || plan.mode == 40 || plan.mode == 41 || plan.mode == 60 || plan.mode == 61;
    if (postRun) {
        StatusText(dc, "Wait for post-run data transfer ...");
        // The first value comes once the whole sweep is over, the rest at the line's pace.
        const float sweep = static_cast<float>(b.I(292)) * m_fSampleInterval / m_fScanRate;
        ExpectDataAfter(sweep + static_cast<float>(b.I(292)) * 4.0f * b.F(466));
    } else {
        ExpectDataEvery(m_fSampleInterval / m_fScanRate);
    }
    StartAcquisitionClock();
    return 0;
}

bool CRunEngine::CvSweepEnds(platform::DeviceContext* dc, CvPassState& s, bool postRun, int32_t j, int32_t points,
                             int32_t planned, float step)
{
    if (postRun) return j >= points;
    if (CheckStopPause(dc)) {
        m_fSegments = std::min(m_fSegments, static_cast<float>(s.segment + 1));
        return true;
    }
    ServeCvReverse(s, step);
    if (s.segment >= planned || j >= points) {
        SendStopSequence();
        return true;
    }
    return false;
}

int CRunEngine::ServeCvReverse(CvPassState& s, float step)
{
    if (g_bReverseRequest) {
        // Counted before DC2 leaves: a point sent while it is on its way is read after the
        // turn (one point early rather than a point the instrument never sends).
        const size_t queued = g_hComPort ? g_hComPort->BytesQueued() : 0;
        SendControl(CTL_REVERSE);
        g_bReverseRequest = 0;
        m_bScanReversed = 1;
        s.reversePending = true;
        const size_t perPoint = static_cast<size_t>(std::max(s.bytesPerPoint, 1));
        // This pass reads the first of them; the point under way comes after the queue.
        s.pointsBeforeTurn = static_cast<int>((queued + perPoint - 1) / perPoint);
        return 0;
    }
    if (!s.reversePending) return 0;
    if (s.pointsBeforeTurn > 0) {
        --s.pointsBeforeTurn;
        return 0;
    }
    // The instrument turned at the last point read: the next point lies one step back from
    // it, as at the window's limits (X has already moved one step on).
    s.x += m_block.I(177) == 0 ? 2.0 * step : -2.0 * step;
    ++s.segment;
    m_block.I(177) = 1 - m_block.I(177);
    s.reversePending = false;
    platform::Beep();
    return 0;
}

void CRunEngine::KeepCvSegmentsRun(const CvPassState& s)
{
    if (s.pointSegment >= 0) m_fSegments = std::min(m_fSegments, static_cast<float>(s.pointSegment + 1));
}

void CRunEngine::AdvanceCvPotential(CvPassState& s, float step)
{
    ParamBlock& b = m_block;
    const double lo = m_fLowE, hi = m_fHighE;
    if (b.I(177) == 0) {
        s.x -= step;
        if (s.x < lo - 1e-6) {
            s.x = lo + (lo - s.x);
            b.I(177) = 1;
            ++s.segment;
        }
    } else {
        s.x += step;
        if (s.x > hi + 1e-6) {
            s.x = hi - (s.x - hi);
            b.I(177) = 0;
            ++s.segment;
        }
    }
}

void CRunEngine::RunCv(platform::DeviceContext* dc)
{
    ParamBlock& b = m_block;
    const CvSweepPlan plan = PlanCvSweep();
    b.I(324) = 0;
    if (m_bSwapElectrodes) {
        SetE2(0.0f);
        SetE2ScanSwitch(1);
        SetE2OffsetSwitch(0);
        SetSensitivityIndex2(b.I(210));
        b.F(473) = m_fSens;
        b.I(324) = 1;
    }
    if (StartCvSweep(dc, plan)) return;

    const bool postRun = plan.mode == 0 || plan.mode == 1;
    const bool sums = plan.mode == 4 || plan.mode == 5 || plan.mode == 6;
    const float n = sums ? b.F(465) : 1.0f;
    const int32_t points = b.I(292);
    const int32_t planned = platform::TruncInt(m_fSegments);
    float* xs = XBuffer();
    float* ys = YBuffer();
    CvPassState s;
    s.x = CvStartPotential(plan);
    s.bytesPerPoint = plan.values * (plan.mode == 14 ? 1 + 2 : plan.width);
    m_bScanReversed = 0;
    m_nPointCount = 0;
    b.F(71) = 0.0f;
    int32_t j = 0;
    for (;;) {
        if (CvSweepEnds(dc, s, postRun, j, points, planned, plan.step)) break;
        if (!xs || !ys || j >= m_nMaxPoints) break;

        // The point's values in stream order; a stop or a silent instrument ends the loop.
        float raw = 0.0f;
        if (plan.mode == 14) {
            for (int k = 0; k < plan.values; ++k) {
                b.I(209) = ReadByte(dc);
                if (b.I(172)) break;
                raw = ReadUInt16(dc);
                if (b.I(172)) break;
            }
            if (b.I(172)) break;
            b.F(473) = SensitivityFromIndex(b.I(209));
            if (m_nGainMode == 3) b.F(473) /= 10.0f;
        } else {
            double sum = 0.0;
            for (int k = 0; k < plan.values; ++k) {
                sum += ReadValue(dc, plan.width);
                if (b.I(172)) break;
            }
            if (b.I(172)) break;
            raw = static_cast<float>(sum / plan.values);
        }
        if (postRun && j == 0) ExpectDataEvery(std::max(b.F(466) * 4.0f, 0.001f));

        const float x = static_cast<float>(s.x);
        xs[j] = x;
        s.pointSegment = s.segment;
        const float v = ValueToVolts(raw, 1, n);
        CheckOverflow(dc, v, 1);
        const float y = CurrentOfVolts(v, 1);
        ys[j] = y;
        b.F(71) += y * m_fSampleInterval / m_fScanRate;
        LogValue(&xs[j]);
        LogValue(&ys[j]);
        ScaleLivePlot(dc, y);
        const double q = b.F(71);
        std::string status;
        const bool lsv = m_nTechnique == TECH_LSV;
        if (lsv && m_bOcpStart) status = platform::Format("Eoc = %+.4fV  ", static_cast<double>(m_fEoc));
        else if (!lsv) status = platform::Format("Seg = %ld  ", static_cast<long>(s.segment + 1));
        status +=
            platform::Format("E = %+.4fV  i = %+.3eA  Q = %+.3eC  ", static_cast<double>(x), static_cast<double>(y), q);
        if (plan.mode == 14) status += platform::Format("AutoSens=%.1e  ", static_cast<double>(b.F(473)));
        m_szStatus = status;
        QueueRunText(dc, kTextX, b.I(180), status);
        if (dc) {
            m_fWrapSpan = m_plot.m_fYMax - m_plot.m_fYMin;
            PlotWrapped(dc, x, y);
            ShowLivePlot();
        }
        AdvanceCvPotential(s, plan.step);
        if (CheckAbortLevel(dc, y)) break;
        if (j < points) {
            ++j;
            m_nPointCount = j;
        }
        if (g_bRedrawRequest) RedrawLivePlot(dc);
    }
    KeepCvSegmentsRun(s);
    PutOutRunOutput(dc, true);
    ShowLivePlot(true);
}

} // namespace qrx
