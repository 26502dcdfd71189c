// The stage set-ups shared by the run tests that break a run off or end it in one of its
// stages: each writes a technique's parameters into the present set.
#pragma once

#include "document/param_set.h"
#include "techniques/technique_id.h"

namespace qrx::test {

// Bulk electrolysis: a preelectrolysis of `hold` seconds at -0.1 V, then 30 s of electrolysis at
// 0.2 V stored every 0.5 s.
inline void Electrolysis(ParamSet& p, float hold = 2.0f)
{
    p.m_nTechnique = TECH_BE;
    p.m_fInitE = 0.2f;
    p.m_fPreelecE = -0.1f;
    p.m_fHoldTime = hold;
    p.m_fSampleInterval = 0.5f;
    p.m_fRunTime = 30.0f;
    p.m_fEndCurrentRatio = 0.0f;
    p.m_nSensIndex = 2; // 1 mA/V
    p.m_fSensitivity = 1e-3f;
    p.m_bAutoSensitivity = 0;
}

// Amperometric i-t: 5 s at 0.5 V stored every 0.1 s after `quiet` seconds of quiet time, at
// 0.1 mA/V.
inline void Amperometry(ParamSet& p, float quiet = 0.0f)
{
    p.m_nTechnique = TECH_IT;
    p.m_fInitE = 0.5f;
    p.m_fSampleInterval = 0.1f;
    p.m_fRunTime = 5.0f;
    p.m_fQuietTime = quiet;
    p.m_nSensIndex = 3;
    p.m_fSensitivity = 1e-4f;
}

// Surface interrogation of two sweeps on the emulated cell: the substrate from 0 to 0.05 V in
// 1 mV steps (50 points), a delay of 0.2 s, the probe from 0.1 V down to 0 in 2 mV steps (50
// points), one segment each at 0.1 V/s.
inline void SurfaceInterrogation(ParamSet& p)
{
    p.m_nTechnique = TECH_SISECM;
    p.m_fSegInitE[0] = 0.0f;
    p.m_fSegFinalE[0] = 0.05f;
    p.m_fSegInitE[1] = 0.1f;
    p.m_fSegFinalE[1] = 0.0f;
    p.m_fSegScanRate[0] = p.m_fSegScanRate[1] = 0.1f;
    p.m_fStepT[0] = p.m_fStepT[1] = 0.01f;
    p.m_fSegments = 1;  // the substrate's segments
    p.m_fCycles[6] = 1; // the probe's
    p.m_fSampleInterval = 0.001f;
    p.m_fSampleWidth = 0.002f;
    p.m_fPulseWidth = p.m_fPulseWidth2 = 0.1f;
    p.m_fQuietTime = 0.0f;
    p.m_nSensIndex = p.m_nSensIndex2 = 3;
    p.m_fSensitivity = p.m_fSensitivity2 = 1e-4f;
    p.m_nScanDirection = 0; // substrate sweeps
    p.m_nPositioner = 0;    // a delay between the runs
    p.m_fDelayTime = 0.2f;
}

} // namespace qrx::test
