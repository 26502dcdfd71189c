// Every parameter dialog of the other instrument series, and the one way the parameter records
// of those series open them: by class name, with the members in a bag of named values.
//
// A record fills the bag with the members it holds (a member it leaves out keeps its
// constructor value), calls RunSeriesDialog and, only when that returns IDOK, takes the
// members back from the bag; on IDCANCEL (Cancel, Esc, the close box, or a dialog that could
// not be shown) and on -1 the bag is as the record left it.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "techniques/dialogs/dialog_catalogue.h"

namespace qrx {

// Every dialog class of the other series, in template-id order.
const std::vector<TechniqueDialogEntry>& SeriesDialogCatalogue();

// The class `className` of the other series, or of the technique dialogs (the manual
// sensitivity dialog CImpSnsLxA serves both); null when there is none.
const TechniqueDialogEntry* FindSeriesDialog(std::string_view className);

// One member of a dialog's member catalogue: its name, whether it is a real (else a whole
// number or flag), and its length (1 for a plain member, the element count of an array).
struct MemberInfo {
    std::string name;
    bool real = false;
    int length = 1;
};
// The members of class `className`, in the order of its rows; empty for an unknown class.
std::vector<MemberInfo> SeriesDialogMembers(std::string_view className);

// Member name -> its value(s): one value for a plain member, `length` for an array.
using MemberBag = std::map<std::string, std::vector<double>>;

// Opens class `className` modally with the bag's members. Returns the dialog's result:
// IDOK (and every member of the dialog in the bag), IDCANCEL or -1 (the bag untouched).
// An unknown class, a member the class does not have, a value list of the wrong length or a
// whole-number member given a fraction is written to `log` (stderr when null), and the
// dialog is not shown: IDCANCEL.
int RunSeriesDialog(std::string_view className, MemberBag& bag, std::vector<std::string>* log = nullptr);

} // namespace qrx
