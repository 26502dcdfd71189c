// Linear sweep voltammetry dialogs of the other series: thirty tables of field rows over one
// set of members.
// - One working electrode: CLsvPw .. CLsvBt. They differ in ranges, sensitivity list, option
//   boxes and exchange order; CLsvBt has no quiet time and the "Also apply to" channel group.
// - Electrode 2 with "On" and "Scan" (CLsvHh02, CLsvHh02A, CLsvDt02, CLsvSm02): the Scan box
//   disables the electrode's potential while it is checked.
// - Electrode 2 with "On" only (CLsvBp, CLsvBpA).
// - Electrode 2 with a mode (CLsvBpB, CLsvBpC, CLsvDt02C, CLsvDt02D, CLsvSm02B): the radio group
//   Off / Constant E / Scan / Diff Scan; the caller sets and reads the three mode flags.
// - Electrodes 2 to 8 (CLsvFy, CLsvMu, CLsvMuA): one group per electrode; CLsvMu and CLsvMuA
//   have the "Channel 2-8 All " row that sets every electrode at once.
// The members are public; a caller sets them, runs the dialog and reads them after OK.
#pragma once

#include <array>

#include "techniques/dialogs/field_rows.h"

namespace qrx {

struct LsvFields : Electrode2Radio {
    LsvFields() { m_nElectrodeSensIndex.fill(-1); }

    float m_fInitE = 0;
    float m_fFinalE = 0;
    float m_fScanRate = 0;
    float m_fSampleInterval = 0; // potential step between two samples, V
    float m_fQuietTime = 0;
    int m_nSensIndex = -1;
    int m_bOcpCenter = 0;
    int m_bAutoSens = 0;
    int m_bAuxRecord = 0;
    int m_bHighResAdc = 0;
    int m_bQcmOn = 0;
    // CLsvBt: the further channels the parameters apply to (0 clear, 1 chosen, 2 indeterminate)
    // and the channel being edited (0 = CH1 .. 7 = CH8).
    std::array<int, 8> m_bApplyCh{};
    int m_bApplyAll = 0;
    int m_nCurChannel = 0;
    // Electrode 2 (its On, Scan and mode members come from Electrode2Radio).
    float m_fE2 = 0;
    float m_fDiffE = 0;
    int m_nSensIndex2 = -1;
    int m_bSwapElectrodes = 0;
    // Electrodes 2 to 8, element k for electrode k + 2.
    int m_bE1On = 0;
    int m_nScanMode = -1; // 0 Simultaneous, 1 Sequential
    int m_bIndependentCell = 0;
    std::array<int, 7> m_bElectrodeOn{};
    std::array<int, 7> m_bElectrodeScan{}; // set: the electrode follows the scan, its potential is unused
    std::array<int, 7> m_nElectrodeSensIndex{};
    std::array<float, 7> m_fElectrodeE{};
    int m_bAllOn = 0;
    int m_bAllScan = 0;
    int m_nAllSensIndex = 3; // "1.e-006"
    float m_fAllE = 0;
    // CLsvFy: electrodes 5 to 8.
    std::array<int, 4> m_bAcCoupling{};
    std::array<int, 4> m_bGain10{};
};

using CLsvDialog = CTableDialog<LsvFields>;

// The dialogs whose Electrode 2 has the four mode buttons: the mode comes from the three flags
// at open and a click sets the flag of its mode alone.
class CLsvE2ModeDialog : public CLsvDialog {
public:
    explicit CLsvE2ModeDialog(const DialogTable<LsvFields>& table);
    bool OnInitDialog() override;
};

// clang-format off
class CLsvPw : public CLsvDialog { public: CLsvPw(); };       // template 461
class CLsvPwA : public CLsvDialog { public: CLsvPwA(); };     // template 597
class CLsvHh : public CLsvDialog { public: CLsvHh(); };       // template 482
class CLsvHhA : public CLsvDialog { public: CLsvHhA(); };     // template 608
class CLsvQz : public CLsvDialog { public: CLsvQz(); };       // template 362
class CLsvQzA : public CLsvDialog { public: CLsvQzA(); };     // template 583
class CLsvQzB : public CLsvDialog { public: CLsvQzB(); };     // template 774
class CLsvWk : public CLsvDialog { public: CLsvWk(); };       // template 163
class CLsvWkA : public CLsvDialog { public: CLsvWkA(); };     // template 346
class CLsvWkB : public CLsvDialog { public: CLsvWkB(); };     // template 523
class CLsvDt00 : public CLsvDialog { public: CLsvDt00(); };   // template 205
class CLsvDt00C : public CLsvDialog { public: CLsvDt00C(); }; // template 745
class CLsvSm00 : public CLsvDialog { public: CLsvSm00(); };   // template 317
class CLsvSm00B : public CLsvDialog { public: CLsvSm00B(); }; // template 554
class CLsvSm00C : public CLsvDialog { public: CLsvSm00C(); }; // template 719
class CLsvBt : public CLsvDialog { public: CLsvBt(); };       // template 858

class CLsvHh02 : public CLsvDialog { public: CLsvHh02(); };   // template 483
class CLsvHh02A : public CLsvDialog { public: CLsvHh02A(); }; // template 609
class CLsvDt02 : public CLsvDialog { public: CLsvDt02(); };   // template 206
class CLsvSm02 : public CLsvDialog { public: CLsvSm02(); };   // template 318
class CLsvBp : public CLsvDialog { public: CLsvBp(); };       // template 204
class CLsvBpA : public CLsvDialog { public: CLsvBpA(); };     // template 348
class CLsvBpB : public CLsvE2ModeDialog { public: CLsvBpB(); };   // template 524
class CLsvBpC : public CLsvE2ModeDialog { public: CLsvBpC(); };   // template 647
class CLsvDt02C : public CLsvE2ModeDialog { public: CLsvDt02C(); }; // template 746
class CLsvDt02D : public CLsvE2ModeDialog { public: CLsvDt02D(); }; // template 830
class CLsvSm02B : public CLsvE2ModeDialog { public: CLsvSm02B(); }; // template 555
class CLsvFy : public CLsvDialog { public: CLsvFy(); };       // template 847
class CLsvMu : public CLsvDialog { public: CLsvMu(); };       // template 426
class CLsvMuA : public CLsvDialog { public: CLsvMuA(); };     // template 686
// clang-format on

} // namespace qrx
