// The fitting parameter dialog: rows of free and dependent reactions with their ranges, the
// skip choice, the capacitance controls and the height for the rows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/scripted/scripted_host.h"
#include "sim/cv/dialogs/sim_cv_fit_k.h"
#include "sim/cv/dialogs/sim_param_dialogs.h"

namespace qrx {
namespace {

using platform::Dialog;
using platform::DialogScript;
using platform::ScriptedHost;
namespace fids = sim_cv_fit_ids;
namespace pids = sim_param_ids;

// Two electron transfers, the second dependent, and a chemical step.
void FillRows(CSimCvFit_K& d)
{
    d.m_nReactions = 3;
    std::memcpy(d.m_szReactions[1], "A+e=B", 5);
    std::memcpy(d.m_szReactions[2], "C+e=D", 5);
    std::memcpy(d.m_szReactions[3], "A=C", 3);
    d.m_nDependent = 1;
    d.m_dependent[1] = 2;
}

TEST(SimCvFitK, PotentialAndAlphaRangesOfFreeAndDependentRows)
{
    ScriptedHost host;
    host.Install();
    struct Case {
        int id;
        const char* text;
        bool accepted;
    };
    const Case cases[] = {
        {pids::kSecondEdit[0], "11", false}, // a free electron transfer: -10 .. 10 V
        {pids::kSecondEdit[0], "10", true},  {pids::kSecondEdit[1], "11", true}, // a dependent one takes any value
        {fids::kThirdEdit[0], "1.2", false}, {fids::kThirdEdit[0], "1", true},   {fids::kError, "0.2", false},
        {fids::kFitLow, "-10.5", false},     {fids::kCapacitance, "-1", false},
    };
    for (const Case& c : cases) {
        CSimCvFit_K d;
        FillRows(d);
        host.ClearRecords();
        host.QueueDialog(DialogScript(fids::kTemplate).SetText(c.id, c.text).Ok().Cancel());
        EXPECT_EQ(d.DoModal(), c.accepted ? platform::IDOK : platform::IDCANCEL) << c.id << " " << c.text;
        EXPECT_EQ(host.MessageBoxes().size(), c.accepted ? 0u : 1u) << c.id << " " << c.text;
    }
}

TEST(SimCvFitK, RowsSkipCapacitanceAndHeight)
{
    ScriptedHost host;
    host.Install();
    CSimCvFit_K d;
    FillRows(d);
    d.m_nSkipChoices = 1;
    d.m_bDimensionless = 1;
    d.m_fError = 1e-7f;
    host.QueueDialog(DialogScript(fids::kTemplate)
                         .Do([](Dialog& k) {
                             // Written as every dialog's float field is: "%g", three exponent digits.
                             EXPECT_EQ(k.GetItemText(fids::kError), "1e-007");
                             EXPECT_EQ(k.GetItemText(pids::kFirstLabel[0]), "ko");
                             EXPECT_TRUE(k.Item(fids::kThirdEdit[0]).IsVisible());
                             EXPECT_TRUE(k.Item(fids::kFixSecond[0]).IsVisible());
                             // Row 2 is dependent: "Determined" and no second value or its box.
                             EXPECT_TRUE(k.Item(pids::kDetermined[1]).IsVisible());
                             EXPECT_FALSE(k.Item(pids::kSecondEdit[1]).IsVisible());
                             EXPECT_FALSE(k.Item(fids::kFixSecond[1]).IsVisible());
                             // Row 3 is chemical.
                             EXPECT_EQ(k.GetItemText(pids::kFirstLabel[2]), "kf");
                             EXPECT_FALSE(k.Item(fids::kThirdEdit[2]).IsVisible());
                             EXPECT_FALSE(k.Item(pids::kFirstEdit[3]).IsVisible());
                             EXPECT_TRUE(k.Item(fids::kSkipOne).IsVisible());
                             EXPECT_FALSE(k.Item(fids::kSkipList).IsVisible());
                             EXPECT_TRUE(k.Item(fids::kDimensionlessLabel).IsVisible());
                             EXPECT_FALSE(k.Item(fids::kCapacitance).IsVisible());
                         })
                         .Check(fids::kFixFirst[0])
                         .Ok());
    ASSERT_EQ(d.DoModal(), platform::IDOK);
    EXPECT_EQ(d.m_bFix[1][0], 1);
    EXPECT_EQ(d.m_bDependent[2], 1);

    // Three choices: the list with "1" to "3"; a pick is kept at once.
    CSimCvFit_K s;
    FillRows(s);
    s.m_nSkipChoices = 3;
    s.m_nSkip = 2;
    host.QueueDialog(DialogScript(fids::kTemplate)
                         .Do([](Dialog& k) {
                             EXPECT_EQ(k.Item(fids::kSkipList).GetCount(), 3);
                             EXPECT_EQ(k.Item(fids::kSkipList).GetItemText(2), "3");
                             EXPECT_EQ(k.Item(fids::kSkipList).GetCurSel(), 2);
                             EXPECT_TRUE(k.Item(fids::kCapacitance).IsVisible());
                         })
                         .Select(fids::kSkipList, 0)
                         .Cancel());
    EXPECT_EQ(s.DoModal(), platform::IDCANCEL);
    EXPECT_EQ(s.m_nSkip, 0);
}

TEST(SimCvFitK, HeightForTheRows)
{
    // (h / 19) x (k + 6) with k = m + 1 below five rows, else m; h = 400 gives 21 a step.
    const int cases[][2] = {{1, 21 * 8}, {4, 21 * 11}, {5, 21 * 11}, {13, 21 * 19}};
    for (const auto& c : cases) EXPECT_EQ(SimCvFitKHeight(400, c[0]), c[1]) << c[0];
}

} // namespace
} // namespace qrx
