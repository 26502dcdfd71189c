// Amperometric i-t dialogs of the other series with one working electrode, or one plus a
// second electrode: 23 tables over one set of members, without handlers except the filter
// types of the two detector dialogs of generation C, whose cutoff edits follow their type.
// The classes differ in their exchange order, ranges, sensitivity lists, run-time label and
// option boxes; CItWk and CItBp have no "Scales during Run" list and no m_nScales.
#pragma once

#include "techniques/dialogs/field_rows.h"

namespace qrx {

// The members of every i-t dialog of this kind but the scales during the run.
struct ItCoreFields {
    float m_fInitE = 0;
    float m_fQuietTime = 0;
    float m_fSampleInterval = 0;
    float m_fRunTime = 0;
    int m_nSensitivity = -1;
    float m_fE2 = 0; // electrode 2's potential, V
    int m_nE2Sens = -1;
    int m_bE2On = 0;
    int m_bI2On = 0;
    int m_bAuxSignal = 0;
    int m_bHighResAdc = 0;
    int m_bQcmOn = 0;
    int m_bExtTrigger = 0;
    // The real-time filter of the detector dialogs of generation C: type 0 none, 1 moving
    // average, 2 Blackman, 3 Hamming; length in points; cutoff frequency in Hz.
    int m_nFilter1Type = -1;
    int m_nFilter2Type = -1;
    int m_nFilter1Points = 0;
    int m_nFilter2Points = 0;
    float m_fFilter1Cutoff = 0;
    float m_fFilter2Cutoff = 0;
    // Which sensitivity lists the detector dialogs of generation C load (0, 1 or 2; any other
    // value loads none). Their records set 0.
    int m_nSensList = 1;
};

// With the "Scales during Run" list: position n - 1 for n scales.
struct ItFields : ItCoreFields {
    int m_nScales = -1;
};

#define QRX_IT_CLASS(Name, Fields)                                                                                     \
    class Name : public CTableDialog<Fields> {                                                                         \
    public:                                                                                                            \
        Name();                                                                                                        \
    };                                                                                                                 \
    const DialogTable<Fields>& Name##Table();

QRX_IT_CLASS(CItPw, ItFields)     // template 460
QRX_IT_CLASS(CItPwA, ItFields)    // template 599
QRX_IT_CLASS(CItHh, ItFields)     // template 484
QRX_IT_CLASS(CItHh02, ItFields)   // template 485
QRX_IT_CLASS(CItHh02A, ItFields)  // template 621
QRX_IT_CLASS(CItHhA, ItFields)    // template 620
QRX_IT_CLASS(CItQz, ItFields)     // template 364
QRX_IT_CLASS(CItQzA, ItFields)    // template 585
QRX_IT_CLASS(CItQzB, ItFields)    // template 775
QRX_IT_CLASS(CItWk, ItCoreFields) // template 253
QRX_IT_CLASS(CItWkA, ItFields)    // template 335
QRX_IT_CLASS(CItWkB, ItFields)    // template 519
QRX_IT_CLASS(CItBp, ItCoreFields) // template 201
QRX_IT_CLASS(CItBpA, ItFields)    // template 350
QRX_IT_CLASS(CItBpB, ItFields)    // template 528
QRX_IT_CLASS(CItDt00, ItFields)   // template 202
QRX_IT_CLASS(CItDt02, ItFields)   // template 203
QRX_IT_CLASS(CITDt2C, ItFields)   // template 795
QRX_IT_CLASS(CITDtC, ItFields)    // template 794
QRX_IT_CLASS(CItSm00, ItFields)   // template 313
QRX_IT_CLASS(CItSm00B, ItFields)  // template 566
QRX_IT_CLASS(CItSm02, ItFields)   // template 314
QRX_IT_CLASS(CItSm02B, ItFields)  // template 567

#undef QRX_IT_CLASS

} // namespace qrx
