// The Tafel plot: a slow sweep from Init E to Final E read one value per millivolt, drawn as
// log10 |i| against the potential; then, when asked, a hold at Final E that shows the current,
// and a sweep back. Every segment ends with the stop sequence, the instrument having swept it
// all; whatever it sent after its last value is dropped before the next command.
//
// The instrument sends one value per millivolt whatever the sample interval, so the stored
// potentials step by 1 mV; a run whose millivolts the buffers cannot hold is refused before
// anything is sent.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "document/lb_doc.h"
#include "link/instr_command_code.h"
#include "link/serial_link.h"
#include "platform/clock/clock.h"
#include "platform/text/checked_number.h"
#include "platform/text/format.h"
#include "run/dc/step_loop_common.h"
#include "run/run_engine.h"

namespace qrx {

namespace {

// The distance between two stored points. Planning, clock and plot all rest on it, so it must stay
// the spacing at which the instrument sends its values.
constexpr float kMillivolt = 0.001f;
// Applied before the division by ten in PlanTafel, so the sum count n never exceeds 1,671,142.
constexpr float kTafelSumCap = 16711425.0f;
// Stands in for the logarithm of a zero current, which would be minus infinity and could not be
// plotted.
constexpr float kZeroCurrentLog = -12.0f;
constexpr int32_t kHoldConversions = 50000;
constexpr uint32_t kQuietAfterStopMs = 50;
// Bounds the drain, so a link that never falls quiet cannot hold the run for ever.
constexpr int kMostStaleBytes = 1 << 20;

int32_t Trunc(double v) { return platform::TruncHeld<int32_t>(v); }

} // namespace

// Turns the settings into the block words the sweep runs on. RunTafelSegments calls it before the
// room check and reads back the points per segment (292), the value format (295) and the sum
// divisor (465).
void CRunEngine::PlanTafel()
{
    ParamBlock& b = m_block;
    b.I(177) = Trunc(m_fInitPN);
    const float span = m_fHighE - m_fLowE;
    const float m = span * m_fSegments;
    const int32_t o = m_nMaxPoints / 1000;
    float e = kMillivolt;
    // Raises the sample interval when the whole path is long for the buffers; the o > 0 test
    // avoids a division by zero. With m_nMaxPoints 2000 and 1 V over 4 segments, o is 2 and m is
    // 4, so e becomes 0.002 + 0.001 = 0.003 V.
    if (o > 0 && m > static_cast<float>(o) - 0.001f)
        e = static_cast<float>(Trunc(m / static_cast<float>(o))) / 1000.0f + 0.001f;
    m_fSampleInterval = std::max({kMillivolt, e, m_fSampleIntervalParam});
    const float d = b.F(102);
    // The timer gets the time of one DAC step: 0.0001 V at 0.001 V/s gives 0.1 s.
    SetTimerWords(steploop::TimerSeconds(d / m_fScanRate));
    // The added 0.001 keeps a span that divides to just under a whole number, such as 499.9999,
    // from losing its last millivolt.
    const double millivolts = std::floor(static_cast<double>(span / kMillivolt + 0.001f));
    const int32_t count = std::isfinite(millivolts) && millivolts >= 0.0 && millivolts < 2147483647.0
                              ? platform::TruncHeld<int32_t>(millivolts)
                              : 0;
    b.I(292) = b.I(293) = b.I(294) = count;
    if (m_bAutoSens) {
        // In mode 14 each value comes as a sensitivity index byte followed by a 16-bit reading,
        // instead of a sum of 4 or 5 bytes.
        b.I(295) = 14;
        SetAutoSensAveraging(m_fScanRate);
    } else {
        // Conversions that fit into the time of one millivolt. A zero scan rate or period gives no
        // finite number and is taken as 0, which the minimum below turns into one conversion.
        float conversions = (kMillivolt / m_fScanRate) / b.F(73);
        if (!std::isfinite(conversions) || conversions < 0.0f) conversions = 0.0f;
        b.I(295) = conversions < 65536.0f ? 4 : 5;
        conversions = std::min(conversions, kTafelSumCap);
        // At least one conversion in a sum: a sum of none would be divided by 0.
        const int64_t n = std::max<int64_t>(1, platform::TruncHeld<int64_t>(conversions / 10.0f));
        SetSumWords(static_cast<double>(n));
        // RunTafelSegments hands this to ValueToVolts as the divisor of a value: ten sums of n
        // with the 0.0001 V step, five with a coarser one. With 100,000 conversions n is 10,000
        // and the divisor 100,000 or 50,000.
        b.F(465) = static_cast<float>(n) * (d < 0.000101f ? 10.0f : 5.0f);
    }
    b.I(296) = DacStepsPerMillivolt();
}

// Reads until nothing arrives within the quiet time. A byte left over would be taken for the start
// of the next reply or sweep value and shift all that follow.
void CRunEngine::DrainAfterStop()
{
    for (int k = 0; k < kMostStaleBytes; ++k)
        if (m_link.ReadByteTimed(kQuietAfterStopMs) == kTimedReadFailed) break;
}

void CRunEngine::RunTafel(platform::DeviceContext* dc)
{
    RunTafelSegments(dc);
    // The sweep back flips m_fInitPN, and the segments can end at many places. Setting it here
    // restores the first direction on every path.
    m_fInitPN = m_fInitE < m_fFinalE ? 1.0f : 0.0f;
}

// Sweeps once or twice, storing both segments one behind the other in the X and Y buffers. The
// room check must come before the first index is written, as the loop itself does not test the
// buffer ends.
void CRunEngine::RunTafelSegments(platform::DeviceContext* dc)
{
    ParamBlock& b = m_block;
    PlanTafel();
    const int32_t segments = Trunc(m_fSegments);
    // Segments below 1 count as one, because the loop sweeps at least once.
    const double total = static_cast<double>(b.I(292)) * std::max(segments, 1);
    if (steploop::RefusedForRoom(*this, total, steploop::Capacity(*this))) return;
    m_plot.m_fYMin = 0.0f;
    m_plot.m_fYMax = 2.0f;
    if (dc) {
        m_plot.DrawXAxis(dc);
        m_plot.DrawYAxis(dc);
    }
    for (int k = 0; k < m_nDropCount; ++k) {
        NewMercuryDrop();
        Wait(k + 1 < m_nDropCount ? 600 : 100);
    }
    CellOn();
    if (Precondition(dc) || QuietTime(dc)) return;
    if (m_bAutoSens) SetFilters(m_nPotentialFilter, 4, 5);
    if (m_bRotateDuringRun) RotatorOn();
    else RotatorOff();
    SendCommand(CMD_RUN_SWEEP);
    if (b.I(171) == 0) return;
    WaitForFirstData(dc);
    StartAcquisitionClock();
    // One value is due per millivolt, so at 0.001 V/s one arrives each second.
    ExpectDataEvery(kMillivolt / m_fScanRate);

    const int mode = b.I(295);
    const float n = mode == 14 ? 1.0f : b.F(465);
    const int32_t perSegment = b.I(292);
    float* xs = XBuffer();
    float* ys = YBuffer();
    double x = m_fInitE;
    int32_t segment = 1, base = 0;
    m_nPointCount = 0;
    for (;;) {
        for (int32_t j = 0; j < perSegment; ++j) {
            const int32_t at = base + j;
            // Taken before x moves on, so the first point lies at Init E and the last one a
            // millivolt short of Final E.
            const float px = static_cast<float>(x);
            // One value per millivolt of sweep.
            x += b.I(177) == 1 ? kMillivolt : -kMillivolt;
            float raw;
            if (mode == 14) {
                // The index byte comes ahead of its reading and must be read first. Word 172 is
                // tested after each read, so a failed read is never stored as a point.
                b.I(209) = ReadByte(dc);
                if (b.I(172)) return;
                raw = ReadUInt16(dc);
                if (b.I(172)) return;
                b.F(473) = SensitivityFromIndex(b.I(209));
                if (m_nGainMode == 3) b.F(473) /= 10.0f;
            } else {
                raw = ReadValue(dc, mode == 5 ? 5 : 4);
                if (b.I(172)) return;
            }
            const float v = ValueToVolts(raw, 1, n);
            CheckOverflow(dc, v, 1);
            const float y = CurrentOfVolts(v, 1);
            xs[at] = px;
            ys[at] = y;
            LogValue(&xs[at]);
            LogValue(&ys[at]);
            const float magnitude = std::fabs(y);
            const float l = magnitude > 0.0f ? std::log10(magnitude) : kZeroCurrentLog;
            const std::string status = platform::Format(
                mode == 14 ? "E = %+.3fV  i = %+.3eA  Log i/A = %+.3f  AutoSens = %.1e "
                           : "E = %+.3fV  i = %+.3eA  Log i/A = %+.3f  ManuSens = %.1e ",
                static_cast<double>(px), static_cast<double>(y), static_cast<double>(l), static_cast<double>(b.F(473)));
            m_szStatus = status;
            QueueRunText(dc, 100, b.I(180), status);
            if (!m_bLogRangeSet && std::isfinite(l)) {
                // The first point sets the logarithmic range once.
                m_bLogRangeSet = 1;
                // A current of 2.5e-6 A has l = -5.602, which is cut to -5.6 and gives an axis
                // from -5.7 to -5.5. ScaleLogPlot takes over from there.
                const float tenths = static_cast<float>(Trunc(10.0f * l)) / 10.0f;
                m_plot.m_fYMin = tenths - 0.1f;
                m_plot.m_fYMax = tenths + 0.1f;
                if (dc) {
                    m_plot.SetAxisTitles();
                    m_plot.FillBackground(dc);
                    m_plot.DrawXAxis(dc);
                    m_plot.DrawYAxis(dc);
                }
            }
            ScaleLogPlot(dc, l);
            if (dc) {
                m_fWrapSpan = m_plot.m_fYMax - m_plot.m_fYMin;
                PlotWrapped(dc, px, l);
                ShowLivePlot();
            }
            m_nPointCount = at + 1;
            if (CheckStopPause(dc)) {
                PutOutRunOutput(dc, true);
                return;
            }
            if (g_bRedrawRequest) RedrawLivePlot(dc);
            if (CheckAbortLevel(dc, y)) {
                PutOutRunOutput(dc, true);
                return;
            }
        }
        PutOutRunOutput(dc, true);
        // The segment is swept: stop the instrument and drop what it sent after its last value.
        SendStopSequence();
        // Left set, this word would end the next segment at its first read.
        b.I(172) = 0;
        DrainAfterStop();
        // A second segment is always the last. The first one ends the run here only when neither a
        // hold nor a sweep back is wanted.
        if (segment > 1 || (m_fHoldTime <= 0.0f && segment >= segments)) return;

        // Final E, split between the E1 and the bias DAC.
        const float d = b.F(103);
        float e1 = m_fFinalE, bias = 0.0f;
        // Whichever branch is taken, e1 + bias equals Final E. With d = 3.2767 V and High E =
        // Final E = 5 V, the bias is 1.7233 V and E1 stays at 3.2767 V.
        if (m_fHighE > d) {
            e1 = m_fFinalE - (m_fHighE - d);
            bias = m_fHighE - d;
        } else if (m_fLowE < -d) {
            e1 = m_fFinalE + (-d - m_fLowE);
            bias = m_fLowE + d;
        }
        b.F(458) = e1;
        b.F(459) = bias;
        SetPotentials(e1, bias);
        if (m_fHoldTime > 0.0f && HoldAtFinalE(dc)) return;
        if (segment >= segments) return;
        // The sweep back is stored behind the points already taken and starts at Final E itself,
        // the potential the first sweep stopped short of.
        base = m_nPointCount;
        x = m_fFinalE;
        // Swaps 1 and 0. PlanTafel is not run again, so word 177 must be renewed before the
        // command is sent.
        m_fInitPN = 1.0f - m_fInitPN;
        b.I(177) = Trunc(m_fInitPN);
        SendCommand(CMD_RUN_SWEEP);
        if (b.I(171) == 0) return;
        ++segment;
    }
}

// Shows the current during the hold without storing any point. A nonzero result, from a stop or a
// lost reading, makes the caller end the run.
int CRunEngine::HoldAtFinalE(platform::DeviceContext* dc)
{
    ParamBlock& b = m_block;
    const uint32_t silence = m_nDataSilenceMs;
    const int stopped = RunTimedStage(dc, m_fHoldTime, [&](float elapsed) {
        b.I(290) = kHoldConversions;
        b.I(291) = 0;
        bool lost = false;
        const float i = MeasureStageCurrent(dc, &lost);
        if (lost) return StageTick::Stopped;
        StatusText(dc, platform::Format("Hold Time = %.1fs  i = %+.3eA", static_cast<double>(elapsed),
                                        static_cast<double>(i)) +
                           std::string(20, ' '));
        return StageTick::Go;
    });
    // Puts back the silence limit of the sweep, which the sweep back still relies on.
    m_nDataSilenceMs = silence;
    StatusText(dc, std::string(59, ' '));
    return stopped;
}

} // namespace qrx
