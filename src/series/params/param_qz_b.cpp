/*
 * Describes each technique's parameter dialog as data and checks the record once it has been
 * edited. MakeTable builds one case per technique, pairing dialog members with record fields by
 * name and adding rules that switch recording options off. EditParameters hands the record's named
 * field list and that table to the dialog runner, along with callbacks that turn the sensitivity
 * index into a value and run the checks. The strings in the table and in Fields() must agree,
 * since they are the only link between the two. The checks are a template shared with CParamPwB
 * and depend on their order: rounding, limits, intervals, pulse timing, point budget.
 */
#include "series/params/param_qz_b.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>

#include "series/params/param_pw_b.h"
#include "techniques/check_families.h"
#include "techniques/param_rules.h"
#include "techniques/technique_id.h"

namespace qrx {

namespace {

// The order is part of the interface: Messages() numbers these texts from 21, so 21 is the scan
// rate text and 24 the one about EQCM, auxiliary channel and auto sensitivity. Inserting a text
// anywhere but at the end renumbers those after it.
constexpr std::array<const char*, 4> kMessages{
    "Minimum sample interval 0.001V when scan rate is greater than 0.001V/s.",
    "When scan potential range exceeds 6.5535V, sample interval 0.0005V is not valid. It is adjusted to 0.001V",
    "When scan potential range exceeds 6.5535V, sample interval 0.00015V is not valid. It is adjusted to 0.0002V",
    "Minimum sample interval 0.001V, if EQCM or Auxiliary channel enabled or Auto sensitivity.",
};

// The four helpers only tag a pairing with its kind; the conversion happens where the table is
// run. The dialog member comes first and the record field second, and the two names often differ,
// as in m_nSensIndex and m_iSensIndex.
MemberBinding Same(const char* member, const char* field) { return {member, field, BindKind::Same, 0, {}}; }
// Used where the record holds a count or a polarity as a float, such as m_fSegments or m_fCycles,
// while the dialog member carries an integer style name.
MemberBinding Whole(const char* member, const char* field) { return {member, field, BindKind::Whole, 0, {}}; }
MemberBinding MinusOne(const char* member, const char* field) { return {member, field, BindKind::MinusOne, 0, {}}; }
// Has no record field, hence the empty name; the number travels in the binding itself.
MemberBinding Constant(const char* member, double value) { return {member, "", BindKind::ConstantIn, value, {}}; }

// Elements `from`.. of the array field `field`, `count` of them, into the dialog's array member
// `member` from its element `at`.
void Elements(std::vector<MemberBinding>& out, const std::string& member, int at, const std::string& field, int from,
              int count, BindKind kind = BindKind::Same)
{
    // Names are built as "name[k]", the same spelling the table uses for single elements such as
    // m_fStepTime[0]. With at = 6, from = 0 and count = 6, member elements 6 to 11 pair with field
    // elements 0 to 5. Nothing here checks the array sizes, so the caller must keep both ranges
    // within them.
    for (int k = 0; k < count; ++k)
        out.push_back(
            {member + "[" + std::to_string(at + k) + "]", field + "[" + std::to_string(from + k) + "]", kind, 0, {}});
}

// `target` becomes 0 when `field` compares with `threshold` as `op` says.
FieldRule Clear(RulePhase phase, const char* field, FieldRule::Op op, double threshold, const char* target)
{
    // The flag and the divisor are left at their defaults, so the rule compares the bare field.
    // RatioRule starts from such a rule and adds a divisor.
    FieldRule r;
    r.phase = phase;
    r.field = field;
    r.op = op;
    r.threshold = threshold;
    r.target = target;
    r.value = 0;
    return r;
}
FieldRule ClearAbove(RulePhase phase, const char* field, double threshold, const char* target)
{
    // Thresholds given to this helper lie slightly above the last value allowed. A sweep rate of
    // 0.2 stored as a float is a little more than 0.2, so a threshold of exactly 0.2 could clear
    // the option at its permitted limit; 0.2001 leaves room for that.
    return Clear(phase, field, FieldRule::Op::Above, threshold, target);
}
FieldRule ClearBelow(RulePhase phase, const char* field, double threshold, const char* target)
{
    // Here the margin lies on the other side: 0.005 stored as a float is slightly less than 0.005,
    // so the tables use 0.004999 to let a 5 ms interval keep its option.
    return Clear(phase, field, FieldRule::Op::Below, threshold, target);
}
// Automatic sensitivity only up to about ten points per second.
FieldRule RatioRule(RulePhase phase)
{
    // The quantity compared is scan rate divided by sample interval, in points per second. At 0.01
    // V/s and 0.001 V the ratio is about 10 and automatic sensitivity stays; at 0.1 V/s with the
    // same interval it is about 100 and the flag is cleared. The extra 0.001 in the threshold
    // absorbs float rounding.
    FieldRule r = ClearAbove(phase, "m_fScanRate", 10.001, "m_bAutoSens");
    r.divisor = "m_fSampleInterval";
    return r;
}
// After OK: with `flag` set, `target` is cleared (the two recordings exclude each other).
FieldRule Precedence(const char* flag, const char* target)
{
    // No field or threshold is set: the rule depends on the flag alone. It is asymmetric, so the
    // argument order decides which recording survives when both are on.
    FieldRule r;
    r.phase = RulePhase::After;
    r.flag = flag;
    r.target = target;
    r.value = 0;
    return r;
}

constexpr RulePhase kBefore = RulePhase::Before;
constexpr RulePhase kAfter = RulePhase::After;
// Serves rules whose threshold is the same in both phases. Where the two phases use different
// thresholds, the table holds one kBefore and one kAfter rule for the same target.
constexpr RulePhase kBoth = RulePhase::Both;

// Fills only the id, the class name and the bindings. Rules and derived fields start out empty and
// are attached by the caller where a technique needs them.
TechniqueCase Case(int id, const char* className, std::vector<MemberBinding> bindings)
{
    TechniqueCase c;
    c.id = id;
    c.className = className;
    c.bindings = std::move(bindings);
    return c;
}

// For techniques whose dialog binds m_fSegments but not m_fCycles. Without this pair an edit would
// change the segments and leave the cycle count of the earlier settings in the record.
void CyclesFromSegments(TechniqueCase& c) { c.derived.push_back({"m_fCycles", "m_fSegments"}); }

TechniqueTable MakeTable()
{
    TechniqueTable t;
    // The case is taken by value, so the table receives a copy as it stands at the call. Bindings,
    // rules and derived fields must therefore be complete before add; a later change to the local
    // variable would not reach the table.
    auto add = [&t](TechniqueCase c) { t.cases.push_back(std::move(c)); };

    TechniqueCase cv =
        Case(TECH_CV, "CCvQzB",
             {Same("m_fInitE", "m_fInitE"), Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE"),
              Same("m_fFinalE", "m_fFinalE"), Same("m_fScanRate", "m_fScanRate"), Whole("m_nSegments", "m_fSegments"),
              Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fQuietTime", "m_fQuietTime"),
              Same("m_nSensIndex", "m_iSensIndex"), Whole("m_nPolarity", "m_fInitPolarity"),
              Same("m_bAutoSens", "m_bAutoSens"), Same("m_bEnableFinalE", "m_bEnableFinalE"),
              Same("m_bAuxRecord", "m_bAuxRecording"), Same("m_bQcmOn", "m_bQcmOn")});
    // A rate of exactly 0.25 V/s passes all of these thresholds, since 0.25 has an exact float
    // representation. At 0.1 V/s with both recordings ticked, the range rules leave both on and
    // Precedence then drops the auxiliary one. At 0.3 V/s both are cleared by the rate alone.
    cv.rules = {RatioRule(kBoth), ClearAbove(kBoth, "m_fScanRate", 0.2500001, "m_bAuxRecording"),
                ClearAbove(kBefore, "m_fScanRate", 0.25001, "m_bQcmOn"),
                ClearAbove(kAfter, "m_fScanRate", 0.2500001, "m_bQcmOn"), Precedence("m_bQcmOn", "m_bAuxRecording")};
    CyclesFromSegments(cv);
    add(cv);

    TechniqueCase lsv = Case(TECH_LSV, "CLsvQzB",
                             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"),
                              Same("m_fScanRate", "m_fScanRate"), Same("m_fSampleInterval", "m_fSampleInterval"),
                              Same("m_fQuietTime", "m_fQuietTime"), Same("m_nSensIndex", "m_iSensIndex"),
                              Same("m_bAutoSens", "m_bAutoSens"), Same("m_bAuxRecord", "m_bAuxRecording"),
                              Same("m_bQcmOn", "m_bQcmOn"), Same("m_bOcpCenter", "m_bOcpCenter")});
    // The same kinds of range rules as for TECH_CV but without a Precedence rule, so at 0.25 V/s
    // or less the auxiliary and microbalance flags can both stay set.
    lsv.rules = {RatioRule(kBoth), ClearAbove(kBoth, "m_fScanRate", 0.25001, "m_bAuxRecording"),
                 ClearAbove(kBefore, "m_fScanRate", 0.25001, "m_bQcmOn"),
                 ClearAbove(kAfter, "m_fScanRate", 0.2500001, "m_bQcmOn")};
    add(lsv);

    // The step period of this dialog lives in m_fPulsePeriod, the field that the staircase checks
    // in CheckGenerationBParameters read. Binding it elsewhere would leave those checks working on
    // a stale period.
    TechniqueCase scv = Case(TECH_SCV, "CScvWkC",
                             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"),
                              Same("m_fIncrE", "m_fIncrE"), Whole("m_iSegments", "m_fSegments"),
                              Same("m_fSampleWidth", "m_fSampleWidth"), Same("m_fStepPeriod", "m_fPulsePeriod"),
                              Same("m_fQuietTime", "m_fQuietTime"), Same("m_iSensIndex", "m_iSensIndex")});
    CyclesFromSegments(scv);
    add(scv);

    // The hold time shares m_fPreelecTime with the pre-electrolysis time of TECH_BE. Fields are
    // shared between techniques throughout this table, so editing one technique can change what
    // the dialog of another starts with.
    TechniqueCase tafel = Case(TECH_TAFEL, "CTafelWkC",
                               {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"),
                                Whole("m_iSegments", "m_fSegments"), Same("m_fHoldTime", "m_fPreelecTime"),
                                Same("m_fScanRate", "m_fScanRate"), Same("m_fQuietTime", "m_fQuietTime"),
                                Same("m_bAutoSens", "m_bAutoSens"), Same("m_iSensIndex", "m_iSensIndex")});
    CyclesFromSegments(tafel);
    add(tafel);

    TechniqueCase ca = Case(TECH_CA, "CCaQzB",
                            {Same("m_fInitE", "m_fInitE"), Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE"),
                             Whole("m_nSteps", "m_fSegments"), Same("m_fSampleInterval", "m_fSampleInterval"),
                             Same("m_fPulseWidth", "m_fPulseWidth"), Same("m_fQuietTime", "m_fQuietTime"),
                             Same("m_nSensitivity", "m_iSensIndex"), Whole("m_nInitPolarity", "m_fInitPolarity"),
                             Same("m_bAuxSignal", "m_bAuxRecording"), Same("m_bQcmOn", "m_bQcmOn")});
    // At a 0.01 s interval both recordings are allowed and the microbalance wins through
    // Precedence. At 0.001 s both are cleared, because the two options have the same 5 ms limit
    // here.
    ca.rules = {ClearBelow(kBoth, "m_fSampleInterval", 0.004999, "m_bAuxRecording"),
                ClearBelow(kBoth, "m_fSampleInterval", 0.004999, "m_bQcmOn"),
                Precedence("m_bQcmOn", "m_bAuxRecording")};
    CyclesFromSegments(ca);
    add(ca);

    // The chronocoulometry list without the charge ranges.
    TechniqueCase cc = Case(TECH_CC, "CCcWkC",
                            {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"),
                             Whole("m_iSegments", "m_fSegments"), Same("m_fSampleInterval", "m_fSampleInterval"),
                             Same("m_fPulseWidth", "m_fPulseWidth"), Same("m_fQuietTime", "m_fQuietTime"),
                             Same("m_iSensIndex", "m_iSensIndex"), Constant("m_iSensScaleSet", 3)});
    CyclesFromSegments(cc);
    add(cc);

    add(Case(TECH_DPV, "CDpvWkC",
             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
              Same("m_fAmplitude", "m_fAmplitude"), Same("m_fPulseWidth", "m_fPulseWidth"),
              Same("m_fSampleWidth", "m_fSampleWidth"), Same("m_fPulsePeriod", "m_fPulsePeriod"),
              Same("m_fQuietTime", "m_fQuietTime"), Same("m_iSensIndex", "m_iSensIndex")}));
    add(Case(TECH_NPV, "CNpvWkC",
             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
              Same("m_fPulseWidth", "m_fPulseWidth"), Same("m_fSampleWidth", "m_fSampleWidth"),
              Same("m_fPulsePeriod", "m_fPulsePeriod"), Same("m_fQuietTime", "m_fQuietTime"),
              Same("m_iSensIndex", "m_iSensIndex")}));
    add(Case(TECH_SWV, "CSwvWkC",
             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
              Same("m_fAmplitude", "m_fAmplitude"), Same("m_fFrequency", "m_fFrequency"),
              Same("m_fQuietTime", "m_fQuietTime"), Same("m_iSensIndex", "m_iSensIndex")}));
    // The dialog's sample period is kept in m_fPulsePeriod, as with the pulse techniques. The
    // microbalance flag is bound without any rule, so no scan rate or interval limit in this table
    // clears it.
    add(Case(TECH_ACV, "CAcvQzB",
             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
              Same("m_fAmplitude", "m_fAmplitude"), Same("m_fFrequency", "m_fFrequency"),
              Same("m_fSamplePeriod", "m_fPulsePeriod"), Same("m_fQuietTime", "m_fQuietTime"),
              Same("m_nSensIndex", "m_iSensIndex"), Same("m_bAutoSens", "m_bAutoSens"),
              Same("m_nBiasIndex", "m_iBiasCurrent"), Same("m_bQcmOn", "m_bQcmOn")}));
    add(Case(TECH_SHACV, "CShacvWkC",
             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
              Same("m_fAmplitude", "m_fAmplitude"), Same("m_fFrequency", "m_fFrequency"),
              Same("m_fPulsePeriod", "m_fPulsePeriod"), Same("m_fQuietTime", "m_fQuietTime"),
              Same("m_iSensIndex", "m_iSensIndex"), Same("m_bAutoSens", "m_bAutoSens"),
              Same("m_iBiasCurrent", "m_iBiasCurrent")}));

    TechniqueCase it = Case(TECH_IT, "CItQzB",
                            {Same("m_fInitE", "m_fInitE"), Same("m_fRunTime", "m_fRunTime"),
                             Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fQuietTime", "m_fQuietTime"),
                             MinusOne("m_nScales", "m_iScalesDuringRun"), Same("m_nSensitivity", "m_iSensIndex"),
                             Same("m_bAuxSignal", "m_bAuxRecording"), Same("m_bQcmOn", "m_bQcmOn")});
    // Both options need 5 ms or slower sampling. There is no Precedence rule, so with a long
    // enough interval both flags may remain set.
    it.rules = {ClearBelow(kBoth, "m_fSampleInterval", 0.004999, "m_bAuxRecording"),
                ClearBelow(kBoth, "m_fSampleInterval", 0.004999, "m_bQcmOn")};
    // Keeps m_fItSampleInterval in step with the interval edited here. TECH_SMPL binds that second
    // field rather than m_fSampleInterval, so its dialog picks up the interval last chosen for
    // this technique.
    it.derived = {{"m_fItSampleInterval", "m_fSampleInterval"}};
    add(it);

    add(Case(TECH_BE, "CBeWkC",
             {Same("m_fInitE", "m_fInitE"), Same("m_fSampleInterval", "m_fSampleInterval"),
              Same("m_fEndCurrentRatio", "m_fEndCurrentRatio"), Same("m_fRunTime", "m_fRunTime"),
              Same("m_fPreelecE", "m_fPreelecE"), Same("m_fPreelecTime", "m_fPreelecTime"),
              Same("m_iSensIndex", "m_iSensIndex"), Same("m_bAutoSens", "m_bAutoSens")}));
    add(Case(TECH_HMV, "CHmvWkC",
             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
              Same("m_fRotationRate", "m_fRotationRate"), Whole("m_iFrequency", "m_fFrequency"),
              Same("m_fAmplitude", "m_fAmplitude"), Whole("m_iCycles", "m_fCycles"),
              Same("m_fQuietTime", "m_fQuietTime"), Same("m_iSensIndex", "m_iSensIndex")}));

    // The impedance dialog keeps its bands highest first; its points lists are the record's
    // second band order reversed in halves.
    TechniqueCase imp =
        Case(TECH_IMP, "CImpWkC",
             {Same("m_fInitE", "m_fInitE"), Same("m_fHighFreq", "m_fHighFreq"), Same("m_fLowFreq", "m_fLowFreq"),
              Same("m_fAmplitude", "m_fAmplitude"), Same("m_fQuietTime", "m_fQuietTime")});
    // The ten cycle counts are one array in the record but two in the dialog: elements 0 to 4, the
    // bands from 1 Hz up, go to m_nTimeCycles, and elements 5 to 9, the bands below 1 Hz, to
    // m_nCycles.
    Elements(imp.bindings, "m_nTimeCycles", 0, "m_fBandCycles", 0, 5, BindKind::Whole);
    Elements(imp.bindings, "m_nCycles", 0, "m_fBandCycles", 5, 5, BindKind::Whole);
    Elements(imp.bindings, "m_nBandSens", 0, "m_iImpSensIndex", 0, 10);
    // The record stores the points of the upper five bands in ascending frequency at elements 5 to
    // 9, so they are read backwards one at a time: dialog element 0 pairs with record element 9
    // and dialog element 4 with record element 5.
    for (int k = 0; k < 5; ++k) // 10K - 100K Hz .. 1 - 10 Hz
        Elements(imp.bindings, "m_nPointsIndex", k, "m_iBandPoints", 9 - k, 1);
    // The lower five bands already run downwards in the record, so they follow in one block:
    // dialog element 5 is record element 0. Together with the loop above, each of the ten record
    // elements is bound exactly once.
    Elements(imp.bindings, "m_nPointsIndex", 5, "m_iBandPoints", 0, 5); // 0.1 - 1 Hz down
    imp.bindings.push_back(Same("m_bFtMode", "m_bFtMode"));
    imp.bindings.push_back(Same("m_nBiasIndex", "m_iBiasCurrent"));
    add(imp);

    // The four times of this dialog occupy the first four elements of m_fStepTime: cathodic,
    // anodic, high hold, low hold. CheckGenerationBParameters relies on that layout when it passes
    // elements 2 and 3 as the hold times.
    TechniqueCase cp =
        Case(TECH_CP, "CCpQzB",
             {Same("m_fCathodicCurrent", "m_fCathodicCurrent"), Same("m_fAnodicCurrent", "m_fAnodicCurrent"),
              Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE"), Same("m_fCathodicTime", "m_fStepTime[0]"),
              Same("m_fAnodicTime", "m_fStepTime[1]"), Same("m_fHighEHoldTime", "m_fStepTime[2]"),
              Same("m_fLowEHoldTime", "m_fStepTime[3]"), Whole("m_nInitPolarity", "m_fInitPolarity"),
              Whole("m_nSegments", "m_fSegments"), Same("m_fSampleInterval", "m_fSampleInterval"),
              Same("m_nSwitchPriority", "m_iCurrentSwitchingPriority"), Same("m_bAuxSignal", "m_bAuxRecording"),
              Same("m_bQcmOn", "m_bQcmOn")});
    // The limits differ here: auxiliary recording is allowed down to 0.5 ms, the microbalance only
    // down to 5 ms. Precedence also runs the other way from TECH_CV and TECH_CA. At 0.001 s only
    // the auxiliary flag can stay; at 0.01 s with both ticked, the auxiliary flag stays and the
    // microbalance flag is cleared.
    cp.rules = {ClearBelow(kBefore, "m_fSampleInterval", 0.00049999, "m_bAuxRecording"),
                ClearBelow(kAfter, "m_fSampleInterval", 0.0004999, "m_bAuxRecording"),
                ClearBelow(kBoth, "m_fSampleInterval", 0.004999, "m_bQcmOn"),
                Precedence("m_bAuxRecording", "m_bQcmOn")};
    CyclesFromSegments(cp);
    add(cp);

    add(Case(TECH_PSA, "CPsaWkB",
             {Same("m_fDepositE", "m_fDepositE"), Same("m_fFinalE", "m_fFinalE"),
              Same("m_fDepositTime", "m_fDepositTime"), Same("m_fCathodicCurrent", "m_fCathodicCurrent"),
              Same("m_fQuietTime", "m_fQuietTime"), Same("m_fSampleInterval", "m_fSampleInterval")}));
    // Borrows single elements of the impedance arrays: the cycles of the 1 - 10 Hz band and the
    // first sensitivity position. A change made here therefore shows up in the TECH_IMP dialog as
    // well.
    add(Case(TECH_IMPT, "CImptWkC",
             {Same("m_fInitE", "m_fInitE"), Same("m_fAmplitude", "m_fAmplitude"), Same("m_fFrequency", "m_fFrequency"),
              Whole("m_iBandCycles", "m_fBandCycles[4]"), Same("m_fSampleInterval", "m_fSampleInterval"),
              Same("m_fRunTime", "m_fRunTime"), Same("m_fQuietTime", "m_fQuietTime"),
              Same("m_iImpSensIndex", "m_iImpSensIndex[0]"), Same("m_iBiasCurrent", "m_iBiasCurrent")}));

    TechniqueCase dpa = Case(TECH_DPA, "CDpaWkC", {Same("m_fInitE", "m_fInitE")});
    // Only the first three of the six record elements are bound, here and in TECH_TPA. Elements 3
    // to 5 have no binding in these cases and are the ones TECH_DDPA adds.
    Elements(dpa.bindings, "m_fStepE", 0, "m_fStepE", 0, 3);
    Elements(dpa.bindings, "m_fStepTime", 0, "m_fStepTime", 0, 3);
    dpa.bindings.insert(dpa.bindings.end(),
                        {Whole("m_iSegments", "m_fSegments"), Same("m_fQuietTime", "m_fQuietTime"),
                         MinusOne("m_iScalesDuringRun", "m_iScalesDuringRun"), Same("m_iSensIndex", "m_iSensIndex"),
                         Same("m_bOpenCircuitCleaning", "m_bOpenCircuitCleaning")});
    CyclesFromSegments(dpa);
    add(dpa);

    // Starts with an empty list because the array elements come first; the scalar bindings are
    // appended after them.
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

    add(Case(TECH_CPCR, "CCpcrSmC",
             {Same("m_fCathodicCurrent", "m_fCathodicCurrent"), Same("m_fAnodicCurrent", "m_fAnodicCurrent"),
              Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE"), Same("m_fScanRate", "m_fScanRate"),
              Same("m_fSampleInterval", "m_fSampleInterval")}));
    add(Case(TECH_DNPV, "CDnpvWkC",
             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
              Same("m_fAmplitude", "m_fAmplitude"), Same("m_fPulseWidth", "m_fPulseWidth"),
              Same("m_fPulseWidth2", "m_fPulseWidth2"), Same("m_fSampleWidth", "m_fSampleWidth"),
              Same("m_fPulsePeriod", "m_fPulsePeriod"), Same("m_fQuietTime", "m_fQuietTime"),
              Same("m_iSensIndex", "m_iSensIndex"), Same("m_bOpenCircuitCleaning", "m_bOpenCircuitCleaning")}));

    TechniqueCase ocpt = Case(TECH_OCPT, "COcptQzb",
                              {Same("m_fRunTime", "m_fRunTime"), Same("m_fSampleInterval", "m_fSampleInterval"),
                               Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE"), Same("m_bQcmOn", "m_bQcmOn")});
    ocpt.rules = {ClearBelow(kBoth, "m_fSampleInterval", 0.004999, "m_bQcmOn")};
    add(ocpt);

    TechniqueCase ssf = Case(TECH_SSF, "CSsf", {});
    Elements(ssf.bindings, "m_fSweepInitE", 0, "m_fSweepInitE", 0, 6);
    Elements(ssf.bindings, "m_fSweepFinalE", 0, "m_fSweepFinalE", 0, 6);
    Elements(ssf.bindings, "m_fSweepScanRate", 0, "m_fSweepScanRate", 0, 6);
    Elements(ssf.bindings, "m_fStepE", 0, "m_fStepE", 0, 6);
    Elements(ssf.bindings, "m_fStepTime", 0, "m_fStepTime", 0, 6);
    // The interval for the steps is stored in m_fRunTime, so the record has two separate sampling
    // intervals: m_fSampleInterval for the sweeps, in volts, and m_fRunTime for the steps, in
    // seconds. The rule on m_fRunTime below is thus a sampling limit and not a limit on the
    // duration.
    ssf.bindings.insert(ssf.bindings.end(),
                        {Same("m_fInitE", "m_fInitE"), Same("m_fSampleInterval", "m_fSampleInterval"),
                         Same("m_fStepSampleInterval", "m_fRunTime"), Same("m_fQuietTime", "m_fQuietTime"),
                         Same("m_iSensIndex", "m_iSensIndex"), Same("m_bAuxRecording", "m_bAuxRecording")});
    // Auxiliary recording only with sweeps up to 0.2 V/s and steps sampled at 5 ms or slower.
    static const char* const kRates[6] = {"m_fSweepScanRate[0]", "m_fSweepScanRate[1]", "m_fSweepScanRate[2]",
                                          "m_fSweepScanRate[3]", "m_fSweepScanRate[4]", "m_fSweepScanRate[5]"};
    // One rule per sweep, so a single rate above the limit is enough to clear the flag: with five
    // rates at 0.1 and one at 0.5 V/s, auxiliary recording goes off. No rule asks whether a sweep
    // is in use; a rate of 0 simply does not trigger it.
    for (const char* rate : kRates) ssf.rules.push_back(ClearAbove(kBoth, rate, 0.2001, "m_bAuxRecording"));
    ssf.rules.push_back(ClearBelow(kBoth, "m_fRunTime", 0.004999, "m_bAuxRecording"));
    add(ssf);

    add(Case(TECH_IMPE, "CImpeWkC",
             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
              Same("m_fAmplitude", "m_fAmplitude"), Same("m_fFrequency", "m_fFrequency"),
              Whole("m_iBandCycles", "m_fBandCycles[4]"), Same("m_fQuietTime", "m_fQuietTime"),
              Same("m_iImpSensIndex", "m_iImpSensIndex[0]"), Same("m_iBiasCurrent", "m_iBiasCurrent")}));

    // Twelve steps are spread over record arrays of six. Potentials 7 to 12 go to m_fSweepInitE
    // and durations 7 to 12 to m_fSweepFinalE; the eighth potential, dialog element 7, is
    // m_fSweepInitE[1]. The point budget at the end of CheckGenerationBParameters reads the
    // durations from these same two arrays.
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

    TechniqueCase qcm =
        Case(TECH_QCM, "CQcm", {Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fRunTime", "m_fRunTime")});
    // Carries no comparison and no flag, so it applies whenever the After phase runs. The dialog
    // has no binding for m_bQcmOn, and this rule is what turns the recording on for this
    // technique.
    FieldRule qcmOn;
    qcmOn.phase = kAfter;
    qcmOn.target = "m_bQcmOn";
    qcmOn.value = 1;
    qcm.rules = {qcmOn};
    add(qcm);

    // Uses the split layout of TECH_STEP, but the values are currents: m_fStepI is kept in
    // m_fStepE and m_fSweepInitE. Those arrays hold amperes or volts depending on m_iTechnique, so
    // code reading them must look at the technique first.
    TechniqueCase istep = Case(TECH_ISTEP, "CCpcsSmC", {});
    Elements(istep.bindings, "m_fStepI", 0, "m_fStepE", 0, 6);
    Elements(istep.bindings, "m_fStepI", 6, "m_fSweepInitE", 0, 6);
    Elements(istep.bindings, "m_fStepTime", 0, "m_fStepTime", 0, 6);
    Elements(istep.bindings, "m_fStepTime", 6, "m_fSweepFinalE", 0, 6);
    istep.bindings.insert(istep.bindings.end(),
                          {Whole("m_iCycles", "m_fCycles"), Same("m_fSampleInterval", "m_fSampleInterval"),
                           Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE")});
    add(istep);

    TechniqueCase ipad = Case(TECH_IPAD, "CIpadWkC", {});
    Elements(ipad.bindings, "m_fStepE", 0, "m_fStepE", 0, 6);
    Elements(ipad.bindings, "m_fStepTime", 0, "m_fStepTime", 0, 6);
    ipad.bindings.insert(ipad.bindings.end(),
                         {Whole("m_iCycles", "m_fCycles"), Same("m_fQuietTime", "m_fQuietTime"),
                          MinusOne("m_iScalesDuringRun", "m_iScalesDuringRun"), Same("m_iSensIndex", "m_iSensIndex")});
    add(ipad);

    add(Case(TECH_ECN, "CEcnWkC",
             {Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fRunTime", "m_fRunTime"),
              Same("m_fQuietTime", "m_fQuietTime"), Same("m_iSensIndex", "m_iSensIndex"),
              Same("m_iPotentialGain", "m_iPotentialGain"), Same("m_iMeasurementMode", "m_iMeasurementMode")}));

    TechniqueCase smpl =
        Case(TECH_SMPL, "CSmpl",
             {Same("m_fInitE", "m_fInitE"), Same("m_bDummyCell", "m_bDummyCell"),
              Same("m_bSimulation", "m_bSimulation"), Same("m_fSampleInterval", "m_fItSampleInterval"),
              Same("m_fFrequency", "m_fFrequency"), Same("m_fPhase", "m_fPhase"), Same("m_fAmplitude", "m_fAmplitude"),
              Same("m_iPoints", "m_iNumberOfPoints"), Same("m_iSensIndex", "m_iSensIndex")});
    Elements(smpl.bindings, "m_iGain", 0, "m_iGain", 0, 4);
    smpl.bindings.push_back(Same("m_iChannel", "m_iChannel"));
    add(smpl);
    return t;
}

} // namespace

// Gives the table's field names their storage. The runner gets this list as a temporary and
// nothing is copied back afterwards, so the entries work on the members of this very record, which
// must outlive the list. A new record member that a binding, rule or derived pair names has to be
// added here under exactly that spelling. Arrays are registered once under their plain name and
// addressed by element in the table.
FieldList CParamQzB::Fields()
{
    FieldList f;
    f.Add("m_bAutoSens", m_bAutoSens)
        .Add("m_bOcpCenter", m_bOcpCenter)
        .Add("m_bEnableFinalE", m_bEnableFinalE)
        .Add("m_bAuxRecording", m_bAuxRecording)
        .Add("m_bQcmOn", m_bQcmOn)
        .Add("m_bFtMode", m_bFtMode)
        .Add("m_bDummyCell", m_bDummyCell)
        .Add("m_bSimulation", m_bSimulation)
        .Add("m_iImpSensIndex", m_iImpSensIndex)
        .Add("m_iBandPoints", m_iBandPoints)
        .Add("m_iScalesDuringRun", m_iScalesDuringRun)
        .Add("m_iMeasurementMode", m_iMeasurementMode)
        .Add("m_iBiasCurrent", m_iBiasCurrent)
        .Add("m_iNumberOfPoints", m_iNumberOfPoints)
        .Add("m_iGain", m_iGain)
        .Add("m_iChannel", m_iChannel)
        .Add("m_iTechnique", m_iTechnique)
        .Add("m_iSensIndex", m_iSensIndex)
        .Add("m_iPotentialGain", m_iPotentialGain)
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
        .Add("m_fPhase", m_fPhase)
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
        .Add("m_fStepE", m_fStepE)
        .Add("m_fStepTime", m_fStepTime)
        .Add("m_fSweepInitE", m_fSweepInitE)
        .Add("m_fSweepFinalE", m_fSweepFinalE)
        .Add("m_fSweepScanRate", m_fSweepScanRate)
        .Add("m_bOpenCircuitCleaning", m_bOpenCircuitCleaning)
        .Add("m_bOpenCircuitCleaning2", m_bOpenCircuitCleaning2)
        .Add("m_iCurrentSwitchingPriority", m_iCurrentSwitchingPriority);
    return f;
}

const TechniqueTable& CParamQzB::Table()
{
    // Built on the first call and then shared by all records; the table holds names and no record
    // data, so it does not depend on which record asks.
    static const TechniqueTable table = MakeTable();
    return table;
}

const SensitivityScale& CParamQzB::Scale()
{
    // The decades of the record in use without chronocoulometry's charge ranges.
    static const SensitivityScale scale{
        DecadeSensitivityScale().values, DecadeSensitivityScale().ladder, SensitivityScale::BelowLast::Keep, 0, {}, -1};
    return scale;
}

// The first number and the array together define the valid range: with 21 and four texts it runs
// to 24.
const AdjustMessageTable& CParamQzB::Messages()
{
    static const AdjustMessageTable table{21, kMessages};
    return table;
}

// The current is made positive before the dialog opens, so -0.001 is shown as 0.001, and zero or
// positive values stay as they are. The record passes through three callbacks: the dialog, the
// conversion of the chosen index to a sensitivity, and the checks. An id without a table case is
// covered by the noCase value handed to the protocol.
int CParamQzB::EditParameters()
{
    return RunEditProtocol(
        *this, m_iTechnique, Table().noCase,
        [](CParamQzB& r) {
            // The stripping current is a magnitude; the dialog shows it so, even after Cancel.
            if (r.m_iTechnique == TECH_PSA && r.m_fCathodicCurrent < 0.0f) r.m_fCathodicCurrent = -r.m_fCathodicCurrent;
            // Required by the runner's signature; whatever it collects is dropped when the lambda
            // returns.
            std::vector<std::string> notes;
            return RunTechniqueTable(Table(), r.m_iTechnique, r.Fields(), CurrentRecordDialogRunner(), notes);
        },
        [](CParamQzB& r) { r.ApplySensitivityIndexes(); }, [](CParamQzB& r) { r.CheckParameters(); });
}

// The dialogs edit only the list position m_iSensIndex, and no binding touches m_fSensitivity.
// This step brings the value into line with the position; skipping it would leave the sensitivity
// of the earlier choice.
void CParamQzB::ApplySensitivityIndexes() { Scale().ApplyIndex(m_iSensIndex, m_fSensitivity); }

// The reverse direction, for a record whose m_fSensitivity was set directly and whose list
// position has to follow.
void CParamQzB::SetSensitivityIndex() { Scale().SetIndexFromValue(m_iTechnique, m_iSensIndex, m_fSensitivity); }

void CParamQzB::ShowAdjustMessage(int index) { ShowAdjustWarning(Messages(), index); }

// Uses the environment currently in force. The overload takes one from the caller, so the checks
// can be run against chosen limits such as another data length.
void CParamQzB::CheckParameters() { CheckParameters(CurrentParamCheckEnvironment()); }

void CParamQzB::CheckParameters(const ParamCheckEnvironment& env) { CheckGenerationBParameters(*this, env); }

// Corrects the record in place and returns nothing; the warnings are the only sign to the user
// that a value was changed. Each stage reads what the earlier ones left behind, so the blocks
// cannot be reordered freely.
template <class R>
void CheckGenerationBParameters(R& r, const ParamCheckEnvironment& env)
{
    // Tests at compile time whether the record type has the microbalance flag. For a type without
    // it the result is false rather than a compile error, which lets one body serve both records.
    constexpr bool kMicrobalance = requires { r.m_bQcmOn; };
    const WarningNotifier warn = [&r](int index) { r.ShowAdjustMessage(index); };

    // Comes first because the limits and the sweep range below are worked out from these four
    // potentials; rounding them afterwards could leave the window out of line with the values it
    // was derived from.
    RoundPotentialsToMillivolt(r.m_fInitE, r.m_fHighE, r.m_fLowE, r.m_fFinalE);
    SnapQuietTime(r.m_fQuietTime);

    // Limits and the initial direction.
    switch (r.m_iTechnique) {
    case TECH_CV:
        // The drop's margins are single-precision.
        CheckCyclicLimits(r.m_fInitE, r.m_fHighE, r.m_fLowE, r.m_fFinalE, r.m_fInitPolarity, r.m_fCycles, r.m_fSegments,
                          r.m_bEnableFinalE, {CyclicPolarity::FromStart, MarginPrecision::Single});
        break;
    // Has no final potential to pass: the dialog of this technique edits only the initial, high
    // and low ones.
    case TECH_CA: CheckChronoamperometryLimits(r.m_fInitE, r.m_fHighE, r.m_fLowE, r.m_fInitPolarity); break;
    case TECH_CP:
        // The dialog lets the two limits be entered in either order; later code can then count on
        // m_fLowE being the smaller.
        SwapLimitsIfReversed(r.m_fLowE, r.m_fHighE);
        ClearHoldTimesForAuxRecording(r.m_bAuxRecording, r.m_fStepTime[2], r.m_fStepTime[3]);
        break;
    case TECH_CPCR:
    case TECH_OCPT:
    case TECH_ISTEP: SwapLimitsIfReversed(r.m_fLowE, r.m_fHighE); break;
    // Sets the high and low potentials from the initial and final ones. The six techniques whose
    // dialogs edit m_fHighE and m_fLowE directly all have their own case above; a new one of that
    // kind needs a case too, or its limits would be overwritten here.
    default: WindowFromInitAndFinal(r.m_fInitE, r.m_fFinalE, r.m_fHighE, r.m_fLowE, r.m_fInitPolarity); break;
    }

    // Intervals, increments and widths.
    switch (r.m_iTechnique) {
    case TECH_CV:
    case TECH_LSV: {
        // Any one of these options raises the smallest sweep interval to 1 mV. After an edit the
        // table rules have already cleared options outside their range, so a flag switched off by
        // a fast scan no longer forces the coarser interval.
        bool needsMillivolt = r.m_bAutoSens || r.m_bAuxRecording;
        // Must be if constexpr: for a record without m_bQcmOn the statement is discarded, whereas
        // an ordinary if would still have to compile the member access.
        if constexpr (kMicrobalance) needsMillivolt = needsMillivolt || r.m_bQcmOn;
        // The high and low potentials give the sweep range, and for TECH_LSV they come from the
        // limits block just above. That range decides whether the finer intervals are still valid:
        // a sweep from -4 to 4 V spans 8 V, beyond the 6.5535 V named in the warnings.
        CheckSweepSampleInterval(r.m_fSampleInterval, r.m_fScanRate, r.m_fHighE, r.m_fLowE, needsMillivolt, false,
                                 SweepIntervalWarnings{}, warn);
        break;
    }
    case TECH_SCV: CheckStaircaseIncrement(r.m_fIncrE, r.m_fPulsePeriod); break;
    case TECH_CA:
    case TECH_CC: CheckPulseWidthLadder(r.m_fPulseWidth); break;
    case TECH_DPV:
    case TECH_NPV:
    case TECH_SWV:
    // All four pulse techniques pass the same fields, including the second width that only the
    // TECH_DNPV dialog edits. The timing block further down then works on the values left here.
    case TECH_DNPV: SnapPulseGrid(r.m_fIncrE, r.m_fPulseWidth, r.m_fPulseWidth2, r.m_fPulsePeriod); break;
    case TECH_ACV:
    case TECH_SHACV: SnapIncrement(r.m_fIncrE); break;
    case TECH_HMV: CheckHydrodynamicModulation(r.m_fIncrE, r.m_fRotationRate, r.m_fAmplitude); break;
    case TECH_BE: CheckBulkElectrolysis(r.m_fSampleInterval, r.m_fPreelecTime); break;
    case TECH_IT:
    case TECH_OCPT: CheckTimeBaseRunTime(r.m_fRunTime, r.m_fSampleInterval, ZeroValuePolicy::SkipRule); break;
    case TECH_TPA: CheckTriplePulsePolarity(r.m_fIncrE, r.m_fFinalE, r.m_fStepE[2], r.m_fInitPolarity); break;
    // MakeTable has no case for this id; the branch applies whenever a record carrying it is
    // checked.
    case TECH_SSTEP:
        // Steps 2, 4 and 6 keep their sampling widths in the sweep rates.
        CheckSpecialSteps(r.m_fStepTime, r.m_fSweepScanRate, r.m_fCycles, env.dataLength);
        break;
    case TECH_IMP: OrderImpedanceFrequencies(r.m_fHighFreq, r.m_fLowFreq); break;
    case TECH_IMPT: CheckImpedanceTimeInterval(r.m_fFrequency, r.m_fSampleInterval, r.m_fBandCycles[4], 2.0f); break;
    default: break;
    }

    // Pulse timing.
    switch (r.m_iTechnique) {
    // Comes after the increment check for the same technique, which also receives m_fPulsePeriod,
    // so the sample width is judged against the period that check leaves.
    case TECH_SCV: CheckStaircaseSampleWidth(r.m_fSampleWidth, r.m_fPulsePeriod); break;
    case TECH_DPV:
    case TECH_NPV: CheckPulseTiming(r.m_fPulseWidth, r.m_fSampleWidth, r.m_fPulsePeriod); break;
    // Two pulses share one period here, so both widths are checked together instead of through the
    // single pulse rule above.
    case TECH_DNPV:
        CheckDoublePulseThirds(r.m_fPulseWidth, r.m_fPulseWidth2, r.m_fSampleWidth, r.m_fPulsePeriod);
        break;
    default: break;
    }

    // Multi-potential steps: durations 1 to 6, then 7 to 12 in the sweep final potentials.
    if (r.m_iTechnique == TECH_STEP)
        CheckStepPointBudget(r.m_fSampleInterval, r.m_fCycles, r.m_fStepTime, r.m_fSweepFinalE, env,
                             PlainWarningBox(kTooManyDataPointsText), StepSumPrecision::Single);
}

// The template body is visible only in this source file while the header merely declares it. These
// two instantiations provide the code that other sources link against; a third record type would
// need its own line here.
template void CheckGenerationBParameters<CParamQzB>(CParamQzB&, const ParamCheckEnvironment&);
template void CheckGenerationBParameters<CParamPwB>(CParamPwB&, const ParamCheckEnvironment&);

} // namespace qrx
