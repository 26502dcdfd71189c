// The parameter checks see the program-wide settings as they stand: a data length, a serial
// speed or a point interval changed in the settings reaches the next check.
#include <gtest/gtest.h>

#include "document/lb_doc.h"
#include "support/recording_message_box_host.h"
#include "techniques/param_check_environment.h"
#include "techniques/param_sm_d.h"

namespace qrx {
namespace {

// Multi-potential steps of 6 x 100 s at 0.002 s: 300000 points.
CParamSmD Steps()
{
    CParamSmD r;
    r.m_nTechnique = TECH_STEP;
    r.m_fCycles = 1.0f;
    r.m_fSampleInterval = 0.002f;
    r.m_fStepTime = {100, 100, 100, 100, 100, 100};
    r.m_fStepTime2 = {};
    return r;
}

TEST(CheckEnvironment, SettingsReachTheStepBudget)
{
    const int32_t savedLength = g_nDataLength;
    const int savedFast = g_bFastComPort;
    const int32_t savedInterval = g_appSettings.g_nTextPointInterval;
    g_bFastComPort = 0;
    g_appSettings.g_nTextPointInterval = 1;

    struct Case {
        int32_t dataLength;
        int32_t pointInterval;
        float expected;
    };
    const Case cases[] = {
        {262144, 1, 0.004f},                                     // 300000 points do not fit 256 K
        {262144 << 1, 1, 0.002f},                                // they fit 512 K
        {262144, kSparseStepRecordingDataPointInterval, 0.002f}, // sparse recording: no limit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataLength);
        testing_support::RecordingHost boxes;
        g_nDataLength = c.dataLength;
        g_appSettings.g_nTextPointInterval = c.pointInterval;
        CParamSmD r = Steps();
        r.CheckParameters();
        EXPECT_FLOAT_EQ(r.m_fSampleInterval, c.expected);
        EXPECT_EQ(CurrentParamCheckEnvironment().dataLength, c.dataLength);
    }
    g_nDataLength = savedLength;
    g_bFastComPort = savedFast;
    g_appSettings.g_nTextPointInterval = savedInterval;
}

} // namespace
} // namespace qrx
