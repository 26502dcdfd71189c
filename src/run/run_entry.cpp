// The run entry: the live plot's mapping, the retrieve file, the instrument's setup for the
// technique with the parameter rules and their refusals, the starting potentials and the
// connection check, the live plot, the dispatch to the technique's loop and the teardown that
// puts the instrument back to idle.
//
// Whatever ends a run once a setting command went out (a refused parameter set, Cancel at the
// connection check, an instrument that stops answering) leaves the instrument idle: cell off,
// potentials 0, capacitor, iR compensation and gain stages off, both channels on the 10 V
// range. A technique this program has no loop for is refused before anything is sent.
//
// What leaves the instrument idle at a run's end, and how it is confirmed:
//
//   path                                commands                    confirmed by
//   every technique's teardown          cell off (or kept on),      each command's link check
//   (after the loop, a stop, an abort   sensitivity, potentials,    with its retries; a command
//   or a lost link)                     bias, second electrode,     that found no instrument is
//                                       option module, switch 5,    sent again once a later one
//                                       39, 46, gain stages, 47,    finds it answering
//                                       ranges, sine reset, purge,  (SendConfirmed); one that
//                                       stirrer, rotator, 145, 139  never reached it is said
//   a refusal during the setup          the same, less the second   the same (the refusal's own
//   (IdleTeardown)                      electrode and the options   message was shown before)
//   Stop, an abort level, a loop's end  ESC twice (no command       no answer exists: the
//                                       frame)                      teardown's checks after it
//   a lost link (hang-up, silence,      the teardown above, each    one check each until one is
//   babble)                             command checking once       answered (SendCommand)
//   LVDT                                none (the loop leaves the   -
//                                       instrument as it wants it)
//
// The one message of a broken run comes after the teardown: "Link failed." (or the silence
// message), and, when the teardown could not reach the instrument, that the cell may still be
// on and, where the loop's reads broke or the instrument babbles, that the run's data may hold
// values the instrument did not send. Such a run counts as one whose link was lost.
#include "run/run_entry.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "link/calibration_values.h"
#include "link/instr_command.h"
#include "link/instr_command_code.h"
#include "platform/gfx/device_context.h"
#include "platform/text/checked_number.h"
#include "platform/ui/message_box.h"
#include "run/run_dispatch.h"
#include "run/run_engine.h"
#include "run/run_messages.h"
#include "run/run_rules.h"
#include "run/secm/dialogs/stepper_commands.h"
#include "techniques/technique_id.h"
#include "view/renderer/settings_font.h"

namespace qrx {

std::string g_strInstrumentInfo;
int32_t g_bInstrumentInfoRead = 0;
int32_t g_bProbeRun1 = 0, g_bProbeRun2 = 0;
RunEntryOptions g_runEntryOptions;

namespace {

constexpr int kRunTextFont = 5;       // the graph font of run and simulation texts
constexpr int kRunTextFontScale = 25; // device pixels to the 10000 x 10000 logical square
constexpr int kInfoTextBytes = 16;
constexpr int kInfoDroppedBytes = 6;
constexpr int32_t kConnectionConversions = 50000;
constexpr float kConnectionTolerance = 0.1f;
constexpr int32_t kSsfMaxPoints = 131072;
constexpr uint32_t kStopSettleMs = 100;
constexpr const char* kConnectionQuestion =
    "Reference or counter electrode may not be connected. Please check the connection.\n\nContinue to run?";

bool OneOf(int technique, std::initializer_list<int> ids)
{
    return std::find(ids.begin(), ids.end(), technique) != ids.end();
}

// Galvanostatic techniques: the stabilizing capacitor on, the cell off after every run.
bool IsGalvanostatic(int t) { return OneOf(t, {TECH_CP, TECH_PSA, TECH_CPCR, TECH_ISTEP}); }

class RunEntry {
public:
    RunEntry(CRunEngine& e, platform::DeviceContext* dc) : e_(e), b_(e.m_block), dc_(dc) {}

    int Run();

private:
    void MapLivePlot();
    int RefuseMissingLoop();
    void LogComputedPoints();
    int Refuse(int code);
    int LinkLost();
    bool LinkDown() const { return b_.I(171) == 0; }
    int SetUpInstrument();
    int ReadInstrumentInfo();
    int InitEFromCell();
    void FillFilterModel();
    void FixedSensitivities();
    void SetChannelFilters();
    int HighCurrentFlag() const;
    int SetStartingPotentials();
    int CheckConnection();
    void LastSettings();
    void PrepareStepLoop(const DispatchChoice& choice);
    void CallLoop(const DispatchChoice& choice);
    std::vector<uint16_t> Teardown();
    void TeardownCommands();
    void IdleTeardown();
    std::vector<uint16_t> SendConfirmed(const std::function<void()>& send);
    void SayHowTheRunEnded(const std::vector<uint16_t>& unsent);

    CRunEngine& e_;
    ParamBlock& b_;
    platform::DeviceContext* dc_;
    // A setting command went out: a refusal from now on puts the instrument back to idle.
    bool settingSent_ = false;
};

int RunEntry::Run()
{
    // Phase 1: the live plot's mapping and the run texts' font.
    e_.m_nPointCount = 0;
    e_.m_nClientWidth = g_nPlotWidth;
    e_.m_nClientHeight = g_nPlotHeight;
    g_bPlotToggleRequest = 0;
    MapLivePlot();
    if (b_.I(151) == 0 || b_.I(152) == 0) {
        e_.ShowRunError(kRunErrorNoMemory);
        return 0;
    }
    const int t = e_.m_nTechnique;
    if (t == TECH_SMPL && e_.m_bSmplDiagnostic) {
        const RunLoopFn* diagnostic = FindRunLoop(RunLoop::SmplDiagnostic);
        if (!diagnostic) return RefuseMissingLoop();
        (*diagnostic)(e_, dc_);
        // Its points are this run's data: the retrieve file gives them back, not an older run.
        LogComputedPoints();
        return 1;
    }

    // The loop is chosen now, from the flags the technique keeps, so that a technique this
    // program cannot run is refused before anything reaches the instrument. The setup below
    // changes none of what the choice reads.
    {
        const DispatchChoice choice = PlannedRunLoop(e_);
        if (choice.loop != RunLoop::None && !FindRunLoop(choice.loop)) return RefuseMissingLoop();
        // The auxiliary signal is data only where the loop logs it.
        e_.m_bAuxLogged = choice.auxSignal && e_.m_block.I(175) != 0 ? 1 : 0;
    }

    // Phase 2: the retrieve file (the run goes on without it when it cannot be created).
    e_.OpenRetrieveFile();

    if (t == TECH_LVDT) {
        e_.PrepareLivePlot(dc_);
        e_.m_link.m_nModel = e_.m_nModel;
        CallLoop(ChooseRunLoop(e_, TwoChannelFlagsOf(e_)));
        // The run's end goes over its start in the retrieve file, as every run's does.
        if (e_.m_bRetrieveOpen) e_.CloseRetrieveFile(e_.KeepsItsData());
        return 1; // the LVDT loop leaves the instrument as it wants it
    }

    // Phases 3 and 4: the instrument's setup.
    if (!SetUpInstrument()) return 0;
    if (!SetStartingPotentials()) return 0;

    // Phase 5: the live plot.
    e_.PrepareLivePlot(dc_);

    // Phase 6 and the dispatch.
    LastSettings();
    const DispatchChoice choice = ChooseRunLoop(e_, TwoChannelFlagsOf(e_));
    // The remaining time counts from here: the loop's pre-run stages come first.
    e_.StartRunClock();
    // A broken run's message waits for the teardown, so that it can say what the teardown
    // could not do as well: one message.
    e_.m_bHoldBrokenRunMessage = 1;
    CallLoop(choice);
    if (choice.rotatorAfter) g_bRotatorOn = 1;
    // A loop that ended because its command found no instrument (a stage's command or its
    // start command, without a read that would have noticed) lost the link as much as one
    // whose read did, and the teardown does not retry every command.
    if (LinkDown()) e_.NoteLostLinkOnce(dc_);

    // Phase 8.
    const std::vector<uint16_t> unsent = Teardown();
    e_.m_bHoldBrokenRunMessage = 0;
    SayHowTheRunEnded(unsent);
    return 1;
}

std::vector<uint16_t> RunEntry::SendConfirmed(const std::function<void()>& send)
{
    // Commands that leave the instrument idle: one that found no instrument through its link
    // checks is sent again, in the order they came, once a command after it found the
    // instrument answering (it was silent for a while only). What never reached it is
    // returned.
    constexpr int kResendPasses = 2;
    std::vector<uint16_t> unsent;
    e_.m_pUnsentCodes = &unsent;
    send();
    for (int pass = 0; pass < kResendPasses && !unsent.empty() && !e_.m_bLinkChecksFailed; ++pass) {
        std::vector<uint16_t> again;
        again.swap(unsent);
        for (uint16_t code : again) e_.SendCommand(code);
    }
    e_.m_pUnsentCodes = nullptr;
    return unsent;
}

void RunEntry::SayHowTheRunEnded(const std::vector<uint16_t>& unsent)
{
    int code = e_.m_nHeldRunError;
    e_.m_nHeldRunError = 0;
    // The loop's own reads broke (the instrument fell silent or hung up in the middle of its
    // data), or the instrument babbles: then its data may hold values it did not send. A
    // silent instrument that took none of the closing commands after all its points came
    // leaves the points as they were sent.
    const bool dataInDoubt = code != 0 || e_.m_bLinkNoisy;
    if (!unsent.empty()) {
        // The instrument did not confirm the run's end (it fell silent, or babbles after its
        // data, which no reader can tell from values): the run counts as one whose link was
        // lost.
        e_.LoseLink();
        if (!code) code = kRunErrorLinkFailed;
    }
    if (!code) return;
    std::string more;
    if (std::find(unsent.begin(), unsent.end(), CMD_CELL_OFF) != unsent.end()) more = kCellMayBeOnText;
    if (!unsent.empty() && e_.m_nPointCount > 0 && dataInDoubt) {
        if (!more.empty()) more += ' ';
        more += kEndNotConfirmedText;
    }
    e_.ReportBrokenRun(dc_, code, more);
}

void RunEntry::MapLivePlot()
{
    if (!dc_) return;
    const int w = e_.m_nClientWidth, h = e_.m_nClientHeight;
    dc_->SetMapMode(platform::MM_ANISOTROPIC);
    dc_->SetWindowExt(10000, 10000);
    dc_->SetViewportOrg(0, h);
    dc_->SetViewportExt(w, -h);
    platform::LogFont lf = ToLogFont(g_appSettings.g_fontGraph[kRunTextFont]);
    lf.height *= kRunTextFontScale;
    lf.width *= kRunTextFontScale;
    e_.m_font.CreateFontIndirect(lf);
    dc_->SelectObject(e_.m_font);
    platform::TextMetrics tm;
    if (!dc_->GetTextMetrics(&tm)) return;
    b_.I(180) = tm.tmHeight + 3 * tm.tmExternalLeading;
    b_.I(181) = b_.I(180) + tm.tmHeight + 4 * tm.tmExternalLeading;
    b_.I(182) = 10000 - 3 * tm.tmExternalLeading;
}

void RunEntry::LogComputedPoints()
{
    const float* X = e_.XBuffer();
    const float* Y = e_.YBuffer();
    if (!X || !Y || !e_.OpenRetrieveFile()) return;
    for (int k = 0; k < e_.m_nPointCount; ++k) {
        e_.LogValue(&X[k]);
        e_.LogValue(&Y[k]);
    }
    e_.CloseRetrieveFile(e_.KeepsItsData());
}

int RunEntry::RefuseMissingLoop()
{
    platform::Beep();
    platform::MessageBox(MissingLoopText(e_.m_nTechnique), "Error", platform::MbButtons::Ok, platform::MbIcon::Error);
    return 0;
}

int RunEntry::Refuse(int code)
{
    e_.ShowRunError(code);
    if (settingSent_) IdleTeardown();
    return 0;
}

int RunEntry::LinkLost()
{
    // Whatever the instrument took of the setup is undone; the teardown's commands check the
    // link once each instead of waiting through retries.
    e_.LoseLink();
    settingSent_ = true;
    return Refuse(kRunErrorLinkFailed);
}

int RunEntry::SetUpInstrument()
{
    const int t = e_.m_nTechnique;
    // Step 1: probe speeds and the noise loops' copy of the second index.
    e_.m_nPotentialGainIndex = e_.m_nSensIndex2;
    b_.I(85) = 50000;
    switch (g_nStepperMotorType) {
    case 1: b_.I(84) = 1500; break;
    case 2: b_.I(84) = 650; break;
    default: b_.I(84) = 3000; break;
    }
    // Step 2.
    if (t != TECH_CP) e_.m_bTwoChannel = 0;
    e_.m_bDualAllowed = 1;
    // Step 3: the link.
    e_.m_link.m_nModel = e_.m_nModel;
    b_.I(171) = e_.m_link.Link();
    if (LinkDown()) {
        e_.ShowRunError(kRunErrorLinkFailed);
        return 0;
    }
    // Steps 4 to 6: instrument information, calibration, the DAC's range factor.
    if (!ReadInstrumentInfo()) return 0;
    e_.CheckAdcCalibration();
    b_.F(78) = DacConversionFactor();
    if (t == TECH_SMPL) return 1;

    // Step 7: the second electrode's switches and gain stages idle.
    settingSent_ = true;
    if (!e_.m_bE2Scan) e_.SetE2ScanSwitch(0);
    if (!e_.m_bE2Offset) e_.SetE2OffsetSwitch(0);
    e_.SetGainStages2(0, 0, 0);
    if (LinkDown()) return LinkLost();
    // Step 8.
    if (e_.m_bInitEFromCell && !InitEFromCell()) return 0;

    // Steps 9 to 18: the parameter rules.
    ApplyTwoChannelRule(e_);
    b_.F(466) = 0.0006f;
    b_.F(467) = 0.5001f;
    b_.F(468) = 0.0019999f;
    b_.F(469) = 500.0f;
    if (g_bFastComPort) {
        b_.F(466) = 0.0001f;
        b_.F(467) *= 6.0f;
        b_.F(468) /= 6.0f;
        b_.F(469) *= 6.0f;
    }
    ApplyPotentialWindowRule(e_);
    if (int err = ApplyRunTimeRule(e_)) return Refuse(err);
    ApplyFastSweepCut(e_);
    b_.F(102) = 0.0001f;
    b_.F(103) = b_.F(102) * 32767.0f;
    if (int err = ApplyWindowChecks(e_)) return Refuse(err);
    if (int err = ApplyRotationCheck(e_)) return Refuse(err);
    if (b_.I(175)) b_.I(179) = 1;
    b_.I(172) = 0;
    ApplyLoopParameters(e_);

    // Steps 19 to 22: the filter and gain model, the filters.
    FillFilterModel();
    FixedSensitivities();
    SetChannelFilters();
    if (LinkDown()) return LinkLost();
    // Steps 23 to 25.
    e_.SetSensitivityIndex(b_.I(209));
    e_.SetGainStages(b_.I(213), b_.I(214), b_.I(215));
    e_.SetRanges(1, 1);
    b_.I(271) = (b_.I(209) == 9 && e_.m_nWeProtection == 0 && !g_runEntryOptions.suppressRange9Flag) ? 1 : 0;
    e_.SendCommand(43);
    b_.I(251) = HighCurrentFlag();
    e_.SendCommand(CMD_RUN_END);
    if (LinkDown()) return LinkLost();
    // Step 26: channel 2.
    if ((e_.m_bDualAllowed && (e_.m_bSecondElectrode || e_.m_bSecondChannel || e_.m_bE2Scan || e_.m_bE2Offset)) ||
        t == TECH_SISECM) {
        e_.SetSensitivityIndex2(b_.I(210));
        e_.SetGainStages2(b_.I(225), b_.I(226), b_.I(227));
        e_.m_bHoldE2 = 0;
    }
    // Step 27: the copies the loops restore.
    b_.I(211) = b_.I(209);
    b_.I(212) = b_.I(210);
    for (int k = 0; k < 3; ++k) {
        b_.I(219 + k) = b_.I(213 + k);
        b_.I(228 + k) = b_.I(225 + k);
    }
    // Step 28: the stabilizing capacitor.
    if (IsGalvanostatic(t)) {
        e_.m_bStabilizingCap = 1;
        e_.m_bGalvanostatic = 1;
    }
    if (b_.F(60) != 0.0f) e_.SendCommand(e_.m_bGalvanostatic ? 38 : 39);
    else e_.SendCommand(e_.m_bStabilizingCap && t != TECH_IMP ? 38 : 39);
    if (LinkDown()) return LinkLost();
    return 1;
}

int RunEntry::ReadInstrumentInfo()
{
    if (g_bInstrumentInfoRead && !g_strInstrumentInfo.empty()) return 1;
    g_bInstrumentInfoRead = 1;
    e_.SendCommand(CMD_READ_INSTRUMENT_INFO);
    if (LinkDown()) return LinkLost();
    CSerialLink& link = e_.m_link;
    std::string text;
    bool failed = false;
    for (int k = 0; k < kInfoTextBytes && !failed; ++k) {
        const int byte = link.ReadByteTimed(kSetupAnswerWaitMs);
        failed = link.m_bTimedOut != 0;
        text.push_back(static_cast<char>(byte));
    }
    float version = 0.0f;
    if (!failed) version = link.ReadUInt16Timed(kSetupAnswerWaitMs, &failed);
    for (int k = 0; k < kInfoDroppedBytes && !failed; ++k) {
        link.ReadByteTimed(kSetupAnswerWaitMs);
        failed = link.m_bTimedOut != 0;
    }
    if (failed) {
        // Read again at the next run.
        g_strInstrumentInfo.clear();
        return LinkLost();
    }
    for (int k = 0; k < 2; ++k) link.ReadByteTimed(kInfoTrailerWaitMs);
    g_strInstrumentInfo = text;
    const auto v = platform::TruncHeld<uint32_t>(version);
    g_nInstrumentProgramVersion = static_cast<int32_t>(((v & 0xFF) << 8) | (v >> 8));
    return 1;
}

int RunEntry::InitEFromCell()
{
    // The cell's rest potential as Init E. The channel reads the potential negated, as the
    // open-circuit measurement and the connection check take it.
    const float conversion = b_.F(73);
    const int32_t n = conversion > 0.0f ? platform::TruncHeld<int32_t>(0.1f / conversion) : 0;
    b_.I(290) = n;
    e_.SendCommand(48);
    b_.I(291) = e_.m_nGainMode == 3 ? 0 : 9;
    e_.SendCommand(CMD_READ_ADC_SUM);
    if (LinkDown()) return LinkLost();
    bool failed = false;
    const auto perByte =
        platform::TruncHeld<uint32_t>(static_cast<double>(n) * conversion * 1000.0) + kSetupAnswerWaitMs;
    const float sum = e_.m_link.ReadUInt32Timed(perByte, &failed);
    if (failed || n <= 0) return LinkLost();
    const float v = ((sum / static_cast<float>(n) - 32768.0f) * b_.F(106) / 32768.0f - b_.F(74)) / b_.F(76);
    e_.m_fInitE = -v;
    return 1;
}

void RunEntry::FillFilterModel()
{
    const int t = e_.m_nTechnique;
    if (e_.m_nGainMode == 2 && e_.m_bAutoSens) e_.m_nGainMode = 0;
    CFilterCalc& f = e_.m_filter;
    f.m_bAutoSens = e_.m_bAutoSens;
    f.m_nTechnique = t;
    f.m_nSensIndex1 = e_.m_bSwapElectrodes ? e_.m_nSensIndex2 : e_.m_nSensIndex;
    f.m_nSensIndex2 = e_.m_bSwapElectrodes ? e_.m_nSensIndex : e_.m_nSensIndex2;
    f.m_nIeFilterSel1 = e_.m_nIeFilter;
    f.m_nIeFilterSel2 = e_.m_nIeFilter2;
    f.m_nGainMode = e_.m_nGainMode;
    f.m_fScanRate = e_.m_fScanRate;
    f.m_fPulseWidth = e_.m_fPulseWidth;
    f.m_fSampleWidth = e_.m_fSampleWidth;
    f.m_fPeriod = e_.m_fPeriod;
    f.m_fFrequency = e_.m_fFrequency;
    f.m_fSampleInterval = e_.m_fSampleInterval;
    f.m_fSampleTime = e_.m_fSampleIntervalParam;
    f.m_fIncrTime = e_.m_fIncrTime;
    f.m_fRunTime = e_.m_fRunTimeParam;
    for (int k = 0; k < 6; ++k) f.m_fStepTime[k] = b_.F(12 + k); // IPAD reads step time 4 too
    if (t == TECH_SISECM) {
        // The two transients, channel 1 measuring what the document calls channel 2.
        f.m_fSampleInterval = b_.F(12);
        f.m_fSampleIntervalCh1 = b_.F(13);
        f.m_fScanRate = b_.F(48);
        f.m_fScanRateCh1 = b_.F(49);
        f.m_fPulseWidth2 = e_.m_fPulseWidth2;
        f.m_nSensIndex1 = e_.m_nSensIndex2;
        f.m_nSensIndex2 = e_.m_nSensIndex;
    }
    f.ChooseGainStages();
    b_.I(209) = f.m_nStage1;
    b_.I(213) = f.m_nGainA1;
    b_.I(214) = f.m_nGainB1;
    b_.I(215) = f.m_nGainC1;
    b_.I(326) = f.m_nModuleWord1;
    b_.I(325) = f.m_nModuleWord2;
    b_.I(210) = f.m_nStage2;
    b_.I(225) = f.m_nGainA2;
    b_.I(226) = f.m_nGainB2;
    b_.I(227) = f.m_nGainC2;
}

void RunEntry::FixedSensitivities()
{
    const int t = e_.m_nTechnique;
    const bool mode3 = e_.m_nGainMode == 3;
    auto fix = [this](float ampsPerVolt, int code) {
        e_.m_fSens = ampsPerVolt;
        b_.I(209) = code;
        b_.I(213) = 0;
    };
    if (((t == TECH_TAFEL || t == TECH_BE) && e_.m_bAutoSens) || OneOf(t, {TECH_IMP, TECH_IMPT, TECH_IMPE})) {
        if (mode3) fix(0.01f, 2);
        else fix(0.001f, 3);
    } else if (t == TECH_ACV && e_.m_bAutoSens) {
        if (mode3) fix(0.001f, 2);
        else fix(1e-5f, 5);
    }
}

void RunEntry::SetChannelFilters()
{
    const int t = e_.m_nTechnique;
    CFilterCalc& f = e_.m_filter;
    if (e_.m_nPotentialFilter == 0) e_.m_nPotentialFilter = f.AutoPotentialFilter();
    e_.m_nIeFilter = e_.m_nIeFilter != 0 ? f.ManualIeFilter() : f.AutoIeFilter();
    e_.m_nIeFilterStage = f.m_nIeRelation1;
    if (OneOf(t, {TECH_CV, TECH_LSV, TECH_TAFEL}) && e_.m_bAutoSens && e_.m_bFourElectrode && e_.m_nIeFilterStage < 4)
        e_.m_nIeFilterStage = 4;
    if (e_.m_nSignalFilter == 0) e_.m_nSignalFilter = f.AutoSignalFilter();
    e_.SetFilters(e_.m_nPotentialFilter, e_.m_nIeFilterStage, e_.m_nSignalFilter);

    e_.m_nIeFilter2 = e_.m_nIeFilter2 != 0 ? f.ManualIeFilter2() : f.AutoIeFilter2();
    e_.m_nIeFilterStage2 = f.m_nIeRelation2;
    if (e_.m_nSignalFilter2 == 0) e_.m_nSignalFilter2 = f.AutoSignalFilter2();
    e_.SetFilters2(e_.m_nIeFilterStage2, e_.m_nSignalFilter2);
}

int RunEntry::HighCurrentFlag() const
{
    if (g_runEntryOptions.forceHighCurrent || e_.m_bFanDuringRun) return 1;
    if (b_.I(209) <= 2) return 1;
    constexpr float kLimit = 0.02f;
    switch (e_.m_nTechnique) {
    case TECH_CP:
    case TECH_CPCR: return (std::fabs(e_.m_fCurrent1) > kLimit || std::fabs(e_.m_fCurrent2) > kLimit) ? 1 : 0;
    case TECH_PSA: return std::fabs(e_.m_fCurrent1) > kLimit ? 1 : 0;
    case TECH_ISTEP:
        for (int n = 0; n <= 5; ++n)
            if (std::fabs(b_.F(n)) > kLimit || std::fabs(b_.F(24 + n)) > kLimit) return 1;
        return 0;
    default: return e_.m_bAutoSens ? 1 : 0;
    }
}

int RunEntry::SetStartingPotentials()
{
    const int t = e_.m_nTechnique;
    // Step 1: a linear sweep centred on the rest potential.
    if (t == TECH_LSV && e_.m_bOcpStart) {
        e_.m_fEoc = e_.MeasureOpenCircuitPotential();
        const float w = e_.m_fHighE - e_.m_fLowE;
        e_.m_fHighE = e_.m_fEoc + w / 2.0f;
        e_.m_fLowE = e_.m_fEoc - w / 2.0f;
        if (e_.m_fFinalE < e_.m_fInitE) {
            e_.m_fInitE = e_.m_fHighE;
            e_.m_fFinalE = e_.m_fLowE;
        } else {
            e_.m_fInitE = e_.m_fLowE;
            e_.m_fFinalE = e_.m_fHighE;
        }
    }
    // Steps 2 and 3.
    settingSent_ = true;
    ApplyPotentialSplit(e_);
    e_.SetERange(b_.F(102) <= 0.0001001f ? 1 : 0);
    b_.F(460) = b_.F(458);
    b_.F(461) = b_.F(459);
    e_.SetPotentials(b_.F(458), b_.F(459));
    e_.SetIBias(0.0f);
    b_.F(462) = 0.0f;
    // Step 4: the second electrode.
    if (e_.m_bDualAllowed) {
        if (e_.m_bSecondElectrode || e_.m_bSecondChannel) {
            e_.m_fE2 = (t == TECH_DPA || t == TECH_TPA) ? e_.m_fE2Pulse : b_.F(1);
            e_.SetE2(e_.m_fE2);
            if (!e_.m_bE2Scan) e_.SetE2ScanSwitch(0);
            if (!e_.m_bE2Offset) e_.SetE2OffsetSwitch(0);
        }
        if (e_.m_bE2Scan) {
            e_.SetE2(0.0f);
            e_.SetE2ScanSwitch(1);
            e_.SetE2OffsetSwitch(0);
        }
        if (e_.m_bE2Offset) {
            e_.SetE2(e_.m_fE2Offset);
            e_.SetE2ScanSwitch(0);
            e_.SetE2OffsetSwitch(1);
        }
        if (e_.m_bHoldE2) {
            e_.SetSensitivityIndex2(1);
            e_.SetE2(e_.m_fE2Hold);
        }
    }
    if (LinkDown()) return LinkLost();
    // Step 5.
    if (!CheckConnection()) return 0;
    // Step 6: iR compensation.
    float s = e_.SensitivityFromIndex(b_.I(209));
    if (e_.m_nGainMode == 3) s /= 10.0f;
    float level = b_.F(60) * s * (e_.m_bIrCompHigh ? 10.0f : 100.0f);
    level = std::min(level, 10.0f);
    e_.SetIrComp(level);
    e_.SendCommand(46);
    // Step 7: the loops' A/V factors.
    b_.F(473) = e_.m_fSens;
    b_.F(474) = e_.m_fSens2;
    if (e_.m_nGainMode == 3 && b_.I(209) == 0) b_.F(473) *= 2.0f;
    if (LinkDown()) return LinkLost();
    // Step 8: the slow filters settle.
    switch (std::max(e_.m_nPotentialFilter, e_.m_nIeFilter)) {
    case 6: e_.Wait(100); break;
    case 7: e_.Wait(1000); break;
    case 8: e_.Wait(10000); break;
    default: break;
    }
    return 1;
}

int RunEntry::CheckConnection()
{
    const int t = e_.m_nTechnique;
    if (!e_.m_bCheckConnection || OneOf(t, {TECH_CP, TECH_PSA, TECH_CPCR, TECH_OCPT, TECH_ISTEP})) return 1;
    b_.I(288) = kConnectionConversions;
    e_.SendCommand(CMD_CHECK_CONNECTION);
    if (LinkDown()) return LinkLost();
    const auto perByte =
        platform::TruncHeld<uint32_t>(kConnectionConversions * static_cast<double>(b_.F(73)) * 1000.0) +
        kSetupAnswerWaitMs;
    bool failed = false;
    const float sum = e_.m_link.ReadUInt32Timed(perByte, &failed);
    if (failed) return LinkLost();
    const float v =
        ((sum / static_cast<float>(kConnectionConversions) - 32768.0f) * b_.F(106) / 32768.0f - b_.F(74)) / b_.F(76);
    const float measured = -v;
    if (measured >= e_.m_fInitE - kConnectionTolerance && measured <= e_.m_fInitE + kConnectionTolerance) return 1;
    platform::Beep();
    const platform::MbResult answer =
        platform::MessageBox(kConnectionQuestion, "Error", platform::MbButtons::OkCancel, platform::MbIcon::Warning);
    if (answer == platform::MbResult::Ok) return 1;
    IdleTeardown();
    return 0;
}

void RunEntry::LastSettings()
{
    const int t = e_.m_nTechnique;
    // Both off commands really go out.
    e_.m_bPurgeOn = 1;
    e_.m_bStirOn = 1;
    e_.PurgeOff();
    e_.StirOff();
    b_.I(288) = 1;
    b_.I(289) = 0;
    b_.I(298) = e_.m_bKeepCellOn ? 1 : 0;
    if (OneOf(t, {TECH_TAFEL, TECH_ACV, TECH_SHACV, TECH_IMP, TECH_IMPT, TECH_SECM, TECH_IMPE, TECH_SPC}))
        b_.I(298) = 1;
    // The sweep-step functions keep up to 131072 points, never more than the buffers hold.
    if (t == TECH_SSF) e_.m_nMaxPoints = static_cast<int32_t>(std::min<size_t>(kSsfMaxPoints, e_.BufferSize(kBufX)));
}

void RunEntry::PrepareStepLoop(const DispatchChoice& choice)
{
    ApplyStepCodes(e_);
    CGraphRenderer& r = e_.m_plot;
    r.m_fXMin = 0.0f;
    r.m_fXMax = e_.m_fPulseWidth * e_.m_fSegments;
    if (choice.chargeScale) {
        b_.F(463) = e_.m_fSens * e_.m_fPulseWidth / 1000.0f;
        r.m_fYMin = -b_.F(463);
        r.m_fYMax = b_.F(463);
    }
}

void RunEntry::CallLoop(const DispatchChoice& choice)
{
    if (choice.loop == RunLoop::None) return;
    const RunLoopFn* loop = FindRunLoop(choice.loop);
    if (!loop) return; // refused before the setup
    if (choice.twoChannel) e_.m_bTwoChannel = 1;
    if (choice.liveMode && e_.m_nLiveMode == 2) e_.m_nLiveMode = 1;
    if (choice.probeFlags) {
        g_bProbeRun1 = 1;
        if (e_.m_bSecondElectrode) {
            e_.m_bTwoChannel = 1;
            g_bProbeRun2 = 1;
        }
    }
    if (choice.stepCodes) PrepareStepLoop(choice);
    (*loop)(e_, dc_);
}

std::vector<uint16_t> RunEntry::Teardown()
{
    const int t = e_.m_nTechnique;
    // Steps 1 to 4: the retrieve file, the viewport, the remaining-time text, the pens. A run
    // that keeps no point leaves the retrieve file of the run before, as the document keeps its
    // data.
    if (e_.m_bRetrieveOpen) e_.CloseRetrieveFile(e_.KeepsItsData());
    if (dc_) {
        dc_->SetViewportOrg(0, e_.m_nClientHeight);
        dc_->SetViewportExt(e_.m_nClientWidth, -e_.m_nClientHeight);
        if (t <= TECH_IT || OneOf(t, {TECH_IMP, TECH_IMPT, TECH_DPA, TECH_TPA, TECH_DDPA, TECH_DNPV, TECH_IMPE,
                                      TECH_IPAD, TECH_ECN, TECH_FTACV}))
            dc_->TextOut(7500, b_.I(182), std::string(49, ' '));
        e_.m_plot.DeletePens(dc_);
    }
    if (b_.I(172) == 1) {
        // What the instrument sent before it obeyed the stop must not become the next run's
        // data.
        e_.Wait(kStopSettleMs);
        if (g_hComPort && g_hComPort->IsOpen()) g_hComPort->Purge();
    }
    return SendConfirmed([this] { TeardownCommands(); });
}

void RunEntry::TeardownCommands()
{
    const int t = e_.m_nTechnique;
    // Step 5: cell and potentials.
    bool idleFrontEnd = true;
    if (OneOf(t, {TECH_CP, TECH_PSA, TECH_CPCR, TECH_OCPT, TECH_ISTEP})) {
        e_.m_bKeepCellOn = 0;
        e_.CellOff();
        e_.SetSensitivityIndex(3);
        e_.SetPotentials(0.0f, 0.0f);
    } else if (!e_.m_bKeepCellOn) {
        e_.CellOff();
        e_.SetSensitivityIndex(1);
        if (e_.m_bReturnToInitE) e_.SetPotentials(0.0f, 0.0f);
        e_.SetIBias(0.0f);
        b_.F(462) = 0.0f;
    } else {
        if (e_.m_bReturnToInitE) e_.SetPotentials(b_.F(460), b_.F(461));
        idleFrontEnd = false;
    }
    // Step 6: the second electrode; the range module and the fourth electrode that the
    // cell-on put in.
    if (idleFrontEnd) {
        if (e_.m_bDualAllowed) {
            if (!e_.m_bE2Scan) e_.SetE2ScanSwitch(0);
            if (!e_.m_bE2Offset) e_.SetE2OffsetSwitch(0);
            e_.SetGainStages2(0, 0, 0);
        }
        if (e_.m_nGainMode == 2) e_.SetOptionModuleOff();
        if (e_.m_bFourElectrode) e_.SetSwitch5(0);
    }
    // Step 7.
    e_.SendCommand(39);
    if (!e_.m_bKeepCellOn) {
        e_.SetIBias(0.0f);
        e_.m_bIrCompHigh = 0;
        e_.SendCommand(46);
        e_.SetGainStages(0, 0, 0);
        e_.SetEGainStages(0, 0, 0);
    }
    e_.SendCommand(47);
    e_.SetRanges(1, 1);
    // Step 8: the sine generator of the impedance runs.
    if (OneOf(t, {TECH_IMP, TECH_IMPT, TECH_IMPE})) {
        b_.I(243) = b_.I(244) = b_.I(240) = b_.I(245) = 0;
        b_.I(239) = 1;
        b_.I(241) = 5368;
        b_.I(242) = 0;
        e_.SendCommand(CMD_SET_SINE_WAVE);
    }
    // Step 9: between runs.
    if (e_.m_bPurgeBetweenRuns) e_.PurgeOn();
    if (e_.m_bStirBetweenRuns) e_.StirOn();
    if (e_.m_bRotateBetweenRuns) e_.RotatorOn();
    else e_.RotatorOff();
    // Step 10.
    b_.I(251) = (g_runEntryOptions.highCurrentAfterRun || e_.m_bFanBetweenRuns) ? 1 : 0;
    e_.SendCommand(CMD_RUN_END);
    // Step 11: the probe stage's idle command.
    if (OneOf(t, {TECH_SECM, TECH_PAC, TECH_PSC, TECH_SPC})) {
        e_.SleepMs(2);
        e_.SendCommand(139);
        e_.SleepMs(5);
    }
}

void RunEntry::IdleTeardown()
{
    // The idle part of the teardown after a run that ended during its setup; its refusal was
    // said already.
    SendConfirmed([this] {
        e_.m_bKeepCellOn = 0;
        e_.CellOff();
        e_.SetPotentials(0.0f, 0.0f);
        e_.SetIBias(0.0f);
        b_.F(462) = 0.0f;
        e_.SendCommand(39);
        e_.m_bIrCompHigh = 0;
        e_.SendCommand(46);
        e_.SetGainStages(0, 0, 0);
        e_.SendCommand(47);
        e_.SetRanges(1, 1);
        b_.I(251) = (g_runEntryOptions.highCurrentAfterRun || e_.m_bFanBetweenRuns) ? 1 : 0;
        e_.SendCommand(CMD_RUN_END);
    });
}

} // namespace

int CRunEngine::Run(platform::DeviceContext* dc)
{
    RunEntry entry(*this, dc);
    return entry.Run();
}

} // namespace qrx
