// Chronoamperometry dialogs of the other series: 25 tables over three sets of members. The
// one- and two-electrode dialogs share CaFields (a second electrode, option checks, the list
// selector of CCaBpE), the multi-channel ones CaMuFields (electrodes 2..8 and their "All" row),
// and CCaFy has CaFyFields (electrodes 2..4 with a potential, 5..8 with AC coupling and gain).
#pragma once

#include "techniques/dialogs/dialog_catalogue.h"
#include "techniques/dialogs/field_rows.h"

namespace qrx {

struct CaFields {
    float m_fInitE = 0, m_fHighE = 0, m_fLowE = 0;
    int m_nInitPolarity = -1; // 0 "Negative", 1 "Positive"
    int m_nSteps = 0;
    float m_fPulseWidth = 0, m_fSampleInterval = 0, m_fQuietTime = 0;
    int m_nSensitivity = -1;
    int m_bAuxSignal = 0, m_bQcmOn = 0, m_bSwapElectrodes = 0;
    // The second electrode: On, its potential, its sensitivity, and Step (the potential is
    // disabled while it steps).
    int m_bE2On = 0;
    float m_fE2 = 0;
    int m_nE2Sens = -1;
    int m_bE2Step = 0;
    // CCaBpE: which sensitivity lists 321 and 510 load (0, 1 or 2; any other value none).
    int m_nSensList = 0;
};

// The electrode whose sensitivity slot k of `m_nElecSens` is in the multi-channel
// chronoamperometry and chronocoulometry dialogs: slot 4 is electrode 7 (combo 515), slot 5
// electrode 6 (combo 514). The parameter records bind the slots by these numbers.
inline constexpr int kElecSensSlotElectrode[7] = {2, 3, 4, 5, 7, 6, 8};

// Electrodes 2..8 of the multi-channel series, index 0 electrode 2. The sensitivity slots hold
// electrodes 2, 3, 4, 5, 7, 6, 8 in this order (kElecSensSlotElectrode), and the callers fill
// them so.
struct CaMuFields {
    float m_fInitE = 0, m_fHighE = 0, m_fLowE = 0;
    int m_nInitPolarity = -1;
    int m_nSteps = 0;
    float m_fPulseWidth = 0, m_fSampleInterval = 0, m_fQuietTime = 0;
    int m_nSensitivity = -1;
    int m_bE1On = 0, m_bIndependentCell = 0;
    int m_nStepMode = -1; // 0 simultaneous, 1 sequential
    std::array<int, 7> m_bElecOn{}, m_bElecStep{};
    std::array<float, 7> m_fElecE{};
    std::array<int, 7> m_nElecSens{-1, -1, -1, -1, -1, -1, -1};
    // The "Channel 2-8 All " row, derived at open and by its handlers; no caller fills it.
    int m_bAllOn = 0, m_bAllStep = 0;
    int m_nAllSens = 3; // "1.e-006"
    float m_fAllE = 0;
};

// Electrodes 2..4 with potential, sensitivity and Step; On for electrodes 2..8; AC coupling and
// gain 10 for electrodes 5..8 (index 0 electrode 5).
struct CaFyFields {
    float m_fInitE = 0, m_fHighE = 0, m_fLowE = 0;
    int m_nInitPolarity = -1;
    int m_nSteps = 0;
    float m_fPulseWidth = 0, m_fSampleInterval = 0, m_fQuietTime = 0;
    int m_nSensitivity = -1;
    int m_bE1On = 0, m_bIndependentCell = 0;
    int m_nStepMode = -1;
    std::array<int, 7> m_bElecOn{};
    std::array<int, 3> m_bElecStep{};
    std::array<float, 3> m_fElecE{};
    std::array<int, 3> m_nElecSens{-1, -1, -1};
    std::array<int, 4> m_bAcCoupling{}, m_bGain10{};
};

#define QRX_CA_DIALOG(Class, Fields, Id)                                                                               \
    class Class : public CTableDialog<Fields> { /* template Id */                                                      \
    public:                                                                                                            \
        Class();                                                                                                       \
    };                                                                                                                 \
    const DialogTable<Fields>& Class##Table();

QRX_CA_DIALOG(CCaMu, CaMuFields, 435)
QRX_CA_DIALOG(CCaMuA, CaMuFields, 683)
QRX_CA_DIALOG(CCaFy, CaFyFields, 841)
QRX_CA_DIALOG(CCaPw, CaFields, 453)
QRX_CA_DIALOG(CCaPwA, CaFields, 598)
QRX_CA_DIALOG(CCaHh, CaFields, 478)
QRX_CA_DIALOG(CCaHh02, CaFields, 479)
QRX_CA_DIALOG(CCaHhA, CaFields, 605)
QRX_CA_DIALOG(CCaHh02A, CaFields, 604)
QRX_CA_DIALOG(CCaQz, CaFields, 365)
QRX_CA_DIALOG(CCaQzA, CaFields, 584)
QRX_CA_DIALOG(CCaQzB, CaFields, 776)
QRX_CA_DIALOG(CCaWk, CaFields, 138)
QRX_CA_DIALOG(CCaWkA, CaFields, 333)
QRX_CA_DIALOG(CCaWkB, CaFields, 526)
QRX_CA_DIALOG(CCaBp, CaFields, 182)
QRX_CA_DIALOG(CCaBpA, CaFields, 349)
QRX_CA_DIALOG(CCaBpB, CaFields, 527)
QRX_CA_DIALOG(CCaBpE, CaFields, 895) // starts with m_nSensList 1
QRX_CA_DIALOG(CCaDt, CaFields, 183)
QRX_CA_DIALOG(CCaDt02, CaFields, 370)
QRX_CA_DIALOG(CCaSm, CaFields, 299)
QRX_CA_DIALOG(CCaSm02, CaFields, 502)
QRX_CA_DIALOG(CCaSm00B, CaFields, 556)
QRX_CA_DIALOG(CCaSm02B, CaFields, 557)

#undef QRX_CA_DIALOG

// Adds the 25 classes to a dialog catalogue.
void AddChronoamperometryDialogs(std::vector<TechniqueDialogEntry>& entries);

} // namespace qrx
