// The passes that the multichannel records share: the opening pass of CParamMu, CParamMuA and
// CParamFy (rounding, quiet time, the electrode count); and, after the channel readjustments,
// those of CParamMuA and CParamFy: the potential window of the technique, the interval, pulse and increment
// grids, and the staircase, pulse-timing and A.C. frequency limits. The products with the
// channel count are single-precision values, the thresholds decimal ones.
#pragma once

#include <cmath>
#include <cstddef>

#include "series/params/electrode_block.h"
#include "techniques/check_families.h"
#include "techniques/param_rules.h"
#include "techniques/technique_id.h"

namespace qrx::multichannel {

// The potentials and m_fStepE elements 0..5 rounded to the millivolt, the quiet time snapped,
// and, when no electrode is in use, electrode 1 switched on with warning `noChannel`. Returns
// the electrodes in use (at least 1).
template <class R>
int OpeningPass(R& r, int noChannel)
{
    RoundPotentialsToMillivolt(r.m_fInitE, r.m_fHighE, r.m_fLowE, r.m_fFinalE);
    for (int i = 0; i < 6; ++i) r.m_fStepE[std::size_t(i)] = RoundToStep(r.m_fStepE[std::size_t(i)], 0.001);
    SnapQuietTime(r.m_fQuietTime);
    return SwitchOnElectrodeOneIfNone(r.ActiveElectrodes(), r.m_bElectrodeOn,
                                      [&r, noChannel] { r.ShowAdjustMessage(noChannel); });
}

// `channels`: the electrodes switched on (at least 1). `frequencyLimit` and `ftFrequencyLimit`
// are the record's warning numbers for the second harmonic's 5000 Hz and Fourier transform
// A.C. voltammetry's 276 Hz per channel.
template <class R>
void WindowGridAndFrequencyPasses(R& r, float channels, int frequencyLimit, int ftFrequencyLimit)
{
    switch (r.m_iTechnique) {
    case TECH_CV:
        CheckCyclicLimits(r.m_fInitE, r.m_fHighE, r.m_fLowE, r.m_fFinalE, r.m_fInitPolarity, r.m_fCycles,
                          r.m_fSegments, r.m_bEnableFinalE);
        break;
    case TECH_CA: CheckChronoamperometryLimits(r.m_fInitE, r.m_fHighE, r.m_fLowE, r.m_fInitPolarity); break;
    case TECH_DPA:
    case TECH_TPA: break;
    case TECH_OCPT: SwapLimitsIfReversed(r.m_fLowE, r.m_fHighE); break;
    default: WindowFromInitAndFinal(r.m_fInitE, r.m_fFinalE, r.m_fHighE, r.m_fLowE, r.m_fInitPolarity); break;
    }

    switch (r.m_iTechnique) {
    case TECH_CV:
    case TECH_LSV: SnapSweepInterval(r.m_fSampleInterval); break;
    case TECH_CA:
    case TECH_CC: CheckPulseWidthLadder(r.m_fPulseWidth); break;
    case TECH_DPV:
    case TECH_NPV:
    case TECH_SWV: {
        float noSecondWidth = 0.0f;
        SnapPulseGrid(r.m_fIncrE, r.m_fPulseWidth, noSecondWidth, r.m_fPulsePeriod);
        break;
    }
    case TECH_TPA: SnapIncrement(r.m_fIncrE, IncrementSign::MagnitudeSignKept); break;
    default: break;
    }

    switch (r.m_iTechnique) {
    case TECH_SCV: CheckStaircaseSampleWidth(r.m_fSampleWidth, r.m_fPulsePeriod); break;
    case TECH_DPV:
    case TECH_NPV:
        CheckPulseTiming(r.m_fPulseWidth, r.m_fSampleWidth, r.m_fPulsePeriod, PulseConflict::PeriodGrows);
        break;
    case TECH_SHACV:
        if (static_cast<double>(r.m_fFrequency) > 5000.001) {
            r.m_fFrequency = 5000.0f;
            r.ShowAdjustMessage(frequencyLimit);
        }
        break;
    case TECH_FTACV:
        // Whatever the scan mode, and for one electrode too.
        if (static_cast<double>(r.m_fFrequency * channels) > 276.0) {
            r.m_fFrequency = std::trunc(276.0f / channels);
            r.ShowAdjustMessage(ftFrequencyLimit);
        }
        break;
    default: break;
    }
}

} // namespace qrx::multichannel
