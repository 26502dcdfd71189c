// The approach curve simulation settings dialog on a document's five settings, and the View >
// SECM Probe Status toggle with its check mark.
#include <gtest/gtest.h>

#include <iterator>

#include "commands/command_ids.h"
#include "document/command_states.h"
#include "document/lb_doc.h"
#include "link/template_layout.h"
#include "platform/scripted/scripted_host.h"
#include "platform/ui/command.h"
#include "platform/ui/data_exchange.h"
#include "run/secm/dialogs/pac_fit_dialog.h"

namespace qrx {
namespace {

using platform::DialogScript;

// SetUp fills the document, Run opens the dialog on it with a queued script, and ExpectUnchanged
// compares against the SetUp values, so the two lists have to be changed together.
class PacFitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_.Install();
        // All five values differ from the dialog's own defaults (5, 5, 0, 1e-9 and 1), so a dialog
        // that ignored the document would be noticed.
        doc_.m_presentParams.m_fTipRadius = 12.5f;
        doc_.m_fPacRg = 3.0f;
        doc_.m_nPacSubstrate = 1;
        doc_.m_fPacIo = 2e-9f;
        doc_.m_bSimDimensionless = 0;
    }
    // Unlike a script that gets its ending added, this one must finish with Ok or Cancel itself;
    // the result is the button that closed the dialog.
    int Run(DialogScript script)
    {
        host_.QueueDialog(std::move(script));
        return RunPacFit(doc_);
    }
    void ExpectUnchanged()
    {
        EXPECT_FLOAT_EQ(doc_.m_presentParams.m_fTipRadius, 12.5f);
        EXPECT_FLOAT_EQ(doc_.m_fPacRg, 3.0f);
        EXPECT_EQ(doc_.m_nPacSubstrate, 1);
        EXPECT_FLOAT_EQ(doc_.m_fPacIo, 2e-9f);
        EXPECT_EQ(doc_.m_bSimDimensionless, 0);
    }
    platform::ScriptedHost host_;
    CLbDoc doc_;
};

TEST(PacFitTemplate, ControlsStayApartInsideTheDialog)
{
    const platform::DialogTemplate t = PacFitDialogTemplate();
    test::ExpectControlsApartInside(t);
    EXPECT_EQ(t.id, 827);
    EXPECT_EQ(t.caption, "Probe Approach Curve Simulation and Fitting");
}

TEST(PacFitTemplate, FieldsExchangeInOrderWithTheirRanges)
{
    // id, kind, range (none for the radio group and the check box), transcribed from the
    // dialog's field table.
    struct Row {
        int id;
        platform::BindKind kind;
        // Equal bounds stand for no range: the test expects one only where lo < hi, and 0 < 0 is
        // false.
        double lo, hi;
    } const rows[] = {
        {1046, platform::BindKind::Float, 0.01, 500}, {1047, platform::BindKind::Float, 1.1, 10},
        {201, platform::BindKind::Radio, 0, 0},       {1110, platform::BindKind::Float, 1e-12, 1e-7},
        {438, platform::BindKind::Check, 0, 0},
    };
    CPacFit dialog;
    const auto& list = dialog.GetBindings().List();
    // Fatal, because the loop runs over the bindings and indexes rows with the same k.
    ASSERT_EQ(list.size(), std::size(rows));
    for (size_t k = 0; k < list.size(); ++k) {
        EXPECT_EQ(list[k].controlId, rows[k].id) << k;
        EXPECT_EQ(list[k].kind, rows[k].kind) << k;
        EXPECT_EQ(list[k].HasRange(), rows[k].lo < rows[k].hi) << k;
        if (list[k].HasRange()) {
            // Both sides are compared as float, as 1.1 or 1e-12 has no exact binary form. The
            // comparison is relative to the value; a fixed tolerance of 1e-6 would accept any
            // bound near 1e-12.
            EXPECT_FLOAT_EQ(float(*list[k].min), float(rows[k].lo)) << k;
            EXPECT_FLOAT_EQ(float(*list[k].max), float(rows[k].hi)) << k;
        }
    }
    // The loop checks the bindings against the table; this goes the other way and looks for
    // controls that no binding serves.
    EXPECT_TRUE(platform::UnboundControlIds(dialog, dialog.GetBindings()).empty());
    // The defaults of a dialog made on its own.
    EXPECT_FLOAT_EQ(dialog.m_fTipRadius, 5.0f);
    EXPECT_FLOAT_EQ(dialog.m_fTipRgRatio, 5.0f);
    EXPECT_EQ(dialog.m_nSubstrate, 0);
    EXPECT_FLOAT_EQ(dialog.m_fCurrentAtInfinity, 1e-9f);
    EXPECT_EQ(dialog.m_bDimensionlessCurrent, 1);
}

TEST_F(PacFitTest, ShowsTheDocumentsValuesAndOkCopiesEveryFieldBack)
{
    std::string shown;
    // The first step records what the dialog shows before any field is changed. The values typed
    // afterwards include two exactly on a bound, 1.1 and 1e-7, so the ranges must include their
    // ends.
    const int result = Run(DialogScript(kPacFitDialogId)
                               .Do([&](platform::Dialog& d) {
                                   shown = d.GetItemText(kIdPacTipRadius) + " " + d.GetItemText(kIdPacRgRatio) + " " +
                                           d.GetItemText(kIdPacCurrentAtInfinity) + " " +
                                           std::to_string(d.GetRadioIndex(kIdPacInsulator)) + " " +
                                           std::to_string(d.Item(kIdPacDimensionless).GetCheck());
                               })
                               .SetText(kIdPacTipRadius, "25")
                               .SetText(kIdPacRgRatio, "1.1")
                               .Click(kIdPacInsulator)
                               .SetText(kIdPacCurrentAtInfinity, "1e-7")
                               .Check(kIdPacDimensionless, 1)
                               .Ok());
    // The exponent has three digits, as in the older Windows runtime; a standard printf on Linux
    // would give 2e-09.
    EXPECT_EQ(shown, "12.5 3 2e-009 1 0");
    EXPECT_EQ(result, platform::IDOK);
    EXPECT_FLOAT_EQ(doc_.m_presentParams.m_fTipRadius, 25.0f);
    EXPECT_FLOAT_EQ(doc_.m_fPacRg, 1.1f);
    EXPECT_EQ(doc_.m_nPacSubstrate, 0);
    EXPECT_FLOAT_EQ(doc_.m_fPacIo, 1e-7f);
    EXPECT_EQ(doc_.m_bSimDimensionless, 1);
}

TEST_F(PacFitTest, ValuesOutOfRangeKeepTheDialogOpen)
{
    struct Case {
        int id;
        // Each text fails in one way: 1.05 is below 1.1, 2e-7 above 1e-7, 0.001 below 0.01, 501
        // above 500, 1e-13 below 1e-12, and "ten" is no number.
        const char* text;
    } cases[] = {
        {kIdPacRgRatio, "1.05"},  {kIdPacCurrentAtInfinity, "2e-7"},  {kIdPacTipRadius, "0.001"},
        {kIdPacTipRadius, "501"}, {kIdPacCurrentAtInfinity, "1e-13"}, {kIdPacRgRatio, "ten"},
    };
    for (const Case& c : cases) {
        host_.ClearRecords();
        // Cancel is reached only if Ok left the dialog open, so IDCANCEL proves the refusal. The
        // single box belongs to Ok, as Cancel does not check the fields.
        const int result = Run(DialogScript(kPacFitDialogId).SetText(c.id, c.text).Ok().Cancel());
        EXPECT_EQ(result, platform::IDCANCEL) << c.text;
        EXPECT_EQ(host_.MessageBoxes().size(), 1u) << c.text;
        ExpectUnchanged();
    }
}

TEST_F(PacFitTest, CancelAfterChangingEveryFieldKeepsAllFive)
{
    // Every value here is within its range and differs from the document's, so nothing but Cancel
    // can keep the old ones.
    const int result = Run(DialogScript(kPacFitDialogId)
                               .SetText(kIdPacTipRadius, "1")
                               .SetText(kIdPacRgRatio, "9")
                               .Click(kIdPacInsulator)
                               .SetText(kIdPacCurrentAtInfinity, "1e-10")
                               .Check(kIdPacDimensionless, 1)
                               .Cancel());
    EXPECT_EQ(result, platform::IDCANCEL);
    ExpectUnchanged();
}

TEST(ProbeStatusCommand, TwoTogglesRestoreTheFlagAndTheCheckMark)
{
    CLbDoc doc;
    platform::CommandTarget target;
    RegisterDocumentCommandStates(target, doc);
    RegisterDocumentProbeCommands(target, doc);
    // Builds a new CmdUI on each call, so the mark comes from the document's state at that moment
    // and not from an earlier update.
    auto check = [&] {
        platform::CmdUI ui(ID_SECM_PROBE_STATUS);
        EXPECT_TRUE(target.UpdateCommand(ui));
        return ui.Check();
    };
    EXPECT_EQ(doc.m_bProbeStatusShown, 0);
    EXPECT_EQ(check(), 0);
    ASSERT_TRUE(target.ExecuteCommand(ID_SECM_PROBE_STATUS));
    EXPECT_EQ(doc.m_bProbeStatusShown, 1);
    EXPECT_EQ(check(), 1);
    ASSERT_TRUE(target.ExecuteCommand(ID_SECM_PROBE_STATUS));
    EXPECT_EQ(doc.m_bProbeStatusShown, 0);
    EXPECT_EQ(check(), 0);
    doc.OnSecmProbe(); // changes nothing
    EXPECT_EQ(doc.m_bProbeStatusShown, 0);
}

} // namespace
} // namespace qrx
