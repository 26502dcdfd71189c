#include "techniques/dialogs/list_catalogue.h"

#include <cstdio>

#include "techniques/dialogs/ac_dialogs.h"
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

// Chronoamperometry and chronocoulometry of the other series.
// Sensitivities in A/V, then in C/V, each with its unit: "1.e-1 A/V" .. "1.e-12 A/V" then
// "1.e-6 C/V" .. "1.e-9 C/V", three rows a decade in the ladder, one in the decades.
std::vector<std::string> UnitItems(std::initializer_list<int> mantissas, int firstAv, int lastAv, int firstCv,
                                   int lastCv)
{
    std::vector<std::string> items;
    auto decade = [&](int k, const char* unit) {
        for (int m : mantissas) items.push_back(std::to_string(m) + ".e-" + std::to_string(k) + " " + unit);
    };
    items.push_back("1.e-" + std::to_string(firstAv) + " A/V");
    for (int k = firstAv + 1; k <= lastAv; ++k) decade(k, "A/V");
    items.push_back("1.e-" + std::to_string(firstCv) + " C/V");
    for (int k = firstCv + 1; k <= lastCv; ++k) decade(k, "C/V");
    return items;
}
std::vector<std::string> ChargeOrCurrentLadder() { return UnitItems({5, 2, 1}, 1, 12, 6, 9); }
std::vector<std::string> ChargeOrCurrentDecades() { return UnitItems({1}, 3, 12, 6, 9); }
// Amperometric i-t and open circuit potential - time dialogs of the other series.
std::vector<std::string> Decades2To10() { return DecadeList(2, 10); }
std::vector<std::string> ScalesDuringRun() { return {"1", "2", "3"}; }
std::vector<std::string> FilterTypes() { return {"None", "Moving Avg", "Blackman", "Hamming"}; }
// A.C. voltammetry and impedance dialogs of the other series.
std::vector<std::string> Numbers(const std::vector<int>& values)
{
    std::vector<std::string> out;
    for (int v : values) out.push_back(std::to_string(v));
    return out;
}
std::vector<std::string> FtTotalPoints() { return Numbers(FtTotalPointsValues()); }
std::vector<std::string> FtPointsPerSine() { return Numbers(FtPointsPerSineValues()); }
std::vector<std::string> PointsPerDecade() { return {"12", "6", "4", "3", "2", "1"}; }
std::vector<std::string> PointsPerDecadeAndZero()
{
    std::vector<std::string> items = PointsPerDecade();
    items.push_back("0");
    return items;
}
std::vector<std::string> WithAutomatic(std::vector<std::string> items)
{
    items.insert(items.begin(), "Automatic");
    return items;
}
std::vector<std::string> AutomaticLadder1To5e10() { return WithAutomatic(Ladder152(1, "5.e-010")); }
std::vector<std::string> AutomaticLadder1To12() { return WithAutomatic(Ladder152(1, "1.e-012")); }
std::vector<std::string> AutomaticDecades1To7() { return WithAutomatic(DecadeList(1, 7)); }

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
        // Chronoamperometry and chronocoulometry of the other series.
        {"C or A/V ladder", ChargeOrCurrentLadder},
        {"C or A/V decades", ChargeOrCurrentDecades},
        // Amperometric i-t and open circuit potential - time dialogs of the other series.
        {"decades 1.e-002 to 1.e-010", Decades2To10},
        {"scales during run", ScalesDuringRun},
        {"filter type", FilterTypes},
        // A.C. voltammetry and impedance dialogs of the other series.
        {"A.C. bias current", AcBiasItems},
        {"total data points", FtTotalPoints},
        {"data points per sine", FtPointsPerSine},
        {"points per decade", PointsPerDecade},
        {"points per decade and 0", PointsPerDecadeAndZero},
        {"Automatic and 1-5-2 ladder 1.e-001 to 5.e-010", AutomaticLadder1To5e10},
        {"Automatic and 1-5-2 ladder 1.e-001 to 1.e-012", AutomaticLadder1To12},
        {"Automatic and decades 1.e-001 to 1.e-007", AutomaticDecades1To7},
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
        // Amperometric i-t and open circuit potential - time dialogs of the other series.
        {"Dt-C wide list", "2.e-001 and decades 1.e-002 to 1.e-012"},
        // A.C. voltammetry and impedance dialogs of the other series.
        {"Hh decades to 1e-10", "decades 1.e-002 to 1.e-010"},
        {"0.2 decades", "2.e-001 and decades 1.e-002 to 1.e-012"},
        {"1e-3 decades", "decades 1.e-003 to 1.e-012"},
        {"multi-electrode decades", "decades 1.e-003 to 1.e-009"},
        {"automatic 1-2-5 list", "Automatic and 1-5-2 ladder 1.e-001 to 5.e-010"},
        {"automatic full 1-2-5 list", "Automatic and 1-5-2 ladder 1.e-001 to 1.e-012"},
        {"automatic short decades", "Automatic and decades 1.e-001 to 1.e-007"},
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
