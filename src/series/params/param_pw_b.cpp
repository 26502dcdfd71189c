/*
 * Derives the power record's technique table from the microbalance record's by removing what
 * concerns the microbalance, exchanging some dialogs and adding the constants that select the
 * sensitivity list. An edit passes through RunEditProtocol: the table's case runs on the record's
 * fields, then the sensitivity index is turned into a value, then the checks run. The index goes
 * to the dialogs untranslated, so the list a dialog shows must have the order of the scale defined
 * here. The checks and the adjustment messages come from code shared with other records.
 */
#include "series/params/param_pw_b.h"

#include <algorithm>
#include <array>
#include <map>
#include <string>

#include "series/params/param_qz_b.h"
#include "techniques/technique_id.h"

namespace qrx {

namespace {

// Index 0 is 0.2 A/V; the rest are the decades 0.01 .. 1e-12 A/V.
constexpr std::array<float, 12> kPowerScale{0.2f,  0.01f, 1e-3f, 1e-4f,  1e-5f,  1e-6f,
                                            1e-7f, 1e-8f, 1e-9f, 1e-10f, 1e-11f, 1e-12f};
// Each threshold is just over the next lower entry, so a value between two entries takes the upper
// one: 0.02 exceeds 0.01001 and becomes 0.2, 0.005 exceeds 0.001001 and becomes 0.01. An exact
// 0.01 stays at index 1. The last row has no lower entry and reaches down a further decade, to
// 1.001e-13.
constexpr std::array<SensLadderRow, 12> kPowerLadder{{
    {0.01001, 0, 0.2f},
    {0.001001, 1, 0.01f},
    {0.0001001, 2, 1e-3f},
    {1.001e-5, 3, 1e-4f},
    {1.001e-6, 4, 1e-5f},
    {1.001e-7, 5, 1e-6f},
    {1.001e-8, 6, 1e-7f},
    {1.001e-9, 7, 1e-8f},
    {1.001e-10, 8, 1e-9f},
    {1.001e-11, 9, 1e-10f},
    {1.001e-12, 10, 1e-11f},
    {1.001e-13, 11, 1e-12f},
}};

// The dialogs that list the power series' scale when their list selector is 2.
constexpr std::array<int, 21> kPowerListIds{TECH_CV,  TECH_LSV, TECH_SCV,  TECH_TAFEL, TECH_CA,   TECH_CC,   TECH_DPV,
                                            TECH_NPV, TECH_SWV, TECH_ACV,  TECH_SHACV, TECH_IT,   TECH_BE,   TECH_HMV,
                                            TECH_DPA, TECH_TPA, TECH_DDPA, TECH_DNPV,  TECH_STEP, TECH_IPAD, TECH_ECN};

// The microbalance record's case for `id` opened in `className`, its members renamed.
void Reopen(TechniqueTable& t, int id, const char* className, const std::map<std::string, std::string>& renamed = {})
{
    // Renaming touches the dialog side of a binding; its record field stays the same. Members that
    // the map doesn't mention keep their names, and an id without a case or a map entry without a
    // member is passed over silently, so a misspelt name goes unnoticed here.
    for (TechniqueCase& c : t.cases) {
        if (c.id != id) continue;
        c.className = className;
        for (MemberBinding& b : c.bindings)
            if (const auto it = renamed.find(b.member); it != renamed.end()) b.member = it->second;
    }
}

// The microbalance record's table without the microbalance: no id 30, no member or rule on
// the microbalance flag; seven techniques in other dialogs; the power series' list.
TechniqueTable MakeTable()
{
    TechniqueTable t = CParamQzB::Table();
    // The case is removed before the loops below so that they work on the techniques this record
    // really has.
    std::erase_if(t.cases, [](const TechniqueCase& c) { return c.id == TECH_QCM; });
    for (TechniqueCase& c : t.cases) {
        // Fields() doesn't register m_bQcmOn, so a binding left on it would name a field this
        // record can't supply.
        std::erase_if(c.bindings, [](const MemberBinding& b) { return b.field == "m_bQcmOn"; });
        // A rule can involve the flag as its condition or as what it sets, so both places are
        // tested; the microbalance technique's own kind of rule sets the flag without having it as
        // a condition.
        std::erase_if(c.rules, [](const FieldRule& r) { return r.target == "m_bQcmOn" || r.flag == "m_bQcmOn"; });
    }
    Reopen(t, TECH_CV, "CCvSm00C");
    // This dialog exchanges the same fields under other member names, hence the map. The first
    // name in a pair must match the microbalance table exactly.
    Reopen(t, TECH_LSV, "CLsvWkC", {{"m_nSensIndex", "m_iSensIndex"}, {"m_bAuxRecord", "m_bAuxRecording"}});
    Reopen(t, TECH_CA, "CCaWkC",
           {{"m_nSteps", "m_iSegments"},
            {"m_nSensitivity", "m_iSensIndex"},
            {"m_nInitPolarity", "m_iInitPolarity"},
            {"m_bAuxSignal", "m_bAuxRecording"}});
    // The period, the sensitivity index and the bias index are renamed here; the remaining
    // bindings, such as the potentials, carry over under the names they have.
    Reopen(
        t, TECH_ACV, "CAcvWkC",
        {{"m_fSamplePeriod", "m_fPulsePeriod"}, {"m_nSensIndex", "m_iSensIndex"}, {"m_nBiasIndex", "m_iBiasCurrent"}});
    Reopen(
        t, TECH_IT, "CItWkC",
        {{"m_nScales", "m_iScalesDuringRun"}, {"m_nSensitivity", "m_iSensIndex"}, {"m_bAuxSignal", "m_bAuxRecording"}});
    Reopen(t, TECH_CP, "CCpWkC");
    Reopen(t, TECH_OCPT, "COcptWkD");
    // The removal has to come before the constant is added, or the new m_iSensScaleSet binding
    // would be removed with the old one. Cyclic voltammetry's dialog has its list selector under
    // another name, and the sweep-step dialog has a plain switch, so it isn't among the ids above.
    for (TechniqueCase& c : t.cases) {
        // Chronocoulometry lists the power series' scale instead of its list without charges.
        std::erase_if(c.bindings, [](const MemberBinding& b) { return b.member == "m_iSensScaleSet"; });
        if (std::find(kPowerListIds.begin(), kPowerListIds.end(), c.id) != kPowerListIds.end())
            c.bindings.push_back(
                {c.id == TECH_CV ? "m_nSensLadder" : "m_iSensScaleSet", "", BindKind::ConstantIn, 2, {}});
        if (c.id == TECH_SSF) c.bindings.push_back({"m_bPowerSensScale", "", BindKind::ConstantIn, 1, {}});
    }
    return t;
}

} // namespace

// Registers the complete set of names the table's bindings, rules and derived fields can refer to.
// A new field that a dialog should edit has to be added here as well as to the record, under
// exactly the name used in the table.
FieldList CParamPwB::Fields()
{
    FieldList f;
    f.Add("m_bAutoSens", m_bAutoSens)
        .Add("m_bOcpCenter", m_bOcpCenter)
        .Add("m_bEnableFinalE", m_bEnableFinalE)
        .Add("m_bAuxRecording", m_bAuxRecording)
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

const TechniqueTable& CParamPwB::Table()
{
    static const TechniqueTable table = MakeTable();
    return table;
}

// The values and the ladder are passed as a pair and must agree: row n of the ladder carries index
// n and the value at position n.
const SensitivityScale& CParamPwB::Scale()
{
    static const SensitivityScale scale{kPowerScale, kPowerLadder, SensitivityScale::BelowLast::Keep, 0, {}, -1};
    return scale;
}

// The message numbers are therefore the microbalance record's; a change to that table also changes
// what this record shows.
const AdjustMessageTable& CParamPwB::Messages() { return CParamQzB::Messages(); }

int CParamPwB::EditParameters()
{
    // The lambdas capture nothing and work on the record handed to them, so they don't depend on
    // whether that is this object or a working copy.
    return RunEditProtocol(
        *this, m_iTechnique, Table().noCase,
        [](CParamPwB& r) {
            // The stripping current is a magnitude; the dialog shows it so, even after Cancel.
            if (r.m_iTechnique == TECH_PSA && r.m_fCathodicCurrent < 0.0f) r.m_fCathodicCurrent = -r.m_fCathodicCurrent;
            // The notes are collected for the call and dropped when the lambda returns; the caller
            // learns the outcome and nothing else.
            std::vector<std::string> notes;
            return RunTechniqueTable(Table(), r.m_iTechnique, r.Fields(), CurrentRecordDialogRunner(), notes);
        },
        [](CParamPwB& r) { r.ApplySensitivityIndexes(); }, [](CParamPwB& r) { r.CheckParameters(); });
}

// Goes from index to value, as needed after a dialog; SetSensitivityIndex goes from value to
// index, for a caller that has set m_fSensitivity itself. Calling the wrong one overwrites the
// newer of the two.
void CParamPwB::ApplySensitivityIndexes() { Scale().ApplyIndex(m_iSensIndex, m_fSensitivity); }

void CParamPwB::SetSensitivityIndex() { Scale().SetIndexFromValue(m_iTechnique, m_iSensIndex, m_fSensitivity); }

void CParamPwB::ShowAdjustMessage(int index) { ShowAdjustWarning(Messages(), index); }

void CParamPwB::CheckParameters() { CheckParameters(CurrentParamCheckEnvironment()); }

// The rules live in a function that takes the record itself, so a change there can reach other
// records of this generation too.
void CParamPwB::CheckParameters(const ParamCheckEnvironment& env) { CheckGenerationBParameters(*this, env); }

} // namespace qrx
