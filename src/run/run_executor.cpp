// The document's run executor and the Control commands (see run_executor.h).
#include "run/run_executor.h"
#include "run/run_messages.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "cell/filter_calc.h"
#include "commands/command_ids.h"
#include "document/app_settings.h"
#include "document/idle_update.h"
#include "document/new_data_set.h"
#include "document/program_version.h"
#include "document/ui_mode_flags.h"
#include "files/data_file_doc.h"
#include "link/instr_command.h"
#include "link/protocol_constants.h"
#include "platform/clock/local_time.h"
#include "platform/paths/paths.h"
#include "platform/ui/message_box.h"
#include "platform/ui/ui_host.h"
#include "run/ac/ac_impedance_sweep.h"
#include "run/open_circuit_dialog.h"
#include "run/run_engine.h"
#include "run/run_entry.h"
#include "run/run_status_dialog.h"
#include "techniques/sensitivity.h"
#include "techniques/technique_catalogue.h"
#include "techniques/technique_id.h"
#include "platform/text/checked_number.h"

namespace qrx {

// An instrument that puts binary values among the characters must not leave broken text in
// the data file and the Data Information box.
std::string InstrumentText(const std::string& raw)
{
    std::string t;
    for (const char ch : raw.substr(0, raw.find('\0'))) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || (c >= 0x7F && c < 0xA0)) continue;
        if (c < 0x80) {
            t += static_cast<char>(c);
        } else {
            t += static_cast<char>(0xC0 | (c >> 6));
            t += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
}

namespace {

// Block words of the step values (6), step times, segment starts, ends and rates, and the
// twelve end indexes of the step functions.
constexpr int kBlockStepValue = 0;
constexpr int kBlockStepTime = 12;
constexpr int kBlockSegmentStart = 24;
constexpr int kBlockSegmentEnd = 36;
constexpr int kBlockSegmentRate = 48;
constexpr int kBlockStepEnds = 416;
// The display kind of step-sweep data without the auxiliary signal.
constexpr int32_t kSsfDisplayKind = 14;

bool OneOf(int v, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), v) != set.end(); }

void EndRunWords(CLbDoc& doc)
{
    ClearRunControlFlags();
    doc.m_bRunning = 0;
    g_bRunning = 0;
}

// The open-circuit options; false when the measurement found no link (nothing changed).
bool ApplyOpenCircuitOptions(CLbDoc& doc)
{
    if (!(doc.m_bInitEAtOcp || doc.m_bInitEOcpOffset || doc.m_bFinalEOcpOffset || doc.m_bHighEAtOcp ||
          doc.m_bLowEAtOcp || doc.m_bFinalEAtOcp))
        return true;
    platform::SetCursor(platform::CursorShape::Wait);
    float eoc = 0.0f;
    bool linked = true;
    if (!doc.m_bOcpCenter) {
        CRunEngine e;
        e.m_nModel = doc.m_nModel;
        e.m_nLineFrequency = g_appSettings.g_nLineFrequency;
        e.m_bOcpStart = doc.m_bOcpCenter;
        eoc = e.MeasureOpenCircuitPotential();
        linked = e.m_block.I(171) != 0;
    }
    platform::SetCursor(platform::CursorShape::Arrow);
    if (!linked) return false;
    ParamSet& p = doc.m_presentParams;
    if (doc.m_bInitEAtOcp || doc.m_bInitEOcpOffset || doc.m_bFinalEOcpOffset) {
        p.m_fInitE = eoc;
        if (doc.m_bFinalEOcpOffset) p.m_fFinalE = p.m_fInitE + doc.m_fFinalEOcpOffset;
        if (doc.m_bInitEOcpOffset) p.m_fInitE += doc.m_fInitEOcpOffset;
        p.m_fInitE = RoundToMillivolt(p.m_fInitE);
    }
    if (doc.m_bHighEAtOcp) p.m_fHighE = RoundToMillivolt(eoc);
    if (doc.m_bLowEAtOcp) p.m_fLowE = RoundToMillivolt(eoc);
    if (doc.m_bFinalEAtOcp) p.m_fFinalE = RoundToMillivolt(eoc);
    return true;
}

void WarningBox(const char* text)
{
    platform::MessageBox(text, "Warning", platform::MbButtons::Ok, platform::MbIcon::Information);
}

// The hardware option and what it asks of the present set.
void ApplyHardwareOption(CLbDoc& doc)
{
    ParamSet& p = doc.m_presentParams;
    const int t = p.m_nTechnique;
    if (!OneOf(t, {38, 40, 42})) {
        CInstrCommand cmd;
        cmd.m_nModel = doc.m_nModel;
        const int h = cmd.QueryHardwareOption();
        const int s = p.m_nSensIndex;
        switch (h) {
        case 1:
        case 2:
            if (s > (t == TECH_CC ? 15 : 11)) platform::Beep();
            break;
        case 3:
            if (s > 7) doc.m_nHwOptionMode = 1;
            break;
        case 4:
            if (s > 6) doc.m_nHwOptionMode = 2;
            if (t == TECH_IMP) doc.m_nHwOptionMode = 22;
            break;
        case kHardwareOptionBooster:
            doc.m_nHwOptionMode = 3;
            if (t == TECH_CC && s > 11) {
                platform::Beep();
                WarningBox("True integrator can not be used when Current Booster is connected.\n"
                           "Sensitivity scale is changed to 1e-5A/V.");
                p.m_nSensIndex = 4;
                p.m_fSensitivity = 1e-5f;
            }
            break;
        case kHardwareOptionLiquidInterface:
            doc.m_nHwOptionMode = 4;
            if (s < 2) {
                platform::Beep();
                WarningBox("L/L Interface Adapter exists. Lowest sensitivity is 1e-3 A/V.\n"
                           "Sensitivity scale will be altered automatically.");
            }
            break;
        case 12: doc.m_nHwOptionMode = 10; break;
        default: break;
        }
    }
    if (OneOf(t, {TECH_CP, TECH_PSA, TECH_CPCR, TECH_ISTEP}) && doc.m_nHwOptionMode != 3) {
        const float lim = kCurrentLimitWithoutBooster;
        if (std::fabs(p.m_fCurrent) > lim || std::fabs(p.m_fCurrent2) > lim) {
            WarningBox("Current booster is required for current greater than 0.25 A.\n"
                       "Current level will be altered automatically.");
            p.m_fCurrent = std::clamp(p.m_fCurrent, -lim, lim);
            p.m_fCurrent2 = std::clamp(p.m_fCurrent2, -lim, lim);
        }
    }
}

} // namespace

void DropIrTestOnOtherStage(CLbDoc& doc)
{
    ParamSet& p = doc.m_presentParams;
    CFilterCalc filter;
    FillFilterFromPresentSet(filter, p, doc.m_nHwOptionMode);
    filter.ChooseGainStages();
    if (doc.m_bIrAutomatic && filter.m_nStage1 != doc.m_nIrStage) {
        doc.m_bIrTested = 0;
        doc.m_nIrNextRun = 0;
        doc.m_nIrRange = 0;
        p.m_fIrCompTestR = p.m_fIrCompR = p.m_fIrCompDiffR = 0.0f;
    }
}

namespace {

void FillEngine(CLbDoc& doc, CRunEngine& e)
{
    const ParamSet& p = doc.m_presentParams;
    const CAppSettings& a = g_appSettings;
    e.m_nTechnique = p.m_nTechnique;
    e.m_nModel = doc.m_nModel;
    e.m_bPolarographic = p.m_bPolarographic;
    e.m_nSensIndex = p.m_nSensIndex;
    e.m_nSensIndex2 = p.m_nSensIndex2;
    e.m_fSens = p.m_fSensitivity;
    e.m_fSens2 = p.m_fSensitivity2;
    e.m_nCpMode = p.m_nSwitchBy; // chronopotentiometry: segments switch by potential (0) or time (1)
    e.m_bAutoSens = p.m_bAutoSensitivity;
    e.m_bEnableFinalE = p.m_bFinalE;
    // Filters: the five selections of Filter Setting, 0 automatic (resolved by the run entry).
    e.m_nPotentialFilter = p.m_nFilter[0];
    e.m_nIeFilter = p.m_nFilter[1];
    e.m_nSignalFilter = p.m_nFilter[2];
    e.m_nIeFilter2 = p.m_nFilter[3];
    e.m_nSignalFilter2 = p.m_nFilter[4];
    // The two-channel words: i2 recorded, the second electrode at E2, E2 scanning with E1 or
    // held at an offset; the auxiliary signal. The run's own second signal is the set-up's
    // choice (chronopotentiometry's "Current Control"; the other loops set it themselves),
    // never the second channel that the data on display carry, which an opened file may
    // have left in the present set.
    e.m_bSecondChannel = p.m_bSecondI;
    e.m_bSecondElectrode = p.m_bElectrodeOn[1];
    e.m_bE2Scan = p.m_bElectrodeScan[0];
    e.m_bE2Offset = p.m_bE2DiffScan;
    e.m_bTwoChannel = doc.m_bAuxCurrentControl;
    e.m_block.I(175) = p.m_bAuxSignal;
    e.m_bSwapElectrodes = p.m_bSwapElectrodes;
    e.m_bStripping = p.m_bStripping;
    e.m_bUseDepositionE = p.m_bDepositionE;
    e.m_bUseQuietE = p.m_bQuietE;
    e.m_bPrecondition = p.m_bPrecondition;
    // Stirring and purging during preconditioning and deposition (Preconditioning, Stripping Mode).
    e.m_bPrecondStir = doc.m_bPrecondStir;
    e.m_bPrecondPurge = doc.m_bPrecondPurge;
    e.m_bDepositionStir = doc.m_bStirDuringDeposition;
    e.m_bDepositionPurge = doc.m_bPurgeDuringDeposition;
    e.m_bOcpStart = doc.m_bOcpCenter;
    e.m_bInitEFromCell = doc.m_bInitEFromCell;
    e.m_fInitE = p.m_fInitE;
    e.m_fE2 = p.m_fE2;
    e.m_fE2Offset = p.m_fE2Diff;
    e.m_fFinalE = p.m_fFinalE;
    e.m_fHighE = p.m_fHighE;
    e.m_fLowE = p.m_fLowE;
    e.m_fScanRate = p.m_fScanRate;
    e.m_fIncrE = p.m_fIncrE;
    e.m_fInitPN = p.m_fInitPN;
    e.m_fSegments = e.m_fSegmentsParam = p.m_fSegments;
    e.m_fSegments2 = p.m_fSegments2;
    e.m_fSampleInterval = e.m_fSampleIntervalParam = p.m_fSampleInterval;
    e.m_fQuietTime = p.m_fQuietTime;
    e.m_fPulseWidth = p.m_fPulseWidth;
    e.m_fPulseWidth2 = p.m_fPulseWidth2;
    e.m_fSampleWidth = p.m_fSampleWidth;
    e.m_fRunTimeParam = p.m_fRunTime;
    e.m_fPeriod = p.m_fPulsePeriod;
    e.m_fAmplitude = p.m_fAmplitude;
    e.m_fFrequency = p.m_fFrequency;
    e.m_fPhase = p.m_fPhase;
    e.m_fEndCurrentRatio = p.m_fEndCurrentRatio;
    e.m_fPreelectrolysisE = p.m_fPreelecE;
    e.m_fHoldTime = p.m_fHoldTime;
    e.m_fDepositionE = p.m_fDepositionE;
    e.m_fQuietE = p.m_fQuietE;
    e.m_fDepositionTime = p.m_fDepositionTime;
    e.m_fRdeRate = p.m_fRdeRate;
    e.m_fCurrent1 = p.m_fCurrent;
    e.m_fCurrent2 = p.m_fCurrent2;
    e.m_fHighEHoldTime = p.m_fHighEHoldTime;
    e.m_fLowEHoldTime = p.m_fLowEHoldTime;
    for (int k = 0; k < 3; ++k) {
        e.m_fPrecondE[k] = p.m_fPrecondE[k];
        e.m_fPrecondTime[k] = p.m_fPrecondT[k];
    }
    // The step values, step times and the six segments' start, end and rate.
    for (int k = 0; k < 6; ++k) {
        e.m_block.F(kBlockStepValue + k) = p.m_fStepE[k];
        e.m_block.F(kBlockStepTime + k) = p.m_fStepT[k];
        e.m_block.F(kBlockSegmentStart + k) = p.m_fSegInitE[k];
        e.m_block.F(kBlockSegmentEnd + k) = p.m_fSegFinalE[k];
        e.m_block.F(kBlockSegmentRate + k) = p.m_fSegScanRate[k];
    }
    // The sampling scheme's points, channel, gain stages, dummy cell and simulation variant;
    // the cleaning steps' open circuit.
    if (p.m_nTechnique == TECH_SMPL) {
        e.m_nSegmentPoints = doc.m_nSmplPoints;
        e.m_nTechOption = doc.m_nSmplChannel;
        e.m_nGainWord1 = p.m_nGainE[1];
        e.m_nGainWord2 = p.m_nGainE[2];
        e.m_nGainWord3 = p.m_nGainE[3];
        e.m_bSmplDiagnostic = doc.m_bSimulation;
    }
    // Surface interrogation as its dialog keeps it: the substrate's segments in the segment
    // count, the probe's in cycles 7, the two modes, the action between the runs, its delay and
    // level.
    if (p.m_nTechnique == TECH_SISECM) {
        e.m_fSegments2 = p.m_fCycles[6];
        e.m_nSiSubstrateMode = p.m_nScanDirection;
        e.m_nTechOption = doc.m_nSmplChannel;
        e.m_nSiBetweenRuns = p.m_nPositioner;
        e.m_fSiDelay = p.m_fDelayTime;
        e.m_fTotalPoints = p.m_fTolerance;
    }
    // FT AC voltammetry keeps its total of data points in the tolerance word.
    if (p.m_nTechnique == TECH_FTACV) e.m_fTotalPoints = p.m_fTolerance;
    e.m_bOpenCircuit = doc.m_bOpenCircuit;
    e.m_bOpenCircuit2 = doc.m_bOpenCircuit2;
    // Impedance and sampling words.
    e.m_nImpMode = p.m_nImpedanceMode;
    e.m_nNoiseMode = p.m_nEcnMode;
    e.m_nBiasDcMode = p.m_nIBias;
    e.m_fImpFrequency[0] = p.m_fLowFreq;
    e.m_fImpFrequency[1] = p.m_fHighFreq;
    for (int k = 0; k < 11; ++k) e.m_nImpPointsPerDecade[k] = p.m_nImpPointsPerDecade[k];
    for (int k = 0; k < 9; ++k) e.m_fImpCycles[k] = p.m_fCycles[k];
    if (OneOf(p.m_nTechnique, {TECH_IMP, TECH_IMPT, TECH_IMPE})) {
        // The tables an impedance run left in the instrument serve the next one at the same
        // amplitude only.
        if (doc.m_bImpRunCarryOver && doc.m_fImpStoredAmplitude != p.m_fAmplitude) doc.m_bImpRunCarryOver = 0;
        e.m_bTablesHeld = doc.m_bImpRunCarryOver;
        // A stored impedance belongs to the amplitude it was measured with.
        if (doc.m_bImpStored && doc.m_fImpStoredAmplitude != p.m_fAmplitude) doc.m_bImpStored = 0;
        e.m_nFtImpedance = doc.m_bImpStored;
        e.m_fImpFloat[0] = doc.m_fImpStoredFrequency;
        e.m_block.F(61) = doc.m_fImpStoredValue;
        for (int k = 0; k < 9; ++k) e.m_nImpWords[k] = doc.m_nImpStoredWords[k];
    }
    // Probe words.
    e.m_fProbeE = p.m_fProbeE;
    e.m_fSubstrateE = p.m_fSubtE;
    e.m_fE2Pulse = p.m_fSubtEOn;
    e.m_fProbeE2 = p.m_fProbeEOn;
    e.m_fIncrDistance = p.m_fIncrDist;
    e.m_fIncrTime = p.m_fIncrTime;
    e.m_fXDistance = p.m_fXDistance;
    e.m_fYDistance = p.m_fYDistance;
    e.m_fMaxIncr = p.m_fMaxIncr;
    e.m_fWithdrawDistance = p.m_fWithdrawDist;
    e.m_nProbeScanKind = p.m_nSecmMode;
    e.m_nLongMoveAxis = p.m_nLongMove;
    e.m_bProbePulse = p.m_bProbePulse;
    e.m_fPulseE = p.m_fPulseE;
    e.m_fPulse2E = p.m_fPulse2E;
    e.m_fPulseDuration = p.m_fPulseDuration;
    e.m_fPulse2Duration = p.m_fPulse2Duration;
    e.m_fDelayTime = p.m_fDelayTime;
    e.m_fXTilt = doc.m_fXTilt;
    e.m_fYTilt = doc.m_fYTilt;
    e.m_nMotorSelection = p.m_nPositioner;
    e.m_nScanDirection = p.m_nScanDirection;
    if (p.m_fTipRadius > 0.0f) e.m_fTipRadius = p.m_fTipRadius;
    e.m_bReturnToOrigin = a.g_bReturnToOrigin;
    // The probe scan and approach curves: where they stop, the scan axis, the approach speed.
    e.m_nProbeStopMode = doc.m_nStopMode;
    e.m_fStopRatio = p.m_fEndCurrentRatio;
    e.m_fStopLevelLow = p.m_fEndCurrentLevel;
    e.m_fStopLevelHigh = p.m_fEndCurrentLevelHigh;
    e.m_nScanAxis = p.m_nScanDirection;
    e.m_fTolerance = p.m_fTolerance; // the constant-current band (%)
    // The set impedance of the constant-impedance runs (ohm).
    if (p.m_fTechValue > 0.0f) e.m_fImpedanceSetOhm = p.m_fTechValue;
    e.m_nApproachSpeed = doc.m_nApproachSpeed;
    e.m_nApproachMotor = p.m_nPositioner;
    // Cell Control and the live plot's display options.
    e.m_bKeepCellOn = a.g_bCellOnBetweenRuns;
    e.m_bReturnToInitE = a.g_bReturnToInitE;
    e.m_bRotateDuringDeposition = a.g_bRotateDuringDeposition;
    e.m_bRotateDuringQuietTime = a.g_bRotateDuringQuiet;
    e.m_bRotateDuringRun = a.g_bRotateDuringRun;
    e.m_bRotateBetweenRuns = a.g_bRotateBetweenRuns;
    e.m_bDummyCell = doc.m_bDummyCell;
    e.m_bStabilizingCap = doc.m_bStabCapOn;
    // Fan Control and the working electrode's static discharge protection (Other Control).
    e.m_bFanDuringRun = a.g_bFanDuringRun;
    e.m_bFanBetweenRuns = a.g_bFanBetweenRuns;
    e.m_nWeProtection = a.g_nStaticDischarge;
    e.m_bPotAxisLeft = a.g_bPotentialAxisLeft;
    e.m_bCurrentAxisUp = a.g_bCurrentAxisUp;
    e.m_bInvertX = doc.m_bInvertX;
    e.m_bInvertY = doc.m_bInvertY;
    e.m_crCurve1 = a.g_clrCurve[0];
    e.m_crCurve2 = a.g_clrCurve[1];
    for (int k = 0; k < 8; ++k) e.m_crCurveMore[k] = a.g_clrCurve[2 + k];
    e.m_nMarkerStyleOpt = a.g_nCurveLegend[0];
    e.m_nCurveWidthOpt = a.g_nCurveSize[0];
    e.m_block.I(179) = std::clamp(a.g_nScalesDuringRun, 1, 3);
    e.m_nLineFrequency = a.g_nLineFrequency;
    e.m_bCathodicPositive = a.g_bCathodicPositive;
    e.m_bFourElectrode = a.g_bFourElectrode;
    e.m_bExternalTrigger = a.g_bExternalTrigger;
    e.m_nGainMode = doc.m_nHwOptionMode;
    // The Run Status options.
    e.m_bCheckConnection = a.g_bCheckConnection;
    e.m_bPurgeBetweenRuns = a.g_bPurgeBetweenRuns;
    e.m_bStirBetweenRuns = a.g_bStirBetweenRuns;
    e.m_bStirLineLevel = a.g_bStirLineActiveHigh;
    e.m_nLiveMode = a.g_nQuietCurrentDisplay;
    e.m_nDropCount = doc.m_nDropCount;
    e.m_nAbortMode = doc.m_nAbortMode;
    e.m_block.F(62) = doc.m_fAbortCurrentAbove;
    e.m_block.F(63) = doc.m_fAbortCurrentBelow;
    e.m_block.F(64) = doc.m_fAbortCharge;
    e.m_block.F(65) = doc.m_fAbortChange;
    e.m_nQuietAbortMode = doc.m_nQuietAbortMode;
    e.m_block.F(67) = doc.m_fQuietAbortLevel;
    e.m_nIBiasMode = doc.m_nIBiasMode; // the manual bias current is kept by the document only
    e.m_bHoldE2 = doc.m_bHoldE2;
    e.m_fE2Hold = doc.m_fE2Hold;
    e.m_showDrawing = doc.m_hooks.showDrawing; // the live plot reaches the screen
    FillImpedanceRunSettings(doc, e);

    // iR compensation: dropped when the automatic test was made on another converter stage.
    DropIrTestOnOtherStage(doc);
    ParamSet& ps = doc.m_presentParams;
    if (doc.m_nIrNextRun) {
        e.m_bIrCompHigh = doc.m_nIrRange;
        if (doc.m_bIrAutomatic) {
            e.m_block.F(60) = ps.m_fIrCompTestR;
            ps.m_fIrCompDiffR = doc.m_fIrRu - ps.m_fIrCompTestR;
        } else {
            e.m_block.F(60) = doc.m_fManualR;
            ps.m_fIrCompDiffR = 0.0f;
        }
    } else {
        e.m_bIrCompHigh = 0;
        e.m_block.F(60) = 0.0f;
    }
}

// Date, header, the run's own values and the display words of the new data.
void CopyRunIntoPresentSet(CLbDoc& doc, const CRunEngine& e, const platform::LocalDateTime& now)
{
    ParamSet& p = doc.m_presentParams;
    p.SetRunDate(now);
    p.m_nDataModel = doc.m_nModel;
    p.m_nModelSuffix = g_nInstrumentModelExt;
    p.m_nRomVersion = g_nInstrumentProgramVersion;
    p.m_nProgramVersion = g_nProgramVersion;
    p.m_bFourElectrode = g_appSettings.g_bFourElectrode;
    p.m_bSourceExperiment = 1;
    p.m_bSourceDummy = doc.m_bDummyCell ? 1 : 0;
    p.m_bSourceSimulation = 0;
    p.m_bSourceFit = 0;
    std::fill(std::begin(p.m_bProcessed), std::end(p.m_bProcessed), 0);
    // A run made with the point interval 2234 is marked as thinned ("Data Point Removing").
    if (g_appSettings.g_nTextPointInterval == 2234) p.m_bProcessed[11] = 1;

    // What the run measured or changed.
    p.m_bSecondChannel = e.m_bTwoChannel;
    doc.m_bScanReversed = e.m_bScanReversed;
    // A sweep the user reversed no longer follows the planned triangle: its potentials are
    // the run's own, kept with the data (and stored in the file), and its segments are shown
    // and smoothed as one block.
    p.m_bUnsegmented = e.m_bScanReversed ? 1 : 0;
    p.m_nPointCount = e.m_nPointCount;
    p.m_nPointsPerSegment = e.m_nSegmentPoints;
    if (p.m_nTechnique == TECH_SISECM) p.m_nExtraPoints = e.m_nSegmentCount; // the probe run's points
    p.m_fDepositionCharge = e.m_block.F(72);
    // The data hold the auxiliary signal only where the run's loop logged it.
    p.m_bAuxSignal = e.m_bAuxLogged;
    p.m_fCenterE = e.m_fEoc;
    doc.m_bCpCurrentPane = e.m_bCpCurrentPane;
    if (p.m_nTechnique == TECH_CP) {
        // The hold currents stand behind the potentials as the data's extra part.
        p.m_bExtraData = e.m_bCpCurrentPane;
        p.m_nExtraPoints = e.m_bCpCurrentPane ? e.m_nSegmentCount : 0;
    }
    if (p.m_nTechnique == TECH_CP) p.m_fRunResult1 = e.m_fSampleInterval2;
    p.m_fInitE = e.m_fInitE;
    p.m_fFinalE = e.m_fFinalE;
    p.m_fHighE = e.m_fHighE;
    p.m_fLowE = e.m_fLowE;
    p.m_fScanRate = e.m_fScanRate;
    p.m_fIncrE = e.m_fIncrE;
    p.m_fInitPN = e.m_fInitPN;
    p.m_fSegments = e.m_fSegments;
    p.m_fSampleInterval = e.m_fSampleInterval;
    p.m_fPulseWidth = e.m_fPulseWidth;
    p.m_fPulseWidth2 = e.m_fPulseWidth2;
    p.m_fSampleWidth = e.m_fSampleWidth;
    p.m_fRunTime = e.m_fRunTimeParam;
    p.m_fPulsePeriod = e.m_fPeriod;
    p.m_fAmplitude = e.m_fAmplitude;
    p.m_fFrequency = e.m_fFrequency;
    p.m_fLowFreq = e.m_fImpFrequency[0];
    p.m_fHighFreq = e.m_fImpFrequency[1];
    p.m_fIrCompR = e.m_block.F(60); // the compensation this run applied
    p.m_fCurrent = e.m_fCurrent1;
    p.m_fCurrent2 = e.m_fCurrent2;
    for (int k = 0; k < 6; ++k) {
        p.m_fStepE[k] = e.m_block.F(kBlockStepValue + k);
        p.m_fStepT[k] = e.m_block.F(kBlockStepTime + k);
        p.m_fSegInitE[k] = e.m_block.F(kBlockSegmentStart + k);
        p.m_fSegFinalE[k] = e.m_block.F(kBlockSegmentEnd + k);
        p.m_fSegScanRate[k] = e.m_block.F(kBlockSegmentRate + k);
    }
    // The end index of each step or sequence of the step functions.
    for (int k = 0; k < 12; ++k) p.m_nPartEnd[k] = e.m_block.I(kBlockStepEnds + k);
    p.m_fRunResult2 = e.m_fPreelectrolysisCurrent;
    p.m_fGraphValue1 = 0.0f;
    p.m_fGraphValue2 = 0.0f;

    const int t = p.m_nTechnique;
    const bool impedance = OneOf(t, {TECH_IMP, TECH_IMPT, TECH_IMPE});
    if (impedance) {
        // The impedance just measured serves the next run at the same amplitude.
        doc.m_bImpStored = 1;
        doc.m_fImpStoredFrequency = e.m_fImpFloat[0];
        doc.m_fImpStoredValue = e.m_block.F(61);
        doc.m_fImpStoredAmplitude = p.m_fAmplitude;
        doc.m_bImpRunCarryOver = 1;
        for (int k = 0; k < 9; ++k) doc.m_nImpStoredWords[k] = e.m_nImpWords[k];
    }
    if (!g_strInstrumentInfo.empty()) p.m_strSerialNumber = InstrumentText(g_strInstrumentInfo);

    // Display words of the new data.
    if (t <= TECH_TAFEL) {
        p.m_nFirstSegment = 1;
        p.m_nLastSegment = platform::TruncInt(p.m_fSegments);
        p.m_nDisplayMode = 0;
    } else if (t == TECH_TPA) {
        p.m_nDisplayMode = p.m_fIncrE != 0.0f ? 1 : 0; // against the stepped potential
    } else if (t == TECH_DDPA) {
        p.m_bSecondChannel = 1;
    } else if (t == TECH_SSF) {
        p.m_nDisplayMode = p.m_bAuxSignal ? 0 : kSsfDisplayKind;
    } else if (!impedance) {
        p.m_nFirstSegment = 0;
        p.m_nLastSegment = 0;
        p.m_nDisplayMode = 0;
    }
    // Differential pulse amperometry with a second channel keeps both channels' currents
    // (the first channel's difference, then the second channel's current); without one it
    // shows the first curve alone.
    if (t == TECH_DPA) p.m_bDpaDual = p.m_bSecondChannel ? 1 : 0;
    std::fill(std::begin(p.m_nSpectrumOpt), std::end(p.m_nSpectrumOpt), 0);
    p.m_nChannelShown = 0;
    p.m_nFirstIndex = 0;
    p.m_nLastIndex = e.m_nPointCount;
    // The settings the document keeps beside the set, as this run used them, go with its data
    // (the sampling scheme's channel in the channel word, its simulation as the data's source).
    PutRunSettingsInSet(doc, p);
    if (p.m_bSourceSimulation) p.m_bSourceExperiment = 0; // computed, not measured
    // The sampling scheme sent its list's position: the data's sensitivity is that position's.
    if (t == TECH_SMPL && p.m_nSensIndex >= 0 && p.m_nSensIndex <= 12)
        p.m_fSensitivity = SamplingSensPosToAmpsPerVolt(p.m_nSensIndex);
}

// A run that lost its link (a hang-up, or an instrument that fell silent) keeps only what it
// measured itself. The stages before or between a loop's own measurements, and what a loss in
// each leaves in the engine:
//
//   loop                      stage                          buffers / point count / results
//   every DC loop             preconditioning                nothing stored / 0 / -
//                             deposition (stripping, PSA)    nothing stored / 0 / charge in
//                                                            block words 71, 72 only
//                             quiet time, numeric display    nothing stored / 0 / -
//                             quiet time, graphical display  (s, A) pairs from index 0 / 0 /
//                                                            the live plot's range (463)
//                             trigger wait, start command    nothing / 0 / -
//   bulk electrolysis         preelectrolysis                its charge and current curves /
//                                                            cleared to 0 by RunBe, interval
//                                                            back to the storage interval set /
//                                                            no end current
//   surface interrogation     substrate run                  its own points (kept)
//                             between the runs, probe quiet  substrate points / substrate count
//                             probe run                      both laid out as a finished run
//                                                            lays them out (substrate, probe)
//   SECM imaging (amperometric, constant current, impedance, constant impedance)
//                             positioners, quiet time, i0,   image untouched / 0: no image is
//                             approach to the set current    stored before its first cell
//   probe scan and approach curves, Z control: their approach is their own record; the count
//                             starts at their first stored point
//   every other loop          no stage of its own before its first stored point
//
// So after a lost link the point count tells the two cases apart: points of the run's own, kept
// like a stopped run's (the set-up copied back is the one that measured them), or none, and the
// document keeps the data set and the set-up it held, as after a run that failed. The user was
// told once, by the reader or the stage that found the link gone; the retrieve file keeps the
// run before's too.
//
// Runs that drive the cell and measure no point of their own (the potential steps of SSTEP,
// the conditioning pattern, the square-wave generator): their end without points is their
// ordinary end, which puts their empty set in place of the data before as it always did.
// CRunEngine::KeepsItsData says which, for the document and the retrieve file alike.

// What ended a run before its first point, said once: in a box, or to the macro that ran it.
// A lost link and an abort level were said by the stage that found them.
void TellNothingMeasured(const CLbDoc& doc, const CRunEngine& e)
{
    if (e.m_bLinkLost || e.m_bAbortLevelReached) return;
    const char* why =
        doc.m_bStopRequested ? "The run was stopped before its first point." : "The run measured no point.";
    std::string text = std::string(why) + "\nThe data on display stay as they were.";
    // An impedance sweep over an empty frequency range says why it measured nothing.
    if (!doc.m_bStopRequested && e.m_nTechnique == TECH_IMP)
        if (const std::string range = EmptyFrequencyRangeText(e.m_fImpFrequency[0], e.m_fImpFrequency[1]);
            !range.empty())
            text += "\n\n" + range;
    if (g_bMacroRunning) {
        g_strRunFailure = text;
        return;
    }
    platform::MessageBox(text, "Information", platform::MbButtons::Ok, platform::MbIcon::Information);
}

void CopyBack(CLbDoc& doc, const CRunEngine& e)
{
    ParamSet& p = doc.m_presentParams;
    // The run's end: when it closed its retrieve file, so that the retrieved data carry the
    // same time.
    const platform::LocalDateTime now = e.m_bRunEndStamped ? e.m_runEnd : platform::LocalNow();
    // The run's extra points (the hold currents) lie behind its first curve in the arrays.
    BeginNewDataSet(doc);
    CopyRunIntoPresentSet(doc, e, now);

    const size_t n = std::min({doc.m_pXRaw.size(), doc.m_pYRaw.size(), e.BufferSize(kBufX), e.BufferSize(kBufY)});
    // What the run wrote: the buffers' pages the run never reached are not read.
    if (e.XBuffer() && e.YBuffer()) {
        CopyHeldValues(e.XBuffer(), doc.m_pXRaw.data(), n);
        CopyHeldValues(e.YBuffer(), doc.m_pYRaw.data(), n);
    }
    // The run's X are described as its saved file gives them back.
    SettleDataSetX(doc);

    if (g_appSettings.g_bSmoothAfterRun && !OneOf(p.m_nTechnique, {TECH_IMP, 12, 23, 34})) {
        const int32_t was = doc.m_bSmoothOverride;
        doc.m_bSmoothOverride = 1;
        doc.SmoothSegments();
        doc.m_bSmoothOverride = was;
    }
    if (!doc.m_bIrAlways) doc.m_nIrNextRun = 0;
    // The mouse modes of the plot end with the old data, and no fitted curve follows it.
    doc.m_bBaselineMode = 0;
    doc.m_bPointModifyMode = 0;
    doc.m_bManualResultsMode = 0;
    doc.m_bCvFitCurve = 0;

    // The run's data came from no file; a series names them when it ends.
    ForgetDataFile(doc);
    if (!doc.m_bSeriesRun) {
        doc.CommitSetupToData();
        NameUnsavedDataSet(doc, kRunUnsavedTitle);
        doc.m_bDataSaved = 0;
        if (doc.m_nPlotMode == 1 || doc.m_nPlotMode == 2) doc.m_nPlotMode = 0;
        doc.PrepareDisplayData();
        platform::Beep();
    }

    CTechName name;
    name.m_nId = p.m_nTechnique;
    name.Describe();
    char file[96];
    std::snprintf(file, sizeof file, "%d%.2d%.2d_%.2d%.2d%.2d_%s.bin", now.year, now.month, now.day, now.hour,
                  now.minute, now.second, name.m_strAbbrev.c_str());
    doc.m_strRunFilePath = platform::ProgramBase() + "/" + file;
    doc.m_strAutoSavePath = doc.m_strRunFilePath;
    if (g_appSettings.g_bAutoSaveAfterRun) {
        doc.m_bAutoSaving = 1;
        const int32_t mode = doc.m_nSaveMode;
        doc.m_nSaveMode = 1;
        doc.SaveDataFile();
        doc.m_nSaveMode = mode;
        doc.m_bAutoSaving = 0;
    }
}

} // namespace

int ExecuteRun(CLbDoc& doc, platform::DeviceContext* dc)
{
    doc.AutoDetectInstrument(0, 0);
    doc.m_nHwOptionMode = 0;
    ClearRunControlFlags();
    doc.m_bScanReversed = 0;
    doc.m_bRunDataKept = 0;
    g_strRunFailure.clear();
    doc.m_bRunning = 1;
    g_bRunning = 1;

    ParamSet& p = doc.m_presentParams;
    {
        // Per-run increments: each further run moves the potentials again.
        const float* inc = doc.m_fRunIncr;
        p.m_fInitE += inc[0];
        p.m_fProbeE += inc[0];
        p.m_fFinalE += inc[1];
        p.m_fHighE += inc[2];
        p.m_fLowE += inc[3];
        p.m_fE2 += inc[4];
        // E2..E8 of the step values.
        for (int k = 1; k <= 7; ++k) p.m_fStepE[k] += inc[3 + k];
    }
    if (!ApplyOpenCircuitOptions(doc)) {
        // Without a link there is no rest potential: nothing is substituted and nothing runs.
        doc.ShowError(12);
        doc.m_bRunFailed = 1;
        EndRunWords(doc);
        doc.UpdateAllViews();
        return 0;
    }
    doc.ClampScanRate();
    ApplyHardwareOption(doc);

    auto engine = std::make_unique<CRunEngine>();
    FillEngine(doc, *engine);
    if (p.m_nTechnique == TECH_SPC) {
        // The conditioning pattern: the document's third data array, 512 x 512 cells, in image 1.
        if (float* image = engine->ImageBuffer(1)) {
            const size_t cells = static_cast<size_t>(CRunEngine::kImageSide) * CRunEngine::kImageSide;
            const size_t n = std::min(cells, doc.m_pY2Raw.size());
            std::copy_n(doc.m_pY2Raw.begin(), n, image);
        }
    }
    doc.m_bRunFailed = 0;
    const int result = engine->Run(dc);
    EndRunWords(doc);
    if (!result || !engine->KeepsItsData()) {
        // Nothing is copied back: the displayed data, their title, the set-up and
        // m_bDataSaved stay. A run that ended before its first point (stopped, an abort level
        // reached in a stage before it, the link lost) measured nothing to put in their place.
        if (result) TellNothingMeasured(doc, *engine);
        doc.m_bRunFailed = 1;
        if (doc.m_nPlotMode == 1 || doc.m_nPlotMode == 2) doc.m_nPlotMode = 0;
        doc.UpdateAllViews();
        return 0;
    }
    CopyBack(doc, *engine);
    // The run's parameters as its data set has them follow its records in the retrieve file.
    if (engine->m_bRetrieveWritten) AppendRunParameters(platform::RetrievePath(), p);
    doc.m_bRunDataKept = 1;
    // A run the instrument broke off keeps its points, but macros and series learn of it.
    if (engine->m_bLinkLost) doc.m_bRunFailed = 1;
    doc.UpdateAllViews();
    return result;
}

void FillEngineFromDocument(CLbDoc& doc, CRunEngine& e) { FillEngine(doc, e); }

void InstallRunExecutor(CLbDoc& doc)
{
    CLbDoc* d = &doc;
    doc.m_paintOps.executeRun = [d](platform::DeviceContext& dc) { ExecuteRun(*d, &dc); };
    doc.m_runExperiment = [d] { OnRunExperiment(*d); };
}

void OnRunExperiment(CLbDoc& doc)
{
    doc.m_overlayFiles.clear();
    doc.m_parallelFiles.clear();
    if (doc.m_presentParams.m_nTechnique == TECH_CP && doc.m_bDummyCell) {
        doc.ShowError(40);
        return;
    }
    if (doc.m_bRunning) {
        g_bSkipRequest = 1;
        g_bScanStarted = 0;
        return;
    }
    if (g_bSimToolbarShown) return;
    doc.PumpMessages();
    if (g_appSettings.g_bOverrideWarning && !doc.m_bDataSaved) {
        if (doc.m_pFrameLink) doc.m_pFrameLink->ShowForQuestion();
        platform::Beep();
        if (platform::MessageBox("Present data will be overridden!", "Warning", platform::MbButtons::OkCancel,
                                 platform::MbIcon::Warning) == platform::MbResult::Cancel)
            return;
    }
    g_bRunning = 1;
    doc.m_overlayFiles.clear();
    doc.m_parallelFiles.clear();
    // The run draws in the plot view: a minimised main window is shown again.
    if (doc.m_pFrameLink) doc.m_pFrameLink->RestoreMainWindow();
    doc.RequestExperiment();
    // The menus and toolbars show the run at once.
    doc.RunIdlePass();
}

static bool RunControlsLive(const CLbDoc& doc) { return doc.m_bRunning && !g_bSimToolbarShown; }

void OnPauseResume(CLbDoc& doc)
{
    if (!RunControlsLive(doc)) return;
    g_bPaused = g_bPaused ? 0 : 1;
    if (doc.m_hooks.updatePauseButton) doc.m_hooks.updatePauseButton();
}

void OnStopRun(CLbDoc& doc)
{
    if (doc.m_bCvFitRunning) {
        doc.m_cvFit.m_bStopRequest = 1;
        return;
    }
    if (!RunControlsLive(doc)) {
        // A macro between two of its lines stops before the next one.
        if (g_bMacroRunning) doc.m_bStopRequested = 1;
        return;
    }
    g_bStopRequest = 1;
    doc.m_bStopRequested = 1;
}

void OnReverseScan(CLbDoc& doc)
{
    if (RunControlsLive(doc) && g_bScanStarted) g_bReverseRequest = 1;
}

void OnZeroCurrent(CLbDoc& doc)
{
    if (RunControlsLive(doc)) g_bZeroCurrentRequest = 1;
}

void OnZeroTime(CLbDoc& doc)
{
    if (RunControlsLive(doc)) g_bZeroTimeRequest = 1;
}

void OnOpenCircuitPotential(CLbDoc& doc)
{
    if (doc.m_bRunning || g_bSimToolbarShown || g_bCircuitEditorMode) return;
    COpenCirE dlg;
    CRunEngine e;
    e.m_nModel = doc.m_nModel;
    platform::SetCursor(platform::CursorShape::Wait);
    const float eoc = e.MeasureOpenCircuitPotential();
    platform::SetCursor(platform::CursorShape::Arrow);
    if (!e.m_block.I(171)) {
        doc.ShowError(12);
        return;
    }
    dlg.m_fPotential = eoc;
    dlg.DoModal();
}

void RegisterRunControlCommands(platform::CommandTarget& target, CLbDoc& doc)
{
    CLbDoc* d = &doc;
    InstallRunExecutor(doc);
    target.OnCommand(ID_RUN_EXPERIMENT, [d] { OnRunExperiment(*d); });
    target.OnCommand(ID_PAUSE_RESUME, [d] { OnPauseResume(*d); });
    target.OnCommand(ID_STOP_RUN, [d] { OnStopRun(*d); });
    target.OnCommand(ID_REVERSE_SCAN, [d] { OnReverseScan(*d); });
    target.OnCommand(ID_ZERO_CURRENT, [d] { OnZeroCurrent(*d); });
    target.OnCommand(ID_ZERO_TIME, [d] { OnZeroTime(*d); });
    target.OnCommand(ID_OPEN_CIRCUIT_POTENTIAL, [d] { OnOpenCircuitPotential(*d); });
    target.OnCommand(ID_RUN_STATUS, [d] { OnRunStatus(*d); });
}

} // namespace qrx
