/*
 * Registers the amperometric i-t and open circuit potential dialogs by appending one entry for
 * each to a list that the caller owns. An entry joins a numeric id, the class name as text and a
 * factory from Make, so a dialog is built only when its factory is called. For the i-t dialogs
 * with one or two working electrodes the id repeats the template id in the table that the dialog's
 * constructor uses, so the two places have to change together.
 */
#include "series/pulse_step_dialogs/it_multi_dialogs.h"
#include "series/pulse_step_dialogs/it_single_dialogs.h"
#include "series/pulse_step_dialogs/ocpt_dialogs.h"
#include "series/pulse_step_dialogs/pulse_step_families.h"

namespace qrx {

namespace {

// One instantiation per dialog class gives the entries factories of the same signature, whatever
// the class. D must derive from CTechniqueDialog and have a constructor without arguments. The
// caller owns the dialog it gets back.
template <class D>
std::unique_ptr<CTechniqueDialog> Make()
{
    return std::make_unique<D>();
}

} // namespace

void AddItOcptFamily(std::vector<TechniqueDialogEntry>& entries)
{
    // Inserting at the end lets entries already in the vector keep their places, and these follow
    // in the order listed. There is no test for duplicates, so a second call on the same vector
    // appends the whole set again.
    entries.insert(entries.end(), {
                                      // Amperometric i-t, one working electrode or one plus a second.
                                      {460, "CItPw", Make<CItPw>},
                                      {599, "CItPwA", Make<CItPwA>},
                                      {484, "CItHh", Make<CItHh>},
                                      {485, "CItHh02", Make<CItHh02>},
                                      {621, "CItHh02A", Make<CItHh02A>},
                                      {620, "CItHhA", Make<CItHhA>},
                                      {364, "CItQz", Make<CItQz>},
                                      {585, "CItQzA", Make<CItQzA>},
                                      {775, "CItQzB", Make<CItQzB>},
                                      {253, "CItWk", Make<CItWk>},
                                      {335, "CItWkA", Make<CItWkA>},
                                      {519, "CItWkB", Make<CItWkB>},
                                      {201, "CItBp", Make<CItBp>},
                                      {350, "CItBpA", Make<CItBpA>},
                                      {528, "CItBpB", Make<CItBpB>},
                                      {202, "CItDt00", Make<CItDt00>},
                                      {203, "CItDt02", Make<CItDt02>},
                                      {795, "CITDt2C", Make<CITDt2C>},
                                      {794, "CITDtC", Make<CITDtC>},
                                      {313, "CItSm00", Make<CItSm00>},
                                      {566, "CItSm00B", Make<CItSm00B>},
                                      {314, "CItSm02", Make<CItSm02>},
                                      {567, "CItSm02B", Make<CItSm02B>},
                                      // Amperometric i-t, multi-electrode and multi-channel.
                                      {427, "CItMu", Make<CItMu>},
                                      {688, "CItMuA", Make<CItMuA>},
                                      {839, "CItFy", Make<CItFy>},
                                      {803, "CItBt", Make<CItBt>},
                                      // Open circuit potential - time.
                                      {463, "COcptPw", Make<COcptPw>},
                                      {496, "COcptHh", Make<COcptHh>},
                                      {849, "COcptFy", Make<COcptFy>},
                                      {856, "COcptBt", Make<COcptBt>},
                                      {759, "COcptQzA", Make<COcptQzA>},
                                      {833, "COcptQzb", Make<COcptQzb>},
                                      {341, "COcptWk", Make<COcptWk>},
                                      {446, "COcptWka", Make<COcptWka>},
                                  });
}

} // namespace qrx
