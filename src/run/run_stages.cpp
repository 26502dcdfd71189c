// The stages that prepare the cell before a loop's start command (preconditioning, deposition,
// quiet time), the two trigger waits and the abort levels checked after every point.
//
// The stages run on the engine's own time base: a pass per millisecond, work per clock tick,
// Run Experiment ends the present stage and Stop ends the run. The currents they show are read
// with the engine's data readers, so a silent instrument ends the run with its message instead
// of holding the stage.
#include <algorithm>
#include <cmath>
#include <string>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "link/instr_command_code.h"
#include "platform/clock/clock.h"
#include "platform/text/checked_number.h"
#include "platform/text/format.h"
#include "platform/ui/message_box.h"
#include "run/run_engine.h"
#include "run/run_messages.h"
#include "techniques/technique_id.h"

namespace qrx {

namespace {

constexpr int kTextX = 100;
constexpr uint32_t kTriggerStopWaitMs = 55;

// Conversions in one period of the mains (the current readings average over it).
int32_t ConversionsPerMainsPeriod(const CRunEngine& e)
{
    const float period = e.m_nLineFrequency == 60 ? 0.0166667f : 0.02f;
    const float t = e.m_block.F(73);
    if (!(t > 0.0f)) return 1;
    return std::max<int32_t>(1, platform::TruncHeld<int32_t>(period / t));
}

// Sensitivity code of the stripping current of potentiometric stripping: each band excludes
// its lower and includes its upper end.
int StrippingSensitivityCode(float current)
{
    static const float kLower[] = {0.01f, 0.001f, 1e-4f, 1e-5f, 1e-6f, 1e-7f, 1e-8f, 1e-9f, 1e-10f};
    for (int code = 0; code < 9; ++code)
        if (current > kLower[code]) return code;
    return 9;
}

bool AbortsOnSignalRate(int technique)
{
    switch (technique) {
    case TECH_CA:
    case TECH_IT:
    case TECH_CP:
    case TECH_IMPT:
    case TECH_DPA:
    case TECH_TPA:
    case TECH_DDPA:
    case TECH_OCPT:
    case TECH_IPAD: return true;
    default: return false;
    }
}

} // namespace

void CRunEngine::DrawRunText(platform::DeviceContext* dc, int x, int y, const std::string& text)
{
    if (!dc) return;
    // The place's last extent; a new place takes a free slot, or the oldest one.
    RunTextLine* line = nullptr;
    for (int k = 0; k < m_nRunTextLines && !line; ++k)
        if (m_runTextLines[k].x == x && m_runTextLines[k].y == y) line = &m_runTextLines[k];
    if (!line) {
        if (m_nRunTextLines < static_cast<int>(m_runTextLines.size())) {
            line = &m_runTextLines[m_nRunTextLines++];
        } else {
            std::rotate(m_runTextLines.begin(), m_runTextLines.begin() + 1, m_runTextLines.end());
            line = &m_runTextLines.back();
        }
        *line = RunTextLine{x, y, x};
    }
    // Whatever the plot drew last (a transparent background fill, a fill colour) must not
    // decide whether the line is wiped.
    const int mode = dc->SetBkMode(platform::OPAQUE);
    const platform::COLORREF colour = dc->SetBkColor(m_plot.m_crBackground);
    const int right = x + dc->GetTextExtent(text).cx;
    if (!text.empty() && text.back() == ' ' && right < line->right) {
        const int blank = std::max(1, dc->GetTextExtent(" ").cx);
        const int more = (line->right - right + blank - 1) / blank + 1;
        std::string covering = text;
        covering.append(static_cast<size_t>(more), ' ');
        dc->TextOut(x, y, covering);
    } else {
        dc->TextOut(x, y, text);
    }
    // The blanks reach a little past the old end; the place keeps the old end, so that a run
    // of short texts does not grow the line.
    line->right = std::max(right, line->right);
    dc->SetBkColor(colour);
    dc->SetBkMode(mode);
}

void CRunEngine::QueueRunText(platform::DeviceContext* dc, int x, int y, const std::string& text)
{
    m_szPendingText.assign(text);
    m_nPendingTextX = x;
    m_nPendingTextY = y;
    m_bRunTextPending = 1;
    PutOutRunOutput(dc, false);
}

void CRunEngine::PutOutRunOutput(platform::DeviceContext* dc, bool force)
{
    const uint32_t now = platform::GetClock().TickCount();
    if (!force && now - m_dwLastRunOutputTick < kShowIntervalMs) return;
    m_dwLastRunOutputTick = now;
    if (m_bRunTextPending) {
        DrawRunText(dc, m_nPendingTextX, m_nPendingTextY, m_szPendingText);
        m_bRunTextPending = 0;
    }
    if (m_retrieveFile.HasPending()) m_retrieveFile.Flush();
}

void CRunEngine::StatusText(platform::DeviceContext* dc, const std::string& text, int lineWord)
{
    m_szStatus = text;
    DrawRunText(dc, kTextX, m_block.I(lineWord), text);
}

float CRunEngine::WidenOneTwoFive(float range, float magnitude)
{
    if (!std::isfinite(magnitude) || magnitude == 0.0f) return range;
    if (!std::isfinite(range) || !(range > 0.0f)) range = 1e-12f;
    // Each step at least doubles the range, so 200 steps cover every float.
    for (int guard = 0; guard < 200 && magnitude > 1.001f * range; ++guard) {
        const float decade = std::pow(10.0f, std::floor(std::log10(range)));
        const float mantissa = range / decade;
        float next;
        if (mantissa > 4.5f) next = 10.0f;
        else if (mantissa < 1.5f) next = 2.0f;
        else next = 5.0f;
        const float widened = next * decade;
        if (!std::isfinite(widened)) break;
        range = widened;
    }
    return range;
}

void CRunEngine::ApplySweepInitialPotentials(bool e2OnlyWithoutOffset)
{
    const float e1 = m_block.F(458), bias = m_block.F(459);
    if (!m_bSwapElectrodes) {
        SetPotentials(e1, bias);
        if (!e2OnlyWithoutOffset || !m_bE2Offset) SetE2(m_fE2);
        return;
    }
    if (!m_bTwoChannel) {
        SetPotentials(e1, bias);
        SetE2(0.0f);
    } else if (m_bE2Scan) {
        SetPotentials(e1, bias);
        SetE2(0.0f);
    } else if (m_bE2Offset) {
        SetPotentials(e1, bias + m_fE2Offset);
        SetE2(-m_fE2Offset);
    } else {
        SetPotentials(0.0f, m_fE2);
        SetE2(m_fInitE);
    }
}

void CRunEngine::ApplyInitialPotentials()
{
    SetSwitch1(0);
    if (m_nTechnique == TECH_CV || m_nTechnique == TECH_LSV) {
        ApplySweepInitialPotentials();
    } else if (m_nTechnique == TECH_CA && m_bSwapElectrodes && m_bTwoChannel) {
        SetPotentials(0.0f, m_fE2);
        SetE2(m_fInitE);
    } else if (m_nTechnique == TECH_CA && !m_bSwapElectrodes) {
        SetPotentials(m_block.F(458), m_block.F(459));
        SetE2(m_fE2);
    } else {
        SetPotentials(m_block.F(458), m_block.F(459));
    }
    SetSwitch1(1);
}

// The program's own waits in a run, and where an instrument that died during one is noticed:
//
//   wait                                    the instrument is asked    a dead one is noticed
//   the filters' settling (run entry)       nothing                    by the first command after
//                                                                      it (the loop's own)
//   preconditioning, each of its steps      nothing                    by the potentials after it
//   quiet time, numeric display             nothing                    by the filters after it
//   (an instrument already gone when the step's or the quiet time's potential found none is
//   not waited for)
//   quiet time, current display or quiet    the current at every tick  at that tick: its command
//   abort                                                              finds no instrument, or its
//                                                                      answer does not come
//   deposition (stripping runs, PSA)        the current at every tick  the same
//   Tafel's hold at Final E                 the current at every tick  the same
//   the current bias after the quiet time   one reading                the same
//   the trigger waits                       the trigger byte           never: only the trigger,
//                                                                      Run Experiment or Stop end
//                                                                      them
//
// A command that finds no instrument ends the stage as a stop does, and the run's one
// message says that the link failed.
int CRunEngine::RunTimedStage(platform::DeviceContext* dc, float seconds,
                              const std::function<StageTick(float)>& perTick)
{
    platform::Clock& clock = platform::GetClock();
    const uint32_t start = clock.TickCount();
    const double ms = std::clamp(static_cast<double>(seconds) * 1000.0, 0.0, 4.0e9);
    const uint32_t duration = platform::TruncHeld<uint32_t>(ms);
    uint32_t last = start;
    while (clock.TickCount() - start <= duration) {
        clock.Sleep(1);
        const uint32_t now = clock.TickCount();
        if (now == last) continue;
        const float elapsed = static_cast<float>(last - start) / 1000.0f;
        last = now;
        const StageTick t = perTick(elapsed);
        if (t == StageTick::Stopped) {
            m_block.I(172) = 1;
            return 1;
        }
        ShowLivePlot();
        PumpMessages();
        if (t == StageTick::End) return 0;
        if (g_bSkipRequest) {
            g_bSkipRequest = 0;
            return 0;
        }
        if (g_bStopRequest) {
            m_block.I(172) = 1;
            return 1;
        }
    }
    (void)dc;
    return 0;
}

float CRunEngine::MeasureStageCurrent(platform::DeviceContext* dc, bool* stopped)
{
    m_block.I(291) = 0;
    SendCommand(CMD_READ_ADC_SUM);
    if (!m_block.I(171)) {
        // The command found no instrument: there is no answer to wait for.
        NoteLostLinkOnce(dc);
        *stopped = true;
        return 0.0f;
    }
    // The answer comes within a mains period; a silent instrument ends the run.
    const uint32_t silence = m_nDataSilenceMs;
    m_nDataSilenceMs = kMinDataSilenceMs;
    const float sum = ReadUInt32(dc);
    m_nDataSilenceMs = silence;
    *stopped = m_block.I(172) != 0 || m_block.I(171) == 0;
    const float n = static_cast<float>(std::max(1, m_block.I(290)));
    const float v = ((sum / n - 32768.0f) * m_block.F(106) / 32768.0f - m_block.F(74)) / m_block.F(76);
    float i = -m_block.F(473) * v;
    if (!m_bCathodicPositive) i = -i;
    return i;
}

int CRunEngine::Precondition(platform::DeviceContext* dc)
{
    if (!m_bPrecondition) return 0;
    if (m_fPrecondTime[0] == 0.0f && m_fPrecondTime[1] == 0.0f && m_fPrecondTime[2] == 0.0f) return 0;
    if (m_block.F(60) >= 1.0f)
        StatusText(dc, platform::Format("iR Comp = %.1f ohm", static_cast<double>(m_block.F(60))), 181);
    if (m_bPrecondPurge) PurgeOn();
    else PurgeOff();
    if (m_bPrecondStir) StirOn();
    else StirOff();
    const int saved = m_block.I(209);
    SetSensitivityIndex(1);
    for (int n = 0; n < 3; ++n) {
        if (m_fPrecondTime[n] == 0.0f) continue;
        SetSwitch1(0);
        SetPotentials(0.0f, m_fPrecondE[n]);
        SetSwitch1(1);
        if (!m_block.I(171)) return 1; // no instrument took the step: nothing to wait for
        const float e = m_fPrecondE[n];
        const int stopped = RunTimedStage(dc, m_fPrecondTime[n], [&](float elapsed) {
            StatusText(dc, platform::Format("Precond %d: %.3fV  %.1fs           ", n + 1, static_cast<double>(e),
                                            static_cast<double>(elapsed)));
            return StageTick::Go;
        });
        if (stopped) return 1;
    }
    StatusText(dc, std::string(59, ' '));
    m_block.I(185) = PotentialToCode(m_block.F(458));
    EBiasToCode(m_block.F(459));
    const int t = m_nTechnique;
    if (t == TECH_CP || t == TECH_CPCR || t == TECH_OCPT || t == TECH_ISTEP) CellOff();
    else ApplyInitialPotentials();
    const bool sweepOrStep = t == TECH_CV || t == TECH_LSV || t == TECH_CA;
    if (sweepOrStep && m_bSwapElectrodes) {
        // Both channels get their own sensitivity and gain stages back.
        const int code2 = m_block.I(210);
        SetSensitivityIndex(saved);
        SetSensitivityIndex2(code2);
        SetGainStages(m_block.I(213), m_block.I(214), m_block.I(215));
        SetGainStages2(m_block.I(225), m_block.I(226), m_block.I(227));
    } else {
        SetSensitivityIndex(saved);
    }
    SleepMs(5);
    PurgeOff();
    StirOff();
    return 0;
}

int CRunEngine::Deposition(platform::DeviceContext* dc)
{
    if (!m_bStripping || m_fDepositionTime == 0.0f) return 0;
    if (m_block.F(60) >= 1.0f)
        StatusText(dc, platform::Format("iR Comp = %.1f ohm", static_cast<double>(m_block.F(60))), 181);
    m_block.F(71) = 0.0f;
    if (m_bUseDepositionE) {
        SetSwitch1(0);
        SetPotentials(0.0f, m_fDepositionE);
        SetSwitch1(1);
    } else {
        ApplySweepInitialPotentials();
    }
    if (m_bDepositionPurge) PurgeOn();
    else PurgeOff();
    if (m_bDepositionStir) StirOn();
    else StirOff();
    if (m_bRotateDuringDeposition) RotatorOn();
    else RotatorOff();
    SetFilters(m_nPotentialFilter, m_nIeFilterStage, 5);
    m_block.I(290) = ConversionsPerMainsPeriod(*this);
    if (m_nTechnique == TECH_PSA) {
        const int code = StrippingSensitivityCode(m_fCurrent1);
        SetSensitivityIndex(code);
        m_block.F(473) = SensitivityFromIndex(code);
    }
    double sum = 0.0;
    int count = 0;
    const int stopped = RunTimedStage(dc, m_fDepositionTime, [&](float elapsed) {
        bool lost = false;
        const float i = MeasureStageCurrent(dc, &lost);
        if (lost) return StageTick::Stopped;
        sum += i;
        ++count;
        const float q = static_cast<float>(sum / count) * elapsed;
        m_block.F(71) = q;
        m_block.F(72) = q;
        StatusText(dc, platform::Format("Deposition Time = %.1fs  i = %+.3eA  Q = %+.3eC             ",
                                        static_cast<double>(elapsed), static_cast<double>(i), static_cast<double>(q)));
        return StageTick::Go;
    });
    if (stopped) return 1;
    StatusText(dc, std::string(59, ' '));
    if (m_nTechnique == TECH_PSA) return 0;
    if (m_bUseDepositionE) ApplyInitialPotentials();
    return 0;
}

int CRunEngine::QuietTime(platform::DeviceContext* dc)
{
    if (m_bExternalTrigger) WaitForTrigger(dc);
    if (m_block.I(172)) return 1;
    const int t = m_nTechnique;
    if (t == TECH_CP || t == TECH_CPCR || t == TECH_ISTEP) return 0;
    PurgeOff();
    StirOff();
    if (m_block.F(60) >= 1.0f)
        StatusText(dc, platform::Format("iR Comp = %.1f ohm", static_cast<double>(m_block.F(60))), 181);
    SetFilters(m_nPotentialFilter, m_nIeFilterStage, m_nSignalFilter);
    if (m_fQuietTime != 0.0f) {
        if (m_bStripping && m_bUseQuietE) {
            SetSwitch1(0);
            SetPotentials(0.0f, m_fQuietE);
            SetSwitch1(1);
        } else {
            ApplySweepInitialPotentials(true);
        }
        if (m_bRotateDuringQuietTime) RotatorOn();
        else RotatorOff();
        if (!m_block.I(171)) return 1; // no instrument took the quiet potential: nothing to wait for
        int mode = m_nLiveMode;
        if (m_nQuietAbortMode > 0 && mode == 0) mode = 1;
        if (mode == 1 || mode == 2) SetFilters(m_nPotentialFilter, m_nIeFilterStage, 5);

        // The graphical display borrows the live plot's axes for a current-time plot.
        const float savedRange[4] = {m_plot.m_fXMin, m_plot.m_fXMax, m_plot.m_fYMin, m_plot.m_fYMax};
        const std::string savedTitles[4] = {m_plot.m_strXTitle, m_plot.m_strXUnit, m_plot.m_strYTitle,
                                            m_plot.m_strYUnit};
        const bool savedReversed[2] = {m_plot.m_bXReversed, m_plot.m_bYReversed};
        float range = std::fabs(m_block.F(463));
        float* xs = XBuffer();
        float* ys = YBuffer();
        const int capacity = m_nMaxPoints;
        int stored = 0;
        // The empty current-time plot, or (after a widening or a paint) the plot again with
        // every point so far.
        auto drawQuietAxes = [&](bool clientSizeFromView) {
            m_plot.m_fXMin = 0.0f;
            m_plot.m_fXMax = m_fQuietTime;
            m_plot.m_fYMin = -range;
            m_plot.m_fYMax = range;
            m_plot.m_strXTitle = "Time";
            m_plot.m_strXUnit = "sec";
            m_plot.m_strYTitle = "Current";
            m_plot.m_strYUnit = "A";
            if (!dc) return;
            if (clientSizeFromView && g_nPlotWidth > 0 && g_nPlotHeight > 0) {
                m_nClientWidth = g_nPlotWidth;
                m_nClientHeight = g_nPlotHeight;
            }
            SelectWholeArea(dc);
            // Time runs as the invert setting says; the current as the live plot's current axes.
            m_plot.m_bXReversed = m_bInvertX != 0;
            m_plot.m_bYReversed = m_bCurrentAxisUp == m_bInvertY;
            m_plot.FillBackground(dc);
            m_plot.DrawXAxis(dc);
            m_plot.DrawYAxis(dc);
            m_plot.m_bPenUp = true;
            m_plot.PrepareCurveStyle(dc);
            m_fWrapSpan = m_plot.m_fYMax - m_plot.m_fYMin;
            for (int k = 0; k < stored; ++k) PlotWrapped(dc, xs[k], ys[k]);
        };
        if (mode == 2) drawQuietAxes(false);
        m_block.I(290) = ConversionsPerMainsPeriod(*this);
        const int stopped = RunTimedStage(dc, m_fQuietTime, [&](float elapsed) {
            if (mode == 0) {
                StatusText(dc, platform::Format("Quiet Time = %.1fs         ", static_cast<double>(elapsed)));
                return StageTick::Go;
            }
            bool lost = false;
            const float i = MeasureStageCurrent(dc, &lost);
            if (lost) return StageTick::Stopped;
            if (xs && ys && stored < capacity) {
                xs[stored] = elapsed;
                ys[stored] = i;
                ++stored;
            }
            StatusText(dc, platform::Format("Quiet Time = %.1fs  i= %.3eA        ", static_cast<double>(elapsed),
                                            static_cast<double>(i)));
            if (mode == 2) {
                const float widened = WidenOneTwoFive(range, std::fabs(i));
                if (widened != range) {
                    range = widened;
                    m_block.F(463) = range;
                    drawQuietAxes(false);
                } else if (dc) {
                    PlotWrapped(dc, elapsed, i);
                }
                if (g_bRedrawRequest) {
                    g_bRedrawRequest = 0;
                    drawQuietAxes(true);
                }
            }
            const float level = m_block.F(67);
            if (m_nQuietAbortMode == 1 && std::fabs(i) > level) return StageTick::End;
            if (m_nQuietAbortMode == 2 && std::fabs(i) < level) return StageTick::End;
            return StageTick::Go;
        });
        if (mode == 2) {
            m_plot.m_fXMin = savedRange[0];
            m_plot.m_fXMax = savedRange[1];
            m_plot.m_fYMin = savedRange[2];
            m_plot.m_fYMax = savedRange[3];
            m_plot.m_strXTitle = savedTitles[0];
            m_plot.m_strXUnit = savedTitles[1];
            m_plot.m_strYTitle = savedTitles[2];
            m_plot.m_strYUnit = savedTitles[3];
            m_plot.m_bXReversed = savedReversed[0];
            m_plot.m_bYReversed = savedReversed[1];
            if (dc && !stopped) RedrawLivePlot(dc);
        }
        if (stopped) return 1;
    }
    StatusText(dc, std::string(59, ' '));
    if (t == TECH_CV && m_block.F(60) != 0.0f)
        SetFilters(m_nPotentialFilter, std::max(m_nIeFilterStage - 1, 0), std::max(m_nSignalFilter - 1, 1));
    else SetFilters(m_nPotentialFilter, m_nIeFilterStage, m_nSignalFilter);
    if (m_bStripping && m_bUseQuietE && t != TECH_PSA) ApplyInitialPotentials();
    if (m_nIBiasMode == 2) {
        const float conv = m_block.F(73);
        m_block.I(290) = conv > 0.0f ? std::max(1, platform::TruncHeld<int32_t>(0.1f / conv)) : 1;
        m_block.I(291) = 0;
        SendCommand(CMD_READ_ADC_SUM);
        if (!m_block.I(171)) {
            NoteLostLinkOnce(dc); // no instrument: no answer to wait for
            return 1;
        }
        const uint32_t silence = m_nDataSilenceMs;
        m_nDataSilenceMs = kMinDataSilenceMs;
        const float sum = ReadUInt32(dc);
        m_nDataSilenceMs = silence;
        if (m_block.I(172)) return 1;
        const float n = static_cast<float>(m_block.I(290));
        float v = ((sum / n - 32768.0f) * m_block.F(106) / 32768.0f - m_block.F(74)) / m_block.F(76);
        if (m_block.I(214) == 1) v /= 10.0f;
        if (m_block.I(215) == 1) v /= 10.0f;
        SetIBias(v);
    }
    return 0;
}

void CRunEngine::WaitForTrigger(platform::DeviceContext* dc)
{
    if (!m_bExternalTrigger) return;
    const int timing = g_appSettings.g_nTriggerTiming;
    if (timing == 1) {
        m_block.I(299) = 2;
        return;
    }
    if (timing != 0) return;
    StatusText(dc, "Waiting for trigger...");
    SendCommand(CMD_WAIT_TRIGGER);
    platform::Clock& clock = platform::GetClock();
    for (;;) {
        if (m_link.ReadByteNoWait() == 0) break;
        clock.Sleep(1);
        PumpMessages();
        ShowLivePlot();
        if (g_bSkipRequest) {
            SendControl(CTL_RESUME);
            // A trigger that crossed DC1 on the line must not be read as data.
            const uint32_t start = clock.TickCount();
            while (clock.TickCount() - start < kTriggerDrainMs) {
                while (m_link.ReadByteNoWait() >= 0) {}
                clock.Sleep(1);
            }
            break;
        }
        if (CheckStopPause(dc)) {
            SendControl(CTL_ABORT);
            Wait(kTriggerStopWaitMs);
            break;
        }
    }
    StatusText(dc, std::string(47, ' '));
}

void CRunEngine::WaitForFirstData(platform::DeviceContext* dc)
{
    if (!m_bExternalTrigger || g_appSettings.g_nTriggerTiming != 1) return;
    StatusText(dc, "Waiting for trigger...");
    platform::Clock& clock = platform::GetClock();
    for (;;) {
        if (m_link.WaitForByte(1) > 0) break;
        PumpMessages();
        ShowLivePlot();
        if (g_bSkipRequest) {
            SendControl(CTL_RESUME);
            break;
        }
        if (CheckStopPause(dc)) {
            SendControl(CTL_ABORT);
            Wait(kTriggerStopWaitMs);
            break;
        }
        clock.Sleep(1);
    }
    StatusText(dc, std::string(49, ' '));
}

// What an abort level of Run Status (current overflow, current above or below its level,
// charge, signal change rate) does, by loop and stage. The check runs on the readings a loop
// measures as its own and, in the two loops with a measured stage before their own points, on
// that stage's readings as well:
//
//   loop                     stage                            checked  an abort level reached
//   every DC and AC loop     preconditioning, deposition,     no       - (the quiet-time level
//                            quiet time, trigger waits                 ends only the quiet time)
//                            its own points                   yes      ends the run after the
//                                                                      point; the points kept
//                                                                      (chronopotentiometry and
//                                                                      stripping analysis: no)
//   Tafel plot               hold at Final E between sweeps   no       -
//   bulk electrolysis        preelectrolysis                  yes      ends the run there: no
//                                                                      electrolysis; no points,
//                                                                      the storage interval set
//                                                                      (as a Stop before the
//                                                                      electrolysis's first
//                                                                      point); the end current
//                            electrolysis                     yes      ends the run; points kept
//   surface interrogation    substrate run                    yes      ends the run: no wait, no
//                                                                      probe run; the substrate's
//                                                                      points kept
//                            wait between the runs, probe     no       -
//                            quiet time
//                            probe run                        yes      ends the run; both kept
//   SECM imaging, probe scan and approach curves, Z control, patterned conditioning, constant
//   current and impedance: positioning, approach, quiet time, i0 and their own points are not
//   checked (they stop on their own probe levels)
//
// The abort says so once (never while a macro runs) and marks m_bAbortLevelReached: unlike a
// user's Stop, which the bulk electrolysis serves per stage (a Stop in the preelectrolysis ends
// only the preelectrolysis), it ends the whole run, so no later stage starts.
int CRunEngine::CheckAbortLevel(platform::DeviceContext* dc, float i)
{
    (void)dc;
    bool abort = false;
    switch (m_nAbortMode) {
    case 1: abort = m_block.I(173) != 0; break;
    case 2: abort = std::fabs(i) >= m_block.F(62); break;
    case 3: abort = std::fabs(i) <= m_block.F(63); break;
    case 4: abort = std::fabs(m_block.F(71)) >= m_block.F(64); break;
    case 5: {
        if (!AbortsOnSignalRate(m_nTechnique)) break;
        const float* x = XBuffer();
        const float* y = YBuffer();
        // The rate needs two stored points a positive time apart.
        if (!x || !y || m_nPointCount < 2) break;
        const float dt = x[1] - x[0];
        if (!(dt > 0.0f)) break;
        const float window = m_block.F(66) / dt;
        if (!(window >= 0.0f) || window > 1.0e9f) break;
        const int n = platform::TruncHeld<int>(window) + 1;
        // The newest stored point is the last counted one (IPAD checks before counting it).
        const int newest = m_nTechnique == TECH_IPAD ? m_nPointCount : m_nPointCount - 1;
        if (newest - n < 0 || newest >= m_nMaxPoints) break;
        abort = std::fabs(y[newest] - y[newest - n]) <= m_block.F(65);
        break;
    }
    default: break;
    }
    if (!abort) return 0;
    m_bAbortLevelReached = 1;
    SendControl(CTL_ABORT);
    Wait(static_cast<uint32_t>(std::max(0, m_nStopDelayMs)));
    SendControl(CTL_ABORT);
    Wait(100);
    m_block.I(172) = 1;
    if (g_bMacroRunning) return 1;
    static const char* const kTexts[] = {
        "",
        "Current overflow. Abort experiment.",
        "Current reached the high limit level. Abort experiment.",
        "Current reached the low limit level. Abort experiment.",
        "Charge reached the protection level. Abort experiment.",
        "signal change rate reached the minimum level. Abort experiment.",
    };
    platform::Beep();
    platform::MessageBox(kTexts[m_nAbortMode], "Information", platform::MbButtons::Ok, platform::MbIcon::Information);
    return 1;
}

} // namespace qrx
