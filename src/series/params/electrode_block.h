// The electrode block of the multi-electrode records (CParamMu, CParamMuA, CParamFy): how each
// of their dialogs names electrode 1's switch and sensitivity, the potentials, sensitivities,
// on switches and follow boxes of electrodes 2 to 8, the scan-mode radio, "Independent Cell"
// and the AC coupling and gain 10 switches of electrodes 5 to 8; and the one helper that turns
// a dialog's block and a record's layout into the bindings of a technique case.
//
// Electrode n's values bind by electrode number: a dialog whose sensitivity combos of
// electrodes 6 and 7 fill each other's array slots still exchanges electrode 6's combo with
// the record's m_iSensIndex6. An array member is handed over whole: slots no control shows go
// in as 0 and come back to no field.
//
// Also here: the sensitivity scale the three records share (seven decades, 1e-3 .. 1e-9 A/V)
// and the record handle that reaches their eight (or four) sensitivity channels by number.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "series/params/series_records.h"
#include "series/params/technique_table.h"
#include "techniques/sensitivity.h"

namespace qrx {

// How one dialog class names its electrode block. A null name: the dialog has no such member.
struct ElectrodeDialogBlock {
    std::string_view className;
    const char* e1On = nullptr;        // "E1 On"
    const char* e1Sens = nullptr;      // electrode 1's "Sensitivity (A/V)" combo
    const char* potential = nullptr;   // "Potential (V)", electrode 2 at element 0
    const char* sensitivity = nullptr; // the combos of electrodes 2.., electrode 2 at element 0
    const char* on = nullptr;          // "On" of electrodes 2.. (of 2..4 when outerOn is named)
    const char* follow = nullptr;      // "Scan" / "Step" / "SSF" of electrodes 2..
    const char* outerOn = nullptr;     // "On" of electrodes 5..8 in an array of their own
    const char* scanMode = nullptr;    // the "Simultaneous" / "Sequential" radio
    const char* independentCell = nullptr;
    int electrodes = 0;        // electrodes from 2 with a potential, a combo and a follow box (7 or 3)
    int arrayLength = 0;       // the member length of the potential, combo and follow arrays
    int onLength = 0;          // the member length of `on`
    bool swapSens67 = false;   // electrode 6's combo fills slot 5 and electrode 7's slot 4
    bool couplingGain = false; // m_bAcCoupling and m_bGain10 of electrodes 5..8
};

// The block of dialog class `className`; null for a class without one (the open circuit
// potential dialogs of series Wk).
const ElectrodeDialogBlock* FindElectrodeDialogBlock(std::string_view className);

// Where a record keeps its electrodes.
struct ElectrodeRecordLayout {
    int channels = 8;  // sensitivity channels: m_iSensIndex, m_iSensIndex2 .. (8 or 4)
    int followers = 7; // electrodes from 2 with a fixed potential and a follow flag (7 or 3)
    // The m_fStepE element of the fixed potential of electrode k + 2.
    std::array<int, 7> potentialElement{1, 2, 3, 4, 5, 6, 7};
};

// Appends the bindings of the electrode block of `c.className` for a record laid out as
// `layout`: E1 On, the sensitivities of electrodes 1.., the potentials, the on switches, the
// follow flags, AC coupling and gain 10 of electrodes 5..8, "Independent Cell" and the scan
// mode, as far as both the dialog and the record have them. A class without a block gets none.
void AppendElectrodeBlock(TechniqueCase& c, const ElectrodeRecordLayout& layout);

// The binding makers of the three records' technique tables.
namespace electrode_table {

inline MemberBinding Same(const std::string& member, const std::string& field)
{
    return {member, field, BindKind::Same, 0, {}};
}
inline MemberBinding Same(const char* both) { return Same(both, both); }
inline MemberBinding Whole(const char* member, const char* field) { return {member, field, BindKind::Whole, 0, {}}; }
inline MemberBinding MinusOne(const char* member, const char* field)
{
    return {member, field, BindKind::MinusOne, 0, {}};
}
inline MemberBinding Constant(const std::string& member, double value)
{
    return {member, "", BindKind::ConstantIn, value, {}};
}
inline MemberBinding Listed(const char* member, const char* field, std::vector<float> values)
{
    return {member, field, BindKind::ValueList, 0, std::move(values)};
}
// "name[i]"
inline std::string At(const char* name, int i) { return std::string(name) + "[" + std::to_string(i) + "]"; }

} // namespace electrode_table

// The sensitivity list of the multi-electrode dialogs, "1.e-003" .. "1.e-009" (index k is
// 10^-(k+3) A/V), and its ladder: a value above 0.0005001 A/V takes index 0, above 0.00005001
// index 1, and so on down to 5.001e-10 for index 6; a value at or below that keeps index and
// value.
const SensitivityScale& ElectrodeSensitivityScale();

// The handle of a record with more than two sensitivity channels: R gives
// `bool SetChannelSensitivityIndex(int n)`, false for a channel it does not have.
template <class R>
class ChannelRecordHandle : public RecordHandle<R> {
public:
    bool SetSensitivityIndex(int n) override { return this->r_.SetChannelSensitivityIndex(n); }
};

// The checks the multi-electrode records share.

// No electrode in use: electrode 1 is switched on and `warn` says so. Returns the count to go
// on with (`active`, or 1 after the switch).
int SwitchOnElectrodeOneIfNone(int active, int& electrodeOn, const std::function<void()>& warn);

} // namespace qrx
