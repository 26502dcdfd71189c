// Cyclic voltammetry dialogs of the other series: one fields struct for the whole family, and
// the seventeen one-electrode classes. Each class is one table of field rows (potentials, scan
// polarity, scan rate, segments, sample interval, quiet time, sensitivity and the class's own
// check boxes); the lists load at open from the list catalogue, and the few behaviours a class
// has (Enable Final E, QCM On against Auto Sens, the "Also apply to" channel group) are row
// roles. The two-electrode and multi-electrode classes are in cv_electrode_dialogs.h.
#pragma once

#include <array>

#include "techniques/dialogs/field_rows.h"

namespace qrx {

// Every member a cyclic voltammetry dialog of the other series exchanges; each class names the
// ones its table has. The "Electrode 2" radio state of the second-electrode form comes from the
// three flags of Electrode2Radio, which the callers set and read instead of the radio.
struct CvFields : Electrode2Radio {
    float m_fInitE = 0;
    float m_fHighE = 0;
    float m_fLowE = 0;
    float m_fFinalE = 0;
    int m_nPolarity = -1; // 0 Negative, 1 Positive
    float m_fScanRate = 0;
    int m_nSegments = 0;
    float m_fSampleInterval = 0;
    float m_fQuietTime = 0;
    int m_nSensIndex = -1;
    int m_bAutoSens = 0;
    int m_bCompleteCycles = 0;
    int m_bEnableFinalE = 0;
    int m_bAuxRecord = 0;
    int m_bHighResAdc = 0;
    int m_bQcmOn = 0;
    // The eight-channel class: the channels the parameters also apply to (0 clear, 1 chosen,
    // 2 busy), the All box, and the channel being edited (0 for CH1).
    std::array<int, 8> m_bApplyCh{};
    int m_bApplyAll = 0;
    int m_nCurChannel = 0;
    // CCvSm00C: 0 the ten decades, 1 the decade ladder, 2 the 0.2 decade ladder, else none.
    int m_nSensLadder = 1;

    // Second electrode.
    float m_fE2 = 0;
    float m_fDiffE = 0;
    int m_nSensIndex2 = -1;
    int m_bSwapElectrodes = 0;

    // Electrodes 2 to 8 (element 0 is electrode 2).
    int m_bE1On = 0;
    int m_bIndependentCell = 0;
    int m_nScanMode = -1; // 0 Simultaneous, 1 Sequential
    std::array<int, 7> m_bElectrodeOn{};
    std::array<int, 7> m_bElectrodeScan{};
    std::array<int, 7> m_nElectrodeSensIndex{-1, -1, -1, -1, -1, -1, -1};
    std::array<float, 7> m_fElectrodeE{};
    float m_fAllE = 0;
    int m_nAllSensIndex = 3;
    int m_bAllOn = 0;
    int m_bAllScan = 0;
    // Electrodes 5 to 8 of the Fy instrument.
    std::array<int, 4> m_bAcCoupling{};
    std::array<int, 4> m_bGain10{};
};

using CCvSeriesDialog = CTableDialog<CvFields>;

#define QRX_CV_DIALOG(Name)                                                                                            \
    class Name : public CCvSeriesDialog {                                                                              \
    public:                                                                                                            \
        Name();                                                                                                        \
    };                                                                                                                 \
    const DialogTable<CvFields>& Name##Table();

QRX_CV_DIALOG(CCvWk)    // template 144
QRX_CV_DIALOG(CCvWkA)   // template 345
QRX_CV_DIALOG(CCvWkB)   // template 522
QRX_CV_DIALOG(CCvWkC)   // template 635
QRX_CV_DIALOG(CCvPw)    // template 452
QRX_CV_DIALOG(CCvPwA)   // template 596
QRX_CV_DIALOG(CCvHh)    // template 481
QRX_CV_DIALOG(CCvHhA)   // template 607
QRX_CV_DIALOG(CCvBt)    // template 857, eight channels
QRX_CV_DIALOG(CCvQz)    // template 363
QRX_CV_DIALOG(CCvQzA)   // template 582
QRX_CV_DIALOG(CCvQzB)   // template 773
QRX_CV_DIALOG(CCvDt00)  // template 188
QRX_CV_DIALOG(CCvDt00C) // template 743
QRX_CV_DIALOG(CCvSm00)  // template 309
QRX_CV_DIALOG(CCvSm00B) // template 547
QRX_CV_DIALOG(CCvSm00C) // template 721, list by m_nSensLadder

} // namespace qrx
