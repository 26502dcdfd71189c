// The parameter record of the instrument generation in use (CParamSmD): every parameter of one
// experiment setup, for all techniques at once, in one flat record. A command builds one on the
// stack, fills it from the document's present parameter set, runs one operation (edit, check
// and adjust, sensitivity value to index) and copies it back. The fields it shares with its
// predecessor (CParamSmC, param_sm_c.h) are ParamSmFields.
#pragma once

#include <array>

#include "link/protocol_constants.h"
#include "techniques/param_check_environment.h"
#include "techniques/technique_id.h"

namespace qrx {

// The fields the two generations share, in declaration order, with the constructor defaults.
// The predecessor adds the patterned conditioning's New Pattern flag; the record in use adds
// the probe's tilt ratios.
// Whole counts are held in floats (m_fCycles, m_fSegments, m_fInitPolarity and the cycle
// counts of m_fAvrgCycles).
struct ParamSmFields {
    int m_bTwoChannel = 0; // take the technique's second (two-channel) dialog class
    int m_bE2On = 0;       // second electrode on
    int m_bI2On = 0;       // record the second current
    // The document fills the four fields below before anyone reads them; they start at 0 here
    // so that a record is never read uninitialised.
    int m_bAuxCurrentControl = 0; // chronopotentiometry: auxiliary input is "Current Control"
    int m_bE2Scan = 0;            // second electrode follows the first's scan, step or pulse
    int m_bE2DiffScan = 0;        // second electrode scans at m_fDiffE from the first
    int m_bProbePulse = 0;        // probe: pulse the probe potential before each sample
    int m_bExtTrigger = 0;        // start on an external trigger
    int m_bAutoSens = 0;          // automatic sensitivity
    int m_bOcpAsCenter = 0;       // linear sweep: open-circuit potential as centre
    int m_bReturnToOrigin = 0;    // probe: return to origin after the run
    int m_bSwapElectrodes = 0;    // swap electrodes 1 and 2
    int m_nApproachSpeed = 0;     // approach curve speed: 0 normal, 1 fast (filled by the document)
    int m_bEnableFinalE = 0;      // cyclic voltammetry: end the last segment at m_fFinalE
    int m_bAuxRecording = 0;      // record the auxiliary signal
    int m_bDummyCell = 0;         // sampling scheme: internal dummy cell (filled by the document)
    int m_bSimulation = 1;        // sampling scheme: simulation
    // Impedance sensitivity per band, band 0 = 100 kHz-1 MHz .. band 10 = 0.00001-0.0001 Hz,
    // as a band list position (ImpBandSensPosToAmpsPerVolt); element 1 is also the list position
    // of impedance - time and impedance - potential (ImpListSensPosToAmpsPerVolt).
    std::array<int, 11> m_nImpSens{};
    // Points per decade: elements 0..4 the bands 0.1-1 .. 0.00001-0.0001 Hz, elements 5..10 the
    // bands 1-10 .. 100 k-1 M Hz.
    std::array<int, 11> m_nPointsPerDecade{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    int m_nModel = kModelNumberSm00;  // instrument model number
    int m_nScalesDuringRun = 3;       // current scales shown during the run, 1..3
    int m_nNoiseMode = 0;             // noise: 0 current, 1 potential, 2 both
    int m_nBiasDcCurrent = 0;         // bias DC current list index; probe techniques: a flag
    int m_nLongAxis = 0;              // probe long travel direction: 0 X, 1 Y
    int m_nSecmMode = 0;              // 0 amperometry, 1 potentiometry, 2 constant current,
                                      // 3 impedance, 4 constant impedance
    int m_nScanDirection = 0;         // probe scan curve: 0 X, 1 Y, 2 Z (other uses by technique)
    int m_nStopMode = 0;              // probe stop at a current level
    int m_nMotor = 0;                 // probe motor: 0 auto, 1 stepper, 2 piezo
    int m_nSmplPoints = 4096;         // sampling scheme points (16..65536)
    std::array<int, 4> m_nSmplGain{}; // sampling scheme gain list indexes
    int m_nSmplChannel = 0;           // sampling scheme channel (filled by the document)
    int m_nImpMode = 0;               // impedance above 100 Hz: 0 FT, 1 single frequency, 2 galvanostatic
    TechniqueId m_nTechnique = TECH_CV;
    int m_nSensIndex = 4;             // channel-1 record sensitivity index
    int m_nSensIndex2 = 4;            // channel-2 record sensitivity index; noise: potential gain
    float m_fInitE = 0.0f;            // V
    float m_fFinalE = 0.0f;           // V
    float m_fHighE = 0.0f;            // V
    float m_fLowE = 0.0f;             // V
    float m_fDiffE = 0.0f;            // V
    float m_fScanRate = 0.1f;         // V/s (current ramp: A/s)
    float m_fIncrE = 0.004f;          // V
    float m_fInitPolarity = 0.0f;     // initial direction list index 0 Negative, 1 Positive
    float m_fCycles = 2.0f;           // segments, steps or cycles the run uses
    float m_fSegments = 2.0f;         // the same as the dialogs edit it
    float m_fTimeInterval = 0.001f;   // s
    float m_fSampleInterval = 0.001f; // V for sweeps, s for time-based techniques
    float m_fSensitivity = 1e-6f;     // A/V (chronocoulometry indexes 12..15: C/V)
    float m_fSensitivity2 = 1e-6f;    // A/V
    float m_fQuietTime = 2.0f;        // s
    float m_fPulseWidth = 0.25f;      // s
    float m_fPulseWidth2 = 0.25f;     // s
    float m_fSampleWidth = 0.0167f;   // s
    float m_fRunTime = 400.0f;        // s (other uses by technique)
    float m_fPulsePeriod = 0.2f;      // s
    float m_fAmplitude = 0.025f;      // V (hydrodynamic modulation: rpm)
    float m_fFrequency = 100.0f;      // Hz
    float m_fPhase = 0.0f;            // degree
    float m_fEndCurrentRatio = 0.0f;  // %
    float m_fPreElectrolysisE = 0.0f; // V
    float m_fHoldTime = 0.0f;         // s
    float m_fLowFreq = 1.0f;          // Hz
    float m_fHighFreq = 10000.0f;     // Hz
    std::array<float, 11> m_fAvrgCycles{1, 1, 1, 1, 1, 10, 5, 2, 1, 1, 1};
    float m_fDepositionE = 0.0f;    // V
    float m_fDepositionTime = 0.0f; // s
    float m_fCurrent = 0.0f;        // A
    float m_fCurrent2 = 0.0f;       // A
    float m_fRotationRate = 0.0f;   // rpm
    std::array<float, 6> m_fStepE{};
    std::array<float, 6> m_fStepTime{100, 100, 100, 100, 100, 100};
    std::array<float, 6> m_fStepE2{};
    std::array<float, 6> m_fStepTime2{};
    std::array<float, 6> m_fSweepRate{};
    float m_fProbeE = 0.0f;
    float m_fProbeE2 = 0.0f;
    float m_fSubstrateE = 0.0f;
    float m_fSubstrateE2 = 0.0f;
    float m_fPulseE = 0.0f;
    float m_fPulse2E = 0.0f;
    float m_fPulseDuration = 0.0f;  // s
    float m_fPulse2Duration = 0.0f; // s
    float m_fDelayTime = 0.0f;      // s
    float m_fIncrDist = 0.0f;       // um
    float m_fIncrTime = 0.0f;       // s
    float m_fXDistance = 0.0f;      // um
    float m_fYDistance = 0.0f;      // um
    float m_fMaxZIncr = 0.5f;       // um
    float m_fWithdrawDist = 50.0f;  // um
    float m_fStopCurrent = 0.0f;    // A
    float m_fStopCurrent2 = 0.0f;   // A
    float m_fTolerance = 5.0f;      // % (other uses by technique)
    float m_fImpedance = 100000.0f; // ohm
    int m_bOpenCircuit = 0;
    int m_bOpenCircuit2 = 0;
    int m_nSwitchPriority = 0; // chronopotentiometry current switching: 0 potential, 1 time
};

// After a dialog's OK: m_fSensitivity from m_nSensIndex (record indexes 0..11, and the charge
// indexes 12..15 whatever the technique) and m_fSensitivity2 from m_nSensIndex2 (0..11). The
// sampling scheme (TECH_SMPL) keeps its own list's position instead, k for 10^-k A/V (0..12).
// An index outside those leaves its value as it was. Both generations do it alike.
void ApplySmSensitivityIndexes(ParamSmFields& record);

class CParamSmD : public ParamSmFields {
public:
    // The probe's tilt ratios (Z per X and per Y travel) that imaging and scan curves correct by.
    float m_fXTilt = 0.0f;
    float m_fYTilt = 0.0f;

    CParamSmD() = default;
    virtual ~CParamSmD() = default;

    // Chronocoulometry (m_nTechnique 5) with m_nSensIndex 12..15: m_fSensitivity becomes the
    // charge sensitivity of that index. Otherwise m_fSensitivity is rounded up to its decade and
    // m_nSensIndex set to match; a value of 1.001e-13 or less changes nothing.
    void SetSensitivityIndex();
    // The decade rounding on m_fSensitivity2 / m_nSensIndex2 (no chronocoulometry case).
    void SetSensitivityIndex2();

    // After a dialog's OK: m_fSensitivity from m_nSensIndex (record indexes 0..11, and the
    // charge indexes 12..15 whatever the technique) and m_fSensitivity2 from m_nSensIndex2
    // (0..11). The sampling scheme (TECH_SMPL) keeps its own list's position instead, k for
    // 10^-k A/V (0..12). An index outside those leaves its value as it was.
    void ApplySensitivityIndexes();

    // Edits the parameters in the technique's dialog; returns 0 when the user cancelled, 1
    // otherwise (also when no dialog was shown). The dialogs and the edit driver install
    // themselves through param_editor.h; without an editor no dialog is shown and the result
    // is 1.
    int EditParameters();

    // Brings the record into a form the instrument and the run engine can carry out; never
    // refuses, shows a warning box for the corrections that call for one. The first form reads
    // the program-wide settings from CurrentParamCheckEnvironment().
    void CheckParameters();
    void CheckParameters(const ParamCheckEnvironment& environment);

    // Beeps and shows correction warning `index` (1..25) with caption "Warning".
    void ShowAdjustMessage(int index);

private:
    void CheckRounding();
    void CheckLimitsAndDirection();
    void CheckCyclicLimits();
    void CheckChronoamperometryLimits();
    void CheckChannelOptions();
    void CheckStepsAndIntervals(const ParamCheckEnvironment& env);
    void CheckSweepSampleInterval();
    void CheckStaircaseIncrement();
    void CheckPulseWidthLadder();
    void CheckImpedanceFrequencies();
    void CheckImpedanceTimeInterval();
    void CheckAcAmperometryPoints(const ParamCheckEnvironment& env);
    void CheckSpecialSteps(const ParamCheckEnvironment& env);
    void CheckProbeGrid();
    void CheckProbeScanCurve();
    void CheckPulseTiming();
    void CheckProbeChannels();
    void CheckMultiStepPoints(const ParamCheckEnvironment& env);
    void CheckProbeMotorSpeed();
};

} // namespace qrx
