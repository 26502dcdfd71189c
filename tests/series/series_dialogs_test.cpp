// The other series' dialogs against a second transcription (their tables typed a second time), the
// pins of each family, the frame's exchange edges on a small table of its own, and the runner
// the parameter records open the dialogs by.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/scripted/scripted_host.h"
#include "series/dialogs/qcm_swg_dialogs.h"
#include "series/dialogs/series_dialog_catalogue.h"
#include "series/dialogs/series_dialog_families.h"
#include "series/dialogs/tafel_dialogs.h"
#include "series/pulse_step_dialogs/psa_dialogs.h"
#include "series/pulse_step_dialogs/pulse_step_families.h"
#include "series/typed_cases.h"
#include "techniques/dialog_transcript.h"
#include "techniques/dialog_walker.h"

namespace qrx {
namespace {

using test::ExpectTyped;
using test::Typed;

using platform::Dialog;
using platform::DialogScript;
using platform::ScriptedHost;
using test::WideTranscript;

// Typed a second time: each dialog's exchange order with ranges, then the members in
// template order. Corrections of what users see: "Sqaure" in CSwg's caption.
const std::vector<WideTranscript>& Transcripts()
{
    // Each row holds class, template id, caption, exchange string and field string. In the
    // exchange string "128:i[1,2]" is control 128 read as a whole number from 1 to 2, f is a real,
    // c a check and l a list. In the field string "134=m_fInitE" ties a control to its member,
    // angle brackets tell where a list's rows come from, and "-=" marks a member that has no
    // control.
    static const std::vector<WideTranscript> t = {
        {"CTafelPw", 467, "Tafel Plot Parameters",
         "523:c 321:l 128:i[1,2] 135:f[-10,10] 134:f[-10,10] 139:f[0,100000] 278:f[0,100000] 137:f[1e-06,0.01]",
         "134=m_fInitE; 135=m_fFinalE; 128=m_nSegments; 278=m_fHoldTime; 137=m_fScanRate; 139=m_fQuietTime; "
         "321=m_nSensIndex<Pw list>; 523=m_bAutoSens"},
        {"CTafelWk", 252, "Tafel Plot Parameters",
         "128:i[1,2] 135:f[-10,10] 134:f[-10,10] 139:f[0,100000] 278:f[0,100000] 137:f[1e-06,0.01]",
         "134=m_fInitE; 135=m_fFinalE; 128=m_nSegments; 278=m_fHoldTime; 137=m_fScanRate; 139=m_fQuietTime"},
        {"CTafelWkA", 386, "Tafel Plot Parameters",
         "523:c 321:l 128:i[1,2] 135:f[-10,10] 134:f[-10,10] 139:f[0,100000] 278:f[0,100000] 137:f[1e-06,0.01]",
         "134=m_fInitE; 135=m_fFinalE; 128=m_nSegments; 278=m_fHoldTime; 137=m_fScanRate; 139=m_fQuietTime; "
         "321=m_nSensIndex<m_bAltSensLadder 0:1-5-2 ladder 1.e-001 to 1.e-012, else:PwA list>; 523=m_bAutoSens; "
         "-=m_bAltSensLadder"},
        {"CQcm", 376, "Quartz Crystal Microbalance Parameters", "138:f[0.0002,50] 158:f[0.001,500000]",
         "158=m_fRunTime; 138=m_fSampleInterval"},
        {"CSwg", 587, "Parameters for Square Wave Generator",
         "465:f[1,1e+14] 157:f[0.001,100000] 531:f[-10,10] 522:f[-10,10]",
         "531=m_fStepEi; 522=m_fStepEf; 157=m_fFrequency; 465=m_fCycles"},
        {"CPsaPw", 472, "Potentiometric Stripping Analysis Parameters",
         "458:f[0,2] 456:f[-10,10] 457:f[0,100000] 135:f[-10,10] 139:f[0,100000] 138:f[0.002,1]",
         "456=m_fDepositionE; 457=m_fDepositionTime; 135=m_fFinalE; 458=m_fStripCurrent; 138=m_fSampleInterval; "
         "139=m_fQuietTime"},
        {"CPsaWk", 225, "Potentiometric Stripping Analysis Parameters",
         "458:f[0,2] 456:f[-10,10] 457:f[0,100000] 135:f[-10,10] 139:f[0,100000]",
         "456=m_fDepositionE; 457=m_fDepositionTime; 135=m_fFinalE; 458=m_fStripCurrent; 139=m_fQuietTime"},
        {"CPsaBp", 210, "Potentiometric Stripping Analysis Parameters",
         "456:f[-10,10] 457:f[0,100000] 135:f[-10,10] 139:f[0,100000]",
         "456=m_fDepositionE; 457=m_fDepositionTime; 135=m_fFinalE; 139=m_fQuietTime"},
        {"CPsaDt", 211, "Potentiometric Stripping Analysis",
         "456:f[-2,2] 457:f[0,100000] 135:f[-2,2] 139:f[0,100000] 138:f[0.002,0.1]",
         "456=m_fDepositionE; 457=m_fDepositionTime; 135=m_fFinalE; 138=m_fSampleInterval; 139=m_fQuietTime"},
        {"CPsaSm", 321, "Potentiometric Stripping Analysis Parameters",
         "456:f[-3.275,3.275] 457:f[0,100000] 135:f[-3.275,3.275] 139:f[0,100000] 138:f[0.002,0.1]",
         "456=m_fDepositionE; 457=m_fDepositionTime; 135=m_fFinalE; 138=m_fSampleInterval; 139=m_fQuietTime"},
        {"CPsaSmA", 419, "Potentiometric Stripping Analysis",
         "456:f[-3.275,3.275] 457:f[0,100000] 135:f[-3.275,3.275] 139:f[0,100000] 138:f[0.002,0.1] 458:f[0,0.003]",
         "456=m_fDepositionE; 457=m_fDepositionTime; 135=m_fFinalE; 458=m_fStripCurrent; 138=m_fSampleInterval; "
         "139=m_fQuietTime"},
        {"CPsaSmB", 559, "Potentiometric Stripping Analysis Parameters",
         "458:f[0,0.01] 456:f[-10,10] 457:f[0,100000] 135:f[-10,10] 139:f[0,100000] 138:f[0.0001,50]",
         "456=m_fDepositionE; 457=m_fDepositionTime; 135=m_fFinalE; 458=m_fStripCurrent; 139=m_fQuietTime; "
         "138=m_fSampleInterval"},
    };
    return t;
}

// Both strings are compared as whole text, so reordering two controls, changing a limit or
// renaming a member fails here until the typed table is changed to match.
TEST(SeriesDialogs, EveryClassMatchesTheSecondTranscription)
{
    // The families' classes are transcribed in their own tests (tests/series/families).
    std::vector<TechniqueDialogEntry> families;
    // The family functions append to one vector, which is used only for its size.
    for (auto add : {AddCvFamily, AddLsvFamily, AddAcImpedanceFamily, AddChronoFamily, AddItOcptFamily,
                     AddPulseVoltammetryFamily, AddCpSwvFamily, AddHmvScvProbeFamily, AddPulseAmperometryFamily})
        add(families);
    // The two sources together must account for the whole catalogue. A class added to the
    // catalogue needs either a row in Transcripts() or a place in one of these families, otherwise
    // the sums differ.
    EXPECT_EQ(Transcripts().size() + families.size(), SeriesDialogCatalogue().size());
    for (const WideTranscript& t : Transcripts()) {
        // The lookup must stop the test when it fails, because the entry is dereferenced on the
        // next lines.
        const TechniqueDialogEntry* e = FindSeriesDialog(t.className);
        ASSERT_NE(e, nullptr) << t.className;
        auto d = e->make();
        // The id is kept in two places, the catalogue entry and the dialog itself, and each is
        // checked against the typed one so that they cannot drift apart.
        EXPECT_EQ(e->templateId, t.templateId) << t.className;
        EXPECT_EQ(d->TemplateId(), t.templateId) << t.className;
        EXPECT_EQ(d->Template().caption, t.caption) << t.className;
        EXPECT_EQ(test::Describe(*d), t.exchange) << t.className;
        EXPECT_EQ(test::DescribeFields(*d), t.fields) << t.className;
    }
}

// Each case gives a class, the texts typed into controls by id, and the message expected, where an
// empty message means the input is accepted. Limits are inclusive: 1 cycle and a frequency of
// 100000 pass, 100001 does not.
TEST(SeriesDialogs, FieldsAcceptAndRefuseAsTheirRangesSay)
{
    // Messages print exponents with three digits, so the limit written 1e+14 in the transcript
    // reads 1e+014 here. The same holds for 1e-006.
    const char* cycles = "Enter a number between 1 and 1e+014.";
    // The cases with two bad fields depend on exchange order, not on the order typed. CPsaSmA
    // exchanges 456 before 458, so 4 V is reported and the current is not; CPsaPw exchanges 458
    // first, so its current limit of 2 is reported instead.
    ExpectTyped({
        {"CSwg", {{465, "0"}}, cycles},
        {"CSwg", {{465, "0.5"}}, cycles},
        {"CSwg", {{465, "1"}}, ""},
        {"CSwg", {{465, "2.5"}}, ""},
        {"CSwg", {{465, "2e14"}}, cycles},
        {"CSwg", {{157, "100000"}}, ""},
        {"CSwg", {{157, "100001"}}, "Enter a number between 0.001 and 100000."},
        {"CQcm", {{138, "0.0001"}}, "Enter a number between 0.0002 and 50."},
        {"CQcm", {{158, "500000"}}, ""},
        {"CTafelWkA", {{128, "3"}}, "Enter an integer between 1 and 2."},
        {"CTafelWk", {{137, "0.01"}}, ""},
        {"CTafelWk", {{137, "0.02"}}, "Enter a number between 1e-006 and 0.01."},
        {"CTafelPw", {{137, "0"}}, "Enter a number between 1e-006 and 0.01."},
        {"CTafelPw", {{278, "0"}}, ""},
        // Potentiometric stripping: both the current and the deposition potential out of
        // range report the one first in the class's exchange order.
        {"CPsaSmA", {{458, "0.004"}, {456, "4"}}, "Enter a number between -3.275 and 3.275."},
        {"CPsaPw", {{458, "-0.001"}, {456, "11"}}, "Enter a number between 0 and 2."},
        {"CPsaWk", {{458, "2.1"}, {456, "11"}}, "Enter a number between 0 and 2."},
        {"CPsaSmB", {{458, "0.011"}, {456, "11"}}, "Enter a number between 0 and 0.01."},
        {"CPsaSmA", {{458, "0.004"}}, "Enter a number between 0 and 0.003."},
        {"CPsaSmB", {{458, "0.01"}}, ""},
        {"CPsaPw", {{458, "2"}}, ""},
        {"CPsaWk", {{458, "2"}}, ""},
        {"CPsaDt", {{456, "-2.1"}}, "Enter a number between -2 and 2."},
        {"CPsaSm", {{456, "-2.1"}}, ""},
        {"CPsaSm", {{456, "3.276"}}, "Enter a number between -3.275 and 3.275."},
        {"CPsaDt", {{138, "0.2"}}, "Enter a number between 0.002 and 0.1."},
        {"CPsaSm", {{138, "0.2"}}, "Enter a number between 0.002 and 0.1."},
        {"CPsaPw", {{138, "0.2"}}, ""},
        {"CPsaPw", {{138, "0.001"}}, "Enter a number between 0.002 and 1."},
        {"CPsaSmB", {{138, "50"}}, ""},
        {"CPsaSmB", {{138, "0.0001"}}, ""},
        {"CPsaBp", {{457, "0"}, {139, "0"}}, ""},
    });
}

// The cycle count is a real number although it counts something: 2.5 must come back neither
// rounded nor cut to 2. As 2.5 has an exact float value, plain equality is enough.
TEST(SeriesDialogs, SquareWaveCyclesComeBackAsTyped)
{
    ScriptedHost host;
    host.Install();
    CSwg swg;
    swg.m_fFrequency = 10;
    swg.m_fCycles = 1;
    // The script has to be queued before DoModal, which plays it against the dialog with template
    // 587.
    host.QueueDialog(DialogScript(587).SetText(465, "2.5").Ok());
    ASSERT_EQ(swg.DoModal(), platform::IDOK) << host.LastMessageText();
    EXPECT_EQ(swg.m_fCycles, 2.5f);
}

// The flag is set by the caller before the dialog opens, as no control shows it. Value 0 picks one
// ladder and anything else the other, which is why 5 is tried beside 1 and must give the same
// rows.
TEST(SeriesDialogs, TafelSensitivityLadderFollowsTheCallersFlag)
{
    ScriptedHost host;
    host.Install();
    // (flag, first row, rows) of the ladders, typed a second time.
    const std::tuple<int, const char*, int> cases[] = {{0, "1.e-001", 34}, {1, "2.e-001", 34}, {5, "2.e-001", 34}};
    for (const auto& [flag, first, count] : cases) {
        CTafelWkA d;
        d.m_bAltSensLadder = flag;
        d.m_nSensIndex = 3;
        d.m_bAutoSens = 1;
        // The init captures copy the loop's names into the lambda, since C++17 does not let a
        // lambda capture structured bindings directly.
        host.QueueDialog(DialogScript(386)
                             .Do([&, flag = flag, first = first, count = count](Dialog& dd) {
                                 EXPECT_EQ(dd.Item(321).GetCount(), count) << flag;
                                 EXPECT_EQ(dd.Item(321).GetItemText(0), first) << flag;
                                 // Row 3 must still be selected after the ladder has been loaded,
                                 // whichever ladder the flag picked.
                                 EXPECT_EQ(dd.Item(321).GetCurSel(), 3) << flag;
                                 // Auto Sens leaves the list enabled.
                                 EXPECT_TRUE(dd.Item(321).IsEnabled());
                             })
                             .Cancel());
        // The result is ignored because the checks run inside the scripted step while the dialog
        // is open; Cancel only closes it.
        d.DoModal();
    }
    // This list has one row of 2.e-001 followed by the decades 1.e-002 to 1.e-010, so 1 + 9 = 10
    // rows, and position 9 is the last valid one.
    CTafelPw pw;
    pw.m_nSensIndex = 9;
    host.QueueDialog(DialogScript(467)
                         .Do([](Dialog& dd) {
                             EXPECT_EQ(dd.Item(321).GetCount(), 10);
                             EXPECT_EQ(dd.Item(321).GetItemText(0), "2.e-001");
                             EXPECT_EQ(dd.Item(321).GetItemText(1), "1.e-002");
                             EXPECT_EQ(dd.Item(321).GetItemText(9), "1.e-010");
                         })
                         .Cancel());
    pw.DoModal();
}

// ---------------------------------------------------------------- the frame's exchange edges

struct EdgeFields {
    float m_fLevel = 0;
    int m_nCount = 0;
    int m_bFlag = 0;
    // A position of -1 means that no row is selected.
    int m_nList = -1;
    float m_fOther = 0;
};

// A small table with one row of each exchanged kind, so that the frame's rules can be tested
// without depending on a real dialog's ranges. Its order matters: 134 comes before 139, which
// decides the message when both are bad.
const DialogTable<EdgeFields>& EdgeTable()
{
    using R = Rows<EdgeFields>;
    // The table is static because callers get a reference to it, and CEdge is built from that
    // reference. The list's decades from 1.e-003 to 1.e-009 make seven rows, positions 0 to 6.
    static const DialogTable<EdgeFields> t{
        991,
        "Edge Parameters",
        200,
        110,
        {
            R::Real(134, "&Level (V) ......", 2e-5, 50, 1, QRX_MEMBER(EdgeFields, m_fLevel)),
            R::Whole(128, "&Count ......", 1, 100, 2, QRX_MEMBER(EdgeFields, m_nCount)),
            R::Check(523, "&Flag", 3, QRX_MEMBER(EdgeFields, m_bFlag)),
            R::List(321, "&Sensitivity ......", 4, QRX_MEMBER(EdgeFields, m_nList)).Loads("decades 1.e-003 to 1.e-009"),
            R::Real(139, "&Other ......", 0, 10, 5, QRX_MEMBER(EdgeFields, m_fOther)),
            R::Buttons(platform::IDOK),
        }};
    return t;
}

class CEdge : public CTableDialog<EdgeFields> {
public:
    CEdge() : CTableDialog<EdgeFields>(EdgeTable()) {}
};

// Runs typed texts through OK one case at a time and checks either the values stored or the
// message, focus and selection left behind, then opens one more dialog to check how stored values
// are shown.
TEST(SeriesDialogFrame, ExchangeEdges)
{
    ScriptedHost host;
    host.Install();
    struct Case {
        std::vector<std::pair<int, std::string>> typed;
        const char* message; // "" accepted
        // In accepted cases this is 0 and is not compared; in refused cases the level and count
        // below are the ones left unused.
        int focus;           // the field with the focus after a failure
        float level;         // m_fLevel after OK
        int count;           // m_nCount after OK
    };
    const char* range = "Enter a number between 2e-005 and 50.";
    // The lower limit itself must pass although the float nearest to 2e-5 lies slightly below the
    // double. Number texts are read up to the first character that does not fit: "5x" gives 5,
    // "12abc" gives 12 and "2.5" in a whole field gives 2, while "x5" and an empty text have no
    // number at all.
    const Case cases[] = {
        {{{134, "2e-5"}}, "", 0, 2e-5f, 5},
        {{{134, "50"}}, "", 0, 50, 5},
        {{{134, "50.0001"}}, range, 134, 0, 0},
        {{{134, "1.9e-5"}}, range, 134, 0, 0},
        {{{134, "5x"}}, "", 0, 5, 5},
        {{{134, "x5"}}, "Enter a number.", 134, 0, 0},
        {{{134, ""}}, "Enter a number.", 134, 0, 0},
        {{{128, "2.5"}}, "", 0, 1, 2},
        {{{128, "12abc"}}, "", 0, 1, 12},
        {{{128, ""}}, "Enter an integer.", 128, 0, 0},
        // Two bad fields: only the first in exchange order is reported.
        {{{139, "11"}, {134, "x"}}, "Enter a number.", 134, 0, 0},
    };
    for (const Case& c : cases) {
        CEdge d;
        // Starting values that lie inside their ranges, so that only the typed field can cause a
        // refusal. They also explain the expected 1 and 5 in cases that type into the other field.
        d.m_fLevel = 1;
        d.m_nCount = 5;
        DialogScript script(991);
        std::string what;
        for (const auto& [id, text] : c.typed) {
            script.SetText(id, text);
            what += std::to_string(id) + "='" + text + "' ";
        }
        int focus = 0;
        bool selected = false;
        // A refused OK leaves the dialog open, so this step can read the focus before the Cancel
        // that follows closes it. An accepted OK has already ended the dialog with IDOK.
        script.Ok().Do([&](Dialog& dd) {
            focus = dd.FocusedId();
            selected = focus ? dd.Item(focus).IsTextSelected() : false;
        });
        script.Cancel();
        // Messages of earlier cases must go first, or the count of exactly one message box below
        // would include them.
        host.ClearRecords();
        host.QueueDialog(std::move(script));
        const int result = d.DoModal();
        if (*c.message == 0) {
            EXPECT_EQ(result, platform::IDOK) << what << host.LastMessageText();
            EXPECT_EQ(d.m_fLevel, c.level) << what;
            EXPECT_EQ(d.m_nCount, c.count) << what;
        } else {
            EXPECT_EQ(result, platform::IDCANCEL) << what;
            EXPECT_EQ(host.MessageBoxes().size(), 1u) << what;
            EXPECT_EQ(host.LastMessageText(), c.message) << what;
            EXPECT_EQ(focus, c.focus) << what;
            // The refused text is left selected in the focused field, ready to be typed over.
            EXPECT_TRUE(selected) << what;
        }
    }

    // Shown values: 1e-06 as 1e-006, 12.34567 as 12.3457; a check of 7 opens clear, a list
    // position past the end opens empty, and both come back cleared.
    CEdge d;
    d.m_fLevel = 12.34567f;
    d.m_fOther = 1e-6f;
    // The count has a minimum of 1, so its default of 0 would make the OK below fail.
    d.m_nCount = 1;
    d.m_bFlag = 7;
    d.m_nList = 7;
    host.QueueDialog(DialogScript(991)
                         .Do([](Dialog& dd) {
                             EXPECT_EQ(dd.GetItemText(134), "12.3457");
                             EXPECT_EQ(dd.GetItemText(139), "1e-006");
                             EXPECT_EQ(dd.Item(523).GetCheck(), 0);
                             // With seven rows, the stored position 7 is the first one past the
                             // end.
                             EXPECT_EQ(dd.Item(321).GetCount(), 7);
                             EXPECT_EQ(dd.Item(321).GetCurSel(), -1);
                         })
                         .SetText(134, "1")
                         .Ok());
    ASSERT_EQ(d.DoModal(), platform::IDOK) << host.LastMessageText();
    EXPECT_EQ(d.m_bFlag, 0);
    EXPECT_EQ(d.m_nList, -1);
}

// ---------------------------------------------------------------- the runner

// Four significant digits, so the value survives being shown with six and read back.
double Round4(double x)
{
    // The text is at most a sign, four digits, a point and an exponent, which fits easily. For
    // example 12345.678 becomes "1.235e+04" and is read back as 12350.
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", x);
    return std::strtod(text, nullptr);
}

// A value for every member of a class: distinct where it can be, inside its field's range,
// whole where the member is whole, a flag or list position 0 or 1 elsewhere.
MemberBag FullBag(std::string_view className)
{
    // Fills a bag in passes, and later passes overwrite earlier ones: zeros, then a value per
    // field, then selectors and members that depend on each other. The class name must be known,
    // as the looked up entry is used without a test.
    MemberBag bag;
    // Starting from the member list gives members without a control, such as m_bAltSensLadder, an
    // entry of the right length too.
    for (const MemberInfo& m : SeriesDialogMembers(className)) bag[m.name].assign(size_t(m.length), 0.0);
    auto d = FindSeriesDialog(className)->make();
    int k = 0;
    for (const FieldFacts& f : d->Fields()) {
        std::string name = f.name;
        size_t index = 0;
        // A field name such as "m_nBandSens[3]" is split into the member name and index 3; stoi
        // stops at the closing bracket.
        if (const size_t bracket = name.find('['); bracket != std::string::npos) {
            index = size_t(std::stoi(name.substr(bracket + 1)));
            name = name.substr(0, bracket);
        }
        const platform::Binding* b = nullptr;
        for (const platform::Binding& x : d->GetBindings().List())
            if (x.controlId == f.id) b = &x;
        // Checks, lists and other fields without a range alternate between 0 and 1 with the
        // running number k.
        double v = k % 2;
        // Whole values cycle through the range: for [1,2] and k = 3 this is 1 + 3 % 2 = 2. Reals
        // take 25 to 45 percent of the range, so [0,10] with k = 2 gives 3.5. Reals without a
        // range get 0.002 to 0.008.
        if (b && b->HasRange() && b->kind == platform::BindKind::Int) v = *b->min + k % int(*b->max - *b->min + 1);
        else if (b && b->HasRange()) v = Round4(*b->min + (*b->max - *b->min) * (0.25 + 0.05 * (k % 5)));
        else if (b && b->kind == platform::BindKind::Float) v = 0.001 * (k % 7 + 2);
        // The at() call throws if a field names an index beyond its member's length, or a member
        // that the list did not contain.
        bag[name].at(index) = v;
        ++k;
    }
    // A list chosen by a selector member: the selector takes the first value that names a
    // list, so that the list has rows to choose from.
    for (const FieldFacts& f : d->Fields()) {
        // From "m_bAltSensLadder 0:1-5-2 ladder" this takes the selector m_bAltSensLadder and the
        // value 0. Descriptions without a space before a colon have no selector and are skipped,
        // and "else" is passed over because it is not a number.
        const size_t space = f.list.find(' '), colon = f.list.find(':');
        if (space == std::string::npos || colon == std::string::npos || colon < space) continue;
        const std::string selector = f.list.substr(0, space);
        if (bag.count(selector) && f.list.substr(space + 1, 4) != "else")
            bag[selector].at(0) = std::stoi(f.list.substr(space + 1, colon - space - 1));
    }
    // Values a record holds together: Auto Sens clear while QCM is on, and the second
    // electrode's radio at the mode its three flags give.
    if (bag.count("m_bQcmOn") && bag.count("m_bAutoSens") && bag["m_bQcmOn"][0] == 1) bag["m_bAutoSens"][0] = 0;
    // The counts are tested first because operator[] would add the missing members, and the runner
    // refuses a bag with a member the class does not have. With On and Scan set and DiffScan clear
    // the mode is 2.
    if (bag.count("m_nE2Mode") && bag.count("m_bE2On") && bag.count("m_bE2Scan") && bag.count("m_bE2DiffScan")) {
        // The last set flag wins.
        bag["m_nE2Mode"][0] = bag["m_bE2DiffScan"][0] == 1 ? 3
                              : bag["m_bE2Scan"][0] == 1   ? 2
                              : bag["m_bE2On"][0] == 1     ? 1
                                                           : 0;
    }
    // A list chosen by a selector member gets a selector value that loads a list, so that its
    // position has a row to select.
    for (const FieldFacts& f : d->Fields())
        for (const test::ListChoice& choice : test::ParseListFacts(f.list))
            if (!choice.selector.empty() && !choice.list.empty() && bag.count(choice.selector)) {
                // This replaces the selector's whole vector by one value. The break leaves only
                // the inner loop, so when several lists share a selector the last of them decides.
                bag[choice.selector].assign(1, choice.value);
                break;
            }
    return bag;
}

// Runs each dialog with the same bag through three endings, OK, closing and an EndDialog of -1,
// and expects the bag's values unchanged each time. The OK pass proves that a value survives being
// shown as text and read back.
TEST(SeriesDialogRunner, EveryMemberRoundTripsOnOkAndNothingChangesOtherwise)
{
    ScriptedHost host;
    host.Install();
    std::vector<const TechniqueDialogEntry*> entries;
    for (const TechniqueDialogEntry& e : SeriesDialogCatalogue()) entries.push_back(&e);
    // The shared manual sensitivity dialog is looked up by name and added to those taken from the
    // catalogue.
    entries.push_back(FindSeriesDialog("CImpSnsLxA"));
    for (const TechniqueDialogEntry* e : entries) {
        SCOPED_TRACE(e->className);
        const MemberBag full = FullBag(e->className);
        ASSERT_FALSE(full.empty());
        for (int how : {platform::IDOK, platform::IDCANCEL, -1}) {
            MemberBag bag = full;
            // Every number field moved into its range's minimum on OK would change members;
            // the bag's values must simply come back: the user changes nothing.
            DialogScript script(e->templateId);
            // The closing pass types a 9 first, so a runner that copied values back without OK
            // would be caught. The last pass checks that a result other than OK or Cancel is
            // handed on as it is.
            if (how == platform::IDOK) script.Ok();
            else if (how == platform::IDCANCEL) script.SetText(134, "9").Close();
            else script.Do([](Dialog& dd) { dd.EndDialog(-1); });
            host.ClearRecords();
            host.QueueDialog(std::move(script));
            std::vector<std::string> log;
            ASSERT_EQ(RunSeriesDialog(e->className, bag, &log), how) << host.LastMessageText();
            EXPECT_TRUE(log.empty());
            // The size is compared before the loop, because bag[name] would quietly create a
            // missing member.
            ASSERT_EQ(bag.size(), full.size());
            // Values are compared as floats, since a real member holds less precision than the
            // bag's doubles.
            for (const auto& [name, values] : full) {
                ASSERT_EQ(bag[name].size(), values.size()) << name;
                for (size_t i = 0; i < values.size(); ++i)
                    EXPECT_FLOAT_EQ(float(bag[name][i]), float(values[i])) << name << "[" << i << "] " << how;
            }
        }
    }
}

TEST(SeriesDialogRunner, OkCopiesTheTypedValuesBackAndCancelNone)
{
    ScriptedHost host;
    host.Install();
    MemberBag bag{{"m_fRunTime", {10}}, {"m_fSampleInterval", {0.1}}};
    host.QueueDialog(DialogScript(376).SetText(158, "20").Ok());
    ASSERT_EQ(RunSeriesDialog("CQcm", bag), platform::IDOK);
    EXPECT_FLOAT_EQ(float(bag["m_fRunTime"][0]), 20.0f);
    // Scripts are played in the order queued: the first run below types 30 and presses OK, the
    // second types 40 and cancels, so 30 must remain.
    host.QueueDialog(DialogScript(376).SetText(158, "30").Ok());
    MemberBag again = bag;
    host.QueueDialog(DialogScript(376).SetText(158, "40").Cancel());
    ASSERT_EQ(RunSeriesDialog("CQcm", again), platform::IDOK);
    EXPECT_FLOAT_EQ(float(again["m_fRunTime"][0]), 30.0f);
    ASSERT_EQ(RunSeriesDialog("CQcm", again), platform::IDCANCEL);
    EXPECT_FLOAT_EQ(float(again["m_fRunTime"][0]), 30.0f);
}

// A bag is checked against the class before any dialog opens. Each bad case must leave exactly one
// log line, the bag as it was and no dialog shown.
TEST(SeriesDialogRunner, UnknownClassesAndMembersAreLoggedAndNotShown)
{
    ScriptedHost host;
    host.Install();
    struct Case {
        const char* className;
        MemberBag bag;
        const char* logged;
    };
    // The four refusals are an unknown class, an unknown member, a member with the wrong number of
    // values and a fraction for a whole member.
    const Case cases[] = {
        {"CNoSuch", {}, "No parameter dialog class CNoSuch."},
        {"CQcm", {{"m_fNoSuch", {1}}}, "The parameter dialog CQcm has no member m_fNoSuch."},
        {"CImpSnsLxA", {{"m_nBandSens", {0, 0}}}, "CImpSnsLxA::m_nBandSens takes 11 values, not 2."},
        {"CTafelWkA", {{"m_nSegments", {1.5}}}, "CTafelWkA::m_nSegments takes whole numbers only."},
    };
    for (const Case& c : cases) {
        // The run works on a copy, so that the original is there to compare with afterwards.
        MemberBag bag = c.bag;
        std::vector<std::string> log;
        // A refusal returns the same result as a user's Cancel; only the log tells them apart.
        EXPECT_EQ(RunSeriesDialog(c.className, bag, &log), platform::IDCANCEL) << c.className;
        ASSERT_EQ(log.size(), 1u) << c.className;
        EXPECT_EQ(log[0], c.logged);
        EXPECT_EQ(bag, c.bag) << c.className;
    }
    EXPECT_TRUE(host.Dialogs().empty());
}

TEST(SeriesDialogRunner, MemberCatalogueComesFromTheRowsNames)
{
    const std::vector<MemberInfo> tafel = SeriesDialogMembers("CTafelWkA");
    std::vector<std::string> names;
    // Each member becomes one text of name, f for real or i for whole, and length, as in
    // "m_fInitE:f1", so a single comparison covers all three and the order.
    for (const MemberInfo& m : tafel) names.push_back(m.name + (m.real ? ":f" : ":i") + std::to_string(m.length));
    EXPECT_EQ(names, (std::vector<std::string>{"m_fInitE:f1", "m_fFinalE:f1", "m_nSegments:i1", "m_fHoldTime:f1",
                                               "m_fScanRate:f1", "m_fQuietTime:f1", "m_nSensIndex:i1", "m_bAutoSens:i1",
                                               "m_bAltSensLadder:i1"}));
    const std::vector<MemberInfo> manual = SeriesDialogMembers("CImpSnsLxA");
    // The size must be right before the two entries are indexed.
    ASSERT_EQ(manual.size(), 2u);
    EXPECT_EQ(manual[0].name, "m_nBandSens");
    EXPECT_EQ(manual[0].length, 11);
    EXPECT_EQ(manual[1].name, "m_bAutoSens");
    EXPECT_TRUE(SeriesDialogMembers("CNoSuch").empty());
}

} // namespace
} // namespace qrx
