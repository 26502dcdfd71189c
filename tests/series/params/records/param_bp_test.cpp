// The bipotentiostat records: their technique tables against the transcriptions beside this
// file, every binding both ways, every dialog class opening by its name, the sensitivity
// scales, and the record's checks and edits worked through.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/scripted/scripted_host.h"
#include "platform/ui/dialog.h"
#include "record_table_checks.h"
#include "series/dialogs/series_dialog_catalogue.h"
#include "series/params/param_bp.h"
#include "series/params/param_bp_a.h"
#include "series/params/param_bp_b.h"
#include "series/params/param_bp_c.h"
#include "support/recording_message_box_host.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

using platform::Dialog;
using platform::DialogScript;
using platform::ScriptedHost;
using testing_support::RecordingHost;

// The folder comes from the build as a macro and is joined with a slash, so it must not need one
// of its own. A wrong folder shows up as a "cannot read" failure and then as a row count that
// differs, since the reader returns no rows.
std::string Csv(const char* name) { return std::string(QRX_RECORD_TABLES_DIR) + "/" + name; }

// Generation A's stripping analysis of the models with a stripping current, as a record type
// the shared checks take.
struct BpAWithStrippingCurrent : CParamBpA {
    // Hides the static Table() of the base. The shared checks call R::Table() on the type they are
    // given, so the name is resolved at compile time and this table is used, while fields and
    // defaults stay those of CParamBpA.
    static const TechniqueTable& Table() { return CParamBpA::PsaWithCurrentTable(); }
};

TEST(BpRecords, TablesMatchTheirTranscriptions)
{
    test::ExpectTableMatchesCsv(CParamBp::Table(), Csv("param_bp_table.csv"));
    // A copy, so that appending the stripping cases leaves the record's own table alone. One CSV
    // covers both tables of this generation, and rows are compared by position, so the lines of
    // PsaWithCurrentTable() must come last in it.
    TechniqueTable a = CParamBpA::Table();
    for (const TechniqueCase& c : CParamBpA::PsaWithCurrentTable().cases) a.cases.push_back(c);
    test::ExpectTableMatchesCsv(a, Csv("param_bp_a_table.csv"));
    test::ExpectTableMatchesCsv(CParamBpB::Table(), Csv("param_bp_b_table.csv"));
    test::ExpectTableMatchesCsv(CParamBpC::Table(), Csv("param_bp_c_table.csv"));
}

TEST(BpRecords, TechniqueCasesAsDescribed)
{
    // Keeps the table's order and repeats, so the comparisons below fail on a moved or doubled
    // case as well as on an absent one.
    auto ids = [](const TechniqueTable& t) {
        std::vector<int> out;
        for (const TechniqueCase& c : t.cases) out.push_back(c.id);
        return out;
    };
    // Ids 15, 18 to 25 and everything above 29 have no case here; IdsWithoutACaseStillFillAndCheck
    // takes its ids from these gaps.
    const std::vector<int> bp{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 26, 27, 28, 29};
    std::vector<int> bpA;
    for (int id = 0; id <= 21; ++id) bpA.push_back(id);
    for (int id : {26, 27, 28, 29, 32}) bpA.push_back(id);
    std::vector<int> bpB;
    for (int id = 0; id <= 22; ++id) bpB.push_back(id);
    for (int id : {26, 27, 28, 29, 31, 32, 33, 35}) bpB.push_back(id);
    std::vector<int> bpC = bpB;
    // Generation C adds one id to generation B's list and has it last: 31 + 1 = 32 cases.
    bpC.push_back(37);
    EXPECT_EQ(ids(CParamBp::Table()), bp);
    EXPECT_EQ(ids(CParamBpA::Table()), bpA);
    EXPECT_EQ(ids(CParamBpB::Table()), bpB);
    EXPECT_EQ(ids(CParamBpC::Table()), bpC);
    // The lists above are partly built by loops; the counts hold them to a number typed by hand,
    // e.g. 0 to 21 plus five more ids makes 27 for generation A.
    EXPECT_EQ(bp.size(), 21u);
    EXPECT_EQ(bpA.size(), 27u);
    EXPECT_EQ(bpB.size(), 31u);
    EXPECT_EQ(bpC.size(), 32u);
}

TEST(BpRecords, EveryBindingCarriesBothWays)
{
    test::ExpectEveryBindingCarriesBothWays<CParamBp>();
    test::ExpectEveryBindingCarriesBothWays<CParamBpA>();
    // The shared check knows only R::Table(), so the second table of generation A needs the
    // derived type to be reached.
    test::ExpectEveryBindingCarriesBothWays<BpAWithStrippingCurrent>();
    test::ExpectEveryBindingCarriesBothWays<CParamBpB>();
    test::ExpectEveryBindingCarriesBothWays<CParamBpC>();
}

// Every case opens its real dialog class with the members it hands over, by the class's own
// member names.
template <class R>
void ExpectEveryClassOpens(const TechniqueTable& table)
{
    // The table is a parameter, not R::Table(), so that CParamBpA can also be run against its
    // stripping table. The case is picked by the id passed to RunTechniqueTable; the record keeps
    // its default m_iTechnique. A failed ASSERT leaves the function and skips the remaining cases.
    for (const TechniqueCase& c : table.cases) {
        SCOPED_TRACE(c.className);
        // One host per case, so exactly one dialog can be expected below and index 0 is the one
        // this case opened.
        ScriptedHost host;
        host.Install();
        const TechniqueDialogEntry* e = FindSeriesDialog(c.className);
        ASSERT_NE(e, nullptr);
        // The script must be queued before the table runs, because the dialog is answered while
        // RunTechniqueTable is still executing.
        host.QueueDialog(DialogScript(e->templateId).Cancel());
        R r;
        std::vector<std::string> notes;
        EXPECT_EQ(RunTechniqueTable(table, c.id, r.Fields(), CurrentRecordDialogRunner(), notes),
                  EditOutcome::Cancelled);
        // The text after << is evaluated only when the expectation fails, that is when notes has
        // an entry, so front() is not called on an empty vector.
        EXPECT_TRUE(notes.empty()) << notes.front();
        ASSERT_EQ(host.Dialogs().size(), 1u);
        EXPECT_EQ(host.Dialogs()[0].templateId, e->templateId);
    }
}

TEST(BpRecords, EveryDialogClassOpensByName)
{
    ExpectEveryClassOpens<CParamBp>(CParamBp::Table());
    ExpectEveryClassOpens<CParamBpA>(CParamBpA::Table());
    ExpectEveryClassOpens<CParamBpA>(CParamBpA::PsaWithCurrentTable());
    ExpectEveryClassOpens<CParamBpB>(CParamBpB::Table());
    ExpectEveryClassOpens<CParamBpC>(CParamBpC::Table());
}

// ---------------------------------------------------------------- sensitivity

struct LadderCase {
    // Part of the input, since some rows give another result under TECH_CC than under another
    // technique.
    int technique;
    // Also an input: it shows whether a ladder replaces the index or keeps it, and under TECH_CC
    // some indices are kept on purpose.
    int index;   // before
    float value; // before
    int expectedIndex;
    float expectedValue;
};

template <class R>
void ExpectLadder(const std::vector<LadderCase>& cases, int channel)
{
    // Runs each row on a fresh record, so no row sees the result of the one before. Values are
    // compared exactly: a ladder must store the very float of its step, or leave the input
    // untouched. Any channel other than 1 is taken as the second.
    for (const LadderCase& c : cases) {
        SCOPED_TRACE(std::to_string(channel) + ": " + std::to_string(c.value));
        R r;
        r.m_iTechnique = c.technique;
        if (channel == 1) {
            r.m_iSensIndex = c.index;
            r.m_fSensitivity = c.value;
            r.SetSensitivityIndex();
            EXPECT_EQ(r.m_iSensIndex, c.expectedIndex);
            EXPECT_EQ(r.m_fSensitivity, c.expectedValue);
        } else {
            r.m_iSensIndex2 = c.index;
            r.m_fSensitivity2 = c.value;
            r.SetSensitivityIndex2();
            EXPECT_EQ(r.m_iSensIndex2, c.expectedIndex);
            EXPECT_EQ(r.m_fSensitivity2, c.expectedValue);
        }
    }
}

// Used as input only. NaN is unequal to itself, so an EXPECT_EQ against it could not succeed.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(BpRecords, FirstGenerationLaddersRoundToTheNearestDecadeAboveHalf)
{
    // A decade is chosen when the value is strictly above half of it: 0.06 gives 0.1, but 0.05 is
    // not above 0.05 and gives 0.01. Whatever passes no threshold, including zero, negative values
    // and NaN, ends in the last row, index 11.
    ExpectLadder<CParamBp>({{0, 5, 0.06f, 0, 0.1f},
                            {0, 5, 0.05f, 1, 0.01f},
                            {0, 5, 0.0051f, 1, 0.01f},
                            {0, 5, 0.005f, 2, 0.001f},
                            {0, 5, 6e-12f, 10, 1e-11f},
                            {0, 5, 5e-12f, 11, 1e-12f},
                            {0, 5, 0.0f, 11, 1e-12f},
                            {0, 5, -1.0f, 11, 1e-12f},
                            {0, 5, kNaN, 11, 1e-12f}},
                           1);
    // The second channel's ladder is shorter and ends at index 6, so 1e-9 comes back as 1e-7, a
    // hundred times larger.
    ExpectLadder<CParamBp>({{0, 5, 1e-9f, 6, 1e-7f}, {0, 5, 6e-7f, 5, 1e-6f}, {0, 5, 5e-7f, 6, 1e-7f}}, 2);
}

TEST(BpRecords, LaterLaddersKeepValuesBelowTheLastThreshold)
{
    // These ladders go in steps of 1-2-5, three to a decade from 0.1 at index 0, so index 33 is
    // eleven decades down, 1e-12. The last threshold is strict: 6e-13 becomes 1e-12, while 5e-13
    // keeps both value and index.
    ExpectLadder<CParamBpA>({{0, 5, 3e-13f, 5, 3e-13f},
                             {0, 5, 0.03f, 1, 0.05f},
                             {0, 5, 0.02f, 2, 0.02f},
                             {0, 5, 6e-13f, 33, 1e-12f},
                             {0, 5, 5e-13f, 5, 5e-13f}},
                            1);
    ExpectLadder<CParamBpA>({{0, 5, 6e-11f, 27, 1e-10f}, {0, 5, 5e-11f, 5, 5e-11f}}, 2);
    // Under TECH_CC on channel 1, index 40 is kept and sets the value, so 0.03 becomes 1e-8. With
    // index 33 the same technique goes through the ladder, and 1.5e-6 becomes 2e-6 at index 14.
    ExpectLadder<CParamBpB>({{0, 15, 0.03f, 1, 0.05f},
                             {TECH_CC, 40, 0.03f, 40, 1e-8f},
                             {TECH_CA, 40, 1e-8f, 21, 1e-8f},
                             {TECH_CC, 33, 1.5e-6f, 14, 2e-6f}},
                            1);
    // Channel 2 has no such exception: index 40 under TECH_CC is replaced by 21, the ladder's
    // place for 1e-8.
    ExpectLadder<CParamBpB>({{TECH_CC, 40, 1e-8f, 21, 1e-8f}, {0, 0, 5e-13f, 0, 5e-13f}}, 2);
    // The same pair of rules in decades: 1e-7 is index 6 on the ladder, but TECH_CC on channel 1
    // keeps index 13, which stands for the same value.
    ExpectLadder<CParamBpC>(
        {{TECH_CA, 13, 1e-7f, 6, 1e-7f}, {TECH_CC, 13, 1e-7f, 13, 1e-7f}, {0, 5, 1e-13f, 5, 1e-13f}}, 1);
    ExpectLadder<CParamBpC>({{TECH_CC, 13, 1e-7f, 6, 1e-7f}}, 2);
}

// After an edit each index becomes its value; one past a table leaves the value.
template <class R>
void ExpectIndexTable(int last1, float lastValue1, int last2, float lastValue2)
{
    R r;
    // Without a case no dialog opens, so no host is needed; EditParameters still returns 1 and
    // turns the indices into values, the reverse of SetSensitivityIndex.
    r.m_iTechnique = 24; // no case in any of these records
    r.m_iSensIndex = last1;
    r.m_iSensIndex2 = last2;
    EXPECT_EQ(r.EditParameters(), 1);
    EXPECT_EQ(r.m_fSensitivity, lastValue1);
    EXPECT_EQ(r.m_fSensitivity2, lastValue2);
    R beyond;
    beyond.m_iTechnique = 24;
    beyond.m_iSensIndex = last1 + 1;
    beyond.m_iSensIndex2 = last2 + 1;
    // Neither number is a decade or a 1-2-5 step, and the two differ, so a value written from a
    // table or from the other channel would be noticed.
    beyond.m_fSensitivity = 3e-3f;
    beyond.m_fSensitivity2 = 7e-3f;
    EXPECT_EQ(beyond.EditParameters(), 1);
    EXPECT_EQ(beyond.m_fSensitivity, 3e-3f);
    EXPECT_EQ(beyond.m_fSensitivity2, 7e-3f);
}

TEST(BpRecords, IndexTablesHaveTheirLengthsAndLastRows)
{
    ExpectIndexTable<CParamBp>(11, 1e-12f, 6, 1e-7f);
    ExpectIndexTable<CParamBpA>(33, 1e-12f, 27, 1e-10f);
    // The first table goes on after the 1-2-5 list ends at index 33, which is why its last value,
    // 1e-9, is larger than the 1e-12 at 33. Index 40, kept under TECH_CC in the ladder test, lies
    // in that added part.
    ExpectIndexTable<CParamBpB>(43, 1e-9f, 33, 1e-12f);
    ExpectIndexTable<CParamBpC>(15, 1e-9f, 11, 1e-12f);
}

// ---------------------------------------------------------------- defaults

TEST(BpRecords, FreshRecordsHaveEveryFieldSet)
{
    CParamBpA a;
    EXPECT_EQ(a.m_iSensScaleSet, 2); // the 1-2-5 list, as its own scales
    EXPECT_EQ(a.m_bFtMode, 1);
    CParamBpB b;
    EXPECT_EQ(b.m_bOpenCircuitCleaning, 0);
    EXPECT_EQ(b.m_bOpenCircuitCleaning2, 0);
    EXPECT_EQ(b.m_fSensitivity2, 1e-6f);
    // Index 15 is five decades below 0.1 in steps of three, so 1e-6, the same as the default of
    // the second sensitivity above.
    EXPECT_EQ(b.m_iSensIndex, 15);
    CParamBpC c;
    EXPECT_EQ(c.m_fSensitivity2, 1e-6f);
    // Looks at each element, because an initialiser such as {1.0f} would set the first and leave
    // the others zero.
    for (float cycles : c.m_fHighBandCycles) EXPECT_EQ(cycles, 1.0f);
    for (int points : c.m_iHighBandPoints) EXPECT_EQ(points, 1);
    CParamBp bp;
    EXPECT_EQ(bp.m_iModel, kModelNumberBp00);
    EXPECT_EQ(bp.m_iSensIndex2, 5);
    EXPECT_EQ(b.m_iModel, kModelNumberWk00);
}

// ---------------------------------------------------------------- edits with the real dialogs

constexpr int kSampleIntervalEdit = 138;

TEST(BpRecords, GenerationBCancelKeepsTheRaisedIntervalTheDialogNeverShowed)
{
    ScriptedHost host;
    host.Install();
    CParamBpB r;
    r.m_iTechnique = TECH_CV;
    r.m_bAuxRecording = 1;
    r.m_fSampleInterval = 0.0005f;
    // Runs while the dialog is open, before the cancel, and so sees the interval as it was handed
    // over.
    host.QueueDialog(DialogScript(FindSeriesDialog("CCvBpB")->templateId)
                         .Do([](Dialog& d) { EXPECT_EQ(d.GetItemText(kSampleIntervalEdit), "0.0005"); })
                         .Cancel());
    // Cancel returns 0 and brings nothing back from the dialog, yet the interval ends at 0.001:
    // the rise is made by the record, not by the user's input.
    EXPECT_EQ(r.EditParameters(), 0);
    EXPECT_EQ(r.m_fSampleInterval, 0.001f);
    EXPECT_EQ(r.m_bAuxRecording, 1);
}

TEST(BpRecords, GenerationAStrippingDialogByModel)
{
    struct Case {
        int model;
        const char* className;
        float current;
    };
    // The model alone decides the class here, through EditParameters. The current starts at -0.001
    // in each row; the CPsaWk models turn it positive even though the dialog is cancelled, and the
    // CPsaBp model leaves the sign.
    for (const Case& c : {Case{kModelNumberBp00, "CPsaBp", -0.001f}, Case{kModelNumberBp33, "CPsaWk", 0.001f},
                          Case{kModelNumberBp60, "CPsaWk", 0.001f}}) {
        SCOPED_TRACE(c.className);
        ScriptedHost host;
        host.Install();
        CParamBpA r;
        r.m_iTechnique = TECH_PSA;
        r.m_iModel = c.model;
        r.m_fCathodicCurrent = -0.001f;
        host.QueueDialog(DialogScript(FindSeriesDialog(c.className)->templateId).Cancel());
        EXPECT_EQ(r.EditParameters(), 0);
        ASSERT_EQ(host.Dialogs().size(), 1u);
        EXPECT_EQ(host.Dialogs()[0].templateId, FindSeriesDialog(c.className)->templateId);
        EXPECT_EQ(r.m_fCathodicCurrent, c.current);
    }
}

TEST(BpRecords, IdsWithoutACaseStillFillAndCheck)
{
    // Four gaps inside the table's range of ids, or just past it, then a negative and a far too
    // large one.
    for (int id : {15, 18, 25, 30, -1, 1000}) {
        SCOPED_TRACE(id);
        RecordingHost boxes;
        CParamBp r;
        r.m_iTechnique = id;
        r.m_fInitE = 0.2f;
        r.m_fFinalE = 0.5f;
        r.m_iSensIndex2 = 0;
        EXPECT_EQ(r.EditParameters(), 1);
        // The potential window is filled from the two end points: 0.5 is the higher, 0.2 the
        // lower, and a run from 0.2 up to 0.5 has polarity 1.
        EXPECT_EQ(r.m_fHighE, 0.5f);
        EXPECT_EQ(r.m_fLowE, 0.2f);
        EXPECT_EQ(r.m_fInitPolarity, 1.0f);
        EXPECT_EQ(r.m_fSensitivity2, 0.1f);
        EXPECT_TRUE(boxes.Boxes().empty());
    }
}

// ---------------------------------------------------------------- checks

TEST(BpRecords, FirstGenerationChecks)
{
    CParamBp imp;
    imp.m_iTechnique = TECH_IMP;
    // Equal frequencies leave no range to sweep; the low one stays and the high one moves a decade
    // up, 100 to 1000.
    imp.m_fHighFreq = imp.m_fLowFreq = 100.0f;
    imp.CheckParameters();
    EXPECT_EQ(imp.m_fHighFreq, 1000.0f);
    EXPECT_EQ(imp.m_fLowFreq, 100.0f);

    CParamBp steps; // every technique rounds the step potentials to 1 mV
    steps.m_iTechnique = TECH_STEP;
    steps.m_fStepE = {0.1234f, -0.1236f, 0, 0, 0, 0};
    steps.CheckParameters();
    EXPECT_EQ(steps.m_fStepE[0], 0.123f);
    // Rounds to the nearest millivolt on both sides of zero; cutting off the digits would give
    // -0.123.
    EXPECT_EQ(steps.m_fStepE[1], -0.124f);

    struct Ac {
        int technique;
        float frequency, expected;
        float period, expectedPeriod;
    };
    // 300 and 75 move down to 200 and 50. At 2.05 the frequency becomes 2 and the period must rise
    // from 0.2 to 2, while 0.5 with a period of 3 and 1000 with a period of 1 pass unchanged.
    for (const Ac& c :
         {Ac{TECH_ACV, 300, 200, 0.2f, 0.2f}, Ac{TECH_SHACV, 75, 50, 0.2f, 0.2f}, Ac{TECH_ACV, 2.05f, 2, 0.2f, 2},
          Ac{TECH_ACV, 0.5f, 0.5f, 3, 3}, Ac{TECH_ACV, 1000, 1000, 1, 1}}) {
        CParamBp r;
        r.m_iTechnique = c.technique;
        r.m_fFrequency = c.frequency;
        r.m_fPulsePeriod = c.period;
        r.CheckParameters();
        EXPECT_FLOAT_EQ(r.m_fFrequency, c.expected) << c.frequency;
        EXPECT_EQ(r.m_fPulsePeriod, c.expectedPeriod) << c.frequency;
    }

    CParamBp it; // the run time goes to 1 ms, the interval is not tied to it
    it.m_iTechnique = TECH_IT;
    it.m_fRunTime = 2.00049f;
    it.m_fSampleInterval = 5.0f;
    it.CheckParameters();
    EXPECT_FLOAT_EQ(it.m_fRunTime, 2.0f);
    EXPECT_EQ(it.m_fSampleInterval, 5.0f);
}

TEST(BpRecords, GenerationAChecks)
{
    CParamBpA acv;
    acv.m_iTechnique = TECH_ACV;
    acv.m_fFrequency = 300;
    acv.m_fPulsePeriod = 0.2f;
    acv.CheckParameters();
    // The same input that the first generation moves to 200 stays as it is here.
    EXPECT_EQ(acv.m_fFrequency, 300.0f);

    CParamBpA step;
    step.m_iTechnique = TECH_STEP;
    step.m_fSampleInterval = 0.0001f;
    step.CheckParameters();
    EXPECT_EQ(step.m_fSampleInterval, 0.0002f);

    CParamBpA ssf;
    ssf.m_iTechnique = TECH_SSF;
    ssf.m_bElectrodeOn2 = 1;
    ssf.m_fRunTime = 0.0001f;
    ssf.m_fSweepScanRate = {10, 4, 5, 6, 0, 0};
    ssf.CheckParameters();
    // With the second electrode on, rates above 5 come down to 5, and lower ones, zeros included,
    // stay. The extra parentheses are needed because the preprocessor would otherwise split the
    // macro's arguments at the commas in the braces.
    EXPECT_EQ(ssf.m_fSweepScanRate, (std::array<float, 6>{5, 4, 5, 5, 0, 0}));
    EXPECT_EQ(ssf.m_fRunTime, 0.0002f);

    CParamBpA it;
    it.m_iTechnique = TECH_IT;
    it.m_bAuxRecording = it.m_bI2On = it.m_bElectrodeOn2 = 1;
    it.CheckParameters();
    // Under TECH_IT it is m_bI2On that gives way, while the second electrode stays on.
    EXPECT_EQ(it.m_bI2On, 0);
    EXPECT_EQ(it.m_bElectrodeOn2, 1);
}

TEST(BpRecords, GenerationBChecks)
{
    // Init E lies above the window, so High E is widened from 0.3 to 0.5. The scan then starts at
    // the upper edge and can only go down, which turns the polarity to 0.
    CParamBpB cv;
    cv.m_iTechnique = TECH_CV;
    cv.m_fInitE = 0.5f;
    cv.m_fHighE = 0.3f;
    cv.m_fLowE = -0.2f;
    cv.m_fInitPolarity = 1;
    cv.m_fSampleInterval = 0.0003f; // up the ladder to 0.5 mV
    cv.CheckParameters();
    EXPECT_EQ(cv.m_fHighE, 0.5f);
    EXPECT_EQ(cv.m_fInitPolarity, 0.0f);
    EXPECT_EQ(cv.m_fSampleInterval, 0.0005f);

    CParamBpB it;
    it.m_iTechnique = TECH_IT;
    it.m_fRunTime = 1.0f;
    it.m_fSampleInterval = 0.5f;
    it.CheckParameters();
    // Here the interval does depend on the run time: 0.5 in a run of 1.0 becomes 0.1, whereas the
    // first generation keeps 5.0 in a run of 2.0.
    EXPECT_FLOAT_EQ(it.m_fSampleInterval, 0.1f);

    CParamBpB tpa; // the direction follows Final E against the third pulse
    tpa.m_iTechnique = TECH_TPA;
    tpa.m_fIncrE = 0.002f;
    tpa.m_fFinalE = -0.1f;
    tpa.m_fStepE[2] = 0.2f;
    tpa.m_fInitPolarity = 1;
    tpa.CheckParameters();
    EXPECT_EQ(tpa.m_fInitPolarity, 0.0f);

    CParamBpB dnpv;
    dnpv.m_iTechnique = TECH_DNPV;
    dnpv.m_fPulsePeriod = 0.3f;
    dnpv.m_fPulseWidth = dnpv.m_fPulseWidth2 = 0.2f;
    dnpv.m_fSampleWidth = 0.15f;
    dnpv.CheckParameters();
    // Two pulses of 0.2 do not fit a period of 0.3, so each becomes 0.1. The sample width follows
    // the shortened pulse: 0.05 is half of 0.1, where half of the old width would have been 0.1.
    EXPECT_FLOAT_EQ(dnpv.m_fPulseWidth, 0.1f);
    EXPECT_FLOAT_EQ(dnpv.m_fPulseWidth2, 0.1f);
    EXPECT_FLOAT_EQ(dnpv.m_fSampleWidth, 0.05f);

    CParamBpB hmv;
    hmv.m_iTechnique = TECH_HMV;
    hmv.m_fRotationRate = 100;
    hmv.m_fAmplitude = 400;
    hmv.CheckParameters();
    // The amplitude comes down to the rotation rate itself, 100.
    EXPECT_EQ(hmv.m_fAmplitude, 100.0f);
}

// A frequency no dialog let through divides nothing: the impedance - time rule leaves the
// fields as they are.
TEST(BpRecords, ImpedanceTimeWithoutAFrequencyLeavesTheInterval)
{
    // NaN needs its own row because comparisons such as f <= 0 are false for it, and infinity
    // because 10 / f is then 0 rather than an error.
    for (float f : {0.0f, -5.0f, kNaN, std::numeric_limits<float>::infinity()}) {
        CParamBpB b;
        b.m_iTechnique = TECH_IMPT;
        b.m_fFrequency = f;
        b.m_fSampleInterval = 0.5f;
        b.CheckParameters();
        EXPECT_EQ(b.m_fSampleInterval, 0.5f) << f;
        CParamBpC c;
        c.m_iTechnique = TECH_IMPT;
        c.m_fFrequency = f;
        c.m_fSampleInterval = 0.5f;
        c.CheckParameters();
        EXPECT_EQ(c.m_fSampleInterval, 0.5f) << f;
    }
    CParamBpB slow; // 10 cycles at 0.5 Hz: 20 s
    slow.m_iTechnique = TECH_IMPT;
    slow.m_fFrequency = 0.5f;
    slow.m_fSampleInterval = 1.0f;
    slow.CheckParameters();
    EXPECT_EQ(slow.m_fSampleInterval, 20.0f);
    CParamBpB fast; // above 10.01 Hz at least 5 s
    fast.m_iTechnique = TECH_IMPT;
    fast.m_fFrequency = 100.0f;
    fast.m_fSampleInterval = 1.0f;
    fast.CheckParameters();
    // Ten cycles at 100 Hz last only 0.1 s, so it is the 5 s floor that lifts the interval from
    // 1.0.
    EXPECT_EQ(fast.m_fSampleInterval, 5.0f);
}

TEST(BpRecords, GenerationCChecks)
{
    CParamBpC ca; // a collapsed window away from Init E takes it in
    ca.m_iTechnique = TECH_CA;
    ca.m_fInitE = 0.0f;
    ca.m_fHighE = ca.m_fLowE = 0.3f;
    ca.CheckParameters();
    EXPECT_EQ(ca.m_fLowE, 0.0f);
    EXPECT_EQ(ca.m_fHighE, 0.3f);
    // Init E is now the lower edge of the window, 0.0 to 0.3, so the first step can only go up.
    EXPECT_EQ(ca.m_fInitPolarity, 1.0f);

    // Multi-potential steps with the fast port: a shorter interval is possible before the
    // point limit drops to 262120.
    RecordingHost boxes;
    CParamBpC step;
    step.m_iTechnique = TECH_STEP;
    step.m_fCycles = 1;
    step.m_fStepTime = {10, 0, 0, 0, 0, 0};
    step.m_fSampleInterval = 0.0004f;
    // Passed in explicitly, so the fast port applies to these calls without changing the
    // program-wide settings that other tests read.
    ParamCheckEnvironment env;
    env.fastComPort = 1;
    step.CheckParameters(env);
    EXPECT_EQ(step.m_fSampleInterval, 0.0004f); // 25000 points of one step
    EXPECT_TRUE(boxes.Boxes().empty());
    step.m_fStepTime[0] = 100; // 250000 points fit, but not in one step
    step.CheckParameters(env);
    // Four times the old interval: 100 / 0.0016 = 62500 points in the step.
    EXPECT_EQ(step.m_fSampleInterval, 0.0016f);
    // The recorder has been in place since before the first check and was still empty after it, so
    // this single warning belongs to the second.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_FALSE(boxes.Boxes()[0].beeped);
    EXPECT_EQ(boxes.Boxes()[0].caption, "Warning");
}

// Auxiliary recording and the second electrode never leave the checks together.
TEST(BpRecords, AuxiliaryRecordingNeverStaysWithTheSecondElectrode)
{
    // A fixed seed, and plain remainders instead of the library's distributions, whose results
    // differ between implementations: the round number k in a failure leads back to the same
    // values. A draw added anywhere shifts all that follow.
    std::mt19937 random(125);
    const float values[] = {0.0f, -1.0f, 0.5f, 0.001f, 1e-6f, 100.0f, kNaN, std::numeric_limits<float>::infinity()};
    auto value = [&] { return values[random() % std::size(values)]; };
    auto flag = [&] { return int(random() % 2); };
    // TECH_IT must stay out of this list, since GenerationAChecks expects the second electrode to
    // remain on there.
    const int ids[] = {TECH_CV, TECH_LSV, TECH_CA};
    for (int k = 0; k < 100000; ++k) {
        const int id = ids[random() % 3];
        CParamBpA a;
        a.m_iTechnique = id;
        a.m_bAuxRecording = flag();
        a.m_bElectrodeOn2 = flag();
        a.m_fInitE = value();
        a.m_fHighE = value();
        a.m_fLowE = value();
        a.m_fSampleInterval = value();
        a.CheckParameters();
        // ASSERT ends the test at the first bad round, rather than reporting up to 100000 of them.
        ASSERT_FALSE(a.m_bAuxRecording && a.m_bElectrodeOn2) << k;

        CParamBpB b;
        b.m_iTechnique = id;
        b.m_bAuxRecording = flag();
        b.m_bElectrodeOn2 = flag();
        b.m_bScan2 = flag();
        b.m_bDiffScan2 = flag();
        b.m_fScanRate = value();
        b.m_fSampleInterval = value();
        b.CheckParameters();
        // The scan flags are drawn independently of m_bElectrodeOn2, so they can be set with the
        // electrode off and have to be tested by themselves.
        ASSERT_FALSE(b.m_bAuxRecording && (b.m_bElectrodeOn2 || b.m_bScan2 || b.m_bDiffScan2)) << k;

        CParamBpC c;
        c.m_iTechnique = id;
        c.m_bAuxRecording = flag();
        c.m_bElectrodeOn2 = flag();
        c.m_bScan2 = flag();
        c.m_bDiffScan2 = flag();
        c.m_bEnableFinalE = flag();
        c.m_fFinalE = value();
        c.m_fCycles = value();
        c.m_fSegments = value();
        c.CheckParameters();
        ASSERT_FALSE(c.m_bAuxRecording && (c.m_bElectrodeOn2 || c.m_bScan2 || c.m_bDiffScan2)) << k;
    }
}

// Values no dialog let through (a damaged document, a macro) end every check, for every id.
template <class R>
void ExpectChecksEndOnHostileValues()
{
    // 3e38 is finite but close to the largest float, so doubling it already overflows to infinity.
    const float hostile[] = {
        0.0f, -1.0f, kNaN, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 3e38f};
    for (float v : hostile)
        for (int id = -1; id <= 40; ++id) {
            RecordingHost boxes;
            R r;
            r.m_iTechnique = id;
            const FieldList fields = r.Fields();
            // The slots point into r, so writing through them changes the record. Only real fields
            // are overwritten; whole ones, the technique id among them, keep their values.
            for (const FieldSlot& s : fields.Slots())
                if (s.real) *s.real = v;
            // Nothing is compared afterwards: the check is that the call returns, as a loop that
            // steps an interval towards a limit could run forever on NaN or infinity.
            r.CheckParameters();
        }
}

TEST(BpRecords, ChecksEndOnValuesNoDialogAllows)
{
    ExpectChecksEndOnHostileValues<CParamBp>();
    ExpectChecksEndOnHostileValues<CParamBpA>();
    ExpectChecksEndOnHostileValues<CParamBpB>();
    ExpectChecksEndOnHostileValues<CParamBpC>();
}

} // namespace
} // namespace qrx
