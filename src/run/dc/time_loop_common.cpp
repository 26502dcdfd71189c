// The pieces the time-based loops share.
#include "run/dc/time_loop_common.h"

#include "platform/text/checked_number.h"
#include "run/run_engine.h"

namespace qrx::timeloop {

float QuantiseToUnit(float t, float unit)
{
    const float q = t / unit;
    // A negative or NaN quotient, or one too large as with a zero unit, leaves t unchanged.
    if (!(q >= 0.0f) || q > 2.0e9f) return t;
    int64_t n = platform::TruncHeld<int64_t>(q + 1e-6f);
    // A quotient of 1.25 becomes 2 units, while 1.0005 stays at 1.
    if (q - static_cast<float>(n) > 0.001f) ++n;
    return static_cast<float>(n) * unit;
}

int ValueWidthOfMode(int mode)
{
    // The last digit carries the width, so mode 24 reads 4 bytes and mode 11 reads 2.
    switch (mode % 10) {
    case 3: return 3;
    case 4: return 4;
    case 5: return 5;
    default: return 2;
    }
}

void PlotValue(CRunEngine& e, platform::DeviceContext* dc, float x, float y, bool rescale)
{
    if (rescale) e.ScaleLivePlot(dc, y);
    if (!dc) return;
    e.PlotWrapped(dc, x, y);
    e.ShowLivePlot();
}

void DrawAxes(CRunEngine& e, platform::DeviceContext* dc, bool fill)
{
    if (!dc) return;
    e.m_plot.SetAxisTitles();
    if (fill) e.m_plot.FillBackground(dc);
    e.m_plot.DrawXAxis(dc);
    e.m_plot.DrawYAxis(dc);
    e.m_plot.m_bPenUp = true;
    e.m_plot.PrepareCurveStyle(dc);
}

float GrownTimeAxisEnd(float end, float te, float runTime, float interval)
{
    if (!(te > end)) return end;
    end *= 2.0f;
    // With an end of 8 s, a run of 10 s and an interval of 0.1 s, doubling gives 16 s and the end
    // becomes 11 s.
    if (end > runTime + interval / 2.0f) end = runTime + 10.0f * interval;
    return end;
}

// Q must come in holding the previous point's charge, because the steps at and after a mark add to
// it.
void MarkedCharge::Update(int i, bool mark, float v, float k, float& Q, float& z)
{
    constexpr float kResetVolts = 0.06f;
    if (mark) {
        const float jump = kResetVolts * k;
        Q += prev_ >= 0.0f ? jump : -jump;
        offset_ = (q1_ - q2_) / 2.0f + Q;
        z = 0.0f;
        countdown_ = 2;
    }
    if (countdown_ > 0) {
        --countdown_;
        if (i > 2) Q += q1_ - q2_;
    } else {
        Q = -v * k + offset_;
    }
    // Stored last, since a mark needs the sign of the reading before it.
    prev_ = v;
    q2_ = q1_;
    q1_ = Q;
}

} // namespace qrx::timeloop
