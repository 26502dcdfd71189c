/*
 * Describes, for the CParamBpA record, which dialog each technique opens, which record fields it
 * edits, and how the record is corrected afterwards. The technique tables bind dialog members to
 * record fields by name, and Fields() ties those names to the members of one record.
 * EditParameters picks a table, runs the dialog through the shared edit protocol and supplies the
 * two follow-up steps: turning sensitivity indexes into values, and CheckParameters. Several
 * techniques reuse a field for another quantity, so a field's meaning depends on m_iTechnique, and
 * the checks must branch on it as the tables do.
 */
#include "series/params/param_bp_a.h"

#include <cmath>
#include <string>
#include <vector>

#include "series/params/param_bp.h"
#include "techniques/check_families.h"
#include "techniques/param_rules.h"
#include "techniques/technique_id.h"

namespace qrx {

namespace {

using namespace bp;

// Automatic sensitivity up to 5 mV/s, auxiliary recording up to 25 mV/s.
std::vector<FieldRule> SweepRules()
{
    // A flag clears itself once the scan rate passes its limit, and the thresholds sit slightly
    // above the nominal limits to absorb float rounding. For example, 0.025 held as a float is
    // about 0.0250000004, which a threshold of exactly 0.025 would already count as above; with
    // 0.025001 a rate of 25 mV/s keeps auxiliary recording, while 0.03 V/s clears it. At 0.01 V/s
    // only m_bAutoSens is cleared.
    return {ClearAbove(RulePhase::Both, "m_bAutoSens", "m_fScanRate", 0.005001),
            ClearAbove(RulePhase::Both, "m_bAuxRecording", "m_fScanRate", 0.025001)};
}

// Auxiliary recording needs a sample interval of 10 ms or more.
std::vector<FieldRule> IntervalRules()
{
    // The threshold lies just under 10 ms because 0.01 as a float is about 0.0099999998 and would
    // count as below an exact 0.01. So an interval of 0.01 s keeps the flag and 0.005 s clears it.
    return {ClearBelow(RulePhase::Both, "m_bAuxRecording", "m_fSampleInterval", 0.009999)};
}

// The first generation's case of `id`, which this generation opens unchanged.
TechniqueCase FirstGeneration(int id) { return *CParamBp::Table().Find(id); }

// Builds the cases from bindings that pair a dialog member (left) with a record field (right). The
// right-hand strings must match names registered in CParamBpA::Fields(); the compiler can't check
// them, so a renamed field has to be changed in both places. FirstGeneration copies a case out of
// CParamBp::Table() and dereferences the lookup directly, so each id given to it must have a case
// there. In the TECH_IMP case, Elements with count 4 and first field index 1 pairs m_nCycles[0] to
// [3] with m_fBandCycles[1] to [4]; element 0 has no control in that dialog.
TechniqueTable MakeTable()
{
    // Names m_fCycles as a value that follows m_fSegments. The cases spelled out below that edit
    // m_fSegments carry this pair, because their dialogs have no separate entry for m_fCycles.
    // TECH_STEP and TECH_ISTEP bind m_fCycles itself and go without it.
    const DerivedField cyclesFromSegments{"m_fCycles", "m_fSegments"};
    TechniqueTable t;
    // Some fields change meaning by technique. The second electrode's potential is m_fStepE[1] for
    // CV, LSV, CA and IT, but m_fPotential2 for SSF and STEP, where m_fStepE[1] is already the
    // second step. SSF keeps its step sample interval in m_fRunTime, beside the sweep interval in
    // m_fSampleInterval. CPCR keeps its initial and final current in m_fCathodicCurrent and
    // m_fAnodicCurrent and its current scan rate in m_fScanRate, and ISTEP puts step currents in
    // m_fStepE. Code that reads these fields must look at m_iTechnique first.
    t.cases = {
        Case(TECH_CV, "CCvBpA",
             {Same("m_fInitE", "m_fInitE"), Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE"),
              Same("m_fScanRate", "m_fScanRate"), Whole("m_nSegments", "m_fSegments"),
              Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fQuietTime", "m_fQuietTime"),
              Same("m_nSensIndex", "m_iSensIndex"), Whole("m_nPolarity", "m_fInitPolarity"),
              Same("m_bE2On", "m_bElectrodeOn2"), Same("m_fE2", "m_fStepE[1]"), Same("m_nSensIndex2", "m_iSensIndex2"),
              Same("m_bAutoSens", "m_bAutoSens"), Same("m_bAuxRecord", "m_bAuxRecording"),
              Same("m_bCompleteCycles", "m_bCompleteCycles"), Same("m_bHighResAdc", "m_bHighResolutionAdc")},
             SweepRules(), {cyclesFromSegments}),
        Case(TECH_LSV, "CLsvBpA",
             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fScanRate", "m_fScanRate"),
              Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fQuietTime", "m_fQuietTime"),
              Same("m_nSensIndex", "m_iSensIndex"), Same("m_bE2On", "m_bElectrodeOn2"), Same("m_fE2", "m_fStepE[1]"),
              Same("m_nSensIndex2", "m_iSensIndex2"), Same("m_bAutoSens", "m_bAutoSens"),
              Same("m_bAuxRecord", "m_bAuxRecording"), Same("m_bHighResAdc", "m_bHighResolutionAdc")},
             SweepRules()),
        Case(TECH_SCV, "CScvWkA",
             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
              Whole("m_nSegments", "m_fSegments"), Same("m_fSamplingWidth", "m_fSampleWidth"),
              Same("m_fStepPeriod", "m_fPulsePeriod"), Same("m_fQuietTime", "m_fQuietTime"),
              Same("m_nSensIndex", "m_iSensIndex")},
             {}, {cyclesFromSegments}),
        Case(TECH_TAFEL, "CTafelWkA",
             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Whole("m_nSegments", "m_fSegments"),
              Same("m_fHoldTime", "m_fPreelecTime"), Same("m_fScanRate", "m_fScanRate"),
              Same("m_fQuietTime", "m_fQuietTime"), Same("m_bAutoSens", "m_bAutoSens"),
              Same("m_nSensIndex", "m_iSensIndex")},
             {}, {cyclesFromSegments}),
        Case(TECH_CA, "CCaBpA",
             {Same("m_fInitE", "m_fInitE"), Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE"),
              Whole("m_nSteps", "m_fSegments"), Same("m_fSampleInterval", "m_fSampleInterval"),
              Same("m_fPulseWidth", "m_fPulseWidth"), Same("m_fQuietTime", "m_fQuietTime"),
              Same("m_nSensitivity", "m_iSensIndex"), Whole("m_nInitPolarity", "m_fInitPolarity"),
              Same("m_bE2On", "m_bElectrodeOn2"), Same("m_fE2", "m_fStepE[1]"), Same("m_nE2Sens", "m_iSensIndex2"),
              Same("m_bAuxSignal", "m_bAuxRecording")},
             IntervalRules(), {cyclesFromSegments}),
        Case(TECH_CC, "CCcBpA",
             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Whole("m_nSteps", "m_fSegments"),
              Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fPulseWidth", "m_fPulseWidth"),
              Same("m_fQuietTime", "m_fQuietTime"), Same("m_nSensitivity", "m_iSensIndex")},
             {}, {cyclesFromSegments}),
        FirstGeneration(TECH_DPV),
        FirstGeneration(TECH_NPV),
        FirstGeneration(TECH_SWV),
        FirstGeneration(TECH_ACV),
        FirstGeneration(TECH_SHACV),
        Case(TECH_IT, "CItBpA",
             {Same("m_fInitE", "m_fInitE"), Same("m_fSampleInterval", "m_fSampleInterval"),
              Same("m_fRunTime", "m_fRunTime"), Same("m_fQuietTime", "m_fQuietTime"),
              Same("m_nSensitivity", "m_iSensIndex"), Same("m_bE2On", "m_bElectrodeOn2"), Same("m_bI2On", "m_bI2On"),
              Same("m_fE2", "m_fStepE[1]"), MinusOne("m_nScales", "m_iScalesDuringRun"),
              Same("m_nE2Sens", "m_iSensIndex2"), Same("m_bAuxSignal", "m_bAuxRecording")},
             IntervalRules()),
        FirstGeneration(TECH_BE),
        FirstGeneration(TECH_HMV),
        Case(TECH_IMP, "CImpWkA",
             Join({{Same("m_fInitE", "m_fInitE"), Same("m_fHighFreq", "m_fHighFreq"), Same("m_fLowFreq", "m_fLowFreq"),
                    Same("m_fAmplitude", "m_fAmplitude"), Same("m_fQuietTime", "m_fQuietTime")},
                   Elements("m_nCycles", "m_fBandCycles", 4, BindKind::Whole, 0, 1),
                   Elements("m_nBandSens", "m_iImpSensIndex", 9),
                   {Same("m_bFtMode", "m_bFtMode")},
                   Elements("m_nPointsIndex", "m_iBandPoints", 4)})),
        Case(TECH_CP, "CCpWka",
             {Same("m_fCathodicCurrent", "m_fCathodicCurrent"), Same("m_fAnodicCurrent", "m_fAnodicCurrent"),
              Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE"), Same("m_fCathodicTime", "m_fStepTime[0]"),
              Same("m_fAnodicTime", "m_fStepTime[1]"), Whole("m_nInitPolarity", "m_fInitPolarity"),
              Whole("m_nSegments", "m_fSegments"), Same("m_fSampleInterval", "m_fSampleInterval"),
              Same("m_nSwitchPriority", "m_iCurrentSwitchingPriority"), Same("m_bAuxSignal", "m_bAuxRecording")},
             {}, {cyclesFromSegments}),
        Case(TECH_PSA, "CPsaBp",
             {Same("m_fDepositionE", "m_fDepositE"), Same("m_fFinalE", "m_fFinalE"),
              Same("m_fDepositionTime", "m_fDepositTime"), Same("m_fQuietTime", "m_fQuietTime")}),
        FirstGeneration(TECH_IMPT),
        Case(TECH_DPA, "CDpaWk",
             {Same("m_fInitE", "m_fInitE"), Same("m_fCleaningE", "m_fStepE[0]"), Same("m_fPulseE1", "m_fStepE[1]"),
              Same("m_fPulseE2", "m_fStepE[2]"), Same("m_fCleaningTime", "m_fStepTime[0]"),
              Same("m_fPulseT1", "m_fStepTime[1]"), Same("m_fPulseT2", "m_fStepTime[2]"),
              Whole("m_nCycles", "m_fSegments"), Same("m_fQuietTime", "m_fQuietTime"),
              MinusOne("m_nScales", "m_iScalesDuringRun"), Same("m_nSensitivity", "m_iSensIndex"),
              Same("m_bOpenCircuitClean", "m_bOpenCircuitCleaning")},
             {}, {cyclesFromSegments}),
        Case(TECH_TPA, "CTpaWk",
             {Same("m_fPotE1", "m_fStepE[0]"), Same("m_fPotE2", "m_fStepE[1]"), Same("m_fPotE3", "m_fStepE[2]"),
              Same("m_fPotT1", "m_fStepTime[0]"), Same("m_fPotT2", "m_fStepTime[1]"),
              Same("m_fPotT3", "m_fStepTime[2]"), Same("m_fIncrE", "m_fIncrE"), Same("m_fInitE", "m_fInitE"),
              Same("m_fFinalE", "m_fFinalE"), Whole("m_nCycles", "m_fSegments"), Same("m_fQuietTime", "m_fQuietTime"),
              MinusOne("m_nScales", "m_iScalesDuringRun"), Same("m_nSensitivity", "m_iSensIndex"),
              Same("m_bOpenCircuit", "m_bOpenCircuitCleaning")},
             {}, {cyclesFromSegments}),
        Case(TECH_DDPA, "CDdpaWk",
             {Same("m_fCleaningE", "m_fStepE[0]"), Same("m_fPulseE1", "m_fStepE[1]"), Same("m_fPulseE2", "m_fStepE[2]"),
              Same("m_fCleaningE2", "m_fStepE[3]"), Same("m_fPulseE3", "m_fStepE[4]"),
              Same("m_fPulseE4", "m_fStepE[5]"), Same("m_fCleaningTime", "m_fStepTime[0]"),
              Same("m_fPulseT1", "m_fStepTime[1]"), Same("m_fPulseT2", "m_fStepTime[2]"),
              Same("m_fCleaningTime2", "m_fStepTime[3]"), Same("m_fPulseT3", "m_fStepTime[4]"),
              Same("m_fPulseT4", "m_fStepTime[5]"), Same("m_fInitE", "m_fInitE"), Whole("m_nCycles", "m_fSegments"),
              Same("m_fQuietTime", "m_fQuietTime"), MinusOne("m_nScales", "m_iScalesDuringRun"),
              Same("m_nSensitivity", "m_iSensIndex"), Same("m_bOpenCircuitClean", "m_bOpenCircuitCleaning"),
              Same("m_bOpenCircuitClean2", "m_bOpenCircuitCleaning2")},
             {}, {cyclesFromSegments}),
        Case(TECH_CPCR, "CCpcrWk",
             {Same("m_fInitCurrent", "m_fCathodicCurrent"), Same("m_fFinalCurrent", "m_fAnodicCurrent"),
              Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE"), Same("m_fCurrentScanRate", "m_fScanRate"),
              Same("m_fSampleInterval", "m_fSampleInterval")}),
        Case(TECH_OCPT, "COcptWka",
             {Same("m_fRunTime", "m_fRunTime"), Same("m_fSampleInterval", "m_fSampleInterval"),
              Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE")}),
        Case(TECH_SSF, "CSsfBpA",
             Join({Elements("m_fSweepInitE", "m_fSweepInitE", 6),
                   Elements("m_fSweepFinalE", "m_fSweepFinalE", 6),
                   Elements("m_fScanRate", "m_fSweepScanRate", 6),
                   Elements("m_fStepE", "m_fStepE", 6),
                   Elements("m_fStepTime", "m_fStepTime", 6),
                   {Same("m_fInitE", "m_fInitE"), Same("m_fSweepSampleInterval", "m_fSampleInterval"),
                    Same("m_fStepSampleInterval", "m_fRunTime"), Same("m_fQuietTime", "m_fQuietTime"),
                    Same("m_nSensIndex", "m_iSensIndex"), Same("m_bE2On", "m_bElectrodeOn2"),
                    Same("m_fE2", "m_fPotential2"), Same("m_nSensIndex2", "m_iSensIndex2")}})),
        FirstGeneration(TECH_IMPE),
        Case(TECH_STEP, "CStepBpA",
             Join({Elements("m_fStepE", "m_fStepE", 6),
                   Elements("m_fStepTime", "m_fStepTime", 6),
                   {Same("m_fInitE", "m_fInitE"), Whole("m_nCycles", "m_fCycles"),
                    Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fQuietTime", "m_fQuietTime"),
                    Same("m_nSensitivity", "m_iSensIndex"), Same("m_bE2On", "m_bElectrodeOn2"),
                    Same("m_fE2", "m_fPotential2"), Same("m_nE2Sens", "m_iSensIndex2")}})),
        // Steps 7 to 12 of the dialog stay empty.
        Case(TECH_ISTEP, "CCpcs",
             Join({Elements("m_fStepCurrent", "m_fStepE", 6),
                   {Constant("m_fStepCurrent[6]", 0), Constant("m_fStepCurrent[7]", 0),
                    Constant("m_fStepCurrent[8]", 0), Constant("m_fStepCurrent[9]", 0),
                    Constant("m_fStepCurrent[10]", 0), Constant("m_fStepCurrent[11]", 0)},
                   Elements("m_fStepTime", "m_fStepTime", 6),
                   {Constant("m_fStepTime[6]", 0), Constant("m_fStepTime[7]", 0), Constant("m_fStepTime[8]", 0),
                    Constant("m_fStepTime[9]", 0), Constant("m_fStepTime[10]", 0), Constant("m_fStepTime[11]", 0)},
                   {Whole("m_nCycles", "m_fCycles"), Same("m_fSampleInterval", "m_fSampleInterval"),
                    Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE")}})),
    };
    return t;
}

// Holds just the TECH_PSA case that also asks for a stripping current, stored in
// m_fCathodicCurrent. It is a table of its own because the main table already has a case under the
// same id, and EditParameters chooses between the two by model.
TechniqueTable MakePsaWithCurrentTable()
{
    TechniqueTable t;
    t.cases = {Case(TECH_PSA, "CPsaWk",
                    {Same("m_fDepositionE", "m_fDepositE"), Same("m_fFinalE", "m_fFinalE"),
                     Same("m_fDepositionTime", "m_fDepositTime"), Same("m_fStripCurrent", "m_fCathodicCurrent"),
                     Same("m_fQuietTime", "m_fQuietTime")})};
    return t;
}

} // namespace

// Connects the names used in the technique tables to the members of this object. Dialog results
// reach the record through this list, so it must not outlive the record, and a new member can be
// bound in a table only after it is added here. Arrays are registered once under their plain name;
// the tables address single elements with an index, as in "m_fStepE[1]".
FieldList CParamBpA::Fields()
{
    FieldList f;
    f.Add("m_bElectrodeOn2", m_bElectrodeOn2)
        .Add("m_bI2On", m_bI2On)
        .Add("m_bAutoSens", m_bAutoSens)
        .Add("m_bFtMode", m_bFtMode)
        .Add("m_bCompleteCycles", m_bCompleteCycles)
        .Add("m_bAuxRecording", m_bAuxRecording)
        .Add("m_bHighResolutionAdc", m_bHighResolutionAdc)
        .Add("m_iImpSensIndex", m_iImpSensIndex)
        .Add("m_iBandPoints", m_iBandPoints)
        .Add("m_iTechnique", m_iTechnique)
        .Add("m_iSensIndex", m_iSensIndex)
        .Add("m_iSensIndex2", m_iSensIndex2)
        .Add("m_iSensScaleSet", m_iSensScaleSet)
        .Add("m_fInitE", m_fInitE)
        .Add("m_fPotential2", m_fPotential2)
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
        .Add("m_bOpenCircuitCleaning", m_bOpenCircuitCleaning)
        .Add("m_bOpenCircuitCleaning2", m_bOpenCircuitCleaning2)
        .Add("m_iModel", m_iModel)
        .Add("m_iCurrentSwitchingPriority", m_iCurrentSwitchingPriority)
        .Add("m_iScalesDuringRun", m_iScalesDuringRun)
        .Add("m_fStepE", m_fStepE)
        .Add("m_fStepTime", m_fStepTime)
        .Add("m_fSweepInitE", m_fSweepInitE)
        .Add("m_fSweepFinalE", m_fSweepFinalE)
        .Add("m_fSweepScanRate", m_fSweepScanRate);
    return f;
}

// The table is built on the first call and shared by all records afterwards. Building it calls
// CParamBp::Table(), so the first generation's table is ready in time whatever the initialisation
// order of the source files.
const TechniqueTable& CParamBpA::Table()
{
    static const TechniqueTable table = MakeTable();
    return table;
}

const TechniqueTable& CParamBpA::PsaWithCurrentTable()
{
    static const TechniqueTable table = MakePsaWithCurrentTable();
    return table;
}

// Decides by model number alone whether stripping analysis asks for a current. A further model
// with that ability has to be added here, otherwise it gets the CPsaBp dialog, which has no
// current entry.
bool CParamBpA::PsaWithCurrent(int model) { return model == kModelNumberBp33 || model == kModelNumberBp60; }

// The first working electrode's scale uses the complete 1-2-5 list, from 0.1 down to 1e-12 A/V.
const SensitivityScale& CParamBpA::Scale()
{
    static const SensitivityScale scale{Values125(), Ladder125(), SensitivityScale::BelowLast::Keep, 0, {}, -1};
    return scale;
}

// The second electrode's scale is the upper part of the same list. With three values per decade,
// 28 entries cover nine decades plus the closing value, so it runs from 0.1 to 1e-10 A/V. Values
// and ladder must be cut to the same length to stay in step, and both need at least 28 entries,
// because first() requires it. Entries keep the same positions as in Scale(), but the six smallest
// do not exist here.
const SensitivityScale& CParamBpA::Scale2()
{
    static const SensitivityScale scale{
        Values125().first(28), Ladder125().first(28), SensitivityScale::BelowLast::Keep, 0, {}, -1};
    return scale;
}

// Hands three callbacks to RunEditProtocol: run the dialog, turn indexes into sensitivities, check
// the record. They work on the record passed in as r and never on this directly, so the protocol
// decides which object is edited.
int CParamBpA::EditParameters()
{
    std::vector<std::string> notes;
    return RunEditProtocol(
        *this, m_iTechnique, NoCaseNotice::Silent,
        [&notes](CParamBpA& r) {
            // Only stripping analysis on the models named by PsaWithCurrent takes this branch. A
            // stored current of -1e-6 A is turned into 1e-6 A before the dialog is filled, so the
            // user sees the magnitude.
            if (r.m_iTechnique == TECH_PSA && PsaWithCurrent(r.m_iModel)) {
                // The stripping current is entered as a magnitude; the record keeps it so
                // even when the user cancels.
                r.m_fCathodicCurrent = std::fabs(r.m_fCathodicCurrent);
                return RunTechniqueTable(PsaWithCurrentTable(), r.m_iTechnique, r.Fields(), CurrentRecordDialogRunner(),
                                         notes);
            }
            // All remaining cases come from the main table, including stripping analysis on the
            // other models, whose m_fCathodicCurrent is left as it was.
            return RunTechniqueTable(Table(), r.m_iTechnique, r.Fields(), CurrentRecordDialogRunner(), notes);
        },
        [](CParamBpA& r) { r.ApplySensitivityIndexes(); }, [](CParamBpA& r) { r.CheckParameters(); });
}

// Goes from list index to A/V value, the direction needed after a dialog, since the dialogs edit
// the indexes and not the sensitivities. Without it m_fSensitivity and m_fSensitivity2 would still
// hold the values from before the edit. SetSensitivityIndex and SetSensitivityIndex2 go the other
// way.
void CParamBpA::ApplySensitivityIndexes()
{
    Scale().ApplyIndex(m_iSensIndex, m_fSensitivity);
    Scale2().ApplyIndex(m_iSensIndex2, m_fSensitivity2);
}

// Finds the index for a sensitivity given as a value. The ladder's limits lie just above the next
// lower entry, so a value between two entries takes the larger one: 0.03 A/V is matched to 0.05,
// not 0.02.
void CParamBpA::SetSensitivityIndex() { Scale().SetIndexFromValue(m_iTechnique, m_iSensIndex, m_fSensitivity); }
void CParamBpA::SetSensitivityIndex2() { Scale2().SetIndexFromValue(m_iTechnique, m_iSensIndex2, m_fSensitivity2); }

// Brings the record to values the technique can use, in passes whose order matters: first
// rounding, then the potential window, then options that exclude or limit each other, then
// increments, widths and intervals, and last the checks that depend on those. The scan rate and
// interval limits for automatic sensitivity and auxiliary recording are not repeated here; they
// belong to the rules in the technique table.
void CParamBpA::CheckParameters()
{
    // Rounding comes before the window is worked out, so that the limits are compared with and
    // derived from the rounded potentials.
    RoundPotentialsToMillivolt(m_fInitE, m_fHighE, m_fLowE, m_fFinalE);
    // For CV, LSV, CA and IT this also rounds the second electrode's potential, which is kept in
    // m_fStepE[1].
    for (float& e : m_fStepE) e = RoundNearest(e, 0.001f);
    SnapQuietTime(m_fQuietTime);

    // The window is treated according to what the dialog asks for. CV and CA enter an initial
    // potential with high and low limits, which have to agree with each other. CP, CPCR, OCPT and
    // ISTEP enter limits without an initial potential, so only their order is put right: high -0.2
    // V and low 0.5 V change places. The rest, such as LSV, get their window from the initial and
    // final potentials.
    switch (m_iTechnique) {
    case TECH_CV:
    case TECH_CA: LimitsToInit(m_fInitE, m_fHighE, m_fLowE, m_fInitPolarity); break;
    case TECH_CP:
        SwapLimitsIfReversed(m_fLowE, m_fHighE);
        // For this technique m_fStepTime[0] is the cathodic time and m_fStepTime[1] the anodic
        // time, as bound in the CP case.
        HalveIntervalForShortCurrentTimes(m_fSampleInterval, m_fStepTime[0], m_fStepTime[1]);
        break;
    case TECH_CPCR:
    case TECH_OCPT:
    case TECH_ISTEP: SwapLimitsIfReversed(m_fLowE, m_fHighE); break;
    default: WindowFromInitAndFinal(m_fInitE, m_fFinalE, m_fHighE, m_fLowE, m_fInitPolarity); break;
    }

    // Auxiliary recording and the second electrode exclude each other.
    switch (m_iTechnique) {
    case TECH_CV:
    case TECH_LSV:
    case TECH_CA:
        // Auxiliary recording wins when both are set. Only the switch is cleared; the second
        // electrode's potential and sensitivity stay in the record for when it is switched on
        // again.
        if (m_bAuxRecording) m_bElectrodeOn2 = 0;
        break;
    case TECH_IT:
        if (m_bAuxRecording) m_bI2On = 0;
        break;
    // m_fRunTime is passed as the step sample interval because SSF stores it there. With the
    // second electrode on, a 10 V/s sweep is brought down to 5 V/s and a step interval of 0.1 ms
    // is raised to 0.2 ms.
    case TECH_SSF: LimitSweepStepsForElectrode2(m_bElectrodeOn2, m_fSweepScanRate, m_fRunTime); break;
    // Unlike SSF, this limit applies whether or not the second electrode is on.
    case TECH_STEP: RaiseStepSampleInterval(m_fSampleInterval); break;
    default: break;
    }

    switch (m_iTechnique) {
    case TECH_CV:
    case TECH_LSV: SnapSweepInterval(m_fSampleInterval); break;
    case TECH_SCV: CheckStaircaseIncrement(m_fIncrE, m_fPulsePeriod); break;
    case TECH_CA:
    case TECH_CC: CheckPulseWidthLadder(m_fPulseWidth); break;
    case TECH_DPV:
    case TECH_NPV:
    case TECH_SWV: {
        float unusedWidth = m_fPulseWidth2; // no technique of this generation has a second width
        // The function gets a copy in place of the second width, so the record's own
        // m_fPulseWidth2 stays untouched.
        SnapPulseGrid(m_fIncrE, m_fPulseWidth, unusedWidth, m_fPulsePeriod);
        break;
    }
    case TECH_ACV:
    case TECH_SHACV: SnapIncrement(m_fIncrE); break;
    // Must stay tied to TECH_IT: for SSF the same field holds a sample interval, which may be as
    // short as 0.2 ms and would not fit the 1 ms lower end of a run time.
    case TECH_IT: SnapRunTime(m_fRunTime); break;
    case TECH_BE: CheckBulkElectrolysis(m_fSampleInterval, m_fPreelecTime); break;
    case TECH_IMP: CheckImpedanceDecades(m_fHighFreq, m_fLowFreq, ImpedanceDecades::UpTo100kHz); break;
    default: break;
    }

    // A separate pass, because these checks relate a sample width or period to values handled in
    // the pass above. For DPV, for example, the pulse width and period go through SnapPulseGrid
    // before CheckPulseTiming compares them with the sample width; the other way round, a later
    // snap could upset the timing just checked.
    switch (m_iTechnique) {
    case TECH_SCV: CheckStaircaseSampleWidth(m_fSampleWidth, m_fPulsePeriod); break;
    case TECH_DPV:
    case TECH_NPV: CheckPulseTiming(m_fPulseWidth, m_fSampleWidth, m_fPulsePeriod); break;
    case TECH_SHACV:
        // The frequency is normalised first because the sample period check on the next line
        // relies on it.
        NormaliseAcFrequency(m_fFrequency, AcBelowOneHz::Keep);
        CheckAcSamplePeriod(m_fFrequency, m_fPulsePeriod);
        break;
    default: break;
    }
}

} // namespace qrx
