// The instrument's side of the data modes: the values of a point encoded as the layout of the
// loop and mode says (link/data_mode.h), each taken from the cell at its present state, and an
// activity that streams the points of a run.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "emulator/instrument.h"
#include "link/data_mode.h"

namespace qrx::emulator {

// What a data channel carries in a run.
enum class ChannelSignal : uint8_t {
    Current,       // the working electrode's current through converter 1 (at the applied potential)
    SecondCurrent, // the second working electrode's current (at E2) through converter 2
    Potential,     // the applied potential, negated like every potential reading, times the gain stages
    Auxiliary,     // the auxiliary input, negated
    CellPotential, // the cell's own potential under current control, negated, times the gain stages
    CellCurrent,   // the current through the cell, as volts (1 V a 1 A), negated
};

struct PointFeed {
    ChannelSignal channel1 = ChannelSignal::Current;
    ChannelSignal channel2 = ChannelSignal::SecondCurrent;
    // Conversions in a sum: [0] the run's N, [1] to [4] the counts of the pulse pairs.
    std::array<uint32_t, 5> counts{1, 1, 1, 1, 1};
    uint8_t status = 0;           // the record's status byte
    double auxiliaryVolts = 0.0;  // the voltage on the auxiliary input
    bool autoSensitivity = false; // the instrument picks each channel's range before its byte
};

// The unrounded ADC code of data channel `channel` (1 or 2) now.
double SignalReading(Instrument& ins, const PointFeed& feed, int channel);

// One group of `layout` (repeat it for the loops that average K groups). A record whose status
// is the end status carries nothing after its status byte.
std::vector<uint8_t> EncodeDataGroup(Instrument& ins, const DataModeLayout& layout, const PointFeed& feed);
void SendDataGroup(Instrument& ins, const DataModeLayout& layout, const PointFeed& feed);

// A run's data: `points` points, one every `intervalMs` of emulated time from the start, each
// `passes` groups of the layout taken when the point falls due, at the end of its interval.
// `beforePoint` (may be empty) moves the cell for point k at the start of that interval (a
// sweep's next potential); the cell then lives through the interval and each value reads it
// over the run's N conversions at the interval's end. A
// post-run layout keeps the points and sends them all after the last one; a status layout
// ends with the end status. ESC ends the stream (the instrument's own handling).
class DataStreamActivity final : public Activity {
public:
    // Moves the cell to each of its events itself.
    bool DrivesCell() const override { return true; }
    DataStreamActivity(DataModeLayout layout, PointFeed feed, int points, double intervalMs, double startMs,
                       int passes = 1, std::function<void(Instrument&, int)> beforePoint = {});
    bool Tick(Instrument& ins, double now_ms) override;
    // A pause holds the program: the points after it fall due later by the paused time.
    bool OnControl(Instrument& ins, uint8_t byte) override;
    int PointsTaken() const { return taken_; }

private:
    void MoveCell(Instrument& ins);

    DataModeLayout layout_;
    PointFeed feed_;
    int points_, passes_, taken_ = 0;
    bool begun_ = false;
    double intervalMs_, startMs_;
    double pausedAt_ = -1.0;
    std::function<void(Instrument&, int)> beforePoint_;
    std::vector<uint8_t> held_; // post-run values not yet sent
};

} // namespace qrx::emulator
