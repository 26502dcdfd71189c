/*
 * Edits and checks the settings of one electrochemical experiment on an instrument with one or two
 * working electrodes. Two tables, built on first use, tie dialog members to record fields by name
 * and carry rules that clear options or raise values around the dialog; the names are looked up in
 * the list made by Fields(). EditParameters runs the dialog chosen by channel flag and technique,
 * turns the sensitivity indexes into values and then checks the record. The check works in a fixed
 * order, because later steps read values that earlier ones have rounded, swapped or capped.
 * CheckParameters runs the same check without a dialog.
 */
#include "series/params/param_dt_c.h"

#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "series/params/param_dt.h"
#include "series/params/table_makers.h"
#include "techniques/technique_id.h"

namespace qrx {

namespace {

using table_makers::At;
using table_makers::Case;
using table_makers::Clear;
using table_makers::MinusOne;
using table_makers::Same;
using table_makers::Whole;

// The decades from 0.001 A/V to 1e-12 A/V; a value just above the next lower decade takes it.
constexpr std::array<float, 10> kDecades{1e-3f, 1e-4f, 1e-5f, 1e-6f, 1e-7f, 1e-8f, 1e-9f, 1e-10f, 1e-11f, 1e-12f};
// Each row holds a lower bound, an index and the decade it stands for. The bounds lie 0.1% above
// the next lower decade, so a float that rounds to a hair above its decade still lands on its own
// row. A value of 2e-4 is above 0.0001001 and gives index 0 (1e-3), while 1e-4 fails that test,
// passes 1.001e-5 and gives index 1. The indexes must stay equal to the positions in kDecades.
constexpr std::array<SensLadderRow, 10> kDecadeLadder{{
    {0.0001001, 0, 1e-3f},
    {1.001e-5, 1, 1e-4f},
    {1.001e-6, 2, 1e-5f},
    {1.001e-7, 3, 1e-6f},
    {1.001e-8, 4, 1e-7f},
    {1.001e-9, 5, 1e-8f},
    {1.001e-10, 6, 1e-9f},
    {1.001e-11, 7, 1e-10f},
    {1.001e-12, 8, 1e-11f},
    {1.001e-13, 9, 1e-12f},
}};
// Chronocoulometry's charge ranges after the decades (C/V).
constexpr std::array<float, 4> kChargeRanges{1e-6f, 1e-7f, 1e-8f, 1e-9f};

// Warnings 1 to 20; 14 to 19 have no text.
constexpr std::array<const char*, 20> kMessages{
    "Maximum 100 V/s for two channel measurements. Automatically changed to 100 V/s.",
    "Minimum 2 points needed for X direction.\nPlease readjust distance or increment.",
    "Minimum 2 points needed for Y direction.\nPlease readjust distance or increment.",
    "Distance can not be zero.\nPlease readjust distance.",
    "Scan rate must be less than 0.25V/s for electrodes swap.",
    "No electrodes swap if both electrode potentials scan.",
    "No electrodes swap if auxiliary channel is turned on.",
    "No constant current mode for Z scan. Automatically change to Amperometric mode.",
    "No auxiliary channel when two current channels are turned on.",
    "No 2nd channel available for potentiometric mode.",
    "No 2nd channel available for constant current mode.",
    "Minimum 2e-5 sec sample interval for two channel measurements. Automatically changed to 2e-5 sec.",
    "Maximum 25K Hz for two channel measurements. Automatically changed to 25K Hz.",
    "",
    "",
    "",
    "",
    "",
    "",
    "Too many data points. Automatically increase the sample interval.",
};

// "list 0": the dialog offers the decade list from 0.001 A/V, whose positions are the indexes.
MemberBinding ListZero(const char* member = "m_iSensScaleSet") { return {member, "", BindKind::ConstantIn, 0, {}}; }

// Sample Interval at least 1 mV; with `flag` named only while that flag is set.
FieldRule MillivoltInterval(const char* flag)
{
    // An empty flag makes the rule unconditional, as in the one-channel sweeps; the two-channel
    // sweeps pass the auxiliary recording flag instead. An interval of 0.0005 V is raised to 0.001
    // V, and larger intervals are left as they are.
    FieldRule r;
    r.flag = flag;
    r.target = "m_fSampleInterval";
    r.action = FieldRule::Action::AtLeast;
    r.value = 0.001;
    return r;
}

// Automatic sensitivity only up to about `ratio` points per second.
FieldRule AutoSensRatio(RulePhase phase, double ratio)
{
    // The limit is compared with scan rate divided by sample interval, which is points per second.
    // At 0.1 V/s and 0.001 V there are 100 points per second, so a limit of 10.001 clears the
    // flag; at 0.01 V/s there are 10 and it stays. The extra 0.001 in the limits keeps a ratio of
    // exactly 10 from failing through float rounding.
    return Clear(phase, "m_bAutoSens", "m_fScanRate", FieldRule::Op::Above, ratio, "m_bAutoSens", "m_fSampleInterval");
}
// Auxiliary recording only up to `scanRate`.
FieldRule AuxScanRate(RulePhase phase, double scanRate)
{
    // Callers pass a limit slightly over 0.25, so that a rate of 0.25 V/s itself keeps auxiliary
    // recording on.
    return Clear(phase, "m_bAuxRecording", "m_fScanRate", FieldRule::Op::Above, scanRate, "m_bAuxRecording");
}

// Names the target first and its source second: the dialogs ask for segments, and the cycle count
// follows from them. This vector is filled during static initialization while the tables copy it
// on their first use, so Table() must not be called first from the static initializer of another
// source file.
const std::vector<DerivedField> kCyclesFromSegments{{"m_fCycles", "m_fSegments"}};

// A one-channel case as its two-channel class: the second electrode's members added, and
// `rules` in place of the case's rules when given.
TechniqueCase TwoChannel(TechniqueCase c, const char* className, std::vector<MemberBinding> electrode2,
                         std::vector<FieldRule> rules = {})
{
    // The case arrives by value, so these changes affect just the copy that goes into the
    // two-channel table. The electrode 2 members are added behind the one-channel members, which
    // remain bound as before.
    c.className = className;
    for (MemberBinding& b : electrode2) c.bindings.push_back(std::move(b));
    // An empty list means "keep the case's own rules", so it cannot be used to remove them.
    // Chronoamperometry and i-t rely on this to keep their auxiliary recording rule with two
    // channels.
    if (!rules.empty()) c.rules = std::move(rules);
    return c;
}

// The second electrode of the sweep dialogs: its mode as three flags, its potential, its
// offset and its scale.
std::vector<MemberBinding> SweepElectrode2()
{
    // The second potential is stored in m_fStepE[1], which is free here because the sweep dialogs
    // bind no step potentials. The three mode flags are the ones LimitTwoChannels tests for CV and
    // LSV, so a new mode would have to be added there too.
    return {Same("m_bE2On", "m_bElectrodeOn2"),    Same("m_bE2Scan", "m_bScan2"),
            Same("m_bE2DiffScan", "m_bDiffScan2"), Same("m_fE2", "m_fStepE[1]"),
            Same("m_fDiffE", "m_fDifferentialE"),  Same("m_nSensIndex2", "m_iSensIndex2")};
}
// The second electrode of the step and pulse dialogs: on, scanning along, its potential, its
// scale.
std::vector<MemberBinding> Electrode2()
{
    // Unlike the sweep dialogs there is no differential scan here, so m_bDiffScan2 is not written
    // and keeps whatever value the record already holds.
    return {Same("m_bE2On", "m_bElectrodeOn2"), Same("m_bE2Scan", "m_bScan2"), Same("m_fE2", "m_fStepE[1]"),
            Same("m_iSensIndex2", "m_iSensIndex2")};
}
// The second electrode of the pulse amperometry dialogs: pulsed along or at its own potential.
std::vector<MemberBinding> PulseElectrode2()
{
    // The potential goes to m_fPotential2 and not to m_fStepE[1], because in these techniques
    // m_fStepE[1] is the potential of the second pulse. Sharing the slot would let one dialog
    // entry overwrite the other. The pulse flag reuses m_bScan2.
    return {Same("m_bE2On", "m_bElectrodeOn2"), Same("m_bE2Pulse", "m_bScan2"), Same("m_fSubstrateE2", "m_fPotential2"),
            Same("m_iSensIndex2", "m_iSensIndex2")};
}

// Binds the first n potentials and the first n durations, using the same element names in dialog
// and record. Callers pass 3 for the double and triple pulse dialogs and 6 for the longer ones;
// the step arrays hold six elements, so n must not exceed 6.
std::vector<MemberBinding> Pulses(int n)
{
    std::vector<MemberBinding> b;
    for (int i = 0; i < n; ++i) b.push_back(Same(At("m_fStepE", i), At("m_fStepE", i)));
    for (int i = 0; i < n; ++i) b.push_back(Same(At("m_fStepTime", i), At("m_fStepTime", i)));
    return b;
}

// The first list is taken by value and extended, the second is just read, so calls can be nested
// as in Dpa(). The order is kept: members of a come before those of b.
std::vector<MemberBinding> Join(std::vector<MemberBinding> a, const std::vector<MemberBinding>& b)
{
    for (const MemberBinding& m : b) a.push_back(m);
    return a;
}

// Shared by both channel tables, which differ in class name and rules. Polarity and segments are
// whole numbers in the dialog but floats in the record, hence Whole instead of Same.
TechniqueCase SweepCv(const char* cls, std::vector<FieldRule> rules)
{
    return Case(TECH_CV, cls,
                {Same("m_fInitE", "m_fInitE"), Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE"),
                 Same("m_fFinalE", "m_fFinalE"), Whole("m_nPolarity", "m_fInitPolarity"),
                 Same("m_fScanRate", "m_fScanRate"), Whole("m_nSegments", "m_fSegments"),
                 Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fQuietTime", "m_fQuietTime"),
                 Same("m_nSensIndex", "m_iSensIndex"), Same("m_bAutoSens", "m_bAutoSens"),
                 Same("m_bEnableFinalE", "m_bEnableFinalE"), Same("m_bAuxRecord", "m_bAuxRecording")},
                std::move(rules), kCyclesFromSegments);
}

// The dialog has no high or low limit and no segments, so no cycle count is derived. Check later
// passes the initial and final potentials to WindowFromInitAndFinal together with the high and low
// fields.
TechniqueCase SweepLsv(const char* cls, std::vector<FieldRule> rules)
{
    return Case(TECH_LSV, cls,
                {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fScanRate", "m_fScanRate"),
                 Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fQuietTime", "m_fQuietTime"),
                 Same("m_nSensIndex", "m_iSensIndex"), Same("m_bAutoSens", "m_bAutoSens"),
                 Same("m_bAuxRecord", "m_bAuxRecording"), Same("m_bOcpCenter", "m_bOcpCenter")},
                std::move(rules));
}

// The step period is kept in m_fPulsePeriod, the field that Check hands to both staircase checks.
// A separate step period field would leave those checks looking at the wrong value.
TechniqueCase Scv()
{
    return Case(TECH_SCV, "CScvWkC",
                {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
                 Whole("m_iSegments", "m_fSegments"), Same("m_fSampleWidth", "m_fSampleWidth"),
                 Same("m_fStepPeriod", "m_fPulsePeriod"), Same("m_fQuietTime", "m_fQuietTime"),
                 Same("m_iSensIndex", "m_iSensIndex"), ListZero()},
                {}, kCyclesFromSegments);
}

// Auxiliary recording needs 5 ms per point or more. The bound is 0.004999 and not 0.005 because
// the float nearest 0.005 is slightly smaller than the double 0.005, so an exact comparison would
// clear the flag at the permitted limit. Both CA and i-t use this rule.
const FieldRule kAuxNeedsSlowSampling =
    Clear(RulePhase::Both, "", "m_fSampleInterval", FieldRule::Op::Below, 0.004999, "m_bAuxRecording");

TechniqueCase Ca()
{
    return Case(TECH_CA, "CCaWkC",
                {Same("m_fInitE", "m_fInitE"), Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE"),
                 Whole("m_iSegments", "m_fSegments"), Same("m_fSampleInterval", "m_fSampleInterval"),
                 Same("m_fPulseWidth", "m_fPulseWidth"), Same("m_fQuietTime", "m_fQuietTime"),
                 Same("m_iSensIndex", "m_iSensIndex"), Whole("m_iInitPolarity", "m_fInitPolarity"),
                 Same("m_bAuxRecording", "m_bAuxRecording"), ListZero()},
                {kAuxNeedsSlowSampling}, kCyclesFromSegments);
}

// Width, sample width and period depend on each other, but no rule here ties them together. Check
// does that afterwards in two steps, first snapping them to a grid and then testing the timing.
TechniqueCase Dpv()
{
    return Case(TECH_DPV, "CDpvWkC",
                {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
                 Same("m_fAmplitude", "m_fAmplitude"), Same("m_fPulseWidth", "m_fPulseWidth"),
                 Same("m_fSampleWidth", "m_fSampleWidth"), Same("m_fPulsePeriod", "m_fPulsePeriod"),
                 Same("m_fQuietTime", "m_fQuietTime"), Same("m_iSensIndex", "m_iSensIndex"), ListZero()});
}

TechniqueCase Npv()
{
    return Case(TECH_NPV, "CNpvWkC",
                {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
                 Same("m_fPulseWidth", "m_fPulseWidth"), Same("m_fSampleWidth", "m_fSampleWidth"),
                 Same("m_fPulsePeriod", "m_fPulsePeriod"), Same("m_fQuietTime", "m_fQuietTime"),
                 Same("m_iSensIndex", "m_iSensIndex"), ListZero()});
}

TechniqueCase Swv()
{
    return Case(TECH_SWV, "CSwvWkC",
                {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
                 Same("m_fAmplitude", "m_fAmplitude"), Same("m_fFrequency", "m_fFrequency"),
                 Same("m_fQuietTime", "m_fQuietTime"), Same("m_iSensIndex", "m_iSensIndex"), ListZero()});
}

// One layout serves two techniques, which differ just in id and dialog class. The two-channel
// table has no counterpart for either of them.
TechniqueCase Acv(int id, const char* cls)
{
    return Case(id, cls,
                {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
                 Same("m_fAmplitude", "m_fAmplitude"), Same("m_fFrequency", "m_fFrequency"),
                 Same("m_fPulsePeriod", "m_fPulsePeriod"), Same("m_fQuietTime", "m_fQuietTime"),
                 Same("m_iSensIndex", "m_iSensIndex"), Same("m_bAutoSens", "m_bAutoSens"),
                 Same("m_iBiasCurrent", "m_iBiasCurrent"), ListZero()});
}

// The interval entered is also carried into m_fItSampleInterval as a derived field, so i-t has its
// own copy besides the interval shared with other techniques. The dialog calls its sensitivity
// list m_nSensList, which is why ListZero gets a name here.
TechniqueCase It()
{
    return Case(TECH_IT, "CITDtC",
                {Same("m_fInitE", "m_fInitE"), Same("m_fRunTime", "m_fRunTime"),
                 Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fQuietTime", "m_fQuietTime"),
                 MinusOne("m_nScales", "m_iScalesDuringRun"), Same("m_nSensitivity", "m_iSensIndex"),
                 Same("m_bAuxSignal", "m_bAuxRecording"), Same("m_nFilter1Type", "m_iFilter1Type"),
                 Same("m_nFilter2Type", "m_iFilter2Type"), Same("m_nFilter1Points", "m_iFilter1Points"),
                 Same("m_nFilter2Points", "m_iFilter2Points"), Same("m_fFilter1Cutoff", "m_fFilter1Cutoff"),
                 Same("m_fFilter2Cutoff", "m_fFilter2Cutoff"), ListZero("m_nSensList")},
                {kAuxNeedsSlowSampling}, {{"m_fItSampleInterval", "m_fSampleInterval"}});
}

// The three pulse potentials and times fill elements 0 to 2 of the step arrays. This case is also
// the base of the two-channel dialog, which therefore needs another field for the second
// electrode's potential.
TechniqueCase Dpa()
{
    return Case(TECH_DPA, "CDpaWkC",
                Join({Same("m_fInitE", "m_fInitE")},
                     Join(Pulses(3), {Whole("m_iSegments", "m_fSegments"), Same("m_fQuietTime", "m_fQuietTime"),
                                      Same("m_iSensIndex", "m_iSensIndex"),
                                      Same("m_bOpenCircuitCleaning", "m_bOpenCircuitCleaning"),
                                      MinusOne("m_iScalesDuringRun", "m_iScalesDuringRun"), ListZero()})),
                {}, kCyclesFromSegments);
}

// The third potential, m_fStepE[2], is also read by the polarity check in Check, together with the
// increment and the final potential. Renumbering the pulses would change what that check sees.
TechniqueCase Tpa()
{
    return Case(
        TECH_TPA, "CTpaWkC",
        Join(Pulses(3), {Same("m_fIncrE", "m_fIncrE"), Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"),
                         Whole("m_iSegments", "m_fSegments"), Same("m_fQuietTime", "m_fQuietTime"),
                         Same("m_iSensIndex", "m_iSensIndex"), Same("m_bOpenCircuitCleaning", "m_bOpenCircuitCleaning"),
                         MinusOne("m_iScalesDuringRun", "m_iScalesDuringRun"), ListZero()}),
        {}, kCyclesFromSegments);
}

// Builds the one-channel cases. Several techniques store their values in fields named for another
// purpose, so a change to a field's meaning has to be followed through these bindings and the
// technique switches in Check and LimitTwoChannels.
TechniqueTable MakeTable()
{
    using Op = FieldRule::Op;
    TechniqueTable t;
    // One channel: always at least 1 mV per point.
    t.cases.push_back(SweepCv("CCvDt00C", {AutoSensRatio(RulePhase::Both, 10.001),
                                           AuxScanRate(RulePhase::Both, 0.2500001), MillivoltInterval("")}));
    t.cases.push_back(SweepLsv("CLsvDt00C", {AutoSensRatio(RulePhase::Both, 10.001),
                                             AuxScanRate(RulePhase::Both, 0.25001), MillivoltInterval("")}));
    t.cases.push_back(Scv());
    // The hold time has no field of its own and is kept in m_fPreelecTime, which bulk electrolysis
    // also uses. Switching between the two techniques therefore carries the value across.
    t.cases.push_back(Case(TECH_TAFEL, "CTafelWkC",
                           {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"),
                            Whole("m_iSegments", "m_fSegments"), Same("m_fHoldTime", "m_fPreelecTime"),
                            Same("m_fScanRate", "m_fScanRate"), Same("m_fQuietTime", "m_fQuietTime"),
                            Same("m_bAutoSens", "m_bAutoSens"), Same("m_iSensIndex", "m_iSensIndex"), ListZero()},
                           {}, kCyclesFromSegments));
    t.cases.push_back(Ca());
    // This is the technique for which Scale() has charge ranges, so its sensitivity index can go
    // past the ten decades.
    t.cases.push_back(
        Case(TECH_CC, "CCcWkC",
             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Whole("m_iSegments", "m_fSegments"),
              Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fPulseWidth", "m_fPulseWidth"),
              Same("m_fQuietTime", "m_fQuietTime"), Same("m_iSensIndex", "m_iSensIndex"), ListZero()},
             {}, kCyclesFromSegments));
    t.cases.push_back(Dpv());
    t.cases.push_back(Npv());
    t.cases.push_back(Swv());
    t.cases.push_back(Acv(TECH_ACV, "CAcvWkC"));
    t.cases.push_back(Acv(TECH_SHACV, "CShacvWkC"));
    t.cases.push_back(It());
    t.cases.push_back(Case(TECH_BE, "CBeWkC",
                           {Same("m_fInitE", "m_fInitE"), Same("m_fSampleInterval", "m_fSampleInterval"),
                            Same("m_fEndCurrentRatio", "m_fEndCurrentRatio"), Same("m_fRunTime", "m_fRunTime"),
                            Same("m_fPreelecE", "m_fPreelecE"), Same("m_fPreelecTime", "m_fPreelecTime"),
                            Same("m_iSensIndex", "m_iSensIndex"), Same("m_bAutoSens", "m_bAutoSens"), ListZero()}));
    t.cases.push_back(Case(TECH_HMV, "CHmvWkC",
                           {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
                            Same("m_fRotationRate", "m_fRotationRate"), Same("m_fAmplitude", "m_fAmplitude"),
                            Same("m_fQuietTime", "m_fQuietTime"), Same("m_iSensIndex", "m_iSensIndex"),
                            Whole("m_iFrequency", "m_fFrequency"), Whole("m_iCycles", "m_fCycles"), ListZero()}));
    // Cathodic and anodic times take the first two step time slots. Both auxiliary limits lie just
    // under 0.5 ms, so an interval of 0.0005 s keeps the option, while 0.0004 s clears it both
    // before and after the dialog.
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
    // The stripping current is entered as a magnitude.
    t.cases.push_back(Case(TECH_PSA, "CPsaWkB",
                           {Same("m_fDepositE", "m_fDepositE"), Same("m_fFinalE", "m_fFinalE"),
                            Same("m_fDepositTime", "m_fDepositTime"), Same("m_fCathodicCurrent", "m_fCathodicCurrent"),
                            Same("m_fQuietTime", "m_fQuietTime"), Same("m_fSampleInterval", "m_fSampleInterval")},
                           {table_makers::StrippingCurrentMagnitude()}));
    t.cases.push_back(Dpa());
    t.cases.push_back(Tpa());
    // Six pulses use the step arrays completely, three for each half of the double sequence. The
    // two cleaning flags are separate fields.
    t.cases.push_back(Case(TECH_DDPA, "CDdpaWkC",
                           Join(Pulses(6), {Same("m_fInitE", "m_fInitE"), Whole("m_iSegments", "m_fSegments"),
                                            Same("m_fQuietTime", "m_fQuietTime"), Same("m_iSensIndex", "m_iSensIndex"),
                                            Same("m_bOpenCircuitCleaning", "m_bOpenCircuitCleaning"),
                                            Same("m_bOpenCircuitCleaning2", "m_bOpenCircuitCleaning2"),
                                            MinusOne("m_iScalesDuringRun", "m_iScalesDuringRun"), ListZero()}),
                           {}, kCyclesFromSegments));
    // A current ramp kept in fields of other techniques: the start and end currents go to the
    // cathodic and anodic current, and the current scan rate goes to m_fScanRate, which is a rate
    // in V/s for the potential sweeps.
    t.cases.push_back(
        Case(TECH_CPCR, "CCpcrWk",
             {Same("m_fInitCurrent", "m_fCathodicCurrent"), Same("m_fFinalCurrent", "m_fAnodicCurrent"),
              Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE"), Same("m_fCurrentScanRate", "m_fScanRate"),
              Same("m_fSampleInterval", "m_fSampleInterval")}));
    t.cases.push_back(Case(TECH_DNPV, "CDnpvWkC",
                           {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
                            Same("m_fAmplitude", "m_fAmplitude"), Same("m_fPulseWidth", "m_fPulseWidth"),
                            Same("m_fPulseWidth2", "m_fPulseWidth2"), Same("m_fSampleWidth", "m_fSampleWidth"),
                            Same("m_fPulsePeriod", "m_fPulsePeriod"), Same("m_fQuietTime", "m_fQuietTime"),
                            Same("m_iSensIndex", "m_iSensIndex"),
                            Same("m_bOpenCircuitCleaning", "m_bOpenCircuitCleaning"), ListZero()}));
    // The limits may be entered in either order, since Check swaps the low and high fields when
    // they are reversed.
    t.cases.push_back(Case(TECH_OCPT, "COcptWkD",
                           {Same("m_fRunTime", "m_fRunTime"), Same("m_fSampleInterval", "m_fSampleInterval"),
                            Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE")}));
    {
        // Five arrays of six elements give 30 bindings, with identical names on both sides,
        // followed by the single fields.
        std::vector<MemberBinding> b;
        for (const char* array : {"m_fSweepInitE", "m_fSweepFinalE", "m_fSweepScanRate", "m_fStepE", "m_fStepTime"})
            for (int i = 0; i < 6; ++i) b.push_back(Same(At(array, i), At(array, i)));
        // The sampling interval of the steps is stored in m_fRunTime, while m_fSampleInterval
        // serves the sweeps. That is why the rule below and LimitTwoChannels test m_fRunTime as an
        // interval for this technique.
        for (MemberBinding m : {Same("m_fInitE", "m_fInitE"), Same("m_fSampleInterval", "m_fSampleInterval"),
                                Same("m_fStepSampleInterval", "m_fRunTime"), Same("m_fQuietTime", "m_fQuietTime"),
                                Same("m_iSensIndex", "m_iSensIndex"), Same("m_bAuxRecording", "m_bAuxRecording")})
            b.push_back(m);
        // Auxiliary recording only while every sweep is slow enough and the steps are sampled
        // slowly enough.
        std::vector<FieldRule> rules;
        // One rule per sweep, so a single fast sweep is enough to switch auxiliary recording off.
        // The bound is 0.2001 because the float nearest 0.2 is slightly larger than the double 0.2
        // and would otherwise count as too fast.
        for (int i = 0; i < 6; ++i)
            rules.push_back(
                Clear(RulePhase::Both, "", At("m_fSweepScanRate", i), Op::Above, 0.2001, "m_bAuxRecording"));
        // Here m_fRunTime is the step sampling interval, so this is the same 5 ms limit that CA
        // and i-t use.
        rules.push_back(Clear(RulePhase::Both, "", "m_fRunTime", Op::Below, 0.004999, "m_bAuxRecording"));
        t.cases.push_back(Case(TECH_SSF, "CSsf", b, rules));
    }
    {
        // Steps 1 to 6 are the first step arrays, steps 7 to 12 the second.
        std::vector<MemberBinding> b;
        for (int i = 0; i < 6; ++i) b.push_back(Same(At("m_fStepE", i), At("m_fStepE", i)));
        for (int i = 0; i < 6; ++i) b.push_back(Same(At("m_fStepTime", i), At("m_fStepTime", i)));
        // The potential of step 7 goes to m_fSweepInitE[0] and that of step 12 to
        // m_fSweepInitE[5].
        for (int i = 0; i < 6; ++i) b.push_back(Same(At("m_fStepE", i + 6), At("m_fSweepInitE", i)));
        // The durations of steps 7 to 12 go to m_fSweepFinalE, although the name suggests a
        // potential. CheckStepPointBudget receives this array as the second half of the step
        // times, so the two places must agree.
        for (int i = 0; i < 6; ++i) b.push_back(Same(At("m_fStepTime", i + 6), At("m_fSweepFinalE", i)));
        for (MemberBinding m : {Same("m_fInitE", "m_fInitE"), Whole("m_iCycles", "m_fCycles"),
                                Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fQuietTime", "m_fQuietTime"),
                                Same("m_iSensIndex", "m_iSensIndex"), ListZero()})
            b.push_back(m);
        t.cases.push_back(Case(TECH_STEP, "CStepWkC", b));
    }
    {
        // Same split as for the potential steps, but the arrays named for potentials now hold
        // currents: steps 1 to 6 in m_fStepE, 7 to 12 in m_fSweepInitE. Code that treats those
        // arrays as volts must look at the technique first.
        std::vector<MemberBinding> b;
        for (int i = 0; i < 6; ++i) b.push_back(Same(At("m_fStepCurrent", i), At("m_fStepE", i)));
        for (int i = 0; i < 6; ++i) b.push_back(Same(At("m_fStepCurrent", i + 6), At("m_fSweepInitE", i)));
        for (int i = 0; i < 6; ++i) b.push_back(Same(At("m_fStepTime", i), At("m_fStepTime", i)));
        for (int i = 0; i < 6; ++i) b.push_back(Same(At("m_fStepTime", i + 6), At("m_fSweepFinalE", i)));
        for (MemberBinding m : {Whole("m_nCycles", "m_fCycles"), Same("m_fSampleInterval", "m_fSampleInterval"),
                                Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE")})
            b.push_back(m);
        t.cases.push_back(Case(TECH_ISTEP, "CCpcs", b));
    }
    t.cases.push_back(Case(TECH_IPAD, "CIpadWkC",
                           Join(Pulses(6), {Whole("m_iCycles", "m_fCycles"), Same("m_fQuietTime", "m_fQuietTime"),
                                            Same("m_iSensIndex", "m_iSensIndex"),
                                            MinusOne("m_iScalesDuringRun", "m_iScalesDuringRun"), ListZero()})));
    // The potential gain shares m_iSensIndex2 with the second electrode's sensitivity.
    // ApplySensitivityIndexes hands that field to Scale2() regardless of technique, so
    // m_fSensitivity2 has no meaning of its own here.
    t.cases.push_back(Case(TECH_ECN, "CEcnWkC",
                           {Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fRunTime", "m_fRunTime"),
                            Same("m_fQuietTime", "m_fQuietTime"), Same("m_iSensIndex", "m_iSensIndex"),
                            Same("m_iPotentialGain", "m_iSensIndex2"), Same("m_iMeasurementMode", "m_iMeasurementMode"),
                            ListZero()}));
    return t;
}

// Builds the cases that have a two-channel dialog, starting from the one-channel makers so that
// shared members stay in step. The LSV limits differ by phase: 0.008 V/s at 0.001 V is 8 points
// per second, which clears automatic sensitivity before the dialog (above 5.001), but the user can
// switch it on again and it survives afterwards (below 10.001).
TechniqueTable MakeTwoChannelTable()
{
    TechniqueTable t;
    // Two channels: 1 mV per point only with auxiliary recording.
    t.cases.push_back(
        TwoChannel(SweepCv("CCvDt02C", {AutoSensRatio(RulePhase::Both, 10.001), AuxScanRate(RulePhase::Both, 0.2500001),
                                        MillivoltInterval("m_bAuxRecording")}),
                   "CCvDt02C", SweepElectrode2()));
    // Before the dialog a stricter ratio and a looser scan rate than after it.
    t.cases.push_back(TwoChannel(
        SweepLsv("CLsvDt02C", {AutoSensRatio(RulePhase::Before, 5.001), AutoSensRatio(RulePhase::After, 10.001),
                               AuxScanRate(RulePhase::Before, 0.25001), AuxScanRate(RulePhase::After, 0.2500001),
                               MillivoltInterval("m_bAuxRecording")}),
        "CLsvDt02C", SweepElectrode2()));
    t.cases.push_back(TwoChannel(Scv(), "CScvBpC", Electrode2()));
    t.cases.push_back(TwoChannel(Ca(), "CCaBpC", Electrode2()));
    t.cases.push_back(TwoChannel(Dpv(), "CDpvBpC", Electrode2()));
    t.cases.push_back(TwoChannel(Npv(), "CNpvBpC", Electrode2()));
    t.cases.push_back(TwoChannel(Swv(), "CSwvBpC", Electrode2()));
    // Here the second electrode has a recording flag for its current in place of a scan flag.
    // LimitTwoChannels accordingly tests m_bI2On instead of m_bScan2 for i-t.
    t.cases.push_back(TwoChannel(It(), "CITDt2C",
                                 {Same("m_bE2On", "m_bElectrodeOn2"), Same("m_bI2On", "m_bI2On"),
                                  Same("m_fE2", "m_fStepE[1]"), Same("m_nE2Sens", "m_iSensIndex2")}));
    // The pulse dialogs take PulseElectrode2() rather than Electrode2(), as their step slots are
    // already in use.
    t.cases.push_back(TwoChannel(Dpa(), "CDpaSmC", PulseElectrode2()));
    t.cases.push_back(
        TwoChannel(Tpa(), "CTpaSm02B", Join({Same("m_bExtTrigger", "m_bExtTrigger")}, PulseElectrode2())));
    return t;
}

// Two working electrodes: auxiliary recording switches the second electrode off (every flag
// named becomes 0).
void ClearSecondElectrodeForAux(int auxRecording, std::initializer_list<int*> flags)
{
    // The pointers refer to fields of the caller's record, which are changed in place. With
    // auxiliary recording off nothing is touched.
    if (auxRecording)
        for (int* f : flags) *f = 0;
}

// Two working electrodes in use: a value above `maximum` becomes `maximum` with warning
// `warning` (scan rate, frequency).
void CapForTwoChannels(bool secondElectrode, float& value, float maximum, int warning, const WarningNotifier& warn)
{
    // A value equal to the maximum passes without a warning. The test is written as a negated
    // comparison, so a NaN also returns here unchanged. With a maximum of 100, a rate of 250
    // becomes 100 and sends the warning once; a second check finds nothing left to do.
    if (!secondElectrode || !(static_cast<double>(value) > static_cast<double>(maximum))) return;
    value = maximum;
    if (warn) warn(warning);
}

// Two working electrodes in use: a sample interval below 20 us becomes 20 us with warning
// `warning`.
void SampleIntervalForTwoChannels(bool secondElectrode, float& sampleInterval, int warning, const WarningNotifier& warn)
{
    // The bound lies just under 20 us because 0.00002f, widened to double, is slightly less than
    // 0.00002. Compared exactly, an interval already corrected would be corrected and reported
    // again on each check.
    if (!secondElectrode || !(static_cast<double>(sampleInterval) < 0.000019999)) return;
    sampleInterval = 0.00002f;
    if (warn) warn(warning);
}

// What the instrument's second channel can do: sweeps up to 100 V/s (warning 1), sampling
// down to 20 us (warning 12), square waves up to 25 kHz (warning 13), sweep-step functions
// with E2 On up to 5 V/s with steps sampled at 0.2 ms or slower, multi-potential steps sampled
// at 0.2 ms or slower; generation D adds A.C. voltammetry up to 1000 Hz (warning 14).
void LimitTwoChannels(CParamDtC& r, bool generationD, const WarningNotifier& warn)
{
    // Clearing for auxiliary recording must come before the cap in the cases that do both. With it
    // on, the second electrode's flags are already zero when the cap tests them, so the value is
    // left alone and no warning appears about an electrode that has just been switched off.
    switch (r.m_iTechnique) {
    case TECH_CV:
    case TECH_LSV:
        ClearSecondElectrodeForAux(r.m_bAuxRecording, {&r.m_bElectrodeOn2, &r.m_bScan2, &r.m_bDiffScan2});
        CapForTwoChannels(r.m_bElectrodeOn2 || r.m_bScan2 || r.m_bDiffScan2, r.m_fScanRate, 100.0f, 1, warn);
        return;
    case TECH_CA:
        ClearSecondElectrodeForAux(r.m_bAuxRecording, {&r.m_bElectrodeOn2, &r.m_bScan2});
        SampleIntervalForTwoChannels(r.m_bElectrodeOn2 || r.m_bScan2, r.m_fSampleInterval, 12, warn);
        return;
    case TECH_SWV:
        // The square wave dialogs have no auxiliary option, so an auxiliary flag left from another
        // technique is not consulted here. At 40000 Hz with the second electrode on, the frequency
        // becomes 25000 Hz with warning 13.
        CapForTwoChannels(r.m_bElectrodeOn2 || r.m_bScan2 || r.m_bDiffScan2, r.m_fFrequency, 25000.0f, 13, warn);
        return;
    case TECH_ACV:
        // Warning 14 has an empty text in this file's message table, so its wording comes from
        // whichever table the caller passes to Check.
        if (generationD) CapForTwoChannels(r.m_bElectrodeOn2 || r.m_bScan2, r.m_fFrequency, 1000.0f, 14, warn);
        return;
    case TECH_IT:
        ClearSecondElectrodeForAux(r.m_bAuxRecording, {&r.m_bElectrodeOn2, &r.m_bI2On});
        SampleIntervalForTwoChannels(r.m_bElectrodeOn2 || r.m_bI2On, r.m_fSampleInterval, 12, warn);
        return;
    case TECH_SSF:
        if (!r.m_bElectrodeOn2) return;
        // Each of the sweeps is capped on its own and without a warning, so a rate of 8 V/s
        // quietly becomes 5 V/s while slower sweeps keep their rate.
        for (float& rate : r.m_fSweepScanRate)
            if (static_cast<double>(rate) > 5.0) rate = 5.0f;
        // m_fRunTime is the step sampling interval for this technique, not a duration. As 0.0002f
        // widens to slightly less than 0.0002, a value already at the floor enters the branch
        // again and is set to itself, which has no visible effect.
        if (static_cast<double>(r.m_fRunTime) < 0.0002) r.m_fRunTime = 0.0002f;
        return;
    case TECH_STEP:
        // This floor does not depend on the second electrode flags. It has to be in place before
        // the point budget is checked at the end of Check, which starts from this interval.
        if (static_cast<double>(r.m_fSampleInterval) < 0.0002) r.m_fSampleInterval = 0.0002f;
        return;
    default: return;
    }
}

} // namespace

FieldList CParamDtC::Fields()
{
    // The bindings and rules refer to fields by these strings, so a renamed or dropped entry
    // breaks the cases that use it without a compile error. Array fields are added once as a
    // whole; the tables reach their elements with an index, as in "m_fStepE[1]".
    FieldList f;
    f.Add("m_bTwoChannel", m_bTwoChannel)
        .Add("m_bElectrodeOn2", m_bElectrodeOn2)
        .Add("m_bI2On", m_bI2On)
        .Add("m_bScan2", m_bScan2)
        .Add("m_bDiffScan2", m_bDiffScan2)
        .Add("m_bExtTrigger", m_bExtTrigger)
        .Add("m_bAutoSens", m_bAutoSens)
        .Add("m_bOcpCenter", m_bOcpCenter)
        .Add("m_bSwapElectrodes", m_bSwapElectrodes)
        .Add("m_bEnableFinalE", m_bEnableFinalE)
        .Add("m_bAuxRecording", m_bAuxRecording)
        .Add("m_iFilter1Type", m_iFilter1Type)
        .Add("m_iFilter2Type", m_iFilter2Type)
        .Add("m_iFilter1Points", m_iFilter1Points)
        .Add("m_iFilter2Points", m_iFilter2Points)
        .Add("m_iModel", m_iModel)
        .Add("m_iScalesDuringRun", m_iScalesDuringRun)
        .Add("m_iMeasurementMode", m_iMeasurementMode)
        .Add("m_iBiasCurrent", m_iBiasCurrent)
        .Add("m_iTechnique", m_iTechnique)
        .Add("m_iSensIndex", m_iSensIndex)
        .Add("m_iSensIndex2", m_iSensIndex2)
        .Add("m_fInitE", m_fInitE)
        .Add("m_fFinalE", m_fFinalE)
        .Add("m_fHighE", m_fHighE)
        .Add("m_fLowE", m_fLowE)
        .Add("m_fDifferentialE", m_fDifferentialE)
        .Add("m_fScanRate", m_fScanRate)
        .Add("m_fIncrE", m_fIncrE)
        .Add("m_fInitPolarity", m_fInitPolarity)
        .Add("m_fCycles", m_fCycles)
        .Add("m_fSegments", m_fSegments)
        .Add("m_fItSampleInterval", m_fItSampleInterval)
        .Add("m_fSampleInterval", m_fSampleInterval)
        .Add("m_fSensitivity", m_fSensitivity)
        .Add("m_fSensitivity2", m_fSensitivity2)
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
        .Add("m_fFilter1Cutoff", m_fFilter1Cutoff)
        .Add("m_fFilter2Cutoff", m_fFilter2Cutoff)
        .Add("m_fRotationRate", m_fRotationRate)
        .Add("m_fStepE", m_fStepE)
        .Add("m_fStepTime", m_fStepTime)
        .Add("m_fSweepInitE", m_fSweepInitE)
        .Add("m_fSweepFinalE", m_fSweepFinalE)
        .Add("m_fSweepScanRate", m_fSweepScanRate)
        .Add("m_fPotential2", m_fPotential2)
        .Add("m_bOpenCircuitCleaning", m_bOpenCircuitCleaning)
        .Add("m_bOpenCircuitCleaning2", m_bOpenCircuitCleaning2)
        .Add("m_iCurrentSwitchingPriority", m_iCurrentSwitchingPriority);
    return f;
}

const TechniqueTable& CParamDtC::Table()
{
    // Built on the first call and kept until the program ends, so returned references stay valid.
    // Initialization of a local static is thread-safe in C++.
    static const TechniqueTable table = MakeTable();
    return table;
}

const TechniqueTable& CParamDtC::TwoChannelTable()
{
    static const TechniqueTable table = MakeTwoChannelTable();
    return table;
}

const SensitivityScale& CParamDtC::Scale()
{
    // The ten decades take indexes 0 to 9, and the charge ranges follow from 10 for TECH_CC. The
    // 10 must match the size of kDecades, or the two parts would overlap or leave a gap.
    static const SensitivityScale scale{kDecades, kDecadeLadder, SensitivityScale::BelowLast::Keep,
                                        10,       kChargeRanges, TECH_CC};
    return scale;
}

const SensitivityScale& CParamDtC::Scale2()
{
    // The second electrode has the same decades but no charge ranges: their list is empty, and -1
    // stands where Scale() names the technique that has them.
    static const SensitivityScale scale{kDecades, kDecadeLadder, SensitivityScale::BelowLast::Keep, 0, {}, -1};
    return scale;
}

const AdjustMessageTable& CParamDtC::Messages()
{
    // Numbering starts at 1, so warning 1 is the first text and warning 20 the last. The empty
    // entries in between hold the later numbers in place and must not be removed.
    static const AdjustMessageTable table{1, kMessages};
    return table;
}

int CParamDtC::Edit(const TechniqueTable& oneChannel, const TechniqueTable& twoChannel, Generation g,
                    const AdjustMessageTable& messages)
{
    std::vector<std::string> notes;
    // A technique without a case ends silently, without a notice. The three functions passed run
    // the dialog, turn indexes into values and check the record.
    return RunEditProtocol(
        *this, m_iTechnique, NoCaseNotice::Silent,
        [&](CParamDtC& r) {
            // Uses r, the record handed over by the protocol, and not this object, so the fields
            // bound to the dialog belong to the record being edited. The same holds for the two
            // functions below.
            return RunTechniqueTable(TableForChannels(oneChannel, twoChannel, r.m_bTwoChannel, r.m_iTechnique),
                                     r.m_iTechnique, r.Fields(), CurrentRecordDialogRunner(), notes);
        },
        [](CParamDtC& r) { r.ApplySensitivityIndexes(); },
        [&](CParamDtC& r) { r.Check(CurrentParamCheckEnvironment(), g, messages); });
}

int CParamDtC::EditParameters() { return Edit(Table(), TwoChannelTable(), Generation::C, Messages()); }

void CParamDtC::ApplySensitivityIndexes()
{
    // Index to value, for both electrodes: index 3 gives 1e-6 A/V. This is needed after a dialog,
    // since the dialogs change just the index and would leave the stored sensitivity out of date.
    Scale().ApplyIndex(m_iSensIndex, m_fSensitivity);
    Scale2().ApplyIndex(m_iSensIndex2, m_fSensitivity2);
}

// The opposite direction, from value to index. The technique is needed because 1e-6 occurs twice
// in Scale(), as a decade in A/V and as a charge range in C/V, and the number alone cannot tell
// them apart.
void CParamDtC::SetSensitivityIndex() { Scale().SetIndexFromValue(m_iTechnique, m_iSensIndex, m_fSensitivity); }
void CParamDtC::SetSensitivityIndex2() { Scale2().SetIndexFromValue(m_iTechnique, m_iSensIndex2, m_fSensitivity2); }

void CParamDtC::ShowAdjustMessage(int index) { ShowAdjustWarning(Messages(), index); }

void CParamDtC::CheckParameters() { CheckParameters(CurrentParamCheckEnvironment()); }

void CParamDtC::CheckParameters(const ParamCheckEnvironment& env) { Check(env, Generation::C, Messages()); }

void CParamDtC::Check(const ParamCheckEnvironment& env, Generation g, const AdjustMessageTable& messages)
{
    // Holds a reference to messages, so it may be used during this call but must not be stored for
    // later.
    const WarningNotifier warn = [&messages](int index) { ShowAdjustWarning(messages, index); };

    // Comes first so that the limit checks below compare and swap potentials that are already
    // rounded to the millivolt.
    RoundPotentialsToMillivolt(m_fInitE, m_fHighE, m_fLowE, m_fFinalE);
    SnapQuietTime(m_fQuietTime);

    // Puts the potential limits in order before other checks use them. CV and CA have user-entered
    // limits with their own rules, the current-controlled techniques and OCPT just need low and
    // high in the right order, and the rest work from the initial and final potentials.
    switch (m_iTechnique) {
    case TECH_CV:
        CheckCyclicLimits(m_fInitE, m_fHighE, m_fLowE, m_fFinalE, m_fInitPolarity, m_fCycles, m_fSegments,
                          m_bEnableFinalE);
        break;
    case TECH_CA: CheckChronoamperometryLimits(m_fInitE, m_fHighE, m_fLowE, m_fInitPolarity); break;
    case TECH_CP:
    case TECH_CPCR:
    case TECH_OCPT:
    case TECH_ISTEP: SwapLimitsIfReversed(m_fLowE, m_fHighE); break;
    default: WindowFromInitAndFinal(m_fInitE, m_fFinalE, m_fHighE, m_fLowE, m_fInitPolarity); break;
    }

    // Has to precede the interval checks, which depend on the values it caps. A CV at 250 V/s with
    // the second electrode on is at 100 V/s by the time the generation D branch below reads the
    // scan rate.
    LimitTwoChannels(*this, g == Generation::D, warn);

    switch (m_iTechnique) {
    case TECH_CV:
    case TECH_LSV:
        // Generation D checks the interval against scan rate, potential window and options, while
        // generation C just fits it to a fixed ladder. Electrode swapping counts only while the
        // second electrode stays at a constant potential, so either scan mode turns that argument
        // off.
        if (g == Generation::D)
            CheckSweepSampleInterval(m_fSampleInterval, m_fScanRate, m_fHighE, m_fLowE, m_bAutoSens || m_bAuxRecording,
                                     m_bSwapElectrodes && !m_bScan2 && !m_bDiffScan2, SweepIntervalWarnings{}, warn);
        else CheckSweepIntervalLadder(m_fSampleInterval);
        break;
    case TECH_SCV: CheckStaircaseIncrement(m_fIncrE, m_fPulsePeriod); break;
    case TECH_CA:
    case TECH_CC: CheckPulseWidthLadder(m_fPulseWidth); break;
    case TECH_DPV:
    case TECH_NPV:
    case TECH_SWV:
    // Snaps increment, widths and period together. The timing checks in the next switch must see
    // the snapped values, which is why they are not merged into these cases.
    case TECH_DNPV: SnapPulseGrid(m_fIncrE, m_fPulseWidth, m_fPulseWidth2, m_fPulsePeriod); break;
    case TECH_ACV:
    case TECH_SHACV: SnapIncrement(m_fIncrE); break;
    case TECH_HMV: CheckHydrodynamicModulation(m_fIncrE, m_fRotationRate, m_fAmplitude); break;
    case TECH_BE: CheckBulkElectrolysis(m_fSampleInterval, m_fPreelecTime); break;
    case TECH_IT:
    case TECH_OCPT: CheckTimeBaseRunTime(m_fRunTime, m_fSampleInterval, ZeroValuePolicy::SkipRule); break;
    // m_fStepE[2] is the third pulse potential from the dialog's Pulses(3) binding.
    case TECH_TPA: CheckTriplePulsePolarity(m_fIncrE, m_fFinalE, m_fStepE[2], m_fInitPolarity); break;
    case TECH_SSTEP: CheckSpecialSteps(m_fStepTime, m_fSweepScanRate, m_fCycles, env.dataLength); break;
    default: break;
    }

    // Tests how the sample width fits into the pulse and period, using the values just adjusted
    // above. Done earlier, a combination could pass here and be changed by the snapping
    // afterwards.
    switch (m_iTechnique) {
    case TECH_DPV:
    case TECH_NPV: CheckPulseTiming(m_fPulseWidth, m_fSampleWidth, m_fPulsePeriod); break;
    case TECH_DNPV: CheckDoublePulseThirds(m_fPulseWidth, m_fPulseWidth2, m_fSampleWidth, m_fPulsePeriod); break;
    case TECH_SCV: CheckStaircaseSampleWidth(m_fSampleWidth, m_fPulsePeriod); break;
    default: break;
    }

    // Runs last, on the interval that the 0.2 ms floor has already been applied to. The two arrays
    // are the durations of steps 1 to 6 and 7 to 12, the second half being stored in
    // m_fSweepFinalE. The callback reports an increased interval as warning 20.
    if (m_iTechnique == TECH_STEP)
        CheckStepPointBudget(m_fSampleInterval, m_fCycles, m_fStepTime, m_fSweepFinalE, env, [&warn] { warn(20); });
}

} // namespace qrx
