/*
 * Ties the CParamBpC record to its technique dialogs and keeps its values consistent. A table
 * built once maps each technique to a dialog class, to pairs of dialog and record field names, and
 * to rules that clear or raise fields around the dialog; cases that did not change are copied from
 * the tables of CParamBp and CParamBpB. Fields() gives those names their meaning by tying them to
 * members, so a name in a binding or rule has to match one listed there. EditParameters hands the
 * table, the sensitivity lookup and the checks to the shared edit protocol. CheckParameters can
 * also be called on its own; it rounds first, then settles the potential window, then applies
 * grids and timing, and each step works on what the one before left.
 */
#include "series/params/param_bp_c.h"

#include <string>
#include <vector>

#include "series/params/param_bp.h"
#include "series/params/param_bp_a.h"
#include "series/params/param_bp_b.h"
#include "techniques/check_families.h"
#include "techniques/technique_id.h"

namespace qrx {

namespace {

using namespace bp;

// `auxBefore`: the scan rate above which auxiliary recording is cleared before the dialog;
// after OK the cyclic sweep's limit applies to both sweeps.
std::vector<FieldRule> SweepRules(double auxBefore)
{
    // The limits before the dialog and after OK differ on purpose, so keep the two groups apart.
    // Cyclic voltammetry passes 0.2500001 and the linear sweep 0.25001, while the After group uses
    // 0.2500001 for both: a linear sweep at 0.250005 V/s opens its dialog with auxiliary recording
    // still set and loses it after OK. Within each phase the clearing rule stands before AtLeast,
    // so that, taken in list order, a rate of 0.3 V/s drops the flag first and leaves no reason to
    // raise the sample interval.
    std::vector<FieldRule> rules{
        ClearAbove(RulePhase::Before, "m_bAutoSens", "m_fScanRate", 5.001, "m_fSampleInterval"),
        ClearAbove(RulePhase::Before, "m_bAuxRecording", "m_fScanRate", auxBefore),
        AtLeast(RulePhase::Before, "m_bAuxRecording", "m_fSampleInterval", 0.001),
        ClearAbove(RulePhase::After, "m_bAutoSens", "m_fScanRate", 10.001, "m_fSampleInterval"),
        ClearAbove(RulePhase::After, "m_bAuxRecording", "m_fScanRate", 0.2500001),
        AtLeast(RulePhase::After, "m_bAuxRecording", "m_fSampleInterval", 0.001),
    };
    // One rule per flag, so that a single second-electrode option is enough to switch the high
    // resolution converter off at a fast sweep. A rate of 0.32 V/s stays below the limit and keeps
    // the converter; 0.33 V/s loses it. These rules run only after OK, when the flags and the rate
    // are those the user chose.
    for (const char* flag : {"m_bElectrodeOn2", "m_bScan2", "m_bDiffScan2"})
        rules.push_back(ClearOtherAbove(RulePhase::After, flag, "m_fScanRate", 0.3200001, "m_bHighResolutionAdc"));
    return rules;
}

// Sweep-step functions record the auxiliary signal only with every sweep at 0.2 V/s or
// slower and the steps sampled at 5 ms or slower.
std::vector<FieldRule> SweepStepRules()
{
    std::vector<FieldRule> rules;
    // Each of the six sweeps gets its own rule, so one fast sweep is enough to clear the flag even
    // if the other five are slow. The margin in 0.2001 matters: 0.2 stored as a float is about
    // 0.200000003, which a bare double limit of 0.2 would count as too fast.
    for (int k = 0; k < 6; ++k) {
        const std::string rate = "m_fSweepScanRate[" + std::to_string(k) + "]";
        // The field name carries an index and is put together at run time, so the rule is made
        // with an empty name and completed on the next line. It must not go into the list before
        // that.
        FieldRule r = ClearAbove(RulePhase::Both, "m_bAuxRecording", "", 0.2001);
        r.field = rate;
        rules.push_back(r);
    }
    // In this technique m_fRunTime serves as the sample interval of the steps, not as a duration.
    // The limit lies just under 5 ms because 0.005 as a float is about 0.00499999989, so an
    // interval entered as exactly 5 ms passes, while 4 ms clears the flag.
    rules.push_back(ClearBelow(RulePhase::Both, "m_bAuxRecording", "m_fRunTime", 0.004999));
    return rules;
}

// The second electrode's group of the two sweep dialogs; in each pair the dialog's member comes
// first and the record's second. The electrode's potential has no field of its own but lives in
// m_fStepE[1], which the step and pulse-train techniques use as their second step potential, so
// editing one changes what the other shows.
Bindings SweepElectrode2()
{
    return {Same("m_bE2On", "m_bElectrodeOn2"),    Same("m_bE2Scan", "m_bScan2"),
            Same("m_bE2DiffScan", "m_bDiffScan2"), Same("m_fE2", "m_fStepE[1]"),
            Same("m_fDiffE", "m_fDifferentialE"),  Same("m_nSensIndex2", "m_iSensIndex2")};
}

// The Electrode 2 group of the staircase, chronoamperometry and pulse dialogs.
Bindings Electrode2()
{
    // Unlike the sweep group, this one binds neither m_bDiffScan2 nor m_fDifferentialE, so these
    // dialogs leave both as an earlier sweep set them. The dialog's sensitivity member is also
    // spelled differently here, m_iSensIndex2 against m_nSensIndex2, so the two groups cannot
    // stand in for each other.
    return {Same("m_bE2On", "m_bElectrodeOn2"), Same("m_bE2Scan", "m_bScan2"), Same("m_fE2", "m_fStepE[1]"),
            Same("m_iSensIndex2", "m_iSensIndex2")};
}

// Returns a copy of generation B's case, which the caller may alter without touching that table.
// The result of Find is dereferenced directly, so the id must be one that table holds. The field
// names in the copy are looked up in this record's Fields(), so a case that names a member only
// CParamBpB has, such as m_bCompleteCycles, cannot be borrowed this way.
TechniqueCase SecondGeneration(int id) { return *CParamBpB::Table().Find(id); }

// Puts together the cases of all techniques of this record. It reads the tables of CParamBp and
// CParamBpB, which are therefore built first if nothing has used them yet; neither of those may in
// turn depend on this table.
TechniqueTable MakeTable()
{
    // The target comes first and the source second: after OK m_fCycles takes the value of
    // m_fSegments. Give it only to cases whose dialog edits segments. Hydrodynamic modulation,
    // STEP and IPAD let the user type m_fCycles itself, and this copy would overwrite that entry
    // with an unrelated segment count.
    const DerivedField cyclesFromSegments{"m_fCycles", "m_fSegments"};
    // Starts from the first generation's sweep-step case rather than from generation B's. It is a
    // copy, so adding the auxiliary recording binding leaves the source table as it was. The rules
    // are replaced, not extended: whatever rules the source case had do not apply here.
    TechniqueCase ssf = *CParamBp::Table().Find(TECH_SSF);
    ssf.bindings.push_back(Same("m_bAuxRecording", "m_bAuxRecording"));
    ssf.rules = SweepStepRules();

    TechniqueTable t;
    // Whole pairs an integer dialog member with a float field, and MinusOne pairs two counts that
    // differ by one. Elements pairs runs of array elements; its last two numbers are the starting
    // index on the dialog side and on the record side. In the impedance case, m_nCycles[0..4] goes
    // to m_fBandCycles[1..5], because element 0 is bound to m_nTimeCycles[4], and
    // m_nPointsIndex[5..9] goes to m_iBandPoints[0..4]. In the STEP case, m_fStepE[6..11] goes to
    // m_fSweepInitE[0..5] and m_fStepTime[6..11] to m_fSweepFinalE[0..5].
    t.cases = {
        Case(TECH_CV, "CCvBpC",
             Join({{Same("m_fInitE", "m_fInitE"), Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE"),
                    Same("m_fFinalE", "m_fFinalE"), Same("m_fScanRate", "m_fScanRate"),
                    Whole("m_nSegments", "m_fSegments"), Same("m_fSampleInterval", "m_fSampleInterval"),
                    Same("m_fQuietTime", "m_fQuietTime"), Same("m_nSensIndex", "m_iSensIndex"),
                    Whole("m_nPolarity", "m_fInitPolarity"), Same("m_bAutoSens", "m_bAutoSens"),
                    Same("m_bAuxRecord", "m_bAuxRecording"), Same("m_bEnableFinalE", "m_bEnableFinalE")},
                   SweepElectrode2()}),
             SweepRules(0.2500001), {cyclesFromSegments}),
        Case(TECH_LSV, "CLsvBpC",
             Join({{Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fScanRate", "m_fScanRate"),
                    Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fQuietTime", "m_fQuietTime"),
                    Same("m_nSensIndex", "m_iSensIndex"), Same("m_bAutoSens", "m_bAutoSens"),
                    Same("m_bAuxRecord", "m_bAuxRecording"), Same("m_bOcpCenter", "m_bOcpCenter")},
                   SweepElectrode2()}),
             SweepRules(0.25001)),
        Case(TECH_SCV, "CScvBpC",
             Join({{Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
                    Whole("m_iSegments", "m_fSegments"), Same("m_fSampleWidth", "m_fSampleWidth"),
                    Same("m_fStepPeriod", "m_fPulsePeriod"), Same("m_fQuietTime", "m_fQuietTime"),
                    Same("m_iSensIndex", "m_iSensIndex")},
                   Electrode2()}),
             {}, {cyclesFromSegments}),
        Case(TECH_TAFEL, "CTafelWkC",
             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Whole("m_iSegments", "m_fSegments"),
              Same("m_fHoldTime", "m_fPreelecTime"), Same("m_fScanRate", "m_fScanRate"),
              Same("m_fQuietTime", "m_fQuietTime"), Same("m_bAutoSens", "m_bAutoSens"),
              Same("m_iSensIndex", "m_iSensIndex")},
             {}, {cyclesFromSegments}),
        Case(TECH_CA, "CCaBpC",
             Join({{Same("m_fInitE", "m_fInitE"), Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE"),
                    Whole("m_iSegments", "m_fSegments"), Same("m_fSampleInterval", "m_fSampleInterval"),
                    Same("m_fPulseWidth", "m_fPulseWidth"), Same("m_fQuietTime", "m_fQuietTime"),
                    Same("m_iSensIndex", "m_iSensIndex"), Whole("m_iInitPolarity", "m_fInitPolarity"),
                    Same("m_bAuxRecording", "m_bAuxRecording")},
                   Electrode2()}),
             {ClearBelow(RulePhase::Both, "m_bAuxRecording", "m_fSampleInterval", 0.004999)}, {cyclesFromSegments}),
        Case(TECH_CC, "CCcWkC",
             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Whole("m_iSegments", "m_fSegments"),
              Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fPulseWidth", "m_fPulseWidth"),
              Same("m_fQuietTime", "m_fQuietTime"), Same("m_iSensIndex", "m_iSensIndex")},
             {}, {cyclesFromSegments}),
        Case(TECH_DPV, "CDpvBpC",
             Join({{Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
                    Same("m_fAmplitude", "m_fAmplitude"), Same("m_fPulseWidth", "m_fPulseWidth"),
                    Same("m_fSampleWidth", "m_fSampleWidth"), Same("m_fPulsePeriod", "m_fPulsePeriod"),
                    Same("m_fQuietTime", "m_fQuietTime"), Same("m_iSensIndex", "m_iSensIndex")},
                   Electrode2()})),
        Case(TECH_NPV, "CNpvBpC",
             Join({{Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
                    Same("m_fPulseWidth", "m_fPulseWidth"), Same("m_fSampleWidth", "m_fSampleWidth"),
                    Same("m_fPulsePeriod", "m_fPulsePeriod"), Same("m_fQuietTime", "m_fQuietTime"),
                    Same("m_iSensIndex", "m_iSensIndex")},
                   Electrode2()})),
        Case(TECH_SWV, "CSwvBpC",
             Join({{Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
                    Same("m_fAmplitude", "m_fAmplitude"), Same("m_fFrequency", "m_fFrequency"),
                    Same("m_fQuietTime", "m_fQuietTime"), Same("m_iSensIndex", "m_iSensIndex")},
                   Electrode2()})),
        Case(TECH_ACV, "CAcvWkC",
             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
              Same("m_fAmplitude", "m_fAmplitude"), Same("m_fFrequency", "m_fFrequency"),
              Same("m_fPulsePeriod", "m_fPulsePeriod"), Same("m_fQuietTime", "m_fQuietTime"),
              Same("m_iSensIndex", "m_iSensIndex"), Same("m_bAutoSens", "m_bAutoSens"),
              Same("m_iBiasCurrent", "m_iBiasCurrent")}),
        Case(TECH_SHACV, "CShacvWkC",
             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
              Same("m_fAmplitude", "m_fAmplitude"), Same("m_fFrequency", "m_fFrequency"),
              Same("m_fPulsePeriod", "m_fPulsePeriod"), Same("m_fQuietTime", "m_fQuietTime"),
              Same("m_iSensIndex", "m_iSensIndex"), Same("m_bAutoSens", "m_bAutoSens"),
              Same("m_iBiasCurrent", "m_iBiasCurrent")}),
        Case(TECH_IT, "CItBpC",
             {Same("m_fInitE", "m_fInitE"), Same("m_fRunTime", "m_fRunTime"),
              Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fQuietTime", "m_fQuietTime"),
              MinusOne("m_iScalesDuringRun", "m_iScalesDuringRun"), Same("m_iSensIndex", "m_iSensIndex"),
              Same("m_bAuxRecording", "m_bAuxRecording"), Same("m_bE2On", "m_bElectrodeOn2"),
              Same("m_bI2On", "m_bI2On"), Same("m_fStepE[1]", "m_fStepE[1]"), Same("m_iSensIndex2", "m_iSensIndex2")},
             // After OK both sample intervals hold the dialog's one; the rules read it there.
             {ClearBelow(RulePhase::Both, "m_bAuxRecording", "m_fSampleInterval", 0.004999),
              ClearOtherBelow(RulePhase::After, "m_bI2On", "m_fSampleInterval", 0.003125, "m_bHighResolutionAdc")},
             {{"m_fItSampleInterval", "m_fSampleInterval"}}),
        Case(TECH_BE, "CBeWkC",
             {Same("m_fInitE", "m_fInitE"), Same("m_fSampleInterval", "m_fSampleInterval"),
              Same("m_fEndCurrentRatio", "m_fEndCurrentRatio"), Same("m_fRunTime", "m_fRunTime"),
              Same("m_fPreelecE", "m_fPreelecE"), Same("m_fPreelecTime", "m_fPreelecTime"),
              Same("m_iSensIndex", "m_iSensIndex"), Same("m_bAutoSens", "m_bAutoSens")}),
        Case(TECH_HMV, "CHmvWkC",
             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
              Same("m_fRotationRate", "m_fRotationRate"), Whole("m_iFrequency", "m_fFrequency"),
              Same("m_fAmplitude", "m_fAmplitude"), Whole("m_iCycles", "m_fCycles"),
              Same("m_fQuietTime", "m_fQuietTime"), Same("m_iSensIndex", "m_iSensIndex")}),
        // The dialog lists the ranges above 1 Hz from 10K-100K Hz down; the record keeps their
        // points from 1-10 Hz up.
        Case(
            TECH_IMP, "CImpWkC",
            Join({{Same("m_fInitE", "m_fInitE"), Same("m_fHighFreq", "m_fHighFreq"), Same("m_fLowFreq", "m_fLowFreq"),
                   Same("m_fAmplitude", "m_fAmplitude"), Same("m_fQuietTime", "m_fQuietTime")},
                  Elements("m_nCycles", "m_fBandCycles", 5, BindKind::Whole, 0, 1),
                  {Whole("m_nTimeCycles[4]", "m_fBandCycles[0]")},
                  Elements("m_nTimeCycles", "m_fHighBandCycles", 4, BindKind::Whole),
                  Elements("m_nBandSens", "m_iImpSensIndex", 10),
                  {Same("m_bFtMode", "m_bFtMode")},
                  Elements("m_nPointsIndex", "m_iBandPoints", 5, BindKind::Same, 5),
                  {Same("m_nPointsIndex[4]", "m_iHighBandPoints[0]"), Same("m_nPointsIndex[3]", "m_iHighBandPoints[1]"),
                   Same("m_nPointsIndex[2]", "m_iHighBandPoints[2]"), Same("m_nPointsIndex[1]", "m_iHighBandPoints[3]"),
                   Same("m_nPointsIndex[0]", "m_iHighBandPoints[4]"), Same("m_nBiasIndex", "m_iBiasCurrent")}})),
        [] {
            // The list needs an expression here, so a lambda called on the spot makes the change.
            // Only the dialog class differs from generation B; bindings, rules and derived fields
            // are kept, so a change to B's chronopotentiometry case takes effect here too.
            TechniqueCase cp = SecondGeneration(TECH_CP);
            cp.className = "CCpWkC";
            return cp;
        }(),
        SecondGeneration(TECH_PSA),
        Case(TECH_IMPT, "CImptWkC",
             {Same("m_fInitE", "m_fInitE"), Same("m_fAmplitude", "m_fAmplitude"), Same("m_fFrequency", "m_fFrequency"),
              Whole("m_iBandCycles", "m_fBandCycles[0]"), Same("m_fSampleInterval", "m_fSampleInterval"),
              Same("m_fRunTime", "m_fRunTime"), Same("m_fQuietTime", "m_fQuietTime"),
              Same("m_iImpSensIndex", "m_iImpSensIndex[0]"), Same("m_iBiasCurrent", "m_iBiasCurrent")}),
        Case(TECH_DPA, "CDpaWkC",
             Join({{Same("m_fInitE", "m_fInitE")},
                   Elements("m_fStepE", "m_fStepE", 3),
                   Elements("m_fStepTime", "m_fStepTime", 3),
                   {Whole("m_iSegments", "m_fSegments"), Same("m_fQuietTime", "m_fQuietTime"),
                    MinusOne("m_iScalesDuringRun", "m_iScalesDuringRun"), Same("m_iSensIndex", "m_iSensIndex"),
                    Same("m_bOpenCircuitCleaning", "m_bOpenCircuitCleaning")}}),
             {}, {cyclesFromSegments}),
        Case(TECH_TPA, "CTpaWkC",
             Join({Elements("m_fStepE", "m_fStepE", 3),
                   Elements("m_fStepTime", "m_fStepTime", 3),
                   {Same("m_fIncrE", "m_fIncrE"), Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"),
                    Whole("m_iSegments", "m_fSegments"), Same("m_fQuietTime", "m_fQuietTime"),
                    MinusOne("m_iScalesDuringRun", "m_iScalesDuringRun"), Same("m_iSensIndex", "m_iSensIndex"),
                    Same("m_bOpenCircuitCleaning", "m_bOpenCircuitCleaning")}}),
             {}, {cyclesFromSegments}),
        Case(TECH_DDPA, "CDdpaWkC",
             Join({Elements("m_fStepE", "m_fStepE", 6),
                   Elements("m_fStepTime", "m_fStepTime", 6),
                   {Same("m_fInitE", "m_fInitE"), Whole("m_iSegments", "m_fSegments"),
                    Same("m_fQuietTime", "m_fQuietTime"), MinusOne("m_iScalesDuringRun", "m_iScalesDuringRun"),
                    Same("m_iSensIndex", "m_iSensIndex"), Same("m_bOpenCircuitCleaning", "m_bOpenCircuitCleaning"),
                    Same("m_bOpenCircuitCleaning2", "m_bOpenCircuitCleaning2")}}),
             {}, {cyclesFromSegments}),
        SecondGeneration(TECH_CPCR),
        Case(TECH_DNPV, "CDnpvWkC",
             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
              Same("m_fAmplitude", "m_fAmplitude"), Same("m_fPulseWidth", "m_fPulseWidth"),
              Same("m_fPulseWidth2", "m_fPulseWidth2"), Same("m_fSampleWidth", "m_fSampleWidth"),
              Same("m_fPulsePeriod", "m_fPulsePeriod"), Same("m_fQuietTime", "m_fQuietTime"),
              Same("m_iSensIndex", "m_iSensIndex"), Same("m_bOpenCircuitCleaning", "m_bOpenCircuitCleaning")}),
        SecondGeneration(TECH_OCPT),
        ssf,
        Case(TECH_IMPE, "CImpeWkC",
             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
              Same("m_fAmplitude", "m_fAmplitude"), Same("m_fFrequency", "m_fFrequency"),
              Whole("m_iBandCycles", "m_fBandCycles[0]"), Same("m_fQuietTime", "m_fQuietTime"),
              Same("m_iImpSensIndex", "m_iImpSensIndex[0]"), Same("m_iBiasCurrent", "m_iBiasCurrent")}),
        Case(TECH_STEP, "CStepWkC",
             Join({Elements("m_fStepE", "m_fStepE", 6),
                   Elements("m_fStepE", "m_fSweepInitE", 6, BindKind::Same, 6),
                   Elements("m_fStepTime", "m_fStepTime", 6),
                   Elements("m_fStepTime", "m_fSweepFinalE", 6, BindKind::Same, 6),
                   {Same("m_fInitE", "m_fInitE"), Whole("m_iCycles", "m_fCycles"),
                    Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fQuietTime", "m_fQuietTime"),
                    Same("m_iSensIndex", "m_iSensIndex")}})),
        SecondGeneration(TECH_SSTEP),
        SecondGeneration(TECH_ISTEP),
        Case(TECH_IPAD, "CIpadWkC",
             Join({Elements("m_fStepE", "m_fStepE", 6),
                   Elements("m_fStepTime", "m_fStepTime", 6),
                   {Whole("m_iCycles", "m_fCycles"), Same("m_fQuietTime", "m_fQuietTime"),
                    Same("m_iSensIndex", "m_iSensIndex")}})),
        SecondGeneration(TECH_SWG),
        Case(TECH_ECN, "CEcnWkC",
             {Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fRunTime", "m_fRunTime"),
              Same("m_fQuietTime", "m_fQuietTime"), Same("m_iSensIndex", "m_iSensIndex"),
              Same("m_iPotentialGain", "m_iSensIndex2"), Same("m_iMeasurementMode", "m_iMeasurementMode")}),
    };
    return t;
}

} // namespace

// Lists the members under the names that bindings and rules use. An array is added once under its
// bare name, and the table reaches its elements with an index, as in m_fStepE[1]. A new member has
// to be added here before a case can name it, and a renamed one has to change here and in the
// table together, because the compiler does not compare the strings.
FieldList CParamBpC::Fields()
{
    FieldList f;
    f.Add("m_bElectrodeOn2", m_bElectrodeOn2)
        .Add("m_bI2On", m_bI2On)
        .Add("m_bScan2", m_bScan2)
        .Add("m_bDiffScan2", m_bDiffScan2)
        .Add("m_bOpenCircuitCleaning", m_bOpenCircuitCleaning)
        .Add("m_bOpenCircuitCleaning2", m_bOpenCircuitCleaning2)
        .Add("m_bAutoSens", m_bAutoSens)
        .Add("m_bFtMode", m_bFtMode)
        .Add("m_bAuxRecording", m_bAuxRecording)
        .Add("m_bEnableFinalE", m_bEnableFinalE)
        .Add("m_bHighResolutionAdc", m_bHighResolutionAdc)
        .Add("m_bOcpCenter", m_bOcpCenter)
        .Add("m_iImpSensIndex", m_iImpSensIndex)
        .Add("m_iBiasCurrent", m_iBiasCurrent)
        .Add("m_iMeasurementMode", m_iMeasurementMode)
        .Add("m_iBandPoints", m_iBandPoints)
        .Add("m_iHighBandPoints", m_iHighBandPoints)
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
        .Add("m_fHighBandCycles", m_fHighBandCycles)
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

const TechniqueTable& CParamBpC::Table()
{
    // Built at the first call and shared by all records from then on. Being local, it does not
    // depend on the order in which globals of different source files are initialised, which
    // matters because building it calls the Table() functions of two other classes.
    static const TechniqueTable table = MakeTable();
    return table;
}

// An index is meaningful only together with its scale. Generation B counts in 1-2-5 steps and this
// record in decades, so an index must not be carried from one record to the other; carry the
// sensitivity itself and derive the index again.
const SensitivityScale& CParamBpC::Scale() { return DecadeSensitivityScale(); }

const SensitivityScale& CParamBpC::Scale2()
{
    // The second channel takes its values and ladder from the same decade scale as the first, so a
    // change there reaches both, but it sets its own policy below the last step and its own
    // remaining settings. The braces fill the members by position, so a change to the member order
    // of SensitivityScale has to be followed here.
    const SensitivityScale& decades = DecadeSensitivityScale();
    static const SensitivityScale scale{decades.values, decades.ladder, SensitivityScale::BelowLast::Keep, 0, {}, -1};
    return scale;
}

// Gives the shared edit protocol three steps: run the technique's dialog, turn the indexes into
// sensitivities, and check the result. Each lambda works on the record it is handed as r and does
// not capture this, so new code in them must go through r as well. Table() can be called without
// an object because it is static.
int CParamBpC::EditParameters()
{
    // The first lambda holds this list by reference, so it may run only while this call lasts and
    // must not be stored for later.
    std::vector<std::string> notes;
    return RunEditProtocol(
        *this, m_iTechnique, NoCaseNotice::Silent,
        [&notes](CParamBpC& r) {
            return RunLaterGenerationCase(Table(), r.m_iTechnique, r.Fields(), r.m_fCathodicCurrent, notes);
        },
        [](CParamBpC& r) { r.ApplySensitivityIndexes(); }, [](CParamBpC& r) { r.CheckParameters(); });
}

// Here the index decides and the float follows, so a sensitivity changed without its index is
// overwritten by the next call. The noise technique keeps its potential gain in m_iSensIndex2, so
// for TECH_ECN the second lookup works on the index of that gain.
void CParamBpC::ApplySensitivityIndexes()
{
    Scale().ApplyIndex(m_iSensIndex, m_fSensitivity);
    Scale2().ApplyIndex(m_iSensIndex2, m_fSensitivity2);
}

// The opposite direction to ApplySensitivityIndexes: the stored sensitivity decides and the index
// follows. Use this pair after setting m_fSensitivity or m_fSensitivity2 directly, so that a later
// lookup does not bring back the old value.
void CParamBpC::SetSensitivityIndex() { Scale().SetIndexFromValue(m_iTechnique, m_iSensIndex, m_fSensitivity); }
void CParamBpC::SetSensitivityIndex2() { Scale2().SetIndexFromValue(m_iTechnique, m_iSensIndex2, m_fSensitivity2); }

// Runs the checks against the current environment. A caller that needs other limits, such as a
// different data length, passes its own environment to the overload below.
void CParamBpC::CheckParameters() { CheckParameters(CurrentParamCheckEnvironment()); }

void CParamBpC::CheckParameters(const ParamCheckEnvironment& env)
{
    // Comes first so that the comparisons and swaps below see the rounded potentials. An entry of
    // 0.1234 V counts as 0.123 V from here on, and the window is formed from that value.
    RoundPotentialsToMillivolt(m_fInitE, m_fHighE, m_fLowE, m_fFinalE);
    SnapQuietTime(m_fQuietTime);

    // Decides where the high and low potentials come from. Cyclic voltammetry and
    // chronoamperometry have limits of their own, which are checked against the initial potential.
    // The current-controlled and open-circuit techniques only need their two limits in order. The
    // default forms the window from the initial and final potentials, so a sweep from 0.5 V to
    // -0.2 V spans -0.2 to 0.5 V. A new technique whose dialog offers its own limits needs a case
    // here, or the default replaces them.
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

    // These checks are shared with generation B, so a change to them affects both records. They
    // have to follow the window: for TECH_TPA both WindowFromInitAndFinal and
    // CheckTriplePulsePolarity are handed m_fInitPolarity, and the later call has the last word.
    // Inside, the grids come before the timing relations, which compare widths and periods that
    // are already snapped.
    CheckOptionsGridsAndTiming(*this, env);

    // Comes last because the shared checks may raise the sample interval for this technique, and
    // the number of points depends on it. Both arrays hold durations: the table stores the times
    // of steps 7 to 12 in m_fSweepFinalE, whatever its name suggests. Twelve steps of 1 s over 10
    // cycles last 120 s, which at 0.01 s per sample makes 12000 points to hold against the budget.
    // With a zero value that would otherwise be divided by, the rule is skipped.
    if (m_iTechnique == TECH_STEP)
        CheckStepPointBudget(m_fSampleInterval, m_fCycles, m_fStepTime, m_fSweepFinalE, env,
                             PlainWarningBox(kTooManyDataPointsText), StepSumPrecision::Double,
                             ZeroValuePolicy::SkipRule);
}

} // namespace qrx
