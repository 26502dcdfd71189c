// Triple pulse amperometry dialogs of the other series:
// - one working electrode (CTpaPw, CTpaHh, CTpaHhA, CTpaWk, CTpaDt, CTpaSm, CTpaSmB): three
//   potentials with their durations, Init E, Final E and the increment, either a number of
//   cycles or a running time. In CTpaPw and CTpaWk "Open Circuit" disables the first
//   potential while checked; CTpaSmB's box leaves it editable.
// - multi-electrode (CTpaMu, CTpaMuA, CTpaFy): the same with electrodes 2 to 8 (CTpaFy: 2 to 4
//   in full, 5 to 8 switches only) and, in CTpaMu and CTpaMuA, the "Channel 2-8 All " row,
//   which sets only its seven members and their controls.
#pragma once

#include "techniques/dialogs/field_rows.h"

namespace qrx {

struct TpaFields {
    int m_bOpenCircuit = 0; // open circuit in place of the first potential
    int m_nCycles = 0;
    float m_fPotE1 = 0;
    float m_fPotE2 = 0;
    float m_fPotE3 = 0;
    float m_fFinalE = 0;
    float m_fInitE = 0;
    float m_fIncrE = 0;
    float m_fQuietTime = 0;
    float m_fRunTime = 0;
    float m_fPotT1 = 0;
    float m_fPotT2 = 0;
    float m_fPotT3 = 0;
    int m_nSensitivity = -1;
    int m_nScales = -1;  // 0..2 for "1", "2", "3"
    int m_nSensList = 0; // CTpaWk: 0 the 1-5-2 ladder, else the PwA list; not exchanged
    int m_bExtTrigger = 0;
};

// Index 0 of every electrode array is electrode 2; N electrodes have an On box, a potential,
// a sensitivity and a Step box (7, or 3 in the Fy series, whose electrodes 5 to 8 have AC
// coupling, gain and On switches, index 0 electrode 5).
template <size_t N>
struct TpaMultiFields {
    std::array<int, N> m_bElecOn{};
    std::array<int, N> m_bElecStep{};
    int m_nSensitivity = -1;
    std::array<int, N> m_nElecSens = [] {
        std::array<int, N> a{};
        a.fill(-1);
        return a;
    }();
    std::array<float, N> m_fElecE{};
    int m_nCycles = 0;
    float m_fPotE1 = 0;
    float m_fPotE2 = 0;
    float m_fPotE3 = 0;
    float m_fFinalE = 0;
    float m_fInitE = 0;
    float m_fIncrE = 0;
    float m_fQuietTime = 0;
    float m_fPotT1 = 0;
    float m_fPotT2 = 0;
    float m_fPotT3 = 0;
    int m_nScales = -1;
    int m_bE1On = 0;
    int m_nScanMode = -1; // 0 simultaneous, 1 sequential
    int m_bIndependentCell = 0;
    int m_bAllOn = 0;
    int m_bAllStep = 0;
    int m_nAllSens = 3; // "1.e-006"
    float m_fAllE = 0;
    std::array<int, 4> m_bAcCoupling{};
    std::array<int, 4> m_bGain10{};
    std::array<int, 4> m_bElecOn5to8{};
};
using TpaMuFields = TpaMultiFields<7>;
using TpaFyFields = TpaMultiFields<3>;

#define QRX_TPA_CLASS(Name, Fields)                                                                                    \
    class Name : public CTableDialog<Fields> {                                                                         \
    public:                                                                                                            \
        Name();                                                                                                        \
    };                                                                                                                 \
    const DialogTable<Fields>& Name##Table();

QRX_TPA_CLASS(CTpaMu, TpaMuFields)
QRX_TPA_CLASS(CTpaMuA, TpaMuFields)
QRX_TPA_CLASS(CTpaFy, TpaFyFields)
QRX_TPA_CLASS(CTpaPw, TpaFields)
QRX_TPA_CLASS(CTpaHh, TpaFields)
QRX_TPA_CLASS(CTpaHhA, TpaFields)
QRX_TPA_CLASS(CTpaWk, TpaFields)
QRX_TPA_CLASS(CTpaDt, TpaFields)
QRX_TPA_CLASS(CTpaSm, TpaFields)
QRX_TPA_CLASS(CTpaSmB, TpaFields)

} // namespace qrx
