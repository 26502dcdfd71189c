// The per-run experiment engine.
//
// One CRunEngine lives for one run: the document's run executor builds it on its stack,
// copies the present parameter set and the options into its public members, calls its run
// entry once and destroys it. Every method of the run subsystem works on these members. The
// members keep the order in which the run executor, the retrieve file and the acquisition
// loops address them; the parameter block (ParamBlock) holds the instrument words that
// SendCommand sends by cell number.
//
// Construction allocates the ten run buffers (X and Y of g_nDataLength floats, two probe
// images, four work arrays, two FT-impedance tables) and clears them. A buffer that cannot be
// allocated keeps handle 0 in its block word (151..160) and no memory; the run entry refuses
// the run with run error 5 when the X or Y buffer is missing. Construction and destruction
// send nothing and touch no file.
//
// The live plot: the engine draws every point of the run into the device context the run
// executor hands it (a context on the plot view's backing image), through its own graph
// renderer m_plot, and puts the drawing on screen through m_showDrawing, at most every
// kShowIntervalMs while points arrive. The client area is cut into panes (halves, stacked
// rows in one or two columns); the redraw and rescale operations below paint them again from
// the run buffers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cell/filter_calc.h"
#include "link/serial_link.h"
#include "platform/clock/clock.h"
#include "platform/gfx/device_context.h"
#include "platform/memory/zeroed_array.h"
#include "platform/ui/ui_host.h"
#include "run/param_block.h"
#include "run/retrieve_file.h"
#include "run/secm/secm_constant_current.h"
#include "view/renderer/graph_renderer.h"

namespace qrx {

// Process-wide piezo travel per axis X, Y, Z (um), which each engine copies into block words
// 120..122.
extern float g_fPiezoRange[3];
// The closed-loop piezo controller is fitted: the piezo moves go through it, and the probe
// start commands carry the flag.
extern int32_t g_bClosedLoopPiezo;

// The run buffers, by their place in the block: handle in block word 151 + k.
enum RunBuffer : int {
    kBufX = 0,      // X of every point (potential, time, frequency ...)
    kBufY = 1,      // Y of every point; the second channel in the second half
    kBufImage1 = 2, // probe image 1, 512 x 512
    kBufImage2 = 3, // probe image 2
    kBufWork1 = 4,  // impedance and probe work arrays, 65536 each
    kBufWork2 = 5,
    kBufWork3 = 6,
    kBufSpare = 7,    // 65536, not used
    kBufFtTable1 = 8, // FT-impedance tables, 108 each
    kBufFtTable2 = 9,
    kRunBufferCount = 10,
};

// Sine-table sets (ac_measure_point.h).
enum class SineTableKind : int;
struct SineTableSpec;

// Bytes the run buffers of one engine may take together (0: no limit of our own, the default).
// A buffer that would pass the limit is not allocated, as when memory runs out.
void SetRunBufferMemoryLimit(size_t bytes);

class CRunEngine {
public:
    CRunEngine();
    ~CRunEngine();
    CRunEngine(const CRunEngine&) = delete;
    CRunEngine& operator=(const CRunEngine&) = delete;

    // ---- embedded objects ---------------------------------------------------------------
    platform::CursorShape m_hCursor = platform::CursorShape::Arrow;    // the normal cursor (copied)
    platform::CursorShape m_hWaitCursor = platform::CursorShape::Wait; // the wait cursor (copied)
    CSerialLink m_link;                                                // all links share the one open port
    RetrieveFile m_retrieveFile;                                       // closed until the run opens it
    CGraphRenderer m_plot;                                             // the live plot

    // ---- flags and option words ---------------------------------------------------------
    int32_t m_bPolarographic = 0;
    int32_t m_bCathodicPositive = 0;
    int32_t m_bPotAxisLeft = 0, m_bCurrentAxisUp = 0, m_bInvertX = 0, m_bInvertY = 0;
    int32_t m_nGraphImpedanceAxis = 0; // draw the X axis as for impedance
    int32_t m_nGraphProbeTitles = 0;   // probe curves titled relative distance / concentration
    int32_t m_bCpCurrentPane = 0;
    int32_t m_nCpWord = 1;
    int32_t m_bBodePlot = 1;
    int32_t m_bChargePlot = 0;
    int32_t m_bStripping = 0, m_bUseDepositionE = 0, m_bUseQuietE = 0, m_bPrecondition = 0;
    int32_t m_bDepositionPurge = 1, m_bDepositionStir = 1, m_bPrecondPurge = 0, m_bPrecondStir = 0;
    int32_t m_bKeepCellOn = 0;
    int32_t m_bReturnToInitE = 1;
    int32_t m_bRotateDuringDeposition = 1, m_bRotateDuringQuietTime = 0;
    int32_t m_bRotateDuringRun = 0;
    int32_t m_bRotateBetweenRuns = 0, m_bPurgeBetweenRuns = 0, m_bStirBetweenRuns = 0;
    int32_t m_bStirLineLevel = 0;
    int32_t m_bStabilizingCap = 0, m_bGalvanostatic = 0;
    // Fan Control: the fan word sent with the run's end-of-setup command is on for the whole
    // run, and it stays on after the run (the teardown's word).
    int32_t m_bFanDuringRun = 0, m_bFanBetweenRuns = 0;
    // The working electrode's static discharge protection choice; 0 flags the most sensitive
    // scale (index 9) to the instrument before the run.
    int32_t m_nWeProtection = 0;
    int32_t m_nFtImpedance = 0;
    int32_t m_bCheckConnection = 1;
    int32_t m_nProbeWordA = 1, m_nProbeWordB = 1;
    int32_t m_bScanReversed = 0;
    int32_t m_bDummyCell = 0;
    int32_t m_bEnableFinalE = 0;
    int32_t m_bHoldE2 = 0;
    int32_t m_bDualAllowed = 0;
    int32_t m_bOcpStart = 0;
    int32_t m_bInitEFromCell = 0;
    int32_t m_bRetrieveOpen = 0;
    // This run's values went into the retrieve file (it replaced the file of the run before).
    int32_t m_bRetrieveWritten = 0;
    // The loop the run takes logs the auxiliary signal (the option is on and the loop has a
    // place for it): the run's data hold it.
    int32_t m_bAuxLogged = 0;
    int32_t m_bSmplDiagnostic = 0;
    int32_t m_nProbeFlags[4] = {};
    int32_t m_bPurgeOn = 0, m_bStirOn = 0;
    int32_t m_bAutoSens = 0;
    int32_t m_bBiasDcTrack = 0;
    int32_t m_bOpenCircuit = 0, m_bOpenCircuit2 = 0;
    int32_t m_bTwoChannel = 0;
    int32_t m_bFourElectrode = 0;
    int32_t m_nImpDisplayWord = 0, m_nProbeDisplayWord = 0;
    int32_t m_bSecondChannel = 0;
    int32_t m_bSecondElectrode = 0;
    int32_t m_bE2Scan = 0, m_bE2Offset = 0;
    int32_t m_bProbeScan = 0; // the probe-scan flag of the probe commands
    int32_t m_bExternalTrigger = 0;
    int32_t m_bNegateCurrent1 = 0, m_bNegateCurrent2 = 0;
    int32_t m_bSwapElectrodes = 0;
    int32_t m_nProbeOptions[7] = {0, 1, 1, 1, 1, 1, 0};
    std::string m_szStatus;   // text of the live status lines
    int32_t m_nTechnique = 0; // TechniqueId of the run
    int32_t m_nModel = 0;     // instrument model number
    int32_t m_bSsfStepSegment = 0;
    int32_t m_nSensIndex = 0, m_nSensIndex2 = 0;
    int32_t m_nNoiseMode = 0;
    int32_t m_nRange1 = 1, m_nRange2 = 1;
    int32_t m_nImpWordA = 0;
    int32_t m_nPotentialFilter = 0, m_nIeFilter = 0, m_nIeFilterStage = 0, m_nSignalFilter = 0;
    int32_t m_nIeFilter2 = 0, m_nIeFilterStage2 = 0, m_nSignalFilter2 = 0;
    int32_t m_bIrCompHigh = 0;
    int32_t m_nDropCount = 1;
    int32_t m_nPointCount = 0;
    int32_t m_nSegmentCount = 0;
    int32_t m_nMaxPoints = 0;            // capacity of X and Y in points: g_nDataLength
    int32_t m_nPointLimit = 262144 - 24; // fixed point limit of the fast loops
    int32_t m_nSegmentPoints = 0;
    int32_t m_nCpMode = 0;
    int32_t m_nGainMode = 0;
    int32_t m_nLineFrequency = 60;
    int32_t m_nQuietAbortMode = 0, m_nCpWord2 = 0;
    int32_t m_nImpMode = 0;
    int32_t m_nImpWordB = 0;
    int32_t m_nImpPointsPerDecade[11] = {1, 1, 1, 1, 1, 1, 10, 10, 10, 10, 10}; // last: 99 ascending
    int32_t m_nBiasDcMode = 0;
    int32_t m_nIBiasMode = 0;
    int32_t m_nClientWidth = 640, m_nClientHeight = 480;
    int32_t m_nAbortMode = 0;
    int32_t m_nLiveMode = 0;
    int32_t m_nPotentialGainIndex = 0;
    int32_t m_nGainWord1 = 0, m_nGainWord2 = 0, m_nGainWord3 = 0, m_nSamplingWord = 0;
    int32_t m_nTechOption = 0;
    int32_t m_nImpWords[11] = {};
    // Closed-loop step pairs of X, Y and Z (settle ms after a target, the code sent with it)
    // and the ramp pair.
    int32_t m_nClosedLoopStepPairs[4][2] = {{64, 6}, {64, 6}, {64, 6}, {64, 6}};
    int32_t m_nMarkerStyleOpt = 0, m_nCurveWidthOpt = 0;
    int32_t m_nLongMoveAxis = 0; // first of the four probe words of the retrieve header
    int32_t m_nProbeScanKind = 0;
    int32_t m_nProbeOptionWord = 0;
    int32_t m_nSiSubstrateMode = 0;
    int32_t m_nSiBetweenRuns = 1;                       // also the stepper axis word: 1, 2, 3 for X, Y, Z
    int32_t m_nPiezoSubCode1 = 0, m_nPiezoSubCode2 = 0; // sub-codes of the piezo control
    int32_t m_nCalibrationReadLength = 0;               // of the calibration read and write
    int32_t m_nCarriedOption = 0;                       // a present-set option word the run carries unchanged
    int32_t m_nStopDelayMs = 100;
    uint32_t m_crCurve1 = 0, m_crCurve2 = 0, m_crCurveMore[9] = {};

    // ---- technique parameters, copied from the present set in this order -------------------
    float m_fInitE = 0, m_fE2 = 0, m_fE2Offset = 0;
    float m_fFinalE = 0, m_fHighE = 0, m_fLowE = 0;
    float m_fEoc = 0;
    float m_fScanRate = 0.1f;
    float m_fIncrE = 0.004f;
    float m_fInitPN = 0;
    float m_fSegments = 2;
    float m_fSegmentsParam = 2;
    float m_fSampleInterval = 0.001f;
    float m_fSampleInterval2 = 0.001f;
    float m_fSampleIntervalParam = 0.001f;
    float m_fSens = 1e-6f, m_fSens2 = 1e-6f;
    float m_fQuietTime = 2;
    float m_fPulseWidth = 0.25f;
    float m_fPulseWidth2 = 0.25f;
    float m_fSampleWidth = 0.0167f;
    float m_fRunTimeParam = 400;
    float m_fPeriod = 0.2f;
    float m_fAmplitude = 0.025f;
    float m_fFrequency = 100;
    float m_fPhase = 0, m_fEndCurrentRatio = 0, m_fPreelectrolysisE = 0;
    float m_fHoldTime = 0;
    float m_fPreelectrolysisCurrent = 0;
    float m_fImpFrequency[4] = {1, 100000, 10, 1};
    float m_fImpCycles1 = 1;
    float m_fSegments2 = 1;
    float m_fImpCycles[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    float m_fDepositionE = 0;
    float m_fQuietE = 0, m_fDepositionTime = 15;
    float m_fRdeRate = 0;
    float m_fCurrent1 = 0, m_fCurrent2 = 0;
    float m_fPrecondE[3] = {}, m_fPrecondTime[3] = {};
    float m_fImpFloat[2] = {};
    float m_fProbeE = 0;
    float m_fProbeFloat = 0;
    float m_fSubstrateE = 0;
    float m_fE2Pulse = 0;
    float m_fE2Hold = 0;
    float m_fIncrDistance = 0, m_fIncrTime = 0, m_fXDistance = 0, m_fYDistance = 0;
    float m_fMaxIncr = 0.5f, m_fProbeParam = 5, m_fWithdrawDistance = 50;
    float m_fProbeLimits[3] = {100000, 0, 0.01f};
    float m_fTotalPoints = 5;
    // Carried for the retrieve file only: four further run options, two further run
    // parameters and the hold times at High E and Low E of the present set, which File >
    // Retrieve reads back.
    int32_t m_nRunOptionExtra[4] = {};
    float m_fRunParamExtra[2] = {};
    float m_fHighEHoldTime = 0, m_fLowEHoldTime = 0;

    // ---- the parameter block and run state ------------------------------------------------
    ParamBlock m_block;
    float m_fWrapSpan = 0;
    float m_fRunTime = 100;           // estimated run duration (s)
    float m_fLastRemaining = 1000000; // remaining time last shown
    float m_fSiDelay = 32.0f;
    float m_fProbeTimes[4] = {};
    float m_fPaneYMin[6] = {}, m_fPaneYMax[6] = {};
    uint32_t m_dwStartTick = 0, m_dwNowTick = 0;
    // The remaining-time clock. The run entry starts it before the loop's pre-run stages
    // (StartRunClock): until the loop's acquisition begins, the text counts down the stages'
    // planned seconds on top of the estimate, and never below the estimate, however long a
    // trigger or a late stage holds the run. The loop's start of acquisition
    // (StartAcquisitionClock) counts the estimate alone from then on.
    float m_fPreRunTime = 0;    // planned seconds of the pre-run stages (s)
    int32_t m_bStagesAhead = 0; // started by the run entry, the acquisition not yet
    void StartRunClock();
    void StartAcquisitionClock();
    // The text's figure now (s, never negative).
    float RemainingSeconds(uint32_t now) const;

    // ---- run buffers ------------------------------------------------------------------------
    // The buffer's memory, or nullptr when it could not be allocated (handle 0).
    float* Buffer(int k) const
    {
        return (k >= 0 && k < kRunBufferCount && !m_buffers[k].empty()) ? const_cast<float*>(m_buffers[k].data())
                                                                        : nullptr;
    }
    // Floats the buffer holds (0 when it is missing).
    size_t BufferSize(int k) const { return Buffer(k) ? m_bufferSizes[k] : 0; }
    float* XBuffer() const { return Buffer(kBufX); }
    float* YBuffer() const { return Buffer(kBufY); }

    // ---- the run entry (run_entry.cpp; rules in run_rules.h, dispatch in run_dispatch.h) -----
    // The one entry of a run, called once per engine with the plot view's device context (may
    // be null): maps the live plot, opens the retrieve file, sets the instrument up for the
    // technique, applies the parameter rules, calls the technique's loop and puts the
    // instrument back to idle. 1 when the run went through (also after a stop), 0 when it was
    // refused or failed before the loop (the message shown; the instrument left idle when a
    // setting had gone out).
    int Run(platform::DeviceContext* dc);
    CFilterCalc m_filter;  // the filter and gain model of the run
    platform::Font m_font; // the run texts' font, selected into the run's device context

    // ---- the command sender (run_command_sender.cpp) --------------------------------------
    // Checks the link (up to 10 retries, Wait(200) before each), keeps the result in block
    // word 171 and, when a check succeeded, sends `code` with the payload words that the
    // engine's payload table gives for it, each through SendWord. After 11 failed checks
    // (about 3.2 s) nothing is sent and block word 171 is 0. Codes above 145 go out bare.
    // Once a command's checks have all failed, the instrument is not listening (gone, or
    // answering with noise): the later commands of the run check once each, so that a
    // teardown after a babbling stream does not wait 3.2 s on each of its commands. The first
    // check answered gives the commands after it their retries back. While m_pUnsentCodes is
    // set, a code that was not sent is added to it.
    void SendCommand(uint16_t code);
    // The link check before each command of the run, with the retries and block word 171 as
    // SendCommand describes; 1 when a check succeeded.
    int CheckLinkForCommand();
    // Sends the low 16 bits of `value`, low byte first, each byte with CSerialLink::WriteByte.
    void SendWord(int32_t value);
    // Pumps events, sleeps `ms` without pumping, pumps again.
    void Wait(uint32_t ms);
    // The ADC calibration check of a run's start: while no calibration is loaded
    // (g_fAdcOffset[0] exactly 0.0) a hardware test object with the engine's model and cursors
    // reads the calibration memory; its link result goes into block word 171. Does nothing
    // once a calibration is loaded, unless `always` is set (the open-circuit measurement reads
    // it every time).
    void CheckAdcCalibration(bool always = false);

    // ---- reads, waits and run control (run_reads.cpp) --------------------------------------
    // Every wait for instrument data goes through AwaitByte: it keeps the window alive, serves
    // Stop and gives up when the instrument falls silent for longer than the loop said its
    // data may take, or hangs up. The device context (may be null) is the live plot's.
    //
    // Dispatches every pending event of the user-interface thread.
    void PumpMessages();
    // The pump of the data waits and the per-point polls. While bytes stream in, the display
    // and the events are served at most every 10 ms (a burst of points would otherwise spend
    // its time in the pump); a byte that is not there within a 1 ms look is waited for with
    // both served at every look. Stop, Pause and Reverse are therefore heard within 10 ms, on
    // the clock or in the transfer time of the bytes taken.
    platform::PacedPump m_pointPump;
    // Bytes still to be awaited with the events served before each: after the program writes
    // to the instrument (a command, a control byte) the first value of the answer (up to 6
    // bytes) is, so a Stop given just after a start command is heard before the first point,
    // as the stream is not under way yet. The per-point polls pump while it is nonzero.
    int m_nEagerBytes = 0;
    static constexpr int kEagerBytes = 6;
    // The transfer time of one byte on the link in microseconds (block word 466), which the
    // point pump counts for every byte taken.
    uint32_t ByteTransferUs() const;
    // Sleeps the integer part of `ms` without pumping.
    void SleepMs(float ms);
    // One refresh of the live display from inside a wait: the remaining-time text (at most once
    // per 0.1 s of progress, never when the estimate grows), then the plot's toggle and redraw
    // requests (served once the live plot exists).
    void UpdateRunDisplay(platform::DeviceContext* dc);
    // The next byte 0..255, or -1 when the run was stopped or the link was lost meanwhile (block
    // word 172 is then 1). A byte that is there is taken with the display and the events served
    // when m_pointPump is due; a late byte is waited for in 1 ms slices, refreshing the display
    // and pumping before each.
    int AwaitByte(platform::DeviceContext* dc);
    // The next byte; 0 when the run was stopped while waiting.
    int ReadByte(platform::DeviceContext* dc = nullptr);
    // The next 2..6 bytes as one unsigned little-endian number; 0 when the run was stopped
    // (bytes of the value that had arrived are dropped). The 2- and 3-byte values are exact;
    // the wider ones are summed in single precision, byte by byte from the lowest.
    float ReadUInt16(platform::DeviceContext* dc = nullptr);
    float ReadUInt24(platform::DeviceContext* dc = nullptr);
    float ReadUInt32(platform::DeviceContext* dc = nullptr);
    float ReadUInt40(platform::DeviceContext* dc = nullptr);
    float ReadUInt48(platform::DeviceContext* dc = nullptr);
    // The poll of every loop after each point: 1 when the run was stopped, else 0; serves a
    // pause through PauseLoop. Events are pumped when m_pointPump is due.
    int CheckStopPause(platform::DeviceContext* dc = nullptr);
    // Holds the run paused (DC3 on entry): DC1 and the paused time added to m_dwStartTick on
    // resume; a Reverse Scan in CV leaves without DC1; Stop sends one ESC. 1 when stopped.
    int PauseLoop(platform::DeviceContext* dc = nullptr);
    // One control byte outside any command frame (ESC, DC1, DC2, DC3, ...).
    void SendControl(uint8_t byte);
    // ESC, the stop delay, ESC, 100 ms; then block word 172 = 1.
    void SendStopSequence();
    // Deadlines of the data readers. A loop that expects a value every `seconds` allows
    // max(5 s, three intervals) of silence; one that waits for a single answer after `seconds`
    // (a whole sweep) allows that time plus 5 s; a trigger wait allows any silence.
    void ExpectDataEvery(float seconds);
    void ExpectDataAfter(float seconds);
    void ExpectDataAnyTime();
    // Silence allowed while awaiting one byte (ms; 0: no limit).
    uint32_t m_nDataSilenceMs = kDefaultDataSilenceMs;
    static constexpr uint32_t kDefaultDataSilenceMs = 10000;
    static constexpr uint32_t kMinDataSilenceMs = 5000;
    // The instrument stopped sending or hung up during this run, or the run's closing
    // commands found no instrument: the readers return at once, and the run counts as one
    // whose link was lost (its points are kept, a macro or series learns that it failed).
    int32_t m_bLinkLost = 0;
    // The last command's link checks all found no instrument, or the link was lost: the
    // commands check once each until a check is answered (SendCommand).
    int32_t m_bLinkChecksFailed = 0;
    // The last command whose link checks all failed heard bytes that were no answers: the
    // instrument babbles (its noise cannot be told from data), rather than being silent.
    int32_t m_bLinkNoisy = 0;
    // Marks the link lost: both flags above.
    void LoseLink()
    {
        m_bLinkLost = 1;
        m_bLinkChecksFailed = 1;
    }
    // The codes that SendCommand could not send, while the run entry collects them (the
    // teardown sends them again once the instrument answers).
    std::vector<uint16_t>* m_pUnsentCodes = nullptr;
    // While set, the message of a broken run (ReportBrokenRun) is held in m_nHeldRunError
    // (the first one) instead of shown: the run entry shows it once the teardown has said
    // what it could not do.
    int32_t m_bHoldBrokenRunMessage = 0;
    int m_nHeldRunError = 0;

    // ---- setting operations (run_settings.cpp) ------------------------------------------
    // Codes and conversions: see the definitions. E in V; k = block word 78; step = block
    // word 102. All truncate toward zero.
    int32_t PotentialToCode(float e);
    int32_t E2ToCode(float e);
    void EBiasToCode(float e);
    int32_t IBiasToCode(float x);
    int32_t IrCompToCode(float x);
    void EncodeIncrement(float d);
    void EncodeIncrement2(float d);
    void EncodeBiasIncrement(float d);
    int32_t RotatorCode() const;
    // A sensitivity code 0..12 of block words 209/210 in A/V (code 0: 2 A/V when the hardware
    // option m_nGainMode is 3); 0 for any other code.
    float SensitivityFromIndex(int code) const;
    void SetE1(float e);
    void SetEBias(float e);
    void SetPotentials(float e1, float bias);
    void SetE2(float e2);
    void SetE2Offset(float offset);
    void SetIBias(float x);
    void SetIrComp(float x);
    void RotatorOn();
    void RotatorOff();
    void SetFilters(int potential, int rc, int signal);
    void SetPotentialAndSignalFilters(int potential, int signal);
    void SetPotentialFilter(int potential);
    void SetRcFilter(int rc);
    void SetSignalFilter(int signal);
    void SetFilters2(int rc2, int signal2);
    void SetSensitivityIndex(int code);
    void SetSensitivityIndex2(int code);
    void SetGainStages(int a, int b, int c);
    void SetEGainStages(int a, int b, int c);
    void SetGainStages2(int a, int b, int c);
    void SetRanges(int r1, int r2);
    void SetERange(int code);
    void SelectAdcChannel(int channel);
    void SetCellConfig(int a, int b, int c, int d);
    void SetSwitch1(int on);
    void SetSwitch2(int on);
    void SetSwitch3(int on);
    void SetSwitch4(int on);
    void SetSwitch5(int on);
    void SetE2ScanSwitch(int on);
    void SetE2OffsetSwitch(int on);
    void PurgeOn();
    void PurgeOff();
    void StirOn();
    void StirOff();
    void NewMercuryDrop();
    void SetOptionModuleOn();
    void SetOptionModuleOff();
    // Command 63 and its one answer byte, awaited at most kOptionAnswerWaitMs: the raw byte,
    // or -1 (block word 171 = 0) when the link failed or nothing came.
    int QueryHardwareOption();
    static constexpr uint32_t kOptionAnswerWaitMs = 200;
    void CellOn();
    void CellOff();
    // The potential of the cell at rest (V); 0 when the link failed or an answer did not come
    // (block word 171 = 0 then). Keeps the option byte in m_nHwOptionByte.
    float MeasureOpenCircuitPotential();
    // The hardware option byte of the last open-circuit measurement (-1: none yet). Kept apart
    // from m_nGainMode, which the run executor derives.
    int32_t m_nHwOptionByte = -1;

    // ---- AC front end (ac_front_end.cpp; the tables in ac_front_end.h) -----------------------
    // The potential range for the largest excursion `largest` (V) of the coming waveform: block
    // words 270 and 102 (a calibration factor outside 0.9..1.1 is reset to 1.0 for good), then
    // command 74 without a wait.
    void SelectPotentialRange(float largest);
    // The x10 stages of the potential channel for m_fAmplitude (V rms) at `hz` and the offset
    // output: commands 11 and 8 in mode 0, 5 and 123 in modes 1 and 2 (the block's stage words
    // are kept). The total gain 1..1000. The mode is m_nImpMode unless given.
    float SelectPotentialGain(float offset, float hz);
    float SelectPotentialGain(float offset, float hz, int32_t mode);
    // Sensitivity index `index` at `hz` as resistor code and current gain stages (block words
    // 473, 209, 213..215, 222); sends only the option-module commands of hardware option 22.
    void ChooseGainStages(int index, float hz);
    void ChooseGainStagesFt(int index, float hz);
    // The whole change: split, command 120, the RC filter and its settling, 10 ms.
    void SetSensitivityForFrequency(int index, float hz);
    // The FT mode's change: split, command 120, 20 ms (the FT run sets its filters itself).
    void SetSensitivityForFrequencyFt(int index, float hz);
    // shift + 5 - code within 0..6.
    int FilterCodeForSensitivity(int shift, int code);
    // The RC filter of frequency `hz` for resistor code `code` (command 117) and its settling.
    void SetFilterForFrequency(float hz, int code);
    // Waits `ms` in slices of kWaitSliceMs that keep the window alive; false as soon as Stop is
    // requested (the caller's next stop check ends the run).
    bool WaitSeeingStop(uint32_t ms);
    static constexpr uint32_t kWaitSliceMs = 20;
    // DC offset compensation (ac_dc_offset.cpp). While m_bDcOffsetComp is set: sums the
    // converter output over one mains period (command 7, channel 0); outside the +-0.5 V dead
    // band measures it again without the gain stages and puts its negative on the offset output
    // (command 11), within -10..10 V. Returns m_fDcOffsetVolts (0 while disabled); a level
    // above 9.9 V sets m_bDcOverflow and leaves the output at 0 V. Each sum is due after twice
    // its conversions' time plus 5 s; Stop or a silent instrument ends it with the offset as it
    // was (block word 172 or m_bLinkLost tell the caller).
    float CompensateDcOffset();
    int32_t DcSumCount() const;
    float AdcSumLevel(float sum, int32_t n) const;
    bool ReadDcSum(int32_t n, float& level);
    int32_t m_bDcOffsetComp = 0;
    int32_t m_bDcOverflow = 0;
    float m_fDcOffsetVolts = 0; // the value on the offset output, carried from point to point
    // FFT and tail smoothing (ac_fft.cpp). Fft: forward transform, unscaled, of the first n
    // values of the transform arrays (work buffers 1 and 2, real and imaginary) in place, each
    // butterfly's product rounded to single precision; false (nothing changed) unless n is a
    // power of two from 2 to kFftLength. SmoothImpedanceTail: the quadratic tail smoothing of
    // kImpedanceSmoothPoints over Z' and Z'' (the two halves of Y) up to point m_nPointCount,
    // then m_fZmag and m_fZphase (degrees, -arg Z) of that point. SmoothResponseTail: the
    // same with kResponseSmoothPoints over the first half only, without magnitude and phase.
    bool Fft(int n);
    void SmoothImpedanceTail();
    void SmoothResponseTail();
    static constexpr int kFftLength = 65536;
    static constexpr int kImpedanceSmoothPoints = 5;
    static constexpr int kResponseSmoothPoints = 15;
    float m_fZmag = 0, m_fZphase = 0;
    int32_t m_iSensIndex = 0; // the sensitivity index last applied by the AC front end
    int32_t m_iRcFilter = 0;  // the RC filter code last chosen by the AC front end

    // ---- sine tables and one-frequency measurements (ac_sine_table.cpp, ac_measure_point.cpp)
    // The upload step: current bias 0, the potential range for `peak`, command 67 and, unless
    // the instrument holds a set of this kind under this code, "Transmitting...  " and the
    // tables (command 23 and the entries each, one answer byte each). Every answer is awaited by
    // the engine's readers with a due time. 0 when the set is in place, 1 when the run must
    // end (stopped, link lost or silent).
    int UploadSineTables(platform::DeviceContext* dc, SineTableKind kind, const SineTableSpec* tables, int count,
                         float peak);
    // Periods to measure at f; m_fFrequency becomes the mains-locked frequency.
    int ChooseMeasuringCycles(float f);
    // Command 53 or 54 and its quarter sums into m_sums; false when the run was stopped or the
    // instrument fell silent (the later results are left as they were).
    bool ReadQuadratureSums(platform::DeviceContext* dc, int code, float scale);
    struct QuadratureSums {
        float inPhase1 = 0, quadrature1 = 0, inPhase2 = 0, quadrature2 = 0, dcSum1 = 0;
        float peakMax1 = 0, peakMin1 = 0;
    } m_sums;
    // One impedance point of sweep band `band` (1..11; 1..4 sampled and transformed, 5..11
    // quadrature sums) at grid frequency f. The band's state (overflow cap, decrease flag)
    // lives in `state` and is cleared by the caller at each band start.
    struct AcBandState {
        int overflowCap = 0;
        bool decrease = false;
    };
    struct AcPointSettings {
        float lowFreq = 0;     // the run's Low Frequency: bands 1..3 end below 0.99 of it
        int manualSens = 0;    // the band's manual sensitivity as index + 1; 0 automatic
        float average = 1;     // the band's average-or-cycles setting
        int forcedDivider = 0; // bands 1..3: a clock divider that replaces the search
        // The rising sweep's own constants (0: the band's usual one): the prediction offset,
        // the "too large" peak-to-peak limit of the ranging search of bands 5 and 6 above
        // index 0 (usually 1.6 V), the first clock divider the search of bands 1..3 tries.
        float predictionOffset = 0;
        float tooLargePeakToPeak = 0;
        int firstDivider = 0;
    };
    enum class AcPointStatus { Measured, Stopped, BelowLow, Refused };
    struct AcPointResult {
        AcPointStatus status = AcPointStatus::Refused;
        float hz = 0, zmag = 0, phase = 0, zre = 0, zim = 0;
        bool overload = false; // a zero phasor or a value that is not finite: nothing to store
    };
    AcPointResult MeasureImpedancePoint(platform::DeviceContext* dc, int band, float f, const AcPointSettings& s,
                                        AcBandState& state);
    // Of the bins m_iFftBin - 1 .. m_iFftBin + 1 of the transform arrays, the real and imaginary
    // parts of the strongest into m_fBinRe and m_fBinIm.
    void PickFundamentalBin(int n);
    float m_fLastZ = 0;    // |Z| of the last point measured in this run
    int32_t m_iFftBin = 0; // bin of the excitation
    float m_fBinRe = 0, m_fBinIm = 0;
    float m_fSamplePeriod = 0;     // table step or sample period (s)
    float m_fSumScale = 0;         // divisor of the quadrature sums
    int32_t m_nUploadBaud = 19200; // slowest line the upload's due times allow for

    // ---- single-frequency impedance sweeps (ac_impedance_sweep.cpp) -------------------------
    // From High Frequency down to Low Frequency (RunImpedance) or, with 99 points per decade
    // in the lowest band, from Low up to High (RunImpedanceAscending), band by band; every
    // point is stored (frequency in X, Z' and Z'' in the two halves of Y), smoothed, logged to
    // the retrieve file, shown and plotted as it comes. A stop, an abort level or an
    // instrument that falls silent ends the sweep with the points so far; at the end Z'' is
    // moved behind Z' and the cell is switched off, on every way out. m_fImpFrequency[0] and
    // [1] are Low and High; m_nImpPointsPerDecade, m_fBandAverage and m_nBandSens are per
    // band, band 1 (100 kHz - 1 MHz) first; a band's sensitivity is its index + 1, 0 automatic.
    void RunImpedance(platform::DeviceContext* dc);
    void RunImpedanceAscending(platform::DeviceContext* dc);
    float m_fBandAverage[11] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    int32_t m_nBandSens[11] = {};

    // ---- the multi-frequency (FT) impedance run (ac_impedance_ft.cpp) -------------------------
    // Above 100 Hz a decade at a time from the played multi-sine (commands 52 and 56 and two
    // FFTs), below it one frequency at a time from quarter sums of the single sine (command 55);
    // the points are stored, smoothed, logged and plotted as the sweeps do. m_fAmplitude may be
    // lowered to the largest amplitude the tables hold. Stop, an abort level or a silent
    // instrument end the run with the points so far; the cell is off afterwards.
    void RunImpedanceFt(platform::DeviceContext* dc);

    // ---- impedance against time and potential (ac_impedance_time.cpp) ----------------------
    // One impedance measurement at m_fFrequency repeated every Sample Interval for the Run Time
    // (technique 17) or on every step of the staircase from Init E to Final E (technique 28);
    // each stored point goes to X (time in s, or E) and the two halves of Y as the sweeps store
    // theirs. A stop, an abort level, a full buffer or a silent instrument end the run with the
    // points so far; at the end Z'' is moved behind Z' and the cell is switched off.
    void RunImpedanceTimeOrPotential(platform::DeviceContext* dc);
    // The instrument still holds the FT tables of an earlier impedance run at this amplitude
    // (the document's carry-over flag); the run sets it after an upload.
    int32_t m_bTablesHeld = 0;

    // ---- pre-run stages, trigger and abort levels (run_stages.cpp) -----------------------
    // The stages a loop runs before its start command, in this order: Precondition,
    // Deposition, QuietTime (which first waits for a trigger set before the quiet time). Each
    // returns 1 when the run was stopped (or the instrument fell silent) during it; the loop
    // then ends at once without data. Run Experiment pressed during a stage ends that stage.
    int Precondition(platform::DeviceContext* dc);
    int Deposition(platform::DeviceContext* dc);
    int QuietTime(platform::DeviceContext* dc);
    // The trigger before the quiet time: code 101, then waits for the byte 0 (any other byte
    // is ignored). Run Experiment sends DC1 and drains the input for kTriggerDrainMs so that a
    // late trigger byte is not taken for data; Stop sends ESC. No time limit.
    void WaitForTrigger(platform::DeviceContext* dc);
    // The trigger after the quiet time: waits until the first byte of data is queued (leaves
    // it there), polling every millisecond.
    void WaitForFirstData(platform::DeviceContext* dc);
    // The abort level of m_nAbortMode for the point just stored (current i in A): 1 when the
    // run was aborted (stop bytes sent, block word 172 = 1, a box unless a macro runs).
    int CheckAbortLevel(platform::DeviceContext* dc, float i);
    // An abort level was reached in this run (set by CheckAbortLevel). Unlike a user's Stop,
    // which some loops serve per stage, it ends the whole run: a loop with a stage before or
    // between its own measurements starts no later stage once it is set.
    int32_t m_bAbortLevelReached = 0;
    // Puts the cell at the loop's initial potentials (block words 458, 459) by technique and
    // electrode configuration, with front-end switch 1 open meanwhile.
    void ApplyInitialPotentials();
    // The sweep rule of the initial potentials for every technique, switch 1 untouched; with
    // `e2OnlyWithoutOffset` E2 is set (unswapped) only when no E2 offset is used.
    void ApplySweepInitialPotentials(bool e2OnlyWithoutOffset = false);
    // One pass of a timed stage per tick of the clock: Go on, End the stage early, or the run
    // Stopped (block word 172 is then 1).
    enum class StageTick { Go, End, Stopped };
    // Runs `perTick` (with the elapsed seconds of the previous tick) once per clock tick until
    // `seconds` have passed, serving Run (ends the stage) and Stop; 1 when stopped.
    int RunTimedStage(platform::DeviceContext* dc, float seconds, const std::function<StageTick(float)>& perTick);
    // The current of channel 1 over the conversions of block word 290 (code 7); sets *stopped
    // when the run was stopped or the instrument fell silent meanwhile.
    float MeasureStageCurrent(platform::DeviceContext* dc, bool* stopped);
    // Writes a status text on the status line (block word 180), or the line of `lineWord`,
    // at x = 100 through DrawRunText; m_szStatus keeps it.
    void StatusText(platform::DeviceContext* dc, const std::string& text, int lineWord = 180);
    // Every text of the running plot (status, message and remaining-time lines) goes out here:
    // opaque, in the live plot's background colour, so that the blanks that end a text wipe
    // what a longer text before it left on the line. The font is proportional, so a text that
    // ends in a blank is drawn with as many further blanks as it takes to reach as far as the
    // last text drawn at the same place. The device context's background mode and colour are
    // restored afterwards. Nothing is drawn without a device context.
    void DrawRunText(platform::DeviceContext* dc, int x, int y, const std::string& text);
    // The status line of a point: drawn at once when the run's output last went out at least
    // kShowIntervalMs ago, else kept for PutOutRunOutput (the screen shows the plot no more
    // often than that, so nothing is lost to the eye). m_szStatus always holds the newest text.
    void QueueRunText(platform::DeviceContext* dc, int x, int y, const std::string& text);
    // The output a loop defers while its data queue up: the kept status text (drawn, when
    // there is a device context) and the retrieve file's buffer (flushed). Goes out once the
    // last output is kShowIntervalMs old, or at once with `force` (a loop's last point, a loop
    // that ends). Every wait for data calls it, so nothing stays back while the line is quiet.
    void PutOutRunOutput(platform::DeviceContext* dc, bool force);
    std::string m_szPendingText;
    int32_t m_nPendingTextX = 0, m_nPendingTextY = 0;
    int32_t m_bRunTextPending = 0;
    uint32_t m_dwLastRunOutputTick = 0;
    // Where the last text at each place of the running plot ended (logical x), for DrawRunText.
    struct RunTextLine {
        int x = 0, y = 0, right = 0;
    };
    std::array<RunTextLine, 8> m_runTextLines{};
    int m_nRunTextLines = 0;
    // The next value of the 1-2-5 series above `range` that holds `magnitude` (at most 1.001
    // times the range); `range` itself when the magnitude is 0, not finite, or fits.
    static float WidenOneTwoFive(float range, float magnitude);
    static constexpr uint32_t kTriggerDrainMs = 50;

    // ---- the acquisition skeleton every DC loop follows (dc/loop_skeleton.cpp) ---------------
    // A loop calls these in order: RunPrologue after its block words and axes, its timer
    // table, StartAcquisition with its start code; per point ReadValue for each value in
    // stream order (ending when block word 172 is set), ValueToVolts, CheckOverflow,
    // CurrentOfVolts, then FinishPoint; at the end ClampLastXToFinal where it sweeps.
    //
    // Mercury drops, cell on, preconditioning, deposition (`withDeposition`), quiet time and
    // the rotator; 1 when the loop must end without data (stopped, or the link lost).
    int RunPrologue(platform::DeviceContext* dc, bool withDeposition);
    // The sum count N for a sampling window of `window` s: block words 288/289 and 465; the
    // width of each sum on the link (3, 4 or 5 bytes). Ratios above `cap` are capped; sums of
    // more than `fourByteLimit` conversions take 5 bytes.
    int SetSumCount(float window, float cap = kSumCountCap, float fourByteLimit = 65535.0f);
    static constexpr float kSumCountCap = 16776960.0f;
    // Block word 465 from 288/289, the start command, the trigger-after wait, the start tick.
    void StartAcquisition(uint16_t code);
    // One value of `width` bytes (1..6) with the engine's readers.
    float ReadValue(platform::DeviceContext* dc, int width);
    // Volts of value `s` of channel 1 or 2 divided by `n` conversions.
    float ValueToVolts(float s, int channel, float n) const;
    // The overflow test of one value: beyond block word 108 the overflow text is shown on the
    // message line and, the first time in the run for the channel, a beep sounds. True when
    // the value overflowed.
    bool CheckOverflow(platform::DeviceContext* dc, float volts, int channel, const char* text = "Overflow!");
    // -volts x A/V of the channel, negated for the anodic-positive convention.
    float CurrentOfVolts(float volts, int channel) const;
    // Steps after the conversion of point k: stores X/Y, logs, rescales, shows `status`
    // (QueueRunText), plots it wrapped into the range, counts it, polls Stop and Pause, serves
    // a redraw request and checks the abort level. 1 when the loop must end. The deferred
    // output goes out at once when the loop ends here or k is its last point (block word 292).
    int FinishPoint(platform::DeviceContext* dc, int k, float x, float y, const std::string& status);
    // A sweep that ended beyond its final potential shows the final potential as its last X.
    void ClampLastXToFinal();

    // ---- cyclic and linear sweep voltammetry (dc/loop_cv.cpp, dc/loop_cv_dual.cpp) ----------
    // The loops of CV and LSV: one channel, two channels (a second current, a second
    // electrode's scan or the auxiliary signal) and two currents with the electrodes swapped.
    // Each reads the run's parameters, sweeps, and leaves the points, the segments run
    // (m_fSegments, lowered on a stop), the rate and window really used and the charge (block
    // word 71) for the document; the two-channel loops leave channel 1's points followed by
    // channel 2's.
    void RunCv(platform::DeviceContext* dc);
    void RunCvDual(platform::DeviceContext* dc);
    void RunCvDualSwapped(platform::DeviceContext* dc);
    // The sweep's set-up as the loop computes it before anything is sent.
    struct CvSweepPlan {
        int mode = 0;                // DataMode (block word 295)
        int values = 1;              // values (or pairs) per point, averaged
        int width = 2;               // bytes of one value
        float step = 0.001f;         // potential step between points (V)
        float firstLeg = 0.0f;       // first segment length (V)
        int32_t capacity = 0;        // points the run may hold (per channel)
        bool autoSensFilters = true; // the automatic-sensitivity filters before the start
        int32_t startCountExtra = 0; // added to block word 292 while the start command is sent
    };
    // Sample interval, capacity, regime and its block words, segments, point count (292), K,
    // the live plot's ranges; the fast sweep's band and window. Sends nothing.
    CvSweepPlan PlanCvSweep();
    CvSweepPlan PlanCvDualSweep();
    CvSweepPlan PlanCvDualSwappedSweep();
    void PlanFastSweep(CvSweepPlan& plan);
    // The segments that fit the capacity and the point count (292) with Final E's trimming.
    void FitCvSegments(const CvSweepPlan& plan);
    // DAC steps of one millivolt: 5 on the 0.2 mV step, 10 on the 0.1 mV step.
    int32_t DacStepsPerMillivolt() const;
    // Block words 288 (low 16 bits) and 289 (the rest) from a whole count.
    void SetSumWords(double n);
    // The first X of the sweep.
    float CvStartPotential(const CvSweepPlan& plan) const;
    // Axes, drops, pre-run stages, rotator, filters, the fast set-up (code 14 and its answer
    // byte, awaited like data), code 13, the data deadlines and the start tick; 1 when the
    // loop must end without data.
    int StartCvSweep(platform::DeviceContext* dc, const CvSweepPlan& plan);
    struct CvPassState {
        double x = 0.0;            // potential of the next point
        int32_t segment = 0;       // segments turned so far
        int32_t pointSegment = -1; // segment of the last point stored (-1: none yet)
        bool reversePending = false;
        int bytesPerPoint = 2;    // bytes of one point on the line
        int pointsBeforeTurn = 0; // points still to read in the old direction once DC2 is sent
    };
    // The user's reverse: DC2 at once; the instrument turns when DC2 reaches it, so the points
    // waiting in the input queue and the one under way then were measured before the turn.
    // Once those are read the sweep has turned, with one beep: the next point lies one `step`
    // back from the last one read.
    int ServeCvReverse(CvPassState& s, float step);
    // After the sweep: the segments written back are those the stored points reach, so a run
    // that a stop, a lost link, the abort level or a full buffer ended early counts only
    // the segments it ran.
    void KeepCvSegmentsRun(const CvPassState& s);
    // The two-pane pass of the two-channel sweeps from the first point to the data laid out
    // for the document (channel 1's curve, then channel 2's).
    void RunCvDualPass(platform::DeviceContext* dc, const CvSweepPlan& plan, CvPassState& s);
    void DrawCvDualAxes(platform::DeviceContext* dc);
    // The head of each point of a sweep: a post-run transfer ends after its `points`; a
    // real-time sweep ends on Stop (keeping the segments begun), serves Reverse, and ends with
    // the stop sequence after its planned segments or `points`. True when the loop must end.
    bool CvSweepEnds(platform::DeviceContext* dc, CvPassState& s, bool postRun, int32_t j, int32_t points,
                     int32_t planned, float step);
    // The next point's potential, turned at the window's limits.
    void AdvanceCvPotential(CvPassState& s, float step);

    // Block words 288/289 of the instrument's averaging while it picks its own sensitivity, by
    // scan rate (CV and Tafel).
    void SetAutoSensAveraging(float rate);

    // ---- Tafel, pulse, staircase and square wave voltammetry (dc/loop_tafel.cpp,
    // dc/loop_pulse.cpp, dc/loop_scv.cpp, dc/loop_swv.cpp) --------------------------------------
    // Each reads the run's parameters and leaves the points for the document; a point count
    // the buffers' layout cannot hold is refused with run error 5 before anything is sent. The
    // two-channel loops leave channel 1's points followed by channel 2's; square wave
    // voltammetry leaves its difference, forward and reverse curves (per channel) one behind
    // another.
    void RunTafel(platform::DeviceContext* dc);
    void RunPulse(platform::DeviceContext* dc);
    void RunPulseDual(platform::DeviceContext* dc);
    void RunDnpv(platform::DeviceContext* dc);
    void RunScv(platform::DeviceContext* dc);
    void RunScvDual(platform::DeviceContext* dc);
    void RunSwv(platform::DeviceContext* dc);
    void RunSwvDual(platform::DeviceContext* dc);
    // The set-ups as the loops compute them before anything is sent (block words and the
    // members they change). PlanScv is false when no step fits the budget.
    void PlanTafel();
    void PlanPulse(bool twoChannels);
    void PlanDnpv();
    bool PlanScv(bool twoChannels);
    void PlanSwv(bool twoChannels);
    void RunTafelSegments(platform::DeviceContext* dc);
    void RunScvLoop(platform::DeviceContext* dc, bool twoChannels);
    void RunSwvLoop(platform::DeviceContext* dc, bool twoChannels);
    // Tafel's hold at Final E: the current read and shown while the hold time runs; 1 when the
    // run was stopped (or the instrument fell silent) meanwhile.
    int HoldAtFinalE(platform::DeviceContext* dc);
    // Reads and drops what the instrument still sends after a stop, until the line is quiet.
    void DrainAfterStop();
    // The Tafel plot's logarithmic range has been set from a first point (once per engine).
    int32_t m_bLogRangeSet = 0;
    // The sum count of DNPV, which leaves block word 465 alone.
    float m_fDnpvSumCount = 1.0f;

    // ---- timing, sampling and waveform helpers (run_timing.cpp) -----------------------------
    void SetTimerWords(float t);
    void ChooseSampleCount(float t);
    void ChooseClockDivider(float f, int firstDivider);
    float SetSineGenerator();
    static float RoundUpToDigit(float x);

    // ---- the time-based loops (dc/loop_ca.cpp, dc/loop_it.cpp, dc/loop_ocpt.cpp) -------------
    // Chronoamperometry (one channel, two values per point) and chronocoulometry: the step
    // sequence of block words 197/198 sampled every m_fSampleInterval; points X = (i + 1) x SI.
    void RunCa(platform::DeviceContext* dc);
    void RunCaDual(platform::DeviceContext* dc);
    void RunCc(platform::DeviceContext* dc);
    // Amperometric i-t (one current, or a second current or the auxiliary signal beside it),
    // AC amperometry (i-t under the sine generator, which is set to amplitude 0 at every end)
    // and the open circuit potential against time (cell off, E = -v). Runs of any length keep
    // at most the buffers' points: full buffers are compacted to every second point.
    void RunAmperometry(platform::DeviceContext* dc);
    void RunAmperometryDual(platform::DeviceContext* dc);
    void RunActb(platform::DeviceContext* dc);
    void RunOcpt(platform::DeviceContext* dc);
    // The step loops' sample interval, pulse width, step count, point counts, timer words and
    // data mode (block words 288, 289, 292, 293, 295, 465 and the members); no I/O.
    enum class StepLoopKind { Ca, Cc, Dual };
    void PlanStepSampling(StepLoopKind kind);
    // The i-t loops' working interval (m_fSampleInterval), point count (292), timer words and
    // data mode with its sum count; `quantise` false keeps the entered interval (AC
    // amperometry). No I/O.
    void PlanTimeSampling(bool twoChannel, bool quantise = true);
    // Zero Current while an i-t loop runs: byte 2, the instrument's 254 254 awaited at value
    // boundaries (values of `width` bytes in flight are dropped) for at most
    // kZeroCurrentAnswerMs, then the bias `bias` (V) lowered by the last channel-1 reading
    // `volts` over the active gain stages, clamped to +-9.99 V, and sent as a bare word.
    // Without an answer the bias is kept and the message line says so. Returns the new bias;
    // `dropped` (may be null) gets the number of values dropped meanwhile.
    float ZeroCurrent(platform::DeviceContext* dc, int width, float volts, float bias, int* dropped = nullptr);
    static constexpr uint32_t kZeroCurrentAnswerMs = 1000;

    // ---- pulse amperometry (dc/loop_pulse_amp.cpp, dc/loop_ipad.cpp) ------------------------
    // Differential (one channel, or a second current), double differential and triple pulse
    // amperometry: one start command, then one sum per sampled pulse and channel per cycle
    // until the loop has read its cycles and sends ESC, 100 ms, ESC. Points are the means of
    // n cycles (n doubles whenever a curve's part of the buffers fills); the curves lie back
    // to back at the end. m_fSampleInterval is left as the spacing of the stored points
    // (TPA scanning E3: the increment, with m_fInitPN the direction), m_fRunTimeParam as the
    // run time.
    void RunDpa(platform::DeviceContext* dc);
    void RunDpaDual(platform::DeviceContext* dc);
    void RunDdpa(platform::DeviceContext* dc);
    void RunTpa(platform::DeviceContext* dc);
    void RunTpaDual(platform::DeviceContext* dc);
    // Integrated pulse amperometric detection: the six-step waveform in sample ticks, one
    // point per cycle (the window's mean current), the charge in block word 71. Refused with
    // a message, before anything is sent, when a scan takes more than 65535 ticks or the
    // potentials span more than twice block word 105.
    void RunIpad(platform::DeviceContext* dc);

    // ---- current-controlled runs (dc/loop_cp.cpp, dc/loop_psa.cpp, dc/cp_stream.h) ----------
    // The set-point of a current `amps` (A) on the E1 DAC scale, and its sensitivity code in
    // block word 209: code n for currents up to 3.25 x 10^-n A (n = 9 .. 2), the set-point I x
    // 10^n; above 0.0325 A code 1 (I x 10, up to 0.2 A) or 0 (I / 2) with the booster (gain mode
    // 3), else code 1 with I x 10.1 up to 0.325 A and, beyond, 0 with the code unchanged.
    float CurrentToSensitivity(float amps);
    // Chronopotentiometry (the potentials, and the hold currents in a second pane when a hold
    // time is set; or the auxiliary signal or the current beside every potential) and
    // potentiometric stripping. Each follows the instrument's status-byte stream until its end
    // status, a stop or a silent instrument, and leaves the points (time rebuilt from the final
    // interval, compacted in pairs when the buffers fill) with the cell and current control off.
    void RunCp(platform::DeviceContext* dc);
    void RunCpDual(platform::DeviceContext* dc);
    void RunPsa(platform::DeviceContext* dc);

    // ---- step tables and the current ramp (dc/loop_ssf.cpp, dc/loop_multi_step.cpp,
    // dc/loop_current_steps.cpp) ------------------------------------------------------------
    // Sweep-step functions (the current; with block word 175 also the auxiliary voltage, kept
    // from Y[m_nMaxPoints / 2] and moved behind the current at the end): twelve sequences from
    // one start command, the live ones read as they run, the recorded ones transferred after
    // the last; block words 416..427 end as each sequence's end index. Multi-potential steps,
    // multi-current steps (one sensitivity for all steps; a potential past the limits stops the
    // run with a message) and the current ramp (the ramp's samples counted down in block word
    // 292; the potential limits end it). Each refuses an impossible table with its run error
    // before anything is sent and leaves the points stored so far on any end.
    void RunSsf(platform::DeviceContext* dc);
    void RunSsfDual(platform::DeviceContext* dc);
    void RunStep(platform::DeviceContext* dc);
    void RunIstep(platform::DeviceContext* dc);
    void RunCpcr(platform::DeviceContext* dc);
    // A sequence's sampling for a sweep at `rate` V/s or a step at m_fRunTimeParam: the data
    // mode (295), the count (288, 289), the timer words and 293, 296, 465. No I/O.
    void SelectSweepSampling(float rate);
    void SelectStepSampling();
    // The Data Point Interval of the text format that makes multi-potential steps store only
    // the last sample of every step. It lies above 1000, which the configuration reader does
    // not keep: the mode lasts until the program ends, and 1000, a real export interval,
    // keeps its meaning.
    static constexpr int32_t kOnePointPerStepInterval = 9999;

    // ---- run messages (run_messages.cpp) -----------------------------------------------------
    // Beeps, then shows the run message `code` (1..50) in an "Error" box with an error icon; a
    // code without a text shows an empty box. Changes no state.
    void ShowRunError(int code);
    // When the link check of the last command failed (a positioner's command, or the last one
    // before a teardown), the link counts as lost for the rest of the run and "Link failed."
    // is shown, once per run (while a macro runs, on the live plot's message line of `dc`).
    void NoteLostLinkOnce(platform::DeviceContext* dc = nullptr);
    // Says why the run was broken off (run message `code`, then `more` as a paragraph of its
    // own): a box, or while a macro runs the live plot's message line and the failure text the
    // macro reports (g_strRunFailure). While m_bHoldBrokenRunMessage is set, only notes the
    // code (the first one of the run).
    void ReportBrokenRun(platform::DeviceContext* dc, int code, const std::string& more = {});
    // Beeps, then shows the positioner limit message `code` (1..3) in an "Info" box with a
    // warning icon; other codes show an empty box.
    void ShowLimitMessage(int code);

    // ---- retrieve file (run_retrieve.cpp) ----------------------------------------------------
    // With g_appSettings.g_bSaveRetrieveData on, creates (or truncates) the retrieve file at
    // platform::RetrievePath(), sets m_bRetrieveOpen and writes the 169-word header with the
    // local date and time read once. 1 when the file is open, 0 when the option is off or the
    // file could not be created (the run goes on without it).
    int OpenRetrieveFile();
    // Writes the 4 bytes at `value` (an int32 or a float) little-endian while m_bRetrieveOpen
    // is set; otherwise does nothing. A failed write is not reported.
    void LogValue(const void* value);
    // The retrieve record of impedance point `n` (X[n], Z' at Y[n], Z'' at Y[half + n]),
    // logged after the point's tail smoothing (SmoothImpedanceTail). The smoothing changes the
    // points before it too; their records, which it changed for the last time, are written
    // again with the values the data keep. Point 0 marks where the run's records begin.
    void LogImpedancePoint(int n, int half);
    static constexpr int kImpedanceRecordWords = 3;
    // The hold currents a chronopotentiometry run that held its limits keeps behind its
    // potentials (m_nSegmentCount of them, as the buffers hold them); 0 for any other run.
    int RetrieveHoldCount() const;
    size_t m_nImpedanceRecordWord = 0; // the file word of point 0's record
    // How this run's records look, settled when the file is opened (the loop the run will take,
    // PlannedRunLoop, and its record).
    RetrieveRecordPlan m_retrievePlan;
    // A loop that learns only in its prologue when it halves its stored points (a
    // chronopotentiometry that records hold currents keeps its potentials in half the buffer)
    // says so before its first record: `pointsPerCurve` goes into the header.
    void SetRetrieveCompaction(int32_t pointsPerCurve);
    // Writes the run's end over its header (the words of kRetrieveRunEndRanges, with the
    // local date and time read once into m_runEnd), closes the retrieve file and clears
    // m_bRetrieveOpen. With `keep` false (the run's end keeps none of what it logged,
    // KeepsItsData) nothing is written and the retrieve file of the run before stays, as the
    // document keeps the data of the run before.
    void CloseRetrieveFile(bool keep = true);
    // Whether the run's end puts its data in place of the data before: it stored a point of
    // its own, or it is a run that drives the cell and measures no point (the potential steps
    // of SSTEP, the conditioning pattern, the square-wave generator) that kept its link. The
    // run executor and the run entry's close of the retrieve file both go by it.
    bool KeepsItsData() const;
    // The 169 header words in file order: for a run that starts at `now`, or with `runEnded`
    // for a run that ended at `now` (the start's date words are then `now` too, and only the
    // words of kRetrieveRunEndRanges are meant to be written).
    std::array<uint32_t, kRetrieveHeaderWords> RetrieveHeaderWords(const platform::LocalDateTime& now,
                                                                   bool runEnded = false) const;
    // The time the retrieve file was closed at the run's end (m_bRunEndStamped set): the run's
    // data take it as their date, so the retrieved data carry the same.
    platform::LocalDateTime m_runEnd{};
    int32_t m_bRunEndStamped = 0;

    // ---- live plot: panes and preparation (live_plot_panes.cpp) ------------------------------
    // Panes are viewports of the run's device context (anisotropic, 10000 x 10000 logical
    // units, Y up); each holds a whole small plot. Selecting a pane sets the viewport, the
    // renderer's device extents and directions and its ranges (halves: X and Y from block
    // words 86..89 or 90..93; rows: Y from m_fPaneYMin/Max, X kept). Every product is
    // truncated toward zero; W and H are m_nClientWidth and m_nClientHeight and the halves
    // of W are whole numbers (W / 2 drops the odd pixel). Rows follow block word 179 (n):
    // with n other than 2 or 3 row 1 does nothing at all and row 2 is an empty pane at the
    // top edge; row 3 always takes the third-of-three place.
    void SelectLeftPane(platform::DeviceContext* dc);
    void SelectRightPane(platform::DeviceContext* dc);
    void SelectPaneRow1(platform::DeviceContext* dc);
    void SelectPaneRow2(platform::DeviceContext* dc);
    void SelectPaneRow3(platform::DeviceContext* dc);
    void SelectLeftPaneRow1(platform::DeviceContext* dc);
    void SelectLeftPaneRow2(platform::DeviceContext* dc);
    void SelectLeftPaneRow3(platform::DeviceContext* dc);
    void SelectRightPaneRow1(platform::DeviceContext* dc);
    void SelectRightPaneRow2(platform::DeviceContext* dc);
    void SelectRightPaneRow3(platform::DeviceContext* dc);
    // Viewport origin (ox, oy) and extent (ex, -ey); renderer extents (ex, ey), directions
    // from the reversal rules, Y range of stacked pane `pane` (0..5; others keep the range).
    // An extent of 0 (the empty pane) maps onto one device unit.
    void SetPaneViewport(platform::DeviceContext* dc, int ox, int oy, int ex, int ey, int pane);
    // The viewport on the whole client area: origin (0, H), extent (W, -H), renderer extents
    // (W, H); the anisotropic 10000 x 10000 mapping is set as well.
    void SelectWholeArea(platform::DeviceContext* dc);
    // 1 when the X (Y) axis of the run's technique runs reversed: the potential axes follow
    // m_bPotAxisLeft and m_bInvertX, the current axes m_bCurrentAxisUp and m_bInvertY, every
    // other axis the invert setting alone.
    int GetXAxisReversal() const;
    int GetYAxisReversal() const;
    // Circle outlines (style 2, width 5) in m_crCurve1, or filled circles (style 3) in
    // m_crCurve2, with the renderer's pens made again.
    void UseCurve1Markers(platform::DeviceContext* dc);
    void UseCurve2Markers(platform::DeviceContext* dc);
    // The preparation of the renderer before the acquisition loop: technique, directions,
    // ranges (X m_fLowE..m_fHighE, Y -m_fSens..m_fSens, block words 463/464 = m_fSens,
    // m_fSens2), extents and display options, the one row of a potential-scanning triple
    // pulse run, doubled fonts in squeezed rows, the curve style, the plot kind; then titles,
    // pens and the background of the whole area. Marks the live plot ready, so waits serve
    // redraw requests from then on.
    void PrepareLivePlot(platform::DeviceContext* dc);
    // Puts what was drawn on screen through m_showDrawing: at once with `force`, otherwise
    // at most once every kShowIntervalMs.
    void ShowLivePlot(bool force = false);
    static constexpr uint32_t kShowIntervalMs = 40;

    // ---- live plot: redraw (live_plot_redraw.cpp) --------------------------------------------
    // Clears g_bRedrawRequest, takes the plot view's last client size, fills the whole area
    // and draws every pane of the run's layout with all m_nPointCount points (the layouts,
    // their titles and values are one table in live_plot_redraw.cpp). Leaves the renderer as
    // the last pane set it; the caller selects its pane again.
    void RedrawLivePlot(platform::DeviceContext* dc);
    // The same start, then the axes and the points first .. end - 1 of the first channel over
    // the whole area, or (block word 175 nonzero) of both signals in the left and right pane.
    void RedrawPointRange(platform::DeviceContext* dc, int first, int end);
    // Draws y at x in the present pane, wrapped into the renderer's Y range (m_fWrapSpan
    // holds the span). A value that is not finite, or a range without span, is not drawn.
    void PlotWrapped(platform::DeviceContext* dc, float x, float y);
    // Bulk electrolysis: the mean current of point i (second half of Y) over that of the
    // first point. False when the first current is 0 or the quotient is not finite: the
    // point has no relative current and is not drawn.
    bool RelativeCurrent(int i, float* out) const;

    // ---- live plot: rescaling (live_plot_scale.cpp) -------------------------------------------
    // Each widens the present pane's Y axis when `y` does not fit, repaints the pane and
    // draws the points so far again; none selects a pane, none returns a result. A value that
    // is not finite changes nothing. ScaleLivePlot and ScaleLivePlot2 do nothing while
    // g_appSettings.g_bYFreezeDuringRun is set.
    void ScaleLivePlot(platform::DeviceContext* dc, float y);
    void ScaleLivePlot2(platform::DeviceContext* dc, float y);
    void ScaleLivePlotRange(platform::DeviceContext* dc, float y, int first, int end, int channel);
    void ScaleLogPlot(platform::DeviceContext* dc, float y);
    void ScalePhasePlot(platform::DeviceContext* dc, float y);
    void ScaleNyquistPlot(platform::DeviceContext* dc, float a, float b);

    // ---- impedance and probe live plots (their subsystems' files) ------------------------------
    // Points of the impedance loops (Bode or Nyquist, against time or potential, against
    // probe distance) and the double-click toggles of the impedance and bulk-electrolysis
    // plots (live_plot_impedance.cpp), and the redraw of a probe scan image. A point whose
    // frequency, X, modulus or phase is not finite is not drawn and changes no range. Each
    // ends with the viewport on the whole area. Block words 94..97 keep the least and largest
    // Z' and Z'', 98..101 the least and largest log10 |Z| and -phase of the points so far.
    void PlotImpedancePoint(platform::DeviceContext* dc, float frequency, float zRe, float zIm);
    void PlotImpedanceTimePoint(platform::DeviceContext* dc, float x, float zRe, float zIm);
    void PlotImpedanceScanPoint(platform::DeviceContext* dc, float distance, float zRe, float zIm);
    void ToggleImpedancePlot(platform::DeviceContext* dc);
    void ToggleElectrolysisPlot(platform::DeviceContext* dc);
    void RedrawSecmImage(platform::DeviceContext* dc);
    void RedrawSecmImageTwoChannels(platform::DeviceContext* dc);

    // The pane being drawn: 0 the left (or only) pane, 1 the right one.
    int32_t m_nPlotChannel = 0;
    // PrepareLivePlot has run: waits serve redraw and toggle requests.
    int32_t m_bLivePlotReady = 0;
    // Points the impedance live plot has drawn (its toggle waits for the first).
    int32_t m_nImpedancePlotPoints = 0;
    // Charge passed so far in a bulk electrolysis (C): the top of its charge view.
    float m_fChargeSum = 0;
    // Puts the backing image on screen (the run executor installs the view's ShowDrawing).
    std::function<void()> m_showDrawing;
    uint32_t m_dwLastShowTick = 0;

    // ---- surface interrogation, LVDT, sampling scheme and generators (dc/loop_sisecm.cpp,
    // dc/loop_lvdt.cpp, dc/loop_sampling.cpp; their arithmetic in dc/unlisted_loops.h) --------
    // Surface interrogation: the substrate run, the action between the runs, the probe run;
    // leaves the substrate's points followed by the probe's (m_nPointCount and m_nSegmentCount),
    // or the substrate's alone when stopped before the probe run started.
    void RunSisecm(platform::DeviceContext* dc);
    // LVDT: the excitation table after code 1, two 5-byte sums a point from code 3 on; leaves n
    // distances (um) followed by the n V0 values (V) with the same times.
    void RunLvdt(platform::DeviceContext* dc);
    // The sampling scheme (code 99, m_nSegmentPoints sums of 256 conversions), its diagnostic
    // variant (computed, nothing sent, an "Inform" box), the square wave generator (code 73,
    // progress until the cycles are done or Stop, then the stop bytes; no points) and the
    // SSTEP step functions (nothing to acquire).
    void RunSmpl(platform::DeviceContext* dc);
    void RunSmplDiagnostic(platform::DeviceContext* dc);
    void RunSwg(platform::DeviceContext* dc);
    void RunSstep(platform::DeviceContext* dc);

    // ---- scanning-probe positioners, scan images and imaging (secm/) ------------------------
#include "run/secm/secm_engine_members.inc"

    // ---- electrochemical noise, bulk electrolysis, hydrodynamic modulation (dc/) -------------
#include "run/dc/quiet_cell_members.inc"

private:
    void SetBlockDefaults();
    void AllocateBuffers();

    // Zero pages: a buffer of the data length costs what the run writes into it.
    ZeroedFloatArray m_buffers[kRunBufferCount];
    size_t m_bufferSizes[kRunBufferCount] = {};
};

} // namespace qrx
