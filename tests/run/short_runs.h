// Short runs of every technique the technique chooser offers, against the emulated instrument:
// the tables that follow a run's data down each path (listing, Save and Open, Retrieve, text
// import) start from the same runs.
#pragma once

#include <vector>

#include "document/lb_doc.h"
#include "emulator/cell_model.h"
#include "emulator/instrument.h"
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

// What the instrument of a short run of `technique` is told besides ShortRunInstrument: an
// LVDT run needs the instrument in its LVDT mode, with a displacement that grows by 20.12 um
// (1 mV of V0) a point; chronopotentiometry and potentiometric stripping a cell that charges.
inline void PrepareShortRunInstrument(emulator::Instrument& i, int technique)
{
    if (technique == TECH_LVDT) {
        i.State().unlisted.lvdtMode = true;
        i.State().unlisted.lvdtStartMicrons = 100.0;
        i.State().unlisted.lvdtMicronsPerPoint = 20.12;
    }
    if (technique == TECH_CP || technique == TECH_PSA) {
        // Current control charges a capacitance: 10 uF behind 100 Ohm, so that 10 uA ramp
        // the potential at 1 V/s (no couple: its simulation at every tick would only slow the
        // run).
        emulator::CellParams c;
        c.resistorOnly = false;
        c.ru = 100.0;
        c.r = 1e12;
        c.c = 1e-5;
        i.Cell() = emulator::CellModel(c);
    }
}

// The present set of `technique` as a new experiment of it has it, shortened so that the run
// takes a few seconds of the instrument's time. Its instrument: ShortRunInstrument.
inline void SetUpShortRun(CLbDoc& doc, int technique)
{
    ParamSet& p = doc.m_presentParams;
    p.m_nTechnique = technique;
    doc.ResetData();
    doc.TakeTechniqueNames(technique, 0, 0);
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
    case TECH_CP: // 10 uA each way between -0.5 and 0.5 V (PrepareShortRunInstrument)
        p.m_fCurrent = p.m_fCurrent2 = 1e-5f;
        p.m_fHighE = 0.5f;
        p.m_fLowE = -0.5f;
        p.m_fSegments = 2;
        p.m_fStepT[0] = p.m_fStepT[1] = 10.0f;
        // Held at High E and Low E after each segment: the hold currents follow the potentials.
        p.m_fStepT[2] = 0.2f;
        p.m_fStepT[3] = 0.1f;
        break;
    case TECH_PSA: // deposited at -0.1 V, stripped by 10 uA until 0.15 V (PrepareShortRunInstrument)
        p.m_fCurrent = p.m_fCurrent2 = 1e-5f;
        p.m_fDepositionE = -0.1f;
        p.m_fDepositionTime = 0.1f;
        p.m_fFinalE = 0.15f;
        p.m_fSampleInterval = 0.01f;
        break;
    case TECH_CPCR: // a current ramp from 0 to 20 nA in 2 s: 0 to 0.2 V, within the limits
        p.m_fCurrent = 0.0f;
        p.m_fCurrent2 = 2e-8f;
        p.m_fScanRate = 1e-8f;
        p.m_fHighE = 0.5f;
        p.m_fLowE = -0.5f;
        p.m_fSampleInterval = 0.02f;
        break;
    case TECH_SSF: // a sweep from -0.1 to 0.3 V at 0.1 V/s, then 0.5 s at 0.1 V
        p.m_fSegInitE[0] = -0.1f;
        p.m_fSegFinalE[0] = 0.3f;
        p.m_fSegScanRate[0] = 0.1f;
        p.m_fSweepSampleInterval = 0.004f;
        p.m_fStepE[0] = 0.1f;
        p.m_fStepT[0] = 0.5f;
        p.m_fRunTime = 0.01f; // the steps' sample interval
        break;
    case TECH_SMPL: // 1024 samples of the instrument's 1 kHz sine, 10 us apart
        doc.m_bSimulation = 0;
        doc.m_nSmplPoints = 1024;
        p.m_fSampleInterval = 1e-5f;
        p.m_fFrequency = 1000.0f;
        p.m_fAmplitude = 0.01f;
        break;
    case TECH_IMPT: // 1 kHz every second (the shortest interval) for 12 s: points enough to remove 4
        p.m_fRunTime = 12.0f;
        p.m_fInitE = 0.0f;
        break;
    case TECH_LVDT: // a point every 0.1 s for 2 s (PrepareShortRunInstrument)
        p.m_fPulsePeriod = 0.1f;
        break;
    default: break;
    }
}

} // namespace qrx::test
