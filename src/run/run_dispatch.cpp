#include "run/run_dispatch.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "document/retrieve_format.h"
#include "run/run_engine.h"
#include "techniques/technique_catalogue.h"
#include "techniques/technique_id.h"

namespace qrx {

namespace {

using Pred = bool (*)(const CRunEngine&, const TwoChannelFlags&);

enum RowFlag : uint8_t {
    kTwo = 1,      // two channels
    kMode = 2,     // live mode 2 becomes 1
    kProbe = 4,    // probe-run flags
    kStep = 8,     // step codes and time axis of CA and CC
    kCharge = 16,  // charge full scale of CC
    kRotator = 32, // the rotator keeps running after the loop
};

struct Row {
    int technique;
    Pred when;
    RunLoop loop;
    uint8_t flags;
};

constexpr bool Always(const CRunEngine&, const TwoChannelFlags&) { return true; }
constexpr bool AnyE2(const CRunEngine&, const TwoChannelFlags& f) { return f.secondChannel || f.e2Scan || f.e2Offset; }
constexpr bool SwappedDual(const CRunEngine& e, const TwoChannelFlags& f)
{
    return AnyE2(e, f) && e.m_bSwapElectrodes && !f.e2Scan && !f.e2Offset;
}
constexpr bool ChannelOrScan(const CRunEngine&, const TwoChannelFlags& f) { return f.secondChannel || f.e2Scan; }
bool AuxSignal(const CRunEngine& e, const TwoChannelFlags&) { return e.m_block.I(175) != 0; }
constexpr bool SecondElectrode(const CRunEngine&, const TwoChannelFlags& f) { return f.secondElectrode != 0; }
bool CpTwoSignals(const CRunEngine& e, const TwoChannelFlags&) { return e.m_block.I(175) != 0 || e.m_bTwoChannel; }
constexpr bool ImpFt(const CRunEngine& e, const TwoChannelFlags&) { return e.m_nImpMode == 0; }
constexpr bool ImpAscending(const CRunEngine& e, const TwoChannelFlags&)
{
    return e.m_nImpMode == 1 && e.m_nImpPointsPerDecade[10] == 99;
}
constexpr bool ImpSweep(const CRunEngine& e, const TwoChannelFlags&) { return e.m_nImpMode == 1; }
constexpr bool ImpGalvanostatic(const CRunEngine& e, const TwoChannelFlags&) { return e.m_nImpMode == 2; }
constexpr bool Kind01(const CRunEngine& e, const TwoChannelFlags&)
{
    return e.m_nProbeScanKind == 0 || e.m_nProbeScanKind == 1;
}
constexpr bool Kind2(const CRunEngine& e, const TwoChannelFlags&) { return e.m_nProbeScanKind == 2; }
constexpr bool Kind3(const CRunEngine& e, const TwoChannelFlags&) { return e.m_nProbeScanKind == 3; }
constexpr bool Kind4(const CRunEngine& e, const TwoChannelFlags&) { return e.m_nProbeScanKind == 4; }
constexpr bool Noise01(const CRunEngine& e, const TwoChannelFlags&)
{
    return e.m_nNoiseMode == 0 || e.m_nNoiseMode == 1;
}
constexpr bool Noise2(const CRunEngine& e, const TwoChannelFlags&) { return e.m_nNoiseMode == 2; }

using L = RunLoop;

// Per technique, the first row whose condition holds decides; a technique without a row that
// holds has no loop.
const Row kRows[] = {
    {TECH_CV, SwappedDual, L::CvDualSwapped, kTwo | kMode},
    {TECH_CV, AnyE2, L::CvDual, kTwo | kMode},
    {TECH_CV, AuxSignal, L::CvDual, kMode},
    {TECH_CV, Always, L::Cv, 0},
    {TECH_LSV, SwappedDual, L::CvDualSwapped, kTwo | kMode},
    {TECH_LSV, AnyE2, L::CvDual, kTwo | kMode},
    {TECH_LSV, AuxSignal, L::CvDual, kMode},
    {TECH_LSV, Always, L::Cv, 0},
    {TECH_SCV, ChannelOrScan, L::ScvDual, kTwo | kMode},
    {TECH_SCV, Always, L::Scv, 0},
    {TECH_TAFEL, Always, L::Tafel, 0},
    {TECH_CA, ChannelOrScan, L::CaDual, kTwo | kMode | kStep},
    {TECH_CA, AuxSignal, L::CaDual, kMode | kStep},
    {TECH_CA, Always, L::Ca, kStep},
    {TECH_CC, Always, L::Cc, kStep | kCharge},
    {TECH_DPV, ChannelOrScan, L::PulseDual, kTwo | kMode},
    {TECH_DPV, Always, L::Pulse, 0},
    {TECH_NPV, ChannelOrScan, L::PulseDual, kTwo | kMode},
    {TECH_NPV, Always, L::Pulse, 0},
    {TECH_SWV, ChannelOrScan, L::SwvDual, kTwo | kMode},
    {TECH_SWV, Always, L::Swv, 0},
    {TECH_ACV, Always, L::Acv, 0},
    {TECH_SHACV, Always, L::Acv, 0},
    {TECH_IT, SecondElectrode, L::AmperometryDual, kTwo | kMode},
    {TECH_IT, AuxSignal, L::AmperometryDual, kMode},
    {TECH_IT, Always, L::Amperometry, 0},
    {TECH_BE, Always, L::Be, 0},
    {TECH_HMV, Always, L::Hmv, kRotator},
    {TECH_IMP, ImpFt, L::ImpedanceFt, kMode},
    {TECH_IMP, ImpAscending, L::ImpedanceAscending, kMode},
    {TECH_IMP, ImpSweep, L::Impedance, kMode},
    {TECH_IMP, ImpGalvanostatic, L::ImpedanceGalvanostatic, kMode},
    {TECH_CP, CpTwoSignals, L::CpDual, kMode},
    {TECH_CP, Always, L::Cp, 0},
    {TECH_PSA, Always, L::Psa, 0},
    {TECH_IMPT, Always, L::ImpedanceTimeOrPotential, kMode},
    {TECH_IMPE, Always, L::ImpedanceTimeOrPotential, kMode},
    {TECH_DPA, ChannelOrScan, L::DpaDual, kTwo | kMode},
    {TECH_DPA, Always, L::Dpa, 0},
    {TECH_TPA, ChannelOrScan, L::TpaDual, kTwo | kMode},
    {TECH_TPA, Always, L::Tpa, 0},
    {TECH_DDPA, Always, L::Ddpa, kTwo | kMode},
    {TECH_CPCR, Always, L::Cpcr, 0},
    {TECH_DNPV, Always, L::Dnpv, 0},
    {TECH_SECM, Kind01, L::SecmImaging, kProbe},
    {TECH_SECM, Kind2, L::SecmImagingConstantCurrent, kProbe},
    {TECH_SECM, Kind3, L::SecmImagingImpedance, kProbe},
    {TECH_SECM, Kind4, L::SecmImagingConstantImpedance, kProbe},
    {TECH_PAC, Always, L::ProbeApproachCurve, kProbe},
    {TECH_PSC, Kind01, L::ProbeScanCurve, kProbe},
    {TECH_PSC, Kind2, L::ProbeScanCurveConstantCurrent, kProbe},
    {TECH_PSC, Kind3, L::ProbeScanCurveImpedance, kProbe},
    {TECH_PSC, Kind4, L::ProbeScanCurveConstantImpedance, kProbe},
    {TECH_OCPT, Always, L::Ocpt, 0},
    {TECH_SSF, AuxSignal, L::SsfDual, 0},
    {TECH_SSF, Always, L::Ssf, 0},
    {TECH_STEP, Always, L::Step, 0},
    {TECH_SSTEP, Always, L::Sstep, 0},
    {TECH_ISTEP, Always, L::Istep, 0},
    {TECH_IPAD, Always, L::Ipad, 0},
    {TECH_SPC, Always, L::SurfacePatternedConditioning, 0},
    {TECH_SWG, Always, L::Swg, 0},
    {TECH_ECN, Noise01, L::Ecn, 0},
    {TECH_ECN, Noise2, L::EcnDual, 0},
    {TECH_SMPL, Always, L::Smpl, 0},
    {TECH_SISECM, Always, L::Sisecm, 0},
    {TECH_LVDT, Always, L::Lvdt, 0},
    {TECH_FTACV, Always, L::Ftacv, 0},
    {TECH_ZCCC, Always, L::ZProbeConstantCurrent, 0},
    {TECH_ACTB, Always, L::Actb, 0},
};

constexpr const char* kLoopNames[] = {
    "",
    "RunCv",
    "RunCvDual",
    "RunCvDualSwapped",
    "RunScv",
    "RunScvDual",
    "RunTafel",
    "RunCa",
    "RunCaDual",
    "RunCc",
    "RunPulse",
    "RunPulseDual",
    "RunSwv",
    "RunSwvDual",
    "RunAcv",
    "RunAmperometry",
    "RunAmperometryDual",
    "RunBe",
    "RunHmv",
    "RunImpedanceFt",
    "RunImpedance",
    "RunImpedanceAscending",
    "RunImpedanceGalvanostatic",
    "RunCp",
    "RunCpDual",
    "RunPsa",
    "RunImpedanceTimeOrPotential",
    "RunDpa",
    "RunDpaDual",
    "RunTpa",
    "RunTpaDual",
    "RunDdpa",
    "RunCpcr",
    "RunDnpv",
    "RunSecmImaging",
    "RunSecmImagingConstantCurrent",
    "RunSecmImagingImpedance",
    "RunSecmImagingConstantImpedance",
    "RunProbeApproachCurve",
    "RunProbeScanCurve",
    "RunProbeScanCurveConstantCurrent",
    "RunProbeScanCurveImpedance",
    "RunProbeScanCurveConstantImpedance",
    "RunOcpt",
    "RunSsf",
    "RunSsfDual",
    "RunStep",
    "RunSstep",
    "RunIstep",
    "RunIpad",
    "RunSurfacePatternedConditioning",
    "RunSwg",
    "RunEcn",
    "RunEcnDual",
    "RunSmpl",
    "RunSmplDiagnostic",
    "RunSisecm",
    "RunLvdt",
    "RunFtacv",
    "RunZProbeConstantCurrent",
    "RunActb",
};
static_assert(std::size(kLoopNames) == static_cast<size_t>(RunLoop::Count));

constexpr int32_t kFixed = kRetrieveKeepFixed;
constexpr int32_t kThin = kRetrieveKeepThinning;
constexpr int32_t kMean = kRetrieveKeepAveraging;
constexpr uint8_t kCurve1Latest = 1 << 1; // the second curve: the latest value of the group

struct LoopRecordRow {
    RunLoop loop;
    LoopRecord record;
};

// What each loop logs a point and how it keeps its points; the loops that log the auxiliary
// signal (in place of a second channel, or beside the current) when the option is on. The probe loops (whose techniques
// Retrieve refuses) and the loops that log nothing say nothing.
constexpr LoopRecordRow kLoopRecords[] = {
    {L::Cv, {2, kThin}},
    {L::CvDual, {3, kThin, 0, false, 0, true}},
    {L::CvDualSwapped, {3, kThin}},
    {L::Scv, {2, kThin}},
    {L::ScvDual, {3, kThin}},
    {L::Tafel, {2, kThin}},
    {L::Ca, {2, kThin}},
    {L::CaDual, {3, kThin, 0, false, 0, true}},
    {L::Cc, {2, kThin}},
    {L::Pulse, {2, kThin}},
    {L::PulseDual, {3, kThin}},
    {L::Swv, {4, kFixed}},
    {L::SwvDual, {7, kFixed}},
    {L::Acv, {4, kFixed}},
    // A full buffer keeps the later point of each pair, as it stands.
    {L::Amperometry, {2, kMean, 0, true}},
    {L::AmperometryDual, {3, kMean, 0, true, 0, true}},
    // The charge of a stored point is the one at its last reading, its current the readings'
    // mean; a full buffer keeps every second point as it is.
    {L::Be, {3, kMean, 1 << 0, true}},
    {L::Hmv, {2, kThin}},
    {L::ImpedanceFt, {3, kThin}},
    {L::Impedance, {3, kThin}},
    {L::ImpedanceAscending, {3, kThin}},
    {L::ImpedanceGalvanostatic, {3, kThin}},
    {L::Cp, {2, kMean}},
    {L::CpDual, {3, kMean, kCurve1Latest, false, 0, true}},
    {L::Psa, {2, kMean}},
    {L::ImpedanceTimeOrPotential, {3, kThin}},
    {L::Dpa, {3, kMean}},
    {L::DpaDual, {3, kMean}},
    {L::Tpa, {2, kMean}},
    {L::TpaDual, {3, kMean}},
    {L::Ddpa, {5, kMean}},
    {L::Cpcr, {2, kMean}},
    {L::Dnpv, {2, kThin}},
    {L::Ocpt, {2, kMean}},
    {L::Ssf, {2, kThin, 0, false, 12}},
    {L::SsfDual, {3, kThin, 0, false, 12, true}},
    {L::Step, {2, kThin}},
    {L::Istep, {2, kMean}},
    {L::Ipad, {2, kMean}},
    {L::Ecn, {2, kMean}},
    {L::EcnDual, {3, kMean, kCurve1Latest}},
    {L::Smpl, {2, kThin}},
    {L::SmplDiagnostic, {2, kThin}},
    {L::Sisecm, {2, kThin}},
    {L::Lvdt, {3, kThin}},
    {L::Ftacv, {2, kThin}},
    {L::Actb, {2, kMean, 0, true}},
};

std::array<RunLoopFn, static_cast<size_t>(RunLoop::Count)>& Loops()
{
    static std::array<RunLoopFn, static_cast<size_t>(RunLoop::Count)> loops;
    return loops;
}

// The built-in loops join before the first registration or look-up (one thread).
void EnsureBuiltIns()
{
    static bool done = false;
    if (done) return;
    done = true;
    RegisterBuiltInRunLoops();
}

} // namespace

const char* RunLoopName(RunLoop loop)
{
    const int k = static_cast<int>(loop);
    return (k >= 0 && k < static_cast<int>(RunLoop::Count)) ? kLoopNames[k] : "";
}

bool RegisterRunLoop(RunLoop id, RunLoopFn fn)
{
    EnsureBuiltIns();
    const int k = static_cast<int>(id);
    if (k <= 0 || k >= static_cast<int>(RunLoop::Count)) return true;
    Loops()[static_cast<size_t>(k)] = std::move(fn);
    return true;
}

const RunLoopFn* FindRunLoop(RunLoop id)
{
    EnsureBuiltIns();
    const int k = static_cast<int>(id);
    if (k <= 0 || k >= static_cast<int>(RunLoop::Count)) return nullptr;
    const RunLoopFn& fn = Loops()[static_cast<size_t>(k)];
    return fn ? &fn : nullptr;
}

DispatchChoice ChooseRunLoop(const CRunEngine& e, const TwoChannelFlags& flags)
{
    DispatchChoice c;
    for (const Row& row : kRows) {
        if (row.technique != e.m_nTechnique || !row.when(e, flags)) continue;
        c.loop = row.loop;
        c.twoChannel = (row.flags & kTwo) != 0;
        c.liveMode = (row.flags & kMode) != 0;
        c.probeFlags = (row.flags & kProbe) != 0;
        c.stepCodes = (row.flags & kStep) != 0;
        c.chargeScale = (row.flags & kCharge) != 0;
        c.rotatorAfter = (row.flags & kRotator) != 0;
        // The two-signal sweep logs a second channel, and chronopotentiometry under current
        // control the current, in the auxiliary signal's place.
        const bool secondInItsPlace = (row.loop == L::CvDual && flags.secondChannel) ||
                                      (row.loop == L::CpDual && e.m_bTwoChannel);
        c.auxSignal = RecordOfLoop(row.loop).auxSignal && !secondInItsPlace;
        break;
    }
    return c;
}

DispatchChoice PlannedRunLoop(const CRunEngine& e)
{
    TwoChannelFlags planned = TwoChannelFlagsOf(e);
    NarrowTwoChannelFlags(planned, e.m_nTechnique, e.m_nProbeScanKind);
    return ChooseRunLoop(e, planned);
}

std::vector<RunLoop> RunLoopsOf(int technique)
{
    std::vector<RunLoop> loops;
    for (const Row& row : kRows)
        if (row.technique == technique && std::find(loops.begin(), loops.end(), row.loop) == loops.end())
            loops.push_back(row.loop);
    return loops;
}

const LoopRecord& RecordOfLoop(RunLoop loop)
{
    static const LoopRecord none{};
    for (const LoopRecordRow& r : kLoopRecords)
        if (r.loop == loop) return r.record;
    return none;
}

std::string MissingLoopText(int technique)
{
    CTechName name;
    name.m_nId = technique;
    name.m_strAbbrev = std::to_string(technique);
    name.m_strName = "Technique";
    name.Describe();
    return name.m_strName + " (" + name.m_strAbbrev + ") cannot be run by this version of the program.";
}

} // namespace qrx
