// The engine's waits, data readers and run control. A run has no thread of its own: every wait
// here keeps the window alive and polls the run-control words, and every wait for instrument
// data ends - at a Stop, when the instrument hangs up, or when it has been silent for longer
// than the running loop said its data may take.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "document/lb_doc.h"
#include "link/instr_command_code.h"
#include "platform/clock/clock.h"
#include "platform/text/checked_number.h"
#include "platform/text/format.h"
#include "run/run_engine.h"
#include "run/run_messages.h"
#include "techniques/technique_id.h"

namespace qrx {

namespace {

// Techniques whose loops show no remaining time (bulk electrolysis, the open-ended and the
// probe runs).
bool ShowsNoRemainingTime(int technique)
{
    switch (technique) {
    case TECH_BE:
    case TECH_HMV:
    case TECH_PSA:
    case TECH_SECM:
    case TECH_PAC:
    case TECH_PSC:
    case TECH_IMPE:
    case TECH_QCM:
    case TECH_SPC:
    case TECH_SWG:
    case TECH_SONIC:
    case TECH_SMPL:
    case TECH_SISECM:
    case TECH_ICHRG: return true;
    default: return false;
    }
}

constexpr int kRemainingTextX = 7500;
constexpr int kStatusBlankX = 8000;
constexpr uint32_t kControlSettleMs = 100;
// The link's byte time when block word 466 holds none (the slow port's 0.6 ms).
constexpr uint32_t kDefaultByteUs = 600;

} // namespace

void CRunEngine::PumpMessages() { platform::PumpEvents(); }

void CRunEngine::SleepMs(float ms)
{
    if (!(ms >= 1.0f)) return;
    platform::GetClock().Sleep(platform::TruncHeld<uint32_t>(std::min(ms, 4.0e9f)));
}

void CRunEngine::UpdateRunDisplay(platform::DeviceContext* dc)
{
    if (dc) {
        dc->SetViewportOrg(0, m_nClientHeight);
        dc->SetViewportExt(m_nClientWidth, -m_nClientHeight);
    }
    const bool potentialSwitchedCp = m_nTechnique == TECH_CP && m_nCpMode == 0;
    if (!ShowsNoRemainingTime(m_nTechnique) && !potentialSwitchedCp) {
        m_dwNowTick = platform::GetClock().TickCount();
        const float remaining = RemainingSeconds(m_dwNowTick);
        if (m_fLastRemaining - 0.1f >= remaining) {
            m_fLastRemaining = remaining;
            if (dc) {
                DrawRunText(dc, kRemainingTextX, m_block.I(182),
                            platform::Format("%.1fs remaining     ", static_cast<double>(remaining)));
            }
        }
    }
    // What the points of a burst left back goes out once it is due.
    PutOutRunOutput(dc, false);
    // The double-click toggles and the redraw after a paint, once the live plot exists.
    if (!m_bLivePlotReady || !dc) return;
    if (g_bPlotToggleRequest) {
        if (m_nTechnique == 12 && m_nPointCount > 2) ToggleElectrolysisPlot(dc);
        else if (m_nTechnique == 14 && m_nImpedancePlotPoints > 0) ToggleImpedancePlot(dc);
    }
    if (g_bRedrawRequest) {
        if (m_nTechnique == 23) {
            if (m_bTwoChannel) RedrawSecmImageTwoChannels(dc);
            else RedrawSecmImage(dc);
        } else if (m_nTechnique == 34) {
            RedrawSecmImage(dc);
        } else {
            RedrawLivePlot(dc);
        }
    }
    ShowLivePlot();
}

void CRunEngine::StartRunClock()
{
    m_dwStartTick = platform::GetClock().TickCount();
    m_bStagesAhead = 1;
    // The stages the loops run before their start command, in their order.
    auto seconds = [](float s) { return std::isfinite(s) && s > 0.0f ? std::min(s, 1.0e7f) : 0.0f; };
    float planned = 0.0f;
    if (m_bPrecondition)
        for (float t : m_fPrecondTime) planned += seconds(t);
    if (m_bStripping) planned += seconds(m_fDepositionTime);
    // Chronopotentiometry, its current ramp and the current steps have no quiet time.
    if (m_nTechnique != TECH_CP && m_nTechnique != TECH_CPCR && m_nTechnique != TECH_ISTEP)
        planned += seconds(m_fQuietTime);
    m_fPreRunTime = planned;
}

void CRunEngine::StartAcquisitionClock()
{
    m_dwStartTick = platform::GetClock().TickCount();
    m_bStagesAhead = 0;
}

float CRunEngine::RemainingSeconds(uint32_t now) const
{
    const float elapsed = static_cast<float>(now - m_dwStartTick) / 1000.0f;
    const float estimate = std::isfinite(m_fRunTime) ? std::max(m_fRunTime, 0.0f) : 0.0f;
    if (m_bStagesAhead) return estimate + std::max(m_fPreRunTime - elapsed, 0.0f);
    return std::max(estimate - elapsed, 0.0f);
}

uint32_t CRunEngine::ByteTransferUs() const
{
    const float seconds = m_block.F(466);
    if (!(seconds > 0.0f && seconds < 1.0f)) return kDefaultByteUs;
    return platform::TruncHeld<uint32_t>(seconds * 1.0e6f);
}

void CRunEngine::SendControl(uint8_t byte)
{
    m_nEagerBytes = kEagerBytes;
    m_link.WriteByte(byte);
}

void CRunEngine::SendStopSequence()
{
    SendControl(CTL_ABORT);
    Wait(static_cast<uint32_t>(m_nStopDelayMs));
    SendControl(CTL_ABORT);
    Wait(kControlSettleMs);
    m_block.I(172) = 1;
}

void CRunEngine::ExpectDataEvery(float seconds)
{
    const double ms = 3.0 * static_cast<double>(seconds) * 1000.0;
    m_nDataSilenceMs = platform::TruncHeld<uint32_t>(std::clamp(ms, static_cast<double>(kMinDataSilenceMs), 4.0e9));
}

void CRunEngine::ExpectDataAfter(float seconds)
{
    const double ms = std::max(0.0, static_cast<double>(seconds) * 1000.0) + kMinDataSilenceMs;
    m_nDataSilenceMs = platform::TruncHeld<uint32_t>(std::min(ms, 4.0e9));
}

void CRunEngine::ExpectDataAnyTime() { m_nDataSilenceMs = 0; }

int CRunEngine::AwaitByte(platform::DeviceContext* dc)
{
    if (m_bLinkLost) return -1;
    const uint32_t start = platform::GetClock().TickCount();
    bool late = false;
    for (;;) {
        // While bytes stream in, the display and the events are served once per pump interval;
        // once the line is empty the wait serves them at every look, as it has time to spare.
        if (late || m_nEagerBytes > 0 || m_pointPump.Due()) {
            UpdateRunDisplay(dc);
            m_pointPump.PumpNow();
        }
        if (g_bStopRequest) {
            SendStopSequence();
            PutOutRunOutput(dc, true);
            return -1;
        }
        // A 1 ms look at the line: it returns as soon as a byte is there.
        const int b = m_link.ReadByteTimed(1);
        if (b != kTimedReadFailed) {
            m_pointPump.Count(ByteTransferUs());
            if (m_nEagerBytes > 0) --m_nEagerBytes;
            return b;
        }
        late = true;
        const bool gone =
            m_link.m_lastRead == platform::ReadResult::HungUp || m_link.m_lastRead == platform::ReadResult::Error;
        const bool silent = m_nDataSilenceMs != 0 && platform::TicksSince(start) >= m_nDataSilenceMs;
        if (!gone && !silent) continue;

        // The run cannot go on: stop it (the instrument may still listen when it only fell
        // silent), mark the link lost so that nothing else waits on it, and say why once.
        LoseLink();
        if (!gone) SendStopSequence();
        m_block.I(172) = 1;
        PutOutRunOutput(dc, true);
        ReportBrokenRun(dc, gone ? kRunErrorLinkFailed : kRunErrorNoData);
        return -1;
    }
}

int CRunEngine::ReadByte(platform::DeviceContext* dc)
{
    const int b = AwaitByte(dc);
    return b < 0 ? 0 : b;
}

float CRunEngine::ReadUInt16(platform::DeviceContext* dc)
{
    const int lo = AwaitByte(dc);
    if (lo < 0) return 0.0f;
    const int hi = AwaitByte(dc);
    if (hi < 0) return 0.0f;
    return static_cast<float>(hi * 256 + lo);
}

float CRunEngine::ReadUInt24(platform::DeviceContext* dc)
{
    int32_t value = 0;
    for (int k = 0; k < 3; ++k) {
        const int b = AwaitByte(dc);
        if (b < 0) return 0.0f;
        value |= b << (8 * k);
    }
    return static_cast<float>(value);
}

namespace {

// Bytes summed into a single-precision accumulator, lowest first: byte k adds byte x 256^k.
template <int N>
float ReadSingleSum(CRunEngine& e, platform::DeviceContext* dc)
{
    float value = 0.0f;
    float weight = 1.0f;
    for (int k = 0; k < N; ++k) {
        const int b = e.AwaitByte(dc);
        if (b < 0) return 0.0f;
        value += static_cast<float>(b) * weight;
        weight *= 256.0f;
    }
    return value;
}

} // namespace

float CRunEngine::ReadUInt32(platform::DeviceContext* dc) { return ReadSingleSum<4>(*this, dc); }
float CRunEngine::ReadUInt40(platform::DeviceContext* dc) { return ReadSingleSum<5>(*this, dc); }
float CRunEngine::ReadUInt48(platform::DeviceContext* dc) { return ReadSingleSum<6>(*this, dc); }

int CRunEngine::CheckStopPause(platform::DeviceContext* dc)
{
    // Paced like the data waits: a point every 200 us must not pump every time.
    if (m_nEagerBytes > 0) m_pointPump.PumpNow();
    else m_pointPump.Poll();
    if (g_bStopRequest) {
        SendStopSequence();
        return 1;
    }
    if (g_bPaused) return PauseLoop(dc);
    return 0;
}

int CRunEngine::PauseLoop(platform::DeviceContext* dc)
{
    platform::Clock& clock = platform::GetClock();
    auto blankStatus = [&] { DrawRunText(dc, kStatusBlankX, m_block.I(180), std::string(30, ' ')); };
    const uint32_t pauseStart = clock.TickCount();
    SendControl(CTL_PAUSE);
    Wait(kControlSettleMs);
    for (;;) {
        const uint32_t now = clock.TickCount();
        PumpMessages();
        if (m_nTechnique == TECH_CV && g_bReverseRequest) {
            // The CV loop serves the reversal; the instrument resumes on its own.
            g_bPaused = 0;
            blankStatus();
            return 0;
        }
        if (!g_bPaused) {
            SendControl(CTL_RESUME);
            Wait(kControlSettleMs);
            m_dwStartTick += now - pauseStart;
            blankStatus();
            return 0;
        }
        if (g_bStopRequest) {
            SendControl(CTL_ABORT);
            blankStatus();
            Wait(kControlSettleMs);
            m_block.I(172) = 1;
            return 1;
        }
        clock.Sleep(1); // a paused run leaves the processor to others
    }
}

} // namespace qrx
