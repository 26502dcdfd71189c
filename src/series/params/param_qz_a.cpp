/*
 * Builds the technique table of the generation A record and ties that record to it. The table
 * starts as a copy of the first generation's; technique by technique, cases then get another
 * dialog class, more bindings between dialog and record members, or new rules that clear recording
 * options. Bindings and rules name record members by string, and Fields() supplies the members
 * under those same names, so a renamed member must be changed in both places. The finished table
 * is built once and shared by all records of this type.
 */
#include "series/params/param_qz_a.h"

#include <string>

#include "series/params/table_makers.h"
#include "techniques/technique_id.h"

namespace qrx {

namespace {

using namespace table_makers;

// `target` is cleared when `field` lies beyond `threshold` (strictly), or, without a field,
// whenever `flag` is set.
FieldRule Clears(RulePhase phase, const char* target, const char* field, FieldRule::Op op, double threshold,
                 const char* flag = nullptr)
{
    FieldRule r;
    r.phase = phase;
    // Without a separate flag the target guards itself, so the rule concerns only an option that
    // is switched on.
    r.flag = flag ? flag : target;
    r.field = field;
    r.op = op;
    r.threshold = threshold;
    r.target = target;
    r.value = 0;
    return r;
}

// One recording option rules out another: with `winner` set, `loser` is cleared after OK.
FieldRule Excludes(const char* winner, const char* loser)
{
    // The winner becomes the guarding flag and no field is compared: Excludes("m_bQcmOn",
    // "m_bAuxRecording") clears m_bAuxRecording when m_bQcmOn is set.
    FieldRule r = Clears(RulePhase::After, loser, "", FieldRule::Op::Always, 0, winner);
    return r;
}

// Returns the first case with this id, or appends an empty one that carries only the id. Appending
// may move the existing cases, so finish with one returned reference before asking for the next,
// as MakeTable does.
TechniqueCase& CaseOf(TechniqueTable& t, int id)
{
    for (TechniqueCase& c : t.cases)
        if (c.id == id) return c;
    t.cases.push_back({});
    t.cases.back().id = id;
    return t.cases.back();
}

// Adds behind the bindings already there and does not look for duplicates; a case that must drop
// its inherited bindings has to clear or assign them instead.
void Append(TechniqueCase& c, std::initializer_list<MemberBinding> more)
{
    c.bindings.insert(c.bindings.end(), more.begin(), more.end());
}

TechniqueTable MakeTable()
{
    using Op = FieldRule::Op;
    constexpr RulePhase kBoth = RulePhase::Both;
    constexpr RulePhase kAfter = RulePhase::After;
    constexpr RulePhase kBefore = RulePhase::Before;
    // A copy, so the changes below leave the first generation's own table as it was.
    TechniqueTable t = CParamQz::Table();

    // The sweeps: the microbalance up to 0.25 V/s, auxiliary recording too, the high resolution
    // ADC up to 0.5 V/s; of the three, the microbalance wins over both others and auxiliary
    // recording over the ADC.
    const std::vector<FieldRule> sweepRules{
        Clears(kBoth, "m_bAutoSens", "m_fScanRate", Op::Above, 0.010001),
        Clears(kBoth, "m_bQcmOn", "m_fScanRate", Op::Above, 0.25001),
        Clears(kAfter, "m_bAuxRecording", "m_fScanRate", Op::Above, 0.25001),
        Clears(kAfter, "m_bHighResolutionAdc", "m_fScanRate", Op::Above, 0.500001),
        Excludes("m_bQcmOn", "m_bAuxRecording"),
        Excludes("m_bQcmOn", "m_bHighResolutionAdc"),
        Excludes("m_bAuxRecording", "m_bHighResolutionAdc"),
    };
    for (int id : {TECH_CV, TECH_LSV}) {
        TechniqueCase& c = CaseOf(t, id);
        c.className = id == TECH_CV ? "CCvQzA" : "CLsvQzA";
        Append(c, {Same("m_bAuxRecord", "m_bAuxRecording"), Same("m_bHighResAdc", "m_bHighResolutionAdc")});
        // Replaces the inherited rules. The speed limits stand ahead of the exclusions: taken in
        // that order, 0.3 V/s first clears the microbalance flag, which then no longer costs the
        // ADC its setting.
        c.rules = sweepRules;
    }

    // Only the dialog class and bindings change here; rules already in the case stay in force.
    TechniqueCase& tafel = CaseOf(t, TECH_TAFEL);
    tafel.className = "CTafelWkA";
    Append(tafel, {Same("m_nSensIndex", "m_iSensIndex"), Same("m_bAutoSens", "m_bAutoSens")});

    TechniqueCase& ca = CaseOf(t, TECH_CA);
    ca.className = "CCaQzA";
    Append(ca, {Same("m_bAuxSignal", "m_bAuxRecording")});
    // The limit sits just under 5 ms because the interval is a float: 0.005 is stored as about
    // 0.00499999989, which a plain 0.005 would count as too short.
    ca.rules = {Clears(kBoth, "m_bQcmOn", "m_fSampleInterval", Op::Below, 0.004999),
                Clears(kBoth, "m_bAuxRecording", "m_fSampleInterval", Op::Below, 0.004999),
                Excludes("m_bQcmOn", "m_bAuxRecording"), Excludes("m_bQcmOn", "m_bHighResolutionAdc")};

    TechniqueCase& acv = CaseOf(t, TECH_ACV);
    acv.className = "CAcvQza";
    Append(acv, {Same("m_nBiasIndex", "m_iBiasCurrent"), Same("m_bQcmOn", "m_bQcmOn")});

    TechniqueCase& shacv = CaseOf(t, TECH_SHACV);
    shacv.className = "CShacvWkB";
    Append(shacv, {Same("m_bAutoSens", "m_bAutoSens"), Same("m_nBiasIndex", "m_iBiasCurrent")});

    TechniqueCase& it = CaseOf(t, TECH_IT);
    it.className = "CItQzA";
    Append(it, {Same("m_bAuxSignal", "m_bAuxRecording"), Same("m_bHighResAdc", "m_bHighResolutionAdc")});
    // An interval of 0.003 s loses the microbalance and auxiliary recording but keeps the ADC,
    // whose limit is 2 ms.
    it.rules = {Clears(kBefore, "m_bQcmOn", "m_fSampleInterval", Op::Below, 0.004999),
                Clears(kAfter, "m_bQcmOn", "m_fSampleInterval", Op::Below, 0.004999),
                Clears(kAfter, "m_bAuxRecording", "m_fSampleInterval", Op::Below, 0.004999),
                Clears(kAfter, "m_bHighResolutionAdc", "m_fSampleInterval", Op::Below, 0.0019999),
                Excludes("m_bQcmOn", "m_bAuxRecording"),
                Excludes("m_bQcmOn", "m_bHighResolutionAdc"),
                Excludes("m_bAuxRecording", "m_bHighResolutionAdc")};

    TechniqueCase& be = CaseOf(t, TECH_BE);
    be.className = "CBeQzA";
    Append(be, {Same("m_nSensitivity", "m_iSensIndex"), Same("m_bAutoSens", "m_bAutoSens")});

    TechniqueCase& cp = CaseOf(t, TECH_CP);
    cp.className = "CCpQzA";
    Append(cp, {Same("m_bAuxSignal", "m_bAuxRecording")});
    cp.rules = {Clears(kBoth, "m_bQcmOn", "m_fSampleInterval", Op::Below, 0.004999),
                Clears(kBoth, "m_bAuxRecording", "m_fSampleInterval", Op::Below, 0.004999),
                Excludes("m_bQcmOn", "m_bAuxRecording")};

    TechniqueCase& ocpt = CaseOf(t, TECH_OCPT);
    ocpt.className = "COcptQzA";
    // Assigned, not appended: these five bindings replace whatever the case inherited.
    ocpt.bindings = {Same("m_fRunTime", "m_fRunTime"), Same("m_fSampleInterval", "m_fSampleInterval"),
                     Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE"), Same("m_bQcmOn", "m_bQcmOn")};
    ocpt.rules = {Clears(kBoth, "m_bQcmOn", "m_fSampleInterval", Op::Below, 0.004999)};

    // Twelve steps: steps 7 to 12 keep their potentials (currents) in the sweeps' initial
    // potentials and their times in the sweeps' final potentials.
    TechniqueCase& step = CaseOf(t, TECH_STEP);
    step.className = "CStepWkB";
    step.bindings.clear();
    for (int i = 0; i < 6; ++i) step.bindings.push_back(Same(At("m_fStepE", i), At("m_fStepE", i)));
    for (int i = 0; i < 6; ++i) step.bindings.push_back(Same(At("m_fStepTime", i), At("m_fStepTime", i)));
    // The record's step arrays hold only six entries, so dialog step index 6 goes to
    // m_fSweepInitE[0] and index 11 to m_fSweepInitE[5]. Editing these steps therefore overwrites
    // the sweep potentials.
    for (int i = 0; i < 6; ++i) step.bindings.push_back(Same(At("m_fStepE", i + 6), At("m_fSweepInitE", i)));
    for (int i = 0; i < 6; ++i) step.bindings.push_back(Same(At("m_fStepTime", i + 6), At("m_fSweepFinalE", i)));
    Append(step, {Same("m_fInitE", "m_fInitE"), Whole("m_nCycles", "m_fCycles"),
                  Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fQuietTime", "m_fQuietTime"),
                  Same("m_nSensitivity", "m_iSensIndex")});

    // Sets no class name, so the one from the copied table stays.
    TechniqueCase& istep = CaseOf(t, TECH_ISTEP);
    istep.bindings.clear();
    // Currents share m_fStepE with the potentials of the multi-potential technique, so values
    // entered for one technique turn up in the other, read in another unit.
    for (int i = 0; i < 6; ++i) istep.bindings.push_back(Same(At("m_fStepCurrent", i), At("m_fStepE", i)));
    for (int i = 0; i < 6; ++i) istep.bindings.push_back(Same(At("m_fStepTime", i), At("m_fStepTime", i)));
    for (int i = 0; i < 6; ++i) istep.bindings.push_back(Same(At("m_fStepCurrent", i + 6), At("m_fSweepInitE", i)));
    for (int i = 0; i < 6; ++i) istep.bindings.push_back(Same(At("m_fStepTime", i + 6), At("m_fSweepFinalE", i)));
    Append(istep, {Whole("m_nCycles", "m_fCycles"), Same("m_fSampleInterval", "m_fSampleInterval"),
                   Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE")});
    return t;
}

} // namespace

// Extends the first generation's list instead of repeating it. The method is not virtual: called
// through a CParamQz reference, it yields the list without the three added fields.
FieldList CParamQzA::Fields()
{
    FieldList f = CParamQz::Fields();
    f.Add("m_bAuxRecording", m_bAuxRecording)
        .Add("m_bHighResolutionAdc", m_bHighResolutionAdc)
        .Add("m_iBiasCurrent", m_iBiasCurrent);
    return f;
}

const TechniqueTable& CParamQzA::Table()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const TechniqueTable table = MakeTable();
    return table;
}

// Hides the first generation's method without overriding it; call it on the CParamQzA object
// itself, or the older version runs.
int CParamQzA::EditParameters() { return EditSeriesRecord(*this); }

} // namespace qrx
