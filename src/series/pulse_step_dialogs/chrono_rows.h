// Rows the chronoamperometry and chronocoulometry dialogs of the other series share: the
// exchange order given as a list of control ids, the electrode groups of the multi-channel and
// Fy series, and the "Channel 2-8 All " row.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "series/pulse_step_dialogs/exchange_order.h"
#include "techniques/dialogs/field_rows.h"

namespace qrx::chrono {

// Controls of electrodes 2..8, index 0 electrode 2.
inline constexpr int kElecOnIds[7] = {521, 524, 525, 526, 527, 528, 530};
inline constexpr int kElecStepIds[7] = {1199, 1200, 1201, 1202, 1203, 1204, 1205};
inline constexpr int kElecEIds[7] = {522, 535, 532, 523, 536, 533, 529};
// The sensitivity combo of electrode 2 + k; the members' slots 4 and 5 hold electrodes 7 and 6.
inline constexpr int kElecSensIds[7] = {510, 511, 512, 513, 514, 515, 516};
// AC Coupling and Gain 10 of electrodes 5..8.
inline constexpr int kAcCouplingIds[4] = {1701, 1702, 1703, 1704};
inline constexpr int kGain10Ids[4] = {1697, 1698, 1699, 1700};

inline constexpr int kIdE1On = 1012;
inline constexpr int kIdIndependentCell = 1449;
inline constexpr int kIdSimultaneous = 201;
inline constexpr int kIdSequential = 202;
inline constexpr int kIdAllOn = 531;
inline constexpr int kIdAllStep = 1206;
inline constexpr int kIdAllSens = 517;
inline constexpr int kIdAllE = 534;
inline constexpr int kIdCopyToAll = 1760;

inline constexpr const char* kSevenDecades = "decades 1.e-003 to 1.e-009";

// Electrode 2 + k's group of a multi-channel or Fy dialog (k 0..2 in Fy): potential,
// sensitivity, On and Step; Step disables the potential while set. `e` bounds the potential.
template <class F>
std::vector<FieldRow<F>> ElectrodeGroup(int k, double e)
{
    using R = Rows<F>;
    const int slot = k == 4 ? 5 : k == 5 ? 4 : k; // electrodes 6 and 7 swap slots
    return {
        R::Group("Electrode " + std::to_string(k + 2)),
        R::Real(kElecEIds[k], "Potential (V) ...........", -e, e, 0, QRX_ELEMENT(F, m_fElecE, k)),
        R::List(kElecSensIds[k], "Sensitivity (A/V) .....", 0, QRX_ELEMENT(F, m_nElecSens, slot)).Loads(kSevenDecades),
        R::Check(kElecOnIds[k], "On", 0, QRX_ELEMENT(F, m_bElecOn, k)),
        R::Check(kElecStepIds[k], "Step", 0, QRX_ELEMENT(F, m_bElecStep, k)).Toggles(kElecEIds[k]),
        R::EndGroup(),
    };
}

// Electrode 5 + k's group of a Fy dialog (k 0..3): AC Coupling, Gain 10 and On.
template <class F>
std::vector<FieldRow<F>> FyOuterGroup(int k)
{
    using R = Rows<F>;
    return {
        R::Group("Electrode " + std::to_string(k + 5)),
        R::Check(kAcCouplingIds[k], "AC Coupling", 0, QRX_ELEMENT(F, m_bAcCoupling, k)),
        R::Check(kGain10Ids[k], "Gain 10", 0, QRX_ELEMENT(F, m_bGain10, k)),
        R::Check(kElecOnIds[k + 3], "On", 0, QRX_ELEMENT(F, m_bElecOn, k + 3)),
        R::EndGroup(),
    };
}

// The "Channel 2-8 All " group: one potential copied by "^", one sensitivity, On and Step for
// electrodes 2..8 at once. `e` bounds the potential.
template <class F>
std::vector<FieldRow<F>> AllGroup(double e)
{
    using R = Rows<F>;
    return {
        R::Group("Channel 2-8 All "),
        R::Real(kIdAllE, "E2-8 (V):", -e, e, 0, QRX_MEMBER(F, m_fAllE)),
        R::CopyToAll(kIdCopyToAll, "^", kIdAllE, "m_fElecE"),
        R::List(kIdAllSens, "Sensitivity (A/V):", 0, QRX_MEMBER(F, m_nAllSens))
            .Loads(kSevenDecades)
            .SetsAll("m_nElecSens"),
        R::Check(kIdAllOn, "On", 0, QRX_MEMBER(F, m_bAllOn)).SetsAll("m_bElecOn"),
        R::Check(kIdAllStep, "Step", 0, QRX_MEMBER(F, m_bAllStep)).SetsAll("m_bElecStep"),
        R::EndGroup(),
    };
}

template <class F>
void Append(std::vector<FieldRow<F>>& rows, const std::vector<FieldRow<F>>& more)
{
    rows.insert(rows.end(), more.begin(), more.end());
}

} // namespace qrx::chrono
