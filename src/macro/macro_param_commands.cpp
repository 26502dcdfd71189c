// The macro commands that set experiment parameters: potentials, scan, sampling, pulses,
// times, currents, step and sweep lists, electrode switches, open-circuit options, per-run
// increments, impedance, probe and positioners, surface interrogation, noise, baseline and
// peak settings and the acquisition options. None talks to the instrument and none stops a
// macro; none checks a range (the checker does).
//
// Most are one row of kParamRows: the keyword, the float fields that take the line's value
// (or add it), the int fields that take a constant or the value as a whole number, the
// current channel's copy, and the open-circuit options the line clears. The few with a rule
// of their own are small functions below the table.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "macro/macro_executor.h"
#include "macro/macro_line.h"
#include "techniques/param_sm_d.h"
#include "techniques/technique_id.h"

namespace qrx {

namespace {

using FloatRef = float& (*)(CLbDoc&);
using IntRef = int32_t& (*)(CLbDoc&);
using ChannelFloatRef = float& (*)(ChannelSlot&);
using ChannelIntRef = int32_t& (*)(ChannelSlot&);

enum class FloatOp { Set, Add };
enum class IntOp { Constant, Rounded, Truncated };

// Open-circuit options a line clears.
enum Clears : uint32_t {
    kNone = 0,
    kEio = 1u << 0,
    kEioEi = 1u << 1,
    kEioCenter = 1u << 2,
    kEief = 1u << 3,
    kEho = 1u << 4,
    kElo = 1u << 5,
    kEfo = 1u << 6,
    kEioEf = 1u << 7,
};

struct ParamRow {
    std::string keyword;
    FloatOp floatOp = FloatOp::Set;
    std::vector<FloatRef> floats;
    IntOp intOp = IntOp::Constant;
    int32_t constant = 0;
    std::vector<IntRef> ints;
    ChannelFloatRef channelFloat = nullptr;
    ChannelIntRef channelInt = nullptr;
    uint32_t clears = kNone;
};

#define PRESENT_FLOAT(member) [](CLbDoc& d) -> float& { return d.m_presentParams.member; }
#define PRESENT_INT(member) [](CLbDoc& d) -> int32_t& { return d.m_presentParams.member; }
#define DOC_FLOAT(member) [](CLbDoc& d) -> float& { return d.member; }
#define DOC_INT(member) [](CLbDoc& d) -> int32_t& { return d.member; }
#define CHANNEL_FLOAT(member) [](ChannelSlot& c) -> float& { return c.member; }
#define CHANNEL_INT(member) [](ChannelSlot& c) -> int32_t& { return c.member; }

// Rows whose keyword carries a number 1..N: `make(n)` builds row n.
template <class Make>
void AddNumbered(std::vector<ParamRow>& rows, int first, int last, Make make)
{
    for (int n = first; n <= last; ++n) rows.push_back(make(n));
}

// A float row: keyword -> fields (set), optional channel copy and clears.
ParamRow Set(std::string k, std::vector<FloatRef> f, ChannelFloatRef ch = nullptr, uint32_t clears = kNone)
{
    ParamRow r;
    r.keyword = std::move(k);
    r.floats = std::move(f);
    r.channelFloat = ch;
    r.clears = clears;
    return r;
}

ParamRow Add(std::string k, std::vector<FloatRef> f)
{
    ParamRow r = Set(std::move(k), std::move(f));
    r.floatOp = FloatOp::Add;
    return r;
}

// An int row: keyword -> int fields = constant (with an optional channel copy).
ParamRow Flag(std::string k, int32_t value, std::vector<IntRef> i, ChannelIntRef ch = nullptr)
{
    ParamRow r;
    r.keyword = std::move(k);
    r.intOp = IntOp::Constant;
    r.constant = value;
    r.ints = std::move(i);
    r.channelInt = ch;
    return r;
}

ParamRow Whole(std::string k, IntOp op, std::vector<IntRef> i)
{
    ParamRow r;
    r.keyword = std::move(k);
    r.intOp = op;
    r.ints = std::move(i);
    return r;
}

// Float access to the per-element lists, by 0-based element.
template <int E>
float& StepE(CLbDoc& d)
{
    return d.m_presentParams.m_fStepE[E];
}
template <int E>
float& StepT(CLbDoc& d)
{
    return d.m_presentParams.m_fStepT[E];
}
template <int E>
float& SegInitE(CLbDoc& d)
{
    return d.m_presentParams.m_fSegInitE[E];
}
template <int E>
float& SegFinalE(CLbDoc& d)
{
    return d.m_presentParams.m_fSegFinalE[E];
}
template <int E>
float& SegScanRate(CLbDoc& d)
{
    return d.m_presentParams.m_fSegScanRate[E];
}
template <int E>
float& ChStepE(ChannelSlot& c)
{
    return c.m_fStepE[E];
}
template <int E>
float& ChStepT(ChannelSlot& c)
{
    return c.m_fStepT[E];
}
template <int E>
float& ChSegInitE(ChannelSlot& c)
{
    return c.m_fSegInitE[E];
}
template <int E>
float& ChSegFinalE(ChannelSlot& c)
{
    return c.m_fSegFinalE[E];
}
template <int E>
int32_t& ElectrodeOn(CLbDoc& d)
{
    return d.m_presentParams.m_bElectrodeOn[E];
}
template <int E>
int32_t& ElectrodeScan(CLbDoc& d)
{
    return d.m_presentParams.m_bElectrodeScan[E];
}
template <int E>
int32_t& GainE(CLbDoc& d)
{
    return d.m_presentParams.m_nGainE[E];
}
template <int E>
int32_t& PointsPerDecade(CLbDoc& d)
{
    return d.m_presentParams.m_nImpPointsPerDecade[E];
}
template <int E>
float& Cycles(CLbDoc& d)
{
    return d.m_presentParams.m_fCycles[E];
}
template <int E>
float& RunIncrement(CLbDoc& d)
{
    return d.m_fRunIncr[E];
}
template <int E>
float& BaselineRange(CLbDoc& d)
{
    return d.m_fBaselineRange[E];
}

// The runtime forms of the per-element accessors: element e of the list.
template <float& (*F0)(CLbDoc&), float& (*F1)(CLbDoc&), float& (*F2)(CLbDoc&), float& (*F3)(CLbDoc&),
          float& (*F4)(CLbDoc&), float& (*F5)(CLbDoc&)>
FloatRef PickOf6(int e)
{
    static const FloatRef refs[] = {F0, F1, F2, F3, F4, F5};
    return refs[e];
}

FloatRef StepERef(int e)
{
    static const FloatRef refs[] = {StepE<0>, StepE<1>, StepE<2>, StepE<3>, StepE<4>, StepE<5>, StepE<6>, StepE<7>};
    return refs[e];
}
FloatRef StepTRef(int e) { return PickOf6<StepT<0>, StepT<1>, StepT<2>, StepT<3>, StepT<4>, StepT<5>>(e); }
FloatRef SegInitERef(int e)
{
    return PickOf6<SegInitE<0>, SegInitE<1>, SegInitE<2>, SegInitE<3>, SegInitE<4>, SegInitE<5>>(e);
}
FloatRef SegFinalERef(int e)
{
    return PickOf6<SegFinalE<0>, SegFinalE<1>, SegFinalE<2>, SegFinalE<3>, SegFinalE<4>, SegFinalE<5>>(e);
}
FloatRef SegScanRateRef(int e)
{
    return PickOf6<SegScanRate<0>, SegScanRate<1>, SegScanRate<2>, SegScanRate<3>, SegScanRate<4>, SegScanRate<5>>(e);
}
ChannelFloatRef ChStepERef(int e)
{
    static const ChannelFloatRef refs[] = {ChStepE<0>, ChStepE<1>, ChStepE<2>, ChStepE<3>, ChStepE<4>, ChStepE<5>};
    return refs[e];
}
ChannelFloatRef ChStepTRef(int e)
{
    static const ChannelFloatRef refs[] = {ChStepT<0>, ChStepT<1>, ChStepT<2>, ChStepT<3>, ChStepT<4>, ChStepT<5>};
    return refs[e];
}
ChannelFloatRef ChSegInitERef(int e)
{
    static const ChannelFloatRef refs[] = {ChSegInitE<0>, ChSegInitE<1>, ChSegInitE<2>,
                                           ChSegInitE<3>, ChSegInitE<4>, ChSegInitE<5>};
    return refs[e];
}
ChannelFloatRef ChSegFinalERef(int e)
{
    static const ChannelFloatRef refs[] = {ChSegFinalE<0>, ChSegFinalE<1>, ChSegFinalE<2>,
                                           ChSegFinalE<3>, ChSegFinalE<4>, ChSegFinalE<5>};
    return refs[e];
}
IntRef ElectrodeOnRef(int e)
{
    static const IntRef refs[] = {ElectrodeOn<0>, ElectrodeOn<1>, ElectrodeOn<2>, ElectrodeOn<3>,
                                  ElectrodeOn<4>, ElectrodeOn<5>, ElectrodeOn<6>, ElectrodeOn<7>};
    return refs[e];
}
IntRef ElectrodeScanRef(int e)
{
    static const IntRef refs[] = {ElectrodeScan<0>, ElectrodeScan<1>, ElectrodeScan<2>, ElectrodeScan<3>,
                                  ElectrodeScan<4>, ElectrodeScan<5>, ElectrodeScan<6>};
    return refs[e];
}
IntRef GainERef(int e)
{
    static const IntRef refs[] = {GainE<0>, GainE<1>, GainE<2>, GainE<3>};
    return refs[e];
}
IntRef PointsPerDecadeRef(int e)
{
    static const IntRef refs[] = {PointsPerDecade<0>, PointsPerDecade<1>, PointsPerDecade<2>, PointsPerDecade<3>,
                                  PointsPerDecade<4>, PointsPerDecade<5>, PointsPerDecade<6>, PointsPerDecade<7>,
                                  PointsPerDecade<8>, PointsPerDecade<9>, PointsPerDecade<10>};
    return refs[e];
}
FloatRef RunIncrementRef(int e)
{
    static const FloatRef refs[] = {RunIncrement<0>, RunIncrement<1>, RunIncrement<2>, RunIncrement<3>,
                                    RunIncrement<4>, RunIncrement<5>, RunIncrement<6>, RunIncrement<7>,
                                    RunIncrement<8>, RunIncrement<9>, RunIncrement<10>};
    return refs[e];
}
FloatRef BaselineRangeRef(int e)
{
    static const FloatRef refs[] = {BaselineRange<0>, BaselineRange<1>, BaselineRange<2>, BaselineRange<3>,
                                    BaselineRange<4>, BaselineRange<5>, BaselineRange<6>, BaselineRange<7>,
                                    BaselineRange<8>, BaselineRange<9>};
    return refs[e];
}

std::vector<ParamRow> BuildRows()
{
    std::vector<ParamRow> r;
    // Potentials and scan.
    r.push_back(Set("ei", {PRESENT_FLOAT(m_fInitE), PRESENT_FLOAT(m_fProbeE)}, CHANNEL_FLOAT(m_fInitE),
                    kEio | kEioEi | kEioCenter | kEief));
    r.push_back(Set("eh", {PRESENT_FLOAT(m_fHighE)}, CHANNEL_FLOAT(m_fHighE), kEho));
    r.push_back(Set("el", {PRESENT_FLOAT(m_fLowE)}, CHANNEL_FLOAT(m_fLowE), kElo));
    r.push_back(Set("ef", {PRESENT_FLOAT(m_fFinalE)}, CHANNEL_FLOAT(m_fFinalE), kEfo | kEioEf));
    r.push_back(Set("ev1", {PRESENT_FLOAT(m_fHighE)}));
    r.push_back(Set("ev2", {PRESENT_FLOAT(m_fLowE)}));
    r.push_back(Set("e2", {StepE<1>, PRESENT_FLOAT(m_fSubtE)}));
    AddNumbered(r, 3, 8, [](int n) { return Set("e" + std::to_string(n), {StepERef(n - 1)}); });
    r.push_back(Set("e2d", {PRESENT_FLOAT(m_fE2Diff)}));
    r.push_back(Set("v", {PRESENT_FLOAT(m_fScanRate)}, CHANNEL_FLOAT(m_fScanRate)));
    r.push_back(Set("incre", {PRESENT_FLOAT(m_fIncrE)}));
    r.push_back(Set("cl", {PRESENT_FLOAT(m_fSegments), PRESENT_FLOAT(m_fSegments2)}, CHANNEL_FLOAT(m_fSegments)));
    r.push_back(Set("si", {PRESENT_FLOAT(m_fSampleInterval), PRESENT_FLOAT(m_fSweepSampleInterval)},
                    CHANNEL_FLOAT(m_fSampleInterval)));

    // Times, pulses and sampling.
    r.push_back(Set("qt", {PRESENT_FLOAT(m_fQuietTime)}));
    r.push_back(Set("ht", {PRESENT_FLOAT(m_fHoldTime)}));
    r.push_back(Set("bept", {PRESENT_FLOAT(m_fHoldTime)}));
    r.push_back(Set("bepe", {PRESENT_FLOAT(m_fPreelecE)}));
    r.push_back(Set("pw", {PRESENT_FLOAT(m_fPulseWidth)}));
    r.push_back(Set("pw1", {PRESENT_FLOAT(m_fPulseWidth)}));
    r.push_back(Add("pwincr", {PRESENT_FLOAT(m_fPulseWidth)}));
    r.push_back(Set("pw2", {PRESENT_FLOAT(m_fPulseWidth2)}));
    r.push_back(Set("amp", {PRESENT_FLOAT(m_fAmplitude)}));
    r.push_back(Set("modamp", {PRESENT_FLOAT(m_fAmplitude)}));
    r.push_back(Set("sw", {PRESENT_FLOAT(m_fSampleWidth)}));
    r.push_back(Set("st", {PRESENT_FLOAT(m_fRunTime)}, CHANNEL_FLOAT(m_fRunTime)));
    r.push_back(Set("prod", {PRESENT_FLOAT(m_fPulsePeriod)}));
    r.push_back(Set("freq", {PRESENT_FLOAT(m_fFrequency)}));
    r.push_back(Set("iratio", {PRESENT_FLOAT(m_fEndCurrentRatio)}));
    r.push_back(Set("depe", {PRESENT_FLOAT(m_fDepositionE)}));
    r.push_back(Set("dept", {PRESENT_FLOAT(m_fDepositionTime)}));
    r.push_back(Add("deptincr", {PRESENT_FLOAT(m_fDepositionTime)}));
    r.push_back(Set("quiete", {PRESENT_FLOAT(m_fQuietE)}));
    AddNumbered(r, 1, 3, [](int n) {
        static const FloatRef e[] = {PRESENT_FLOAT(m_fPrecondE[0]), PRESENT_FLOAT(m_fPrecondE[1]),
                                     PRESENT_FLOAT(m_fPrecondE[2])};
        return Set("pce" + std::to_string(n), {e[n - 1]});
    });
    AddNumbered(r, 1, 3, [](int n) {
        static const FloatRef t[] = {PRESENT_FLOAT(m_fPrecondT[0]), PRESENT_FLOAT(m_fPrecondT[1]),
                                     PRESENT_FLOAT(m_fPrecondT[2])};
        return Set("pct" + std::to_string(n), {t[n - 1]});
    });

    // Currents, steps and sweeps.
    r.push_back(Set("i", {PRESENT_FLOAT(m_fCurrent)}));
    r.push_back(Set("ci", {PRESENT_FLOAT(m_fCurrent)}));
    r.push_back(Set("ic", {PRESENT_FLOAT(m_fCurrent)}, CHANNEL_FLOAT(m_fCurrent)));
    r.push_back(Set("ia", {PRESENT_FLOAT(m_fCurrent2)}, CHANNEL_FLOAT(m_fCurrent2)));
    r.push_back(Set("tc", {StepT<0>}));
    r.push_back(Set("ta", {StepT<1>}));
    r.push_back(Set("heht", {StepT<2>, PRESENT_FLOAT(m_fHighEHoldTime)}, CHANNEL_FLOAT(m_fHighEHoldTime)));
    r.push_back(Set("leht", {StepT<3>, PRESENT_FLOAT(m_fLowEHoldTime)}, CHANNEL_FLOAT(m_fLowEHoldTime)));
    for (const char* stem : {"es", "is"}) {
        AddNumbered(r, 1, 6,
                    [stem](int n) { return Set(stem + std::to_string(n), {StepERef(n - 1)}, ChStepERef(n - 1)); });
        AddNumbered(r, 7, 12, [stem](int n) {
            return Set(stem + std::to_string(n), {SegInitERef(n - 7)}, ChSegInitERef(n - 7));
        });
    }
    AddNumbered(r, 1, 6, [](int n) { return Set("st" + std::to_string(n), {StepTRef(n - 1)}, ChStepTRef(n - 1)); });
    AddNumbered(r, 7, 12,
                [](int n) { return Set("st" + std::to_string(n), {SegFinalERef(n - 7)}, ChSegFinalERef(n - 7)); });
    AddNumbered(r, 1, 6, [](int n) { return Set("ei" + std::to_string(n), {SegInitERef(n - 1)}); });
    AddNumbered(r, 1, 6, [](int n) { return Set("ef" + std::to_string(n), {SegFinalERef(n - 1)}); });
    AddNumbered(r, 1, 6, [](int n) { return Set("v" + std::to_string(n), {SegScanRateRef(n - 1)}); });
    r.push_back(Set("iabs", {PRESENT_FLOAT(m_fEndCurrentLevel)}));
    r.push_back(Set("imin", {PRESENT_FLOAT(m_fEndCurrentLevel)}));
    r.push_back(Set("imax", {PRESENT_FLOAT(m_fEndCurrentLevelHigh)}));
    r.push_back(Flag("iratioon", 0, {PRESENT_INT(m_bEndCurrentAbs)}));
    r.push_back(Flag("ilimitoff", 0, {PRESENT_INT(m_bEndCurrentAbs)}));
    r.push_back(Flag("iabson", 1, {PRESENT_INT(m_bEndCurrentAbs)}));
    r.push_back(Flag("ilimiton", 1, {PRESENT_INT(m_bEndCurrentAbs)}));
    r.push_back(Flag("priot", 1, {PRESENT_INT(m_nSwitchBy)}, CHANNEL_INT(m_nSwitchBy)));
    r.push_back(Flag("prioe", 0, {PRESENT_INT(m_nSwitchBy)}, CHANNEL_INT(m_nSwitchBy)));

    // Electrode and mode switches.
    r.push_back(Flag("e1on", 1, {ElectrodeOn<0>}));
    r.push_back(Flag("e1off", 0, {ElectrodeOn<0>}));
    r.push_back(Flag("e2on", 1, {ElectrodeOn<1>, PRESENT_INT(m_bSecondChannel)}));
    r.push_back(Flag("e2off", 0,
                     {ElectrodeOn<1>, PRESENT_INT(m_bSecondChannel), ElectrodeScan<0>, PRESENT_INT(m_bE2DiffScan)}));
    r.push_back(Flag("e2scan", 1, {ElectrodeScan<0>}));
    r.push_back(Flag("e2dscan", 1, {PRESENT_INT(m_bE2DiffScan)}));
    r.push_back(Flag("i2on", 1, {PRESENT_INT(m_bSecondI), ElectrodeOn<1>, PRESENT_INT(m_bSecondChannel)}));
    r.push_back(Flag("i2off", 0,
                     {PRESENT_INT(m_bSecondI), ElectrodeOn<1>, PRESENT_INT(m_bSecondChannel), ElectrodeScan<0>,
                      PRESENT_INT(m_bE2DiffScan)}));
    AddNumbered(r, 3, 8, [](int n) { return Flag("e" + std::to_string(n) + "on", 1, {ElectrodeOnRef(n - 1)}); });
    AddNumbered(r, 3, 8, [](int n) {
        return Flag("e" + std::to_string(n) + "off", 0, {ElectrodeOnRef(n - 1), ElectrodeScanRef(n - 2)});
    });
    AddNumbered(r, 3, 8, [](int n) { return Flag("e" + std::to_string(n) + "scan", 1, {ElectrodeScanRef(n - 2)}); });
    AddNumbered(r, 5, 8, [](int n) { return Flag("e" + std::to_string(n) + "dc", 0, {ElectrodeScanRef(n - 2)}); });
    AddNumbered(r, 5, 8, [](int n) { return Flag("e" + std::to_string(n) + "ac", 1, {ElectrodeScanRef(n - 2)}); });
    AddNumbered(r, 5, 8, [](int n) { return Flag("e" + std::to_string(n) + "gain1", 0, {GainERef(n - 5)}); });
    AddNumbered(r, 5, 8, [](int n) { return Flag("e" + std::to_string(n) + "gain10", 1, {GainERef(n - 5)}); });
    r.push_back(Flag("swapon", 1, {PRESENT_INT(m_bSwapElectrodes)}));
    r.push_back(Flag("swapoff", 0, {PRESENT_INT(m_bSwapElectrodes)}));
    r.push_back(Flag("sequential", 1, {PRESENT_INT(m_bSequential)}));
    r.push_back(Flag("simultaneous", 0, {PRESENT_INT(m_bSequential)}));
    r.push_back(Flag("efon", 1, {PRESENT_INT(m_bFinalE)}));
    r.push_back(Flag("efoff", 0, {PRESENT_INT(m_bFinalE)}));
    r.push_back(Flag("fullcycleoff", 0, {PRESENT_INT(m_bFullCycle), PRESENT_INT(m_bFinalE)}));
    r.push_back(Flag("smodeon", 1, {PRESENT_INT(m_bStripping)}));
    r.push_back(Flag("smodeoff", 0, {PRESENT_INT(m_bStripping)}));
    r.push_back(Flag("depeon", 1, {PRESENT_INT(m_bDepositionE)}));
    r.push_back(Flag("depeoff", 0, {PRESENT_INT(m_bDepositionE)}));
    r.push_back(Flag("quieteon", 1, {PRESENT_INT(m_bQuietE)}));
    r.push_back(Flag("quieteoff", 0, {PRESENT_INT(m_bQuietE)}));
    r.push_back(Flag("pcon", 1, {PRESENT_INT(m_bPrecondition)}));
    r.push_back(Flag("pcoff", 0, {PRESENT_INT(m_bPrecondition)}));
    r.push_back(Flag("pcon2", 1, {PRESENT_INT(m_bPrecondition2)}));
    r.push_back(Flag("pcoff2", 0, {PRESENT_INT(m_bPrecondition2)}));

    // Open-circuit options and per-run increments.
    r.push_back(Flag("eio", 1, {DOC_INT(m_bInitEAtOcp)}));
    {
        ParamRow eioei = Set("eioei", {DOC_FLOAT(m_fInitEOcpOffset)});
        eioei.constant = 1;
        eioei.ints = {DOC_INT(m_bInitEOcpOffset)};
        r.push_back(eioei);
        ParamRow eioef = Set("eioef", {DOC_FLOAT(m_fFinalEOcpOffset)});
        eioef.constant = 1;
        eioef.ints = {DOC_INT(m_bFinalEOcpOffset)};
        r.push_back(eioef);
    }
    r.push_back(Flag("eiocenter", 1, {DOC_INT(m_bOcpCenter)}));
    r.push_back(Flag("eief", 1, {DOC_INT(m_bInitEFromCell)}));
    r.push_back(Flag("eho", 1, {DOC_INT(m_bHighEAtOcp)}));
    r.push_back(Flag("elo", 1, {DOC_INT(m_bLowEAtOcp)}));
    r.push_back(Flag("efo", 1, {DOC_INT(m_bFinalEAtOcp)}));
    r.push_back(Set("eiincr", {RunIncrement<0>}));
    r.push_back(Set("efincr", {RunIncrement<1>}));
    r.push_back(Set("ehincr", {RunIncrement<2>}));
    r.push_back(Set("elincr", {RunIncrement<3>}));
    AddNumbered(r, 2, 8, [](int n) { return Set("e" + std::to_string(n) + "incr", {RunIncrementRef(n + 2)}); });

    // Impedance.
    r.push_back(Set("fl", {PRESENT_FLOAT(m_fLowFreq)}));
    r.push_back(Set("fh", {PRESENT_FLOAT(m_fHighFreq)}));
    r.push_back(Set("mt", {PRESENT_FLOAT(m_fMeasTime)}));
    r.push_back(Set("cl1", {Cycles<5>}));
    r.push_back(Set("cl2", {Cycles<6>}));
    r.push_back(Set("cl3", {Cycles<7>}));
    r.push_back(Set("cl4", {Cycles<8>}));
    r.push_back(Set("cl5", {Cycles<9>}));
    {
        const char* const decades[] = {"ip1m", "ip100k", "ip10k", "ip1k",   "ip100",  "ip10",
                                       "ip1",  "ip01",   "ip001", "ip0001", "ip00001"};
        for (int b = 0; b < 11; ++b) r.push_back(Whole(decades[b], IntOp::Truncated, {PointsPerDecadeRef(b)}));
    }
    r.push_back(Whole("ibias", IntOp::Rounded, {PRESENT_INT(m_nIBias)}));

    // Probe, SECM and positioners.
    r.push_back(Set("withdraw", {PRESENT_FLOAT(m_fWithdrawDist)}));
    r.push_back(Set("maxincr", {PRESENT_FLOAT(m_fMaxIncr)}));
    r.push_back(Set("dist", {PRESENT_FLOAT(m_fXDistance)}));
    r.push_back(Set("xdist", {PRESENT_FLOAT(m_fXDistance)}));
    r.push_back(Set("ydist", {PRESENT_FLOAT(m_fYDistance)}));
    r.push_back(Set("incrdist", {PRESENT_FLOAT(m_fIncrDist)}));
    r.push_back(Set("incrtime", {PRESENT_FLOAT(m_fIncrTime)}));
    r.push_back(Set("ep", {PRESENT_FLOAT(m_fPulseE)}));
    r.push_back(Set("ep2", {PRESENT_FLOAT(m_fPulse2E)}));
    r.push_back(Set("tp", {PRESENT_FLOAT(m_fPulseDuration)}));
    r.push_back(Set("tp2", {PRESENT_FLOAT(m_fPulse2Duration)}));
    r.push_back(Set("td", {PRESENT_FLOAT(m_fDelayTime)}));
    r.push_back(Set("tol", {PRESENT_FLOAT(m_fTolerance)}));
    r.push_back(Flag("epon", 1, {PRESENT_INT(m_bProbePulse)}));
    r.push_back(Flag("epoff", 0, {PRESENT_INT(m_bProbePulse)}));
    r.push_back(Whole("conductor", IntOp::Rounded, {PRESENT_INT(m_nScanDirection)}));
    r.push_back(Flag("automotor", 0, {PRESENT_INT(m_nPositioner)}));
    r.push_back(Flag("stepper", 1, {PRESENT_INT(m_nPositioner)}));
    r.push_back(Flag("piezo", 2, {PRESENT_INT(m_nPositioner)}));
    r.push_back(Flag("xlong", 0, {PRESENT_INT(m_nLongMove)}));
    r.push_back(Flag("ylong", 1, {PRESENT_INT(m_nLongMove)}));
    r.push_back(Flag("originon", 1, {[](CLbDoc&) -> int32_t& { return g_appSettings.g_bReturnToOrigin; }}));
    r.push_back(Flag("originoff", 0, {[](CLbDoc&) -> int32_t& { return g_appSettings.g_bReturnToOrigin; }}));

    // Surface interrogation.
    r.push_back(Set("siei", {SegInitE<0>}));
    r.push_back(Set("siei2", {SegInitE<1>}));
    r.push_back(Set("sief", {SegFinalE<0>}));
    r.push_back(Set("sief2", {SegFinalE<1>}));
    r.push_back(Set("siv", {SegScanRate<0>}));
    r.push_back(Set("siv2", {SegScanRate<1>}));
    r.push_back(Set("siswpsi", {PRESENT_FLOAT(m_fSweepSampleInterval)}));
    r.push_back(Set("siswpsi2", {PRESENT_FLOAT(m_fSampleWidth)}));
    r.push_back(Set("sistpsi", {StepT<0>}));
    r.push_back(Set("sistpsi2", {StepT<1>}));
    r.push_back(Set("siqt", {PRESENT_FLOAT(m_fQuietTime)}));
    r.push_back(Set("siqt2", {PRESENT_FLOAT(m_fRunTime)}));
    r.push_back(Set("siseg", {PRESENT_FLOAT(m_fSegments)}));
    r.push_back(Set("siseg2", {Cycles<6>}));
    r.push_back(Set("sipw", {PRESENT_FLOAT(m_fPulseWidth)}));
    r.push_back(Set("sipw2", {PRESENT_FLOAT(m_fPulseWidth2)}));
    r.push_back(Whole("siswpstp", IntOp::Truncated, {PRESENT_INT(m_nScanDirection)}));
    r.push_back(Whole("siswpstp2", IntOp::Truncated, {PRESENT_INT(m_nSecmOption)}));
    {
        ParamRow delay = Set("sidelay", {PRESENT_FLOAT(m_fDelayTime)});
        delay.constant = 0;
        delay.ints = {PRESENT_INT(m_nPositioner)};
        r.push_back(delay);
        ParamRow ocp = Set("siocp", {PRESENT_FLOAT(m_fTolerance)});
        ocp.constant = 2;
        ocp.ints = {PRESENT_INT(m_nPositioner)};
        r.push_back(ocp);
    }
    r.push_back(Flag("simanual", 1, {PRESENT_INT(m_nPositioner)}));
    r.push_back(Add("sieiincr", {SegInitE<0>}));
    r.push_back(Add("siei2incr", {SegInitE<1>}));
    r.push_back(Add("siefincr", {SegFinalE<0>}));
    r.push_back(Add("sief2incr", {SegFinalE<1>}));

    // Noise.
    r.push_back(Flag("ecni", 0, {PRESENT_INT(m_nEcnMode)}));
    r.push_back(Flag("ecne", 1, {PRESENT_INT(m_nEcnMode)}));
    r.push_back(Flag("ecn2", 2, {PRESENT_INT(m_nEcnMode)}));
    r.push_back(Flag("ecngain1", 0, {PRESENT_INT(m_nSensIndex2)}));
    r.push_back(Flag("ecngain10", 1, {PRESENT_INT(m_nSensIndex2)}));
    r.push_back(Flag("ecngain100", 2, {PRESENT_INT(m_nSensIndex2)}));
    r.push_back(Flag("ecngain1000", 3, {PRESENT_INT(m_nSensIndex2)}));

    // Analysis settings.
    {
        const char* const names[] = {"bce1a", "bce1b", "bce2a", "bce2b", "bce3a",
                                     "bce3b", "bce4a", "bce4b", "bce5a", "bce5b"};
        for (int k = 0; k < 10; ++k) r.push_back(Set(names[k], {BaselineRangeRef(k)}));
    }
    r.push_back(Whole("bcorder", IntOp::Rounded, {DOC_INT(m_nBaselineOrder)}));
    r.push_back(Whole("bcalgor", IntOp::Rounded, {DOC_INT(m_nBaselineMethod)}));
    r.push_back(Set("peakwidth", {PRESENT_FLOAT(m_fPeakRange),
                                  [](CLbDoc& d) -> float& { return d.m_displayedParams.m_fPeakRange; }}));

    // Acquisition options.
    r.push_back(Flag("auxoff", 0, {PRESENT_INT(m_bAuxSignal)}));
    r.push_back(Flag("qcmon", 1, {PRESENT_INT(m_bQcm)}));
    r.push_back(Flag("qcmoff", 0, {PRESENT_INT(m_bQcm)}));
    r.push_back(Flag("indcell", 1, {PRESENT_INT(m_bIndependentCell)}));
    r.push_back(Flag("onecell", 0, {PRESENT_INT(m_bIndependentCell)}));
    return r;
}

#undef PRESENT_FLOAT
#undef PRESENT_INT
#undef DOC_FLOAT
#undef DOC_INT
#undef CHANNEL_FLOAT
#undef CHANNEL_INT

ChannelSlot& CurrentChannel(CLbDoc& doc)
{
    const int n = g_nCurrentChannel >= 1 && g_nCurrentChannel <= kChannelCount ? g_nCurrentChannel : 1;
    return doc.m_channels[n - 1];
}

void ClearOptions(CLbDoc& doc, uint32_t clears)
{
    if (clears & kEio) doc.m_bInitEAtOcp = 0;
    if (clears & kEioEi) doc.m_bInitEOcpOffset = 0;
    if (clears & kEioCenter) doc.m_bOcpCenter = 0;
    if (clears & kEief) doc.m_bInitEFromCell = 0;
    if (clears & kEho) doc.m_bHighEAtOcp = 0;
    if (clears & kElo) doc.m_bLowEAtOcp = 0;
    if (clears & kEfo) doc.m_bFinalEAtOcp = 0;
    if (clears & kEioEf) doc.m_bFinalEOcpOffset = 0;
}

int ApplyRow(const ParamRow& row, CLbDoc& doc, const CMacroRunState& s)
{
    const float v = s.m_fValue;
    for (FloatRef f : row.floats) {
        if (row.floatOp == FloatOp::Add) f(doc) += v;
        else f(doc) = v;
    }
    int32_t whole = row.constant;
    if (row.intOp == IntOp::Rounded) whole = MacroRounded(v);
    if (row.intOp == IntOp::Truncated) whole = MacroTruncated(v);
    for (IntRef i : row.ints) i(doc) = whole;
    if (row.channelFloat) row.channelFloat(CurrentChannel(doc)) = v;
    if (row.channelInt) row.channelInt(CurrentChannel(doc)) = whole;
    ClearOptions(doc, row.clears);
    return 1;
}

// ---------------------------------------------------------------- commands with a rule

int ScanRateIncrement(CLbDoc& doc, CMacroRunState& s)
{
    float& rate = doc.m_presentParams.m_fScanRate;
    rate += s.m_fValue;
    if (rate > 10000.0f) rate = 10000.0f;
    if (rate < 0.0f) rate -= s.m_fValue; // a negative rate is undone
    return 1;
}

int Polarity(CLbDoc& doc, CMacroRunState& s)
{
    float polarity;
    if (MacroKeywordEquals(s.m_strParameter, "p")) polarity = 1.0f;
    else if (MacroKeywordEquals(s.m_strParameter, "n")) polarity = 0.0f;
    else return 1;
    doc.m_presentParams.m_fInitPN = polarity;
    CurrentChannel(doc).m_fInitPN = polarity;
    return 1;
}

int Sensitivity(CLbDoc& doc, CMacroRunState& s)
{
    ParamSet& p = doc.m_presentParams;
    CParamSmD record;
    record.m_nTechnique = p.m_nTechnique;
    record.m_nModel = doc.m_nModel;
    record.m_nSensIndex = p.m_nSensIndex;
    record.m_fSensitivity = s.m_fValue;
    record.SetSensitivityIndex();
    p.m_fSensitivity = record.m_fSensitivity;
    p.m_nSensIndex = record.m_nSensIndex;
    CurrentChannel(doc).m_nSensIndex = record.m_nSensIndex;
    p.m_bAutoSensitivity = 0;
    if (p.m_nTechnique == TECH_IMPT || p.m_nTechnique == TECH_IMPE) doc.m_nImpBandSens[1] = record.m_nSensIndex + 1;
    return 1;
}

int Sensitivity2(CLbDoc& doc, CMacroRunState& s)
{
    ParamSet& p = doc.m_presentParams;
    p.m_nSensIndex2 = 5;
    p.m_fSensitivity2 = 1e-6f;
    CParamSmD record;
    record.m_nModel = doc.m_nModel;
    record.m_nSensIndex2 = p.m_nSensIndex2;
    record.m_fSensitivity2 = s.m_fValue;
    record.SetSensitivityIndex2();
    p.m_fSensitivity2 = record.m_fSensitivity2;
    p.m_nSensIndex2 = record.m_nSensIndex2;
    p.m_bAutoSensitivity = 0;
    return 1;
}

int AutoSensitivity(CLbDoc& doc, CMacroRunState&)
{
    ParamSet& p = doc.m_presentParams;
    switch (p.m_nTechnique) {
    case TECH_CV:
    case TECH_LSV:
    case TECH_TAFEL:
        if (p.m_fScanRate <= 0.01f) p.m_bAutoSensitivity = 1;
        break;
    case TECH_ACV: p.m_bAutoSensitivity = 1; break;
    case TECH_IMP:
        for (int32_t& slot : doc.m_nImpBandSens) slot = 0;
        break;
    case TECH_IMPT:
    case TECH_IMPE: doc.m_nImpBandSens[1] = 0; break;
    default: break;
    }
    return 1;
}

int AuxOn(CLbDoc& doc, CMacroRunState&)
{
    ParamSet& p = doc.m_presentParams;
    switch (p.m_nTechnique) {
    case TECH_CV:
    case TECH_LSV:
        if (p.m_fScanRate <= 0.25001f) p.m_bAuxSignal = 1;
        break;
    case TECH_CA:
    case TECH_IT:
        if (p.m_fSampleInterval >= 0.005f || p.m_fSweepSampleInterval >= 0.005f) p.m_bAuxSignal = 1;
        break;
    case TECH_CP:
        if (p.m_fSampleInterval >= 0.0005f) p.m_bAuxSignal = 1;
        break;
    default: break;
    }
    if (p.m_bElectrodeOn[1] || p.m_bElectrodeScan[0] || p.m_bE2DiffScan) p.m_bAuxSignal = 0;
    return 1;
}

// The frequency limits of the fast impedance modes, in single precision: only values above
// a limit change.
void LimitFrequencies(ParamSet& p, float highest)
{
    if (p.m_fHighFreq > highest) p.m_fHighFreq = highest;
    if (p.m_fLowFreq > p.m_fHighFreq / 10.0f) p.m_fLowFreq = p.m_fHighFreq / 10.0f;
}

int ImpedanceFt(CLbDoc& doc, CMacroRunState&)
{
    ParamSet& p = doc.m_presentParams;
    p.m_bImpedanceFt = 1;
    p.m_nImpedanceMode = 0;
    LimitFrequencies(p, 100000.0f);
    return 1;
}

int ImpedanceSingle(CLbDoc& doc, CMacroRunState&)
{
    doc.m_presentParams.m_bImpedanceFt = 0;
    doc.m_presentParams.m_nImpedanceMode = 1;
    return 1;
}

int ImpedanceGs(CLbDoc& doc, CMacroRunState&)
{
    ParamSet& p = doc.m_presentParams;
    p.m_bImpedanceFt = 0;
    p.m_nImpedanceMode = 2;
    LimitFrequencies(p, 10000.0f);
    return 1;
}

int ImpedanceAutoSensitivity(CLbDoc& doc, CMacroRunState&)
{
    for (int32_t& slot : doc.m_nImpBandSens) slot = 0;
    return 1;
}

int ImpedanceSensitivity(CLbDoc& doc, CMacroRunState& s, int slot)
{
    doc.m_nImpBandSens[slot] = s.m_fValue == 0.0f ? 0 : ImpedanceSensitivityIndex(doc, s.m_fValue);
    return 1;
}

int Direction(CLbDoc& doc, CMacroRunState& s)
{
    const char* const words[] = {"x", "y", "z"};
    for (int k = 0; k < 3; ++k)
        if (MacroKeywordEquals(s.m_strParameter, words[k])) doc.m_presentParams.m_nScanDirection = k;
    return 1;
}

int SecmMode(CLbDoc& doc, CMacroRunState& s)
{
    const char* const words[] = {"i", "E", "ci", "imp"};
    for (int k = 0; k < 4; ++k)
        if (MacroKeywordEquals(s.m_strParameter, words[k])) doc.m_presentParams.m_nSecmMode = k;
    return 1;
}

int FullCycleOn(CLbDoc& doc, CMacroRunState&)
{
    ParamSet& p = doc.m_presentParams;
    p.m_bFullCycle = 1;
    p.m_bFinalE = 1;
    p.m_fFinalE = p.m_fInitE;
    return 1;
}

// "tcprevt"/"taprevt": the time of the last point of the displayed range; with nothing
// displayed the time stays as it was.
int PreviousTime(CLbDoc& doc, CMacroRunState&, int entry)
{
    const int32_t last = doc.m_presentParams.m_nLastIndex - 1;
    if (last < 0 || size_t(last) >= doc.m_pXRaw.size()) return 1;
    doc.m_presentParams.m_fStepT[entry] = doc.m_pXRaw[size_t(last)];
    return 1;
}

} // namespace

int32_t ImpedanceSensitivityIndex(CLbDoc& doc, float value)
{
    CParamSmD record;
    record.m_nModel = doc.m_nModel;
    record.m_nTechnique = doc.m_presentParams.m_nTechnique;
    record.m_fSensitivity = value;
    record.SetSensitivityIndex();
    return record.m_nSensIndex + 2;
}

void RegisterParameterMacroCommands()
{
    static const std::vector<ParamRow> rows = BuildRows();
    for (const ParamRow& row : rows) {
        const ParamRow* r = &row;
        RegisterMacroCommand(row.keyword, [r](CLbDoc& d, CMacroRunState& s) { return ApplyRow(*r, d, s); });
    }
    RegisterMacroCommand("vincr", ScanRateIncrement);
    RegisterMacroCommand("pn", Polarity);
    RegisterMacroCommand("sens", Sensitivity);
    RegisterMacroCommand("sens2", Sensitivity2);
    for (int n = 3; n <= 8; ++n)
        RegisterMacroCommand("sens" + std::to_string(n), [](CLbDoc&, CMacroRunState&) { return 1; });
    RegisterMacroCommand("autosens", AutoSensitivity);
    RegisterMacroCommand("auxon", AuxOn);
    RegisterMacroCommand("impft", ImpedanceFt);
    RegisterMacroCommand("impsf", ImpedanceSingle);
    RegisterMacroCommand("impgs", ImpedanceGs);
    RegisterMacroCommand("impautosens", ImpedanceAutoSensitivity);
    for (int slot = 0; slot <= 10; ++slot)
        RegisterMacroCommand("impsens" + std::to_string(slot),
                             [slot](CLbDoc& d, CMacroRunState& s) { return ImpedanceSensitivity(d, s, slot); });
    RegisterMacroCommand("dir", Direction);
    RegisterMacroCommand("secmmode", SecmMode);
    RegisterMacroCommand("fullcycleon", FullCycleOn);
    RegisterMacroCommand("tcprevt", [](CLbDoc& d, CMacroRunState& s) { return PreviousTime(d, s, 0); });
    RegisterMacroCommand("taprevt", [](CLbDoc& d, CMacroRunState& s) { return PreviousTime(d, s, 1); });
}

} // namespace qrx
