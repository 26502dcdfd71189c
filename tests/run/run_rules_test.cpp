// The run's parameter rules as one table: the engine's parameters in, the members and block
// words the rules leave and the run message that refuses the run out. The rules run in the
// order the run entry calls them, with the data-rate limits and the fine E1 step it sets.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "cell/filter_calc.h"
#include "run/run_dispatch.h"
#include "run/run_engine.h"
#include "run/run_rules.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

// Rules 1 to 7 as the setup applies them; the first refusal's code, or 0.
int ApplyRules(CRunEngine& e)
{
    // Two channels are allowed up front, so the rows that set m_bSecondElectrode reach the
    // two-channel checks as dual runs instead of depending on the engine's default for this
    // member.
    e.m_bDualAllowed = 1;
    ApplyTwoChannelRule(e);
    ApplyPotentialWindowRule(e);
    // A nonzero code returns at once and the later rules do not run, so after a refusal the engine
    // holds only what the earlier steps wrote.
    if (int err = ApplyRunTimeRule(e)) return err;
    ApplyFastSweepCut(e);
    // The 0.1 mV step and its range of 32767 steps are put in just before the window checks,
    // because those checks can replace both words for a wide span. Written any later, they would
    // overwrite the 0.2 mV step that the 6.56 V row expects.
    e.m_block.F(102) = 0.0001f;
    e.m_block.F(103) = 0.0001f * 32767.0f;
    if (int err = ApplyWindowChecks(e)) return err;
    if (int err = ApplyRotationCheck(e)) return err;
    ApplyLoopParameters(e);
    ApplyPotentialSplit(e);
    return 0;
}

// One row of the table: in prepares a default engine, error is the code ApplyRules must return (0
// when the run is accepted), and out inspects the engine afterwards.
struct RuleCase {
    const char* name;
    std::function<void(CRunEngine&)> in;
    int error;
    // Refused rows pass nullptr, which makes an empty std::function. The loop tests it before the
    // call, since calling an empty one throws std::bad_function_call.
    std::function<void(const CRunEngine&)> out;
};

// The arguments go in unsorted and unchecked, in the order Init, High, Low, so a row can hand the
// rules an inverted or empty window on purpose. Scan rate, segments and the rest keep the engine's
// defaults unless the row sets them.
void Window(CRunEngine& e, int technique, float init, float high, float low)
{
    e.m_nTechnique = technique;
    e.m_fInitE = init;
    e.m_fHighE = high;
    e.m_fLowE = low;
}

// High E and Low E are left alone, because for these techniques the rules are expected to derive
// the window from Init E and Final E, as the LSV window row checks.
void Sweep(CRunEngine& e, int technique, float init, float final)
{
    e.m_nTechnique = technique;
    e.m_fInitE = init;
    e.m_fFinalE = final;
}

// Computed with the same float expression as word 103 in ApplyRules, so the expected values carry
// the same rounding as the range the rules work with.
const float kFineR = 0.0001f * 32767.0f; // 3.2767 V

TEST(RunRules, EngineInMembersBlockWordsAndRunErrorOut)
{
    const std::vector<RuleCase> cases = {
        {"CV with High E, Low E and Init E equal", [](CRunEngine& e) { Window(e, TECH_CV, 0.3f, 0.3f, 0.3f); }, 2,
         nullptr},
        {"CV starting above its window",
         [](CRunEngine& e) {
             Window(e, TECH_CV, 0.5f, 0.2f, -0.2f);
             // Preset to the wrong direction on purpose: a start at 0.5 V lies above the whole
             // window, so the first leg can only go down and the rule has to turn this into 0.
             e.m_fInitPN = 1.0f;
             e.m_fScanRate = 0.1f;
             // Two segments make the run time 11 s: the first leg covers 0.7 V in 7 s, and the
             // second crosses the window from -0.2 V to 0.2 V, 0.4 V in 4 s.
             e.m_fSegments = 2.0f;
         },
         0,
         [](const CRunEngine& e) {
             EXPECT_EQ(e.m_fInitPN, 0.0f);
             // One full leg of 0.4 V and the first leg 0.5 .. -0.2 V, at 0.1 V/s.
             EXPECT_NEAR(e.m_fRunTime, 4.0f + 7.0f, 1e-4f);
         }},
        {"CV spanning exactly 6.552 V keeps the fine step",
         [](CRunEngine& e) { Window(e, TECH_CV, 0.0f, 3.276f, -3.276f); }, 0,
         [](const CRunEngine& e) {
             // The range runs to both sides of zero, so the fine step covers 2 x 3.2767 = 6.5534
             // V. A span of 6.552 V still fits, while the 6.56 V of the next row does not.
             EXPECT_EQ(e.m_block.F(102), 0.0001f);
             EXPECT_FLOAT_EQ(e.m_block.F(103), 3.2767f);
         }},
        {"CV spanning 6.56 V takes the 0.2 mV step", [](CRunEngine& e) { Window(e, TECH_CV, 0.0f, 3.28f, -3.28f); }, 0,
         [](const CRunEngine& e) {
             // Doubling the step doubles the range: 0.0002 x 32767 = 6.5534 V to each side. The
             // two words must change together, or the range would no longer be 32767 steps.
             EXPECT_EQ(e.m_block.F(102), 0.0002f);
             EXPECT_FLOAT_EQ(e.m_block.F(103), 6.5534f);
         }},
        {"CV spanning 13.2 V", [](CRunEngine& e) { Window(e, TECH_CV, 0.0f, 6.6f, -6.6f); }, 3, nullptr},
        {"CV at 6000 V/s",
         [](CRunEngine& e) {
             // The values are chosen to show the cut at high scan rates: 0.256 drops to 0.25 and
             // -0.256 rises to -0.25, so both move towards zero, where rounding down would have
             // pushed the negative one further out. The 0.5 V limit comes through unchanged.
             Window(e, TECH_CV, 0.256f, 0.5f, -0.256f);
             e.m_fScanRate = 6000.0f;
         },
         0,
         [](const CRunEngine& e) {
             EXPECT_FLOAT_EQ(e.m_fInitE, 0.25f);
             EXPECT_FLOAT_EQ(e.m_fLowE, -0.25f);
             EXPECT_FLOAT_EQ(e.m_fHighE, 0.5f);
         }},
        {"CV from 0 V to 5 V on the fine step", [](CRunEngine& e) { Window(e, TECH_CV, 0.0f, 5.0f, 0.0f); }, 0,
         [](const CRunEngine& e) {
             EXPECT_EQ(e.m_fInitPN, 1.0f);
             // High E of 5 V lies beyond the 3.2767 V range, so word 459 takes the excess, 5 -
             // 3.2767 = 1.7233 V, as a bias. Word 458 is Init E seen from that bias, 0 - 1.7233 V,
             // and the two words add up to Init E again.
             EXPECT_NEAR(e.m_block.F(459), 1.7233f, 1e-5f);
             EXPECT_NEAR(e.m_block.F(458), -1.7233f, 1e-5f);
         }},
        {"CV window of no width below Init E reaches out to it",
         [](CRunEngine& e) { Window(e, TECH_CV, 0.3f, 0.1f, 0.1f); }, 0,
         [](const CRunEngine& e) {
             // Equal High E and Low E are not refused as long as Init E differs from them. High E
             // moves up to 0.3 V, which gives the window a width of 0.2 V, and the sweep starts
             // downwards from its upper edge.
             EXPECT_EQ(e.m_fHighE, 0.3f);
             EXPECT_EQ(e.m_fLowE, 0.1f);
             EXPECT_EQ(e.m_fInitPN, 0.0f);
         }},
        {"CA with High E below Low E", [](CRunEngine& e) { Window(e, TECH_CA, -0.2f, -0.2f, 0.3f); }, 0,
         [](const CRunEngine& e) {
             // The limits are exchanged rather than refused. Init E then equals the new Low E, so
             // the first step has to go up and m_fInitPN becomes 1.
             EXPECT_EQ(e.m_fHighE, 0.3f);
             EXPECT_EQ(e.m_fLowE, -0.2f);
             EXPECT_EQ(e.m_fInitPN, 1.0f);
         }},
        {"CA steps closer than 1 mV", [](CRunEngine& e) { Window(e, TECH_CA, 0.0f, 0.1f, 0.0995f); }, 49, nullptr},
        {"LSV from 0 V to 0.005 V", [](CRunEngine& e) { Sweep(e, TECH_LSV, 0.0f, 0.005f); }, 6, nullptr},
        {"LSV over 13.2 V", [](CRunEngine& e) { Sweep(e, TECH_LSV, -6.6f, 6.6f); }, 4, nullptr},
        {"LSV window from Init E and Final E",
         [](CRunEngine& e) {
             Sweep(e, TECH_LSV, 0.4f, -0.6f);
             e.m_fScanRate = 0.5f;
         },
         0,
         [](const CRunEngine& e) {
             // High E and Low E are the larger and smaller of Init E and Final E, and the
             // direction follows from which one comes first. The sweep of 1.0 V at 0.5 V/s gives
             // the 2 s run time.
             EXPECT_EQ(e.m_fHighE, 0.4f);
             EXPECT_EQ(e.m_fLowE, -0.6f);
             EXPECT_EQ(e.m_fInitPN, 0.0f);
             EXPECT_FLOAT_EQ(e.m_fRunTime, 2.0f);
         }},
        {"SCV over 13.05 V", [](CRunEngine& e) { Sweep(e, TECH_SCV, -6.5f, 6.55f); }, 21, nullptr},
        {"two-channel SCV with a 4 ms step period",
         [](CRunEngine& e) {
             Sweep(e, TECH_SCV, 0.0f, 0.5f);
             // This member makes the row a two-channel run; the refusal then comes from the 4 ms
             // period, since the 0.5 V sweep itself is ordinary.
             e.m_bSecondElectrode = 1;
             e.m_fPeriod = 0.004f;
         },
         23, nullptr},
        {"two-channel DPV sampling 0.5 ms",
         [](CRunEngine& e) {
             Sweep(e, TECH_DPV, 0.0f, 0.5f);
             e.m_bSecondElectrode = 1;
             // Only the sample width is set and the period stays at its default, so the code
             // belongs to the short sampling time and not to the gap between samples.
             e.m_fSampleWidth = 0.0005f;
         },
         22, nullptr},
        {"two-channel DPV with 0.5 ms between samples",
         [](CRunEngine& e) {
             Sweep(e, TECH_DPV, 0.0f, 0.5f);
             e.m_bSecondElectrode = 1;
             // The gap is what is left of the period after sampling: 50 ms - 49.5 ms = 0.5 ms. The
             // sample width is long here, so the row gets past code 22 and reaches 24.
             e.m_fPeriod = 0.05f;
             e.m_fSampleWidth = 0.0495f;
         },
         24, nullptr},
        {"two-channel SWV at 100 Hz",
         [](CRunEngine& e) {
             Sweep(e, TECH_SWV, 0.0f, 0.5f);
             e.m_bSecondElectrode = 1;
             e.m_fFrequency = 100.0f;
         },
         25, nullptr},
        {"CP limits 10 mV apart", [](CRunEngine& e) { Window(e, TECH_CP, 0.0f, 0.5f, 0.49f); }, 9, nullptr},
        {"PSA depositing at Final E",
         [](CRunEngine& e) {
             e.m_nTechnique = TECH_PSA;
             // The two potentials are 5 mV apart, not equal, so the rule refuses a small
             // difference as well as none.
             e.m_fDepositionE = -0.5f;
             e.m_fFinalE = -0.495f;
         },
         10, nullptr},
        {"CPCR between equal currents", [](CRunEngine& e) { e.m_nTechnique = TECH_CPCR; }, 11, nullptr},
        {"CPCR with two points",
         [](CRunEngine& e) {
             e.m_nTechnique = TECH_CPCR;
             // A ramp of 1e-6 at 1e-6 per second lasts 1 s, and one sample every 0.5 s gives the
             // two points. This counts on the engine's other current being 0 by default.
             e.m_fCurrent1 = 1e-6f;
             e.m_fScanRate = 1e-6f;
             e.m_fSampleIntervalParam = 0.5f;
         },
         12, nullptr},
        {"DPA over 14 V",
         [](CRunEngine& e) {
             e.m_nTechnique = TECH_DPA;
             // The DPA potentials are read from block words, not from the Init, High and Low
             // members, so neither Window nor Sweep can set up this row.
             e.m_block.F(0) = 7.0f;
             e.m_block.F(1) = -7.0f;
         },
         13, nullptr},
        {"TPA scanning towards its third potential",
         [](CRunEngine& e) {
             e.m_nTechnique = TECH_TPA;
             e.m_fIncrE = 0.01f;
             // Word 2 holds the third potential, and Final E is given the same value, so the scan
             // would end exactly on it.
             e.m_block.F(2) = 0.3f;
             e.m_fFinalE = 0.3f;
         },
         14, nullptr},
        {"OCPT limits 0.5 mV apart", [](CRunEngine& e) { Window(e, TECH_OCPT, 0.0f, 0.5f, 0.4995f); }, 16, nullptr},
        {"HMV rotating too fast",
         [](CRunEngine& e) {
             Sweep(e, TECH_HMV, 0.0f, 0.5f);
             e.m_fRdeRate = 10000.0f;
             e.m_fAmplitude = 1.0f;
         },
         8, nullptr},
        {"SECM one point wide",
         [](CRunEngine& e) {
             e.m_nTechnique = TECH_SECM;
             e.m_fIncrDistance = 10.0f;
             // 15 / 10 leaves one whole increment in X, which is too few, while Y has ten. The
             // refusal is therefore the one for X.
             e.m_fXDistance = 15.0f;
             e.m_fYDistance = 100.0f;
         },
         36, nullptr},
        {"SECM one point high",
         [](CRunEngine& e) {
             e.m_nTechnique = TECH_SECM;
             e.m_fIncrDistance = 10.0f;
             // The negative distance is deliberate: its size of ten increments counts, not its
             // sign. If the sign mattered, X would be refused first with 36 instead of Y with 37.
             e.m_fXDistance = -100.0f;
             e.m_fYDistance = 10.0f;
         },
         37, nullptr},
        {"SISECM sweeping faster than the link carries",
         [](CRunEngine& e) {
             e.m_nTechnique = TECH_SISECM;
             // Word 48 decides this row: the next one uses 0.1 with the same words 12 and 13 and
             // gets past code 44.
             e.m_block.F(48) = 1.0f;
             e.m_block.F(12) = 0.01f;
             e.m_block.F(13) = 0.01f;
         },
         44, nullptr},
        {"SISECM sweep of 5 mV",
         [](CRunEngine& e) {
             e.m_nTechnique = TECH_SISECM;
             e.m_block.F(48) = 0.1f;
             e.m_block.F(49) = 0.1f;
             e.m_block.F(12) = 0.01f;
             e.m_block.F(13) = 0.01f;
             e.m_block.F(24) = 0.0f;
             // Words 24 and 36 are 5 mV apart, which brings the same code as the 5 mV LSV sweep.
             // The slower rates above are needed so that code 44 does not come first.
             e.m_block.F(36) = 0.005f;
         },
         6, nullptr},
        {"i-t at 5 V", [](CRunEngine& e) { Sweep(e, TECH_IT, 5.0f, 5.0f); }, 0,
         [](const CRunEngine& e) {
             // A constant potential beyond the range goes wholly into the bias word and leaves 458
             // at 0, unlike the swept techniques, where only the excess over the range is moved.
             EXPECT_EQ(e.m_block.F(458), 0.0f);
             EXPECT_EQ(e.m_block.F(459), 5.0f);
         }},
        {"i-t at 12 V", [](CRunEngine& e) { Sweep(e, TECH_IT, 12.0f, 12.0f); }, 0,
         [](const CRunEngine& e) {
             EXPECT_EQ(e.m_block.F(458), 0.0f);
             // The bias word stops at 10 V, and word 458 stays at 0 instead of taking up the
             // remaining 2 V.
             EXPECT_EQ(e.m_block.F(459), 10.0f);
         }},
        {"i-t within the E1 range", [](CRunEngine& e) { Sweep(e, TECH_IT, -3.0f, -3.0f); }, 0,
         [](const CRunEngine& e) {
             // -3 V lies within 3.2767 V of zero, so no bias is needed and word 458 carries the
             // potential alone.
             EXPECT_EQ(e.m_block.F(458), -3.0f);
             EXPECT_EQ(e.m_block.F(459), 0.0f);
         }},
        {"DPV whose window passes -R",
         [](CRunEngine& e) {
             Sweep(e, TECH_DPV, -0.5f, -4.0f);
             e.m_fIncrE = 0.004f;
             e.m_fPeriod = 0.2f;
         },
         0,
         [](const CRunEngine& e) {
             // The same split on the negative side: the bias is -4 + 3.2767 = -0.7233 V, and Init
             // E seen from it is -0.5 + 0.7233 = 0.2233 V.
             EXPECT_NEAR(e.m_block.F(459), -4.0f + kFineR, 1e-5f);
             EXPECT_NEAR(e.m_block.F(458), -0.5f - (-4.0f + kFineR), 1e-5f);
             // 3.5 V in steps of 4 mV makes 875 steps, and at 0.2 s each the run takes 175 s.
             EXPECT_NEAR(e.m_fRunTime, 3.5f / 0.004f * 0.2f, 0.01f);
         }},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The rules write into the engine's members and block words, so each row needs its own
        // engine; a shared one would carry one row's window and bias into the next.
        CRunEngine e;
        c.in(e);
        // EXPECT rather than ASSERT lets the remaining rows run after a mismatch. The out check
        // still runs too, so one wrong code may bring several failures under the same row name.
        EXPECT_EQ(ApplyRules(e), c.error);
        if (c.out) c.out(e);
    }
}

TEST(RunRules, TwoChannelFlagsByTechnique)
{
    struct Case {
        int technique;
        int probeKind;
        TwoChannelFlags out;
    };
    // Everything starts switched on with a nonzero sensitivity index, so whatever the call clears
    // shows up as a difference.
    const TwoChannelFlags all{1, 1, 1, 1, 1, 5};
    // The braces fill TwoChannelFlags by position, so reordering its fields would silently change
    // what these rows mean. SISECM loses the five flags but keeps index 5, while CP, and PSC with
    // probe kind 2, lose the index as well.
    const Case cases[] = {
        {TECH_CV, 0, {1, 1, 1, 1, 1, 5}},     {TECH_LSV, 0, {1, 1, 1, 1, 1, 5}},  {TECH_DPV, 0, {1, 1, 1, 1, 0, 5}},
        {TECH_SPC, 0, {1, 1, 1, 1, 0, 5}},    {TECH_SECM, 0, {1, 1, 1, 1, 0, 5}}, {TECH_PSC, 2, {0, 0, 0, 0, 0, 0}},
        {TECH_SISECM, 0, {0, 0, 0, 0, 0, 5}}, {TECH_CP, 0, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.technique);
        // The call narrows its argument in place, hence a new copy of the full set for each case.
        TwoChannelFlags f = all;
        NarrowTwoChannelFlags(f, c.technique, c.probeKind);
        EXPECT_EQ(f.dualAllowed, c.out.dualAllowed);
        EXPECT_EQ(f.secondChannel, c.out.secondChannel);
        EXPECT_EQ(f.secondElectrode, c.out.secondElectrode);
        EXPECT_EQ(f.e2Scan, c.out.e2Scan);
        EXPECT_EQ(f.e2Offset, c.out.e2Offset);
        EXPECT_EQ(f.sensIndex2, c.out.sensIndex2);
    }
}

TEST(RunRules, StepCodesOfChronoamperometry)
{
    // Codes are 32768 plus the potential in 0.1 mV steps.
    CRunEngine e;
    Window(e, TECH_CA, 0.3f, -0.2f, 0.3f); // exchanged to High 0.3, Low -0.2; Init at High E
    EXPECT_EQ(ApplyRules(e), 0);
    // The codes come from the window and bias that the rules leave behind, so this has to follow
    // ApplyRules. Before it, High E and Low E would still be exchanged.
    ApplyStepCodes(e);
    EXPECT_EQ(e.m_block.I(177), 0); // first step towards Low E
    // Word 197 is the first step's target and 198 the second's. Going down first puts Low E here:
    // -0.2 V is -2000 steps of 0.1 mV.
    EXPECT_EQ(e.m_block.I(197), 32768 - 2000);
    EXPECT_EQ(e.m_block.I(198), 32768 + 3000);

    CRunEngine wide;
    Window(wide, TECH_CA, 0.0f, 4.0f, 0.0f); // High E beyond R: seen from the bias
    wide.m_fInitPN = 1.0f;
    EXPECT_EQ(ApplyRules(wide), 0);
    ApplyStepCodes(wide);
    EXPECT_EQ(wide.m_block.I(177), 1);
    // The bias of 4 - 3.2767 = 0.7233 V brings High E down to exactly 32767 steps, so the code is
    // 65535, the largest that fits in 16 bits.
    EXPECT_EQ(wide.m_block.I(197), 32768 + 32767);
    // Low E of 0 V is 7233 steps below the bias, giving 25535. One count of slack is allowed
    // because the float subtraction may round to either side.
    EXPECT_NEAR(wide.m_block.I(198), 32768 - (40000 - 32767), 1);
}

// Every row of the dispatch: technique and options in, the loop and the flags set before it.
TEST(RunDispatch, EveryRowChoosesItsLoop)
{
    struct Case {
        int technique;
        std::function<void(CRunEngine&, TwoChannelFlags&)> in;
        RunLoop loop;
        bool twoChannel;
        bool liveMode;
    };
    using E = CRunEngine;
    using F = TwoChannelFlags;
    // Rows with this helper show what the engine's defaults select, so changing a default such as
    // m_nImpMode can break them without any change to the dispatch.
    auto none = [](E&, F&) {};
    // Word 175 selects a dual loop without making the run two-channel: the rows expect twoChannel
    // false but liveMode true, except SSF, where both stay false.
    auto aux = [](E& e, F&) { e.m_block.I(175) = 1; };
    auto channel = [](E&, F& f) { f.secondChannel = 1; };
    auto scan = [](E&, F& f) { f.e2Scan = 1; };
    // Amperometry follows this flag and not secondChannel; the TECH_IT row with the channel helper
    // expects the single loop.
    auto electrode = [](E&, F& f) { f.secondElectrode = 1; };
    // The kind is captured by value, because the returned function is stored in the table and
    // called long after this one has returned.
    auto kind = [](int k) { return [k](E& e, F&) { e.m_nProbeScanKind = k; }; };
    const std::vector<Case> cases = {
        {TECH_CV, none, RunLoop::Cv, false, false},
        {TECH_CV,
         [](E& e, F& f) {
             f.secondChannel = 1;
             e.m_bSwapElectrodes = 1;
         },
         RunLoop::CvDualSwapped, true, true},
        {TECH_LSV,
         [](E& e, F& f) {
             f.e2Scan = 1;
             e.m_bSwapElectrodes = 1;
         },
         RunLoop::CvDual, true, true},
        {TECH_LSV, [](E&, F& f) { f.e2Offset = 1; }, RunLoop::CvDual, true, true},
        {TECH_LSV, aux, RunLoop::CvDual, false, true},
        {TECH_LSV, none, RunLoop::Cv, false, false},
        {TECH_SCV, scan, RunLoop::ScvDual, true, true},
        {TECH_SCV, none, RunLoop::Scv, false, false},
        {TECH_TAFEL, none, RunLoop::Tafel, false, false},
        {TECH_CA, channel, RunLoop::CaDual, true, true},
        {TECH_CA, aux, RunLoop::CaDual, false, true},
        {TECH_CA, none, RunLoop::Ca, false, false},
        {TECH_CC, none, RunLoop::Cc, false, false},
        {TECH_DPV, scan, RunLoop::PulseDual, true, true},
        {TECH_NPV, none, RunLoop::Pulse, false, false},
        {TECH_SWV, channel, RunLoop::SwvDual, true, true},
        {TECH_SWV, none, RunLoop::Swv, false, false},
        {TECH_ACV, none, RunLoop::Acv, false, false},
        {TECH_SHACV, none, RunLoop::Acv, false, false},
        {TECH_IT, electrode, RunLoop::AmperometryDual, true, true},
        {TECH_IT, aux, RunLoop::AmperometryDual, false, true},
        {TECH_IT, channel, RunLoop::Amperometry, false, false},
        {TECH_BE, none, RunLoop::Be, false, false},
        {TECH_HMV, none, RunLoop::Hmv, false, false},
        {TECH_IMP, none, RunLoop::ImpedanceFt, false, true},
        {TECH_IMP, [](E& e, F&) { e.m_nImpMode = 1; }, RunLoop::Impedance, false, true},
        {TECH_IMP,
         [](E& e, F&) {
             e.m_nImpMode = 1;
             // The value 99 at index 10 acts as a marker that turns the plain impedance loop of
             // mode 1 into the ascending one; the row above has the same mode without it.
             e.m_nImpPointsPerDecade[10] = 99;
         },
         RunLoop::ImpedanceAscending, false, true},
        {TECH_IMP, [](E& e, F&) { e.m_nImpMode = 2; }, RunLoop::ImpedanceGalvanostatic, false, true},
        {TECH_IMP, [](E& e, F&) { e.m_nImpMode = 3; }, RunLoop::None, false, false},
        {TECH_CP, aux, RunLoop::CpDual, false, true},
        {TECH_CP, [](E& e, F&) { e.m_bTwoChannel = 1; }, RunLoop::CpDual, false, true},
        {TECH_CP, none, RunLoop::Cp, false, false},
        {TECH_PSA, none, RunLoop::Psa, false, false},
        {TECH_IMPT, none, RunLoop::ImpedanceTimeOrPotential, false, true},
        {TECH_IMPE, none, RunLoop::ImpedanceTimeOrPotential, false, true},
        {TECH_DPA, channel, RunLoop::DpaDual, true, true},
        {TECH_DPA, none, RunLoop::Dpa, false, false},
        {TECH_TPA, scan, RunLoop::TpaDual, true, true},
        {TECH_TPA, none, RunLoop::Tpa, false, false},
        {TECH_DDPA, none, RunLoop::Ddpa, true, true},
        {TECH_CPCR, none, RunLoop::Cpcr, false, false},
        {TECH_DNPV, none, RunLoop::Dnpv, false, false},
        {TECH_SECM, kind(0), RunLoop::SecmImaging, false, false},
        {TECH_SECM, kind(1), RunLoop::SecmImaging, false, false},
        {TECH_SECM, kind(2), RunLoop::SecmImagingConstantCurrent, false, false},
        {TECH_SECM, kind(3), RunLoop::SecmImagingImpedance, false, false},
        {TECH_SECM, kind(4), RunLoop::SecmImagingConstantImpedance, false, false},
        {TECH_SECM, kind(5), RunLoop::None, false, false},
        {TECH_PAC, none, RunLoop::ProbeApproachCurve, false, false},
        {TECH_PSC, kind(1), RunLoop::ProbeScanCurve, false, false},
        {TECH_PSC, kind(2), RunLoop::ProbeScanCurveConstantCurrent, false, false},
        {TECH_PSC, kind(3), RunLoop::ProbeScanCurveImpedance, false, false},
        {TECH_PSC, kind(4), RunLoop::ProbeScanCurveConstantImpedance, false, false},
        {TECH_PSC, kind(-1), RunLoop::None, false, false},
        {TECH_OCPT, none, RunLoop::Ocpt, false, false},
        {TECH_SSF, aux, RunLoop::SsfDual, false, false},
        {TECH_SSF, none, RunLoop::Ssf, false, false},
        {TECH_STEP, none, RunLoop::Step, false, false},
        {TECH_QCM, none, RunLoop::None, false, false},
        {TECH_SSTEP, none, RunLoop::Sstep, false, false},
        {TECH_ISTEP, none, RunLoop::Istep, false, false},
        {TECH_IPAD, none, RunLoop::Ipad, false, false},
        {TECH_SPC, none, RunLoop::SurfacePatternedConditioning, false, false},
        {TECH_SWG, none, RunLoop::Swg, false, false},
        {TECH_SONIC, none, RunLoop::None, false, false},
        {TECH_ECN, [](E& e, F&) { e.m_nNoiseMode = 1; }, RunLoop::Ecn, false, false},
        {TECH_ECN, [](E& e, F&) { e.m_nNoiseMode = 2; }, RunLoop::EcnDual, false, false},
        {TECH_ECN, [](E& e, F&) { e.m_nNoiseMode = 3; }, RunLoop::None, false, false},
        {TECH_SMPL, none, RunLoop::Smpl, false, false},
        {TECH_SISECM, none, RunLoop::Sisecm, false, false},
        {TECH_LVDT, none, RunLoop::Lvdt, false, false},
        {TECH_FTACV, none, RunLoop::Ftacv, false, false},
        {TECH_ZCCC, none, RunLoop::ZProbeConstantCurrent, false, false},
        {TECH_ICHRG, none, RunLoop::None, false, false},
        {TECH_ACTB, none, RunLoop::Actb, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.technique) + " " + RunLoopName(c.loop));
        CRunEngine e;
        e.m_nTechnique = c.technique;
        // Rows that set no flag rely on TwoChannelFlags starting out cleared; a flag set by
        // default would send them to the dual loops.
        TwoChannelFlags f;
        c.in(e, f);
        const DispatchChoice choice = ChooseRunLoop(e, f);
        EXPECT_EQ(choice.loop, c.loop);
        EXPECT_EQ(choice.twoChannel, c.twoChannel);
        EXPECT_EQ(choice.liveMode, c.liveMode);
        // Probe flags are expected for the three probe techniques only when a loop was found, so
        // the scan kinds 5 and -1, which give None, must leave them off.
        EXPECT_EQ(choice.probeFlags, c.technique == TECH_SECM || c.technique == TECH_PAC || c.technique == TECH_PSC
                                         ? c.loop != RunLoop::None
                                         : false);
        // This and the rotator flag depend on the technique alone and are worked out here instead
        // of in the table. A further technique that needs either one has to be added to these
        // expressions as well as to the rows.
        EXPECT_EQ(choice.stepCodes, c.technique == TECH_CA || c.technique == TECH_CC);
        EXPECT_EQ(choice.rotatorAfter, c.technique == TECH_HMV);
    }
}

TEST(RunDispatch, MissingLoopTextNamesTheTechnique)
{
    // CV only serves as a sample, since it does have a loop. The whole sentence is compared, so
    // rewording the message or the technique's name means changing this line too.
    EXPECT_EQ(MissingLoopText(TECH_CV), "Cyclic Voltammetry (CV) cannot be run by this version of the program.");
}

} // namespace
} // namespace qrx
