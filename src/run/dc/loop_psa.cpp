// Potentiometric stripping analysis: the analyte is deposited at the Deposition E, the cell
// rests for the quiet time, and then the instrument strips it with the stripping current under
// current control, sending the status-byte stream of chronopotentiometry (cp_stream.h) until
// the potential reaches Final E. The loop records the potential against time.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "document/lb_doc.h"
#include "link/instr_command_code.h"
#include "platform/clock/clock.h"
#include "platform/text/format.h"
#include "run/dc/cp_stream.h"
#include "run/dc/time_loop_common.h"
#include "run/run_engine.h"

namespace qrx {

namespace {

// RunPsa runs the whole experiment in one method: it sets the axes, prepares the cell in the
// prologue lambda, records potentials and shuts down. The prologue can return at several points,
// and the started flag tells whether there is a stream to read; the shutdown at the end runs in
// either case. In the loop each record becomes a potential, is plotted at once and is averaged
// into the buffers, whose spacing iv doubles when they fill.
constexpr int kTextX = 100;
constexpr uint32_t kDropSettleMs = 600;
constexpr uint32_t kLastDropSettleMs = 100;
constexpr float kShortestInterval = 1e-6f;
constexpr float kVisibleIntervals = 1000.0f;
constexpr float kShortestDeposition = 1e-6f;
constexpr float kNoCurrent = 1e-11f;

} // namespace

void CRunEngine::RunPsa(platform::DeviceContext* dc)
{
    ParamBlock& b = m_block;
    float* X = XBuffer();
    float* Y = YBuffer();
    const int L = m_nMaxPoints;
    // Leaves before the cell or the instrument has been touched, so there is nothing to shut down.
    if (!X || !Y || L < 4) return;
    m_fInitE = m_fDepositionE;
    // 1 means that stripping drives the potential up. A deposition at -1.0 V with a final -0.2 V
    // gives 1, and the axis runs from -1.0 to -0.2 V.
    m_fInitPN = m_fFinalE < m_fDepositionE ? 0.0f : 1.0f;
    m_fLowE = std::min(m_fDepositionE, m_fFinalE);
    m_fHighE = std::max(m_fDepositionE, m_fFinalE);
    float iv = std::max(m_fSampleIntervalParam, kShortestInterval);

    m_plot.m_fXMin = 0.0f;
    m_plot.m_fXMax = kVisibleIntervals * iv;
    m_plot.m_fYMin = m_fLowE;
    m_plot.m_fYMax = m_fHighE;
    // Words 86 to 89 repeat the plot range, so a later change of the time axis must go to both
    // places.
    b.F(86) = 0.0f;
    b.F(87) = m_plot.m_fXMax;
    b.F(88) = m_fLowE;
    b.F(89) = m_fHighE;
    timeloop::DrawAxes(*this, dc, false);

    for (int k = 0; k < m_nDropCount; ++k) {
        NewMercuryDrop();
        Wait(k + 1 < m_nDropCount ? kDropSettleMs : kLastDropSettleMs);
    }
    bool started = false;
    float gain = 1.0f;
    auto prologue = [&]() {
        // Without a deposition time the cell is not switched on here at all.
        if (m_fDepositionTime > kShortestDeposition) {
            CellOn();
            if (Precondition(dc) || Deposition(dc)) return;
        }
        // After a deposition the cell is still on during the quiet time. It goes off before the
        // current control is set up, or in the shutdown if the run ends here.
        if (QuietTime(dc) || b.I(171) == 0 || m_bLinkLost) return;
        CellOff();
        if (m_bRotateDuringRun) RotatorOn();
        else RotatorOff();
        SetPotentials(0.0f, 0.0f);
        b.I(296) = 0;
        cpstream::ChooseDataMode(*this, iv, false);
        const float g = cpstream::SelectPotentialGain(*this);
        cpstream::SetLimitThresholds(*this, g);
        // The first RC filter stays out of the potential's way.
        SetFilters(m_nPotentialFilter, 0, m_nSignalFilter);
        SendCommand(48);
        b.I(320) = m_bFourElectrode ? 1 : 0;

        const float strip = std::fabs(m_fCurrent1);
        // The sign of the entered current is dropped; the direction from deposition to final
        // potential decides it below.
        float s = std::fabs(CurrentToSensitivity(strip));
        b.I(318) = b.I(319) = b.I(209);
        // Anodic stripping drives the potential up: a negative set-point.
        if (m_fInitPN > 0.0f) s = -s;
        // A current of 1e-11 A or less counts as none and gets the code for a zero set-point.
        b.I(197) = PotentialToCode(strip <= kNoCurrent ? 0.0f : s);
        b.I(198) = b.I(197);

        SetSwitch3(1);
        SetSwitch2(1);
        SendCommand(CMD_GALVANOSTAT_ON);
        SleepMs(5);
        b.I(292) = 1;
        b.I(296) = 0;
        SetTimerWords(iv);
        SendCommand(CMD_RUN_CP);
        // The galvanostat is already on at this point; returning is enough, because the shutdown
        // below turns it off.
        if (b.I(171) == 0 || m_bLinkLost || b.I(172)) return;
        WaitForFirstData(dc);
        ExpectDataEvery(iv);
        StartAcquisitionClock();
        // Set last, after the first data have been awaited, so an earlier return skips the reading
        // loop.
        started = true;
        gain = g;
    };
    prologue();

    if (started) {
        const int mode = b.I(295);
        const float n = b.F(465);
        const bool update = mode != 1;
        // The instrument keeps its sample interval while iv doubles with each compaction, so
        // sample times must be counted with this unchanged copy.
        const float iv0 = iv;
        long count = 0;
        int k = 0, c = 1, d = 1;
        float sum = 0.0f;
        m_nPointCount = 0;
        cpstream::Record rec;
        for (;;) {
            ++count;
            --d;
            if (!cpstream::ReadRecord(*this, dc, mode, false, update, rec)) break;
            const float t = static_cast<float>(count) * iv0;
            // Takes the amplifier gain out again and turns the sign.
            const float E = ValueToVolts(rec.r1, 1, n) / -gain;
            LogValue(&t);
            LogValue(&E);
            const std::string text =
                platform::Format("t = %+.2fs  E = %+.4f   ", static_cast<double>(t), static_cast<double>(E));
            m_szStatus = text;
            QueueRunText(dc, kTextX, b.I(180), text);
            if (t > m_plot.m_fXMax) {
                // A zero axis end starts from t, because doubling zero would never get there. With
                // 1.0 s visible, a sample at 1.001 s extends the axis to 2.0 s.
                float end = m_plot.m_fXMax > 0.0f ? m_plot.m_fXMax : t;
                while (end < t) end *= 2.0f;
                m_plot.m_fXMax = end;
                b.F(87) = end;
                if (dc) {
                    RedrawLivePlot(dc);
                    SelectWholeArea(dc);
                }
            }
            timeloop::PlotValue(*this, dc, t, E, false);
            sum += E;
            if (d <= 0) {
                X[k] = t;
                Y[k] = sum / static_cast<float>(c);
                // With 8 slots the 4 averaged points stay in 0 to 3, and the increment below makes
                // 4 the next free slot. From then on c samples, twice as many as before, go into a
                // point.
                if (k == L - 1) {
                    cpstream::CompactPairs(X, Y, 0, L);
                    k = L / 2 - 1;
                    c *= 2;
                    iv *= 2.0f;
                }
                d = c;
                sum = 0.0f;
                ++k;
                m_nPointCount = k;
            }
            if (g_bRedrawRequest) {
                RedrawLivePlot(dc);
                if (dc) SelectWholeArea(dc);
            }
        }
        // Point q ends at (q + 1) times the final spacing. After two compactions of 0.001 s
        // samples the spacing is 0.004 s, so the first point, the mean of samples 1 to 4, gets
        // 0.004 s.
        for (int q = 0; q < m_nPointCount; ++q) X[q] = static_cast<float>(q + 1) * iv;
    }
    // Reached after a normal end, a stop and a failed start alike, so the cell and the galvanostat
    // are switched off in all these cases.
    CellOff();
    SendCommand(CMD_GALVANOSTAT_OFF);
    SendCommand(47);
    // Hands on the spacing of the stored points, not that of the samples.
    m_fSampleInterval = iv;
    if (dc) SelectWholeArea(dc);
    PutOutRunOutput(dc, true);
}

} // namespace qrx
