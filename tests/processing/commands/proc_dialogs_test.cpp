// The Data Proc dialogs' ranges and lists against a table of the commands' fields, typed a
// second time, and the handlers that keep fields consistent.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/scripted/scripted_host.h"
#include "processing/commands/proc_dialogs.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

using platform::DialogScript;

// Each row pairs a control with the limits its binding must carry. The dialogs are only
// constructed, never run, so no scripted host is needed here.
TEST(ProcDialogs, NumericFieldsHaveTheirRanges)
{
    struct Case {
        // A factory, not an instance: the rows name four different dialog classes, and the loop
        // builds a new one for each row through the common base.
        std::function<std::unique_ptr<platform::Dialog>()> make;
        int id;
        double min, max;
    };
    auto smooth = [] { return std::make_unique<CSmooth>(); };
    auto remove = [] { return std::make_unique<CRemove>(); };
    auto cv = [] { return std::make_unique<CModifyCV>(); };
    auto corr = [] { return std::make_unique<CBaseCorr>(); };
    const Case cases[] = {
        {smooth, 164, 0.00001, 10000}, {remove, 349, 0, 4096}, {remove, 350, 0, 4096}, {cv, 349, 1, 32767},
        {corr, 349, -10, 10},          {corr, 350, -10, 10},   {corr, 353, -10, 10},   {corr, 354, -10, 10},
        {corr, 355, -10, 10},          {corr, 356, -10, 10},   {corr, 357, -10, 10},   {corr, 358, -10, 10},
        {corr, 359, -10, 10},          {corr, 360, -10, 10},   {corr, 1314, 1, 9},
    };
    for (const Case& c : cases) {
        auto dlg = c.make();
        SCOPED_TRACE(dlg->Template().caption + " " + std::to_string(c.id));
        const platform::Binding* found = nullptr;
        for (const platform::Binding& b : dlg->GetBindings().List())
            if (b.controlId == c.id) found = &b;
        // Fatal on purpose, since the next lines dereference found; a control without a binding
        // ends the test here under the trace of its caption and id.
        ASSERT_NE(found, nullptr);
        ASSERT_TRUE(found->HasRange());
        // The slack grows with the limit so that float rounding passes: 0.00001 may be off by
        // about 1e-9, and a limit of 0 still gets 1e-9.
        EXPECT_NEAR(*found->min, c.min, 1e-9 + 1e-7 * std::fabs(c.min));
        EXPECT_NEAR(*found->max, c.max, 1e-3);
    }
    // The operand of Math Operation takes any number.
    CMathOp math;
    for (const platform::Binding& b : math.GetBindings().List())
        if (b.controlId == kIdMathOperand) { EXPECT_FALSE(b.HasRange()); }
}

TEST(ProcDialogs, ListsHoldTheirEntries)
{
    std::vector<std::string> windows;
    // Odd windows from 5 to 49, so entry i stands for 5 + 2 * i points: entry 0 is 5 and entry 5
    // is 15.
    for (int p = 5; p <= 49; p += 2) windows.push_back(std::to_string(p));
    CSmooth smooth;
    EXPECT_EQ(smooth.Template().Find(163)->items, windows);
    CDeriv deriv;
    EXPECT_EQ(deriv.Template().Find(163)->items, windows);
    // Order matters as well as wording: the selected index plus one is the derivative's order, so
    // index 4 gives order 5.
    EXPECT_EQ(deriv.Template().Find(375)->items,
              (std::vector<std::string>{"1st Order Derivative", "2nd Order Derivative", "3rd Order Derivative",
                                        "4th Order Derivative", "5th Order Derivative"}));
    CInsert insert;
    // Entry i multiplies the points by 2 << i, from 2 at index 0 to 64 at index 5.
    EXPECT_EQ(insert.Template().Find(176)->items, (std::vector<std::string>{"x2", "x4", "x8", "x16", "x32", "x64"}));
    struct Sets {
        int technique;
        std::vector<std::string> items;
    };
    const Sets sets[] = {
        {TECH_SWV, {"Difference", "Forward", "Reverse"}},       {TECH_ACV, {"Absolute", "In Phase", "Out-of-Phase"}},
        {TECH_SHACV, {"Absolute", "In Phase", "Out-of-Phase"}}, {TECH_BE, {"Charge - time", "Current - time"}},
        {TECH_IMP, {"Real Impedance", "Imag Impedance"}},       {TECH_IMPT, {"Real Impedance", "Imag Impedance"}},
        {TECH_IMPE, {"Real Impedance", "Imag Impedance"}},
    };
    for (const Sets& s : sets) EXPECT_EQ(ModifyDataSetItems(s.technique), s.items) << s.technique;
    CFt ft;
    EXPECT_EQ(ft.Template().Find(205)->caption, "Lo&garithmic");
}

// Runs the dialogs modally. The host has to be installed, and a script queued, before each
// DoModal, which then plays that script.
class ProcDialogHandlers : public ::testing::Test {
protected:
    void SetUp() override { host_.Install(); }
    platform::ScriptedHost host_;
};

// Both ways into the conflict are tried: raising the order under a small window, then choosing a
// small window under a high order. With order 5 a window of 5 is not above it, so the next odd
// size, 7, must come back each time.
TEST_F(ProcDialogHandlers, DerivativeWindowStaysAboveTheOrder)
{
    CDeriv dlg;
    dlg.m_nPoints = 5;
    host_.QueueDialog(DialogScript(kDerivDialogId).Select(kIdDerivOrder, 4).Ok());
    ASSERT_EQ(dlg.DoModal(), platform::IDOK);
    EXPECT_EQ(dlg.m_nOrder, 5);
    EXPECT_EQ(dlg.m_nPoints, 7);

    // Here the order is already 5 and entry 0 asks for 5 points; the choice is pushed back to 7.
    CDeriv again;
    again.m_nOrder = 5;
    again.m_nPoints = 7;
    host_.QueueDialog(DialogScript(kDerivDialogId).Select(kIdLeastSquarePoints, 0).Ok());
    ASSERT_EQ(again.DoModal(), platform::IDOK);
    EXPECT_EQ(again.m_nPoints, 7);
}

TEST_F(ProcDialogHandlers, SpectrumScaleFollowsTheTechnique)
{
    struct Case {
        int technique;
        // The scale set before the dialog opens; shown is the same field read after OK. TECH_CV
        // given 0 ends at 1 without a click, yet clicking kIdFtNthComp leaves it at 0, so a preset
        // and a click are not treated alike.
        int wanted;
        int click; // 0: none
        int shown;
    };
    const Case cases[] = {
        {TECH_CV, 0, 0, 1},
        {TECH_TAFEL, 0, 0, 2},
        {TECH_IMPE, 1, 0, 2},
        {TECH_SSF, 0, 0, 0},
        {TECH_SWV, 1, kIdFtPerSecond, 2},
        {TECH_CA, 2, kIdFtPerVolt, 1},
        {TECH_SSF, 0, kIdFtPerVolt, 2},
        {TECH_CV, 1, kIdFtNthComp, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.technique);
        CFt dlg;
        dlg.m_nTechnique = c.technique;
        dlg.m_nXScale = c.wanted;
        DialogScript s(kFtDialogId);
        if (c.click) s.Click(c.click);
        host_.QueueDialog(s.Ok());
        ASSERT_EQ(dlg.DoModal(), platform::IDOK);
        EXPECT_EQ(dlg.m_nXScale, c.shown);
    }
}

TEST_F(ProcDialogHandlers, InterpolationListShowsTheFactor)
{
    // Factor 1 has no entry in the list, so it shows entry 0 and returns as 2 after OK. The others
    // survive the round trip: 8 shows entry 2, and 2 << 2 is 8 again.
    for (auto [factor, index] : {std::pair{1, 0}, {2, 0}, {8, 2}, {64, 5}}) {
        CInsert dlg;
        dlg.m_nFactor = factor;
        // No list entry has index -1, so the comparison below also fails if the script's step
        // never ran.
        int shown = -1;
        host_.QueueDialog(DialogScript(kInsertDialogId)
                              .Do([&](platform::Dialog& d) { shown = d.Item(kIdInsertDensity).GetCurSel(); })
                              .Ok());
        ASSERT_EQ(dlg.DoModal(), platform::IDOK);
        EXPECT_EQ(shown, index) << factor;
        EXPECT_EQ(dlg.m_nFactor, 2 << index);
    }
}

} // namespace
} // namespace qrx
