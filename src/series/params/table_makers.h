// The makers the series records write their technique tables with: bindings of dialog members
// to record fields, cases, and the option rules before and after the dialog. A record's .cpp
// says `using namespace table_makers;` and writes its table with these alone.
#pragma once

#include <string>
#include <vector>

#include "series/params/technique_table.h"

namespace qrx::table_makers {

// ---- Bindings ----

inline MemberBinding Bind(const std::string& member, const std::string& field, BindKind kind)
{
    return {member, field, kind, 0, {}};
}
inline MemberBinding Same(const std::string& member, const std::string& field)
{
    return Bind(member, field, BindKind::Same);
}
// A member named as its field.
inline MemberBinding Same(const std::string& both) { return Same(both, both); }
inline MemberBinding Whole(const std::string& member, const std::string& field)
{
    return Bind(member, field, BindKind::Whole);
}
inline MemberBinding MinusOne(const std::string& member, const std::string& field)
{
    return Bind(member, field, BindKind::MinusOne);
}
inline MemberBinding BackOnly(const std::string& member, const std::string& field)
{
    return Bind(member, field, BindKind::BackOnly);
}
inline MemberBinding Constant(const std::string& member, double value)
{
    return {member, "", BindKind::ConstantIn, value, {}};
}
// "name[i]"
inline std::string At(const std::string& name, int i) { return name + "[" + std::to_string(i) + "]"; }

// Elements `from`.. of the array field `field`, `count` of them, into the dialog's array member
// `member` from its element `at`.
void Elements(std::vector<MemberBinding>& out, const std::string& member, int at, const std::string& field, int from,
              int count, BindKind kind = BindKind::Same);

// ---- Cases ----

TechniqueCase Case(int id, const char* className, std::vector<MemberBinding> bindings,
                   std::vector<FieldRule> rules = {}, std::vector<DerivedField> derived = {});
TechniqueCase Case(int id, const char* className, std::vector<MemberBinding> bindings,
                   std::vector<DerivedField> derived);

// After OK m_fCycles takes m_fSegments.
std::vector<DerivedField> CyclesFromSegments();
void CyclesFromSegments(TechniqueCase& c);

// The six sweeps and six steps of the sweep-step functions (class CSsf), the same in every
// series.
TechniqueCase SweepStepCase();

// ---- Rules ----

inline constexpr RulePhase kBefore = RulePhase::Before;
inline constexpr RulePhase kAfter = RulePhase::After;
inline constexpr RulePhase kBoth = RulePhase::Both;

// `target` becomes 0 when `field` (divided by `divisor` when one is named) compares with
// `threshold` as `op` says and `flag` (when named) is set.
FieldRule Clear(RulePhase phase, const std::string& flag, const std::string& field, FieldRule::Op op, double threshold,
                const std::string& target, const std::string& divisor = "");
// Without a flag: `target` becomes 0 when `field` is above (below) `threshold`.
FieldRule ClearAbove(RulePhase phase, const std::string& field, double threshold, const std::string& target);
FieldRule ClearBelow(RulePhase phase, const std::string& field, double threshold, const std::string& target);
// Automatic sensitivity only up to about ten points per second: m_bAutoSens becomes 0 when the
// scan rate over the sample interval is above `limit`, checked on `flag` when one is named.
FieldRule RatioRule(RulePhase phase, double limit = 10.001, const std::string& flag = "");
// With `flag` set (any time when none is named), `target` is at least `value`.
FieldRule AtLeast(RulePhase phase, const std::string& flag, const std::string& target, double value);
// After OK: with `flag` set, `target` is cleared (the two options exclude each other).
FieldRule Precedence(const std::string& flag, const std::string& target);
// Auxiliary recording needs a sample interval of at least `limit`: the flag is cleared below it.
FieldRule AuxNeedsInterval(RulePhase phase, double limit);
// With auxiliary recording, at least 1 mV between samples (before and after the dialog).
FieldRule AuxMillivoltInterval();
// The fast-sweep rules on their flags, before the dialog and again after OK: automatic
// sensitivity only up to about ten points per second, auxiliary recording only up to
// `auxScanRate`, and with it at least 1 mV per point.
std::vector<FieldRule> FastSweepRules(double auxScanRate);

// `target` becomes its magnitude (a negative value changes sign). Before the dialog it stays
// after Cancel, as every rule before the dialog does.
FieldRule Magnitude(RulePhase phase, const std::string& target);
// Stripping runs on the magnitude of its current: before the dialog, so the dialog shows it.
FieldRule StrippingCurrentMagnitude();

// A one-channel case with the second electrode's members added: the two-channel class.
TechniqueCase TwoChannel(TechniqueCase c, const char* className, const std::vector<MemberBinding>& electrode2);

} // namespace qrx::table_makers
