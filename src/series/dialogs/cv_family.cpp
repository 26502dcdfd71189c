/*
 * Adds the cyclic voltammetry dialogs to a caller's list, each as a template number, a class name
 * and a function that creates the dialog. No dialog is built here; that happens when an entry's
 * function is called.
 */
#include "series/dialogs/cv_electrode_dialogs.h"
#include "series/dialogs/cv_single_dialogs.h"
#include "series/dialogs/series_dialog_families.h"

namespace qrx {

namespace {

template <class D>
std::unique_ptr<CTechniqueDialog> Make()
{
    // Gives every class the same function signature, so the entries fit one array. D must derive
    // from CTechniqueDialog and have a default constructor; the caller owns the result.
    return std::make_unique<D>();
}

} // namespace

void AddCvFamily(std::vector<TechniqueDialogEntry>& entries)
{
    const TechniqueDialogEntry family[] = {
        // One electrode.
        {144, "CCvWk", Make<CCvWk>},
        {345, "CCvWkA", Make<CCvWkA>},
        {522, "CCvWkB", Make<CCvWkB>},
        {635, "CCvWkC", Make<CCvWkC>},
        {452, "CCvPw", Make<CCvPw>},
        {596, "CCvPwA", Make<CCvPwA>},
        {481, "CCvHh", Make<CCvHh>},
        {607, "CCvHhA", Make<CCvHhA>},
        {857, "CCvBt", Make<CCvBt>},
        {363, "CCvQz", Make<CCvQz>},
        {582, "CCvQzA", Make<CCvQzA>},
        {773, "CCvQzB", Make<CCvQzB>},
        {188, "CCvDt00", Make<CCvDt00>},
        {743, "CCvDt00C", Make<CCvDt00C>},
        {309, "CCvSm00", Make<CCvSm00>},
        {547, "CCvSm00B", Make<CCvSm00B>},
        {721, "CCvSm00C", Make<CCvSm00C>},
        // A second electrode.
        {480, "CCvHh02", Make<CCvHh02>},
        {189, "CCvDt02", Make<CCvDt02>},
        {310, "CCvSm02", Make<CCvSm02>},
        {187, "CCvBp", Make<CCvBp>},
        {347, "CCvBpA", Make<CCvBpA>},
        {603, "CCvHh02A", Make<CCvHh02A>},
        {520, "CCvBpB", Make<CCvBpB>},
        {636, "CCvBpC", Make<CCvBpC>},
        {744, "CCvDt02C", Make<CCvDt02C>},
        {829, "CCvDt02D", Make<CCvDt02D>},
        {510, "CCvSm02A", Make<CCvSm02A>},
        {548, "CCvSm02B", Make<CCvSm02B>},
        {722, "CCvSm02C", Make<CCvSm02C>},
        // Electrodes 2 to 8.
        {425, "CCvMu", Make<CCvMu>},
        {685, "CCvMuA", Make<CCvMuA>},
        {843, "CCvFy", Make<CCvFy>},
    };
    // Appends after whatever the list already holds, without looking for duplicates, so a second
    // call would add the family twice.
    entries.insert(entries.end(), std::begin(family), std::end(family));
}

} // namespace qrx
