// The sweep and concentration dialogs of the CV simulation, driven by the scripted host:
// range checks, the polarity list, the rows shown per species, the reaction lines and the
// height the dialogs shrink or grow to.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/scripted/scripted_host.h"
#include "sim/cv/cv_sim_commands.h"
#include "sim/cv/dialogs/cv_sim_dialogs.h"

namespace qrx {
namespace {

using namespace cv_sim_ids;
using platform::Dialog;
using platform::DialogScript;
using platform::ScriptedHost;

// Sets every field of the sweep dialog to an accepted value, so a refusal in a test can only come
// from the text that test types. Polarity needs setting too, because a new CCvSim holds -1, which
// is no row of the list.
void FillValid(CCvSim& d)
{
    d.m_nSegments = 2;
    d.m_fHighE = 0.5f;
    d.m_fInitE = 0.0f;
    d.m_fLowE = -0.5f;
    d.m_fSampleInterval = 0.001f;
    d.m_fScanRate = 0.1f;
    d.m_nPolarity = 0;
}

// Each text is typed into a fresh dialog and judged by how that dialog ends. An accepted OK closes
// it with IDOK, while a refused OK shows one message box and leaves it open, so the Cancel queued
// behind it ends the run with IDCANCEL.
TEST(CvSimDialog, RangesOfEveryField)
{
    // Typed independently from the field table: control, refused below, accepted low end,
    // accepted high end, refused above.
    struct Case {
        int id;
        const char *below, *low, *high, *above;
    };
    const Case cases[] = {
        {128, "0", "1", "1000000", "1000001"},     {149, "-10.01", "-10", "10", "10.01"},
        {134, "-10.01", "-10", "10", "10.01"},     {150, "-10.01", "-10", "10", "10.01"},
        {138, "0.0009", "0.001", "0.05", "0.051"}, {137, "5e-7", "1e-6", "1e7", "2e7"},
    };
    ScriptedHost host;
    host.Install();
    for (const Case& c : cases) {
        for (const char* text : {c.below, c.low, c.high, c.above}) {
            // This compares pointers, not characters. It works because text is copied from the
            // members of the same row. The four texts of a row must differ, since equal literals
            // may share one address.
            const bool ok = text == c.low || text == c.high;
            CCvSim d;
            FillValid(d);
            // One host serves all 24 runs, so its records are emptied each time to let the message
            // box count below stand for a single run.
            host.ClearRecords();
            host.QueueDialog(DialogScript(kCvSimTemplate).SetText(c.id, text).Ok().Cancel());
            EXPECT_EQ(d.DoModal(), ok ? platform::IDOK : platform::IDCANCEL) << c.id << " " << text;
            EXPECT_EQ(host.MessageBoxes().size(), ok ? 0u : 1u) << c.id << " " << text;
        }
    }
}

TEST(CvSimDialog, PolarityListAndValuesComeBack)
{
    ScriptedHost host;
    host.Install();
    CCvSim d;
    // Checked before FillValid, which would overwrite the initial value.
    EXPECT_EQ(d.m_nPolarity, -1);
    FillValid(d);
    d.m_nPolarity = 1;
    host.QueueDialog(DialogScript(kCvSimTemplate)
                         .Do([](Dialog& dd) {
                             EXPECT_EQ(dd.Item(kPolarity).GetCount(), 2);
                             EXPECT_EQ(dd.Item(kPolarity).GetItemText(0), "Negative");
                             EXPECT_EQ(dd.Item(kPolarity).GetItemText(1), "Positive");
                             EXPECT_EQ(dd.Item(kPolarity).GetCurSel(), 1);
                         })
                         .Select(kPolarity, 0)
                         .SetText(kScanRate, "0.25")
                         .SetText(kSegments, "7")
                         .Ok());
    ASSERT_EQ(d.DoModal(), platform::IDOK);
    EXPECT_EQ(d.m_nPolarity, 0);
    EXPECT_FLOAT_EQ(d.m_fScanRate, 0.25f);
    EXPECT_EQ(d.m_nSegments, 7);
}

// Packs reaction texts into the dialog's fixed table of 14 rows of 8 characters, 112 in all. Row r
// starts at byte 8 * r, so "B=C" as the third row starts at byte 16. Pass at most 14 rows, since
// nothing here checks the count.
void SetReactions(char (&texts)[112], std::initializer_list<const char*> rows)
{
    // The parameter is a reference to the whole array, so sizeof gives 112 and not the size of a
    // pointer.
    std::memset(texts, 0, sizeof texts);
    int r = 0;
    // strncpy fills the rest of a short row with zeros, and a text of 8 characters gets no
    // terminator. An empty text leaves its row all zero.
    for (const char* row : rows) std::strncpy(texts + 8 * r++, row, 8);
}

TEST(CvSimDialog, ConcentrationRowsLabelsReactionsAndHeight)
{
    ScriptedHost host;
    host.Install();
    struct Case {
        int species, reactions;
        // The height as fractions of the designed height h: 7/12 plus the larger growth.
        int (*height)(int h);
    };
    // The first row has no growth, and the other two raise only the species or only the reactions.
    // Each term is rounded down on its own: for h = 400 the heights are 233, 233 + 184 = 417 and
    // 233 + 200 = 433.
    const Case cases[] = {
        {2, 1, [](int h) { return 7 * h / 12; }},
        {9, 1, [](int h) { return 7 * h / 12 + 6 * h / 13; }},
        {2, 14, [](int h) { return 7 * h / 12 + 9 * h / 18; }},
    };
    for (const Case& c : cases) {
        CSimC0 d;
        d.m_nSpecies = c.species;
        // Species count from 1, so a blank fills index 0. E is left out of the letters, which
        // makes species 5 'F'.
        const char letters[] = " ABCDFGHIJ";
        // All nine species get a letter, even those beyond m_nSpecies, so the visibility checks
        // depend on the count and not on blank letters.
        for (int s = 1; s <= 9; ++s) d.m_szSpecies[s] = letters[s];
        std::memset(d.m_szReactions, 0, sizeof d.m_szReactions);
        // With 14 reactions the table is full to its last row, so no empty row marks the end of
        // the list.
        for (int r = 0; r < c.reactions; ++r) std::strncpy(d.m_szReactions + 8 * r, "A+e=B", 8);
        int designed = 0;
        host.QueueDialog(DialogScript(kConcTemplate)
                             .Do([&](Dialog& dd) {
                                 designed = dd.DluToPixelY(dd.Template().height);
                                 for (int s = 1; s <= 9; ++s) {
                                     const bool shown = s <= c.species;
                                     EXPECT_EQ(dd.Item(kRowConc[s]).IsVisible(), shown) << s;
                                     EXPECT_EQ(dd.Item(kRowDiff[s]).IsVisible(), shown) << s;
                                 }
                                 EXPECT_EQ(dd.GetItemText(kRowLabel[1]), "A:");
                                 EXPECT_EQ(dd.GetItemText(kFirstReactionRow), "A + e = B ");
                             })
                             .Cancel());
        // The script ends with Cancel, so the height and the reaction count read below don't
        // depend on an accepted OK.
        d.DoModal();
        // A value still at 0 would mean the scripted step never ran, and the height check would
        // then compare against nothing useful.
        ASSERT_GT(designed, 0);
        EXPECT_EQ(d.m_nHeight, c.height(designed)) << c.species << " " << c.reactions;
        EXPECT_EQ(d.m_nReactions, c.reactions);
    }
}

TEST(CvSimDialog, AnEmptyReactionRowEndsTheList)
{
    ScriptedHost host;
    host.Install();
    CSimC1 d;
    d.m_nSpecies = 2;
    d.m_szSpecies[1] = 'A';
    d.m_szSpecies[2] = 'B';
    SetReactions(d.m_szReactions, {"A+e=B", "", "B=C"});
    host.QueueDialog(DialogScript(kSurfaceTemplate)
                         .Do([](Dialog& dd) {
                             EXPECT_EQ(dd.GetItemText(kFirstReactionRow + 2), "");
                             // The surface dialog has no diffusion controls at all, unlike the
                             // concentration dialog, where unused rows exist but are hidden.
                             EXPECT_FALSE(dd.Item(kRowDiff[1]).Exists());
                         })
                         .Cancel());
    d.DoModal();
    EXPECT_EQ(d.m_nReactions, 1);
}

TEST(CvSimDialog, DiffusionCoefficientLimitAndHiddenRowsKeepTheirValues)
{
    ScriptedHost host;
    host.Install();
    for (const char* text : {"0.002", "0.001"}) {
        CSimC0 d;
        d.m_nSpecies = 2;
        d.m_szSpecies[1] = 'A';
        d.m_szSpecies[2] = 'B';
        SetReactions(d.m_szReactions, {"A+e=B"});
        // Each row gets its own values, such as 1.5 and 3e-5 for row 3, so rows that were swapped
        // or reset would show up.
        for (int s = 1; s <= 9; ++s) {
            d.m_fConc[s] = 0.5f * float(s);
            d.m_fDiff[s] = 1e-5f * float(s);
        }
        host.ClearRecords();
        host.QueueDialog(DialogScript(kConcTemplate).SetText(kRowDiff[1], text).Ok().Cancel());
        const int result = d.DoModal();
        if (std::string(text) == "0.002") {
            EXPECT_EQ(result, platform::IDCANCEL);
            EXPECT_EQ(host.MessageBoxes().size(), 1u);
            EXPECT_FLOAT_EQ(d.m_fDiff[1], 1e-5f) << "cancel leaves the values";
        } else {
            EXPECT_EQ(result, platform::IDOK);
            EXPECT_FLOAT_EQ(d.m_fDiff[1], 0.001f);
            // Rows 3 to 9 were hidden and still came back unchanged.
            for (int s = 3; s <= 9; ++s) {
                EXPECT_FLOAT_EQ(d.m_fConc[s], 0.5f * float(s)) << s;
                EXPECT_FLOAT_EQ(d.m_fDiff[s], 1e-5f * float(s)) << s;
            }
        }
    }
    // The surface dialog takes up to 1 mol/cm2.
    CSimC1 s;
    s.m_nSpecies = 1;
    s.m_szSpecies[1] = 'A';
    // The first OK is refused at 1.5 and the dialog stays open, so the script can type 1 and press
    // OK again. Had 1.5 been accepted, the value checked below would be 1.5.
    host.QueueDialog(DialogScript(kSurfaceTemplate).SetText(kRowConc[1], "1.5").Ok().SetText(kRowConc[1], "1").Ok());
    EXPECT_EQ(s.DoModal(), platform::IDOK);
    EXPECT_FLOAT_EQ(s.m_fConc[1], 1.0f);
}

// The same settings object passes through every step, so the order matters: each call starts from
// what the previous ones left in it.
TEST(CvSimDialog, ExpParamAndConcOpenTheirDialogsOnTheSettings)
{
    ScriptedHost host;
    host.Install();
    CvSimSettings v;
    v.segments = v.segmentsReq = 2.0f;
    v.highE = 0.5f;
    v.lowE = -0.5f;
    v.sampleInterval = 0.001f;
    v.scanRate = 0.1f;
    v.polarity = 1.0f;
    // High E typed below Low E: the two are put in order; the segments follow the request.
    host.QueueDialog(DialogScript(kCvSimTemplate)
                         .Do([](Dialog& dd) { EXPECT_EQ(dd.Item(kPolarity).GetCurSel(), 1); })
                         .SetText(kHighE, "-0.3")
                         .SetText(kLowE, "0.6")
                         .SetText(kSegments, "5")
                         .Ok());
    ASSERT_EQ(EditSweepParameters(v), 1);
    EXPECT_FLOAT_EQ(v.highE, 0.6f);
    EXPECT_FLOAT_EQ(v.lowE, -0.3f);
    EXPECT_EQ(v.segments, 5.0f);
    EXPECT_EQ(v.segmentsReq, 5.0f);
    EXPECT_EQ(v.polarity, 1.0f);

    // Diffusive: the three species of the typed mechanism, their values taken back.
    v.mechanismText = "A+e=B\r\nB=C";
    // The value of system picks the dialog: 0 opens the concentration dialog and 1 the surface
    // dialog.
    v.system = 0;
    // C is the third species, and the script doesn't type in its row, so this value must survive
    // the trip through the dialog.
    v.diff[3] = 2e-5f;
    host.QueueDialog(DialogScript(kConcTemplate)
                         .Do([](Dialog& dd) {
                             EXPECT_TRUE(dd.Item(kRowConc[3]).IsVisible());
                             EXPECT_FALSE(dd.Item(kRowConc[4]).IsVisible());
                             EXPECT_EQ(dd.GetItemText(kRowLabel[3]), "C:");
                             EXPECT_EQ(dd.GetItemText(kFirstReactionRow + 1), "B = C ");
                         })
                         .SetText(kRowConc[2], "0.002")
                         .Ok());
    ASSERT_EQ(EditConcentrations(v), 1);
    EXPECT_FLOAT_EQ(v.conc[2], 0.002f);
    EXPECT_FLOAT_EQ(v.diff[3], 2e-5f);
    // Surface-confined: the surface dialog.
    v.system = 1;
    host.QueueDialog(DialogScript(kSurfaceTemplate).SetText(kRowConc[1], "1e-9").Ok());
    ASSERT_EQ(EditConcentrations(v), 1);
    EXPECT_FLOAT_EQ(v.conc[1], 1e-9f);
    // A mechanism that does not parse opens nothing.
    const size_t shown = host.Dialogs().size();
    v.mechanismText = "A+e=";
    EXPECT_EQ(EditConcentrations(v), 0);
    EXPECT_EQ(host.Dialogs().size(), shown);
}

} // namespace
} // namespace qrx
