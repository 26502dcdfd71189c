// What chronopotentiometry and potentiometric stripping share: the status-byte stream that the
// instrument sends under current control (a status byte, in the averaging modes a byte to drop,
// then the values; status 99 ends the run), the potential channel's gain and range, the limit
// thresholds on the scale of the raw sums, and the halving of a full buffer.
#pragma once

#include <cstdint>

#include "platform/gfx/device_context.h"

namespace qrx {

class CRunEngine;

namespace cpstream {

// Statuses of a record.
constexpr int kCathodic = 0, kAnodic = 1, kHoldAnodic = 2, kHoldCathodic = 3;

// One record: its status and raw values (the second only in the two-channel modes).
struct Record {
    int status = 0;
    float r1 = 0.0f, r2 = 0.0f;
};

// Bytes of one value of `mode` (1, 2, 11, 16: two; 3, 13, 18: three; 4, 14, 19: four).
int ValueWidth(int mode);
// The modes whose record carries a byte to drop after the status.
bool HasDroppedByte(int mode);

// Reads the next record of `mode` with the engine's readers (each read timed by the data
// deadline, pumping, serving Stop). False when the run ends here: status 99, a stop or a lost
// link (block word 172 set); the record in hand is then not complete. With `update` the
// display is refreshed after the value (the single-channel modes 2, 3 and 4).
bool ReadRecord(CRunEngine& e, platform::DeviceContext* dc, int mode, bool dual, bool update, Record& rec);

// The potential channel's gain stages and range for the larger of |High E| and |Low E| (with
// `select` false: no stages, the 10 V range): block words 213..215, the stages and ranges
// sent, 5 ms; returns the factor g (1, 10 or 100).
float SelectPotentialGain(CRunEngine& e, bool select = true);
// Block words 321/322 (Low E) and 323/324 (High E): each limit as the raw sum the instrument
// sends for it at gain g with N of block word 465, low 16 bits first.
void SetLimitThresholds(CRunEngine& e, float g);
// The single-channel data mode for the interval iv: 1 (the instrument's own average) below
// block word 468, else 3 or 4 (sums of N); block words 288, 289, 295 and 465. With
// `powerOfTwo` mode 1 averages the largest power of two of conversions that fits.
void ChooseDataMode(CRunEngine& e, float iv, bool powerOfTwo);

// Halves `m` points from `first`: X keeps every second (odd) time, Y the mean of each pair.
void CompactPairs(float* X, float* Y, int first, int m);
// A second curve in Y from `first` halved the same way (its times are the first curve's).
void CompactValues(float* Y, int first, int m);

// The one-pane Y range grown in 0.1 V steps until it holds `v`: the new minimum and maximum,
// computed at once. False when nothing changes (v within the range, or not finite).
bool GrowPotentialRange(float v, float& yMin, float& yMax);

} // namespace cpstream
} // namespace qrx
