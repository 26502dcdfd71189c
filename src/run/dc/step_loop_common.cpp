/*
 * Supplies the step and pulse loops with their shared work on the engine's parameter block,
 * buffers and plot. Before a run, a loop sizes its sums and timers and has its point count checked
 * against the buffers. During the run, each stored value goes through the overflow test and
 * ShowPoint, which also decides whether the loop goes on. Curves recorded apart can be moved
 * together at the end. All state lives in the engine; nothing is kept here between calls.
 */
#include "run/dc/step_loop_common.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "document/lb_doc.h"
#include "platform/text/checked_number.h"
#include "platform/ui/message_box.h"
#include "run/run_engine.h"
#include "run/run_messages.h"

namespace qrx::steploop {

namespace {
constexpr int kTextX = 100;
}

int SumCountBelow256(CRunEngine& e, float window)
{
    ParamBlock& b = e.m_block;
    const float period = b.F(73);
    float r = period > 0.0f ? window / period : 0.0f;
    if (!std::isfinite(r) || r < 0.0f) r = 0.0f;
    b.I(289) = 0;
    int width = 3;
    if (r < 256.0f) {
        b.I(288) = platform::TruncHeld<int32_t>(r);
    } else {
        width = r > 65535.0f ? 5 : 4;
        r = std::min(r, CRunEngine::kSumCountCap);
        const int64_t n = platform::TruncHeld<int64_t>(r);
        // Splits the count into a high and a low 16-bit word: 100,000 conversions give 1 and
        // 34,464, and word 465 puts them together again.
        b.I(289) = static_cast<int32_t>(n >> 16);
        b.I(288) = static_cast<int32_t>(n % 65536);
    }
    b.F(465) = static_cast<float>(b.I(289)) * 65536.0f + static_cast<float>(b.I(288));
    return width;
}

float TimerSeconds(float t)
{
    constexpr float kLongestInterval = 500.0f;
    // Written as a negation so that NaN also becomes 0.
    if (!(t > 0.0f)) return 0.0f;
    return std::min(t, kLongestInterval);
}

void SetTimerSlot(CRunEngine& e, int slot, float t)
{
    ParamBlock& b = e.m_block;
    e.SetTimerWords(TimerSeconds(t));
    // SetTimerWords must have run first, since it leaves its result in words 258, 263 and 264.
    b.I(332 + slot) = b.I(258);
    b.I(344 + slot) = b.I(263);
    b.I(356 + slot) = b.I(264);
}

bool CheckOverflowAt(CRunEngine& e, platform::DeviceContext* dc, float volts, int channel, const char* text, int x,
                     int lineWord)
{
    ParamBlock& b = e.m_block;
    // A NaN compares false and so counts as no overflow.
    if (!(std::fabs(volts) > b.F(108))) return false;
    // A reference into the block, so setting it below silences the beep for later overflows of
    // this channel.
    int32_t& reported = b.I(channel == 2 ? 174 : 173);
    if (!reported) platform::Beep();
    e.m_szStatus = text;
    e.DrawRunText(dc, x, b.I(lineWord), e.m_szStatus);
    reported = 1;
    return true;
}

void DrawTwoPanes(CRunEngine& e, platform::DeviceContext* dc)
{
    ParamBlock& b = e.m_block;
    b.F(86) = b.F(90) = e.m_fLowE;
    b.F(87) = b.F(91) = e.m_fHighE;
    b.F(88) = -b.F(463);
    b.F(89) = b.F(463);
    b.F(92) = -b.F(464);
    b.F(93) = b.F(464);
    // The ranges above are kept even when there is nothing to draw on.
    if (!dc) return;
    for (int pane = 0; pane < 2; ++pane) {
        if (pane == 0) e.SelectLeftPane(dc);
        else e.SelectRightPane(dc);
        e.m_plot.SetAxisTitles();
        e.m_plot.DrawXAxis(dc);
        e.m_plot.DrawYAxis(dc);
    }
    e.SelectWholeArea(dc);
}

int ShowPoint(CRunEngine& e, platform::DeviceContext* dc, int k, float x, float left, const float* right,
              const std::string& status, bool poll, std::initializer_list<float> abortOn)
{
    if (dc && right) {
        e.SelectLeftPane(dc);
        e.ScaleLivePlot(dc, left);
        e.m_fWrapSpan = e.m_plot.m_fYMax - e.m_plot.m_fYMin;
        e.PlotWrapped(dc, x, left);
        e.SelectRightPane(dc);
        e.ScaleLivePlot2(dc, *right);
        e.m_fWrapSpan = e.m_plot.m_fYMax - e.m_plot.m_fYMin;
        e.PlotWrapped(dc, x, *right);
        e.SelectWholeArea(dc);
    } else {
        // Also taken by two-pane loops without a device context; the range then follows the left
        // value alone.
        e.ScaleLivePlot(dc, left);
        if (dc) {
            e.m_fWrapSpan = e.m_plot.m_fYMax - e.m_plot.m_fYMin;
            e.PlotWrapped(dc, x, left);
        }
    }
    e.m_szStatus = status;
    e.QueueRunText(dc, kTextX, e.m_block.I(180), status);
    if (dc) e.ShowLivePlot();
    e.m_nPointCount = k + 1;
    if (poll && e.CheckStopPause(dc)) {
        e.PutOutRunOutput(dc, true);
        return 1;
    }
    if (g_bRedrawRequest) e.RedrawLivePlot(dc);
    for (float i : abortOn) {
        if (e.CheckAbortLevel(dc, i)) {
            e.PutOutRunOutput(dc, true);
            return 1;
        }
    }
    return 0;
}

int64_t Capacity(const CRunEngine& e)
{
    const int64_t held = static_cast<int64_t>(std::min(e.BufferSize(kBufX), e.BufferSize(kBufY)));
    // A negative m_nMaxPoints gives no room rather than a negative count.
    return std::max<int64_t>(0, std::min<int64_t>(e.m_nMaxPoints, held));
}

bool RefusedForRoom(CRunEngine& e, double points, int64_t room)
{
    // Refuses NaN, infinite and negative counts and missing buffers as well as counts that are too
    // large.
    if (std::isfinite(points) && points >= 0.0 && points <= static_cast<double>(room) && e.XBuffer() && e.YBuffer())
        return false;
    e.ShowRunError(kRunErrorNoMemory);
    return true;
}

void PackCurves(CRunEngine& e, int curves, const int64_t* starts)
{
    float* xs = e.XBuffer();
    float* ys = e.YBuffer();
    const int64_t n = e.m_nPointCount;
    if (!xs || !ys || n <= 0) return;
    // Curve 0 stays in place, so it must start at index 0. Going upwards is sound only while
    // starts[j] is at least j * n; otherwise an earlier move overwrites a curve still to come.
    // With n = 300 and starts[1] = 1000, Y 1000..1299 moves to 300..599.
    for (int j = 1; j < curves; ++j) {
        if ((j + 1) * n > Capacity(e)) break;
        std::memmove(xs + j * n, xs, static_cast<size_t>(n) * sizeof(float));
        if (starts[j] != j * n) std::memmove(ys + j * n, ys + starts[j], static_cast<size_t>(n) * sizeof(float));
    }
}

} // namespace qrx::steploop
