#include "techniques/param_edit_driver.h"

#include <climits>
#include <cmath>
#include <cstdio>

#include "platform/ui/message_box.h"
#include "techniques/dialogs/ac_dialogs.h"
#include "techniques/dialogs/amperometric_dialogs.h"
#include "techniques/dialogs/galvanostatic_dialogs.h"
#include "techniques/dialogs/impedance_dialogs.h"
#include "techniques/dialogs/probe_dialogs.h"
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

// The sweep dialogs copy what their tables name; the two-channel ones also the three
// "Electrode 2" flags their radio group shows.
template <const DialogTable<SweepFields>& (*Table)(), bool Electrode2Flags = false>
void SyncSweep(CParamSmD& r, SweepFields& d, bool in)
{
    SyncRows(r, d, Table(), in);
    if (!Electrode2Flags) return;
    Sync(r.m_bE2On, d.m_bE2On, in);
    Sync(r.m_bE2Scan, d.m_bE2Scan, in);
    Sync(r.m_bE2DiffScan, d.m_bE2DiffScan, in);
}

// ---- pulse voltammetry ----

// The pulse dialogs copy what their tables name (the bipotentiostat tables include the
// "Electrode 2" rows).
template <const DialogTable<PulseFields>& (*Table)()>
void SyncPulse(CParamSmD& r, PulseFields& d, bool in)
{
    SyncRows(r, d, Table(), in);
}

// ---- steps and coulometry ----

// Chronoamperometry, chronocoulometry and bulk electrolysis copy what their tables name.
template <const DialogTable<StepFields>& (*Table)()>
void SyncStepTable(CParamSmD& r, StepFields& d, bool in)
{
    SyncRows(r, d, Table(), in);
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
    Sync(r.m_fSampleInterval, d.m_fSampleInterval, in); // control 1094, the sweeps' interval
    Sync(r.m_fRunTime, d.m_fStepSampleInterval, in);    // control 1095, the steps' interval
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
    Sync(r.m_fPulsePeriod, d.m_fSampleInterval, in); // control 156
    Sync(r.m_fFrequency, d.m_fFrequency, in);
    Sync(r.m_fRunTime, d.m_fRunTime, in);
    Sync(r.m_nSensIndex, d.m_nSens, in);
}

void SyncSmpl(CParamSmD& r, GalvanostaticFields& d, bool in)
{
    Sync(r.m_fInitE, d.m_fInitE, in);
    Sync(r.m_fAmplitude, d.m_fAmplitude, in);
    Sync(r.m_nSensIndex, d.m_nSens, in); // the list's own encoding: position k is 10^-k A/V
    Sync(r.m_fTimeInterval, d.m_fSampleInterval, in);
    Sync(r.m_fFrequency, d.m_fFrequency, in);
    Sync(r.m_fPhase, d.m_fPhase, in);
    Sync(r.m_nSmplPoints, d.m_nPoints, in);
    for (size_t k = 0; k < 4; ++k) Sync(r.m_nSmplGain[k], d.m_nGain[k], in);
    Sync(r.m_nSmplChannel, d.m_nChannel, in);
    Sync(r.m_bDummyCell, d.m_bDummyCell, in);
    Sync(r.m_bSimulation, d.m_bSimulation, in);
}

// ---- amperometric ----

// The count of current scales (1..3) as the list position count - 1.
void SyncScales(CParamSmD& r, AmperometricFields& d, bool in)
{
    if (in) d.m_nScales = r.m_nScalesDuringRun - 1;
    else r.m_nScalesDuringRun = d.m_nScales + 1;
}

void SyncIt(CParamSmD& r, AmperometricFields& d, bool in)
{
    Sync(r.m_fInitE, d.m_fInitE, in);
    Sync(r.m_fSampleInterval, d.m_fSampleInterval, in);
    Sync(r.m_fQuietTime, d.m_fQuietTime, in);
    Sync(r.m_fRunTime, d.m_fRunTime, in);
    Sync(r.m_nSensIndex, d.m_nSens, in);
    SyncScales(r, d, in);
    Sync(r.m_bAuxRecording, d.m_bAuxRecording, in);
}

void SyncItBp(CParamSmD& r, AmperometricFields& d, bool in)
{
    SyncIt(r, d, in);
    Sync(r.m_nSensIndex2, d.m_nSens2, in);
    Sync(r.m_bE2On, d.m_bE2On, in);
    Sync(r.m_fStepE[1], d.m_fStepE[1], in);
    Sync(r.m_bI2On, d.m_bI2On, in);
}

// Both i-t intervals hold the sample interval the user gave.
void SampleIntervalToTimeInterval(CParamSmD& r) { r.m_fTimeInterval = r.m_fSampleInterval; }
// The Z probe constant current control edits the time interval; its run reads the sample interval.
void TimeIntervalToSampleInterval(CParamSmD& r) { r.m_fSampleInterval = r.m_fTimeInterval; }

// The pulse amperometries: potentials and times by element, cycles, scales, open circuit.
void SyncPulseAmperometry(CParamSmD& r, AmperometricFields& d, bool in)
{
    Sync(r.m_fInitE, d.m_fInitE, in);
    Sync(r.m_fQuietTime, d.m_fQuietTime, in);
    Sync(r.m_nSensIndex, d.m_nSens, in);
    for (size_t k = 0; k < 6; ++k) {
        Sync(r.m_fStepE[k], d.m_fStepE[k], in);
        Sync(r.m_fStepTime[k], d.m_fStepTime[k], in);
    }
    SyncWhole(r.m_fSegments, d.m_nCycles, in);
    SyncScales(r, d, in);
    Sync(r.m_bOpenCircuit, d.m_bOpenCircuit, in);
}

void SyncDdpa(CParamSmD& r, AmperometricFields& d, bool in)
{
    SyncPulseAmperometry(r, d, in);
    Sync(r.m_bOpenCircuit2, d.m_bOpenCircuit2, in);
}

void SyncTpa(CParamSmD& r, AmperometricFields& d, bool in)
{
    SyncPulseAmperometry(r, d, in);
    Sync(r.m_fFinalE, d.m_fFinalE, in);
    Sync(r.m_fIncrE, d.m_fIncrE, in);
}

// The "Electrode 2" group of the two-channel pulse amperometries.
template <void (*Base)(CParamSmD&, AmperometricFields&, bool)>
void SyncPulseAmperometryE2(CParamSmD& r, AmperometricFields& d, bool in)
{
    Base(r, d, in);
    Sync(r.m_nSensIndex2, d.m_nSens2, in);
    Sync(r.m_bE2On, d.m_bE2On, in);
    Sync(r.m_bE2Scan, d.m_bE2Pulse, in);
    Sync(r.m_fSubstrateE2, d.m_fSubstrateE2, in);
}

void SyncTpaSm02B(CParamSmD& r, CTpaSm02B& d, bool in)
{
    SyncPulseAmperometryE2<SyncTpa>(r, d, in);
    Sync(r.m_bExtTrigger, d.m_bExtTrigger, in);
    if (in) d.m_nSensList = 1; // the twelve decades from 0.1 A/V
}

void SyncIpad(CParamSmD& r, AmperometricFields& d, bool in)
{
    Sync(r.m_fQuietTime, d.m_fQuietTime, in);
    Sync(r.m_nSensIndex, d.m_nSens, in);
    SyncWhole(r.m_fCycles, d.m_nCycles, in);
    SyncScales(r, d, in);
    for (size_t k = 0; k < 6; ++k) {
        Sync(r.m_fStepE[k], d.m_fStepE[k], in);
        Sync(r.m_fStepTime[k], d.m_fStepTime[k], in);
    }
}

void SyncEcn(CParamSmD& r, AmperometricFields& d, bool in)
{
    Sync(r.m_fSampleInterval, d.m_fSampleInterval, in);
    Sync(r.m_fQuietTime, d.m_fQuietTime, in);
    Sync(r.m_fRunTime, d.m_fRunTime, in);
    Sync(r.m_nSensIndex, d.m_nSens, in);
    Sync(r.m_nSensIndex2, d.m_nGain, in); // the potential gain position
    Sync(r.m_nNoiseMode, d.m_nNoiseMode, in);
}

// ---- A.C. ----

void SyncAcv(CParamSmD& r, AcFields& d, bool in)
{
    Sync(r.m_fInitE, d.m_fInitE, in);
    Sync(r.m_fFinalE, d.m_fFinalE, in);
    Sync(r.m_fQuietTime, d.m_fQuietTime, in);
    Sync(r.m_fIncrE, d.m_fIncrE, in);
    Sync(r.m_fAmplitude, d.m_fAmplitude, in);
    Sync(r.m_fPulsePeriod, d.m_fSamplePeriod, in); // control 156
    Sync(r.m_fFrequency, d.m_fFrequency, in);
    Sync(r.m_nSensIndex, d.m_nSens, in);
    Sync(r.m_bAutoSens, d.m_bAutoSens, in);
    Sync(r.m_nBiasDcCurrent, d.m_nBias, in);
}

void SyncHmv(CParamSmD& r, AcFields& d, bool in)
{
    Sync(r.m_fInitE, d.m_fInitE, in);
    Sync(r.m_fFinalE, d.m_fFinalE, in);
    Sync(r.m_fQuietTime, d.m_fQuietTime, in);
    Sync(r.m_fIncrE, d.m_fIncrE, in);
    Sync(r.m_fAmplitude, d.m_fAmplitude, in); // rpm
    Sync(r.m_nSensIndex, d.m_nSens, in);
    Sync(r.m_fRotationRate, d.m_fRotationRate, in);
    SyncWhole(r.m_fFrequency, d.m_nModulationFrequency, in);
    SyncWhole(r.m_fCycles, d.m_nCycles, in);
}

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

void SyncFtAcv(CParamSmD& r, AcFields& d, bool in)
{
    Sync(r.m_fInitE, d.m_fInitE, in);
    Sync(r.m_fFinalE, d.m_fFinalE, in);
    Sync(r.m_fQuietTime, d.m_fQuietTime, in);
    Sync(r.m_fAmplitude, d.m_fAmplitude, in);
    Sync(r.m_fFrequency, d.m_fFrequency, in);
    Sync(r.m_nSensIndex, d.m_nSens, in);
    SyncWhole(r.m_fCycles, d.m_nSegments, in);
    SyncByValue(r.m_fTolerance, d.m_nTotalPoints, FtTotalPointsValues(), in);
    SyncByValue(r.m_fRunTime, d.m_nPointsPerSine, FtPointsPerSineValues(), in);
}

void SyncActb(CParamSmD& r, AcFields& d, bool in)
{
    Sync(r.m_fInitE, d.m_fInitE, in);
    Sync(r.m_fSampleInterval, d.m_fSampleInterval, in);
    Sync(r.m_fQuietTime, d.m_fQuietTime, in);
    Sync(r.m_fAmplitude, d.m_fAmplitude, in);
    Sync(r.m_fFrequency, d.m_fFrequency, in);
    Sync(r.m_fRunTime, d.m_fRunTime, in);
    Sync(r.m_nSensIndex, d.m_nSens, in);
}

// ---- impedance ----

// A cycle count of a low band held in a float: shown rounded by a tenth (4.95 as 5, 4.85 as 4).
void SyncBandCycles(float& field, int& member, bool in)
{
    if (in) member = WholeNumber(field + 0.1f);
    else field = float(member);
}

// The record keeps points per decade with bands 6..10 first and then bands 5 down to 0.
size_t BandOfPointsElement(size_t element) { return element <= 4 ? 6 + element : 10 - element; }

void SyncImp(CParamSmD& r, ImpedanceFields& d, bool in)
{
    Sync(r.m_fInitE, d.m_fInitE, in);
    Sync(r.m_fQuietTime, d.m_fQuietTime, in);
    Sync(r.m_fAmplitude, d.m_fAmplitude, in);
    Sync(r.m_nImpMode, d.m_nImpMode, in);
    Sync(r.m_fHighFreq, d.m_fHighFreq, in);
    Sync(r.m_fLowFreq, d.m_fLowFreq, in);
    Sync(r.m_nBiasDcCurrent, d.m_nBias, in);
    for (size_t b = 0; b < 6; ++b) Sync(r.m_fAvrgCycles[b], d.m_fBandAvrg[b], in);
    for (size_t b = 6; b < 11; ++b) SyncBandCycles(r.m_fAvrgCycles[b], d.m_nBandCycles[b - 6], in);
    for (size_t e = 0; e < 11; ++e) Sync(r.m_nPointsPerDecade[e], d.m_nPointsPerDecade[BandOfPointsElement(e)], in);
    for (size_t b = 0; b < 11; ++b) Sync(r.m_nImpSens[b], d.m_nBandSens[b], in);
}

// Impedance against potential or time: one sensitivity list (element 1 of the band
// sensitivities) and the cycles below 10 Hz (element 5 of the averaging).
void SyncImpSingle(CParamSmD& r, ImpedanceFields& d, bool in)
{
    Sync(r.m_fInitE, d.m_fInitE, in);
    Sync(r.m_fQuietTime, d.m_fQuietTime, in);
    Sync(r.m_fAmplitude, d.m_fAmplitude, in);
    Sync(r.m_fFrequency, d.m_fFrequency, in);
    Sync(r.m_nImpSens[1], d.m_nSens, in);
    SyncWhole(r.m_fAvrgCycles[5], d.m_nCycles, in);
    Sync(r.m_nBiasDcCurrent, d.m_nBias, in);
}

void SyncImpe(CParamSmD& r, ImpedanceFields& d, bool in)
{
    SyncImpSingle(r, d, in);
    Sync(r.m_fFinalE, d.m_fFinalE, in);
    Sync(r.m_fIncrE, d.m_fIncrE, in);
}

void SyncImpt(CParamSmD& r, ImpedanceFields& d, bool in)
{
    SyncImpSingle(r, d, in);
    Sync(r.m_fRunTime, d.m_fRunTime, in);
    Sync(r.m_fSampleInterval, d.m_fSampleInterval, in); // control 156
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

void SyncProbePulse(CParamSmD& r, ProbeFields& d, bool in)
{
    Sync(r.m_fProbeE, d.m_fProbeE, in);
    Sync(r.m_fSubstrateE, d.m_fSubstrateE, in);
    Sync(r.m_bProbePulse, d.m_bProbePulse, in);
    Sync(r.m_fPulseE, d.m_fPulseE, in);
    Sync(r.m_fPulseDuration, d.m_fPulseDuration, in);
    Sync(r.m_fPulse2E, d.m_fPulse2E, in);
    Sync(r.m_fPulse2Duration, d.m_fPulse2Duration, in);
    Sync(r.m_fDelayTime, d.m_fDelayTime, in);
    Sync(r.m_bI2On, d.m_bI2On, in);
    Sync(r.m_fQuietTime, d.m_fQuietTime, in);
    Sync(r.m_nSensIndex, d.m_nSens, in);
    Sync(r.m_nSensIndex2, d.m_nSens2, in);
    Sync(r.m_bE2On, d.m_bE2On, in);
}

void SyncProbeImpedance(CParamSmD& r, ProbeFields& d, bool in)
{
    Sync(r.m_fAmplitude, d.m_fAmplitude, in);
    Sync(r.m_fFrequency, d.m_fFrequency, in);
    Sync(r.m_nBiasDcCurrent, d.m_bBiasDc, in);
    Sync(r.m_bAutoSens, d.m_bAutoSens, in);
}

void SyncConstantCurrent(CParamSmD& r, ProbeFields& d, bool in)
{
    Sync(r.m_fCurrent, d.m_fCurrent, in);
    Sync(r.m_fTolerance, d.m_fTolerance, in);
    Sync(r.m_fMaxZIncr, d.m_fMaxZIncr, in);
    Sync(r.m_fXTilt, d.m_fXTilt, in);
    Sync(r.m_fYTilt, d.m_fYTilt, in);
}

void SyncSecmCommon(CParamSmD& r, ProbeFields& d, bool in)
{
    SyncProbePulse(r, d, in);
    SyncProbeImpedance(r, d, in);
    Sync(r.m_fXDistance, d.m_fXDistance, in);
    Sync(r.m_fYDistance, d.m_fYDistance, in);
    Sync(r.m_fIncrDist, d.m_fIncrDist, in);
    Sync(r.m_fIncrTime, d.m_fIncrTime, in);
    Sync(r.m_nLongAxis, d.m_nLongAxis, in);
    Sync(r.m_bReturnToOrigin, d.m_bReturnToOrigin, in);
}

void SyncSecm(CParamSmD& r, ProbeFields& d, bool in)
{
    SyncSecmCommon(r, d, in);
    SyncThreeButtonMode(r.m_nSecmMode, d.m_nMode, in);
}

void SyncSecm2(CParamSmD& r, ProbeFields& d, bool in)
{
    SyncSecmCommon(r, d, in);
    Sync(r.m_nSecmMode, d.m_nMode, in);
    Sync(r.m_nMotor, d.m_nMotor, in);
    SyncConstantCurrent(r, d, in);
}

void SyncPac(CParamSmD& r, ProbeFields& d, bool in)
{
    SyncProbePulse(r, d, in);
    Sync(r.m_fEndCurrentRatio, d.m_fEndCurrentRatio, in);
    Sync(r.m_fMaxZIncr, d.m_fMaxZIncr, in);
    Sync(r.m_fWithdrawDist, d.m_fWithdrawDist, in);
    Sync(r.m_fStopCurrent, d.m_fStopCurrent, in);
    Sync(r.m_nStopMode, d.m_nStopMode, in);
    Sync(r.m_fIncrTime, d.m_fIncrTime, in);
    Sync(r.m_nApproachSpeed, d.m_nApproachSpeed, in);
}

void SyncPac2(CParamSmD& r, ProbeFields& d, bool in)
{
    SyncPac(r, d, in);
    Sync(r.m_nMotor, d.m_nMotor, in); // this group: 0 stepper, 1 piezo
}

void SyncPscCommon(CParamSmD& r, ProbeFields& d, bool in)
{
    SyncProbePulse(r, d, in);
    SyncProbeImpedance(r, d, in);
    Sync(r.m_fXDistance, d.m_fTravelDistance, in); // control 1033
    Sync(r.m_fIncrDist, d.m_fIncrDist, in);
    Sync(r.m_fIncrTime, d.m_fIncrTime, in);
    Sync(r.m_fStopCurrent, d.m_fStopCurrent, in);
    Sync(r.m_fStopCurrent2, d.m_fStopCurrent2, in);
    Sync(r.m_nScanDirection, d.m_nScanDirection, in);
    Sync(r.m_nStopMode, d.m_nStopMode, in);
}

void SyncPsc(CParamSmD& r, ProbeFields& d, bool in)
{
    SyncPscCommon(r, d, in);
    SyncThreeButtonMode(r.m_nSecmMode, d.m_nMode, in);
}

void SyncPsc2(CParamSmD& r, ProbeFields& d, bool in)
{
    SyncPscCommon(r, d, in);
    Sync(r.m_nSecmMode, d.m_nMode, in);
    Sync(r.m_nMotor, d.m_nMotor, in);
    SyncConstantCurrent(r, d, in);
    Sync(r.m_fImpedance, d.m_fImpedance, in);
}

// The second scan curve dialog measures impedance from 1000 Hz up.
void ScanCurveFrequencyFloor(CParamSmD& r)
{
    if (r.m_fFrequency < 1000.0f) r.m_fFrequency = 1000.0f;
}

void SyncSpc(CParamSmD& r, ProbeFields& d, bool in)
{
    Sync(r.m_nSensIndex, d.m_nSens, in);
    Sync(r.m_nSensIndex2, d.m_nSens2, in);
    Sync(r.m_bE2On, d.m_bE2On, in);
    Sync(r.m_fProbeE, d.m_fProbeE, in);
    Sync(r.m_fProbeE2, d.m_fProbeE2, in);
    Sync(r.m_fSubstrateE, d.m_fSubstrateE, in);
    Sync(r.m_fSubstrateE2, d.m_fSubstrateE2, in);
    Sync(r.m_fXDistance, d.m_fXDistance, in);
    Sync(r.m_fYDistance, d.m_fYDistance, in);
    Sync(r.m_fIncrDist, d.m_fIncrDist, in);
    Sync(r.m_fStepTime[0], d.m_fHoldTime1, in);
    Sync(r.m_fStepTime[1], d.m_fHoldTime2, in);
    Sync(r.m_nLongAxis, d.m_nLongAxis, in);
    Sync(r.m_bReturnToOrigin, d.m_bReturnToOrigin, in);
    Sync(r.m_nMotor, d.m_nMotor, in);
}

void SyncSisecm(CParamSmD& r, ProbeFields& d, bool in)
{
    Sync(r.m_fSampleInterval, d.m_fSampleInterval, in);
    Sync(r.m_fQuietTime, d.m_fQuietTime, in);
    Sync(r.m_fPulseWidth, d.m_fPulseWidth, in);
    Sync(r.m_nSensIndex, d.m_nSens, in);
    Sync(r.m_nSensIndex2, d.m_nSens2, in);
    Sync(r.m_fStepE2[0], d.m_fInitE, in);
    Sync(r.m_fStepE2[1], d.m_fProbeInitE, in);
    Sync(r.m_fStepTime2[0], d.m_fFinalE, in);
    Sync(r.m_fStepTime2[1], d.m_fProbeFinalE, in);
    Sync(r.m_fSweepRate[0], d.m_fScanRate, in);
    Sync(r.m_fSweepRate[1], d.m_fProbeScanRate, in);
    SyncWhole(r.m_fCycles, d.m_nSegments, in);
    SyncWhole(r.m_fAvrgCycles[6], d.m_nProbeSegments, in);
    Sync(r.m_fStepTime[0], d.m_fStepSampleInterval, in);
    Sync(r.m_fStepTime[1], d.m_fProbeStepSampleInterval, in);
    Sync(r.m_fSampleWidth, d.m_fProbeSampleInterval, in); // control 1211
    Sync(r.m_fRunTime, d.m_fProbeQuietTime, in);          // control 143
    Sync(r.m_fPulseWidth2, d.m_fProbePulseWidth, in);
    Sync(r.m_nScanDirection, d.m_nSubstrateMode, in);
    Sync(r.m_nSmplChannel, d.m_nProbeMode, in);
    Sync(r.m_nMotor, d.m_nAction, in);
    Sync(r.m_fDelayTime, d.m_fDelayTime, in);
    Sync(r.m_fTolerance, d.m_fOcpValue, in);
}

void SyncZccc(CParamSmD& r, ProbeFields& d, bool in)
{
    Sync(r.m_fQuietTime, d.m_fQuietTime, in);
    Sync(r.m_fRunTime, d.m_fRunTime, in);
    Sync(r.m_nSensIndex, d.m_nSens, in);
    Sync(r.m_nSensIndex2, d.m_nSens2, in);
    Sync(r.m_bE2On, d.m_bE2On, in);
    Sync(r.m_fTimeInterval, d.m_fSampleInterval, in); // control 138
    Sync(r.m_fProbeE, d.m_fProbeE, in);
    Sync(r.m_fSubstrateE, d.m_fSubstrateE, in);
    Sync(r.m_fCurrent, d.m_fCurrent, in);
    Sync(r.m_fMaxZIncr, d.m_fMaxZIncr, in);
    Sync(r.m_nScanDirection, d.m_nScanDirection, in);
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
            return result(RunDialog<CCvSm00d>(r, SyncSweep<CvSm00dTable>, cvRule, [&](CParamSmD& p) {
                SegmentsToCycles(p);
                cvRule(p);
            }));
        return result(RunDialog<CCvSm02D>(r, SyncSweep<CvSm02DTable, true>, cvRule, [&](CParamSmD& p) {
            SegmentsToCycles(p);
            cvRule(p);
            ApplySwapRule(p);
        }));
    case TECH_LSV:
        if (!two) return result(RunDialog<CLsvWkC>(r, SyncSweep<LsvWkCTable>, cvRule, cvRule));
        return result(RunDialog<CLsvSm02C>(
            r, SyncSweep<LsvSm02CTable, true>, [](CParamSmD& p) { ApplyAutoSensRule(p, 5.001); },
            [](CParamSmD& p) {
                ApplyAutoSensRule(p, 5.001);
                ApplySwapRule(p);
            }));
    case TECH_SCV:
        if (!two) return result(RunDialog<CScvWkC>(r, SyncSweep<ScvWkCTable>, Nothing, SegmentsToCycles));
        return result(RunDialog<CScvBpC>(r, SyncSweep<ScvBpCTable>, Nothing, SegmentsToCycles));
    case TECH_TAFEL: return result(RunDialog<CTafelWkC>(r, SyncSweep<TafelWkCTable>, Nothing, SegmentsToCycles));
    case TECH_DPV:
        if (!two) return result(RunDialog<CDpvWkC>(r, SyncPulse<DpvWkCTable>, Nothing, Nothing));
        return result(RunDialog<CDpvBpC>(r, SyncPulse<DpvBpCTable>, Nothing, Nothing));
    case TECH_NPV:
        if (!two) return result(RunDialog<CNpvWkC>(r, SyncPulse<NpvWkCTable>, Nothing, Nothing));
        return result(RunDialog<CNpvBpC>(r, SyncPulse<NpvBpCTable>, Nothing, Nothing));
    case TECH_SWV:
        if (!two) return result(RunDialog<CSwvWkC>(r, SyncPulse<SwvWkCTable>, Nothing, Nothing));
        return result(RunDialog<CSwvBpC>(r, SyncPulse<SwvBpCTable>, Nothing, Nothing));
    case TECH_DNPV: return result(RunDialog<CDnpvWkC>(r, SyncPulse<DnpvWkCTable>, Nothing, Nothing));
    case TECH_CA:
        if (!two) return result(RunDialog<CCaWkC>(r, SyncStepTable<CaWkCTable>, Nothing, SegmentsToCycles));
        return result(RunDialog<CCaBpC>(r, SyncStepTable<CaBpCTable>, Nothing, SegmentsToCycles));
    case TECH_CC: return result(RunDialog<CCcWkC>(r, SyncStepTable<CcWkCTable>, Nothing, SegmentsToCycles));
    case TECH_BE: return result(RunDialog<CBeWkC>(r, SyncStepTable<BeWkCTable>, Nothing, Nothing));
    case TECH_SSF: return result(RunDialog<CSsf>(r, SyncSsf, Nothing, Nothing));
    case TECH_STEP: return result(RunDialog<CStepWkC>(r, SyncStep, Nothing, Nothing));
    case TECH_CP: return result(RunDialog<CCpSmC>(r, SyncCp, Nothing, SegmentsToCycles));
    case TECH_PSA: return result(RunDialog<CPsaWkB>(r, SyncPsa, StrippingCurrentMagnitude, Nothing));
    case TECH_CPCR: return result(RunDialog<CCpcrSmC>(r, SyncCpcr, Nothing, Nothing));
    case TECH_OCPT: return result(RunDialog<COcptWkD>(r, SyncOcpt, Nothing, Nothing));
    case TECH_ISTEP: return result(RunDialog<CCpcsSmC>(r, SyncCpcs, Nothing, Nothing));
    case TECH_SMPL: return result(RunDialog<CSmpl>(r, SyncSmpl, Nothing, Nothing));
    case TECH_LVDT: return result(RunDialog<CLvdt>(r, SyncLvdt, Nothing, Nothing));
    case TECH_IT:
        if (!two) return result(RunDialog<CItWkC>(r, SyncIt, Nothing, SampleIntervalToTimeInterval));
        return result(RunDialog<CItBpC>(r, SyncItBp, Nothing, SampleIntervalToTimeInterval));
    case TECH_DPA:
        if (!two) return result(RunDialog<CDpaWkC>(r, SyncPulseAmperometry, Nothing, SegmentsToCycles));
        return result(RunDialog<CDpaSmC>(r, SyncPulseAmperometryE2<SyncPulseAmperometry>, Nothing, SegmentsToCycles));
    case TECH_TPA:
        if (!two) return result(RunDialog<CTpaWkC>(r, SyncTpa, Nothing, SegmentsToCycles));
        return result(RunDialog<CTpaSm02B>(r, SyncTpaSm02B, Nothing, SegmentsToCycles));
    case TECH_DDPA: return result(RunDialog<CDdpaWkC>(r, SyncDdpa, Nothing, SegmentsToCycles));
    case TECH_IPAD: return result(RunDialog<CIpadWkC>(r, SyncIpad, Nothing, Nothing));
    case TECH_ECN: return result(RunDialog<CEcnWkC>(r, SyncEcn, Nothing, Nothing));
    case TECH_ACV: return result(RunDialog<CAcvWkC>(r, SyncAcv, Nothing, Nothing));
    case TECH_SHACV: return result(RunDialog<CShacvWkC>(r, SyncAcv, Nothing, Nothing));
    case TECH_HMV: return result(RunDialog<CHmvWkC>(r, SyncHmv, Nothing, Nothing));
    case TECH_FTACV: return result(RunDialog<CFtAcv>(r, SyncFtAcv, Nothing, Nothing));
    case TECH_ACTB: return result(RunDialog<CActb>(r, SyncActb, Nothing, Nothing));
    case TECH_IMP: return result(RunDialog<CImpSmD>(r, SyncImp, Nothing, Nothing));
    case TECH_IMPE: return result(RunDialog<CImpeWkC>(r, SyncImpe, Nothing, Nothing));
    case TECH_IMPT: return result(RunDialog<CImptWkC>(r, SyncImpt, Nothing, Nothing));
    case TECH_SECM:
    case TECH_PAC:
    case TECH_PSC: {
        // The probe's own model picks the form; other models have none of these dialogs.
        if (r.m_nModel != kModelNumberSm00 && r.m_nModel != kModelNumberSm10 && r.m_nModel != kModelNumberSm20)
            return Outcome::NoDialog;
        const bool first = r.m_nModel == kModelNumberSm00;
        if (r.m_nTechnique == TECH_SECM)
            return result(first ? RunDialog<CSecmSmC>(r, SyncSecm, Nothing, Nothing)
                                : RunDialog<CSecmSm2C>(r, SyncSecm2, Nothing, Nothing));
        if (r.m_nTechnique == TECH_PAC)
            return result(first ? RunDialog<CPacSmC>(r, SyncPac, Nothing, Nothing)
                                : RunDialog<CPacSm2C>(r, SyncPac2, Nothing, Nothing));
        return result(first ? RunDialog<CPxcSmC>(r, SyncPsc, Nothing, Nothing)
                            : RunDialog<CPxcSm2C>(r, SyncPsc2, ScanCurveFrequencyFloor, Nothing));
    }
    case TECH_SPC: return result(RunDialog<CSpcSmC>(r, SyncSpc, Nothing, Nothing));
    case TECH_SISECM: return result(RunDialog<CSisecm>(r, SyncSisecm, Nothing, Nothing));
    case TECH_ZCCC:
        // The run paces itself by the sample interval: it takes the value of control 138 too.
        return result(RunDialog<CZcccSmC>(r, SyncZccc, Nothing, TimeIntervalToSampleInterval));
    case TECH_QCM:
    case TECH_SSTEP:
    case TECH_SWG:
    case TECH_SONIC:
    case TECH_ICHRG: return Outcome::Invalid;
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
    return "The parameter dialog of " + name +
           " is not part of this build yet.\n\n"
           "The parameters are left as they are.";
}

int CTechniqueParamEditor::EditParameters(CParamSmD& record)
{
    switch (RunTechniqueDialog(record)) {
    case Outcome::Cancelled: return 0;
    case Outcome::NotBuilt: // a technique whose dialog this build lacks is left alone
        platform::MessageBox(ParamDialogNotBuiltMessage(record.m_nTechnique), "Parameters", platform::MbButtons::Ok,
                             platform::MbIcon::Information);
        return 0;
    case Outcome::Invalid:
        platform::MessageBox(InvalidTechniqueMessage(record.m_nTechnique), "", platform::MbButtons::Ok);
        break;
    case Outcome::Edited:
    case Outcome::NoDialog: break;
    }
    record.ApplySensitivityIndexes();
    record.CheckParameters();
    return 1;
}

void InstallTechniqueParamEditor() { SetParamEditor(&g_editor); }

} // namespace qrx
