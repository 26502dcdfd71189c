// The series Dt record: its one- and two-channel technique tables against the transcription
// beside it, every case through its real dialog, the class the Two-Channel flag picks, the
// 1-2-5 scale from 0.001 A/V, its checks and the two-channel warnings with
// their beeps.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/scripted/scripted_host.h"
#include "record_table_checks.h"
#include "series/dialogs/series_dialog_catalogue.h"
#include "series/params/param_dt.h"
#include "support/recording_message_box_host.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

using platform::DialogScript;
using platform::ScriptedHost;
using testing_support::RecordingHost;
using testing_support::ShownBox;

// RunChecks and WarningTexts compare this and the next text with the shown boxes character for
// character, so any change of wording in the record has to be made here too.
constexpr const char* kPulseText = "Minimum 0.1 sec pulse width for two channel measurement.";
constexpr const char* kFrequencyText = "Maximum 20 Hz for two channel measurement.";

// The record seen through its two-channel table, for the checks that take one table.
struct TwoChannelDt : CParamDt {
    // Table() is static, so this hides the base version by name instead of overriding it. A
    // template that asks its record type for Table() gets the two-channel cases, while Fields()
    // and the rest are still inherited.
    static const TechniqueTable& Table() { return CParamDt::TwoChannelTable(); }
};

TEST(ParamDt, TablesMatchTheirTranscription)
{
    // A copy, so that appending the two-channel cases leaves the record's own table as it was. One
    // CSV describes both tables, 14 + 7 = 21 cases.
    TechniqueTable both = CParamDt::Table();
    for (const TechniqueCase& c : CParamDt::TwoChannelTable().cases) both.cases.push_back(c);
    test::ExpectTableMatchesCsv(both, std::string(QRX_RECORD_TABLES_DIR) + "/param_dt_table.csv");
    EXPECT_EQ(CParamDt::Table().cases.size(), 14u);
    EXPECT_EQ(CParamDt::TwoChannelTable().cases.size(), 7u);
    // These ids have no one-channel case, and Find has to answer null for them instead of a
    // neighbouring entry.
    for (int id : {2, 3, 9, 10, 13, 14, 15, 17, 21, 22, 23, 24, 25, 27, -1})
        EXPECT_EQ(CParamDt::Table().Find(id), nullptr) << id;
}

TEST(ParamDt, EveryBindingCarriesBothWays)
{
    test::ExpectEveryBindingCarriesBothWays<CParamDt>();
    test::ExpectEveryBindingCarriesBothWays<TwoChannelDt>();
}

TEST(ParamDt, EveryCaseOpensItsDialogWithKnownMembers)
{
    ScriptedHost host;
    host.Install();
    // Taking addresses works because both functions return references to tables that outlive the
    // loop.
    for (const TechniqueTable* table : {&CParamDt::Table(), &CParamDt::TwoChannelTable()})
        for (const TechniqueCase& c : table->cases) {
            SCOPED_TRACE(c.className);
            const TechniqueDialogEntry* e = FindSeriesDialog(c.className);
            // Fatal, because the entry is dereferenced on the next line.
            ASSERT_NE(e, nullptr);
            // The answer is queued before the dialog is run, so the scripted Cancel is waiting
            // when it opens.
            host.QueueDialog(DialogScript(e->templateId).Cancel());
            CParamDt r;
            std::vector<std::string> notes;
            // Runs the table directly, so neither the Two-Channel flag nor the checks take part.
            // The current runner is used as it stands, which is why the ParamDtEdit fixture has to
            // put it back after its tests.
            EXPECT_EQ(RunTechniqueTable(*table, c.id, r.Fields(), CurrentRecordDialogRunner(), notes),
                      EditOutcome::Cancelled);
            // The streamed text is evaluated only when the expectation fails, so front() is never
            // called on an empty list.
            EXPECT_TRUE(notes.empty()) << notes.front();
            ASSERT_FALSE(host.Dialogs().empty());
            EXPECT_EQ(host.Dialogs().back().templateId, e->templateId);
        }
}

using StandIn = test::RecordingStandIn;

class ParamDtEdit : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetRecordDialogRunner(StandIn::Run);
        StandIn::cls.clear();
        StandIn::answer.clear();
        StandIn::given.clear();
        StandIn::result = platform::IDOK;
    }
    void TearDown() override { SetRecordDialogRunner(nullptr); }
    RecordingHost boxes_;
};

TEST_F(ParamDtEdit, TheTwoChannelFlagPicksTheClass)
{
    struct Case {
        int technique;
        int twoChannel;
        const char* cls;
    };
    // CV is tried both ways to show the switch from Dt00 to Dt02. The seven techniques with a Dt02
    // class match the seven two-channel cases counted above; the other seven, such as CC and BE,
    // keep their single class even with the flag set.
    const Case cases[] = {
        {TECH_CV, 0, "CCvDt00"}, {TECH_CV, 1, "CCvDt02"},   {TECH_LSV, 1, "CLsvDt02"}, {TECH_CA, 1, "CCaDt02"},
        {TECH_CC, 1, "CCcDt"},   {TECH_DPV, 0, "CDpvDt00"}, {TECH_NPV, 1, "CNpvDt02"}, {TECH_SWV, 1, "CSwvDt02"},
        {TECH_IT, 1, "CItDt02"}, {TECH_BE, 1, "CBeDt"},     {TECH_PSA, 1, "CPsaDt"},   {TECH_DPA, 1, "CDpaDt"},
        {TECH_TPA, 1, "CTpaDt"}, {TECH_DDPA, 1, "CDdpaDt"}, {TECH_OCPT, 1, "COcptWk"},
    };
    for (const Case& c : cases) {
        CParamDt r;
        r.m_iTechnique = c.technique;
        r.m_bTwoChannel = c.twoChannel;
        EXPECT_EQ(r.EditParameters(), 1);
        EXPECT_EQ(StandIn::cls, c.cls) << c.technique << " " << c.twoChannel;
    }
    // One channel: no second electrode's members go to the dialog.
    CParamDt r;
    EXPECT_EQ(r.EditParameters(), 1);
    EXPECT_EQ(StandIn::given.count("m_bE2On"), 0u);
    r.m_bTwoChannel = 1;
    // The second electrode's potential has no field of its own: the dialog member m_fE2 is bound
    // to m_fStepE[1], which step techniques use as a step potential.
    r.m_fStepE[1] = 0.3f;
    EXPECT_EQ(r.EditParameters(), 1);
    // Fatal, because the line below would otherwise insert an empty entry and index into it.
    ASSERT_EQ(StandIn::given.count("m_fE2"), 1u);
    EXPECT_FLOAT_EQ(float(StandIn::given["m_fE2"][0]), 0.3f);
}

TEST_F(ParamDtEdit, AfterOkAndScales)
{
    CParamDt r;
    r.m_iTechnique = TECH_IT;
    // The record counts scales from 1 and the dialog list from 0. So 1 goes out as entry 0, and
    // the answer 2 comes back as 3.
    r.m_iScalesDuringRun = 1;
    // For i-t this dialog member lands in m_fItSampleInterval, not in the record field that shares
    // its name.
    StandIn::answer["m_fSampleInterval"] = {0.05};
    StandIn::answer["m_nScales"] = {2};
    EXPECT_EQ(r.EditParameters(), 1);
    EXPECT_EQ(StandIn::given["m_nScales"][0], 0.0); // the list's first entry
    EXPECT_EQ(r.m_iScalesDuringRun, 3);
    EXPECT_FLOAT_EQ(r.m_fItSampleInterval, 0.05f);

    CParamDt ca;
    ca.m_iTechnique = TECH_CA;
    // Answers stay in place between runs, so those for i-t are removed before the CA record is
    // edited.
    StandIn::answer.clear();
    // CA has its step count stored in m_fCycles, a float, hence the comparison with 5.0f.
    StandIn::answer["m_nSteps"] = {5};
    EXPECT_EQ(ca.EditParameters(), 1);
    EXPECT_EQ(ca.m_fCycles, 5.0f);

    // Cancel copies nothing back and checks nothing.
    CParamDt cancelled;
    cancelled.m_iTechnique = TECH_CV;
    // Lies off the 1 mV grid, so rounding by a check would show up as a changed value.
    cancelled.m_fInitE = 0.12345f;
    StandIn::result = platform::IDCANCEL;
    EXPECT_EQ(cancelled.EditParameters(), 0);
    EXPECT_EQ(cancelled.m_fInitE, 0.12345f);
}

TEST_F(ParamDtEdit, NoCaseStillMapsBothIndexesAndChecks)
{
    CParamDt r;
    r.m_iTechnique = TECH_SCV;
    r.m_iSensIndex = 22;
    r.m_iSensIndex2 = 3;
    r.m_fInitE = 0.3f;
    r.m_fFinalE = -0.2f;
    EXPECT_EQ(r.EditParameters(), 1);
    EXPECT_TRUE(StandIn::cls.empty());
    EXPECT_EQ(r.m_fSensitivity, 5e-11f);
    EXPECT_EQ(r.m_fSensitivity2, 1e-4f);
    EXPECT_EQ(r.m_fHighE, 0.3f);
    EXPECT_EQ(r.m_fLowE, -0.2f);
    EXPECT_TRUE(boxes_.Boxes().empty());
}

// The scale has three steps per decade, so index 9 is three decades below 1e-3, at 1e-6, and index
// 22 = 3 * 7 + 1 is 5e-4 lowered by seven decades, 5e-11. Valid indexes are 0 to 22; outside them
// the stored value must stay untouched.
TEST(ParamDt, IndexBecomesValueInsideTheTableOnly)
{
    // Not a step of the scale, so an untouched sensitivity cannot be mistaken for a mapped one.
    const float kept = 0.123f;
    const std::pair<int, float> cases[] = {{0, 1e-3f}, {1, 5e-4f},   {2, 2e-4f}, {4, 5e-5f},
                                           {9, 1e-6f}, {22, 5e-11f}, {23, kept}, {-1, kept}};
    for (const auto& [index, expected] : cases) {
        CParamDt r;
        r.m_iSensIndex = index;
        r.m_iSensIndex2 = index;
        r.m_fSensitivity = kept;
        r.m_fSensitivity2 = kept;
        r.ApplySensitivityIndexes();
        EXPECT_EQ(r.m_fSensitivity, expected) << index;
        EXPECT_EQ(r.m_fSensitivity2, expected) << index;
    }
}

// The reverse direction: the first threshold lying below the value picks the index, and the value
// is then set to that step. 0.00025 is under 0.0005001 but over 0.0002001, so it gets index 1 and
// becomes 5e-4. Values above the top step come down to 1e-3; those under the last threshold, such
// as 2e-11, change neither index nor value.
TEST(ParamDt, SensitivityLadder)
{
    struct Case {
        float value;
        int expectedIndex;
        float expectedValue;
    };
    // Thresholds just above the next lower step: 0.0005001, 0.0002001 ... 2.001e-11.
    const Case cases[] = {
        {0.1f, 0, 1e-3f},    {0.0006f, 0, 1e-3f}, {0.0005f, 1, 5e-4f}, {0.00025f, 1, 5e-4f}, {0.00015f, 2, 2e-4f},
        {1e-6f, 9, 1e-6f},   {1.5e-6f, 8, 2e-6f}, {3e-9f, 16, 5e-9f},  {6e-11f, 21, 1e-10f}, {2.5e-11f, 22, 5e-11f},
        {2e-11f, 7, 2e-11f}, {1e-11f, 7, 1e-11f}, {0.0f, 7, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        CParamDt r;
        // A marker: no value in the list maps to index 7, so finding it afterwards means the index
        // was left alone.
        r.m_iSensIndex = 7;
        r.m_fSensitivity = c.value;
        r.m_iSensIndex2 = 7;
        r.m_fSensitivity2 = c.value;
        // Each channel has its own function, and both must follow the same ladder.
        r.SetSensitivityIndex();
        r.SetSensitivityIndex2();
        EXPECT_EQ(r.m_iSensIndex, c.expectedIndex);
        EXPECT_EQ(r.m_fSensitivity, c.expectedValue);
        EXPECT_EQ(r.m_iSensIndex2, c.expectedIndex);
        EXPECT_EQ(r.m_fSensitivity2, c.expectedValue);
    }
}

TEST(ParamDt, FreshRecord)
{
    CParamDt r;
    EXPECT_EQ(r.m_iModel, kModelNumberDt00);
    // Index 4 stands for 5e-5 on the scale tested above.
    EXPECT_EQ(r.m_iSensIndex, 4);
    EXPECT_EQ(r.m_iSensIndex2, 4);
    EXPECT_EQ(r.m_fCycles, 2.0f);
    for (float v : r.m_fReserved) EXPECT_EQ(v, 0.0f);
    for (float t : r.m_fStepTime) EXPECT_EQ(t, 100.0f);
}

// One run of CheckParameters on a fresh record. Fields are addressed by name, so a case lists only
// what differs from the defaults and what it wants compared.
struct CheckCase {
    const char* what;
    int technique;
    std::vector<std::pair<const char*, double>> in;
    std::vector<std::pair<const char*, double>> out;
    std::vector<const char*> boxes; // each with a beep, caption "Warning"
};

// Returns void because the fatal assertion inside needs it; an unknown field name therefore ends
// the whole run, not just its case.
void RunChecks(const std::vector<CheckCase>& cases)
{
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new recorder for each case keeps the boxes of one case out of the next.
        RecordingHost boxes;
        CParamDt r;
        r.m_iTechnique = c.technique;
        // The list's slots point into r, so it can be taken once and still reads the values that
        // the checks have changed.
        const FieldList f = r.Fields();
        for (const auto& [name, v] : c.in) ASSERT_TRUE(f.Set(name, v)) << name;
        r.CheckParameters();
        // Compared as floats, since a double such as 0.1 differs from the float the record stores.
        // The match is exact, so a check has to give the float nearest to the decimal value.
        for (const auto& [name, v] : c.out) EXPECT_EQ(float(f.Get(name)), float(v)) << name;
        std::vector<ShownBox> expected;
        for (const char* text : c.boxes) expected.push_back({true, "Warning", text, platform::MbIcon::Warning});
        // The whole list is compared, so a case with no texts also proves that no box appeared.
        EXPECT_EQ(boxes.Boxes(), expected);
    }
}

// Either m_bElectrodeOn2 or m_bScan2 brings in the limits; m_bI2On alone does not. Without a flag,
// even 25 Hz or a 0.05 s width passes unchanged and silently.
TEST(ParamDt, TwoChannelWarnings)
{
    // In the first case the width rises to 0.1 s and the period to 0.2 s, twice the width, so the
    // later timing rule has nothing to shorten and one box covers both changes. A period of 1 s is
    // already long enough and stays. Exactly 20 Hz is allowed; 25 Hz is cut to 20.
    RunChecks({
        {"DPV with E2 On: width 0.05 and period 0.15 raised; the timing rule then keeps them",
         TECH_DPV,
         {{"m_bElectrodeOn2", 1}, {"m_fPulseWidth", 0.05}, {"m_fPulsePeriod", 0.15}},
         {{"m_fPulseWidth", 0.1}, {"m_fPulsePeriod", 0.2}},
         {kPulseText}},
        {"DPV with E2 On and width 0.2: no warning, period left to the timing rule",
         TECH_DPV,
         {{"m_bElectrodeOn2", 1}, {"m_fPulseWidth", 0.2}, {"m_fPulsePeriod", 0.5}},
         {{"m_fPulseWidth", 0.2}, {"m_fPulsePeriod", 0.5}},
         {}},
        {"NPV with E2 Scan: width raised, a long period stays",
         TECH_NPV,
         {{"m_bScan2", 1}, {"m_fPulseWidth", 0.05}, {"m_fPulsePeriod", 1}},
         {{"m_fPulseWidth", 0.1}, {"m_fPulsePeriod", 1}},
         {kPulseText}},
        {"DPV with one channel: the width stays",
         TECH_DPV,
         {{"m_fPulseWidth", 0.05}, {"m_fPulsePeriod", 0.15}},
         {{"m_fPulseWidth", 0.05}, {"m_fPulsePeriod", 0.15}},
         {}},
        {"SWV with E2 Scan at 25 Hz",
         TECH_SWV,
         {{"m_bScan2", 1}, {"m_fFrequency", 25}},
         {{"m_fFrequency", 20}},
         {kFrequencyText}},
        {"SWV with E2 On at 20 Hz",
         TECH_SWV,
         {{"m_bElectrodeOn2", 1}, {"m_fFrequency", 20}},
         {{"m_fFrequency", 20}},
         {}},
        {"SWV with both flags clear at 25 Hz", TECH_SWV, {{"m_fFrequency", 25}}, {{"m_fFrequency", 25}}, {}},
        {"i2 On alone limits nothing",
         TECH_DPV,
         {{"m_bI2On", 1}, {"m_fPulseWidth", 0.05}, {"m_fPulsePeriod", 0.15}},
         {{"m_fPulseWidth", 0.05}},
         {}},
    });
}

// Rounding depends on the technique: BE intervals go to 0.1 s, PSA intervals to 1 ms, and i-t
// intervals are not rounded. SWV increments are cut down, 0.0047 to 0.004, whereas step potentials
// go to the nearest millivolt.
TEST(ParamDt, WorkedChecks)
{
    // Where the period is too short, the widths give way: a DPV period of 0.06 limits the width to
    // 0.03 and the sample width to half of that, 0.015. Reversed limits are swapped before the
    // polarity is chosen, so CA with init at -0.2, the low limit after the swap, gets polarity 1;
    // init at the high limit gives 0.
    RunChecks({
        {"BE 0.25 s becomes 0.2 s", TECH_BE, {{"m_fSampleInterval", 0.25}}, {{"m_fSampleInterval", 0.2}}, {}},
        {"BE 0.26 s becomes 0.3 s and 2.5 s of preelectrolysis 2 s",
         TECH_BE,
         {{"m_fSampleInterval", 0.26}, {"m_fPreelecTime", 2.5}},
         {{"m_fSampleInterval", 0.3}, {"m_fPreelecTime", 2}},
         {}},
        {"TPA negative increment keeps its sign", TECH_TPA, {{"m_fIncrE", -0.0034}}, {{"m_fIncrE", -0.003}}, {}},
        {"TPA positive increment", TECH_TPA, {{"m_fIncrE", 0.0034}}, {{"m_fIncrE", 0.003}}, {}},
        {"TPA clears the reserved floats below 10 ms and leaves the durations",
         TECH_TPA,
         {{"m_fReserved[0]", 0.005}, {"m_fReserved[1]", 0.5}, {"m_fStepTime[0]", 0}, {"m_fStepTime[2]", 0.005}},
         {{"m_fReserved[0]", 0}, {"m_fReserved[1]", 0.5}, {"m_fStepTime[0]", 0}, {"m_fStepTime[2]", 0.005}},
         {}},
        {"step potentials to 1 mV, quiet time to 0.1 s",
         TECH_DPA,
         {{"m_fStepE[0]", 0.1234}, {"m_fStepE[5]", -0.0125}, {"m_fQuietTime", 1.69}},
         {{"m_fStepE[0]", 0.123}, {"m_fStepE[5]", -0.013}, {"m_fQuietTime", 1.7}},
         {}},
        {"CV high below init",
         TECH_CV,
         {{"m_fInitE", 0.5}, {"m_fHighE", 0.3}, {"m_fLowE", -0.2}},
         {{"m_fHighE", 0.5}, {"m_fLowE", -0.2}, {"m_fInitPolarity", 0}},
         {}},
        {"CA reversed limits and init at the low one",
         TECH_CA,
         {{"m_fInitE", -0.2}, {"m_fHighE", -0.2}, {"m_fLowE", 0.4}},
         {{"m_fHighE", 0.4}, {"m_fLowE", -0.2}, {"m_fInitPolarity", 1}},
         {}},
        {"OCPT limits swapped", TECH_OCPT, {{"m_fHighE", -1}, {"m_fLowE", 1}}, {{"m_fHighE", 1}, {"m_fLowE", -1}}, {}},
        {"LSV window from init and final",
         TECH_LSV,
         {{"m_fInitE", 0.5}, {"m_fFinalE", -0.5}, {"m_fSampleInterval", 0.0016}},
         {{"m_fHighE", 0.5}, {"m_fLowE", -0.5}, {"m_fInitPolarity", 0}, {"m_fSampleInterval", 0.002}},
         {}},
        {"PSA interval to 1 ms", TECH_PSA, {{"m_fSampleInterval", 0.0024}}, {{"m_fSampleInterval", 0.002}}, {}},
        {"CC width ladder", TECH_CC, {{"m_fPulseWidth", 0.0037}}, {{"m_fPulseWidth", 0.0035}}, {}},
        {"DPV period below twice the width",
         TECH_DPV,
         {{"m_fPulseWidth", 0.05}, {"m_fSampleWidth", 0.05}, {"m_fPulsePeriod", 0.06}},
         {{"m_fPulseWidth", 0.03}, {"m_fSampleWidth", 0.015}, {"m_fPulsePeriod", 0.06}},
         {}},
        {"SWV grid leaves the second width",
         TECH_SWV,
         {{"m_fIncrE", 0.0047}, {"m_fPulseWidth2", 0.0047}},
         {{"m_fIncrE", 0.004}, {"m_fPulseWidth2", 0.0047}},
         {}},
        {"staircase timing without a dialog",
         TECH_SCV,
         {{"m_fPulsePeriod", 0.015}, {"m_fSampleWidth", 0.015}},
         {{"m_fSampleWidth", 0.0075}},
         {}},
        {"i-t has no interval grid", TECH_IT, {{"m_fSampleInterval", 0.00123}}, {{"m_fSampleInterval", 0.00123}}, {}},
    });
}

// Code 0 selects the pulse width text and 1 the frequency text. Code 2 has no text, yet it still
// beeps and shows an empty box.
TEST(ParamDt, WarningTexts)
{
    RecordingHost boxes;
    CParamDt r;
    r.ShowAdjustMessage(0);
    r.ShowAdjustMessage(1);
    r.ShowAdjustMessage(2);
    const std::vector<ShownBox> expected{{true, "Warning", kPulseText, platform::MbIcon::Warning},
                                         {true, "Warning", kFrequencyText, platform::MbIcon::Warning},
                                         {true, "Warning", "", platform::MbIcon::Warning}};
    EXPECT_EQ(boxes.Boxes(), expected);
}

// Nothing is compared here: the test passes when every call returns. NaN makes ordered comparisons
// false and infinity does not shrink when divided or stepped down, so a loop that adjusts a value
// until it fits might never stop.
TEST(ParamDt, ChecksEndOnValuesNoDialogGives)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Takes the warnings that the two-channel limits raise along the way.
    RecordingHost boxes;
    for (int id = -1; id <= 40; ++id)
        for (float v : {0.0f, -1.0f, nan, inf, -inf}) {
            CParamDt r;
            const FieldList fields = r.Fields();
            // Every real field gets the odd value. Whole fields become 1, which switches on the
            // second electrode flags and so reaches the two-channel limits as well. The technique
            // is left out because it selects the checks to run, and is set from the loop below.
            for (const FieldSlot& s : fields.Slots())
                if (s.real) *s.real = v;
                else if (s.name != "m_iTechnique") *s.whole = 1;
            r.m_iTechnique = id;
            r.CheckParameters();
            // Run after the checks, so the ladders also meet whatever odd sensitivities remain,
            // and the mapping back gets the resulting indexes.
            r.SetSensitivityIndex();
            r.SetSensitivityIndex2();
            r.ApplySensitivityIndexes();
        }
}

} // namespace
} // namespace qrx
