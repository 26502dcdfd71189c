// One experiment's description: technique, flags, counts, index ranges, run date and time,
// display words, float parameters, step and part arrays and texts. The document holds it
// twice: the present set (setup of the next run, describes the raw arrays) and the
// displayed set (describes the display arrays). Fields are in declaration order; the data
// file has its own order.
#pragma once

#include <cstdint>
#include <string>

#include "platform/clock/local_time.h"

namespace qrx {

// A list selection as its readers use it. A dialog list with no entry selected stores -1
// (Graph Options' Data 2 list when it is empty); every reader takes that as the first entry.
constexpr int32_t SelectionIndex(int32_t selection) { return selection < 0 ? 0 : selection; }

struct ParamSet {
    // --- header flags and options ---
    int32_t m_bPolarographic = 0;
    int32_t m_bFourElectrode = 0;
    int32_t m_bSourceExperiment = 0;
    int32_t m_bSourceDummy = 0;
    int32_t m_bSourceSimulation = 0;
    int32_t m_bSourceFit = 0;
    int32_t m_bUserTitleX = 0;
    int32_t m_bUserTitleY = 0;
    // Processing history: smoothing, 1st..5th derivative, integration, semi-integral,
    // semi-derivative, interpolation, baseline, point removing, point modifying, background
    // subtraction, signal averaging, Fourier spectra (15), X math, Y math.
    int32_t m_bProcessed[18] = {};
    int32_t m_bStripping = 0;
    int32_t m_bDepositionE = 0;
    int32_t m_bQuietE = 0;
    int32_t m_bRotateDuringRun = 0; // displayed set only; the present value is program-wide
    int32_t m_bPrecondition = 0;
    int32_t m_bPrecondition2 = 0;
    int32_t m_bImpedanceFt = 0;
    int32_t m_bSecondE = 0;
    int32_t m_bSecondI = 0;
    int32_t m_bSecondChannel = 0;
    int32_t m_bElectrodeOn[8] = {};
    int32_t m_bElectrodeScan[7] = {};
    int32_t m_bE2DiffScan = 0;
    int32_t m_bSwapElectrodes = 0;
    int32_t m_bAuxSignal = 0;
    int32_t m_nReserved1 = 0;
    int32_t m_bQcm = 0;
    int32_t m_bQcmResistance = 0;
    int32_t m_bExtraData = 0;
    int32_t m_bAutoSensitivity = 0;
    int32_t m_bCurrentDensity = 0;
    int32_t m_bUnsegmented = 0;
    int32_t m_nTechOption1 = 0;
    int32_t m_nTechOption2 = 0;
    int32_t m_bIndependentCell = 0;
    int32_t m_bFreezeX = 0;
    int32_t m_bFreezeY = 0;
    int32_t m_bFreeze3 = 0;
    int32_t m_bFullCycle = 0;
    int32_t m_bFinalE = 0;
    int32_t m_bCenterAtOcp = 0;
    int32_t m_bProbePulse = 0;
    int32_t m_bDpaDual = 0;
    int32_t m_bDdpaFull = 0;
    int32_t m_nReserved[11] = {};
    int32_t m_bFlipY1 = 0;
    int32_t m_bFlipY2 = 0;

    // --- technique, instrument, counts, run date and display words ---
    int32_t m_nTechnique = 0;
    int32_t m_nDataModel = 0;
    int32_t m_nModelSuffix = 0;
    int32_t m_nSensIndex = 0; // sensitivity 10^-(k+1) A/V
    int32_t m_nSensIndex2 = 0;
    int32_t m_nTechOption3 = 0;
    int32_t m_nTechOption4 = 0;
    int32_t m_nGainE[4] = {};
    int32_t m_nEcnMode = 0;
    int32_t m_nImpedanceMode = 0;
    int32_t m_nReservedB[3] = {};
    int32_t m_nRunOption = 0;
    int32_t m_nFilter[5] = {};
    int32_t m_nReservedC = 0;
    int32_t m_nIBias = 0;
    int32_t m_nPointCount = 0;
    int32_t m_nExtraPoints = 0;
    int32_t m_nPointCount2 = 0;
    int32_t m_nPointCount3 = 0;
    int32_t m_nPointsPerSegment = 0;
    int32_t m_nFirstIndex = 0;
    int32_t m_nLastIndex = 0; // exclusive
    int32_t m_nRunYear = 0;
    int32_t m_nRunMonth = 0;
    int32_t m_nRunDay = 0;
    int32_t m_nRunHour = 0;
    int32_t m_nRunMinute = 0;
    int32_t m_nRunSecond = 0;
    // The date and time of the data: set when a run, a simulation or a fit makes them.
    void SetRunDate(const platform::LocalDateTime& t)
    {
        m_nRunYear = t.year;
        m_nRunMonth = t.month;
        m_nRunDay = t.day;
        m_nRunHour = t.hour;
        m_nRunMinute = t.minute;
        m_nRunSecond = t.second;
    }
    int32_t m_nSpectrumOpt[3] = {};
    int32_t m_nDisplayMode = 0;
    int32_t m_nLongDivX = 0;
    int32_t m_nShortTicksX = 0;
    int32_t m_nLongDivY = 0;
    int32_t m_nShortTicksY = 0;
    int32_t m_nLongDiv3 = 0;
    int32_t m_nShortTicks3 = 0;
    int32_t m_nChannelShown = 0;
    int32_t m_bEndCurrentAbs = 0;
    int32_t m_nScanDirection = 0;
    int32_t m_nPositioner = 0;
    int32_t m_nFirstSegment = 0;
    int32_t m_nLastSegment = 0;
    int32_t m_nCorrosionOpt = 0; // present only
    int32_t m_nPeakShape = 0;
    int32_t m_nPeakPolarity = 0;
    int32_t m_nPeakThresholdIndex = 0; // present only
    int32_t m_nSwitchBy = 0;
    int32_t m_nLongMove = 0;
    int32_t m_nSecmMode = 0;
    int32_t m_nSecmOption = 0;
    int32_t m_nReservedD[4] = {};
    int32_t m_nImpPointsPerDecade[11] = {};
    int32_t m_nHeaderOption = 0;
    int32_t m_bSequential = 0;     // present only
    int32_t m_nRomVersion = 0;     // present only
    int32_t m_nProgramVersion = 0; // present only
    // Data-file words that only travel with the data: the version of the file the data came
    // from, "a reference electrode name was given", option word 52 and the text reader's end
    // of input.
    int32_t m_nDataVersion = 28;
    int32_t m_bRefElectrodeGiven = 0;
    int32_t m_nReserved52 = 0;
    int32_t m_bTextInputEnd = 0;

    // --- potentials, times, rates and other numbers ---
    float m_fInitE = 0;
    float m_fE2 = 0;
    float m_fE2Diff = 0;
    float m_fFinalE = 0;
    float m_fHighE = 0;
    float m_fLowE = 0;
    float m_fCenterE = 0;
    float m_fScanRate = 0;
    float m_fIncrE = 0;
    float m_fInitPN = 0;
    float m_fSegments = 0;
    float m_fSegments2 = 0;
    float m_fSampleInterval = 0;
    float m_fRunResult1 = 0;
    float m_fSweepSampleInterval = 0;
    float m_fSensitivity = 0;
    float m_fSensitivity2 = 0;
    float m_fSensitivityE[6] = {};
    float m_fQuietTime = 0;
    float m_fPulseWidth = 0;
    float m_fPulseWidth2 = 0;
    float m_fAmplitude = 0;
    float m_fSampleWidth = 0;
    float m_fRunTime = 0;
    float m_fPulsePeriod = 0;
    float m_fFrequency = 0;
    float m_fPhase = 0;
    float m_fEndCurrentRatio = 0;
    float m_fPreelecE = 0;
    float m_fHoldTime = 0;
    float m_fRunResult2 = 0;
    float m_fLowFreq = 0;
    float m_fHighFreq = 0;
    float m_fImpValue = 0;
    float m_fMeasTime = 0;
    float m_fCycles[11] = {};
    float m_fDepositionE = 0;
    float m_fQuietE = 0;
    float m_fDepositionTime = 0;
    float m_fIrCompR = 0;
    float m_fIrCompTestR = 0; // present only
    float m_fIrCompDiffR = 0;
    float m_fRdeRate = 0;
    float m_fCurrent = 0;
    float m_fCurrent2 = 0;
    float m_fHighEHoldTime = 0;
    float m_fLowEHoldTime = 0;
    float m_fTechValue = 0;
    float m_fGraphValue1 = 0;
    float m_fGraphValue2 = 0;
    float m_fPrecondE[3] = {};
    float m_fPrecondT[3] = {};
    // The peak definition of a fresh document: what a data file stored without one reads as.
    float m_fPeakRange = 0.5f;
    float m_fPeakWidthMax = 100.0f;
    float m_fPeakThreshold = 1e-9f;
    float m_fElectrodeArea = 0;
    float m_fDepositionCharge = 0;
    float m_fProbeE = 0;
    float m_fProbeEOn = 0;
    float m_fSubtE = 0;
    float m_fSubtEOn = 0;
    float m_fPulseE = 0;
    float m_fPulse2E = 0;
    float m_fPulseDuration = 0;
    float m_fPulse2Duration = 0;
    float m_fDelayTime = 0;
    float m_fIncrDist = 0;
    float m_fIncrTime = 0;
    float m_fXDistance = 0;
    float m_fYDistance = 0;
    float m_fMaxIncr = 0;
    float m_fTipRadius = 0;
    float m_fReservedF = 0;
    float m_fWithdrawDist = 0;
    float m_fEndCurrentLevel = 0;
    float m_fEndCurrentLevelHigh = 0;
    float m_fTolerance = 0;
    float m_fReservedG = 0;
    float m_fListValue = 0;
    float m_fFreezeX[2] = {};
    float m_fFreezeY[2] = {};
    float m_fFreeze3[2] = {};
    float m_fQcmFreq = 0;
    float m_fQcmInitFreq = 0;

    // --- step and part arrays ---
    int32_t m_nPartEnd[12] = {};
    float m_fStepE[20] = {};
    float m_fStepT[6] = {};
    float m_fSegInitE[6] = {};
    float m_fSegFinalE[6] = {};
    float m_fSegScanRate[6] = {};

    // --- texts (UTF-8) ---
    std::string m_strTechAbbrev;
    std::string m_strTechName;
    std::string m_strHeader;
    std::string m_strNote;
    std::string m_strTitleX;
    std::string m_strUnitX;
    std::string m_strTitleY;
    std::string m_strUnitY;
    std::string m_strRefElectrode; // displayed set only; the present value is program-wide
    std::string m_strSerialNumber;

    bool operator==(const ParamSet&) const = default;
};

// The time step of the extra points of chronopotentiometry (techniques 15 and 43, the hold
// currents): a run keeps it in parameter 13 (`m_fRunResult1`), apart from the points' sample
// interval, which a command such as Interpolation changes. A reader of the data's file steps
// the hold currents' times by it and by nothing else, so the listing counts them by it too.
inline float ExtraPointStep(const ParamSet& p) { return p.m_fRunResult1; }

} // namespace qrx
