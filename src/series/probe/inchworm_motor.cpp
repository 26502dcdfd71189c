// The inchworm positioner of the first scanning-probe generation (inchworm_motor.h).
#include "series/probe/inchworm_motor.h"
#include "platform/text/checked_number.h"

#include <cmath>

namespace qrx {

float g_fInchwormDistance[3] = {10000.0f, 10000.0f, 10000.0f};
float g_fInchwormClicks[3] = {10000.0f, 10000.0f, 10000.0f};
int g_nInchwormDacLow = 3000;
int g_nInchwormDacHigh = 50000;
int g_nInchwormStrokeEnd[2] = {50000, 50000};
int g_nInchwormDacPos[3] = {3000, 3000, 3000};
int g_nInchwormPhase[3] = {0, 0, 0};
int g_nInchwormClickCount[3] = {0, 0, 0};
int g_bProbeCellOn = 0;
int g_bSubstrateCellOn = 0;
float g_fProbeCurrent = 0.0f;
float g_fSubstrateCurrent = 0.0f;

namespace inchworm {
float g_fAdcOffset[3] = {0.0f, 0.0f, 0.0f};
float g_fAdcGain[2] = {1.0f, 1.0f};
} // namespace inchworm

// The values repeat the initialisers above, so a changed start value has to be changed in both
// places. The stroke ends are set outside the loop because they exist for X and Y only.
void ResetInchwormState()
{
    for (int a = 0; a < 3; ++a) {
        g_fInchwormDistance[a] = 10000.0f;
        g_fInchwormClicks[a] = 10000.0f;
        g_nInchwormDacPos[a] = 3000;
        g_nInchwormPhase[a] = 0;
        g_nInchwormClickCount[a] = 0;
        inchworm::g_fAdcOffset[a] = 0.0f;
    }
    g_nInchwormDacLow = 3000;
    g_nInchwormDacHigh = 50000;
    g_nInchwormStrokeEnd[0] = g_nInchwormStrokeEnd[1] = 50000;
    g_bProbeCellOn = g_bSubstrateCellOn = 0;
    g_fProbeCurrent = g_fSubstrateCurrent = 0.0f;
    inchworm::g_fAdcGain[0] = inchworm::g_fAdcGain[1] = 1.0f;
}

// One code is 0.1 mV. The 0.01 keeps a product such as 29999.9999 from being truncated one code
// low. The dialog's limits of -3.276 and 3.276 V give 8 and 65528, inside 16 bits.
int InchwormPotentialToCode(float volts)
{
    return platform::TruncHeld<int>(static_cast<double>(volts) / 3.2768 * 32768.0 + 32768.0 + 0.01);
}

int InchwormMotorVoltsToCode(float volts)
{
    return platform::TruncHeld<int>(static_cast<double>(volts) / 10.0 * 65535.0 + 0.1);
}

// Index 8 gives code 6, two extra stages and 1e-11 A/V. An index outside 0..9 sets the code to 0
// and leaves the gain and the scale as the caller had them.
bool InchwormSensitivityToCode(int index, int& code, int& extraGain, float& scale)
{
    if (index < 0 || index > 9) {
        code = 0;
        return false;
    }
    scale = static_cast<float>(std::pow(10.0, -(index + 3)));
    code = index <= 6 ? index : 6;
    extraGain = index <= 6 ? 0 : index - 6;
    return true;
}

double InchwormAdcVolts(double reading) { return (reading - 8388608.0) * 20.0 / 8388608.0; }

float InchwormUmPerClick(int axis) { return g_fInchwormDistance[axis] / g_fInchwormClicks[axis]; }

// A ratio above 1 puts the turning point beyond the high code: 1.1 on 3000..50000 gives 54700.
int InchwormStrokeEnd(int axis, int direction, float ratio)
{
    if (axis == 2 || direction == 1) return g_nInchwormDacHigh;
    const int span = g_nInchwormDacHigh - g_nInchwormDacLow;
    return g_nInchwormDacLow + platform::TruncHeld<int>(span * static_cast<double>(ratio) + 0.0001);
}

// At 10 um/s, 1 um per click and a stroke of 47000, f is 10 and the step 470000 / 900, truncated
// to 522. The first test also keeps f at or below 83.3, so the divisor never comes near zero.
int InchwormStep(int strokeLength, double rate, double umPerClick)
{
    const double f = rate / umPerClick;
    if (f * 12.0 > 1000.0) return strokeLength;
    const int step = platform::TruncHeld<int>(strokeLength * f / (1000.0 - 10.0 * f));
    return step < 1 ? 1 : step;
}

// For 100 um with the step of 522 above this is 4700000 / 522, truncated to 9003. The step must
// not be zero; InchwormStep gives at least 1 for a positive stroke.
int64_t InchwormAnswers(int strokeLength, double travel, double umPerClick, int step)
{
    return platform::TruncHeld<int64_t>(strokeLength * (std::fabs(travel) / umPerClick) / step);
}

// Rising from 49800 by 522 overshoots 50000 by 322 and lands on 49678; falling from 3200
// undershoots 3000 by 322 and lands on 3322. Landing exactly on a turning point does not turn yet:
// the click is counted on the next step.
void InchwormAdvance(InchwormWave& w, int step, int strokeEnd, int low, int direction)
{
    const int dc = direction == 1 ? 1 : -1;
    if (w.rising) {
        if (strokeEnd < w.pos + step) {
            w.pos = 2 * strokeEnd - step - w.pos;
            w.rising = 0;
            w.phase ^= 1;
            w.clicks += dc;
        } else {
            w.pos += step;
        }
    } else if (w.pos - step < low || w.pos < step) {
        w.pos = step + 2 * low - w.pos;
        w.rising = 1;
        w.phase ^= 1;
        w.clicks += dc;
    } else {
        w.pos -= step;
    }
}

double InchwormPositionUm(int axis)
{
    int end = g_nInchwormDacHigh;
    if (axis < 2) {
        // Reading the position can change shared state here: without the lift, a waveform beyond
        // the stored end would give a fraction outside 0..1.
        if (g_nInchwormDacPos[axis] > g_nInchwormStrokeEnd[axis]) g_nInchwormStrokeEnd[axis] = g_nInchwormDacPos[axis];
        end = g_nInchwormStrokeEnd[axis];
    }
    const double u = InchwormUmPerClick(axis);
    const double low = g_nInchwormDacLow, pos = g_nInchwormDacPos[axis];
    const double span = end - low;
    // In phase 1 the fraction grows with the code and in phase 0 it falls, which matches the sweep
    // directions of a forward move and keeps the position continuous across a turn. Four clicks of
    // 1 um in phase 1 at 26500 of 3000..50000 read 4.5 um.
    const double fraction = span == 0 ? 0.0 : (g_nInchwormPhase[axis] == 1 ? (pos - low) / span : (end - pos) / span);
    return g_nInchwormClickCount[axis] * u + u * fraction;
}

} // namespace qrx
