#include "series/params/technique_table.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/command.h"
#include "techniques/param_rules.h"

namespace qrx {

const std::string& TechniqueCase::ClassFor(const FieldList& fields) const
{
    if (secondClassName.empty() || selector.empty()) return className;
    const double v = fields.Get(selector);
    const bool second = selectorValues.empty() ? v != 0.0
                                               : std::find(selectorValues.begin(), selectorValues.end(),
                                                           TruncToInt(v)) != selectorValues.end();
    return second ? secondClassName : className;
}

const TechniqueCase* TechniqueTable::Find(int id) const
{
    for (const TechniqueCase& c : cases)
        if (c.id == id) return &c;
    return nullptr;
}

namespace {

bool RuleHolds(const FieldRule& rule, const FieldList& fields)
{
    if (!rule.flag.empty() && fields.Get(rule.flag) == 0.0) return false;
    if (rule.op == FieldRule::Op::Always) return true;
    double x = fields.Get(rule.field);
    if (!rule.divisor.empty()) x /= fields.Get(rule.divisor); // a zero divisor gives an infinity
    return rule.op == FieldRule::Op::Above ? x > rule.threshold : x < rule.threshold;
}

bool InPhase(RulePhase rule, RulePhase phase) { return rule == RulePhase::Both || rule == phase; }

} // namespace

void ApplyFieldRules(const std::vector<FieldRule>& rules, RulePhase phase, const FieldList& fields)
{
    for (const FieldRule& rule : rules) {
        if (!InPhase(rule.phase, phase) || !RuleHolds(rule, fields)) continue;
        if (rule.action == FieldRule::Action::AtLeast && !(fields.Get(rule.target) < rule.value)) continue;
        fields.Set(rule.target, rule.value);
    }
}

MemberBag MembersIn(const TechniqueCase& c, const FieldList& fields)
{
    MemberBag bag;
    for (const MemberBinding& b : c.bindings) {
        const FieldSlot* f = fields.Find(b.field);
        switch (b.kind) {
        case BindKind::Same:
            if (!f) break;
            bag[b.member] = f->real ? MemberValue::Real(*f->real) : MemberValue::Whole(*f->whole);
            break;
        case BindKind::Whole:
            if (f) bag[b.member] = MemberValue::Whole(TruncToInt(fields.Get(b.field)));
            break;
        case BindKind::MinusOne:
            if (f) bag[b.member] = MemberValue::Whole(TruncToInt(fields.Get(b.field) - 1.0));
            break;
        case BindKind::ValueList: {
            if (!f) break;
            int position = -1;
            const double v = fields.Get(b.field);
            for (std::size_t k = 0; k < b.values.size(); ++k)
                if (v == static_cast<double>(b.values[k])) position = int(k);
            bag[b.member] = MemberValue::Whole(position);
            break;
        }
        case BindKind::TenthUp:
            if (f) bag[b.member] = MemberValue::Whole(TruncToInt(fields.Get(b.field) + 0.1));
            break;
        case BindKind::ConstantIn: bag[b.member] = MemberValue::Whole(TruncToInt(b.constant)); break;
        case BindKind::BackOnly: break;
        }
    }
    return bag;
}

void MembersBack(const TechniqueCase& c, const MemberBag& bag, const FieldList& fields)
{
    for (const MemberBinding& b : c.bindings) {
        if (b.kind == BindKind::ConstantIn) continue;
        const auto it = bag.find(b.member);
        if (it == bag.end() || !fields.Find(b.field)) continue;
        const MemberValue& m = it->second;
        const double v = m.whole ? static_cast<double>(m.integer) : static_cast<double>(m.real);
        switch (b.kind) {
        case BindKind::MinusOne: fields.Set(b.field, v + 1.0); break;
        case BindKind::ValueList:
            if (m.whole && m.integer >= 0 && std::size_t(m.integer) < b.values.size())
                fields.Set(b.field, b.values[std::size_t(m.integer)]);
            break;
        default: fields.Set(b.field, v); break;
        }
    }
}

EditOutcome RunTechniqueTable(const TechniqueTable& table, int technique, const FieldList& fields,
                              RecordDialogRunner runner, std::vector<std::string>& notes)
{
    const TechniqueCase* c = table.Find(technique);
    if (!c) return EditOutcome::NoCase;
    ApplyFieldRules(c->rules, RulePhase::Before, fields);
    MemberBag bag = MembersIn(*c, fields);
    if (!runner || runner(c->ClassFor(fields), bag, notes) != platform::IDOK) return EditOutcome::Cancelled;
    MembersBack(*c, bag, fields);
    ApplyFieldRules(c->rules, RulePhase::After, fields);
    for (const DerivedField& d : c->derived) fields.Set(d.target, fields.Get(d.source));
    return EditOutcome::Edited;
}

} // namespace qrx
