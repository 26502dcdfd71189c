// Bulk electrolysis with coulometry: the working electrode is held at the electrolysis
// potential (after an optional preelectrolysis at another one) while the loop integrates the
// current into the charge, until the electrolysis time has passed or the current has decayed
// below the end-current ratio of the first current. One stored point stands for many
// readings: the charge at its end and the mean current over it. Full buffers keep every second
// point and the storage interval doubles; the display keeps the rate it started with.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "document/lb_doc.h"
#include "link/instr_command_code.h"
#include "platform/clock/clock.h"
#include "platform/text/checked_number.h"
#include "platform/text/format.h"
#include "run/dc/time_loop_common.h"
#include "run/run_engine.h"

namespace qrx {

namespace {

constexpr int kTextX = 100;
constexpr float kNoPreelectrolysis = 0.0001f; // s: a preelectrolysis this short or shorter is skipped
constexpr float kPreelectrolysisInterval = 0.1f;
constexpr float kFastBelow = 0.099999f; // s: shorter intervals take readings every 10 ms
constexpr float kFastReading = 0.01f;
constexpr float kSumCap = 16777216.0f;
constexpr float kPotentialLimit = 10.0f;
constexpr int kAutoSensCode = 3;
constexpr float kRelativeTop = 1.1f;

// Block words 288/289 and 465 from a count.
void StoreCount(ParamBlock& b, float n)
{
    n = std::clamp(std::isfinite(n) ? n : 0.0f, 0.0f, kSumCap);
    const int64_t count = platform::TruncHeld<int64_t>(n);
    b.I(289) = static_cast<int32_t>(count / 65536);
    b.I(288) = static_cast<int32_t>(count % 65536);
    b.F(465) = static_cast<float>(count);
}

// The mean of Y[from] .. Y[to - 1].
float MeanOf(const float* y, int from, int to)
{
    if (to <= from) return 0.0f;
    double sum = 0.0;
    for (int j = from; j < to; ++j) sum += y[j];
    return static_cast<float>(sum / (to - from));
}

} // namespace

void CRunEngine::RunBe(platform::DeviceContext* dc)
{
    ParamBlock& b = m_block;
    auto applySensitivity = [&] {
        if (m_bAutoSens) {
            SetSensitivityIndex(kAutoSensCode);
            SetGainStages(0, 0, 0);
        }
    };
    if (m_bAutoSens) {
        applySensitivity();
        b.I(319) = 1;
    } else {
        SetSensitivityIndex(b.I(209));
        b.I(319) = 0;
    }
    b.F(473) = SensitivityFromIndex(b.I(209)) / (m_nGainMode == 3 ? 10.0f : 1.0f);
    SetFilters(0, 0, 0);
    b.I(320) = m_bFourElectrode ? 1 : 0;
    for (int k = 0; k < m_nDropCount; ++k) {
        NewMercuryDrop();
        Wait(1);
    }

    if (m_fHoldTime > kNoPreelectrolysis) {
        b.F(459) = std::clamp(m_fPreelectrolysisE, -kPotentialLimit, kPotentialLimit);
        SetPotentials(0.0f, b.F(459));
        b.I(295) = 4;
        b.I(296) = 0;
        m_fSampleInterval = kPreelectrolysisInterval;
        SetTimerWords(kPreelectrolysisInterval);
        StoreCount(b, std::floor((kPreelectrolysisInterval - 0.005f) / b.F(73)));
        const int g = std::max(platform::TruncHeld<int>(std::log10(kPreelectrolysisInterval / 1e-11f) + 0.01f), 10);
        const int f = std::min(g - 4, 8);
        SetFilters(f, 0, f);
        RunElectrolysisStage(dc);
        if (m_bLinkLost || b.I(171) == 0) {
            // The preelectrolysis prepares the electrode: its readings are not this run's data.
            // A run broken off in it measured nothing of its own - no points, no end current,
            // and the storage interval the user set.
            m_nPointCount = 0;
            m_fSampleInterval = m_fSampleIntervalParam;
            return;
        }
        // The mean current at the end of the preelectrolysis.
        m_fPreelectrolysisCurrent = 0.0f;
        const float* X = XBuffer();
        const float* Y = YBuffer();
        const int n = m_nPointCount;
        if (X && Y && n > 0) {
            const float dt = n > 1 ? X[1] - X[0] : m_fSampleInterval;
            int from = 0;
            if (n * dt > 1.0f) {
                const int last = n * dt < 100.0f ? platform::TruncHeld<int>(1.0f / dt + 0.5f) : n / 100;
                from = n - std::clamp(last, 1, n);
            }
            m_fPreelectrolysisCurrent = MeanOf(Y, n + from, 2 * n);
        }
        if (m_bAbortLevelReached) {
            // An abort level reached in the preelectrolysis ends the run there, as a Stop
            // before the electrolysis's first point would: none of its points, the storage
            // interval the user set. (A user's Stop ends only the preelectrolysis.)
            m_nPointCount = 0;
            m_fSampleInterval = m_fSampleIntervalParam;
            return;
        }
        if (dc) {
            SelectWholeArea(dc);
            m_plot.SetAxisTitles();
            m_plot.CreatePens(dc);
            m_plot.FillBackground(dc);
        }
    }

    b.F(459) = std::clamp(m_fInitE, -kPotentialLimit, kPotentialLimit);
    SetPotentials(0.0f, b.F(459));
    applySensitivity();
    // A Stop during the preelectrolysis ends only the preelectrolysis.
    g_bStopRequest = 0;
    b.I(172) = 0;
    m_nPointCount = 0;
    b.I(296) = 1;

    const float S = m_fSampleIntervalParam;
    m_fSampleInterval = S;
    if (S < kFastBelow) {
        b.I(295) = 3;
        b.I(288) = 10;
        b.I(289) = 0;
        b.F(465) = 10.0f;
        SetTimerWords(0.001f);
    } else {
        SetTimerWords(S);
        b.I(295) = 4;
        float n = 0.0f;
        if (m_bAutoSens) {
            n = (S - 0.005f) / b.F(73);
            if (n > 65536.0f) b.I(295) = 5;
        } else {
            n = (S - 4.0f * b.F(466)) / b.F(73);
            if (n > 65536.0f) {
                b.I(295) = 5;
                n = (S - 5.0f * b.F(466)) / b.F(73);
            }
            const int a = std::clamp(platform::TruncHeld<int>(std::log10(S / 3e-7f) + 0.0001f) - b.I(209) + 3, 0, 6);
            const int f = platform::TruncHeld<int>(std::log10(S / 1e-7f) + 0.0001f) - 2;
            SetFilters(5, a, f);
        }
        StoreCount(b, n);
    }
    RunElectrolysisStage(dc);
}

int CRunEngine::ElectrolysisReadingsPerPoint(float interval)
{
    if (!(interval < kFastBelow)) return 1;
    return platform::TruncOr<int>(double(interval / kFastReading + 0.1f), 1, 1, 1 << 20);
}

void CRunEngine::RunElectrolysisStage(platform::DeviceContext* dc)
{
    ParamBlock& b = m_block;
    const bool electrolysis = b.I(296) != 0;
    float* X = XBuffer();
    float* Y = YBuffer();
    const int M = m_nMaxPoints;
    const int half = M / 2;
    if (!X || !Y || half < 2) return;

    SendCommand(CMD_RUN_BE);
    if (b.I(171) == 0) return;

    int s = 1;
    float p = m_fSampleInterval;
    if (m_fSampleInterval < kFastBelow) {
        s = ElectrolysisReadingsPerPoint(m_fSampleIntervalParam);
        m_fSampleInterval = static_cast<float>(s) * kFastReading;
        p = kFastReading;
    }
    const int d = s, r = s;
    const float stageTime = electrolysis ? m_fRunTimeParam : m_fHoldTime;

    CGraphRenderer& plot = m_plot;
    plot.m_fXMin = 0.0f;
    plot.m_fXMax = std::min(1000.0f * m_fSampleInterval, stageTime);
    if (!(plot.m_fXMax > 0.0f)) plot.m_fXMax = 1.0f;
    plot.m_fYMin = 0.0f;
    plot.m_fYMax = kRelativeTop;
    plot.m_nPlotKind = m_bChargePlot ? 0 : 20;
    if (dc) {
        SelectWholeArea(dc);
        plot.SetAxisTitles();
        plot.DrawXAxis(dc);
        plot.DrawYAxis(dc);
        plot.m_bPenUp = true;
        plot.PrepareCurveStyle(dc);
        if (!electrolysis) DrawRunText(dc, kTextX, b.I(181), "Preelectrolysis");
    }

    const int mode = b.I(295);
    const int width = mode == 3 ? 3 : mode == 4 ? 4 : 5;
    ExpectDataEvery(p);
    b.F(71) = 0.0f;
    m_fChargeSum = 0.0f;
    float t = 0.0f, pointSum = 0.0f, displaySum = 0.0f, referenceSum = 0.0f;
    int inPoint = 0, inDisplay = 0, readings = 0, k = 0;
    m_nPointCount = 0;
    const char* sensName = m_bAutoSens ? "AutoSens" : "ManualSens";

    // Replots the stored points in the present view (the charge or the relative current).
    auto replot = [&] {
        if (!dc) return;
        for (int j = 0; j < m_nPointCount; ++j) {
            if (m_bChargePlot) {
                PlotWrapped(dc, X[j], std::fabs(Y[j]));
            } else {
                float q = 0.0f;
                if (RelativeCurrent(j, &q)) PlotWrapped(dc, X[j], q);
            }
        }
    };

    int64_t axisSamples = 0;
    for (;;) {
        t = timeloop::TimeOfSample(++axisSamples, p);
        if (m_bAutoSens) {
            const int code = ReadByte(dc);
            if (b.I(172)) break;
            b.I(209) = code;
        }
        const float raw = ReadValue(dc, width);
        if (b.I(172)) break;
        b.F(473) = SensitivityFromIndex(b.I(209)) / (m_nGainMode == 3 ? 10.0f : 1.0f);
        const float n = b.F(465) > 0.0f ? b.F(465) : 1.0f;
        float i = -ValueToVolts(raw, 1, n) * b.F(473);
        if (!m_bCathodicPositive) i = -i;

        b.F(71) += i * p;
        m_fChargeSum = b.F(71);
        pointSum += i;
        displaySum += i;
        if (readings < r) referenceSum += i;
        ++readings;
        if (electrolysis) {
            LogValue(&t);
            LogValue(&b.F(71));
            LogValue(&i);
        }

        if (++inPoint >= s) {
            X[k] = t;
            Y[k] = b.F(71);
            Y[half + k] = pointSum / static_cast<float>(s);
            if (k + 1 == half) {
                // Full: every second point stays, the storage interval doubles.
                for (int c = 0; c < M / 4; ++c) {
                    X[c] = X[2 * c + 1];
                    Y[c] = Y[2 * c + 1];
                    Y[half + c] = Y[half + 2 * c + 1];
                }
                k = M / 4 - 1;
                s *= 2;
                m_fSampleInterval *= 2.0f;
            }
            pointSum = 0.0f;
            inPoint = 0;
            ++k;
            m_nPointCount = k;
        }

        float latest = i;
        if (++inDisplay >= d) {
            const float mean = displaySum / static_cast<float>(d);
            latest = mean;
            const float first = referenceSum / static_cast<float>(r);
            // Without a first current there is no ratio to show, draw or end on.
            const bool hasRatio = first != 0.0f && std::isfinite(mean / first);
            const float ratio = hasRatio ? std::fabs(100.0f * mean / first) : 0.0f;
            std::string status;
            if (electrolysis && hasRatio)
                status =
                    platform::Format(m_bAutoSens ? "t=%.1fs  i= %+.4eA  i%s=%.2f  Q=%+.4eC  AutoSens=%.0e     "
                                                 : "t=%.1fs  i= %+.4eA  i%s=%.2f  Q=%+.4eC  ManualSens=%.0e     ",
                                     static_cast<double>(t), static_cast<double>(mean), "%", static_cast<double>(ratio),
                                     static_cast<double>(b.F(71)), static_cast<double>(b.F(473)));
            else
                status = platform::Format("t=%.1fs  i= %+.4eA  Q=%+.4eC  %s=%.0e      ", static_cast<double>(t),
                                          static_cast<double>(mean), static_cast<double>(b.F(71)), sensName,
                                          static_cast<double>(b.F(473)));
            m_szStatus = status;
            if (dc) SelectWholeArea(dc);
            QueueRunText(dc, kTextX, b.I(180), status);
            if (electrolysis && t > plot.m_fXMax) {
                plot.m_fXMax *= 2.0f;
                if (dc) {
                    plot.SetAxisTitles();
                    plot.FillBackground(dc);
                    plot.DrawXAxis(dc);
                    plot.DrawYAxis(dc);
                    plot.m_bPenUp = true;
                    plot.PrepareCurveStyle(dc);
                    replot();
                }
            }
            if (m_bChargePlot) {
                ScaleLivePlot(dc, std::fabs(b.F(71)));
                if (dc) PlotWrapped(dc, t, std::fabs(b.F(71)));
            } else if (hasRatio && dc) {
                PlotWrapped(dc, t, ratio / 100.0f);
            }
            if (dc) ShowLivePlot();
            displaySum = 0.0f;
            inDisplay = 0;
            if (electrolysis && (m_fRunTimeParam < t + 0.001f ||
                                 (hasRatio && m_fEndCurrentRatio > 0.0f && m_fEndCurrentRatio > ratio))) {
                SendStopSequence();
                break;
            }
        }
        if (CheckStopPause(dc)) break;
        if (!electrolysis && t > m_fHoldTime) {
            SendStopSequence();
            break;
        }
        if (g_bRedrawRequest) RedrawLivePlot(dc);
        if (CheckAbortLevel(dc, latest)) break;
    }
    PutOutRunOutput(dc, true);
    Wait(100);
    CellOff();

    // The charge curve, then the current curve, each with its times.
    const int count = m_nPointCount;
    for (int j = 0; j < count; ++j) {
        X[j] = static_cast<float>(j + 1) * m_fSampleInterval;
        X[count + j] = X[j];
        Y[count + j] = Y[half + j];
    }
}

} // namespace qrx
