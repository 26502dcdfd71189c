// Setup > Technique and Setup > Parameters on the document, and the copy between the present
// parameter set and the parameter record that the technique dialogs edit.
#include <cmath>
#include <vector>

#include "commands/command_ids.h"
#include "document/app_settings.h"
#include "document/idle_update.h"
#include "document/lb_doc.h"
#include "document/new_data_set.h"
#include "document/ui_mode_flags.h"
#include "link/instr_command.h"
#include "platform/ui/message_box.h"
#include "platform/ui/ui_host.h"
#include "techniques/param_edit_driver.h"
#include "techniques/param_sm_d.h"
#include "techniques/technique_catalogue.h"
#include "techniques/technique_chooser.h"

namespace qrx {

// Setup > Parameters' trigger option is the configuration's: the run reads the same word.
int32_t& g_bExtTrigger = g_appSettings.g_bExternalTrigger;

namespace {

// ---- the field map between the present set and the record --------------------------------
// Where the present set names a field differently, the pair says so; fields it has no slot
// for live in the document under the record's names (the last table).

struct FloatField {
    float ParamSmFields::*record;
    float ParamSet::*present;
};

constexpr FloatField kFloatFields[] = {
    {&ParamSmFields::m_fInitE, &ParamSet::m_fInitE},
    {&ParamSmFields::m_fFinalE, &ParamSet::m_fFinalE},
    {&ParamSmFields::m_fHighE, &ParamSet::m_fHighE},
    {&ParamSmFields::m_fLowE, &ParamSet::m_fLowE},
    {&ParamSmFields::m_fDiffE, &ParamSet::m_fE2Diff},
    {&ParamSmFields::m_fScanRate, &ParamSet::m_fScanRate},
    {&ParamSmFields::m_fIncrE, &ParamSet::m_fIncrE},
    {&ParamSmFields::m_fInitPolarity, &ParamSet::m_fInitPN},
    {&ParamSmFields::m_fSegments, &ParamSet::m_fSegments},
    {&ParamSmFields::m_fCycles, &ParamSet::m_fSegments2},
    {&ParamSmFields::m_fSampleInterval, &ParamSet::m_fSampleInterval},
    {&ParamSmFields::m_fTimeInterval, &ParamSet::m_fSweepSampleInterval},
    {&ParamSmFields::m_fSensitivity, &ParamSet::m_fSensitivity},
    {&ParamSmFields::m_fSensitivity2, &ParamSet::m_fSensitivity2},
    {&ParamSmFields::m_fQuietTime, &ParamSet::m_fQuietTime},
    {&ParamSmFields::m_fPulseWidth, &ParamSet::m_fPulseWidth},
    {&ParamSmFields::m_fPulseWidth2, &ParamSet::m_fPulseWidth2},
    {&ParamSmFields::m_fSampleWidth, &ParamSet::m_fSampleWidth},
    {&ParamSmFields::m_fRunTime, &ParamSet::m_fRunTime},
    {&ParamSmFields::m_fPulsePeriod, &ParamSet::m_fPulsePeriod},
    {&ParamSmFields::m_fAmplitude, &ParamSet::m_fAmplitude},
    {&ParamSmFields::m_fFrequency, &ParamSet::m_fFrequency},
    {&ParamSmFields::m_fPhase, &ParamSet::m_fPhase},
    {&ParamSmFields::m_fEndCurrentRatio, &ParamSet::m_fEndCurrentRatio},
    {&ParamSmFields::m_fPreElectrolysisE, &ParamSet::m_fPreelecE},
    {&ParamSmFields::m_fHoldTime, &ParamSet::m_fHoldTime},
    {&ParamSmFields::m_fLowFreq, &ParamSet::m_fLowFreq},
    {&ParamSmFields::m_fHighFreq, &ParamSet::m_fHighFreq},
    {&ParamSmFields::m_fDepositionE, &ParamSet::m_fDepositionE},
    {&ParamSmFields::m_fDepositionTime, &ParamSet::m_fDepositionTime},
    {&ParamSmFields::m_fCurrent, &ParamSet::m_fCurrent},
    {&ParamSmFields::m_fCurrent2, &ParamSet::m_fCurrent2},
    {&ParamSmFields::m_fRotationRate, &ParamSet::m_fRdeRate},
    {&ParamSmFields::m_fProbeE, &ParamSet::m_fProbeE},
    {&ParamSmFields::m_fProbeE2, &ParamSet::m_fProbeEOn},
    {&ParamSmFields::m_fSubstrateE, &ParamSet::m_fSubtE},
    {&ParamSmFields::m_fSubstrateE2, &ParamSet::m_fSubtEOn},
    {&ParamSmFields::m_fPulseE, &ParamSet::m_fPulseE},
    {&ParamSmFields::m_fPulse2E, &ParamSet::m_fPulse2E},
    {&ParamSmFields::m_fPulseDuration, &ParamSet::m_fPulseDuration},
    {&ParamSmFields::m_fPulse2Duration, &ParamSet::m_fPulse2Duration},
    {&ParamSmFields::m_fDelayTime, &ParamSet::m_fDelayTime},
    {&ParamSmFields::m_fIncrDist, &ParamSet::m_fIncrDist},
    {&ParamSmFields::m_fIncrTime, &ParamSet::m_fIncrTime},
    {&ParamSmFields::m_fXDistance, &ParamSet::m_fXDistance},
    {&ParamSmFields::m_fYDistance, &ParamSet::m_fYDistance},
    {&ParamSmFields::m_fMaxZIncr, &ParamSet::m_fMaxIncr},
    {&ParamSmFields::m_fWithdrawDist, &ParamSet::m_fWithdrawDist},
    {&ParamSmFields::m_fStopCurrent, &ParamSet::m_fEndCurrentLevel},
    {&ParamSmFields::m_fStopCurrent2, &ParamSet::m_fEndCurrentLevelHigh},
    {&ParamSmFields::m_fTolerance, &ParamSet::m_fTolerance},
    {&ParamSmFields::m_fImpedance, &ParamSet::m_fTechValue},
};

struct IntField {
    int ParamSmFields::*record;
    int32_t ParamSet::*present;
};

constexpr IntField kIntFields[] = {
    {&ParamSmFields::m_bI2On, &ParamSet::m_bSecondI},
    {&ParamSmFields::m_bE2DiffScan, &ParamSet::m_bE2DiffScan},
    {&ParamSmFields::m_bProbePulse, &ParamSet::m_bProbePulse},
    {&ParamSmFields::m_bAutoSens, &ParamSet::m_bAutoSensitivity},
    {&ParamSmFields::m_bSwapElectrodes, &ParamSet::m_bSwapElectrodes},
    {&ParamSmFields::m_bEnableFinalE, &ParamSet::m_bFinalE},
    {&ParamSmFields::m_bAuxRecording, &ParamSet::m_bAuxSignal},
    {&ParamSmFields::m_bOcpAsCenter, &ParamSet::m_bCenterAtOcp},
    {&ParamSmFields::m_nNoiseMode, &ParamSet::m_nEcnMode},
    {&ParamSmFields::m_nBiasDcCurrent, &ParamSet::m_nIBias},
    {&ParamSmFields::m_nLongAxis, &ParamSet::m_nLongMove},
    {&ParamSmFields::m_nSecmMode, &ParamSet::m_nSecmMode},
    {&ParamSmFields::m_nScanDirection, &ParamSet::m_nScanDirection},
    {&ParamSmFields::m_nMotor, &ParamSet::m_nPositioner},
    {&ParamSmFields::m_nImpMode, &ParamSet::m_nImpedanceMode},
    {&ParamSmFields::m_nSensIndex, &ParamSet::m_nSensIndex},
    {&ParamSmFields::m_nSensIndex2, &ParamSet::m_nSensIndex2},
};

// Fields kept in the document itself under the record's names.
struct DocIntField {
    int ParamSmFields::*record;
    int32_t CLbDoc::*doc;
};

constexpr DocIntField kDocIntFields[] = {
    {&ParamSmFields::m_bAuxCurrentControl, &CLbDoc::m_bAuxCurrentControl},
    {&ParamSmFields::m_nApproachSpeed, &CLbDoc::m_nApproachSpeed},
    {&ParamSmFields::m_bDummyCell, &CLbDoc::m_bDummyCell},
    {&ParamSmFields::m_bSimulation, &CLbDoc::m_bSimulation},
    {&ParamSmFields::m_nStopMode, &CLbDoc::m_nStopMode},
    {&ParamSmFields::m_nSmplPoints, &CLbDoc::m_nSmplPoints},
    {&ParamSmFields::m_nSmplChannel, &CLbDoc::m_nSmplChannel},
    {&ParamSmFields::m_bOpenCircuit, &CLbDoc::m_bOpenCircuit},
    {&ParamSmFields::m_bOpenCircuit2, &CLbDoc::m_bOpenCircuit2},
};

template <class A, class B>
void CopyArray(A& to, const B& from, size_t count, size_t toOffset = 0, size_t fromOffset = 0)
{
    for (size_t i = 0; i < count; ++i) to[toOffset + i] = from[fromOffset + i];
}

// Points per decade: the document keeps its bands from the highest down; record element of
// document position b.
size_t PointsPerDecadeElement(size_t b) { return b <= 5 ? 10 - b : b - 6; }

constexpr float kBoosterlessLimit = 0.25f;
constexpr double kBoosterlessTest = 0.2501;

} // namespace

void CLbDoc::LoadParamRecord(CParamSmD& r) const
{
    const ParamSet& p = m_presentParams;
    for (const FloatField& f : kFloatFields) r.*f.record = p.*f.present;
    for (const IntField& f : kIntFields) r.*f.record = p.*f.present;
    for (const DocIntField& f : kDocIntFields) r.*f.record = this->*f.doc;
    r.m_bE2On = p.m_bElectrodeOn[1];
    r.m_bE2Scan = p.m_bElectrodeScan[0];
    r.m_nSwitchPriority = p.m_nSwitchBy;
    r.m_fXTilt = m_fXTilt;
    r.m_fYTilt = m_fYTilt;
    CopyArray(r.m_fAvrgCycles, p.m_fCycles, 11);
    CopyArray(r.m_fStepE, p.m_fStepE, 6);
    CopyArray(r.m_fStepTime, p.m_fStepT, 6);
    CopyArray(r.m_fStepE2, p.m_fSegInitE, 6);
    CopyArray(r.m_fStepTime2, p.m_fSegFinalE, 6);
    CopyArray(r.m_fSweepRate, p.m_fSegScanRate, 6);
    CopyArray(r.m_nSmplGain, p.m_nGainE, 4);
    CopyArray(r.m_nImpSens, m_nImpBandSens, 11);
    for (size_t b = 0; b < 11; ++b) r.m_nPointsPerDecade[PointsPerDecadeElement(b)] = p.m_nImpPointsPerDecade[b];
    // Loaded only: what the edit works on, not what it changes.
    r.m_bTwoChannel = m_bHasSecondChannel;
    r.m_nTechnique = p.m_nTechnique;
    r.m_nModel = m_nModel;
    r.m_bExtTrigger = g_bExtTrigger;
    r.m_bReturnToOrigin = g_appSettings.g_bReturnToOrigin;
    r.m_nScalesDuringRun = g_appSettings.g_nScalesDuringRun;
}

void CLbDoc::StoreParamRecord(const CParamSmD& r)
{
    ParamSet& p = m_presentParams;
    for (const FloatField& f : kFloatFields) p.*f.present = r.*f.record;
    for (const IntField& f : kIntFields) p.*f.present = r.*f.record;
    for (const DocIntField& f : kDocIntFields) this->*f.doc = r.*f.record;
    p.m_bElectrodeOn[1] = r.m_bE2On;
    p.m_bElectrodeScan[0] = r.m_bE2Scan;
    p.m_nSwitchBy = r.m_nSwitchPriority;
    m_fXTilt = r.m_fXTilt;
    m_fYTilt = r.m_fYTilt;
    CopyArray(p.m_fCycles, r.m_fAvrgCycles, 11);
    CopyArray(p.m_fStepE, r.m_fStepE, 6);
    CopyArray(p.m_fStepT, r.m_fStepTime, 6);
    CopyArray(p.m_fSegInitE, r.m_fStepE2, 6);
    CopyArray(p.m_fSegFinalE, r.m_fStepTime2, 6);
    CopyArray(p.m_fSegScanRate, r.m_fSweepRate, 6);
    CopyArray(p.m_nGainE, r.m_nSmplGain, 4);
    CopyArray(m_nImpBandSens, r.m_nImpSens, 11);
    for (size_t b = 0; b < 11; ++b) p.m_nImpPointsPerDecade[b] = r.m_nPointsPerDecade[PointsPerDecadeElement(b)];
    g_bExtTrigger = r.m_bExtTrigger;
    g_appSettings.g_bReturnToOrigin = r.m_bReturnToOrigin;
    g_appSettings.g_nScalesDuringRun = r.m_nScalesDuringRun;
}

void CLbDoc::OnTechnique()
{
    if (m_bRunning || g_bCircuitEditorMode) return;
    // A new technique empties the data: unsaved ones are asked for first.
    if (!MayDropPresentData(*this, "Present data will be lost if a different technique is selected!")) return;
    ParamSet& p = m_presentParams;
    TechniqueId chosen = 0;
    int polar = 0;
    {
        CMWk60 chooser;
        chooser.m_nSelTechnique = p.m_nTechnique;
        chooser.m_bPolarMode = p.m_bPolarographic;
        chooser.m_bStripMode = p.m_bStripping;
        if (chooser.RunModal() != platform::IDOK) return;
        chosen = chooser.m_nSelTechnique;
        polar = chooser.m_bPolarMode;
    }
    const bool changed = chosen != p.m_nTechnique || polar != p.m_bPolarographic;
    p.m_nTechnique = chosen;
    g_nCurrentTechnique = chosen;
    if (!changed && !CMWk60::GetAlwaysShowParams()) return;

    p.m_bPolarographic = polar;
    p.m_bStripping = 0;
    TakeTechniqueNames(chosen, polar, 0);
    if (changed) ResetData();
    if (m_pFrameLink)
        m_pFrameLink->SetStatusPaneText(
            kTechniqueStatusPane,
            m_strTechAbbrev + (g_appSettings.g_bFourElectrode ? kFourElectrodeText : kThreeElectrodeText));
    // Data loaded from a file name the document once a technique is confirmed.
    if (m_bTitlePending) {
        SetTitle(m_strTitleText);
        if (m_pFrameLink) m_pFrameLink->SetDocumentTitle(m_strTitleText);
        m_bTitlePending = 0;
    }
    // A new technique emptied the data: a source built from them goes.
    ApplyVtkZplotWish(m_nPlotKind, changed);
    OnParameters();
}

void CLbDoc::OnParameters()
{
    ParamSet& p = m_presentParams;
    if (p.m_nTechnique == TECH_ICHRG) p.m_nTechnique = TECH_CP;
    if (m_bRunning || g_bCircuitEditorMode) return;
    if (!GetParamEditor()) InstallTechniqueParamEditor();

    int edited = 0;
    {
        CParamSmD record;
        ClampScanRate();
        LoadParamRecord(record);
        edited = record.EditParameters();
        StoreParamRecord(record);
    }

    // Instruments without a current booster drive at most 0.25 A.
    if (m_nAccessoryState != 3) {
        std::vector<float*> currents;
        switch (p.m_nTechnique) {
        case TECH_CP:
        case TECH_CPCR: currents = {&p.m_fCurrent, &p.m_fCurrent2}; break;
        case TECH_PSA: currents = {&p.m_fCurrent}; break;
        case TECH_ISTEP:
            for (size_t i = 0; i < 6; ++i) {
                currents.push_back(&p.m_fStepE[i]);
                currents.push_back(&p.m_fSegInitE[i]);
            }
            break;
        default: break;
        }
        bool above = false;
        for (float* c : currents) above = above || std::fabs(double(*c)) > kBoosterlessTest;
        if (above) {
            int option = 0;
            {
                platform::WaitCursor wait;
                CInstrCommand command;
                command.m_nModel = m_nModel;
                option = command.QueryHardwareOption();
            }
            if (option == kHardwareOptionBooster) {
                m_nAccessoryState = 3;
            } else {
                for (float* c : currents)
                    if (std::fabs(*c) > kBoosterlessLimit) *c = std::copysign(kBoosterlessLimit, *c);
                ShowWarning(10);
            }
        }
    }

    // The question is asked only where a Yes can start a run: a build without the run engine
    // has Control greyed, and a question whose Yes does nothing would mislead.
    if (edited && !m_bRunning && !g_bCircuitEditorMode && !g_bRunning && CMWk60::GetRunNow() && m_runExperiment) {
        const platform::MbResult answer =
            platform::MessageBox(kRunNowPrompt, "", platform::MbButtons::YesNoCancel, platform::MbIcon::Question, 1);
        if (answer == platform::MbResult::Yes) m_runExperiment();
    }
}

void RegisterDocumentTechniqueCommands(platform::CommandTarget& target, CLbDoc& doc)
{
    CLbDoc* d = &doc;
    target.OnCommand(ID_TECHNIQUE, [d] { d->OnTechnique(); });
    target.OnCommand(ID_PARAMETERS, [d] { d->OnParameters(); });
}

void CLbDoc::TakeTechniqueNames(int id, int32_t polarographic, int32_t stripping)
{
    CTechName name;
    name.m_nId = id;
    name.m_bPolarographic = polarographic;
    name.m_bStripping = stripping;
    name.Describe();
    m_strTechAbbrev = m_presentParams.m_strTechAbbrev = name.m_strAbbrev;
    m_strTechName = m_presentParams.m_strTechName = name.m_strName;
}

} // namespace qrx
