// The displacement of a linear variable differential transformer over time. The instrument
// drives the primary from a sine table of one period that the loop uploads after code 1,
// demodulates the secondary and sends two 5-byte sums per point; half their difference is the
// voltage V0, and its change since the first point is the distance. The run entry leaves the
// instrument's setup out for this technique, so the loop draws its own axes and ends with its
// own stop sequence; it switches no cell and tests no overflow or abort level.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "document/lb_doc.h"
#include "platform/clock/clock.h"
#include "platform/text/checked_number.h"
#include "platform/text/format.h"
#include "run/dc/unlisted_loops.h"
#include "run/run_engine.h"
#include "run/run_messages.h"

namespace qrx {

namespace {

constexpr int kTextX = 100;
constexpr int kTableWords = 400;
constexpr double kTableAmplitude = 4.9; // V
constexpr uint16_t kCodeTable = 1, kCodeStart = 3;
constexpr float kAxisMicrons = 10000.0f;
constexpr float kTableAnswerSeconds = 1.0f;

} // namespace

void CRunEngine::RunLvdt(platform::DeviceContext* dc)
{
    ParamBlock& b = m_block;
    b.F(102) = 5.0f / 32768.0f;
    SendCommand(kCodeTable);
    if (b.I(171) == 0) {
        ShowRunError(kRunErrorLinkFailed);
        return;
    }
    // One falling-first period of 4.9 V amplitude, 32768 words to 5 V.
    const double step = static_cast<double>(b.F(102));
    for (int i = 0; i < kTableWords; ++i)
        SendWord(platform::TruncHeld<int32_t>(32768.0 -
                                              kTableAmplitude * std::sin(2.0 * M_PI * i / kTableWords) / step + 0.001));
    // The instrument confirms the table with one byte; it must come soon.
    ExpectDataAfter(kTableAnswerSeconds);
    ReadByte(dc);
    if (b.I(172) || m_bLinkLost) return;
    DrawRunText(dc, kTextX, b.I(180) + 100, std::string(56, ' '));

    b.I(288) = 50;
    b.I(258) = 65486;
    b.I(297) = 500;
    b.F(465) = 25000.0f;
    const float period = m_fPeriod;
    const float runTime = m_fRunTimeParam;
    b.I(292) = period > 0.0f ? platform::TruncHeld<int32_t>(std::min(runTime / period + 0.001f, 2.0e9f)) : 0;

    CGraphRenderer& r = m_plot;
    r.m_fXMin = 0.0f;
    r.m_fXMax = runTime;
    r.m_fYMin = -kAxisMicrons;
    r.m_fYMax = kAxisMicrons;
    r.m_nTechnique = m_nTechnique;
    r.m_nPlotKind = 0;
    if (dc) {
        r.SetAxisTitles();
        r.DrawXAxis(dc);
        r.DrawYAxis(dc);
        r.m_bPenUp = true;
        r.PrepareCurveStyle(dc);
    }
    m_fRunTime = runTime;

    SendCommand(kCodeStart);
    if (b.I(171) == 0) return;
    ExpectDataEvery(period);
    StartAcquisitionClock();
    m_nPointCount = 0;

    float* X = XBuffer();
    float* Y = YBuffer();
    const int32_t half = std::min<int32_t>(m_nMaxPoints, static_cast<int32_t>(BufferSize(kBufY))) / 2;
    const int32_t points = std::min(b.I(292), half);
    float first = 0.0f;
    for (int32_t i = 0; i < points; ++i) {
        const float a = ReadUInt40(dc);
        if (b.I(172)) break;
        const float s = ReadUInt40(dc);
        if (b.I(172)) break;
        const float v0 = unlisted::LvdtVolts(a, s);
        if (i == 0) first = v0;
        X[i] = static_cast<float>(i + 1) * period;
        Y[half + i] = v0;
        Y[i] = (v0 - first) * unlisted::kLvdtMicronsPerVolt;
        LogValue(&X[i]);
        LogValue(&Y[i]);
        LogValue(&v0);
        ScaleLivePlot(dc, Y[i]);
        m_szStatus = platform::Format("time = %+.1fs  distance = %.1fum   V0 = %+.6fV    ", static_cast<double>(X[i]),
                                      static_cast<double>(Y[i]), static_cast<double>(v0));
        QueueRunText(dc, kTextX, b.I(180), m_szStatus);
        if (dc) {
            m_fWrapSpan = r.m_fYMax - r.m_fYMin;
            PlotWrapped(dc, X[i], Y[i]);
            ShowLivePlot();
        }
        m_nPointCount = i + 1;
        if (CheckStopPause(dc)) break;
        if (g_bRedrawRequest) RedrawLivePlot(dc);
    }
    PutOutRunOutput(dc, true);
    // A stop or a lost link sent the stop bytes already (or cannot).
    if (!b.I(172) && !m_bLinkLost) SendStopSequence();

    // The document takes the distances, then V0 with the same times.
    const int32_t n = m_nPointCount;
    for (int32_t j = 0; j < n; ++j) {
        X[n + j] = X[j];
        Y[n + j] = Y[half + j];
    }
}

} // namespace qrx
