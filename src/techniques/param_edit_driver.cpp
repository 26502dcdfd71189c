#include "techniques/param_edit_driver.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <type_traits>

#include "platform/text/checked_number.h"
#include "platform/ui/message_box.h"
#include "techniques/dialogs/ac_dialogs.h"
#include "techniques/dialogs/amperometric_dialogs.h"
#include "techniques/dialogs/galvanostatic_dialogs.h"
#include "techniques/dialogs/impedance_dialogs.h"
#include "techniques/dialogs/probe_dialogs.h"
#include "techniques/dialogs/pulse_dialogs.h"
#include "techniques/dialogs/step_dialogs.h"
#include "techniques/dialogs/sweep_dialogs.h"
#include "techniques/param_edit_protocol.h"
#include "techniques/param_sm_c.h"
#include "techniques/param_sm_d.h"
#include "techniques/technique_catalogue.h"

namespace qrx {

namespace {

// One binding of a record field to a dialog member: `in` copies the field into the member
// (before the dialog runs), otherwise the member goes back into the field (after OK).
void Sync(int& field, int& member, bool in)
{
    if (in) member = field;
    else field = member;
}

// The swap-electrodes box only holds for scan rates up to 25 V/s.
void ApplySwapRule(ParamSmFields& r)
{
    if (double(r.m_fScanRate) > 25.0) r.m_bSwapElectrodes = 0;
}

// ---- the bindings of each dialog, both directions in one place ----

// The sweep dialogs copy what their tables name; the two-channel ones also the three
// "Electrode 2" flags their radio group shows.
template <const DialogTable<SweepFields>& (*Table)(), bool Electrode2Flags = false>
void SyncSweep(ParamSmFields& r, SweepFields& d, bool in)
{
    SyncRows(r, d, Table(), in);
    if (!Electrode2Flags) return;
    Sync(r.m_bE2On, d.m_bE2On, in);
    Sync(r.m_bE2Scan, d.m_bE2Scan, in);
    Sync(r.m_bE2DiffScan, d.m_bE2DiffScan, in);
}

// A dialog whose table names every record field it copies.
template <class T>
struct TableFieldsOf;
template <class F>
struct TableFieldsOf<const DialogTable<F>& (*)()> {
    using type = F;
};

template <auto Table>
void SyncTable(ParamSmFields& r, typename TableFieldsOf<decltype(Table)>::type& d, bool in)
{
    SyncRows(r, d, Table(), in);
}

// ---- galvanostatic ----

// The auxiliary-signal radio group of chronopotentiometry from and to its two flags:
// 2 (current control) wins over 1 (external voltage); 0 when neither is set.
void SyncAuxSignal(ParamSmFields& r, GalvanostaticFields& d, bool in)
{
    if (in) {
        d.m_nAuxSignal = r.m_bAuxCurrentControl ? 2 : r.m_bAuxRecording ? 1 : 0;
        return;
    }
    r.m_bAuxRecording = d.m_nAuxSignal == 1 ? 1 : 0;
    r.m_bAuxCurrentControl = d.m_nAuxSignal == 2 ? 1 : 0;
}

void SyncCp(ParamSmFields& r, GalvanostaticFields& d, bool in)
{
    SyncRows(r, d, CpSmCTable(), in);
    SyncAuxSignal(r, d, in);
}

// The stripping current is a magnitude: a negative one is made positive before the dialog
// opens, and stays so whatever the user does.
void StrippingCurrentMagnitude(ParamSmFields& r) { r.m_fCurrent = std::fabs(r.m_fCurrent); }

// ---- amperometric ----

// The count of current scales (1..3) as the list position count - 1.
template <auto Table>
void SyncWithScales(ParamSmFields& r, AmperometricFields& d, bool in)
{
    SyncRows(r, d, Table(), in);
    if (in) d.m_nScales = r.m_nScalesDuringRun - 1;
    else r.m_nScalesDuringRun = d.m_nScales + 1;
}

void SyncTpaSm02B(ParamSmFields& r, AmperometricFields& d, bool in)
{
    SyncWithScales<TpaSm02BTable>(r, d, in);
    Sync(r.m_bExtTrigger, d.m_bExtTrigger, in);
    if (in) d.m_nSensList = 1; // the twelve decades from 0.1 A/V
}

// Both i-t intervals hold the sample interval the user gave.
void SampleIntervalToTimeInterval(ParamSmFields& r) { r.m_fTimeInterval = r.m_fSampleInterval; }
// The Z probe constant current control edits the time interval; its run reads the sample interval.
void TimeIntervalToSampleInterval(ParamSmFields& r) { r.m_fSampleInterval = r.m_fTimeInterval; }

// ---- A.C. ----

// A value kept in the record against a list of the values it may take: the position of an
// exactly equal value, or none (-1); after OK a position that names no value keeps the field.
void SyncByValue(float& field, int& position, const std::vector<int>& values, bool in)
{
    if (in) {
        position = -1;
        for (size_t k = 0; k < values.size(); ++k)
            if (field == float(values[k])) position = int(k);
        return;
    }
    if (position >= 0 && size_t(position) < values.size()) field = float(values[size_t(position)]);
}

void SyncFtAcv(ParamSmFields& r, AcFields& d, bool in)
{
    SyncRows(r, d, FtAcvTable(), in);
    SyncByValue(r.m_fTolerance, d.m_nTotalPoints, FtTotalPointsValues(), in);
    SyncByValue(r.m_fRunTime, d.m_nPointsPerSine, FtPointsPerSineValues(), in);
}

// ---- impedance ----

// The cycle counts of the low bands are held in floats and shown rounded by a tenth (4.95 as
// 5, 4.85 as 4); the band sensitivities are edited in the sub-dialog.
void SyncImp(ParamSmFields& r, ImpedanceFields& d, bool in)
{
    SyncRows(r, d, ImpSmDTable(), in);
    for (size_t b = 6; b < 11; ++b) {
        float& field = r.m_fAvrgCycles[b];
        int& member = d.m_nBandCycles[b - 6];
        if (in) member = WholeNumber(field + 0.1f);
        else field = float(member);
    }
    for (size_t b = 0; b < 11; ++b) Sync(r.m_nImpSens[b], d.m_nBandSens[b], in);
}

// ---- scanning probe ----

// The three-button mode groups (amperometry, potentiometry, impedance) of the first imaging
// and scan curve dialogs: impedance (3) is the third button, and the third button stores 3.
// With no button checked (a mode the group does not offer, such as 4) the mode is kept.
void SyncThreeButtonMode(int& field, int& member, bool in)
{
    if (in) member = field == 3 ? 2 : field;
    else if (member == 2) field = 3;
    else if (member == 0 || member == 1) field = member;
}

void SyncSecm(ParamSmFields& r, ProbeFields& d, bool in)
{
    SyncRows(r, d, SecmSmCTable(), in);
    SyncThreeButtonMode(r.m_nSecmMode, d.m_nMode, in);
}

// The approach and scan curves copy the second current's flag, which the Z probe control's
// table shows without copying it.
void SyncPac(ParamSmFields& r, ProbeFields& d, bool in)
{
    SyncRows(r, d, PacSmCTable(), in);
    Sync(r.m_bI2On, d.m_bI2On, in);
}

void SyncPac2(ParamSmFields& r, ProbeFields& d, bool in)
{
    SyncRows(r, d, PacSm2CTable(), in);
    Sync(r.m_bI2On, d.m_bI2On, in);
    Sync(r.m_nMotor, d.m_nMotor, in); // this group: 0 stepper, 1 piezo
}

void SyncPsc(ParamSmFields& r, ProbeFields& d, bool in)
{
    SyncRows(r, d, PxcSmCTable(), in);
    Sync(r.m_bI2On, d.m_bI2On, in);
    SyncThreeButtonMode(r.m_nSecmMode, d.m_nMode, in);
}

// The second scan curve dialog measures impedance from 1000 Hz up.
void ScanCurveFrequencyFloor(ParamSmFields& r)
{
    if (r.m_fFrequency < 1000.0f) r.m_fFrequency = 1000.0f;
}

// Runs one dialog: `before` adjusts the record, `sync` binds both ways, `after` derives
// fields after OK. Returns 0 unless the dialog ended with OK, 1 after OK.
template <class D, class R, class Sync_, class Before, class After>
int RunDialog(R& r, Sync_ sync, Before before, After after)
{
    return RunProtocolDialog<D>(r, sync, before, after) == EditOutcome::Edited ? 1 : 0;
}

void Nothing(ParamSmFields&) {}
void SegmentsToCycles(ParamSmFields& r) { r.m_fCycles = r.m_fSegments; }
// The dialogs that edit the cycles themselves: the run counts its segments, steps or cycles in
// the present set's segment count, which the record's segments are copied to.
void CyclesToSegments(ParamSmFields& r) { r.m_fSegments = r.m_fCycles; }

// The technique's case. A technique whose dialog this build lacks is left alone: the user is
// told so and the edit ends without changing anything.
// ---- what the two record generations do differently around the same dialogs ----

// The rules of the predecessor's edits that the record in use does not have, and the few it
// has in another form. The dialog classes that differ (cyclic voltammetry, A.C. impedance)
// come from ParamSmCDialogCases.
struct GenerationRules {
    // CV, LSV: auxiliary recording only up to 0.25 V/s, and then at least 1 mV per point.
    bool sweepAuxRules;
    // LSV two channels: the auto-sensitivity rule runs again after OK (otherwise the dialog's
    // choice stands).
    bool lsvTwoAutoSensAfter;
    // CA, i-t: auxiliary recording needs a sample interval of at least this (0: no rule).
    double auxIntervalMin;
    // CP: the auxiliary choice needs a data storage interval of 0.5 ms.
    bool cpAuxInterval;
    // SSF: auxiliary recording only up to 0.2 V/s sweeps and 5 ms step sampling.
    bool ssfAuxRules;
};
constexpr GenerationRules kInUseRules{false, true, 0.0, false, false};
constexpr GenerationRules kPredecessorRules{true, false, 0.004999, true, true};

template <class R>
constexpr const GenerationRules& RulesOf()
{
    return std::is_same_v<R, CParamSmC> ? kPredecessorRules : kInUseRules;
}

ParamSmCDialogCases g_smcCases;

// What Setup > Parameters says for a technique whose dialog this build does not have yet; the
// edit ends without a change.
EditOutcome NotBuilt(int technique)
{
    platform::MessageBox(ParamDialogNotBuiltMessage(technique), "Parameters", platform::MbButtons::Ok,
                         platform::MbIcon::Information);
    return EditOutcome::Refused;
}

// A case of the predecessor whose dialogs come from the other series' dialog library.
EditOutcome RunInstalledCase(CParamSmC& r, EditOutcome (*run)(CParamSmC&))
{
    return run ? run(r) : NotBuilt(r.m_nTechnique);
}

// The sample interval the sweep dialog shows: as the record held it before the rules.
thread_local float t_shownSweepInterval = 0.0f;

template <const DialogTable<SweepFields>& (*Table)(), bool Electrode2Flags = false>
void SyncSweepShown(ParamSmFields& r, SweepFields& d, bool in)
{
    SyncSweep<Table, Electrode2Flags>(r, d, in);
    if (in) d.m_fSampleInterval = t_shownSweepInterval;
}

void ApplySsfAuxRules(ParamSmFields& r);

template <class R>
void AuxIntervalRule(ParamSmFields& r)
{
    const double limit = RulesOf<R>().auxIntervalMin;
    if (limit > 0.0 && double(r.m_fSampleInterval) < limit) r.m_bAuxRecording = 0;
}

// The technique's case. A technique whose dialog this build lacks is left alone: the user is
// told so and the edit ends without changing anything.
template <class R>
EditOutcome RunTechniqueDialog(R& r)
{
    const GenerationRules& g = RulesOf<R>();
    constexpr bool predecessor = std::is_same_v<R, CParamSmC>;
    const bool two = r.m_bTwoChannel != 0;
    auto result = [](int ok) { return ok ? EditOutcome::Edited : EditOutcome::Cancelled; };
    auto cvRule = [](ParamSmFields& p) { ApplyAutoSensRule(p, 10.001); };
    auto auxInterval = [](ParamSmFields& p) { AuxIntervalRule<R>(p); };
    switch (r.m_nTechnique) {
    case TECH_CV:
        if constexpr (predecessor) return RunInstalledCase(r, g_smcCases.cyclicVoltammetry);
        if (!two)
            return result(RunDialog<CCvSm00d>(r, SyncSweep<CvSm00dTable>, cvRule, [&](ParamSmFields& p) {
                SegmentsToCycles(p);
                cvRule(p);
            }));
        return result(RunDialog<CCvSm02D>(r, SyncSweep<CvSm02DTable, true>, cvRule, [&](ParamSmFields& p) {
            SegmentsToCycles(p);
            cvRule(p);
            ApplySwapRule(p);
        }));
    case TECH_LSV:
        if (g.sweepAuxRules) {
            auto before = [two](ParamSmFields& p) {
                t_shownSweepInterval = p.m_fSampleInterval;
                ApplyAutoSensRule(p, two ? 5.001 : 10.001);
                ApplySweepAuxRules(p);
            };
            if (!two)
                return result(RunDialog<CLsvWkC>(r, SyncSweepShown<LsvWkCTable>, before, [](ParamSmFields& p) {
                    ApplyAutoSensRule(p, 10.001);
                    ApplySweepAuxRules(p);
                }));
            return result(RunDialog<CLsvSm02C>(r, SyncSweepShown<LsvSm02CTable, true>, before, [](ParamSmFields& p) {
                ApplySweepAuxRules(p);
                ApplySwapRule(p);
            }));
        }
        if (!two) return result(RunDialog<CLsvWkC>(r, SyncSweep<LsvWkCTable>, cvRule, cvRule));
        return result(RunDialog<CLsvSm02C>(
            r, SyncSweep<LsvSm02CTable, true>, [](ParamSmFields& p) { ApplyAutoSensRule(p, 5.001); },
            [&](ParamSmFields& p) {
                if (g.lsvTwoAutoSensAfter) ApplyAutoSensRule(p, 5.001);
                ApplySwapRule(p);
            }));
    case TECH_SCV:
        if (!two) return result(RunDialog<CScvWkC>(r, SyncSweep<ScvWkCTable>, Nothing, SegmentsToCycles));
        return result(RunDialog<CScvBpC>(r, SyncSweep<ScvBpCTable>, Nothing, SegmentsToCycles));
    case TECH_TAFEL: return result(RunDialog<CTafelWkC>(r, SyncSweep<TafelWkCTable>, Nothing, SegmentsToCycles));
    case TECH_DPV:
        if (!two) return result(RunDialog<CDpvWkC>(r, SyncTable<DpvWkCTable>, Nothing, Nothing));
        return result(RunDialog<CDpvBpC>(r, SyncTable<DpvBpCTable>, Nothing, Nothing));
    case TECH_NPV:
        if (!two) return result(RunDialog<CNpvWkC>(r, SyncTable<NpvWkCTable>, Nothing, Nothing));
        return result(RunDialog<CNpvBpC>(r, SyncTable<NpvBpCTable>, Nothing, Nothing));
    case TECH_SWV:
        if (!two) return result(RunDialog<CSwvWkC>(r, SyncTable<SwvWkCTable>, Nothing, Nothing));
        return result(RunDialog<CSwvBpC>(r, SyncTable<SwvBpCTable>, Nothing, Nothing));
    case TECH_DNPV: return result(RunDialog<CDnpvWkC>(r, SyncTable<DnpvWkCTable>, Nothing, Nothing));
    case TECH_CA: {
        auto after = [auxInterval](ParamSmFields& p) {
            auxInterval(p);
            SegmentsToCycles(p);
        };
        if (!two) return result(RunDialog<CCaWkC>(r, SyncTable<CaWkCTable>, auxInterval, after));
        return result(RunDialog<CCaBpC>(r, SyncTable<CaBpCTable>, auxInterval, after));
    }
    case TECH_CC: return result(RunDialog<CCcWkC>(r, SyncTable<CcWkCTable>, Nothing, SegmentsToCycles));
    case TECH_BE: return result(RunDialog<CBeWkC>(r, SyncTable<BeWkCTable>, Nothing, Nothing));
    case TECH_SSF:
        if (g.ssfAuxRules) return result(RunDialog<CSsf>(r, SyncTable<SsfTable>, ApplySsfAuxRules, ApplySsfAuxRules));
        return result(RunDialog<CSsf>(r, SyncTable<SsfTable>, Nothing, Nothing));
    case TECH_STEP: return result(RunDialog<CStepWkC>(r, SyncTable<StepWkCTable>, Nothing, CyclesToSegments));
    case TECH_CP:
        if (g.cpAuxInterval)
            return result(RunDialog<CCpSmC>(
                r, SyncCp,
                [](ParamSmFields& p) {
                    if (double(p.m_fSampleInterval) < 0.00049999) p.m_bAuxRecording = 0;
                },
                [](ParamSmFields& p) {
                    // The choice read back stands only at 0.5 ms and more.
                    if (!(double(p.m_fSampleInterval) > 0.0004999)) {
                        p.m_bAuxRecording = 0;
                        p.m_bAuxCurrentControl = 0;
                    }
                    SegmentsToCycles(p);
                }));
        return result(RunDialog<CCpSmC>(r, SyncCp, Nothing, SegmentsToCycles));
    case TECH_PSA: return result(RunDialog<CPsaWkB>(r, SyncTable<PsaWkBTable>, StrippingCurrentMagnitude, Nothing));
    case TECH_CPCR: return result(RunDialog<CCpcrSmC>(r, SyncTable<CpcrSmCTable>, Nothing, Nothing));
    case TECH_OCPT: return result(RunDialog<COcptWkD>(r, SyncTable<OcptWkDTable>, Nothing, Nothing));
    case TECH_ISTEP: return result(RunDialog<CCpcsSmC>(r, SyncTable<CpcsSmCTable>, Nothing, CyclesToSegments));
    case TECH_SMPL: return result(RunDialog<CSmpl>(r, SyncTable<SmplTable>, Nothing, Nothing));
    case TECH_LVDT: return result(RunDialog<CLvdt>(r, SyncTable<LvdtTable>, Nothing, Nothing));
    case TECH_IT: {
        auto after = [auxInterval](ParamSmFields& p) {
            auxInterval(p);
            SampleIntervalToTimeInterval(p);
        };
        if (!two) return result(RunDialog<CItWkC>(r, SyncWithScales<ItWkCTable>, auxInterval, after));
        return result(RunDialog<CItBpC>(r, SyncWithScales<ItBpCTable>, auxInterval, after));
    }
    case TECH_DPA:
        if (!two) return result(RunDialog<CDpaWkC>(r, SyncWithScales<DpaWkCTable>, Nothing, SegmentsToCycles));
        return result(RunDialog<CDpaSmC>(r, SyncWithScales<DpaSmCTable>, Nothing, SegmentsToCycles));
    case TECH_TPA:
        if (!two) return result(RunDialog<CTpaWkC>(r, SyncWithScales<TpaWkCTable>, Nothing, SegmentsToCycles));
        return result(RunDialog<CTpaSm02B>(r, SyncTpaSm02B, Nothing, SegmentsToCycles));
    case TECH_DDPA: return result(RunDialog<CDdpaWkC>(r, SyncWithScales<DdpaWkCTable>, Nothing, SegmentsToCycles));
    case TECH_IPAD: return result(RunDialog<CIpadWkC>(r, SyncWithScales<IpadWkCTable>, Nothing, CyclesToSegments));
    case TECH_ECN: return result(RunDialog<CEcnWkC>(r, SyncTable<EcnWkCTable>, Nothing, Nothing));
    case TECH_ACV: return result(RunDialog<CAcvWkC>(r, SyncTable<AcvWkCTable>, Nothing, Nothing));
    case TECH_SHACV: return result(RunDialog<CShacvWkC>(r, SyncTable<ShacvWkCTable>, Nothing, Nothing));
    case TECH_HMV: return result(RunDialog<CHmvWkC>(r, SyncTable<HmvWkCTable>, Nothing, CyclesToSegments));
    case TECH_FTACV: return result(RunDialog<CFtAcv>(r, SyncFtAcv, Nothing, CyclesToSegments));
    case TECH_ACTB: return result(RunDialog<CActb>(r, SyncTable<ActbTable>, Nothing, Nothing));
    case TECH_IMP:
        if constexpr (predecessor) return RunInstalledCase(r, g_smcCases.impedance);
        return result(RunDialog<CImpSmD>(r, SyncImp, Nothing, Nothing));
    case TECH_IMPE: return result(RunDialog<CImpeWkC>(r, SyncTable<ImpeWkCTable>, Nothing, Nothing));
    case TECH_IMPT: return result(RunDialog<CImptWkC>(r, SyncTable<ImptWkCTable>, Nothing, Nothing));
    case TECH_SECM:
    case TECH_PAC:
    case TECH_PSC: {
        // The probe's own model picks the form; other models have none of these dialogs.
        if (r.m_nModel != kModelNumberSm00 && r.m_nModel != kModelNumberSm10 && r.m_nModel != kModelNumberSm20)
            return EditOutcome::NoDialog;
        const bool first = r.m_nModel == kModelNumberSm00;
        // The second forms also show the record in use's tilt ratios; the rows say which
        // record field each control copies, for either generation.
        auto syncSecm2 = [](R& p, ProbeFields& d, bool in) { SyncRows(p, d, SecmSm2CTable(), in); };
        auto syncPsc2 = [](R& p, ProbeFields& d, bool in) {
            SyncRows(p, d, PxcSm2CTable(), in);
            Sync(p.m_bI2On, d.m_bI2On, in);
        };
        if (r.m_nTechnique == TECH_SECM)
            return result(first ? RunDialog<CSecmSmC>(r, SyncSecm, Nothing, Nothing)
                                : RunDialog<CSecmSm2C>(r, syncSecm2, Nothing, Nothing));
        if (r.m_nTechnique == TECH_PAC)
            return result(first ? RunDialog<CPacSmC>(r, SyncPac, Nothing, Nothing)
                                : RunDialog<CPacSm2C>(r, SyncPac2, Nothing, Nothing));
        return result(first ? RunDialog<CPxcSmC>(r, SyncPsc, Nothing, Nothing)
                            : RunDialog<CPxcSm2C>(r, syncPsc2, ScanCurveFrequencyFloor, Nothing));
    }
    case TECH_SPC:
        return result(RunDialog<CSpcSmC>(
            r,
            [](R& p, CSpcSmC& d, bool in) {
                SyncRows(p, d, SpcSmCTable(), in);
                // Only the predecessor keeps how the dialog closed.
                if constexpr (predecessor) {
                    if (!in) p.m_bNewPattern = d.m_bCreateNewPattern ? 1 : 0;
                }
            },
            Nothing, Nothing));
    case TECH_SISECM: return result(RunDialog<CSisecm>(r, SyncTable<SisecmTable>, Nothing, CyclesToSegments));
    case TECH_ZCCC:
        // The run paces itself by the sample interval: it takes the value of control 138 too.
        return result(RunDialog<CZcccSmC>(r, SyncTable<ZcccSmCTable>, Nothing, TimeIntervalToSampleInterval));
    case TECH_QCM:
    case TECH_SSTEP:
    case TECH_SWG:
    case TECH_SONIC:
    case TECH_ICHRG: return EditOutcome::NoCase;
    default:
        if (r.m_nTechnique < TECH_FIRST || r.m_nTechnique > TECH_LAST) return EditOutcome::NoCase;
        return NotBuilt(r.m_nTechnique);
    }
}

// SSF: auxiliary recording only with sweeps up to 0.2 V/s and a step sampling of 5 ms or more.
void ApplySsfAuxRules(ParamSmFields& r)
{
    for (float rate : r.m_fSweepRate)
        if (double(rate) > 0.2001) r.m_bAuxRecording = 0;
    if (double(r.m_fRunTime) < 0.004999) r.m_bAuxRecording = 0;
}

CTechniqueParamEditor g_editor;

} // namespace

int WholeNumber(float value)
{
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0f) return INT_MAX;
    if (value <= -2147483648.0f) return INT_MIN;
    return platform::TruncHeld<int>(value);
}

void ApplySweepAuxRules(ParamSmFields& record)
{
    if (double(record.m_fScanRate) > 0.2500001) record.m_bAuxRecording = 0;
    if (record.m_bAuxRecording && double(record.m_fSampleInterval) < 0.001) record.m_fSampleInterval = 0.001f;
}

void SetParamSmCDialogCases(const ParamSmCDialogCases& cases) { g_smcCases = cases; }

void ApplyAutoSensRule(ParamSmFields& record, double limit)
{
    const double pointsPerSecond = double(record.m_fScanRate) / double(record.m_fSampleInterval);
    if (pointsPerSecond > limit) record.m_bAutoSens = 0;
}

std::string InvalidTechniqueMessage(int id)
{
    char text[64];
    std::snprintf(text, sizeof text, "Invalid technique ID = %d.", id);
    return std::string(text) + "\n\nPlease report this error to support@qrx.example.org.";
}

std::string ParamDialogNotBuiltMessage(int id)
{
    const TechniqueEntry* entry = id >= TECH_FIRST && id <= TECH_LAST ? FindTechnique(TechniqueId(id)) : nullptr;
    const std::string name = entry && entry->plain.name ? entry->plain.name : "this technique";
    return "The parameter dialog of " + name +
           " is not part of this build yet.\n\n"
           "The parameters are left as they are.";
}

int CTechniqueParamEditor::EditParameters(CParamSmD& record)
{
    return RunEditProtocol(
        record, record.m_nTechnique, NoCaseNotice::InvalidTechnique, RunTechniqueDialog<CParamSmD>,
        [](CParamSmD& r) { r.ApplySensitivityIndexes(); }, [](CParamSmD& r) { r.CheckParameters(); });
}

int CTechniqueParamEditor::EditParameters(CParamSmC& record)
{
    return RunEditProtocol(
        record, record.m_nTechnique, NoCaseNotice::InvalidTechnique, RunTechniqueDialog<CParamSmC>,
        [](CParamSmC& r) { r.ApplySensitivityIndexes(); }, [](CParamSmC& r) { r.CheckParameters(); });
}

void InstallTechniqueParamEditor() { SetParamEditor(&g_editor); }

} // namespace qrx
