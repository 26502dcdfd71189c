// The power series records: their technique tables against the transcriptions beside this
// file, every binding both ways, every case on its real dialog, the scales and the lists of
// other scales, the checks and the data-point budget of generation A.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "platform/scripted/scripted_host.h"
#include "platform/ui/dialog.h"
#include "record_table_checks.h"
#include "series/dialogs/series_dialog_catalogue.h"
#include "series/params/param_pw.h"
#include "series/params/param_pw_a.h"
#include "support/recording_message_box_host.h"
#include "techniques/dialogs/dialog_catalogue.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

using platform::Dialog;
using platform::DialogScript;
using platform::ScriptedHost;
using test::MemberValue;
using test::TemplateOf;
using testing_support::RecordingHost;

// Tests CParamPw and CParamPwA, mostly by running EditParameters or CheckParameters on a filled
// record and reading its fields back. Edits take one of two routes: a script queued on the
// ScriptedHost drives the real dialog, or EditWithStandIn swaps in a runner that keeps the members
// it was given and answers with chosen ones. Given reads those kept members, so it has to follow
// an EditWithStandIn call. The runner and the check environment are shared by the whole process,
// which is why the helper puts the runner back and the fixture resets the environment before each
// test.
const std::string kTables = QRX_RECORD_TABLES_DIR;
constexpr int kSensList = 321;

// Runs an edit on the stand-in dialog: `answer` members come back after OK.
template <class R>
int EditWithStandIn(R& r, MemberBag answer, int result = platform::IDOK)
{
    test::BindingStandIn::answer = std::move(answer);
    test::BindingStandIn::result = result;
    SetRecordDialogRunner(test::BindingStandIn::Run);
    const int edited = r.EditParameters();
    SetRecordDialogRunner(nullptr);
    return edited;
}

double Given(const char* member)
{
    double v = -1;
    EXPECT_TRUE(MemberValue(test::BindingStandIn::given, member, v)) << member;
    return v;
}

class PwRecord : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_.Install();
        // The environment outlives a single test, so it is set back to its defaults here and no
        // test depends on the order in which they run.
        SetParamCheckEnvironment(ParamCheckEnvironment{});
    }
    ScriptedHost host_;
};

TEST_F(PwRecord, TablesMatchTheirTranscriptions)
{
    test::ExpectTableMatchesCsv(CParamPw::Table(), kTables + "/param_pw_table.csv");
    test::ExpectTableMatchesCsv(CParamPwA::Table(), kTables + "/param_pw_a_table.csv");
    // The counts are fixed here as well, so a case dropped from both the table and its
    // transcription would still be noticed.
    EXPECT_EQ(CParamPw::Table().cases.size(), 24u);
    EXPECT_EQ(CParamPwA::Table().cases.size(), 28u);
}

TEST_F(PwRecord, EveryBindingCarriesBothWays)
{
    test::ExpectEveryBindingCarriesBothWays<CParamPw>();
    test::ExpectEveryBindingCarriesBothWays<CParamPwA>();
}

TEST_F(PwRecord, EveryCaseOpensItsDialog)
{
    test::ExpectEveryCaseOpensItsTemplate<CParamPw>(host_);
    test::ExpectEveryCaseOpensItsTemplate<CParamPwA>(host_);
}

// The two scales entry by entry, index to value and back on the ladder.
TEST_F(PwRecord, Scales)
{
    // These eleven entries end at 1e-11. The scale jumps from 0.2 straight to 0.01 and then falls
    // by a factor of ten per index.
    const float pw[] = {0.2f, 0.01f, 1e-3f, 1e-4f, 1e-5f, 1e-6f, 1e-7f, 1e-8f, 1e-9f, 1e-10f, 1e-11f};
    for (int k = 0; k < 11; ++k) {
        CParamPw r;
        r.m_iTechnique = 30; // no dialog
        r.m_iSensIndex = k;
        // Technique 30 opens no dialog, yet the edit still turns the index into its value, which
        // makes this a direct way to read the scale.
        r.EditParameters();
        EXPECT_EQ(r.m_fSensitivity, pw[k]) << k;
        // The index is spoiled first, so finding k again shows that SetSensitivityIndex worked it
        // out from the value alone.
        r.m_iSensIndex = -1;
        r.SetSensitivityIndex();
        EXPECT_EQ(r.m_iSensIndex, k);
    }
    float pwa[34] = {0.2f, 0.1f, 0.04f};
    const double mantissa[] = {1.0, 0.5, 0.2};
    // From index 3 on there are three entries per decade with mantissas 1, 0.5 and 0.2. Index 3
    // gives 0.01, index 4 gives 0.005, index 5 gives 0.002, and index 33 gives 1e-12. The first
    // three entries do not follow this pattern and are typed in above.
    for (int k = 3; k < 34; ++k) pwa[k] = static_cast<float>(mantissa[k % 3] * std::pow(10.0, -(k / 3 + 1)));
    for (int k = 0; k < 34; ++k) {
        CParamPwA r;
        r.m_iTechnique = 30;
        r.m_iSensIndex = k;
        r.EditParameters();
        // The expected value comes out of pow and may differ from the record's entry in the last
        // bits, so the comparison allows a few units of rounding.
        EXPECT_FLOAT_EQ(r.m_fSensitivity, pwa[k]) << k;
        r.m_iSensIndex = -1;
        r.SetSensitivityIndex();
        EXPECT_EQ(r.m_iSensIndex, k);
    }
    struct Case {
        bool generationA;
        float given;
        int index;
        float value;
    };
    // The cuts between entries are not midpoints. In the first generation 0.1 goes up to 0.2 but
    // 0.05 goes down to 0.01. In generation A 0.035 becomes 0.04, while 0.03 becomes 0.01 although
    // 0.04 is nearer. A value above the top entry, such as 0.3, takes index 0.
    const Case cases[] = {
        {false, 0.1f, 0, 0.2f},   {false, 0.05f, 1, 0.01f},   {false, 0.0006f, 2, 1e-3f}, {false, 6e-12f, 10, 1e-11f},
        {true, 0.05f, 2, 0.04f},  {true, 0.03f, 3, 0.01f},    {true, 0.3f, 0, 0.2f},      {true, 0.1f, 1, 0.1f},
        {true, 0.035f, 2, 0.04f}, {true, 6e-13f, 33, 1e-12f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        int index = 99;
        float value = c.given;
        if (c.generationA) {
            CParamPwA r;
            r.m_fSensitivity = c.given;
            r.SetSensitivityIndex();
            index = r.m_iSensIndex;
            value = r.m_fSensitivity;
        } else {
            CParamPw r;
            r.m_fSensitivity = c.given;
            r.SetSensitivityIndex();
            index = r.m_iSensIndex;
            value = r.m_fSensitivity;
        }
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(value, c.value);
    }
    CParamPw below;
    // The bottom cut lies between this value and the 6e-12 used above, which still finds index 10.
    // Below the cut neither a nearest entry nor the last one is chosen. The 15 is the record's
    // default, which lies past the eleven entries of this scale.
    below.m_fSensitivity = 5e-12f;
    below.SetSensitivityIndex();
    EXPECT_EQ(below.m_iSensIndex, 15); // unchanged
    CParamPw outside;
    outside.m_iTechnique = 30;
    // Index 11 is the first one past this scale, so the edit must leave the sensitivity alone; 3.0
    // is no entry and would show a change.
    outside.m_iSensIndex = 11;
    outside.m_fSensitivity = 3.0f;
    outside.EditParameters();
    EXPECT_EQ(outside.m_fSensitivity, 3.0f);
}

// A dialog listing another scale gets the position of the nearest value and gives back the
// record's entry for the value chosen.
TEST_F(PwRecord, OtherListsTranslatedByValue)
{
    // The record index and the dialog position count along different lists. An edit turns the
    // index into positionShown, the dialog answers with positionChosen, and the record turns that
    // into indexBack and valueBack.
    struct Case {
        const char* what;
        bool generationA;
        int technique;
        int recordIndex;
        int positionShown;
        int positionChosen;
        int indexBack;
        float valueBack;
    };
    // First-generation index 1 is 0.01, which stands at position 3 of the A.C. list (0.1, 0.05,
    // 0.02, 0.01); choosing position 6, 1e-3, gives index 2. Translation can lose the value:
    // generation A's 0.1 is shown as 0.2 in the power list and comes back as 0.2 even if the user
    // picks nothing else. Position 33, 1e-12, is below the first generation's scale and ends at
    // its last entry. Position 40 is off the list and comes back as index 40.
    const Case cases[] = {
        {"acv 1.e-003", false, TECH_ACV, 1, 3, 6, 2, 1e-3f},
        {"acv 0.2 shown as 0.1", false, TECH_ACV, 0, 0, 0, 0, 0.2f},
        {"acv 5.e-002", false, TECH_ACV, 2, 6, 1, 1, 0.01f},
        {"acv 1.e-012 below the ladder", false, TECH_SHACV, 10, 30, 33, 10, 1e-11f},
        {"acv off the list", false, TECH_ACV, 3, 9, 40, 40, 2.0f},
        {"ssf power list", false, TECH_SSF, 4, 4, 2, 2, 1e-3f},
        {"pwa ssf 1.e-002", true, TECH_SSF, 15, 5, 1, 3, 0.01f},
        {"pwa ssf 2.e-001", true, TECH_SSF, 1, 0, 0, 0, 0.2f},
        {"pwa ssf 4.e-002 shown as 1.e-002", true, TECH_SSF, 2, 1, 11, 33, 1e-12f},
        {"pwa dpv own list", true, TECH_DPV, 7, 7, 2, 2, 0.04f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The dialogs name their sensitivity member differently, and an answer only reaches the
        // record under the name its dialog uses.
        const MemberBag answer{{c.technique == TECH_SSF   ? "m_iSensIndex"
                                : c.technique == TECH_DPV ? "m_nSensitivity"
                                                          : "m_nSensIndex",
                                {double(c.positionChosen)}}};
        // The same name is used later to read what the dialog was given. The pointer stays valid
        // because EditWithStandIn takes its own copy of the answer and moves from that copy only.
        const char* member = answer.begin()->first.c_str();
        int index = 0;
        float value = 0;
        if (c.generationA) {
            CParamPwA r;
            r.m_iTechnique = c.technique;
            r.m_iSensIndex = c.recordIndex;
            EXPECT_EQ(EditWithStandIn(r, answer), 1);
            index = r.m_iSensIndex;
            value = r.m_fSensitivity;
        } else {
            CParamPw r;
            r.m_iTechnique = c.technique;
            r.m_iSensIndex = c.recordIndex;
            EXPECT_EQ(EditWithStandIn(r, answer), 1);
            index = r.m_iSensIndex;
            value = r.m_fSensitivity;
        }
        EXPECT_EQ(Given(member), c.positionShown);
        EXPECT_EQ(index, c.indexBack);
        EXPECT_EQ(value, c.valueBack);
    }
    // Cancel leaves the record's index as it was.
    CParamPw r;
    r.m_iTechnique = TECH_ACV;
    r.m_iSensIndex = 2;
    EXPECT_EQ(EditWithStandIn(r, {{"m_nSensIndex", {20.0}}}, platform::IDCANCEL), 0);
    EXPECT_EQ(r.m_iSensIndex, 2);
}

// The real dialogs list what the record asks for.
TEST_F(PwRecord, DialogsListTheRecordsScale)
{
    struct Case {
        int technique;
        bool generationA;
        const char* first;
        const char* third;
    };
    // The first entry alone cannot tell the lists apart, because the power scale and generation
    // A's own scale both begin at 0.2. The third entry settles it: 1e-3 on the power scale, 0.04
    // on generation A's, and 0.02 on the first generation's A.C. list, which begins at 0.1.
    const Case cases[] = {{TECH_SSF, false, "2.e-001", "1.e-003"}, {TECH_SSF, true, "2.e-001", "1.e-003"},
                          {TECH_DPV, true, "2.e-001", "4.e-002"},  {TECH_ACV, true, "2.e-001", "4.e-002"},
                          {TECH_STEP, true, "2.e-001", "4.e-002"}, {TECH_ACV, false, "1.e-001", "2.e-002"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.technique) + (c.generationA ? " A" : ""));
        const TechniqueTable& table = c.generationA ? CParamPwA::Table() : CParamPw::Table();
        // The template is found through the dialog class in the record's own table, so the script
        // expects the dialog that the record names for this technique.
        const int templateId = TemplateOf(table.Find(c.technique)->className);
        std::string first, third;
        host_.QueueDialog(DialogScript(templateId)
                              .Do([&](Dialog& d) {
                                  first = d.Item(kSensList).GetItemText(0);
                                  third = d.Item(kSensList).GetItemText(2);
                              })
                              .Cancel());
        // An edit returns 1 after OK and 0 after Cancel, so -1 cannot pass for either.
        int result = -1;
        if (c.generationA) {
            CParamPwA r;
            r.m_iTechnique = c.technique;
            result = r.EditParameters();
        } else {
            CParamPw r;
            r.m_iTechnique = c.technique;
            result = r.EditParameters();
        }
        EXPECT_EQ(result, 0);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(third, c.third);
    }
}

TEST_F(PwRecord, RulesAroundTheDialog)
{
    // Automatic sensitivity up to ten points a second, before the dialog.
    CParamPw cv;
    cv.m_iTechnique = TECH_CV;
    cv.m_bAutoSens = 1;
    cv.m_fScanRate = 0.1f;
    // The edit is cancelled and the flag is still cleared, so the rule acts on the record itself
    // and not on the dialog's answer. At 1 mV a point, 0.1 V/s means 100 points a second, while
    // 0.01 V/s below means ten and is allowed.
    EditWithStandIn(cv, {}, platform::IDCANCEL);
    EXPECT_EQ(cv.m_bAutoSens, 0);
    cv.m_bAutoSens = 1;
    cv.m_fScanRate = 0.01f;
    EditWithStandIn(cv, {}, platform::IDCANCEL);
    EXPECT_EQ(cv.m_bAutoSens, 1);
    // Auxiliary recording only up to 0.025 V/s, and then with at least 1 mV.
    cv.m_bAuxRecording = 1;
    // At 0.02 V/s recording is allowed, so the flag stays and the 0.2 mV interval is raised to 1
    // mV instead. At 0.05 V/s the flag itself goes.
    cv.m_fSampleInterval = 0.0002f;
    cv.m_fScanRate = 0.02f;
    EditWithStandIn(cv, {}, platform::IDCANCEL);
    EXPECT_EQ(cv.m_bAuxRecording, 1);
    EXPECT_EQ(cv.m_fSampleInterval, 0.001f);
    cv.m_fScanRate = 0.05f;
    EditWithStandIn(cv, {}, platform::IDCANCEL);
    EXPECT_EQ(cv.m_bAuxRecording, 0);
    // The stripping current's magnitude, kept after Cancel; generation A leaves its sign.
    CParamPw psa;
    psa.m_iTechnique = TECH_PSA;
    psa.m_fCathodicCurrent = -0.002f;
    EditWithStandIn(psa, {}, platform::IDCANCEL);
    EXPECT_EQ(psa.m_fCathodicCurrent, 0.002f);
    CParamPwA psaA;
    psaA.m_iTechnique = TECH_PSA;
    psaA.m_fCathodicCurrent = -0.002f;
    EditWithStandIn(psaA, {}, platform::IDCANCEL);
    EXPECT_EQ(psaA.m_fCathodicCurrent, -0.002f);
    // Generation A's chronopotentiometry keeps auxiliary recording at 1 ms, not at 0.4 ms.
    for (float interval : {0.001f, 0.0004f}) {
        CParamPwA cp;
        cp.m_iTechnique = TECH_CP;
        cp.m_bAuxRecording = 1;
        cp.m_fSampleInterval = interval;
        EditWithStandIn(cp, {}, platform::IDCANCEL);
        // The 0.0005 here only tells the two tried intervals apart; it is not given as the
        // record's own limit.
        EXPECT_EQ(Given("m_bAuxSignal"), interval > 0.0005f ? 1 : 0);
        // The dialog now answers with recording switched on. At 0.4 ms the record must still end
        // with it off, so the rule holds after OK as well as before the dialog opens.
        EditWithStandIn(cp, {{"m_bAuxSignal", {1.0}}});
        EXPECT_EQ(cp.m_bAuxRecording, interval > 0.0005f ? 1 : 0);
    }
    // An impedance - time edit left at "Automatic" changes neither sensitivity index.
    CParamPwA impt;
    impt.m_iTechnique = TECH_IMPT;
    // An empty answer with OK changes no member, so both indexes must come through the edit with
    // their defaults, 0 and 15.
    EditWithStandIn(impt, {});
    EXPECT_EQ(impt.m_iImpSensIndex[0], 0);
    EXPECT_EQ(impt.m_iSensIndex, 15);
}

TEST_F(PwRecord, ChecksWorkedCases)
{
    struct Case {
        const char* what;
        // This is a bit mask: the loop below runs generation 1 or 2 only when its bit is set, and
        // 3 is both bits.
        int generations; // 1 first, 2 A, 3 both
        int technique;
        std::vector<std::pair<const char*, double>> given;
        std::vector<std::pair<const char*, float>> expected;
    };
    // In the swapped CV case, 0.8 and 0.6 change places, then the low limit 0.6 drops to the
    // initial 0.5. In the DPV case the width falls from 0.08 to half the period, 0.05, and the
    // sample width to half of that, 0.025; using the old width would have allowed 0.04, so the
    // order matters. In the special steps, 0.098 is cut to 0.095, which is the step time 0.1 less
    // 0.005, a step time of 0.005 becomes 0, and 200000 cycles are capped at 131072.
    const Case cases[] = {
        {"cv high to init",
         3,
         TECH_CV,
         {{"m_fInitE", 0.5}, {"m_fHighE", 0.2}, {"m_fLowE", -0.2}},
         {{"m_fHighE", 0.5f}, {"m_fInitPolarity", 0.0f}}},
        {"cv swapped, low to init",
         3,
         TECH_CV,
         {{"m_fInitE", 0.5}, {"m_fLowE", 0.8}, {"m_fHighE", 0.6}},
         {{"m_fLowE", 0.5f}, {"m_fHighE", 0.8f}, {"m_fInitPolarity", 1.0f}}},
        {"lsv up",
         3,
         TECH_LSV,
         {{"m_fInitE", 0}, {"m_fFinalE", 1}},
         {{"m_fHighE", 1.0f}, {"m_fLowE", 0.0f}, {"m_fInitPolarity", 1.0f}}},
        {"lsv down",
         3,
         TECH_LSV,
         {{"m_fInitE", 1}, {"m_fFinalE", 0}},
         {{"m_fHighE", 1.0f}, {"m_fLowE", 0.0f}, {"m_fInitPolarity", 0.0f}}},
        {"interval 0.6 mV", 3, TECH_CV, {{"m_fSampleInterval", 0.0006}}, {{"m_fSampleInterval", 0.001f}}},
        {"interval 0.3 mV", 3, TECH_CV, {{"m_fSampleInterval", 0.0003}}, {{"m_fSampleInterval", 0.0005f}}},
        {"interval 0.4 uV", 3, TECH_LSV, {{"m_fSampleInterval", 4e-7}}, {{"m_fSampleInterval", 4e-7f}}},
        {"interval 1.5 mV", 3, TECH_CV, {{"m_fSampleInterval", 0.0015}}, {{"m_fSampleInterval", 0.001f}}},
        {"interval 1.52 mV", 3, TECH_CV, {{"m_fSampleInterval", 0.00152}}, {{"m_fSampleInterval", 0.002f}}},
        {"interval 0.7 mV", 2, TECH_LSV, {{"m_fSampleInterval", 0.0007}}, {{"m_fSampleInterval", 0.001f}}},
        {"i-t tenth", 3, TECH_IT, {{"m_fRunTime", 100}, {"m_fSampleInterval", 20}}, {{"m_fSampleInterval", 10.0f}}},
        {"acv 700 Hz", 1, TECH_ACV, {{"m_fFrequency", 700}}, {{"m_fFrequency", 500.0f}}},
        {"acv 99.9 Hz", 1, TECH_ACV, {{"m_fFrequency", 99.9}}, {{"m_fFrequency", 50.0f}}},
        {"acv 1.5 Hz",
         1,
         TECH_ACV,
         {{"m_fFrequency", 1.5}, {"m_fPulsePeriod", 1}},
         {{"m_fFrequency", 1.0f}, {"m_fPulsePeriod", 2.0f}}},
        {"acv 0.5 Hz", 1, TECH_ACV, {{"m_fFrequency", 0.5}}, {{"m_fFrequency", 0.5f}}},
        {"acv kept",
         2,
         TECH_ACV,
         {{"m_fFrequency", 700}, {"m_fPulsePeriod", 1}},
         {{"m_fFrequency", 700.0f}, {"m_fPulsePeriod", 1.0f}}},
        {"shacv 700 Hz", 3, TECH_SHACV, {{"m_fFrequency", 700}}, {{"m_fFrequency", 500.0f}}},
        {"dpv",
         3,
         TECH_DPV,
         {{"m_fPulsePeriod", 0.1}, {"m_fPulseWidth", 0.08}, {"m_fSampleWidth", 0.05}},
         {{"m_fPulseWidth", 0.05f}, {"m_fSampleWidth", 0.025f}, {"m_fPulsePeriod", 0.1f}}},
        {"sstep",
         1,
         TECH_SSTEP,
         {{"m_fStepTime[0]", 0.005},
          {"m_fSweepScanRate[0]", 0.001},
          {"m_fStepTime[1]", 0.1},
          {"m_fSweepScanRate[1]", 0.098},
          {"m_fStepTime[3]", 0},
          {"m_fSweepScanRate[3]", 0.01},
          {"m_fStepTime[5]", 1},
          {"m_fSweepScanRate[5]", 0.5},
          {"m_fCycles", 200000}},
         {{"m_fStepTime[0]", 0.0f},
          {"m_fSweepScanRate[0]", 0.005f},
          {"m_fSweepScanRate[1]", 0.095f},
          {"m_fSweepScanRate[3]", 0.0f},
          {"m_fSweepScanRate[5]", 0.5f},
          {"m_fCycles", 131072.0f}}},
        {"sstep ignored",
         2,
         TECH_SSTEP,
         {{"m_fStepTime[0]", 0.005}, {"m_fCycles", 200000}},
         {{"m_fStepTime[0]", 0.005f}, {"m_fCycles", 200000.0f}}},
    };
    for (const Case& c : cases) {
        for (int generation : {1, 2}) {
            if (!(c.generations & generation)) continue;
            SCOPED_TRACE(std::string(c.what) + (generation == 2 ? " (A)" : ""));
            CParamPwA a;
            CParamPw p;
            // The reference lets one line set the technique for either generation, which works
            // because CParamPwA derives from CParamPw.
            CParamPw& r = generation == 2 ? a : p;
            r.m_iTechnique = c.technique;
            const FieldList f = generation == 2 ? a.Fields() : p.Fields();
            // The names are plain strings, also for array elements such as m_fStepTime[0]. A
            // misspelt one must stop the test, or the case would run on defaults.
            for (const auto& [name, value] : c.given) ASSERT_TRUE(f.Set(name, value)) << name;
            // The check is called on the object itself and not through the base reference, so
            // generation A's version runs whether or not the function is virtual.
            if (generation == 2) a.CheckParameters();
            else p.CheckParameters();
            // Get returns a double, and narrowing it to float makes an exact comparison with the
            // expected float possible.
            for (const auto& [name, value] : c.expected) EXPECT_EQ(static_cast<float>(f.Get(name)), value) << name;
        }
    }
}

// Generation A's multi-potential steps: the sample interval doubles until the points fit, with
// the plain warning box (no beep).
TEST_F(PwRecord, StepDataPointBudget)
{
    struct Case {
        const char* what;
        std::array<float, 6> first, more;
        float interval;
        float cycles;
        int dataLength, fastPort;
        bool warned;
        float expected;
    };
    // No interval makes an endless step fit. The check has to give up in that case, leaving the
    // interval as it was and showing no box, instead of doubling on.
    const float inf = std::numeric_limits<float>::infinity();
    // Doubling leaves both NaN and zero as they are, so the record must put in a start value of
    // its own before the doubling can reach 0.0016.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Twelve 100 s steps last 1200 s; doubling 0.0001 six times gives 0.0064 and 187500 points,
    // while 0.0032 would give 375000. The total is not the only limit: one 10000 s step would have
    // 250000 points at 0.04, under 262144, yet it goes on to 0.16 and 62500. The two port cases
    // differ only in the flag: 120 s at 0.0004 make 300000 points, within 300100 but over the
    // 262120 that apply without the fast port.
    const Case cases[] = {
        {"twelve 100 s steps",
         {100, 100, 100, 100, 100, 100},
         {100, 100, 100, 100, 100, 100},
         0.0001f,
         1,
         262144,
         0,
         true,
         0.0064f},
        {"one 10000 s step", {10000, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, 0.01f, 1, 262144, 0, true, 0.16f},
        {"fits", {100, 100, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, 0.002f, 1, 262144, 0, false, 0.002f},
        {"fast port keeps the data length",
         {10, 10, 10, 10, 10, 10},
         {10, 10, 10, 10, 10, 10},
         0.0004f,
         1,
         300100,
         1,
         false,
         0.0004f},
        {"below the link interval 262120 points",
         {10, 10, 10, 10, 10, 10},
         {10, 10, 10, 10, 10, 10},
         0.0004f,
         1,
         300100,
         0,
         true,
         0.0008f},
        {"zero interval", {100, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, 0.0f, 1, 262144, 0, true, 0.0016f},
        {"not a number", {100, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, nan, 1, 262144, 0, true, 0.0016f},
        {"endless step", {inf, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, 0.01f, 1, 262144, 0, false, 0.01f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingHost boxes;
        ParamCheckEnvironment env;
        env.dataLength = c.dataLength;
        env.fastComPort = c.fastPort;
        CParamPwA r;
        r.m_iTechnique = TECH_STEP;
        r.m_fStepTime = c.first;
        // This technique has twelve step times, and the second six are kept in m_fSweepFinalE.
        // Their sum counts towards the points just as the first six do.
        r.m_fSweepFinalE = c.more;
        r.m_fSampleInterval = c.interval;
        r.m_fCycles = c.cycles;
        r.CheckParameters(env);
        // Doubling a float is exact but carries the rounding of the start value along, so 64 times
        // 0.0001f need not equal 0.0064f bit for bit.
        EXPECT_FLOAT_EQ(r.m_fSampleInterval, c.expected);
        ASSERT_EQ(boxes.Boxes().size(), c.warned ? 1u : 0u);
        if (c.warned) {
            EXPECT_FALSE(boxes.Boxes()[0].beeped);
            EXPECT_EQ(boxes.Boxes()[0].caption, "Warning");
            EXPECT_EQ(boxes.Boxes()[0].text, "Too many data points. Automatically increase the sample interval.");
        }
        EXPECT_EQ(boxes.beeps, 0);
    }
}

// Generation A checks as the first generation except where the two differ:
// A.C. voltammetry's frequency, special step functions and the steps'
// data-point budget.
TEST_F(PwRecord, GenerationAChecksAsTheFirstOutsideItsDifferences)
{
    RecordingHost boxes;
    std::mt19937 rng(1200);
    std::uniform_int_distribution<int> technique(-2, 35);
    std::uniform_int_distribution<int> pick(0, 9);
    std::uniform_real_distribution<double> exponent(-7.0, 5.0);
    const double specials[] = {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity(), 1e30};
    CParamPw first;
    CParamPwA second;
    // The field lists point into the two records. The loop below therefore assigns fresh values to
    // the same objects, which resets them and keeps these pointers valid.
    const FieldList f = first.Fields();
    const FieldList g = second.Fields();
    // The loops below pair the fields by position, so both records must list them in the same
    // order.
    for (std::size_t i = 0; i < f.Slots().size(); ++i) ASSERT_EQ(f.Slots()[i].name, g.Slots()[i].name);
    int compared = 0;
    for (int n = 0; n < 100000; ++n) {
        first = CParamPw{};
        second = CParamPwA{};
        for (std::size_t i = 0; i < f.Slots().size(); ++i) {
            const FieldSlot& s = f.Slots()[i];
            const int p = pick(rng);
            // Two draws in ten take a special value, seven a positive one between 1e-7 and 1e5,
            // and the last, 9, a negative one of that size. Whole fields ignore this value and get
            // 0 to 3.
            double v = p < 2 ? specials[pick(rng) % 5] : std::pow(10.0, exponent(rng));
            if (p == 9) v = -v;
            if (s.real) *s.real = *g.Slots()[i].real = static_cast<float>(v);
            else *s.whole = *g.Slots()[i].whole = pick(rng) % 4;
        }
        const int id = technique(rng);
        // These are the three techniques on which the generations are meant to differ. A new
        // difference in the checks needs its technique added here.
        if (id == TECH_ACV || id == TECH_SSTEP || id == TECH_STEP) continue;
        // The technique is set after the field loop so that the loop cannot overwrite it with a
        // random whole number.
        first.m_iTechnique = second.m_iTechnique = id;
        first.CheckParameters();
        second.CheckParameters();
        ++compared;
        for (std::size_t i = 0; i < f.Slots().size(); ++i) {
            const FieldSlot& s = f.Slots()[i];
            const FieldSlot& t = g.Slots()[i];
            if (s.real) {
                // NaN is among the values written and never equals itself, so a field that is NaN
                // in one record must be NaN in the other too.
                const bool same = std::isnan(*s.real) ? std::isnan(*t.real) : *s.real == *t.real;
                ASSERT_TRUE(same) << s.name << " technique " << id;
            } else {
                ASSERT_EQ(*s.whole, *t.whole) << s.name;
            }
        }
    }
    // At most three of the 38 ids drawn are skipped, which leaves about 92100 of the 100000
    // rounds. The lower bound catches a change that would skip most of the comparison unnoticed.
    EXPECT_GT(compared, 85000);
    // One recording host covers the whole run, so this also requires that no technique compared
    // here shows a box in either generation, whatever the values.
    EXPECT_TRUE(boxes.shown.empty());
}

} // namespace
} // namespace qrx
