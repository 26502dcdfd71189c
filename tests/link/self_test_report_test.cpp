// The "Hardware Test Results" report: golden texts of both layouts, the limits at their edges,
// the verdict and its beeps, the date text and the repetition's judgement.
#include <gtest/gtest.h>

#include "link/repetitive_prompt.h"
#include "link/self_test_report.h"
#include "platform/scripted/scripted_host.h"

namespace qrx {
namespace {

SelfTestResults Healthy()
{
    SelfTestResults r;
    r.bSecondChannel = 1;
    r.bGalvanostatTest = 1;
    r.nRomVersion = 258;
    r.nRomYear = 2018;
    r.nRomMonth = 3;
    r.nRomDay = 5;
    r.fEOffset = 0.0012f;
    r.fSensRatio = {1.01f, 0.99f, 1.005f, 1.0f, 0.98f, 1.05f};
    r.fGainRatio = {1.0f, 1.01f, 0.99f};
    r.fGalvanostat = 2.0f;
    r.fI1Offset = {0.001f, -0.002f, 0.0f, 0.0f, 0.003f, 0.005f};
    r.fI2Offset = {0.0f, 0.0f, 0.001f, 0.0f, 0.0f, -0.004f};
    return r;
}

// The text of a report as the dialog's box holds it.
std::string Text(const std::vector<std::string>& lines)
{
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

class ReportDialog : public ::testing::Test {
protected:
    void SetUp() override { host_.Install(); }
    // Shows the dialog with `r` and returns the text of its box.
    std::string Show(const SelfTestResults& r)
    {
        std::string text;
        host_.QueueDialog(platform::DialogScript(kSelfTestReportDialogId)
                              .Do([&](platform::Dialog& d) { text = d.GetItemText(kSelfTestReportEditId); })
                              .Ok());
        CSelftest dlg;
        dlg.m_results = r;
        dlg.DoModal();
        return text;
    }
    platform::ScriptedHost host_;
};

TEST_F(ReportDialog, AllInRangeBriefLayoutIsTheGoldenTextWithOneBeep)
{
    const std::string expected = "Digital circuitry test results:\r\n"
                                 "    ROM version: 2.58\r\n"
                                 "    ROM revision date: 5-Mar-2018\r\n"
                                 "\r\n"
                                 "Potential offset test OK.\r\n\r\n"
                                 "Channel 1 offset test OK.\r\n\r\n"
                                 "Channel 2 offset test OK.\r\n\r\n"
                                 "Sensitivity test OK.\r\n\r\n"
                                 "Gain stages test OK.\r\n\r\n"
                                 "Galvanostat test OK.\r\n\r\n"
                                 "Analog circuitry test OK.\r\n";
    EXPECT_EQ(Show(Healthy()), expected);
    EXPECT_EQ(host_.Beeps(), 1);
    ASSERT_EQ(host_.Dialogs().size(), 1u);
    EXPECT_EQ(host_.Dialogs()[0].caption, "Hardware Test Results");
}

TEST_F(ReportDialog, DetailedLayoutListsEveryValueAndMarksOnlyTheFailingOnes)
{
    SelfTestResults r = Healthy();
    r.bDetailed = 1;
    r.fEOffset = 0.01f; // at its limit: marked here
    r.fI1Offset[1] = -0.01f;
    const std::string expected = "Digital circuitry test results:\r\n"
                                 "    ROM version: 2.58\r\n"
                                 "    ROM revision date: 5-Mar-2018\r\n"
                                 "\r\n"
                                 "    E1 offset (V) = 0.0100    Out of range!\r\n\r\n"
                                 "Channel 1 Offset:\r\n"
                                 "    i1 offset (1e-1A/V) = 0.0010    \r\n"
                                 "    i1 offset (1e-2A/V) = -0.0100    Out of range!\r\n"
                                 "    i1 offset (1e-3A/V) = 0.0000    \r\n"
                                 "    i1 offset (1e-4A/V) = 0.0000    \r\n"
                                 "    i1 offset (1e-5A/V) = 0.0030    \r\n"
                                 "    i1 offset (1e-6A/V) = 0.0050    \r\n\r\n"
                                 "Channel 2 Offset:\r\n"
                                 "    i2 offset (1e-1A/V) = 0.0000    \r\n"
                                 "    i2 offset (1e-2A/V) = 0.0000    \r\n"
                                 "    i2 offset (1e-3A/V) = 0.0010    \r\n"
                                 "    i2 offset (1e-4A/V) = 0.0000    \r\n"
                                 "    i2 offset (1e-5A/V) = 0.0000    \r\n"
                                 "    i2 offset (1e-6A/V) = -0.0040    \r\n\r\n"
                                 "Channel 1 Sensitivity Scale:\r\n"
                                 "Sensitivity (1e-1A/V) error = 1.00%    \r\n"
                                 "Sensitivity (1e-2A/V) error = -1.00%    \r\n"
                                 "Sensitivity (1e-3A/V) error = 0.50%    \r\n"
                                 "Sensitivity (1e-4A/V) error = 0.00%    \r\n"
                                 "Sensitivity (1e-5A/V) error = -2.00%    \r\n"
                                 "Sensitivity (1e-6A/V) error = 5.00%    \r\n\r\n"
                                 "Current 1 Gain:\r\n"
                                 "    1st gain stage error = 0.00%    \r\n"
                                 "    2nd gain stage error = 1.00%    \r\n"
                                 "    3rd gain stage error = -1.00%    \r\n\r\n"
                                 "Galvanostat test OK.\r\n\r\n"
                                 "Analog circuitry test error! See details above.\r\n";
    EXPECT_EQ(Show(r), expected);
    EXPECT_EQ(host_.Beeps(), 2);
}

TEST(SelfTestReport, AValueAtItsLimitPassesTheBriefLayout)
{
    SelfTestResults r = Healthy();
    r.fEOffset = 0.01f;
    r.fI1Offset[1] = -0.01f;
    r.fI2Offset[5] = 0.01f;
    const SelfTestReport brief = WriteSelfTestReport(r);
    EXPECT_TRUE(brief.passed);
    EXPECT_TRUE(SelfTestPasses(r));
    r.bDetailed = 1;
    EXPECT_FALSE(WriteSelfTestReport(r).passed);
}

TEST_F(ReportDialog, ASensitivityErrorAboveItsLimitIsReportedWithTwoBeeps)
{
    SelfTestResults r = Healthy();
    r.fSensRatio[1] = 1.05f; // word 2, limit 4 %
    const std::string text = Show(r);
    EXPECT_NE(text.find("\r\nSensitivity (1e-2A/V) error = 5.00%\r\n\r\nGain stages test OK."), std::string::npos)
        << text;
    EXPECT_EQ(text.find("Sensitivity test OK."), std::string::npos);
    EXPECT_NE(text.find("Analog circuitry test error! See details above.\r\n"), std::string::npos);
    EXPECT_EQ(host_.Beeps(), 2);
}

TEST(SelfTestReport, BriefFailureLinesNameTheValues)
{
    SelfTestResults r = Healthy();
    r.fEOffset = -0.0234f;
    r.fI1Offset[3] = 0.0111f;
    r.fI2Offset[0] = -0.05f;
    r.fGainRatio[2] = 1.04f;
    r.fGalvanostat = 2.4f;
    const SelfTestReport rep = SelfTestAnalogLines(r);
    const std::vector<std::string> expected = {"", "E offset (V) = -0.0234",
                                               "", "i1 offset (1e-4A/V) = 0.0111",
                                               "", "i2 offset (1e-1A/V) = -0.0500",
                                               "", "Sensitivity test OK.",
                                               "", "3rd gain stage error = 4.00%",
                                               "", "Galvanostat reading = 2.4000    Out of range!",
                                               "", "Analog circuitry test error! See details above."};
    EXPECT_EQ(rep.lines, expected);
    EXPECT_FALSE(rep.passed);
    EXPECT_FALSE(SelfTestPasses(r));
}

TEST(SelfTestReport, GalvanostatIsJudgedByItsMagnitudeAndOnlyWithItsFlag)
{
    struct Case {
        float difference;
        bool passes;
    } cases[] = {{-2.0f, true}, {2.4f, false}, {1.7f, false}, {1.82f, true}, {-2.18f, true}, {-2.3f, false}};
    for (const Case& c : cases) {
        SelfTestResults r = Healthy();
        r.fGalvanostat = c.difference;
        EXPECT_EQ(WriteSelfTestReport(r).passed, c.passes) << c.difference;
        EXPECT_EQ(SelfTestPasses(r), c.passes) << c.difference;
    }
    SelfTestResults r = Healthy();
    r.bGalvanostatTest = 0;
    r.fGalvanostat = 0.0f;
    const SelfTestReport rep = WriteSelfTestReport(r);
    EXPECT_TRUE(rep.passed);
    EXPECT_EQ(Text(rep.lines).find("Galvanostat"), std::string::npos);
    // Gain stages' empty line comes right before the verdict.
    ASSERT_GE(rep.lines.size(), 3u);
    EXPECT_EQ(rep.lines[rep.lines.size() - 3], "Gain stages test OK.");
    EXPECT_EQ(rep.lines[rep.lines.size() - 2], "");
}

TEST(SelfTestReport, WithoutASecondChannelNoChannelTwoLines)
{
    SelfTestResults r = Healthy();
    r.bSecondChannel = 0;
    r.fI2Offset[0] = 5.0f; // not measured: not judged
    EXPECT_EQ(Text(WriteSelfTestReport(r).lines).find("Channel 2"), std::string::npos);
    EXPECT_TRUE(SelfTestPasses(r));
}

TEST(SelfTestReport, DateTextNamesTheMonthOnlyWhenItIsOneToTwelve)
{
    struct Case {
        int month;
        const char* line;
    } cases[] = {{0, "    ROM revision date: 5-2018"},
                 {1, "    ROM revision date: 5-Jan-2018"},
                 {12, "    ROM revision date: 5-Dec-2018"},
                 {13, "    ROM revision date: 5-2018"}};
    for (const Case& c : cases) {
        SelfTestResults r = Healthy();
        r.nRomMonth = c.month;
        EXPECT_EQ(SelfTestDigitalLines(r)[2], c.line) << c.month;
    }
}

// The repetition's prompt until the cell control installs its own: counts down once per second
// of 200 ms ticks and goes on at 0; "&End Run" ends the repetition.
TEST_F(ReportDialog, RepetitivePromptStandInCountsDownAndEnds)
{
    RepetitivePromptValues v;
    v.nextRun = 2;
    v.totalRuns = 3;
    v.intervalSeconds = v.remainingSeconds = 1;
    platform::DialogScript script(170);
    for (int k = 0; k < 4; ++k) script.Timer(1);
    script.Do([](platform::Dialog& d) { EXPECT_TRUE(d.IsOpen()); }).Timer(1);
    host_.QueueDialog(script);
    EXPECT_TRUE(ShowRepetitivePrompt(v));
    host_.QueueDialog(platform::DialogScript(170).Cancel());
    EXPECT_FALSE(ShowRepetitivePrompt(v));
    ASSERT_EQ(host_.Dialogs().size(), 2u);
    EXPECT_EQ(host_.Dialogs()[0].caption, "Repetitive Run Prompt");
    EXPECT_EQ(host_.Dialogs()[0].result, platform::IDOK);
}

} // namespace
} // namespace qrx
