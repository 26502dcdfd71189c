// What the table-driven step loops share (sweep-step functions, multi-potential steps and
// multi-current steps): the 152-word sequence table's placement of the potentials on the E1
// DAC, its timer slots and the sample counts of a span.
#pragma once

#include <cstdint>

namespace qrx {

class CRunEngine;

namespace steptable {

// The multi-potential and multi-current step loops' common figures.
inline constexpr int kSteps = 12;                   // steps of a sequence
inline constexpr int kTextX = 100;                  // the run texts' column
inline constexpr float kShortestStep = 0.0009999f;  // a shorter step is not sampled (s)
inline constexpr double kMostSamples = 65535.0;     // samples of one step at the most
inline constexpr float kAxisSamples = 500.0f;       // the first time axis spans this many samples
inline constexpr float kShortestInterval = 0.0001f; // the shortest sample interval (s)
inline constexpr int kRunErrorAllStepsEmpty = 17;   // no step long enough to be sampled

// The cycles of a sequence from the segments setting: its whole part, 0 below 1, at most a
// million.
int32_t CyclesOf(float segments);

// Samples of `span` at `interval`: trunc(span / interval + 0.001), 0 for anything that is not
// a positive finite count, at most 2e9.
int32_t SamplesOf(float span, float interval);

// `interval` doubled while `span` / `interval` is above `most` (at most 64 times).
float DoubledUntil(float span, float interval, double most);

// The potentials lo..hi (V) on the E1 DAC: the coarse step (block words 102, 103) when they
// span more than block word 105, run error 18 (false, nothing sent) when they span more than
// twice that; then the shift that brings the window within the DAC's reach, block words 458
// (Init E less the shift) and 459 (the shift, on the bias), the coarse E range on the
// instrument and the starting potentials. `shift` gets the shift.
bool PlacePotentials(CRunEngine& e, float lo, float hi, float initE, float& shift);

// The timer triple of block words 258, 263, 264 into slot `slot` (0..11) of the table.
void CopyTimerSlot(CRunEngine& e, int slot);

// Mercury drops (600 ms apart, 100 ms after the last).
void MercuryDrops(CRunEngine& e);

} // namespace steptable
} // namespace qrx
