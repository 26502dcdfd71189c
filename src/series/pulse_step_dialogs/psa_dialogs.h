// Potentiometric stripping analysis dialogs of the other series: seven tables over one set of
// members, without handlers. They differ in which of the stripping current and the sample
// interval they have, in their ranges and in their exchange order.
#pragma once

#include "techniques/dialogs/field_rows.h"

namespace qrx {

struct PsaFields {
    float m_fStripCurrent = 0;
    float m_fDepositionE = 0;
    float m_fDepositionTime = 0;
    float m_fFinalE = 0;
    float m_fQuietTime = 0;
    float m_fSampleInterval = 0;
};

class CPsaPw : public CTableDialog<PsaFields> { // template 472
public:
    CPsaPw();
};
class CPsaWk : public CTableDialog<PsaFields> { // template 225
public:
    CPsaWk();
};
class CPsaBp : public CTableDialog<PsaFields> { // template 210
public:
    CPsaBp();
};
class CPsaDt : public CTableDialog<PsaFields> { // template 211
public:
    CPsaDt();
};
class CPsaSm : public CTableDialog<PsaFields> { // template 321
public:
    CPsaSm();
};
class CPsaSmA : public CTableDialog<PsaFields> { // template 419
public:
    CPsaSmA();
};
class CPsaSmB : public CTableDialog<PsaFields> { // template 559
public:
    CPsaSmB();
};

const DialogTable<PsaFields>& PsaPwTable();
const DialogTable<PsaFields>& PsaWkTable();
const DialogTable<PsaFields>& PsaBpTable();
const DialogTable<PsaFields>& PsaDtTable();
const DialogTable<PsaFields>& PsaSmTable();
const DialogTable<PsaFields>& PsaSmATable();
const DialogTable<PsaFields>& PsaSmBTable();

} // namespace qrx
