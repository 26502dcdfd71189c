// The hand-held records of both generations: their technique tables against the second
// transcription, the pairs of one- and two-channel dialogs, the closing steps and the checks.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/scripted/scripted_host.h"
#include "platform/ui/dialog.h"
#include "record_table_checks.h"
#include "series/dialogs/series_dialog_catalogue.h"
#include "series/params/param_hh.h"
#include "series/params/param_hh_a.h"
#include "support/recording_message_box_host.h"
#include "techniques/dialogs/control_ids.h"
#include "techniques/dialogs/dialog_catalogue.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

using platform::DialogScript;
using platform::ScriptedHost;
using test::TemplateOf;
using testing_support::RecordingHost;

// A dialog that notes what it was given and answers with the members set before.
using StandIn = test::RecordingStandIn;

class HandHeld : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Anything left here by an earlier test would count as a dialog of this one, or would be
        // copied into its record as an answer.
        StandIn::classes.clear();
        StandIn::given.clear();
        StandIn::answer.clear();
        StandIn::result = platform::IDOK;
        SetRecordDialogRunner(StandIn::Run);
    }
    // A null runner brings back the real dialogs, which the tests with a ScriptedHost depend on.
    void TearDown() override { SetRecordDialogRunner(nullptr); }
};

std::string Csv(const char* name) { return std::string(QRX_RECORD_TABLES_DIR) + "/" + name; }

TEST(HandHeldTables, MatchTheirTranscriptionAndCarryEveryBinding)
{
    // The two generations have separate tables and separate transcriptions, so a change to one
    // record's bindings has to be matched in its own CSV.
    test::ExpectTableMatchesCsv(CParamHh::Table(), Csv("param_hh_table.csv"));
    test::ExpectTableMatchesCsv(CParamHhA::Table(), Csv("param_hh_a_table.csv"));
    test::ExpectEveryBindingCarriesBothWays<CParamHh>();
    test::ExpectEveryBindingCarriesBothWays<CParamHhA>();
}

// Every class of both generations, in both channel variants, takes the members its case hands
// it: the real dialog opens (and is cancelled).
template <class R>
void ExpectEveryClassOpens()
{
    ScriptedHost host;
    host.Install();
    SetRecordDialogRunner(nullptr);
    for (const TechniqueCase& c : R::Table().cases)
        for (int twoChannel : {0, 1}) {
            R r;
            r.m_iTechnique = c.id;
            r.m_bTwoChannel = twoChannel;
            // An empty second class name means that one class serves both channel variants, so the
            // flag then leaves the expected class unchanged.
            const std::string cls = twoChannel && !c.secondClassName.empty() ? c.secondClassName : c.className;
            SCOPED_TRACE(cls);
            const int templateId = TemplateOf(cls);
            // Stops before a script is queued for a class that has no template; an id of zero or
            // less counts as not found.
            ASSERT_GT(templateId, 0);
            host.QueueDialog(DialogScript(templateId).Cancel());
            // The host is shared by the whole loop and its list of dialogs keeps growing, so the
            // check is on growth by exactly one. The assertion on the size also guards the call to
            // back() after it.
            const std::size_t shown = host.Dialogs().size();
            EXPECT_EQ(r.EditParameters(), 0);
            ASSERT_EQ(host.Dialogs().size(), shown + 1);
            EXPECT_EQ(host.Dialogs().back().templateId, templateId);
        }
}

TEST(HandHeldDialogs, EveryClassOpensWithItsMembers)
{
    ExpectEveryClassOpens<CParamHh>();
    ExpectEveryClassOpens<CParamHhA>();
}

// Runs each technique with the flag off and on and compares the class asked for, then whether the
// electrode 2 group was handed over. The last part sends answers the other way, from the dialog's
// members into the record.
TEST_F(HandHeld, TwoChannelFlagChoosesThePairAndCarriesElectrode2)
{
    struct Case {
        int id;
        const char* single;
        const char* pair; // the class with the flag set
    };
    // Where both columns hold the same name, as for CCcHh, the technique has no two-channel class:
    // the flag may be set, but the single class opens and gets no electrode 2 members.
    const Case cases[] = {
        {TECH_CV, "CCvHh", "CCvHh02"},     {TECH_LSV, "CLsvHh", "CLsvHh02"},  {TECH_CA, "CCaHh", "CCaHh02"},
        {TECH_CC, "CCcHh", "CCcHh"},       {TECH_DPV, "CDpvHh", "CDpvHh02"},  {TECH_NPV, "CNpvHh", "CNpvHh02"},
        {TECH_SWV, "CSwvHh", "CSwvHh02"},  {TECH_IT, "CItHh", "CItHh02"},     {TECH_DPA, "CDpaHh", "CDpaHh"},
        {TECH_TPA, "CTpaHh", "CTpaHh"},    {TECH_DDPA, "CDdpaHh", "CDdpaHh"}, {TECH_DNPV, "CDnpvHh", "CDnpvHh02"},
        {TECH_OCPT, "COcptHh", "COcptHh"},
    };
    for (const Case& c : cases) {
        for (int twoChannel : {0, 1}) {
            SCOPED_TRACE(std::to_string(c.id) + (twoChannel ? " two" : " one"));
            // The class list grows with each run and has to be emptied for the size check. The
            // given members are not emptied here: the zero count for m_fE2 right after a
            // two-channel case holds only because a run replaces what the previous one left.
            StandIn::classes.clear();
            CParamHh r;
            r.m_iTechnique = c.id;
            r.m_bTwoChannel = twoChannel;
            r.m_fStepE[1] = 0.3f;
            EXPECT_EQ(r.EditParameters(), 1);
            ASSERT_EQ(StandIn::classes.size(), 1u);
            EXPECT_EQ(StandIn::classes[0], twoChannel ? c.pair : c.single);
            // A one-channel class never sees the electrode 2 group.
            const bool two = twoChannel && std::string(c.pair) != c.single;
            EXPECT_EQ(StandIn::given.count("m_fE2"), two ? 1u : 0u);
            // The members travel as doubles, so the expected value is the float 0.3f widened,
            // which is not the same number as the double 0.3.
            if (two) { EXPECT_EQ(StandIn::given.at("m_fE2")[0], double(0.3f)); }
        }
    }
    // Potential 2 comes back into m_fStepE[1] (rounded to 1 mV by the checks).
    CParamHh r;
    r.m_bTwoChannel = 1;
    // The potential 0.4567 passes through the checks after OK and ends as 0.457. Index 6 sets the
    // second sensitivity by the closing step: the first generation's list starts at 1e-3 for index
    // 0 and falls by a factor of ten per index, which gives 1e-9.
    StandIn::answer = {{"m_fE2", {0.4567}}, {"m_bE2On", {1}}, {"m_nSensIndex2", {6}}};
    EXPECT_EQ(r.EditParameters(), 1);
    EXPECT_EQ(r.m_fStepE[1], 0.457f);
    EXPECT_EQ(r.m_bElectrodeOn2, 1);
    EXPECT_EQ(r.m_iSensIndex2, 6);
    EXPECT_EQ(r.m_fSensitivity2, 1e-9f);
}

// Staircase voltammetry returns 1 without asking the runner for a class, yet the rules around the
// dialog still act. The limits come from the two ends of the scan, high 0.6 and low -0.2, and the
// polarity is 1 because the final potential lies above the initial one.
TEST_F(HandHeld, StaircaseHasNoDialogButItsWidthRule)
{
    CParamHh r;
    r.m_iTechnique = TECH_SCV;
    r.m_fInitE = -0.2f;
    r.m_fFinalE = 0.6f;
    r.m_fPulsePeriod = 0.1f;
    // This width is just 0.05 ms short of the 0.1 s period; the rule replaces it with half the
    // period, 0.05 s.
    r.m_fSampleWidth = 0.09995f;
    EXPECT_EQ(r.EditParameters(), 1);
    EXPECT_TRUE(StandIn::classes.empty());
    EXPECT_EQ(r.m_fHighE, 0.6f);
    EXPECT_EQ(r.m_fLowE, -0.2f);
    EXPECT_EQ(r.m_fInitPolarity, 1.0f);
    EXPECT_EQ(r.m_fSampleWidth, 0.05f);
}

// Shows the step that turns a sensitivity index into a sensitivity, using techniques without a
// dialog so that nothing else supplies the values. An index outside the list leaves the
// sensitivity as it was, and one channel's bad index does not stop the other channel from being
// mapped.
TEST_F(HandHeld, ClosingStepsMapEachChannelByItsOwnIndex)
{
    CParamHh r;
    r.m_iTechnique = TECH_SCV; // no dialog
    r.m_iSensIndex = 2;
    r.m_iSensIndex2 = 10; // one past the list
    r.m_fSensitivity2 = 3e-6f;
    EXPECT_EQ(r.EditParameters(), 1);
    EXPECT_EQ(r.m_fSensitivity, 1e-5f);
    EXPECT_EQ(r.m_fSensitivity2, 3e-6f);

    // The same index means different things in the two generations: here index 0 is 0.01 and the
    // list ends at index 8, while the first generation starts at 1e-3 and ends at index 9.
    CParamHhA a;
    a.m_iTechnique = TECH_TAFEL; // no dialog
    a.m_iSensIndex = 9;          // one past the list
    a.m_fSensitivity = 7e-7f;
    a.m_iSensIndex2 = 0;
    EXPECT_EQ(a.EditParameters(), 1);
    EXPECT_EQ(a.m_fSensitivity, 7e-7f);
    EXPECT_EQ(a.m_fSensitivity2, 0.01f);
}

TEST_F(HandHeld, CancelCopiesNothingBack)
{
    CParamHh r;
    r.m_iTechnique = TECH_DPV;
    StandIn::result = platform::IDCANCEL;
    // The answer is filled in on purpose: the record must still hold its default width of 0.25
    // afterwards, which shows that the result is looked at before the members are copied.
    StandIn::answer = {{"m_fPulseWidth", {0.5}}};
    EXPECT_EQ(r.EditParameters(), 0);
    EXPECT_EQ(r.m_fPulseWidth, 0.25f);
}

// The dialog's member counts the scale choices from 0 and the record from 1, so one is taken off
// on the way in and added on the way back. The single interval the dialog returns must also reach
// m_fItSampleInterval, although the answer has no member for it.
TEST_F(HandHeld, ItScalesComeBackPlusOneAndTheItIntervalFollows)
{
    for (const bool second : {false, true}) {
        StandIn::answer = {{"m_nScales", {1}}, {"m_fSampleInterval", {0.25}}};
        if (second) {
            CParamHhA r;
            r.m_iTechnique = TECH_IT;
            r.m_iScalesDuringRun = 1;
            EXPECT_EQ(r.EditParameters(), 1);
            EXPECT_EQ(StandIn::given.at("m_nScales")[0], 0.0);
            EXPECT_EQ(r.m_iScalesDuringRun, 2);
            EXPECT_EQ(r.m_fItSampleInterval, 0.25f);
        } else {
            CParamHh r;
            r.m_iTechnique = TECH_IT;
            EXPECT_EQ(r.EditParameters(), 1);
            // No scale was set on this record, so the 2 handed over comes from its default of 3.
            EXPECT_EQ(StandIn::given.at("m_nScales")[0], 2.0);
            EXPECT_EQ(r.m_iScalesDuringRun, 2);
            EXPECT_EQ(r.m_fItSampleInterval, 0.25f);
        }
    }
}

// Covers limits, polarity and rounding without a dialog. The high limit of 0.3 lies below the
// start and is raised to 0.5; the scan then starts on its high limit and can only go down, so the
// polarity becomes 0.
TEST(HandHeldChecks, FirstGenerationRoundingAndLimits)
{
    CParamHh r;
    r.m_iTechnique = TECH_CV;
    r.m_fInitE = 0.5f;
    r.m_fHighE = 0.3f;
    r.m_fLowE = -0.2f;
    r.m_fStepE = {0.12345f, -0.0005f, 0.0015f, 0, 0, 0};
    r.m_fQuietTime = 2.95f;
    r.m_fSampleInterval = 0.0019f;
    r.CheckParameters();
    EXPECT_EQ(r.m_fHighE, 0.5f);
    EXPECT_EQ(r.m_fInitPolarity, 0.0f);
    EXPECT_EQ(r.m_fStepE[0], 0.123f);
    EXPECT_EQ(r.m_fStepE[1], -0.001f); // halves away from zero
    EXPECT_EQ(r.m_fStepE[2], 0.002f);
    // Quiet time goes to tenths of a second but not to the nearest one: 2.95 drops to 2.9. The
    // pairs further down show the edge, where 0.05 falls to 0 while 0.095 still reaches 0.1.
    EXPECT_EQ(r.m_fQuietTime, 2.9f);
    EXPECT_EQ(r.m_fSampleInterval, 0.002f);

    struct Polarity {
        float init, high, low, before, after;
    };
    // A start on the low limit forces polarity 1, whatever was set before. When start and limits
    // coincide, the earlier polarity stays, shown with both values, and a start inside the window
    // keeps it too.
    for (const Polarity& p : {Polarity{0, 0.8f, 0, 0, 1}, Polarity{0.1f, 0.1f, 0.1f, 1, 1},
                              Polarity{0.1f, 0.1f, 0.1f, 0, 0}, Polarity{0, 0.8f, -0.2f, 1, 1}}) {
        CParamHh c;
        c.m_iTechnique = TECH_CA;
        c.m_fInitE = p.init;
        c.m_fHighE = p.high;
        c.m_fLowE = p.low;
        c.m_fInitPolarity = p.before;
        c.CheckParameters();
        EXPECT_EQ(c.m_fInitPolarity, p.after) << p.init << " " << p.high << " " << p.low;
    }

    for (const auto& [given, expected] : {std::pair{0.05f, 0.0f}, std::pair{0.095f, 0.1f}}) {
        CParamHh q;
        q.m_fQuietTime = given;
        q.CheckParameters();
        EXPECT_EQ(q.m_fQuietTime, expected);
    }
    CParamHh lsv;
    lsv.m_iTechnique = TECH_LSV;
    // The interval goes to whole milliseconds, and the half is not rounded up: 1.5 ms becomes 1
    // ms, whereas the 1.9 ms of the cyclic case above becomes 2 ms.
    lsv.m_fSampleInterval = 0.0015f;
    lsv.CheckParameters();
    EXPECT_EQ(lsv.m_fSampleInterval, 0.001f);
}

TEST(HandHeldChecks, FirstGenerationPulseWidthLadder)
{
    // The grid gets coarser as the width grows, and the value drops to the grid point below. Short
    // widths keep half milliseconds (3.6 ms gives 3.5), but 0.1006 s gives 0.1 and not 0.1005;
    // later rows keep hundredths, then tenths, then whole seconds.
    const std::pair<float, float> widths[] = {{0.0034f, 0.003f}, {0.0036f, 0.0035f}, {0.1006f, 0.1f},
                                              {1.234f, 1.23f},   {12.34f, 12.3f},    {150.7f, 150.0f}};
    for (int id : {TECH_CA, TECH_CC})
        for (const auto& [given, expected] : widths) {
            CParamHh r;
            r.m_iTechnique = id;
            r.m_fPulseWidth = given;
            r.CheckParameters();
            EXPECT_FLOAT_EQ(r.m_fPulseWidth, expected) << given;
        }
}

TEST(HandHeldChecks, FirstGenerationPulseTiming)
{
    // Given pulse width, period and sampling width (and increment when set); the values
    // expected after the checks, where a case looks at them. Exact cases compare bit for bit.
    struct TimingCase {
        const char* what;
        int id;
        float width, period, sample;
        std::optional<float> incr;
        std::optional<float> wantWidth, wantPeriod, wantSample, wantIncr;
        bool exact;
    };
    // In the first row the period of 0.06 s cannot hold a 0.05 s pulse twice, so it grows to 0.1
    // s, and the sampling width, as long as the pulse, is cut to half of it, 0.025 s. Generation A
    // settles the same input the other way, by shortening the pulse.
    const TimingCase cases[] = {
        {"differential pulse: the period grows, the sampling width halves", TECH_DPV, 0.05f, 0.06f, 0.05f, std::nullopt,
         std::nullopt, 0.1f, 0.025f, std::nullopt, false},
        // Widths and periods keep their tenth of a millisecond; the sampling width ends 0.1 ms
        // before the pulse.
        {"normal pulse: tenths of a millisecond", TECH_NPV, 0.01234f, 0.5f, 0.01225f, 0.00499f, 0.0123f, std::nullopt,
         0.0122f, 0.005f, false},
        // Double normal pulse keeps its timing as given.
        {"double normal pulse: as given", TECH_DNPV, 0.3f, 0.2f, 0.4f, std::nullopt, 0.3f, 0.2f, 0.4f, std::nullopt,
         true},
    };
    for (const TimingCase& c : cases) {
        SCOPED_TRACE(c.what);
        CParamHh r;
        r.m_iTechnique = c.id;
        r.m_fPulseWidth = c.width;
        r.m_fPulsePeriod = c.period;
        r.m_fSampleWidth = c.sample;
        // Without a given increment the record keeps its default, and the result is not compared
        // either.
        if (c.incr) r.m_fIncrE = *c.incr;
        r.CheckParameters();
        const std::pair<std::optional<float>, float> checks[] = {{c.wantWidth, r.m_fPulseWidth},
                                                                 {c.wantPeriod, r.m_fPulsePeriod},
                                                                 {c.wantSample, r.m_fSampleWidth},
                                                                 {c.wantIncr, r.m_fIncrE}};
        for (const auto& [want, got] : checks) {
            if (!want) continue;
            if (c.exact) EXPECT_EQ(got, *want);
            else EXPECT_FLOAT_EQ(got, *want);
        }
    }
}

// The increment of triple pulse amperometry keeps its sign; short pulse durations are left
// as the dialog accepted them.
TEST(HandHeldChecks, TriplePulseIncrementKeepsItsSign)
{
    // The increment goes to whole millivolts towards zero, so -12.3 mV gives -12 and 5.7 mV gives
    // 5. A value a hair below a step is still taken as that step: 0.99 mV gives 1 mV.
    const std::pair<float, float> cases[] = {{-0.0123f, -0.012f}, {0.0057f, 0.005f}, {0.00099f, 0.001f}};
    for (const auto& [given, expected] : cases) {
        CParamHh r;
        r.m_iTechnique = TECH_TPA;
        r.m_fIncrE = given;
        r.m_fStepTime = {0.005f, 0.0f, 0.008f, 100, 100, 100};
        r.CheckParameters();
        EXPECT_FLOAT_EQ(r.m_fIncrE, expected);
        EXPECT_EQ(r.m_fStepTime[0], 0.005f);
        EXPECT_EQ(r.m_fStepTime[2], 0.008f);
    }
}

// Choosing an index from a sensitivity also moves the sensitivity onto the chosen rung. The change
// of rung lies at half the upper one, and that half belongs to the lower rung: 5e-4 gives 1e-4
// with index 1, while 6e-4 gives 1e-3 with index 0.
TEST(HandHeldSensitivity, LaddersOfBothGenerations)
{
    struct Case {
        float value;
        int index;
        float set;
    };
    for (const Case& c :
         {Case{3e-4f, 1, 1e-4f}, Case{0.0005f, 1, 1e-4f}, Case{6e-4f, 0, 1e-3f}, Case{2e-12f, 9, 1e-12f}}) {
        CParamHh r;
        r.m_fSensitivity2 = c.value;
        r.SetSensitivityIndex2();
        EXPECT_EQ(r.m_iSensIndex2, c.index) << c.value;
        EXPECT_EQ(r.m_fSensitivity2, c.set);
    }
    // Generation A has one rung more at the top, so its indexes are shifted by one against the
    // first generation: 1e-3 is index 1 here and index 0 there.
    for (const Case& c : {Case{0.006f, 0, 0.01f}, Case{0.005f, 1, 1e-3f}, Case{6e-10f, 7, 1e-9f}}) {
        CParamHhA r;
        r.m_fSensitivity = c.value;
        r.SetSensitivityIndex();
        EXPECT_EQ(r.m_iSensIndex, c.index) << c.value;
        EXPECT_EQ(r.m_fSensitivity, c.set);
    }
    // Below the last threshold nothing changes.
    CParamHh h;
    h.m_fSensitivity = 0.0f;
    h.SetSensitivityIndex();
    // Index 4 is the record's default, left untouched because a sensitivity of 0 fits no rung.
    EXPECT_EQ(h.m_iSensIndex, 4);
    EXPECT_EQ(h.m_fSensitivity, 0.0f);
    CParamHhA a;
    a.m_iSensIndex2 = 3;
    a.m_fSensitivity2 = 1e-11f;
    a.SetSensitivityIndex2();
    EXPECT_EQ(a.m_iSensIndex2, 3);
    EXPECT_EQ(a.m_fSensitivity2, 1e-11f);
}

TEST(HandHeldAChecks, StaircaseIncrementsAndNoStepRounding)
{
    // The increment drops to the next lower of a few allowed steps, so 0.7 mV gives 0.5 and 2.5 mV
    // gives 2; one that is already on a step stays.
    const std::pair<float, float> cases[] = {
        {0.0003f, 0.0002f}, {0.0007f, 0.0005f}, {0.0015f, 0.001f}, {0.0025f, 0.002f}, {0.004f, 0.004f}};
    for (const auto& [given, expected] : cases) {
        CParamHhA r;
        r.m_iTechnique = TECH_SCV;
        r.m_fIncrE = given;
        r.m_fStepE[0] = 0.12345f;
        r.CheckParameters();
        EXPECT_FLOAT_EQ(r.m_fIncrE, expected) << given;
        // Compared exactly, since this generation leaves the step potentials alone here; the first
        // generation's cyclic check turns the same 0.12345 into 0.123.
        EXPECT_EQ(r.m_fStepE[0], 0.12345f);
    }
}

TEST(HandHeldAChecks, PulseWidthGivesWayToThePeriod)
{
    struct Case {
        float width, period, sampling;
        float width2, period2, sampling2;
    };
    // In the first row the pulse is cut to half the period, 0.03 s, and the sampling width to half
    // the new pulse, 0.015 s, so the order of the two steps matters. In the last row the pulse
    // fits, and the sampling width is merely pulled back to 0.5 ms less than the pulse.
    const Case cases[] = {
        {0.05f, 0.06f, 0.05f, 0.03f, 0.06f, 0.015f},
        // A 1 ms period halves the width to 0.5 ms; the sampling width keeps the dialogs'
        // smallest 0.1 ms and the period grows to hold it.
        {0.001f, 0.001f, 0.0004f, 0.0005f, 0.0031f, 0.0001f},
        {0.02f, 0.1f, 0.0198f, 0.02f, 0.1f, 0.0195f},
    };
    for (int id : {TECH_DPV, TECH_NPV})
        for (const Case& c : cases) {
            CParamHhA r;
            r.m_iTechnique = id;
            r.m_fPulseWidth = c.width;
            r.m_fPulsePeriod = c.period;
            r.m_fSampleWidth = c.sampling;
            r.CheckParameters();
            EXPECT_FLOAT_EQ(r.m_fPulseWidth, c.width2) << c.width;
            EXPECT_FLOAT_EQ(r.m_fPulsePeriod, c.period2) << c.width;
            EXPECT_FLOAT_EQ(r.m_fSampleWidth, c.sampling2) << c.width;
        }

    // With two pulses the shorter one governs the sampling: 0.08 s does not fit into the 0.05 s
    // pulse and becomes half of it, 0.025 s. The period grows from 0.2 to 0.3 s, twice the sum of
    // both widths.
    CParamHhA d;
    d.m_iTechnique = TECH_DNPV;
    d.m_fPulseWidth = 0.1f;
    d.m_fPulseWidth2 = 0.05f;
    d.m_fPulsePeriod = 0.2f;
    d.m_fSampleWidth = 0.08f;
    d.CheckParameters();
    EXPECT_FLOAT_EQ(d.m_fSampleWidth, 0.025f);
    EXPECT_FLOAT_EQ(d.m_fPulsePeriod, 0.3f);
}

TEST(HandHeldAChecks, TriplePulsePolarityAndItInterval)
{
    CParamHhA r;
    r.m_iTechnique = TECH_TPA;
    // With no increment there is no direction to derive, so the polarity stays at 1 although the
    // final potential lies below the third step. Once the increment is 0.01, the same potentials,
    // 0.2 against 0.5, turn it to 0.
    r.m_fIncrE = 0.0f;
    r.m_fInitPolarity = 1.0f;
    r.m_fFinalE = 0.2f;
    r.m_fStepE[2] = 0.5f;
    r.CheckParameters();
    EXPECT_EQ(r.m_fInitPolarity, 1.0f);
    r.m_fIncrE = 0.01f;
    r.m_fFinalE = 0.2f;
    r.CheckParameters();
    EXPECT_EQ(r.m_fInitPolarity, 0.0f);

    CParamHhA it;
    it.m_iTechnique = TECH_IT;
    it.m_fRunTime = 50.0f;
    // At most a tenth of the run time is allowed, so 10 s becomes 5 s for a 50 s run. The checks
    // leave m_fItSampleInterval at 10; it follows the interval in EditParameters, not here.
    it.m_fSampleInterval = 10.0f;
    it.m_fItSampleInterval = 10.0f;
    it.CheckParameters();
    EXPECT_EQ(it.m_fSampleInterval, 5.0f);
    EXPECT_EQ(it.m_fItSampleInterval, 10.0f);
}

TEST(HandHeldAChecks, StepPointBudgetWarnsWithABeep)
{
    struct Case {
        std::array<float, 12> times;
        float cycles;
        int fast;
        float interval;
        float expected;
    };
    const std::array<float, 12> six{100, 100, 100, 100, 100, 100, 0, 0, 0, 0, 0, 0};
    const std::array<float, 12> ten{10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10};
    const std::array<float, 12> twelve{100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100};
    const std::array<float, 12> one{100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The interval is doubled until the points fit. Six steps of 100 s over two cycles last 1200
    // s: 0.004 s would still give 300000 points, 0.008 s gives 150000. On the fast link, 1200 s at
    // 0.0001 s takes six doublings to 0.0064 s. The last row has an acceptable total of 200000
    // points, but its single step needs one doubling to drop from 100000 to 50000.
    const Case cases[] = {
        {six, 2, 0, 0.001f, 0.008f},      // 262120 points at most below the standard interval
        {ten, 1, 0, 0.001f, 0.001f},      // 120000 points fit
        {twelve, 1, 1, 0.0001f, 0.0064f}, // fast link
        {one, 2, 0, 0.001f, 0.002f},      // 100000 points of one step exceed a step's 65535
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        RecordingHost boxes;
        CParamHhA r;
        r.m_iTechnique = TECH_STEP;
        // This technique has up to twelve steps, and the record keeps the times of the last six in
        // m_fSweepFinalE. Both halves must be filled, or the total time, and with it the expected
        // interval, would be wrong.
        std::copy(c.times.begin(), c.times.begin() + 6, r.m_fStepTime.begin());
        std::copy(c.times.begin() + 6, c.times.end(), r.m_fSweepFinalE.begin());
        r.m_fCycles = c.cycles;
        r.m_fSampleInterval = c.interval;
        ParamCheckEnvironment env;
        env.fastComPort = c.fast;
        r.CheckParameters(env);
        EXPECT_FLOAT_EQ(r.m_fSampleInterval, c.expected);
        if (c.expected == c.interval) {
            EXPECT_TRUE(boxes.Boxes().empty());
            continue;
        }
        // One box appears however many doublings were needed; the assertion also protects the
        // indexing below.
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_TRUE(boxes.Boxes()[0].beeped);
        EXPECT_EQ(boxes.Boxes()[0].caption, "Warning");
        EXPECT_EQ(boxes.Boxes()[0].text, "Too many data points. Automatically increase the sample interval.");
    }
}

TEST(HandHeldAWarnings, TextsAndEmptyIndexes)
{
    RecordingHost boxes;
    CParamHhA r;
    // Indexes 1 and 4 have texts of their own. The others used here have none, yet they still show
    // a beeping box with the usual caption and an empty text.
    for (int i : {1, 4, 7, 0, 21}) r.ShowAdjustMessage(i);
    ASSERT_EQ(boxes.Boxes().size(), 5u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Maximum 5 V/s for two channel measurement.");
    EXPECT_EQ(boxes.Boxes()[1].text, "Minimum sample interval is 2e-5 sec for two channel measurement.");
    for (std::size_t i = 2; i < 5; ++i) {
        EXPECT_EQ(boxes.Boxes()[i].text, "");
        EXPECT_TRUE(boxes.Boxes()[i].beeped);
        EXPECT_EQ(boxes.Boxes()[i].caption, "Warning");
    }
}

// The two-channel cyclic voltammetry dialog of generation A: the Diff Scan choice sets only the
// differential flag, and the differential potential comes back.
TEST(HandHeldADialogs, DiffScanSetsOnlyItsFlag)
{
    ScriptedHost host;
    host.Install();
    SetRecordDialogRunner(nullptr);
    CParamHhA r;
    r.m_iTechnique = TECH_CV;
    r.m_bTwoChannel = 1;
    r.m_fHighE = 0.5f;
    r.m_fLowE = -0.5f;
    r.m_bElectrodeOn2 = 1; // Constant E as the dialog opens
    r.m_fStepE[1] = 0.2f;
    // Electrode 2 starts at constant E, so the click has to clear m_bElectrodeOn2 as well as set
    // m_bDiffScan2. The typed 0.05 goes to m_fDifferentialE, and the constant potential of 0.2 in
    // m_fStepE[1] must survive.
    host.QueueDialog(DialogScript(TemplateOf("CCvHh02A")).Click(kIdE2DiffScan).SetText(kIdE2DiffE, "0.05").Ok());
    EXPECT_EQ(r.EditParameters(), 1);
    EXPECT_EQ(r.m_bDiffScan2, 1);
    EXPECT_EQ(r.m_bElectrodeOn2, 0);
    EXPECT_EQ(r.m_bScan2, 0);
    EXPECT_FLOAT_EQ(r.m_fDifferentialE, 0.05f);
    EXPECT_EQ(r.m_fStepE[1], 0.2f);
}

} // namespace
} // namespace qrx
