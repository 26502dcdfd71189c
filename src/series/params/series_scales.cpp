/*
 * Holds two fixed sensitivity scales as constant tables and hands each out as one shared object. A
 * scale joins a list of values to a ladder whose rows give a threshold, an index into that list
 * and the value at that index. The two arrays of a scale must therefore change together, with rows
 * and values in the same descending order.
 */
#include "series/params/series_scales.h"

#include <array>

namespace qrx {

namespace {

// 1, 0.5, 0.2 times the decades from 0.1 A/V down to 1e-12 A/V.
constexpr std::array<float, 34> kScale125{0.1f,   0.05f,  0.02f,  0.01f,  5e-3f,  2e-3f,  1e-3f, 5e-4f,  2e-4f,
                                          1e-4f,  5e-5f,  2e-5f,  1e-5f,  5e-6f,  2e-6f,  1e-6f, 5e-7f,  2e-7f,
                                          1e-7f,  5e-8f,  2e-8f,  1e-8f,  5e-9f,  2e-9f,  1e-9f, 5e-10f, 2e-10f,
                                          1e-10f, 5e-11f, 2e-11f, 1e-11f, 5e-12f, 2e-12f, 1e-12f};
// A value just above the next lower entry (its leading digit followed by 001) takes the entry.
constexpr std::array<SensLadderRow, 34> kLadder125{{
    {0.05001, 0, 0.1f},      {0.02001, 1, 0.05f},     {0.01001, 2, 0.02f},     {0.005001, 3, 0.01f},
    {0.002001, 4, 5e-3f},    {0.001001, 5, 2e-3f},    {0.0005001, 6, 1e-3f},   {0.0002001, 7, 5e-4f},
    {0.0001001, 8, 2e-4f},   {5.001e-5, 9, 1e-4f},    {2.001e-5, 10, 5e-5f},   {1.001e-5, 11, 2e-5f},
    {5.001e-6, 12, 1e-5f},   {2.001e-6, 13, 5e-6f},   {1.001e-6, 14, 2e-6f},   {5.001e-7, 15, 1e-6f},
    {2.001e-7, 16, 5e-7f},   {1.001e-7, 17, 2e-7f},   {5.001e-8, 18, 1e-7f},   {2.001e-8, 19, 5e-8f},
    {1.001e-8, 20, 2e-8f},   {5.001e-9, 21, 1e-8f},   {2.001e-9, 22, 5e-9f},   {1.001e-9, 23, 2e-9f},
    {5.001e-10, 24, 1e-9f},  {2.001e-10, 25, 5e-10f}, {1.001e-10, 26, 2e-10f}, {5.001e-11, 27, 1e-10f},
    {2.001e-11, 28, 5e-11f}, {1.001e-11, 29, 2e-11f}, {5.001e-12, 30, 1e-11f}, {2.001e-12, 31, 5e-12f},
    {1.001e-12, 32, 2e-12f}, {5.001e-13, 33, 1e-12f},
}};

constexpr std::array<float, 10> kDecades{1e-3f, 1e-4f, 1e-5f, 1e-6f, 1e-7f, 1e-8f, 1e-9f, 1e-10f, 1e-11f, 1e-12f};
// Each threshold lies just above half of its own row's value, for example 5.001e-4 for 1e-3. So
// 6e-4 belongs to 1e-3, while 3e-4 falls through to the row of 1e-4.
constexpr std::array<SensLadderRow, 10> kHalfwayLadder{{
    {0.0005001, 0, 1e-3f},
    {5.001e-5, 1, 1e-4f},
    {5.001e-6, 2, 1e-5f},
    {5.001e-7, 3, 1e-6f},
    {5.001e-8, 4, 1e-7f},
    {5.001e-9, 5, 1e-8f},
    {5.001e-10, 6, 1e-9f},
    {5.001e-11, 7, 1e-10f},
    {5.001e-12, 8, 1e-11f},
    {5.001e-13, 9, 1e-12f},
}};

} // namespace

// Values between two entries go to the larger one: 0.03 misses 0.05001 but passes 0.02001, so it
// takes 0.05. An exact 0.02 stays below 0.02001 and keeps its own row.
const SensitivityScale& OneTwoFiveScale()
{
    static const SensitivityScale scale{kScale125, kLadder125, SensitivityScale::BelowLast::Keep, 0, {}, -1};
    return scale;
}

const SensitivityScale& HalfwayDecadeScale()
{
    static const SensitivityScale scale{kDecades, kHalfwayLadder, SensitivityScale::BelowLast::Keep, 0, {}, -1};
    return scale;
}

} // namespace qrx
