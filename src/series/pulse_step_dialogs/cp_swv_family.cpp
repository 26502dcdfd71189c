/*
 * Registers the chronopotentiometry, square wave, current ramp, multi-current step and sonication
 * dialogs as entries of template id, class name and factory. The factories are stored uncalled, so
 * filling the list creates no dialog.
 */
#include "series/pulse_step_dialogs/cp_dialogs.h"
#include "series/pulse_step_dialogs/current_step_dialogs.h"
#include "series/pulse_step_dialogs/pulse_step_families.h"
#include "series/pulse_step_dialogs/swv_dialogs.h"

namespace qrx {

namespace {

// Gives each dialog type a factory of one common signature. D needs a default constructor and a
// unique_ptr convertible to that of CTechniqueDialog; the caller owns the result.
template <class D>
std::unique_ptr<CTechniqueDialog> Make()
{
    return std::make_unique<D>();
}

} // namespace

void AddCpSwvFamily(std::vector<TechniqueDialogEntry>& entries)
{
    // Ids are repeated by hand and have to match the tables: 469 here is also the template id in
    // CpPwTable.
    const std::vector<TechniqueDialogEntry> family = {
        // Chronopotentiometry.
        {469, "CCpPw", Make<CCpPw>},
        {600, "CCpPwA", Make<CCpPwA>},
        {377, "CCpQz", Make<CCpQz>},
        {586, "CCpQzA", Make<CCpQzA>},
        {777, "CCpQzB", Make<CCpQzB>},
        {150, "CCpWk", Make<CCpWk>},
        {447, "CCpWka", Make<CCpWka>},
        {530, "CCpWkB", Make<CCpWkB>},
        {760, "CCpWkC", Make<CCpWkC>},
        {572, "CCpSmB", Make<CCpSmB>},
        {802, "CCpBt", Make<CCpBt>},
        // Square wave voltammetry.
        {441, "CSwvMu", Make<CSwvMu>},
        {687, "CSwvMuA", Make<CSwvMuA>},
        {466, "CSwvPw", Make<CSwvPw>},
        {491, "CSwvHh", Make<CSwvHh>},
        {492, "CSwvHh02", Make<CSwvHh02>},
        {619, "CSwvHh02A", Make<CSwvHh02A>},
        {618, "CSwvHhA", Make<CSwvHhA>},
        {852, "CSwvFy", Make<CSwvFy>},
        {250, "CSwvWk", Make<CSwvWk>},
        {214, "CSwvBp", Make<CSwvBp>},
        {535, "CSwvBpB", Make<CSwvBpB>},
        {215, "CSwvDt00", Make<CSwvDt00>},
        {216, "CSwvDt02", Make<CSwvDt02>},
        {322, "CSwvSm00", Make<CSwvSm00>},
        {564, "CSwvSm00B", Make<CSwvSm00B>},
        {323, "CSwvSm02", Make<CSwvSm02>},
        {565, "CSwvSm02B", Make<CSwvSm02B>},
        // Current ramp, multi-current steps and sonication.
        {470, "CCpcrPw", Make<CCpcrPw>},
        {186, "CCpcrWk", Make<CCpcrWk>},
        {577, "CCpcrSmB", Make<CCpcrSmB>},
        {512, "CCpcs", Make<CCpcs>},
        {890, "CCpcsBt", Make<CCpcsBt>},
        {573, "CCpcsSmB", Make<CCpcsSmB>},
        {666, "CSonicWkB", Make<CSonicWkB>},
    };
    // Appends behind the entries already present and does not look for duplicates, so a second
    // call would add the whole family again.
    entries.insert(entries.end(), family.begin(), family.end());
}

} // namespace qrx
