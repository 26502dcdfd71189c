// Multi-potential steps dialogs of the other series: a table of 6 or 12 steps, each a
// potential held for its own time, with the initial potential, the cycles through the table,
// the sampling interval, the quiet time and the sensitivity.
// - one working electrode: CStepHhA, CStepWkB, CStepSmB, CMps, CMpsPw; CStepBpA adds the
//   "Electrode 2" group; CStepBt (battery tester) has no initial potential or quiet time and
//   the "Also apply to" channel boxes (the current channel stays chosen, busy channels stay
//   indeterminate).
// - multi-electrode: CStepMu, CStepMuA, CStepFy with electrodes 2 to 8 (CStepFy: 2 to 4 in
//   full, 5 to 8 switches only) and, in CStepMu and CStepMuA, the "Channel 2-8 All " row,
//   which sets only its seven members and their controls.
// Steps 7 to 12 sit on one of two sets of controls (grid A of the multi-electrode series, grid
// B of the others).
#pragma once

#include "techniques/dialogs/field_rows.h"

namespace qrx {

// Element k of the step arrays belongs to step k + 1.
template <size_t S>
struct MpsStepFields {
    int m_nCycles = 0;
    float m_fInitE = 0;
    std::array<float, S> m_fStepE{};
    float m_fQuietTime = 0;
    std::array<float, S> m_fStepTime{};
    float m_fSampleInterval = 0;
    int m_nSensitivity = -1;
    int m_nSensList = 0; // CStepWkB, CMps: which list the sensitivity loads; not exchanged
    int m_bE2On = 0;     // CStepBpA's second electrode
    float m_fE2 = 0;
    int m_nE2Sens = -1;
    std::array<int, 8> m_bApplyCh{}; // CStepBt: index 0 channel 1; 2 back from a busy channel
    int m_bApplyAll = 0;
    int m_nCurrentChannel = 0; // CStepBt: the channel (0..7) being edited; not exchanged
};
using MpsFields = MpsStepFields<6>;
using Step12Fields = MpsStepFields<12>;

// Index 0 of every electrode array is electrode 2 (CStepFy exchanges the Step, sensitivity and
// potential of electrodes 2 to 4 only); its electrodes 5 to 8 have AC coupling and gain
// switches, index 0 electrode 5.
template <size_t S>
struct MpsMultiFields {
    std::array<int, 7> m_bElecOn{};
    std::array<int, 7> m_bElecStep{};
    int m_nSensitivity = -1;
    std::array<int, 7> m_nElecSens{-1, -1, -1, -1, -1, -1, -1};
    std::array<float, 7> m_fElecE{};
    std::array<float, S> m_fStepE{};
    std::array<float, S> m_fStepTime{};
    float m_fInitE = 0;
    float m_fQuietTime = 0;
    float m_fSampleInterval = 0;
    int m_nCycles = 0;
    int m_bE1On = 0;
    int m_nScanMode = -1; // 0 simultaneous, 1 sequential
    int m_bIndependentCell = 0;
    int m_bAllOn = 0;
    int m_bAllStep = 0;
    int m_nAllSens = 3; // "1.e-006"
    float m_fAllE = 0;
    std::array<int, 4> m_bAcCoupling{};
    std::array<int, 4> m_bGain10{};
};
using StepMuFields = MpsMultiFields<6>;
using StepMuAFields = MpsMultiFields<12>;

#define QRX_STEP_CLASS(Name, Fields)                                                                                   \
    class Name : public CTableDialog<Fields> {                                                                         \
    public:                                                                                                            \
        Name();                                                                                                        \
    };                                                                                                                 \
    const DialogTable<Fields>& Name##Table();

QRX_STEP_CLASS(CStepMu, StepMuFields)
QRX_STEP_CLASS(CStepMuA, StepMuAFields)
QRX_STEP_CLASS(CStepFy, StepMuAFields)
QRX_STEP_CLASS(CStepHhA, Step12Fields)
QRX_STEP_CLASS(CStepBt, Step12Fields)
QRX_STEP_CLASS(CStepWkB, Step12Fields)
QRX_STEP_CLASS(CStepBpA, MpsFields)
QRX_STEP_CLASS(CStepSmB, Step12Fields)
QRX_STEP_CLASS(CMps, MpsFields)
QRX_STEP_CLASS(CMpsPw, MpsFields)

} // namespace qrx
