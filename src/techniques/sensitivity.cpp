/*
 * Turns a current sensitivity in A/V into a list position and back, using constant tables of
 * decades and thresholds. A scale object joins one value list with one descending ladder, and two
 * such scales are built on first use and shared by reference afterwards. The free functions pick a
 * scale, or index the decade table directly, and apply the range of the encoding they serve.
 * Nothing here changes after construction, so calls do not depend on their order.
 */
#include "techniques/sensitivity.h"

#include <array>

#include "techniques/technique_id.h"

namespace qrx {

namespace {

// The decades 10^0 .. 10^-13 as single-precision values.
constexpr std::array<float, 14> kDecades{1.0f,  0.1f,  0.01f, 1e-3f,  1e-4f,  1e-5f,  1e-6f,
                                         1e-7f, 1e-8f, 1e-9f, 1e-10f, 1e-11f, 1e-12f, 1e-13f};

// Record positions 0..11: 0.1 .. 1e-12 A/V.
constexpr std::array<float, 12> kRecordDecades{0.1f,  0.01f, 1e-3f, 1e-4f,  1e-5f,  1e-6f,
                                               1e-7f, 1e-8f, 1e-9f, 1e-10f, 1e-11f, 1e-12f};
// Chronocoulometry's charge ranges after the list: 1e-6 .. 1e-9 C/V.
constexpr std::array<float, 4> kChargeDecades{1e-6f, 1e-7f, 1e-8f, 1e-9f};

// Rows must run from the largest threshold down, because the search stops at the first one
// exceeded. The factor 1.001 keeps a decade in its own row: 0.01f is not above 0.01001, so it
// falls to row 1 (0.01), while 0.02 takes row 0 (0.1).
constexpr std::array<SensLadderRow, 12> kDecadeLadder{{
    {0.01001, 0, 0.1f},
    {0.001001, 1, 0.01f},
    {0.0001001, 2, 1e-3f},
    {1.001e-5, 3, 1e-4f},
    {1.001e-6, 4, 1e-5f},
    {1.001e-7, 5, 1e-6f},
    {1.001e-8, 6, 1e-7f},
    {1.001e-9, 7, 1e-8f},
    {1.001e-10, 8, 1e-9f},
    {1.001e-11, 9, 1e-10f},
    {1.001e-12, 10, 1e-11f},
    {1.001e-13, 11, 1e-12f},
}};

// The sampling scheme's list: 1 A/V at position 0, then the record's decades one place on.
constexpr std::array<SensLadderRow, 13> kSamplingLadder{{
    {0.1001, 0, 1.0f},
    {0.01001, 1, 0.1f},
    {0.001001, 2, 0.01f},
    {0.0001001, 3, 1e-3f},
    {1.001e-5, 4, 1e-4f},
    {1.001e-6, 5, 1e-5f},
    {1.001e-7, 6, 1e-6f},
    {1.001e-8, 7, 1e-7f},
    {1.001e-9, 8, 1e-8f},
    {1.001e-10, 9, 1e-9f},
    {1.001e-11, 10, 1e-10f},
    {1.001e-12, 11, 1e-11f},
    {1.001e-13, 12, 1e-12f},
}};

// Electrochemical noise keeps its potential gain (x1, x10, x100, x1000) in the second index.
constexpr int kNoiseGainCount = 4;

} // namespace

float SensitivityScale::ValueAt(int index, float otherwise) const
{
    if (index >= 0 && std::size_t(index) < values.size()) return values[std::size_t(index)];
    if (!extraValues.empty() && index >= extraFirst && std::size_t(index - extraFirst) < extraValues.size())
        return extraValues[std::size_t(index - extraFirst)];
    return otherwise;
}

// The present value is handed in as the fallback, which is what leaves it unchanged for an unknown
// index.
void SensitivityScale::ApplyIndex(int index, float& value) const { value = ValueAt(index, value); }

bool SensitivityScale::SetIndexFromValue(int technique, int& index, float& value) const
{
    // Here `index` is an input too, so it must be set before the call: with TECH_CC and index 13
    // the result is 1e-7, whatever `value` held.
    if (technique == extraTechnique && !extraValues.empty() && index >= extraFirst &&
        std::size_t(index - extraFirst) < extraValues.size()) {
        value = extraValues[std::size_t(index - extraFirst)];
        return true;
    }
    const double v = value;
    // There is no upper limit: 5.0 also takes the first row and is cut to its value. NaN fails
    // each comparison and reaches the code below the loop.
    for (const SensLadderRow& row : ladder) {
        if (v > row.above) {
            index = row.index;
            value = row.value;
            return true;
        }
    }
    // Both outputs change here although the result is still false, so false alone does not mean
    // that they were left untouched.
    if (belowLast == BelowLast::LastEntry && !ladder.empty()) {
        index = ladder.back().index;
        value = ladder.back().value;
    }
    return false;
}

const SensitivityScale& DecadeSensitivityScale()
{
    static const SensitivityScale scale{kRecordDecades,        kDecadeLadder,  SensitivityScale::BelowLast::Keep,
                                        kFirstChargeSensIndex, kChargeDecades, TECH_CC};
    return scale;
}

const SensitivityScale& SamplingSensitivityScale()
{
    // Extras are empty and their technique is -1, so a lookup on this scale goes through the
    // ladder alone.
    static const SensitivityScale scale{std::span<const float>(kDecades.data(), 13), kSamplingLadder,
                                        SensitivityScale::BelowLast::Keep, 0, {}, -1};
    return scale;
}

bool RecordSensIndexFromValue(int technique, int& index, float& value)
{
    const SensitivityScale& scale = technique == TECH_SMPL ? SamplingSensitivityScale() : DecadeSensitivityScale();
    return scale.SetIndexFromValue(technique, index, value);
}

bool RecordSensIndex2FromValue(int technique, int& index, float& value)
{
    if (technique == TECH_ECN && index >= 0 && index < kNoiseGainCount) return true;
    return AmpsPerVoltToSensIndex(value, index, value);
}

float SensIndexToAmpsPerVolt(int index)
{
    // The check must come before ValueAt, which would answer 12..15 with a charge range in C/V.
    if (index < 0 || std::size_t(index) >= kRecordDecades.size()) return 0.0f;
    return DecadeSensitivityScale().ValueAt(index, 0.0f);
}

float ChargeSensIndexToCoulombsPerVolt(int index)
{
    if (index < kFirstChargeSensIndex || index > kLastChargeSensIndex) return 0.0f;
    return DecadeSensitivityScale().ValueAt(index, 0.0f);
}

bool AmpsPerVoltToSensIndex(float amps, int& index, float& value)
{
    // The ladder alone: the charge ranges are the record's concern (SetIndexFromValue).
    float v = amps;
    // Working on copies keeps the caller's index and value intact when no row matches.
    int k = index;
    if (!DecadeSensitivityScale().SetIndexFromValue(-1, k, v)) return false;
    index = k;
    value = v;
    return true;
}

float SamplingSensPosToAmpsPerVolt(int position)
{
    if (position < 0 || position > 12) return 0.0f;
    return kDecades[static_cast<std::size_t>(position)];
}

float ImpBandSensPosToAmpsPerVolt(int position)
{
    if (position < 1 || position > 13) return 0.0f;
    // Position 0 means automatic, so the decades start one place later: 1 gives 1 A/V and 13 gives
    // 1e-12.
    return kDecades[static_cast<std::size_t>(position - 1)];
}

float ImpListSensPosToAmpsPerVolt(int position)
{
    if (position < 1 || position > 12) return 0.0f;
    // No shift here: position 1 is already 0.1 A/V, one decade below position 1 of the band list.
    return kDecades[static_cast<std::size_t>(position)];
}

} // namespace qrx
