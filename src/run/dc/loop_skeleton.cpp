// What every DC acquisition loop shares: the prologue before its start command, the sum count
// and value width, the conversion and overflow test of a value, and the steps after a point's
// conversion (store, log, rescale, status, plot, poll, abort level). The loops are plain
// sequences of these calls with their own formulas in between.
#include <cmath>
#include <cstdlib>
#include <string>

#include "document/lb_doc.h"
#include "platform/clock/clock.h"
#include "platform/text/checked_number.h"
#include "platform/ui/message_box.h"
#include "run/run_engine.h"

namespace qrx {

namespace {

constexpr uint32_t kDropSettleMs = 600;
constexpr uint32_t kLastDropSettleMs = 100;
constexpr int kTextX = 100;

} // namespace

// Returns 1 when the loop must not send its start command: a stage returned nonzero, or word 171
// was zero after the quiet time.
int CRunEngine::RunPrologue(platform::DeviceContext* dc, bool withDeposition)
{
    for (int k = 0; k < m_nDropCount; ++k) {
        NewMercuryDrop();
        // With three drops the waits are 600, 600 and 100 ms.
        Wait(k + 1 < m_nDropCount ? kDropSettleMs : kLastDropSettleMs);
    }
    CellOn();
    if (Precondition(dc)) return 1;
    if (withDeposition && Deposition(dc)) return 1;
    if (QuietTime(dc)) return 1;
    if (m_block.I(171) == 0) return 1;
    if (m_bRotateDuringRun) RotatorOn();
    else RotatorOff();
    return 0;
}

// Returns the byte width that ReadValue takes, and leaves the count split over words 289 (high)
// and 288 (low). A count of 100000 becomes 1 and 34464, and word 465 holds the sum of both parts
// as a float.
int CRunEngine::SetSumCount(float window, float cap, float fourByteLimit)
{
    const float period = m_block.F(73);
    float r = period > 0.0f ? window / period : 0.0f;
    // A zero period, NaN, infinity or a negative window ends as count 0 with width 3.
    if (!std::isfinite(r) || r < 0.0f) r = 0.0f;
    m_block.I(289) = 0;
    int width;
    // 255 conversions of at most 65535 add up to 16711425, which still fits three bytes.
    if (r <= 255.0f) {
        width = 3;
        m_block.I(288) = platform::TruncHeld<int32_t>(r);
    } else {
        // The width follows the uncapped ratio, so the cap lowers the count without changing the
        // width.
        width = r > fourByteLimit ? 5 : 4;
        if (r > cap) r = cap;
        const int64_t n = platform::TruncHeld<int64_t>(r);
        m_block.I(289) = static_cast<int32_t>(n / 65536);
        m_block.I(288) = static_cast<int32_t>(n % 65536);
    }
    m_block.F(465) = static_cast<float>(m_block.I(289)) * 65536.0f + static_cast<float>(m_block.I(288));
    return width;
}

// Word 465 is rebuilt from the two count words, so they must be final before this call. The clock
// starts after the wait for the first data.
void CRunEngine::StartAcquisition(uint16_t code)
{
    m_block.F(465) = static_cast<float>(m_block.I(289)) * 65536.0f + static_cast<float>(m_block.I(288));
    SendCommand(code);
    WaitForFirstData(nullptr);
    StartAcquisitionClock();
}

float CRunEngine::ReadValue(platform::DeviceContext* dc, int width)
{
    switch (width) {
    case 1: return static_cast<float>(ReadByte(dc));
    case 2: return ReadUInt16(dc);
    case 3: return ReadUInt24(dc);
    case 4: return ReadUInt32(dc);
    case 5: return ReadUInt40(dc);
    default: return ReadUInt48(dc);
    }
}

// Takes a sum s of n conversions, or a ready mean when n is not positive. A mean of 49152 lies
// 16384 above midscale, which is half of full scale before offset and gain.
float CRunEngine::ValueToVolts(float s, int channel, float n) const
{
    const int c = channel == 2 ? 1 : 0;
    const float fullScale = m_block.F(106 + c), offset = m_block.F(74 + c), gain = m_block.F(76 + c);
    const float perConversion = n > 0.0f ? s / n : s;
    return ((perConversion - 32768.0f) * fullScale / 32768.0f - offset) / gain;
}

bool CRunEngine::CheckOverflow(platform::DeviceContext* dc, float volts, int channel, const char* text)
{
    // A value equal to the limit passes, and so does NaN.
    if (!(std::fabs(volts) > m_block.F(108))) return false;
    int32_t& reported = m_block.I(channel == 2 ? 174 : 173);
    // The beep sounds once per channel while its word stays set; the text is drawn at each
    // overflow.
    if (!reported) platform::Beep();
    m_szStatus = text;
    DrawRunText(dc, kTextX, m_block.I(181), m_szStatus);
    reported = 1;
    return true;
}

float CRunEngine::CurrentOfVolts(float volts, int channel) const
{
    float i = -volts * m_block.F(channel == 2 ? 474 : 473);
    if (!m_bCathodicPositive) i = -i;
    return i;
}

// A nonzero result ends the caller's loop. An index outside the buffers returns 1 before anything
// is stored.
int CRunEngine::FinishPoint(platform::DeviceContext* dc, int k, float x, float y, const std::string& status)
{
    float* xs = XBuffer();
    float* ys = YBuffer();
    if (!xs || !ys || k < 0 || k >= m_nMaxPoints) return 1;
    xs[k] = x;
    ys[k] = y;
    LogValue(&xs[k]);
    LogValue(&ys[k]);
    ScaleLivePlot(dc, y);
    m_szStatus = status;
    QueueRunText(dc, kTextX, m_block.I(180), status);
    if (dc) {
        m_fWrapSpan = m_plot.m_fYMax - m_plot.m_fYMin;
        PlotWrapped(dc, x, y);
        ShowLivePlot();
    }
    // Counted before the stop test, so a stop at this point keeps it.
    m_nPointCount = k + 1;
    const bool last = k + 1 >= m_block.I(292);
    if (CheckStopPause(dc)) {
        PutOutRunOutput(dc, true);
        return 1;
    }
    if (g_bRedrawRequest) RedrawLivePlot(dc);
    const int aborted = CheckAbortLevel(dc, y);
    if (aborted || last) PutOutRunOutput(dc, true);
    return aborted;
}

// If Final E is 0.6 V and a rising scan ended at 0.602 V, the last x becomes 0.6.
void CRunEngine::ClampLastXToFinal()
{
    float* xs = XBuffer();
    if (!xs || m_nPointCount < 1) return;
    float& last = xs[m_nPointCount - 1];
    const bool rising = m_fFinalE >= m_fInitE;
    if (rising ? last > m_fFinalE : last < m_fFinalE) last = m_fFinalE;
}

} // namespace qrx
