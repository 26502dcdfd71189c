// Integrated pulse amperometric detection: a six-step waveform (start hold, a scan up to Peak
// E, a scan back to Return E, a hold, oxidation, reduction) that the instrument repeats for the
// number of cycles. Its integration window (the last 10 ms of the start hold, both scans and
// the first 10 ms of the second hold) is timed in sample ticks; per cycle the instrument sends
// the window's highest and lowest single reading and the sum of its readings. The loop stores
// the mean current of each window against time, one point per cycle, and keeps the charge.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "document/lb_doc.h"
#include "link/instr_command_code.h"
#include "platform/clock/clock.h"
#include "platform/text/format.h"
#include "platform/ui/message_box.h"
#include "run/dc/time_loop_common.h"
#include "run/run_engine.h"
#include "platform/text/checked_number.h"

namespace qrx {

namespace {

constexpr int kTextX = 100;
constexpr float kTick = 1.5259e-5f;      // the sample tick of the ramps and the integration
constexpr float kWindowEdge = 0.01f;     // the holds' parts inside the window
constexpr int32_t kMostTicks = 65535;    // a tick count travels as one 16-bit word
constexpr float kAxisCycles = 500.0f;    // the time axis first spans at most this many cycles
constexpr uint32_t kCloseSettleMs = 100; // after the second ESC
constexpr int kRunErrorPotentialSpan = 18;
constexpr const char* kScanTooLongText = "Scan time should be at most 1 sec (65535 sample ticks).";

int32_t TicksOf(float seconds)
{
    const float r = seconds / kTick + 0.001f;
    if (!(r >= 0.0f)) return 0;
    return r > 2.0e9f ? 2000000000 : platform::TruncHeld<int32_t>(r);
}

} // namespace

void CRunEngine::RunIpad(platform::DeviceContext* dc)
{
    ParamBlock& b = m_block;
    float* X = XBuffer();
    float* Y = YBuffer();
    if (!X || !Y) return;

    // The scans' tick counts travel as 16-bit words: a longer scan would be cut by the
    // instrument while the mean divides by the whole count, so it is refused before anything
    // is sent.
    if (TicksOf(b.F(13)) > kMostTicks || TicksOf(b.F(14)) > kMostTicks) {
        platform::Beep();
        platform::MessageBox(kScanTooLongText, "Error", platform::MbButtons::Ok, platform::MbIcon::Error);
        return;
    }
    float period = 0.0f;
    for (int k = 0; k < 6; ++k) period += b.F(12 + k);
    m_fSampleInterval = period;
    m_fInitE = b.F(0);
    float hi = -10.0f, lo = 10.0f;
    hi = std::max(hi, m_fInitE);
    lo = std::min(lo, m_fInitE);
    for (int k = 0; k < 6; ++k) {
        hi = std::max(hi, b.F(k));
        lo = std::min(lo, b.F(k));
    }
    if (hi - lo > 2.0f * b.F(105)) {
        ShowRunError(kRunErrorPotentialSpan);
        return;
    }
    if (hi - lo > b.F(105)) {
        // The coarse E1 step, on the instrument too, so that the codes mean what they say.
        SetERange(0);
        b.F(102) = 0.0002f;
        b.F(103) = b.F(102) * 32767.0f;
    }
    const float reach = b.F(103);
    float shift = 0.0f;
    if (hi > reach) shift = hi - reach;
    if (lo < -reach) shift = lo + reach;
    b.F(458) = m_fInitE - shift;
    b.F(459) = shift;
    SetPotentials(b.F(458), b.F(459));
    b.I(292) = 0;
    for (int k = 0; k < 6; ++k) b.I(428 + k) = PotentialToCode(b.F(k) - shift);
    const int64_t cycles = platform::TruncOr<int64_t>(std::min(m_fSegments, 2.0e9f), 0, 1, 2000000000);
    b.I(292) = static_cast<int32_t>(cycles);

    auto slot = [&](int k, float t) {
        SetTimerWords(std::max(t, 0.0f));
        b.I(332 + k) = b.I(258);
        b.I(344 + k) = b.I(263);
        b.I(356 + k) = b.I(264);
    };
    // The ramps' increments per tick as 16.16 counts of E1 DAC steps.
    auto ramp = [&](float from, float to, float seconds, int highWord, int lowWord) {
        const float r = seconds / kTick;
        EncodeIncrement2(r > 0.0f ? (to - from) / r : 0.0f);
        b.I(highWord) = b.I(197);
        b.I(lowWord) = b.I(198);
    };
    slot(0, b.F(12) - kWindowEdge);
    b.I(416) = TicksOf(kWindowEdge);
    slot(1, kTick);
    b.I(417) = TicksOf(b.F(13));
    ramp(b.F(0), b.F(1), b.F(13), 393, 405);
    b.I(418) = TicksOf(b.F(14));
    ramp(b.F(1), b.F(2), b.F(14), 394, 406);
    b.I(419) = TicksOf(kWindowEdge);
    slot(3, b.F(15) - kWindowEdge);
    slot(4, b.F(16));
    slot(5, b.F(17));
    b.I(288) = b.I(416) + b.I(417) + b.I(418) + b.I(419);
    const float n = static_cast<float>(b.I(288));

    // The live plot: one curve against time, in rows when asked.
    m_plot.m_fXMin = 0.0f;
    m_plot.m_fXMax = m_fSegments < kAxisCycles ? period * m_fSegments : kAxisCycles * period;
    m_plot.m_bXReversed = m_bInvertX != 0;
    m_plot.m_fYMin = -m_fSens;
    m_plot.m_fYMax = m_fSens;
    const int rowWord = b.I(179);
    const int rows = (rowWord == 2 || rowWord == 3) ? rowWord : 1;
    auto selectRow = [&](int row) {
        if (row == 1) SelectPaneRow1(dc);
        else if (row == 2) SelectPaneRow2(dc);
        else SelectPaneRow3(dc);
    };
    if (rows > 1) {
        const float scale[3] = {10.0f, 1.0f, 0.1f};
        for (int k = 0; k < 3; ++k) {
            m_fPaneYMin[k] = -scale[k] * m_fSens;
            m_fPaneYMax[k] = scale[k] * m_fSens;
        }
        if (dc) {
            for (int row = 1; row <= rows; ++row) {
                selectRow(row);
                timeloop::DrawAxes(*this, dc, false);
            }
        }
    } else {
        timeloop::DrawAxes(*this, dc, false);
    }
    if (dc) SelectWholeArea(dc);

    for (int k = 0; k < m_nDropCount; ++k) {
        NewMercuryDrop();
        Wait(k + 1 < m_nDropCount ? 600u : 100u);
    }
    CellOn();
    if (Precondition(dc) || QuietTime(dc)) return;
    if (b.I(171) == 0 || m_bLinkLost) return;
    SendCommand(CMD_RUN_IPAD);
    if (b.I(171) == 0) return;
    WaitForFirstData(dc);
    ExpectDataEvery(period);

    // Only stored points count: during cycle j the routines see the j points before it.
    m_nPointCount = 0;
    b.F(71) = 0.0f;
    StartAcquisitionClock();
    const float fullScale = b.F(106), limit = b.F(108);
    const int64_t last = std::min<int64_t>(cycles, m_nMaxPoints);
    bool completed = true; // every cycle read: the instrument is stopped here
    for (int64_t j = 0; j < last; ++j) {
        completed = false;
        X[j] = static_cast<float>(static_cast<double>(j + 1) * period);
        // The window's highest and lowest reading, read like every other value: timed,
        // serving Stop and keeping the window alive.
        const float high = ReadUInt16(dc);
        if (b.I(172)) break;
        const float low = ReadUInt16(dc);
        if (b.I(172)) break;
        const float vHigh = (high - 32768.0f) * fullScale / 32768.0f;
        const float vLow = (low - 32768.0f) * fullScale / 32768.0f;
        if (vHigh > limit || vLow < -limit) {
            if (dc && rows > 1) SelectWholeArea(dc);
            m_szStatus = platform::Format("Point %d Overflow!  Max=%.0fV  Min=%.0fV", static_cast<int>(j + 1),
                                          static_cast<double>(vHigh), static_cast<double>(vLow));
            DrawRunText(dc, kTextX, b.I(181), m_szStatus);
        }
        const float s = ReadUInt32(dc);
        if (b.I(172)) break;
        const float u = ValueToVolts(s, 1, n);
        if (std::fabs(u) > limit) {
            if (dc && rows > 1) SelectWholeArea(dc);
            if (!b.I(173)) platform::Beep();
            b.I(173) = 1;
            m_szStatus = "Overflow!";
            DrawRunText(dc, kTextX, b.I(181), m_szStatus);
        }
        Y[j] = CurrentOfVolts(u, 1);
        b.F(71) += Y[j] * period;
        LogValue(&X[j]);
        LogValue(&Y[j]);
        const std::string status = platform::Format("t = %+.3fs  i = %+.3eA  Q = %+.3eC ", static_cast<double>(X[j]),
                                                    static_cast<double>(Y[j]), static_cast<double>(b.F(71)));
        if (rows == 1) {
            ScaleLivePlot(dc, Y[j]);
            m_szStatus = status;
            QueueRunText(dc, kTextX, b.I(180), status);
            if (dc) PlotWrapped(dc, X[j], Y[j]);
        } else {
            if (dc) SelectWholeArea(dc);
            m_szStatus = status;
            QueueRunText(dc, kTextX, b.I(180), status);
            if (dc) {
                for (int row = 1; row <= rows; ++row) {
                    selectRow(row);
                    PlotWrapped(dc, X[j], Y[j]);
                }
                SelectWholeArea(dc);
            }
        }
        if (dc) ShowLivePlot();
        if (CheckAbortLevel(dc, Y[j])) break;
        m_nPointCount = static_cast<int32_t>(j + 1);
        // The time axis doubles, without a cap, and the plot is drawn again with this point.
        if (m_plot.m_fXMax < X[j]) {
            const float grown = 2.0f * m_plot.m_fXMax;
            m_plot.m_fXMax = grown;
            if (dc) {
                RedrawLivePlot(dc);
                m_plot.m_fXMin = 0.0f;
                m_plot.m_fXMax = grown;
                SelectWholeArea(dc);
            }
        }
        if (g_bRedrawRequest) {
            RedrawLivePlot(dc);
            if (dc) SelectWholeArea(dc);
        }
        completed = true;
    }
    if (completed) {
        // The instrument cycles on until it hears ESC.
        SendControl(CTL_ABORT);
        Wait(static_cast<uint32_t>(m_nStopDelayMs));
        SendControl(CTL_ABORT);
        Wait(kCloseSettleMs);
    }
    if (dc) SelectWholeArea(dc);
    PutOutRunOutput(dc, true);
}

} // namespace qrx
