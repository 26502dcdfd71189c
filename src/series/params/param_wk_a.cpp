/*
 * Ties the technique dialogs of CParamWkA to its fields by name, and hands editing, sensitivity
 * lookup and parameter checks to shared code. MakeTable builds one table of cases, each with a
 * dialog class, bindings and, where needed, rules and fields derived after OK; some cases are
 * written here and the others are copied from the CParamWk table. Table() keeps the result for the
 * rest of the program, and Fields() supplies the names that the table's strings refer to. The
 * scale is that of CParamWk, so an index stands for the same sensitivity in both records.
 */
#include "series/params/param_wk_a.h"

#include <string>

#include "series/params/table_makers.h"
#include "techniques/technique_id.h"

namespace qrx {

namespace {

using namespace table_makers;

// The sweeps' option rules, each run before the dialog opens and again on the values taken
// back: automatic sensitivity up to about ten points per second; auxiliary recording up to
// 0.5 V/s (with the limit a little wider before the dialog than after), and with it an
// interval of at least 1 mV; after OK, the high resolution ADC up to 0.2 V/s.
std::vector<FieldRule> SweepRules()
{
    using Op = FieldRule::Op;
    // The limits sit slightly above the round figures because the fields are floats: 0.2 is stored
    // as about 0.200000003, so a strict comparison with 0.2 itself would clear the high resolution
    // ADC at exactly 0.2 V/s. Keep the millivolt interval rule behind the two rules that can clear
    // the auxiliary flag, since it depends on that flag.
    return {
        RatioRule(RulePhase::Both, 10.001, "m_bAutoSens"),
        Clear(RulePhase::Before, "m_bAuxRecording", "m_fScanRate", Op::Above, 0.5000001, "m_bAuxRecording"),
        Clear(RulePhase::After, "m_bAuxRecording", "m_fScanRate", Op::Above, 0.500001, "m_bAuxRecording"),
        AuxMillivoltInterval(),
        Clear(RulePhase::After, "m_bHighResolutionAdc", "m_fScanRate", Op::Above, 0.200001, "m_bHighResolutionAdc")};
}

TechniqueTable MakeTable()
{
    // Bindings, rules and derived fields name their members in plain strings, so the compiler
    // cannot catch a misspelling. A field renamed in Fields() has to be renamed here as well.
    TechniqueTable t;
    // The lambda below copies a case out of the first generation's table, so a later change to the
    // copy leaves CParamWk as it was. It dereferences the result of Find at once, so an id given
    // to it must have a case in that table.
    auto& cases = t.cases;
    // The techniques this generation edits in the dialogs of the first one, as it does.
    auto firstGeneration = [&cases](int id) { cases.push_back(*CParamWk::Table().Find(id)); };

    TechniqueCase cv = Case(TECH_CV, "CCvWkA",
                            {Same("m_fInitE"), Same("m_fHighE"), Same("m_fLowE"), Same("m_fScanRate"),
                             Whole("m_nSegments", "m_fSegments"), Same("m_fSampleInterval"), Same("m_fQuietTime"),
                             Same("m_nSensIndex", "m_iSensIndex"), Whole("m_nPolarity", "m_fInitPolarity"),
                             Same("m_bAutoSens"), Same("m_bAuxRecord", "m_bAuxRecording"), Same("m_bCompleteCycles"),
                             Same("m_bHighResAdc", "m_bHighResolutionAdc")},
                            CyclesFromSegments());
    // CV and LSV use the same rule set, so a limit changed in SweepRules moves both techniques.
    cv.rules = SweepRules();
    cases.push_back(cv);

    TechniqueCase lsv =
        Case(TECH_LSV, "CLsvWkA",
             {Same("m_fInitE"), Same("m_fFinalE"), Same("m_fScanRate"), Same("m_fSampleInterval"), Same("m_fQuietTime"),
              Same("m_nSensIndex", "m_iSensIndex"), Same("m_bAutoSens"), Same("m_bAuxRecord", "m_bAuxRecording"),
              Same("m_bHighResAdc", "m_bHighResolutionAdc"), Same("m_bOcpCenter")});
    lsv.rules = SweepRules();
    cases.push_back(lsv);

    // The staircase has no period field of its own: its step period is kept in m_fPulsePeriod.
    cases.push_back(Case(TECH_SCV, "CScvWkA",
                         {Same("m_fInitE"), Same("m_fFinalE"), Same("m_fIncrE"), Whole("m_nSegments", "m_fSegments"),
                          Same("m_fSamplingWidth", "m_fSampleWidth"), Same("m_fStepPeriod", "m_fPulsePeriod"),
                          Same("m_fQuietTime"), Same("m_nSensIndex", "m_iSensIndex")},
                         CyclesFromSegments()));
    cases.push_back(Case(TECH_TAFEL, "CTafelWkA",
                         {Same("m_fInitE"), Same("m_fFinalE"), Whole("m_nSegments", "m_fSegments"),
                          Same("m_fHoldTime", "m_fPreelecTime"), Same("m_fScanRate"), Same("m_fQuietTime"),
                          Same("m_bAutoSens"), Same("m_nSensIndex", "m_iSensIndex")},
                         CyclesFromSegments()));
    // The number of steps is stored in m_fSegments, and m_fCycles is derived from it after OK, so
    // code that reads either field sees the dialog's count.
    TechniqueCase ca = Case(TECH_CA, "CCaWkA",
                            {Same("m_fInitE"), Same("m_fHighE"), Same("m_fLowE"), Whole("m_nSteps", "m_fSegments"),
                             Same("m_fSampleInterval"), Same("m_fPulseWidth"), Same("m_fQuietTime"),
                             Same("m_nSensitivity", "m_iSensIndex"), Whole("m_nInitPolarity", "m_fInitPolarity"),
                             Same("m_bAuxSignal", "m_bAuxRecording")},
                            CyclesFromSegments());
    // The bound lies a hair under 10 ms because 0.01 held as a float is about 0.0099999998; a
    // bound of exactly 0.01 would turn down an interval entered as 10 ms.
    ca.rules = {AuxNeedsInterval(RulePhase::Both, 0.009999)};
    cases.push_back(ca);
    cases.push_back(
        Case(TECH_CC, "CCcWkA",
             {Same("m_fInitE"), Same("m_fFinalE"), Whole("m_nSteps", "m_fSegments"), Same("m_fSampleInterval"),
              Same("m_fPulseWidth"), Same("m_fQuietTime"), Same("m_nSensitivity", "m_iSensIndex")},
             CyclesFromSegments()));
    for (int id : {TECH_DPV, TECH_NPV, TECH_SWV, TECH_ACV, TECH_SHACV}) firstGeneration(id);

    TechniqueCase it = Case(TECH_IT, "CItWkA",
                            {Same("m_fInitE"), Same("m_fRunTime"), Same("m_fSampleInterval"), Same("m_fQuietTime"),
                             MinusOne("m_nScales", "m_iScalesDuringRun"), Same("m_nSensitivity", "m_iSensIndex"),
                             Same("m_bAuxSignal", "m_bAuxRecording")});
    it.rules = {AuxNeedsInterval(RulePhase::Both, 0.009999)};
    // The dialog has a single interval, bound to m_fSampleInterval. Deriving m_fItSampleInterval
    // from it keeps the two copies equal after OK.
    it.derived = {{"m_fItSampleInterval", "m_fSampleInterval"}};
    cases.push_back(it);
    for (int id : {TECH_BE, TECH_HMV}) firstGeneration(id);

    std::vector<MemberBinding> imp{Same("m_fInitE"), Same("m_fHighFreq"), Same("m_fLowFreq"), Same("m_fAmplitude"),
                                   Same("m_fQuietTime")};
    // Dialog band i goes to element i + 1, so m_nCycles[0] to [3] fill m_fBandCycles[1] to [4].
    // Element 0 has no place in this dialog and keeps its value.
    for (int i = 0; i < 4; ++i) imp.push_back(Whole(At("m_nCycles", i), At("m_fBandCycles", i + 1)));
    // The loop bounds here and in the next line equal the sizes of m_iBandPoints (4) and
    // m_iImpSensIndex (9), so they have to change together with the arrays.
    for (int i = 0; i < 4; ++i) imp.push_back(Same(At("m_nPointsIndex", i), At("m_iBandPoints", i)));
    for (int i = 0; i < 9; ++i) imp.push_back(Same(At("m_nBandSens", i), At("m_iImpSensIndex", i)));
    imp.push_back(Same("m_bFtMode"));
    cases.push_back(Case(TECH_IMP, "CImpWkA", imp));

    TechniqueCase cp = Case(TECH_CP, "CCpWka",
                            {Same("m_fCathodicCurrent"), Same("m_fAnodicCurrent"), Same("m_fHighE"), Same("m_fLowE"),
                             Same("m_fCathodicTime", "m_fStepTime[0]"), Same("m_fAnodicTime", "m_fStepTime[1]"),
                             Whole("m_nInitPolarity", "m_fInitPolarity"), Whole("m_nSegments", "m_fSegments"),
                             Same("m_fSampleInterval"), Same("m_nSwitchPriority", "m_iCurrentSwitchingPriority"),
                             Same("m_bAuxSignal", "m_bAuxRecording")},
                            CyclesFromSegments());
    cp.rules = {AuxNeedsInterval(RulePhase::Both, 0.004999)};
    cases.push_back(cp);
    // Stripping in the first generation's dialog, on the magnitude of its current.
    firstGeneration(TECH_PSA);
    // This works on the case just copied, so it must directly follow firstGeneration(TECH_PSA).
    // The magnitude rule goes to the front, ahead of rules the copy brought along.
    cases.back().rules.insert(cases.back().rules.begin(), StrippingCurrentMagnitude());
    for (int id : {TECH_IMPT, TECH_DPA, TECH_TPA, TECH_DDPA, TECH_CPCR, TECH_DNPV}) firstGeneration(id);

    cases.push_back(Case(TECH_OCPT, "COcptWka",
                         {Same("m_fRunTime"), Same("m_fSampleInterval"), Same("m_fHighE"), Same("m_fLowE")}));
    for (int id : {TECH_SSF, TECH_IMPE, TECH_STEP}) firstGeneration(id);

    std::vector<MemberBinding> sstep;
    for (const char* array : {"m_fStepE", "m_fStepTime"})
        for (int i = 0; i < 6; ++i) sstep.push_back(Same(At(array, i), At(array, i)));
    // Widths 0, 1 and 2 go to elements 1, 3 and 5 of m_fSweepScanRate, the odd places set aside
    // for them. Elements 0, 2 and 4 are not touched by this dialog.
    for (int i = 0; i < 3; ++i) sstep.push_back(Same(At("m_fStepSampleWidth", i), At("m_fSweepScanRate", 2 * i + 1)));
    for (MemberBinding b : {Same("m_fInitE"), Whole("m_nCycles", "m_fCycles"), Same("m_fQuietTime"),
                            Same("m_nSensitivity", "m_iSensIndex")})
        sstep.push_back(b);
    cases.push_back(Case(TECH_SSTEP, "CSstep", sstep));
    firstGeneration(TECH_ISTEP);

    // The dialog's scales during the run keep its own choice.
    std::vector<MemberBinding> ipad;
    for (const char* array : {"m_fStepE", "m_fStepTime"})
        for (int i = 0; i < 6; ++i) ipad.push_back(Same(At(array, i), At(array, i)));
    // No scales binding appears in this list, so the dialog neither reads nor changes
    // m_iScalesDuringRun.
    for (MemberBinding b :
         {Whole("m_nCycles", "m_fCycles"), Same("m_fQuietTime"), Same("m_nSensitivity", "m_iSensIndex")})
        ipad.push_back(b);
    cases.push_back(Case(TECH_IPAD, "CIpad", ipad));
    return t;
}

} // namespace

FieldList CParamWkA::Fields()
{
    // An array is added once under its bare name, while the table addresses single elements as in
    // "m_fStepTime[0]". A new member needs a line here before a binding, rule or derived field can
    // name it.
    FieldList f;
    f.Add("m_bOpenCircuitCleaning", m_bOpenCircuitCleaning)
        .Add("m_bOpenCircuitCleaning2", m_bOpenCircuitCleaning2)
        .Add("m_bAutoSens", m_bAutoSens)
        .Add("m_bFtMode", m_bFtMode)
        .Add("m_bAuxRecording", m_bAuxRecording)
        .Add("m_bCompleteCycles", m_bCompleteCycles)
        .Add("m_bHighResolutionAdc", m_bHighResolutionAdc)
        .Add("m_bOcpCenter", m_bOcpCenter)
        .Add("m_iImpSensIndex", m_iImpSensIndex)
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

const TechniqueTable& CParamWkA::Table()
{
    // Built on the first call and kept from then on. Building it calls CParamWk::Table(), so that
    // table is complete before this one is, whichever record is used first.
    static const TechniqueTable table = MakeTable();
    return table;
}

const SensitivityScale& CParamWkA::Scale() { return CParamWk::Scale(); }

int CParamWkA::EditParameters() { return EditSeriesRecord(*this); }

void CParamWkA::ApplySensitivityIndexes() { Scale().ApplyIndex(m_iSensIndex, m_fSensitivity); }

// The reverse of ApplySensitivityIndexes: the value is the input and the index follows from it,
// the value itself moving to an entry of the scale. The technique is passed along because the
// scale can treat one technique differently.
void CParamWkA::SetSensitivityIndex() { Scale().SetIndexFromValue(m_iTechnique, m_iSensIndex, m_fSensitivity); }

// Takes the environment as it is at the moment of the call; use the other overload to check
// against a chosen one.
void CParamWkA::CheckParameters() { CheckParameters(CurrentParamCheckEnvironment()); }

void CParamWkA::CheckParameters(const ParamCheckEnvironment& environment)
{
    // The checks are a template shared with CParamWk, so a change to them affects both records.
    CheckAnalyzerParameters(*this, environment);
}

} // namespace qrx
