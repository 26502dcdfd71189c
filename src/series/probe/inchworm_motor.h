// The inchworm positioner of the first scanning-probe generation, without any window: the
// process-wide motor state, the conversions of its probe control and the arithmetic of a move.
//
// Each axis (X, Y, Z) is an inchworm motor driven by a DAC waveform that sweeps between a low
// and a high turning point; every completed half-cycle ("click") advances the probe by
// g_fInchwormDistance / g_fInchwormClicks um. A move runs in answers of the instrument, each
// one step of `step` DAC codes; the program follows the waveform answer by answer
// (InchwormAdvance) and reads the position from the click count and where the waveform stands
// (InchwormPositionUm). All values here outlive every dialog; the probe control (CProbe) and
// the status window (CXyz) share them.
#pragma once

#include <cstdint>

namespace qrx {

// Calibration: g_fInchwormClicks clicks cover g_fInchwormDistance um (10000 and 10000 at start).
extern float g_fInchwormDistance[3];
extern float g_fInchwormClicks[3];
// Turning points of the drive waveform (DAC codes), 3000 and 50000.
extern int g_nInchwormDacLow;
extern int g_nInchwormDacHigh;
// Upper turning point of the last move of X and Y (a reverse move may shorten it); Z always
// turns at g_nInchwormDacHigh.
extern int g_nInchwormStrokeEnd[2];
// Per axis: where the waveform stands, which half-cycle it is in (0 or 1), the signed count of
// completed clicks.
extern int g_nInchwormDacPos[3];
extern int g_nInchwormPhase[3];
extern int g_nInchwormClickCount[3];
// The cells this generation's probe control switched on, and the currents of the last move (A).
// The generation-B status window reads the same values.
extern int g_bProbeCellOn;
extern int g_bSubstrateCellOn;
extern float g_fProbeCurrent;
extern float g_fSubstrateCurrent;

// This generation's own converter offsets and gains, measured by its offset test: offsets (V)
// of channel 1, channel 2 and channel 1 with the second input selection; gains of channel 1
// with the first and the second selection. They are apart from the link's calibration values,
// which this test never rewrites.
namespace inchworm {
extern float g_fAdcOffset[3];
extern float g_fAdcGain[2];
} // namespace inchworm

// Back to the values at program start (tests, and a fresh instrument).
void ResetInchwormState();

// ---- Conversions (results truncated toward zero) -----------------------------------------

// Potential (V) to DAC word: E / 3.2768 x 32768 + 32768 + 0.01 (0 V is 32768, 3.0 V 62768).
int InchwormPotentialToCode(float volts);
// Motor drive level (V) to DAC word: V / 10 x 65535 + 0.1.
int InchwormMotorVoltsToCode(float volts);
// Sensitivity index 0..9 (1e-3 .. 1e-12 A/V) to the converter's code and extra gain stages:
// 0..6 are the code itself, 7..9 code 6 with 1..3 extra stages; the scale is 10^-(k+3) A/V.
// False for any other index (nothing changed).
bool InchwormSensitivityToCode(int index, int& code, int& extraGain, float& scaleAmpsPerVolt);
// A 3-byte offset-binary converter reading to volts: (r - 8388608) x 20 / 8388608.
double InchwormAdcVolts(double reading);

// ---- A move ------------------------------------------------------------------------------

// Microns per click of an axis.
float InchwormUmPerClick(int axis);
// The upper turning point of a move: X and Y forward and Z always at the high point; X and Y
// reverse at low + trunc((high - low) x ratio + 0.0001).
int InchwormStrokeEnd(int axis, int direction, float ratio);
// DAC codes per answer: the whole stroke above 1000/12 clicks/s (f = rate / um per click),
// else trunc(stroke x f / (1000 - 10 f)), at least 1.
int InchwormStep(int strokeLength, double rate, double umPerClick);
// Answers a move of |travel| um takes: trunc(stroke x (travel / um per click) / step).
int64_t InchwormAnswers(int strokeLength, double travel, double umPerClick, int step);

// Where the waveform of one axis stands during a move.
struct InchwormWave {
    int pos = 3000;
    int phase = 0;
    int clicks = 0;
    int rising = 0;
};
// One answered step: the waveform moves by `step`; across a turning point the excess is
// reflected, the direction of the sweep turns, the phase flips and the click count moves by
// +1 (direction 1) or -1 (direction 0).
void InchwormAdvance(InchwormWave& wave, int step, int strokeEnd, int low, int direction);

// The absolute position (um) of an axis from the process-wide state: click count x u plus the
// fraction of the present half-cycle. X and Y first lift their stroke end to a position beyond
// it.
double InchwormPositionUm(int axis);

} // namespace qrx
