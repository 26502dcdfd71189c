/*
 * Defines the dialogs, sensitivity scale and parameter checks of a CParamWkB record.
 * EditParameters passes the record to the shared editor, which works from Table() for the dialog
 * of the current technique and from Fields() for the members that the table names. CheckParameters
 * then fits the values in a fixed order: potentials and quiet time are rounded, the potential
 * window is set, the technique's own grid is applied, and timings that depend on that grid come
 * last. Many fields serve several techniques with different meanings, so the technique number
 * decides how a stored value is to be read.
 */
#include "series/params/param_wk_b.h"

#include <cmath>
#include <string>

#include "techniques/check_families.h"
#include "techniques/technique_id.h"

namespace qrx {

namespace {

// The 1-2-5 scale from 0.1 A/V to 1e-12 A/V (positions 0..33), then the charge ranges the
// chronocoulometry dialog adds at the end of its list (34..43).
constexpr std::array<float, 34> kScale{0.1f,   0.05f,  0.02f,  0.01f,  5e-3f,  2e-3f,  1e-3f, 5e-4f,  2e-4f,
                                       1e-4f,  5e-5f,  2e-5f,  1e-5f,  5e-6f,  2e-6f,  1e-6f, 5e-7f,  2e-7f,
                                       1e-7f,  5e-8f,  2e-8f,  1e-8f,  5e-9f,  2e-9f,  1e-9f, 5e-10f, 2e-10f,
                                       1e-10f, 5e-11f, 2e-11f, 1e-11f, 5e-12f, 2e-12f, 1e-12f};
// These values also occur in the main scale: 1e-6 is position 15 there and position 34 here. A
// value alone therefore cannot tell the two apart, and the technique has to be known as well.
// Entry i of this list has position 34 + i, so 1e-8, at i = 6, is position 40.
constexpr std::array<float, 10> kChargeRanges{1e-6f, 5e-7f, 2e-7f, 1e-7f, 5e-8f, 2e-8f, 1e-8f, 5e-9f, 2e-9f, 1e-9f};
// A value just above the next lower entry takes the entry: the next entry's digits then 01.
constexpr std::array<SensLadderRow, 34> kLadder{{
    {0.05001, 0, 0.1f},      {0.02001, 1, 0.05f},     {0.01001, 2, 0.02f},     {0.005001, 3, 0.01f},
    {0.002001, 4, 5e-3f},    {0.001001, 5, 2e-3f},    {0.0005001, 6, 1e-3f},   {0.0002001, 7, 5e-4f},
    {0.0001001, 8, 2e-4f},   {5.001e-5, 9, 1e-4f},    {2.001e-5, 10, 5e-5f},   {1.001e-5, 11, 2e-5f},
    {5.001e-6, 12, 1e-5f},   {2.001e-6, 13, 5e-6f},   {1.001e-6, 14, 2e-6f},   {5.001e-7, 15, 1e-6f},
    {2.001e-7, 16, 5e-7f},   {1.001e-7, 17, 2e-7f},   {5.001e-8, 18, 1e-7f},   {2.001e-8, 19, 5e-8f},
    {1.001e-8, 20, 2e-8f},   {5.001e-9, 21, 1e-8f},   {2.001e-9, 22, 5e-9f},   {1.001e-9, 23, 2e-9f},
    {5.001e-10, 24, 1e-9f},  {2.001e-10, 25, 5e-10f}, {1.001e-10, 26, 2e-10f}, {5.001e-11, 27, 1e-10f},
    {2.001e-11, 28, 5e-11f}, {1.001e-11, 29, 2e-11f}, {5.001e-12, 30, 1e-11f}, {2.001e-12, 31, 5e-12f},
    {1.001e-12, 32, 2e-12f}, {5.001e-13, 33, 1e-12f},
}};

// The 0 is the slot in which a constant binding carries its number; bindings to a field leave it
// unused.
MemberBinding Same(const std::string& member, const std::string& field)
{
    return {member, field, BindKind::Same, 0, {}};
}
MemberBinding Whole(const std::string& member, const std::string& field)
{
    return {member, field, BindKind::Whole, 0, {}};
}
MemberBinding MinusOne(const std::string& member, const std::string& field)
{
    return {member, field, BindKind::MinusOne, 0, {}};
}
// Makes the element name that a binding needs, for example "m_fStepE[2]" from "m_fStepE" and 2.
// The record lists the array under its bare name only.
std::string At(const char* name, int i) { return std::string(name) + "[" + std::to_string(i) + "]"; }

// `target` becomes 0 when `field` (divided by `divisor`) compares with `threshold` as `op`
// says and `flag` is set.
FieldRule Clear(RulePhase phase, const char* flag, const std::string& field, FieldRule::Op op, double threshold,
                const char* target, const char* divisor = "")
{
    // Members are set by name, so the order of the parameters here need not follow the layout of
    // FieldRule. The action is not set and keeps its default, which the interval rule in
    // SweepRules replaces with AtLeast.
    FieldRule r;
    r.phase = phase;
    r.flag = flag;
    r.field = field;
    r.divisor = divisor;
    r.op = op;
    r.threshold = threshold;
    r.target = target;
    r.value = 0;
    return r;
}

// The fast-sweep rules: automatic sensitivity only up to about ten points per second,
// auxiliary recording only up to `auxScanRate`, and with it at least 1 mV per point.
std::vector<FieldRule> SweepRules(double auxScanRate)
{
    // Phase and comparison stay at the defaults of FieldRule; the condition is the flag alone.
    // With auxiliary recording on, an interval of 0.0005 V becomes 0.001 V.
    FieldRule interval;
    interval.flag = "m_bAuxRecording";
    interval.target = "m_fSampleInterval";
    interval.action = FieldRule::Action::AtLeast;
    interval.value = 0.001;
    // Scan rate over interval gives points per second: 0.1 V/s at 0.001 V is 100, which clears
    // automatic sensitivity, while 0.01 V/s at 0.001 V is 10 and keeps it. The margin in 10.001
    // absorbs float rounding in that quotient. The interval rule stays last because it depends on
    // the flag that the rule before it may clear.
    return {
        Clear(RulePhase::Both, "m_bAutoSens", "m_fScanRate", FieldRule::Op::Above, 10.001, "m_bAutoSens",
              "m_fSampleInterval"),
        Clear(RulePhase::Both, "m_bAuxRecording", "m_fScanRate", FieldRule::Op::Above, auxScanRate, "m_bAuxRecording"),
        interval};
}

// The first name is the field written and the second the field read. This vector is filled during
// start-up, so Table() must not be called for the first time from the initialiser of a global in
// another source file.
const std::vector<DerivedField> kCyclesFromSegments{{"m_fCycles", "m_fSegments"}};

// Rules and derived fields are optional, but they are positional: a case with derived fields and
// no rules has to pass an empty pair of braces for the rules.
TechniqueCase Case(int id, const char* className, std::vector<MemberBinding> bindings,
                   std::vector<FieldRule> rules = {}, std::vector<DerivedField> derived = {})
{
    TechniqueCase c;
    c.id = id;
    c.className = className;
    c.bindings = std::move(bindings);
    c.rules = std::move(rules);
    c.derived = std::move(derived);
    return c;
}

// Builds one case per technique: the dialog class, then pairs of dialog member and record field.
// Both names are strings, so a spelling that does not match is not caught by the compiler. Where a
// dialog member has no field of its own, the pair shows which field is borrowed.
TechniqueTable MakeTable()
{
    using Op = FieldRule::Op;
    TechniqueTable t;
    // A copy of the common sweep rules, so the rule added next applies to CV alone; LSV builds its
    // own set with other limits.
    auto cv = SweepRules(0.500001);
    cv.push_back(Clear(RulePhase::After, "", "m_fScanRate", Op::Above, 0.500001, "m_bHighResolutionAdc"));
    t.cases.push_back(Case(TECH_CV, "CCvWkB",
                           {Same("m_fInitE", "m_fInitE"), Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE"),
                            Whole("m_nPolarity", "m_fInitPolarity"), Same("m_fScanRate", "m_fScanRate"),
                            Whole("m_nSegments", "m_fSegments"), Same("m_fSampleInterval", "m_fSampleInterval"),
                            Same("m_fQuietTime", "m_fQuietTime"), Same("m_nSensIndex", "m_iSensIndex"),
                            Same("m_bAutoSens", "m_bAutoSens"), Same("m_bCompleteCycles", "m_bCompleteCycles"),
                            Same("m_bAuxRecord", "m_bAuxRecording"), Same("m_bHighResAdc", "m_bHighResolutionAdc")},
                           cv, kCyclesFromSegments));
    auto lsv = SweepRules(0.025001);
    // The limit is a little over 0.2 because the float nearest to 0.2 is about 0.200000003, and a
    // strict comparison with 0.2 would clear the option at exactly that rate.
    lsv.push_back(Clear(RulePhase::After, "", "m_fScanRate", Op::Above, 0.200001, "m_bHighResolutionAdc"));
    t.cases.push_back(Case(TECH_LSV, "CLsvWkB",
                           {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"),
                            Same("m_fScanRate", "m_fScanRate"), Same("m_fSampleInterval", "m_fSampleInterval"),
                            Same("m_fQuietTime", "m_fQuietTime"), Same("m_nSensIndex", "m_iSensIndex"),
                            Same("m_bOcpCenter", "m_bOcpCenter"), Same("m_bAutoSens", "m_bAutoSens"),
                            Same("m_bAuxRecord", "m_bAuxRecording"), Same("m_bHighResAdc", "m_bHighResolutionAdc")},
                           lsv));
    // Step period and sampling width are kept in m_fPulsePeriod and m_fSampleWidth, the same
    // fields the pulse techniques use. CheckParameters reads them from there for the staircase
    // checks.
    t.cases.push_back(Case(TECH_SCV, "CScvWkA",
                           {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
                            Whole("m_nSegments", "m_fSegments"), Same("m_fSamplingWidth", "m_fSampleWidth"),
                            Same("m_fStepPeriod", "m_fPulsePeriod"), Same("m_fQuietTime", "m_fQuietTime"),
                            Same("m_nSensIndex", "m_iSensIndex")},
                           {}, kCyclesFromSegments));
    // The hold time borrows m_fPreelecTime, which bulk electrolysis uses for its pre-electrolysis
    // time. A value entered for one technique therefore shows up in the dialog of the other.
    t.cases.push_back(Case(TECH_TAFEL, "CTafelWkA",
                           {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"),
                            Whole("m_nSegments", "m_fSegments"), Same("m_fHoldTime", "m_fPreelecTime"),
                            Same("m_fScanRate", "m_fScanRate"), Same("m_fQuietTime", "m_fQuietTime"),
                            Same("m_nSensIndex", "m_iSensIndex"), Same("m_bAutoSens", "m_bAutoSens")},
                           {}, kCyclesFromSegments));
    // Shared by CA and IT. An interval of 5 ms is stored as a float of about 0.0049999999, so the
    // limit lies slightly below 0.005 to let exactly 5 ms keep auxiliary recording.
    const FieldRule auxInterval =
        Clear(RulePhase::Both, "", "m_fSampleInterval", Op::Below, 0.004999, "m_bAuxRecording");
    // The step count is held in m_fSegments, as the segment count is for CV, and m_fCycles is
    // derived from it after OK.
    t.cases.push_back(Case(TECH_CA, "CCaWkB",
                           {Same("m_fInitE", "m_fInitE"), Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE"),
                            Whole("m_nInitPolarity", "m_fInitPolarity"), Whole("m_nSteps", "m_fSegments"),
                            Same("m_fPulseWidth", "m_fPulseWidth"), Same("m_fSampleInterval", "m_fSampleInterval"),
                            Same("m_fQuietTime", "m_fQuietTime"), Same("m_nSensitivity", "m_iSensIndex"),
                            Same("m_bAuxSignal", "m_bAuxRecording")},
                           {auxInterval}, kCyclesFromSegments));
    t.cases.push_back(
        Case(TECH_CC, "CCcWkB",
             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Whole("m_nSteps", "m_fSegments"),
              Same("m_fPulseWidth", "m_fPulseWidth"), Same("m_fSampleInterval", "m_fSampleInterval"),
              Same("m_fQuietTime", "m_fQuietTime"), Same("m_nSensitivity", "m_iSensIndex")},
             {}, kCyclesFromSegments));
    // The increment, widths and period bound here are adjusted twice in CheckParameters: first to
    // the pulse grid, then against one another.
    t.cases.push_back(Case(TECH_DPV, "CDpvWk",
                           {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
                            Same("m_fAmplitude", "m_fAmplitude"), Same("m_fPulseWidth", "m_fPulseWidth"),
                            Same("m_fSampleWidth", "m_fSampleWidth"), Same("m_fPulsePeriod", "m_fPulsePeriod"),
                            Same("m_fQuietTime", "m_fQuietTime"), Same("m_nSensitivity", "m_iSensIndex")}));
    t.cases.push_back(Case(TECH_NPV, "CNpvWk",
                           {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
                            Same("m_fPulseWidth", "m_fPulseWidth"), Same("m_fSampleWidth", "m_fSampleWidth"),
                            Same("m_fPulsePeriod", "m_fPulsePeriod"), Same("m_fQuietTime", "m_fQuietTime"),
                            Same("m_nSensitivity", "m_iSensIndex")}));
    // Timing comes from m_fFrequency here. The pulse width and period fields are not in this
    // dialog and keep what another technique left in them.
    t.cases.push_back(Case(TECH_SWV, "CSwvWk",
                           {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
                            Same("m_fAmplitude", "m_fAmplitude"), Same("m_fFrequency", "m_fFrequency"),
                            Same("m_fQuietTime", "m_fQuietTime"), Same("m_nSensitivity", "m_iSensIndex")}));
    // Both A.C. techniques have the same member names in their dialogs, so one binding list serves
    // the two classes; a binding added here must exist in both. The sample period is stored in
    // m_fPulsePeriod.
    for (auto [id, cls] : {std::pair{TECH_ACV, "CAcvWkB"}, std::pair{TECH_SHACV, "CShacvWkB"}})
        t.cases.push_back(Case(id, cls,
                               {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"),
                                Same("m_fIncrE", "m_fIncrE"), Same("m_fAmplitude", "m_fAmplitude"),
                                Same("m_fFrequency", "m_fFrequency"), Same("m_fSamplePeriod", "m_fPulsePeriod"),
                                Same("m_fQuietTime", "m_fQuietTime"), Same("m_nSensIndex", "m_iSensIndex"),
                                Same("m_bAutoSens", "m_bAutoSens"), Same("m_nBiasIndex", "m_iBiasCurrent")}));
    // The dialog's interval goes to both copies; the rule on the second copy reads it there.
    t.cases.push_back(Case(
        TECH_IT, "CItWkB",
        {Same("m_fInitE", "m_fInitE"), Same("m_fRunTime", "m_fRunTime"), Same("m_fSampleInterval", "m_fSampleInterval"),
         Same("m_fQuietTime", "m_fQuietTime"), MinusOne("m_nScales", "m_iScalesDuringRun"),
         Same("m_nSensitivity", "m_iSensIndex"), Same("m_bAuxSignal", "m_bAuxRecording"),
         Same("m_bHighResAdc", "m_bHighResolutionAdc")},
        {auxInterval, Clear(RulePhase::After, "", "m_fSampleInterval", Op::Below, 0.001999, "m_bHighResolutionAdc")},
        {{"m_fItSampleInterval", "m_fSampleInterval"}}));
    // The electrolysis potential is stored in m_fInitE, so it is rounded to the millivolt together
    // with the initial potentials of other techniques.
    t.cases.push_back(Case(TECH_BE, "CBeWk",
                           {Same("m_fElectrolysisE", "m_fInitE"), Same("m_fSampleInterval", "m_fSampleInterval"),
                            Same("m_fEndCurrentRatio", "m_fEndCurrentRatio"), Same("m_fPreelecE", "m_fPreelecE"),
                            Same("m_fPreelecTime", "m_fPreelecTime")}));
    // Cycles are bound straight to m_fCycles, so nothing is derived from m_fSegments. Modulation
    // frequency and amplitude share their fields with the square wave and A.C. techniques.
    t.cases.push_back(Case(TECH_HMV, "CHmvWk",
                           {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
                            Same("m_fRotationRate", "m_fRotationRate"), Whole("m_nModFrequency", "m_fFrequency"),
                            Same("m_fModAmplitude", "m_fAmplitude"), Whole("m_nCycles", "m_fCycles"),
                            Same("m_fQuietTime", "m_fQuietTime"), Same("m_nSensIndex", "m_iSensIndex")}));
    {
        std::vector<MemberBinding> b{Same("m_fInitE", "m_fInitE"),         Same("m_fHighFreq", "m_fHighFreq"),
                                     Same("m_fLowFreq", "m_fLowFreq"),     Same("m_fAmplitude", "m_fAmplitude"),
                                     Same("m_fQuietTime", "m_fQuietTime"), Same("m_fTime1To100Hz", "m_fTime1To100Hz")};
        // Dialog cycles 0 to 4 go to m_fBandCycles[1] to [5], so that array needs at least six
        // elements. Element 0 is left to IMPT and IMPE, which keep their single cycle count there.
        for (int i = 0; i < 5; ++i) b.push_back(Whole(At("m_nCycles", i), At("m_fBandCycles", i + 1)));
        // Element 0 is also the sensitivity index of IMPT and IMPE, so a choice made in their
        // dialogs changes the first band here, and the other way round.
        for (int i = 0; i < 10; ++i) b.push_back(Same(At("m_nBandSens", i), At("m_iImpSensIndex", i)));
        b.push_back(Same("m_bFtMode", "m_bFtMode"));
        for (int i = 0; i < 5; ++i) b.push_back(Same(At("m_nPointsIndex", i), At("m_iBandPoints", i)));
        b.push_back(Same("m_nBiasIndex", "m_iBiasCurrent"));
        t.cases.push_back(Case(TECH_IMP, "CImpWkB", b));
    }
    // The cathodic and anodic times occupy the first two entries of m_fStepTime, which the step
    // techniques also use. Chronopotentiometry accepts auxiliary recording down to 0.5 ms, against
    // 5 ms for CA and IT.
    t.cases.push_back(
        Case(TECH_CP, "CCpWkB",
             {Same("m_fCathodicCurrent", "m_fCathodicCurrent"), Same("m_fAnodicCurrent", "m_fAnodicCurrent"),
              Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE"), Same("m_fCathodicTime", "m_fStepTime[0]"),
              Same("m_fAnodicTime", "m_fStepTime[1]"), Whole("m_nInitPolarity", "m_fInitPolarity"),
              Whole("m_nSegments", "m_fSegments"), Same("m_fSampleInterval", "m_fSampleInterval"),
              Same("m_nSwitchPriority", "m_iCurrentSwitchingPriority"), Same("m_bAuxSignal", "m_bAuxRecording")},
             {Clear(RulePhase::Before, "", "m_fSampleInterval", Op::Below, 0.00049999, "m_bAuxRecording"),
              Clear(RulePhase::After, "", "m_fSampleInterval", Op::Below, 0.0004999, "m_bAuxRecording")},
             kCyclesFromSegments));
    // The stripping current is shown as a magnitude; EditParameters makes it one first.
    t.cases.push_back(Case(TECH_PSA, "CPsaWkB",
                           {Same("m_fDepositE", "m_fDepositE"), Same("m_fFinalE", "m_fFinalE"),
                            Same("m_fDepositTime", "m_fDepositTime"), Same("m_fCathodicCurrent", "m_fCathodicCurrent"),
                            Same("m_fQuietTime", "m_fQuietTime"), Same("m_fSampleInterval", "m_fSampleInterval")}));
    // Sensitivity goes to m_iImpSensIndex[0], not m_iSensIndex. ApplySensitivityIndexes and
    // SetSensitivityIndex work on m_iSensIndex, so they do not touch the index chosen in this
    // dialog.
    t.cases.push_back(
        Case(TECH_IMPT, "CImptWkb",
             {Same("m_fInitE", "m_fInitE"), Same("m_fAmplitude", "m_fAmplitude"), Same("m_fFrequency", "m_fFrequency"),
              Whole("m_nCycles", "m_fBandCycles[0]"), Same("m_fSampleInterval", "m_fSampleInterval"),
              Same("m_fRunTime", "m_fRunTime"), Same("m_fQuietTime", "m_fQuietTime"),
              Same("m_nSensIndex", "m_iImpSensIndex[0]"), Same("m_nBiasIndex", "m_iBiasCurrent")}));
    // Entry 0 of the step arrays is the cleaning step, entries 1 and 2 are the two pulses. The
    // dialog's cycles are stored in m_fSegments, and m_fCycles follows from it after OK.
    t.cases.push_back(Case(
        TECH_DPA, "CDpaWk",
        {Same("m_fInitE", "m_fInitE"), Same("m_fCleaningE", "m_fStepE[0]"), Same("m_fCleaningTime", "m_fStepTime[0]"),
         Same("m_fPulseE1", "m_fStepE[1]"), Same("m_fPulseT1", "m_fStepTime[1]"), Same("m_fPulseE2", "m_fStepE[2]"),
         Same("m_fPulseT2", "m_fStepTime[2]"), Whole("m_nCycles", "m_fSegments"), Same("m_fQuietTime", "m_fQuietTime"),
         MinusOne("m_nScales", "m_iScalesDuringRun"), Same("m_nSensitivity", "m_iSensIndex"),
         Same("m_bOpenCircuitClean", "m_bOpenCircuitCleaning")},
        {}, kCyclesFromSegments));
    // There is no cleaning step here, so the three pulses start at entry 0. The third potential,
    // m_fStepE[2], is the one CheckTriplePulsePolarity takes together with the increment and the
    // final potential.
    t.cases.push_back(
        Case(TECH_TPA, "CTpaWk",
             {Same("m_fPotE1", "m_fStepE[0]"), Same("m_fPotT1", "m_fStepTime[0]"), Same("m_fPotE2", "m_fStepE[1]"),
              Same("m_fPotT2", "m_fStepTime[1]"), Same("m_fPotE3", "m_fStepE[2]"), Same("m_fPotT3", "m_fStepTime[2]"),
              Same("m_fIncrE", "m_fIncrE"), Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"),
              Whole("m_nCycles", "m_fSegments"), Same("m_fQuietTime", "m_fQuietTime"),
              MinusOne("m_nScales", "m_iScalesDuringRun"), Same("m_nSensitivity", "m_iSensIndex"),
              Same("m_bOpenCircuit", "m_bOpenCircuitCleaning")},
             {}, kCyclesFromSegments));
    // Two rounds of cleaning and two pulses fill all six entries: 0 and 3 are the cleaning steps,
    // 1 and 2 the first pair of pulses, 4 and 5 the second. Each cleaning step has its own
    // open-circuit flag.
    t.cases.push_back(Case(
        TECH_DDPA, "CDdpaWk",
        {Same("m_fCleaningE", "m_fStepE[0]"), Same("m_fCleaningTime", "m_fStepTime[0]"),
         Same("m_fPulseE1", "m_fStepE[1]"), Same("m_fPulseT1", "m_fStepTime[1]"), Same("m_fPulseE2", "m_fStepE[2]"),
         Same("m_fPulseT2", "m_fStepTime[2]"), Same("m_fCleaningE2", "m_fStepE[3]"),
         Same("m_fCleaningTime2", "m_fStepTime[3]"), Same("m_fPulseE3", "m_fStepE[4]"),
         Same("m_fPulseT3", "m_fStepTime[4]"), Same("m_fPulseE4", "m_fStepE[5]"), Same("m_fPulseT4", "m_fStepTime[5]"),
         Same("m_fInitE", "m_fInitE"), Whole("m_nCycles", "m_fSegments"), Same("m_fQuietTime", "m_fQuietTime"),
         MinusOne("m_nScales", "m_iScalesDuringRun"), Same("m_nSensitivity", "m_iSensIndex"),
         Same("m_bOpenCircuitClean", "m_bOpenCircuitCleaning"),
         Same("m_bOpenCircuitClean2", "m_bOpenCircuitCleaning2")},
        {}, kCyclesFromSegments));
    // For this technique m_fCathodicCurrent and m_fAnodicCurrent hold the initial and final
    // current, and m_fScanRate is a rate of current rather than potential. A value left by a
    // potential sweep has another meaning here.
    t.cases.push_back(Case(TECH_CPCR, "CCpcrWk",
                           {Same("m_fInitCurrent", "m_fCathodicCurrent"), Same("m_fFinalCurrent", "m_fAnodicCurrent"),
                            Same("m_fCurrentScanRate", "m_fScanRate"), Same("m_fHighE", "m_fHighE"),
                            Same("m_fLowE", "m_fLowE"), Same("m_fSampleInterval", "m_fSampleInterval")}));
    // m_bOpenCircuitCleaning means something else here: it holds the dialog's choice of an
    // open-circuit initial potential.
    t.cases.push_back(
        Case(TECH_DNPV, "CDnpvWk",
             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
              Same("m_fAmplitude", "m_fAmplitude"), Same("m_fPulseWidth1", "m_fPulseWidth"),
              Same("m_fPulseWidth2", "m_fPulseWidth2"), Same("m_fSampleWidth", "m_fSampleWidth"),
              Same("m_fPulsePeriod", "m_fPulsePeriod"), Same("m_fQuietTime", "m_fQuietTime"),
              Same("m_nSensitivity", "m_iSensIndex"), Same("m_bOpenCircuitInitE", "m_bOpenCircuitCleaning")}));
    t.cases.push_back(Case(TECH_OCPT, "COcptWka",
                           {Same("m_fRunTime", "m_fRunTime"), Same("m_fSampleInterval", "m_fSampleInterval"),
                            Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE")}));
    {
        std::vector<MemberBinding> b;
        // Each pass binds one sweep and the step after it, six pairs in all, with index i used for
        // both.
        for (int i = 0; i < 6; ++i) {
            b.push_back(Same(At("m_fSweepInitE", i), At("m_fSweepInitE", i)));
            b.push_back(Same(At("m_fSweepFinalE", i), At("m_fSweepFinalE", i)));
            b.push_back(Same(At("m_fSweepScanRate", i), At("m_fSweepScanRate", i)));
            b.push_back(Same(At("m_fStepE", i), At("m_fStepE", i)));
            b.push_back(Same(At("m_fStepTime", i), At("m_fStepTime", i)));
        }
        // The step sampling interval is kept in m_fRunTime, so a run time entered for IT or OCPT
        // appears in this dialog as that interval.
        for (MemberBinding m : {Same("m_fInitE", "m_fInitE"), Same("m_fSampleInterval", "m_fSampleInterval"),
                                Same("m_fStepSampleInterval", "m_fRunTime"), Same("m_fQuietTime", "m_fQuietTime"),
                                Same("m_iSensIndex", "m_iSensIndex")})
            b.push_back(m);
        t.cases.push_back(Case(TECH_SSF, "CSsf", b));
    }
    for (auto [id, cls] : {std::pair{TECH_IMPE, "CImpeWkB"}})
        t.cases.push_back(
            Case(id, cls,
                 {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
                  Same("m_fAmplitude", "m_fAmplitude"), Same("m_fFrequency", "m_fFrequency"),
                  Whole("m_nCycles", "m_fBandCycles[0]"), Same("m_fQuietTime", "m_fQuietTime"),
                  Same("m_nSensIndex", "m_iImpSensIndex[0]"), Same("m_nBiasIndex", "m_iBiasCurrent")}));
    {
        // Steps 1 to 6 are the first step arrays, steps 7 to 12 the second.
        std::vector<MemberBinding> b;
        // The step arrays have six entries, so later steps spill into the sweep arrays: dialog
        // step index 8 has its potential in m_fSweepInitE[2] and its time in m_fSweepFinalE[2].
        // Those entries are also the sweep limits of SSF, so editing one technique overwrites
        // values of the other.
        for (int i = 0; i < 12; ++i)
            b.push_back(Same(At("m_fStepE", i), i < 6 ? At("m_fStepE", i) : At("m_fSweepInitE", i - 6)));
        for (int i = 0; i < 12; ++i)
            b.push_back(Same(At("m_fStepTime", i), i < 6 ? At("m_fStepTime", i) : At("m_fSweepFinalE", i - 6)));
        for (MemberBinding m : {Same("m_fInitE", "m_fInitE"), Whole("m_nCycles", "m_fCycles"),
                                Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fQuietTime", "m_fQuietTime"),
                                Same("m_nSensitivity", "m_iSensIndex")})
            b.push_back(m);
        t.cases.push_back(Case(TECH_STEP, "CStepWkB", b));
    }
    {
        std::vector<MemberBinding> b;
        for (int i = 0; i < 6; ++i) b.push_back(Same(At("m_fStepE", i), At("m_fStepE", i)));
        for (int i = 0; i < 6; ++i) b.push_back(Same(At("m_fStepTime", i), At("m_fStepTime", i)));
        // 2 * i + 1 gives elements 1, 3 and 5 of m_fSweepScanRate. CheckSpecialSteps is later
        // given the whole array, so the places must agree with what it expects.
        for (int i = 0; i < 3; ++i) b.push_back(Same(At("m_fStepSampleWidth", i), At("m_fSweepScanRate", 2 * i + 1)));
        for (MemberBinding m : {Same("m_fInitE", "m_fInitE"), Whole("m_nCycles", "m_fCycles"),
                                Same("m_fQuietTime", "m_fQuietTime"), Same("m_nSensitivity", "m_iSensIndex")})
            b.push_back(m);
        t.cases.push_back(Case(TECH_SSTEP, "CSstep", b));
    }
    {
        std::vector<MemberBinding> b;
        // Same layout as the twelve potential steps, but the numbers are currents: m_fStepE and
        // m_fSweepInitE hold no potentials while this technique is selected.
        for (int i = 0; i < 12; ++i)
            b.push_back(Same(At("m_fStepCurrent", i), i < 6 ? At("m_fStepE", i) : At("m_fSweepInitE", i - 6)));
        for (int i = 0; i < 12; ++i)
            b.push_back(Same(At("m_fStepTime", i), i < 6 ? At("m_fStepTime", i) : At("m_fSweepFinalE", i - 6)));
        for (MemberBinding m : {Whole("m_nCycles", "m_fCycles"), Same("m_fSampleInterval", "m_fSampleInterval"),
                                Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE")})
            b.push_back(m);
        t.cases.push_back(Case(TECH_ISTEP, "CCpcs", b));
    }
    {
        std::vector<MemberBinding> b;
        for (int i = 0; i < 6; ++i) b.push_back(Same(At("m_fStepE", i), At("m_fStepE", i)));
        for (int i = 0; i < 6; ++i) b.push_back(Same(At("m_fStepTime", i), At("m_fStepTime", i)));
        // Unlike the table of CParamWkA, this one binds the dialog's scales choice to
        // m_iScalesDuringRun, so the choice is shared with the other amperometric techniques.
        for (MemberBinding m : {Whole("m_nCycles", "m_fCycles"), Same("m_fQuietTime", "m_fQuietTime"),
                                MinusOne("m_nScales", "m_iScalesDuringRun"), Same("m_nSensitivity", "m_iSensIndex")})
            b.push_back(m);
        t.cases.push_back(Case(TECH_IPAD, "CIpad", b));
    }
    // Cycles are bound with Same, not with Whole as elsewhere, because this dialog's member is the
    // float m_fCycles rather than an integer count.
    t.cases.push_back(Case(TECH_SWG, "CSwg",
                           {Same("m_fStepEi", "m_fInitE"), Same("m_fStepEf", "m_fFinalE"),
                            Same("m_fFrequency", "m_fFrequency"), Same("m_fCycles", "m_fCycles")}));
    // On, off and sonication times take entries 0, 1 and 2 of m_fStepTime, and m_iBiasCurrent
    // tells with which current setting sonication runs. The call to LimitSonicationTimer in
    // CheckParameters relies on exactly this order.
    t.cases.push_back(Case(TECH_SONIC, "CSonicWkB",
                           {Same("m_fOnTime", "m_fStepTime[0]"), Same("m_fOffTime", "m_fStepTime[1]"),
                            Same("m_fSonicTime", "m_fStepTime[2]"), Same("m_fCurrent", "m_fCathodicCurrent"),
                            Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fSonicIntensity", "m_fAmplitude"),
                            Whole("m_nCycles", "m_fCycles"), Same("m_nSonicOnWhen", "m_iBiasCurrent")}));
    return t;
}

// Sonication lasts no longer than the timer of the current setting it runs under: the off
// timer with the current off, the on timer with it on.
void LimitSonicationTimer(int currentOn, float onTimer, float offTimer, float& sonicationTimer)
{
    // With an on timer of 5, an off timer of 3 and sonication of 4, the current off cuts
    // sonication to 3, while the current on leaves it at 4. A setting other than 0 or 1 changes
    // nothing.
    if (currentOn == 0 && sonicationTimer > offTimer) sonicationTimer = offTimer;
    if (currentOn == 1 && sonicationTimer > onTimer) sonicationTimer = onTimer;
}

// Impedance by FT: the summed sine amplitude stays within 2.25 V.
void LimitFtAmplitude(int ftMode, float& amplitude)
{
    // 2.25 is exact as a float, so an amplitude of exactly 2.25 passes unchanged and 3.0 becomes
    // 2.25. Without FT mode the amplitude is left alone.
    if (ftMode && static_cast<double>(amplitude) > 2.25) amplitude = 2.25f;
}

} // namespace

FieldList CParamWkB::Fields()
{
    // The strings must match the names used in the table. The list also covers members that no
    // dialog binds, such as m_iModel and m_fSensitivity, and arrays are entered whole.
    FieldList f;
    f.Add("m_bOpenCircuitCleaning", m_bOpenCircuitCleaning)
        .Add("m_bOpenCircuitCleaning2", m_bOpenCircuitCleaning2)
        .Add("m_bAutoSens", m_bAutoSens)
        .Add("m_bFtMode", m_bFtMode)
        .Add("m_bAuxRecording", m_bAuxRecording)
        .Add("m_bCompleteCycles", m_bCompleteCycles)
        .Add("m_bHighResolutionAdc", m_bHighResolutionAdc)
        .Add("m_bOcpCenter", m_bOcpCenter)
        .Add("m_iImpSensIndex", m_iImpSensIndex)
        .Add("m_iBiasCurrent", m_iBiasCurrent)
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
        .Add("m_fTime1To100Hz", m_fTime1To100Hz)
        .Add("m_fBandCycles", m_fBandCycles)
        .Add("m_fDepositE", m_fDepositE)
        .Add("m_fDepositTime", m_fDepositTime)
        .Add("m_fCathodicCurrent", m_fCathodicCurrent)
        .Add("m_fAnodicCurrent", m_fAnodicCurrent)
        .Add("m_fRotationRate", m_fRotationRate)
        .Add("m_iModel", m_iModel)
        .Add("m_iScalesDuringRun", m_iScalesDuringRun)
        .Add("m_fStepE", m_fStepE)
        .Add("m_fStepTime", m_fStepTime)
        .Add("m_fSweepInitE", m_fSweepInitE)
        .Add("m_fSweepFinalE", m_fSweepFinalE)
        .Add("m_fSweepScanRate", m_fSweepScanRate);
    return f;
}

const TechniqueTable& CParamWkB::Table()
{
    // Built on the first call and then shared by all records of this class, so the table must not
    // hold anything that belongs to a single record.
    static const TechniqueTable table = MakeTable();
    return table;
}

const SensitivityScale& CParamWkB::Scale()
{
    // 34 is the number of entries in kScale and thus the position of the first charge range;
    // TECH_CC is the technique those ranges belong to. Lengthening kScale means changing this
    // number and the ladder with it, and it shifts the positions of the charge ranges in records
    // already filled. Keep leaves a value at or below the last threshold, 5.001e-13, as it is.
    static const SensitivityScale scale{kScale, kLadder, SensitivityScale::BelowLast::Keep, 34, kChargeRanges, TECH_CC};
    return scale;
}

int CParamWkB::EditParameters()
{
    // The sign is dropped in the record itself before the dialog opens, so a current of -0.001
    // stays 0.001 even after Cancel.
    if (m_iTechnique == TECH_PSA && m_fCathodicCurrent < 0.0f) m_fCathodicCurrent = -m_fCathodicCurrent;
    return EditSeriesRecord(*this);
}

// Goes from index to value. Call it after setting m_iSensIndex directly, since m_fSensitivity does
// not follow by itself.
void CParamWkB::ApplySensitivityIndexes() { Scale().ApplyIndex(m_iSensIndex, m_fSensitivity); }

// Goes from value to index, reading the ladder from the top: 0.003 exceeds 0.002001 first, so it
// becomes index 4 and 0.005. The technique is needed because charge ranges repeat values of the
// main scale.
void CParamWkB::SetSensitivityIndex() { Scale().SetIndexFromValue(m_iTechnique, m_iSensIndex, m_fSensitivity); }

void CParamWkB::CheckParameters() { CheckParameters(CurrentParamCheckEnvironment()); }

// Each stage works on results of the one before, so their order matters. The environment is used
// only for the data length in the special steps check.
void CParamWkB::CheckParameters(const ParamCheckEnvironment& env)
{
    // Rounding comes first so that the window and polarity below are worked out from the
    // potentials that will be kept.
    RoundPotentialsToMillivolt(m_fInitE, m_fHighE, m_fLowE, m_fFinalE);
    SnapQuietTime(m_fQuietTime);

    // CV and CA have their own limits around an initial potential. The second group has limits but
    // no initial potential in its dialogs, so the limits are only put in order. Other techniques
    // get their window from the initial and final potentials.
    switch (m_iTechnique) {
    case TECH_CV:
    case TECH_CA: LimitsToInit(m_fInitE, m_fHighE, m_fLowE, m_fInitPolarity); break;
    case TECH_CP:
    case TECH_CPCR:
    case TECH_OCPT:
    case TECH_ISTEP: SwapLimitsIfReversed(m_fLowE, m_fHighE); break;
    default: WindowFromInitAndFinal(m_fInitE, m_fFinalE, m_fHighE, m_fLowE, m_fInitPolarity); break;
    }

    // Puts each technique's values on its own grid or within its own limits. TPA depends on the
    // stage above, which has already dealt with the polarity passed to it here.
    switch (m_iTechnique) {
    case TECH_CV:
    case TECH_LSV: CheckSweepIntervalLadder(m_fSampleInterval); break;
    case TECH_SCV: CheckStaircaseIncrement(m_fIncrE, m_fPulsePeriod); break;
    case TECH_CA:
    case TECH_CC: CheckPulseWidthLadder(m_fPulseWidth); break;
    case TECH_DPV:
    case TECH_NPV:
    case TECH_SWV:
    case TECH_DNPV: SnapPulseGrid(m_fIncrE, m_fPulseWidth, m_fPulseWidth2, m_fPulsePeriod); break;
    case TECH_ACV:
    case TECH_SHACV: SnapIncrement(m_fIncrE); break;
    case TECH_IT: CheckTimeBaseRunTime(m_fRunTime, m_fSampleInterval, ZeroValuePolicy::SkipRule); break;
    case TECH_BE: CheckBulkElectrolysis(m_fSampleInterval, m_fPreelecTime); break;
    case TECH_HMV: CheckHydrodynamicModulation(m_fIncrE, m_fRotationRate, m_fAmplitude); break;
    case TECH_IMP: CheckImpedanceDecades(m_fHighFreq, m_fLowFreq, ImpedanceDecades::UpTo100kHz); break;
    // m_fBandCycles[0] is the cycle count of the IMPT dialog, not one of the impedance bands.
    case TECH_IMPT:
        CheckImpedanceTimeInterval(m_fFrequency, m_fSampleInterval, m_fBandCycles[0], 5.0f, ZeroValuePolicy::SkipRule);
        break;
    case TECH_TPA: CheckTriplePulsePolarity(m_fIncrE, m_fFinalE, m_fStepE[2], m_fInitPolarity); break;
    case TECH_SSTEP: CheckSpecialSteps(m_fStepTime, m_fSweepScanRate, m_fCycles, env.dataLength); break;
    case TECH_SONIC: LimitSonicationTimer(m_iBiasCurrent, m_fStepTime[0], m_fStepTime[1], m_fStepTime[2]); break;
    default: break;
    }

    // Runs after the grids because sample widths are limited by pulse widths and periods, and
    // those may just have been changed. Checked earlier, a sample width could fit the old period
    // and no longer fit the new one.
    switch (m_iTechnique) {
    case TECH_SCV: CheckStaircaseSampleWidth(m_fSampleWidth, m_fPulsePeriod); break;
    case TECH_DPV:
    case TECH_NPV: CheckPulseTiming(m_fPulseWidth, m_fSampleWidth, m_fPulsePeriod); break;
    case TECH_IMP: LimitFtAmplitude(m_bFtMode, m_fAmplitude); break;
    case TECH_DNPV: CheckDoublePulseThirds(m_fPulseWidth, m_fPulseWidth2, m_fSampleWidth, m_fPulsePeriod); break;
    default: break;
    }
}

} // namespace qrx
