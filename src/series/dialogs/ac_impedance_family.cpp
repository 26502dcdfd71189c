/*
 * Registers the A.C. voltammetry and impedance dialogs by appending one entry for each class to
 * the caller's list. An entry pairs a template number and a class name with a Make instantiation,
 * so a dialog is constructed when its function is called and not at registration.
 */
#include "series/dialogs/ac_impedance_acv_dialogs.h"
#include "series/dialogs/ac_impedance_ftacv_dialogs.h"
#include "series/dialogs/ac_impedance_imp_dialogs.h"
#include "series/dialogs/ac_impedance_impt_dialogs.h"
#include "series/dialogs/ac_impedance_manual_sens_dialogs.h"
#include "series/dialogs/ac_impedance_multi_acv_dialogs.h"
#include "series/dialogs/series_dialog_families.h"

namespace qrx {

namespace {

// Gives the classes one function signature, so that their makers fit the same entry field.
template <class D>
std::unique_ptr<CTechniqueDialog> Make()
{
    // The pointer to D converts to one to CTechniqueDialog, which needs D to derive publicly from
    // it; ownership passes to the caller.
    return std::make_unique<D>();
}

} // namespace

void AddAcImpedanceFamily(std::vector<TechniqueDialogEntry>& entries)
{
    // The number repeats the one in the class's table, as 622 does in AcvHhATable, so change both
    // together.
    const TechniqueDialogEntry family[] = {
        // A.C. and second-harmonic A.C. voltammetry, one electrode.
        {622, "CAcvHhA", Make<CAcvHhA>},
        {834, "CAcvQza", Make<CAcvQza>},
        {835, "CAcvQzB", Make<CAcvQzB>},
        {134, "CAcvWk", Make<CAcvWk>},
        {543, "CAcvWkB", Make<CAcvWkB>},
        {180, "CAcvBp", Make<CAcvBp>},
        {887, "CAcvDt2d", Make<CAcvDt2d>},
        {623, "CShacvHhA", Make<CShacvHhA>},
        {237, "CShacvWk", Make<CShacvWk>},
        {529, "CShacvWkB", Make<CShacvWkB>},
        {213, "CShacvBp", Make<CShacvBp>},
        // Multi-electrode A.C. and FT A.C. voltammetry.
        {723, "CAcvMuA", Make<CAcvMuA>},
        {840, "CAcvFy", Make<CAcvFy>},
        {786, "CFtacvMuB", Make<CFtacvMuB>},
        {846, "CFtacvFy", Make<CFtacvFy>},
        // Manual sensitivity of the A.C. impedance dialogs.
        {157, "CImpsnsWk", Make<CImpsnsWk>},
        {665, "CImpSnsWkC", Make<CImpSnsWkC>},
        // A.C. impedance.
        {671, "CImpLxA", Make<CImpLxA>},
        {156, "CImpWk", Make<CImpWk>},
        {336, "CImpWkA", Make<CImpWkA>},
        {525, "CImpWkB", Make<CImpWkB>},
        {664, "CImpWkC", Make<CImpWkC>},
        // Impedance - time and impedance - potential.
        {133, "CImptWk", Make<CImptWk>},
        {544, "CImptWkb", Make<CImptWkb>},
        {200, "CImptBp", Make<CImptBp>},
        {352, "CImpEWk", Make<CImpEWk>},
        {545, "CImpeWkB", Make<CImpeWkB>},
    };
    // Copies the local array behind the existing entries, without a check for duplicates.
    entries.insert(entries.end(), std::begin(family), std::end(family));
}

} // namespace qrx
