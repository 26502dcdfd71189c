/*
 * Does for the second generation of the series what param_sm.cpp does for the first: table cases
 * tie dialog members to record fields by name, and CheckParameters corrects the values afterwards.
 * It adds auxiliary recording, the high-resolution converter, charge ranges for chronocoulometry
 * and twelve-step techniques. Small case builders feed both the one-channel and the two-channel
 * table. Rules attached to a case run around its dialog, while rules that involve the second
 * electrode or the probe mode wait for CheckParameters. Many fields serve several techniques with
 * different meanings, so a change to one field has to be checked against the cases that bind it.
 */
#include "series/params/param_sm_b.h"

#include <cmath>

#include "series/params/param_sm.h"
#include "techniques/check_families.h"
#include "techniques/param_rules.h"
#include "techniques/technique_id.h"

namespace qrx {

namespace {

using namespace sm_record;

// Chronocoulometry's charge ranges after the decades: indexes 10 to 13.
constexpr std::array<float, 4> kChargeRanges{1e-6f, 1e-7f, 1e-8f, 1e-9f};
// Has to equal the index just after the last decade. Index 12, for example, is charge range 12 -
// 10 = 2, which is 1e-8. Adding a decade without moving this number would make the two groups
// overlap.
constexpr int kFirstChargeRange = 10;

// Warnings 1 to 11; 6 and 7 no check of this record raises.
constexpr std::array<const char*, 11> kMessages{
    "Maximum 20 V/s for two channel measurement.",
    "Minimum 2 points needed for X direction.\nPlease readjust distance or increment.",
    "Minimum 2 points needed for Y direction.\nPlease readjust distance or increment.",
    "Distance can not be zero.\nPlease readjust distance.",
    "Scan rate must be less than 0.25V/s for electrode swap.",
    "No electrodes swap if both electrode potentials scan.",
    "No electrodes swap if auxiliary channel is turned on.",
    "No constant current mode for Z scan. Automatically changed to Amperometric mode.",
    "No auxiliary channel when two current channels are turned on.",
    "No 2nd channel available for potentiometric mode.",
    "No 2nd channel available for constant current mode.",
};

// These two numbers are the codes the dialogs store: m_nMode and m_nScanAxis are bound with Same,
// without conversion. If a dialog's choices are renumbered, these constants must follow.
constexpr int kProbeConstantCurrent = 2;
constexpr int kScanAxisZ = 2;
// The probe modes a Z scan refuses, held as a list because the check takes several; a further
// refused mode is added here and not in CheckParameters.
constexpr std::array<int, 1> kZScanRefusedModes{kProbeConstantCurrent};
// One rule for constant current mode: warning 11 when either the second current or the second
// electrode's potential is on. Potentiometry is handled apart, by the mode and warning numbers
// given in CheckParameters.
constexpr std::array<ProbeModeRule, 1> kNoSecondChannel{{{kProbeConstantCurrent, 11, ProbeSecondChannel::CurrentOrE2}}};

// The field written comes first, its source second. This vector is initialised at program start
// and the tables read it when they are first built, so a static initialiser in another source file
// must not call Table() or TwoChannelTable().
const std::vector<DerivedField> kCyclesFromSegments{{"m_fCycles", "m_fSegments"}};

// Auxiliary recording needs a sample interval of at least `limit`: the flag is cleared below it
// in the phase given.
FieldRule AuxNeedsInterval(RulePhase phase, double limit)
{
    // The same flag serves as condition and as target: the rule acts when auxiliary recording is
    // on, and its effect is to switch it off. It does not switch it on again when the interval is
    // made longer later.
    FieldRule r;
    r.phase = phase;
    r.flag = "m_bAuxRecording";
    r.field = "m_fSampleInterval";
    r.op = FieldRule::Op::Below;
    r.threshold = limit;
    r.target = "m_bAuxRecording";
    r.value = 0;
    return r;
}

// Replaces the rule list of the case and does not append to it, so one call has to carry the full
// set of rules, as the chronopotentiometry case does with its two.
TechniqueCase WithRules(TechniqueCase c, std::vector<FieldRule> rules)
{
    c.rules = std::move(rules);
    return c;
}

// A function and not inline table code, because both tables need it: alone for one channel, and as
// the base of the two-channel dialog. A binding added here reaches both dialogs, so both must have
// that member.
TechniqueCase Cv()
{
    return Case(TECH_CV, "CCvSm00B",
                {Same("m_fInitE", "m_fInitE"), Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE"),
                 Same("m_fScanRate", "m_fScanRate"), Whole("m_nSegments", "m_fSegments"),
                 Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fQuietTime", "m_fQuietTime"),
                 Same("m_nSensIndex", "m_iSensIndex"), Whole("m_nPolarity", "m_fInitPolarity"),
                 Same("m_bCompleteCycles", "m_bCompleteCycles"), Same("m_bHighResAdc", "m_bHighResolutionAdc"),
                 Same("m_bAuxRecord", "m_bAuxRecording")},
                kCyclesFromSegments);
}

TechniqueCase Lsv()
{
    return Case(TECH_LSV, "CLsvSm00B",
                {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fScanRate", "m_fScanRate"),
                 Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fQuietTime", "m_fQuietTime"),
                 Same("m_nSensIndex", "m_iSensIndex"), Same("m_bHighResAdc", "m_bHighResolutionAdc"),
                 Same("m_bAuxRecord", "m_bAuxRecording")});
}

TechniqueCase Ca()
{
    // Auxiliary recording needs about 5 ms per sample. The limit is 0.004999 because 0.005 as a
    // float is slightly smaller than 0.005, and a comparison with the exact number in double would
    // refuse it. An interval of 0.004 clears the flag. Phase Both applies the rule before and
    // after the dialog, so neither an old record nor a fresh entry keeps the combination.
    return WithRules(Case(TECH_CA, "CCaSm00B",
                          {Same("m_fInitE", "m_fInitE"), Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE"),
                           Whole("m_nSteps", "m_fSegments"), Same("m_fSampleInterval", "m_fSampleInterval"),
                           Same("m_fPulseWidth", "m_fPulseWidth"), Same("m_fQuietTime", "m_fQuietTime"),
                           Same("m_nSensitivity", "m_iSensIndex"), Whole("m_nInitPolarity", "m_fInitPolarity"),
                           Same("m_bAuxSignal", "m_bAuxRecording")},
                          kCyclesFromSegments),
                     {AuxNeedsInterval(RulePhase::Both, 0.004999)});
}

TechniqueCase Dpv()
{
    return Case(TECH_DPV, "CDpvSm00B",
                {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
                 Same("m_fAmplitude", "m_fAmplitude"), Same("m_fPulseWidth", "m_fPulseWidth"),
                 Same("m_fSampleWidth", "m_fSampleWidth"), Same("m_fPulsePeriod", "m_fPulsePeriod"),
                 Same("m_fQuietTime", "m_fQuietTime"), Same("m_nSensitivity", "m_iSensIndex")});
}

TechniqueCase Npv()
{
    return Case(TECH_NPV, "CNpvSm00B",
                {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
                 Same("m_fPulseWidth", "m_fPulseWidth"), Same("m_fSampleWidth", "m_fSampleWidth"),
                 Same("m_fPulsePeriod", "m_fPulsePeriod"), Same("m_fQuietTime", "m_fQuietTime"),
                 Same("m_nSensitivity", "m_iSensIndex")});
}

TechniqueCase Swv()
{
    return Case(TECH_SWV, "CSwvSm00B",
                {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
                 Same("m_fAmplitude", "m_fAmplitude"), Same("m_fFrequency", "m_fFrequency"),
                 Same("m_fQuietTime", "m_fQuietTime"), Same("m_nSensitivity", "m_iSensIndex")});
}

TechniqueCase It()
{
    // The i-t interval is kept twice: the dialog edits m_fSampleInterval and m_fItSampleInterval
    // is derived from it. The auxiliary limit is the same 5 ms as for chronoamperometry.
    return WithRules(Case(TECH_IT, "CItSm00B",
                          {Same("m_fInitE", "m_fInitE"), Same("m_fRunTime", "m_fRunTime"),
                           Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fQuietTime", "m_fQuietTime"),
                           MinusOne("m_nScales", "m_iScalesDuringRun"), Same("m_nSensitivity", "m_iSensIndex"),
                           Same("m_bAuxSignal", "m_bAuxRecording"), Same("m_bExtTrigger", "m_bExtTrigger")},
                          {{"m_fItSampleInterval", "m_fSampleInterval"}}),
                     {AuxNeedsInterval(RulePhase::Both, 0.004999)});
}

// The dialog's cycle number is stored in m_fSegments, and m_fCycles is then derived from it. Only
// the one-channel table uses this builder; the two-channel dialog has other member names and gets
// a case written out in full.
TechniqueCase Tpa()
{
    return Case(TECH_TPA, "CTpaSmB",
                {Same("m_fPotE1", "m_fStepE[0]"), Same("m_fPotE2", "m_fStepE[1]"), Same("m_fPotE3", "m_fStepE[2]"),
                 Same("m_fPotT1", "m_fStepTime[0]"), Same("m_fPotT2", "m_fStepTime[1]"),
                 Same("m_fPotT3", "m_fStepTime[2]"), Same("m_fIncrE", "m_fIncrE"), Same("m_fInitE", "m_fInitE"),
                 Same("m_fFinalE", "m_fFinalE"), Whole("m_nCycles", "m_fSegments"),
                 Same("m_fQuietTime", "m_fQuietTime"), MinusOne("m_nScales", "m_iScalesDuringRun"),
                 Same("m_nSensitivity", "m_iSensIndex"), Same("m_bOpenCircuit", "m_bOpenCircuitCleaning"),
                 Same("m_bExtTrigger", "m_bExtTrigger")},
                kCyclesFromSegments);
}

// Builds the one-channel table. Cases that the two-channel table extends come from the builders
// above; those without a two-channel form are written in place.
TechniqueTable MakeTable()
{
    TechniqueTable t;
    t.noCase = NoCaseNotice::InvalidTechnique;
    auto& cases = t.cases;
    cases.push_back(Cv());
    cases.push_back(Lsv());
    cases.push_back(Ca());
    cases.push_back(
        Case(TECH_CC, "CCcSmB",
             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Whole("m_nSteps", "m_fSegments"),
              Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fPulseWidth", "m_fPulseWidth"),
              Same("m_fQuietTime", "m_fQuietTime"), Same("m_nSensitivity", "m_iSensIndex")},
             kCyclesFromSegments));
    cases.push_back(Dpv());
    cases.push_back(Npv());
    cases.push_back(Swv());
    cases.push_back(It());
    cases.push_back(Case(TECH_BE, "CBeSmB",
                         {Same("m_fElectrolysisE", "m_fInitE"), Same("m_fSampleInterval", "m_fSampleInterval"),
                          Same("m_fEndCurrentRatio", "m_fEndCurrentRatio"), Same("m_fPreelecE", "m_fPreelecE"),
                          Same("m_fPreelecTime", "m_fPreelecTime"), Same("m_nSensitivity", "m_iSensIndex")}));
    // Here the cycle number goes straight into m_fCycles, unlike in the pulse techniques, so the
    // case has no derived field; adding the usual one would overwrite the entry from m_fSegments.
    // The modulation frequency is a whole number in the dialog and a float in the record.
    cases.push_back(Case(TECH_HMV, "CHmvSmB",
                         {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
                          Same("m_fRotationRate", "m_fRotationRate"), Whole("m_nModFrequency", "m_fFrequency"),
                          Same("m_fModAmplitude", "m_fAmplitude"), Whole("m_nCycles", "m_fCycles"),
                          Same("m_fQuietTime", "m_fQuietTime"), Same("m_nSensIndex", "m_iSensIndex")}));
    // The cathodic and anodic times borrow elements 0 and 1 of m_fStepTime. Auxiliary recording is
    // allowed down to 0.5 ms here, ten times shorter than for CA and i-t. It takes two rules
    // because the limits before and after the dialog differ slightly; 0.0005 as a float passes
    // both, and 0.0004 fails both.
    cases.push_back(WithRules(
        Case(TECH_CP, "CCpSmB",
             {Same("m_fCathodicCurrent", "m_fCathodicCurrent"), Same("m_fAnodicCurrent", "m_fAnodicCurrent"),
              Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE"), Same("m_fCathodicTime", "m_fStepTime[0]"),
              Same("m_fAnodicTime", "m_fStepTime[1]"), Whole("m_nInitPolarity", "m_fInitPolarity"),
              Whole("m_nSegments", "m_fSegments"), Same("m_fSampleInterval", "m_fSampleInterval"),
              Same("m_nSwitchPriority", "m_iCurrentSwitchingPriority"), Same("m_bAuxSignal", "m_bAuxRecording")},
             kCyclesFromSegments),
        {AuxNeedsInterval(RulePhase::Before, 0.00049999), AuxNeedsInterval(RulePhase::After, 0.0004999)}));
    // The stripping current is kept in m_fCathodicCurrent, which chronopotentiometry may have left
    // negative. EditParameters makes it positive before this dialog opens.
    cases.push_back(Case(TECH_PSA, "CPsaSmB",
                         {Same("m_fDepositionE", "m_fDepositE"), Same("m_fFinalE", "m_fFinalE"),
                          Same("m_fDepositionTime", "m_fDepositTime"), Same("m_fStripCurrent", "m_fCathodicCurrent"),
                          Same("m_fQuietTime", "m_fQuietTime"), Same("m_fSampleInterval", "m_fSampleInterval")}));
    // As in the triple pulse case, m_nCycles goes to m_fSegments and m_fCycles follows from it.
    // Binding it to m_fCycles directly would have the derivation replace the user's number.
    cases.push_back(
        Case(TECH_DPA, "CDpaSmB",
             {Same("m_fInitE", "m_fInitE"), Same("m_fCleaningE", "m_fStepE[0]"), Same("m_fPulseE1", "m_fStepE[1]"),
              Same("m_fPulseE2", "m_fStepE[2]"), Same("m_fCleaningTime", "m_fStepTime[0]"),
              Same("m_fPulseT1", "m_fStepTime[1]"), Same("m_fPulseT2", "m_fStepTime[2]"),
              Whole("m_nCycles", "m_fSegments"), Same("m_fQuietTime", "m_fQuietTime"),
              MinusOne("m_nScales", "m_iScalesDuringRun"), Same("m_nSensitivity", "m_iSensIndex"),
              Same("m_bOpenCircuitClean", "m_bOpenCircuitCleaning"), Same("m_bExtTrigger", "m_bExtTrigger")},
             kCyclesFromSegments));
    cases.push_back(Tpa());
    // The two groups of cleaning and two pulses fill elements 0 to 2 and 3 to 5. Open-circuit
    // cleaning has a flag for each group.
    cases.push_back(Case(TECH_DDPA, "CDdpaSmB",
                         {Same("m_fCleaningE", "m_fStepE[0]"),
                          Same("m_fPulseE1", "m_fStepE[1]"),
                          Same("m_fPulseE2", "m_fStepE[2]"),
                          Same("m_fCleaningE2", "m_fStepE[3]"),
                          Same("m_fPulseE3", "m_fStepE[4]"),
                          Same("m_fPulseE4", "m_fStepE[5]"),
                          Same("m_fCleaningTime", "m_fStepTime[0]"),
                          Same("m_fPulseT1", "m_fStepTime[1]"),
                          Same("m_fPulseT2", "m_fStepTime[2]"),
                          Same("m_fCleaningTime2", "m_fStepTime[3]"),
                          Same("m_fPulseT3", "m_fStepTime[4]"),
                          Same("m_fPulseT4", "m_fStepTime[5]"),
                          Same("m_fInitE", "m_fInitE"),
                          Whole("m_nCycles", "m_fSegments"),
                          Same("m_fQuietTime", "m_fQuietTime"),
                          MinusOne("m_nScales", "m_iScalesDuringRun"),
                          Same("m_nSensitivity", "m_iSensIndex"),
                          Same("m_bOpenCircuitClean", "m_bOpenCircuitCleaning"),
                          Same("m_bOpenCircuitClean2", "m_bOpenCircuitCleaning2"),
                          Same("m_bExtTrigger", "m_bExtTrigger")},
                         kCyclesFromSegments));
    // The current ramp borrows fields: its start is m_fCathodicCurrent, its end m_fAnodicCurrent,
    // and m_fScanRate holds the current scan rate. The 20 V/s limit in CheckParameters is confined
    // to CV and LSV and so does not touch it.
    cases.push_back(Case(TECH_CPCR, "CCpcrSmB",
                         {Same("m_fInitCurrent", "m_fCathodicCurrent"), Same("m_fFinalCurrent", "m_fAnodicCurrent"),
                          Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE"),
                          Same("m_fCurrentScanRate", "m_fScanRate"), Same("m_fSampleInterval", "m_fSampleInterval")}));
    // The constant current of the probe is kept in m_fCathodicCurrent, the field that also holds
    // the stripping current and the cathodic current of chronopotentiometry. A value set for one
    // of them shows up in the others' dialogs.
    cases.push_back(Case(
        TECH_SECM, "CSecmSmB",
        {Same("m_fProbeE", "m_fProbeE"), Same("m_fSubstrateE", "m_fSubstrateE"), Same("m_bE2On", "m_bElectrodeOn2"),
         Same("m_bI2On", "m_bI2On"), Same("m_nSensIndex", "m_iSensIndex"), Same("m_nSensIndex2", "m_iSensIndex2"),
         Same("m_fXDist", "m_fXDistance"), Same("m_fYDist", "m_fYDistance"), Same("m_fIncrDist", "m_fIncrDist"),
         Same("m_fIncrTime", "m_fIncrTime"), Same("m_nLongAxis", "m_iLongMove"), Same("m_nMode", "m_iProbeMode"),
         Same("m_nMotor", "m_iMotorSelection"), Same("m_fQuietTime", "m_fQuietTime"),
         Same("m_fConstantCurrent", "m_fCathodicCurrent"), Same("m_fCurrentTolerance", "m_fCurrentTolerance"),
         Same("m_fMaxIncr", "m_fMaxIncr"), Same("m_bReturnToOrigin", "m_bReturnToOrigin"),
         Same("m_bHighResAdc", "m_bHighResolutionAdc")}));
    cases.push_back(Case(TECH_PAC, "CPacSmB",
                         {Same("m_fProbeE", "m_fProbeE"),
                          Same("m_fSubstrateE", "m_fSubstrateE"),
                          Same("m_bPulseOn", "m_bProbePulse"),
                          Same("m_fPulseE", "m_fPulseE"),
                          Same("m_fPulseDuration", "m_fPulseDuration"),
                          Same("m_fPulseDelay", "m_fDelayTime"),
                          Same("m_bE2On", "m_bElectrodeOn2"),
                          Same("m_bI2On", "m_bI2On"),
                          Same("m_nSensIndex", "m_iSensIndex"),
                          Same("m_nSensIndex2", "m_iSensIndex2"),
                          Same("m_nStopMode", "m_iStopMode"),
                          Same("m_fStopRatio", "m_fEndCurrentRatio"),
                          Same("m_fStopCurrent", "m_fEndCurrentLevel"),
                          Same("m_fMaxIncr", "m_fMaxIncr"),
                          Same("m_fWithdrawDist", "m_fWithdrawDist"),
                          Same("m_fIncrTime", "m_fIncrTime"),
                          Same("m_fQuietTime", "m_fQuietTime"),
                          Same("m_nMotor", "m_iMotorSelection"),
                          Same("m_nApproachSpeed", "m_iApproachSpeed"),
                          Same("m_bHighResAdc", "m_bHighResolutionAdc")}));
    // As in the first generation, the travel is in m_fXDistance for whichever axis is chosen. The
    // axis and the mode depend on each other: CheckParameters does not leave a Z scan in constant
    // current mode.
    cases.push_back(Case(TECH_PSC, "CPxcSmB",
                         {Same("m_fProbeE", "m_fProbeE"),
                          Same("m_fSubstrateE", "m_fSubstrateE"),
                          Same("m_bPulseOn", "m_bProbePulse"),
                          Same("m_fPulseE", "m_fPulseE"),
                          Same("m_fPulseDuration", "m_fPulseDuration"),
                          Same("m_fPulseDelay", "m_fDelayTime"),
                          Same("m_bE2On", "m_bElectrodeOn2"),
                          Same("m_bI2On", "m_bI2On"),
                          Same("m_nSensIndex", "m_iSensIndex"),
                          Same("m_nSensIndex2", "m_iSensIndex2"),
                          Same("m_fTravelDist", "m_fXDistance"),
                          Same("m_fIncrDist", "m_fIncrDist"),
                          Same("m_fIncrTime", "m_fIncrTime"),
                          Same("m_fQuietTime", "m_fQuietTime"),
                          Same("m_fStopCurrent", "m_fEndCurrentLevel"),
                          Same("m_fStopCurrentHigh", "m_fEndCurrentLevel2"),
                          Same("m_nScanAxis", "m_iScanAxis"),
                          Same("m_nStopMode", "m_iStopMode"),
                          Same("m_nMode", "m_iProbeMode"),
                          Same("m_nMotor", "m_iMotorSelection"),
                          Same("m_fConstantCurrent", "m_fCathodicCurrent"),
                          Same("m_fCurrentTolerance", "m_fCurrentTolerance"),
                          Same("m_fMaxIncr", "m_fMaxIncr"),
                          Same("m_bHighResAdc", "m_bHighResolutionAdc")}));
    cases.push_back(Case(TECH_OCPT, "COcptWka",
                         {Same("m_fRunTime", "m_fRunTime"), Same("m_fSampleInterval", "m_fSampleInterval"),
                          Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE")}));
    cases.push_back(SweepStepCase());
    {
        // Steps 1 to 6 are the first step arrays, steps 7 to 12 the second.
        std::vector<MemberBinding> step;
        // Dialog and record use the same name and index for steps 1 to 6.
        for (int i = 0; i < 6; ++i) step.push_back(Same(At("m_fStepE", i), At("m_fStepE", i)));
        // The record's step arrays have six elements, so the later potentials go into the sweep
        // arrays: dialog element 6 is m_fSweepInitE[0] and element 11 is m_fSweepInitE[5]. Running
        // this technique therefore overwrites stored sweep potentials.
        for (int i = 0; i < 6; ++i) step.push_back(Same(At("m_fStepE", i + 6), At("m_fSweepInitE", i)));
        for (int i = 0; i < 6; ++i) step.push_back(Same(At("m_fStepTime", i), At("m_fStepTime", i)));
        // The later times go into m_fSweepFinalE, so that field holds times here and potentials
        // for the sweep technique. Dialog element 6 is m_fSweepFinalE[0].
        for (int i = 0; i < 6; ++i) step.push_back(Same(At("m_fStepTime", i + 6), At("m_fSweepFinalE", i)));
        for (MemberBinding b : {Same("m_fInitE", "m_fInitE"), Whole("m_nCycles", "m_fCycles"),
                                Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fQuietTime", "m_fQuietTime"),
                                Same("m_nSensitivity", "m_iSensIndex")})
            step.push_back(b);
        cases.push_back(Case(TECH_STEP, "CStepSmB", step));

        std::vector<MemberBinding> istep;
        // The current steps use the same storage as the potential steps, so m_fStepE and
        // m_fSweepInitE hold currents for this technique. Code that treats these arrays as
        // potentials has to look at the technique first.
        for (int i = 0; i < 6; ++i) istep.push_back(Same(At("m_fStepCurrent", i), At("m_fStepE", i)));
        for (int i = 0; i < 6; ++i) istep.push_back(Same(At("m_fStepCurrent", i + 6), At("m_fSweepInitE", i)));
        for (int i = 0; i < 6; ++i) istep.push_back(Same(At("m_fStepTime", i), At("m_fStepTime", i)));
        for (int i = 0; i < 6; ++i) istep.push_back(Same(At("m_fStepTime", i + 6), At("m_fSweepFinalE", i)));
        for (MemberBinding b : {Whole("m_nCycles", "m_fCycles"), Same("m_fSampleInterval", "m_fSampleInterval"),
                                Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE")})
            istep.push_back(b);
        cases.push_back(Case(TECH_ISTEP, "CCpcsSmB", istep));
    }
    // The hold times share m_fStepTime with the step and pulse techniques. m_bNewPattern is taken
    // back from the dialog and not sent to it.
    cases.push_back(
        Case(TECH_SPC, "CSpcSmB",
             {Same("m_fProbeE", "m_fProbeE"), Same("m_fProbeE2", "m_fProbeE2"), Same("m_fSubstrateE", "m_fSubstrateE"),
              Same("m_fSubstrateE2", "m_fSubstrateE2"), Same("m_bE2On", "m_bElectrodeOn2"),
              Same("m_nSensIndex", "m_iSensIndex"), Same("m_nSensIndex2", "m_iSensIndex2"),
              Same("m_fXDist", "m_fXDistance"), Same("m_fYDist", "m_fYDistance"), Same("m_fIncrDist", "m_fIncrDist"),
              Same("m_fHoldTime1", "m_fStepTime[0]"), Same("m_fHoldTime2", "m_fStepTime[1]"),
              Same("m_nLongAxis", "m_iLongMove"), Same("m_bReturnToOrigin", "m_bReturnToOrigin"),
              Same("m_nMotor", "m_iMotorSelection"), BackOnly("m_bNewPattern", "m_bNewPattern")}));
    return t;
}

// Builds the eight cases used when the Two-Channel flag is set. In seven of them the second
// electrode's potential is m_fStepE[1]. The triple pulse case needs that element for its second
// pulse and uses m_fSubstrateE2 instead; binding both to the same element would let one entry
// overwrite the other.
TechniqueTable MakeTwoChannelTable()
{
    TechniqueTable t;
    t.noCase = NoCaseNotice::InvalidTechnique;
    // Shared by CV and LSV, whose dialogs offer the same second-electrode choices, including the
    // differential scan and the swap. CheckParameters reads these flags to limit the scan rate and
    // to drop the swap or the auxiliary input.
    const std::vector<MemberBinding> sweep2{Same("m_bE2On", "m_bElectrodeOn2"),
                                            Same("m_bE2Scan", "m_bScan2"),
                                            Same("m_bE2DiffScan", "m_bDiffScan2"),
                                            Same("m_fE2", "m_fStepE[1]"),
                                            Same("m_fDiffE", "m_fDifferentialE"),
                                            Same("m_nSensIndex2", "m_iSensIndex2"),
                                            Same("m_bSwapElectrodes", "m_bSwapElectrodes")};
    // For the step and pulse techniques. The flag's member name varies (m_bE2Step in CA, m_bE2Scan
    // in the others), while the sensitivity member is the same, so one parameter is enough.
    const auto electrode2 = [](const char* scanFlag) {
        return std::vector<MemberBinding>{Same("m_bE2On", "m_bElectrodeOn2"), Same(scanFlag, "m_bScan2"),
                                          Same("m_fE2", "m_fStepE[1]"), Same("m_nE2Sens", "m_iSensIndex2")};
    };
    t.cases.push_back(TwoChannel(Cv(), "CCvSm02B", sweep2));
    t.cases.push_back(TwoChannel(Lsv(), "CLsvSm02B", sweep2));
    t.cases.push_back(TwoChannel(Ca(), "CCaSm02B", electrode2("m_bE2Step")));
    t.cases.push_back(TwoChannel(Dpv(), "CDpvSm02B", electrode2("m_bE2Scan")));
    t.cases.push_back(TwoChannel(Npv(), "CNpvSm02B", electrode2("m_bE2Scan")));
    t.cases.push_back(TwoChannel(Swv(), "CSwvSm02B", electrode2("m_bE2Scan")));
    // The potential is constant in this technique, so there is no scan flag; m_bI2On decides
    // whether the second current is recorded.
    t.cases.push_back(TwoChannel(It(), "CItSm02B",
                                 {Same("m_bE2On", "m_bElectrodeOn2"), Same("m_bI2On", "m_bI2On"),
                                  Same("m_fE2", "m_fStepE[1]"), Same("m_nE2Sens", "m_iSensIndex2")}));
    // The two-channel triple pulse dialog is the shared one of the amperometric family: its
    // own member names, and the decades from 1e-3 A/V in its lists.
    t.cases.push_back(Case(TECH_TPA, "CTpaSm02B",
                           {Same("m_fStepE[0]", "m_fStepE[0]"),
                            Same("m_fStepE[1]", "m_fStepE[1]"),
                            Same("m_fStepE[2]", "m_fStepE[2]"),
                            Same("m_fStepTime[0]", "m_fStepTime[0]"),
                            Same("m_fStepTime[1]", "m_fStepTime[1]"),
                            Same("m_fStepTime[2]", "m_fStepTime[2]"),
                            Same("m_fIncrE", "m_fIncrE"),
                            Same("m_fInitE", "m_fInitE"),
                            Same("m_fFinalE", "m_fFinalE"),
                            Whole("m_iSegments", "m_fSegments"),
                            Same("m_fQuietTime", "m_fQuietTime"),
                            MinusOne("m_iScalesDuringRun", "m_iScalesDuringRun"),
                            Same("m_iSensIndex", "m_iSensIndex"),
                            Same("m_bOpenCircuitCleaning", "m_bOpenCircuitCleaning"),
                            Same("m_bExtTrigger", "m_bExtTrigger"),
                            Same("m_bE2On", "m_bElectrodeOn2"),
                            Same("m_bE2Pulse", "m_bScan2"),
                            Same("m_fSubstrateE2", "m_fSubstrateE2"),
                            Same("m_iSensIndex2", "m_iSensIndex2"),
                            Constant("m_iSensScaleSet", 0)},
                           kCyclesFromSegments));
    return t;
}

} // namespace

// Gives the bindings access to this record's members by name. It refers to the members themselves,
// so it must not outlive the record. Flags used by case rules, such as m_bAuxRecording, must be
// listed here too, because a FieldRule finds its fields by name.
FieldList CParamSmB::Fields()
{
    FieldList f;
    f.Add("m_bTwoChannel", m_bTwoChannel)
        .Add("m_bElectrodeOn2", m_bElectrodeOn2)
        .Add("m_bI2On", m_bI2On)
        .Add("m_bScan2", m_bScan2)
        .Add("m_bDiffScan2", m_bDiffScan2)
        .Add("m_bProbePulse", m_bProbePulse)
        .Add("m_bExtTrigger", m_bExtTrigger)
        .Add("m_bReturnToOrigin", m_bReturnToOrigin)
        .Add("m_bSwapElectrodes", m_bSwapElectrodes)
        .Add("m_iApproachSpeed", m_iApproachSpeed)
        .Add("m_bCompleteCycles", m_bCompleteCycles)
        .Add("m_bHighResolutionAdc", m_bHighResolutionAdc)
        .Add("m_bAuxRecording", m_bAuxRecording)
        .Add("m_bNewPattern", m_bNewPattern)
        .Add("m_iModel", m_iModel)
        .Add("m_iScalesDuringRun", m_iScalesDuringRun)
        .Add("m_iLongMove", m_iLongMove)
        .Add("m_iProbeMode", m_iProbeMode)
        .Add("m_iScanAxis", m_iScanAxis)
        .Add("m_iStopMode", m_iStopMode)
        .Add("m_iMotorSelection", m_iMotorSelection)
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
        .Add("m_fRotationRate", m_fRotationRate)
        .Add("m_fStepE", m_fStepE)
        .Add("m_fStepTime", m_fStepTime)
        .Add("m_fSweepInitE", m_fSweepInitE)
        .Add("m_fSweepFinalE", m_fSweepFinalE)
        .Add("m_fSweepScanRate", m_fSweepScanRate)
        .Add("m_fProbeE", m_fProbeE)
        .Add("m_fProbeE2", m_fProbeE2)
        .Add("m_fSubstrateE", m_fSubstrateE)
        .Add("m_fSubstrateE2", m_fSubstrateE2)
        .Add("m_fPulseE", m_fPulseE)
        .Add("m_fPulseDuration", m_fPulseDuration)
        .Add("m_fDelayTime", m_fDelayTime)
        .Add("m_fIncrDist", m_fIncrDist)
        .Add("m_fIncrTime", m_fIncrTime)
        .Add("m_fXDistance", m_fXDistance)
        .Add("m_fYDistance", m_fYDistance)
        .Add("m_fMaxIncr", m_fMaxIncr)
        .Add("m_fWithdrawDist", m_fWithdrawDist)
        .Add("m_fEndCurrentLevel", m_fEndCurrentLevel)
        .Add("m_fEndCurrentLevel2", m_fEndCurrentLevel2)
        .Add("m_fCurrentTolerance", m_fCurrentTolerance)
        .Add("m_bOpenCircuitCleaning", m_bOpenCircuitCleaning)
        .Add("m_bOpenCircuitCleaning2", m_bOpenCircuitCleaning2)
        .Add("m_iCurrentSwitchingPriority", m_iCurrentSwitchingPriority);
    return f;
}

const TechniqueTable& CParamSmB::Table()
{
    // Created at the first call, by which time kCyclesFromSegments must be initialised, and then
    // kept, so references to it stay valid.
    static const TechniqueTable table = MakeTable();
    return table;
}

const TechniqueTable& CParamSmB::TwoChannelTable()
{
    static const TechniqueTable table = MakeTwoChannelTable();
    return table;
}

const SensitivityScale& CParamSmB::Scale()
{
    // Appends the charge ranges to the decades and reserves them for chronocoulometry. The
    // technique has to be part of the scale because a value such as 1e-6 occurs in both groups: it
    // belongs to index 10 for TECH_CC and to a decade for other techniques.
    static const SensitivityScale scale{kDecades,          kHalfwayLadder, SensitivityScale::BelowLast::Keep,
                                        kFirstChargeRange, kChargeRanges,  TECH_CC};
    return scale;
}

const SensitivityScale& CParamSmB::Scale2()
{
    // The second channel measures current only. The empty list and the -1 leave out the charge
    // ranges, so its index stays within the decades even when the technique is chronocoulometry.
    static const SensitivityScale scale{kDecades, kHalfwayLadder, SensitivityScale::BelowLast::Keep, 0, {}, -1};
    return scale;
}

const AdjustMessageTable& CParamSmB::Messages()
{
    // Numbers start at 1 here, not at 0 as in CParamSm: warn(9) shows kMessages[8], the auxiliary
    // channel text. A check copied from the other class needs its warning numbers changed.
    static const AdjustMessageTable table{1, kMessages};
    return table;
}

int CParamSmB::EditParameters()
{
    // Runs before the dialog opens, so that -0.001 A is shown as 0.001. The change is made in the
    // record itself and therefore remains after Cancel. Other techniques keep the sign.
    return EditTwoChannelRecord(*this, [](CParamSmB& r) {
        // Stripping runs on the magnitude of its current; the sign is the dialog's direction.
        if (r.m_iTechnique == TECH_PSA && r.m_fCathodicCurrent < 0.0f) r.m_fCathodicCurrent = -r.m_fCathodicCurrent;
    });
}

// Brings the sensitivities in line with the indexes the dialog has edited. The channels use
// different scales, so swapping the two calls' scales would give the second channel charge ranges.
void CParamSmB::ApplySensitivityIndexes()
{
    Scale().ApplyIndex(m_iSensIndex, m_fSensitivity);
    Scale2().ApplyIndex(m_iSensIndex2, m_fSensitivity2);
}

// Works from value to index and, unlike ApplyIndex, needs the technique: the value alone does not
// tell a decade from a charge range. m_iTechnique must therefore be set before this is called.
void CParamSmB::SetSensitivityIndex() { Scale().SetIndexFromValue(m_iTechnique, m_iSensIndex, m_fSensitivity); }
void CParamSmB::SetSensitivityIndex2() { Scale2().SetIndexFromValue(m_iTechnique, m_iSensIndex2, m_fSensitivity2); }

void CParamSmB::ShowAdjustMessage(int index) { ShowAdjustWarning(Messages(), index); }

// Corrects the record in place: potentials and quiet time first, then the potential window, the
// rules of the technique, and last the checks that rely on widths, periods or probe modes already
// corrected. Some corrections are silent; those that change what the user asked for go through
// warn.
void CParamSmB::CheckParameters()
{
    const WarningNotifier warn = [this](int index) { ShowAdjustMessage(index); };

    // The step arrays are left alone here, unlike in CParamSm. For current steps they hold
    // amperes, and rounding to 0.001 would turn a step of 0.0004 A into 0.
    RoundPotentialsToMillivolt(m_fInitE, m_fHighE, m_fLowE, m_fFinalE);
    SnapQuietTime(m_fQuietTime);

    switch (m_iTechnique) {
    case TECH_CV:
    case TECH_CA: LimitsToInit(m_fInitE, m_fHighE, m_fLowE, m_fInitPolarity); break;
    case TECH_CP:
    case TECH_CPCR:
    case TECH_OCPT:
    // In these four techniques the dialog sets both limits and shows neither Init E nor Final E.
    // Putting the limits in order is enough; the default branch would replace them with a window
    // from potentials left by another technique.
    case TECH_ISTEP: SwapLimitsIfReversed(m_fLowE, m_fHighE); break;
    default: WindowFromInitAndFinal(m_fInitE, m_fFinalE, m_fHighE, m_fLowE, m_fInitPolarity); break;
    }

    switch (m_iTechnique) {
    case TECH_CV:
    case TECH_LSV: {
        // One flag is enough, so a differential scan counts even if the electrode's own switch is
        // off. m_bTwoChannel is not consulted, which means flags left from an earlier two-channel
        // edit still take effect.
        const bool electrode2 = m_bElectrodeOn2 || m_bScan2 || m_bDiffScan2;
        if (electrode2 && static_cast<double>(m_fScanRate) > 20.0) {
            warn(1);
            m_fScanRate = 20.0f;
        }
        // Tests the rate after the 20 V/s limit has been applied. With the second electrode and
        // the swap on, a rate of 30 gives two warnings: it is cut to 20, and 20 is still above
        // 0.25, so the swap is dropped. Exactly 0.25 keeps the swap.
        if (m_bSwapElectrodes && static_cast<double>(m_fScanRate) > 0.25) {
            warn(5);
            m_bSwapElectrodes = 0;
        }
        // The auxiliary input shares the converter with the second current.
        if (m_bAuxRecording && electrode2) {
            // The second electrode wins and the auxiliary input is dropped. The case rules cannot
            // do this, as they look at the sample interval and not at the electrode flags.
            warn(9);
            m_bAuxRecording = 0;
        }
        CheckSweepIntervalLadder(m_fSampleInterval);
        break;
    }
    case TECH_SCV: CheckStaircaseIncrement(m_fIncrE, m_fPulsePeriod); break;
    case TECH_CA:
    case TECH_CC: CheckPulseWidthLadder(m_fPulseWidth); break;
    case TECH_DPV:
    case TECH_NPV:
    case TECH_SWV:
    // Passes the record's own m_fPulseWidth2, where CParamSm passes a copy, so the snapping may
    // change it here.
    case TECH_DNPV: SnapPulseGrid(m_fIncrE, m_fPulseWidth, m_fPulseWidth2, m_fPulsePeriod); break;
    case TECH_ACV:
    case TECH_SHACV: SnapIncrement(m_fIncrE); break;
    // With SkipRule, a zero value leaves this rule out rather than taking part in the calculation.
    case TECH_IT: CheckTimeBaseRunTime(m_fRunTime, m_fSampleInterval, ZeroValuePolicy::SkipRule); break;
    case TECH_BE: CheckBulkElectrolysis(m_fSampleInterval, m_fPreelecTime); break;
    case TECH_HMV: CheckHydrodynamicModulation(m_fIncrE, m_fRotationRate, m_fAmplitude); break;
    case TECH_IMP: CheckImpedanceDecades(m_fHighFreq, m_fLowFreq, ImpedanceDecades::UpTo100kHz); break;
    case TECH_IMPT:
        // The shortest interval divides by the frequency: a frequency that is not a positive
        // number leaves the interval and the run time alone.
        if (std::isfinite(m_fFrequency) && m_fFrequency > 0.0f) {
            // The condition above needs both halves: the comparison with 0 turns away zero,
            // negative numbers and NaN, and isfinite turns away infinity.
            CheckImpedanceTimeInterval(m_fFrequency, m_fSampleInterval, m_fBandCycles[0], 5.0f,
                                       ZeroValuePolicy::SkipRule);
            // Has to come second, because the run time is checked against the interval the call
            // above may just have changed.
            CheckImpedanceTimeRunTime(m_fSampleInterval, m_fRunTime);
        }
        break;
    // Comes after the window step, which is also given m_fInitPolarity, so for triple pulse this
    // check has the last word on the polarity.
    case TECH_TPA: CheckTriplePulsePolarity(m_fIncrE, m_fFinalE, m_fStepE[2], m_fInitPolarity); break;
    case TECH_SECM:
    case TECH_SPC:
        // A zero increment could not advance along the grid, so SkipRule leaves the check out.
        // Otherwise warning 2 stands for too few points in X and 3 for too few in Y.
        CheckProbeGrid(m_fIncrDist, m_fXDistance, m_fYDistance, ZeroValuePolicy::SkipRule, kProbeImageIncrDistMin,
                       ProbeGridWarnings{2, 3}, warn);
        break;
    case TECH_PSC:
        CheckProbeZeroTravel(m_fXDistance, 4, warn);
        // Has to run before the channel check in the last switch. A Z scan asked for in constant
        // current gets warning 8 and goes on as amperometry, so the rule against a second channel
        // in constant current no longer applies and warning 11 does not follow.
        if (m_iScanAxis == kScanAxisZ) CheckProbeZScanMode(m_iProbeMode, kZScanRefusedModes, 8, warn);
        break;
    default: break;
    }

    // Kept apart from the switch above because it needs its results: the pulse widths and periods
    // after snapping, and the probe mode after the Z scan check.
    switch (m_iTechnique) {
    case TECH_SCV: CheckStaircaseSampleWidth(m_fSampleWidth, m_fPulsePeriod); break;
    case TECH_DPV:
    case TECH_NPV: CheckPulseTimingThirds(m_fPulseWidth, m_fSampleWidth, m_fPulsePeriod); break;
    case TECH_SECM:
    case TECH_PSC: {
        // The 1 is the code for potentiometry and the 10 the warning shown when a second channel
        // is on in that mode; the list adds the constant current rule with warning 11.
        const ProbeChannelRules rules{1, 10, kNoSecondChannel};
        // Potentiometry reads the probe on the high-resolution converter.
        if (CheckProbeChannels(m_iProbeMode, m_bI2On, m_bElectrodeOn2, rules, warn)) m_bHighResolutionAdc = 1;
        break;
    }
    default: break;
    }
}

} // namespace qrx
