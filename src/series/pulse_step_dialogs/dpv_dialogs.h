// Differential pulse voltammetry dialogs of the other series: seventeen tables over the
// family's members (pulse_voltammetry_rows.h). The one- and two-electrode classes differ in
// their exchange order, ranges and lists; CDpvWk and CDpvBp load the list their caller chooses
// by m_nSensList; the multi-channel classes CDpvMu and CDpvMuA have electrodes 2 to 8 with the
// "Channel 2-8 All " row, CDpvFy electrodes 2 to 8 with AC coupling and gain switches on 5 to 8.
#pragma once

#include "series/pulse_step_dialogs/pulse_voltammetry_rows.h"

namespace qrx {

// clang-format off
class CDpvMu : public CTableDialog<MultiElectrodePulseFields> { public: CDpvMu(); };   // template 437
class CDpvMuA : public CTableDialog<MultiElectrodePulseFields> { public: CDpvMuA(); }; // template 681
class CDpvFy : public CTableDialog<FyPulseFields> { public: CDpvFy(); };               // template 845
class CDpvPw : public CTableDialog<PulseVoltammetryFields> { public: CDpvPw(); };       // template 459
class CDpvHh : public CTableDialog<PulseVoltammetryFields> { public: CDpvHh(); };       // template 487
class CDpvHh02 : public CTableDialog<PulseVoltammetryFields> { public: CDpvHh02(); };   // template 488
class CDpvHh02A : public CTableDialog<PulseVoltammetryFields> { public: CDpvHh02A(); }; // template 613
class CDpvHhA : public CTableDialog<PulseVoltammetryFields> { public: CDpvHhA(); };     // template 612
class CDpvWk : public CTableDialog<PulseVoltammetryFields> { public: CDpvWk(); };       // template 148
class CDpvBp : public CTableDialog<PulseVoltammetryFields> { public: CDpvBp(); };       // template 196
class CDpvBpB : public CTableDialog<PulseVoltammetryFields> { public: CDpvBpB(); };     // template 531
class CDpvDt00 : public CTableDialog<PulseVoltammetryFields> { public: CDpvDt00(); };   // template 197
class CDpvDt02 : public CTableDialog<PulseVoltammetryFields> { public: CDpvDt02(); };   // template 198
class CDpvSm00 : public CTableDialog<PulseVoltammetryFields> { public: CDpvSm00(); };   // template 311
class CDpvSm00B : public CTableDialog<PulseVoltammetryFields> { public: CDpvSm00B(); }; // template 562
class CDpvSm02 : public CTableDialog<PulseVoltammetryFields> { public: CDpvSm02(); };   // template 312
class CDpvSm02B : public CTableDialog<PulseVoltammetryFields> { public: CDpvSm02B(); }; // template 563
// clang-format on

} // namespace qrx
