// Multi-potential steps: up to twelve potential steps, each with its own potential and time,
// repeated for the number of cycles by the instrument from one start command (the step table
// of the sweep-step functions). The loop reads one value per sample until it has all of them
// and stores the current against time with the charge along the way; in the one-point-per-step
// mode only the last sample of every step is stored.
//
// Points are counted as they are stored: a run stopped before its first value has none.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "link/instr_command_code.h"
#include "platform/clock/clock.h"
#include "platform/text/format.h"
#include "run/dc/step_table.h"
#include "run/run_engine.h"
#include "run/run_messages.h"

namespace qrx {

namespace {

// An interval less than 10 us short of F(468) is treated as having reached it, so rounding does
// not put it under the smaller budget.
constexpr float kBudgetMargin = 1e-5f;

} // namespace

void CRunEngine::RunStep(platform::DeviceContext* dc)
{
    ParamBlock& b = m_block;
    float* X = XBuffer();
    float* Y = YBuffer();
    if (!X || !Y) return;
    m_nPointCount = 0;
    // The shorter of the two buffers decides how many points may be stored; the total is checked
    // against it before the instrument is started.
    const int64_t room = static_cast<int64_t>(std::min(BufferSize(kBufX), BufferSize(kBufY)));
    const bool onePerStep = g_appSettings.g_nTextPointInterval == kOnePointPerStepInterval;

    // Prologue: budget, interval, empty steps.
    float T = 0.0f;
    for (int i = 0; i < steptable::kSteps; ++i) T += b.F(12 + i);
    const int32_t budget = m_fSampleIntervalParam < b.F(468) - kBudgetMargin ? m_nPointLimit : m_nMaxPoints;
    float iv = std::max(m_fSampleIntervalParam, steptable::kShortestInterval);
    const float cycles = static_cast<float>(steptable::CyclesOf(m_fSegments));
    // Doubles the interval until the whole run fits: 10 s at 1 ms with a budget of 4000 goes from
    // 10000 samples over 5000 to 2500, at 4 ms. One point per step needs no such limit, since few
    // samples are stored.
    if (!onePerStep) iv = steptable::DoubledUntil(T * cycles, iv, budget);
    // Each step starts from the interval the one before left, so it can only grow, and the last
    // value suits all twelve.
    for (int i = 0; i < steptable::kSteps; ++i) iv = steptable::DoubledUntil(b.F(12 + i), iv, steptable::kMostSamples);
    m_fSampleInterval = iv;
    bool any = false;
    for (int i = 0; i < steptable::kSteps; ++i) {
        // A step shorter than one sample is switched off: its time becomes 0 and its word in the
        // table 0. This must wait until the interval is final, as every doubling can empty more
        // steps.
        const bool sampled = !(b.F(12 + i) < iv || b.F(12 + i) < steptable::kShortestStep);
        if (!sampled) b.F(12 + i) = 0.0f;
        b.I(440 + i) = sampled ? 1 : 0;
        any = any || sampled;
    }
    if (!any) {
        ShowRunError(steptable::kRunErrorAllStepsEmpty);
        return;
    }
    // The range handed to PlacePotentials covers the initial potential and all twelve steps, the
    // empty ones included.
    float hi = std::max(-10.0f, m_fInitE), lo = std::min(10.0f, m_fInitE);
    for (int i = 0; i < steptable::kSteps; ++i) {
        hi = std::max(hi, b.F(i));
        lo = std::min(lo, b.F(i));
    }
    int32_t c[steptable::kSteps] = {};
    for (int i = 0; i < steptable::kSteps; ++i) c[i] = steptable::SamplesOf(b.F(12 + i), iv);
    float shift = 0.0f;
    if (!steptable::PlacePotentials(*this, lo, hi, m_fInitE, shift)) return;
    int64_t perCycle = 0;
    for (int i = 0; i < steptable::kSteps; ++i) {
        b.I(416 + i) = c[i];
        perCycle += c[i];
        // The shift PlacePotentials found is taken off every potential before it becomes a code.
        b.I(428 + i) = PotentialToCode(b.F(i) - shift);
    }
    const int64_t total = perCycle * steptable::CyclesOf(m_fSegments);
    int64_t storedTotal = total;
    // Three sampled steps of 100 samples over 5 cycles give 1500 values to read but only 15 to
    // store, so the two totals are checked separately.
    if (onePerStep) {
        int64_t steps = 0;
        for (int i = 0; i < steptable::kSteps; ++i) steps += c[i] > 0;
        storedTotal = steps * steptable::CyclesOf(m_fSegments);
    }
    // Tested in 64 bits, before the total is narrowed to the 32-bit I(292).
    if (total > 2000000000 || storedTotal > room) {
        ShowRunError(kRunErrorNoMemory);
        return;
    }
    b.I(292) = static_cast<int32_t>(total);
    b.I(317) = steptable::CyclesOf(m_fSegments);
    m_fRunTime = static_cast<float>(total) * iv;
    m_fRunTimeParam = iv;
    SelectStepSampling();

    // The live plot.
    const float whole = T * cycles;
    m_plot.m_fXMin = 0.0f;
    // A long run starts with an axis of kAxisSamples intervals; the loop below doubles it when a
    // point passes its end.
    m_plot.m_fXMax = whole / iv < steptable::kAxisSamples ? whole : steptable::kAxisSamples * iv;
    m_plot.m_bXReversed = m_bInvertX != 0;
    m_plot.m_fYMin = -m_fSens;
    m_plot.m_fYMax = m_fSens;
    if (dc) {
        m_plot.DrawXAxis(dc);
        m_plot.DrawYAxis(dc);
    }

    steptable::MercuryDrops(*this);
    CellOn();
    if (Precondition(dc) || QuietTime(dc) || b.I(171) == 0 || m_bLinkLost) return;
    SendCommand(CMD_RUN_STEP);
    if (b.I(171) == 0) return;
    WaitForFirstData(dc);
    ExpectDataEvery(iv);

    const int mode = b.I(295);
    int64_t n = 0;
    int k = 0;
    b.F(71) = 0.0f;
    // Starting at -1 makes the first call of nextStep look at step 0 first.
    int step = -1, countdown = 0;
    auto nextStep = [&] {
        // Going through kSteps places, not one fewer, lets a single sampled step find itself again
        // in the next cycle; empty steps are passed over.
        for (int q = 1; q <= steptable::kSteps; ++q) {
            const int at = (step + q) % steptable::kSteps;
            if (c[at] > 0) {
                step = at;
                countdown = c[at];
                return;
            }
        }
    };
    if (onePerStep) nextStep();
    StartAcquisitionClock();
    const float fullScale = b.F(106), offset = b.F(74), gain = b.F(76);
    while (n < total) {
        float R = 0.0f;
        if (mode == 1) {
            R = ReadUInt16(dc);
            // In this mode a value is one plain reading, so the divisor N below has to be 1.
            b.I(288) = 1;
        } else {
            R = mode == 3 ? ReadUInt24(dc) : ReadUInt32(dc);
            UpdateRunDisplay(dc);
        }
        if (b.I(172)) break;
        ++n;
        const float N = static_cast<float>(std::max(b.I(288), 1));
        // The sum is brought back to one reading, whose zero lies at 32768. With F(106) at 5, a
        // mean of 49152 gives 2.5 before offset and gain are taken out.
        const float v = ((R / N - 32768.0f) * fullScale / 32768.0f - offset) / gain;
        CheckOverflow(dc, v, 1);
        const float i = CurrentOfVolts(v, 1);
        // Every sample adds to the charge, also those that one point per step does not store.
        b.F(71) += i * iv;
        const float t = static_cast<float>(static_cast<double>(n) * iv);
        const std::string text = platform::Format("t = %+.3fs  i = %+.3eA  Q = %.4eC    ", static_cast<double>(t),
                                                  static_cast<double>(i), static_cast<double>(b.F(71)));
        m_szStatus = text;
        QueueRunText(dc, steptable::kTextX, b.I(180), text);
        if (onePerStep) {
            // Until the last sample of the step the rest of the loop is left out, so storing,
            // plotting and the abort test happen once per step.
            if (--countdown > 0) continue;
            X[k] = t;
            nextStep();
        } else {
            X[k] = static_cast<float>(k + 1) * iv;
        }
        Y[k] = i;
        LogValue(&X[k]);
        LogValue(&Y[k]);
        if (X[k] > m_plot.m_fXMax) {
            m_plot.m_fXMax *= 2.0f;
            if (dc) {
                m_plot.SetAxisTitles();
                m_plot.FillBackground(dc);
                m_plot.DrawXAxis(dc);
                m_plot.DrawYAxis(dc);
                // Only the points counted so far are redrawn; the present one is not in
                // m_nPointCount yet and is drawn below.
                for (int q = 0; q < m_nPointCount; ++q) PlotWrapped(dc, X[q], Y[q]);
            }
        }
        ScaleLivePlot(dc, Y[k]);
        if (dc) {
            PlotWrapped(dc, X[k], Y[k]);
            ShowLivePlot();
        }
        ++k;
        // Counted before the abort level is tested, so the point that ends the run is kept.
        m_nPointCount = k;
        if (g_bRedrawRequest) RedrawLivePlot(dc);
        if (CheckAbortLevel(dc, Y[k - 1])) break;
    }
    if (dc) SelectWholeArea(dc);
    // Every way out of the loop leads here, so a run cut short still puts out the points it has.
    PutOutRunOutput(dc, true);
}

} // namespace qrx
