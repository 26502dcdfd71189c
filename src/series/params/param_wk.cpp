/*
 * Describes the CParamWk record by tables and corrects its values. MakeTable lists, for each
 * technique, the dialog class and which dialog member belongs to which record field, using the
 * names that Fields enters; EditParameters hands the record to the shared EditSeriesRecord. Scale
 * holds the sensitivity steps used to turn an index into a value and back. CheckAnalyzerParameters
 * adjusts the fields in place in four stages, each working on what the earlier ones left, and
 * serves CParamWkA as well.
 */
#include "series/params/param_wk.h"

#include <span>
#include <string>
#include <type_traits>

#include "series/params/param_wk_a.h"
#include "techniques/check_families.h"
#include "techniques/param_rules.h"
#include "techniques/technique_id.h"

namespace qrx {

namespace {

using namespace analyzer_table;

// 1, 0.5, 0.2 times the decades from 0.1 A/V down to 1e-12 A/V.
constexpr std::array<float, 34> kScale125{0.1f,   0.05f,  0.02f,  0.01f,  5e-3f,  2e-3f,  1e-3f, 5e-4f,  2e-4f,
                                          1e-4f,  5e-5f,  2e-5f,  1e-5f,  5e-6f,  2e-6f,  1e-6f, 5e-7f,  2e-7f,
                                          1e-7f,  5e-8f,  2e-8f,  1e-8f,  5e-9f,  2e-9f,  1e-9f, 5e-10f, 2e-10f,
                                          1e-10f, 5e-11f, 2e-11f, 1e-11f, 5e-12f, 2e-12f, 1e-12f};
// A value just above the next lower entry (its leading digit followed by 001) takes the entry.
constexpr std::array<SensLadderRow, 34> kLadder125{{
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

// Automatic sensitivity only at slow scans: cleared above 0.010001 V/s, before the dialog opens
// and again on the values taken back.
FieldRule SlowScanAutoSens()
{
    // The rule names the same field as flag and as target, and its value is 0, so it can switch
    // automatic sensitivity off but never on.
    FieldRule r;
    r.flag = "m_bAutoSens";
    r.field = "m_fScanRate";
    r.op = FieldRule::Op::Above;
    // The small excess over 0.01 leaves room for rounding in the float field: a scan rate of 0.01
    // V/s keeps the setting, 0.02 V/s clears it.
    r.threshold = 0.010001;
    r.target = "m_bAutoSens";
    r.value = 0;
    return r;
}

TechniqueTable MakeTable()
{
    // In a binding the dialog member comes first and the record field second; a single name means
    // both are called the same. Whole is used where the dialog has an int and the record a float.
    // The record names repeat the strings in Fields, so a field renamed there has to be renamed
    // here too.
    TechniqueTable t;
    auto& cases = t.cases;

    // The closing true is given to just those cases that bind m_fSegments, here and further down.
    TechniqueCase cv = Case(TECH_CV, "CCvWk",
                            {Same("m_fInitE"), Same("m_fHighE"), Same("m_fLowE"), Same("m_fScanRate"),
                             Whole("m_nSegments", "m_fSegments"), Same("m_fSampleInterval"), Same("m_fQuietTime"),
                             Same("m_nSensIndex", "m_iSensIndex"), Whole("m_nPolarity", "m_fInitPolarity"),
                             Same("m_bAutoSens"), Same("m_bCompleteCycles")},
                            true);
    // The rules are set before push_back because the table receives a copy; a rule added to cv
    // afterwards would not reach it.
    cv.rules = {SlowScanAutoSens()};
    cases.push_back(cv);

    TechniqueCase lsv = Case(TECH_LSV, "CLsvWk",
                             {Same("m_fInitE"), Same("m_fFinalE"), Same("m_fScanRate"), Same("m_fSampleInterval"),
                              Same("m_fQuietTime"), Same("m_nSensIndex", "m_iSensIndex"), Same("m_bAutoSens")});
    lsv.rules = {SlowScanAutoSens()};
    cases.push_back(lsv);

    // The step period is kept in m_fPulsePeriod and the sampling width in m_fSampleWidth, the two
    // fields the staircase checks work on.
    cases.push_back(
        Case(TECH_SCV, "CScvWk",
             {Same("m_fInitE"), Same("m_fFinalE"), Same("m_fIncrE"), Same("m_fSamplingWidth", "m_fSampleWidth"),
              Same("m_fStepPeriod", "m_fPulsePeriod"), Same("m_fQuietTime"), Same("m_nSensIndex", "m_iSensIndex")}));
    // The hold time is kept in m_fPreelecTime, which bulk electrolysis also uses for its own time,
    // so the two techniques share one stored value.
    cases.push_back(Case(TECH_TAFEL, "CTafelWk",
                         {Same("m_fInitE"), Same("m_fFinalE"), Whole("m_nSegments", "m_fSegments"),
                          Same("m_fHoldTime", "m_fPreelecTime"), Same("m_fScanRate"), Same("m_fQuietTime")},
                         true));
    // The number of steps is kept as m_fSegments, for example 2 steps as 2.0. High and low limits
    // come from the dialog, which is why the checks treat this technique like cyclic voltammetry.
    cases.push_back(Case(TECH_CA, "CCaWk",
                         {Same("m_fInitE"), Same("m_fHighE"), Same("m_fLowE"), Whole("m_nSteps", "m_fSegments"),
                          Same("m_fSampleInterval"), Same("m_fPulseWidth"), Same("m_fQuietTime"),
                          Same("m_nSensitivity", "m_iSensIndex"), Whole("m_nInitPolarity", "m_fInitPolarity")},
                         true));
    // Unlike the previous case this dialog gives a final potential and no limits; the second stage
    // of the checks works out the window from the initial and final values.
    cases.push_back(
        Case(TECH_CC, "CCcWk",
             {Same("m_fInitE"), Same("m_fFinalE"), Whole("m_nSteps", "m_fSegments"), Same("m_fSampleInterval"),
              Same("m_fPulseWidth"), Same("m_fQuietTime"), Same("m_nSensitivity", "m_iSensIndex")},
             true));
    cases.push_back(Case(TECH_DPV, "CDpvWk",
                         {Same("m_fInitE"), Same("m_fFinalE"), Same("m_fIncrE"), Same("m_fAmplitude"),
                          Same("m_fPulseWidth"), Same("m_fSampleWidth"), Same("m_fPulsePeriod"), Same("m_fQuietTime"),
                          Same("m_nSensitivity", "m_iSensIndex")}));
    cases.push_back(
        Case(TECH_NPV, "CNpvWk",
             {Same("m_fInitE"), Same("m_fFinalE"), Same("m_fIncrE"), Same("m_fPulseWidth"), Same("m_fSampleWidth"),
              Same("m_fPulsePeriod"), Same("m_fQuietTime"), Same("m_nSensitivity", "m_iSensIndex")}));
    // No pulse width or period is bound here, yet the pulse grid check of this technique is also
    // given those fields, with whatever the record holds.
    cases.push_back(Case(TECH_SWV, "CSwvWk",
                         {Same("m_fInitE"), Same("m_fFinalE"), Same("m_fIncrE"), Same("m_fAmplitude"),
                          Same("m_fFrequency"), Same("m_fQuietTime"), Same("m_nSensitivity", "m_iSensIndex")}));
    // Automatic sensitivity is offered without the slow-scan rule, as this technique has no scan
    // rate member.
    cases.push_back(Case(TECH_ACV, "CAcvWk",
                         {Same("m_fInitE"), Same("m_fFinalE"), Same("m_fIncrE"), Same("m_fAmplitude"),
                          Same("m_fFrequency"), Same("m_fSamplePeriod", "m_fPulsePeriod"), Same("m_fQuietTime"),
                          Same("m_nSensIndex", "m_iSensIndex"), Same("m_bAutoSens")}));
    // Same fields as the case before, except that automatic sensitivity is not offered.
    cases.push_back(
        Case(TECH_SHACV, "CShacvWk",
             {Same("m_fInitE"), Same("m_fFinalE"), Same("m_fIncrE"), Same("m_fAmplitude"), Same("m_fFrequency"),
              Same("m_fSamplePeriod", "m_fPulsePeriod"), Same("m_fQuietTime"), Same("m_nSensIndex", "m_iSensIndex")}));
    TechniqueCase it = Case(TECH_IT, "CItWk",
                            {Same("m_fInitE"), Same("m_fRunTime"), Same("m_fSampleInterval"), Same("m_fQuietTime"),
                             Same("m_nSensitivity", "m_iSensIndex")});
    // m_fItSampleInterval has no member in this dialog; the derived pair ties it to
    // m_fSampleInterval, which the user edits.
    it.derived = {{"m_fItSampleInterval", "m_fSampleInterval"}};
    cases.push_back(it);
    // The electrolysis potential is stored in m_fInitE, so the rounding of potentials in the first
    // stage of the checks covers it.
    cases.push_back(Case(TECH_BE, "CBeWk",
                         {Same("m_fElectrolysisE", "m_fInitE"), Same("m_fSampleInterval"), Same("m_fEndCurrentRatio"),
                          Same("m_fPreelecE"), Same("m_fPreelecTime")}));
    // The modulation frequency and amplitude share m_fFrequency and m_fAmplitude with the other
    // techniques. The cycles go to m_fCycles here, not to m_fSegments.
    cases.push_back(
        Case(TECH_HMV, "CHmvWk",
             {Same("m_fInitE"), Same("m_fFinalE"), Same("m_fIncrE"), Same("m_fRotationRate"),
              Whole("m_nModFrequency", "m_fFrequency"), Same("m_fModAmplitude", "m_fAmplitude"),
              Whole("m_nCycles", "m_fCycles"), Same("m_fQuietTime"), Same("m_nSensIndex", "m_iSensIndex")}));

    std::vector<MemberBinding> imp{Same("m_fInitE"), Same("m_fHighFreq"), Same("m_fLowFreq"), Same("m_fAmplitude"),
                                   Same("m_fQuietTime")};
    // The dialog's four cycle counts go one element up: m_nCycles[0] to m_fBandCycles[1], and
    // m_nCycles[3] to m_fBandCycles[4]. Element 0 is left out because the two single-frequency
    // impedance cases below keep their cycles there.
    for (int i = 0; i < 4; ++i) imp.push_back(Whole(At("m_nCycles", i).c_str(), At("m_fBandCycles", i + 1)));
    // The nine band sensitivities keep their index. Element 0 is also bound by those two cases, so
    // a change made in one technique shows up in the others.
    for (int i = 0; i < 9; ++i) imp.push_back(Same(At("m_nBandSens", i).c_str(), At("m_iImpSensIndex", i)));
    imp.push_back(Same("m_bZeroCorrection"));
    cases.push_back(Case(TECH_IMP, "CImpWk", imp));

    // Elements 0 and 1 of the step times hold the cathodic and anodic times; the checks pass the
    // same two elements when they adjust the sample interval.
    cases.push_back(Case(TECH_CP, "CCpWk",
                         {Same("m_fCathodicCurrent"), Same("m_fAnodicCurrent"), Same("m_fHighE"), Same("m_fLowE"),
                          Same("m_fCathodicTime", "m_fStepTime[0]"), Same("m_fAnodicTime", "m_fStepTime[1]"),
                          Whole("m_nInitPolarity", "m_fInitPolarity"), Whole("m_nSegments", "m_fSegments"),
                          Same("m_fSampleInterval"), Same("m_nSwitchPriority", "m_iCurrentSwitchingPriority")},
                         true));
    // The stripping current is stored as the cathodic current, so it shares its value with
    // chronopotentiometry.
    cases.push_back(
        Case(TECH_PSA, "CPsaWk",
             {Same("m_fDepositionE", "m_fDepositE"), Same("m_fFinalE"), Same("m_fDepositionTime", "m_fDepositTime"),
              Same("m_fStripCurrent", "m_fCathodicCurrent"), Same("m_fQuietTime")}));
    // Only one frequency is measured, so element 0 of the band arrays serves for its cycles and
    // sensitivity. The checks read the cycles from that same element.
    cases.push_back(Case(TECH_IMPT, "CImptWk",
                         {Same("m_fInitE"), Same("m_fAmplitude"), Same("m_fFrequency"),
                          Whole("m_nCycles", "m_fBandCycles[0]"), Same("m_fSampleInterval"), Same("m_fRunTime"),
                          Same("m_fQuietTime"), Same("m_nSensIndex", "m_iImpSensIndex[0]")}));
    // Cleaning takes element 0 and the two pulses elements 1 and 2, for potentials and times
    // alike. The dialog's cycles are stored in m_fSegments.
    cases.push_back(
        Case(TECH_DPA, "CDpaWk",
             {Same("m_fInitE"), Same("m_fCleaningE", "m_fStepE[0]"), Same("m_fPulseE1", "m_fStepE[1]"),
              Same("m_fPulseE2", "m_fStepE[2]"), Same("m_fCleaningTime", "m_fStepTime[0]"),
              Same("m_fPulseT1", "m_fStepTime[1]"), Same("m_fPulseT2", "m_fStepTime[2]"),
              Whole("m_nCycles", "m_fSegments"), Same("m_fQuietTime"), MinusOne("m_nScales", "m_iScalesDuringRun"),
              Same("m_nSensitivity", "m_iSensIndex"), Same("m_bOpenCircuitClean", "m_bOpenCircuitCleaning")},
             true));
    // The third potential goes to element 2, which the polarity check for this technique reads
    // together with the increment and the final potential.
    cases.push_back(
        Case(TECH_TPA, "CTpaWk",
             {Same("m_fPotE1", "m_fStepE[0]"), Same("m_fPotE2", "m_fStepE[1]"), Same("m_fPotE3", "m_fStepE[2]"),
              Same("m_fPotT1", "m_fStepTime[0]"), Same("m_fPotT2", "m_fStepTime[1]"),
              Same("m_fPotT3", "m_fStepTime[2]"), Same("m_fIncrE"), Same("m_fInitE"), Same("m_fFinalE"),
              Whole("m_nCycles", "m_fSegments"), Same("m_fQuietTime"), MinusOne("m_nScales", "m_iScalesDuringRun"),
              Same("m_nSensitivity", "m_iSensIndex"), Same("m_bOpenCircuit", "m_bOpenCircuitCleaning")},
             true));
    // Two groups of three follow each other: elements 0 to 2 hold the first cleaning and its
    // pulses, elements 3 to 5 the second. Potentials and times use the same positions, so a step
    // keeps one index in both arrays.
    cases.push_back(Case(
        TECH_DDPA, "CDdpaWk",
        {Same("m_fCleaningE", "m_fStepE[0]"), Same("m_fPulseE1", "m_fStepE[1]"), Same("m_fPulseE2", "m_fStepE[2]"),
         Same("m_fCleaningE2", "m_fStepE[3]"), Same("m_fPulseE3", "m_fStepE[4]"), Same("m_fPulseE4", "m_fStepE[5]"),
         Same("m_fCleaningTime", "m_fStepTime[0]"), Same("m_fPulseT1", "m_fStepTime[1]"),
         Same("m_fPulseT2", "m_fStepTime[2]"), Same("m_fCleaningTime2", "m_fStepTime[3]"),
         Same("m_fPulseT3", "m_fStepTime[4]"), Same("m_fPulseT4", "m_fStepTime[5]"), Same("m_fInitE"),
         Whole("m_nCycles", "m_fSegments"), Same("m_fQuietTime"), MinusOne("m_nScales", "m_iScalesDuringRun"),
         Same("m_nSensitivity", "m_iSensIndex"), Same("m_bOpenCircuitClean", "m_bOpenCircuitCleaning"),
         Same("m_bOpenCircuitClean2", "m_bOpenCircuitCleaning2")},
        true));
    // The current ramp borrows fields: it starts from m_fCathodicCurrent, ends at
    // m_fAnodicCurrent, and keeps its rate in amperes, not volts, in m_fScanRate.
    cases.push_back(Case(TECH_CPCR, "CCpcrWk",
                         {Same("m_fInitCurrent", "m_fCathodicCurrent"), Same("m_fFinalCurrent", "m_fAnodicCurrent"),
                          Same("m_fHighE"), Same("m_fLowE"), Same("m_fCurrentScanRate", "m_fScanRate"),
                          Same("m_fSampleInterval")}));
    // The choice of open circuit as initial potential uses m_bOpenCircuitCleaning, the flag the
    // multi-pulse cases use for cleaning.
    cases.push_back(Case(TECH_DNPV, "CDnpvWk",
                         {Same("m_fInitE"), Same("m_fFinalE"), Same("m_fIncrE"), Same("m_fAmplitude"),
                          Same("m_fPulseWidth1", "m_fPulseWidth"), Same("m_fPulseWidth2"), Same("m_fSampleWidth"),
                          Same("m_fPulsePeriod"), Same("m_fQuietTime"), Same("m_nSensitivity", "m_iSensIndex"),
                          Same("m_bOpenCircuitInitE", "m_bOpenCircuitCleaning")}));
    cases.push_back(Case(TECH_OCPT, "COcptWk", {Same("m_fRunTime"), Same("m_fHighE"), Same("m_fLowE")}));

    std::vector<MemberBinding> ssf;
    // Five arrays of six elements give 30 bindings, one whole array after another, from
    // m_fSweepInitE[0] to m_fStepTime[5].
    for (const char* array : {"m_fSweepInitE", "m_fSweepFinalE", "m_fSweepScanRate", "m_fStepE", "m_fStepTime"})
        for (int i = 0; i < 6; ++i) ssf.push_back(Same(At(array, i).c_str(), At(array, i)));
    // The sampling interval of the steps is kept in m_fRunTime, as m_fSampleInterval already holds
    // that of the sweeps.
    for (MemberBinding b : {Same("m_fInitE"), Same("m_fSampleInterval"), Same("m_fStepSampleInterval", "m_fRunTime"),
                            Same("m_fQuietTime"), Same("m_iSensIndex")})
        ssf.push_back(b);
    cases.push_back(Case(TECH_SSF, "CSsf", ssf));

    cases.push_back(Case(TECH_IMPE, "CImpEWk",
                         {Same("m_fInitE"), Same("m_fFinalE"), Same("m_fIncrE"), Same("m_fAmplitude"),
                          Same("m_fFrequency"), Whole("m_nCycles", "m_fBandCycles[0]"), Same("m_fQuietTime"),
                          Same("m_nSensIndex", "m_iImpSensIndex[0]")}));

    std::vector<MemberBinding> mps;
    // Gives twelve bindings, the six potentials first and then the six times; dialog and record
    // use the same names and indexes.
    for (const char* array : {"m_fStepE", "m_fStepTime"})
        for (int i = 0; i < 6; ++i) mps.push_back(Same(At(array, i).c_str(), At(array, i)));
    for (MemberBinding b : {Same("m_fInitE"), Whole("m_nCycles", "m_fCycles"), Same("m_fSampleInterval"),
                            Same("m_fQuietTime"), Same("m_nSensitivity", "m_iSensIndex")})
        mps.push_back(b);
    cases.push_back(Case(TECH_STEP, "CMps", mps));

    // The dialog holds twelve steps; the record has six, and steps 7 to 12 open as the dialog's
    // own empty steps.
    std::vector<MemberBinding> cpcs;
    // The step currents are stored in m_fStepE, where the multi-potential case above keeps
    // potentials. The millivolt rounding in the checks is given only the four single potentials,
    // so it does not touch these currents.
    for (int i = 0; i < 6; ++i) cpcs.push_back(Same(At("m_fStepCurrent", i).c_str(), At("m_fStepE", i)));
    for (int i = 0; i < 6; ++i) cpcs.push_back(Same(At("m_fStepTime", i).c_str(), At("m_fStepTime", i)));
    for (MemberBinding b :
         {Whole("m_nCycles", "m_fCycles"), Same("m_fSampleInterval"), Same("m_fHighE"), Same("m_fLowE")})
        cpcs.push_back(b);
    // Constant names no record field, so what these members hold has no place in the record.
    for (int i = 6; i < 12; ++i) cpcs.push_back(Constant(At("m_fStepCurrent", i), 0));
    for (int i = 6; i < 12; ++i) cpcs.push_back(Constant(At("m_fStepTime", i), 0));
    cases.push_back(Case(TECH_ISTEP, "CCpcs", cpcs));
    return t;
}

// Stage 3 of the checks for the sweeps: the first generation snaps the interval to 1 mV; the
// second raises one below 1 mV on the 1-2-5 ladder instead.
void SweepInterval(CParamWk& r) { SnapSweepInterval(r.m_fSampleInterval); }
// The overloads let the shared template make one call; the record type decides at compile time
// which interval rule runs.
void SweepInterval(CParamWkA& r) { CheckSweepIntervalLadder(r.m_fSampleInterval); }

} // namespace

// Changes the record in place and reports nothing back. The order of the stages matters: the
// window is formed from potentials already rounded, and the timing checks get widths and periods
// already on their grid. A technique missing from a switch just takes its default branch.
template <class R>
void CheckAnalyzerParameters(R& r, const ParamCheckEnvironment& env)
{
    constexpr bool generationA = std::is_same_v<R, CParamWkA>;

    // Stage 1: potentials to 1 mV, the quiet time down to 0.1 s.
    RoundPotentialsToMillivolt(r.m_fInitE, r.m_fHighE, r.m_fLowE, r.m_fFinalE);
    SnapQuietTime(r.m_fQuietTime);

    // Stage 2: the window and the initial polarity.
    switch (r.m_iTechnique) {
    // For these two the user enters the limits, so they are kept and fitted to the initial
    // potential instead of being worked out anew.
    case TECH_CV:
    case TECH_CA: LimitsToInit(r.m_fInitE, r.m_fHighE, r.m_fLowE, r.m_fInitPolarity); break;
    case TECH_CP:
        // Only the order of the limits is corrected here, as the limits are bounds entered by the
        // user: a low of 1 and a high of -1 change places.
        SwapLimitsIfReversed(r.m_fLowE, r.m_fHighE);
        HalveIntervalForShortCurrentTimes(r.m_fSampleInterval, r.m_fStepTime[0], r.m_fStepTime[1]);
        break;
    case TECH_CPCR:
    case TECH_OCPT:
    case TECH_ISTEP: SwapLimitsIfReversed(r.m_fLowE, r.m_fHighE); break;
    // Also reached by techniques whose dialog has no final potential, such as TECH_IT; the window
    // then depends on the m_fFinalE the record already holds.
    default: WindowFromInitAndFinal(r.m_fInitE, r.m_fFinalE, r.m_fHighE, r.m_fLowE, r.m_fInitPolarity); break;
    }

    // Stage 3: the grids of each technique.
    switch (r.m_iTechnique) {
    case TECH_CV:
    case TECH_LSV: SweepInterval(r); break;
    // Stage 4 uses m_fPulsePeriod again for the sampling width, so this check of the step period
    // has to come first.
    case TECH_SCV: CheckStaircaseIncrement(r.m_fIncrE, r.m_fPulsePeriod); break;
    case TECH_CA:
    case TECH_CC: CheckPulseWidthLadder(r.m_fPulseWidth); break;
    case TECH_DPV:
    case TECH_NPV:
    case TECH_SWV:
    // One grid check serves all four techniques, so it is given the second pulse width even where
    // only TECH_DNPV has a dialog member for it.
    case TECH_DNPV: SnapPulseGrid(r.m_fIncrE, r.m_fPulseWidth, r.m_fPulseWidth2, r.m_fPulsePeriod); break;
    case TECH_ACV:
    case TECH_SHACV: SnapIncrement(r.m_fIncrE); break;
    case TECH_IT: CheckTimeBaseRunTime(r.m_fRunTime, r.m_fSampleInterval, ZeroValuePolicy::SkipRule); break;
    case TECH_BE: CheckBulkElectrolysis(r.m_fSampleInterval, r.m_fPreelecTime); break;
    case TECH_HMV: CheckHydrodynamicModulation(r.m_fIncrE, r.m_fRotationRate, r.m_fAmplitude); break;
    case TECH_IMP: CheckImpedanceDecades(r.m_fHighFreq, r.m_fLowFreq, ImpedanceDecades::UpTo100kHz); break;
    case TECH_IMPT:
        // The interval is dealt with first because the run time check below takes it as this call
        // leaves it.
        CheckImpedanceTimeInterval(r.m_fFrequency, r.m_fSampleInterval, r.m_fBandCycles[0], 5.0f);
        CheckImpedanceTimeRunTime(r.m_fSampleInterval, r.m_fRunTime);
        break;
    // Runs after the second stage, so it starts from the polarity as the window step left it.
    case TECH_TPA: CheckTriplePulsePolarity(r.m_fIncrE, r.m_fFinalE, r.m_fStepE[2], r.m_fInitPolarity); break;
    // For CParamWk the branch is dropped at compile time and nothing is checked here. The spans
    // need arrays of exactly six floats. This is the one place where env is used.
    case TECH_SSTEP:
        // Elements 1, 3 and 5 of the sweep rates hold the sampling widths of steps 2, 4 and 6.
        if constexpr (generationA)
            CheckSpecialSteps(std::span<float, 6>(r.m_fStepTime), std::span<float, 6>(r.m_fSweepScanRate), r.m_fCycles,
                              env.dataLength);
        break;
    default: break;
    }

    // Stage 4: pulse timings and the A.C. frequency.
    switch (r.m_iTechnique) {
    // The sampling width is first looked at here, against the pulse width and period that the
    // third stage has put on their grid.
    case TECH_DPV:
    case TECH_NPV: CheckPulseTiming(r.m_fPulseWidth, r.m_fSampleWidth, r.m_fPulsePeriod); break;
    case TECH_DNPV:
        CheckDoublePulseThirds(r.m_fPulseWidth, r.m_fPulseWidth2, r.m_fSampleWidth, r.m_fPulsePeriod);
        break;
    case TECH_SCV: CheckStaircaseSampleWidth(r.m_fSampleWidth, r.m_fPulsePeriod); break;
    case TECH_ACV:
    case TECH_SHACV:
        // Of the four pairings of record and technique only TECH_ACV on CParamWkA stops here; the
        // other three go on.
        if (generationA && r.m_iTechnique == TECH_ACV) break;
        // The two generations differ below 1 Hz: for a frequency of 0.5, CParamWkA passes Keep and
        // CParamWk passes RaiseToOne.
        NormaliseAcFrequency(r.m_fFrequency, generationA ? AcBelowOneHz::Keep : AcBelowOneHz::RaiseToOne);
        // Has to follow the line above, since the sample period is checked against the frequency
        // as normalised there.
        CheckAcSamplePeriod(r.m_fFrequency, r.m_fPulsePeriod);
        break;
    default: break;
    }
}

// The template body is visible only in this source file, so callers elsewhere link to these two
// instances. Another record type would need its own line here and its own SweepInterval overload.
template void CheckAnalyzerParameters<CParamWk>(CParamWk&, const ParamCheckEnvironment&);
template void CheckAnalyzerParameters<CParamWkA>(CParamWkA&, const ParamCheckEnvironment&);

FieldList CParamWk::Fields()
{
    // Arrays are entered whole under their plain name, while the technique table addresses single
    // elements, for example m_fStepE[2].
    FieldList f;
    f.Add("m_bOpenCircuitCleaning", m_bOpenCircuitCleaning)
        .Add("m_bOpenCircuitCleaning2", m_bOpenCircuitCleaning2)
        .Add("m_bAutoSens", m_bAutoSens)
        .Add("m_bZeroCorrection", m_bZeroCorrection)
        .Add("m_bCompleteCycles", m_bCompleteCycles)
        .Add("m_iImpSensIndex", m_iImpSensIndex)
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

const TechniqueTable& CParamWk::Table()
{
    // Built on the first call and then shared by all records. That works because the bindings hold
    // names instead of addresses within one record.
    static const TechniqueTable table = MakeTable();
    return table;
}

const SensitivityScale& CParamWk::Scale()
{
    // The scale goes from index 0 for 0.1 A/V to index 33 for 1e-12 A/V. On the ladder 0.03 fails
    // the first row (0.05001) but passes the second (0.02001), giving index 1 and 0.05 A/V;
    // exactly 0.02 fails that row too and gets index 2, its own entry. Both arrays must keep the
    // same order and length.
    static const SensitivityScale scale{kScale125, kLadder125, SensitivityScale::BelowLast::Keep, 0, {}, -1};
    return scale;
}

int CParamWk::EditParameters() { return EditSeriesRecord(*this); }

// Goes from the index to the value, the opposite way to SetSensitivityIndex. Call it after
// changing the index, or m_fSensitivity keeps the old step.
void CParamWk::ApplySensitivityIndexes() { Scale().ApplyIndex(m_iSensIndex, m_fSensitivity); }

// Finds the index on the ladder, so a value between two steps moves up to the larger one, while a
// value on the scale keeps its place: 1e-6 gives index 15.
void CParamWk::SetSensitivityIndex() { Scale().SetIndexFromValue(m_iTechnique, m_iSensIndex, m_fSensitivity); }

// Uses the environment current at the time of the call; the overload below takes one from the
// caller.
void CParamWk::CheckParameters() { CheckParameters(CurrentParamCheckEnvironment()); }

void CParamWk::CheckParameters(const ParamCheckEnvironment& environment)
{
    CheckAnalyzerParameters(*this, environment);
}

} // namespace qrx
