// The exchange and validation engine, driven through the scripted host as a user would.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "platform/scripted/scripted_host.h"
#include "platform/text/codec.h"
#include "platform/ui/sample_dialog.h"

using namespace qrx::platform;
using namespace qrx::platform::testing;

namespace {

class ExchangeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetApplicationTitle("QRX");
        host.Install();
        dlg.m_fInitE = 0.5f;
        dlg.m_nSegments = 2;
        dlg.m_fQuiet = 2.0f;
        dlg.m_nSens = 5;
        dlg.m_bAuto = 1;
        dlg.m_nMode = 1;
        dlg.m_fLocked = 0.25f;
        dlg.m_strUnits = "mV";
        dlg.m_strNote = "note";
    }

    // Runs the dialog with OK after typing `text` into `id`.
    int RunWith(int id, const std::string& text)
    {
        host.QueueDialog(DialogScript(kSampleDialogId).SetText(id, text).Ok());
        return dlg.DoModal();
    }

    ScriptedHost host;
    SampleDialog dlg;
};

TEST_F(ExchangeTest, LoadWritesMembersInTheirFormsAndOkReadsThemBack)
{
    dlg.m_fQuiet = 1e-5f;
    host.QueueDialog(DialogScript(kSampleDialogId)
                         .Do([](Dialog& d) {
                             EXPECT_EQ(d.GetItemText(kIdInitE), "0.5");
                             EXPECT_EQ(d.GetItemText(kIdSegments), "2");
                             EXPECT_EQ(d.GetItemText(kIdQuiet), "1e-005");
                             EXPECT_EQ(d.Item(kIdSens).GetCurSel(), 5);
                             EXPECT_EQ(d.Item(kIdAuto).GetCheck(), 1);
                             EXPECT_EQ(d.GetRadioIndex(kIdMode0), 1);
                             EXPECT_EQ(d.GetItemText(kIdUnits), "mV");
                             EXPECT_EQ(d.Item(kIdUnits).GetCurSel(), 1);
                             // The first tab stop has the focus with its text selected.
                             EXPECT_EQ(d.FocusedId(), kIdInitE);
                             EXPECT_TRUE(d.Item(kIdInitE).IsTextSelected());
                         })
                         .SetText(kIdInitE, "1.5abc")
                         .SetText(kIdSegments, "12.7")
                         .SetText(kIdQuiet, "  1e3")
                         .Select(kIdSens, 2)
                         .Check(kIdAuto, 0)
                         .Click(kIdMode2)
                         .SetText(kIdUnits, "uV")
                         .SetText(kIdNote, "a b")
                         .Ok());
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_FLOAT_EQ(dlg.m_fInitE, 1.5f);
    EXPECT_EQ(dlg.m_nSegments, 12);
    EXPECT_FLOAT_EQ(dlg.m_fQuiet, 1000.0f);
    EXPECT_EQ(dlg.m_nSens, 2);
    EXPECT_EQ(dlg.m_bAuto, 0);
    EXPECT_EQ(dlg.m_nMode, 2);
    EXPECT_EQ(dlg.lastRadioClick, kIdMode2);
    EXPECT_EQ(dlg.m_strUnits, "uV");
    EXPECT_EQ(dlg.m_strNote, "a b");
    EXPECT_TRUE(host.MessageBoxes().empty());
    ASSERT_EQ(host.Dialogs().size(), 1u);
    EXPECT_TRUE(host.Dialogs()[0].answered);
    EXPECT_TRUE(host.Dialogs()[0].failedSteps.empty());
}

TEST_F(ExchangeTest, BoundsAreInclusiveAsSinglePrecisionValues)
{
    for (const char* text : {"10", "0.001", "1e1", "10.0000001"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(RunWith(kIdInitE, text), IDOK);
    }
    EXPECT_EQ(RunWith(kIdSegments, "100"), IDOK);
    EXPECT_EQ(RunWith(kIdSegments, "1"), IDOK);
    EXPECT_TRUE(host.MessageBoxes().empty());
}

struct Refusal {
    int id;
    const char* text;
    const char* message;
};

TEST_F(ExchangeTest, RefusedValuesReportTheExactMessageOnce)
{
    const Refusal cases[] = {
        {kIdInitE, "10.001", "Enter a number between 0.001 and 10."},
        {kIdInitE, "0.0009", "Enter a number between 0.001 and 10."},
        {kIdInitE, "-1", "Enter a number between 0.001 and 10."},
        {kIdQuiet, "", "Enter a number."},
        {kIdQuiet, "   ", "Enter a number."},
        {kIdQuiet, "nan", "Enter a number."},
        {kIdQuiet, "inf", "Enter a number."},
        {kIdQuiet, "-inf", "Enter a number."},
        {kIdQuiet, "1e999", "Enter a number."},
        {kIdQuiet, "0x10", "Enter a number."},
        {kIdQuiet, "V 1.5", "Enter a number."},
        // Finite as a double but beyond single precision: refused, not stored as infinity.
        {kIdQuiet, "1e39", "Enter a number."},
        {kIdSegments, "", "Enter an integer."},
        {kIdSegments, "abc", "Enter an integer."},
        // A number too large to hold is outside any range: a ranged field names its bounds,
        // an unranged one has no number to store.
        {kIdInitE, "1e39", "Enter a number between 0.001 and 10."},
        {kIdInitE, "-1e999", "Enter a number between 0.001 and 10."},
        {kIdInitE, " .5e999", "Enter a number between 0.001 and 10."},
        {kIdInitE, "0x10", "Enter a number."},
        {kIdSegments, "99999999999", "Enter an integer between 1 and 100."},
        {kIdSegments, "-99999999999", "Enter an integer between 1 and 100."},
        {kIdSegments, "-", "Enter an integer."},
        {kIdSegments, "0", "Enter an integer between 1 and 100."},
        {kIdSegments, "101", "Enter an integer between 1 and 100."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        host.ClearRecords();
        EXPECT_EQ(RunWith(c.id, c.text), IDCANCEL); // the script ends with the dialog open
        ASSERT_EQ(host.MessageBoxes().size(), 1u);
        const auto& box = host.MessageBoxes()[0];
        EXPECT_EQ(box.request.text, c.message);
        EXPECT_EQ(box.request.caption, "QRX");
        EXPECT_EQ(box.request.icon, MbIcon::Warning);
        EXPECT_EQ(box.request.buttons, MbButtons::Ok);
        EXPECT_EQ(box.dialogId, kSampleDialogId);
        EXPECT_EQ(dlg.LastFailure().controlId, c.id);
        EXPECT_EQ(dlg.FocusedId(), c.id);
        EXPECT_TRUE(dlg.Item(c.id).IsTextSelected());
        EXPECT_FALSE(host.Dialogs().back().answered);
        // A refused value never reaches its member.
        EXPECT_FLOAT_EQ(dlg.m_fInitE, 0.5f);
        EXPECT_FLOAT_EQ(dlg.m_fQuiet, 2.0f);
        EXPECT_EQ(dlg.m_nSegments, 2);
    }
}

TEST_F(ExchangeTest, FirstFailureInExchangeOrderWinsAndLaterFieldsAreNotRead)
{
    host.QueueDialog(DialogScript(kSampleDialogId)
                         .SetText(kIdNote, "changed")
                         .SetText(kIdQuiet, "bad")    // third in exchange order
                         .SetText(kIdSegments, "500") // second: this one is reported
                         .Ok()
                         .Do([](Dialog& d) { EXPECT_EQ(d.FocusedId(), kIdSegments); })
                         .SetText(kIdSegments, "50")
                         .Ok() // now the float field fails
                         .SetText(kIdQuiet, "3")
                         .Ok());
    EXPECT_EQ(dlg.DoModal(), IDOK);
    ASSERT_EQ(host.MessageBoxes().size(), 2u);
    EXPECT_EQ(host.MessageBoxes()[0].request.text, "Enter an integer between 1 and 100.");
    EXPECT_EQ(host.MessageBoxes()[1].request.text, "Enter a number.");
    EXPECT_EQ(dlg.m_nSegments, 50);
    EXPECT_FLOAT_EQ(dlg.m_fQuiet, 3.0f);
    EXPECT_EQ(dlg.m_strNote, "changed");
}

TEST_F(ExchangeTest, DisabledFieldsAreExchangedAndValidated)
{
    host.QueueDialog(DialogScript(kSampleDialogId)
                         .Do([](Dialog& d) {
                             EXPECT_FALSE(d.Item(kIdLocked).IsEnabled());
                             EXPECT_EQ(d.GetItemText(kIdLocked), "0.25");
                         })
                         .SetText(kIdLocked, "5") // the user cannot type there
                         .Do([](Dialog& d) { d.SetItemText(kIdLocked, "11"); })
                         .Ok()
                         .Do([](Dialog& d) { d.SetItemText(kIdLocked, "-10"); })
                         .Ok());
    EXPECT_EQ(dlg.DoModal(), IDOK);
    ASSERT_EQ(host.MessageBoxes().size(), 1u);
    EXPECT_EQ(host.MessageBoxes()[0].request.text, "Enter a number between -10 and 10.");
    EXPECT_FLOAT_EQ(dlg.m_fLocked, -10.0f);
    ASSERT_EQ(host.Dialogs()[0].failedSteps.size(), 1u);
    EXPECT_EQ(host.Dialogs()[0].failedSteps[0], "set text 1006");
}

TEST_F(ExchangeTest, CancelAndCloseNeverValidate)
{
    host.QueueDialog(DialogScript(kSampleDialogId).SetText(kIdInitE, "junk").Cancel());
    host.QueueDialog(DialogScript(kSampleDialogId).SetText(kIdSegments, "").Close());
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(host.MessageBoxes().empty());
    EXPECT_FLOAT_EQ(dlg.m_fInitE, 0.5f);
    EXPECT_EQ(dlg.m_nSegments, 2);
    EXPECT_TRUE(host.Dialogs()[0].answered);
}

TEST_F(ExchangeTest, OutOfRangeListAndCheckValuesShowNothing)
{
    dlg.m_nSens = 12; // one past a twelve-item list
    dlg.m_bAuto = 5;  // not a check state
    dlg.m_nMode = 7;  // no such radio button
    dlg.m_strUnits = "kV";
    host.QueueDialog(DialogScript(kSampleDialogId)
                         .Do([](Dialog& d) {
                             EXPECT_EQ(d.Item(kIdSens).GetCurSel(), -1);
                             EXPECT_EQ(d.Item(kIdAuto).GetCheck(), 0);
                             EXPECT_EQ(d.GetRadioIndex(kIdMode0), -1);
                             EXPECT_EQ(d.GetItemText(kIdUnits), "kV"); // editable combo
                         })
                         .Ok());
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_nSens, -1);
    EXPECT_EQ(dlg.m_bAuto, 0);
    EXPECT_EQ(dlg.m_nMode, -1);
    EXPECT_EQ(dlg.m_strUnits, "kV");
}

TEST_F(ExchangeTest, GetterSetterBindingsAndBindingsWithoutControls)
{
    struct Record {
        float e = 1.25f;
        int n = 3;
    } rec;
    Dialog d(SampleTemplate());
    d.Bind()
        .Float(
            kIdInitE, [&] { return rec.e; }, [&](float v) { rec.e = v; }, 0.0f, 2.0f)
        .Int(
            kIdSegments, [&] { return rec.n; }, [&](int v) { rec.n = v; })
        .Float(
            4242, [&] { return 0.0f; }, [&](float) { ADD_FAILURE() << "no control"; });
    EXPECT_EQ(UnboundControlIds(d, d.GetBindings()), std::vector<int>{4242});
    host.QueueDialog(DialogScript()
                         .Do([](Dialog& dd) { EXPECT_EQ(dd.GetItemText(kIdInitE), "1.25"); })
                         .SetText(kIdInitE, "2")
                         .SetText(kIdSegments, "-7")
                         .SetText(kIdQuiet, "") // not bound: no failure
                         .Ok());
    EXPECT_EQ(d.DoModal(), IDOK);
    EXPECT_FLOAT_EQ(rec.e, 2.0f);
    EXPECT_EQ(rec.n, -7);
}

TEST(ExchangeText, MessageFormsAndBoundsText)
{
    EXPECT_EQ(ExchangeMessageText(kMsgEnterInteger), "Enter an integer.");
    EXPECT_EQ(ExchangeMessageText(kMsgEnterNumber), "Enter a number.");
    EXPECT_EQ(ExchangeMessageText(1), "");
    EXPECT_EQ(FormatMessage2(ExchangeMessageText(kMsgEnterNumberBetween), "1e-006", "0.064"),
              "Enter a number between 1e-006 and 0.064.");
}

TEST(ExchangeBounds, SmallAndLargeBoundsAreWrittenWithSixDigits)
{
    ScriptedHost host;
    host.Install();
    float v = 0;
    Dialog d(SampleTemplate());
    d.Bind().Float(kIdInitE, &v, 1e-6f, 0.064f);
    host.QueueDialog(DialogScript().SetText(kIdInitE, "0.064").Ok());
    EXPECT_EQ(d.DoModal(), IDOK);
    EXPECT_FLOAT_EQ(v, 0.064f);
    host.QueueDialog(DialogScript().SetText(kIdInitE, "0.0641").Ok());
    EXPECT_EQ(d.DoModal(), IDCANCEL);
    ASSERT_EQ(host.MessageBoxes().size(), 1u);
    EXPECT_EQ(host.MessageBoxes()[0].request.text, "Enter a number between 1e-006 and 0.064.");
}

} // namespace

namespace {

// A dialog with one edit limited to four characters.
class LimitedDialog : public Dialog {
public:
    LimitedDialog() : Dialog(MakeTemplate()) { Bind().Text(10, &m_strName, 4); }
    static DialogTemplate MakeTemplate()
    {
        DialogTemplate t;
        t.id = 4321;
        t.caption = "Limited";
        t.controls.push_back(MakeControl(10, ControlKind::Edit, "", {5, 5, 50, 12}, kStyleTabStop));
        t.controls.push_back(MakeControl(IDOK, ControlKind::PushButton, "OK", {5, 20, 40, 14}, kStyleTabStop));
        return t;
    }
    std::string m_strName;
};

TEST(TextLimit, TypingStopsAtTheLimitInCharactersAndLongerProgramTextIsRefused)
{
    ScriptedHost host;
    host.Install();
    LimitedDialog dlg;
    host.QueueDialog(DialogScript(4321)
                         .SetText(10, "\xC2\xB5"
                                      "Ab\xC3\xA9xyz") // "µAbéxyz": four characters stay
                         .Do([](Dialog& d) {
                             EXPECT_EQ(d.GetItemText(10), "\xC2\xB5"
                                                          "Ab\xC3\xA9");
                             EXPECT_EQ(d.Item(10).GetLimitText(), 4u);
                             d.SetItemText(10, "abcde"); // the program's own text is not cut
                         })
                         .Ok()
                         .Do([](Dialog& d) { d.SetItemText(10, "abcd"); })
                         .Ok());
    EXPECT_EQ(dlg.DoModal(), IDOK);
    ASSERT_EQ(host.MessageBoxes().size(), 1u);
    EXPECT_EQ(host.MessageBoxes()[0].request.text, "Enter no more than 4 characters.");
    EXPECT_EQ(ExchangeMessageText(kMsgEnterNoMoreThan), "Enter no more than %1 characters.");
    EXPECT_EQ(dlg.m_strName, "abcd");
    EXPECT_EQ(Utf8Length("\xC2\xB5"
                         "a"),
              2u);
    EXPECT_EQ(Utf8Prefix("\xC2\xB5"
                         "ab",
                         1),
              "\xC2\xB5");
}

// A dialog filled with what a file may hold that no text of a field stands for offers only
// values its own OK accepts: no number shows as 0 (held to the range), an infinity as the
// nearest bound (the largest float without a range); OK then takes what was shown, with no
// message. A number out of range shows as it is, and OK says what the field takes.
TEST(ExchangeFill, OutOfRangeAndNoNumberOfferWhatOkAccepts)
{
    ScriptedHost host;
    host.Install();
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        float initE;  // 0.001 .. 10
        int segments; // 1 .. 100
        float quiet;  // no range
        float locked; // -10 .. 10, disabled
        const char *initText, *segmentsText, *quietText, *lockedText;
    };
    const Case cases[] = {
        {nan, 5, nan, nan, "0.001", "5", "0", "0"},
        {inf, 5, inf, inf, "10", "5", "3.40282e+038", "10"},
        {-inf, 5, -inf, -inf, "0.001", "5", "-3.40282e+038", "-10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.initText) + " " + c.segmentsText + " " + c.quietText);
        SampleDialog dlg;
        dlg.m_fInitE = c.initE;
        dlg.m_nSegments = c.segments;
        dlg.m_fQuiet = c.quiet;
        dlg.m_fLocked = c.locked;
        dlg.m_nSens = 0;
        std::vector<std::string> shown;
        host.ClearRecords();
        host.QueueDialog(DialogScript(kSampleDialogId)
                             .Do([&](Dialog& d) {
                                 for (int id : {kIdInitE, kIdSegments, kIdQuiet, kIdLocked})
                                     shown.push_back(d.GetItemText(id));
                             })
                             .Ok()
                             .Cancel());
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(shown, (std::vector<std::string>{c.initText, c.segmentsText, c.quietText, c.lockedText}));
        EXPECT_TRUE(host.MessageBoxes().empty()) << host.LastMessageText();
        EXPECT_EQ(dlg.m_fInitE, std::stof(c.initText));
        EXPECT_EQ(dlg.m_nSegments, std::stoi(c.segmentsText));
        EXPECT_EQ(dlg.m_fQuiet, std::stof(c.quietText));
        EXPECT_EQ(dlg.m_fLocked, std::stof(c.lockedText));
    }

    // No number in a field whose range leaves out 0 offers the bound nearest 0; a bound that
    // the field's six digits would round past is offered with the digits it needs.
    class Bounded : public Dialog {
    public:
        Bounded() : Dialog(SampleTemplate())
        {
            Bind().Float(kIdInitE, &high, 0.5f, 0.1234567e1f);
            Bind().Float(kIdQuiet, &fine, 0.0f, 0.1234567f);
            Bind().Double(kIdLocked, &wide, -1.0, 1e300);
        }
        float high = 0, fine = 0;
        double wide = 0;
    };
    Bounded b;
    b.high = nan;
    b.fine = 0.1234567f;
    b.wide = std::numeric_limits<double>::infinity();
    std::vector<std::string> shown;
    host.ClearRecords();
    host.QueueDialog(DialogScript(kSampleDialogId)
                         .Do([&](Dialog& d) {
                             for (int id : {kIdInitE, kIdQuiet, kIdLocked}) shown.push_back(d.GetItemText(id));
                         })
                         .Ok()
                         .Cancel());
    EXPECT_EQ(b.DoModal(), IDOK);
    EXPECT_EQ(shown, (std::vector<std::string>{"0.5", "0.1234567", "1e+300"}));
    EXPECT_TRUE(host.MessageBoxes().empty()) << host.LastMessageText();
    EXPECT_EQ(b.high, 0.5f);
    EXPECT_EQ(b.fine, 0.1234567f);
    EXPECT_EQ(b.wide, 1e300);

    SampleDialog out;
    out.m_fInitE = 3e38f;
    out.m_nSegments = 1000;
    std::string initShown, segmentsShown;
    host.ClearRecords();
    host.QueueDialog(DialogScript(kSampleDialogId)
                         .Do([&](Dialog& d) {
                             initShown = d.GetItemText(kIdInitE);
                             segmentsShown = d.GetItemText(kIdSegments);
                         })
                         .Ok()
                         .Cancel());
    EXPECT_EQ(out.DoModal(), IDCANCEL);
    EXPECT_EQ(initShown, "3e+038");
    EXPECT_EQ(segmentsShown, "1000");
    EXPECT_EQ(host.LastMessageText(), "Enter a number between 0.001 and 10.");
}

} // namespace
