// The filter and gain model of the analog front end: from the technique, the sensitivity
// indexes of the two current channels, the user's filter choices and the run's time scale it
// chooses the current-converter stage and the x10 gain stages of each channel and an index for
// every filter.
//
// Codes it produces:
// - potential and signal filter 0..8: 1 no filter, 2..8 the cut-offs 150 kHz down to 0.15 Hz
//   a decade a step; 0 only from the automatic rules of the fastest time scales (sent as is);
// - i/E-filter index 1..8: 1 no filter, 2..8 the cut-offs 32 kHz down to 0.032 Hz; the
//   instrument receives the relation 0..6 of the index to the converter stage instead;
// - converter stage: the sensitivity code 0..12 (code c measures 10^-c A/V); gain flags 0/1.
//
// Users: the run entry (one per run: ChooseGainStages, then the filter rules, then it sends
// them), the Filter Selection dialog (shows the automatic choices), and the run executor, Run
// Status and iR Compensation, which only read the channel-1 stage. A plain value object:
// results depend only on the fields, every result is clamped, nothing fails.
#pragma once

#include <cstdint>

namespace qrx {

struct ParamSet;

class CFilterCalc {
public:
    // ---- inputs -------------------------------------------------------------------------
    int32_t m_bAutoSens = 0;
    int32_t m_bProbeFlag = 0; // read only by the probe-approach rules; no caller sets it
    int32_t m_nTechnique = 0;
    int32_t m_nSensIndex1 = 0; // index k stands for 10^-(k+1) A/V
    int32_t m_nSensIndex2 = 0;
    int32_t m_nChannelMode2 = 0, m_nChannelMode1 = 0; // the surface-interrogation run: 0 sweep, 1 step
    int32_t m_nIeFilterSel1 = 0;                      // 0 automatic, 1 none, 2..8 a cut-off
    int32_t m_nIeFilterSelAlt = 0;                    // the unstaged manual rule's selection
    int32_t m_nIeFilterSel2 = 0;
    // ---- results ------------------------------------------------------------------------
    int32_t m_nIeRelation1 = 0, m_nIeRelation2 = 0; // i/E filter relations 0..6
    int32_t m_nGainMode = 0;                        // input: 0, 1, 2, 3, 4, 10 or 22 (1, 2, 3 change the rules)
    int32_t m_nStage1 = 0;                          // converter stage (sensitivity code) of channel 1
    int32_t m_nGainA1 = 0, m_nGainB1 = 0, m_nGainC1 = 0;
    int32_t m_nModuleWord2 = 1, m_nModuleWord1 = 0; // the range module's two words
    int32_t m_nStage2 = 0;
    int32_t m_nGainA2 = 0, m_nGainB2 = 0, m_nGainC2 = 0;
    // ---- time scale (inputs) --------------------------------------------------------------
    float m_fScanRate = 0.1f, m_fScanRateCh1 = 0.1f; // V/s
    float m_fPulseWidth = 0.05f, m_fPulseWidth2 = 0.05f;
    float m_fSampleWidth = 0.0167f;
    float m_fPeriod = 0.2f;
    float m_fFrequency = 50.0f;
    float m_fSampleInterval = 0.1f, m_fSampleIntervalCh1 = 0.1f; // as the sweep rules read it
    float m_fSampleTime = 0.0f;                                  // s, the time-based techniques
    float m_fRunTime = 400.0f;
    float m_fIncrTime = 0.01f;
    float m_fStepTime[6] = {}; // step times T1..T6 (index 0..5)

    // Exponent e of the technique's characteristic time (1 for techniques without one, and
    // wherever that time is not positive).
    int TimeScaleExponent() const;
    // Converter stages and gain-stage flags of both channels and the range module's words.
    void ChooseGainStages();
    // Automatic potential and signal filter codes 0..8.
    int AutoPotentialFilter() const;
    int AutoSignalFilter() const;
    int AutoSignalFilter2() const;
    // Automatic i/E filter index 1..8 of channel 1 or 2; they run ChooseGainStages and keep
    // the relation in m_nIeRelation1 / m_nIeRelation2.
    int AutoIeFilter();
    int AutoIeFilter2();
    // The user's i/E choice of channel 1 or 2 as an effective index 1..8 with its relation
    // (gain modes 1 and 2: no filter on channel 1).
    int ManualIeFilter();
    int ManualIeFilter2();
    // Rules of the filter dialogs of the other series.
    int AutoIeFilterUnstaged();
    int ManualIeFilterUnstaged();
    int AutoSignalFilterSm() const; // codes 1..4
    // The coarse rules (a relation 0..3 in steps of two indexes); nothing calls them.
    int AutoIeFilterCoarse();
    int ManualIeFilterCoarse();

    // The decimal-log helpers of the rules: T(x) = trunc(log x + 0.0001) and
    // U(x) = 8 - trunc(log x + 0.999), log x in single precision. An argument that is not a
    // positive finite number gives 1 (no filter), the rules' default.
    static int T(float x);
    static int U(float x);

private:
    bool SlowAuto() const;
    float PulseTimeDpa() const;  // DPA and TPA: step time 2 or 3
    float PulseTimeIpad() const; // IPAD: step time 3 or 4
    float ShortestDdpaStep() const;
    int AutoIeRaw(int channel);
    int ChannelOneTail(int r, bool finalStep);
    int ChannelTwoTail(int r);
    int CoarseTail(int value);
};

// Fills the model as the document's handlers do (run executor, Run Status, iR Compensation):
// gain mode, technique, channel-1 and -2 sensitivity indexes, scan rate, pulse width (DNPV: the
// smaller of its two), sample width, period, frequency, sample interval, time-based sample
// interval, run time, step times.
void FillFilterFromPresentSet(CFilterCalc& f, const ParamSet& p, int gainMode);

} // namespace qrx
