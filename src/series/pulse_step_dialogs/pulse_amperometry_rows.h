// Rows the pulse amperometry and multi-potential step dialogs of the other series share: the
// exchange order given as a list of control ids, the electrode groups of the multi-channel and
// Fy series (whose On boxes and "All" ids differ by technique), and the "Channel 2-8 All " row.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "series/pulse_step_dialogs/exchange_order.h"
#include "techniques/dialogs/field_rows.h"

namespace qrx::pulse_amp {

// Potential edits and Step boxes of electrodes 2..8, index 0 electrode 2.
inline constexpr int kElecEIds[7] = {522, 535, 532, 523, 536, 533, 529};
inline constexpr int kElecStepIds[7] = {1199, 1200, 1201, 1202, 1203, 1204, 1205};
// On boxes of electrodes 2..8 in the differential pulse and step dialogs, and in the triple
// pulse dialogs (whose 524..526 are duration edits).
inline constexpr int kElecOnIds[7] = {521, 524, 525, 526, 527, 528, 530};
inline constexpr int kTpaElecOnIds[7] = {521, 540, 541, 530, 527, 528, 542};
// AC Coupling and Gain 10 of electrodes 5..8.
inline constexpr int kAcCouplingIds[4] = {1701, 1702, 1703, 1704};
inline constexpr int kGain10Ids[4] = {1697, 1698, 1699, 1700};

inline constexpr int kIdScales = 377;
inline constexpr int kIdE1On = 1012;
inline constexpr int kIdIndependentCell = 1449;
inline constexpr int kIdSimultaneous = 201;
inline constexpr int kIdSequential = 202;
inline constexpr int kIdAllStep = 1206;
inline constexpr int kIdAllSens = 517;
inline constexpr int kIdCopyToAll = 1760;

inline constexpr const char* kSevenDecades = "decades 1.e-003 to 1.e-009";
inline constexpr const char* kLadder = "1-5-2 ladder 1.e-001 to 1.e-012";

template <class F>
void Append(std::vector<FieldRow<F>>& rows, const std::vector<FieldRow<F>>& more)
{
    rows.insert(rows.end(), more.begin(), more.end());
}

// "Scales during Run": "1", "2", "3" in a sorted list that keeps that order.
template <class F>
FieldRow<F> ScalesRow(std::string label)
{
    return Rows<F>::List(kIdScales, std::move(label), 0, QRX_MEMBER(F, m_nScales)).Loads("scales during run").Sorted();
}

// Electrode 2 + k's group: potential, sensitivity, On and Step (Step disables the potential
// while set). The sensitivity combo of electrode 2 + k is 510 + k; the members' slots 4 and 5
// hold electrodes 7 and 6. `e` bounds the potential.
template <class F>
std::vector<FieldRow<F>> ElectrodeGroup(int k, double e, const int (&onIds)[7], const char* list)
{
    using R = Rows<F>;
    const int slot = k == 4 ? 5 : k == 5 ? 4 : k;
    return {
        R::Group("Electrode " + std::to_string(k + 2)),
        R::Real(kElecEIds[k], "Potential (V) ...........", -e, e, 0, QRX_ELEMENT(F, m_fElecE, k)),
        R::List(510 + k, "Sensitivity (A/V) .....", 0, QRX_ELEMENT(F, m_nElecSens, slot)).Loads(list),
        R::Check(onIds[k], "On", 0, QRX_ELEMENT(F, m_bElecOn, k)),
        R::Check(kElecStepIds[k], "Step", 0, QRX_ELEMENT(F, m_bElecStep, k)).Toggles(kElecEIds[k]),
        R::EndGroup(),
    };
}

// Electrode 5 + k's group of a Fy dialog (k 0..3): AC Coupling, Gain 10 and the On box
// `onId` bound to `on`.
template <class F>
std::vector<FieldRow<F>> FyOuterGroup(int k, int onId, FieldMember<F> on)
{
    using R = Rows<F>;
    return {
        R::Group("Electrode " + std::to_string(k + 5)),
        R::Check(kAcCouplingIds[k], "AC Coupling", 0, QRX_ELEMENT(F, m_bAcCoupling, k)),
        R::Check(kGain10Ids[k], "Gain 10", 0, QRX_ELEMENT(F, m_bGain10, k)),
        R::Check(onId, "On", 0, std::move(on)),
        R::EndGroup(),
    };
}

// The "Channel 2-8 All " group: one potential (edit `eId`) copied by "^", one sensitivity, On
// (box `onId`) and Step for electrodes 2..8 at once. `e` bounds the potential.
template <class F>
std::vector<FieldRow<F>> AllGroup(double e, int eId, int onId, const char* list)
{
    using R = Rows<F>;
    return {
        R::Group("Channel 2-8 All "),
        R::Real(eId, "E2-8 (V):", -e, e, 0, QRX_MEMBER(F, m_fAllE)),
        R::CopyToAll(kIdCopyToAll, "^", eId, "m_fElecE"),
        R::List(kIdAllSens, "Sensitivity (A/V):", 0, QRX_MEMBER(F, m_nAllSens)).Loads(list).SetsAll("m_nElecSens"),
        R::Check(onId, "On", 0, QRX_MEMBER(F, m_bAllOn)).SetsAll("m_bElecOn"),
        R::Check(kIdAllStep, "Step", 0, QRX_MEMBER(F, m_bAllStep)).SetsAll("m_bElecStep"),
        R::EndGroup(),
    };
}

// The electrode groups 2..(1 + n) laid out three to a row of columns.
template <class F>
void AddElectrodeGroups(std::vector<FieldRow<F>>& rows, int n, double e, const int (&onIds)[7], const char* list)
{
    using R = Rows<F>;
    for (int k = 0; k < n; ++k) {
        if (k % 3 == 0) {
            if (k > 0) rows.push_back(R::EndColumns());
            rows.push_back(R::Columns(3));
        } else rows.push_back(R::NextColumn());
        Append(rows, ElectrodeGroup<F>(k, e, onIds, list));
    }
}

// The exchange ids of the electrode block: the first `onCount` On boxes, then Step, 321,
// sensitivities and (with `potentialsNext`) potentials of `n` electrodes, the sensitivity
// combos in the order of the members' slots.
inline std::vector<int> ElectrodeBlockOrder(const int (&onIds)[7], int onCount, int n, bool potentialsNext = true)
{
    static const int kSensBySlot[7] = {510, 511, 512, 513, 515, 514, 516};
    std::vector<int> ids(onIds, onIds + onCount);
    for (int k = 0; k < n; ++k) ids.push_back(kElecStepIds[k]);
    ids.push_back(321);
    for (int k = 0; k < n; ++k) ids.push_back(kSensBySlot[k]);
    if (potentialsNext)
        for (int k = 0; k < n; ++k) ids.push_back(kElecEIds[k]);
    return ids;
}

} // namespace qrx::pulse_amp
