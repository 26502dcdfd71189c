/*
 * Builds generation A's technique table by copying the first generation's and editing the copy
 * case by case: another dialog class, extra bindings, replaced rules, new cases. The table and the
 * sensitivity scale are made on first use and then shared by the records. An edit runs through
 * EditWithLists, which ties dialog members to record fields by the names that Fields() registers,
 * then turns the chosen index into a value and runs the checks. A binding therefore needs its
 * field name registered in Fields(), here or in the base record.
 */
#include "series/params/param_pw_a.h"

#include <algorithm>
#include <string>

#include "series/params/table_makers.h"
#include "techniques/technique_id.h"

namespace qrx {

namespace {

using namespace table_makers;

// m_iSensIndex is a position in this list, so inserting or reordering an entry changes what an
// index already held by a record means, and the ladder below has to change with it.
constexpr std::array<float, 34> kScaleValues{2e-1f,  1e-1f,  4e-2f,  1e-2f,  5e-3f,  2e-3f,  1e-3f, 5e-4f,  2e-4f,
                                             1e-4f,  5e-5f,  2e-5f,  1e-5f,  5e-6f,  2e-6f,  1e-6f, 5e-7f,  2e-7f,
                                             1e-7f,  5e-8f,  2e-8f,  1e-8f,  5e-9f,  2e-9f,  1e-9f, 5e-10f, 2e-10f,
                                             1e-10f, 5e-11f, 2e-11f, 1e-11f, 5e-12f, 2e-12f, 1e-12f};
// A value takes the first row whose threshold it exceeds. Thresholds lie slightly above a round
// number so that float rounding can't lift an exact entry: 0.1f is a hair over 0.1 but not over
// 0.1001, so it gets index 1, not 0. The top is uneven: 0.045 passes 0.03001 and takes 0.04, while
// 0.03 falls through to 0.01.
constexpr std::array<SensLadderRow, 34> kScaleLadder{{
    {1.001e-1, 0, 2e-1f},    {5.001e-2, 1, 1e-1f},    {3.001e-2, 2, 4e-2f},    {5.001e-3, 3, 1e-2f},
    {2.001e-3, 4, 5e-3f},    {1.001e-3, 5, 2e-3f},    {5.001e-4, 6, 1e-3f},    {2.001e-4, 7, 5e-4f},
    {1.001e-4, 8, 2e-4f},    {5.001e-5, 9, 1e-4f},    {2.001e-5, 10, 5e-5f},   {1.001e-5, 11, 2e-5f},
    {5.001e-6, 12, 1e-5f},   {2.001e-6, 13, 5e-6f},   {1.001e-6, 14, 2e-6f},   {5.001e-7, 15, 1e-6f},
    {2.001e-7, 16, 5e-7f},   {1.001e-7, 17, 2e-7f},   {5.001e-8, 18, 1e-7f},   {2.001e-8, 19, 5e-8f},
    {1.001e-8, 20, 2e-8f},   {5.001e-9, 21, 1e-8f},   {2.001e-9, 22, 5e-9f},   {1.001e-9, 23, 2e-9f},
    {5.001e-10, 24, 1e-9f},  {2.001e-10, 25, 5e-10f}, {1.001e-10, 26, 2e-10f}, {5.001e-11, 27, 1e-10f},
    {2.001e-11, 28, 5e-11f}, {1.001e-11, 29, 2e-11f}, {5.001e-12, 30, 1e-11f}, {2.001e-12, 31, 5e-12f},
    {1.001e-12, 32, 2e-12f}, {5.001e-13, 33, 1e-12f},
}};

// The flag is both the rule's condition and its target, so the rule can switch a flag off but has
// no way to switch one on.
FieldRule Clears(RulePhase phase, const char* flag, const char* field, FieldRule::Op op, double threshold)
{
    FieldRule r;
    r.phase = phase;
    r.flag = flag;
    r.field = field;
    r.op = op;
    r.threshold = threshold;
    r.target = flag;
    r.value = 0;
    return r;
}

// Finds the case for an id or appends an empty one that has just the id. An append can move the
// vector's elements, so a reference from an earlier call stays valid only while later calls find
// their id already present.
TechniqueCase& CaseOf(TechniqueTable& t, int id)
{
    for (TechniqueCase& c : t.cases)
        if (c.id == id) return c;
    t.cases.push_back({});
    t.cases.back().id = id;
    return t.cases.back();
}

// Adds to the bindings the case already has; assigning to c.bindings instead drops what came from
// the first generation.
void Append(TechniqueCase& c, std::initializer_list<MemberBinding> more)
{
    c.bindings.insert(c.bindings.end(), more.begin(), more.end());
}

// Works on a copy, so the first generation's table stays as it is. Where a case is extended with
// Append, its base bindings remain in force; where bindings or rules are assigned, the base's are
// replaced as a whole.
TechniqueTable MakeTable()
{
    using Op = FieldRule::Op;
    TechniqueTable t = CParamPw::Table();
    // The analyzer dialogs list this record's scale when asked to.
    const MemberBinding altLadder = Constant("m_bAltSensLadder", 1);
    const MemberBinding powerList = Constant("m_nSensList", 1);
    // The odd last digit keeps the limit itself on the permitted side: at 0.01 V/s the flag
    // survives, at 0.02 V/s it is cleared.
    const FieldRule autoSensSlowScan = Clears(RulePhase::Both, "m_bAutoSens", "m_fScanRate", Op::Above, 0.010001);
    // Same margin as above: 0.25 V/s keeps the auxiliary recording, 0.3 V/s clears it. The After
    // phase leaves the stored flag alone until the dialog has been answered.
    const FieldRule auxSlowScan = Clears(RulePhase::After, "m_bAuxRecording", "m_fScanRate", Op::Above, 0.25001);

    TechniqueCase& cv = CaseOf(t, TECH_CV);
    cv.className = "CCvPwA";
    Append(cv, {Same("m_bAuxRecord", "m_bAuxRecording")});
    cv.rules = {autoSensSlowScan, auxSlowScan};
    TechniqueCase& lsv = CaseOf(t, TECH_LSV);
    lsv.className = "CLsvPwA";
    Append(lsv, {Same("m_bAuxRecord", "m_bAuxRecording")});
    lsv.rules = {autoSensSlowScan, auxSlowScan};

    TechniqueCase& scv = CaseOf(t, TECH_SCV);
    scv.className = "CScvWkA";
    Append(scv, {altLadder});
    TechniqueCase& tafel = CaseOf(t, TECH_TAFEL);
    tafel.className = "CTafelWkA";
    Append(tafel, {altLadder});

    TechniqueCase& ca = CaseOf(t, TECH_CA);
    ca.className = "CCaPwA";
    Append(ca, {Same("m_bAuxSignal", "m_bAuxRecording")});
    // An interval of 0.005 s keeps the auxiliary recording, since 0.005 is not below 0.004999;
    // 0.002 s clears it.
    ca.rules = {Clears(RulePhase::Both, "m_bAuxRecording", "m_fSampleInterval", Op::Below, 0.004999)};

    const std::pair<int, const char*> listed[] = {{TECH_CC, "CCcWkA"},    {TECH_DPV, "CDpvWk"},  {TECH_NPV, "CNpvWk"},
                                                  {TECH_SWV, "CSwvWk"},   {TECH_DPA, "CDpaWk"},  {TECH_TPA, "CTpaWk"},
                                                  {TECH_DDPA, "CDdpaWk"}, {TECH_DNPV, "CDnpvWk"}};
    // These techniques keep their base bindings untouched; they differ from the first generation
    // in the dialog class and in the constant that selects the sensitivity list.
    for (const auto& [id, cls] : listed) {
        TechniqueCase& c = CaseOf(t, id);
        c.className = cls;
        Append(c, {powerList});
    }

    // The second harmonic case below takes this binding list whole, including what the base table
    // bound, so a binding added here reaches both A.C. dialogs.
    TechniqueCase& acv = CaseOf(t, TECH_ACV);
    acv.className = "CAcvWkB";
    Append(acv, {Same("m_nBiasIndex", "m_iBiasCurrent"), altLadder});
    TechniqueCase& shacv = CaseOf(t, TECH_SHACV);
    shacv.className = "CShacvWkB";
    shacv.bindings = acv.bindings;

    TechniqueCase& it = CaseOf(t, TECH_IT);
    it.className = "CItPwA";
    Append(it, {Same("m_bAuxSignal", "m_bAuxRecording")});
    it.rules = {Clears(RulePhase::After, "m_bAuxRecording", "m_fSampleInterval", Op::Below, 0.004999)};

    TechniqueCase& be = CaseOf(t, TECH_BE);
    be.className = "CBePwA";
    Append(be, {Same("m_nSensitivity", "m_iSensIndex"), Same("m_bAutoSens", "m_bAutoSens")});

    // The binding list is assigned, not appended, so it has to name every member the dialog
    // exchanges. Whole joins an integer dialog member to a float field, as with the frequency and
    // the cycles here.
    TechniqueCase& hmv = CaseOf(t, TECH_HMV);
    hmv.className = "CHmvWk";
    hmv.bindings = {Same("m_fInitE", "m_fInitE"),
                    Same("m_fFinalE", "m_fFinalE"),
                    Same("m_fIncrE", "m_fIncrE"),
                    Same("m_fRotationRate", "m_fRotationRate"),
                    Whole("m_nModFrequency", "m_fFrequency"),
                    Same("m_fModAmplitude", "m_fAmplitude"),
                    Whole("m_nCycles", "m_fCycles"),
                    Same("m_fQuietTime", "m_fQuietTime"),
                    Same("m_nSensIndex", "m_iSensIndex"),
                    altLadder};

    TechniqueCase& imp = CaseOf(t, TECH_IMP);
    imp.className = "CImpWkA";
    imp.bindings = {Same("m_fInitE", "m_fInitE"), Same("m_fHighFreq", "m_fHighFreq"), Same("m_fLowFreq", "m_fLowFreq"),
                    Same("m_fAmplitude", "m_fAmplitude"), Same("m_fQuietTime", "m_fQuietTime")};
    // The dialog's four cycle counts start at element 1 of the record: m_nCycles[0] is
    // m_fBandCycles[1] and m_nCycles[3] is m_fBandCycles[4]. Element 0 is left to the
    // single-frequency impedance techniques below.
    for (int i = 0; i < 4; ++i) imp.bindings.push_back(Whole(At("m_nCycles", i), At("m_fBandCycles", i + 1)));
    for (int i = 0; i < 9; ++i) imp.bindings.push_back(Same(At("m_nBandSens", i), At("m_iImpSensIndex", i)));
    imp.bindings.push_back(Same("m_bFtMode", "m_bFtMode"));
    for (int i = 0; i < 4; ++i) imp.bindings.push_back(Same(At("m_nPointsIndex", i), At("m_iBandPoints", i)));

    // The two hold times are kept in step times 2 and 3, which the multi-potential and
    // multi-current steps also use for their steps 3 and 4. Editing one technique therefore
    // changes what the other shows.
    TechniqueCase& cp = CaseOf(t, TECH_CP);
    cp.className = "CCpWkC";
    Append(cp, {Same("m_fHighEHoldTime", "m_fStepTime[2]"), Same("m_fLowEHoldTime", "m_fStepTime[3]"),
                Same("m_bAuxSignal", "m_bAuxRecording")});
    cp.rules = {Clears(RulePhase::Both, "m_bAuxRecording", "m_fSampleInterval", Op::Below, 0.0004999)};

    TechniqueCase& psa = CaseOf(t, TECH_PSA);
    psa.className = "CPsaWk";
    psa.bindings = {Same("m_fDepositionE", "m_fDepositE"), Same("m_fFinalE", "m_fFinalE"),
                    Same("m_fDepositionTime", "m_fDepositTime"), Same("m_fStripCurrent", "m_fCathodicCurrent"),
                    Same("m_fQuietTime", "m_fQuietTime")};

    TechniqueCase& impt = CaseOf(t, TECH_IMPT);
    impt.className = "CImptWk";
    impt.bindings = {Same("m_fInitE", "m_fInitE"),
                     Same("m_fAmplitude", "m_fAmplitude"),
                     Same("m_fFrequency", "m_fFrequency"),
                     Whole("m_nCycles", "m_fBandCycles[0]"),
                     Same("m_fSampleInterval", "m_fSampleInterval"),
                     Same("m_fRunTime", "m_fRunTime"),
                     Same("m_fQuietTime", "m_fQuietTime"),
                     Same("m_nSensIndex", "m_iImpSensIndex[0]")};

    // Only the dialog class is changed for these two; bindings and rules stay those of the first
    // generation.
    CaseOf(t, TECH_CPCR).className = "CCpcrWk";
    CaseOf(t, TECH_OCPT).className = "COcptWka";

    TechniqueCase& impe = CaseOf(t, TECH_IMPE);
    impe.className = "CImpEWk";
    impe.bindings = {Same("m_fInitE", "m_fInitE"),         Same("m_fFinalE", "m_fFinalE"),
                     Same("m_fIncrE", "m_fIncrE"),         Same("m_fAmplitude", "m_fAmplitude"),
                     Same("m_fFrequency", "m_fFrequency"), Whole("m_nCycles", "m_fBandCycles[0]"),
                     Same("m_fQuietTime", "m_fQuietTime"), Same("m_nSensIndex", "m_iImpSensIndex[0]")};

    // Twelve steps: steps 7 to 12 keep their potentials (currents) in the sweeps' initial
    // potentials and their times in the sweeps' final potentials.
    for (int id : {TECH_STEP, TECH_ISTEP}) {
        TechniqueCase& c = CaseOf(t, id);
        const bool step = id == TECH_STEP;
        const char* level = step ? "m_fStepE" : "m_fStepCurrent";
        c.className = step ? "CStepWkB" : "CCpcs";
        // The list is rebuilt from nothing, because a base binding left in place would tie the
        // same dialog member to a field twice.
        c.bindings.clear();
        for (int i = 0; i < 6; ++i) c.bindings.push_back(Same(At(level, i), At("m_fStepE", i)));
        // Step 7 goes to m_fSweepInitE[0] and step 12 to m_fSweepInitE[5]; their times go to the
        // same elements of m_fSweepFinalE. Twelve-step values and sweep potentials thus overwrite
        // each other.
        for (int i = 0; i < 6; ++i) c.bindings.push_back(Same(At(level, i + 6), At("m_fSweepInitE", i)));
        for (int i = 0; i < 6; ++i) c.bindings.push_back(Same(At("m_fStepTime", i), At("m_fStepTime", i)));
        for (int i = 0; i < 6; ++i) c.bindings.push_back(Same(At("m_fStepTime", i + 6), At("m_fSweepFinalE", i)));
        if (step)
            Append(c, {Same("m_fInitE", "m_fInitE"), Whole("m_nCycles", "m_fCycles"),
                       Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fQuietTime", "m_fQuietTime"),
                       Same("m_nSensitivity", "m_iSensIndex"), powerList});
        else
            Append(c, {Whole("m_nCycles", "m_fCycles"), Same("m_fSampleInterval", "m_fSampleInterval"),
                       Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE")});
    }

    // Cases that CaseOf appended stand at the end until here; the sort brings the table into
    // ascending id order.
    std::stable_sort(t.cases.begin(), t.cases.end(),
                     [](const TechniqueCase& a, const TechniqueCase& b) { return a.id < b.id; });
    return t;
}

} // namespace

// The slots refer to this record's own members, so the list must not outlive the record. It hides
// the base version, and the new fields would be unknown to the bindings if the base list were
// used.
FieldList CParamPwA::Fields()
{
    FieldList f = CParamPw::Fields();
    f.Add("m_bFtMode", m_bFtMode)
        .Add("m_iImpSensIndex", m_iImpSensIndex)
        .Add("m_iBiasCurrent", m_iBiasCurrent)
        .Add("m_iBandPoints", m_iBandPoints);
    return f;
}

const TechniqueTable& CParamPwA::Table()
{
    static const TechniqueTable table = MakeTable();
    return table;
}

const SensitivityScale& CParamPwA::Scale()
{
    static const SensitivityScale scale{kScaleValues, kScaleLadder, SensitivityScale::BelowLast::Keep, 0, {}, -1};
    return scale;
}

// Example for the sweep-step dialog: index 7 (5e-4 A/V) opens at position 2 (1e-3), which is
// nearer by ratio than 1e-4. After OK, 1e-3 exceeds the 5.001e-4 threshold and comes back as index
// 6. The final false leaves a negative stripping current with its sign.
int CParamPwA::EditParameters()
{
    // The sweep-step dialog's power list is 0.2 A/V and the decades, not this record's scale.
    static const ForeignList lists[] = {{TECH_SSF, PowerStepList()}};
    return EditWithLists(*this, lists, false);
}

void CParamPwA::ApplySensitivityIndexes() { Scale().ApplyIndex(m_iSensIndex, m_fSensitivity); }

void CParamPwA::SetSensitivityIndex() { Scale().SetIndexFromValue(m_iTechnique, m_iSensIndex, m_fSensitivity); }

void CParamPwA::CheckParameters() { CheckParameters(CurrentParamCheckEnvironment()); }

// The three values are positional and follow the member order of CheckVariant, so reordering that
// struct silently changes which rules run here.
void CParamPwA::CheckParameters(const ParamCheckEnvironment& env) { RunChecks(env, {false, false, true}); }

} // namespace qrx
