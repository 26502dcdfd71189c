// "Probe Approach Curve Simulation and Fitting": the tip and substrate settings with which the
// simulation and the fit of a probe approach curve work. The dialog has no handlers of its
// own: the data exchange checks every field (a value out of range keeps the dialog open with
// the standard message).
//
// The callers (Sim > CV Simulate and CV Fitting for the approach and scan curves) keep the
// five values in the document and reach the dialog through the document's hook that
// InstallPacFitDialog fills; RunPacFit copies them in, runs the dialog and copies them back
// on any result but Cancel.
#pragma once

#include "platform/ui/dialog.h"

namespace qrx {

inline constexpr int kPacFitDialogId = 827;

enum PacFitControlId : int {
    kIdPacTipRadius = 1046,
    kIdPacRgRatio = 1047,
    kIdPacInsulator = 201, // radio group: 0 insulator, 1 conductor (202)
    kIdPacConductor = 202,
    kIdPacCurrentAtInfinity = 1110,
    kIdPacDimensionless = 438,
};

class CPacFit : public platform::Dialog {
public:
    CPacFit();
    float m_fTipRadius = 5.0f;          // um, 0.01 to 500
    float m_fTipRgRatio = 5.0f;         // 1.1 to 10
    int m_nSubstrate = 0;               // 0 insulator, 1 conductor
    float m_fCurrentAtInfinity = 1e-9f; // A, 1e-12 to 1e-7
    int m_bDimensionlessCurrent = 1;    // 1: current / i0 against distance / tip radius
};

platform::DialogTemplate PacFitDialogTemplate();

// The dialog on the five settings of `doc`: the present set's tip radius, the document's RG
// ratio, current at infinite distance, substrate and dimensionless flag (the same
// "Dimensionless current" option as the CV simulation's). The result of DoModal; on Cancel
// the document is left as it was.
template <class Doc>
int RunPacFit(Doc& doc)
{
    CPacFit dialog;
    dialog.m_fTipRadius = doc.m_presentParams.m_fTipRadius;
    dialog.m_fTipRgRatio = doc.m_fPacRg;
    dialog.m_nSubstrate = doc.m_nPacSubstrate;
    dialog.m_fCurrentAtInfinity = doc.m_fPacIo;
    dialog.m_bDimensionlessCurrent = doc.m_bSimDimensionless;
    const int result = dialog.DoModal();
    if (result == platform::IDCANCEL) return result;
    doc.m_presentParams.m_fTipRadius = dialog.m_fTipRadius;
    doc.m_fPacRg = dialog.m_fTipRgRatio;
    doc.m_nPacSubstrate = dialog.m_nSubstrate;
    doc.m_fPacIo = dialog.m_fCurrentAtInfinity;
    doc.m_bSimDimensionless = dialog.m_bDimensionlessCurrent;
    return result;
}

// Makes the dialog the one that the document's approach-curve simulation and fit show
// (CLbDoc::m_stateHooks.probeApproachSettings).
template <class Doc>
void InstallPacFitDialog(Doc& doc)
{
    Doc* d = &doc;
    doc.m_stateHooks.probeApproachSettings = [d] { return RunPacFit(*d); };
}

} // namespace qrx
