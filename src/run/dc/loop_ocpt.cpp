// Open circuit potential against time: the cell stays off (unless preconditioning asks for
// it), the front end measures the potential (code 48 and the switches), and the loop records
// E = -v at the i-t loop's intervals and data modes until the run time has passed. The
// potential axis grows in steps of 0.1 V to hold every value; the buffers are compacted by
// averaging pairs, and the times are rebuilt from the final interval at the end.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "document/lb_doc.h"
#include "link/instr_command_code.h"
#include "platform/clock/clock.h"
#include "platform/text/format.h"
#include "run/dc/time_loop_common.h"
#include "run/run_engine.h"

namespace qrx {

namespace {

constexpr int kTextX = 100;
constexpr uint32_t kDropSettleMs = 600;
constexpr uint32_t kLastDropSettleMs = 100;
constexpr uint32_t kControlSettleMs = 100;
constexpr float kAxisStep = 0.1f;
constexpr int kOpenCircuitBegin = 48, kOpenCircuitEnd = 47;

} // namespace

void CRunEngine::RunOcpt(platform::DeviceContext* dc)
{
    ParamBlock& b = m_block;
    const float runTime = std::max(m_fRunTimeParam, 0.0f);
    m_fSampleInterval = m_fSampleIntervalParam;
    m_plot.m_fXMin = 0.0f;
    m_plot.m_fXMax = (500.0f * m_fSampleIntervalParam < runTime) ? 500.0f * m_fSampleIntervalParam : runTime;
    m_plot.m_fYMin = m_fLowE;
    m_plot.m_fYMax = m_fHighE;
    timeloop::DrawAxes(*this, dc, false);

    for (int k = 0; k < m_nDropCount; ++k) {
        NewMercuryDrop();
        Wait(k + 1 < m_nDropCount ? kDropSettleMs : kLastDropSettleMs);
    }
    const bool precondition =
        m_bPrecondition && (m_fPrecondTime[0] > 0.0f || m_fPrecondTime[1] > 0.0f || m_fPrecondTime[2] > 0.0f);
    if (precondition) {
        CellOn();
        if (Precondition(dc)) return;
        CellOff();
    }
    if (m_bRotateDuringRun) RotatorOn();
    else RotatorOff();
    PlanTimeSampling(false);
    const float t = m_fSampleInterval;
    const int mode = b.I(295);
    const int width = timeloop::ValueWidthOfMode(mode);
    const float n = mode >= 4 ? b.F(465) : 1.0f;
    if (QuietTime(dc)) return;
    // A link that failed during the stages would leave the loop waiting for data that cannot
    // come: the run ends here instead.
    if (b.I(171) == 0 || m_bLinkLost) return;

    SendCommand(kOpenCircuitBegin);
    SetSwitch3(0);
    SetSwitch4(0);
    SetSwitch5(0);
    SetSwitch2(1);
    SetSwitch1(1);
    SendCommand(CMD_RUN_IT);
    if (b.I(171) != 0) {
        WaitForFirstData(dc);
        ExpectDataEvery(t);
        StartAcquisitionClock();

        float* X = XBuffer();
        float* Y = YBuffer();
        const int capacity = m_nMaxPoints;
        int k = 0, c = 1, countdown = 1;
        int64_t samples = 0;
        float te = 0.0f, sum = 0.0f;
        m_nPointCount = 0;
        auto endByTime = [&] {
            SendControl(CTL_ABORT);
            Wait(static_cast<uint32_t>(m_nStopDelayMs));
            SendControl(CTL_ABORT);
            Wait(kControlSettleMs);
        };
        int64_t axisSamples = 0;
        for (;;) {
            te = timeloop::TimeOfSample(++axisSamples, t);
            if (mode >= 2) {
                if (CheckStopPause(dc)) break;
                if (te > runTime + t / 2.0f) {
                    endByTime();
                    break;
                }
            } else if (samples >= b.I(292)) {
                break;
            }
            const float raw = ReadValue(dc, width);
            if (b.I(172)) break;
            ++samples;
            const float e = -ValueToVolts(raw, 1, n);
            LogValue(&te);
            LogValue(&e);
            sum += e;
            if (--countdown <= 0 && capacity >= 2) {
                X[k] = te;
                Y[k] = sum / static_cast<float>(c);
                if (k == capacity - 1) {
                    // Full: pairs are averaged, the interval of the kept points doubles.
                    for (int p = 0; p < capacity / 2; ++p) {
                        X[p] = X[2 * p + 1];
                        Y[p] = (Y[2 * p] + Y[2 * p + 1]) / 2.0f;
                    }
                    k = capacity / 2 - 1;
                    c *= 2;
                    m_fSampleInterval *= 2.0f;
                }
                countdown = c;
                sum = 0.0f;
                ++k;
                m_nPointCount = k;
            }
            const std::string status =
                platform::Format("t = %+.1fs  E = %+.4f  ", static_cast<double>(te), static_cast<double>(e));
            m_szStatus = status;
            QueueRunText(dc, kTextX, b.I(180), status);
            // The potential axis grows by whole steps until the value is inside.
            bool grown = false;
            while (std::isfinite(e) && m_plot.m_fYMax < e) {
                m_plot.m_fYMax += kAxisStep;
                grown = true;
            }
            while (std::isfinite(e) && m_plot.m_fYMin > e) {
                m_plot.m_fYMin -= kAxisStep;
                grown = true;
            }
            const float end = timeloop::GrownTimeAxisEnd(m_plot.m_fXMax, te, runTime, t);
            if (end != m_plot.m_fXMax) {
                m_plot.m_fXMax = end;
                grown = true;
            }
            if (grown && dc) {
                const float range[4] = {m_plot.m_fXMin, m_plot.m_fXMax, m_plot.m_fYMin, m_plot.m_fYMax};
                RedrawLivePlot(dc);
                m_plot.m_fXMin = range[0];
                m_plot.m_fXMax = range[1];
                m_plot.m_fYMin = range[2];
                m_plot.m_fYMax = range[3];
            }
            if (dc) {
                PlotWrapped(dc, te, e);
                ShowLivePlot();
            }
            if (CheckStopPause(dc)) break;
            if (te >= runTime) {
                endByTime();
                break;
            }
            if (g_bRedrawRequest) RedrawLivePlot(dc);
            if (m_nPointCount > 0 && CheckAbortLevel(dc, Y[m_nPointCount - 1])) break;
        }
        // The times of the stored points from the final interval.
        for (int j = 0; j < m_nPointCount; ++j) X[j] = static_cast<float>(j + 1) * m_fSampleInterval;
        PutOutRunOutput(dc, true);
    }
    CellOff();
    SendCommand(kOpenCircuitEnd);
    SleepMs(3);
}

} // namespace qrx
