// Pictures of the self test's results dialog and the DAC calibration dialog on a real X
// server, saved in $QRX_TEST_TMP/link_dialogs_xvfb and checked in layout and pixels.
#include <gtest/gtest.h>

#include "link/dac_mu_b.h"
#include "link/self_test_report.h"
#include "support/dialog_picture_checks.h"

namespace qrx {
namespace {

TEST(LinkDialogScreenshots, SelfTestReportAndDacCalibration)
{
    CSelftest report;
    SelfTestResults& r = report.m_results;
    r.bSecondChannel = 1;
    r.bGalvanostatTest = 1;
    r.bDetailed = 1;
    r.nRomVersion = 258;
    r.nRomYear = 2018;
    r.nRomMonth = 3;
    r.nRomDay = 5;
    r.fEOffset = 0.0012f;
    r.fSensRatio = {1.01f, 1.05f, 1.005f, 1.0f, 0.98f, 1.03f};
    r.fGalvanostat = 2.02f;
    r.fI1Offset = {0.001f, -0.002f, 0.0f, 0.0f, 0.003f, 0.005f};
    test::CheckDialogPicture(report, "link_dialogs_xvfb", "self_test_report");

    CDacMuB dac;
    dac.m_fPlus10.fill(10.02f);
    dac.m_fMinus10.fill(-9.98f);
    dac.m_fZero.fill(0.004f);
    dac.m_fGain.fill(1.0f);
    dac.m_fOffset.fill(0.004f);
    test::CheckDialogPicture(dac, "link_dialogs_xvfb", "dac_calibration");
}

} // namespace
} // namespace qrx
