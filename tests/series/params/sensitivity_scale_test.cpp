// Sensitivity scales as data: the toy's 1-2-5 list against its closed form, the ladder's
// thresholds, the two policies below the last threshold and the kept charge ranges.
#include <gtest/gtest.h>

#include <cmath>

#include "series/params/toy_record.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

// Position k of a 1-2-5 list from 0.1: m x 10^-(k/3 + 1), m = 1, 0.5, 0.2.
float OneTwoFive(int k)
{
    const double m[] = {1.0, 0.5, 0.2};
    return float(m[k % 3] * std::pow(10.0, -(k / 3 + 1)));
}

TEST(SensitivityScale, ToyListIsTheOneTwoFiveSeries)
{
    const SensitivityScale& s = CParamToy::Scale2();
    ASSERT_EQ(s.values.size(), 25u);
    for (int k = 0; k < 25; ++k) EXPECT_EQ(s.ValueAt(k, -1.0f), OneTwoFive(k)) << k;
    EXPECT_EQ(s.ValueAt(25, -1.0f), -1.0f);
}

TEST(SensitivityScale, LadderTakesTheEntryJustAboveTheNextLower)
{
    struct Case {
        float value;
        int index;
        float rounded;
    };
    const Case cases[] = {
        {0.07f, 0, 0.1f},   {2.0f, 0, 0.1f},    {0.05f, 1, 0.05f},    {0.0500101f, 0, 0.1f},
        {3e-6f, 13, 5e-6f}, {1e-6f, 15, 1e-6f}, {1.2e-9f, 23, 2e-9f}, {1e-9f, 24, 1e-9f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        int index = -7;
        float value = c.value;
        EXPECT_TRUE(CParamToy::Scale2().SetIndexFromValue(TECH_CV, index, value));
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(value, c.rounded);
    }
}

TEST(SensitivityScale, BelowTheLastThresholdByPolicy)
{
    for (float v : {0.0f, -1.0f, 1e-13f, std::nanf("")}) {
        SCOPED_TRACE(v);
        // The decades keep index and value.
        CParamToy r;
        r.m_fSensitivity = v;
        r.m_iSensIndex = 7;
        r.SetSensitivityIndex();
        EXPECT_EQ(r.m_iSensIndex, 7);
        EXPECT_EQ(std::isnan(v), std::isnan(r.m_fSensitivity));
        if (!std::isnan(v)) {
            EXPECT_EQ(r.m_fSensitivity, v);
        }
        // The 1-2-5 list of channel 2 takes its last entry.
        r.m_fSensitivity2 = v;
        r.m_iSensIndex2 = 3;
        r.SetSensitivityIndex2();
        EXPECT_EQ(r.m_iSensIndex2, 24);
        EXPECT_EQ(r.m_fSensitivity2, 1e-9f);
    }
}

TEST(SensitivityScale, ChronocoulometryKeepsItsChargeRange)
{
    CParamToy r;
    r.m_iTechnique = TECH_CC;
    r.m_iSensIndex = 14;
    r.m_fSensitivity = 0.5f;
    r.SetSensitivityIndex();
    EXPECT_EQ(r.m_iSensIndex, 14);
    EXPECT_EQ(r.m_fSensitivity, 1e-8f);
    r.m_iTechnique = TECH_CA; // elsewhere the index follows the value
    r.SetSensitivityIndex();
    EXPECT_EQ(r.m_iSensIndex, 7);
    EXPECT_EQ(r.m_fSensitivity, 1e-8f);
}

} // namespace
} // namespace qrx
