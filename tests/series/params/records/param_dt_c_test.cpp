// The series Dt generation C and D records: their one- and two-channel technique tables
// against the transcriptions beside them, every case through its real dialog, the rules
// around the dialogs, the decade scales with chronocoulometry's charge ranges, their worked
// checks, and each warning with its beep, in order.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/scripted/scripted_host.h"
#include "record_table_checks.h"
#include "series/dialogs/series_dialog_catalogue.h"
#include "series/params/param_dt_c.h"
#include "series/params/param_dt_d.h"
#include "support/recording_message_box_host.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

using platform::DialogScript;
using platform::ScriptedHost;
using testing_support::RecordingHost;
using testing_support::ShownBox;

// The warning constants are compared whole with the recorded boxes, so a change of wording in the
// records must be repeated here to the letter.
constexpr const char* k100Vs = "Maximum 100 V/s for two channel measurements. Automatically changed to 100 V/s.";
constexpr const char* k2e5 =
    "Minimum 2e-5 sec sample interval for two channel measurements. Automatically changed to 2e-5 sec.";
constexpr const char* k25kHz = "Maximum 25K Hz for two channel measurements. Automatically changed to 25K Hz.";
// Expected from generation D alone: generation C leaves A.C. voltammetry with a second electrode
// at 5000 Hz.
constexpr const char* k1000Hz = "Maximum 1000 Hz for two channel measurements. Automatically changed to 1000 Hz.";
constexpr const char* kTooManyPoints = "Too many data points. Automatically increase the sample interval.";
constexpr const char* kSlowScanOnly = "Minimum sample interval 0.001V when scan rate is greater than 0.001V/s.";
constexpr const char* kWide500 =
    "When scan potential range exceeds 6.5535V, sample interval 0.0005V is not valid. It is adjusted to 0.001V";
// Raised by the LSV case that sweeps 8 V at 0.0001 V, which moves to 0.0002 V.
constexpr const char* kWide100 =
    "When scan potential range exceeds 6.5535V, sample interval 0.00015V is not valid. It is adjusted to 0.0002V";
constexpr const char* kOptions =
    "Minimum sample interval 0.001V, if automatic sensitivity or with auxiliary signal recording.";

// Hides the static Table() of R, so a helper template that asks its type for Table() walks the
// two-channel cases with the same fields. This is name hiding and not a virtual call: through a
// reference to R the one-channel table would come back.
template <class R>
struct TwoChannel : R {
    static const TechniqueTable& Table() { return R::TwoChannelTable(); }
};

// Each transcription covers both tables of a generation, so the two-channel cases are appended to
// a copy of the one-channel table. The copy matters, as Table() itself must keep its own cases for
// the other tests.
template <class R>
TechniqueTable BothTables()
{
    TechniqueTable both = R::Table();
    for (const TechniqueCase& c : R::TwoChannelTable().cases) both.cases.push_back(c);
    return both;
}

TEST(ParamDtC, TablesMatchTheirTranscriptions)
{
    test::ExpectTableMatchesCsv(BothTables<CParamDtC>(), std::string(QRX_RECORD_TABLES_DIR) + "/param_dt_c_table.csv");
    test::ExpectTableMatchesCsv(BothTables<CParamDtD>(), std::string(QRX_RECORD_TABLES_DIR) + "/param_dt_d_table.csv");
    // Fixed counts catch a case that was dropped from the table and from its transcription
    // together, which the comparison above would accept.
    EXPECT_EQ(CParamDtC::Table().cases.size(), 27u);
    EXPECT_EQ(CParamDtD::Table().cases.size(), 27u);
    EXPECT_EQ(CParamDtC::TwoChannelTable().cases.size(), 10u);
    EXPECT_EQ(CParamDtD::TwoChannelTable().cases.size(), 11u);
    // Techniques without a one-channel case must give a null pointer. EditParameters then takes
    // the path without a dialog, which IdsWithoutACaseMapBothIndexesAndCheck follows for four of
    // these ids.
    for (int id : {14, 17, 23, 24, 25, 28, 30, 31, 34, 35, 36, 38, -1}) {
        EXPECT_EQ(CParamDtC::Table().Find(id), nullptr) << id;
        EXPECT_EQ(CParamDtD::Table().Find(id), nullptr) << id;
    }
}

TEST(ParamDtC, EveryBindingCarriesBothWays)
{
    test::ExpectEveryBindingCarriesBothWays<CParamDtC>();
    test::ExpectEveryBindingCarriesBothWays<TwoChannel<CParamDtC>>();
    test::ExpectEveryBindingCarriesBothWays<CParamDtD>();
    test::ExpectEveryBindingCarriesBothWays<TwoChannel<CParamDtD>>();
}

TEST(ParamDtC, EveryCaseOpensItsDialogWithKnownMembers)
{
    ScriptedHost host;
    host.Install();
    for (const TechniqueTable* table :
         {&CParamDtC::Table(), &CParamDtC::TwoChannelTable(), &CParamDtD::Table(), &CParamDtD::TwoChannelTable()})
        for (const TechniqueCase& c : table->cases) {
            SCOPED_TRACE(c.className);
            const TechniqueDialogEntry* e = FindSeriesDialog(c.className);
            ASSERT_NE(e, nullptr);
            host.QueueDialog(DialogScript(e->templateId).Cancel());
            // A generation C record serves the D tables too, so the D cases may bind only to
            // fields that C already has.
            CParamDtC r;
            std::vector<std::string> notes;
            // Runs the table directly instead of going through EditParameters, so the rules around
            // the dialogs do not interfere and both tables can be tried whatever the record's
            // two-channel flag says.
            EXPECT_EQ(RunTechniqueTable(*table, c.id, r.Fields(), CurrentRecordDialogRunner(), notes),
                      EditOutcome::Cancelled);
            // The message is built only when the check fails, so front() is not reached on an
            // empty list.
            EXPECT_TRUE(notes.empty()) << notes.front();
            ASSERT_FALSE(host.Dialogs().empty());
            EXPECT_EQ(host.Dialogs().back().templateId, e->templateId);
        }
}

TEST(ParamDtC, FreshRecord)
{
    const CParamDtC c;
    const CParamDtD d;
    // CParamDtD derives from CParamDtC; the cast gives both pointers one type for the list, and
    // the same defaults are demanded of both generations.
    for (const CParamDtC* r : {&c, static_cast<const CParamDtC*>(&d)}) {
        EXPECT_EQ(r->m_iModel, kModelNumberSm00);
        EXPECT_EQ(r->m_iSensIndex, 4);
        EXPECT_EQ(r->m_iSensIndex2, 4);
        EXPECT_EQ(r->m_fCycles, 2.0f);
        EXPECT_EQ(r->m_fSegments, 2.0f);
        // StepPointBudget relies on this default: two of its rows set no step times and count on
        // 100 s steps.
        for (float t : r->m_fStepTime) EXPECT_EQ(t, 100.0f);
    }
}

using StandIn = test::RecordingStandIn;

class ParamDtCEdit : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetRecordDialogRunner(StandIn::Run);
        // These are statics shared with the other tests, so an answer or class name from an
        // earlier one would otherwise be taken for this test's own.
        StandIn::cls.clear();
        StandIn::answer.clear();
        StandIn::given.clear();
        StandIn::result = platform::IDOK;
        StandIn::runs = 0;
    }
    void TearDown() override { SetRecordDialogRunner(nullptr); }
    RecordingHost boxes_;
};

// One edit from start to end: record fields set beforehand, what the dialog hands back, how it
// closes, and the record fields afterwards.
struct EditCase {
    const char* what;
    int technique;
    std::vector<std::pair<const char*, double>> before;
    // Named after the dialog's members, which can differ from the record's: m_bAuxSignal in a CP
    // answer arrives in m_bAuxRecording. The values are lists because a member may be an array.
    std::vector<std::pair<const char*, std::vector<double>>> answer;
    int result;
    std::vector<std::pair<const char*, double>> expected;
};

// Runs each case on a fresh record. The rules before the dialog act even when it is cancelled, so
// expected values can differ from those set beforehand on an IDCANCEL row as well.
template <class R>
void RunEdits(const std::vector<EditCase>& cases)
{
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.what);
        R r;
        r.m_iTechnique = c.technique;
        // The list points into r, so values read through it after the edit are the current ones.
        // It must not outlive the record.
        const FieldList f = r.Fields();
        // A name the record does not know ends the whole run here, and the cases after it are not
        // tried.
        for (const auto& [name, v] : c.before) ASSERT_TRUE(f.Set(name, v)) << name;
        StandIn::answer.clear();
        for (const auto& [name, v] : c.answer) StandIn::answer[name] = v;
        StandIn::result = c.result;
        EXPECT_EQ(r.EditParameters(), c.result == platform::IDOK ? 1 : 0);
        // Both sides are narrowed to float, the type of the record's real fields; a double such as
        // 0.0005 would otherwise differ from its stored form.
        for (const auto& [name, v] : c.expected) EXPECT_FLOAT_EQ(float(f.Get(name)), float(v)) << name;
    }
}

TEST_F(ParamDtCEdit, RulesAroundTheDialog)
{
    // The order of the rules shows in the two-channel CV rows: at 0.3 V/s auxiliary recording is
    // switched off first, so nothing asks for 1 mV any more and 0.0005 stays; at 0.1 V/s recording
    // remains and the interval is raised. The LSV rate 0.2500005 sits between two limits, passing
    // 0.25001 with one channel and failing 0.2500001 with two.
    RunEdits<CParamDtC>({
        {"one-channel CV at 0.0005 cancelled: 1 mV stays",
         TECH_CV,
         {{"m_fScanRate", 0.1}, {"m_fSampleInterval", 0.0005}},
         {},
         platform::IDCANCEL,
         {{"m_fSampleInterval", 0.001}}},
        {"two-channel CV keeps 0.0005",
         TECH_CV,
         {{"m_bTwoChannel", 1}, {"m_fScanRate", 0.1}, {"m_fSampleInterval", 0.0005}},
         {},
         platform::IDCANCEL,
         {{"m_fSampleInterval", 0.0005}}},
        {"two-channel CV with auxiliary recording: 1 mV",
         TECH_CV,
         {{"m_bTwoChannel", 1}, {"m_bAuxRecording", 1}, {"m_fScanRate", 0.1}, {"m_fSampleInterval", 0.0005}},
         {},
         platform::IDCANCEL,
         {{"m_fSampleInterval", 0.001}, {"m_bAuxRecording", 1}}},
        {"two-channel CV: auxiliary recording off above 0.25 V/s first, so no 1 mV",
         TECH_CV,
         {{"m_bTwoChannel", 1}, {"m_bAuxRecording", 1}, {"m_fScanRate", 0.3}, {"m_fSampleInterval", 0.0005}},
         {},
         platform::IDCANCEL,
         {{"m_fSampleInterval", 0.0005}, {"m_bAuxRecording", 0}}},
        {"one-channel CV auto sensitivity above ten points a second",
         TECH_CV,
         {{"m_bAutoSens", 1}, {"m_fScanRate", 0.1}},
         {},
         platform::IDCANCEL,
         {{"m_bAutoSens", 0}}},
        {"two-channel LSV: ratio 6.67 clears auto sensitivity before the dialog",
         TECH_LSV,
         {{"m_bTwoChannel", 1}, {"m_bAutoSens", 1}, {"m_fScanRate", 0.01}, {"m_fSampleInterval", 0.0015}},
         {},
         platform::IDCANCEL,
         {{"m_bAutoSens", 0}}},
        {"two-channel LSV: checked again, the same ratio stays after OK",
         TECH_LSV,
         {{"m_bTwoChannel", 1}, {"m_bAutoSens", 1}, {"m_fScanRate", 0.01}, {"m_fSampleInterval", 0.0015}},
         {{"m_bAutoSens", {1}}},
         platform::IDOK,
         {{"m_bAutoSens", 1}}},
        {"one-channel LSV: auxiliary recording up to 0.25001 V/s",
         TECH_LSV,
         {{"m_bAuxRecording", 1}, {"m_fScanRate", 0.2500005}},
         {},
         platform::IDOK,
         {{"m_bAuxRecording", 1}}},
        {"two-channel LSV after OK: auxiliary recording only up to 0.2500001 V/s",
         TECH_LSV,
         {{"m_bTwoChannel", 1}, {"m_bAuxRecording", 1}, {"m_fScanRate", 0.2500005}},
         {},
         platform::IDOK,
         {{"m_bAuxRecording", 0}}},
        {"CA: auxiliary recording needs 5 ms sampling, kept on Cancel",
         TECH_CA,
         {{"m_bAuxRecording", 1}, {"m_fSampleInterval", 0.001}},
         {},
         platform::IDCANCEL,
         {{"m_bAuxRecording", 0}}},
        {"i-t: both interval copies and the scales",
         TECH_IT,
         {},
         {{"m_fSampleInterval", {0.05}}, {"m_nScales", {0}}},
         platform::IDOK,
         {{"m_fItSampleInterval", 0.05}, {"m_iScalesDuringRun", 1}}},
        {"CP before the dialog: 0.00049999",
         TECH_CP,
         {{"m_bAuxRecording", 1}, {"m_fSampleInterval", 0.0004999}},
         {},
         platform::IDCANCEL,
         {{"m_bAuxRecording", 0}}},
        {"CP after OK: 0.00049995 passes",
         TECH_CP,
         {{"m_bAuxRecording", 0}, {"m_fSampleInterval", 0.00049995}},
         {{"m_bAuxSignal", {1}}},
         platform::IDOK,
         {{"m_bAuxRecording", 1}, {"m_fCycles", 2}}},
        {"PSA: a negative stripping current becomes its magnitude, also on Cancel",
         TECH_PSA,
         {{"m_fCathodicCurrent", -2e-6}},
         {},
         platform::IDCANCEL,
         {{"m_fCathodicCurrent", 2e-6}}},
        {"SSF: a fast sweep clears auxiliary recording",
         TECH_SSF,
         {{"m_bAuxRecording", 1}, {"m_fRunTime", 0.01}, {"m_fSweepScanRate[3]", 0.3}},
         {},
         platform::IDCANCEL,
         {{"m_bAuxRecording", 0}}},
        {"ECN gain into channel 2's index",
         TECH_ECN,
         {},
         {{"m_iPotentialGain", {3}}},
         platform::IDOK,
         {{"m_iSensIndex2", 3}}},
    });
}

TEST_F(ParamDtCEdit, GenerationDLeavesTheSweepIntervalToTheChecks)
{
    // The same inputs as in generation C, where the first two rows came out at 0.001. Here a
    // cancelled edit leaves the interval as it was, because CheckParameters deals with it and does
    // not run on Cancel.
    RunEdits<CParamDtD>({
        {"one-channel CV keeps 0.0005 on Cancel",
         TECH_CV,
         {{"m_fScanRate", 0.1}, {"m_fSampleInterval", 0.0005}},
         {},
         platform::IDCANCEL,
         {{"m_fSampleInterval", 0.0005}}},
        {"two-channel CV with auxiliary recording keeps 0.0005 on Cancel",
         TECH_CV,
         {{"m_bTwoChannel", 1}, {"m_bAuxRecording", 1}, {"m_fScanRate", 0.1}, {"m_fSampleInterval", 0.0005}},
         {},
         platform::IDCANCEL,
         {{"m_fSampleInterval", 0.0005}}},
        {"two-channel LSV: ratio 5.001 before, swap flag back",
         TECH_LSV,
         {{"m_bTwoChannel", 1}, {"m_bAutoSens", 1}, {"m_fScanRate", 0.01}, {"m_fSampleInterval", 0.0015}},
         {{"m_bAutoSens", {1}}, {"m_bSwapElectrodes", {1}}},
         platform::IDOK,
         {{"m_bAutoSens", 1}, {"m_bSwapElectrodes", 1}}},
    });
    // The two-channel A.C. voltammetry, with the decade list from 0.001 A/V.
    CParamDtD r;
    // The two generations open different dialog classes for the same technique, and the selector
    // of the decade list goes by a different member name in each.
    r.m_iTechnique = TECH_ACV;
    r.m_bTwoChannel = 1;
    EXPECT_EQ(r.EditParameters(), 1);
    EXPECT_EQ(StandIn::cls, "CAcvDt2d");
    // Indexing the map creates an empty list for an absent member, so a binding that went missing
    // fails the comparison instead of throwing.
    EXPECT_EQ(StandIn::given["m_nSensLadder"], std::vector<double>{0});
    CParamDtC c;
    c.m_iTechnique = TECH_ACV;
    c.m_bTwoChannel = 1;
    EXPECT_EQ(c.EditParameters(), 1);
    EXPECT_EQ(StandIn::cls, "CAcvWkC");
    EXPECT_EQ(StandIn::given["m_iSensScaleSet"], std::vector<double>{0});
}

// Without a case there is no dialog, yet EditParameters returns 1 and does the work of a confirmed
// edit: it turns both sensitivity indexes into values and runs the checks.
TEST_F(ParamDtCEdit, IdsWithoutACaseMapBothIndexesAndCheck)
{
    for (int id : {14, 23, 31, 38}) {
        SCOPED_TRACE(id);
        StandIn::runs = 0;
        CParamDtC r;
        r.m_iTechnique = id;
        // The ladder starts at 1e-3 and falls by decades, so index 2 gives 1e-5 and index 9 gives
        // 1e-12.
        r.m_iSensIndex = 2;
        r.m_iSensIndex2 = 9;
        // An upward sweep: the checks take High E 0.6 from the larger of the two potentials and
        // set polarity 1.
        r.m_fInitE = 0.3f;
        r.m_fFinalE = 0.6f;
        r.m_fStepTime[1] = 0.1f;
        // For TECH_SSTEP this element is the width inside step 1, not a scan rate, and 0.099 of a
        // 0.1 s step is cut to 0.095. Under the other ids it has to pass untouched.
        r.m_fSweepScanRate[1] = 0.099f;
        EXPECT_EQ(r.EditParameters(), 1);
        EXPECT_EQ(StandIn::runs, 0);
        EXPECT_EQ(r.m_fSensitivity, 1e-5f);
        EXPECT_EQ(r.m_fSensitivity2, 1e-12f);
        EXPECT_EQ(r.m_fHighE, 0.6f);
        EXPECT_EQ(r.m_fInitPolarity, 1.0f);
        EXPECT_FLOAT_EQ(r.m_fSweepScanRate[1], id == TECH_SSTEP ? 0.095f : 0.099f);
    }
    // Index 13 on technique 14: the charge range, whatever the technique; channel 2 has none.
    CParamDtD r;
    r.m_iTechnique = 14;
    r.m_iSensIndex = 13;
    r.m_iSensIndex2 = 13;
    // A value that is not on the ladder, so it shows whether channel 2 was written at all.
    r.m_fSensitivity2 = 0.5f;
    EXPECT_EQ(r.EditParameters(), 1);
    EXPECT_EQ(r.m_fSensitivity, 1e-9f);
    EXPECT_EQ(r.m_fSensitivity2, 0.5f);
    // None of the edits above, for any of the ids, may warn.
    EXPECT_TRUE(boxes_.Boxes().empty());
}

// Indexes from 10 up are charge ranges, and their values repeat ones on the current ladder: 1e-6
// is index 3 as well as index 10. The value alone cannot tell them apart, so for chronocoulometry
// an index in that part is kept and decides the value, and otherwise the value decides the index.
TEST(ParamDtC, SensitivityLadder)
{
    struct Case {
        int technique;
        int index;
        float value;
        int expectedIndex;
        float expectedValue;
    };
    const Case cases[] = {
        {TECH_CC, 11, 0.5f, 11, 1e-7f},   {TECH_CC, 13, 0.5f, 13, 1e-9f},   {TECH_CC, 9, 0.5f, 0, 1e-3f},
        {TECH_DPV, 11, 0.5f, 0, 1e-3f},   {TECH_DPV, 4, 1e-14f, 4, 1e-14f}, {TECH_DPV, 4, 1e-4f, 1, 1e-4f},
        {TECH_DPV, 4, 1.1e-4f, 0, 1e-3f}, {TECH_DPV, 4, 2e-13f, 9, 1e-12f}, {TECH_DPV, 4, 1e-13f, 4, 1e-13f},
        {TECH_CV, 4, 5e-7f, 3, 1e-6f},
    };
    // On the value's side a number between two decades goes up, 1.1e-4 to 1e-3 at index 0, and
    // anything beyond the top stays at the top, as 0.5 does. At 1e-13 and below the value is left
    // alone with index 4, while 2e-13 is still raised to 1e-12 at index 9.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.technique << " " << c.index << " " << c.value);
        {
            CParamDtC r;
            r.m_iTechnique = c.technique;
            r.m_iSensIndex = c.index;
            r.m_fSensitivity = c.value;
            r.SetSensitivityIndex();
            EXPECT_EQ(r.m_iSensIndex, c.expectedIndex);
            EXPECT_EQ(r.m_fSensitivity, c.expectedValue);
            // Channel 2 has no charge ranges.
            r.m_iSensIndex2 = c.index;
            r.m_fSensitivity2 = c.value;
            r.SetSensitivityIndex2();
            // Channel 2 ignores the index and goes by the value, so 0.5 ends at 1e-3 with index 0.
            // For the remaining rows nothing is asserted about channel 2.
            if (c.technique == TECH_CC && c.index >= 10) {
                EXPECT_EQ(r.m_iSensIndex2, 0);
                EXPECT_EQ(r.m_fSensitivity2, 1e-3f);
            }
        }
    }
}

TEST(ParamDtC, IndexBecomesValueInsideTheTableOnly)
{
    // Not a ladder value, so finding it afterwards proves that the index was refused and the
    // sensitivity not rewritten.
    const float kept = 0.123f;
    const std::pair<int, float> cases[] = {{0, 1e-3f},  {4, 1e-7f}, {9, 1e-12f}, {10, 1e-6f},
                                           {13, 1e-9f}, {14, kept}, {-1, kept}};
    for (const auto& [index, expected] : cases) {
        CParamDtC r;
        // Deliberately not chronocoulometry: mapping an index to a value takes 10 to 13 as charge
        // ranges under any technique, unlike SetSensitivityIndex, which asks for the technique
        // first.
        r.m_iTechnique = TECH_CV;
        r.m_iSensIndex = index;
        r.m_iSensIndex2 = index;
        r.m_fSensitivity = kept;
        r.m_fSensitivity2 = kept;
        r.ApplySensitivityIndexes();
        EXPECT_EQ(r.m_fSensitivity, expected) << index;
        // Channel 2's list ends at index 9, so 10 to 13 leave its value alone in the same way as
        // 14 and -1 do.
        EXPECT_EQ(r.m_fSensitivity2, index >= 10 ? kept : expected) << index;
    }
}

// One call of CheckParameters: fields set before, fields expected after, and the warnings it
// shows. An empty box list is itself a demand, namely that the correction is silent.
struct CheckCase {
    const char* what;
    int technique;
    std::vector<std::pair<const char*, double>> in;
    std::vector<std::pair<const char*, double>> out;
    std::vector<const char*> boxes; // in order, each with a beep, caption "Warning"
};

// Runs the rows on fresh records with CheckParameters called directly, so no rule around a dialog
// takes part. A field not named in a row keeps its default, and several rows depend on that.
template <class R>
void RunChecks(const std::vector<CheckCase>& cases, const ParamCheckEnvironment& env = {})
{
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Created anew for each row, so the list compared below holds this row's boxes and no
        // others.
        RecordingHost boxes;
        R r;
        r.m_iTechnique = c.technique;
        const FieldList f = r.Fields();
        for (const auto& [name, v] : c.in) ASSERT_TRUE(f.Set(name, v)) << name;
        r.CheckParameters(env);
        // Exact comparison, stricter than in RunEdits: a corrected value must be the very float
        // nearest to the listed number, not the product of a slightly inexact multiplication.
        for (const auto& [name, v] : c.out) EXPECT_EQ(float(f.Get(name)), float(v)) << name;
        std::vector<ShownBox> expected;
        for (const char* text : c.boxes) expected.push_back({true, "Warning", text, platform::MbIcon::Warning});
        // Compares the whole list, so a missing box, an extra one and a changed order all fail.
        EXPECT_EQ(boxes.Boxes(), expected);
    }
}

// What both generations check alike.
std::vector<CheckCase> SharedChecks()
{
    // Final E 0.995 below High E 1 shows how rules chain. The first sweep goes up, so the second
    // segment would cover just 5 mV and is dropped; with one segment left, the single-segment rule
    // then clears the enable flag. In the row with auxiliary recording the second electrode goes
    // off before the rate is looked at, so 150 V/s stays and no box appears. The last row is
    // corrected silently, although the CA and i-t rows warn about their intervals.
    return {
        {"CV one segment clears Enable Final E, Final E stays",
         TECH_CV,
         {{"m_fSegments", 1}, {"m_fCycles", 1}, {"m_bEnableFinalE", 1}, {"m_fHighE", 0.5}, {"m_fFinalE", 0.3}},
         {{"m_bEnableFinalE", 0}, {"m_fFinalE", 0.3}},
         {}},
        {"CV collapsed window at 0.2 with init 0",
         TECH_CV,
         {{"m_fHighE", 0.2}, {"m_fLowE", 0.2}},
         {{"m_fHighE", 0.2}, {"m_fLowE", 0}, {"m_fInitPolarity", 1}},
         {}},
        {"CV Final E within 10 mV of the high vertex drops a segment",
         TECH_CV,
         {{"m_fHighE", 1}, {"m_bEnableFinalE", 1}, {"m_fFinalE", 0.995}},
         {{"m_fInitPolarity", 1}, {"m_fCycles", 1}, {"m_fSegments", 1}, {"m_bEnableFinalE", 0}},
         {}},
        {"SCV 0.0003", TECH_SCV, {{"m_fIncrE", 0.0003}}, {{"m_fIncrE", 0.0002}}, {}},
        {"SCV 0.0007", TECH_SCV, {{"m_fIncrE", 0.0007}}, {{"m_fIncrE", 0.0005}}, {}},
        {"i-t run time 5 s, interval 1 s",
         TECH_IT,
         {{"m_fRunTime", 5}, {"m_fSampleInterval", 1}},
         {{"m_fSampleInterval", 0.5}},
         {}},
        {"SSTEP slot 1: width 0.099 of 0.1 s",
         TECH_SSTEP,
         {{"m_fStepTime[1]", 0.1}, {"m_fSweepScanRate[1]", 0.099}},
         {{"m_fSweepScanRate[1]", 0.095}},
         {}},
        {"BE to 10 ms", TECH_BE, {{"m_fSampleInterval", 0.0151}}, {{"m_fSampleInterval", 0.02}}, {}},
        {"TPA direction from Final E and the third potential",
         TECH_TPA,
         {{"m_fIncrE", 0.0034}, {"m_fFinalE", 0.1}, {"m_fStepE[2]", 0.2}},
         {{"m_fIncrE", 0.003}, {"m_fInitPolarity", 0}},
         {}},
        {"HMV amplitude up to the rotation rate",
         TECH_HMV,
         {{"m_fRotationRate", 500}, {"m_fAmplitude", 800}},
         {{"m_fAmplitude", 500}},
         {}},
        {"CP limits swapped", TECH_CP, {{"m_fHighE", -1}, {"m_fLowE", 1}}, {{"m_fHighE", 1}, {"m_fLowE", -1}}, {}},
        {"two-channel CV above 100 V/s",
         TECH_CV,
         {{"m_bScan2", 1}, {"m_fScanRate", 150}, {"m_fSampleInterval", 0.002}},
         {{"m_fScanRate", 100}},
         {k100Vs}},
        {"auxiliary recording switches the second electrode off, then no limit",
         TECH_LSV,
         {{"m_bAuxRecording", 1}, {"m_bDiffScan2", 1}, {"m_bElectrodeOn2", 1}, {"m_fScanRate", 150}},
         {{"m_fScanRate", 150}, {"m_bDiffScan2", 0}, {"m_bElectrodeOn2", 0}},
         {}},
        {"two-channel CA at 10 us",
         TECH_CA,
         {{"m_bElectrodeOn2", 1}, {"m_fSampleInterval", 0.00001}},
         {{"m_fSampleInterval", 0.00002}},
         {k2e5}},
        {"two-channel i-t at 10 us with i2 only",
         TECH_IT,
         {{"m_bI2On", 1}, {"m_fSampleInterval", 0.00001}},
         {{"m_fSampleInterval", 0.00002}},
         {k2e5}},
        {"two-channel SWV above 25 kHz",
         TECH_SWV,
         {{"m_bDiffScan2", 1}, {"m_fFrequency", 30000}},
         {{"m_fFrequency", 25000}},
         {k25kHz}},
        {"SSF with E2 On: sweeps to 5 V/s and steps sampled at 0.2 ms",
         TECH_SSF,
         {{"m_bElectrodeOn2", 1}, {"m_fSweepScanRate[2]", 8}, {"m_fRunTime", 0.0001}},
         {{"m_fSweepScanRate[2]", 5}, {"m_fRunTime", 0.0002}},
         {}},
    };
}

// The shared rows must hold for both generations. The rows listed for C alone are those where D
// differs or is tested on its own: D limits A.C. voltammetry with a second electrode to 1000 Hz.
TEST(ParamDtC, WorkedChecks)
{
    RunChecks<CParamDtC>(SharedChecks());
    RunChecks<CParamDtD>(SharedChecks());
    // The CV ladder goes up here, 0.0003 to 0.0005, whereas the staircase increment in the shared
    // rows goes down, 0.0003 to 0.0002. The two must not share one rounding rule.
    RunChecks<CParamDtC>({
        {"CV ladder: 0.0005 stays", TECH_CV, {{"m_fSampleInterval", 0.0005}}, {{"m_fSampleInterval", 0.0005}}, {}},
        {"CV ladder: 0.0003 up to 0.0005",
         TECH_CV,
         {{"m_fSampleInterval", 0.0003}},
         {{"m_fSampleInterval", 0.0005}},
         {}},
        {"ACV with E2 Scan at 5000 Hz: no limit in generation C",
         TECH_ACV,
         {{"m_bScan2", 1}, {"m_fFrequency", 5000}},
         {{"m_fFrequency", 5000}},
         {}},
    });
}

// Intervals below 1 mV survive only if several conditions hold: a scan rate of at most 0.001 V/s,
// no automatic sensitivity or auxiliary recording, and a window no wider than 6.5535 V. The rows
// break them one at a time to show which warning belongs to which condition.
TEST(ParamDtD, SampleIntervalWarningsInOrder)
{
    // With auxiliary recording at 0.1 V/s two conditions fail at once, but the options rule comes
    // first and sets 0.001, so the scan-rate rule finds nothing left to correct and one box is
    // shown. The swap rows separate the electrode modes: E2 On raises the interval without a box,
    // E2 Scan leaves 0.0005 alone.
    RunChecks<CParamDtD>({
        {"0.0005 at 0.0005 V/s, window 0 to 1 V: kept",
         TECH_CV,
         {{"m_fScanRate", 0.0005}, {"m_fHighE", 1}, {"m_fSampleInterval", 0.0005}},
         {{"m_fSampleInterval", 0.0005}},
         {}},
        {"the same at 0.1 V/s",
         TECH_CV,
         {{"m_fScanRate", 0.1}, {"m_fHighE", 1}, {"m_fSampleInterval", 0.0005}},
         {{"m_fSampleInterval", 0.001}},
         {kSlowScanOnly}},
        {"auxiliary recording at 0.0002: 24, then nothing more",
         TECH_CV,
         {{"m_bAuxRecording", 1}, {"m_fScanRate", 0.1}, {"m_fHighE", 1}, {"m_fSampleInterval", 0.0002}},
         {{"m_fSampleInterval", 0.001}},
         {kOptions}},
        {"automatic sensitivity in LSV",
         TECH_LSV,
         {{"m_bAutoSens", 1}, {"m_fScanRate", 0.001}, {"m_fFinalE", 1}, {"m_fSampleInterval", 0.0001}},
         {{"m_fSampleInterval", 0.001}},
         {kOptions}},
        {"swap with E2 On: 1 mV silently",
         TECH_CV,
         {{"m_bTwoChannel", 1},
          {"m_bSwapElectrodes", 1},
          {"m_bElectrodeOn2", 1},
          {"m_fScanRate", 0.001},
          {"m_fHighE", 1},
          {"m_fSampleInterval", 0.0005}},
         {{"m_fSampleInterval", 0.001}},
         {}},
        {"swap with E2 Scan: 0.0005 stays",
         TECH_CV,
         {{"m_bTwoChannel", 1},
          {"m_bSwapElectrodes", 1},
          {"m_bScan2", 1},
          {"m_fScanRate", 0.001},
          {"m_fHighE", 1},
          {"m_fSampleInterval", 0.0005}},
         {{"m_fSampleInterval", 0.0005}},
         {}},
        {"LSV -4 to 4 V at 0.0001 V",
         TECH_LSV,
         {{"m_fInitE", -4}, {"m_fFinalE", 4}, {"m_fScanRate", 0.001}, {"m_fSampleInterval", 0.0001}},
         {{"m_fHighE", 4}, {"m_fLowE", -4}, {"m_fSampleInterval", 0.0002}},
         {kWide100}},
        {"LSV -4 to 4 V at 0.0005 V",
         TECH_LSV,
         {{"m_fInitE", -4}, {"m_fFinalE", 4}, {"m_fScanRate", 0.001}, {"m_fSampleInterval", 0.0005}},
         {{"m_fSampleInterval", 0.001}},
         {kWide500}},
        {"the grid branch adds nothing",
         TECH_CV,
         {{"m_fScanRate", 1}, {"m_fHighE", 8}, {"m_fSampleInterval", 0.0024}},
         {{"m_fSampleInterval", 0.002}},
         {}},
        {"ACV with E2 Scan at 5000 Hz",
         TECH_ACV,
         {{"m_bScan2", 1}, {"m_fFrequency", 5000}},
         {{"m_fFrequency", 1000}},
         {k1000Hz}},
        {"ACV with E2 On at 5000 Hz",
         TECH_ACV,
         {{"m_bElectrodeOn2", 1}, {"m_fFrequency", 5000}},
         {{"m_fFrequency", 1000}},
         {k1000Hz}},
        {"ACV without a second electrode", TECH_ACV, {{"m_fFrequency", 5000}}, {{"m_fFrequency", 5000}}, {}},
        {"SHACV is not limited", TECH_SHACV, {{"m_bScan2", 1}, {"m_fFrequency", 5000}}, {{"m_fFrequency", 5000}}, {}},
    });
}

// Six 100 s steps and six of 0 s, one cycle, at 1 ms: the limit is 262120 points (1 ms is
// below the link interval), 600000 and 300000 points are too many, 150000 fit at 4 ms.
TEST(ParamDtC, StepPointBudget)
{
    // The third row starts at 0.0002 s and doubles four times: 0.0016 s still gives 375000 points
    // for the 600 s, and 0.0032 s gives 187500, which fits. However many doublings it takes, there
    // is one box. A zero interval has to be replaced by the floor first, since doubling zero would
    // go on without end.
    const std::vector<CheckCase> cases{
        {"six 100 s steps at 1 ms",
         TECH_STEP,
         {{"m_fCycles", 1},
          {"m_fSampleInterval", 0.001},
          {"m_fStepTime[0]", 100},
          {"m_fStepTime[1]", 100},
          {"m_fStepTime[2]", 100},
          {"m_fStepTime[3]", 100},
          {"m_fStepTime[4]", 100},
          {"m_fStepTime[5]", 100}},
         {{"m_fSampleInterval", 0.004}},
         {kTooManyPoints}},
        {"at 4 ms they fit",
         TECH_STEP,
         {{"m_fCycles", 1}, {"m_fSampleInterval", 0.004}},
         {{"m_fSampleInterval", 0.004}},
         {}},
        {"no interval: the two-channel floor of 0.2 ms, then doubled",
         TECH_STEP,
         {{"m_fCycles", 1}, {"m_fSampleInterval", 0}},
         {{"m_fSampleInterval", 0.0032}},
         {kTooManyPoints}},
    };
    // Both generations must reach the same intervals and boxes from these rows.
    RunChecks<CParamDtC>(cases);
    RunChecks<CParamDtD>(cases);
}

// Codes without a text still show an empty box with a beep. The tables differ between generations:
// code 5 is the electrode swap warning in C and empty in D, while D has the options text under 24.
TEST(ParamDtC, WarningTexts)
{
    // One host receives the boxes of both records, so the expected list runs across C and then D
    // in the order of the calls.
    RecordingHost boxes;
    CParamDtC c;
    c.ShowAdjustMessage(16);
    c.ShowAdjustMessage(5);
    c.ShowAdjustMessage(20);
    CParamDtD d;
    d.ShowAdjustMessage(5);
    d.ShowAdjustMessage(24);
    d.ShowAdjustMessage(25);
    const auto box = [](const char* text) { return ShownBox{true, "Warning", text, platform::MbIcon::Warning}; };
    const std::vector<ShownBox> expected{box(""),
                                         box("Scan rate must be less than 0.25V/s for electrodes swap."),
                                         box(kTooManyPoints),
                                         box(""),
                                         box(kOptions),
                                         box("")};
    EXPECT_EQ(boxes.Boxes(), expected);
}

// Feeds the checks numbers no dialog could produce and asks mainly that they return. A loop that
// doubles an interval until the points fit would not end on zero, infinity or a NaN if the input
// were not bounded first; such a failure shows as a test that hangs.
template <class R>
void ExpectBoundedChecks()
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Collects whatever warnings come up so that no real message box waits for an answer. Their
    // texts are not looked at.
    RecordingHost boxes;
    // The range takes in ids that have no case in the one-channel tables, such as -1 and 14,
    // because the checks can run for those as well.
    for (int id = -1; id <= 40; ++id)
        for (float v : {0.0f, -1.0f, nan, inf, -inf}) {
            R r;
            const FieldList fields = r.Fields();
            // Writes through the slots' pointers straight into r. Whole-number fields get 1, which
            // turns the flags on together and brings the second-electrode and option rules into
            // play along with the odd values.
            for (const FieldSlot& s : fields.Slots())
                if (s.real) *s.real = v;
                else if (s.name != "m_iTechnique") *s.whole = 1;
            // Set after the loop, which leaves this field out, so that the id under test decides
            // which rules run.
            r.m_iTechnique = id;
            r.CheckParameters(ParamCheckEnvironment{});
            r.SetSensitivityIndex();
            r.SetSensitivityIndex2();
            r.ApplySensitivityIndexes();
            // The step interval is the one result asserted: it must come out finite and positive
            // even when the interval, the step times and the cycle count all went in as zero,
            // negative, infinite or NaN.
            if (id == TECH_STEP) { EXPECT_TRUE(std::isfinite(r.m_fSampleInterval) && r.m_fSampleInterval > 0.0f); }
        }
}

// Run for both generations, as D has interval checks of its own beyond those of C.
TEST(ParamDtC, ChecksEndOnValuesNoDialogGives)
{
    ExpectBoundedChecks<CParamDtC>();
    ExpectBoundedChecks<CParamDtD>();
}

} // namespace
} // namespace qrx
