// The filter and gain model of a run: from the technique, the sensitivity indexes of the two
// current channels, the user's filter choices and the run's time scale it chooses the
// current-converter stage and the x10 gain stages of each channel and an index for every
// filter. The run entry fills one (CRunEngine::m_filter) after its parameter checks, calls
// ChooseGainStages and then the filter rules, and sends what they chose.
//
// Until the cell-control subsystem brings the whole model, this one is a stand-in that keeps
// the interface and the plainest choices: each channel's converter stage is the one of the
// same A/V as its sensitivity index (channel 1: index + 1, channel 2: the index itself), no
// gain stage is switched in, and every automatic filter is index 1 (no filter). The user's
// i/E filter choices go through the real relation rules, so a manual choice reaches the
// instrument as it will later.
#pragma once

#include <cstdint>

namespace qrx {

class CFilterCalc {
public:
    // ---- inputs -------------------------------------------------------------------------
    int32_t m_bAutoSens = 0;
    int32_t m_bProbeFlag = 0;
    int32_t m_nTechnique = 0;
    int32_t m_nSensIndex1 = 0; // index k stands for 10^-(k+1) A/V
    int32_t m_nSensIndex2 = 0;
    int32_t m_nChannelMode2 = 0, m_nChannelMode1 = 0; // the surface-interrogation run only
    int32_t m_nIeFilterSel1 = 0;                      // 0 automatic, 1 none, 2..8 a cut-off
    int32_t m_nIeFilterSelAlt = 0;
    int32_t m_nIeFilterSel2 = 0;
    // ---- results ------------------------------------------------------------------------
    int32_t m_nIeRelation1 = 0, m_nIeRelation2 = 0; // i/E filter relations 0..6
    int32_t m_nGainMode = 0;                        // input: the hardware option's gain mode
    int32_t m_nStage1 = 0;                          // converter stage (sensitivity code) of channel 1
    int32_t m_nGainA1 = 0, m_nGainB1 = 0, m_nGainC1 = 0;
    int32_t m_nModuleWord2 = 1, m_nModuleWord1 = 0; // the range module's two words
    int32_t m_nStage2 = 0;
    int32_t m_nGainA2 = 0, m_nGainB2 = 0, m_nGainC2 = 0;
    // ---- time scale (inputs) --------------------------------------------------------------
    float m_fScanRate = 0.1f, m_fScanRateCh1 = 0.1f;
    float m_fPulseWidth = 0.05f, m_fPulseWidth2 = 0.05f;
    float m_fSampleWidth = 0.0167f;
    float m_fPeriod = 0.2f;
    float m_fFrequency = 50.0f;
    float m_fSampleInterval = 0.1f, m_fSampleIntervalCh1 = 0.1f;
    float m_fSampleTime = 0.0f;
    float m_fRunTime = 400.0f;
    float m_fIncrTime = 0.01f;
    float m_fStepTime[6] = {};

    // Converter stages and gain-stage flags of both channels and the range module's words.
    void ChooseGainStages();
    // Automatic potential and signal filter indexes 0..8 (the stand-in: 1).
    int AutoPotentialFilter();
    int AutoSignalFilter();
    int AutoSignalFilter2();
    // Automatic i/E filter index 1..8 of channel 1 or 2 with its relation kept in the model
    // (the stand-in: 1, relation 0).
    int AutoIeFilter();
    int AutoIeFilter2();
    // The user's i/E choice of channel 1 or 2 as an effective index 1..8 with its relation
    // against the converter stage (gain modes 1 and 2: no filter on channel 1).
    int ManualIeFilter();
    int ManualIeFilter2();

private:
    int ChannelOneTail(int r, bool finalStep);
    int ChannelTwoTail(int r);
};

} // namespace qrx
