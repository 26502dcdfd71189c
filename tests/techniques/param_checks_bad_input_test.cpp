// Values that reach the checks from a macro's run command or a damaged document, without any
// dialog range check: zero, negative, not-a-number and infinite. Every check must end and
// leave the fields its loops depend on finite and usable.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "check_case.h"

namespace qrx {
namespace {

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(CheckParametersBadInput, MultiStepIntervalNeverStuck)
{
    for (float bad : {0.0f, -0.001f, kNan, kInf, -kInf}) {
        SCOPED_TRACE(bad);
        test::RecordingHost host;
        CParamSmD p;
        p.m_nTechnique = TECH_STEP;
        p.m_fStepTime.fill(100);
        p.m_fStepTime2.fill(100);
        p.m_fCycles = 1;
        p.m_fSampleInterval = bad;
        p.CheckParameters(ParamCheckEnvironment{});
        // Taken as the dialog's 0.1 ms, then doubled as for that value.
        EXPECT_FLOAT_EQ(p.m_fSampleInterval, 0.0064f);
        EXPECT_EQ(test::ShownWarnings(host), std::vector<int>{20});
    }
    // Not-a-number cycles and infinite step times.
    CParamSmD p;
    p.m_nTechnique = TECH_STEP;
    p.m_fStepTime.fill(100);
    p.m_fStepTime2.fill(100);
    p.m_fStepTime[3] = kInf;
    p.m_fCycles = kNan;
    p.m_fSampleInterval = 0.01f;
    p.CheckParameters(ParamCheckEnvironment{});
    EXPECT_TRUE(std::isfinite(p.m_fSampleInterval));
    EXPECT_EQ(p.m_fCycles, 1.0f);
}

TEST(CheckParametersBadInput, AcAmperometryIntervalAndRunTime)
{
    for (float bad : {0.0f, -1.0f, kNan, kInf}) {
        SCOPED_TRACE(bad);
        CParamSmD p;
        p.m_nTechnique = TECH_ACTB;
        p.m_fSampleInterval = bad;
        p.m_fRunTime = 1.0f;
        p.m_fFrequency = 1.0f;
        p.CheckParameters(ParamCheckEnvironment{});
        EXPECT_FLOAT_EQ(p.m_fSampleInterval, 4e-6f); // from the dialog's 1e-6 s

        CParamSmD q;
        q.m_nTechnique = TECH_ACTB;
        q.m_fSampleInterval = 0.01f;
        q.m_fRunTime = bad;
        q.CheckParameters(ParamCheckEnvironment{});
        EXPECT_FLOAT_EQ(q.m_fSampleInterval, 0.01f);
        EXPECT_FLOAT_EQ(q.m_fRunTime, 0.0001f);
    }
}

TEST(CheckParametersBadInput, TimeBaseRunTimeAndInterval)
{
    for (int technique : {TECH_IT, TECH_OCPT}) {
        for (float bad : {0.0f, -2.0f, kNan}) {
            SCOPED_TRACE(bad);
            CParamSmD p;
            p.m_nTechnique = technique;
            p.m_fRunTime = bad;
            p.m_fSampleInterval = 0.1f;
            p.CheckParameters(ParamCheckEnvironment{});
            EXPECT_FLOAT_EQ(p.m_fRunTime, 0.001f);
            EXPECT_FLOAT_EQ(p.m_fSampleInterval, 0.0001f);

            CParamSmD q;
            q.m_nTechnique = technique;
            q.m_fRunTime = 10.0f;
            q.m_fSampleInterval = bad;
            q.CheckParameters(ParamCheckEnvironment{});
            EXPECT_FLOAT_EQ(q.m_fSampleInterval, 1e-6f);
        }
    }
}

TEST(CheckParametersBadInput, ImpedanceTimeFrequency)
{
    for (float bad : {0.0f, -5.0f, kNan}) {
        SCOPED_TRACE(bad);
        test::RecordingHost host;
        CParamSmD p;
        p.m_nTechnique = TECH_IMPT;
        p.m_fFrequency = bad;
        p.m_fAvrgCycles[5] = 1;
        p.m_fSampleInterval = 10;
        p.CheckParameters(ParamCheckEnvironment{});
        EXPECT_FLOAT_EQ(p.m_fFrequency, 0.0001f);
        EXPECT_FLOAT_EQ(p.m_fSampleInterval, 10001.0f);
        ASSERT_EQ(host.Boxes().size(), 1u);
        EXPECT_EQ(host.Boxes()[0].text, "Sample interval is adjusted to 10001 sec.");
    }
}

TEST(CheckParametersBadInput, ProbeIncrements)
{
    for (float bad : {0.0f, -1.0f, kNan, kInf}) {
        SCOPED_TRACE(bad);
        test::RecordingHost host;
        CParamSmD p;
        p.m_nTechnique = TECH_SECM;
        p.m_fXDistance = 100;
        p.m_fYDistance = 100;
        p.m_fIncrDist = bad;
        p.m_fIncrTime = bad;
        p.CheckParameters(ParamCheckEnvironment{});
        // Distance from the dialog's 0.0001 um, doubled to at most 512 increments.
        EXPECT_FLOAT_EQ(p.m_fIncrDist, 0.0001f * 2048);
        EXPECT_FLOAT_EQ(p.m_fIncrTime, 0.002f);

        CParamSmD q;
        q.m_nTechnique = TECH_PSC;
        q.m_fXDistance = 100;
        q.m_fIncrDist = 10;
        q.m_fIncrTime = bad;
        q.CheckParameters(ParamCheckEnvironment{});
        EXPECT_FLOAT_EQ(q.m_fIncrTime, 0.008f); // 0.002 s, then doubled with warning 19
    }
    // An infinite travel distance still ends.
    CParamSmD p;
    p.m_nTechnique = TECH_SECM;
    p.m_fXDistance = kInf;
    p.m_fYDistance = 100;
    p.m_fIncrDist = 1;
    p.m_fIncrTime = 1;
    p.CheckParameters(ParamCheckEnvironment{});
    EXPECT_TRUE(std::isfinite(p.m_fIncrDist));
    EXPECT_TRUE(std::isfinite(p.m_fIncrTime));
}

// Every id, every float field set to one bad value: the checks must return, and no loop field
// may end up zero, negative or non-finite where a loop depended on it.
TEST(CheckParametersBadInput, EveryTechniqueEndsOnGarbage)
{
    float ParamSmFields::*const scalars[] = {
        &ParamSmFields::m_fInitE,          &ParamSmFields::m_fFinalE,        &ParamSmFields::m_fHighE,
        &ParamSmFields::m_fLowE,           &ParamSmFields::m_fScanRate,      &ParamSmFields::m_fIncrE,
        &ParamSmFields::m_fInitPolarity,   &ParamSmFields::m_fCycles,        &ParamSmFields::m_fSegments,
        &ParamSmFields::m_fSampleInterval, &ParamSmFields::m_fQuietTime,     &ParamSmFields::m_fPulseWidth,
        &ParamSmFields::m_fPulseWidth2,    &ParamSmFields::m_fSampleWidth,   &ParamSmFields::m_fRunTime,
        &ParamSmFields::m_fPulsePeriod,    &ParamSmFields::m_fAmplitude,     &ParamSmFields::m_fFrequency,
        &ParamSmFields::m_fHoldTime,       &ParamSmFields::m_fLowFreq,       &ParamSmFields::m_fHighFreq,
        &ParamSmFields::m_fRotationRate,   &ParamSmFields::m_fPulseDuration, &ParamSmFields::m_fPulse2Duration,
        &ParamSmFields::m_fIncrDist,       &ParamSmFields::m_fIncrTime,      &ParamSmFields::m_fXDistance,
        &ParamSmFields::m_fYDistance,
    };
    for (float bad : {0.0f, -1.0f, kNan, kInf, -kInf, 3e38f, -3e38f}) {
        for (int id = -1; id <= 45; ++id) {
            SCOPED_TRACE(testing::Message() << "id " << id << " value " << bad);
            test::RecordingHost host;
            CParamSmD p;
            p.m_nTechnique = id;
            p.m_bEnableFinalE = 1;
            for (auto field : scalars) p.*field = bad;
            p.m_fStepTime.fill(bad);
            p.m_fStepTime2.fill(bad);
            p.m_fSweepRate.fill(bad);
            p.m_fAvrgCycles.fill(bad);
            p.CheckParameters(ParamCheckEnvironment{});
            if (id == TECH_STEP || id == TECH_ACTB || id == TECH_IT || id == TECH_OCPT) {
                EXPECT_TRUE(std::isfinite(p.m_fSampleInterval));
                EXPECT_GT(p.m_fSampleInterval, 0.0f);
            }
            if (id == TECH_SECM || id == TECH_SPC || (id == TECH_PSC && !(bad > 0.0f))) {
                EXPECT_TRUE(std::isfinite(p.m_fIncrDist));
                EXPECT_GT(p.m_fIncrDist, 0.0f);
            }
            if (id == TECH_IMPT) {
                EXPECT_TRUE(std::isfinite(p.m_fSampleInterval));
                EXPECT_GT(p.m_fFrequency, 0.0f);
            }
        }
    }
}

} // namespace
} // namespace qrx
