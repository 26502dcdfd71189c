/*
 * Ties the parameter record to the dialogs of its techniques and corrects the values afterwards.
 * MakeTable gives a technique its dialog class, the pairs of dialog member and record field, and
 * any rules and derived fields; pairs are matched by name through Fields(), so one shared table
 * serves every record. Sensitivity is kept both as an index and as a value, with one scale
 * translating between them and to the longer lists some dialogs show. CheckParameters runs a fixed
 * sequence on the record in place: potentials first, then the potential window, then steps and
 * intervals, and last the timings that depend on them.
 */
#include "series/params/param_pw.h"

#include <cmath>
#include <string>

#include "series/params/table_makers.h"
#include "techniques/check_families.h"

namespace qrx {

namespace {

using namespace table_makers;

// The sensitivity index is the position in this array, from the coarsest scale down, so
// PositionForIndex can read a value by plain subscript. The third column of kScaleLadder repeats
// these numbers, and the two must be changed together.
constexpr std::array<float, 11> kScaleValues{0.2f,  0.01f, 1e-3f, 1e-4f,  1e-5f, 1e-6f,
                                             1e-7f, 1e-8f, 1e-9f, 1e-10f, 1e-11f};
// Each row holds a threshold, an index and the value of that index. From the second row on the
// threshold is half the value plus a small margin, so an entry of exactly half lies under it: 5e-3
// is below 0.005001 and belongs with 1e-3, not with 0.01. Thresholds must stay in falling order.
constexpr std::array<SensLadderRow, 11> kScaleLadder{{
    {0.05001, 0, 0.2f},
    {0.005001, 1, 0.01f},
    {0.0005001, 2, 1e-3f},
    {5.001e-5, 3, 1e-4f},
    {5.001e-6, 4, 1e-5f},
    {5.001e-7, 5, 1e-6f},
    {5.001e-8, 6, 1e-7f},
    {5.001e-9, 7, 1e-8f},
    {5.001e-10, 8, 1e-9f},
    {5.001e-11, 9, 1e-10f},
    {5.001e-12, 10, 1e-11f},
}};

// Finer than the record's scale: 34 entries in 1-2-5 steps against 11 indexes, so several
// positions share an index. It starts at 0.1, not 0.2, and its last three entries, 5e-12, 2e-12
// and 1e-12, lie below the last ladder threshold of 5.001e-12.
constexpr std::array<float, 34> kAnalyzerList{1e-1f,  5e-2f,  2e-2f,  1e-2f,  5e-3f,  2e-3f,  1e-3f, 5e-4f,  2e-4f,
                                              1e-4f,  5e-5f,  2e-5f,  1e-5f,  5e-6f,  2e-6f,  1e-6f, 5e-7f,  2e-7f,
                                              1e-7f,  5e-8f,  2e-8f,  1e-8f,  5e-9f,  2e-9f,  1e-9f, 5e-10f, 2e-10f,
                                              1e-10f, 5e-11f, 2e-11f, 1e-11f, 5e-12f, 2e-12f, 1e-12f};
// The first eleven entries equal kScaleValues, so position and index agree from 0 to 10. Only
// position 11, 1e-12, has no index of its own.
constexpr std::array<float, 12> kPowerStepList{0.2f,  0.01f, 1e-3f, 1e-4f,  1e-5f,  1e-6f,
                                               1e-7f, 1e-8f, 1e-9f, 1e-10f, 1e-11f, 1e-12f};

// The dialog member holds one less than the record's field, so a record value of 3 is position 2
// in the dialog. IT, DPA, TPA and DDPA use it.
MemberBinding ScalesMinusOne(const std::string& member)
{
    return {member, "m_iScalesDuringRun", BindKind::MinusOne, 0, {}};
}

// The first name follows the second: m_fCycles takes the value of m_fSegments in the techniques
// whose dialog edits only the segments, steps or cycles kept there. STEP and ISTEP bind m_fCycles
// itself and must not carry this entry, or the edited cycles would be overwritten. The vector is
// built at program start and copied by MakeTable, so Table() has to run after that.
const std::vector<DerivedField> kCyclesFollow{{"m_fCycles", "m_fSegments"}};

// The vectors are taken by value and moved into the case, so a caller may pass a temporary or keep
// its own list, as MakeTable does with dpv and acv. A technique without rules or derived fields
// simply leaves the last arguments out.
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

// Automatic sensitivity only up to ten points a second.
FieldRule AutoSensPointRate()
{
    // The rule divides scan rate by sample interval, which gives points a second, and clears the
    // flag above the threshold. At 0.1 V/s and 0.001 V that is 100, so automatic sensitivity goes
    // off; at 0.01 V/s it is 10 and stays on. The extra 0.001 keeps float rounding from tipping
    // the exact limit over.
    FieldRule r;
    r.flag = "m_bAutoSens";
    r.field = "m_fScanRate";
    r.divisor = "m_fSampleInterval";
    r.op = FieldRule::Op::Above;
    r.threshold = 10.001;
    r.target = "m_bAutoSens";
    r.value = 0;
    return r;
}

TechniqueTable MakeTable()
{
    // No divisor here: the scan rate itself is compared. The threshold sits just above 0.025, so a
    // rate of exactly 0.025 V/s keeps auxiliary recording and a faster one switches it off.
    FieldRule auxSlowScan;
    auxSlowScan.flag = "m_bAuxRecording";
    auxSlowScan.field = "m_fScanRate";
    auxSlowScan.op = FieldRule::Op::Above;
    auxSlowScan.threshold = 0.025001;
    auxSlowScan.target = "m_bAuxRecording";
    auxSlowScan.value = 0;
    // A floor, not a comparison: while auxiliary recording is on, an interval under 1 mV is raised
    // to 0.001 and a larger one is left alone. It is listed after auxSlowScan, so in list order a
    // scan too fast for auxiliary recording loses the flag first and keeps its finer interval.
    FieldRule auxMillivolt;
    auxMillivolt.flag = "m_bAuxRecording";
    auxMillivolt.target = "m_fSampleInterval";
    auxMillivolt.action = FieldRule::Action::AtLeast;
    auxMillivolt.value = 0.001;

    TechniqueTable t;
    // m_bAuxRecording has no binding in this case; the two auxiliary rules read it from the
    // record. Whole is used where the record keeps a count or a polarity as a float but the dialog
    // wants an integer.
    t.cases.push_back(Case(TECH_CV, "CCvPw",
                           {Same("m_fInitE", "m_fInitE"), Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE"),
                            Same("m_fScanRate", "m_fScanRate"), Whole("m_nSegments", "m_fSegments"),
                            Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fQuietTime", "m_fQuietTime"),
                            Same("m_nSensIndex", "m_iSensIndex"), Whole("m_nPolarity", "m_fInitPolarity"),
                            Same("m_bAutoSens", "m_bAutoSens"), Same("m_bCompleteCycles", "m_bCompleteCycles")},
                           {AutoSensPointRate(), auxSlowScan, auxMillivolt}, kCyclesFollow));
    t.cases.push_back(Case(TECH_LSV, "CLsvPw",
                           {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"),
                            Same("m_fScanRate", "m_fScanRate"), Same("m_fSampleInterval", "m_fSampleInterval"),
                            Same("m_fQuietTime", "m_fQuietTime"), Same("m_nSensIndex", "m_iSensIndex"),
                            Same("m_bAutoSens", "m_bAutoSens"), Same("m_bOcpCenter", "m_bOcpCenter")},
                           {AutoSensPointRate()}));
    // The step period lives in m_fPulsePeriod, the field that also holds the pulse period of DPV
    // and the sample period of ACV. A value set for one of these techniques is therefore what the
    // next one opens with, until RunChecks fits it to the new technique.
    t.cases.push_back(Case(TECH_SCV, "CScvPw",
                           {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
                            Whole("m_nSegments", "m_fSegments"), Same("m_fSamplingWidth", "m_fSampleWidth"),
                            Same("m_fStepPeriod", "m_fPulsePeriod"), Same("m_fQuietTime", "m_fQuietTime"),
                            Same("m_nSensIndex", "m_iSensIndex")},
                           {}, kCyclesFollow));
    // The hold time shares m_fPreelecTime with the pre-electrolysis time of BE.
    t.cases.push_back(Case(TECH_TAFEL, "CTafelPw",
                           {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"),
                            Whole("m_nSegments", "m_fSegments"), Same("m_fHoldTime", "m_fPreelecTime"),
                            Same("m_fScanRate", "m_fScanRate"), Same("m_fQuietTime", "m_fQuietTime"),
                            Same("m_bAutoSens", "m_bAutoSens"), Same("m_nSensIndex", "m_iSensIndex")},
                           {}, kCyclesFollow));
    t.cases.push_back(Case(TECH_CA, "CCaPw",
                           {Same("m_fInitE", "m_fInitE"), Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE"),
                            Whole("m_nSteps", "m_fSegments"), Same("m_fSampleInterval", "m_fSampleInterval"),
                            Same("m_fPulseWidth", "m_fPulseWidth"), Same("m_fQuietTime", "m_fQuietTime"),
                            Same("m_nSensitivity", "m_iSensIndex"), Whole("m_nInitPolarity", "m_fInitPolarity")},
                           {}, kCyclesFollow));
    // Unlike CA, this dialog sets an initial and a final potential and no limits, which is why
    // RunChecks handles CC in its default window branch.
    t.cases.push_back(
        Case(TECH_CC, "CCcPw",
             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Whole("m_nSteps", "m_fSegments"),
              Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fPulseWidth", "m_fPulseWidth"),
              Same("m_fQuietTime", "m_fQuietTime"), Same("m_nSensitivity", "m_iSensIndex")},
             {}, kCyclesFollow));
    // Also the starting point for NPV, which removes one entry by position, so the order of this
    // list matters.
    const std::vector<MemberBinding> dpv{Same("m_fInitE", "m_fInitE"),
                                         Same("m_fFinalE", "m_fFinalE"),
                                         Same("m_fIncrE", "m_fIncrE"),
                                         Same("m_fAmplitude", "m_fAmplitude"),
                                         Same("m_fPulseWidth", "m_fPulseWidth"),
                                         Same("m_fSampleWidth", "m_fSampleWidth"),
                                         Same("m_fPulsePeriod", "m_fPulsePeriod"),
                                         Same("m_fQuietTime", "m_fQuietTime"),
                                         Same("m_nSensitivity", "m_iSensIndex")};
    t.cases.push_back(Case(TECH_DPV, "CDpvPw", dpv));
    std::vector<MemberBinding> npv = dpv;
    // Index 3 counts from m_fInitE, m_fFinalE and m_fIncrE as 0 to 2. A binding inserted ahead of
    // the amplitude would make this remove the wrong one.
    npv.erase(npv.begin() + 3); // no amplitude
    t.cases.push_back(Case(TECH_NPV, "CNpvPw", npv));
    t.cases.push_back(Case(TECH_SWV, "CSwvPw",
                           {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
                            Same("m_fAmplitude", "m_fAmplitude"), Same("m_fFrequency", "m_fFrequency"),
                            Same("m_fQuietTime", "m_fQuietTime"), Same("m_nSensitivity", "m_iSensIndex")}));
    // m_bAutoSens has to stay last, because the SHACV case takes everything but the final entry.
    // The sensitivity member of both dialogs is a position in kAnalyzerList, not the record's
    // index; EditParameters names the list for the translation.
    const std::vector<MemberBinding> acv{
        Same("m_fInitE", "m_fInitE"),         Same("m_fFinalE", "m_fFinalE"),
        Same("m_fIncrE", "m_fIncrE"),         Same("m_fAmplitude", "m_fAmplitude"),
        Same("m_fFrequency", "m_fFrequency"), Same("m_fSamplePeriod", "m_fPulsePeriod"),
        Same("m_fQuietTime", "m_fQuietTime"), Same("m_nSensIndex", "m_iSensIndex"),
        Same("m_bAutoSens", "m_bAutoSens")};
    t.cases.push_back(Case(TECH_ACV, "CAcvWk", acv));
    t.cases.push_back(Case(TECH_SHACV, "CShacvWk", {acv.begin(), acv.end() - 1}));
    // The derived field keeps m_fItSampleInterval equal to the edited m_fSampleInterval, so the
    // two do not drift apart after the dialog.
    t.cases.push_back(Case(TECH_IT, "CItPw",
                           {Same("m_fInitE", "m_fInitE"), Same("m_fRunTime", "m_fRunTime"),
                            Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fQuietTime", "m_fQuietTime"),
                            ScalesMinusOne("m_nScales"), Same("m_nSensitivity", "m_iSensIndex")},
                           {}, {{"m_fItSampleInterval", "m_fSampleInterval"}}));
    t.cases.push_back(Case(TECH_BE, "CBePw",
                           {Same("m_fElectrolysisE", "m_fInitE"), Same("m_fSampleInterval", "m_fSampleInterval"),
                            Same("m_fEndCurrentRatio", "m_fEndCurrentRatio"), Same("m_fPreelecE", "m_fPreelecE"),
                            Same("m_fPreelecTime", "m_fPreelecTime")}));
    // The first two elements of m_fStepTime hold the cathodic and anodic times, in that order;
    // RunChecks reads them in the same places to shorten the sample interval.
    t.cases.push_back(
        Case(TECH_CP, "CCpPw",
             {Same("m_fCathodicCurrent", "m_fCathodicCurrent"), Same("m_fAnodicCurrent", "m_fAnodicCurrent"),
              Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE"), Same("m_fCathodicTime", "m_fStepTime[0]"),
              Same("m_fAnodicTime", "m_fStepTime[1]"), Whole("m_nInitPolarity", "m_fInitPolarity"),
              Whole("m_nSegments", "m_fSegments"), Same("m_fSampleInterval", "m_fSampleInterval"),
              Same("m_nSwitchPriority", "m_iCurrentSwitchingPriority")},
             {}, kCyclesFollow));
    // The stripping current has no field of its own and is kept in m_fCathodicCurrent.
    t.cases.push_back(Case(TECH_PSA, "CPsaPw",
                           {Same("m_fDepositionE", "m_fDepositE"), Same("m_fFinalE", "m_fFinalE"),
                            Same("m_fDepositionTime", "m_fDepositTime"), Same("m_fStripCurrent", "m_fCathodicCurrent"),
                            Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fQuietTime", "m_fQuietTime")}));
    std::vector<MemberBinding> dpa{Same("m_fInitE", "m_fInitE")};
    // The position of a name is its element in m_fStepE, and pulseT pairs with m_fStepTime in the
    // same way. DPA takes the first three names and DDPA all six, so the first pulse group keeps
    // its values when the technique changes between them. Reordering the names would move stored
    // values to other pulses.
    const char* pulseE[] = {"m_fCleaningE", "m_fPulseE1", "m_fPulseE2", "m_fCleaningE2", "m_fPulseE3", "m_fPulseE4"};
    const char* pulseT[] = {"m_fCleaningTime",  "m_fPulseT1", "m_fPulseT2",
                            "m_fCleaningTime2", "m_fPulseT3", "m_fPulseT4"};
    for (int i = 0; i < 3; ++i) dpa.push_back(Same(pulseE[i], At("m_fStepE", i)));
    for (int i = 0; i < 3; ++i) dpa.push_back(Same(pulseT[i], At("m_fStepTime", i)));
    for (MemberBinding b :
         {Whole("m_nCycles", "m_fSegments"), Same("m_fQuietTime", "m_fQuietTime"), ScalesMinusOne("m_nScales"),
          Same("m_nSensitivity", "m_iSensIndex"), Same("m_bOpenCircuitClean", "m_bOpenCircuitCleaning")})
        dpa.push_back(b);
    t.cases.push_back(Case(TECH_DPA, "CDpaPw", dpa, {}, kCyclesFollow));
    // The three potentials and times share elements 0 to 2 with the DPA pulses. Element 2, shown
    // as m_fPotE3, is the one CheckTriplePulsePolarity receives.
    std::vector<MemberBinding> tpa;
    const char* potE[] = {"m_fPotE1", "m_fPotE2", "m_fPotE3"};
    const char* potT[] = {"m_fPotT1", "m_fPotT2", "m_fPotT3"};
    for (int i = 0; i < 3; ++i) tpa.push_back(Same(potE[i], At("m_fStepE", i)));
    for (int i = 0; i < 3; ++i) tpa.push_back(Same(potT[i], At("m_fStepTime", i)));
    for (MemberBinding b :
         {Same("m_fIncrE", "m_fIncrE"), Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"),
          Whole("m_nCycles", "m_fSegments"), Same("m_fQuietTime", "m_fQuietTime"), ScalesMinusOne("m_nScales"),
          Same("m_nSensitivity", "m_iSensIndex"), Same("m_bOpenCircuit", "m_bOpenCircuitCleaning")})
        tpa.push_back(b);
    t.cases.push_back(Case(TECH_TPA, "CTpaPw", tpa, {}, kCyclesFollow));
    std::vector<MemberBinding> ddpa;
    for (int i = 0; i < 6; ++i) ddpa.push_back(Same(pulseE[i], At("m_fStepE", i)));
    for (int i = 0; i < 6; ++i) ddpa.push_back(Same(pulseT[i], At("m_fStepTime", i)));
    for (MemberBinding b :
         {Same("m_fInitE", "m_fInitE"), Whole("m_nCycles", "m_fSegments"), Same("m_fQuietTime", "m_fQuietTime"),
          ScalesMinusOne("m_nScales"), Same("m_nSensitivity", "m_iSensIndex"),
          Same("m_bOpenCircuitClean", "m_bOpenCircuitCleaning"),
          Same("m_bOpenCircuitClean2", "m_bOpenCircuitCleaning2")})
        ddpa.push_back(b);
    t.cases.push_back(Case(TECH_DDPA, "CDdpaPw", ddpa, {}, kCyclesFollow));
    // A current sweep in fields otherwise used for potentials and pulses: the two currents become
    // its start and end, and m_fScanRate is a rate of current here.
    t.cases.push_back(
        Case(TECH_CPCR, "CCpcrPw",
             {Same("m_fInitCurrent", "m_fCathodicCurrent"), Same("m_fFinalCurrent", "m_fAnodicCurrent"),
              Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE"), Same("m_fCurrentScanRate", "m_fScanRate"),
              Same("m_fSampleInterval", "m_fSampleInterval")}));
    // The first pulse width is the ordinary m_fPulseWidth and only the second has a field of its
    // own. The open-circuit choice for the initial potential reuses the cleaning flag.
    t.cases.push_back(
        Case(TECH_DNPV, "CDnpvPw",
             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
              Same("m_fAmplitude", "m_fAmplitude"), Same("m_fPulseWidth1", "m_fPulseWidth"),
              Same("m_fPulseWidth2", "m_fPulseWidth2"), Same("m_fSampleWidth", "m_fSampleWidth"),
              Same("m_fPulsePeriod", "m_fPulsePeriod"), Same("m_fQuietTime", "m_fQuietTime"),
              Same("m_nSensitivity", "m_iSensIndex"), Same("m_bOpenCircuitInitE", "m_bOpenCircuitCleaning")}));
    t.cases.push_back(Case(TECH_OCPT, "COcptPw",
                           {Same("m_fRunTime", "m_fRunTime"), Same("m_fSampleInterval", "m_fSampleInterval"),
                            Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE")}));
    // The sweep-step dialog lists the power scale, so its first entry is 0.2 A/V as here.
    std::vector<MemberBinding> ssf;
    // Five arrays of six elements give 30 bindings, with the same name on both sides. The step
    // sample interval added below is kept in m_fRunTime, so it shares that field with the run time
    // of IT and OCPT.
    for (const char* a : {"m_fSweepInitE", "m_fSweepFinalE", "m_fSweepScanRate", "m_fStepE", "m_fStepTime"})
        for (int i = 0; i < 6; ++i) ssf.push_back(Same(At(a, i), At(a, i)));
    for (MemberBinding b : {Same("m_fInitE", "m_fInitE"), Same("m_fSampleInterval", "m_fSampleInterval"),
                            Same("m_fQuietTime", "m_fQuietTime"), Same("m_iSensIndex", "m_iSensIndex"),
                            Same("m_fStepSampleInterval", "m_fRunTime"), Constant("m_bPowerSensScale", 1)})
        ssf.push_back(b);
    t.cases.push_back(Case(TECH_SSF, "CSsf", ssf));
    std::vector<MemberBinding> mps;
    // Here the cycles are edited directly in m_fCycles, so no derived field is attached.
    for (int i = 0; i < 6; ++i) mps.push_back(Same(At("m_fStepE", i), At("m_fStepE", i)));
    for (int i = 0; i < 6; ++i) mps.push_back(Same(At("m_fStepTime", i), At("m_fStepTime", i)));
    for (MemberBinding b :
         {Same("m_fInitE", "m_fInitE"), Whole("m_nCycles", "m_fCycles"), Same("m_fSampleInterval", "m_fSampleInterval"),
          Same("m_fQuietTime", "m_fQuietTime"), Same("m_nSensitivity", "m_iSensIndex")})
        mps.push_back(b);
    t.cases.push_back(Case(TECH_STEP, "CMpsPw", mps));
    // The dialog's steps 7 to 12 are not the record's: they open empty.
    std::vector<MemberBinding> cpcs;
    // The step currents are stored in m_fStepE, so the same elements are potentials under STEP and
    // currents under ISTEP.
    for (int i = 0; i < 6; ++i) cpcs.push_back(Same(At("m_fStepCurrent", i), At("m_fStepE", i)));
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

// The strings are the names that MakeTable uses on the record side, so renaming a member means
// changing it here and in every binding, rule and derived field. Arrays are entered once as a
// whole; a binding picks an element with a subscript, such as m_fStepTime[1].
FieldList CParamPw::Fields()
{
    FieldList f;
    f.Add("m_bOpenCircuitCleaning", m_bOpenCircuitCleaning)
        .Add("m_bOpenCircuitCleaning2", m_bOpenCircuitCleaning2)
        .Add("m_bAutoSens", m_bAutoSens)
        .Add("m_bAuxRecording", m_bAuxRecording)
        .Add("m_bCompleteCycles", m_bCompleteCycles)
        .Add("m_bOcpCenter", m_bOcpCenter)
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

const TechniqueTable& CParamPw::Table()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // It contains names and no addresses of a record, which is what lets all records share it.
    static const TechniqueTable table = MakeTable();
    return table;
}

const SensitivityScale& CParamPw::Scale()
{
    // The arrays have static storage, so they outlive the scale whether it copies them or only
    // refers to them.
    static const SensitivityScale scale{kScaleValues, kScaleLadder, SensitivityScale::BelowLast::Keep, 0, {}, -1};
    return scale;
}

// The spans point at constants of static storage and stay valid after the call; the same holds for
// PowerStepList.
std::span<const float> CParamPw::AnalyzerList() { return kAnalyzerList; }
std::span<const float> CParamPw::PowerStepList() { return kPowerStepList; }

// Finds the list entry closest to the scale value of an index. With kAnalyzerList, index 1 (0.01)
// gives position 3 and index 10 (1e-11) position 30. An index outside the scale comes back
// unchanged, as does any index when the list is empty.
int CParamPw::PositionForIndex(const SensitivityScale& scale, std::span<const float> list, int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= scale.values.size()) return index;
    const double value = scale.values[static_cast<std::size_t>(index)];
    int best = index;
    double bestDistance = INFINITY;
    for (std::size_t k = 0; k < list.size(); ++k) {
        // Compares ratios, not differences, because the values span ten decades. Index 0 has no
        // exact match in kAnalyzerList: 0.1 against 0.2 gives 0.69 and 0.05 gives 1.39, so
        // position 0 wins. Both numbers must be above zero for the logarithm.
        const double distance = std::fabs(std::log(static_cast<double>(list[k]) / value));
        // Strictly smaller, so of two equally close entries the earlier one is kept.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<int>(k);
        }
    }
    return best;
}

// The way back from a list position to the record's index, through the ladder. It is not an exact
// inverse: position 32 (2e-12) becomes index 10, which PositionForIndex shows as position 30
// (1e-11). The empty-ladder test also protects the call to back() below.
int CParamPw::IndexForPosition(const SensitivityScale& scale, std::span<const float> list, int position)
{
    if (position < 0 || static_cast<std::size_t>(position) >= list.size() || scale.ladder.empty()) return position;
    int index = position;
    float value = list[static_cast<std::size_t>(position)];
    // A value too small for any row takes the last index instead of leaving the position in place.
    // Without this, position 33 of kAnalyzerList would be returned as an index far beyond the
    // eleven that exist.
    if (!scale.SetIndexFromValue(-1, index, value)) index = scale.ladder.back().index;
    return index;
}

int CParamPw::EditParameters()
{
    // Only these three dialogs show a sensitivity list that differs from the record's scale. A
    // technique added with such a dialog needs an entry here, or its list position would be stored
    // as if it were an index.
    static const ForeignList lists[] = {
        {TECH_ACV, AnalyzerList()}, {TECH_SHACV, AnalyzerList()}, {TECH_SSF, PowerStepList()}};
    return EditWithLists(*this, lists, true);
}

// Goes from index to value; SetSensitivityIndex goes the other way. Call the one that starts from
// the side just changed, or the fresh choice is replaced by the old one.
void CParamPw::ApplySensitivityIndexes() { Scale().ApplyIndex(m_iSensIndex, m_fSensitivity); }

void CParamPw::SetSensitivityIndex() { Scale().SetIndexFromValue(m_iTechnique, m_iSensIndex, m_fSensitivity); }

void CParamPw::CheckParameters() { CheckParameters(CurrentParamCheckEnvironment()); }

// The braces fill CheckVariant in the order its members are declared, so reordering that struct
// changes which checks run here without any compile error.
void CParamPw::CheckParameters(const ParamCheckEnvironment& env) { RunChecks(env, {true, true, false}); }

// Corrects the fields in place and returns nothing. The variant switches single steps off for a
// caller that needs the same sequence without them; the order of the steps stays the same.
void CParamPw::RunChecks(const ParamCheckEnvironment& env, const CheckVariant& variant)
{
    // Rounding comes before the window is worked out, so that the limits are derived from the
    // potentials that will be used.
    RoundPotentialsToMillivolt(m_fInitE, m_fHighE, m_fLowE, m_fFinalE);
    SnapQuietTime(m_fQuietTime);

    // Techniques with limits of their own must be listed before the default, which works the
    // window out from the initial and final potentials and would replace limits the user entered.
    // CP, CPCR, OCPT and ISTEP have limits but no initial potential in their dialogs, so theirs
    // are only put in order.
    switch (m_iTechnique) {
    case TECH_CV:
    case TECH_CA: LimitsToInit(m_fInitE, m_fHighE, m_fLowE, m_fInitPolarity); break;
    case TECH_CP:
        SwapLimitsIfReversed(m_fLowE, m_fHighE);
        HalveIntervalForShortCurrentTimes(m_fSampleInterval, m_fStepTime[0], m_fStepTime[1]);
        break;
    case TECH_CPCR:
    case TECH_OCPT:
    case TECH_ISTEP: SwapLimitsIfReversed(m_fLowE, m_fHighE); break;
    default: WindowFromInitAndFinal(m_fInitE, m_fFinalE, m_fHighE, m_fLowE, m_fInitPolarity); break;
    }

    // This pass settles increments, intervals, pulse widths and periods. It has to precede the
    // next switch, which fits sample widths and periods to the results.
    switch (m_iTechnique) {
    // Below 1 mV the interval takes the next hardware value: snapping it to whole millivolts
    // would turn the smallest intervals the dialogs accept into 0.
    case TECH_CV:
    case TECH_LSV: CheckSweepIntervalLadder(m_fSampleInterval); break;
    case TECH_CA:
    case TECH_CC: CheckPulseWidthLadder(m_fPulseWidth); break;
    case TECH_SCV: CheckStaircaseIncrement(m_fIncrE, m_fPulsePeriod); break;
    case TECH_DPV:
    case TECH_NPV:
    case TECH_SWV:
    case TECH_DNPV: SnapPulseGrid(m_fIncrE, m_fPulseWidth, m_fPulseWidth2, m_fPulsePeriod); break;
    case TECH_ACV:
    case TECH_SHACV: SnapIncrement(m_fIncrE); break;
    case TECH_HMV: CheckHydrodynamicModulation(m_fIncrE, m_fRotationRate, m_fAmplitude); break;
    case TECH_BE: CheckBulkElectrolysis(m_fSampleInterval, m_fPreelecTime); break;
    case TECH_IT: CheckTimeBaseRunTime(m_fRunTime, m_fSampleInterval, ZeroValuePolicy::SkipRule); break;
    case TECH_TPA: CheckTriplePulsePolarity(m_fIncrE, m_fFinalE, m_fStepE[2], m_fInitPolarity); break;
    case TECH_IMP: CheckImpedanceDecades(m_fHighFreq, m_fLowFreq, ImpedanceDecades::UpTo100kHz); break;
    case TECH_IMPT:
        // The interval is settled first because the run-time check on the next line works from it.
        CheckImpedanceTimeInterval(m_fFrequency, m_fSampleInterval, m_fBandCycles[0], 5.0f);
        CheckImpedanceTimeRunTime(m_fSampleInterval, m_fRunTime);
        break;
    case TECH_SSTEP:
        // The fixed-extent spans compile only while both arrays have exactly six elements, so a
        // change of size is caught here at build time.
        if (variant.specialSteps)
            CheckSpecialSteps(std::span<float, 6>(m_fStepTime), std::span<float, 6>(m_fSweepScanRate), m_fCycles,
                              env.dataLength);
        break;
    default: break;
    }

    // Checks relations between timings already snapped above: for DPV the width and period come
    // from SnapPulseGrid, for SCV the period has passed CheckStaircaseIncrement. Run earlier,
    // these checks could be undone by the snapping.
    switch (m_iTechnique) {
    case TECH_DPV:
    case TECH_NPV: CheckPulseTiming(m_fPulseWidth, m_fSampleWidth, m_fPulsePeriod); break;
    case TECH_DNPV: CheckDoublePulseThirds(m_fPulseWidth, m_fPulseWidth2, m_fSampleWidth, m_fPulsePeriod); break;
    case TECH_SCV: CheckStaircaseSampleWidth(m_fSampleWidth, m_fPulsePeriod); break;
    case TECH_ACV:
    case TECH_SHACV:
        // Only ACV can be exempted. The break leaves the switch, so both the frequency and the
        // sample period then stay as entered; SHACV always goes on.
        if (m_iTechnique == TECH_ACV && !variant.normaliseAcv) break;
        // The frequency must have its final value before the sample period is checked against it.
        NormaliseAcFrequency(m_fFrequency, AcBelowOneHz::Keep);
        CheckAcSamplePeriod(m_fFrequency, m_fPulsePeriod);
        break;
    default: break;
    }

    // The budget's own guards end the doubling for an interval of 0 or less (no dialog gives one).
    if (variant.stepPointBudget && m_iTechnique == TECH_STEP)
        CheckStepPointBudget(m_fSampleInterval, m_fCycles, m_fStepTime, m_fSweepFinalE, env,
                             PlainWarningBox(kTooManyDataPointsText), StepSumPrecision::Single);
}

} // namespace qrx
