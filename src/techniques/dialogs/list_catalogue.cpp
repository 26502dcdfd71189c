#include "techniques/dialogs/list_catalogue.h"

#include <cstdio>

#include "techniques/dialogs/impedance_dialogs.h"
#include "techniques/dialogs/technique_dialog.h"

namespace qrx {

std::string SensitivityText(int mantissa, int exponent)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d.e-%03d", mantissa, exponent);
    return text;
}

std::vector<std::string> DecadeList(int firstExponent, int lastExponent)
{
    std::vector<std::string> items;
    for (int k = firstExponent; k <= lastExponent; ++k) items.push_back(SensitivityText(1, k));
    return items;
}

std::vector<std::string> Ladder152(int firstExponent, const std::string& last)
{
    std::vector<std::string> items{SensitivityText(1, firstExponent)};
    // At most down to 1.e-015, so a name that is never reached cannot run away.
    for (int k = firstExponent + 1; k <= 15 && items.back() != last; ++k)
        for (int mantissa : {5, 2, 1}) {
            items.push_back(SensitivityText(mantissa, k));
            if (items.back() == last) break;
        }
    return items;
}

namespace {

std::vector<std::string> StepPolarity() { return {"Negative", "Positive"}; }
std::vector<std::string> CurrentPolarity() { return {"Cathodic", "Anodic"}; }
std::vector<std::string> Decades3To9() { return DecadeList(3, 9); }
std::vector<std::string> Decades2To9() { return DecadeList(2, 9); }
std::vector<std::string> Decades3To12() { return SensitivityListItems(0); }
std::vector<std::string> Decades1To12() { return SensitivityListItems(1); }
std::vector<std::string> TwoTenthsAndDecades() { return SensitivityListItems(2); }
std::vector<std::string> Ladder3To5e11() { return Ladder152(3, "5.e-011"); }
std::vector<std::string> Ladder1To12() { return Ladder152(1, "1.e-012"); }
std::vector<std::string> Ladder1To10() { return Ladder152(1, "1.e-010"); }
// Sweep voltammetry dialogs of the other series (cyclic and linear).
std::vector<std::string> Decades1To7() { return DecadeList(1, 7); }

std::vector<std::string> PwList()
{
    std::vector<std::string> items{"2.e-001"};
    for (std::string& s : DecadeList(2, 10)) items.push_back(std::move(s));
    return items;
}
std::vector<std::string> PwAList()
{
    std::vector<std::string> items{"2.e-001", "1.e-001", "4.e-002"};
    for (std::string& s : Ladder152(2, "1.e-012")) items.push_back(std::move(s));
    return items;
}

} // namespace

const std::vector<ListEntry>& ListCatalogue()
{
    static const std::vector<ListEntry> lists = {
        {"step polarity", StepPolarity},
        {"current polarity", CurrentPolarity},
        {"decades 1.e-003 to 1.e-009", Decades3To9},
        {"decades 1.e-002 to 1.e-009", Decades2To9},
        {"decades 1.e-003 to 1.e-012", Decades3To12},
        {"decades 1.e-001 to 1.e-012", Decades1To12},
        {"2.e-001 and decades 1.e-002 to 1.e-012", TwoTenthsAndDecades},
        {"1-5-2 ladder 1.e-003 to 5.e-011", Ladder3To5e11},
        {"1-5-2 ladder 1.e-001 to 1.e-012", Ladder1To12},
        {"1-5-2 ladder 1.e-001 to 1.e-010", Ladder1To10},
        {"Pw list", PwList},
        {"PwA list", PwAList},
        {"band sensitivity", BandSensitivityItems},
        {"impedance sensitivity", ImpedanceSensitivityItems},
        {"bias current", ImpedanceBiasItems},
        // Sweep voltammetry dialogs of the other series (cyclic and linear).
        {"decades 1.e-001 to 1.e-007", Decades1To7},
    };
    return lists;
}

const std::vector<ListAlias>& ListAliases()
{
    static const std::vector<ListAlias> aliases = {
        {"1-2-5 ladder", "1-5-2 ladder 1.e-001 to 1.e-012"},
        {"0.2 ladder", "PwA list"},
        {"Pw decades", "Pw list"},
        {"decade ladder", "decades 1.e-001 to 1.e-012"},
        {"Hh decades", "decades 1.e-002 to 1.e-009"},
        {"seven decades", "decades 1.e-003 to 1.e-009"},
        {"low decades", "decades 1.e-003 to 1.e-012"},
        {"Dt ladder", "1-5-2 ladder 1.e-003 to 5.e-011"},
    };
    return aliases;
}

std::string CanonicalListName(std::string_view name)
{
    for (const ListEntry& e : ListCatalogue())
        if (name == e.name) return e.name;
    for (const ListAlias& a : ListAliases())
        if (name == a.alias) return a.name;
    return {};
}

std::vector<std::string> ListItems(std::string_view name)
{
    const std::string canonical = CanonicalListName(name);
    for (const ListEntry& e : ListCatalogue())
        if (canonical == e.name) return e.items();
    return {};
}

} // namespace qrx
