#include "techniques/sensitivity.h"

#include <array>

namespace qrx {

namespace {

// The decades 10^0 .. 10^-13 as single-precision values.
constexpr std::array<float, 14> kDecades{1.0f,  0.1f,  0.01f, 1e-3f,  1e-4f,  1e-5f,  1e-6f,
                                         1e-7f, 1e-8f, 1e-9f, 1e-10f, 1e-11f, 1e-12f, 1e-13f};

struct SensRow {
    double above; // the value must exceed this (compared in double precision)
    int index;
};

constexpr std::array<SensRow, 12> kSensThresholds{{
    {0.01001, 0},
    {0.001001, 1},
    {0.0001001, 2},
    {1.001e-5, 3},
    {1.001e-6, 4},
    {1.001e-7, 5},
    {1.001e-8, 6},
    {1.001e-9, 7},
    {1.001e-10, 8},
    {1.001e-11, 9},
    {1.001e-12, 10},
    {1.001e-13, 11},
}};

} // namespace

float SensIndexToAmpsPerVolt(int index)
{
    if (index < 0 || index > 11) return 0.0f;
    return kDecades[static_cast<std::size_t>(index + 1)];
}

float ChargeSensIndexToCoulombsPerVolt(int index)
{
    if (index < kFirstChargeSensIndex || index > kLastChargeSensIndex) return 0.0f;
    return kDecades[static_cast<std::size_t>(index - kFirstChargeSensIndex + 6)];
}

bool AmpsPerVoltToSensIndex(float amps, int& index, float& value)
{
    const double v = amps;
    for (const SensRow& row : kSensThresholds) {
        if (v > row.above) {
            index = row.index;
            value = SensIndexToAmpsPerVolt(row.index);
            return true;
        }
    }
    return false;
}

float SamplingSensPosToAmpsPerVolt(int position)
{
    if (position < 0 || position > 12) return 0.0f;
    return kDecades[static_cast<std::size_t>(position)];
}

float ImpBandSensPosToAmpsPerVolt(int position)
{
    if (position < 1 || position > 13) return 0.0f;
    return kDecades[static_cast<std::size_t>(position - 1)];
}

float ImpListSensPosToAmpsPerVolt(int position)
{
    if (position < 1 || position > 12) return 0.0f;
    return kDecades[static_cast<std::size_t>(position)];
}

} // namespace qrx
