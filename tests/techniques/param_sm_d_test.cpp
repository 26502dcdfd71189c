#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "techniques/param_editor.h"
#include "techniques/param_sm_c.h"
#include "techniques/sensitivity.h"

namespace qrx {
namespace {

struct SensCase {
    float value;
    int index;    // expected index (start index 7 when unchanged)
    float result; // expected value
};

TEST(SetSensitivityIndex, RoundsUpToTheDecade)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const SensCase cases[] = {
        {0.05f, 0, 0.1f},
        {0.01f, 1, 0.01f},
        {0.0100099f, 1, 0.01f},
        {0.0101f, 0, 0.1f},
        {1e-6f, 5, 1e-6f},
        {1.0009e-6f, 5, 1e-6f},
        // Rounded up to the decade above, like every other value between two decades.
        {2e-9f, 7, 1e-8f},
        {1e-9f, 8, 1e-9f},
        {1000.0f, 0, 0.1f},
        {1e-12f, 11, 1e-12f},
        {1.5e-13f, 11, 1e-12f},
        // Too small, zero, negative or NaN: unchanged.
        {1e-13f, 7, 1e-13f},
        {0.0f, 7, 0.0f},
        {-0.5f, 7, -0.5f},
    };
    for (const SensCase& c : cases) {
        SCOPED_TRACE(c.value);
        CParamSmD p;
        p.m_nTechnique = TECH_CV;
        p.m_nSensIndex = 7;
        p.m_fSensitivity = c.value;
        p.SetSensitivityIndex();
        EXPECT_EQ(p.m_nSensIndex, c.index);
        EXPECT_EQ(p.m_fSensitivity, c.result);

        CParamSmD q;
        q.m_nSensIndex2 = 7;
        q.m_fSensitivity2 = c.value;
        q.SetSensitivityIndex2();
        EXPECT_EQ(q.m_nSensIndex2, c.index);
        EXPECT_EQ(q.m_fSensitivity2, c.result);

        CParamSmC old;
        old.m_nSensIndex = 7;
        old.m_fSensitivity = c.value;
        old.SetSensitivityIndex();
        EXPECT_EQ(old.m_nSensIndex, c.index);
    }
    CParamSmD p;
    p.m_nSensIndex = 7;
    p.m_fSensitivity = nan;
    p.SetSensitivityIndex();
    EXPECT_EQ(p.m_nSensIndex, 7);
}

TEST(SetSensitivityIndex, ChronocoulometryChargeIndexes)
{
    struct {
        int technique;
        int index;
        int expectIndex;
        float expectValue;
    } const cases[] = {
        {TECH_CC, 12, 12, 1e-6f}, {TECH_CC, 14, 14, 1e-8f},
        {TECH_CC, 15, 15, 1e-9f}, {TECH_CC, 16, 2, 0.001f}, // outside 12..15: the value path
        {TECH_CA, 14, 2, 0.001f},                           // not chronocoulometry: the index is ignored
    };
    for (const auto& c : cases) {
        CParamSmD p;
        p.m_nTechnique = c.technique;
        p.m_nSensIndex = c.index;
        p.m_fSensitivity = 0.0005f;
        p.SetSensitivityIndex();
        EXPECT_EQ(p.m_nSensIndex, c.expectIndex);
        EXPECT_EQ(p.m_fSensitivity, c.expectValue);
    }
}

// A record turns a value back into the index its technique's dialog lists it by: the sampling
// scheme's list counts from 1 A/V (position k is 10^-k A/V), and the noise run keeps its
// potential gain (0..3: x1 .. x1000) in the second index, which no value gives.
TEST(SetSensitivityIndex, EachTechniqueGetsTheIndexOfItsOwnList)
{
    struct {
        int technique;
        float value;
        int expectIndex;
        float expectValue;
    } const firstCases[] = {
        {TECH_SMPL, 1.0f, 0, 1.0f},     {TECH_SMPL, 0.1f, 1, 0.1f},    {TECH_SMPL, 1e-3f, 3, 1e-3f},
        {TECH_SMPL, 4e-4f, 3, 1e-3f},   {TECH_SMPL, 1e-12f, 12, 1e-12f}, {TECH_CV, 1e-3f, 2, 1e-3f},
        {TECH_CV, 1.0f, 0, 0.1f}, // the record's list starts at 0.1 A/V
    };
    for (const auto& c : firstCases) {
        for (int generation = 0; generation < 2; ++generation) {
            int index = -1;
            float value = c.value;
            if (generation == 0) {
                CParamSmD p;
                p.m_nTechnique = c.technique;
                p.m_fSensitivity = c.value;
                p.SetSensitivityIndex();
                index = p.m_nSensIndex, value = p.m_fSensitivity;
            } else {
                CParamSmC p;
                p.m_nTechnique = c.technique;
                p.m_fSensitivity = c.value;
                p.SetSensitivityIndex();
                index = p.m_nSensIndex, value = p.m_fSensitivity;
            }
            EXPECT_EQ(index, c.expectIndex) << c.technique << " " << c.value;
            EXPECT_EQ(value, c.expectValue) << c.technique << " " << c.value;
        }
    }
    // The sampling list's position of a value and the value of a position agree.
    for (int k = 0; k <= 12; ++k) {
        CParamSmD p;
        p.m_nTechnique = TECH_SMPL;
        p.m_fSensitivity = SamplingSensPosToAmpsPerVolt(k);
        p.SetSensitivityIndex();
        EXPECT_EQ(p.m_nSensIndex, k);
    }

    struct {
        int technique;
        int index;
        int expectIndex;
    } const secondCases[] = {
        {TECH_ECN, 0, 0}, {TECH_ECN, 2, 2}, {TECH_ECN, 3, 3},
        {TECH_ECN, 5, 5}, // no gain: the value's decade (1e-6 A/V)
        {TECH_ECN, -1, 5}, {TECH_CV, 2, 5}, // another technique: the value's decade
    };
    for (const auto& c : secondCases) {
        CParamSmD p;
        p.m_nTechnique = c.technique;
        p.m_nSensIndex2 = c.index;
        p.m_fSensitivity2 = 1e-6f;
        p.SetSensitivityIndex2();
        EXPECT_EQ(p.m_nSensIndex2, c.expectIndex) << c.technique << " " << c.index;
        EXPECT_EQ(p.m_fSensitivity2, 1e-6f);
    }
}

TEST(SensitivityEncodings, NamedConversions)
{
    EXPECT_EQ(SensIndexToAmpsPerVolt(0), 0.1f);
    EXPECT_EQ(SensIndexToAmpsPerVolt(4), 1e-5f);
    EXPECT_EQ(SensIndexToAmpsPerVolt(11), 1e-12f);
    EXPECT_EQ(SensIndexToAmpsPerVolt(12), 0.0f);
    EXPECT_EQ(ChargeSensIndexToCoulombsPerVolt(13), 1e-7f);
    EXPECT_EQ(ImpBandSensPosToAmpsPerVolt(0), 0.0f); // automatic
    EXPECT_EQ(ImpBandSensPosToAmpsPerVolt(1), 1.0f);
    EXPECT_EQ(ImpBandSensPosToAmpsPerVolt(13), 1e-12f);
    EXPECT_EQ(ImpListSensPosToAmpsPerVolt(1), 0.1f);
    EXPECT_EQ(ImpListSensPosToAmpsPerVolt(12), 1e-12f);
    EXPECT_EQ(ImpListSensPosToAmpsPerVolt(13), 0.0f);
    // Index and value agree both ways for every record index.
    for (int k = 0; k <= 11; ++k) {
        int index = -1;
        float value = 0;
        ASSERT_TRUE(AmpsPerVoltToSensIndex(SensIndexToAmpsPerVolt(k), index, value));
        EXPECT_EQ(index, k);
    }
}

TEST(ApplySensitivityIndexes, IndexesToValues)
{
    struct {
        int index;
        int index2;
        float value;
        float value2;
    } const cases[] = {
        {0, 11, 0.1f, 1e-12f},
        {13, 4, 1e-7f, 1e-5f}, // charge index, whatever the technique
        {16, 12, 0.5f, 0.5f},  // indexes no row names leave the values
        {-1, -1, 0.5f, 0.5f},
    };
    for (const auto& c : cases) {
        CParamSmD p;
        p.m_nTechnique = TECH_CV;
        p.m_nSensIndex = c.index;
        p.m_nSensIndex2 = c.index2;
        p.m_fSensitivity = p.m_fSensitivity2 = 0.5f;
        p.ApplySensitivityIndexes();
        EXPECT_EQ(p.m_fSensitivity, c.value);
        EXPECT_EQ(p.m_fSensitivity2, c.value2);
    }
}

TEST(ParamRecord, ConstructorDefaults)
{
    CParamSmD p;
    EXPECT_EQ(p.m_nSensIndex, 4);
    EXPECT_EQ(p.m_fSensitivity, 1e-6f);
    EXPECT_EQ(p.m_fSampleWidth, 0.0167f);
    EXPECT_EQ(p.m_fAvrgCycles[5], 10.0f);
    EXPECT_EQ(p.m_fAvrgCycles[6], 5.0f);
    EXPECT_EQ(p.m_fStepTime[5], 100.0f);
    EXPECT_EQ(p.m_fStepTime2[0], 0.0f);
    EXPECT_EQ(p.m_nPointsPerDecade[10], 1);
    EXPECT_EQ(p.m_nScalesDuringRun, 3);
    EXPECT_EQ(p.m_bSimulation, 1);
    EXPECT_EQ(p.m_nSmplPoints, 4096);
    EXPECT_EQ(p.m_fTolerance, 5.0f);
    EXPECT_EQ(p.m_fImpedance, 100000.0f);
    EXPECT_EQ(p.m_nModel, kModelNumberSm00);
    EXPECT_EQ(p.m_nTechnique, TECH_CV);
}

} // namespace
} // namespace qrx

namespace qrx {
namespace {

class FakeEditor : public ParamEditor {
public:
    int EditParameters(CParamSmD& record) override
    {
        record.m_fInitE = 0.25f;
        return 0; // cancelled
    }
};

TEST(ParamRecord, EditParametersGoesThroughTheInstalledEditor)
{
    CParamSmD p;
    EXPECT_EQ(p.EditParameters(), 1); // no dialog shown
    FakeEditor editor;
    SetParamEditor(&editor);
    EXPECT_EQ(p.EditParameters(), 0);
    EXPECT_EQ(p.m_fInitE, 0.25f);
    SetParamEditor(nullptr);
}

TEST(ParamRecord, CheckParametersReadsTheProgramSettings)
{
    const ParamCheckEnvironment saved = CurrentParamCheckEnvironment();
    ParamCheckEnvironment sparse;
    sparse.dataPointInterval = kSparseStepRecordingDataPointInterval;
    SetParamCheckEnvironment(sparse);
    CParamSmD p;
    p.m_nTechnique = TECH_STEP;
    p.m_fStepTime2.fill(100);
    p.m_fCycles = 1;
    p.m_fSampleInterval = 0.0001f; // 12 x 100 s would need 12 M points
    p.CheckParameters();
    EXPECT_EQ(p.m_fSampleInterval, 0.0001f);
    SetParamCheckEnvironment(saved);
    p.CheckParameters();
    EXPECT_FLOAT_EQ(p.m_fSampleInterval, 0.0064f);
}

} // namespace
} // namespace qrx
