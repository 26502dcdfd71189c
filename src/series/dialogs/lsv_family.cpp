/*
 * Appends the linear sweep dialogs to a caller's list of technique dialogs. An entry ties a
 * template number and a class name to a function that builds that class, so code holding the list
 * can create a dialog without including its header. Existing entries stay as they are.
 */
#include "series/dialogs/lsv_dialogs.h"
#include "series/dialogs/series_dialog_families.h"

namespace qrx {

namespace {

// Gives every dialog class the same function signature, so the pointers fit one table. D needs a
// default constructor and must derive from CTechniqueDialog; each call builds a new dialog that
// the caller owns.
template <class D>
std::unique_ptr<CTechniqueDialog> Make()
{
    return std::make_unique<D>();
}

} // namespace

void AddLsvFamily(std::vector<TechniqueDialogEntry>& entries)
{
    // Keep the numbers equal to the template comments in lsv_dialogs.h, such as 461 for CLsvPw;
    // nothing here compares them.
    const TechniqueDialogEntry family[] = {
        // One working electrode.
        {461, "CLsvPw", Make<CLsvPw>},
        {597, "CLsvPwA", Make<CLsvPwA>},
        {482, "CLsvHh", Make<CLsvHh>},
        {608, "CLsvHhA", Make<CLsvHhA>},
        {362, "CLsvQz", Make<CLsvQz>},
        {583, "CLsvQzA", Make<CLsvQzA>},
        {774, "CLsvQzB", Make<CLsvQzB>},
        {163, "CLsvWk", Make<CLsvWk>},
        {346, "CLsvWkA", Make<CLsvWkA>},
        {523, "CLsvWkB", Make<CLsvWkB>},
        {205, "CLsvDt00", Make<CLsvDt00>},
        {745, "CLsvDt00C", Make<CLsvDt00C>},
        {317, "CLsvSm00", Make<CLsvSm00>},
        {554, "CLsvSm00B", Make<CLsvSm00B>},
        {719, "CLsvSm00C", Make<CLsvSm00C>},
        {858, "CLsvBt", Make<CLsvBt>},
        // A second electrode, or electrodes 2 to 8.
        {483, "CLsvHh02", Make<CLsvHh02>},
        {609, "CLsvHh02A", Make<CLsvHh02A>},
        {206, "CLsvDt02", Make<CLsvDt02>},
        {318, "CLsvSm02", Make<CLsvSm02>},
        {204, "CLsvBp", Make<CLsvBp>},
        {348, "CLsvBpA", Make<CLsvBpA>},
        {524, "CLsvBpB", Make<CLsvBpB>},
        {647, "CLsvBpC", Make<CLsvBpC>},
        {746, "CLsvDt02C", Make<CLsvDt02C>},
        {830, "CLsvDt02D", Make<CLsvDt02D>},
        {555, "CLsvSm02B", Make<CLsvSm02B>},
        {847, "CLsvFy", Make<CLsvFy>},
        {426, "CLsvMu", Make<CLsvMu>},
        {686, "CLsvMuA", Make<CLsvMuA>},
    };
    entries.insert(entries.end(), std::begin(family), std::end(family));
}

} // namespace qrx
