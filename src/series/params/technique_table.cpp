/*
 * Runs the edit dialog of a record from a table instead of code written for each technique. The
 * case for the technique is found, its rules adjust the record, and its bindings copy fields into
 * a bag of named members that the dialog edits. After OK the bag is copied back, the rules run
 * again for the later phase, and derived fields are filled last. The record is reached only
 * through its FieldList, so a misspelled field name is passed over or reads as 0 and raises no
 * error.
 */
#include "series/params/technique_table.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/text/checked_number.h"
#include "platform/ui/command.h"
#include "techniques/param_rules.h"

namespace qrx {

// The second class needs both its name and a selector field. Without listed values any nonzero
// selector chooses it; with them, the truncated selector must be in the list, so 2.7 matches a
// listed 2.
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

// A technique that the two-channel table lacks falls back to the one-channel table even with the
// flag set.
const TechniqueTable& TableForChannels(const TechniqueTable& oneChannel, const TechniqueTable& twoChannel,
                                       int twoChannelFlag, int id)
{
    return twoChannelFlag != 0 && twoChannel.Find(id) ? twoChannel : oneChannel;
}

namespace {

bool RuleHolds(const FieldRule& rule, const FieldList& fields)
{
    if (!rule.flag.empty() && fields.Get(rule.flag) == 0.0) return false;
    if (rule.op == FieldRule::Op::Always) return true;
    double x = fields.Get(rule.field);
    if (!rule.divisor.empty()) x /= fields.Get(rule.divisor); // a zero divisor gives an infinity
    // Both comparisons are strict, so a value equal to the threshold doesn't trigger the rule.
    // Zero over zero is NaN, which fails both.
    return rule.op == FieldRule::Op::Above ? x > rule.threshold : x < rule.threshold;
}

bool InPhase(RulePhase rule, RulePhase phase) { return rule == RulePhase::Both || rule == phase; }

// "name[i]" -> name and i; a plain name -> itself and 0.
std::pair<std::string, std::size_t> MemberElement(const std::string& member)
{
    const std::size_t open = member.find('[');
    if (open == std::string::npos || member.back() != ']') return {member, 0};
    std::size_t i = 0;
    // Builds the index digit by digit, so "[12]" gives 1 and then 12. The characters aren't
    // checked, so names must hold a plain decimal index.
    for (std::size_t k = open + 1; k + 1 < member.size(); ++k) i = i * 10 + std::size_t(member[k] - '0');
    return {member.substr(0, open), i};
}

void Put(MemberBag& bag, const std::string& member, double value)
{
    const auto [name, i] = MemberElement(member);
    std::vector<double>& values = bag[name];
    // Elements may arrive in any order: writing index 3 first makes four values, the lower ones 0
    // until they are set.
    if (values.size() <= i) values.resize(i + 1, 0.0);
    values[i] = value;
}

bool Take(const MemberBag& bag, const std::string& member, double& value)
{
    const auto [name, i] = MemberElement(member);
    const auto it = bag.find(name);
    if (it == bag.end() || it->second.size() <= i) return false;
    value = it->second[i];
    return true;
}

} // namespace

// Rules act one after another on the live record, so a later rule sees what an earlier one
// changed.
void ApplyFieldRules(const std::vector<FieldRule>& rules, RulePhase phase, const FieldList& fields)
{
    for (const FieldRule& rule : rules) {
        if (!InPhase(rule.phase, phase) || !RuleHolds(rule, fields)) continue;
        if (rule.action == FieldRule::Action::Magnitude) {
            const double v = fields.Get(rule.target);
            if (v < 0.0) fields.Set(rule.target, -v);
            continue;
        }
        if (rule.action == FieldRule::Action::AtLeast && !(fields.Get(rule.target) < rule.value)) continue;
        fields.Set(rule.target, rule.value);
    }
}

MemberBag MembersIn(const TechniqueCase& c, const FieldList& fields)
{
    MemberBag bag;
    for (const MemberBinding& b : c.bindings) {
        const FieldSlot* f = fields.Find(b.field);
        // An unknown field leaves its member out of the bag; a constant has no field and must pass
        // this check.
        if (!f && b.kind != BindKind::ConstantIn) continue;
        switch (b.kind) {
        case BindKind::Same: Put(bag, b.member, fields.Get(b.field)); break;
        case BindKind::Whole: Put(bag, b.member, TruncToInt(fields.Get(b.field))); break;
        case BindKind::MinusOne: Put(bag, b.member, TruncToInt(fields.Get(b.field) - 1.0)); break;
        case BindKind::ValueList: {
            // -1 means that the field equals none of the listed values. If a value is listed
            // twice, the last position wins.
            int position = -1;
            const double v = fields.Get(b.field);
            for (std::size_t k = 0; k < b.values.size(); ++k)
                if (v == static_cast<double>(b.values[k])) position = int(k);
            Put(bag, b.member, position);
            break;
        }
        // Adding a tenth before truncating lifts a value just under a whole number: 2.95 becomes
        // 3, but 2.85 stays 2.
        case BindKind::TenthUp: Put(bag, b.member, TruncToInt(fields.Get(b.field) + 0.1)); break;
        case BindKind::ConstantIn: Put(bag, b.member, TruncToInt(b.constant)); break;
        case BindKind::BackOnly: break;
        }
    }
    return bag;
}

// Reverses the bindings after OK. A member missing from the bag leaves its field as it was.
void MembersBack(const TechniqueCase& c, const MemberBag& bag, const FieldList& fields)
{
    for (const MemberBinding& b : c.bindings) {
        if (b.kind == BindKind::ConstantIn) continue;
        double v = 0.0;
        if (!fields.Find(b.field) || !Take(bag, b.member, v)) continue;
        switch (b.kind) {
        case BindKind::MinusOne: fields.Set(b.field, v + 1.0); break;
        case BindKind::ValueList:
            // A position of -1 or past the end keeps the old field value, so an unlisted value
            // survives if no choice is made.
            if (v >= 0.0 && v < static_cast<double>(b.values.size()))
                fields.Set(b.field, b.values[platform::TruncHeld<std::size_t>(v)]);
            break;
        default: fields.Set(b.field, v); break;
        }
    }
}

// The bag is a working copy, so Cancel drops the dialog's edits, but changes made by the rules
// before it remain in the record. An empty runner counts as Cancel.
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
    // Derived fields come after the rules so that they copy the corrected source values.
    for (const DerivedField& d : c->derived) fields.Set(d.target, fields.Get(d.source));
    return EditOutcome::Edited;
}

} // namespace qrx
