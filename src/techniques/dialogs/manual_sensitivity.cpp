/*
 * Lends a sub-dialog the caller's band sensitivities for one run: members are found by name,
 * filled, and read back only after IDOK.
 */
#include "techniques/dialogs/manual_sensitivity.h"

#include <algorithm>

namespace qrx {

int AutoSensFlag(std::span<const int> bands)
{
    // An empty span gives 1, as all_of holds for no elements.
    return std::all_of(bands.begin(), bands.end(), [](int s) { return s == 0; }) ? 1 : 0;
}

int EditBandSensitivities(CTechniqueDialog& sub, std::span<int> bands, int& autoFlag)
{
    // Both pointers below point into this vector, so it must outlive them.
    const std::vector<DialogMember> members = sub.Members();
    const DialogMember* list = nullptr;
    const DialogMember* flag = nullptr;
    for (const DialogMember& m : members) {
        if (m.name == "m_nBandSens" && !m.real) list = &m;
        if (m.name == "m_bAutoSens" && !m.real) flag = &m;
    }
    // Checked before any write, so both loops may index ints by band.
    if (!list || list->ints.size() < bands.size()) return platform::IDCANCEL;
    for (size_t b = 0; b < bands.size(); ++b)
        if (list->ints[b]) *list->ints[b] = bands[b];
    if (flag && flag->ints[0]) *flag->ints[0] = autoFlag;
    const int result = sub.DoModal();
    if (result != platform::IDOK) return result;
    for (size_t b = 0; b < bands.size(); ++b)
        if (list->ints[b]) bands[b] = *list->ints[b];
    autoFlag = AutoSensFlag(bands);
    return result;
}

} // namespace qrx
