// The battery-tester record: its technique table against the second transcription, the
// "Also apply to" channels and the slots they fill, and the checks with their warnings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scripted/scripted_host.h"
#include "record_table_checks.h"
#include "series/dialogs/series_dialog_catalogue.h"
#include "series/params/param_bt.h"
#include "support/recording_message_box_host.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

using platform::DialogScript;
using platform::ScriptedHost;
using testing_support::RecordingHost;

// Channel boxes have consecutive control ids, so zero-based channel c sits at kFirstChannelCheck +
// c. The edit test clicks 1749 for channel 5, whose caption is "CH6".
constexpr int kFirstChannelCheck = 1744; // "CH1"; "CH8" is 1751

using StandIn = test::RecordingStandIn;

class Battery : public ::testing::Test {
protected:
    void SetUp() override
    {
        StandIn::runs = 0;
        StandIn::given.clear();
        StandIn::answer.clear();
        // OK is the starting result; a test that wants Cancel sets it before calling
        // EditParameters.
        StandIn::result = platform::IDOK;
        SetRecordDialogRunner(StandIn::Run);
        SetParamCheckEnvironment(ParamCheckEnvironment{});
    }
    void TearDown() override
    {
        SetRecordDialogRunner(nullptr);
        SetParamCheckEnvironment(ParamCheckEnvironment{});
    }
    // The dialog's boxes as the user left them: `chosen` ticked, the others clear.
    static void AnswerChannels(std::initializer_list<int> chosen)
    {
        // The dialog member is one array with an entry per channel, so the answer replaces the
        // whole set of ticks. Channel numbers must lie in 0 to 7, since the index is not checked.
        std::vector<double> boxes(8, 0.0);
        for (int c : chosen) boxes[std::size_t(c)] = 1.0;
        StandIn::answer["m_bApplyCh"] = boxes;
    }
    static void MarkBusy(int channel)
    {
        // Starts from a fresh environment, so a second call would leave just the last channel busy
        // rather than add to the first.
        ParamCheckEnvironment env;
        env.channelBusy[std::size_t(channel)] = 1;
        SetParamCheckEnvironment(env);
    }
};

// Lists the channels whose slot holds a technique code. A slot stored for an unknown technique has
// an empty code and does not show up here, although its other values were written.
std::vector<int> StoredChannels(const CParamBt& r)
{
    std::vector<int> out;
    for (int c = 0; c < 8; ++c)
        if (!r.m_sChTechnique[std::size_t(c)].empty()) out.push_back(c);
    return out;
}

TEST(BatteryTable, MatchesItsTranscriptionAndCarriesEveryBinding)
{
    test::ExpectTableMatchesCsv(CParamBt::Table(), std::string(QRX_RECORD_TABLES_DIR) + "/param_bt_table.csv");
    test::ExpectEveryBindingCarriesBothWays<CParamBt>();
}

TEST(BatteryDialogs, EveryClassOpensWithItsMembers)
{
    ScriptedHost host;
    host.Install();
    // Walks the table itself, so a technique added there is covered without touching this test,
    // provided the series catalogue knows its class.
    for (const TechniqueCase& c : CParamBt::Table().cases) {
        SCOPED_TRACE(c.className);
        CParamBt r;
        r.m_iTechnique = c.id;
        const TechniqueDialogEntry* e = FindSeriesDialog(c.className);
        // Has to stop the test on a missing entry, because the next line reads the template id
        // through the pointer.
        ASSERT_NE(e, nullptr);
        host.QueueDialog(DialogScript(e->templateId).Cancel());
        // The host's list grows over the whole loop. Comparing with the count from just before the
        // edit proves that this case opened exactly one dialog, not that some earlier one did.
        const std::size_t shown = host.Dialogs().size();
        EXPECT_EQ(r.EditParameters(), 0);
        ASSERT_EQ(host.Dialogs().size(), shown + 1);
        EXPECT_EQ(host.Dialogs().back().templateId, e->templateId);
    }
}

// The real dialog ticks the active channel itself; "CH6" is ticked by the user.
TEST(BatteryDialogs, ConfirmedEditStoresTheActiveAndTheTickedChannel)
{
    ScriptedHost host;
    host.Install();
    // Without the fixture the environment has to be reset by hand; a channel left busy would drop
    // out of the stored set.
    SetParamCheckEnvironment(ParamCheckEnvironment{});
    CParamBt r;
    r.m_iTechnique = TECH_CV;
    r.m_iActiveChannel = 2;
    r.m_fHighE = 0.5f;
    r.m_fLowE = -0.5f;
    // These two values pass the checks unchanged: 0.0005 V at 0.001 V/s is 0.5 s per point, above
    // the 0.2 s that cyclic voltammetry is raised to. That is why the slots can be compared with
    // the numbers entered.
    r.m_fScanRate = 0.001f;
    r.m_fSampleInterval = 0.0005f;
    r.m_iSensIndex = 6;
    host.QueueDialog(DialogScript(FindSeriesDialog("CCvBt")->templateId).Click(kFirstChannelCheck + 5).Ok());
    EXPECT_EQ(r.EditParameters(), 1);
    EXPECT_EQ(StoredChannels(r), (std::vector<int>{2, 5}));
    // Both slots must hold the same settings, since one edit is copied to each chosen channel.
    for (std::size_t c : {2u, 5u}) {
        EXPECT_EQ(r.m_sChTechnique[c], "CV");
        EXPECT_EQ(r.m_sChTechniqueName[c], "Cyclic Voltammetry");
        EXPECT_EQ(r.m_fChScanRate[c], 0.001f);
        EXPECT_EQ(r.m_fChSampleInterval[c], 0.0005f);
        EXPECT_EQ(r.m_fChHighE[c], 0.5f);
        EXPECT_EQ(r.m_iChSensIndex[c], 6);
    }
    // The ticks come back into the record as well, including the one the dialog set for the active
    // channel.
    EXPECT_EQ(r.m_bApplyToChannel, (std::array<int, 8>{0, 0, 1, 0, 0, 1, 0, 0}));
}

TEST_F(Battery, BusyChannelsAreNeverStored)
{
    CParamBt r;
    r.m_iActiveChannel = 2;
    AnswerChannels({2, 5});
    MarkBusy(5);
    EXPECT_EQ(r.EditParameters(), 1);
    EXPECT_EQ(StandIn::given.at("m_nCurChannel")[0], 2.0);
    EXPECT_EQ(StandIn::given.count("m_bApplyCh"), 0u); // each edit starts from the dialog's own
    EXPECT_EQ(StoredChannels(r), (std::vector<int>{2}));
    // Being busy blocks the storing and leaves the choice alone: channel 5 stays ticked in the
    // record while its slot remains empty.
    EXPECT_EQ(r.m_bApplyToChannel[5], 1);
}

TEST_F(Battery, CancelStoresNothing)
{
    CParamBt r;
    // A choice from before the dialog, different from the answer's 0 and 3, so that both a wrongly
    // applied answer and a wrongly cleared record would be noticed.
    r.m_bApplyToChannel[1] = 1;
    AnswerChannels({0, 3});
    StandIn::answer["m_fInitE"] = {0.7};
    StandIn::result = platform::IDCANCEL;
    EXPECT_EQ(r.EditParameters(), 0);
    EXPECT_TRUE(StoredChannels(r).empty());
    EXPECT_EQ(r.m_bApplyToChannel, (std::array<int, 8>{0, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(r.m_fInitE, 0.0f);
}

// An id without a dialog checks and stores the channels still chosen; no index becomes a value.
TEST_F(Battery, IdWithoutDialogStoresTheChannelsStillChosen)
{
    CParamBt r;
    r.m_iTechnique = TECH_SWV;
    r.m_bApplyToChannel[7] = 1;
    // Index 0 stands for 0.1 on this ladder. The sensitivity is still 1e-6 at the end, which shows
    // that this path does not map the index.
    r.m_iSensIndex = 0;
    r.m_fInitE = 0.3f;
    r.m_fFinalE = -0.2f;
    EXPECT_EQ(r.EditParameters(), 1);
    EXPECT_EQ(StandIn::runs, 0);
    EXPECT_EQ(StoredChannels(r), (std::vector<int>{7}));
    EXPECT_EQ(r.m_sChTechniqueName[7], "Square Wave Voltammetry");
    // High E was not set by the test. The checks derive it from Init E 0.3 and Final E -0.2 before
    // the slot is filled, so storing first would leave the channel without its limits.
    EXPECT_EQ(r.m_fChHighE[7], 0.3f);
    EXPECT_EQ(r.m_fSensitivity, 1e-6f);
}

TEST_F(Battery, SegmentsAreShownAsTheSeriesCountsThem)
{
    // Counts just below a whole number, where the margin depends on the technique: 1.995 is shown
    // as 2 for TECH_CV and 2.9995 as 3 for TECH_CP, but 2.998 is cut to 2 for TECH_ICHRG and
    // 2.9995 to 2 for TECH_STEP.
    struct Case {
        int id;
        float segments;
        double shown;
    };
    for (const Case& c : {Case{TECH_CV, 1.995f, 2}, Case{TECH_CP, 2.9995f, 3}, Case{TECH_ICHRG, 2.998f, 2},
                          Case{TECH_STEP, 2.9995f, 2}}) {
        CParamBt r;
        r.m_iTechnique = c.id;
        r.m_fSegments = c.segments;
        StandIn::result = platform::IDCANCEL;
        EXPECT_EQ(r.EditParameters(), 0);
        // The step dialog receives its count under a different member name from the others.
        const char* member = c.id == TECH_STEP ? "m_nCycles" : "m_nSegments";
        EXPECT_EQ(StandIn::given.at(member)[0], c.shown) << c.id;
        EXPECT_EQ(r.m_fSegments, c.segments); // Cancel keeps the record's own count
    }
}

TEST(BatteryStore, SlotLayoutAndUnknownTechnique)
{
    CParamBt r;
    // An id the record has no code or name for. The slot is still filled and keeps the number 100,
    // while the strings are emptied.
    r.m_iTechnique = 100;
    // Distinct values per step, so a swapped or shifted index cannot pass unnoticed.
    for (int s = 0; s < 12; ++s) {
        r.m_fStepE[std::size_t(s)] = 0.1f * float(s + 1);
        r.m_fStepTime[std::size_t(s)] = float(s + 1);
    }
    r.m_sChText[4] = "old";
    r.m_sChTechnique[4] = "CV";
    r.StoreChannelParameters(4);
    r.StoreChannelParameters(8); // no such channel
    // In the step arrays an index of 8 would fall on channel 0 of the next step and -1 on channel
    // 7 of the previous one, so both have to be turned away before any slot is computed.
    r.StoreChannelParameters(-1);
    EXPECT_EQ(r.m_sChText[4], "");
    EXPECT_EQ(r.m_sChTechnique[4], "");
    EXPECT_EQ(r.m_sChTechniqueName[4], "");
    EXPECT_EQ(r.m_iChTechnique[4], 100);
    for (int s = 0; s < 12; ++s) {
        // Step arrays run step by step with eight channels in each: step 3 of channel 4 is element
        // 3 * 8 + 4 = 28.
        EXPECT_EQ(r.m_fChStepE[std::size_t(s * 8 + 4)], 0.1f * float(s + 1));
        EXPECT_EQ(r.m_fChStepTime[std::size_t(s * 8 + 4)], float(s + 1));
    }
    r.m_iTechnique = TECH_ICHRG;
    r.StoreChannelParameters(0);
    // TECH_ICHRG has no code of its own in the slots and is stored under chronopotentiometry's.
    EXPECT_EQ(r.m_sChTechnique[0], "CP");
    EXPECT_EQ(r.m_sChTechniqueName[0], "Chronopotentiometry");
}

// With a 1 s interval a step needs 5 s. In {0.5, 3, 20} the first step is zeroed and the second
// widened to 5, so the later five-point warning is shown; in {3, 20, 0.5} the zeroing comes last
// and its text wins. A step of 0 passes silently.
TEST(BatteryChecks, StepRuleWarnsOnceWithTheLastCode)
{
    struct Case {
        int id;
        std::array<float, 3> times;
        std::array<float, 3> expected;
        const char* warning;
    };
    const char* fivePoints = "At least 5 points are needed for a step. Step widths are automatically adjusted.";
    const char* oneSecond = "Minimum valid step should be 1 second. It resets to zero if less than 1 second.";
    const Case cases[] = {
        {TECH_STEP, {0.5f, 3, 20}, {0, 5, 20}, fivePoints},
        {TECH_STEP, {3, 20, 0.5f}, {5, 20, 0}, oneSecond},
        {TECH_ISTEP, {0.5f, 3, 20}, {0, 5, 20}, fivePoints},
        {TECH_STEP, {5, 20, 0}, {5, 20, 0}, nullptr},
    };
    for (const Case& c : cases) {
        RecordingHost boxes;
        CParamBt r;
        r.m_iTechnique = c.id;
        r.m_fSampleInterval = 1.0f;
        // Limits entered the wrong way round, to tell the techniques that sort them from those
        // that do not.
        r.m_fHighE = -0.5f;
        r.m_fLowE = 0.5f;
        std::copy(c.times.begin(), c.times.end(), r.m_fStepTime.begin());
        r.CheckParameters();
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(r.m_fStepTime[i], c.expected[i]) << i;
        if (!c.warning) {
            EXPECT_TRUE(boxes.Boxes().empty());
            continue;
        }
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_TRUE(boxes.Boxes()[0].beeped);
        EXPECT_EQ(boxes.Boxes()[0].caption, "Warning");
        EXPECT_EQ(boxes.Boxes()[0].text, c.warning);
        // Multi-current steps put their limits in order; multi-potential steps leave them.
        EXPECT_EQ(r.m_fHighE, c.id == TECH_ISTEP ? 0.5f : -0.5f);
    }
}

TEST(BatteryChecks, TimePriorityClearsTheHoldTimes)
{
    for (int id : {TECH_CP, TECH_ICHRG})
        for (int priority : {0, 1}) {
            RecordingHost boxes;
            CParamBt r;
            r.m_iTechnique = id;
            r.m_iCurrentSwitchingPriority = priority;
            r.m_fHighEHoldTime = 10.0f;
            r.m_fLowEHoldTime = 2.0f;
            // Reversed on purpose: the limits are sorted whatever the priority, whereas the hold
            // times are cleared for priority 1 alone.
            r.m_fHighE = -1.0f;
            r.m_fLowE = 1.0f;
            r.CheckParameters();
            EXPECT_EQ(r.m_fHighE, 1.0f);
            EXPECT_EQ(r.m_fLowE, -1.0f);
            EXPECT_EQ(r.m_fHighEHoldTime, priority ? 0.0f : 10.0f);
            EXPECT_EQ(r.m_fLowEHoldTime, priority ? 0.0f : 2.0f);
            ASSERT_EQ(boxes.Boxes().size(), priority ? 1u : 0u);
            if (priority) { EXPECT_EQ(boxes.Boxes()[0].text, "No potential hold if polarity change is time priority."); }
        }
}

// The grid is 0.2 s: 0.75 is 3.75 steps and becomes 0.8, 0.5 is 2.5 steps and becomes 0.4. Run
// times are not rounded to the nearest second, as 99.95 becomes 100 but 99.8 becomes 99.
TEST(BatteryChecks, TimeIntervalsOnTheGridAndWholeSecondRunTimes)
{
    struct Case {
        int id;
        float interval, runTime;
        float interval2, runTime2;
    };
    const Case cases[] = {
        {TECH_OCPT, 0.5f, 99.95f, 0.4f, 100},
        {TECH_OCPT, 0.3f, 99.8f, 0.2f, 99},
        {TECH_IT, 0.75f, 400, 0.8f, 400},
        {TECH_IT, 0.7f, 400, 0.6f, 400}, // a half goes down
        // Multi-current steps accept 5 ms; the grid would make it 0, the first step of the grid
        // is kept instead.
        {TECH_ISTEP, 0.05f, 400, 0.2f, 400},
    };
    for (const Case& c : cases) {
        CParamBt r;
        r.m_iTechnique = c.id;
        r.m_fSampleInterval = c.interval;
        r.m_fRunTime = c.runTime;
        // Empty step times keep the five-point rule from acting in the multi-current case.
        r.m_fStepTime = {};
        r.CheckParameters();
        EXPECT_FLOAT_EQ(r.m_fSampleInterval, c.interval2) << c.interval;
        EXPECT_EQ(r.m_fRunTime, c.runTime2) << c.runTime;
    }
}

// Interval divided by scan rate is the time per point. The last two rows show that the 0.2 s floor
// of TECH_CV does not hold for TECH_LSV: 0.0002 V at 0.1 V/s is 2 ms per point and stays.
TEST(BatteryChecks, SweepIntervalsNeverBecomeZero)
{
    struct Case {
        int id;
        float scanRate, interval, expected;
    };
    const Case cases[] = {
        {TECH_CV, 0.005f, 0.0005f, 0.001f},    // 0.1 s per point: raised to 0.2 s per point
        {TECH_CV, 0.001f, 0.0001f, 0.0002f},   // 0.2 s per point at 0.2 mV stays
        {TECH_CV, 0.0004f, 0.00008f, 0.0001f}, // 0.2 s per point is 0.08 mV: the ladder's 0.1 mV
        {TECH_CV, 0.005f, 0.0019f, 0.002f},    {TECH_LSV, 0.1f, 0.0002f, 0.0002f}, {TECH_LSV, 0.1f, 0.0015f, 0.001f},
    };
    for (const Case& c : cases) {
        CParamBt r;
        r.m_iTechnique = c.id;
        r.m_fScanRate = c.scanRate;
        r.m_fSampleInterval = c.interval;
        r.CheckParameters();
        EXPECT_FLOAT_EQ(r.m_fSampleInterval, c.expected) << c.scanRate << " " << c.interval;
    }
}

TEST(BatteryChecks, LimitsAndDirection)
{
    CParamBt lsv;
    lsv.m_iTechnique = TECH_LSV;
    lsv.m_fInitE = 0.5f;
    lsv.m_fFinalE = -0.5f;
    // Contradicts the potentials on purpose; a sweep from 0.5 down to -0.5 must come out as
    // polarity 0.
    lsv.m_fInitPolarity = 1.0f;
    lsv.CheckParameters();
    EXPECT_EQ(lsv.m_fHighE, 0.5f);
    EXPECT_EQ(lsv.m_fLowE, -0.5f);
    EXPECT_EQ(lsv.m_fInitPolarity, 0.0f);

    // A final potential near the vertex where three segments end drops a segment.
    CParamBt cv;
    cv.m_iTechnique = TECH_CV;
    cv.m_fHighE = 0.5f;
    cv.m_fLowE = -0.5f;
    cv.m_fSegments = 3.0f;
    cv.m_bEnableFinalE = 1;
    // This is 4.7 mV from High E. The value is also rounded, to 0.495, even though Final E ends up
    // disabled.
    cv.m_fFinalE = 0.4953f;
    cv.CheckParameters();
    EXPECT_EQ(cv.m_fSegments, 2.0f);
    EXPECT_EQ(cv.m_bEnableFinalE, 0);
    EXPECT_EQ(cv.m_fFinalE, 0.495f);

    CParamBt one;
    one.m_iTechnique = TECH_CV;
    // A single segment leaves no room for a separate final potential, so the enable flag is
    // cleared.
    one.m_fSegments = 1.0f;
    one.m_bEnableFinalE = 1;
    one.m_fInitE = 0.2f; // a collapsed window opens towards Init E
    one.CheckParameters();
    EXPECT_EQ(one.m_bEnableFinalE, 0);
    EXPECT_EQ(one.m_fHighE, 0.2f);
    EXPECT_EQ(one.m_fLowE, 0.0f);
    EXPECT_EQ(one.m_fInitPolarity, 0.0f);
}

// Decades fall from 0.1 at index 0 to 1e-12 at index 11, and a value between two of them takes the
// larger: 2e-6 becomes 1e-5 at index 4. The value is rewritten along with the index, so the two
// agree afterwards.
TEST(BatterySensitivity, BothLaddersGoUpToTheNextListValue)
{
    struct Case {
        float value;
        int index;
        float set;
    };
    for (const Case& c :
         {Case{1e-6f, 5, 1e-6f}, Case{2e-6f, 4, 1e-5f}, Case{0.05f, 0, 0.1f}, Case{1.5e-13f, 11, 1e-12f}}) {
        CParamBt r;
        r.m_fSensitivity = c.value;
        r.m_fSensitivity2 = c.value;
        r.SetSensitivityIndex();
        r.SetSensitivityIndex2();
        EXPECT_EQ(r.m_iSensIndex, c.index) << c.value;
        EXPECT_EQ(r.m_fSensitivity, c.set);
        EXPECT_EQ(r.m_iSensIndex2, c.index);
        EXPECT_EQ(r.m_fSensitivity2, c.set);
    }
    CParamBt r;
    // Too small for the ladder: the value is left alone with index 4, while 1.5e-13 above was
    // still raised to 1e-12.
    r.m_fSensitivity = 1e-13f;
    r.SetSensitivityIndex();
    EXPECT_EQ(r.m_iSensIndex, 4);
    EXPECT_EQ(r.m_fSensitivity, 1e-13f);
}

TEST(BatteryWarnings, TextsAndEmptyIndexes)
{
    RecordingHost boxes;
    CParamBt r;
    // Codes 0 and 4 have no text, yet they still open a box and beep. A caller has to skip the
    // call itself if nothing should appear.
    for (int i : {0, 2, 4}) r.ShowAdjustMessage(i);
    ASSERT_EQ(boxes.Boxes().size(), 3u);
    EXPECT_EQ(boxes.Boxes()[0].text, "");
    EXPECT_EQ(boxes.Boxes()[1].text, "Minimum valid step should be 1 second. It resets to zero if less than 1 second.");
    EXPECT_EQ(boxes.Boxes()[2].text, "");
    for (const auto& b : boxes.Boxes()) EXPECT_TRUE(b.beeped);
}

} // namespace
} // namespace qrx
