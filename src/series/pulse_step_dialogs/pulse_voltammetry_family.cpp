/*
 * Appends the catalogue entries for the differential pulse, differential normal pulse and normal
 * pulse voltammetry dialogs. The entries are first laid out in a local array and then copied to
 * the end of the caller's vector. What is stored is a factory for the class, not a dialog, so the
 * cost of building one falls on whoever calls the factory.
 */
#include "series/pulse_step_dialogs/dnpv_dialogs.h"
#include "series/pulse_step_dialogs/dpv_dialogs.h"
#include "series/pulse_step_dialogs/npv_dialogs.h"
#include "series/pulse_step_dialogs/pulse_step_families.h"

namespace qrx {

namespace {

// Being in the unnamed namespace, this template stays apart from the one of the same name in the
// amperometry family's source.
template <class D>
std::unique_ptr<CTechniqueDialog> Make()
{
    return std::make_unique<D>();
}

} // namespace

void AddPulseVoltammetryFamily(std::vector<TechniqueDialogEntry>& entries)
{
    // The number, the name and the factory's class have to agree within a row; a new class needs
    // its own row here to reach the catalogue through this function.
    const TechniqueDialogEntry family[] = {
        // Differential pulse voltammetry.
        {437, "CDpvMu", Make<CDpvMu>},
        {681, "CDpvMuA", Make<CDpvMuA>},
        {459, "CDpvPw", Make<CDpvPw>},
        {487, "CDpvHh", Make<CDpvHh>},
        {488, "CDpvHh02", Make<CDpvHh02>},
        {613, "CDpvHh02A", Make<CDpvHh02A>},
        {612, "CDpvHhA", Make<CDpvHhA>},
        {845, "CDpvFy", Make<CDpvFy>},
        {148, "CDpvWk", Make<CDpvWk>},
        {196, "CDpvBp", Make<CDpvBp>},
        {531, "CDpvBpB", Make<CDpvBpB>},
        {197, "CDpvDt00", Make<CDpvDt00>},
        {198, "CDpvDt02", Make<CDpvDt02>},
        {311, "CDpvSm00", Make<CDpvSm00>},
        {562, "CDpvSm00B", Make<CDpvSm00B>},
        {312, "CDpvSm02", Make<CDpvSm02>},
        {563, "CDpvSm02B", Make<CDpvSm02B>},
        // Differential normal pulse voltammetry (CDnpvBpB and CDnpvBpC have no record of their own).
        {458, "CDnpvPw", Make<CDnpvPw>},
        {497, "CDnpvHh", Make<CDnpvHh>},
        {498, "CDnpvHh02", Make<CDnpvHh02>},
        {617, "CDnpvHh2A", Make<CDnpvHh2A>},
        {616, "CDnpvHhA", Make<CDnpvHhA>},
        {193, "CDnpvWk", Make<CDnpvWk>},
        {534, "CDnpvBpB", Make<CDnpvBpB>},
        {660, "CDnpvBpC", Make<CDnpvBpC>},
        // Normal pulse voltammetry.
        {438, "CNpvMu", Make<CNpvMu>},
        {682, "CNpvMuA", Make<CNpvMuA>},
        {848, "CNpvFy", Make<CNpvFy>},
        {462, "CNpvPw", Make<CNpvPw>},
        {489, "CNpvHh", Make<CNpvHh>},
        {614, "CNpvHhA", Make<CNpvHhA>},
        {490, "CNpvHh02", Make<CNpvHh02>},
        {615, "CNpvHh02A", Make<CNpvHh02A>},
        {173, "CNpvWk", Make<CNpvWk>},
        {207, "CNpvBp", Make<CNpvBp>},
        {533, "CNpvBpB", Make<CNpvBpB>},
        {208, "CNpvDt00", Make<CNpvDt00>},
        {209, "CNpvDt02", Make<CNpvDt02>},
        {319, "CNpvSm00", Make<CNpvSm00>},
        {320, "CNpvSm02", Make<CNpvSm02>},
        {560, "CNpvSm00B", Make<CNpvSm00B>},
        {561, "CNpvSm02B", Make<CNpvSm02B>},
    };
    // The array is separate from the vector, so a reallocation during the insert cannot disturb
    // the source range. Earlier entries keep their order.
    entries.insert(entries.end(), std::begin(family), std::end(family));
}

} // namespace qrx
