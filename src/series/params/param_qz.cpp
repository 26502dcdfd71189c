/*
 * Defines, technique by technique, which dialog opens for the microbalance record and which record
 * field stands behind each dialog member, and holds the checks that make the values consistent.
 * Many techniques share fields under different dialog names, so a value entered in one can
 * reappear in another. The table is built once on first use, and its field names must match those
 * registered by Fields(). CheckParameters works in three passes, settling the potential window
 * first, then steps and intervals, then timings that depend on them.
 */
#include "series/params/param_qz.h"

#include <span>
#include <string>

#include "series/params/table_makers.h"
#include "techniques/check_families.h"
#include "techniques/technique_id.h"

namespace qrx {

namespace {

using namespace table_makers;

// The record's sensitivity index is a position in this list. The ladder repeats position and value
// in each row, so the two tables have to be changed together.
constexpr std::array<float, 34> kScaleValues{1e-1f,  5e-2f,  2e-2f,  1e-2f,  5e-3f,  2e-3f,  1e-3f, 5e-4f,  2e-4f,
                                             1e-4f,  5e-5f,  2e-5f,  1e-5f,  5e-6f,  2e-6f,  1e-6f, 5e-7f,  2e-7f,
                                             1e-7f,  5e-8f,  2e-8f,  1e-8f,  5e-9f,  2e-9f,  1e-9f, 5e-10f, 2e-10f,
                                             1e-10f, 5e-11f, 2e-11f, 1e-11f, 5e-12f, 2e-12f, 1e-12f};
// Each row takes a value above the next lower entry plus one unit in its fourth digit.
constexpr std::array<SensLadderRow, 34> kScaleLadder{{
    {5.001e-2, 0, 1e-1f},    {2.001e-2, 1, 5e-2f},    {1.001e-2, 2, 2e-2f},    {5.001e-3, 3, 1e-2f},
    {2.001e-3, 4, 5e-3f},    {1.001e-3, 5, 2e-3f},    {5.001e-4, 6, 1e-3f},    {2.001e-4, 7, 5e-4f},
    {1.001e-4, 8, 2e-4f},    {5.001e-5, 9, 1e-4f},    {2.001e-5, 10, 5e-5f},   {1.001e-5, 11, 2e-5f},
    {5.001e-6, 12, 1e-5f},   {2.001e-6, 13, 5e-6f},   {1.001e-6, 14, 2e-6f},   {5.001e-7, 15, 1e-6f},
    {2.001e-7, 16, 5e-7f},   {1.001e-7, 17, 2e-7f},   {5.001e-8, 18, 1e-7f},   {2.001e-8, 19, 5e-8f},
    {1.001e-8, 20, 2e-8f},   {5.001e-9, 21, 1e-8f},   {2.001e-9, 22, 5e-9f},   {1.001e-9, 23, 2e-9f},
    {5.001e-10, 24, 1e-9f},  {2.001e-10, 25, 5e-10f}, {1.001e-10, 26, 2e-10f}, {5.001e-11, 27, 1e-10f},
    {2.001e-11, 28, 5e-11f}, {1.001e-11, 29, 2e-11f}, {5.001e-12, 30, 1e-11f}, {2.001e-12, 31, 5e-12f},
    {1.001e-12, 32, 2e-12f}, {5.001e-13, 33, 1e-12f},
}};

// The record counts one more than the dialog's member: 3 in m_iScalesDuringRun appears as 2 in the
// dialog, and the difference is undone on the way back.
MemberBinding ScalesMinusOne(const std::string& member)
{
    return {member, "m_iScalesDuringRun", BindKind::MinusOne, 0, {}};
}

// `flag` is cleared when `field` lies beyond `threshold` (strictly).
FieldRule Clears(const char* flag, const char* field, FieldRule::Op op, double threshold, RulePhase phase)
{
    FieldRule r;
    r.phase = phase;
    r.flag = flag;
    r.field = field;
    r.op = op;
    r.threshold = threshold;
    // The flag that conditions the rule is also what it clears, so a flag that is already off is
    // left as it is.
    r.target = flag;
    r.value = 0;
    return r;
}

// After OK the microbalance technique records the microbalance signal.
FieldRule SetsQcm()
{
    // Neither a flag nor a field is given, so the rule has no condition and the result doesn't
    // depend on what the dialog returned.
    FieldRule r;
    r.phase = RulePhase::After;
    r.target = "m_bQcmOn";
    r.value = 1;
    return r;
}

// The first name is the field that is set, the second its source. Techniques whose dialog asks for
// segments, steps or cycles kept in m_fSegments use this so that m_fCycles doesn't retain the
// count of an earlier technique.
const std::vector<DerivedField> kCyclesFollow{{"m_fCycles", "m_fSegments"}};

// Rules and derived fields default to empty, so a case without them needs just the id, the dialog
// class and the bindings.
TechniqueCase Case(int id, const char* cls, std::vector<MemberBinding> bindings, std::vector<FieldRule> rules = {},
                   std::vector<DerivedField> derived = {})
{
    TechniqueCase c;
    c.id = id;
    c.className = cls;
    c.bindings = std::move(bindings);
    c.rules = std::move(rules);
    c.derived = std::move(derived);
    return c;
}

TechniqueTable MakeTable()
{
    using Op = FieldRule::Op;
    // The margin puts 0.01 V/s itself on the permitted side: automatic sensitivity survives there
    // and is cleared at 0.02 V/s.
    const FieldRule fastScanNoAutoSens = Clears("m_bAutoSens", "m_fScanRate", Op::Above, 0.010001, RulePhase::Both);
    // The microbalance signal can stay on up to and including 1 V/s; 1.1 V/s clears it.
    const FieldRule fastScanNoQcm = Clears("m_bQcmOn", "m_fScanRate", Op::Above, 1.001, RulePhase::Both);
    // Here the margin works the other way: 0.001 s is below 0.001001 and clears the flag, while
    // 0.002 s keeps it. Changing the threshold to a plain 0.001 would let the 1 ms interval
    // through.
    const FieldRule shortIntervalNoQcm = Clears("m_bQcmOn", "m_fSampleInterval", Op::Below, 0.001001, RulePhase::Both);

    TechniqueTable t;
    t.cases.push_back(Case(TECH_CV, "CCvQz",
                           {Same("m_fInitE", "m_fInitE"), Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE"),
                            Same("m_fScanRate", "m_fScanRate"), Same("m_fSampleInterval", "m_fSampleInterval"),
                            Same("m_fQuietTime", "m_fQuietTime"), Same("m_nSensIndex", "m_iSensIndex"),
                            Same("m_bAutoSens", "m_bAutoSens"), Same("m_bQcmOn", "m_bQcmOn"),
                            Same("m_bCompleteCycles", "m_bCompleteCycles"), Whole("m_nSegments", "m_fSegments"),
                            Whole("m_nPolarity", "m_fInitPolarity")},
                           {fastScanNoAutoSens, fastScanNoQcm}, kCyclesFollow));
    // There is no segment count in this dialog, so no cycles are derived and m_fSegments and
    // m_fCycles keep what they held.
    t.cases.push_back(
        Case(TECH_LSV, "CLsvQz",
             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fScanRate", "m_fScanRate"),
              Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fQuietTime", "m_fQuietTime"),
              Same("m_nSensIndex", "m_iSensIndex"), Same("m_bAutoSens", "m_bAutoSens"), Same("m_bQcmOn", "m_bQcmOn")},
             {fastScanNoAutoSens, fastScanNoQcm}));
    // The staircase's step period is held in m_fPulsePeriod, the same field the pulse techniques
    // use. The checks rely on this when they compare the sampling width with the period.
    t.cases.push_back(Case(TECH_SCV, "CScvWkA",
                           {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
                            Same("m_fQuietTime", "m_fQuietTime"), Same("m_nSensIndex", "m_iSensIndex"),
                            Whole("m_nSegments", "m_fSegments"), Same("m_fSamplingWidth", "m_fSampleWidth"),
                            Same("m_fStepPeriod", "m_fPulsePeriod")},
                           {}, kCyclesFollow));
    // The hold time borrows m_fPreelecTime, which bulk electrolysis uses for its preelectrolysis
    // time, so the two techniques share one value.
    t.cases.push_back(Case(TECH_TAFEL, "CTafelWk",
                           {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"),
                            Same("m_fScanRate", "m_fScanRate"), Same("m_fQuietTime", "m_fQuietTime"),
                            Whole("m_nSegments", "m_fSegments"), Same("m_fHoldTime", "m_fPreelecTime")},
                           {}, kCyclesFollow));
    // The step count is stored as segments. The potentials are the high and low limits, which is
    // why CheckParameters groups this technique with cyclic voltammetry.
    t.cases.push_back(Case(TECH_CA, "CCaQz",
                           {Same("m_fInitE", "m_fInitE"), Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE"),
                            Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fPulseWidth", "m_fPulseWidth"),
                            Same("m_fQuietTime", "m_fQuietTime"), Same("m_nSensitivity", "m_iSensIndex"),
                            Same("m_bQcmOn", "m_bQcmOn"), Whole("m_nSteps", "m_fSegments"),
                            Whole("m_nInitPolarity", "m_fInitPolarity")},
                           {shortIntervalNoQcm}, kCyclesFollow));
    // Unlike chronoamperometry, this dialog gives an initial and a final potential, so the checks
    // derive the high and low limits from those two.
    t.cases.push_back(Case(TECH_CC, "CCcWkA",
                           {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"),
                            Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fPulseWidth", "m_fPulseWidth"),
                            Same("m_fQuietTime", "m_fQuietTime"), Same("m_nSensitivity", "m_iSensIndex"),
                            Whole("m_nSteps", "m_fSegments")},
                           {}, kCyclesFollow));
    // The order matters: the normal pulse list below is a copy from which the entry at position 3,
    // the amplitude, is erased. Inserting a binding before it would remove the wrong one.
    const std::vector<MemberBinding> dpv{Same("m_fInitE", "m_fInitE"),
                                         Same("m_fFinalE", "m_fFinalE"),
                                         Same("m_fIncrE", "m_fIncrE"),
                                         Same("m_fAmplitude", "m_fAmplitude"),
                                         Same("m_fPulseWidth", "m_fPulseWidth"),
                                         Same("m_fPulsePeriod", "m_fPulsePeriod"),
                                         Same("m_fQuietTime", "m_fQuietTime"),
                                         Same("m_nSensitivity", "m_iSensIndex"),
                                         Same("m_fSampleWidth", "m_fSampleWidth")};
    t.cases.push_back(Case(TECH_DPV, "CDpvWk", dpv));
    std::vector<MemberBinding> npv = dpv;
    npv.erase(npv.begin() + 3); // no amplitude
    t.cases.push_back(Case(TECH_NPV, "CNpvWk", npv));
    // The pulse width and period aren't bound here; the timing comes from the frequency, and the
    // pulse fields keep the values of whichever technique set them last.
    t.cases.push_back(Case(TECH_SWV, "CSwvWk",
                           {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
                            Same("m_fAmplitude", "m_fAmplitude"), Same("m_fFrequency", "m_fFrequency"),
                            Same("m_fQuietTime", "m_fQuietTime"), Same("m_nSensitivity", "m_iSensIndex")}));
    // m_bAutoSens has to stay the last entry, because the second harmonic case takes everything
    // except the last one.
    const std::vector<MemberBinding> acv{
        Same("m_fInitE", "m_fInitE"),         Same("m_fFinalE", "m_fFinalE"),
        Same("m_fIncrE", "m_fIncrE"),         Same("m_fAmplitude", "m_fAmplitude"),
        Same("m_fFrequency", "m_fFrequency"), Same("m_fQuietTime", "m_fQuietTime"),
        Same("m_nSensIndex", "m_iSensIndex"), Same("m_fSamplePeriod", "m_fPulsePeriod"),
        Same("m_bAutoSens", "m_bAutoSens")};
    t.cases.push_back(Case(TECH_ACV, "CAcvWk", acv));
    t.cases.push_back(Case(TECH_SHACV, "CShacvWk", {acv.begin(), acv.end() - 1}));
    // The interval is kept twice: the dialog edits m_fSampleInterval, and the derived field
    // carries it into m_fItSampleInterval.
    t.cases.push_back(
        Case(TECH_IT, "CItQz",
             {Same("m_fInitE", "m_fInitE"), Same("m_fRunTime", "m_fRunTime"),
              Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fQuietTime", "m_fQuietTime"),
              Same("m_nSensitivity", "m_iSensIndex"), Same("m_bQcmOn", "m_bQcmOn"), ScalesMinusOne("m_nScales")},
             {shortIntervalNoQcm}, {{"m_fItSampleInterval", "m_fSampleInterval"}}));
    // The electrolysis potential is m_fInitE. The dialog has no quiet time or sensitivity member,
    // so those fields pass through an edit unchanged.
    t.cases.push_back(Case(TECH_BE, "CBeWk",
                           {Same("m_fElectrolysisE", "m_fInitE"), Same("m_fSampleInterval", "m_fSampleInterval"),
                            Same("m_fEndCurrentRatio", "m_fEndCurrentRatio"), Same("m_fPreelecE", "m_fPreelecE"),
                            Same("m_fPreelecTime", "m_fPreelecTime")}));
    // The cycles are bound straight to m_fCycles here, not to m_fSegments, so deriving them from
    // the segments would overwrite the entry.
    t.cases.push_back(Case(TECH_HMV, "CHmvWk",
                           {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
                            Same("m_fRotationRate", "m_fRotationRate"), Same("m_fQuietTime", "m_fQuietTime"),
                            Same("m_nSensIndex", "m_iSensIndex"), Whole("m_nModFrequency", "m_fFrequency"),
                            Same("m_fModAmplitude", "m_fAmplitude"), Whole("m_nCycles", "m_fCycles")}));
    std::vector<MemberBinding> imp{Same("m_fInitE", "m_fInitE"), Same("m_fHighFreq", "m_fHighFreq"),
                                   Same("m_fLowFreq", "m_fLowFreq"), Same("m_fAmplitude", "m_fAmplitude"),
                                   Same("m_fQuietTime", "m_fQuietTime")};
    // Dialog elements 0 to 3 are record elements 1 to 4, so m_nCycles[0] edits m_fBandCycles[1].
    // Element 0 serves the impedance techniques that run at one frequency.
    for (int i = 0; i < 4; ++i) imp.push_back(Whole(At("m_nCycles", i), At("m_fBandCycles", i + 1)));
    for (int i = 0; i < 4; ++i) imp.push_back(Same(At("m_nPointsIndex", i), At("m_iBandPoints", i)));
    // Unlike the cycles, these nine indexes have no offset, so element 0 is shared with the
    // single-frequency impedance techniques, which keep their only sensitivity index there.
    for (int i = 0; i < 9; ++i) imp.push_back(Same(At("m_nBandSens", i), At("m_iImpSensIndex", i)));
    imp.push_back(Same("m_bFtMode", "m_bFtMode"));
    t.cases.push_back(Case(TECH_IMP, "CImpWkA", imp));
    // The cathodic and anodic times are step times 0 and 1, the elements the checks read when they
    // adjust the interval. The microbalance limit is 0.00499999 because 0.005 stored as a float is
    // about 0.0049999999, which must still count as 5 ms; 0.004 s clears the flag.
    t.cases.push_back(Case(
        TECH_CP, "CCpQz",
        {Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE"), Same("m_fCathodicCurrent", "m_fCathodicCurrent"),
         Same("m_fAnodicCurrent", "m_fAnodicCurrent"), Same("m_fCathodicTime", "m_fStepTime[0]"),
         Same("m_fAnodicTime", "m_fStepTime[1]"), Same("m_fSampleInterval", "m_fSampleInterval"),
         Whole("m_nSegments", "m_fSegments"), Whole("m_nInitPolarity", "m_fInitPolarity"),
         Same("m_nSwitchPriority", "m_iCurrentSwitchingPriority"), Same("m_bQcmOn", "m_bQcmOn")},
        {Clears("m_bQcmOn", "m_fSampleInterval", Op::Below, 0.00499999, RulePhase::Both)}, kCyclesFollow));
    t.cases.push_back(Case(TECH_PSA, "CPsaWk",
                           {Same("m_fDepositionE", "m_fDepositE"), Same("m_fDepositionTime", "m_fDepositTime"),
                            Same("m_fStripCurrent", "m_fCathodicCurrent"), Same("m_fFinalE", "m_fFinalE"),
                            Same("m_fQuietTime", "m_fQuietTime")}));
    // Element 0 of the cycles and of the sensitivity indexes holds this technique's single values;
    // impedance - potential uses the same two elements.
    t.cases.push_back(Case(TECH_IMPT, "CImptWk",
                           {Same("m_fInitE", "m_fInitE"), Same("m_fAmplitude", "m_fAmplitude"),
                            Same("m_fFrequency", "m_fFrequency"), Same("m_fSampleInterval", "m_fSampleInterval"),
                            Same("m_fRunTime", "m_fRunTime"), Same("m_fQuietTime", "m_fQuietTime"),
                            Whole("m_nCycles", "m_fBandCycles[0]"), Same("m_nSensIndex", "m_iImpSensIndex[0]")}));
    // Cleaning takes step 0 and the two pulses take steps 1 and 2. The number of cycles goes into
    // m_fSegments, and m_fCycles then follows it.
    t.cases.push_back(Case(TECH_DPA, "CDpaWk",
                           {Same("m_fInitE", "m_fInitE"), Same("m_fCleaningE", "m_fStepE[0]"),
                            Same("m_fPulseE1", "m_fStepE[1]"), Same("m_fPulseE2", "m_fStepE[2]"),
                            Same("m_fCleaningTime", "m_fStepTime[0]"), Same("m_fPulseT1", "m_fStepTime[1]"),
                            Same("m_fPulseT2", "m_fStepTime[2]"), Whole("m_nCycles", "m_fSegments"),
                            Same("m_fQuietTime", "m_fQuietTime"), Same("m_nSensitivity", "m_iSensIndex"),
                            Same("m_bOpenCircuitClean", "m_bOpenCircuitCleaning"), ScalesMinusOne("m_nScales")},
                           {}, kCyclesFollow));
    // The three potentials and times occupy the same steps 0 to 2 as the differential pulse case.
    // The third one, m_fStepE[2], is the potential the polarity check takes together with the
    // increment and the final potential.
    t.cases.push_back(
        Case(TECH_TPA, "CTpaWk",
             {Same("m_fPotE1", "m_fStepE[0]"), Same("m_fPotE2", "m_fStepE[1]"), Same("m_fPotE3", "m_fStepE[2]"),
              Same("m_fPotT1", "m_fStepTime[0]"), Same("m_fPotT2", "m_fStepTime[1]"),
              Same("m_fPotT3", "m_fStepTime[2]"), Same("m_fIncrE", "m_fIncrE"), Same("m_fInitE", "m_fInitE"),
              Same("m_fFinalE", "m_fFinalE"), Same("m_fQuietTime", "m_fQuietTime"),
              Same("m_nSensitivity", "m_iSensIndex"), Same("m_bOpenCircuit", "m_bOpenCircuitCleaning"),
              Whole("m_nCycles", "m_fSegments"), ScalesMinusOne("m_nScales")},
             {}, kCyclesFollow));
    std::vector<MemberBinding> ddpa;
    const char* ddpaE[] = {"m_fCleaningE", "m_fPulseE1", "m_fPulseE2", "m_fCleaningE2", "m_fPulseE3", "m_fPulseE4"};
    const char* ddpaT[] = {"m_fCleaningTime",  "m_fPulseT1", "m_fPulseT2",
                           "m_fCleaningTime2", "m_fPulseT3", "m_fPulseT4"};
    // The position in the two name arrays decides the step: m_fPulseE3 stands at position 4, so it
    // edits m_fStepE[4], and m_fPulseT3 edits m_fStepTime[4]. Both arrays must keep the same
    // order, or a pulse would be paired with another pulse's time.
    for (int i = 0; i < 6; ++i) ddpa.push_back(Same(ddpaE[i], At("m_fStepE", i)));
    for (int i = 0; i < 6; ++i) ddpa.push_back(Same(ddpaT[i], At("m_fStepTime", i)));
    for (MemberBinding b :
         {Same("m_fInitE", "m_fInitE"), Same("m_fQuietTime", "m_fQuietTime"), Same("m_nSensitivity", "m_iSensIndex"),
          Same("m_bOpenCircuitClean", "m_bOpenCircuitCleaning"),
          Same("m_bOpenCircuitClean2", "m_bOpenCircuitCleaning2"), Whole("m_nCycles", "m_fSegments"),
          ScalesMinusOne("m_nScales")})
        ddpa.push_back(b);
    t.cases.push_back(Case(TECH_DDPA, "CDdpaWk", ddpa, {}, kCyclesFollow));
    // The ramp's start and end currents use the cathodic and anodic current fields, and
    // m_fScanRate holds a rate of current here, not of potential.
    t.cases.push_back(
        Case(TECH_CPCR, "CCpcrWk",
             {Same("m_fInitCurrent", "m_fCathodicCurrent"), Same("m_fFinalCurrent", "m_fAnodicCurrent"),
              Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE"), Same("m_fCurrentScanRate", "m_fScanRate"),
              Same("m_fSampleInterval", "m_fSampleInterval")}));
    // The open circuit choice for the initial potential is stored in the flag that the
    // amperometric pulse techniques use for cleaning, so it carries over between them.
    t.cases.push_back(
        Case(TECH_DNPV, "CDnpvWk",
             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
              Same("m_fAmplitude", "m_fAmplitude"), Same("m_fPulsePeriod", "m_fPulsePeriod"),
              Same("m_fQuietTime", "m_fQuietTime"), Same("m_nSensitivity", "m_iSensIndex"),
              Same("m_fPulseWidth1", "m_fPulseWidth"), Same("m_fPulseWidth2", "m_fPulseWidth2"),
              Same("m_fSampleWidth", "m_fSampleWidth"), Same("m_bOpenCircuitInitE", "m_bOpenCircuitCleaning")}));
    t.cases.push_back(
        Case(TECH_OCPT, "COcptWk",
             {Same("m_fRunTime", "m_fRunTime"), Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE")}));
    std::vector<MemberBinding> ssf;
    // Gives 30 bindings, five arrays of six elements, in which dialog and record use the same
    // names.
    for (const char* a : {"m_fSweepInitE", "m_fSweepFinalE", "m_fSweepScanRate", "m_fStepE", "m_fStepTime"})
        for (int i = 0; i < 6; ++i) ssf.push_back(Same(At(a, i), At(a, i)));
    // The sampling interval of the steps is kept in m_fRunTime, so the value there is an interval
    // for this technique and a duration for others, such as amperometry.
    for (MemberBinding b : {Same("m_fInitE", "m_fInitE"), Same("m_fSampleInterval", "m_fSampleInterval"),
                            Same("m_fStepSampleInterval", "m_fRunTime"), Same("m_fQuietTime", "m_fQuietTime"),
                            Same("m_iSensIndex", "m_iSensIndex")})
        ssf.push_back(b);
    t.cases.push_back(Case(TECH_SSF, "CSsf", ssf));
    t.cases.push_back(Case(TECH_IMPE, "CImpEWk",
                           {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
                            Same("m_fAmplitude", "m_fAmplitude"), Same("m_fFrequency", "m_fFrequency"),
                            Same("m_fQuietTime", "m_fQuietTime"), Whole("m_nCycles", "m_fBandCycles[0]"),
                            Same("m_nSensIndex", "m_iImpSensIndex[0]")}));
    std::vector<MemberBinding> mps;
    for (int i = 0; i < 6; ++i) mps.push_back(Same(At("m_fStepE", i), At("m_fStepE", i)));
    for (int i = 0; i < 6; ++i) mps.push_back(Same(At("m_fStepTime", i), At("m_fStepTime", i)));
    // The cycles go directly into m_fCycles, with no derived field, because this technique has no
    // segments.
    for (MemberBinding b :
         {Same("m_fInitE", "m_fInitE"), Whole("m_nCycles", "m_fCycles"), Same("m_fSampleInterval", "m_fSampleInterval"),
          Same("m_fQuietTime", "m_fQuietTime"), Same("m_nSensitivity", "m_iSensIndex")})
        mps.push_back(b);
    t.cases.push_back(Case(TECH_STEP, "CMps", mps));
    // The dialog has no microbalance switch; the rule sets the flag, as a run without the signal
    // would record nothing for this technique.
    t.cases.push_back(Case(TECH_QCM, "CQcm",
                           {Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fRunTime", "m_fRunTime")},
                           {SetsQcm()}));
    // The dialog's steps 7 to 12 are not the record's: they open empty.
    std::vector<MemberBinding> cpcs;
    // The potential fields hold currents for this technique. RoundPotentialsToMillivolt isn't
    // given m_fStepE, so small step currents are not rounded away.
    for (int i = 0; i < 6; ++i) cpcs.push_back(Same(At("m_fStepCurrent", i), At("m_fStepE", i)));
    // Constants have no record field behind them, so whatever is entered for these steps is not
    // kept.
    for (int i = 6; i < 12; ++i) cpcs.push_back(Constant(At("m_fStepCurrent", i), 0));
    for (int i = 0; i < 6; ++i) cpcs.push_back(Same(At("m_fStepTime", i), At("m_fStepTime", i)));
    for (int i = 6; i < 12; ++i) cpcs.push_back(Constant(At("m_fStepTime", i), 0));
    for (MemberBinding b : {Whole("m_nCycles", "m_fCycles"), Same("m_fSampleInterval", "m_fSampleInterval"),
                            Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE")})
        cpcs.push_back(b);
    t.cases.push_back(Case(TECH_ISTEP, "CCpcs", cpcs));
    return t;
}

} // namespace

// The names registered here are the vocabulary of the table: a binding, rule or derived field
// finds its value by this name. The slots refer to the members of this object, so the list is good
// only as long as the record lives.
FieldList CParamQz::Fields()
{
    FieldList f;
    f.Add("m_bOpenCircuitCleaning", m_bOpenCircuitCleaning)
        .Add("m_bOpenCircuitCleaning2", m_bOpenCircuitCleaning2)
        .Add("m_bAutoSens", m_bAutoSens)
        .Add("m_bFtMode", m_bFtMode)
        .Add("m_bQcmOn", m_bQcmOn)
        .Add("m_bCompleteCycles", m_bCompleteCycles)
        .Add("m_iImpSensIndex", m_iImpSensIndex)
        .Add("m_iBandPoints", m_iBandPoints)
        .Add("m_iTechnique", m_iTechnique)
        .Add("m_iSensIndex", m_iSensIndex)
        .Add("m_iCurrentSwitchingPriority", m_iCurrentSwitchingPriority)
        .Add("m_fInitE", m_fInitE)
        .Add("m_fFinalE", m_fFinalE)
        .Add("m_fHighE", m_fHighE)
        .Add("m_fLowE", m_fLowE)
        .Add("m_fScanRate", m_fScanRate)
        .Add("m_fIncrE", m_fIncrE)
        .Add("m_fInitPolarity", m_fInitPolarity)
        .Add("m_fCycles", m_fCycles)
        .Add("m_fSegments", m_fSegments)
        .Add("m_fItSampleInterval", m_fItSampleInterval)
        .Add("m_fSampleInterval", m_fSampleInterval)
        .Add("m_fSensitivity", m_fSensitivity)
        .Add("m_fQuietTime", m_fQuietTime)
        .Add("m_fPulseWidth", m_fPulseWidth)
        .Add("m_fPulseWidth2", m_fPulseWidth2)
        .Add("m_fSampleWidth", m_fSampleWidth)
        .Add("m_fRunTime", m_fRunTime)
        .Add("m_fPulsePeriod", m_fPulsePeriod)
        .Add("m_fAmplitude", m_fAmplitude)
        .Add("m_fFrequency", m_fFrequency)
        .Add("m_fEndCurrentRatio", m_fEndCurrentRatio)
        .Add("m_fPreelecE", m_fPreelecE)
        .Add("m_fPreelecTime", m_fPreelecTime)
        .Add("m_fLowFreq", m_fLowFreq)
        .Add("m_fHighFreq", m_fHighFreq)
        .Add("m_fBandCycles", m_fBandCycles)
        .Add("m_fDepositE", m_fDepositE)
        .Add("m_fDepositTime", m_fDepositTime)
        .Add("m_fCathodicCurrent", m_fCathodicCurrent)
        .Add("m_fAnodicCurrent", m_fAnodicCurrent)
        .Add("m_fRotationRate", m_fRotationRate)
        .Add("m_iScalesDuringRun", m_iScalesDuringRun)
        .Add("m_fStepE", m_fStepE)
        .Add("m_fStepTime", m_fStepTime)
        .Add("m_fSweepInitE", m_fSweepInitE)
        .Add("m_fSweepFinalE", m_fSweepFinalE)
        .Add("m_fSweepScanRate", m_fSweepScanRate);
    return f;
}

const TechniqueTable& CParamQz::Table()
{
    static const TechniqueTable table = MakeTable();
    return table;
}

// The scale is shared by the records of this type and holds nothing of a single record; the index
// and the value are passed in with each call.
const SensitivityScale& CParamQz::Scale()
{
    static const SensitivityScale scale{kScaleValues, kScaleLadder, SensitivityScale::BelowLast::Keep, 0, {}, -1};
    return scale;
}

int CParamQz::EditParameters() { return EditSeriesRecord(*this); }

// Takes the index as the truth and sets the value from it; SetSensitivityIndex does the reverse.
// After changing one of the two, call the one that reads it.
void CParamQz::ApplySensitivityIndexes() { Scale().ApplyIndex(m_iSensIndex, m_fSensitivity); }

void CParamQz::SetSensitivityIndex() { Scale().SetIndexFromValue(m_iTechnique, m_iSensIndex, m_fSensitivity); }

// Adjusts the record in place without reporting what changed. The order of the passes matters,
// since later ones read potentials, increments and periods that earlier ones may have altered.
void CParamQz::CheckParameters()
{
    // Rounding comes first so that the window below is built from the rounded potentials and its
    // limits agree with them.
    RoundPotentialsToMillivolt(m_fInitE, m_fHighE, m_fLowE, m_fFinalE);
    SnapQuietTime(m_fQuietTime);

    switch (m_iTechnique) {
    case TECH_CV:
    case TECH_CA: LimitsToInit(m_fInitE, m_fHighE, m_fLowE, m_fInitPolarity); break;
    case TECH_CP:
        // The technique has its own high and low limits and no initial potential, so they are put
        // in order, not derived. The interval is then fitted to the shorter current times, which
        // sit in step times 0 and 1.
        SwapLimitsIfReversed(m_fLowE, m_fHighE);
        HalveIntervalForShortCurrentTimes(m_fSampleInterval, m_fStepTime[0], m_fStepTime[1]);
        break;
    case TECH_CPCR:
    case TECH_OCPT:
    case TECH_ISTEP: SwapLimitsIfReversed(m_fLowE, m_fHighE); break;
    // Covers the techniques without a case above, including those whose dialogs show no limits:
    // here m_fHighE and m_fLowE are results, so values a caller put there are replaced.
    default: WindowFromInitAndFinal(m_fInitE, m_fFinalE, m_fHighE, m_fLowE, m_fInitPolarity); break;
    }

    switch (m_iTechnique) {
    // Below 1 mV the interval takes the next hardware value: snapping it to whole millivolts
    // would turn the smallest intervals the dialogs accept into 0.
    case TECH_CV:
    case TECH_LSV: CheckSweepIntervalLadder(m_fSampleInterval); break;
    case TECH_SCV: CheckStaircaseIncrement(m_fIncrE, m_fPulsePeriod); break;
    case TECH_CA:
    case TECH_CC: CheckPulseWidthLadder(m_fPulseWidth); break;
    // The four techniques share one grid rule, although square wave's dialog binds none of the
    // pulse timing fields and double normal pulse is the one that binds m_fPulseWidth2.
    case TECH_DPV:
    case TECH_NPV:
    case TECH_SWV:
    case TECH_DNPV: SnapPulseGrid(m_fIncrE, m_fPulseWidth, m_fPulseWidth2, m_fPulsePeriod); break;
    case TECH_ACV:
    case TECH_SHACV: SnapIncrement(m_fIncrE); break;
    // The policy argument makes a zero value skip the rule; the run time is otherwise checked
    // against the sampling interval.
    case TECH_IT: CheckTimeBaseRunTime(m_fRunTime, m_fSampleInterval, ZeroValuePolicy::SkipRule); break;
    case TECH_BE: CheckBulkElectrolysis(m_fSampleInterval, m_fPreelecTime); break;
    case TECH_HMV: CheckHydrodynamicModulation(m_fIncrE, m_fRotationRate, m_fAmplitude); break;
    case TECH_IMP: CheckImpedanceDecades(m_fHighFreq, m_fLowFreq, ImpedanceDecades::UpTo100kHz); break;
    case TECH_IMPT:
        // The interval is settled against the frequency first, since the run time check that
        // follows measures against that interval.
        CheckImpedanceTimeInterval(m_fFrequency, m_fSampleInterval, m_fBandCycles[0], 5.0f);
        CheckImpedanceTimeRunTime(m_fSampleInterval, m_fRunTime);
        break;
    // Placed after the first switch because the window rule there works on the same
    // m_fInitPolarity.
    case TECH_TPA: CheckTriplePulsePolarity(m_fIncrE, m_fFinalE, m_fStepE[2], m_fInitPolarity); break;
    default: break;
    }

    // The widths are checked last, against the pulse period as the second switch left it; checked
    // earlier, they could be fitted to a period that then changes.
    switch (m_iTechnique) {
    case TECH_SCV: CheckStaircaseSampleWidth(m_fSampleWidth, m_fPulsePeriod); break;
    case TECH_DPV:
    case TECH_NPV: CheckPulseTiming(m_fPulseWidth, m_fSampleWidth, m_fPulsePeriod); break;
    case TECH_SHACV:
        // The frequency has to be normalised before the sample period is compared with it. A.C.
        // voltammetry has no case in this switch, so its frequency and sample period stay as
        // entered.
        NormaliseAcFrequency(m_fFrequency, AcBelowOneHz::Keep);
        CheckAcSamplePeriod(m_fFrequency, m_fPulsePeriod);
        break;
    case TECH_DNPV: CheckDoublePulseThirds(m_fPulseWidth, m_fPulseWidth2, m_fSampleWidth, m_fPulsePeriod); break;
    default: break;
    }
}

} // namespace qrx
