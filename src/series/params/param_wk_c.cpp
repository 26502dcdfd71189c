/*
 * Describes, technique by technique, how the members of a parameter dialog map to the fields of
 * one parameter record, and then checks that record. MakeTable builds the table as plain data:
 * name pairs, rules that switch flags off, and fields derived from others. Some cases are copied
 * from the table of CParamWkB. The names in the table are strings that have to match those
 * registered in CParamWkC::Fields(), since that list gives access to the record by name.
 * EditParameters hands the whole record to the shared series editor, while CheckParameters
 * corrects the fields in place, in stages chosen by m_iTechnique.
 */
#include "series/params/param_wk_c.h"

#include <cmath>
#include <string>

#include "series/params/param_wk_b.h"
#include "techniques/check_families.h"
#include "techniques/technique_id.h"

namespace qrx {

namespace {

// Only the two names and the kind are stored here; no value moves when the table is built. The
// first name belongs to the dialog and the second to the record, so swapping them still compiles
// but binds the wrong way round.
MemberBinding Same(const std::string& member, const std::string& field)
{
    return {member, field, BindKind::Same, 0, {}};
}
// Marks counts and polarities, as opposed to measured quantities such as potentials and times,
// which use Same. Hydrodynamic modulation also binds its frequency with this kind, while the other
// techniques here bind m_fFrequency with Same.
MemberBinding Whole(const std::string& member, const std::string& field)
{
    return {member, field, BindKind::Whole, 0, {}};
}
// Used only for m_iScalesDuringRun, in the amperometric cases. Binding that field with Same
// instead would lose the offset between dialog and record.
MemberBinding MinusOne(const std::string& member, const std::string& field)
{
    return {member, field, BindKind::MinusOne, 0, {}};
}
// Spells one array element the way the table addresses it, counting from zero: At("m_fStepE", 3)
// gives "m_fStepE[3]". The array itself is registered in Fields() under its bare name.
std::string At(const char* name, int i) { return std::string(name) + "[" + std::to_string(i) + "]"; }

// `target` becomes 0 when `field` (divided by `divisor`) compares with `threshold` as `op`
// says and `flag` is set.
FieldRule Clear(RulePhase phase, const char* flag, const std::string& field, FieldRule::Op op, double threshold,
                const char* target, const char* divisor = "")
{
    // The action is not set here, so the rule keeps the default of FieldRule. That sets it apart
    // from the AtLeast rule in SweepRules, which raises a value instead of clearing a flag.
    FieldRule r;
    r.phase = phase;
    r.flag = flag;
    r.field = field;
    r.divisor = divisor;
    r.op = op;
    r.threshold = threshold;
    r.target = target;
    // The targets passed in this table are the two switches m_bAutoSens and m_bAuxRecording, so 0
    // means off.
    r.value = 0;
    return r;
}

// The fast-sweep rules: automatic sensitivity only up to about ten points per second,
// auxiliary recording only up to `auxScanRate`, and with it at least 1 mV per point.
std::vector<FieldRule> SweepRules(double auxScanRate)
{
    // This rule sets no phase, comparison or threshold; it depends on the flag alone. It stands
    // last in the list so that, read from top to bottom, a sweep too fast for auxiliary recording
    // has already lost the flag and its interval is not raised for nothing.
    FieldRule interval;
    interval.flag = "m_bAuxRecording";
    interval.target = "m_fSampleInterval";
    interval.action = FieldRule::Action::AtLeast;
    interval.value = 0.001;
    // The first rule tests scan rate divided by interval, which is points per second. 0.01 V/s at
    // 0.001 V gives 10 and keeps automatic sensitivity; 0.02 V/s gives 20 and clears it. The limit
    // lies a little above 10 so that rounding in the division does not clear the flag at exactly
    // ten points.
    return {
        Clear(RulePhase::Both, "m_bAutoSens", "m_fScanRate", FieldRule::Op::Above, 10.001, "m_bAutoSens",
              "m_fSampleInterval"),
        Clear(RulePhase::Both, "m_bAuxRecording", "m_fScanRate", FieldRule::Op::Above, auxScanRate, "m_bAuxRecording"),
        interval};
}

// Target first, source second. The dialogs of the techniques that use this list bind m_fSegments
// but not m_fCycles, so without it m_fCycles would keep a value unrelated to the segments just
// entered.
const std::vector<DerivedField> kCyclesFromSegments{{"m_fCycles", "m_fSegments"}};

// Rules and derived fields default to empty lists, for techniques such as differential pulse that
// need only bindings.
TechniqueCase Case(int id, const char* className, std::vector<MemberBinding> bindings,
                   std::vector<FieldRule> rules = {}, std::vector<DerivedField> derived = {})
{
    TechniqueCase c;
    c.id = id;
    c.className = className;
    // The parameters are this function's own copies, so moving from them leaves a list shared
    // between cases, such as kCyclesFromSegments, intact for the next call.
    c.bindings = std::move(bindings);
    c.rules = std::move(rules);
    c.derived = std::move(derived);
    return c;
}

// The cases whose dialogs generation C shares with generation B.
TechniqueCase SharedCase(int id)
{
    // Returns a copy, so a caller may extend the case, as is done for TECH_SSF, without changing
    // the table of CParamWkB. An id that is not found there yields a default-constructed case,
    // which the callers append just the same.
    const TechniqueCase* c = CParamWkB::Table().Find(id);
    return c ? *c : TechniqueCase{};
}

// Appends the cases one after another and returns the table by value. The compiler does not check
// the names inside the strings, so a renamed record field has to be changed here and in Fields()
// together.
TechniqueTable MakeTable()
{
    using Op = FieldRule::Op;
    TechniqueTable t;
    // This dialog spells some members its own way, for example m_nSensIndex for m_iSensIndex and
    // m_bAuxRecord for m_bAuxRecording. The rules use the record's spelling, which is why
    // SweepRules can serve both this dialog and the linear sweep one.
    t.cases.push_back(Case(TECH_CV, "CCvWkC",
                           {Same("m_fInitE", "m_fInitE"), Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE"),
                            Same("m_fFinalE", "m_fFinalE"), Whole("m_nPolarity", "m_fInitPolarity"),
                            Same("m_fScanRate", "m_fScanRate"), Whole("m_nSegments", "m_fSegments"),
                            Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fQuietTime", "m_fQuietTime"),
                            Same("m_nSensIndex", "m_iSensIndex"), Same("m_bAutoSens", "m_bAutoSens"),
                            Same("m_bEnableFinalE", "m_bEnableFinalE"), Same("m_bAuxRecord", "m_bAuxRecording")},
                           SweepRules(0.2500001), kCyclesFromSegments));
    // The auxiliary limit is slightly wider than for cyclic voltammetry: 0.25 V/s passes both, but
    // 0.250005 V/s clears the flag there and keeps it here. With no segments in this dialog, there
    // is no derived field either.
    t.cases.push_back(
        Case(TECH_LSV, "CLsvWkC",
             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fScanRate", "m_fScanRate"),
              Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fQuietTime", "m_fQuietTime"),
              Same("m_iSensIndex", "m_iSensIndex"), Same("m_bAutoSens", "m_bAutoSens"),
              Same("m_bAuxRecording", "m_bAuxRecording"), Same("m_bOcpCenter", "m_bOcpCenter")},
             SweepRules(0.25001)));
    // The dialog's step period is kept in m_fPulsePeriod, the field that CheckParameters later
    // hands to both staircase checks.
    t.cases.push_back(Case(TECH_SCV, "CScvWkC",
                           {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
                            Whole("m_iSegments", "m_fSegments"), Same("m_fSampleWidth", "m_fSampleWidth"),
                            Same("m_fStepPeriod", "m_fPulsePeriod"), Same("m_fQuietTime", "m_fQuietTime"),
                            Same("m_iSensIndex", "m_iSensIndex")},
                           {}, kCyclesFromSegments));
    // The hold time shares m_fPreelecTime with bulk electrolysis, so the two techniques overwrite
    // each other's value in the same record.
    t.cases.push_back(Case(TECH_TAFEL, "CTafelWkC",
                           {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"),
                            Whole("m_iSegments", "m_fSegments"), Same("m_fHoldTime", "m_fPreelecTime"),
                            Same("m_fScanRate", "m_fScanRate"), Same("m_fQuietTime", "m_fQuietTime"),
                            Same("m_iSensIndex", "m_iSensIndex"), Same("m_bAutoSens", "m_bAutoSens")},
                           {}, kCyclesFromSegments));
    // Shared by chronoamperometry and the i-t case. The limit sits just under 5 ms because 0.005
    // held as a float is slightly less than 0.005 and must still pass: 0.005 keeps auxiliary
    // recording, 0.004 clears it.
    const FieldRule auxInterval =
        Clear(RulePhase::Both, "", "m_fSampleInterval", Op::Below, 0.004999, "m_bAuxRecording");
    t.cases.push_back(Case(TECH_CA, "CCaWkC",
                           {Same("m_fInitE", "m_fInitE"), Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE"),
                            Whole("m_iInitPolarity", "m_fInitPolarity"), Whole("m_iSegments", "m_fSegments"),
                            Same("m_fPulseWidth", "m_fPulseWidth"), Same("m_fSampleInterval", "m_fSampleInterval"),
                            Same("m_fQuietTime", "m_fQuietTime"), Same("m_iSensIndex", "m_iSensIndex"),
                            Same("m_bAuxRecording", "m_bAuxRecording")},
                           {auxInterval}, kCyclesFromSegments));
    t.cases.push_back(
        Case(TECH_CC, "CCcWkC",
             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Whole("m_iSegments", "m_fSegments"),
              Same("m_fPulseWidth", "m_fPulseWidth"), Same("m_fSampleInterval", "m_fSampleInterval"),
              Same("m_fQuietTime", "m_fQuietTime"), Same("m_iSensIndex", "m_iSensIndex")},
             {}, kCyclesFromSegments));
    t.cases.push_back(Case(TECH_DPV, "CDpvWkC",
                           {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
                            Same("m_fAmplitude", "m_fAmplitude"), Same("m_fPulseWidth", "m_fPulseWidth"),
                            Same("m_fSampleWidth", "m_fSampleWidth"), Same("m_fPulsePeriod", "m_fPulsePeriod"),
                            Same("m_fQuietTime", "m_fQuietTime"), Same("m_iSensIndex", "m_iSensIndex")}));
    t.cases.push_back(Case(TECH_NPV, "CNpvWkC",
                           {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
                            Same("m_fPulseWidth", "m_fPulseWidth"), Same("m_fSampleWidth", "m_fSampleWidth"),
                            Same("m_fPulsePeriod", "m_fPulsePeriod"), Same("m_fQuietTime", "m_fQuietTime"),
                            Same("m_iSensIndex", "m_iSensIndex")}));
    t.cases.push_back(Case(TECH_SWV, "CSwvWkC",
                           {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
                            Same("m_fAmplitude", "m_fAmplitude"), Same("m_fFrequency", "m_fFrequency"),
                            Same("m_fQuietTime", "m_fQuietTime"), Same("m_iSensIndex", "m_iSensIndex")}));
    // The two techniques differ only in id and dialog class; a binding changed here changes for
    // both.
    for (auto [id, cls] : {std::pair{TECH_ACV, "CAcvWkC"}, std::pair{TECH_SHACV, "CShacvWkC"}})
        t.cases.push_back(Case(id, cls,
                               {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"),
                                Same("m_fIncrE", "m_fIncrE"), Same("m_fAmplitude", "m_fAmplitude"),
                                Same("m_fFrequency", "m_fFrequency"), Same("m_fPulsePeriod", "m_fPulsePeriod"),
                                Same("m_fQuietTime", "m_fQuietTime"), Same("m_iSensIndex", "m_iSensIndex"),
                                Same("m_bAutoSens", "m_bAutoSens"), Same("m_iBiasCurrent", "m_iBiasCurrent")}));
    // The interval goes to two places: the binding fills m_fSampleInterval, and the derived entry
    // makes m_fItSampleInterval follow it. CheckParameters works on m_fSampleInterval alone.
    t.cases.push_back(Case(TECH_IT, "CItWkC",
                           {Same("m_fInitE", "m_fInitE"), Same("m_fRunTime", "m_fRunTime"),
                            Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fQuietTime", "m_fQuietTime"),
                            MinusOne("m_iScalesDuringRun", "m_iScalesDuringRun"), Same("m_iSensIndex", "m_iSensIndex"),
                            Same("m_bAuxRecording", "m_bAuxRecording")},
                           {auxInterval}, {{"m_fItSampleInterval", "m_fSampleInterval"}}));
    t.cases.push_back(Case(TECH_BE, "CBeWkC",
                           {Same("m_fInitE", "m_fInitE"), Same("m_fSampleInterval", "m_fSampleInterval"),
                            Same("m_fEndCurrentRatio", "m_fEndCurrentRatio"), Same("m_fRunTime", "m_fRunTime"),
                            Same("m_fPreelecE", "m_fPreelecE"), Same("m_fPreelecTime", "m_fPreelecTime"),
                            Same("m_iSensIndex", "m_iSensIndex"), Same("m_bAutoSens", "m_bAutoSens")}));
    t.cases.push_back(Case(TECH_HMV, "CHmvWkC",
                           {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
                            Same("m_fRotationRate", "m_fRotationRate"), Whole("m_iFrequency", "m_fFrequency"),
                            Same("m_fAmplitude", "m_fAmplitude"), Whole("m_iCycles", "m_fCycles"),
                            Same("m_fQuietTime", "m_fQuietTime"), Same("m_iSensIndex", "m_iSensIndex")}));
    {
        // The dialog lists its bands from the highest down; the record keeps the counts of the
        // high bands in their own array, 1-10 Hz with the bands below, and the points per
        // decade from 0.1-1 Hz down, then from 1-10 Hz up.
        std::vector<MemberBinding> b{Same("m_fInitE", "m_fInitE"), Same("m_fHighFreq", "m_fHighFreq"),
                                     Same("m_fLowFreq", "m_fLowFreq"), Same("m_fAmplitude", "m_fAmplitude"),
                                     Same("m_fQuietTime", "m_fQuietTime")};
        for (int i = 0; i < 4; ++i) b.push_back(Whole(At("m_nTimeCycles", i), At("m_fHighBandCycles", i)));
        // The fifth count is the 1-10 Hz band and takes slot 0 of m_fBandCycles. That is why the
        // next loop writes to i + 1: m_nCycles[0] goes to slot 1 and m_nCycles[4] to slot 5.
        b.push_back(Whole("m_nTimeCycles[4]", "m_fBandCycles[0]"));
        for (int i = 0; i < 5; ++i) b.push_back(Whole(At("m_nCycles", i), At("m_fBandCycles", i + 1)));
        // Sensitivities keep the same order on both sides, unlike the points per decade below.
        for (int i = 0; i < 10; ++i) b.push_back(Same(At("m_nBandSens", i), At("m_iImpSensIndex", i)));
        b.push_back(Same("m_bFtMode", "m_bFtMode"));
        // Reverses the upper five bands: dialog index 0, the highest band, goes to record slot 9,
        // and index 4, 1-10 Hz, goes to slot 5.
        for (int i = 0; i < 5; ++i) b.push_back(Same(At("m_nPointsIndex", i), At("m_iBandPoints", 9 - i)));
        // The lower five keep their direction: dialog index 5, 0.1-1 Hz, goes to slot 0 and index
        // 9 to slot 4. Together the two loops fill each of the ten slots once.
        for (int i = 0; i < 5; ++i) b.push_back(Same(At("m_nPointsIndex", 5 + i), At("m_iBandPoints", i)));
        b.push_back(Same("m_nBiasIndex", "m_iBiasCurrent"));
        t.cases.push_back(Case(TECH_IMP, "CImpWkC", b));
    }
    // The four times share m_fStepTime: slot 0 cathodic, 1 anodic, 2 the hold at the high
    // potential, 3 the hold at the low one. CheckParameters relies on slots 2 and 3 being the hold
    // times. The two rules apply nearly the same limit in different phases; an interval of 0.0005
    // passes both and 0.0004 fails both.
    t.cases.push_back(
        Case(TECH_CP, "CCpWkC",
             {Same("m_fCathodicCurrent", "m_fCathodicCurrent"), Same("m_fAnodicCurrent", "m_fAnodicCurrent"),
              Same("m_fHighE", "m_fHighE"), Same("m_fHighEHoldTime", "m_fStepTime[2]"), Same("m_fLowE", "m_fLowE"),
              Same("m_fLowEHoldTime", "m_fStepTime[3]"), Same("m_fCathodicTime", "m_fStepTime[0]"),
              Same("m_fAnodicTime", "m_fStepTime[1]"), Whole("m_nInitPolarity", "m_fInitPolarity"),
              Same("m_fSampleInterval", "m_fSampleInterval"), Whole("m_nSegments", "m_fSegments"),
              Same("m_nSwitchPriority", "m_iCurrentSwitchingPriority"), Same("m_bAuxSignal", "m_bAuxRecording")},
             {Clear(RulePhase::Before, "", "m_fSampleInterval", Op::Below, 0.00049999, "m_bAuxRecording"),
              Clear(RulePhase::After, "", "m_fSampleInterval", Op::Below, 0.0004999, "m_bAuxRecording")},
             kCyclesFromSegments));
    t.cases.push_back(SharedCase(TECH_PSA));
    // With one frequency there is one cycle count and one sensitivity, so slot 0 of each band
    // array is used. The same slot holds the 1-10 Hz cycle count in the impedance case.
    t.cases.push_back(
        Case(TECH_IMPT, "CImptWkC",
             {Same("m_fInitE", "m_fInitE"), Same("m_fAmplitude", "m_fAmplitude"), Same("m_fFrequency", "m_fFrequency"),
              Whole("m_iBandCycles", "m_fBandCycles[0]"), Same("m_fSampleInterval", "m_fSampleInterval"),
              Same("m_fRunTime", "m_fRunTime"), Same("m_fQuietTime", "m_fQuietTime"),
              Same("m_iImpSensIndex", "m_iImpSensIndex[0]"), Same("m_iBiasCurrent", "m_iBiasCurrent")}));
    {
        // Binds the first n potentials and then the first n durations, with equal indexes on both
        // sides. Each call returns a new vector, so every caller can append its own members
        // without affecting the others.
        auto pulses = [](int n) {
            std::vector<MemberBinding> b;
            for (int i = 0; i < n; ++i) b.push_back(Same(At("m_fStepE", i), At("m_fStepE", i)));
            for (int i = 0; i < n; ++i) b.push_back(Same(At("m_fStepTime", i), At("m_fStepTime", i)));
            return b;
        };
        auto dpa = pulses(3);
        for (MemberBinding m :
             {Same("m_fInitE", "m_fInitE"), Whole("m_iSegments", "m_fSegments"), Same("m_fQuietTime", "m_fQuietTime"),
              MinusOne("m_iScalesDuringRun", "m_iScalesDuringRun"), Same("m_iSensIndex", "m_iSensIndex"),
              Same("m_bOpenCircuitCleaning", "m_bOpenCircuitCleaning")})
            dpa.push_back(m);
        t.cases.push_back(Case(TECH_DPA, "CDpaWkC", dpa, {}, kCyclesFromSegments));
        // Besides the three pulses this case binds an increment and a final potential.
        // CheckParameters looks at both together with the third pulse potential, m_fStepE[2].
        auto tpa = pulses(3);
        for (MemberBinding m :
             {Same("m_fIncrE", "m_fIncrE"), Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"),
              Whole("m_iSegments", "m_fSegments"), Same("m_fQuietTime", "m_fQuietTime"),
              MinusOne("m_iScalesDuringRun", "m_iScalesDuringRun"), Same("m_iSensIndex", "m_iSensIndex"),
              Same("m_bOpenCircuitCleaning", "m_bOpenCircuitCleaning")})
            tpa.push_back(m);
        t.cases.push_back(Case(TECH_TPA, "CTpaWkC", tpa, {}, kCyclesFromSegments));
        // Six pulses in place of three, and a second open-circuit cleaning flag that the other
        // pulsed cases do not bind.
        auto ddpa = pulses(6);
        for (MemberBinding m :
             {Same("m_fInitE", "m_fInitE"), Whole("m_iSegments", "m_fSegments"), Same("m_fQuietTime", "m_fQuietTime"),
              MinusOne("m_iScalesDuringRun", "m_iScalesDuringRun"), Same("m_iSensIndex", "m_iSensIndex"),
              Same("m_bOpenCircuitCleaning", "m_bOpenCircuitCleaning"),
              Same("m_bOpenCircuitCleaning2", "m_bOpenCircuitCleaning2")})
            ddpa.push_back(m);
        t.cases.push_back(Case(TECH_DDPA, "CDdpaWkC", ddpa, {}, kCyclesFromSegments));
        t.cases.push_back(SharedCase(TECH_CPCR));
        t.cases.push_back(
            Case(TECH_DNPV, "CDnpvWkC",
                 {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
                  Same("m_fAmplitude", "m_fAmplitude"), Same("m_fPulseWidth", "m_fPulseWidth"),
                  Same("m_fPulseWidth2", "m_fPulseWidth2"), Same("m_fSampleWidth", "m_fSampleWidth"),
                  Same("m_fPulsePeriod", "m_fPulsePeriod"), Same("m_fQuietTime", "m_fQuietTime"),
                  Same("m_iSensIndex", "m_iSensIndex"), Same("m_bOpenCircuitCleaning", "m_bOpenCircuitCleaning")}));
        t.cases.push_back(SharedCase(TECH_OCPT));
        // The sweep-step functions as in generation B, with auxiliary recording while every
        // sweep is slow enough and the steps are sampled slowly enough.
        TechniqueCase ssf = SharedCase(TECH_SSF);
        // The copied case gets its own binding for the flag, which the rules added below may then
        // clear.
        ssf.bindings.push_back(Same("m_bAuxRecording", "m_bAuxRecording"));
        // One rule per sweep, so a single fast sweep is enough: with rates of 0.1, 0.1 and 0.3 V/s
        // the third rule clears the flag. The limit of 0.2001 lets a rate of 0.2 pass.
        for (int i = 0; i < 6; ++i)
            ssf.rules.push_back(
                Clear(RulePhase::Both, "", At("m_fSweepScanRate", i), Op::Above, 0.2001, "m_bAuxRecording"));
        // The same limit as auxInterval, but tested on m_fRunTime instead of m_fSampleInterval.
        ssf.rules.push_back(Clear(RulePhase::Both, "", "m_fRunTime", Op::Below, 0.004999, "m_bAuxRecording"));
        t.cases.push_back(ssf);
        t.cases.push_back(
            Case(TECH_IMPE, "CImpeWkC",
                 {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
                  Same("m_fAmplitude", "m_fAmplitude"), Same("m_fFrequency", "m_fFrequency"),
                  Whole("m_iBandCycles", "m_fBandCycles[0]"), Same("m_fQuietTime", "m_fQuietTime"),
                  Same("m_iImpSensIndex", "m_iImpSensIndex[0]"), Same("m_iBiasCurrent", "m_iBiasCurrent")}));
        // Steps 1 to 6 are the first step arrays, steps 7 to 12 the second.
        std::vector<MemberBinding> step;
        // Step 8, at index 7, goes to m_fSweepInitE[1]. For this technique that array holds step
        // potentials, whatever its name says.
        for (int i = 0; i < 12; ++i)
            step.push_back(Same(At("m_fStepE", i), i < 6 ? At("m_fStepE", i) : At("m_fSweepInitE", i - 6)));
        // The durations are split the same way, so index 7 goes to m_fSweepFinalE[1].
        // CheckParameters therefore passes m_fStepTime and m_fSweepFinalE together as the
        // durations of the twelve steps.
        for (int i = 0; i < 12; ++i)
            step.push_back(Same(At("m_fStepTime", i), i < 6 ? At("m_fStepTime", i) : At("m_fSweepFinalE", i - 6)));
        for (MemberBinding m : {Same("m_fInitE", "m_fInitE"), Whole("m_iCycles", "m_fCycles"),
                                Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fQuietTime", "m_fQuietTime"),
                                Same("m_iSensIndex", "m_iSensIndex")})
            step.push_back(m);
        t.cases.push_back(Case(TECH_STEP, "CStepWkC", step));
        t.cases.push_back(SharedCase(TECH_SSTEP));
        t.cases.push_back(SharedCase(TECH_ISTEP));
        // This dialog binds m_fCycles directly, so the case must not also derive it from the
        // segments.
        auto ipad = pulses(6);
        for (MemberBinding m :
             {Whole("m_iCycles", "m_fCycles"), Same("m_fQuietTime", "m_fQuietTime"),
              MinusOne("m_iScalesDuringRun", "m_iScalesDuringRun"), Same("m_iSensIndex", "m_iSensIndex")})
            ipad.push_back(m);
        t.cases.push_back(Case(TECH_IPAD, "CIpadWkC", ipad));
    }
    t.cases.push_back(SharedCase(TECH_SWG));
    t.cases.push_back(SharedCase(TECH_SONIC));
    t.cases.push_back(
        Case(TECH_ECN, "CEcnWkC",
             {Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fRunTime", "m_fRunTime"),
              Same("m_fQuietTime", "m_fQuietTime"), Same("m_iSensIndex", "m_iSensIndex"),
              Same("m_iPotentialGain", "m_iPotentialGain"), Same("m_iMeasurementMode", "m_iMeasurementMode")}));
    return t;
}

// Impedance by FT: the summed sine amplitude stays within 2.25 V.
void LimitFtAmplitude(int ftMode, float& amplitude)
{
    // Cuts from above only: with FT on, 3.0 becomes 2.25 while 1.0 stays. With FT off the
    // amplitude is left alone, however large. 2.25 is exact in both float and double, so a value
    // of exactly 2.25 is not touched.
    if (ftMode && static_cast<double>(amplitude) > 2.25) amplitude = 2.25f;
}

} // namespace

// Pairs each member with the name used for it in the table. Arrays are added whole; their elements
// are addressed there as name[index]. A new record field has to be added here before a binding or
// rule can refer to it.
FieldList CParamWkC::Fields()
{
    FieldList f;
    f.Add("m_bOpenCircuitCleaning", m_bOpenCircuitCleaning)
        .Add("m_bOpenCircuitCleaning2", m_bOpenCircuitCleaning2)
        .Add("m_bAutoSens", m_bAutoSens)
        .Add("m_bFtMode", m_bFtMode)
        .Add("m_bAuxRecording", m_bAuxRecording)
        .Add("m_bCompleteCycles", m_bCompleteCycles)
        .Add("m_bEnableFinalE", m_bEnableFinalE)
        .Add("m_bHighResolutionAdc", m_bHighResolutionAdc)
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
        .Add("m_fTime1To100Hz", m_fTime1To100Hz)
        .Add("m_fHighBandCycles", m_fHighBandCycles)
        .Add("m_fBandCycles", m_fBandCycles)
        .Add("m_fDepositE", m_fDepositE)
        .Add("m_fDepositTime", m_fDepositTime)
        .Add("m_fCathodicCurrent", m_fCathodicCurrent)
        .Add("m_fAnodicCurrent", m_fAnodicCurrent)
        .Add("m_fRotationRate", m_fRotationRate)
        .Add("m_iModel", m_iModel)
        .Add("m_iPotentialGain", m_iPotentialGain)
        .Add("m_iScalesDuringRun", m_iScalesDuringRun)
        .Add("m_fStepE", m_fStepE)
        .Add("m_fStepTime", m_fStepTime)
        .Add("m_fSweepInitE", m_fSweepInitE)
        .Add("m_fSweepFinalE", m_fSweepFinalE)
        .Add("m_fSweepScanRate", m_fSweepScanRate);
    return f;
}

const TechniqueTable& CParamWkC::Table()
{
    // Built once, on the first call, and kept until the program ends, so references to it stay
    // valid. That first call also reads the table of CParamWkB through SharedCase.
    static const TechniqueTable table = MakeTable();
    return table;
}

// The decades with chronocoulometry's charge ranges 12 to 15.
const SensitivityScale& CParamWkC::Scale() { return DecadeSensitivityScale(); }

int CParamWkC::EditParameters()
{
    // Turns a negative current positive before the dialog opens: -0.001 becomes 0.001, while zero
    // and positive values stay. The record itself is changed, not a copy for display.
    if (m_iTechnique == TECH_PSA && m_fCathodicCurrent < 0.0f) m_fCathodicCurrent = -m_fCathodicCurrent;
    return EditSeriesRecord(*this);
}

// Here the index is given and m_fSensitivity follows from it. SetSensitivityIndex goes the other
// way and also passes the technique, because chronocoulometry has charge ranges of its own.
void CParamWkC::ApplySensitivityIndexes() { Scale().ApplyIndex(m_iSensIndex, m_fSensitivity); }

void CParamWkC::SetSensitivityIndex() { Scale().SetIndexFromValue(m_iTechnique, m_iSensIndex, m_fSensitivity); }

// Takes the environment in force at the time of the call. The other overload lets a caller supply
// one; only the TECH_SSTEP and TECH_STEP checks make use of it.
void CParamWkC::CheckParameters() { CheckParameters(CurrentParamCheckEnvironment()); }

// Corrects the record in place and returns nothing. The order matters: potentials are rounded
// first, then the limits are settled, then increments and pulse times, and last the values that
// depend on those.
void CParamWkC::CheckParameters(const ParamCheckEnvironment& env)
{
    RoundPotentialsToMillivolt(m_fInitE, m_fHighE, m_fLowE, m_fFinalE);
    SnapQuietTime(m_fQuietTime);

    // First stage, the potential window. Techniques not named here fall to the default, so a new
    // technique with its own high and low limits needs a case, or its window is worked out from
    // the initial and final potentials.
    switch (m_iTechnique) {
    case TECH_CV:
        CheckCyclicLimits(m_fInitE, m_fHighE, m_fLowE, m_fFinalE, m_fInitPolarity, m_fCycles, m_fSegments,
                          m_bEnableFinalE);
        break;
    case TECH_CA: CheckChronoamperometryLimits(m_fInitE, m_fHighE, m_fLowE, m_fInitPolarity); break;
    case TECH_CP:
        SwapLimitsIfReversed(m_fLowE, m_fHighE);
        // The hold times are cleared for auxiliary recording and equally when the switching
        // priority is 1; either condition is enough. Slots 2 and 3 are the high and low hold times
        // bound in MakeTable.
        ClearHoldTimesForAuxRecording(m_bAuxRecording || m_iCurrentSwitchingPriority == 1, m_fStepTime[2],
                                      m_fStepTime[3]);
        break;
    case TECH_CPCR:
    case TECH_OCPT:
    case TECH_ISTEP: SwapLimitsIfReversed(m_fLowE, m_fHighE); break;
    default: WindowFromInitAndFinal(m_fInitE, m_fFinalE, m_fHighE, m_fLowE, m_fInitPolarity); break;
    }

    // Second stage, increments, intervals and widths. Techniques without a case pass through
    // unchanged.
    switch (m_iTechnique) {
    case TECH_CV:
    case TECH_LSV: CheckSweepIntervalLadder(m_fSampleInterval); break;
    case TECH_SCV: CheckStaircaseIncrement(m_fIncrE, m_fPulsePeriod); break;
    case TECH_CA:
    case TECH_CC: CheckPulseWidthLadder(m_fPulseWidth); break;
    // All four share one call, although the square wave dialog binds neither pulse widths nor a
    // period. Those arguments then carry whatever the record already holds.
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
    case TECH_IMPT:
        CheckImpedanceTimeInterval(m_fFrequency, m_fSampleInterval, m_fBandCycles[0], 0.0f, ZeroValuePolicy::SkipRule);
        break;
    case TECH_TPA: CheckTriplePulsePolarity(m_fIncrE, m_fFinalE, m_fStepE[2], m_fInitPolarity); break;
    case TECH_SSTEP: CheckSpecialSteps(m_fStepTime, m_fSweepScanRate, m_fCycles, env.dataLength); break;
    default: break;
    }

    // Third stage, kept separate because the staircase and pulse techniques need a second check,
    // made after their period and widths have been through the stage above. Merged into the
    // earlier switch, the sample width could be compared with a period that is still to be
    // adjusted.
    switch (m_iTechnique) {
    case TECH_SCV: CheckStaircaseSampleWidth(m_fSampleWidth, m_fPulsePeriod); break;
    case TECH_DPV:
    case TECH_NPV: CheckPulseTiming(m_fPulseWidth, m_fSampleWidth, m_fPulsePeriod); break;
    case TECH_IMP: LimitFtAmplitude(m_bFtMode, m_fAmplitude); break;
    case TECH_DNPV: CheckDoublePulseThirds(m_fPulseWidth, m_fPulseWidth2, m_fSampleWidth, m_fPulsePeriod); break;
    default: break;
    }

    // Comes last and needs both duration arrays, since steps 7 to 12 have theirs in
    // m_fSweepFinalE. Leaving that array out would count only half of the steps.
    if (m_iTechnique == TECH_STEP)
        CheckStepPointBudget(m_fSampleInterval, m_fCycles, m_fStepTime, m_fSweepFinalE, env,
                             PlainWarningBox(kTooManyDataPointsText), StepSumPrecision::Double,
                             ZeroValuePolicy::SkipRule);
}

} // namespace qrx
