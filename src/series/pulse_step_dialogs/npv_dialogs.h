// Normal pulse voltammetry dialogs of the other series: seventeen tables over the family's
// members (pulse_voltammetry_rows.h) in three exchange orders of the pulse fields (sensitivity
// last, sensitivity before the sampling width, no sampling width), some with the "Electrode 2"
// group; CNpvWk and CNpvBp load the list their caller chooses by m_nSensList; CNpvMu and CNpvMuA
// have electrodes 2 to 8 with the "Channel 2-8 All " row, CNpvFy electrodes 2 to 8 with AC
// coupling and gain switches on 5 to 8.
#pragma once

#include "series/pulse_step_dialogs/pulse_voltammetry_rows.h"

namespace qrx {

// clang-format off
class CNpvMu : public CTableDialog<MultiElectrodePulseFields> { public: CNpvMu(); };   // template 438
class CNpvMuA : public CTableDialog<MultiElectrodePulseFields> { public: CNpvMuA(); }; // template 682
class CNpvFy : public CTableDialog<FyPulseFields> { public: CNpvFy(); };               // template 848
class CNpvPw : public CTableDialog<PulseVoltammetryFields> { public: CNpvPw(); };       // template 462
class CNpvHh : public CTableDialog<PulseVoltammetryFields> { public: CNpvHh(); };       // template 489
class CNpvHhA : public CTableDialog<PulseVoltammetryFields> { public: CNpvHhA(); };     // template 614
class CNpvHh02 : public CTableDialog<PulseVoltammetryFields> { public: CNpvHh02(); };   // template 490
class CNpvHh02A : public CTableDialog<PulseVoltammetryFields> { public: CNpvHh02A(); }; // template 615
class CNpvWk : public CTableDialog<PulseVoltammetryFields> { public: CNpvWk(); };       // template 173
class CNpvBp : public CTableDialog<PulseVoltammetryFields> { public: CNpvBp(); };       // template 207
class CNpvBpB : public CTableDialog<PulseVoltammetryFields> { public: CNpvBpB(); };     // template 533
class CNpvDt00 : public CTableDialog<PulseVoltammetryFields> { public: CNpvDt00(); };   // template 208
class CNpvDt02 : public CTableDialog<PulseVoltammetryFields> { public: CNpvDt02(); };   // template 209
class CNpvSm00 : public CTableDialog<PulseVoltammetryFields> { public: CNpvSm00(); };   // template 319
class CNpvSm02 : public CTableDialog<PulseVoltammetryFields> { public: CNpvSm02(); };   // template 320
class CNpvSm00B : public CTableDialog<PulseVoltammetryFields> { public: CNpvSm00B(); }; // template 560
class CNpvSm02B : public CTableDialog<PulseVoltammetryFields> { public: CNpvSm02B(); }; // template 561
// clang-format on

} // namespace qrx
