// Pulse voltammetry: differential pulse (DPV) and normal pulse (NPV) on one or two channels,
// and differential normal pulse (DNPV).
//
// The instrument steps the base potential by Incr E per pulse period and applies the
// technique's pulses; per point it sends the sums of the conversions of the sample width:
// DPV the sum at the end of the pulse and the sum at the base, NPV the pulse's sum alone,
// DNPV the sums at the ends of its first and second pulse. The two-channel variant sends
// each sum of channel 1 followed by channel 2's and keeps channel 2 in the second half of Y
// during the run, behind channel 1 afterwards. A point count the buffers cannot hold is
// refused before anything is sent.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "link/instr_command_code.h"
#include "platform/clock/clock.h"
#include "platform/text/checked_number.h"
#include "platform/text/format.h"
#include "run/dc/step_loop_common.h"
#include "run/run_engine.h"
#include "techniques/technique_id.h"

namespace qrx {

namespace {

constexpr int kTextX = 100;
constexpr int kSecondTextX = 5100;
constexpr int kDnpvOverflowX = 8500;

// Points of a pulse run: |Final E - Init E| / Incr E, a thousandth of a step short still a
// whole step.
double PulsePoints(const CRunEngine& e)
{
    return std::floor(std::fabs(e.m_fFinalE - e.m_fInitE) / e.m_fIncrE + 0.001f);
}

// The E1 code the instrument starts a pulse run at: DPV's first base, Init E + s (its points are
// listed at the base they are measured at), NPV's rest at Init E.
int32_t FirstPulseCode(CRunEngine& e)
{
    if (e.m_nTechnique == TECH_NPV) return e.PotentialToCode(e.m_fInitE);
    return e.PotentialToCode(e.m_fInitE + e.m_fSampleInterval);
}

// A difference of two sums of one channel in volts: the offset cancels.
float SumVoltsWithoutOffset(const CRunEngine& e, float s, int channel, float n)
{
    const int c = channel == 2 ? 1 : 0;
    const float perConversion = n > 0.0f ? s / n : s;
    return ((perConversion - 32768.0f) * e.m_block.F(106 + c) / 32768.0f) / e.m_block.F(76 + c);
}

} // namespace

void CRunEngine::PlanPulse(bool twoChannels)
{
    ParamBlock& b = m_block;
    const bool npv = m_nTechnique == TECH_NPV;
    const bool rising = m_fFinalE >= m_fInitE;
    const float s = rising ? m_fIncrE : -m_fIncrE;
    m_fSampleInterval = s;
    const double points = PulsePoints(*this);
    b.I(292) = std::isfinite(points) && points < 2147483647.0 ? platform::TruncHeld<int32_t>(points) : 0;
    if (npv) {
        EncodeIncrement(s);
        b.I(197) = b.I(203);
        b.I(198) = b.I(204);
        b.I(296) = 1;
    } else {
        EncodeIncrement(rising ? m_fAmplitude : -m_fAmplitude);
        b.I(197) = b.I(203);
        b.I(198) = b.I(204);
        EncodeIncrement(rising ? -(m_fAmplitude - m_fIncrE) : m_fAmplitude - m_fIncrE);
        b.I(296) = 0;
    }
    const int width = twoChannels ? steploop::SumCountBelow256(*this, m_fSampleWidth) : SetSumCount(m_fSampleWidth);
    b.I(295) = width + (twoChannels ? 20 : 0);
    b.I(185) = FirstPulseCode(*this);
}

void CRunEngine::RunPulse(platform::DeviceContext* dc)
{
    ParamBlock& b = m_block;
    const bool npv = m_nTechnique == TECH_NPV;
    PlanPulse(false);
    if (steploop::RefusedForRoom(*this, PulsePoints(*this), steploop::Capacity(*this))) return;
    const int width = b.I(295);
    if (dc) {
        m_plot.DrawXAxis(dc);
        m_plot.DrawYAxis(dc);
    }
    if (RunPrologue(dc, true)) return;
    // The pre-run stages held the cell at the initial potential through the same word: the
    // start command carries the first potential of the plan again.
    b.I(185) = FirstPulseCode(*this);
    steploop::SetTimerSlot(*this, 0, m_fPeriod - m_fPulseWidth);
    steploop::SetTimerSlot(*this, 1, m_fPulseWidth);
    StartAcquisition(CMD_RUN_PULSE);
    ExpectDataEvery(m_fPeriod);

    const float n = b.F(465);
    const float s = m_fSampleInterval;
    const int32_t points = b.I(292);
    m_nPointCount = 0;
    for (int32_t k = 0; k < points; ++k) {
        const float x = m_fInitE + s * static_cast<float>(k + 1);
        const float s1 = ReadValue(dc, width);
        if (b.I(172)) break;
        float y;
        if (npv) {
            const float v = ValueToVolts(s1, 1, n);
            CheckOverflow(dc, v, 1);
            y = CurrentOfVolts(v, 1);
        } else {
            const float s2 = ReadValue(dc, width);
            if (b.I(172)) break;
            const float pulse = SumVoltsWithoutOffset(*this, s1, 1, n);
            const float base = SumVoltsWithoutOffset(*this, s2, 1, n);
            CheckOverflow(dc, std::fabs(pulse) > std::fabs(base) ? pulse : base, 1);
            y = CurrentOfVolts(pulse - base, 1);
            if (m_fAmplitude < 0.0f) y = -y;
        }
        const std::string status =
            platform::Format("E = %+.3fV  i = %+.3eA ", static_cast<double>(x), static_cast<double>(y));
        if (FinishPoint(dc, k, x, y, status)) break;
    }
    // The instrument ends the run by itself.
    PutOutRunOutput(dc, true);
    ClampLastXToFinal();
    ShowLivePlot(true);
}

void CRunEngine::RunPulseDual(platform::DeviceContext* dc)
{
    ParamBlock& b = m_block;
    const bool npv = m_nTechnique == TECH_NPV;
    PlanPulse(true);
    const int64_t half = steploop::Capacity(*this) / 2;
    if (steploop::RefusedForRoom(*this, PulsePoints(*this), half)) return;
    const int width = b.I(295) - 20;
    steploop::DrawTwoPanes(*this, dc);
    if (RunPrologue(dc, true)) return;
    // The pre-run stages held the cell at the initial potential through the same word: the
    // start command carries the first potential of the plan again.
    b.I(185) = FirstPulseCode(*this);
    steploop::SetTimerSlot(*this, 0, m_fPeriod - m_fPulseWidth);
    steploop::SetTimerSlot(*this, 1, m_fPulseWidth);
    StartAcquisition(CMD_RUN_PULSE);
    ExpectDataEvery(m_fPeriod);

    const float n = b.F(465);
    const float s = m_fSampleInterval;
    const int32_t points = b.I(292);
    float* xs = XBuffer();
    float* ys = YBuffer();
    const char* text1 = npv ? "CH 1 Overflow!" : "Ch 1 Overflow!";
    const char* text2 = npv ? "CH 2 Overflow!" : "Ch 2 Overflow!";
    m_nPointCount = 0;
    for (int32_t k = 0; k < points; ++k) {
        const float x = m_fInitE + s * static_cast<float>(k + 1);
        // Channel 1 then channel 2 of each sum: DPV pulse, pulse, base, base.
        float sums[4] = {};
        const int count = npv ? 2 : 4;
        int got = 0;
        for (; got < count; ++got) {
            sums[got] = ReadValue(dc, width);
            if (b.I(172)) break;
        }
        if (got < count) break;
        float i1, i2;
        if (npv) {
            const float v1 = ValueToVolts(sums[0], 1, n), v2 = ValueToVolts(sums[1], 2, n);
            steploop::CheckOverflowAt(*this, dc, v1, 1, text1, kTextX);
            steploop::CheckOverflowAt(*this, dc, v2, 2, text2, kSecondTextX);
            i1 = CurrentOfVolts(v1, 1);
            i2 = CurrentOfVolts(v2, 2);
        } else {
            const float a1 = SumVoltsWithoutOffset(*this, sums[0], 1, n);
            const float a2 = SumVoltsWithoutOffset(*this, sums[1], 2, n);
            const float b1 = SumVoltsWithoutOffset(*this, sums[2], 1, n);
            const float b2 = SumVoltsWithoutOffset(*this, sums[3], 2, n);
            steploop::CheckOverflowAt(*this, dc, std::fabs(a1) > std::fabs(b1) ? a1 : b1, 1, text1, kTextX);
            steploop::CheckOverflowAt(*this, dc, std::fabs(a2) > std::fabs(b2) ? a2 : b2, 2, text2, kSecondTextX);
            i1 = CurrentOfVolts(a1 - b1, 1);
            i2 = CurrentOfVolts(a2 - b2, 2);
            if (m_fAmplitude < 0.0f) {
                i1 = -i1;
                i2 = -i2;
            }
        }
        xs[k] = x;
        ys[k] = i1;
        ys[half + k] = i2;
        LogValue(&xs[k]);
        LogValue(&ys[k]);
        LogValue(&ys[half + k]);
        const std::string status = platform::Format("E = %+.3fV  i1 = %+.3eA  i2 = %+.3eA  ", static_cast<double>(x),
                                                    static_cast<double>(i1), static_cast<double>(i2));
        if (steploop::ShowPoint(*this, dc, k, x, i1, &i2, status, true, {i1, i2})) break;
    }
    PutOutRunOutput(dc, true);
    ClampLastXToFinal();
    const int64_t starts[2] = {0, half};
    steploop::PackCurves(*this, 2, starts);
    ShowLivePlot(true);
}

void CRunEngine::PlanDnpv()
{
    ParamBlock& b = m_block;
    const float init = m_fInitE;
    const float p = m_fFinalE <= init ? init - m_fAmplitude : init + m_fAmplitude;
    const float d = b.F(103);
    // The potentials beyond the E1 DAC's reach go onto the bias DAC.
    float shift = 0.0f;
    b.F(459) = 0.0f;
    if (m_fHighE > d) {
        shift = -(m_fHighE - d);
        b.F(459) = m_fHighE - d;
    } else if (m_fLowE < -d) {
        shift = -d - m_fLowE;
        b.F(459) = m_fLowE + d;
    }
    b.F(458) = init + shift;
    b.I(197) = PotentialToCode(init + shift);
    b.I(198) = PotentialToCode(init + shift);
    b.I(199) = PotentialToCode(p + shift);
    const float s = init <= m_fFinalE ? m_fIncrE : -m_fIncrE;
    m_fSampleInterval = s;
    EncodeIncrement(s);
    // DNPV keeps its sum count to itself.
    const float kept = b.F(465);
    b.I(295) = SetSumCount(m_fSampleWidth);
    m_fDnpvSumCount = b.F(465);
    b.F(465) = kept;
    const double points = PulsePoints(*this);
    b.I(292) = std::isfinite(points) && points < 2147483647.0 ? platform::TruncHeld<int32_t>(points) : 0;
    b.I(296) = m_bOpenCircuit ? 1 : 0;
}

void CRunEngine::RunDnpv(platform::DeviceContext* dc)
{
    ParamBlock& b = m_block;
    PlanDnpv();
    if (steploop::RefusedForRoom(*this, PulsePoints(*this), steploop::Capacity(*this))) return;
    SetPotentials(b.F(458), b.F(459));
    const int width = b.I(295);
    steploop::SetTimerSlot(*this, 0, m_fPeriod - m_fPulseWidth - m_fPulseWidth2);
    steploop::SetTimerSlot(*this, 1, m_fPulseWidth - m_fSampleWidth);
    steploop::SetTimerSlot(*this, 2, m_fPulseWidth2 - m_fSampleWidth);
    steploop::SetTimerSlot(*this, 3, m_fSampleWidth);
    if (dc) {
        m_plot.DrawXAxis(dc);
        m_plot.DrawYAxis(dc);
    }
    if (RunPrologue(dc, true)) return;
    SendCommand(CMD_RUN_DNPV);
    if (b.I(171) == 0) return;
    WaitForFirstData(dc);
    StartAcquisitionClock();
    ExpectDataEvery(m_fPeriod);

    const float n = m_fDnpvSumCount;
    const float s = m_fSampleInterval;
    const int32_t points = b.I(292);
    bool ended = false;
    m_nPointCount = 0;
    for (int32_t k = 0; k < points && !ended; ++k) {
        const float x = m_fInitE + s * static_cast<float>(k + 1);
        const float s1 = ReadValue(dc, width);
        if (b.I(172)) break;
        const float s2 = ReadValue(dc, width);
        if (b.I(172)) break;
        const float first = ValueToVolts(s1, 1, n);
        const float second = ValueToVolts(s2, 1, n);
        const float y = CurrentOfVolts(second - first, 1);
        steploop::CheckOverflowAt(*this, dc, std::fabs(first) > std::fabs(second) ? first : second, 1, "Overflow!",
                                  kDnpvOverflowX, 180);
        const std::string status =
            platform::Format("E = %+.3fV  i = %+.3eA  ", static_cast<double>(x), static_cast<double>(y));
        ended = FinishPoint(dc, k, x, y, status) != 0;
    }
    // The instrument pulses on until it is told to stop.
    if (!b.I(172)) SendStopSequence();
    PutOutRunOutput(dc, true);
    ClampLastXToFinal();
    ShowLivePlot(true);
}

} // namespace qrx
