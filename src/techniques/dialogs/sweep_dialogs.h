// Parameter dialogs of the sweep techniques: cyclic voltammetry, linear sweep voltammetry,
// staircase voltammetry and the Tafel plot, each in its one-channel and two-channel form.
// Each dialog is one table of field rows (sweep_dialogs.cpp): a row names the control, its
// label, range and exchange position, the dialog member and the record field the edit driver
// copies. The members are public; the edit driver sets them, runs the dialog and reads them
// after OK.
#pragma once

#include "techniques/dialogs/field_rows.h"

namespace qrx {

// The members of the sweep dialogs; each dialog exchanges the ones its table names. The
// "Electrode 2" radio state (Electrode2Radio) is derived from its three flags, which the
// two-channel dialogs copy apart from the rows.
struct SweepFields : Electrode2Radio {
    float m_fInitE = 0, m_fHighE = 0, m_fLowE = 0, m_fFinalE = 0;
    int m_nPolarity = -1; // 0 Negative, 1 Positive
    float m_fScanRate = 0;
    int m_nSegments = 0;
    float m_fSampleInterval = 0, m_fQuietTime = 0;
    float m_fIncrE = 0, m_fSampleWidth = 0, m_fStepPeriod = 0, m_fHoldTime = 0;
    int m_nSens = -1;
    float m_fE2 = 0, m_fDiffE = 0;
    int m_nSens2 = -1;
    int m_bAutoSens = 0, m_bEnableFinalE = 0, m_bAuxRecording = 0, m_bSwapElectrodes = 0, m_bOcpAsCenter = 0;
    int m_nSensList = 1;
};

using CSweepDialog = CTableDialog<SweepFields>;

// Cyclic voltammetry, one channel (template 820).
class CCvSm00d : public CSweepDialog {
public:
    CCvSm00d();
    bool OnInitDialog() override;
};

// Cyclic voltammetry with the "Electrode 2" group (template 821).
class CCvSm02D : public CSweepDialog {
public:
    CCvSm02D();
    bool OnInitDialog() override;
};

// Linear sweep voltammetry, one channel (template 646).
class CLsvWkC : public CSweepDialog {
public:
    CLsvWkC();
    bool OnInitDialog() override;
};

// Linear sweep voltammetry with the "Electrode 2" group (template 720).
class CLsvSm02C : public CSweepDialog {
public:
    CLsvSm02C();
    bool OnInitDialog() override;
};

// Staircase voltammetry, one channel (template 649).
class CScvWkC : public CSweepDialog {
public:
    CScvWkC();
    bool OnInitDialog() override;

protected:
    explicit CScvWkC(const DialogTable<SweepFields>& table);
};

// Staircase voltammetry with the bipotentiostat "Electrode 2" boxes (template 658).
class CScvBpC : public CScvWkC {
public:
    CScvBpC();
    bool OnInitDialog() override;
};

// Tafel plot (template 654).
class CTafelWkC : public CSweepDialog {
public:
    CTafelWkC();
    bool OnInitDialog() override;
};

// The tables: the edit driver copies the record through them.
const DialogTable<SweepFields>& CvSm00dTable();
const DialogTable<SweepFields>& CvSm02DTable();
const DialogTable<SweepFields>& LsvWkCTable();
const DialogTable<SweepFields>& LsvSm02CTable();
const DialogTable<SweepFields>& ScvWkCTable();
const DialogTable<SweepFields>& ScvBpCTable();
const DialogTable<SweepFields>& TafelWkCTable();

} // namespace qrx
