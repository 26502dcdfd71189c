/*
 * Checks how a document turns error and warning codes into message boxes. ShowError and
 * ShowWarning are called directly, and a recording host notes a beep as b and a box as B, in
 * order, together with what the box shows. Errors can be silenced by the document's m_bShowErrors
 * flag and, for port failures, by the program not being initialised yet; warnings ignore both. The
 * records keep growing, so the loops clear them before each call they judge.
 */
#include <gtest/gtest.h>

#include <vector>

#include "document/doc_messages.h"
#include "document/lb_doc.h"
#include "platform/ui/message_box.h"
#include "support/recording_message_box_host.h"
#include "test_support.h"

namespace qrx {
namespace {

using platform::MbButtons;
using platform::MbIcon;
using platform::MbResult;
using platform::MessageBoxRequest;

class Messages : public test::DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // Set after the base set-up and undone before the base clean-up. Without it, the port
        // failures in the table of texts would stay silent.
        SetAppInitialized(true);
    }
    void TearDown() override
    {
        SetAppInitialized(false);
        DocumentTest::TearDown();
    }
    testing_support::RecordingHost host_;
    CLbDoc doc_;
};

TEST_F(Messages, ErrorBeepsThenShowsAWarningBox)
{
    doc_.ShowError(37);
    EXPECT_EQ(host_.events, "bB");
    ASSERT_EQ(host_.shown.size(), 1u);
    EXPECT_EQ(host_.shown[0].text, "No data available.");
    EXPECT_EQ(host_.shown[0].caption, "Error");
    EXPECT_EQ(host_.shown[0].buttons, MbButtons::Ok);
    EXPECT_EQ(host_.shown[0].icon, MbIcon::Warning);
}

TEST_F(Messages, SilentWhileErrorsAreOff)
{
    doc_.m_bShowErrors = 0;
    // The range runs past 41, the highest code given a text in ErrorTexts, so unknown codes are
    // shown to be silent too.
    for (uint32_t code = 0; code < 45; ++code) doc_.ShowError(code);
    EXPECT_EQ(host_.events, "");
}

TEST_F(Messages, PortFailuresAreSilentDuringStartUp)
{
    struct Case {
        uint32_t code;
        bool silentAtStartUp;
    };
    // Codes 3 and 12 are the counterexamples: they are reported even during start-up. Each code is
    // tried in both states, so a silent one is also seen to work later.
    const Case cases[] = {{1, true}, {2, true}, {21, true}, {22, true}, {3, false}, {12, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        host_.events.clear();
        SetAppInitialized(false);
        doc_.ShowError(c.code);
        EXPECT_EQ(host_.events, c.silentAtStartUp ? "" : "bB");
        host_.events.clear();
        SetAppInitialized(true);
        doc_.ShowError(c.code);
        EXPECT_EQ(host_.events, "bB");
    }
}

TEST_F(Messages, ErrorTexts)
{
    struct Case {
        uint32_t code;
        const char* path;
        const char* text;
    };
    // The document's path goes in front of the text only for codes 10 and 11, and an empty path
    // leaves the colon standing. Codes 26, 27, 33 and 42 have no text, and 0xFFFFFFFF is the
    // largest value the type can hold.
    const Case cases[] = {
        {0, "", "Cannot divide by zero."},
        {1, "", "Cannot open com port.\n\nMake sure the instrument is connected and powered on."},
        {10, "/d/a.bin", "/d/a.bin: different type of experiment."},
        {11, "/d/b.bin", "/d/b.bin: different data length."},
        {11, "", ": different data length."},
        {12, "", "lbdoc: Link failed."},
        {19, "", "Sigmoidal wave is not found in the given potential window."},
        {20, "",
         "Zero correction file does not exist.\nPlease run impendance with three cell leads "
         "shorted.\nSave the data as impzero.bin in the QRX directory.\nQuit and restart "
         "the program again."},
        {28, "", "Only one layer of For...Next loop is allowed.\nMacro command is terminated."},
        {41, "", "When CP for Battery Test is selected, the Data Point Interval can not be greater than 1."},
        {26, "", ""},
        {27, "", ""},
        {33, "", ""},
        {42, "", ""},
        {0xFFFFFFFFu, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        host_.shown.clear();
        host_.events.clear();
        doc_.m_strFilePath = c.path;
        doc_.ShowError(c.code);
        EXPECT_EQ(host_.events, "bB"); // an unknown code still beeps and shows an empty box
        ASSERT_EQ(host_.shown.size(), 1u);
        EXPECT_EQ(host_.shown[0].text, c.text);
    }
}

TEST_F(Messages, WarningsAreNeverSilent)
{
    // Both conditions that silence errors are set at once, and each warning must still beep and
    // show its box.
    doc_.m_bShowErrors = 0;
    SetAppInitialized(false);
    // Codes 1, 9 and 10 have a text, while 0, 11 and -1 lie just outside and give an empty box.
    const std::pair<int32_t, const char*> cases[] = {
        {10, "Current can not exceed 0.25A without Current Booster."},
        {1, "X piezo voltage is greater than 115V for 10 minutes. Please move X piezo to lower position."},
        {9, "Z piezo voltage is greater than 45V for 40 minutes. Please move Z piezo to lower position."},
        {0, ""},
        {11, ""},
        {-1, ""}};
    for (auto [code, text] : cases) {
        SCOPED_TRACE(code);
        host_.shown.clear();
        host_.events.clear();
        doc_.ShowWarning(code);
        EXPECT_EQ(host_.events, "bB");
        ASSERT_EQ(host_.shown.size(), 1u);
        EXPECT_EQ(host_.shown[0].text, text);
        EXPECT_EQ(host_.shown[0].caption, "Warning");
        EXPECT_EQ(host_.shown[0].icon, MbIcon::Warning);
    }
}

} // namespace
} // namespace qrx
