// Square wave voltammetry, one channel and two: a staircase from Init E to Final E with a
// square wave of the amplitude on top, one period per step. Per step the instrument sends the
// forward and the reverse value (two-channel: channel 1 forward, channel 2 forward, channel 1
// reverse, channel 2 reverse); the loop keeps three curves against the step potential, the
// difference, the forward and the reverse current, in thirds of Y (sixths with two channels,
// whose second curve is the difference when the second electrode scans, else the mean), and
// lays them out one behind another at the end. A step count the layout cannot hold is refused
// before anything is sent.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "link/instr_command_code.h"
#include "link/serial_link.h"
#include "platform/clock/clock.h"
#include "platform/text/checked_number.h"
#include "platform/text/format.h"
#include "run/dc/pre_run_stages.h"
#include "run/dc/step_loop_common.h"
#include "run/run_engine.h"

namespace qrx {

namespace {

constexpr int kTextX = 100;
constexpr int kSecondTextX = 5100;
constexpr float kSingleConversionHz = 10000.001f;

double SwvSteps(const CRunEngine& e)
{
    return std::floor(std::fabs((e.m_fFinalE - e.m_fInitE) / e.m_fIncrE) + 0.0001f);
}

} // namespace

void CRunEngine::PlanSwv(bool twoChannels)
{
    ParamBlock& b = m_block;
    const double steps = SwvSteps(*this);
    b.I(292) = std::isfinite(steps) && steps < 2147483647.0 ? platform::TruncHeld<int32_t>(steps) : 0;
    const bool falling = m_fFinalE < m_fInitE;
    const float step = falling ? -m_fIncrE : m_fIncrE;
    const float a = falling ? -m_fAmplitude : m_fAmplitude;
    m_fSampleInterval = step;
    EncodeIncrement(2.0f * a);
    b.I(197) = b.I(203);
    b.I(198) = b.I(204);
    EncodeIncrement(step - 2.0f * a);
    b.I(185) = PotentialToCode(m_fInitE - a + step);

    const float f = m_fFrequency;
    const float quarter = 1.0f / f / 4.0f;
    const int add = twoChannels ? 20 : 0;
    float averagedAbove = g_bFastComPort ? 1200.0061f : 200.001f;
    if (twoChannels) averagedAbove = g_bFastComPort ? 600.006f : 100.001f;
    b.I(289) = 0;
    if (f > kSingleConversionHz) {
        b.I(295) = add;
    } else if (f > averagedAbove) {
        ChooseSampleCount(quarter);
        b.I(295) = add + 1;
    } else {
        b.I(295) = steploop::SumCountBelow256(*this, quarter) + add;
    }
}

void CRunEngine::RunSwv(platform::DeviceContext* dc) { RunSwvLoop(dc, false); }

void CRunEngine::RunSwvDual(platform::DeviceContext* dc) { RunSwvLoop(dc, true); }

void CRunEngine::RunSwvLoop(platform::DeviceContext* dc, bool two)
{
    ParamBlock& b = m_block;
    PlanSwv(two);
    const int64_t c = steploop::Capacity(*this);
    if (steploop::RefusedForRoom(*this, SwvSteps(*this), two ? c / 6 : c / 3)) return;
    const int mode = b.I(295) % 20;
    const bool fast = mode <= 1;
    const int width = fast ? 2 : mode;

    if (two) {
        steploop::DrawTwoPanes(*this, dc);
    } else if (dc) {
        m_plot.DrawXAxis(dc);
        m_plot.DrawYAxis(dc);
    }
    if (!RunPreRunStages(*this, dc)) return;
    SetTimerWords(steploop::TimerSeconds(1.0f / m_fFrequency / 2.0f));
    const float a = m_fFinalE < m_fInitE ? -m_fAmplitude : m_fAmplitude;
    b.I(185) = PotentialToCode(m_fInitE - a + m_fSampleInterval);
    if (!fast) b.F(465) = static_cast<float>(b.I(289)) * 65536.0f + static_cast<float>(b.I(288));
    SendCommand(CMD_RUN_SWV);
    if (b.I(171) == 0) return;
    WaitForFirstData(dc);
    StartAcquisitionClock();
    ExpectDataEvery(1.0f / m_fFrequency);

    const float n = fast ? 1.0f : b.F(465);
    // Where each curve lives during the run: one channel difference, forward, reverse; two
    // channels the same for channel 1, then channel 2's curve, forward and reverse.
    const int64_t sixth = c / 6;
    const int64_t starts1[3] = {0, c / 3, 2 * (c / 3)};
    const int64_t starts2[6] = {0, sixth, 2 * sixth, c / 2, c / 2 + sixth, c / 2 + 2 * sixth};
    const int64_t* starts = two ? starts2 : starts1;
    const int32_t points = b.I(292);
    const float step = m_fSampleInterval;
    float* xs = XBuffer();
    float* ys = YBuffer();
    m_nPointCount = 0;
    for (int32_t i = 0; i < points; ++i) {
        const float x = m_fInitE + static_cast<float>(i + 1) * step;
        // One channel: forward, reverse; two: channel 1 forward, channel 2 forward, channel 1
        // reverse, channel 2 reverse.
        float raw[4] = {};
        const int count = two ? 4 : 2;
        int got = 0;
        for (; got < count; ++got) {
            raw[got] = ReadValue(dc, width);
            if (b.I(172)) break;
        }
        if (got < count) break;
        if (two && fast) b.F(465) = 1.0f;
        xs[i] = x;
        LogValue(&xs[i]);
        const float f1 = ValueToVolts(raw[0], 1, n);
        const float r1 = ValueToVolts(raw[two ? 2 : 1], 1, n);
        const char* text1 = two ? "Ch 1 Overflow!" : "Overflow!";
        steploop::CheckOverflowAt(*this, dc, std::fabs(f1) > std::fabs(r1) ? f1 : r1, 1, text1, kTextX);
        const float if1 = CurrentOfVolts(f1, 1), ir1 = CurrentOfVolts(r1, 1);
        ys[starts[0] + i] = if1 - ir1;
        ys[starts[1] + i] = if1;
        ys[starts[2] + i] = ir1;
        int end;
        if (!two) {
            for (int j = 0; j < 3; ++j) LogValue(&ys[starts[j] + i]);
            const std::string status =
                platform::Format("E = %+.3fV  i = %+.3eA ", static_cast<double>(x), static_cast<double>(ys[i]));
            end = steploop::ShowPoint(*this, dc, i, x, ys[i], nullptr, status, !fast, {if1, ir1});
        } else {
            const float f2 = ValueToVolts(raw[1], 2, n);
            const float r2 = ValueToVolts(raw[3], 2, n);
            steploop::CheckOverflowAt(*this, dc, std::fabs(f2) > std::fabs(r2) ? f2 : r2, 2, "Ch 2 Overflow!",
                                      kSecondTextX);
            const float if2 = CurrentOfVolts(f2, 2), ir2 = CurrentOfVolts(r2, 2);
            const float curve2 = m_bE2Scan ? if2 - ir2 : (if2 + ir2) / 2.0f;
            ys[starts[3] + i] = curve2;
            ys[starts[4] + i] = if2;
            ys[starts[5] + i] = ir2;
            for (int j = 0; j < 6; ++j) LogValue(&ys[starts[j] + i]);
            const std::string status =
                platform::Format("E = %+.3fV  i1 = %+.3eA  i2 = %+.3eA  ", static_cast<double>(x),
                                 static_cast<double>(ys[i]), static_cast<double>(curve2));
            end = steploop::ShowPoint(*this, dc, i, x, ys[i], &curve2, status, true, {if1, ir1, if2, ir2});
        }
        if (end) break;
    }
    PutOutRunOutput(dc, true);
    ClampLastXToFinal();
    steploop::PackCurves(*this, two ? 6 : 3, starts);
    ShowLivePlot(true);
}

} // namespace qrx
