// Chronocoulometry dialogs of the other series: eleven single-channel tables over CcFields,
// the two multi-channel ones over CcMuFields (electrodes 2..8 and their "All" row) and CCcFy
// over CcFyFields (electrodes 2..4 with a potential, 5..8 with AC coupling and gain).
#pragma once

#include "techniques/dialogs/dialog_catalogue.h"
#include "techniques/dialogs/field_rows.h"

namespace qrx {

struct CcFields {
    int m_nSteps = 0;
    float m_fFinalE = 0, m_fInitE = 0, m_fPulseWidth = 0, m_fQuietTime = 0, m_fSampleInterval = 0;
    int m_nSensitivity = -1;
    // CCcWkA: 0 loads the 1-5-2 ladder into 321, any other value the PwA list.
    int m_nSensList = 0;
};

// Electrodes 2..8, index 0 electrode 2; the sensitivity slots hold electrodes 2, 3, 4, 5, 7,
// 6, 8 in this order, and the callers fill them so.
struct CcMuFields {
    int m_nSteps = 0;
    float m_fFinalE = 0, m_fInitE = 0, m_fPulseWidth = 0, m_fQuietTime = 0, m_fSampleInterval = 0;
    int m_nSensitivity = -1;
    std::array<int, 7> m_bElecOn{}, m_bElecStep{};
    std::array<int, 7> m_nElecSens{-1, -1, -1, -1, -1, -1, -1};
    std::array<float, 7> m_fElecE{};
    int m_nScanMode = -1; // 0 simultaneous, 1 sequential
    int m_bE1On = 0, m_bIndependentCell = 0;
    // The "Channel 2-8 All " row, derived at open and by its handlers; no caller fills it.
    int m_bAllOn = 0, m_bAllStep = 0;
    int m_nAllSens = 3; // "1.e-006"
    float m_fAllE = 0;
};

struct CcFyFields {
    int m_nSteps = 0;
    float m_fFinalE = 0, m_fInitE = 0, m_fPulseWidth = 0, m_fQuietTime = 0, m_fSampleInterval = 0;
    int m_nSensitivity = -1;
    std::array<int, 7> m_bElecOn{};
    std::array<int, 3> m_bElecStep{};
    std::array<int, 3> m_nElecSens{-1, -1, -1};
    std::array<float, 3> m_fElecE{};
    int m_nScanMode = -1;
    int m_bE1On = 0, m_bIndependentCell = 0;
    std::array<int, 4> m_bAcCoupling{}, m_bGain10{}; // electrodes 5..8
};

#define QRX_CC_DIALOG(Class, Fields, Id)                                                                               \
    class Class : public CTableDialog<Fields> { /* template Id */                                                      \
    public:                                                                                                            \
        Class();                                                                                                       \
    };                                                                                                                 \
    const DialogTable<Fields>& Class##Table();

QRX_CC_DIALOG(CCcMu, CcMuFields, 436)
QRX_CC_DIALOG(CCcMuA, CcMuFields, 684)
QRX_CC_DIALOG(CCcFy, CcFyFields, 842)
QRX_CC_DIALOG(CCcPw, CcFields, 455)
QRX_CC_DIALOG(CCcHh, CcFields, 486)
QRX_CC_DIALOG(CCcHhA, CcFields, 606)
QRX_CC_DIALOG(CCcWk, CcFields, 139)
QRX_CC_DIALOG(CCcWkA, CcFields, 334)
QRX_CC_DIALOG(CCcWkB, CcFields, 513)
QRX_CC_DIALOG(CCcBp, CcFields, 185)
QRX_CC_DIALOG(CCcBpA, CcFields, 351)
QRX_CC_DIALOG(CCcDt, CcFields, 184)
QRX_CC_DIALOG(CCcSm, CcFields, 308)
QRX_CC_DIALOG(CCcSmB, CcFields, 558)

#undef QRX_CC_DIALOG

// Adds the 14 classes to a dialog catalogue.
void AddChronocoulometryDialogs(std::vector<TechniqueDialogEntry>& entries);

} // namespace qrx
