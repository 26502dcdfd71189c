// The data modes of the DC loops: how the instrument encodes the values of one point, per loop
// and mode (the mode travels in the start command, and one number means different streams in
// different loops). The host's loops pick their readers from this table and the emulator its
// encoders, so both ends read the stream the same way.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qrx {

// Values of one group at most (AC voltammetry: four sums and the two peak readings).
inline constexpr std::size_t kMaxDataValues = 8;
// The status byte that ends a chronopotentiometry stream; no value follows it.
inline constexpr uint8_t kDataEndStatus = 99;

// The loops whose streams the table knows. Loops marked "fixed" send no mode: their layout is
// the same whatever mode is asked for.
enum class DataLoop : uint8_t {
    CvLsv, // cyclic and linear sweep
    CvTwoChannel,
    CvTwoChannelSwapped, // two currents with the working electrodes swapped
    Tafel,
    Dpv, // differential pulse (also differential normal pulse): two sums per point
    Npv, // normal pulse: one sum
    DpvTwoChannel,
    NpvTwoChannel,
    Scv,
    ScvTwoChannel,
    Swv, // forward and reverse per point
    SwvTwoChannel,
    Ca, // chronoamperometry and chronocoulometry
    CaTwoChannel,
    It, // i-t and AC amperometry
    ItTwoChannel,
    Ocpt,  // open circuit potential - time: the modes of i-t, polling after every value
    Acv,   // AC and second harmonic AC voltammetry
    Ftacv, // FT AC voltammetry
    Dpa,   // differential pulse amperometry: the mode is a technique option
    DpaTwoChannel,
    Ddpa, // double differential pulse amperometry
    Tpa,  // triple pulse amperometry
    TpaTwoChannel,
    Ipad,     // integrated pulse amperometric detection (fixed)
    SsfSweep, // a sweep sequence of the sweep-step functions
    SsfStep,  // a step sequence of the sweep-step functions
    Step,     // multi-potential steps
    Cp,       // chronopotentiometry and potentiometric stripping: status-byte records
    CpTwoChannel,
    Cpcr,  // chronopotentiometry with current ramp
    Istep, // multi-current steps
    Ecn,   // electrochemical noise, current or potential
    EcnTwoChannel,
    Be, // bulk electrolysis
    BeAutoSensitivity,
    Hmv,         // hydrodynamic modulation voltammetry (fixed)
    SisecmSweep, // surface interrogation SECM, its sweep part
    SisecmStep,  // its transient part
    Lvdt,        // displacement transformer (fixed)
    LvdtSine,    // the transformer read through the sine demodulation
    Smpl,        // sampling scheme
};

enum class DataValueKind : uint8_t {
    Value,       // one conversion (2 bytes) or a sum of conversions (3 to 5 bytes)
    Sensitivity, // the instrument's range for the value of its channel after it (1 byte)
    Status,      // the record's status byte; kDataEndStatus ends the stream
    Ignored,     // a byte the loop reads and drops
    Overflow,    // nonzero when the instrument saw an overflow during the point
};

// One value of a point: `bytes` wide on the link, of channel 1 or 2. A sum is divided by the
// run's N (block words 288/289, as a float in 465) when `divisor` is 0, else by the count of
// the pulse amperometries' pair `divisor`: 1 block words 276/277, 2 278/279, 3 282/283,
// 4 284/285.
struct DataValue {
    uint8_t bytes = 2;
    uint8_t channel = 1;
    DataValueKind kind = DataValueKind::Value;
    uint8_t divisor = 0;
};

struct DataModeLayout {
    std::array<DataValue, kMaxDataValues> values{};
    uint8_t count = 0;       // values of one group, in stream order
    bool repeated = false;   // the group comes K times per point (the loop averages)
    bool afterSweep = false; // the values come after the whole run (post-run transfer)
    bool sums = false;       // the values of 3 bytes and more are sums of N conversions
    bool polls = true;       // the loop polls Stop and Pause after each point
};

// The layout of `mode` in `loop`; false for a mode the loop does not use.
bool DataModeLayoutOf(DataLoop loop, int mode, DataModeLayout* out);

// Bytes of one group on the link.
std::size_t DataGroupBytes(const DataModeLayout& layout);

} // namespace qrx
