// Differential pulse amperometry dialogs of the other series:
// - one working electrode (CDpaPw, CDpaHh, CDpaHhA, CDpaWk, CDpaDt, CDpaSm, CDpaSmB): a cleaning
//   potential and time, two pulse potentials with their times, either a number of cycles or a
//   running time. In CDpaPw and CDpaWk "Open Circuit during Cleaning" disables the cleaning
//   potential while checked; CDpaSmB's box leaves it editable.
// - multi-electrode (CDpaMu, CDpaMuA, CDpaFy): the same with electrodes 2 to 8 (CDpaFy: 2 to 4
//   in full, 5 to 8 switches only) and, in CDpaMu and CDpaMuA, the "Channel 2-8 All " row. The
//   All row sets only its seven members and their controls, so what the user typed elsewhere
//   stays.
#pragma once

#include "techniques/dialogs/field_rows.h"

namespace qrx {

struct DpaFields {
    int m_bOpenCircuitClean = 0; // cell at open circuit during the cleaning time
    int m_nCycles = 0;
    float m_fCleaningE = 0;
    float m_fPulseE1 = 0;
    float m_fPulseE2 = 0;
    float m_fInitE = 0;
    float m_fQuietTime = 0;
    float m_fRunTime = 0;
    float m_fCleaningTime = 0;
    float m_fPulseT1 = 0;
    float m_fPulseT2 = 0;
    int m_nSensitivity = -1;
    int m_nScales = -1;  // 0..2 for "1", "2", "3"
    int m_nSensList = 0; // CDpaWk: 0 the 1-5-2 ladder, else the PwA list; not exchanged
    int m_bExtTrigger = 0;
};

// Index 0 of every electrode array is electrode 2; N electrodes have a potential, a
// sensitivity and a Step box (7, or 3 in the Fy series, whose electrodes 5 to 8 have AC
// coupling and gain switches, index 0 electrode 5).
template <size_t N>
struct DpaMultiFields {
    std::array<int, 7> m_bElecOn{};
    std::array<int, N> m_bElecStep{};
    int m_nSensitivity = -1;
    std::array<int, N> m_nElecSens = [] {
        std::array<int, N> a{};
        a.fill(-1);
        return a;
    }();
    float m_fCleaningE = 0;
    std::array<float, N> m_fElecE{};
    float m_fInitE = 0;
    float m_fPulseE1 = 0;
    float m_fPulseE2 = 0;
    float m_fQuietTime = 0;
    float m_fRunTime = 0;
    float m_fCleaningTime = 0;
    float m_fPulseT1 = 0;
    float m_fPulseT2 = 0;
    int m_nScales = -1;
    int m_bE1On = 0;
    int m_nStepMode = -1; // 0 simultaneous, 1 sequential
    int m_bIndependentCell = 0;
    int m_bAllOn = 0;
    int m_bAllStep = 0;
    int m_nAllSens = 3; // "1.e-006"
    float m_fAllE = 0;
    std::array<int, 4> m_bAcCoupling{};
    std::array<int, 4> m_bGain10{};
};
using DpaMuFields = DpaMultiFields<7>;
using DpaFyFields = DpaMultiFields<3>;

#define QRX_DPA_CLASS(Name, Fields)                                                                                    \
    class Name : public CTableDialog<Fields> {                                                                         \
    public:                                                                                                            \
        Name();                                                                                                        \
    };                                                                                                                 \
    const DialogTable<Fields>& Name##Table();

QRX_DPA_CLASS(CDpaMu, DpaMuFields)
QRX_DPA_CLASS(CDpaMuA, DpaMuFields)
QRX_DPA_CLASS(CDpaFy, DpaFyFields)
QRX_DPA_CLASS(CDpaPw, DpaFields)
QRX_DPA_CLASS(CDpaHh, DpaFields)
QRX_DPA_CLASS(CDpaHhA, DpaFields)
QRX_DPA_CLASS(CDpaWk, DpaFields)
QRX_DPA_CLASS(CDpaDt, DpaFields)
QRX_DPA_CLASS(CDpaSm, DpaFields)
QRX_DPA_CLASS(CDpaSmB, DpaFields)

} // namespace qrx
