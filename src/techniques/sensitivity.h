// The encodings of a current sensitivity. One word has several: the parameter record's index,
// chronocoulometry's charge indexes, the impedance band list positions and the impedance list
// positions. Each has its own named conversion here, so no caller guesses which one it holds.
#pragma once

#include <span>

namespace qrx {

// One sensitivity ladder row: a value above `above` (compared in double precision) takes
// list position `index` and the rounded value `value`.
struct SensLadderRow {
    double above;
    int index;
    float value;
};

// A record's sensitivity scale as data: the list of its "Sensitivity (A/V)" combo (position
// -> A/V), the ladder that turns a value back into a position, what a value below the last
// threshold does, and the charge ranges some chronocoulometry dialogs add after the list.
struct SensitivityScale {
    enum class BelowLast {
        Keep,     // index and value stay as they are
        LastEntry // the last row's index and value
    };
    std::span<const float> values;         // position -> A/V
    std::span<const SensLadderRow> ladder; // from the largest threshold down
    BelowLast belowLast = BelowLast::Keep;
    int extraFirst = 0;                 // position of the first extra charge range
    std::span<const float> extraValues; // C/V of positions extraFirst.. (none: empty)
    int extraTechnique = -1;            // the technique whose index in the extras is kept

    // The value at `index` in the list or the extras, or `otherwise` for any other index.
    float ValueAt(int index, float otherwise) const;
    // After a confirmed edit: `value` becomes the value at `index`; an index outside the list
    // and the extras leaves it.
    void ApplyIndex(int index, float& value) const;
    // The ladder: the first row whose threshold `value` exceeds sets `index` and `value`;
    // returns false when none does (then BelowLast decides). For `technique` ==
    // extraTechnique with `index` among the extras, the index is kept and the value taken
    // from the extras.
    bool SetIndexFromValue(int technique, int& index, float& value) const;
};

// The decades of the record in use: positions 0..11 are 0.1 .. 1e-12 A/V, thresholds just
// above the next lower decade (0.01001 .. 1.001e-13), chronocoulometry's charge ranges 12..15
// (1e-6 .. 1e-9 C/V). The named conversions below are this instance.
const SensitivityScale& DecadeSensitivityScale();

// Record sensitivity index k (0..11) -> 10^-(k+1) A/V, as a single-precision value
// (0 -> 0.1 A/V, 4 -> 1e-5 A/V, 11 -> 1e-12 A/V). Returns 0 for an index outside 0..11.
float SensIndexToAmpsPerVolt(int index);

inline constexpr int kFirstChargeSensIndex = 12; // chronocoulometry only
inline constexpr int kLastChargeSensIndex = 15;
// Chronocoulometry's extra channel-1 indexes 12..15 -> 1e-6..1e-9 C/V. Returns 0 outside.
float ChargeSensIndexToCoulombsPerVolt(int index);

// Sensitivity value -> record index, rounded up to the next decade with a 0.1 % tolerance for
// values that sit on a decade in single precision: the first row whose threshold
// (the next lower decade x 1.001) the value exceeds. Returns false and leaves both outputs
// untouched when the value exceeds none (1.001e-13 or less, zero, negative or NaN).
bool AmpsPerVoltToSensIndex(float amps, int& index, float& value);

// Sampling scheme list position k (0..12) -> 10^-k A/V (0 -> 1 A/V, 12 -> 1e-12 A/V), a decade
// above the record index of the same number. Returns 0 outside 0..12.
float SamplingSensPosToAmpsPerVolt(int position);

// The sampling scheme's list as a scale: positions 0..12 are 1 .. 1e-12 A/V.
const SensitivityScale& SamplingSensitivityScale();

// A parameter record's sensitivity index of `technique` from its value, in the encoding the
// technique's dialog lists it in: the sampling scheme's list position for the sampling
// scheme, the decade index (chronocoulometry's charge ranges kept) for every other technique.
// As SensitivityScale::SetIndexFromValue: false when no row takes the value.
bool RecordSensIndexFromValue(int technique, int& index, float& value);
// The second index: electrochemical noise keeps its potential gain there (0..3: x1 .. x1000),
// which no sensitivity value gives, so a gain stays as it is (true); any other index, and every
// other technique's, is the decade index of the value (AmpsPerVoltToSensIndex).
bool RecordSensIndex2FromValue(int technique, int& index, float& value);

// Impedance band list position (element of m_nImpSens): 0 automatic, k 1..13 a fixed
// 10^-(k-1) A/V. Returns 0 for automatic or an invalid position.
float ImpBandSensPosToAmpsPerVolt(int position);

// Impedance - time / impedance - potential list position (element 1 of m_nImpSens):
// 0 automatic, k 1..12 a fixed 10^-k A/V. Returns 0 for automatic or an invalid position.
float ImpListSensPosToAmpsPerVolt(int position);

} // namespace qrx
