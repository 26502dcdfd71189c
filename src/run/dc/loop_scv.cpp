// Staircase voltammetry, one channel and two: the potential steps from Init E towards Final E
// by Incr E once per step period, and back again for as many segments as asked; the
// instrument sends one value per step and channel (a 2-byte average when the step leaves too
// little idle time for sums, else a sum of the sampling width's conversions).
//
// A run that would pass its point budget (65535 points, or half the buffers with two
// channels, never more than the buffers hold) takes every m-th step: the instrument still
// steps by the entered increment, and the ratio m travels in block word 293.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "link/instr_command_code.h"
#include "platform/text/format.h"
#include "run/dc/step_loop_common.h"
#include "run/run_engine.h"
#include "platform/text/checked_number.h"

namespace qrx {

namespace {

constexpr int kSecondTextX = 5100;
constexpr int64_t kSingleChannelBudget = 65535;

} // namespace

// Returns false when no plan fits, and RunScvLoop then refuses the run before its prologue. On
// success Final E lies on a whole step, and the count, ratio, increment, timer and mode words that
// the loop relies on are filled.
bool CRunEngine::PlanScv(bool twoChannels)
{
    ParamBlock& b = m_block;
    const int64_t capacity = steploop::Capacity(*this);
    float step = m_fIncrE;
    int32_t ratio = 1;
    const double segments = std::floor(static_cast<double>(m_fSegments + 0.001f));
    int64_t budget = kSingleChannelBudget;
    // Channel 2 is stored in the second half of the Y buffer, so two channels get at most half the
    // capacity. When the idle time is under twice F(468), the same test that later selects
    // averages, half of m_nPointLimit is a further bound.
    if (twoChannels) budget = 2.0f * b.F(468) > m_fPeriod - m_fSampleWidth ? m_nPointLimit / 2 : capacity / 2;
    budget = std::min(budget, twoChannels ? capacity / 2 : capacity);
    double total = 0.0;
    // The first pass tries the entered increment, the second the widened one. For 0 to 1 V by
    // 0.001 V, 100 segments and a budget of 65535, the total is 100000, so m = 100000 / 65535 + 1
    // = 2. The second pass then has 0.002 V steps, 500 points a segment and 50000 in all.
    for (int pass = 0; pass < 2; ++pass) {
        const double perSegment = std::floor(std::fabs(m_fFinalE - m_fInitE) / step + 0.001f);
        // The step test is negated so that NaN is refused too, along with zero and negative
        // increments.
        if (!std::isfinite(perSegment) || perSegment > 2147483647.0 || !(step > 0.0f) || budget < 1) return false;
        b.I(292) = platform::TruncHeld<int32_t>(perSegment);
        const float run = static_cast<float>(b.I(292)) * step;
        // Final E moves to the last whole step: 0 to 0.105 V by 0.01 V gives 10 steps and a Final
        // E of 0.1 V.
        m_fFinalE = m_fFinalE > m_fInitE ? m_fInitE + run : m_fInitE - run;
        total = segments * perSegment;
        if (pass == 1 || total <= static_cast<double>(budget)) break;
        const int64_t m = platform::TruncHeld<int64_t>(total) / budget + 1;
        if (m > 65535) return false;
        ratio = static_cast<int32_t>(m);
        step = m_fIncrE * static_cast<float>(m);
    }
    if (total > static_cast<double>(budget)) return false;
    b.I(294) = platform::TruncHeld<int32_t>(total);
    b.I(293) = ratio;
    m_fSampleInterval = step;
    // The falling increment is encoded first and its words saved in 197 and 198, because the
    // second call puts the rising increment into 203 and 204. Both calls take the entered
    // increment, while m_fSampleInterval holds the widened one.
    EncodeIncrement(-m_fIncrE);
    b.I(197) = b.I(203);
    b.I(198) = b.I(204);
    EncodeIncrement(m_fIncrE);
    b.I(185) = PotentialToCode(m_fInitE);
    SetTimerWords(steploop::TimerSeconds(m_fPeriod));

    const float window = twoChannels ? m_fSampleWidth / 2.0f : m_fSampleWidth;
    const float idle = m_fPeriod - m_fSampleWidth;
    if (idle < (twoChannels ? 2.0f : 1.0f) * b.F(468)) {
        ChooseSampleCount(window);
        if (twoChannels && b.I(288) > 256) {
            b.I(288) = 256;
            b.I(289) = 8;
        }
        b.I(295) = twoChannels ? 21 : 1;
    } else {
        b.I(295) = steploop::SumCountBelow256(*this, window) + (twoChannels ? 20 : 0);
    }
    return true;
}

void CRunEngine::RunScv(platform::DeviceContext* dc) { RunScvLoop(dc, false); }

void CRunEngine::RunScvDual(platform::DeviceContext* dc) { RunScvLoop(dc, true); }

void CRunEngine::RunScvLoop(platform::DeviceContext* dc, bool two)
{
    ParamBlock& b = m_block;
    if (!PlanScv(two)) {
        steploop::RefusedForRoom(*this, -1.0, 0);
        return;
    }
    const int mode = b.I(295);
    const bool averaged = mode == 1 || mode == 21;
    // The mode of a sum is its byte width, plus 20 with two channels, so 24 means 4 bytes.
    // Averages need their own case, since 21 % 20 would give 1 byte instead of 2.
    const int width = averaged ? 2 : mode % 20;
    if (two) {
        steploop::DrawTwoPanes(*this, dc);
    } else if (dc) {
        m_plot.DrawXAxis(dc);
        m_plot.DrawYAxis(dc);
    }
    if (RunPrologue(dc, true)) return;
    b.I(177) = m_fFinalE > m_fInitE ? 1 : 0;
    StartAcquisition(CMD_RUN_SCV);
    ExpectDataEvery(m_fPeriod);

    // An average is already one conversion's worth, so it is divided by 1; a sum is divided by its
    // number of conversions.
    const float n = averaged ? 1.0f : b.F(465);
    const int64_t half = steploop::Capacity(*this) / 2;
    const int32_t perSegment = b.I(292);
    const int32_t segments = platform::TruncInt(m_fSegments + 0.001f);
    const float step = m_fSampleInterval;
    float* xs = XBuffer();
    float* ys = YBuffer();
    double e = m_fInitE;
    int32_t j = 0;
    bool ended = false;
    m_nPointCount = 0;
    // The buffer writes below have no bounds check of their own. They depend on PlanScv having
    // held segments times points per segment within the budget, with the same 0.001 tolerance on
    // the segment count.
    for (int32_t seg = 0; seg < segments && !ended; ++seg) {
        for (int32_t p = 0; p < perSegment; ++p) {
            const float x = static_cast<float>(e);
            // The potential advances after x is taken, so a segment stores its start but not its
            // end, which opens the next one. With 0 to 0.3 V by 0.1 V and two segments, x runs 0,
            // 0.1, 0.2, 0.3, 0.2, 0.1.
            e += b.I(177) ? step : -step;
            const float r1 = ReadValue(dc, width);
            if (b.I(172)) {
                ended = true;
                break;
            }
            float r2 = 0.0f;
            // Both channels are read before either is stored, so a stop between the two reads
            // drops the whole point and the curves keep equal lengths.
            if (two) {
                r2 = ReadValue(dc, width);
                if (b.I(172)) {
                    ended = true;
                    break;
                }
            }
            const float v1 = ValueToVolts(r1, 1, n);
            CheckOverflow(dc, v1, 1);
            const float y1 = CurrentOfVolts(v1, 1);
            xs[j] = x;
            ys[j] = y1;
            LogValue(&xs[j]);
            LogValue(&ys[j]);
            int end;
            if (two) {
                const float v2 = ValueToVolts(r2, 2, n);
                steploop::CheckOverflowAt(*this, dc, v2, 2, "CH 2 Overflow!", kSecondTextX);
                const float y2 = CurrentOfVolts(v2, 2);
                ys[half + j] = y2;
                LogValue(&ys[half + j]);
                const std::string status =
                    platform::Format("E = %+.3fV  i1 = %+.3eA  i2 = %+.3eA  ", static_cast<double>(x),
                                     static_cast<double>(y1), static_cast<double>(y2));
                end = steploop::ShowPoint(*this, dc, j, x, y1, &y2, status, true, {y1, y2});
            } else {
                const std::string status =
                    platform::Format("E = %+.3fV  i = %+.3eA ", static_cast<double>(x), static_cast<double>(y1));
                end = steploop::ShowPoint(*this, dc, j, x, y1, nullptr, status, true, {y1});
            }
            ++j;
            if (end) {
                ended = true;
                break;
            }
        }
        b.I(177) = 1 - b.I(177);
    }
    PutOutRunOutput(dc, true);
    ClampLastXToFinal();
    if (two) {
        // These starts must match the offsets the loop wrote at, 0 and half the capacity.
        const int64_t starts[2] = {0, half};
        steploop::PackCurves(*this, 2, starts);
    }
    ShowLivePlot(true);
}

} // namespace qrx
