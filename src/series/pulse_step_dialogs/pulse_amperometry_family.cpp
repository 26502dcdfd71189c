/*
 * Appends the catalogue entries for the pulse amperometry, integrated pulse, special step and
 * multi-potential step dialogs to a vector the caller owns. An entry pairs a number and a class
 * name with a factory, so adding it constructs no dialog; that happens when the catalogue's user
 * calls the factory. The dialog classes come from the included headers, and nothing here keeps
 * state between calls.
 */
#include "series/pulse_step_dialogs/ddpa_dialogs.h"
#include "series/pulse_step_dialogs/dpa_dialogs.h"
#include "series/pulse_step_dialogs/ipad_sstep_dialogs.h"
#include "series/pulse_step_dialogs/mps_dialogs.h"
#include "series/pulse_step_dialogs/pulse_step_families.h"
#include "series/pulse_step_dialogs/tpa_dialogs.h"

namespace qrx {

namespace {

// One instantiation per dialog class gives the entries factories of a single signature. D must be
// default constructible and derive from CTechniqueDialog, or the conversion of the returned
// pointer does not compile.
template <class D>
std::unique_ptr<CTechniqueDialog> Make()
{
    // The caller becomes the sole owner; the unique_ptr<D> converts to a pointer to the base class
    // on return.
    return std::make_unique<D>();
}

} // namespace

void AddPulseAmperometryFamily(std::vector<TechniqueDialogEntry>& entries)
{
    // Entries already in the vector stay in front, and no check for duplicates is made, so a
    // second call would add the whole family again. The name string and the Make argument are
    // matched by hand: the compiler does not notice when they differ. The numbers are not
    // ascending (442, 689, 844, 457), so a search that needs sorted entries has to sort them
    // first.
    entries.insert(entries.end(), {
                                      // Differential pulse amperometry.
                                      {442, "CDpaMu", Make<CDpaMu>},
                                      {689, "CDpaMuA", Make<CDpaMuA>},
                                      {844, "CDpaFy", Make<CDpaFy>},
                                      {457, "CDpaPw", Make<CDpaPw>},
                                      {493, "CDpaHh", Make<CDpaHh>},
                                      {624, "CDpaHhA", Make<CDpaHhA>},
                                      {194, "CDpaWk", Make<CDpaWk>},
                                      {195, "CDpaDt", Make<CDpaDt>},
                                      {315, "CDpaSm", Make<CDpaSm>},
                                      {568, "CDpaSmB", Make<CDpaSmB>},
                                      // Double differential pulse amperometry.
                                      {456, "CDdpaPw", Make<CDdpaPw>},
                                      {494, "CDdpaHh", Make<CDdpaHh>},
                                      {625, "CDdpaHhA", Make<CDdpaHhA>},
                                      {191, "CDdpaWk", Make<CDdpaWk>},
                                      {192, "CDdpaDt", Make<CDdpaDt>},
                                      {316, "CDdpaSm", Make<CDdpaSm>},
                                      {569, "CDdpaSmB", Make<CDdpaSmB>},
                                      // Integrated pulsed amperometric detection, special step functions.
                                      {515, "CIpad", Make<CIpad>},
                                      {439, "CSstep", Make<CSstep>},
                                      // Triple pulse amperometry.
                                      {443, "CTpaMu", Make<CTpaMu>},
                                      {690, "CTpaMuA", Make<CTpaMuA>},
                                      {853, "CTpaFy", Make<CTpaFy>},
                                      {468, "CTpaPw", Make<CTpaPw>},
                                      {495, "CTpaHh", Make<CTpaHh>},
                                      {626, "CTpaHhA", Make<CTpaHhA>},
                                      {217, "CTpaWk", Make<CTpaWk>},
                                      {218, "CTpaDt", Make<CTpaDt>},
                                      {324, "CTpaSm", Make<CTpaSm>},
                                      {570, "CTpaSmB", Make<CTpaSmB>},
                                      // Multi-potential steps.
                                      {445, "CStepMu", Make<CStepMu>},
                                      {692, "CStepMuA", Make<CStepMuA>},
                                      {851, "CStepFy", Make<CStepFy>},
                                      {627, "CStepHhA", Make<CStepHhA>},
                                      {889, "CStepBt", Make<CStepBt>},
                                      {536, "CStepWkB", Make<CStepWkB>},
                                      {509, "CStepBpA", Make<CStepBpA>},
                                      {576, "CStepSmB", Make<CStepSmB>},
                                      {361, "CMps", Make<CMps>},
                                      {465, "CMpsPw", Make<CMpsPw>},
                                  });
}

} // namespace qrx
