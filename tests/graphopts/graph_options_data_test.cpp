// The graph options record: the dialog choice by technique, the homes of its fields, and the
// rules that ShowDialog applies after OK.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "../document/test_support.h"
#include "document/lb_doc.h"
#include "graphopts/graph_options_data.h"
#include "platform/scripted/scripted_host.h"

namespace qrx {
namespace {

using Kind = GraphOptionsDialogKind;
using platform::DialogScript;
using platform::ScriptedHost;

// The choice, transcribed from the table by technique: without extra channels / with two
// channels / with a voltage channel / with QCM data.
struct Choice {
    // One expected template number per call: no flag set, then each flag set alone. Combinations
    // of flags are not listed.
    int plain, two, volt, qcm;
};

// The first matching line wins and the last one catches the rest. Technique 7, for example, gets
// 178, but 175 once it has two channels, while technique 4 gets 175 in each case.
Choice Expected(int t)
{
    if (t == 0 || t == 2) return {176, 177, 177, 177};
    if (t == 1) return {177, 177, 177, 177};
    if (t == 3) return {179, 179, 179, 179};
    if (t == 9 || t == 10) return {174, 174, 174, 174};
    if (t == 6 || t == 7 || t == 19 || t == 22 || t == 24 || t == 29) return {178, 175, 178, 178};
    if (t == 23) return {326, 326, 326, 326};
    if (t == 13 || t == 34 || t == 35 || t == 36 || t == 38 || t > 44) return {178, 178, 178, 178};
    return {175, 175, 175, 175};
}

TEST(GraphOptionsChoice, EveryTechniqueWithAndWithoutTheChannelFlags)
{
    // Runs past 44 so that 45 and 46 exercise the branch for larger numbers.
    for (int t = 0; t <= 46; ++t) {
        const Choice want = Expected(t);
        EXPECT_EQ(GraphOptionsTemplateId(GraphOptionsDialogFor(t, false, false, false)), want.plain) << t;
        EXPECT_EQ(GraphOptionsTemplateId(GraphOptionsDialogFor(t, true, false, false)), want.two) << t;
        EXPECT_EQ(GraphOptionsTemplateId(GraphOptionsDialogFor(t, false, true, false)), want.volt) << t;
        EXPECT_EQ(GraphOptionsTemplateId(GraphOptionsDialogFor(t, false, false, true)), want.qcm) << t;
    }
    // 65537 is 65536 + 1. Cut to 16 bits it would pass for technique 1 and give 177, so 178 shows
    // that the whole number is compared.
    EXPECT_EQ(GraphOptionsTemplateId(GraphOptionsDialogFor(65537, false, false, false)), 178);
}

TEST(GraphOptionsHomes, OneRowPerStoredValueCoveringAllFiftyNineFields)
{
    // Rows and fields are counted separately, because a field that stores several values has a row
    // for each.
    std::set<int> fields;
    int rows = 0;
    for (const GraphOptionsHomeRow& r : GraphOptionsHomes()) {
        fields.insert(r.field);
        ++rows;
        // Each row must point to exactly one member of the record, of one type. A row with none or
        // two would leave the transfer undefined.
        const int members = (r.recInt != nullptr) + (r.recFloat != nullptr) + (r.recText != nullptr);
        EXPECT_EQ(members, 1) << r.name;
        const bool hasHome = r.homeInt || r.homeFloat || r.homeText;
        // A home pointer and the NotKept mark exclude each other: a kept value needs somewhere to
        // go, and an unkept one must not have it.
        EXPECT_EQ(hasHome, r.home != GraphOptionsHome::NotKept) << r.name;
    }
    EXPECT_EQ(fields.size(), 59u);
    EXPECT_EQ(*fields.begin(), 1);
    // With 59 distinct numbers between 1 and 59, none can be missing.
    EXPECT_EQ(*fields.rbegin(), 59);
    // 46 to 49 are pairs, 53 four texts, 55 six flags.
    EXPECT_EQ(rows, 59 + 4 + 3 + 5);
    // The program-wide switches not kept, and the facts that go one way only.
    std::set<int> programWide, inOnly, displayed;
    for (const GraphOptionsHomeRow& r : GraphOptionsHomes()) {
        if (r.home == GraphOptionsHome::ProgramWide) programWide.insert(r.field);
        if (r.home == GraphOptionsHome::InOnly) inOnly.insert(r.field);
        if (r.displayedCopy) displayed.insert(r.field);
    }
    // Whole sets are compared, so a field that is moved to another kind of home, or newly given
    // one, fails here until the list is updated.
    EXPECT_EQ(programWide, (std::set<int>{13, 30, 31}));
    EXPECT_EQ(inOnly, (std::set<int>{23, 24, 25, 26, 27, 32, 35, 39, 42, 43}));
    EXPECT_EQ(displayed, (std::set<int>{11, 12, 14, 20, 21, 46, 47, 48, 51, 52, 54}));
}

// Follows the record through its three steps: FillGraphOptions copies from document and settings,
// ShowDialog edits the record and applies its rules after OK, and WriteBackGraphOptions stores the
// result. The dialog tests build their record by hand with Record, so they need no data in doc_.
class GraphOptionsRecord : public test::DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        g_bCvTimeDisplay = 0;
        host_.Install();
    }
    void TearDown() override
    {
        g_bCvTimeDisplay = 0;
        DocumentTest::TearDown();
    }
    ScriptedHost host_;
    CLbDoc doc_;
};

TEST_F(GraphOptionsRecord, FillReadsEveryHomeAndWriteBackSkipsTheFactsOfTheData)
{
    // A reference, so the checks after the write-back see what was stored in the document.
    ParamSet& p = doc_.m_presentParams;
    g_appSettings.g_bPrintBaseline = 0;
    g_appSettings.g_fYScale = 0.5f;
    g_appSettings.g_strRefElectrode = "Ag/AgCl";
    g_appSettings.g_bYFreezeDuringRun = 1;
    g_bCvTimeDisplay = 1;
    p.m_bFreezeX = 1;
    p.m_fFreezeX[0] = -0.2f;
    p.m_fFreezeX[1] = 0.6f;
    p.m_nTechnique = 14;
    p.m_bSecondChannel = 1;
    p.m_fSegments = 3.0f;
    p.m_strTitleX = "E";
    doc_.m_nPlotKind = 4;
    doc_.m_bInvertY = 1;
    // The dialog starts from the type the plot last built, not from the wanted one.
    doc_.m_iVtkZplotType = 0;
    doc_.m_iVtkZplotTypeBuilt = 1;

    CGraphOptionsData d;
    // The values come from three places: the program-wide settings, the present parameters and the
    // document itself.
    FillGraphOptions(d, doc_);
    EXPECT_EQ(d.m_bPrintBaseline, 0);
    EXPECT_EQ(d.m_bPrintAxis, 1);
    EXPECT_FLOAT_EQ(d.m_fYScale, 0.5f);
    EXPECT_EQ(d.m_strRefElectrode, "Ag/AgCl");
    EXPECT_EQ(d.m_bYFreezeDuringRun, 1);
    EXPECT_EQ(d.m_bCvTimeDisplay, 1);
    EXPECT_EQ(d.m_bFreezeX, 1);
    EXPECT_FLOAT_EQ(d.m_fXFreezeTo, 0.6f);
    EXPECT_EQ(d.m_nTechnique, 14);
    EXPECT_EQ(d.m_bTwoChannels, 1);
    EXPECT_FLOAT_EQ(d.m_fSegments, 3.0f);
    EXPECT_EQ(d.m_strXTitle, "E");
    EXPECT_EQ(d.m_nDataSel, 4);
    EXPECT_EQ(d.m_bInvertY, 1);
    EXPECT_EQ(d.m_nZplotType, 1);
    // This and the next two have no stored home. They start from fixed values, since the document
    // does not show a probe image.
    EXPECT_EQ(d.m_n3dAxes, -1);
    EXPECT_FLOAT_EQ(d.m_f3dZScale, 1.0f);
    EXPECT_EQ(d.m_b3dColor, 0);

    d.m_nTechnique = 3; // in only: never written
    // Like the technique, a fact about the data. Were it written back, the document would forget
    // that it has a second channel.
    d.m_bTwoChannels = 0;
    d.m_bFreezeY = 1;
    d.m_fYFreezeFrom = 2.0f;
    d.m_strHeader = "head";
    d.m_strRefElectrode = "SCE";
    d.m_bApplyToOverlay = 1;
    d.m_nZplotType = 0;
    d.m_b3dColor = 1; // not kept
    WriteBackGraphOptions(d, doc_);
    EXPECT_EQ(p.m_nTechnique, 14);
    EXPECT_EQ(p.m_bSecondChannel, 1);
    EXPECT_EQ(p.m_bFreezeY, 1);
    // The freeze goes to the displayed set as well as the present one, so the plot on screen can
    // follow without the data being prepared again.
    EXPECT_EQ(doc_.m_displayedParams.m_bFreezeY, 1);
    EXPECT_FLOAT_EQ(doc_.m_displayedParams.m_fFreezeY[0], 2.0f);
    EXPECT_EQ(p.m_strHeader, "head");
    EXPECT_EQ(doc_.m_displayedParams.m_strHeader, "head");
    EXPECT_EQ(g_appSettings.g_strRefElectrode, "SCE");
    EXPECT_EQ(doc_.m_displayedParams.m_strRefElectrode, "SCE");
    EXPECT_EQ(g_appSettings.g_bApplyToOverlay, 1);
    EXPECT_EQ(doc_.m_iVtkZplotType, 0);
    EXPECT_EQ(doc_.m_iVtkZplotTypeBuilt, 1); // only the plot writes what it built
    EXPECT_EQ(doc_.m_b3dColor, 1); // the document's switch is the seed, not the field's home
}

TEST_F(GraphOptionsRecord, AProbeImageWithDisplayCodeEightSeedsColourAndGridlines)
{
    // The seed depends on the displayed set, so the technique is set there and not in the present
    // parameters.
    doc_.m_displayedParams.m_nTechnique = 23;
    doc_.m_displayedParams.m_nDisplayMode = 8;
    doc_.m_b3dColor = 1;
    doc_.m_nProbeGridDensity = 2;
    CGraphOptionsData d;
    FillGraphOptions(d, doc_);
    EXPECT_EQ(d.m_b3dColor, 1);
    // The switch only tells whether there are gridlines: a density of 2 becomes 1, and 0 stays 0.
    EXPECT_EQ(d.m_b3dGridlines, 1);
    doc_.m_nProbeGridDensity = 0;
    FillGraphOptions(d, doc_);
    EXPECT_EQ(d.m_b3dGridlines, 0);
    doc_.m_displayedParams.m_nDisplayMode = 7;
    FillGraphOptions(d, doc_);
    // The document's colour switch is still 1 here, so the display code alone turns the seed off.
    EXPECT_EQ(d.m_b3dColor, 0);
}

// A record as the command fills it for a technique, with valid scales.
CGraphOptionsData Record(int technique)
{
    CGraphOptionsData d;
    d.m_nTechnique = technique;
    // These must be valid because the tests accept the dialog with OK without typing them.
    d.m_fXScale = d.m_fYScale = 1.0f;
    d.m_fElectrodeArea = 1.0f;
    d.m_nFirstSegment = d.m_nLastSegment = 1;
    d.m_fSegments = 2.0f;
    d.m_f3dZScale = 1.0f;
    return d;
}

TEST_F(GraphOptionsRecord, AfterOkAreaLimitsAndSegments)
{
    struct AreaCase {
        const char* typed;
        float stored;
    };
    // An area of zero or less is replaced by 1, and 0.07 is kept as typed.
    for (const AreaCase& c : {AreaCase{"0", 1.0f}, AreaCase{"-2", 1.0f}, AreaCase{"0.07", 0.07f}}) {
        CGraphOptionsData d = Record(4);
        host_.QueueDialog(DialogScript(175).SetText(520, c.typed).Ok());
        ASSERT_EQ(d.ShowDialog(), 1);
        EXPECT_FLOAT_EQ(d.m_fElectrodeArea, c.stored) << c.typed;
    }

    CGraphOptionsData freeze = Record(23);
    // X and Y limits are typed in reverse, to be exchanged after OK: 0.5 and -0.5 become -0.5 and
    // 0.5.
    host_.QueueDialog(DialogScript(326)
                          .SetText(254, "0.5")
                          .SetText(255, "-0.5")
                          .SetText(257, "3")
                          .SetText(258, "1")
                          .SetText(1051, "7")
                          .SetText(1052, "2")
                          .Ok());
    ASSERT_EQ(freeze.ShowDialog(), 1);
    EXPECT_FLOAT_EQ(freeze.m_fXFreezeFrom, -0.5f);
    EXPECT_FLOAT_EQ(freeze.m_fXFreezeTo, 0.5f);
    EXPECT_FLOAT_EQ(freeze.m_fYFreezeFrom, 1.0f);
    EXPECT_FLOAT_EQ(freeze.m_fYFreezeTo, 3.0f);
    EXPECT_FLOAT_EQ(freeze.m_fZFreezeFrom, 7.0f); // Z stays as typed
    EXPECT_FLOAT_EQ(freeze.m_fZFreezeTo, 2.0f);

    // 4.7 segments: 7 is lowered to 4, then the pair is put in order.
    for (int t : {0, 3}) {
        CGraphOptionsData seg = Record(t);
        // The fraction is dropped, so the highest segment that can be chosen is 4.
        seg.m_fSegments = 4.7f;
        host_.QueueDialog(DialogScript(t == 0 ? 176 : 179).SetText(273, "7").SetText(274, "2").Ok());
        ASSERT_EQ(seg.ShowDialog(), 1);
        EXPECT_EQ(seg.m_nFirstSegment, 2) << t;
        EXPECT_EQ(seg.m_nLastSegment, 4) << t;
    }

    // Linear sweep without extra channels: one segment shown, one kept whatever is typed.
    CGraphOptionsData lsv = Record(1);
    // Out-of-place values from earlier data. The dialog must show 1 and 1 instead, which the
    // script checks before typing.
    lsv.m_nFirstSegment = 3;
    lsv.m_nLastSegment = 5;
    lsv.m_fSegments = 0.0f;
    host_.QueueDialog(DialogScript(177)
                          .Do([](platform::Dialog& dlg) {
                              EXPECT_EQ(dlg.GetItemText(273), "1");
                              EXPECT_EQ(dlg.GetItemText(274), "1");
                              EXPECT_EQ(dlg.Item(266).GetItemText(1), "Linear Pol Res");
                          })
                          .SetText(273, "9")
                          .SetText(274, "8")
                          .Ok());
    ASSERT_EQ(lsv.ShowDialog(), 1);
    EXPECT_EQ(lsv.m_nFirstSegment, 1);
    EXPECT_EQ(lsv.m_nLastSegment, 1);
}

TEST_F(GraphOptionsRecord, CancelLeavesTheRecordAsFilled)
{
    CGraphOptionsData d = Record(0);
    // OK would turn this area into 1. Finding -3 afterwards proves that the rules run only after
    // OK.
    d.m_fElectrodeArea = -3.0f;
    d.m_fXFreezeFrom = 1.0f;
    host_.QueueDialog(DialogScript(176).SetText(269, "changed").Check(251).Cancel());
    EXPECT_EQ(d.ShowDialog(), 0);
    EXPECT_EQ(d.m_strHeader, "");
    EXPECT_EQ(d.m_bInvertX, 0);
    EXPECT_FLOAT_EQ(d.m_fElectrodeArea, -3.0f);
    EXPECT_FLOAT_EQ(d.m_fXFreezeFrom, 1.0f);
}

TEST_F(GraphOptionsRecord, TransferRulesOfTheSelections)
{
    // Two channels alone: COptionCC's list is the channel list; OK sets the data selection to 0.
    CGraphOptionsData ca = Record(4);
    ca.m_bTwoChannels = 1;
    // Three different selections to start with, so that a mix-up between them would show.
    ca.m_nDataSel = 2;
    ca.m_nChannelSel = 1;
    ca.m_nDataSel2 = 1;
    host_.QueueDialog(DialogScript(175)
                          .Do([](platform::Dialog& dlg) { EXPECT_EQ(dlg.Item(266).GetCurSel(), 1); })
                          .Select(266, 2)
                          .Ok());
    ASSERT_EQ(ca.ShowDialog(), 1);
    EXPECT_EQ(ca.m_nChannelSel, 2);
    EXPECT_EQ(ca.m_nDataSel, 0);
    EXPECT_EQ(ca.m_nDataSel2, -1); // list 270 empty

    // Techniques 6, 7, 19, 22, 24, 29: the channel list, the data selections untouched.
    CGraphOptionsData npv = Record(7);
    npv.m_bTwoChannels = 1;
    // Values that no control of this dialog shows, so they must come back exactly as they went in.
    npv.m_nDataSel = 5;
    npv.m_nDataSel2 = 3;
    host_.QueueDialog(DialogScript(175)
                          .Do([](platform::Dialog& dlg) { EXPECT_EQ(dlg.Item(266).GetItemText(2), "Current 1 & 2"); })
                          .Select(266, 1)
                          .Ok());
    ASSERT_EQ(npv.ShowDialog(), 1);
    EXPECT_EQ(npv.m_nChannelSel, 1);
    EXPECT_EQ(npv.m_nDataSel, 5);
    EXPECT_EQ(npv.m_nDataSel2, 3);

    // A CV with two channels: COptCV2's Data list is the channel selection; without, COptionCV
    // leaves both selections alone.
    CGraphOptionsData cv = Record(0);
    cv.m_bTwoChannels = 1;
    // Must survive, since the list now stands for the channel.
    cv.m_nDataSel = 6;
    host_.QueueDialog(DialogScript(177).Select(266, 2).Ok());
    ASSERT_EQ(cv.ShowDialog(), 1);
    EXPECT_EQ(cv.m_nChannelSel, 2);
    EXPECT_EQ(cv.m_nDataSel, 6);

    // The A.C. dialog edits the phase and, with its Data 2 list, the channel selection.
    CGraphOptionsData acv = Record(10);
    acv.m_nChannelSel = 1;
    // Identifier 273 is the phase in this dialog, whereas in the sweep dialogs it is the first
    // segment.
    host_.QueueDialog(DialogScript(174).SetText(273, "45").Ok());
    ASSERT_EQ(acv.ShowDialog(), 1);
    EXPECT_FLOAT_EQ(acv.m_fPhase, 45.0f);
    // The second data list is empty for this record, so OK reads -1 from it and the earlier 1 is
    // lost.
    EXPECT_EQ(acv.m_nChannelSel, -1);

    // The probe dialog carries no cursor lock, reference electrode or Y freeze during run.
    CGraphOptionsData secm = Record(23);
    // These three get values other than their defaults, so that reading a control the dialog lacks
    // would be noticed as a change.
    secm.m_bCursorLock = 1;
    secm.m_strRefElectrode = "SCE";
    secm.m_bYFreezeDuringRun = 1;
    host_.QueueDialog(DialogScript(326).Click(202).SetText(1261, "250").Ok());
    ASSERT_EQ(secm.ShowDialog(), 1);
    EXPECT_EQ(secm.m_bCursorLock, 1);
    EXPECT_EQ(secm.m_strRefElectrode, "SCE");
    EXPECT_EQ(secm.m_bYFreezeDuringRun, 1);
    EXPECT_EQ(secm.m_nZData, 1);
    EXPECT_FLOAT_EQ(secm.m_fOverlayDelay, 250.0f);
}

} // namespace
} // namespace qrx
