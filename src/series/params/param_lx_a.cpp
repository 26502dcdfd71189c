/*
 * Edits and checks the parameters of one electrochemical technique at a time. A table built once
 * says, per technique id, which dialog members exchange values with which record fields, which
 * rules switch flags off, and which fields are copied from others afterwards. RunCase looks up the
 * current technique, fills a bag of dialog members from the record, runs the dialog and, after OK,
 * writes the bag back and applies the rules and copies. Everything in the table reaches the record
 * by name through Fields(), so table strings and registered names must agree. CheckParameters then
 * corrects the record in place, in stages that build on one another.
 */
#include "series/params/param_lx_a.h"

#include <cmath>
#include <string>
#include <utility>

#include "techniques/check_families.h"
#include "techniques/param_rules.h"
#include "techniques/technique_id.h"

namespace qrx {

namespace {

// The dialog member comes first and the record field second, here and in the two helpers below.
// Both are plain strings, so a misspelt or swapped name still compiles.
MemberBinding Same(const char* member, const char* field) { return {member, field, BindKind::Same, 0, {}}; }
// Pairs a dialog count with a field the record keeps as a real, such as m_nSegments with
// m_fSegments.
MemberBinding Whole(const char* member, const char* field) { return {member, field, BindKind::Whole, 0, {}}; }
// Used for m_iScalesDuringRun alone, in the techniques that let the scale change during a run.
MemberBinding MinusOne(const char* member, const char* field) { return {member, field, BindKind::MinusOne, 0, {}}; }

// Elements `from`.. of the array field `field`, `count` of them, into the dialog's array member
// `member` from its element `at`.
void Elements(std::vector<MemberBinding>& out, const std::string& member, int at, const std::string& field, int from,
              int count, BindKind kind = BindKind::Same)
{
    // Builds names with the index in brackets, the form in which single elements are bound
    // elsewhere too. With at 0, from 1 and count 5, m_nCycles[0] to m_nCycles[4] are tied to
    // m_fBandCycles[1] to m_fBandCycles[5].
    for (int k = 0; k < count; ++k)
        out.push_back(
            {member + "[" + std::to_string(at + k) + "]", field + "[" + std::to_string(from + k) + "]", kind, 0, {}});
}

// `target` becomes 0 when `field` compares with `threshold` as `op` says.
FieldRule Clear(RulePhase phase, const char* field, FieldRule::Op op, double threshold, const char* target)
{
    // The action is not set, so the rule relies on the default action of FieldRule to store the
    // value 0. A change of that default would reach all clearing rules of the table.
    FieldRule r;
    r.phase = phase;
    r.field = field;
    r.op = op;
    r.threshold = threshold;
    r.target = target;
    r.value = 0;
    return r;
}
// Thresholds are passed slightly above the nominal limit, so that a setting exactly at the limit
// keeps its flag.
FieldRule ClearAbove(RulePhase phase, const char* field, double threshold, const char* target)
{
    return Clear(phase, field, FieldRule::Op::Above, threshold, target);
}
FieldRule ClearBelow(RulePhase phase, const char* field, double threshold, const char* target)
{
    return Clear(phase, field, FieldRule::Op::Below, threshold, target);
}
// Automatic sensitivity only up to about ten points per second.
FieldRule RatioRule(RulePhase phase)
{
    // The divisor turns the test into scan rate over sample interval, that is V/s over V, or
    // points per second. 0.01 V/s at 0.001 V gives 10 and keeps automatic sensitivity; 0.1 V/s at
    // the same interval gives 100 and clears it.
    FieldRule r = ClearAbove(phase, "m_fScanRate", 10.001, "m_bAutoSens");
    r.divisor = "m_fSampleInterval";
    return r;
}
// The sweeps: automatic sensitivity only up to about ten points per second, auxiliary
// recording only up to `auxRate` V/s and then with at least 1 mV between samples.
std::vector<FieldRule> SweepRules(double auxRate)
{
    // Unlike the clearing rules this one raises a number, and only while m_bAuxRecording is set.
    // An interval of 0.0005 V becomes 0.001 V, while 0.002 V stays. It is listed after the rule
    // that can clear the flag it depends on.
    FieldRule interval;
    interval.flag = "m_bAuxRecording";
    interval.target = "m_fSampleInterval";
    interval.action = FieldRule::Action::AtLeast;
    interval.value = 0.001;
    return {RatioRule(RulePhase::Both), ClearAbove(RulePhase::Both, "m_fScanRate", auxRate, "m_bAuxRecording"),
            interval};
}

constexpr RulePhase kBefore = RulePhase::Before;
constexpr RulePhase kBoth = RulePhase::Both;

// Leaves the rules and derived fields empty. Techniques that need them keep the case in a local
// variable, complete it, and only then add it to the table.
TechniqueCase Case(int id, const char* className, std::vector<MemberBinding> bindings)
{
    TechniqueCase c;
    c.id = id;
    c.className = className;
    c.bindings = std::move(bindings);
    return c;
}

// For techniques whose dialog asks for segments and not for cycles. The target comes first and the
// source second, and the number is copied as it is: 4 segments also leave 4 in m_fCycles.
void CyclesFromSegments(TechniqueCase& c) { c.derived.push_back({"m_fCycles", "m_fSegments"}); }

// Cases are looked up by technique id, so each id should have one entry. Several techniques store
// their settings in fields named for another technique's quantity; such sharing means that an edit
// in one technique changes what the other shows next.
TechniqueTable MakeTable()
{
    TechniqueTable t;
    auto add = [&t](TechniqueCase c) { t.cases.push_back(std::move(c)); };

    // The sample interval of the sweeps is a potential step in volts, whereas the timed techniques
    // below use the same field for seconds.
    TechniqueCase cv = Case(TECH_CV, "CCvWkC",
                            {Same("m_fInitE", "m_fInitE"), Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE"),
                             Same("m_fFinalE", "m_fFinalE"), Same("m_fScanRate", "m_fScanRate"),
                             Whole("m_nSegments", "m_fSegments"), Same("m_fSampleInterval", "m_fSampleInterval"),
                             Same("m_fQuietTime", "m_fQuietTime"), Same("m_nSensIndex", "m_iSensIndex"),
                             Whole("m_nPolarity", "m_fInitPolarity"), Same("m_bAutoSens", "m_bAutoSens"),
                             Same("m_bAuxRecord", "m_bAuxRecording"), Same("m_bEnableFinalE", "m_bEnableFinalE")});
    // The limit is 0.25 V/s with a small margin: 0.25 keeps auxiliary recording, 0.3 switches it
    // off.
    cv.rules = SweepRules(0.2500001);
    CyclesFromSegments(cv);
    add(cv);

    // A single sweep has no segments, so nothing is derived here and m_fCycles keeps its value.
    TechniqueCase lsv =
        Case(TECH_LSV, "CLsvWkC",
             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fScanRate", "m_fScanRate"),
              Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fQuietTime", "m_fQuietTime"),
              Same("m_iSensIndex", "m_iSensIndex"), Same("m_bAutoSens", "m_bAutoSens"),
              Same("m_bAuxRecording", "m_bAuxRecording"), Same("m_bOcpCenter", "m_bOcpCenter")});
    lsv.rules = SweepRules(0.25001);
    add(lsv);

    // The step period lives in m_fPulsePeriod. CheckParameters later fits the increment and the
    // sample width against that same field.
    TechniqueCase scv = Case(TECH_SCV, "CScvWkC",
                             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"),
                              Same("m_fIncrE", "m_fIncrE"), Whole("m_iSegments", "m_fSegments"),
                              Same("m_fSampleWidth", "m_fSampleWidth"), Same("m_fStepPeriod", "m_fPulsePeriod"),
                              Same("m_fQuietTime", "m_fQuietTime"), Same("m_iSensIndex", "m_iSensIndex")});
    CyclesFromSegments(scv);
    add(scv);

    // The hold time is stored in m_fPreelecTime, which bulk electrolysis uses for its own
    // preelectrolysis time.
    TechniqueCase tafel = Case(TECH_TAFEL, "CTafelWkC",
                               {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"),
                                Whole("m_iSegments", "m_fSegments"), Same("m_fHoldTime", "m_fPreelecTime"),
                                Same("m_fScanRate", "m_fScanRate"), Same("m_fQuietTime", "m_fQuietTime"),
                                Same("m_bAutoSens", "m_bAutoSens"), Same("m_iSensIndex", "m_iSensIndex")});
    CyclesFromSegments(tafel);
    add(tafel);

    // The steps run between a high and a low limit, and no final potential is offered.
    // CheckParameters therefore handles these limits in a branch of their own.
    TechniqueCase ca = Case(TECH_CA, "CCaWkC",
                            {Same("m_fInitE", "m_fInitE"), Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE"),
                             Whole("m_iSegments", "m_fSegments"), Same("m_fSampleInterval", "m_fSampleInterval"),
                             Same("m_fPulseWidth", "m_fPulseWidth"), Same("m_fQuietTime", "m_fQuietTime"),
                             Same("m_iSensIndex", "m_iSensIndex"), Whole("m_iInitPolarity", "m_fInitPolarity"),
                             Same("m_bAuxRecording", "m_bAuxRecording")});
    // Auxiliary recording needs at least about 5 ms between samples: 0.005 s keeps the flag, 0.002
    // s clears it, both before the dialog opens and after OK.
    ca.rules = {ClearBelow(kBoth, "m_fSampleInterval", 0.004999, "m_bAuxRecording")};
    CyclesFromSegments(ca);
    add(ca);

    // Chronocoulometry lists its charge ranges after the decades.
    TechniqueCase cc =
        Case(TECH_CC, "CCcWkC",
             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Whole("m_iSegments", "m_fSegments"),
              Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fPulseWidth", "m_fPulseWidth"),
              Same("m_fQuietTime", "m_fQuietTime"), Same("m_iSensIndex", "m_iSensIndex")});
    CyclesFromSegments(cc);
    add(cc);

    add(Case(TECH_DPV, "CDpvWkC",
             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
              Same("m_fAmplitude", "m_fAmplitude"), Same("m_fPulseWidth", "m_fPulseWidth"),
              Same("m_fSampleWidth", "m_fSampleWidth"), Same("m_fPulsePeriod", "m_fPulsePeriod"),
              Same("m_fQuietTime", "m_fQuietTime"), Same("m_iSensIndex", "m_iSensIndex")}));
    // Has no amplitude, unlike the differential technique above, because each normal pulse takes
    // its height from the increment.
    add(Case(TECH_NPV, "CNpvWkC",
             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
              Same("m_fPulseWidth", "m_fPulseWidth"), Same("m_fSampleWidth", "m_fSampleWidth"),
              Same("m_fPulsePeriod", "m_fPulsePeriod"), Same("m_fQuietTime", "m_fQuietTime"),
              Same("m_iSensIndex", "m_iSensIndex")}));
    // Pulse timing follows from the frequency, so the dialog has no boxes for width or period,
    // although the record still holds values for them.
    add(Case(TECH_SWV, "CSwvWkC",
             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
              Same("m_fAmplitude", "m_fAmplitude"), Same("m_fFrequency", "m_fFrequency"),
              Same("m_fQuietTime", "m_fQuietTime"), Same("m_iSensIndex", "m_iSensIndex")}));
    // The two techniques differ only in id and dialog class. Deducing the pair type turns each
    // string literal into a const char*, so names of different lengths still form one list.
    for (auto [id, className] : {std::pair{TECH_ACV, "CAcvWkC"}, std::pair{TECH_SHACV, "CShacvWkC"}})
        add(Case(id, className,
                 {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
                  Same("m_fAmplitude", "m_fAmplitude"), Same("m_fFrequency", "m_fFrequency"),
                  Same("m_fPulsePeriod", "m_fPulsePeriod"), Same("m_fQuietTime", "m_fQuietTime"),
                  Same("m_iSensIndex", "m_iSensIndex"), Same("m_bAutoSens", "m_bAutoSens"),
                  Same("m_iBiasCurrent", "m_iBiasCurrent")}));

    // Unlike the stepped techniques, this one has a run time in place of segments.
    TechniqueCase it = Case(TECH_IT, "CItWkC",
                            {Same("m_fInitE", "m_fInitE"), Same("m_fRunTime", "m_fRunTime"),
                             Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fQuietTime", "m_fQuietTime"),
                             MinusOne("m_iScalesDuringRun", "m_iScalesDuringRun"), Same("m_iSensIndex", "m_iSensIndex"),
                             Same("m_bAuxRecording", "m_bAuxRecording")});
    it.rules = {ClearBelow(kBoth, "m_fSampleInterval", 0.004999, "m_bAuxRecording")};
    // After OK the interval just entered is also kept in m_fItSampleInterval, a field of its own
    // that edits of other techniques leave alone even when they change m_fSampleInterval.
    it.derived = {{"m_fItSampleInterval", "m_fSampleInterval"}};
    add(it);

    // The electrolysis potential is stored in m_fInitE. No sensitivity is bound, so this dialog
    // leaves m_iSensIndex as it was.
    add(Case(TECH_BE, "CBeWk",
             {Same("m_fElectrolysisE", "m_fInitE"), Same("m_fSampleInterval", "m_fSampleInterval"),
              Same("m_fEndCurrentRatio", "m_fEndCurrentRatio"), Same("m_fPreelecE", "m_fPreelecE"),
              Same("m_fPreelecTime", "m_fPreelecTime")}));
    add(Case(TECH_HMV, "CHmvWkC",
             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
              Same("m_fRotationRate", "m_fRotationRate"), Whole("m_iFrequency", "m_fFrequency"),
              Same("m_fAmplitude", "m_fAmplitude"), Whole("m_iCycles", "m_fCycles"),
              Same("m_fQuietTime", "m_fQuietTime"), Same("m_iSensIndex", "m_iSensIndex")}));

    // The bands above 10 Hz and the first below average in reals; the cycles of the five
    // lowest bands are whole counts, shown a tenth up.
    TechniqueCase imp =
        Case(TECH_IMP, "CImpLxA",
             {Same("m_fInitE", "m_fInitE"), Same("m_fHighFreq", "m_fHighFreq"), Same("m_fLowFreq", "m_fLowFreq"),
              Same("m_fAmplitude", "m_fAmplitude"), Same("m_fQuietTime", "m_fQuietTime")});
    // Eleven bands, and the averaging settings below must add up to the same number: five from
    // m_fBandAverage, one from m_fBandCycles[0] and five from m_fBandCycles[1] to [5].
    Elements(imp.bindings, "m_nBandSens", 0, "m_iImpSensIndex", 0, 11);
    Elements(imp.bindings, "m_fAvrgCycles", 0, "m_fBandAverage", 0, 5);
    Elements(imp.bindings, "m_fAvrgCycles", 5, "m_fBandCycles", 0, 1);
    // The dialog index lags the field index by one, because m_fBandCycles[0] is already bound as
    // the sixth real average, m_fAvrgCycles[5].
    Elements(imp.bindings, "m_nCycles", 0, "m_fBandCycles", 1, 5, BindKind::TenthUp);
    Elements(imp.bindings, "m_nPoints", 0, "m_iBandPoints", 0, 11);
    imp.bindings.push_back(Same("m_nBiasIndex", "m_iBiasCurrent"));
    add(imp);

    // The cathodic and anodic times occupy the first two elements of m_fStepTime, which the pulsed
    // techniques use as step durations.
    TechniqueCase cp =
        Case(TECH_CP, "CCpWkB",
             {Same("m_fCathodicCurrent", "m_fCathodicCurrent"), Same("m_fAnodicCurrent", "m_fAnodicCurrent"),
              Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE"), Same("m_fCathodicTime", "m_fStepTime[0]"),
              Same("m_fAnodicTime", "m_fStepTime[1]"), Whole("m_nInitPolarity", "m_fInitPolarity"),
              Whole("m_nSegments", "m_fSegments"), Same("m_fSampleInterval", "m_fSampleInterval"),
              Same("m_nSwitchPriority", "m_iCurrentSwitchingPriority"), Same("m_bAuxSignal", "m_bAuxRecording")});
    // An interval of 0.0005 s passes both limits. The one after OK is slightly lower, so
    // 0.00049995 s loses the flag before the dialog opens but keeps one that is set in it.
    cp.rules = {ClearBelow(kBefore, "m_fSampleInterval", 0.00049999, "m_bAuxRecording"),
                ClearBelow(RulePhase::After, "m_fSampleInterval", 0.0004999, "m_bAuxRecording")};
    CyclesFromSegments(cp);
    add(cp);

    // The stripping current shares m_fCathodicCurrent with chronopotentiometry. RunCase removes
    // its sign before the bag is filled, so the dialog receives a magnitude.
    add(Case(TECH_PSA, "CPsaWkB",
             {Same("m_fDepositE", "m_fDepositE"), Same("m_fFinalE", "m_fFinalE"),
              Same("m_fDepositTime", "m_fDepositTime"), Same("m_fCathodicCurrent", "m_fCathodicCurrent"),
              Same("m_fQuietTime", "m_fQuietTime"), Same("m_fSampleInterval", "m_fSampleInterval")}));
    // A single-frequency measurement borrows one element from each impedance array.
    // m_fBandCycles[0] and m_iImpSensIndex[1] are also m_fAvrgCycles[5] and m_nBandSens[1] of the
    // impedance dialog, so an edit here shows up there.
    add(Case(TECH_IMPT, "CImptWkC",
             {Same("m_fInitE", "m_fInitE"), Same("m_fAmplitude", "m_fAmplitude"), Same("m_fFrequency", "m_fFrequency"),
              Whole("m_iBandCycles", "m_fBandCycles[0]"), Same("m_fSampleInterval", "m_fSampleInterval"),
              Same("m_fRunTime", "m_fRunTime"), Same("m_fQuietTime", "m_fQuietTime"),
              Same("m_iImpSensIndex", "m_iImpSensIndex[1]"), Same("m_iBiasCurrent", "m_iBiasCurrent")}));

    // Uses the first three elements of the step arrays. The remaining three keep what a six-step
    // technique left in them.
    TechniqueCase dpa = Case(TECH_DPA, "CDpaWkC", {Same("m_fInitE", "m_fInitE")});
    Elements(dpa.bindings, "m_fStepE", 0, "m_fStepE", 0, 3);
    Elements(dpa.bindings, "m_fStepTime", 0, "m_fStepTime", 0, 3);
    dpa.bindings.insert(dpa.bindings.end(),
                        {Whole("m_iSegments", "m_fSegments"), Same("m_fQuietTime", "m_fQuietTime"),
                         MinusOne("m_iScalesDuringRun", "m_iScalesDuringRun"), Same("m_iSensIndex", "m_iSensIndex"),
                         Same("m_bOpenCircuitCleaning", "m_bOpenCircuitCleaning")});
    CyclesFromSegments(dpa);
    add(dpa);

    // Adds an increment with initial and final potentials to the three steps. CheckParameters
    // later relates the increment and the final potential to the third step, m_fStepE[2].
    TechniqueCase tpa = Case(TECH_TPA, "CTpaWkC", {});
    Elements(tpa.bindings, "m_fStepE", 0, "m_fStepE", 0, 3);
    Elements(tpa.bindings, "m_fStepTime", 0, "m_fStepTime", 0, 3);
    tpa.bindings.insert(tpa.bindings.end(),
                        {Same("m_fIncrE", "m_fIncrE"), Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"),
                         Whole("m_iSegments", "m_fSegments"), Same("m_fQuietTime", "m_fQuietTime"),
                         MinusOne("m_iScalesDuringRun", "m_iScalesDuringRun"), Same("m_iSensIndex", "m_iSensIndex"),
                         Same("m_bOpenCircuitCleaning", "m_bOpenCircuitCleaning")});
    CyclesFromSegments(tpa);
    add(tpa);

    // Twice the steps of the plain differential case, filling both step arrays, and a second
    // open-circuit cleaning flag.
    TechniqueCase ddpa = Case(TECH_DDPA, "CDdpaWkC", {});
    Elements(ddpa.bindings, "m_fStepE", 0, "m_fStepE", 0, 6);
    Elements(ddpa.bindings, "m_fStepTime", 0, "m_fStepTime", 0, 6);
    ddpa.bindings.insert(ddpa.bindings.end(),
                         {Same("m_fInitE", "m_fInitE"), Whole("m_iSegments", "m_fSegments"),
                          Same("m_fQuietTime", "m_fQuietTime"), MinusOne("m_iScalesDuringRun", "m_iScalesDuringRun"),
                          Same("m_iSensIndex", "m_iSensIndex"),
                          Same("m_bOpenCircuitCleaning", "m_bOpenCircuitCleaning"),
                          Same("m_bOpenCircuitCleaning2", "m_bOpenCircuitCleaning2")});
    CyclesFromSegments(ddpa);
    add(ddpa);

    // The current ramp borrows fields: the initial current is m_fCathodicCurrent, the final one
    // m_fAnodicCurrent, and m_fScanRate holds a rate of current. The sweep rules are left out
    // because their thresholds are in volts per second.
    add(Case(TECH_CPCR, "CCpcrWk",
             {Same("m_fInitCurrent", "m_fCathodicCurrent"), Same("m_fFinalCurrent", "m_fAnodicCurrent"),
              Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE"), Same("m_fCurrentScanRate", "m_fScanRate"),
              Same("m_fSampleInterval", "m_fSampleInterval")}));
    add(Case(TECH_DNPV, "CDnpvWkC",
             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
              Same("m_fAmplitude", "m_fAmplitude"), Same("m_fPulseWidth", "m_fPulseWidth"),
              Same("m_fPulseWidth2", "m_fPulseWidth2"), Same("m_fSampleWidth", "m_fSampleWidth"),
              Same("m_fPulsePeriod", "m_fPulsePeriod"), Same("m_fQuietTime", "m_fQuietTime"),
              Same("m_iSensIndex", "m_iSensIndex"), Same("m_bOpenCircuitCleaning", "m_bOpenCircuitCleaning")}));

    // The high and low potentials are entered directly here, so CheckParameters only puts them in
    // order.
    add(Case(TECH_OCPT, "COcptWka",
             {Same("m_fRunTime", "m_fRunTime"), Same("m_fSampleInterval", "m_fSampleInterval"),
              Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE")}));

    // Sweeps and steps are sampled separately: m_fSampleInterval serves the sweeps, while the
    // interval of the steps is stored in m_fRunTime.
    TechniqueCase ssf = Case(TECH_SSF, "CSsf", {});
    Elements(ssf.bindings, "m_fSweepInitE", 0, "m_fSweepInitE", 0, 6);
    Elements(ssf.bindings, "m_fSweepFinalE", 0, "m_fSweepFinalE", 0, 6);
    Elements(ssf.bindings, "m_fSweepScanRate", 0, "m_fSweepScanRate", 0, 6);
    Elements(ssf.bindings, "m_fStepE", 0, "m_fStepE", 0, 6);
    Elements(ssf.bindings, "m_fStepTime", 0, "m_fStepTime", 0, 6);
    ssf.bindings.insert(ssf.bindings.end(),
                        {Same("m_fInitE", "m_fInitE"), Same("m_fSampleInterval", "m_fSampleInterval"),
                         Same("m_fStepSampleInterval", "m_fRunTime"), Same("m_fQuietTime", "m_fQuietTime"),
                         Same("m_iSensIndex", "m_iSensIndex")});
    add(ssf);

    // Borrows the same two impedance array elements as the impedance-time case, so these two
    // techniques share their cycle count and sensitivity.
    add(Case(TECH_IMPE, "CImpeWkC",
             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
              Same("m_fAmplitude", "m_fAmplitude"), Same("m_fFrequency", "m_fFrequency"),
              Whole("m_iBandCycles", "m_fBandCycles[0]"), Same("m_fQuietTime", "m_fQuietTime"),
              Same("m_iImpSensIndex", "m_iImpSensIndex[1]"), Same("m_iBiasCurrent", "m_iBiasCurrent")}));

    // Twelve steps are spread over arrays of six. Potentials 7 to 12 go to m_fSweepInitE and their
    // durations to m_fSweepFinalE, so step 9, dialog index 8, is held in element 2 of both. An
    // edit here therefore overwrites the sweeps of TECH_SSF.
    TechniqueCase step = Case(TECH_STEP, "CStepWkC", {});
    Elements(step.bindings, "m_fStepE", 0, "m_fStepE", 0, 6);
    Elements(step.bindings, "m_fStepE", 6, "m_fSweepInitE", 0, 6);
    Elements(step.bindings, "m_fStepTime", 0, "m_fStepTime", 0, 6);
    Elements(step.bindings, "m_fStepTime", 6, "m_fSweepFinalE", 0, 6);
    step.bindings.insert(step.bindings.end(),
                         {Same("m_fInitE", "m_fInitE"), Whole("m_iCycles", "m_fCycles"),
                          Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fQuietTime", "m_fQuietTime"),
                          Same("m_iSensIndex", "m_iSensIndex")});
    add(step);

    TechniqueCase sstep = Case(TECH_SSTEP, "CSstep", {});
    Elements(sstep.bindings, "m_fStepE", 0, "m_fStepE", 0, 6);
    Elements(sstep.bindings, "m_fStepTime", 0, "m_fStepTime", 0, 6);
    // The field index is 2 * k + 1, so k = 0, 1, 2 picks elements 1, 3 and 5 of m_fSweepScanRate.
    // CheckSpecialSteps receives that whole array and depends on this layout.
    for (int k = 0; k < 3; ++k) // the sampling widths of steps 2, 4 and 6
        Elements(sstep.bindings, "m_fStepSampleWidth", k, "m_fSweepScanRate", 2 * k + 1, 1);
    sstep.bindings.insert(sstep.bindings.end(),
                          {Same("m_fInitE", "m_fInitE"), Whole("m_nCycles", "m_fCycles"),
                           Same("m_fQuietTime", "m_fQuietTime"), Same("m_nSensitivity", "m_iSensIndex")});
    add(sstep);

    // Same twelve-step layout as the potential steps, but m_fStepE and m_fSweepInitE hold currents
    // here. The high and low potentials are limits on the measured response.
    TechniqueCase istep = Case(TECH_ISTEP, "CCpcs", {});
    Elements(istep.bindings, "m_fStepCurrent", 0, "m_fStepE", 0, 6);
    Elements(istep.bindings, "m_fStepCurrent", 6, "m_fSweepInitE", 0, 6);
    Elements(istep.bindings, "m_fStepTime", 0, "m_fStepTime", 0, 6);
    Elements(istep.bindings, "m_fStepTime", 6, "m_fSweepFinalE", 0, 6);
    istep.bindings.insert(istep.bindings.end(),
                          {Whole("m_nCycles", "m_fCycles"), Same("m_fSampleInterval", "m_fSampleInterval"),
                           Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE")});
    add(istep);

    // Repeats its six steps by a cycle count entered directly, so nothing is derived from
    // segments.
    TechniqueCase ipad = Case(TECH_IPAD, "CIpadWkC", {});
    Elements(ipad.bindings, "m_fStepE", 0, "m_fStepE", 0, 6);
    Elements(ipad.bindings, "m_fStepTime", 0, "m_fStepTime", 0, 6);
    ipad.bindings.insert(ipad.bindings.end(),
                         {Whole("m_iCycles", "m_fCycles"), Same("m_fQuietTime", "m_fQuietTime"),
                          MinusOne("m_iScalesDuringRun", "m_iScalesDuringRun"), Same("m_iSensIndex", "m_iSensIndex")});
    add(ipad);

    // The square wave generator keeps its cycle count as a real.
    add(Case(TECH_SWG, "CSwg",
             {Same("m_fStepEi", "m_fInitE"), Same("m_fStepEf", "m_fFinalE"), Same("m_fFrequency", "m_fFrequency"),
              Same("m_fCycles", "m_fCycles")}));
    add(Case(TECH_ECN, "CEcnWkC",
             {Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fRunTime", "m_fRunTime"),
              Same("m_fQuietTime", "m_fQuietTime"), Same("m_iSensIndex", "m_iSensIndex"),
              Same("m_iPotentialGain", "m_iPotentialGain"), Same("m_iMeasurementMode", "m_iMeasurementMode")}));
    return t;
}

// One technique's edit: rules (a) to (c) act after the numbers have been handed to the dialog
// and before the flags are, so the dialog shows the numbers as they were and the flags as the
// rules left them; after OK they act again on what came back.
EditOutcome RunCase(CParamLxA& r)
{
    // The stripping current is a magnitude; the dialog shows it so, even after Cancel.
    if (r.m_iTechnique == TECH_PSA && r.m_fCathodicCurrent < 0.0f) r.m_fCathodicCurrent = -r.m_fCathodicCurrent;
    // The table is shared and constant; c points into it and needs no release.
    const TechniqueCase* c = CParamLxA::Table().Find(r.m_iTechnique);
    // For a technique without an entry the record is left exactly as it was, since the sign change
    // above concerns only an id that has one.
    if (!c) return EditOutcome::NoCase;
    // These entries refer to the members of r, so the rules, MembersBack and Set below all change
    // the record itself.
    const FieldList fields = r.Fields();
    // Taken before the rules run, so the numbers in the bag are those the user last saw.
    MemberBag bag = MembersIn(*c, fields);
    // Works on the record and not on the bag. A flag cleared here stays cleared if the dialog is
    // then cancelled, because nothing restores it.
    ApplyFieldRules(c->rules, RulePhase::Before, fields);
    const MemberBag adjusted = MembersIn(*c, fields);
    // Flags are recognised by the field name starting with m_b, so a new flag must follow that
    // pattern to be shown as the rules left it. In cyclic voltammetry at 0.5 V/s with auxiliary
    // recording on, the dialog opens with the box off and the rate still 0.5.
    for (const MemberBinding& b : c->bindings)
        if (b.field.rfind("m_b", 0) == 0 && adjusted.count(b.member)) bag[b.member] = adjusted.at(b.member);
    std::vector<std::string> notes;
    // If no runner is installed, the edit ends like a Cancel and the bag is dropped.
    const RecordDialogRunner runner = CurrentRecordDialogRunner();
    if (!runner || runner(c->ClassFor(fields), bag, notes) != platform::IDOK) return EditOutcome::Cancelled;
    // The order matters from here on: the rules must see the values that came back, and the
    // derived copies must come last to pick up a source the rules have adjusted.
    MembersBack(*c, bag, fields);
    ApplyFieldRules(c->rules, RulePhase::After, fields);
    for (const DerivedField& d : c->derived) fields.Set(d.target, fields.Get(d.source));
    return EditOutcome::Edited;
}

} // namespace

// Links each name to the member of this record, so the list must not be used after the record is
// gone. A field named in a binding, rule or derived copy has to be registered here as well. Arrays
// are registered under their bare name and addressed by element, as in m_fStepE[3].
FieldList CParamLxA::Fields()
{
    FieldList f;
    f.Add("m_bOpenCircuitCleaning", m_bOpenCircuitCleaning)
        .Add("m_bOpenCircuitCleaning2", m_bOpenCircuitCleaning2)
        .Add("m_bAutoSens", m_bAutoSens)
        .Add("m_bFtMode", m_bFtMode)
        .Add("m_bAuxRecording", m_bAuxRecording)
        .Add("m_bEnableFinalE", m_bEnableFinalE)
        .Add("m_bOcpCenter", m_bOcpCenter)
        .Add("m_iImpSensIndex", m_iImpSensIndex)
        .Add("m_iBiasCurrent", m_iBiasCurrent)
        .Add("m_iMeasurementMode", m_iMeasurementMode)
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
        .Add("m_fBandAverage", m_fBandAverage)
        .Add("m_fBandCycles", m_fBandCycles)
        .Add("m_fDepositE", m_fDepositE)
        .Add("m_fDepositTime", m_fDepositTime)
        .Add("m_fCathodicCurrent", m_fCathodicCurrent)
        .Add("m_fAnodicCurrent", m_fAnodicCurrent)
        .Add("m_fRotationRate", m_fRotationRate)
        .Add("m_iPotentialGain", m_iPotentialGain)
        .Add("m_iScalesDuringRun", m_iScalesDuringRun)
        .Add("m_fStepE", m_fStepE)
        .Add("m_fStepTime", m_fStepTime)
        .Add("m_fSweepInitE", m_fSweepInitE)
        .Add("m_fSweepFinalE", m_fSweepFinalE)
        .Add("m_fSweepScanRate", m_fSweepScanRate);
    return f;
}

// Built on the first call and then shared by all records. Initialisation of a local static is
// thread-safe, and the table is const afterwards.
const TechniqueTable& CParamLxA::Table()
{
    static const TechniqueTable table = MakeTable();
    return table;
}

const SensitivityScale& CParamLxA::Scale() { return DecadeSensitivityScale(); }

// Supplies the shared edit protocol with the steps particular to this record: RunCase for the
// dialog, then callbacks for the sensitivity value and the parameter check. The result is passed
// on unchanged.
int CParamLxA::EditParameters()
{
    return RunEditProtocol(
        *this, m_iTechnique, Table().noCase, RunCase, [](CParamLxA& r) { r.ApplySensitivityIndexes(); },
        [](CParamLxA& r) { r.CheckParameters(); });
}

// Goes from index to value, so that m_fSensitivity follows a range chosen in a dialog, which binds
// only the index.
void CParamLxA::ApplySensitivityIndexes() { Scale().ApplyIndex(m_iSensIndex, m_fSensitivity); }

// The opposite direction, for when the value is known and the index must follow. The technique id
// is passed too because the choice may depend on it.
void CParamLxA::SetSensitivityIndex() { Scale().SetIndexFromValue(m_iTechnique, m_iSensIndex, m_fSensitivity); }

void CParamLxA::CheckParameters() { CheckParameters(CurrentParamCheckEnvironment()); }

// Corrects the record in place in three stages keyed by the technique: limits and direction, then
// intervals and increments, then relations between times. Later stages use fields settled by
// earlier ones, so the switches must keep their order.
void CParamLxA::CheckParameters(const ParamCheckEnvironment& env)
{
    RoundPotentialsToMillivolt(m_fInitE, m_fHighE, m_fLowE, m_fFinalE);
    SnapQuietTime(m_fQuietTime);

    // Limits and the initial direction.
    switch (m_iTechnique) {
    case TECH_CV:
        // The window's order sets the direction; the drop's margins are single-precision.
        CheckCyclicLimits(m_fInitE, m_fHighE, m_fLowE, m_fFinalE, m_fInitPolarity, m_fCycles, m_fSegments,
                          m_bEnableFinalE, {CyclicPolarity::FromWindowOrder, MarginPrecision::Single});
        break;
    case TECH_CA: CheckChronoamperometryLimits(m_fInitE, m_fHighE, m_fLowE, m_fInitPolarity); break;
    case TECH_CP:
    case TECH_CPCR:
    case TECH_OCPT:
    // These techniques take their potential limits from the user, so reversed ones are only
    // swapped: a low of 0.5 and a high of -0.5 become -0.5 and 0.5. The initial polarity is not
    // touched.
    case TECH_ISTEP: SwapLimitsIfReversed(m_fLowE, m_fHighE); break;
    // None of the techniques that land here has m_fHighE or m_fLowE in its dialog, so the window
    // can be taken from the initial and final potentials without losing anything entered.
    default: WindowFromInitAndFinal(m_fInitE, m_fFinalE, m_fHighE, m_fLowE, m_fInitPolarity); break;
    }

    // Intervals, increments, widths and frequencies.
    switch (m_iTechnique) {
    case TECH_CV:
    case TECH_LSV: CheckSweepIntervalLadder(m_fSampleInterval); break;
    case TECH_SCV: CheckStaircaseIncrement(m_fIncrE, m_fPulsePeriod); break;
    case TECH_CA:
    case TECH_CC: CheckPulseWidthLadder(m_fPulseWidth); break;
    case TECH_DPV:
    case TECH_NPV:
    case TECH_SWV:
    // All four share one call, although not every dialog offers each of these fields; square wave,
    // for example, edits only the increment among them.
    case TECH_DNPV: SnapPulseGrid(m_fIncrE, m_fPulseWidth, m_fPulseWidth2, m_fPulsePeriod); break;
    case TECH_ACV:
    case TECH_SHACV: SnapIncrement(m_fIncrE); break;
    case TECH_IT: CheckTimeBaseRunTime(m_fRunTime, m_fSampleInterval, ZeroValuePolicy::SkipRule); break;
    case TECH_BE: CheckBulkElectrolysis(m_fSampleInterval, m_fPreelecTime); break;
    case TECH_HMV: CheckHydrodynamicModulation(m_fIncrE, m_fRotationRate, m_fAmplitude); break;
    case TECH_IMP: CheckImpedanceDecades(m_fHighFreq, m_fLowFreq, ImpedanceDecades::UpTo1MHz); break;
    // The only check that uses the environment: the available data length bears on the steps,
    // their sampling widths and the cycle count.
    case TECH_SSTEP:
        // Steps 2, 4 and 6 keep their sampling widths in the sweep rates.
        CheckSpecialSteps(m_fStepTime, m_fSweepScanRate, m_fCycles, env.dataLength);
        break;
    // The interval is settled first because the run time is then checked against it. The cycle
    // count is the borrowed m_fBandCycles[0].
    case TECH_IMPT:
        CheckImpedanceTimeInterval(m_fFrequency, m_fSampleInterval, m_fBandCycles[0], 0.0f);
        CheckImpedanceTimeRunTime(m_fSampleInterval, m_fRunTime);
        break;
    // Needs the polarity that the first switch has already derived from the initial and final
    // potentials, so it cannot move ahead of it.
    case TECH_TPA: CheckTriplePulsePolarity(m_fIncrE, m_fFinalE, m_fStepE[2], m_fInitPolarity); break;
    default: break;
    }

    // Timing relations.
    switch (m_iTechnique) {
    // The step period has already been through the increment check, so the sample width is fitted
    // to its final value.
    case TECH_SCV: CheckStaircaseSampleWidth(m_fSampleWidth, m_fPulsePeriod); break;
    case TECH_DPV:
    case TECH_NPV: CheckPulseTiming(m_fPulseWidth, m_fSampleWidth, m_fPulsePeriod); break;
    // Both pulse widths have to share one period with the sample width, hence a separate check
    // from the single-pulse techniques.
    case TECH_DNPV: CheckDoublePulseThirds(m_fPulseWidth, m_fPulseWidth2, m_fSampleWidth, m_fPulsePeriod); break;
    // 2.25 is exact in single precision, so an amplitude of 2.25 is left alone and 3.0 becomes
    // 2.25. Without m_bFtMode this step sets no limit.
    case TECH_IMP:
        // The FT measurement drives at most 2.25 V.
        if (m_bFtMode && static_cast<double>(m_fAmplitude) > 2.25) m_fAmplitude = 2.25f;
        break;
    default: break;
    }
}

} // namespace qrx
