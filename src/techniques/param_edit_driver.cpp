#include "techniques/param_edit_driver.h"

#include <climits>
#include <cmath>
#include <cstdio>

#include "platform/ui/message_box.h"
#include "techniques/dialogs/galvanostatic_dialogs.h"
#include "techniques/dialogs/pulse_dialogs.h"
#include "techniques/dialogs/step_dialogs.h"
#include "techniques/dialogs/sweep_dialogs.h"
#include "techniques/param_sm_d.h"
#include "techniques/technique_catalogue.h"

namespace qrx {

namespace {

// One binding of a record field to a dialog member: `in` copies the field into the member
// (before the dialog runs), otherwise the member goes back into the field (after OK).
void Sync(float& field, float& member, bool in)
{
    if (in) member = field;
    else field = member;
}

void Sync(int& field, int& member, bool in)
{
    if (in) member = field;
    else field = member;
}

// A count held in a float, shown as a whole number.
void SyncWhole(float& field, int& member, bool in)
{
    if (in) member = WholeNumber(field);
    else field = float(member);
}

// The swap-electrodes box only holds for scan rates up to 25 V/s.
void ApplySwapRule(CParamSmD& r)
{
    if (double(r.m_fScanRate) > 25.0) r.m_bSwapElectrodes = 0;
}

// ---- the bindings of each dialog, both directions in one place ----

template <class D>
void SyncCvCommon(CParamSmD& r, D& d, bool in)
{
    Sync(r.m_fInitE, d.m_fInitE, in);
    Sync(r.m_fFinalE, d.m_fFinalE, in);
    Sync(r.m_fScanRate, d.m_fScanRate, in);
    Sync(r.m_fSampleInterval, d.m_fSampleInterval, in);
    Sync(r.m_fQuietTime, d.m_fQuietTime, in);
    Sync(r.m_fHighE, d.m_fHighE, in);
    Sync(r.m_fLowE, d.m_fLowE, in);
    Sync(r.m_nSensIndex, d.m_nSens, in);
    SyncWhole(r.m_fSegments, d.m_nSegments, in);
    SyncWhole(r.m_fInitPolarity, d.m_nPolarity, in);
    Sync(r.m_bAutoSens, d.m_bAutoSens, in);
    Sync(r.m_bEnableFinalE, d.m_bEnableFinalE, in);
    Sync(r.m_bAuxRecording, d.m_bAuxRecording, in);
}

template <class D>
void SyncLsvCommon(CParamSmD& r, D& d, bool in)
{
    Sync(r.m_fInitE, d.m_fInitE, in);
    Sync(r.m_fFinalE, d.m_fFinalE, in);
    Sync(r.m_fScanRate, d.m_fScanRate, in);
    Sync(r.m_fSampleInterval, d.m_fSampleInterval, in);
    Sync(r.m_fQuietTime, d.m_fQuietTime, in);
    Sync(r.m_nSensIndex, d.m_nSens, in);
    Sync(r.m_bAutoSens, d.m_bAutoSens, in);
    Sync(r.m_bAuxRecording, d.m_bAuxRecording, in);
    Sync(r.m_bOcpAsCenter, d.m_bOcpAsCenter, in);
}

// The second-electrode fields of the two-channel sweep dialogs.
template <class D>
void SyncElectrode2Sweep(CParamSmD& r, D& d, bool in)
{
    Sync(r.m_nSensIndex2, d.m_nSens2, in);
    Sync(r.m_fStepE[1], d.m_fE2, in);
    Sync(r.m_fDiffE, d.m_fDiffE, in);
    Sync(r.m_bSwapElectrodes, d.m_bSwapElectrodes, in);
    Sync(r.m_bE2On, d.m_bE2On, in);
    Sync(r.m_bE2Scan, d.m_bE2Scan, in);
    Sync(r.m_bE2DiffScan, d.m_bE2DiffScan, in);
}

void SyncScv(CParamSmD& r, CScvWkC& d, bool in)
{
    Sync(r.m_fInitE, d.m_fInitE, in);
    Sync(r.m_fFinalE, d.m_fFinalE, in);
    Sync(r.m_fQuietTime, d.m_fQuietTime, in);
    Sync(r.m_fIncrE, d.m_fIncrE, in);
    Sync(r.m_fSampleWidth, d.m_fSampleWidth, in);
    Sync(r.m_fPulsePeriod, d.m_fStepPeriod, in);
    Sync(r.m_nSensIndex, d.m_nSens, in);
    SyncWhole(r.m_fSegments, d.m_nSegments, in);
}

void SyncScvBp(CParamSmD& r, CScvBpC& d, bool in)
{
    SyncScv(r, d, in);
    Sync(r.m_nSensIndex2, d.m_nSens2, in);
    Sync(r.m_bE2On, d.m_bE2On, in);
    Sync(r.m_fStepE[1], d.m_fE2, in);
    Sync(r.m_bE2Scan, d.m_bE2Scan, in);
}

void SyncTafel(CParamSmD& r, CTafelWkC& d, bool in)
{
    Sync(r.m_fInitE, d.m_fInitE, in);
    Sync(r.m_fFinalE, d.m_fFinalE, in);
    Sync(r.m_fScanRate, d.m_fScanRate, in);
    Sync(r.m_fQuietTime, d.m_fQuietTime, in);
    Sync(r.m_nSensIndex, d.m_nSens, in);
    SyncWhole(r.m_fSegments, d.m_nSegments, in);
    Sync(r.m_fHoldTime, d.m_fHoldTime, in);
    Sync(r.m_bAutoSens, d.m_bAutoSens, in);
}

// ---- pulse voltammetry ----

void SyncPulseElectrode2(CParamSmD& r, PulseFields& d, bool in)
{
    Sync(r.m_nSensIndex2, d.m_nSens2, in);
    Sync(r.m_bE2On, d.m_bE2On, in);
    Sync(r.m_fStepE[1], d.m_fE2, in);
    Sync(r.m_bE2Scan, d.m_bE2Scan, in);
}

void SyncPulseCommon(CParamSmD& r, PulseFields& d, bool in)
{
    Sync(r.m_fInitE, d.m_fInitE, in);
    Sync(r.m_fFinalE, d.m_fFinalE, in);
    Sync(r.m_fQuietTime, d.m_fQuietTime, in);
    Sync(r.m_fIncrE, d.m_fIncrE, in);
    Sync(r.m_nSensIndex, d.m_nSens, in);
}

void SyncDpv(CParamSmD& r, PulseFields& d, bool in)
{
    SyncPulseCommon(r, d, in);
    Sync(r.m_fPulseWidth, d.m_fPulseWidth, in);
    Sync(r.m_fAmplitude, d.m_fAmplitude, in);
    Sync(r.m_fSampleWidth, d.m_fSampleWidth, in);
    Sync(r.m_fPulsePeriod, d.m_fPulsePeriod, in);
}

void SyncNpv(CParamSmD& r, PulseFields& d, bool in)
{
    SyncPulseCommon(r, d, in);
    Sync(r.m_fPulseWidth, d.m_fPulseWidth, in);
    Sync(r.m_fSampleWidth, d.m_fSampleWidth, in);
    Sync(r.m_fPulsePeriod, d.m_fPulsePeriod, in);
}

void SyncSwv(CParamSmD& r, PulseFields& d, bool in)
{
    SyncPulseCommon(r, d, in);
    Sync(r.m_fAmplitude, d.m_fAmplitude, in);
    Sync(r.m_fFrequency, d.m_fFrequency, in);
}

void SyncDnpv(CParamSmD& r, PulseFields& d, bool in)
{
    SyncPulseCommon(r, d, in);
    Sync(r.m_fAmplitude, d.m_fAmplitude, in);
    Sync(r.m_fSampleWidth, d.m_fSampleWidth, in);
    Sync(r.m_fPulsePeriod, d.m_fPulsePeriod, in);
    Sync(r.m_fPulseWidth, d.m_fPulseWidth, in);    // control 157, the first pulse width
    Sync(r.m_fPulseWidth2, d.m_fPulseWidth2, in);
    Sync(r.m_bOpenCircuit, d.m_bOpenCircuit, in);
}

template <void (*Core)(CParamSmD&, PulseFields&, bool)>
void SyncPulseBp(CParamSmD& r, PulseFields& d, bool in)
{
    Core(r, d, in);
    SyncPulseElectrode2(r, d, in);
}

// ---- steps and coulometry ----

void SyncCa(CParamSmD& r, StepFields& d, bool in)
{
    Sync(r.m_fInitE, d.m_fInitE, in);
    Sync(r.m_fSampleInterval, d.m_fSampleInterval, in);
    Sync(r.m_fQuietTime, d.m_fQuietTime, in);
    Sync(r.m_fHighE, d.m_fHighE, in);
    Sync(r.m_fLowE, d.m_fLowE, in);
    Sync(r.m_fPulseWidth, d.m_fPulseWidth, in);
    Sync(r.m_nSensIndex, d.m_nSens, in);
    SyncWhole(r.m_fSegments, d.m_nSteps, in);
    SyncWhole(r.m_fInitPolarity, d.m_nPolarity, in);
    Sync(r.m_bAuxRecording, d.m_bAuxRecording, in);
}

void SyncCaBp(CParamSmD& r, StepFields& d, bool in)
{
    SyncCa(r, d, in);
    Sync(r.m_nSensIndex2, d.m_nSens2, in);
    Sync(r.m_bE2On, d.m_bE2On, in);
    Sync(r.m_fStepE[1], d.m_fE2, in);
    Sync(r.m_bE2Scan, d.m_bE2Scan, in);
}

void SyncCc(CParamSmD& r, StepFields& d, bool in)
{
    Sync(r.m_fInitE, d.m_fInitE, in);
    Sync(r.m_fFinalE, d.m_fFinalE, in);
    Sync(r.m_fSampleInterval, d.m_fSampleInterval, in);
    Sync(r.m_fQuietTime, d.m_fQuietTime, in);
    Sync(r.m_fPulseWidth, d.m_fPulseWidth, in);
    Sync(r.m_nSensIndex, d.m_nSens, in);   // positions 12..15 are the charge sensitivities
    SyncWhole(r.m_fSegments, d.m_nSteps, in);
}

void SyncBe(CParamSmD& r, StepFields& d, bool in)
{
    Sync(r.m_fInitE, d.m_fInitE, in);
    Sync(r.m_fSampleInterval, d.m_fSampleInterval, in);
    Sync(r.m_nSensIndex, d.m_nSens, in);
    Sync(r.m_fEndCurrentRatio, d.m_fEndCurrentRatio, in);
    Sync(r.m_fRunTime, d.m_fRunTime, in);
    Sync(r.m_fPreElectrolysisE, d.m_fPreElectrolysisE, in);
    Sync(r.m_fHoldTime, d.m_fPreElectrolysisTime, in);
    Sync(r.m_bAutoSens, d.m_bAutoSens, in);
}

// Twelve steps of a dialog: steps 1..6 in the record's first arrays, 7..12 in the second.
void SyncTwelveSteps(CParamSmD& r, std::array<float, 12>& level, std::array<float, 12>& time, bool in)
{
    for (size_t k = 0; k < 6; ++k) {
        Sync(r.m_fStepE[k], level[k], in);
        Sync(r.m_fStepE2[k], level[k + 6], in);
        Sync(r.m_fStepTime[k], time[k], in);
        Sync(r.m_fStepTime2[k], time[k + 6], in);
    }
}

void SyncStep(CParamSmD& r, StepFields& d, bool in)
{
    Sync(r.m_fInitE, d.m_fInitE, in);
    Sync(r.m_fQuietTime, d.m_fQuietTime, in);
    Sync(r.m_nSensIndex, d.m_nSens, in);
    SyncWhole(r.m_fCycles, d.m_nCycles, in);
    Sync(r.m_fSampleInterval, d.m_fSampleInterval, in);
    SyncTwelveSteps(r, d.m_fStepE, d.m_fStepTime, in);
}

void SyncSsf(CParamSmD& r, StepFields& d, bool in)
{
    Sync(r.m_fInitE, d.m_fInitE, in);
    Sync(r.m_fQuietTime, d.m_fQuietTime, in);
    Sync(r.m_nSensIndex, d.m_nSens, in);
    Sync(r.m_fSampleInterval, d.m_fSampleInterval, in);     // control 1094, the sweeps' interval
    Sync(r.m_fRunTime, d.m_fStepSampleInterval, in);        // control 1095, the steps' interval
    Sync(r.m_bAuxRecording, d.m_bAuxRecording, in);
    for (size_t k = 0; k < 6; ++k) {
        Sync(r.m_fStepE2[k], d.m_fSweepInitE[k], in);
        Sync(r.m_fStepTime2[k], d.m_fSweepFinalE[k], in);
        Sync(r.m_fSweepRate[k], d.m_fSweepRate[k], in);
        Sync(r.m_fStepE[k], d.m_fStepE[k], in);
        Sync(r.m_fStepTime[k], d.m_fStepTime[k], in);
    }
}

// ---- galvanostatic, open circuit, LVDT and sampling ----

// The auxiliary-signal radio group of chronopotentiometry from and to its two flags:
// 2 (current control) wins over 1 (external voltage); 0 when neither is set.
void SyncAuxSignal(CParamSmD& r, GalvanostaticFields& d, bool in)
{
    if (in) {
        d.m_nAuxSignal = r.m_bAuxCurrentControl ? 2 : r.m_bAuxRecording ? 1 : 0;
        return;
    }
    r.m_bAuxRecording = d.m_nAuxSignal == 1 ? 1 : 0;
    r.m_bAuxCurrentControl = d.m_nAuxSignal == 2 ? 1 : 0;
}

void SyncCp(CParamSmD& r, GalvanostaticFields& d, bool in)
{
    Sync(r.m_fSampleInterval, d.m_fSampleInterval, in);
    Sync(r.m_fHighE, d.m_fHighE, in);
    Sync(r.m_fLowE, d.m_fLowE, in);
    Sync(r.m_fCurrent, d.m_fCurrent, in);
    Sync(r.m_fCurrent2, d.m_fCurrent2, in);
    Sync(r.m_fStepTime[0], d.m_fCathodicTime, in);
    Sync(r.m_fStepTime[1], d.m_fAnodicTime, in);
    Sync(r.m_fStepTime[2], d.m_fHighHoldTime, in);
    Sync(r.m_fStepTime[3], d.m_fLowHoldTime, in);
    SyncWhole(r.m_fInitPolarity, d.m_nPolarity, in);
    SyncWhole(r.m_fSegments, d.m_nSegments, in);
    Sync(r.m_nSwitchPriority, d.m_nSwitchPriority, in);
    SyncAuxSignal(r, d, in);
}

void SyncCpcr(CParamSmD& r, GalvanostaticFields& d, bool in)
{
    Sync(r.m_fScanRate, d.m_fScanRate, in);
    Sync(r.m_fSampleInterval, d.m_fSampleInterval, in);
    Sync(r.m_fHighE, d.m_fHighE, in);
    Sync(r.m_fLowE, d.m_fLowE, in);
    Sync(r.m_fCurrent, d.m_fCurrent, in);
    Sync(r.m_fCurrent2, d.m_fCurrent2, in);
}

void SyncCpcs(CParamSmD& r, GalvanostaticFields& d, bool in)
{
    Sync(r.m_fHighE, d.m_fHighE, in);
    Sync(r.m_fLowE, d.m_fLowE, in);
    SyncWhole(r.m_fCycles, d.m_nCycles, in);
    Sync(r.m_fSampleInterval, d.m_fSampleInterval, in);
    SyncTwelveSteps(r, d.m_fStepI, d.m_fStepTime, in);
}

void SyncPsa(CParamSmD& r, GalvanostaticFields& d, bool in)
{
    Sync(r.m_fFinalE, d.m_fFinalE, in);
    Sync(r.m_fSampleInterval, d.m_fSampleInterval, in);
    Sync(r.m_fQuietTime, d.m_fQuietTime, in);
    Sync(r.m_fDepositionE, d.m_fDepositionE, in);
    Sync(r.m_fDepositionTime, d.m_fDepositionTime, in);
    Sync(r.m_fCurrent, d.m_fCurrent, in);
}

// The stripping current is a magnitude: a negative one is made positive before the dialog
// opens, and stays so whatever the user does.
void StrippingCurrentMagnitude(CParamSmD& r) { r.m_fCurrent = std::fabs(r.m_fCurrent); }

void SyncOcpt(CParamSmD& r, GalvanostaticFields& d, bool in)
{
    Sync(r.m_fSampleInterval, d.m_fSampleInterval, in);
    Sync(r.m_fHighE, d.m_fHighE, in);
    Sync(r.m_fLowE, d.m_fLowE, in);
    Sync(r.m_fRunTime, d.m_fRunTime, in);
}

void SyncLvdt(CParamSmD& r, GalvanostaticFields& d, bool in)
{
    Sync(r.m_fAmplitude, d.m_fAmplitude, in);
    Sync(r.m_fPulsePeriod, d.m_fSampleInterval, in);   // control 156
    Sync(r.m_fFrequency, d.m_fFrequency, in);
    Sync(r.m_fRunTime, d.m_fRunTime, in);
    Sync(r.m_nSensIndex, d.m_nSens, in);
}

void SyncSmpl(CParamSmD& r, GalvanostaticFields& d, bool in)
{
    Sync(r.m_fInitE, d.m_fInitE, in);
    Sync(r.m_fAmplitude, d.m_fAmplitude, in);
    Sync(r.m_nSensIndex, d.m_nSens, in);   // the list's own encoding: position k is 10^-k A/V
    Sync(r.m_fTimeInterval, d.m_fSampleInterval, in);
    Sync(r.m_fFrequency, d.m_fFrequency, in);
    Sync(r.m_fPhase, d.m_fPhase, in);
    Sync(r.m_nSmplPoints, d.m_nPoints, in);
    for (size_t k = 0; k < 4; ++k) Sync(r.m_nSmplGain[k], d.m_nGain[k], in);
    Sync(r.m_nSmplChannel, d.m_nChannel, in);
    Sync(r.m_bDummyCell, d.m_bDummyCell, in);
    Sync(r.m_bSimulation, d.m_bSimulation, in);
}

// Runs one dialog: `before` adjusts the record, `sync` binds both ways, `after` derives
// fields after OK. Returns 0 after Cancel, 1 after OK.
template <class D, class Sync_, class Before, class After>
int RunDialog(CParamSmD& r, Sync_ sync, Before before, After after)
{
    before(r);
    D dialog;
    sync(r, dialog, true);
    if (dialog.DoModal() == platform::IDCANCEL) return 0;
    sync(r, dialog, false);
    after(r);
    return 1;
}

void Nothing(CParamSmD&) {}
void SegmentsToCycles(CParamSmD& r) { r.m_fCycles = r.m_fSegments; }

enum class Outcome { Cancelled, Edited, NoDialog, Invalid, NotBuilt };

Outcome RunTechniqueDialog(CParamSmD& r)
{
    const bool two = r.m_bTwoChannel != 0;
    auto result = [](int ok) { return ok ? Outcome::Edited : Outcome::Cancelled; };
    auto cvRule = [](CParamSmD& p) { ApplyAutoSensRule(p, 10.001); };
    switch (r.m_nTechnique) {
    case TECH_CV:
        if (!two)
            return result(RunDialog<CCvSm00d>(r, SyncCvCommon<CCvSm00d>, cvRule, [&](CParamSmD& p) {
                SegmentsToCycles(p);
                cvRule(p);
            }));
        return result(RunDialog<CCvSm02D>(
            r,
            [](CParamSmD& p, CCvSm02D& d, bool in) {
                SyncCvCommon(p, d, in);
                SyncElectrode2Sweep(p, d, in);
            },
            cvRule,
            [&](CParamSmD& p) {
                SegmentsToCycles(p);
                cvRule(p);
                ApplySwapRule(p);
            }));
    case TECH_LSV:
        if (!two)
            return result(RunDialog<CLsvWkC>(r, SyncLsvCommon<CLsvWkC>, cvRule, cvRule));
        return result(RunDialog<CLsvSm02C>(
            r,
            [](CParamSmD& p, CLsvSm02C& d, bool in) {
                SyncLsvCommon(p, d, in);
                SyncElectrode2Sweep(p, d, in);
            },
            [](CParamSmD& p) { ApplyAutoSensRule(p, 5.001); },
            [](CParamSmD& p) {
                ApplyAutoSensRule(p, 5.001);
                ApplySwapRule(p);
            }));
    case TECH_SCV:
        if (!two) return result(RunDialog<CScvWkC>(r, SyncScv, Nothing, SegmentsToCycles));
        return result(RunDialog<CScvBpC>(r, SyncScvBp, Nothing, SegmentsToCycles));
    case TECH_TAFEL:
        return result(RunDialog<CTafelWkC>(r, SyncTafel, Nothing, SegmentsToCycles));
    case TECH_DPV:
        if (!two) return result(RunDialog<CDpvWkC>(r, SyncDpv, Nothing, Nothing));
        return result(RunDialog<CDpvBpC>(r, SyncPulseBp<SyncDpv>, Nothing, Nothing));
    case TECH_NPV:
        if (!two) return result(RunDialog<CNpvWkC>(r, SyncNpv, Nothing, Nothing));
        return result(RunDialog<CNpvBpC>(r, SyncPulseBp<SyncNpv>, Nothing, Nothing));
    case TECH_SWV:
        if (!two) return result(RunDialog<CSwvWkC>(r, SyncSwv, Nothing, Nothing));
        return result(RunDialog<CSwvBpC>(r, SyncPulseBp<SyncSwv>, Nothing, Nothing));
    case TECH_DNPV:
        return result(RunDialog<CDnpvWkC>(r, SyncDnpv, Nothing, Nothing));
    case TECH_CA:
        if (!two) return result(RunDialog<CCaWkC>(r, SyncCa, Nothing, SegmentsToCycles));
        return result(RunDialog<CCaBpC>(r, SyncCaBp, Nothing, SegmentsToCycles));
    case TECH_CC:
        return result(RunDialog<CCcWkC>(r, SyncCc, Nothing, SegmentsToCycles));
    case TECH_BE:
        return result(RunDialog<CBeWkC>(r, SyncBe, Nothing, Nothing));
    case TECH_SSF:
        return result(RunDialog<CSsf>(r, SyncSsf, Nothing, Nothing));
    case TECH_STEP:
        return result(RunDialog<CStepWkC>(r, SyncStep, Nothing, Nothing));
    case TECH_CP:
        return result(RunDialog<CCpSmC>(r, SyncCp, Nothing, SegmentsToCycles));
    case TECH_PSA:
        return result(RunDialog<CPsaWkB>(r, SyncPsa, StrippingCurrentMagnitude, Nothing));
    case TECH_CPCR:
        return result(RunDialog<CCpcrSmC>(r, SyncCpcr, Nothing, Nothing));
    case TECH_OCPT:
        return result(RunDialog<COcptWkD>(r, SyncOcpt, Nothing, Nothing));
    case TECH_ISTEP:
        return result(RunDialog<CCpcsSmC>(r, SyncCpcs, Nothing, Nothing));
    case TECH_SMPL:
        return result(RunDialog<CSmpl>(r, SyncSmpl, Nothing, Nothing));
    case TECH_LVDT:
        return result(RunDialog<CLvdt>(r, SyncLvdt, Nothing, Nothing));
    case TECH_SECM:
    case TECH_PAC:
    case TECH_PSC:
        if (r.m_nModel != kModelSm00 && r.m_nModel != kModelSm10 && r.m_nModel != kModelSm20)
            return Outcome::NoDialog;
        return Outcome::NotBuilt;
    case TECH_QCM:
    case TECH_SSTEP:
    case TECH_SWG:
    case TECH_SONIC:
    case TECH_ICHRG:
        return Outcome::Invalid;
    default:
        if (r.m_nTechnique < TECH_FIRST || r.m_nTechnique > TECH_LAST) return Outcome::Invalid;
        return Outcome::NotBuilt;
    }
}

CTechniqueParamEditor g_editor;

} // namespace

int WholeNumber(float value)
{
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0f) return INT_MAX;
    if (value <= -2147483648.0f) return INT_MIN;
    return static_cast<int>(value);
}

void ApplyAutoSensRule(CParamSmD& record, double limit)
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
    return "The parameter dialog of " + name + " is not part of this build yet.\n\n"
           "The parameters are left as they are.";
}

int CTechniqueParamEditor::EditParameters(CParamSmD& record)
{
    switch (RunTechniqueDialog(record)) {
    case Outcome::Cancelled:
        return 0;
    case Outcome::NotBuilt:   // a technique whose dialog this build lacks is left alone
        platform::MessageBox(ParamDialogNotBuiltMessage(record.m_nTechnique), "Parameters",
                             platform::MbButtons::Ok, platform::MbIcon::Information);
        return 0;
    case Outcome::Invalid:
        platform::MessageBox(InvalidTechniqueMessage(record.m_nTechnique), "", platform::MbButtons::Ok);
        break;
    case Outcome::Edited:
    case Outcome::NoDialog:
        break;
    }
    record.ApplySensitivityIndexes();
    record.CheckParameters();
    return 1;
}

void InstallTechniqueParamEditor() { SetParamEditor(&g_editor); }

} // namespace qrx
