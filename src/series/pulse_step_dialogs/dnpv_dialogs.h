// Differential normal pulse voltammetry dialogs of the other series: eight tables over the
// family's one- and two-electrode members (pulse_voltammetry_rows.h), with two pulse widths of
// one range, the "Open Circuit at Initial E" box in four classes and the "Electrode 2" group in
// four. CDnpvWk loads the list its caller chooses by m_nSensList.
#pragma once

#include "series/pulse_step_dialogs/pulse_voltammetry_rows.h"

namespace qrx {

// clang-format off
class CDnpvPw : public CTableDialog<PulseVoltammetryFields> { public: CDnpvPw(); };     // template 458
class CDnpvHh : public CTableDialog<PulseVoltammetryFields> { public: CDnpvHh(); };     // template 497
class CDnpvHh02 : public CTableDialog<PulseVoltammetryFields> { public: CDnpvHh02(); }; // template 498
class CDnpvHh2A : public CTableDialog<PulseVoltammetryFields> { public: CDnpvHh2A(); }; // template 617
class CDnpvHhA : public CTableDialog<PulseVoltammetryFields> { public: CDnpvHhA(); };   // template 616
class CDnpvWk : public CTableDialog<PulseVoltammetryFields> { public: CDnpvWk(); };     // template 193
class CDnpvBpB : public CTableDialog<PulseVoltammetryFields> { public: CDnpvBpB(); };   // template 534
class CDnpvBpC : public CTableDialog<PulseVoltammetryFields> { public: CDnpvBpC(); };   // template 660
// clang-format on

} // namespace qrx
