// The dispatch of a run to the acquisition loop of its technique.
//
// The table (run_dispatch.cpp) holds, per technique, the rows of conditions in the order they
// are tried, each with the loop it calls and the flags it sets first (two channels, the live
// mode turned from 2 into 1, the probe-run flags). The loops themselves live with their
// techniques and register here under their RunLoop id (RegisterBuiltInRunLoops lists the
// ones this program has). A technique whose loop is not registered is refused by the run
// entry before anything is sent to the instrument; the techniques without a loop (30, 36,
// 43, and a probe or noise mode outside its rows) go straight to the teardown.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/gfx/device_context.h"
#include "run/run_rules.h"

namespace qrx {

class CRunEngine;

enum class RunLoop : int {
    None = 0, // no loop: the teardown follows at once
    Cv,
    CvDual,
    CvDualSwapped,
    Scv,
    ScvDual,
    Tafel,
    Ca,
    CaDual,
    Cc,
    Pulse,
    PulseDual,
    Swv,
    SwvDual,
    Acv,
    Amperometry,
    AmperometryDual,
    Be,
    Hmv,
    ImpedanceFt,
    Impedance,
    ImpedanceAscending,
    ImpedanceGalvanostatic,
    Cp,
    CpDual,
    Psa,
    ImpedanceTimeOrPotential,
    Dpa,
    DpaDual,
    Tpa,
    TpaDual,
    Ddpa,
    Cpcr,
    Dnpv,
    SecmImaging,
    SecmImagingConstantCurrent,
    SecmImagingImpedance,
    SecmImagingConstantImpedance,
    ProbeApproachCurve,
    ProbeScanCurve,
    ProbeScanCurveConstantCurrent,
    ProbeScanCurveImpedance,
    ProbeScanCurveConstantImpedance,
    Ocpt,
    Ssf,
    SsfDual,
    Step,
    Sstep,
    Istep,
    Ipad,
    SurfacePatternedConditioning,
    Swg,
    Ecn,
    EcnDual,
    Smpl,
    SmplDiagnostic,
    Sisecm,
    Lvdt,
    Ftacv,
    ZProbeConstantCurrent,
    Actb,
    Count
};

// The engine operation a loop id stands for ("RunCv", ...).
const char* RunLoopName(RunLoop loop);

// A loop runs the whole acquisition with the run's device context (may be null) and returns
// when it ended, stopped or failed; the teardown follows.
using RunLoopFn = std::function<void(CRunEngine&, platform::DeviceContext*)>;

// Registers `fn` as the loop `id` (an empty function removes it). Returns true, so that a
// registration can initialise a constant.
bool RegisterRunLoop(RunLoop id, RunLoopFn fn);
// The registered loop, or nullptr.
const RunLoopFn* FindRunLoop(RunLoop id);
// The loops this program has (called once, before the first look-up).
void RegisterBuiltInRunLoops();

// What the dispatch table chose for a run.
struct DispatchChoice {
    RunLoop loop = RunLoop::None;
    bool twoChannel = false;   // m_bTwoChannel = 1 before the call
    bool liveMode = false;     // m_nLiveMode 2 becomes 1 before the call
    bool probeFlags = false;   // the probe-run flags (and two channels with a second electrode)
    bool stepCodes = false;    // chronoamperometry and chronocoulometry: step codes and X range
    bool chargeScale = false;  // chronocoulometry: the charge full scale
    bool rotatorAfter = false; // the rotator-running flag after the loop
    bool auxSignal = false;    // the loop logs the auxiliary signal when the option is on
};

// The row of the table for the engine's technique and options, with `flags` the two-channel
// flags after their narrowing by technique.
DispatchChoice ChooseRunLoop(const CRunEngine& e, const TwoChannelFlags& flags);
// The choice of a run as the run entry plans it before the instrument's setup: from the
// engine's two-channel flags narrowed by its technique (the setup changes none of what the
// choice reads).
DispatchChoice PlannedRunLoop(const CRunEngine& e);
// Every loop the table can choose for `technique`, in the order of its rows, each once.
std::vector<RunLoop> RunLoopsOf(int technique);

// What a loop logs into the retrieve file for each point and how it keeps the points it
// stores (the run's own rule, which Retrieve follows): `values` 4-byte values a record (X
// first; 0 when it logs none, or no fixed record), `keep` one of kRetrieveKeepFixed,
// kRetrieveKeepThinning and kRetrieveKeepAveraging, `latestCurves` the curves (bit c for curve
// c) whose stored value is the latest of its group rather than the mean, `laterOfPair` when a
// full buffer keeps the later point of each pair rather than the mean, `prefixWords` the words
// logged before the first record.
struct LoopRecord {
    int values = 0;
    int32_t keep = 0;
    uint8_t latestCurves = 0;
    bool laterOfPair = false;
    int prefixWords = 0;
    bool auxSignal = false; // the loop logs the auxiliary signal when the option is on
};
const LoopRecord& RecordOfLoop(RunLoop loop);

// The refusal text for a technique whose loop this program does not have.
std::string MissingLoopText(int technique);

} // namespace qrx
