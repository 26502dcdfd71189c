// The lists that the parameter dialogs load into their combo boxes at open, one name per list
// whatever dialog family loads it. A list row of a dialog table names its list here, so a
// dialog's lists are data and a test can hold each combo against the catalogue.
//
// Names follow the short notation of the sensitivity lists: "decades 1.e-003 to 1.e-009" is
// "1.e-003", "1.e-004", ... "1.e-009"; "1-5-2 ladder 1.e-001 to 1.e-012" is "1.e-001",
// "5.e-002", "2.e-002", "1.e-002", ... "1.e-012", three rows a decade. Some lists are known by a
// second name too (the 1-2-5 ladder is the 1-5-2 ladder from 1.e-001 to 1.e-012, the 0.2
// ladder is the PwA list); an alias gives the same items as its list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qrx {

struct ListEntry {
    const char* name;
    std::vector<std::string> (*items)();
};

struct ListAlias {
    const char* alias;
    const char* name; // the list it stands for
};

// Every list, once.
const std::vector<ListEntry>& ListCatalogue();
// Second names of lists of the catalogue.
const std::vector<ListAlias>& ListAliases();

// The name of the list that `name` (a list's name or an alias) stands for; "" when none.
std::string CanonicalListName(std::string_view name);
// The items of list `name` (a name or an alias), first row first; empty for an unknown name
// and for "" (a combo that loads nothing).
std::vector<std::string> ListItems(std::string_view name);

// Mantissa-and-exponent sensitivity texts: "1.e-003" for (1, 3).
std::string SensitivityText(int mantissa, int exponent);
// "1.e-0<first>" ... "1.e-0<last>", one a decade.
std::vector<std::string> DecadeList(int firstExponent, int lastExponent);
// From "1.e-0<firstExponent>" down by 5, 2, 1 a decade to and including `last`.
std::vector<std::string> Ladder152(int firstExponent, const std::string& last);

} // namespace qrx
