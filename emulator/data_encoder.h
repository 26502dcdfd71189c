// The instrument's side of the data modes: the values of a point encoded as the layout of the
// loop and mode says (link/data_mode.h), each taken from the cell at its present state.
#pragma once

#include <array>
#include <cstdint>

#include "link/data_mode.h"

namespace qrx::emulator {

class Instrument;

// What a data channel carries in a run.
enum class ChannelSignal : uint8_t {
    Current,       // the working electrode's current through converter 1 (at the applied potential)
    SecondCurrent, // the second working electrode's current (at E2) through converter 2
    Potential,     // the applied potential, negated like every potential reading, times the gain stages
    Auxiliary,     // the auxiliary input, negated
};

struct PointFeed {
    ChannelSignal channel1 = ChannelSignal::Current;
    ChannelSignal channel2 = ChannelSignal::SecondCurrent;
    // Conversions in a sum: [0] the run's N, [1] to [4] the counts of the pulses.
    std::array<uint32_t, 5> counts{1, 1, 1, 1, 1};
    uint8_t status = 0;           // the record's status byte
    double auxiliaryVolts = 0.0;  // the voltage on the auxiliary input
    bool autoSensitivity = false; // the instrument picks each channel's range before its byte
};

// The unrounded ADC code of `signal` on data channel `channel` (1 or 2) now.
double SignalReading(Instrument& ins, const PointFeed& feed, int channel);

// Sends one group of `layout` (repeat it for the loops that average K groups). A record whose
// status is the end status carries nothing after its status byte.
void SendDataGroup(Instrument& ins, const DataModeLayout& layout, const PointFeed& feed);

} // namespace qrx::emulator
