// The quartz crystal microbalance dialog CQcm and the square wave generator dialog CSwg of
// the other series: two small tables without handlers.
#pragma once

#include "techniques/dialogs/field_rows.h"

namespace qrx {

struct QcmFields {
    float m_fSampleInterval = 0;
    float m_fRunTime = 0;
};

struct SwgFields {
    float m_fCycles = 0; // a count kept as a real: 2.5 is taken as typed
    float m_fFrequency = 0;
    float m_fStepEi = 0;
    float m_fStepEf = 0;
};

class CQcm : public CTableDialog<QcmFields> { // template 376
public:
    CQcm();
};

class CSwg : public CTableDialog<SwgFields> { // template 587
public:
    CSwg();
};

const DialogTable<QcmFields>& QcmTable();
const DialogTable<SwgFields>& SwgTable();

} // namespace qrx
