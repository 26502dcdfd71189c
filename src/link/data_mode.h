// The data modes of the DC loops: how the instrument encodes the values of one point, per loop
// and mode (the mode travels in the start command, and one number means different streams in
// different loops). The host's loops pick their readers from this table and the emulator its
// encoders, so both ends read the stream the same way.
#pragma once

#include <array>
#include <cstdint>

namespace qrx {

// The loops whose streams the table knows.
enum class DataLoop : uint8_t {
    CvLsv, // cyclic and linear sweep
    CvTwoChannel,
    Tafel,
    Dpv, // differential pulse: two sums per point
    Npv, // normal pulse: one sum
    DpvTwoChannel,
    NpvTwoChannel,
    Scv,
    ScvTwoChannel,
    Swv, // forward and reverse per point
    SwvTwoChannel,
    Ca, // chronoamperometry and chronocoulometry
    CaTwoChannel,
    It, // i-t, AC amperometry, open circuit potential - time
    ItTwoChannel,
};

// One value of a point: `bytes` wide on the link, of channel 1 or 2; a sensitivity byte
// (bytes 1) reports the instrument's range for the value after it.
struct DataValue {
    uint8_t bytes = 2;
    uint8_t channel = 1;
    bool sensitivity = false;
};

struct DataModeLayout {
    std::array<DataValue, 4> values{};
    uint8_t count = 0;       // values of one group, in stream order
    bool repeated = false;   // the group comes K times per point (the loop averages)
    bool afterSweep = false; // the values come after the whole sweep
    bool sums = false;       // the values are sums of N conversions (divide by block word 465)
    bool polls = true;       // the loop polls Stop and Pause after each point
};

// The layout of `mode` in `loop`; false for a mode the loop does not use.
bool DataModeLayoutOf(DataLoop loop, int mode, DataModeLayout* out);

} // namespace qrx
