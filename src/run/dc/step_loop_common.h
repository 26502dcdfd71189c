// Pieces the step and pulse loops share (Tafel, pulse, staircase and square wave
// voltammetry): the sum count of the sweep loops, the timer table slots, the overflow text at
// a place of its own, the two panes of the two-channel variants, the steps after a point's
// values are stored, the refusal of a point count the buffers cannot hold and the packing of
// several curves behind one another.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "platform/gfx/device_context.h"

namespace qrx {

class CRunEngine;

namespace steploop {

// The sum count for a window of `window` s when fewer than 256 conversions still go into
// 3-byte sums: block words 288/289 (289 = 0 for 3-byte sums), 465, and the width of a sum
// (3, 4 or 5 bytes; 5 above 65535 conversions, the count capped at 16,776,960).
int SumCountBelow256(CRunEngine& e, float window);

// A timer interval the instrument's timer can count: t within 0 .. 500 s (a negative time, from
// widths that add up to more than the period, counts as none).
float TimerSeconds(float t);

// SetTimerWords(t) (t within the timer's reach) and its three words into slot `slot` of the technique's timer table.
void SetTimerSlot(CRunEngine& e, int slot, float t);

// The overflow test of one value with the text drawn at (x, the line of `lineWord`); beeps
// only on the channel's first overflow of the run. True when the value overflowed.
bool CheckOverflowAt(CRunEngine& e, platform::DeviceContext* dc, float volts, int channel, const char* text, int x,
                     int lineWord = 181);

// The two panes of the two-channel loops: potential from Low E to High E in both, channel 1's
// current within +-block word 463 on the left, channel 2's within +-464 on the right (ranges
// kept in block words 86..93), both with their axes; the whole area selected again.
void DrawTwoPanes(CRunEngine& e, platform::DeviceContext* dc);

// The steps after the values of point k are stored and logged: rescale, status line, plot
// (`right` null: one pane; else the left value in the left pane and *right in the right
// one), the point count k + 1, Stop and Pause when `poll`, a redraw request and the abort
// level of every value of `abortOn` in turn. 1 when the loop must end.
int ShowPoint(CRunEngine& e, platform::DeviceContext* dc, int k, float x, float left, const float* right,
              const std::string& status, bool poll, std::initializer_list<float> abortOn);

// C of the buffer layouts: the points each of X and Y holds (m_nMaxPoints, never more than
// the buffers were given).
int64_t Capacity(const CRunEngine& e);

// True (run error 5 shown) when `points` do not fit into `room` places of a curve; the loop
// then ends before anything is sent for it.
bool RefusedForRoom(CRunEngine& e, double points, int64_t room);

// Moves `curves` curves of m_nPointCount points each, curve j kept from Y index starts[j],
// to follow one another from index 0, each with its own copy of the potentials.
void PackCurves(CRunEngine& e, int curves, const int64_t* starts);

} // namespace steploop
} // namespace qrx
