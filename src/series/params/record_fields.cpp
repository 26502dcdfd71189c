/*
 * Gives a record's float and int members one double-valued interface, looked up by name. The list
 * keeps raw pointers to those members, so it holds only while the record stays alive and in place.
 * A repeated name resolves to the slot added first.
 */
#include "series/params/record_fields.h"

#include <cfloat>
#include <cmath>

#include "techniques/param_rules.h"

namespace qrx {

FieldList& FieldList::Add(std::string name, float& field)
{
    slots_.push_back({std::move(name), &field, nullptr});
    return *this;
}

FieldList& FieldList::Add(std::string name, int& field)
{
    slots_.push_back({std::move(name), nullptr, &field});
    return *this;
}

const FieldSlot* FieldList::Find(std::string_view name) const
{
    for (const FieldSlot& s : slots_)
        if (s.name == name) return &s;
    return nullptr;
}

double FieldList::Get(std::string_view name) const
{
    const FieldSlot* s = Find(name);
    if (!s) return 0.0;
    return s->real ? static_cast<double>(*s->real) : static_cast<double>(*s->whole);
}

// Const because it writes through the slot's pointer and leaves the list itself unchanged. NaN
// fails both range tests and reaches a float field as NaN.
bool FieldList::Set(std::string_view name, double value) const
{
    const FieldSlot* s = Find(name);
    if (!s) return false;
    if (s->real) {
        // Beyond the float range the field holds an infinity (a plain conversion would be
        // undefined there).
        if (value > static_cast<double>(FLT_MAX)) *s->real = HUGE_VALF;
        else if (value < -static_cast<double>(FLT_MAX)) *s->real = -HUGE_VALF;
        else *s->real = static_cast<float>(value);
    } else *s->whole = TruncToInt(value);
    return true;
}

} // namespace qrx
