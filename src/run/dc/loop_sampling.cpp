// The sampling scheme (fast samples of one channel while the sine generator runs, or the same
// computed for a diagnosis without the instrument), the square wave generator (the instrument
// alternates between two potentials for a number of cycles while the program shows the
// progress) and the SSTEP step functions' loop, which has nothing to acquire.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "document/lb_doc.h"
#include "link/instr_command_code.h"
#include "platform/clock/clock.h"
#include "platform/text/checked_number.h"
#include "platform/text/format.h"
#include "platform/ui/message_box.h"
#include "run/dc/unlisted_loops.h"
#include "run/run_engine.h"
#include "run/run_rules.h"

namespace qrx {

namespace {

constexpr int kTextX = 100;
constexpr uint32_t kSettleMs = 100;
constexpr int32_t kSmplSums = 256;
constexpr int kSmplDataMode = 2;
constexpr uint16_t kChannelCurrent = 47, kChannelPotential = 48;
constexpr uint16_t kCodeSampling = 99;
constexpr int32_t kDiagnosticBlock = 2048;
constexpr int32_t kDiagnosticBlocks = 64;
constexpr double kSwgTextBound = 2147418112.0;

// The live plot over the whole area with the loop's ranges, axes drawn.
void DrawSamplingAxes(CRunEngine& e, platform::DeviceContext* dc, float xMax, float yRange)
{
    e.PrepareLivePlot(dc);
    e.m_plot.m_fXMin = 0.0f;
    e.m_plot.m_fXMax = xMax;
    e.m_plot.m_fYMin = -yRange;
    e.m_plot.m_fYMax = yRange;
    if (!dc) return;
    e.SelectWholeArea(dc);
    e.m_plot.DrawXAxis(dc);
    e.m_plot.DrawYAxis(dc);
    e.m_plot.m_bPenUp = true;
    e.m_plot.PrepareCurveStyle(dc);
}

// One sample of the sampling scheme on the live plot and the status line.
void ShowSample(CRunEngine& e, platform::DeviceContext* dc, float x, float y)
{
    e.ScaleLivePlot(dc, y);
    e.m_szStatus = platform::Format("t = %+.3fs  i = %+.3eA ", static_cast<double>(x), static_cast<double>(y));
    e.QueueRunText(dc, kTextX, e.m_block.I(180), e.m_szStatus);
    if (!dc) return;
    e.m_fWrapSpan = e.m_plot.m_fYMax - e.m_plot.m_fYMin;
    e.PlotWrapped(dc, x, y);
    e.ShowLivePlot();
}

int32_t BufferPoints(const CRunEngine& e)
{
    const size_t held = std::min(e.BufferSize(kBufX), e.BufferSize(kBufY));
    return static_cast<int32_t>(std::min<size_t>(held, static_cast<size_t>(std::max(e.m_nMaxPoints, 0))));
}

} // namespace

void CRunEngine::RunSmpl(platform::DeviceContext* dc)
{
    ParamBlock& b = m_block;
    SetFilters(m_nPotentialFilter, m_nIeFilter, m_nSignalFilter);
    SetSensitivityIndex(m_nSensIndex);
    b.I(213) = m_nGainWord1;
    b.I(214) = m_nGainWord2;
    b.I(215) = m_nGainWord3;
    SetGainStages(b.I(213), b.I(214), b.I(215));
    if (m_nTechOption == 0) SendCommand(kChannelCurrent);
    else if (m_nTechOption == 1) SendCommand(kChannelPotential);
    if (!m_bDummyCell) CellOn();
    SleepMs(static_cast<float>(kSettleMs));

    const float si = m_fSampleInterval;
    b.I(292) = m_nSegmentPoints;
    b.I(248) = si < 1.9e-6f ? 1 : 0;
    DrawSamplingAxes(*this, dc, si * static_cast<float>(m_nSegmentPoints), 0.001f);

    SetRanges(1, 1);
    SetSineGenerator();
    b.I(246) = unlisted::SmplClockWord(si);
    b.I(247) = 1;
    b.I(259) = m_fFrequency < 10000.0f ? 65526 : m_fFrequency < 100000.0f ? 65516 : 65336;
    b.I(295) = kSmplDataMode;
    b.I(297) = kSmplSums;
    SendCommand(kCodeSampling);
    if (b.I(171) == 0) return;

    // The samples come as the instrument takes them; a sum of 256 conversions each.
    ExpectDataEvery(si * static_cast<float>(kSmplSums));
    StartAcquisitionClock();
    float* X = XBuffer();
    float* Y = YBuffer();
    const int32_t points = std::min(m_nSegmentPoints, BufferPoints(*this));
    m_nPointCount = 0;
    for (int32_t i = 0; i < points; ++i) {
        const float x = static_cast<float>(i) * si;
        const float s = ReadUInt24(dc);
        if (b.I(172)) break;
        X[i] = x;
        Y[i] = ValueToVolts(s, 1, static_cast<float>(kSmplSums));
        // Every sample goes to the retrieve file too, so that File > Retrieve gives the run back.
        LogValue(&X[i]);
        LogValue(&Y[i]);
        ShowSample(*this, dc, x, Y[i]);
        m_nPointCount = i + 1;
    }
    PutOutRunOutput(dc, true);
    SendCommand(kChannelCurrent);
}

void CRunEngine::RunSmplDiagnostic(platform::DeviceContext* dc)
{
    const float f = SetSineGenerator();
    const int32_t p = unlisted::SmplDiagnosticDivider(f);
    m_block.I(83) = p;
    m_fSampleInterval = static_cast<float>(p) / 5e7f;
    const float si = m_fSampleInterval;
    DrawSamplingAxes(*this, dc, static_cast<float>(kDiagnosticBlock) * si, 1.0f);

    // As many whole blocks as the buffers hold, 64 at most.
    const int32_t blocks = std::min(kDiagnosticBlocks, BufferPoints(*this) / kDiagnosticBlock);
    const int32_t samples = blocks * kDiagnosticBlock;
    float* X = XBuffer();
    float* Y = YBuffer();
    const double phase = static_cast<double>(m_fPhase) / 360.0 * 2.0 * M_PI;
    for (int32_t i = 0; i < samples; ++i) {
        X[i] = static_cast<float>(i) * si;
        Y[i] = static_cast<float>(std::sin(2.0 * M_PI * static_cast<double>(f) * static_cast<double>(X[i]) + phase));
        ShowSample(*this, dc, X[i], Y[i]);
    }
    // The blocks averaged into the first one.
    for (int32_t j = 0; j < kDiagnosticBlock && blocks > 0; ++j) {
        double sum = 0.0;
        for (int32_t k = 0; k < blocks; ++k) sum += Y[j + kDiagnosticBlock * k];
        Y[j] = static_cast<float>(sum / blocks);
    }
    m_nPointCount = blocks > 0 ? kDiagnosticBlock : 0;
    PutOutRunOutput(dc, true);
    ShowLivePlot(true);
    const std::string text = platform::Format("m_iNN=%d  freq=%.2f  phase=%.2f  point=%.0f  m_si=%.5e iCnt=%d  ",
                                              kDiagnosticBlock, static_cast<double>(f), static_cast<double>(m_fPhase),
                                              static_cast<double>(kDiagnosticBlock), static_cast<double>(si), samples);
    platform::MessageBox(text, "Inform", platform::MbButtons::Ok, platform::MbIcon::Information);
}

void CRunEngine::RunSwg(platform::DeviceContext* dc)
{
    ParamBlock& b = m_block;
    const double cycles = std::clamp(static_cast<double>(m_fSegments), 0.0, 1e14);
    ApplyStepCodes(*this);
    // The generator starts at the high potential when the first level is 1.
    std::swap(b.I(197), b.I(198));
    const unlisted::CycleWords words = unlisted::SwgCycleWords(cycles);
    b.I(296) = words.high;
    b.I(289) = words.middle;
    b.I(288) = words.low;
    const double hz = m_fFrequency > 0.0f ? static_cast<double>(m_fFrequency) : 0.0;
    SetTimerWords(hz > 0.0 ? static_cast<float>(1.0 / hz / 2.0) : 0.0f);
    if (dc) {
        SelectWholeArea(dc);
        m_plot.DrawYAxis(dc);
    }
    SendCommand(CMD_RUN_SWG);
    if (b.I(171) == 0) return;
    platform::Clock& clock = platform::GetClock();
    StartAcquisitionClock();
    const double duration = hz > 0.0 ? cycles / hz : 0.0;
    uint32_t shown = m_dwStartTick - 1;
    auto text = [&](int y, const std::string& s) {
        m_szStatus = s;
        DrawRunText(dc, 4000, y, s);
    };
    for (;;) {
        const uint32_t now = clock.TickCount();
        if (now != shown) {
            shown = now;
            const double h = static_cast<double>(now - m_dwStartTick) / 1000.0;
            const double done = std::min(h * hz, cycles);
            const double left = std::max(cycles - h * hz, 0.0);
            const double remaining = std::max(duration - h, 0.0);
            if (dc) SelectWholeArea(dc);
            text(6000, done > kSwgTextBound
                           ? platform::Format("Cycles = %.12e                            ", done)
                           : platform::Format("Cycles = %ld          ", platform::TruncHeld<long>(done)));
            text(5000, left > kSwgTextBound
                           ? platform::Format("Remaining Cycles = %.12e                                       ", left)
                           : platform::Format("Remaining Cycles = %ld          ", platform::TruncHeld<long>(left)));
            text(4000, left > kSwgTextBound
                           ? platform::Format("%.11e sec remaining                             ", remaining)
                           : platform::Format("%.1f sec remaining           ", remaining));
            if (dc) ShowLivePlot();
            if (remaining <= 0.0) break;
        }
        // The instrument sends nothing while it runs: what comes anyway is dropped.
        if (m_link.ReadByteNoWait() >= 0) continue;
        if (m_link.m_lastRead == platform::ReadResult::HungUp || m_link.m_lastRead == platform::ReadResult::Error) {
            LoseLink();
            break;
        }
        SleepMs(1.0f);
        PumpMessages();
        if (g_bStopRequest) break;
    }
    SendStopSequence();
}

void CRunEngine::RunSstep(platform::DeviceContext*)
{
    // The run entry prepares the instrument and puts it back; there is nothing to acquire.
}

} // namespace qrx
