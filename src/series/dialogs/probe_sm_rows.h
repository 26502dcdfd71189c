// The rows the scanning-probe dialogs of the other series share: the sensitivity lists of the
// probe and the substrate, the radio groups of the motor and the long travel direction.
#pragma once

#include <string>
#include <vector>

#include "techniques/dialogs/control_ids.h"
#include "techniques/dialogs/field_rows.h"

namespace qrx::hsp {

// Both sensitivity lists of the probe dialogs: the decades from 1.e-003 to 1.e-012, sorted.
inline constexpr const char* kProbeDecades = "low decades";

template <class F>
FieldRow<F> ProbeSens(int id, const std::string& label, FieldMember<F> m)
{
    return Rows<F>::List(id, label, 0, std::move(m)).Sorted().Loads(kProbeDecades);
}

// "Auto", "Stepper", "Piezo" from button `first`.
template <class F>
std::vector<FieldRow<F>> MotorGroup(int first, FieldMember<F> m)
{
    using R = Rows<F>;
    return {
        R::Group("Motor Selection"),
        R::Radio(first, "Auto", 0, std::move(m)),
        R::RadioNext(first + 1, "Stepper"),
        R::RadioNext(first + 2, "Piezo"),
        R::EndGroup(),
    };
}

// Buttons 201 and 202; `follow`: the click handlers keep the member (it is not exchanged).
template <class F>
std::vector<FieldRow<F>> LongTravelGroup(FieldMember<F> m, bool follow)
{
    using R = Rows<F>;
    FieldRow<F> first = R::Radio(201, "X Axis as Long Direction", 0, std::move(m));
    return {
        R::Group("Long Travel Direction"),
        follow ? first.As(RowRole::FollowRadio) : first,
        R::RadioNext(202, "Y Axis as Long Direction"),
        R::EndGroup(),
    };
}

} // namespace qrx::hsp
