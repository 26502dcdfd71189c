// The series Wk generation B record: its technique table against the transcription beside it,
// every case through its real dialog, the adjustments around the dialog, the 1-2-5 scale with
// chronocoulometry's charge ranges and its checks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/scripted/scripted_host.h"
#include "record_table_checks.h"
#include "series/dialogs/series_dialog_catalogue.h"
#include "series/params/param_wk_b.h"
#include "support/recording_message_box_host.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

using platform::DialogScript;
using platform::ScriptedHost;
using testing_support::RecordingHost;

// The row count is pinned next to the CSV comparison, so a case added to or dropped from both
// table and transcription still shows up here. The listed ids have no case: Find answers them with
// a null pointer, which callers must test before using the result.
TEST(ParamWkB, TableMatchesItsTranscription)
{
    test::ExpectTableMatchesCsv(CParamWkB::Table(), std::string(QRX_RECORD_TABLES_DIR) + "/param_wk_b_table.csv");
    EXPECT_EQ(CParamWkB::Table().cases.size(), 32u);
    for (int id : {23, 24, 25, 30, 34, 37, 38, 44}) EXPECT_EQ(CParamWkB::Table().Find(id), nullptr) << id;
}

TEST(ParamWkB, EveryBindingCarriesBothWays) { test::ExpectEveryBindingCarriesBothWays<CParamWkB>(); }

// Each case opens its class through the default runner, and the class knows every member the
// case hands it.
TEST(ParamWkB, EveryCaseOpensItsDialogWithKnownMembers)
{
    // The scripted host has to be installed before the first run, because the runner under test
    // opens real dialogs and they must land in this host.
    ScriptedHost host;
    host.Install();
    // The loop walks the table itself, so a new case is covered without touching this test.
    // SCOPED_TRACE names the dialog class in each failure.
    for (const TechniqueCase& c : CParamWkB::Table().cases) {
        SCOPED_TRACE(c.className);
        const TechniqueDialogEntry* e = FindSeriesDialog(c.className);
        // A class missing from the catalogue ends the test here, since the entry is dereferenced
        // on the next line.
        ASSERT_NE(e, nullptr);
        // One scripted dialog is queued per case, before the run that consumes it. It ends with
        // Cancel, hence the expected outcome Cancelled.
        host.QueueDialog(DialogScript(e->templateId).Cancel());
        CParamWkB r;
        std::vector<std::string> notes;
        EXPECT_EQ(RunTechniqueTable(CParamWkB::Table(), c.id, r.Fields(), CurrentRecordDialogRunner(), notes),
                  EditOutcome::Cancelled);
        // The streamed notes.front() is evaluated only when the expectation fails, that is when
        // there is at least one note, so front() is never called on an empty vector.
        EXPECT_TRUE(notes.empty()) << notes.front();
        ASSERT_FALSE(host.Dialogs().empty());
        EXPECT_EQ(host.Dialogs().back().templateId, e->templateId);
    }
}

// Index and value are two views of one setting and must agree from the start. On the 1-2-5 scale
// 0.1 is index 0 and each decade takes three steps, so 1e-6 is five decades down, at index 15.
TEST(ParamWkB, FreshRecordHoldsTheDefaultIndexValue)
{
    CParamWkB r;
    EXPECT_EQ(r.m_iSensIndex, 15);
    EXPECT_EQ(r.m_fSensitivity, 1e-6f);
    EXPECT_EQ(r.m_fCycles, 1.0f);
    EXPECT_EQ(r.m_fSegments, 1.0f);
    EXPECT_EQ(r.m_iScalesDuringRun, 3);
    for (float t : r.m_fStepTime) EXPECT_EQ(t, 100.0f);
    // Deriving the index from the value must change nothing on a fresh record, because 1e-6 sits
    // exactly on an entry.
    r.SetSensitivityIndex();
    EXPECT_EQ(r.m_iSensIndex, 15);
    EXPECT_EQ(r.m_fSensitivity, 1e-6f);
}

// A stand-in dialog: records what it was given, answers with `answer`, ends with `result`.
using StandIn = test::RecordingStandIn;

class ParamWkBEdit : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetRecordDialogRunner(StandIn::Run);
        StandIn::answer.clear();
        StandIn::given.clear();
        StandIn::result = platform::IDOK;
        StandIn::runs = 0;
    }
    // The runner is set globally, so it is taken back here; tests outside the fixture open real
    // dialogs through the current runner.
    void TearDown() override { SetRecordDialogRunner(nullptr); }
    // Records message boxes for the length of one test, which lets a test assert that none
    // appeared.
    RecordingHost boxes_;
};

// At 0.1 V/s and 1 mV a point every 10 ms is too fast for automatic sensitivity: the flag is
// cleared before the dialog and stays so on Cancel; auxiliary recording stays at 0.1 V/s.
// At 0.01 V/s the user's choice survives the check after OK.
TEST_F(ParamWkBEdit, AutoSensClearedBeforeTheDialogAndKeptWhenSlowEnough)
{
    // The technique is not set here, so this test depends on the one a fresh record starts with.
    CParamWkB r;
    r.m_fScanRate = 0.1f;
    r.m_fSampleInterval = 0.001f;
    r.m_bAutoSens = 1;
    r.m_bAuxRecording = 1;
    StandIn::result = platform::IDCANCEL;
    EXPECT_EQ(r.EditParameters(), 0);
    EXPECT_EQ(StandIn::given.at("m_bAutoSens")[0], 0.0);
    EXPECT_EQ(r.m_bAutoSens, 0);
    EXPECT_EQ(r.m_bAuxRecording, 1);
    EXPECT_EQ(r.m_fSampleInterval, 0.001f);

    StandIn::result = platform::IDOK;
    // The same record goes on from the cancelled run, with 0.1 V/s and the flag at 0. The answer
    // therefore has to bring both a slower rate and the flag: 1 mV at 0.01 V/s is a point every
    // 100 ms, and the flag stays at 1.
    StandIn::answer = {{"m_fScanRate", {0.01}}, {"m_bAutoSens", {1}}};
    EXPECT_EQ(r.EditParameters(), 1);
    EXPECT_EQ(r.m_bAutoSens, 1);
}

TEST_F(ParamWkBEdit, RulesAroundTheDialog)
{
    // Each case follows a single field through the edit. `before` and `field` are record names
    // while `answer` uses dialog member names, and the two can differ: in CP the member
    // m_bAuxSignal comes back as m_bAuxRecording. A name may carry an index, as
    // m_fSweepScanRate[3] does, to reach one array element.
    struct Case {
        const char* what;
        int technique;
        std::vector<std::pair<const char*, double>> before; // record fields
        std::vector<std::pair<const char*, double>> answer; // dialog members after OK
        const char* field;
        double given;    // the member the dialog was given for `field` (NaN: not checked)
        double expected; // the field after OK
    };
    // NaN serves as the mark because no real expectation can be NaN. It must be tested with isnan,
    // as NaN does not compare equal even to itself.
    const double na = std::numeric_limits<double>::quiet_NaN();
    // The limits are probed from both sides, and `given` tells when a rule acts. CV auxiliary
    // recording at 0.6 V/s is already 0 in the dialog, while high resolution is still shown as 1
    // and falls to 0 after OK brings 0.6 V/s. CP checks twice: 0.0004999 clears the flag
    // beforehand, yet an answer of 1 with 0.0005 is kept. In i-t the dialog counts scales from one
    // lower, so an answer of 0 is stored as 1.
    const Case cases[] = {
        {"CV aux above 0.5 V/s", TECH_CV, {{"m_bAuxRecording", 1}, {"m_fScanRate", 0.6}}, {}, "m_bAuxRecording", 0, 0},
        {"CV aux at 0.5 V/s", TECH_CV, {{"m_bAuxRecording", 1}, {"m_fScanRate", 0.5}}, {}, "m_bAuxRecording", 1, 1},
        {"CV aux raises the interval",
         TECH_CV,
         {{"m_bAuxRecording", 1}, {"m_fSampleInterval", 0.0005}, {"m_fScanRate", 0.001}},
         {},
         "m_fSampleInterval",
         0.001,
         0.001},
        {"CV high resolution above 0.5 V/s after OK",
         TECH_CV,
         {{"m_bHighResolutionAdc", 1}},
         {{"m_fScanRate", 0.6}},
         "m_bHighResolutionAdc",
         1,
         0},
        {"LSV aux above 0.025 V/s",
         TECH_LSV,
         {{"m_bAuxRecording", 1}, {"m_fScanRate", 0.03}},
         {},
         "m_bAuxRecording",
         0,
         0},
        {"LSV high resolution above 0.2 V/s",
         TECH_LSV,
         {{"m_bHighResolutionAdc", 1}},
         {{"m_fScanRate", 0.21}},
         "m_bHighResolutionAdc",
         1,
         0},
        {"LSV high resolution at 0.2 V/s",
         TECH_LSV,
         {{"m_bHighResolutionAdc", 1}},
         {{"m_fScanRate", 0.2}},
         "m_bHighResolutionAdc",
         1,
         1},
        {"CA aux below 5 ms",
         TECH_CA,
         {{"m_bAuxRecording", 1}, {"m_fSampleInterval", 0.004}},
         {},
         "m_bAuxRecording",
         0,
         0},
        {"CA cycles from steps", TECH_CA, {}, {{"m_nSteps", 3}}, "m_fCycles", na, 3},
        {"i-t interval to both copies", TECH_IT, {}, {{"m_fSampleInterval", 0.05}}, "m_fItSampleInterval", na, 0.05},
        {"i-t high resolution at 1 ms",
         TECH_IT,
         {{"m_bHighResolutionAdc", 1}},
         {{"m_fSampleInterval", 0.001}},
         "m_bHighResolutionAdc",
         1,
         0},
        {"i-t high resolution at 2 ms",
         TECH_IT,
         {{"m_bHighResolutionAdc", 1}},
         {{"m_fSampleInterval", 0.002}},
         "m_bHighResolutionAdc",
         1,
         1},
        {"i-t scales shown one down",
         TECH_IT,
         {{"m_iScalesDuringRun", 3}},
         {{"m_nScales", 0}},
         "m_iScalesDuringRun",
         na,
         1},
        {"CP aux before at 0.0004999",
         TECH_CP,
         {{"m_bAuxRecording", 1}, {"m_fSampleInterval", 0.0004999}},
         {{"m_bAuxSignal", 1}, {"m_fSampleInterval", 0.0005}},
         "m_bAuxRecording",
         0,
         1},
        {"CP aux after below 0.0004999",
         TECH_CP,
         {{"m_bAuxRecording", 1}, {"m_fSampleInterval", 0.001}},
         {{"m_fSampleInterval", 0.0004998}},
         "m_bAuxRecording",
         1,
         0},
        {"PSA current as a magnitude", TECH_PSA, {{"m_fCathodicCurrent", -2e-6}}, {}, "m_fCathodicCurrent", 2e-6, 2e-6},
        {"SSTEP widths of steps 2, 4, 6",
         TECH_SSTEP,
         {{"m_fSweepScanRate[3]", 0.25}},
         {},
         "m_fSweepScanRate[3]",
         na,
         0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CParamWkB r;
        r.m_iTechnique = c.technique;
        // The list refers to the members of r rather than holding copies: Set changes the record
        // that EditParameters works on, and Get further down reads what the edit left. It must not
        // outlive r.
        const FieldList f = r.Fields();
        // A failed Set stops the test, since a field left at its default could let a case pass for
        // the wrong reason.
        for (const auto& [name, v] : c.before) ASSERT_TRUE(f.Set(name, v)) << name;
        // The answer is static and would otherwise still hold the members of the previous case.
        StandIn::answer.clear();
        for (const auto& [name, v] : c.answer) StandIn::answer[name] = {v};
        EXPECT_EQ(r.EditParameters(), 1);
        const TechniqueCase* tc = CParamWkB::Table().Find(c.technique);
        ASSERT_NE(tc, nullptr);
        // What the dialog received is keyed by member name, while the case names a record field,
        // so the table's bindings translate between them. The comparison is made in float because
        // the record's real fields are floats and the case holds doubles.
        if (!std::isnan(c.given))
            for (const MemberBinding& b : tc->bindings)
                if (b.field == c.field) { EXPECT_FLOAT_EQ(float(StandIn::given.at(b.member)[0]), float(c.given)); }
        EXPECT_FLOAT_EQ(float(f.Get(c.field)), float(c.expected));
    }
}

// An id without a case skips the dialog but not the work around it: the call still returns 1,
// turns the index into a value and runs the checks. Index 40 gives 1e-8, and 0.12345 V is rounded
// to 1 mV, 0.123.
TEST_F(ParamWkBEdit, IdWithoutCaseOpensNothingYetSetsTheValueAndChecks)
{
    for (int id : {23, 24, 25, 30, 34, 37, 99}) {
        SCOPED_TRACE(id);
        CParamWkB r;
        r.m_iTechnique = id;
        r.m_iSensIndex = 40; // a charge range: a value of the table whatever the technique
        r.m_fInitE = 0.12345f;
        EXPECT_EQ(r.EditParameters(), 1);
        EXPECT_EQ(r.m_fSensitivity, 1e-8f);
        EXPECT_EQ(r.m_fInitE, 0.123f);
    }
    // The count runs over the whole loop, so a dialog opened for any of the ids would show here.
    EXPECT_EQ(StandIn::runs, 0);
    EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST(ParamWkB, IndexBecomesValueInsideTheTableOnly)
{
    struct Case {
        int index;
        float expected;
    };
    // 0.123 is no entry of the scale, so finding it afterwards proves that the value was not
    // written.
    const float kept = 0.123f;
    // Indexes 0 to 33 are the current ranges from 0.1 down to 1e-12, and 34 to 43 the charge
    // ranges from 1e-6 down to 1e-9. The cases sit on both ends and on the seam between 33 and 34;
    // 44 and -1 lie just outside and leave the value alone.
    const Case cases[] = {{0, 0.1f},   {1, 0.05f},  {15, 1e-6f}, {32, 2e-12f}, {33, 1e-12f},
                          {34, 1e-6f}, {37, 1e-7f}, {43, 1e-9f}, {44, kept},   {-1, kept}};
    for (const Case& c : cases) {
        CParamWkB r;
        r.m_iSensIndex = c.index;
        r.m_fSensitivity = kept;
        r.ApplySensitivityIndexes();
        EXPECT_EQ(r.m_fSensitivity, c.expected) << c.index;
    }
}

TEST(ParamWkB, SensitivityLadder)
{
    // The opposite direction to the previous test: the value picks the index, and both are then
    // written, so each case expects a pair.
    struct Case {
        int technique;
        int index;
        float value;
        int expectedIndex;
        float expectedValue;
    };
    // A value between two entries goes up to the larger one, so 1.5e-6 becomes 2e-6 at index 14.
    // The thresholds lie slightly above the entries, which keeps a float close to 0.02 from
    // jumping to 0.05. The unchanged cases start from index 7, which does not belong to their
    // value, so a write to either would be seen. For a charge range in chronocoulometry the index
    // wins and the value follows: 40 with 0.5 gives 1e-8.
    const Case cases[] = {
        {TECH_CV, 15, 0.03f, 1, 0.05f},    // above 0.02001: 0.05
        {TECH_CV, 15, 0.05f, 1, 0.05f},    // on an entry
        {TECH_CV, 15, 0.2f, 0, 0.1f},      // above the top
        {TECH_CV, 15, 2e-6f, 14, 2e-6f},   // on an entry
        {TECH_CV, 15, 1.5e-6f, 14, 2e-6f}, // up to the next entry
        {TECH_CV, 15, 6e-13f, 33, 1e-12f}, // above 5.001e-13
        {TECH_CV, 7, 5e-13f, 7, 5e-13f},   // not above the last threshold: unchanged
        {TECH_CV, 7, 0.0f, 7, 0.0f},       // unchanged
        {TECH_CC, 40, 0.5f, 40, 1e-8f},    // a charge range keeps its index
        {TECH_CC, 34, 0.5f, 34, 1e-6f},    // the first one
        {TECH_CC, 33, 0.03f, 1, 0.05f},    // not a charge range: the ladder
        {TECH_CA, 40, 0.03f, 1, 0.05f},    // a charge index outside chronocoulometry: the ladder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.technique << " " << c.index << " " << c.value);
        CParamWkB r;
        r.m_iTechnique = c.technique;
        r.m_iSensIndex = c.index;
        r.m_fSensitivity = c.value;
        r.SetSensitivityIndex();
        EXPECT_EQ(r.m_iSensIndex, c.expectedIndex);
        EXPECT_EQ(r.m_fSensitivity, c.expectedValue);
    }
    // NaN compares false with every threshold, so no entry can claim it and the default index
    // stays.
    CParamWkB nan;
    nan.m_fSensitivity = std::numeric_limits<float>::quiet_NaN();
    nan.SetSensitivityIndex();
    EXPECT_EQ(nan.m_iSensIndex, 15);
}

// The checks of the record's worked cases; each expected value is the case's decimal, as a
// float.
TEST(ParamWkB, ChecksRoundAndOrder)
{
    // `out` lists just the fields a case is about; changes to other fields are not compared.
    struct Case {
        const char* what;
        int technique;
        std::vector<std::pair<const char*, double>> in;
        std::vector<std::pair<const char*, double>> out;
    };
    // Several results depend on the order of the checks. DPV with period 0.1 first limits the
    // width 0.08 to half the period, 0.05, and then the sample width 0.06 to half of that new
    // width, 0.025. In CV a high limit of 0.3 below an initial 0.5 is raised to 0.5 and the
    // direction turns to 0, but reversed limits around the initial potential are only swapped. In
    // SONIC the current setting chooses which time bounds m_fStepTime[2]: 0 takes element 1, 1
    // takes element 0, and 2 takes none.
    const Case cases[] = {
        {"CV high below init",
         TECH_CV,
         {{"m_fInitE", 0.5}, {"m_fHighE", 0.3}, {"m_fLowE", -0.2}, {"m_fInitPolarity", 1}},
         {{"m_fHighE", 0.5}, {"m_fLowE", -0.2}, {"m_fInitPolarity", 0}}},
        {"CV reversed limits swapped only",
         TECH_CV,
         {{"m_fInitE", 0.3}, {"m_fHighE", 0.2}, {"m_fLowE", 0.4}, {"m_fInitPolarity", 1}},
         {{"m_fHighE", 0.4}, {"m_fLowE", 0.2}, {"m_fInitPolarity", 1}}},
        {"CA low above init",
         TECH_CA,
         {{"m_fInitE", -0.3}, {"m_fHighE", 0.3}, {"m_fLowE", -0.2}},
         {{"m_fLowE", -0.3}, {"m_fInitPolarity", 1}}},
        {"LSV window from init and final",
         TECH_LSV,
         {{"m_fInitE", 0.2}, {"m_fFinalE", -0.4}, {"m_fInitPolarity", 1}},
         {{"m_fHighE", 0.2}, {"m_fLowE", -0.4}, {"m_fInitPolarity", 0}}},
        {"potentials to 1 mV, halves away from zero",
         TECH_LSV,
         {{"m_fInitE", -0.1236}, {"m_fFinalE", 0.4567}},
         {{"m_fInitE", -0.124}, {"m_fFinalE", 0.457}}},
        {"CP limits swapped", TECH_CP, {{"m_fHighE", -1}, {"m_fLowE", 1}}, {{"m_fHighE", 1}, {"m_fLowE", -1}}},
        {"LSV interval 0.0007", TECH_LSV, {{"m_fSampleInterval", 0.0007}}, {{"m_fSampleInterval", 0.001}}},
        {"LSV interval 0.0015", TECH_LSV, {{"m_fSampleInterval", 0.0015}}, {{"m_fSampleInterval", 0.001}}},
        {"LSV interval 0.0016", TECH_LSV, {{"m_fSampleInterval", 0.0016}}, {{"m_fSampleInterval", 0.002}}},
        {"CV interval 0.00003 up the ladder", TECH_CV, {{"m_fSampleInterval", 3e-5}}, {{"m_fSampleInterval", 5e-5}}},
        {"CA width 0.0037", TECH_CA, {{"m_fPulseWidth", 0.0037}}, {{"m_fPulseWidth", 0.0035}}},
        {"CC width 123.7", TECH_CC, {{"m_fPulseWidth", 123.7}}, {{"m_fPulseWidth", 123}}},
        {"quiet 2.05", TECH_CV, {{"m_fQuietTime", 2.05}}, {{"m_fQuietTime", 2.0}}},
        {"quiet 2.095", TECH_CV, {{"m_fQuietTime", 2.095}}, {{"m_fQuietTime", 2.1}}},
        {"SCV increment and width",
         TECH_SCV,
         {{"m_fIncrE", 0.0003}, {"m_fPulsePeriod", 0.1}, {"m_fSampleWidth", 0.09995}},
         {{"m_fIncrE", 0.0002}, {"m_fSampleWidth", 0.05}}},
        {"DPV width and period",
         TECH_DPV,
         {{"m_fPulsePeriod", 0.1}, {"m_fPulseWidth", 0.08}, {"m_fSampleWidth", 0.06}},
         {{"m_fPulseWidth", 0.05}, {"m_fSampleWidth", 0.025}, {"m_fPulsePeriod", 0.1}}},
        {"IMP equal frequencies",
         TECH_IMP,
         {{"m_fLowFreq", 20}, {"m_fHighFreq", 20}},
         {{"m_fHighFreq", 1000}, {"m_fLowFreq", 10}}},
        {"IMP FT amplitude", TECH_IMP, {{"m_bFtMode", 1}, {"m_fAmplitude", 3}}, {{"m_fAmplitude", 2.25}}},
        {"IMP single frequency amplitude", TECH_IMP, {{"m_bFtMode", 0}, {"m_fAmplitude", 3}}, {{"m_fAmplitude", 3}}},
        {"IMPT 100 Hz", TECH_IMPT, {{"m_fFrequency", 100}, {"m_fSampleInterval", 2}}, {{"m_fSampleInterval", 5}}},
        {"IMPT 1 Hz",
         TECH_IMPT,
         {{"m_fFrequency", 1}, {"m_fBandCycles[0]", 10}, {"m_fSampleInterval", 3}},
         {{"m_fSampleInterval", 10}}},
        {"i-t interval at most a tenth of the run",
         TECH_IT,
         {{"m_fRunTime", 1}, {"m_fSampleInterval", 0.5}},
         {{"m_fSampleInterval", 0.1}}},
        {"BE",
         TECH_BE,
         {{"m_fSampleInterval", 0.0251}, {"m_fPreelecTime", 2.6}},
         {{"m_fSampleInterval", 0.03}, {"m_fPreelecTime", 3}}},
        {"HMV amplitude at most the rotation rate",
         TECH_HMV,
         {{"m_fRotationRate", 100}, {"m_fAmplitude", 400}},
         {{"m_fAmplitude", 100}}},
        {"TPA direction from the third pulse",
         TECH_TPA,
         {{"m_fIncrE", 0.002}, {"m_fFinalE", -0.5}, {"m_fStepE[2]", 0.1}, {"m_fInitPolarity", 1}},
         {{"m_fInitPolarity", 0}}},
        {"SSTEP with every width 0: cycles not limited", TECH_SSTEP, {{"m_fCycles", 1e9}}, {{"m_fCycles", 1e9}}},
        {"SONIC current off",
         TECH_SONIC,
         {{"m_iBiasCurrent", 0}, {"m_fStepTime[1]", 30}, {"m_fStepTime[2]", 50}},
         {{"m_fStepTime[2]", 30}}},
        {"SONIC current on",
         TECH_SONIC,
         {{"m_iBiasCurrent", 1}, {"m_fStepTime[0]", 20}, {"m_fStepTime[2]", 50}},
         {{"m_fStepTime[2]", 20}}},
        {"SONIC other setting",
         TECH_SONIC,
         {{"m_iBiasCurrent", 2}, {"m_fStepTime[2]", 500}},
         {{"m_fStepTime[2]", 500}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CParamWkB r;
        r.m_iTechnique = c.technique;
        const FieldList f = r.Fields();
        for (const auto& [name, v] : c.in) ASSERT_TRUE(f.Set(name, v)) << name;
        // The checks are called directly, with no dialog in between, so the outcome is theirs
        // alone.
        r.CheckParameters(ParamCheckEnvironment{});
        // The comparison is exact on purpose: rounding has to end on the float nearest to the
        // decimal, not on a neighbour left by the arithmetic.
        for (const auto& [name, v] : c.out) EXPECT_EQ(float(f.Get(name)), float(v)) << name;
    }
}

// Values that no dialog gives end the checks in bounded time with finite intervals.
TEST(ParamWkB, ChecksEndOnValuesNoDialogGives)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The range also takes in ids that have no case in the table. A check loop that did not end on
    // one of these values would show as a test that never returns.
    for (int id = 0; id <= 40; ++id)
        for (float v : {0.0f, -1.0f, nan, inf}) {
            CParamWkB r;
            r.m_iTechnique = id;
            const FieldList fields = r.Fields();
            for (const FieldSlot& s : fields.Slots())
                if (s.real) *s.real = v;
            r.CheckParameters(ParamCheckEnvironment{});
            // A frequency that divides nothing leaves the impedance - time interval alone.
            if (id == TECH_IMPT) {
                // NaN needs its own branch, because an untouched NaN would fail the equality test.
                EXPECT_TRUE(std::isnan(v) ? std::isnan(r.m_fSampleInterval) : r.m_fSampleInterval == v);
            }
        }
}

} // namespace
} // namespace qrx
