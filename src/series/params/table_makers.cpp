/*
 * Builds the plain data that technique tables consist of: bindings between dialog members and
 * record fields, rules, and the cases that hold them. Nothing here reads or changes a record;
 * fields and members are named by strings, which are resolved when a table is run. The specific
 * rule makers fill in fixed names and limits and pass them to a few general ones. Rules act in
 * list order, so the order in which they are returned matters.
 */
#include "series/params/table_makers.h"

#include <utility>

#include "techniques/technique_id.h"

namespace qrx::table_makers {

// The two index ranges advance together but may start apart: at 2, from 0 and count 3 bind
// member[2] to member[4] to field[0] to field[2]. A count of zero or less adds nothing.
void Elements(std::vector<MemberBinding>& out, const std::string& member, int at, const std::string& field, int from,
              int count, BindKind kind)
{
    for (int k = 0; k < count; ++k) out.push_back(Bind(At(member, at + k), At(field, from + k), kind));
}

TechniqueCase Case(int id, const char* className, std::vector<MemberBinding> bindings, std::vector<FieldRule> rules,
                   std::vector<DerivedField> derived)
{
    TechniqueCase c;
    c.id = id;
    c.className = className;
    c.bindings = std::move(bindings);
    c.rules = std::move(rules);
    c.derived = std::move(derived);
    return c;
}

TechniqueCase Case(int id, const char* className, std::vector<MemberBinding> bindings,
                   std::vector<DerivedField> derived)
{
    return Case(id, className, std::move(bindings), {}, std::move(derived));
}

std::vector<DerivedField> CyclesFromSegments() { return {{"m_fCycles", "m_fSegments"}}; }

// Appends to an existing case, keeping the derived fields it already has.
void CyclesFromSegments(TechniqueCase& c) { c.derived.push_back({"m_fCycles", "m_fSegments"}); }

// Makes 35 bindings: five arrays of six elements, then five single members. The step sample
// interval is the one member whose field has another name, m_fRunTime.
TechniqueCase SweepStepCase()
{
    std::vector<MemberBinding> b;
    for (const char* array : {"m_fSweepInitE", "m_fSweepFinalE", "m_fSweepScanRate", "m_fStepE", "m_fStepTime"})
        for (int i = 0; i < 6; ++i) b.push_back(Same(At(array, i)));
    for (MemberBinding m : {Same("m_fInitE"), Same("m_fSampleInterval"), Same("m_fStepSampleInterval", "m_fRunTime"),
                            Same("m_fQuietTime"), Same("m_iSensIndex")})
        b.push_back(m);
    return Case(TECH_SSF, "CSsf", b);
}

// An empty flag makes the rule independent of any option, and an empty divisor compares the field
// itself.
FieldRule Clear(RulePhase phase, const std::string& flag, const std::string& field, FieldRule::Op op, double threshold,
                const std::string& target, const std::string& divisor)
{
    FieldRule r;
    r.phase = phase;
    r.flag = flag;
    r.field = field;
    r.divisor = divisor;
    r.op = op;
    r.threshold = threshold;
    r.target = target;
    r.value = 0;
    return r;
}

FieldRule ClearAbove(RulePhase phase, const std::string& field, double threshold, const std::string& target)
{
    return Clear(phase, "", field, FieldRule::Op::Above, threshold, target);
}

FieldRule ClearBelow(RulePhase phase, const std::string& field, double threshold, const std::string& target)
{
    return Clear(phase, "", field, FieldRule::Op::Below, threshold, target);
}

FieldRule RatioRule(RulePhase phase, double limit, const std::string& flag)
{
    return Clear(phase, flag, "m_fScanRate", FieldRule::Op::Above, limit, "m_bAutoSens", "m_fSampleInterval");
}

FieldRule AtLeast(RulePhase phase, const std::string& flag, const std::string& target, double value)
{
    FieldRule r;
    r.phase = phase;
    r.flag = flag;
    r.target = target;
    r.action = FieldRule::Action::AtLeast;
    r.value = value;
    return r;
}

// Applies only after OK, so both options may still be set when the dialog opens.
FieldRule Precedence(const std::string& flag, const std::string& target)
{
    FieldRule r;
    r.phase = RulePhase::After;
    r.flag = flag;
    r.target = target;
    r.value = 0;
    return r;
}

// The flag is also the target, so the rule does nothing once recording is off.
FieldRule AuxNeedsInterval(RulePhase phase, double limit)
{
    return Clear(phase, "m_bAuxRecording", "m_fSampleInterval", FieldRule::Op::Below, limit, "m_bAuxRecording");
}

FieldRule AuxMillivoltInterval() { return AtLeast(RulePhase::Both, "m_bAuxRecording", "m_fSampleInterval", 0.001); }

// The order matters. The ratio is tested before the interval is raised: 0.008 over 0.0005 is 16
// and clears automatic sensitivity, although 0.001 would give 8. Recording that is too fast is
// switched off before the last rule, which then leaves the interval alone.
std::vector<FieldRule> FastSweepRules(double auxScanRate)
{
    return {
        RatioRule(RulePhase::Both, 10.001, "m_bAutoSens"),
        Clear(RulePhase::Both, "m_bAuxRecording", "m_fScanRate", FieldRule::Op::Above, auxScanRate, "m_bAuxRecording"),
        AuxMillivoltInterval()};
}

FieldRule Magnitude(RulePhase phase, const std::string& target)
{
    FieldRule r;
    r.phase = phase;
    r.target = target;
    r.action = FieldRule::Action::Magnitude;
    return r;
}

FieldRule StrippingCurrentMagnitude() { return Magnitude(RulePhase::Before, "m_fCathodicCurrent"); }

// The case is taken by value, so the one-channel original stays intact while its id, rules and
// derived fields carry over. The added bindings come last.
TechniqueCase TwoChannel(TechniqueCase c, const char* className, const std::vector<MemberBinding>& electrode2)
{
    c.className = className;
    for (const MemberBinding& b : electrode2) c.bindings.push_back(b);
    return c;
}

} // namespace qrx::table_makers
