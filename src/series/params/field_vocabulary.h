// The field names of the series parameter records. The later records (series Wk generations
// B and C, Bp, Dt, Sm) name their fields in words ("Step E 2",
// "Sample Interval 2", "Current 1"); every record names them as below, so that the check
// families, the technique tables, the CSV transcriptions and the command-line cases read
// alike across all records. Arrays keep one name and are indexed; a per-channel copy takes the
// channel number as a suffix. Words whose record gives them another meaning for a technique
// (the SSF sweeps in the Step E 2 arrays, the Tafel hold time in m_fPreelecTime) keep the field
// name; the record's table says what the dialog calls it.
//
// Spare slots that no operation but the constructor touches are not fields of a record.
#pragma once

#include <array>
#include <string_view>

namespace qrx {

struct FieldWords {
    std::string_view words; // the field in words, as the record names it
    std::string_view field; // the record's member
};

inline constexpr std::array kSeriesFieldVocabulary{
    // Integer options and indices (flags 0 or 1).
    FieldWords{"Open Circuit flag", "m_bOpenCircuitCleaning"},
    FieldWords{"Open Circuit flag 2", "m_bOpenCircuitCleaning2"}, FieldWords{"Auto Sens flag", "m_bAutoSens"},
    FieldWords{"FT Mode flag", "m_bFtMode"}, FieldWords{"Aux Recording flag", "m_bAuxRecording"},
    FieldWords{"Aux Current Control flag", "m_bAuxCurrentControl"},
    FieldWords{"Complete Cycles flag", "m_bCompleteCycles"}, FieldWords{"Enable Final E flag", "m_bEnableFinalE"},
    FieldWords{"High Resolution ADC flag", "m_bHighResolutionAdc"}, FieldWords{"OCP Center flag", "m_bOcpCenter"},
    FieldWords{"Zero Correction flag", "m_bZeroCorrection"}, FieldWords{"Two-Channel flag", "m_bTwoChannel"},
    FieldWords{"E2 On flag", "m_bElectrodeOn2"}, FieldWords{"i2 On flag", "m_bI2On"},
    FieldWords{"E2 Scan flag", "m_bScan2"}, FieldWords{"Diff Scan flag", "m_bDiffScan2"},
    FieldWords{"External Trigger flag", "m_bExtTrigger"},
    FieldWords{"Impedance Sensitivity", "m_iImpSensIndex"},          // [n], highest band first
    FieldWords{"Bias DC Current", "m_iBiasCurrent"},                 // list index
    FieldWords{"Points per Decade", "m_iBandPoints"},                // [n], list index per band
    FieldWords{"Points per High Decade", "m_iHighBandPoints"},       // [5], 1-10 Hz up to 10K-100K Hz
    FieldWords{"Measurement Mode", "m_iMeasurementMode"},            // noise: 0 current, 1 potential, 2 both
    FieldWords{"Potential Gain", "m_iPotentialGain"},                // noise: 0..3 for 1, 10, 100, 1000
    FieldWords{"Switching Priority", "m_iCurrentSwitchingPriority"}, // 0 potential, 1 time
    FieldWords{"Sensitivity List", "m_iSensScaleSet"},               // which list the dialogs offer
    FieldWords{"Technique", "m_iTechnique"}, FieldWords{"Sensitivity Index", "m_iSensIndex"},
    FieldWords{"Sensitivity Index 2", "m_iSensIndex2"}, FieldWords{"Model", "m_iModel"},
    FieldWords{"Scales during Run", "m_iScalesDuringRun"}, // list index plus one
    // The core floats, in the order every record keeps them.
    FieldWords{"Init E", "m_fInitE"}, FieldWords{"Final E", "m_fFinalE"}, FieldWords{"High E", "m_fHighE"},
    FieldWords{"Low E", "m_fLowE"}, FieldWords{"Differential E", "m_fDifferentialE"},
    FieldWords{"E2 Potential", "m_fPotential2"}, FieldWords{"Scan Rate", "m_fScanRate"},
    FieldWords{"Incr E", "m_fIncrE"}, FieldWords{"Init P/N", "m_fInitPolarity"}, // 0 negative, 1 positive
    FieldWords{"Cycles", "m_fCycles"}, FieldWords{"Segments", "m_fSegments"},
    FieldWords{"Sample Interval 2", "m_fItSampleInterval"}, FieldWords{"Sample Interval", "m_fSampleInterval"},
    FieldWords{"Sensitivity", "m_fSensitivity"}, FieldWords{"Sensitivity 2", "m_fSensitivity2"},
    FieldWords{"Quiet Time", "m_fQuietTime"}, FieldWords{"Pulse Width", "m_fPulseWidth"},
    FieldWords{"Pulse Width 2", "m_fPulseWidth2"}, FieldWords{"Sample Width", "m_fSampleWidth"},
    FieldWords{"Run Time", "m_fRunTime"}, FieldWords{"Pulse Period", "m_fPulsePeriod"},
    FieldWords{"Amplitude", "m_fAmplitude"}, FieldWords{"Frequency", "m_fFrequency"},
    FieldWords{"End Current Ratio", "m_fEndCurrentRatio"}, FieldWords{"Preelectrolysis E", "m_fPreelecE"},
    FieldWords{"Preelectrolysis Time", "m_fPreelecTime"}, FieldWords{"Low Frequency", "m_fLowFreq"},
    FieldWords{"High Frequency", "m_fHighFreq"}, FieldWords{"Time 1-100 Hz", "m_fTime1To100Hz"},
    FieldWords{"Cycles per High Range", "m_fHighBandCycles"}, // [4], 10K-100K Hz down to 10-100 Hz
    // Cycles below 10 Hz and the Cycles per Range that follow it are one array: element 0 the
    // band below 10 Hz, element k+1 the k-th range from 0.1-1 Hz down.
    FieldWords{"Cycles below 10 Hz", "m_fBandCycles[0]"}, FieldWords{"Cycles per Range", "m_fBandCycles[1..]"},
    FieldWords{"Deposition E", "m_fDepositE"}, FieldWords{"Deposition Time", "m_fDepositTime"},
    FieldWords{"Current 1", "m_fCathodicCurrent"}, // also the initial and the stripping current
    FieldWords{"Current 2", "m_fAnodicCurrent"},   // also the final current
    FieldWords{"Rotation Rate", "m_fRotationRate"},
    // The step arrays, six floats each.
    FieldWords{"Step E", "m_fStepE"}, FieldWords{"Step Time", "m_fStepTime"},
    FieldWords{"Step E 2", "m_fSweepInitE"},     // also steps 7 to 12 of multi-potential steps
    FieldWords{"Step Time 2", "m_fSweepFinalE"}, // also their times
    FieldWords{"Step Rate", "m_fSweepScanRate"}, // also the sampling widths of single steps
};

// The member that `words` name, or an empty view.
constexpr std::string_view SeriesFieldFor(std::string_view words)
{
    for (const FieldWords& w : kSeriesFieldVocabulary)
        if (w.words == words) return w.field;
    return {};
}

} // namespace qrx
