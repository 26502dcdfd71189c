// Double differential pulse amperometry dialogs of the other series, one working electrode:
// two blocks "First DPA" and "Second DPA", each a cleaning potential and time and two pulse
// potentials with their times, and either a number of cycles or a running time. In CDdpaPw
// and CDdpaWk each block's "Open Circuit during Cleaning" disables that block's cleaning
// potential while checked, independently of the other; CDdpaSmB's boxes disable nothing.
#pragma once

#include "techniques/dialogs/field_rows.h"

namespace qrx {

struct DdpaFields {
    int m_bOpenCircuitClean = 0;  // first block
    int m_bOpenCircuitClean2 = 0; // second block
    int m_nCycles = 0;
    float m_fCleaningE = 0;
    float m_fPulseE1 = 0;
    float m_fPulseE2 = 0;
    float m_fCleaningE2 = 0;
    float m_fPulseE3 = 0;
    float m_fPulseE4 = 0;
    float m_fInitE = 0;
    float m_fQuietTime = 0;
    float m_fRunTime = 0;
    float m_fCleaningTime = 0;
    float m_fPulseT1 = 0;
    float m_fPulseT2 = 0;
    float m_fCleaningTime2 = 0;
    float m_fPulseT3 = 0;
    float m_fPulseT4 = 0;
    int m_nSensitivity = -1;
    int m_nScales = -1;  // 0..2 for "1", "2", "3"
    int m_nSensList = 0; // CDdpaWk: 0 the 1-5-2 ladder, else the PwA list; not exchanged
    int m_bExtTrigger = 0;
};

#define QRX_DDPA_CLASS(Name)                                                                                           \
    class Name : public CTableDialog<DdpaFields> {                                                                     \
    public:                                                                                                            \
        Name();                                                                                                        \
    };                                                                                                                 \
    const DialogTable<DdpaFields>& Name##Table();

QRX_DDPA_CLASS(CDdpaPw)
QRX_DDPA_CLASS(CDdpaHh)
QRX_DDPA_CLASS(CDdpaHhA)
QRX_DDPA_CLASS(CDdpaWk)
QRX_DDPA_CLASS(CDdpaDt)
QRX_DDPA_CLASS(CDdpaSm)
QRX_DDPA_CLASS(CDdpaSmB)

} // namespace qrx
