// Multi-current steps and chronopotentiometry with a current ramp: the instrument drives the
// current (steps from the sequence table, or a set-point stepped once per sample) and sends the
// cell's potential as plain values without a status byte. Both loops store the potential
// against time and stop the instrument when it leaves the limits; the current ramp also when
// its samples are used up.
//
// Points are counted as they are stored: a run stopped before its first value has none.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "document/lb_doc.h"
#include "link/instr_command_code.h"
#include "platform/clock/clock.h"
#include "platform/text/checked_number.h"
#include "platform/text/format.h"
#include "run/dc/cp_stream.h"
#include "run/dc/step_table.h"
#include "run/run_engine.h"
#include "run/run_messages.h"

namespace qrx {

namespace {

// A ramp planned with fewer samples has its interval halved until it reaches this number or the
// interval reaches its floor.
constexpr int32_t kFewestRampSamples = 10;
// Intervals below this limit, in seconds, use mode 1 in the ramp; with a fast port the limit is
// one sixth of it, about 0.21 ms.
constexpr float kDirectLimit = 0.0012499f;
constexpr const char* kLimitText = "Potential exceeds limit! Experiment Stopped.";

// Mercury drops and, when it is on with a time, the preconditioning with the cell on just for
// it; true when the run was stopped there.
bool DropsAndPrecondition(CRunEngine& e, platform::DeviceContext* dc)
{
    steptable::MercuryDrops(e);
    const bool precondition =
        e.m_bPrecondition && (e.m_fPrecondTime[0] > 0.0f || e.m_fPrecondTime[1] > 0.0f || e.m_fPrecondTime[2] > 0.0f);
    if (!precondition) return false;
    e.CellOn();
    if (e.Precondition(dc)) return true;
    e.CellOff();
    return false;
}

// The time axis doubled past `x`, and the stored points drawn again.
void GrowTimeAxis(CRunEngine& e, platform::DeviceContext* dc, float x)
{
    if (!(x > e.m_plot.m_fXMax)) return;
    // Doubled once per call, which is enough while the samples advance in steps smaller than the
    // axis. The start value must be above zero, or the axis would never grow.
    e.m_plot.m_fXMax *= 2.0f;
    if (!dc) return;
    e.m_plot.SetAxisTitles();
    e.m_plot.FillBackground(dc);
    e.m_plot.DrawXAxis(dc);
    e.m_plot.DrawYAxis(dc);
    const float* X = e.XBuffer();
    const float* Y = e.YBuffer();
    // Only counted points are drawn again; the callers draw the current reading themselves
    // afterwards.
    for (int q = 0; q < e.m_nPointCount; ++q) e.PlotWrapped(dc, X[q], Y[q]);
}

void DrawAxes(CRunEngine& e, platform::DeviceContext* dc)
{
    if (!dc) return;
    e.m_plot.DrawXAxis(dc);
    e.m_plot.DrawYAxis(dc);
}

} // namespace

// Plans the steps on the host, writes them to the parameter block, starts the instrument and
// stores one potential per sample. There is no averaging or compaction here, so the whole run must
// fit the buffers before it starts.
void CRunEngine::RunIstep(platform::DeviceContext* dc)
{
    ParamBlock& b = m_block;
    float* X = XBuffer();
    float* Y = YBuffer();
    if (!X || !Y) return;
    m_nPointCount = 0;
    const int64_t room = static_cast<int64_t>(std::min(BufferSize(kBufX), BufferSize(kBufY)));

    float T = 0.0f;
    for (int i = 0; i < steptable::kSteps; ++i) T += b.F(12 + i);
    // Intervals shorter than word 468 work with a different point limit than slower ones.
    const int32_t budget = m_fSampleIntervalParam < b.F(468) ? m_nPointLimit : m_nMaxPoints;
    float iv = std::max(m_fSampleIntervalParam, steptable::kShortestInterval);
    // The interval grows twice: first until all cycles fit the point budget, then until each
    // single step fits its own limit of samples. Growing only keeps the first condition true.
    iv = steptable::DoubledUntil(T * static_cast<float>(steptable::CyclesOf(m_fSegments)), iv, budget);
    for (int i = 0; i < steptable::kSteps; ++i) iv = steptable::DoubledUntil(b.F(12 + i), iv, steptable::kMostSamples);
    m_fSampleInterval = iv;
    bool any = false;
    for (int i = 0; i < steptable::kSteps; ++i) {
        // Decided after the interval is final, because a step shorter than one interval cannot be
        // sampled. Its time is set to 0 and it gets neither a set-point nor samples.
        const bool sampled = !(b.F(12 + i) < iv || b.F(12 + i) < steptable::kShortestStep);
        if (!sampled) b.F(12 + i) = 0.0f;
        b.I(440 + i) = sampled ? 1 : 0;
        any = any || sampled;
    }
    // One sensitivity for all steps: that of the largest current (the first such).
    float imax = b.F(0);
    for (int i = 1; i < steptable::kSteps; ++i)
        if (std::fabs(b.F(i)) > std::fabs(imax)) imax = b.F(i);
    // The magnitude is converted and the sign put back afterwards. For steps of 1 mA and -0.5 mA
    // the largest gives 1 V at code 3, and the ratio -0.5 makes the second set-point -0.5 V when
    // cathodic is positive.
    float scaled = CurrentToSensitivity(std::fabs(imax));
    if (imax < 0.0f) scaled = -scaled;
    if (!m_bCathodicPositive) scaled = -scaled;
    for (int i = 0; i < steptable::kSteps; ++i) {
        if (!b.I(440 + i)) continue;
        // Every step current 0: every set-point is 0 A.
        const float ratio = imax != 0.0f ? b.F(i) / imax : 0.0f;
        b.I(428 + i) = PotentialToCode(scaled * ratio);
        b.I(392 + i) = b.I(209);
    }
    // An empty table ends the run before drops, cell or galvanostat are touched.
    if (!any) {
        ShowRunError(steptable::kRunErrorAllStepsEmpty);
        return;
    }
    // Counted in 64 bits because samples per cycle times cycles can pass the 32-bit range; the
    // total is compared with the room in the buffers before it is narrowed.
    int64_t perCycle = 0;
    for (int i = 0; i < steptable::kSteps; ++i) {
        b.I(416 + i) = b.I(440 + i) ? steptable::SamplesOf(b.F(12 + i), iv) : 0;
        perCycle += b.I(416 + i);
    }
    const int64_t total = perCycle * steptable::CyclesOf(m_fSegments);
    if (total > room) {
        ShowRunError(kRunErrorNoMemory);
        return;
    }
    b.I(292) = static_cast<int32_t>(total);
    m_fRunTime = static_cast<float>(total) * iv;
    // The code is kept aside and written back just before the galvanostat is switched on, so it
    // does not depend on what the steps between leave in word 209.
    const int32_t sensitivity = b.I(209);
    m_fRunTimeParam = iv;
    SelectStepSampling();
    b.F(71) = 0.0f;

    const float whole = T * m_fSegments;
    m_plot.m_fXMin = 0.0f;
    // A long run starts with an axis of kAxisSamples intervals and lets GrowTimeAxis extend it.
    m_plot.m_fXMax = whole / iv < steptable::kAxisSamples ? whole : steptable::kAxisSamples * iv;
    m_plot.m_bXReversed = m_bInvertX != 0;
    m_plot.m_fYMin = m_fLowE;
    m_plot.m_fYMax = m_fHighE;
    DrawAxes(*this, dc);

    if (DropsAndPrecondition(*this, dc)) return;
    SetPotentials(0.0f, 0.0f);
    QuietTime(dc);
    if (m_bRotateDuringRun) RotatorOn();
    else RotatorOff();
    SetFilters(m_nPotentialFilter, m_nIeFilterStage, m_nSignalFilter);
    b.I(320) = m_bFourElectrode ? 1 : 0;
    b.I(209) = sensitivity;
    SendCommand(CMD_GALVANOSTAT_ON);
    SetTimerWords(iv);
    if (!m_bLinkLost && !b.I(172) && b.I(171)) {
        SendCommand(CMD_RUN_ISTEP);
        // Checked again after the start command, so that the wait for data begins only when word
        // 171 is still set.
        if (b.I(171)) {
            WaitForFirstData(dc);
            ExpectDataEvery(iv);
            StartAcquisitionClock();
            const int mode = b.I(295);
            const float fullScale = b.F(106), offset = b.F(74), gain = b.F(76);
            for (int k = 0; k < total; ++k) {
                X[k] = static_cast<float>(k + 1) * iv;
                float R = 0.0f;
                if (mode == 1 || mode == 2) {
                    R = ReadUInt16(dc);
                } else {
                    R = mode == 3 ? ReadUInt24(dc) : ReadUInt32(dc);
                    UpdateRunDisplay(dc);
                }
                // Tested before the value is used: a reading cut short by a stop is neither
                // converted nor stored.
                if (b.I(172)) break;
                if (mode == 1 || mode == 2) b.I(288) = 1;
                // R is a sum of N readings, and the lower bound of 1 keeps the division valid.
                const float N = static_cast<float>(std::max(b.I(288), 1));
                // The mean code has its zero at 32768. With a full scale of 10, no offset and a
                // gain of 1, a mean of 16384 gives -5 V before the division by -gain, thus E = 5
                // V.
                const float E = ((R / N - 32768.0f) * fullScale / 32768.0f - offset) / -gain;
                Y[k] = E;
                m_szStatus =
                    platform::Format("t = %+.2fs  E = %+.4f ", static_cast<double>(X[k]), static_cast<double>(E));
                QueueRunText(dc, steptable::kTextX, b.I(180), m_szStatus);
                if (mode != 1 && (E > m_fHighE || E < m_fLowE)) {
                    DrawRunText(dc, steptable::kTextX, b.I(181), kLimitText);
                    m_szStatus = kLimitText;
                    SendStopSequence();
                    break;
                }
                // Only a reading the data keep goes to the retrieve file: the one beyond a
                // limit is not counted.
                LogValue(&X[k]);
                LogValue(&Y[k]);
                // Axis and scale are adjusted before the point is drawn, so that it lands inside
                // the plot.
                GrowTimeAxis(*this, dc, X[k]);
                ScaleLivePlot(dc, Y[k]);
                if (dc) {
                    PlotWrapped(dc, X[k], Y[k]);
                    ShowLivePlot();
                }
                // Counted before the redraw and the abort check: the redraw includes this point,
                // and a run that ends at the abort level keeps it.
                m_nPointCount = k + 1;
                if (g_bRedrawRequest) RedrawLivePlot(dc);
                if (CheckAbortLevel(dc, Y[k])) break;
            }
        }
    }
    // Reached after a normal end, a stop or a failed start alike, so the cell and the galvanostat
    // are switched off in each case.
    CellOff();
    SendCommand(CMD_GALVANOSTAT_OFF);
    if (dc) SelectWholeArea(dc);
    PutOutRunOutput(dc, true);
}

// The current moves by a fixed increment per sample from the first to the second value. The
// readings are averaged and compacted in pairs when the buffer is full, so the ramp may have more
// samples than the buffers have room.
void CRunEngine::RunCpcr(platform::DeviceContext* dc)
{
    ParamBlock& b = m_block;
    float* X = XBuffer();
    float* Y = YBuffer();
    const int64_t held = static_cast<int64_t>(std::min(BufferSize(kBufX), BufferSize(kBufY)));
    const int L = static_cast<int>(std::min<int64_t>(held, m_nMaxPoints));
    if (!X || !Y || L < 8) return;
    m_nPointCount = 0;

    const float i1 = m_fCurrent1, i2 = m_fCurrent2;
    m_fInitPN = i1 <= i2 ? 1.0f : 0.0f;
    // The two set-points at the sensitivity of the larger current.
    const float a = std::fabs(i1), c = std::fabs(i2);
    float sa = 0.0f, sb = 0.0f;
    // Only the larger current is converted, so word 209 holds its code. The smaller is scaled by
    // the ratio, and the test on c covers the case of both currents being zero.
    if (a <= c) {
        sb = CurrentToSensitivity(c);
        sa = c > 0.0f ? a / c * sb : 0.0f;
    } else {
        sa = CurrentToSensitivity(a);
        sb = c / a * sa;
    }
    // Sign rule: a positive current becomes a negative set-point and a negative or zero one a
    // positive. The whole rule turns round when cathodic is not positive.
    sa = i1 <= 0.0f ? std::fabs(sa) : -std::fabs(sa);
    sb = i2 <= 0.0f ? std::fabs(sb) : -std::fabs(sb);
    if (!m_bCathodicPositive) {
        sa = -sa;
        sb = -sb;
    }
    const int32_t sensitivity = b.I(209);
    // A ramp from 0 to 1 mA at 1e-4 A/s lasts 10 s. A scan rate of zero gives a time of 0 instead
    // of a division by zero.
    const float T = m_fScanRate != 0.0f ? std::fabs((i1 - i2) / m_fScanRate) : 0.0f;
    float iv = std::max(m_fSampleIntervalParam, steptable::kShortestInterval);
    b.I(292) = steptable::SamplesOf(T, iv);
    // A 0.6 s ramp at 0.1 s has 6 samples; one halving to 0.05 s gives 12 and ends the loop.
    while (b.I(292) < kFewestRampSamples && iv > steptable::kShortestInterval) {
        iv /= 2.0f;
        b.I(292) = steptable::SamplesOf(T, iv);
    }
    for (int k = 0; k < 64 && b.I(292) > steptable::kMostSamples; ++k) {
        iv *= 2.0f;
        b.I(292) = steptable::SamplesOf(T, iv);
    }
    const int32_t samples = b.I(292);
    // Needs the final sample count: from 0 V to -1 V in 1000 samples the increment is -0.001 V.
    // Without samples it is 0.
    EncodeIncrement(samples > 0 ? (sb - sa) / static_cast<float>(samples) : 0.0f);
    const float direct = g_bFastComPort ? kDirectLimit / 6.0f : kDirectLimit;
    b.I(289) = 0;
    if (iv < direct) {
        b.I(295) = 1;
        b.I(288) = 1;
    } else if (iv < b.F(468)) {
        b.I(295) = 2;
        b.I(288) = 1;
    } else {
        // Three times word 466 is taken from the interval before it is divided into readings. A
        // count above 255 moves to mode 4, where four times that word is taken off and the limit
        // is 65535.
        const float r = (iv - 3.0f * b.F(466)) / b.F(73);
        if (r <= 255.0f) {
            b.I(295) = 3;
            b.I(288) = r >= 1.0f ? platform::TruncHeld<int32_t>(r) : 1;
        } else {
            b.I(295) = 4;
            const float r4 = std::min((iv - 4.0f * b.F(466)) / b.F(73), 65535.0f);
            b.I(288) = r4 >= 1.0f ? platform::TruncHeld<int32_t>(r4) : 1;
        }
    }
    const int mode = b.I(295);
    m_fSampleInterval = iv;
    m_fRunTime = T;

    m_plot.m_fXMin = 0.0f;
    // A ramp without duration still gets an axis of 1 s, since GrowTimeAxis cannot double an end
    // of zero.
    m_plot.m_fXMax = T > 0.0f ? T : 1.0f;
    m_plot.m_fYMin = m_fLowE;
    m_plot.m_fYMax = m_fHighE;
    DrawAxes(*this, dc);

    if (DropsAndPrecondition(*this, dc)) return;
    SendCommand(48);
    // The readings per value are kept here as a float and read back as N for the conversion to
    // volts.
    b.F(465) = static_cast<float>(b.I(288));
    const float g = cpstream::SelectPotentialGain(*this, true);
    cpstream::SetLimitThresholds(*this, g);
    SetFilters(m_nPotentialFilter, m_nIeFilterStage, m_nSignalFilter);
    b.I(320) = m_bFourElectrode ? 1 : 0;
    QuietTime(dc);
    b.I(209) = sensitivity;
    SendCommand(CMD_GALVANOSTAT_ON);
    if (m_bRotateDuringRun) RotatorOn();
    else RotatorOff();
    b.I(185) = PotentialToCode(sa);
    // The starting current goes out as a potential: sa volts at the sensitivity just restored in
    // word 209.
    SetPotentials(sa, 0.0f);
    SetTimerWords(iv);
    // The reading loop counts this word down, so it must hold the full number of samples when the
    // ramp starts.
    b.I(292) = samples;
    // Times come from this fixed interval, while iv doubles with each compaction and ends as the
    // spacing of the stored points.
    const float iv0 = iv;
    if (!m_bLinkLost && !b.I(172) && b.I(171)) {
        SendCommand(CMD_RUN_CPCR);
        if (b.I(171)) {
            WaitForFirstData(dc);
            ExpectDataEvery(iv);
            StartAcquisitionClock();
            const float N = b.F(465);
            int64_t n = 0;
            int k = 0, every = 1, left = 1;
            float S = 0.0f;
            for (;;) {
                ++n;
                --left;
                float R = 0.0f;
                if (mode == 1 || mode == 2) R = ReadUInt16(dc);
                else R = mode == 3 ? ReadUInt24(dc) : ReadUInt32(dc);
                if (mode == 2) UpdateRunDisplay(dc);
                if (b.I(172)) break;
                // Multiplied in double precision, so that a large sample number does not lose its
                // last digits before the result is narrowed.
                const float t = static_cast<float>(static_cast<double>(n) * iv0);
                const float E = ValueToVolts(R, 1, N) / -g;
                if (CheckStopPause(dc)) break;
                b.I(292) -= 1;
                // The sample that brings the count to 0 ends the ramp and is not stored: 100
                // planned samples keep at most 99 readings.
                if (b.I(292) <= 0 || E > m_fHighE || E < m_fLowE) {
                    SendStopSequence();
                    break;
                }
                // Only a reading the data keep goes to the retrieve file: the one that ends the
                // ramp is not stored.
                LogValue(&t);
                LogValue(&E);
                m_szStatus = platform::Format("t = %+.2fs  E = %+.4f ", static_cast<double>(t), static_cast<double>(E));
                QueueRunText(dc, steptable::kTextX, b.I(180), m_szStatus);
                GrowTimeAxis(*this, dc, t);
                if (dc) {
                    PlotWrapped(dc, t, E);
                    ShowLivePlot();
                }
                S += E;
                // A group of `every` readings gives one stored point with the time of its last
                // reading. A group still open when the loop ends is not stored.
                if (left <= 0) {
                    X[k] = t;
                    Y[k] = S / static_cast<float>(every);
                    // With L = 1000, filling index 999 leaves 500 points and continues at index
                    // 500 with twice as many readings per point.
                    if (k == L - 1) {
                        cpstream::CompactPairs(X, Y, 0, L);
                        k = L / 2 - 1;
                        every *= 2;
                        iv *= 2.0f;
                    }
                    ++k;
                    m_nPointCount = k;
                    S = 0.0f;
                    left = every;
                }
                if (g_bRedrawRequest) RedrawLivePlot(dc);
            }
        }
    }
    CellOff();
    SendCommand(CMD_GALVANOSTAT_OFF);
    SendCommand(47);
    // After compaction the points are evenly spaced at the grown interval, so the times are
    // written anew from it to match m_fSampleInterval.
    for (int q = 0; q < m_nPointCount; ++q) X[q] = static_cast<float>(q + 1) * iv;
    m_fSampleInterval = iv;
    if (dc) SelectWholeArea(dc);
    PutOutRunOutput(dc, true);
}

} // namespace qrx
