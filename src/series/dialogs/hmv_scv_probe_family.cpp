/*
 * Registers the hydrodynamic modulation, staircase, sweep-step and scanning-probe dialogs in a
 * caller's list. Every entry pairs a template id and a class name with a factory, so a dialog is
 * constructed only when its factory is called.
 */
#include "series/dialogs/hmv_dialogs.h"
#include "series/dialogs/pac_dialogs.h"
#include "series/dialogs/pxc_dialogs.h"
#include "series/dialogs/scv_dialogs.h"
#include "series/dialogs/secm_dialogs.h"
#include "series/dialogs/series_dialog_families.h"
#include "series/dialogs/spc_dialogs.h"
#include "series/dialogs/ssf_dialogs.h"

namespace qrx {

namespace {

// Gives each class a function of one common signature for its entry. D needs a default constructor
// and must derive from CTechniqueDialog for the returned pointer to convert.
template <class D>
std::unique_ptr<CTechniqueDialog> Make()
{
    return std::make_unique<D>();
}

} // namespace

void AddHmvScvProbeFamily(std::vector<TechniqueDialogEntry>& entries)
{
    const TechniqueDialogEntry family[] = {
        // Hydrodynamic modulation voltammetry.
        {155, "CHmvWk", Make<CHmvWk>},
        {199, "CHmvBp", Make<CHmvBp>},
        {700, "CHmvSmB", Make<CHmvSmB>},
        // Staircase voltammetry.
        {464, "CScvPw", Make<CScvPw>},
        {610, "CScvHhA", Make<CScvHhA>},
        {611, "CScvHh02A", Make<CScvHh02A>},
        {234, "CScvWk", Make<CScvWk>},
        {342, "CScvWkA", Make<CScvWkA>},
        {212, "CScvBp", Make<CScvBp>},
        {532, "CScvBpB", Make<CScvBpB>},
        // Sweep-step functions.
        {444, "CSsfMu", Make<CSsfMu>},
        {691, "CSsfMuA", Make<CSsfMuA>},
        {850, "CSsfFy", Make<CSsfFy>},
        {508, "CSsfBpA", Make<CSsfBpA>},
        // Scanning probe: approach curve, scan curve, imaging, patterned conditioning.
        {303, "CPacSm", Make<CPacSm>},
        {550, "CPacSmB", Make<CPacSmB>},
        {327, "CPxcSm", Make<CPxcSm>},
        {551, "CPxcSmB", Make<CPxcSmB>},
        {298, "CSecmSm", Make<CSecmSm>},
        {552, "CSecmSmB", Make<CSecmSmB>},
        {542, "CScSm", Make<CScSm>},
        {553, "CSpcSmB", Make<CSpcSmB>},
    };
    // Appends behind whatever the caller already has and looks for no duplicates, so a second call
    // would list the family twice.
    entries.insert(entries.end(), std::begin(family), std::end(family));
}

} // namespace qrx
