/*
 * Lets an operator edit one record of electrochemical parameters through the dialog of its
 * technique, then brings the record back into a consistent state. A static table ties each
 * technique to a dialog name, pairs of dialog and record members, limit rules and derived fields.
 * These are plain strings, and Fields() gives them their meaning by listing the record's members
 * under the same names. EditParameters() hands RunEditProtocol three steps: the dialog case, the
 * sensitivity indexes turned into values, and CheckParameters(). The table and the two sensitivity
 * scales are built once and shared by all records, so whatever differs between records has to live
 * in the members.
 */
#include "series/params/param_bp_b.h"

#include <string>
#include <vector>

#include "series/params/param_bp.h"
#include "series/params/param_bp_a.h"
#include "techniques/param_rules.h"

namespace qrx {

namespace {

using namespace bp;

// Chronocoulometry's charge ranges after channel 1's scale: 1e-6 .. 1e-9 C/V, 1-2-5.
constexpr std::array<float, 10> kChargeRanges{1e-6f, 5e-7f, 2e-7f, 1e-7f, 5e-8f, 2e-8f, 1e-8f, 5e-9f, 2e-9f, 1e-9f};

// High-resolution conversion needs a scan of 0.32 V/s or slower when the second electrode is
// on in any of its modes.
std::vector<FieldRule> SecondElectrodeAdcRules()
{
    // A rule tests a single flag, and the second electrode's modes are kept in three flags, so
    // each flag gets a rule of its own. The flag in the loop is the one tested, and
    // m_bHighResolutionAdc is the one cleared. With m_bScan2 set, a scan rate of 0.4 V/s clears
    // it, while 0.32 V/s stays under the limit of 0.3200001 and leaves it alone. A new mode flag
    // has to be added to this loop, or its fast scans would keep high resolution.
    std::vector<FieldRule> rules;
    for (const char* flag : {"m_bElectrodeOn2", "m_bScan2", "m_bDiffScan2"})
        rules.push_back(ClearOtherAbove(RulePhase::After, flag, "m_fScanRate", 0.3200001, "m_bHighResolutionAdc"));
    return rules;
}

// `auxBefore`: the scan rate above which auxiliary recording is cleared before the dialog.
std::vector<FieldRule> SweepRules(double auxBefore)
{
    // The Before rules work on the record as the dialog opens and the After rules on what the
    // operator accepted, so the same option can have two limits. LSV passes 0.025001 as auxBefore:
    // a record at 0.1 V/s opens with auxiliary recording off, but if the operator switches it on
    // again it survives OK, because the After limit is 0.500001. CV passes 0.500001 and so has the
    // same limit on both sides. The limits lie slightly above the round figure so that a rate of
    // exactly 0.5 V/s still passes.
    std::vector<FieldRule> rules{
        ClearAbove(RulePhase::Before, "m_bAutoSens", "m_fScanRate", 5.001, "m_fSampleInterval"),
        ClearAbove(RulePhase::Before, "m_bAuxRecording", "m_fScanRate", auxBefore),
        AtLeast(RulePhase::Before, "m_bAuxRecording", "m_fSampleInterval", 0.001),
        ClearAbove(RulePhase::After, "m_bAutoSens", "m_fScanRate", 10.001, "m_fSampleInterval"),
        ClearAbove(RulePhase::After, "m_bAuxRecording", "m_fScanRate", 0.500001),
        AtLeast(RulePhase::After, "m_bAuxRecording", "m_fSampleInterval", 0.001),
        ClearAbove(RulePhase::After, "m_bHighResolutionAdc", "m_fScanRate", 0.500001),
    };
    // These rules narrow the general high-resolution limit above and do not replace it. At 0.4 V/s
    // the option stays on with the second electrode off, since 0.4 is below 0.500001, but goes off
    // once one of the electrode's flags is set, since 0.4 is above 0.3200001.
    for (const FieldRule& r : SecondElectrodeAdcRules()) rules.push_back(r);
    return rules;
}

// The second electrode's group of the sweep dialogs: the Off / Constant E / Scan / Diff Scan
// choice, its potential, its offset and its scale.
Bindings SweepElectrode2()
{
    // In each pair the dialog's member comes first and the record's second. The constant potential
    // has no field of its own here: it is kept in m_fStepE[1], the element that the multi-step
    // techniques use for their second step. Editing the second electrode in a sweep therefore also
    // changes that step's value in the same record.
    return {Same("m_bE2On", "m_bElectrodeOn2"),    Same("m_bE2Scan", "m_bScan2"),
            Same("m_bE2DiffScan", "m_bDiffScan2"), Same("m_fE2", "m_fStepE[1]"),
            Same("m_fDiffE", "m_fDifferentialE"),  Same("m_nSensIndex2", "m_iSensIndex2")};
}

// The Electrode 2 group of the pulse and step dialogs.
Bindings PulseElectrode2(const char* scanMember = "m_bE2Scan")
{
    // Differs from SweepElectrode2() in the dialog's name for the sensitivity index, m_nE2Sens,
    // and in having no differential scan, so the two groups cannot be swapped. scanMember exists
    // because the chronoamperometry dialog calls its choice m_bE2Step; both names lead to the
    // record's m_bScan2.
    return {Same("m_bE2On", "m_bElectrodeOn2"), Same(scanMember, "m_bScan2"), Same("m_fE2", "m_fStepE[1]"),
            Same("m_nE2Sens", "m_iSensIndex2")};
}

// Builds one case per technique: the dialog's name, its bindings, then optional rules and derived
// fields. Same passes a value as it is, while Whole links a float in the record, such as
// m_fSegments, to a whole number in the dialog. Cases taken from CParamBpA and CParamBp are copied
// through an unchecked pointer from Find(), so those tables must go on holding these techniques,
// and the field names in the copied cases must exist in Fields() here. The sweep-step case comes
// from CParamBp; this record's list has no m_fPotential2, the member CParamBpA keeps for it.
TechniqueTable MakeTable()
{
    // The target is named first and its source second, as in the i-t case, where
    // m_fItSampleInterval follows m_fSampleInterval. The dialogs that use this ask for segments or
    // steps and never for cycles, so without it m_fCycles would keep the value left by an earlier
    // technique.
    const DerivedField cyclesFromSegments{"m_fCycles", "m_fSegments"};
    // Several cases store different quantities in the same fields, so a field's meaning depends on
    // m_iTechnique. ISTEP keeps currents in m_fStepE and m_fSweepInitE, CP keeps its cathodic and
    // anodic times in m_fStepTime[0] and [1], and SSTEP keeps sample widths in
    // m_fSweepScanRate[1], [3] and [5]. Tafel's hold time sits in m_fPreelecTime, the field bulk
    // electrolysis uses for its pre-electrolysis time. Before giving one of these fields a new
    // use, look at every case that binds it.
    TechniqueTable t;
    // Elements binds a run of array members, with optional offsets on the dialog's side and then
    // the record's. The twelve steps of STEP and ISTEP are split this way: dialog elements 0 to 5
    // go to m_fStepE and 6 to 11 to m_fSweepInitE, so m_fStepE[7] in the STEP dialog is
    // m_fSweepInitE[1] here. Their times continue in m_fSweepFinalE likewise. IMP starts at
    // m_fBandCycles[1] and leaves element 0 to IMPT and IMPE. Limits such as 0.004999 lie just
    // below the round figure because 0.005 stored as a float is about 0.00499999989 and would fail
    // a test against 0.005.
    t.cases = {
        Case(TECH_CV, "CCvBpB",
             Join({{Same("m_fInitE", "m_fInitE"), Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE"),
                    Same("m_fScanRate", "m_fScanRate"), Whole("m_nSegments", "m_fSegments"),
                    Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fQuietTime", "m_fQuietTime"),
                    Same("m_nSensIndex", "m_iSensIndex"), Whole("m_nPolarity", "m_fInitPolarity"),
                    Same("m_bAutoSens", "m_bAutoSens"), Same("m_bAuxRecord", "m_bAuxRecording"),
                    Same("m_bCompleteCycles", "m_bCompleteCycles"), Same("m_bHighResAdc", "m_bHighResolutionAdc")},
                   SweepElectrode2()}),
             SweepRules(0.500001), {cyclesFromSegments}),
        Case(TECH_LSV, "CLsvBpB",
             Join({{Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fScanRate", "m_fScanRate"),
                    Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fQuietTime", "m_fQuietTime"),
                    Same("m_nSensIndex", "m_iSensIndex"), Same("m_bAutoSens", "m_bAutoSens"),
                    Same("m_bAuxRecord", "m_bAuxRecording"), Same("m_bHighResAdc", "m_bHighResolutionAdc"),
                    Same("m_bOcpCenter", "m_bOcpCenter")},
                   SweepElectrode2()}),
             SweepRules(0.025001)),
        Case(TECH_SCV, "CScvBpB",
             Join({{Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
                    Whole("m_nSegments", "m_fSegments"), Same("m_fSamplingWidth", "m_fSampleWidth"),
                    Same("m_fStepPeriod", "m_fPulsePeriod"), Same("m_fQuietTime", "m_fQuietTime"),
                    Same("m_nSensIndex", "m_iSensIndex")},
                   {Same("m_bE2On", "m_bElectrodeOn2"), Same("m_bE2Scan", "m_bScan2"), Same("m_fE2", "m_fStepE[1]"),
                    Same("m_nSensIndex2", "m_iSensIndex2")}}),
             {}, {cyclesFromSegments}),
        Case(TECH_TAFEL, "CTafelWkA",
             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Whole("m_nSegments", "m_fSegments"),
              Same("m_fHoldTime", "m_fPreelecTime"), Same("m_fScanRate", "m_fScanRate"),
              Same("m_fQuietTime", "m_fQuietTime"), Same("m_bAutoSens", "m_bAutoSens"),
              Same("m_nSensIndex", "m_iSensIndex")},
             {}, {cyclesFromSegments}),
        Case(TECH_CA, "CCaBpB",
             Join({{Same("m_fInitE", "m_fInitE"), Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE"),
                    Whole("m_nSteps", "m_fSegments"), Same("m_fSampleInterval", "m_fSampleInterval"),
                    Same("m_fPulseWidth", "m_fPulseWidth"), Same("m_fQuietTime", "m_fQuietTime"),
                    Same("m_nSensitivity", "m_iSensIndex"), Whole("m_nInitPolarity", "m_fInitPolarity"),
                    Same("m_bAuxSignal", "m_bAuxRecording")},
                   PulseElectrode2("m_bE2Step")}),
             {ClearBelow(RulePhase::Both, "m_bAuxRecording", "m_fSampleInterval", 0.004999)}, {cyclesFromSegments}),
        Case(TECH_CC, "CCcWkB",
             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Whole("m_nSteps", "m_fSegments"),
              Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fPulseWidth", "m_fPulseWidth"),
              Same("m_fQuietTime", "m_fQuietTime"), Same("m_nSensitivity", "m_iSensIndex")},
             {}, {cyclesFromSegments}),
        Case(TECH_DPV, "CDpvBpB",
             Join({{Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
                    Same("m_fAmplitude", "m_fAmplitude"), Same("m_fPulseWidth", "m_fPulseWidth"),
                    Same("m_fSampleWidth", "m_fSampleWidth"), Same("m_fPulsePeriod", "m_fPulsePeriod"),
                    Same("m_fQuietTime", "m_fQuietTime"), Same("m_nSensitivity", "m_iSensIndex")},
                   PulseElectrode2()})),
        Case(TECH_NPV, "CNpvBpB",
             Join({{Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
                    Same("m_fPulseWidth", "m_fPulseWidth"), Same("m_fSampleWidth", "m_fSampleWidth"),
                    Same("m_fPulsePeriod", "m_fPulsePeriod"), Same("m_fQuietTime", "m_fQuietTime"),
                    Same("m_nSensitivity", "m_iSensIndex")},
                   PulseElectrode2()})),
        Case(TECH_SWV, "CSwvBpB",
             Join({{Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
                    Same("m_fAmplitude", "m_fAmplitude"), Same("m_fFrequency", "m_fFrequency"),
                    Same("m_fQuietTime", "m_fQuietTime"), Same("m_nSensitivity", "m_iSensIndex")},
                   PulseElectrode2()})),
        Case(TECH_ACV, "CAcvWkB",
             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
              Same("m_fAmplitude", "m_fAmplitude"), Same("m_fFrequency", "m_fFrequency"),
              Same("m_fSamplePeriod", "m_fPulsePeriod"), Same("m_fQuietTime", "m_fQuietTime"),
              Same("m_nSensIndex", "m_iSensIndex"), Same("m_bAutoSens", "m_bAutoSens"),
              Same("m_nBiasIndex", "m_iBiasCurrent")}),
        Case(TECH_SHACV, "CShacvWkB",
             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
              Same("m_fAmplitude", "m_fAmplitude"), Same("m_fFrequency", "m_fFrequency"),
              Same("m_fSamplePeriod", "m_fPulsePeriod"), Same("m_fQuietTime", "m_fQuietTime"),
              Same("m_nSensIndex", "m_iSensIndex"), Same("m_bAutoSens", "m_bAutoSens"),
              Same("m_nBiasIndex", "m_iBiasCurrent")}),
        Case(TECH_IT, "CItBpB",
             {Same("m_fInitE", "m_fInitE"), Same("m_fRunTime", "m_fRunTime"),
              Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fQuietTime", "m_fQuietTime"),
              MinusOne("m_nScales", "m_iScalesDuringRun"), Same("m_nSensitivity", "m_iSensIndex"),
              Same("m_bAuxSignal", "m_bAuxRecording"), Same("m_bHighResAdc", "m_bHighResolutionAdc"),
              Same("m_bE2On", "m_bElectrodeOn2"), Same("m_bI2On", "m_bI2On"), Same("m_fE2", "m_fStepE[1]"),
              Same("m_nE2Sens", "m_iSensIndex2")},
             // After OK both sample intervals hold the dialog's one; the rules read it there.
             {ClearBelow(RulePhase::Both, "m_bAuxRecording", "m_fSampleInterval", 0.004999),
              ClearBelow(RulePhase::After, "m_bHighResolutionAdc", "m_fSampleInterval", 0.001999),
              ClearOtherBelow(RulePhase::After, "m_bI2On", "m_fSampleInterval", 0.003125, "m_bHighResolutionAdc")},
             {{"m_fItSampleInterval", "m_fSampleInterval"}}),
        Case(TECH_BE, "CBeWk",
             {Same("m_fElectrolysisE", "m_fInitE"), Same("m_fSampleInterval", "m_fSampleInterval"),
              Same("m_fEndCurrentRatio", "m_fEndCurrentRatio"), Same("m_fPreelecE", "m_fPreelecE"),
              Same("m_fPreelecTime", "m_fPreelecTime")}),
        Case(TECH_HMV, "CHmvWk",
             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
              Same("m_fRotationRate", "m_fRotationRate"), Whole("m_nModFrequency", "m_fFrequency"),
              Same("m_fModAmplitude", "m_fAmplitude"), Whole("m_nCycles", "m_fCycles"),
              Same("m_fQuietTime", "m_fQuietTime"), Same("m_nSensIndex", "m_iSensIndex")}),
        Case(TECH_IMP, "CImpWkB",
             Join({{Same("m_fInitE", "m_fInitE"), Same("m_fHighFreq", "m_fHighFreq"), Same("m_fLowFreq", "m_fLowFreq"),
                    Same("m_fAmplitude", "m_fAmplitude"), Same("m_fQuietTime", "m_fQuietTime"),
                    Same("m_fTime1To100Hz", "m_fTime1To100Hz")},
                   Elements("m_nCycles", "m_fBandCycles", 5, BindKind::Whole, 0, 1),
                   Elements("m_nBandSens", "m_iImpSensIndex", 10),
                   {Same("m_bFtMode", "m_bFtMode")},
                   Elements("m_nPointsIndex", "m_iBandPoints", 5),
                   {Same("m_nBiasIndex", "m_iBiasCurrent")}})),
        Case(TECH_CP, "CCpWkB",
             {Same("m_fCathodicCurrent", "m_fCathodicCurrent"), Same("m_fAnodicCurrent", "m_fAnodicCurrent"),
              Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE"), Same("m_fCathodicTime", "m_fStepTime[0]"),
              Same("m_fAnodicTime", "m_fStepTime[1]"), Whole("m_nInitPolarity", "m_fInitPolarity"),
              Whole("m_nSegments", "m_fSegments"), Same("m_fSampleInterval", "m_fSampleInterval"),
              Same("m_nSwitchPriority", "m_iCurrentSwitchingPriority"), Same("m_bAuxSignal", "m_bAuxRecording")},
             {ClearBelow(RulePhase::Before, "m_bAuxRecording", "m_fSampleInterval", 0.00049999),
              ClearBelow(RulePhase::After, "m_bAuxRecording", "m_fSampleInterval", 0.0004999)},
             {cyclesFromSegments}),
        Case(TECH_PSA, "CPsaWkB",
             {Same("m_fDepositE", "m_fDepositE"), Same("m_fFinalE", "m_fFinalE"),
              Same("m_fDepositTime", "m_fDepositTime"), Same("m_fCathodicCurrent", "m_fCathodicCurrent"),
              Same("m_fQuietTime", "m_fQuietTime"), Same("m_fSampleInterval", "m_fSampleInterval")}),
        Case(TECH_IMPT, "CImptWkb",
             {Same("m_fInitE", "m_fInitE"), Same("m_fAmplitude", "m_fAmplitude"), Same("m_fFrequency", "m_fFrequency"),
              Whole("m_nCycles", "m_fBandCycles[0]"), Same("m_fSampleInterval", "m_fSampleInterval"),
              Same("m_fRunTime", "m_fRunTime"), Same("m_fQuietTime", "m_fQuietTime"),
              Same("m_nSensIndex", "m_iImpSensIndex[0]"), Same("m_nBiasIndex", "m_iBiasCurrent")}),
        *CParamBpA::Table().Find(TECH_DPA),
        *CParamBpA::Table().Find(TECH_TPA),
        *CParamBpA::Table().Find(TECH_DDPA),
        *CParamBpA::Table().Find(TECH_CPCR),
        Case(TECH_DNPV, "CDnpvWk",
             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
              Same("m_fAmplitude", "m_fAmplitude"), Same("m_fPulseWidth1", "m_fPulseWidth"),
              Same("m_fPulseWidth2", "m_fPulseWidth2"), Same("m_fSampleWidth", "m_fSampleWidth"),
              Same("m_fPulsePeriod", "m_fPulsePeriod"), Same("m_fQuietTime", "m_fQuietTime"),
              Same("m_nSensitivity", "m_iSensIndex"), Same("m_bOpenCircuitInitE", "m_bOpenCircuitCleaning")}),
        *CParamBpA::Table().Find(TECH_OCPT),
        *CParamBp::Table().Find(TECH_SSF),
        Case(TECH_IMPE, "CImpeWkB",
             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
              Same("m_fAmplitude", "m_fAmplitude"), Same("m_fFrequency", "m_fFrequency"),
              Whole("m_nCycles", "m_fBandCycles[0]"), Same("m_fQuietTime", "m_fQuietTime"),
              Same("m_nSensIndex", "m_iImpSensIndex[0]"), Same("m_nBiasIndex", "m_iBiasCurrent")}),
        Case(TECH_STEP, "CStepWkB",
             Join({Elements("m_fStepE", "m_fStepE", 6),
                   Elements("m_fStepE", "m_fSweepInitE", 6, BindKind::Same, 6),
                   Elements("m_fStepTime", "m_fStepTime", 6),
                   Elements("m_fStepTime", "m_fSweepFinalE", 6, BindKind::Same, 6),
                   {Same("m_fInitE", "m_fInitE"), Whole("m_nCycles", "m_fCycles"),
                    Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fQuietTime", "m_fQuietTime"),
                    Same("m_nSensitivity", "m_iSensIndex")}})),
        Case(TECH_SSTEP, "CSstep",
             Join({Elements("m_fStepE", "m_fStepE", 6),
                   Elements("m_fStepTime", "m_fStepTime", 6),
                   {Same("m_fStepSampleWidth[0]", "m_fSweepScanRate[1]"),
                    Same("m_fStepSampleWidth[1]", "m_fSweepScanRate[3]"),
                    Same("m_fStepSampleWidth[2]", "m_fSweepScanRate[5]"), Same("m_fInitE", "m_fInitE"),
                    Whole("m_nCycles", "m_fCycles"), Same("m_fQuietTime", "m_fQuietTime"),
                    Same("m_nSensitivity", "m_iSensIndex")}})),
        Case(TECH_ISTEP, "CCpcs",
             Join({Elements("m_fStepCurrent", "m_fStepE", 6),
                   Elements("m_fStepCurrent", "m_fSweepInitE", 6, BindKind::Same, 6),
                   Elements("m_fStepTime", "m_fStepTime", 6),
                   Elements("m_fStepTime", "m_fSweepFinalE", 6, BindKind::Same, 6),
                   {Whole("m_nCycles", "m_fCycles"), Same("m_fSampleInterval", "m_fSampleInterval"),
                    Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE")}})),
        Case(TECH_IPAD, "CIpad",
             Join({Elements("m_fStepE", "m_fStepE", 6),
                   Elements("m_fStepTime", "m_fStepTime", 6),
                   {Whole("m_nCycles", "m_fCycles"), Same("m_fQuietTime", "m_fQuietTime"),
                    Same("m_nSensitivity", "m_iSensIndex")}})),
        Case(TECH_SWG, "CSwg",
             {Same("m_fStepEi", "m_fInitE"), Same("m_fStepEf", "m_fFinalE"), Same("m_fFrequency", "m_fFrequency"),
              Same("m_fCycles", "m_fCycles")}),
    };
    return t;
}

} // namespace

// Gives the table's strings their members. The dialog case receives this list and, apart from the
// cathodic current, nothing else of the record, so the operator's changes come back through it.
// The list refers to this object's members and should not be kept longer than the object.
FieldList CParamBpB::Fields()
{
    FieldList f;
    // Each name has to match its member and the spelling used in the table; the compiler checks
    // neither, so renaming a member means changing both places. Arrays are added whole under their
    // bare name, and the table reaches a single element with an index in the string, as in
    // m_fStepE[1]. A member that a binding, a rule or a derived field mentions must be in this
    // chain.
    f.Add("m_bElectrodeOn2", m_bElectrodeOn2)
        .Add("m_bI2On", m_bI2On)
        .Add("m_bScan2", m_bScan2)
        .Add("m_bDiffScan2", m_bDiffScan2)
        .Add("m_bOpenCircuitCleaning", m_bOpenCircuitCleaning)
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
        .Add("m_iModel", m_iModel)
        .Add("m_iSensIndex2", m_iSensIndex2)
        .Add("m_iScalesDuringRun", m_iScalesDuringRun)
        .Add("m_iTechnique", m_iTechnique)
        .Add("m_iSensIndex", m_iSensIndex)
        .Add("m_iCurrentSwitchingPriority", m_iCurrentSwitchingPriority)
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
        .Add("m_fSweepScanRate", m_fSweepScanRate);
    return f;
}

const TechniqueTable& CParamBpB::Table()
{
    // Built on the first call and kept for the life of the program. Because it is a local static,
    // the tables of CParamBpA and CParamBp that MakeTable() reads are built on demand too,
    // whatever the order in which the source files are initialised. Neither of them may call back
    // into this function while it is being built.
    static const TechniqueTable table = MakeTable();
    return table;
}

const SensitivityScale& CParamBpB::Scale()
{
    // The charge ranges are passed together with TECH_CC, which ties them to chronocoulometry; the
    // remaining values serve as current sensitivities. The table of ranges and the index passed
    // with it belong together: a change to the length of the 1-2-5 list would move the place where
    // the charge ranges begin.
    static const SensitivityScale scale{Values125(), Ladder125(),   SensitivityScale::BelowLast::Keep,
                                        34,          kChargeRanges, TECH_CC};
    return scale;
}

const SensitivityScale& CParamBpB::Scale2()
{
    // Uses the same 1-2-5 values and ladder as channel 1 but has no charge ranges: the list is
    // empty and -1 stands where Scale() names its technique. The second channel is therefore
    // treated alike in every technique, chronocoulometry included.
    static const SensitivityScale scale{Values125(), Ladder125(), SensitivityScale::BelowLast::Keep, 0, {}, -1};
    return scale;
}

int CParamBpB::EditParameters()
{
    // The lambda below holds this vector by reference, so it has to be declared before the call
    // and stay alive until RunEditProtocol returns.
    std::vector<std::string> notes;
    // The callbacks work on the record passed to them as r and not on this, so they stay correct
    // whichever record the protocol hands over. The sensitivity step is separate from the dialog
    // step because the dialogs edit only the indexes.
    return RunEditProtocol(
        *this, m_iTechnique, NoCaseNotice::Silent,
        [&notes](CParamBpB& r) {
            // The technique is read from r at the time of the call and selects the case in
            // Table(). The cathodic current is passed directly as well as through the field list,
            // so the case can reach it without a lookup by name.
            return RunLaterGenerationCase(Table(), r.m_iTechnique, r.Fields(), r.m_fCathodicCurrent, notes);
        },
        [](CParamBpB& r) { r.ApplySensitivityIndexes(); }, [](CParamBpB& r) { r.CheckParameters(); });
}

// Goes from index to value, the direction needed after a dialog: the table binds m_iSensIndex and
// m_iSensIndex2, never the float sensitivities. Without this step the record would show the new
// choice but still carry the old value.
void CParamBpB::ApplySensitivityIndexes()
{
    Scale().ApplyIndex(m_iSensIndex, m_fSensitivity);
    Scale2().ApplyIndex(m_iSensIndex2, m_fSensitivity2);
}

// The opposite direction to ApplySensitivityIndexes(), for when the value is what is known. The
// technique is needed here because a value alone can be ambiguous: 1e-6 is the first charge range
// of chronocoulometry and also an ordinary current sensitivity. Call it after m_iTechnique has
// been set.
void CParamBpB::SetSensitivityIndex() { Scale().SetIndexFromValue(m_iTechnique, m_iSensIndex, m_fSensitivity); }
void CParamBpB::SetSensitivityIndex2() { Scale2().SetIndexFromValue(m_iTechnique, m_iSensIndex2, m_fSensitivity2); }

// Uses the environment in force at the moment of the call; this is the form EditParameters() ends
// with. The other overload lets a caller supply the conditions itself.
void CParamBpB::CheckParameters() { CheckParameters(CurrentParamCheckEnvironment()); }

void CParamBpB::CheckParameters(const ParamCheckEnvironment& env)
{
    // Comes before the switch so that the limits are compared and derived from rounded potentials.
    // Rounding afterwards could shift a limit that had just been matched to the initial potential.
    RoundPotentialsToMillivolt(m_fInitE, m_fHighE, m_fLowE, m_fFinalE);
    SnapQuietTime(m_fQuietTime);

    // The grouping follows what each dialog lets the operator set. CV and CA offer an initial
    // potential and both limits, so the limits are fitted to the initial value. CP and ISTEP offer
    // limits but no initial or final potential; in the default branch their limits would be
    // overwritten from potentials the operator never saw, so here they are only put in order.
    // Techniques such as LSV and DPV offer initial and final potentials, and the window is derived
    // from those. A new technique that edits its own limits needs a case here, or it falls into
    // the default.
    switch (m_iTechnique) {
    case TECH_CV:
    case TECH_CA: LimitsToInit(m_fInitE, m_fHighE, m_fLowE, m_fInitPolarity); break;
    case TECH_CP:
    case TECH_CPCR:
    case TECH_OCPT:
    case TECH_ISTEP: SwapLimitsIfReversed(m_fLowE, m_fHighE); break;
    default: WindowFromInitAndFinal(m_fInitE, m_fFinalE, m_fHighE, m_fLowE, m_fInitPolarity); break;
    }

    // Receives the whole record, so it comes last, once the potentials, the quiet time and the
    // window are settled.
    CheckOptionsGridsAndTiming(*this, env);
}

} // namespace qrx
