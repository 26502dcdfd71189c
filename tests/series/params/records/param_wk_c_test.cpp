// The series Wk generation C record: its technique table against the transcription beside it,
// every case through its real dialog, the adjustments around the dialog, the decade scale with
// chronocoulometry's charge ranges, its checks and the data-point warning
// of multi-potential steps.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/scripted/scripted_host.h"
#include "record_table_checks.h"
#include "series/dialogs/series_dialog_catalogue.h"
#include "series/params/param_wk_c.h"
#include "support/recording_message_box_host.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

using platform::DialogScript;
using platform::ScriptedHost;
using testing_support::RecordingHost;

// Compared as a whole with the recorded box, so any change to the record's wording, even
// punctuation, has to be repeated here.
constexpr const char* kTooManyPoints = "Too many data points. Automatically increase the sample interval.";

// The count is one higher than in generation B, and id 37 is not among the ids expected to have no
// case.
TEST(ParamWkC, TableMatchesItsTranscription)
{
    test::ExpectTableMatchesCsv(CParamWkC::Table(), std::string(QRX_RECORD_TABLES_DIR) + "/param_wk_c_table.csv");
    EXPECT_EQ(CParamWkC::Table().cases.size(), 33u);
    for (int id : {23, 24, 25, 30, 34, 38, 44}) EXPECT_EQ(CParamWkC::Table().Find(id), nullptr) << id;
}

TEST(ParamWkC, EveryBindingCarriesBothWays) { test::ExpectEveryBindingCarriesBothWays<CParamWkC>(); }

TEST(ParamWkC, EveryCaseOpensItsDialogWithKnownMembers)
{
    // Installed once for all cases; its list of opened dialogs grows with the loop, which is why
    // the check below looks at the last one.
    ScriptedHost host;
    host.Install();
    for (const TechniqueCase& c : CParamWkC::Table().cases) {
        SCOPED_TRACE(c.className);
        const TechniqueDialogEntry* e = FindSeriesDialog(c.className);
        ASSERT_NE(e, nullptr);
        // The template id comes from the catalogue entry of the case's class, and the same id is
        // compared after the run, so a class that opened another template would be noticed.
        host.QueueDialog(DialogScript(e->templateId).Cancel());
        CParamWkC r;
        std::vector<std::string> notes;
        EXPECT_EQ(RunTechniqueTable(CParamWkC::Table(), c.id, r.Fields(), CurrentRecordDialogRunner(), notes),
                  EditOutcome::Cancelled);
        EXPECT_TRUE(notes.empty()) << notes.front();
        // back() on an empty list is undefined, so the test stops here if no dialog was opened.
        ASSERT_FALSE(host.Dialogs().empty());
        EXPECT_EQ(host.Dialogs().back().templateId, e->templateId);
    }
}

TEST(ParamWkC, FreshRecord)
{
    CParamWkC r;
    // On the decade scale index 0 is 0.1 and each step divides by ten, which puts 1e-6 at index 5.
    EXPECT_EQ(r.m_iSensIndex, 5);
    EXPECT_EQ(r.m_fSensitivity, 1e-6f);
    for (float c : r.m_fHighBandCycles) EXPECT_EQ(c, 1.0f); // the impedance dialog takes 1..100
    // The defaults differ by half: elements 0 to 4 start at 0, elements 5 to 9 at 1.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(r.m_iBandPoints[std::size_t(i)], i < 5 ? 0 : 1) << i;
    // The default value is exactly on an entry, so deriving the index again must leave the pair as
    // it was.
    r.SetSensitivityIndex();
    EXPECT_EQ(r.m_iSensIndex, 5);
    EXPECT_EQ(r.m_fSensitivity, 1e-6f);
}

using StandIn = test::RecordingStandIn;

class ParamWkCEdit : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetRecordDialogRunner(StandIn::Run);
        StandIn::answer.clear();
        StandIn::given.clear();
        StandIn::result = platform::IDOK;
    }
    void TearDown() override { SetRecordDialogRunner(nullptr); }
    RecordingHost boxes_;
};

TEST_F(ParamWkCEdit, RulesAroundTheDialog)
{
    // Unlike the generation B table, an answer holds a vector, so an array member can be answered
    // whole, and each case chooses how the dialog ends. A change seen after Cancel can only have
    // been made before the dialog.
    struct Case {
        const char* what;
        int technique;
        std::vector<std::pair<const char*, double>> before;
        std::vector<std::pair<const char*, std::vector<double>>> answer;
        int result;
        const char* field;
        double expected;
    };
    // The same 0.2500005 V/s clears auxiliary recording for CV and keeps it for LSV, because their
    // limits are 0.2500001 and 0.25001. In SSF one fast sweep, 0.3 in element 4, or a run time of
    // 0.004 is enough to clear it. The impedance arrays run in opposite directions: the dialog
    // starts with the highest band and the record with the lowest, so the fifth cycle count, 7,
    // lands in m_fBandCycles[0] and the first points index, 4, in m_iBandPoints[9].
    const Case cases[] = {
        {"CV aux above 0.2500001 V/s",
         TECH_CV,
         {{"m_bAuxRecording", 1}, {"m_fScanRate", 0.2500005}},
         {},
         platform::IDCANCEL,
         "m_bAuxRecording",
         0},
        {"CV aux at 0.25 V/s",
         TECH_CV,
         {{"m_bAuxRecording", 1}, {"m_fScanRate", 0.25}},
         {},
         platform::IDOK,
         "m_bAuxRecording",
         1},
        {"LSV aux at 0.2500005 V/s",
         TECH_LSV,
         {{"m_bAuxRecording", 1}, {"m_fScanRate", 0.2500005}},
         {},
         platform::IDOK,
         "m_bAuxRecording",
         1},
        {"LSV aux above 0.25001 V/s",
         TECH_LSV,
         {{"m_bAuxRecording", 1}, {"m_fScanRate", 0.2501}},
         {},
         platform::IDCANCEL,
         "m_bAuxRecording",
         0},
        {"SSF aux with a fast sweep, kept on Cancel",
         TECH_SSF,
         {{"m_bAuxRecording", 1}, {"m_fRunTime", 0.01}, {"m_fSweepScanRate[4]", 0.3}},
         {},
         platform::IDCANCEL,
         "m_bAuxRecording",
         0},
        {"SSF aux with a fast step sampling",
         TECH_SSF,
         {{"m_bAuxRecording", 1}, {"m_fRunTime", 0.004}},
         {},
         platform::IDCANCEL,
         "m_bAuxRecording",
         0},
        {"SSF aux while everything is slow",
         TECH_SSF,
         {{"m_bAuxRecording", 1}, {"m_fRunTime", 0.005}, {"m_fSweepScanRate[0]", 0.2}},
         {},
         platform::IDOK,
         "m_bAuxRecording",
         1},
        {"SSF aux cleared again after OK",
         TECH_SSF,
         {{"m_bAuxRecording", 1}, {"m_fRunTime", 0.01}},
         {{"m_fSweepScanRate", {0.25}}},
         platform::IDOK,
         "m_bAuxRecording",
         0},
        {"i-t interval to both copies",
         TECH_IT,
         {},
         {{"m_fSampleInterval", {0.05}}},
         platform::IDOK,
         "m_fItSampleInterval",
         0.05},
        {"ECN gain", TECH_ECN, {}, {{"m_iPotentialGain", {3}}}, platform::IDOK, "m_iPotentialGain", 3},
        {"IMP 1-10 Hz cycles",
         TECH_IMP,
         {},
         {{"m_nTimeCycles", {1, 2, 3, 4, 7}}},
         platform::IDOK,
         "m_fBandCycles[0]",
         7},
        {"IMP 10K-100K Hz points",
         TECH_IMP,
         {},
         {{"m_nPointsIndex", {4, 0, 0, 0, 0, 0, 0, 0, 0, 0}}},
         platform::IDOK,
         "m_iBandPoints[9]",
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CParamWkC r;
        r.m_iTechnique = c.technique;
        // A live view of r: values set through it are what the edit sees, and the final Get reads
        // the edited record.
        const FieldList f = r.Fields();
        for (const auto& [name, v] : c.before) ASSERT_TRUE(f.Set(name, v)) << name;
        StandIn::answer.clear();
        for (const auto& [name, v] : c.answer) StandIn::answer[name] = v;
        // Set for each case, since the result is static and the case before may have left Cancel
        // in it.
        StandIn::result = c.result;
        EXPECT_EQ(r.EditParameters(), c.result == platform::IDOK ? 1 : 0);
        // Read after Cancel too, because adjustments made ahead of the dialog stay in the record.
        EXPECT_FLOAT_EQ(float(f.Get(c.field)), float(c.expected));
    }
}

TEST(ParamWkC, IndexBecomesValueInsideTheTableOnly)
{
    const float kept = 0.123f;
    // Indexes 0 to 11 are the decades from 0.1 to 1e-12, and 12 to 15 the charge ranges from 1e-6
    // to 1e-9. 11 and 12 are the seam between the two, while 16 and -1 fall outside and leave the
    // marker value in place.
    const std::pair<int, float> cases[] = {{0, 0.1f},   {5, 1e-6f}, {11, 1e-12f}, {12, 1e-6f},
                                           {15, 1e-9f}, {16, kept}, {-1, kept}};
    for (const auto& [index, expected] : cases) {
        CParamWkC r;
        r.m_iSensIndex = index;
        r.m_fSensitivity = kept;
        r.ApplySensitivityIndexes();
        EXPECT_EQ(r.m_fSensitivity, expected) << index;
    }
}

TEST(ParamWkC, SensitivityLadder)
{
    struct Case {
        int technique;
        int index;
        float value;
        int expectedIndex;
        float expectedValue;
    };
    // Values go up to the next decade: 5e-6 becomes 1e-5 at index 4. 2e-13 is still raised to the
    // last entry, 1e-12, but 1e-13 is too small and keeps its unrelated index 3. Index 13 counts
    // as a charge range for chronocoulometry alone, where it sets the value to 1e-7; LSV with the
    // same index goes by its value.
    const Case cases[] = {
        {TECH_CV, 5, 0.03f, 0, 0.1f},     {TECH_CV, 5, 5e-6f, 4, 1e-5f},   {TECH_CV, 5, 1e-6f, 5, 1e-6f},
        {TECH_CV, 5, 2e-13f, 11, 1e-12f}, {TECH_CV, 3, 1e-13f, 3, 1e-13f}, {TECH_CC, 13, 0.5f, 13, 1e-7f},
        {TECH_CC, 11, 0.03f, 0, 0.1f},    {TECH_LSV, 13, 0.03f, 0, 0.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.technique << " " << c.index << " " << c.value);
        CParamWkC r;
        r.m_iTechnique = c.technique;
        r.m_iSensIndex = c.index;
        r.m_fSensitivity = c.value;
        r.SetSensitivityIndex();
        EXPECT_EQ(r.m_iSensIndex, c.expectedIndex);
        EXPECT_EQ(r.m_fSensitivity, c.expectedValue);
    }
}

TEST(ParamWkC, WorkedChecks)
{
    // As in the generation B checks, only the fields named in `out` are compared, so a case says
    // nothing about the rest of the record.
    struct Case {
        const char* what;
        int technique;
        std::vector<std::pair<const char*, double>> in;
        std::vector<std::pair<const char*, double>> out;
    };
    // The final potential cases follow the sweep. Starting downward with two segments, the scan
    // reaches -0.2 and returns toward -0.195; that last segment is only 5 mV long, so it is
    // dropped and one remains. Starting upward with three, a final -0.9 is first clamped to -0.2,
    // the vertex where segment two ends, which leaves segment three no length and the count at 2.
    // Both also clear m_bEnableFinalE. Unlike generation B, a high limit below the initial
    // potential stays at 0.3 and only the direction changes.
    const Case cases[] = {
        {"CV one segment clears Enable Final E first",
         TECH_CV,
         {{"m_fSegments", 1},
          {"m_fCycles", 1},
          {"m_bEnableFinalE", 1},
          {"m_fHighE", 0.5},
          {"m_fLowE", -0.5},
          {"m_fFinalE", 0.3}},
         {{"m_bEnableFinalE", 0}, {"m_fFinalE", 0.3}, {"m_fSegments", 1}}},
        {"CV high below init: direction only",
         TECH_CV,
         {{"m_fInitE", 0.5}, {"m_fHighE", 0.3}, {"m_fLowE", -0.2}, {"m_fInitPolarity", 1}},
         {{"m_fHighE", 0.3}, {"m_fLowE", -0.2}, {"m_fInitPolarity", 0}}},
        {"CV collapsed window opens toward init",
         TECH_CV,
         {{"m_fInitE", 0}, {"m_fHighE", 0.2}, {"m_fLowE", 0.2}, {"m_fInitPolarity", 0}},
         {{"m_fHighE", 0.2}, {"m_fLowE", 0}, {"m_fInitPolarity", 1}}},
        {"CV final E near the low vertex drops a segment",
         TECH_CV,
         {{"m_bEnableFinalE", 1},
          {"m_fSegments", 2},
          {"m_fCycles", 2},
          {"m_fInitE", 0},
          {"m_fHighE", 0.5},
          {"m_fLowE", -0.2},
          {"m_fInitPolarity", 0},
          {"m_fFinalE", -0.195}},
         {{"m_fSegments", 1}, {"m_fCycles", 1}, {"m_bEnableFinalE", 0}}},
        {"CV final E clamped to the window",
         TECH_CV,
         {{"m_bEnableFinalE", 1},
          {"m_fSegments", 3},
          {"m_fCycles", 3},
          {"m_fInitE", 0},
          {"m_fHighE", 0.5},
          {"m_fLowE", -0.2},
          {"m_fInitPolarity", 1},
          {"m_fFinalE", -0.9}},
         {{"m_fFinalE", -0.2}, {"m_fSegments", 2}, {"m_bEnableFinalE", 0}}},
        {"CA collapsed window widened to init",
         TECH_CA,
         {{"m_fInitE", 0.1}, {"m_fHighE", -0.3}, {"m_fLowE", -0.3}},
         {{"m_fHighE", 0.1}, {"m_fLowE", -0.3}, {"m_fInitPolarity", 0}}},
        {"CP aux clears the hold times",
         TECH_CP,
         {{"m_bAuxRecording", 1}, {"m_fStepTime[2]", 5}, {"m_fStepTime[3]", 6}},
         {{"m_fStepTime[2]", 0}, {"m_fStepTime[3]", 0}, {"m_fStepTime[0]", 100}}},
        {"CP time priority clears the hold times",
         TECH_CP,
         {{"m_iCurrentSwitchingPriority", 1}, {"m_fStepTime[2]", 5}, {"m_fStepTime[3]", 6}},
         {{"m_fStepTime[2]", 0}, {"m_fStepTime[3]", 0}}},
        {"CP potential priority keeps them",
         TECH_CP,
         {{"m_fStepTime[2]", 5}, {"m_fStepTime[3]", 6}, {"m_fHighE", -1}, {"m_fLowE", 1}},
         {{"m_fStepTime[2]", 5}, {"m_fStepTime[3]", 6}, {"m_fHighE", 1}, {"m_fLowE", -1}}},
        {"IMPT 100 Hz keeps 2 s",
         TECH_IMPT,
         {{"m_fFrequency", 100}, {"m_fSampleInterval", 2}},
         {{"m_fSampleInterval", 2}}},
        {"IMPT 1 Hz",
         TECH_IMPT,
         {{"m_fFrequency", 1}, {"m_fBandCycles[0]", 10}, {"m_fSampleInterval", 3}},
         {{"m_fSampleInterval", 10}}},
        {"SONIC unchanged",
         TECH_SONIC,
         {{"m_iBiasCurrent", 0}, {"m_fStepTime[1]", 30}, {"m_fStepTime[2]", 50}},
         {{"m_fStepTime[2]", 50}}},
        {"LSV interval 0.0016", TECH_LSV, {{"m_fSampleInterval", 0.0016}}, {{"m_fSampleInterval", 0.002}}},
        {"CA width 0.0037", TECH_CA, {{"m_fPulseWidth", 0.0037}}, {{"m_fPulseWidth", 0.0035}}},
        {"IMP equal frequencies",
         TECH_IMP,
         {{"m_fLowFreq", 20}, {"m_fHighFreq", 20}},
         {{"m_fHighFreq", 1000}, {"m_fLowFreq", 10}}},
        {"IMP FT amplitude", TECH_IMP, {{"m_bFtMode", 1}, {"m_fAmplitude", 2.5}}, {{"m_fAmplitude", 2.25}}},
        {"ECN window from init and final",
         TECH_ECN,
         {{"m_fInitE", -0.1}, {"m_fFinalE", 0.2}},
         {{"m_fHighE", 0.2}, {"m_fLowE", -0.1}, {"m_fInitPolarity", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Created anew for each case, so the check at the end of the loop counts the boxes of this
        // case alone.
        RecordingHost boxes;
        CParamWkC r;
        r.m_iTechnique = c.technique;
        const FieldList f = r.Fields();
        for (const auto& [name, v] : c.in) ASSERT_TRUE(f.Set(name, v)) << name;
        r.CheckParameters(ParamCheckEnvironment{});
        // Exact comparison in float: the checks have to end on the float nearest to the decimal in
        // the case.
        for (const auto& [name, v] : c.out) EXPECT_EQ(float(f.Get(name)), float(v)) << name;
        EXPECT_TRUE(boxes.Boxes().empty());
    }
}

// Six 10 s steps, one cycle: 60 s of data. The warning is the plain box, without a beep.
TEST(ParamWkC, StepPointBudget)
{
    struct Case {
        const char* what;
        int dataLength;
        int fast;
        float interval;
        float expected;
        bool warned;
    };
    // Too many points double the interval until they fit. At 0.0001 s the run has 600000 points,
    // at 0.0002 s 300000, and at 0.0004 s 150000, which is within 262120. The limit for a single
    // step, 65535 points, would already be met at 0.0002 s with 50000 per step, so it is the total
    // that forces the second doubling. Zero and negative intervals skip the rule, as no point
    // count can be derived from them.
    const Case cases[] = {
        {"0.0001 s: 600000 points, 262120 below the link interval", 262144, 0, 0.0001f, 0.0004f, true},
        {"0.002 s: 30000 points fit", 262144, 0, 0.002f, 0.002f, false},
        {"fast port: 0.0003 s gives 200000 points, within 262120", 262144, 1, 0.0003f, 0.0003f, false},
        {"a longer data length does not lift 262120 below the link interval", 1048576, 0, 0.0001f, 0.0004f, true},
        {"at the link interval the data length counts", 1048576, 0, 0.002f, 0.002f, false},
        {"no interval: the rule does not run", 262144, 0, 0.0f, 0.0f, false},
        {"a negative interval neither", 262144, 0, -1.0f, -1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingHost boxes;
        CParamWkC r;
        r.m_iTechnique = TECH_STEP;
        r.m_fCycles = 1.0f;
        for (float& t : r.m_fStepTime) t = 10.0f;
        r.m_fSampleInterval = c.interval;
        // Only the data length and the port setting vary between cases; other members of the
        // environment keep their defaults.
        ParamCheckEnvironment env;
        env.dataLength = c.dataLength;
        env.fastComPort = c.fast;
        r.CheckParameters(env);
        EXPECT_FLOAT_EQ(r.m_fSampleInterval, c.expected);
        // One box is expected even where the interval was doubled twice. The size is asserted
        // because the first box is read right below.
        ASSERT_EQ(boxes.Boxes().size(), c.warned ? 1u : 0u);
        if (c.warned) {
            EXPECT_FALSE(boxes.Boxes()[0].beeped);
            EXPECT_EQ(boxes.Boxes()[0].caption, "Warning");
            EXPECT_EQ(boxes.Boxes()[0].text, kTooManyPoints);
        }
    }
    // A single step longer than 65535 intervals doubles the interval too.
    RecordingHost boxes;
    CParamWkC r;
    r.m_iTechnique = TECH_STEP;
    // All the time is in one step, so the limit for a single step is what counts: 1000 s at 0.01 s
    // are 100000 points, more than 65535, and at 0.02 s they are 50000, which fits after one
    // doubling.
    r.m_fStepTime = {1000, 0, 0, 0, 0, 0};
    r.m_fSweepFinalE = {0, 0, 0, 0, 0, 0};
    r.m_fSampleInterval = 0.01f; // 100000 points in one step
    r.CheckParameters(ParamCheckEnvironment{});
    EXPECT_FLOAT_EQ(r.m_fSampleInterval, 0.02f);
    EXPECT_EQ(boxes.Boxes().size(), 1u);
}

TEST(ParamWkC, ChecksEndOnValuesNoDialogGives)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // One host spans all ids and values, so the single check after the loops covers every
    // combination.
    RecordingHost boxes;
    for (int id = 0; id <= 40; ++id)
        for (float v : {0.0f, -1.0f, nan, inf}) {
            CParamWkC r;
            r.m_iTechnique = id;
            const FieldList fields = r.Fields();
            // Going through the slots reaches every real field of the record, step times and
            // sample interval included, without naming them; fields that are not real have no
            // pointer here and keep their defaults.
            for (const FieldSlot& s : fields.Slots())
                if (s.real) *s.real = v;
            r.CheckParameters(ParamCheckEnvironment{});
        }
    // Every step duration is the bad value too: a budget that does not fit would have warned.
    EXPECT_TRUE(boxes.Boxes().empty());
}

} // namespace
} // namespace qrx
