// Short runs of every technique the technique chooser offers, against the emulated instrument:
// the tables that follow a run's data down each path (listing, Save and Open, Retrieve, text
// import) start from the same runs.
#pragma once

#include <vector>

#include "document/lb_doc.h"
#include "emulator/cell_model.h"
#include "link/emulator_ports.h"
#include "techniques/technique_catalogue.h"
#include "techniques/technique_id.h"

namespace qrx::test {

// Every technique the chooser offers.
inline std::vector<int> ChooserTechniques()
{
    std::vector<int> ids;
    for (int t = TECH_FIRST; t <= TECH_LAST; ++t)
        if (IsSelectableTechnique(t)) ids.push_back(t);
    return ids;
}

// The instrument the short runs expect, at 200 times its speed: a 10 MOhm resistor with a
// couple at 0.1 V beside it (pulse techniques find a peak; 20 nA gives 0.2 V).
inline emulator::EmulatorOptions ShortRunInstrument()
{
    emulator::EmulatorOptions o;
    o.timeScale = 200.0;
    o.cell.resistorOnly = true;
    o.cell.ru = 1e7;
    o.cell.chemistry = emulator::NernstCouple(0.1);
    return o;
}

// The present set of `technique` as a new experiment of it has it, shortened so that the run
// takes a few seconds of the instrument's time. Its instrument: ShortRunInstrument.
inline void SetUpShortRun(CLbDoc& doc, int technique)
{
    ParamSet& p = doc.m_presentParams;
    p.m_nTechnique = technique;
    doc.ResetData();
    p.m_fQuietTime = 0.0f;
    p.m_nSensIndex = 3; // 1e-4 A/V
    p.m_fSensitivity = 1e-4f;
    p.m_fInitE = -0.1f;
    p.m_fFinalE = 0.3f;
    p.m_fHighE = 0.3f;
    p.m_fLowE = -0.1f;
    p.m_fIncrE = 0.004f;
    p.m_fRunTime = 2.0f;
    p.m_fDepositionTime = 0.0f;
    if (technique == TECH_IT || technique == TECH_CP || technique == TECH_OCPT) p.m_fSampleInterval = 0.01f;
    switch (technique) {
    case TECH_BE: // a preelectrolysis first, whose end current the data keep as the residue
        p.m_fHoldTime = 1.0f;
        p.m_fPreelecE = 0.0f;
        p.m_fRunTime = 2.0f;
        p.m_fEndCurrentRatio = 0.01f;
        p.m_fSampleInterval = 0.01f;
        break;
    case TECH_CP: // 20 nA through the 10 MOhm: 0.2 V, within the limits
    case TECH_PSA:
        p.m_fCurrent = p.m_fCurrent2 = 2e-8f;
        p.m_fHighE = 0.5f;
        p.m_fLowE = -0.5f;
        p.m_fSegments = 2;
        p.m_fStepT[0] = p.m_fStepT[1] = 1.0f;
        p.m_fStepT[2] = p.m_fStepT[3] = 0.0f;
        break;
    default: break;
    }
}

} // namespace qrx::test
