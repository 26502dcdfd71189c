/*
 * Connects a CParamSmC record to its cyclic voltammetry and impedance dialogs and wraps such a
 * record in a handle. For each technique one function copies values both ways, with a flag giving
 * the direction, so loading and storing share one list of fields. RunCv and RunImp hand that
 * function to RunProtocolDialog with the rules to run around the dialog. An edit through the
 * handle installs both cases, then puts up a temporary UI host that turns the dialog into named
 * numbers for the record dialog runner and writes its answer back.
 */
#include "series/params/param_sm_c_cases.h"

#include <cmath>
#include <string>
#include <vector>

#include "platform/text/checked_number.h"
#include "platform/ui/command.h"
#include "platform/ui/message_box.h"
#include "platform/ui/ui_host.h"
#include "series/dialogs/ac_impedance_imp_dialogs.h"
#include "series/dialogs/cv_electrode_dialogs.h"
#include "series/dialogs/series_dialog_catalogue.h"
#include "series/params/technique_table.h"
#include "techniques/dialogs/dialog_catalogue.h"
#include "techniques/param_edit_driver.h"
#include "techniques/param_sm_c.h"

namespace qrx {

namespace {

// With in set the record's field goes to the dialog member, otherwise the member goes back to the
// field. Both parameters are references because either side may be the one written.
void Sync(int& field, int& member, bool in)
{
    if (in) member = field;
    else field = member;
}
void Sync(float& field, float& member, bool in)
{
    if (in) member = field;
    else field = member;
}
// For numbers the record keeps as float and the dialog as int, such as segments: 3.0 loads as 3,
// and 3 is stored again as 3.0. A fraction in the record does not survive a load followed by a
// store.
void SyncWhole(float& field, int& member, bool in)
{
    if (in) member = WholeNumber(field);
    else field = float(member);
}

// ---- cyclic voltammetry: CCvSm00C, and CCvSm02C with the second electrode

// The sample interval the dialog shows: as the record held it before the rules.
float g_shownInterval = 0.0f;

// The parameter second widens the list to the second electrode. Without it those record fields are
// neither shown nor overwritten, so a one-channel edit leaves them as they were.
void SyncCv(CParamSmC& r, CvFields& d, bool in, bool second)
{
    Sync(r.m_fInitE, d.m_fInitE, in);
    Sync(r.m_fHighE, d.m_fHighE, in);
    Sync(r.m_fLowE, d.m_fLowE, in);
    Sync(r.m_fFinalE, d.m_fFinalE, in);
    SyncWhole(r.m_fInitPolarity, d.m_nPolarity, in);
    Sync(r.m_fScanRate, d.m_fScanRate, in);
    SyncWhole(r.m_fSegments, d.m_nSegments, in);
    Sync(r.m_fSampleInterval, d.m_fSampleInterval, in);
    Sync(r.m_fQuietTime, d.m_fQuietTime, in);
    Sync(r.m_nSensIndex, d.m_nSensIndex, in);
    Sync(r.m_bAutoSens, d.m_bAutoSens, in);
    Sync(r.m_bEnableFinalE, d.m_bEnableFinalE, in);
    Sync(r.m_bAuxRecording, d.m_bAuxRecord, in);
    if (second) {
        Sync(r.m_bE2On, d.m_bE2On, in);
        Sync(r.m_bE2Scan, d.m_bE2Scan, in);
        Sync(r.m_bE2DiffScan, d.m_bE2DiffScan, in);
        // The second electrode's potential has no field of its own here; it lives in element 1 of
        // the step potentials.
        Sync(r.m_fStepE[1], d.m_fE2, in);
        Sync(r.m_fDiffE, d.m_fDiffE, in);
        Sync(r.m_nSensIndex2, d.m_nSensIndex2, in);
        Sync(r.m_bSwapElectrodes, d.m_bSwapElectrodes, in);
    }
    // Replaces the interval copied above, which the rules may already have changed, by the one
    // saved in CvBefore. It must stay after that copy. On the way back the dialog's interval goes
    // into the record, and the closing hook then applies the sweep rules to it again.
    if (in) d.m_fSampleInterval = g_shownInterval;
}

// Before the dialog: automatic sensitivity only up to about ten points per second; then the
// auxiliary-recording rules (the record keeps what they change, even after Cancel).
void CvBefore(ParamSmFields& r)
{
    // Must come before the two rules: saved later, the variable would hold the interval as they
    // left it, and the dialog would show that instead.
    g_shownInterval = r.m_fSampleInterval;
    ApplyAutoSensRule(r, 10.001);
    ApplySweepAuxRules(r);
}

// The record's channel flag picks the dialog class, and with it the field list and the closing
// rules. The opening hook is the same for both.
EditOutcome RunCv(CParamSmC& r)
{
    auto outcome = [](EditOutcome o) { return o; };
    if (!r.m_bTwoChannel)
        return outcome(RunProtocolDialog<CCvSm00C>(
            r, [](CParamSmC& p, CvFields& d, bool in) { SyncCv(p, d, in, false); }, CvBefore,
            [](CParamSmC& p) {
                // The rules run again on the values taken back, since the user may have entered a
                // combination that CvBefore never saw.
                ApplyAutoSensRule(p, 10.001);
                ApplySweepAuxRules(p);
                // The cycle count is not copied by SyncCv, so it is set here from the segments
                // just stored: 4 segments give m_fCycles 4.
                p.m_fCycles = p.m_fSegments;
            }));
    return outcome(RunProtocolDialog<CCvSm02C>(
        r, [](CParamSmC& p, CvFields& d, bool in) { SyncCv(p, d, in, true); }, CvBefore,
        [](CParamSmC& p) {
            // Two channels: automatic sensitivity only up to about five points per second; the
            // electrode swap only up to 25 V/s.
            ApplyAutoSensRule(p, 5.001);
            // The opening hook used the looser limit of 10.001 for this dialog too, so the
            // stricter 5.001 takes effect only on the values taken back.
            ApplySweepAuxRules(p);
            // The limit itself is allowed: 25 V/s keeps the swap and 30 V/s clears it. The line
            // only ever clears the flag, so lowering the rate later does not bring the swap back.
            if (double(p.m_fScanRate) > 25.0) p.m_bSwapElectrodes = 0;
            p.m_fCycles = p.m_fSegments;
        }));
}

// ---- A.C. impedance: CImpLxA

// The dialog's bands run from 100K - 1M Hz down; the record's points per decade from
// 0.1 - 1 Hz down (elements 0..4), then from 1 - 10 Hz up (elements 5..10).
int PointsElement(int band) { return band <= 5 ? 10 - band : band - 6; }

// Serves both directions like SyncCv, but three groups need more than a plain copy: the measuring
// mode, the order of the points per decade and the rounding of the slow cycles.
void SyncImp(CParamSmC& r, ImpLxAFields& d, bool in)
{
    Sync(r.m_fInitE, d.m_fInitE, in);
    Sync(r.m_fHighFreq, d.m_fHighFreq, in);
    Sync(r.m_fLowFreq, d.m_fLowFreq, in);
    Sync(r.m_fAmplitude, d.m_fAmplitude, in);
    Sync(r.m_fQuietTime, d.m_fQuietTime, in);
    Sync(r.m_nBiasDcCurrent, d.m_nBiasIndex, in);
    // The dialog offers FT and single frequency; a galvanostatic record shows neither and keeps
    // its mode unless the user picks one.
    if (in) d.m_nMeasureMode = r.m_nImpMode;
    else if (d.m_nMeasureMode == 0 || d.m_nMeasureMode == 1) r.m_nImpMode = d.m_nMeasureMode;
    // Sensitivities have the same band order on both sides, while the points go through
    // PointsElement. Using b directly for both would show the points against the wrong bands.
    for (size_t b = 0; b < 11; ++b) {
        Sync(r.m_nImpSens[b], d.m_nBandSens[b], in);
        Sync(r.m_nPointsPerDecade[size_t(PointsElement(int(b)))], d.m_nPoints[b], in);
    }
    // Averages of 100K - 1M Hz down to 10 - 100 Hz, then the cycles below 10 Hz.
    for (size_t k = 0; k < 6; ++k) Sync(r.m_fAvrgCycles[k], d.m_fAvrgCycles[k], in);
    // The cycles below 1 Hz are whole numbers shown rounded by a tenth (4.95 as 5).
    for (size_t k = 0; k < 5; ++k) {
        // The eleven elements are shared: 0 to 5 hold the averages copied above, and 6 to 10 hold
        // these cycles.
        float& field = r.m_fAvrgCycles[6 + k];
        // The tenth is added only on loading: 4.95 becomes 5.05 and shows as 5. Storing writes
        // 5.0, so the record then holds the whole number and the next load shows 5 again.
        if (in) d.m_nCycles[k] = WholeNumber(field + 0.1f);
        else field = float(d.m_nCycles[k]);
    }
}

// Both hooks are empty, so no rule changes the record here before or after the dialog.
EditOutcome RunImp(CParamSmC& r)
{
    return RunProtocolDialog<CImpLxA>(
        r, SyncImp, [](CParamSmC&) {}, [](CParamSmC&) {});
}

// ---- the handle

// The class a dialog was made from, by its template.
std::string ClassOf(const platform::Dialog& dialog)
{
    // The technique catalogue is searched first, so its class name wins if a template id stands in
    // both.
    for (const auto* catalogue : {&TechniqueDialogCatalogue(), &SeriesDialogCatalogue()})
        for (const TechniqueDialogEntry& e : *catalogue)
            if (e.templateId == dialog.TemplateId()) return e.className;
    // A dialog found in neither catalogue still gets a distinct name for the runner, for example
    // "template 512" for id 512.
    return "template " + std::to_string(dialog.TemplateId());
}

// Each dialog of an edit goes to the record dialog runner as its class and members, and comes
// back with the members the runner left; a dialog the runner opens itself goes to the host
// that was there before (none: it ends as Cancel), and so do message boxes.
class RunnerHost final : public platform::UiHost {
public:
    // Both earlier hosts are read before SetUiHost puts this object in place. Read afterwards,
    // previous_ could be this object itself, and forwarding a dialog would call itself without
    // end.
    RunnerHost() : previous_(platform::GetUiHost()), previousBoxes_(platform::GetMessageBoxHost())
    {
        platform::SetUiHost(this);
    }
    // Puts back both hosts saved by the constructor, also when an edit ends by an exception. The
    // earlier hosts must therefore outlive this object.
    ~RunnerHost() override
    {
        platform::SetUiHost(previous_);
        platform::SetMessageBoxHost(previousBoxes_);
    }
    // Handles the outermost technique dialog itself: its members are copied into a bag of named
    // number lists, the runner changes the bag, and on OK the numbers are copied back.
    int RunModalDialog(platform::Dialog& dialog) override
    {
        auto* technique = dynamic_cast<CTechniqueDialog*>(&dialog);
        // Two kinds of dialog go on to the earlier host: those that are not technique dialogs, and
        // those opened while the runner is at work. Without the second test a dialog opened by the
        // runner would start the runner again.
        if (!technique || running_) return previous_ ? previous_->RunModalDialog(dialog) : platform::IDCANCEL;
        running_ = true;
        // Clears running_ on each way out, including the early return and an exception from the
        // runner, so the next dialog of the same edit is handled again.
        struct Done {
            bool& flag;
            ~Done() { flag = false; }
        } done{running_};
        std::vector<DialogMember> members = technique->Members();
        MemberBag bag;
        for (const DialogMember& m : members) {
            std::vector<double>& values = bag[m.name];
            for (int k = 0; k < m.length; ++k) {
                // A member is either real or whole, and only the matching pointer list is read. An
                // element without a pointer is entered as 0.0 to keep later elements in position:
                // three elements with the middle one missing give first, 0, third.
                const float* f = m.real ? m.reals[size_t(k)] : nullptr;
                const int* i = m.real ? nullptr : m.ints[size_t(k)];
                values.push_back(f ? double(*f) : i ? double(*i) : 0.0);
            }
        }
        std::vector<std::string> notes;
        const int result = CurrentRecordDialogRunner()(ClassOf(dialog), bag, notes);
        // On any other result the dialog's members stay untouched, whatever the runner did to the
        // bag.
        if (result != platform::IDOK) return result;
        for (DialogMember& m : members) {
            const std::vector<double>& values = bag[m.name];
            // The second test covers a list the runner made shorter: with 2 values for a member of
            // length 5, elements 2 to 4 keep what the dialog had. Extra values are ignored.
            for (int k = 0; k < m.length && size_t(k) < values.size(); ++k) {
                if (m.real && m.reals[size_t(k)]) *m.reals[size_t(k)] = float(values[size_t(k)]);
                // Whole members go through TruncHeld because a plain cast from double is undefined
                // in C++ for a value outside the range of int.
                if (!m.real && m.ints[size_t(k)]) *m.ints[size_t(k)] = platform::TruncHeld<int>(values[size_t(k)]);
            }
        }
        return result;
    }
    platform::MbResult Show(const platform::MessageBoxRequest& request) override
    {
        // With no earlier message box host the caller gets Ok at once, so an edit without a window
        // does not wait for an answer.
        return previousBoxes_ ? previousBoxes_->Show(request) : platform::MbResult::Ok;
    }
    void Beep() override
    {
        if (previousBoxes_) previousBoxes_->Beep();
    }
    // From here on the requests are answered on the spot with an empty, false or zero result, or
    // do nothing. They are not forwarded, even when an earlier host exists.
    platform::FileDialogResult ShowFileDialog(const platform::FileDialogRequest&) override { return {}; }
    void SetCursorShape(platform::CursorShape) override {}
    bool OpenHelpPage(const std::string&, uint32_t) override { return false; }
    bool SetClipboardImage(const platform::ClipboardImage&) override { return false; }
    bool RunPrintDialog(platform::PrintSettings&) override { return false; }
    bool RunPrint(const platform::PrintSettings&, const platform::PrintPagesFn&) override { return false; }
    bool RunPrintPreview(const platform::PrintSettings&, const platform::PrintPagesFn&) override { return false; }
    int RunPopupMenu(const platform::Menu&, int, int, const platform::CommandRouter*) override { return 0; }
    bool RunColorDialog(uint32_t&, uint32_t*) override { return false; }
    bool RunFontDialog(platform::FontChoice&) override { return false; }
    bool ShowMainFrame(platform::MainFrame&) override { return false; }
    int RunEventLoop() override { return 0; }
    void Quit(int) override {}

private:
    // Neither host is owned, and either may be null; the forwarding methods test for that.
    platform::UiHost* previous_;
    platform::MessageBoxHost* previousBoxes_;
    // True while the runner works on a dialog; set and cleared only in RunModalDialog.
    bool running_ = false;
};

// Owns one record and passes the generic calls of SeriesRecordHandle on to it.
class ParamSmCHandle final : public SeriesRecordHandle {
public:
    FieldList Fields() override { return ParamSmCFields(r_); }
    void SetTechnique(int id) override { r_.m_nTechnique = TechniqueId(id); }
    int Edit() override
    {
        InstallParamSmCDialogCases();
        // The host has to be a named local: it stays installed until EditParameters has returned,
        // and its destructor then restores the earlier hosts.
        RunnerHost host;
        return r_.EditParameters();
    }
    void Check() override { r_.CheckParameters(); }
    // Numbers 1 and 2 select the channel. Any other number, 0 included, returns false and leaves
    // the record alone.
    bool SetSensitivityIndex(int n) override
    {
        if (n == 1) r_.SetSensitivityIndex();
        else if (n == 2) r_.SetSensitivityIndex2();
        else return false;
        return true;
    }
    void ApplySensitivityIndexes() override { r_.ApplySensitivityIndexes(); }

private:
    CParamSmC r_;
};

} // namespace

void InstallParamSmCDialogCases()
{
    // An editor that is already installed is kept, so a caller can put in its own before the first
    // edit.
    if (!GetParamEditor()) InstallTechniqueParamEditor();
    // The order counts: cyclic voltammetry first, impedance second. A repeated call sets the same
    // two functions again.
    SetParamSmCDialogCases({RunCv, RunImp});
}

FieldList ParamSmCFields(CParamSmC& r)
{
    // Array members such as m_fStepE and m_fAvrgCycles are entered whole under one name, not
    // element by element.
    FieldList f;
    f.Add("m_bTwoChannel", r.m_bTwoChannel)
        .Add("m_bE2On", r.m_bE2On)
        .Add("m_bI2On", r.m_bI2On)
        .Add("m_bAuxCurrentControl", r.m_bAuxCurrentControl)
        .Add("m_bE2Scan", r.m_bE2Scan)
        .Add("m_bE2DiffScan", r.m_bE2DiffScan)
        .Add("m_bProbePulse", r.m_bProbePulse)
        .Add("m_bExtTrigger", r.m_bExtTrigger)
        .Add("m_bAutoSens", r.m_bAutoSens)
        .Add("m_bOcpAsCenter", r.m_bOcpAsCenter)
        .Add("m_bReturnToOrigin", r.m_bReturnToOrigin)
        .Add("m_bSwapElectrodes", r.m_bSwapElectrodes)
        .Add("m_nApproachSpeed", r.m_nApproachSpeed)
        .Add("m_bEnableFinalE", r.m_bEnableFinalE)
        .Add("m_bAuxRecording", r.m_bAuxRecording)
        .Add("m_bNewPattern", r.m_bNewPattern)
        .Add("m_bDummyCell", r.m_bDummyCell)
        .Add("m_bSimulation", r.m_bSimulation)
        .Add("m_nImpSens", r.m_nImpSens)
        .Add("m_nPointsPerDecade", r.m_nPointsPerDecade)
        .Add("m_nModel", r.m_nModel)
        .Add("m_nScalesDuringRun", r.m_nScalesDuringRun)
        .Add("m_nNoiseMode", r.m_nNoiseMode)
        .Add("m_nBiasDcCurrent", r.m_nBiasDcCurrent)
        .Add("m_nLongAxis", r.m_nLongAxis)
        .Add("m_nSecmMode", r.m_nSecmMode)
        .Add("m_nScanDirection", r.m_nScanDirection)
        .Add("m_nStopMode", r.m_nStopMode)
        .Add("m_nMotor", r.m_nMotor)
        .Add("m_nSmplPoints", r.m_nSmplPoints)
        .Add("m_nSmplGain", r.m_nSmplGain)
        .Add("m_nSmplChannel", r.m_nSmplChannel)
        .Add("m_nImpMode", r.m_nImpMode)
        .Add("m_nTechnique", r.m_nTechnique)
        .Add("m_nSensIndex", r.m_nSensIndex)
        .Add("m_nSensIndex2", r.m_nSensIndex2)
        .Add("m_fInitE", r.m_fInitE)
        .Add("m_fFinalE", r.m_fFinalE)
        .Add("m_fHighE", r.m_fHighE)
        .Add("m_fLowE", r.m_fLowE)
        .Add("m_fDiffE", r.m_fDiffE)
        .Add("m_fScanRate", r.m_fScanRate)
        .Add("m_fIncrE", r.m_fIncrE)
        .Add("m_fInitPolarity", r.m_fInitPolarity)
        .Add("m_fCycles", r.m_fCycles)
        .Add("m_fSegments", r.m_fSegments)
        .Add("m_fTimeInterval", r.m_fTimeInterval)
        .Add("m_fSampleInterval", r.m_fSampleInterval)
        .Add("m_fSensitivity", r.m_fSensitivity)
        .Add("m_fSensitivity2", r.m_fSensitivity2)
        .Add("m_fQuietTime", r.m_fQuietTime)
        .Add("m_fPulseWidth", r.m_fPulseWidth)
        .Add("m_fPulseWidth2", r.m_fPulseWidth2)
        .Add("m_fSampleWidth", r.m_fSampleWidth)
        .Add("m_fRunTime", r.m_fRunTime)
        .Add("m_fPulsePeriod", r.m_fPulsePeriod)
        .Add("m_fAmplitude", r.m_fAmplitude)
        .Add("m_fFrequency", r.m_fFrequency)
        .Add("m_fPhase", r.m_fPhase)
        .Add("m_fEndCurrentRatio", r.m_fEndCurrentRatio)
        .Add("m_fPreElectrolysisE", r.m_fPreElectrolysisE)
        .Add("m_fHoldTime", r.m_fHoldTime)
        .Add("m_fLowFreq", r.m_fLowFreq)
        .Add("m_fHighFreq", r.m_fHighFreq)
        .Add("m_fAvrgCycles", r.m_fAvrgCycles)
        .Add("m_fDepositionE", r.m_fDepositionE)
        .Add("m_fDepositionTime", r.m_fDepositionTime)
        .Add("m_fCurrent", r.m_fCurrent)
        .Add("m_fCurrent2", r.m_fCurrent2)
        .Add("m_fRotationRate", r.m_fRotationRate)
        .Add("m_fStepE", r.m_fStepE)
        .Add("m_fStepTime", r.m_fStepTime)
        .Add("m_fStepE2", r.m_fStepE2)
        .Add("m_fStepTime2", r.m_fStepTime2)
        .Add("m_fSweepRate", r.m_fSweepRate)
        .Add("m_fProbeE", r.m_fProbeE)
        .Add("m_fProbeE2", r.m_fProbeE2)
        .Add("m_fSubstrateE", r.m_fSubstrateE)
        .Add("m_fSubstrateE2", r.m_fSubstrateE2)
        .Add("m_fPulseE", r.m_fPulseE)
        .Add("m_fPulse2E", r.m_fPulse2E)
        .Add("m_fPulseDuration", r.m_fPulseDuration)
        .Add("m_fPulse2Duration", r.m_fPulse2Duration)
        .Add("m_fDelayTime", r.m_fDelayTime)
        .Add("m_fIncrDist", r.m_fIncrDist)
        .Add("m_fIncrTime", r.m_fIncrTime)
        .Add("m_fXDistance", r.m_fXDistance)
        .Add("m_fYDistance", r.m_fYDistance)
        .Add("m_fMaxZIncr", r.m_fMaxZIncr)
        .Add("m_fWithdrawDist", r.m_fWithdrawDist)
        .Add("m_fStopCurrent", r.m_fStopCurrent)
        .Add("m_fStopCurrent2", r.m_fStopCurrent2)
        .Add("m_fTolerance", r.m_fTolerance)
        .Add("m_fImpedance", r.m_fImpedance)
        .Add("m_bOpenCircuit", r.m_bOpenCircuit)
        .Add("m_bOpenCircuit2", r.m_bOpenCircuit2)
        .Add("m_nSwitchPriority", r.m_nSwitchPriority);
    return f;
}

// Each call makes a handle with a record of its own, so edits through one handle do not touch
// another's values.
std::unique_ptr<SeriesRecordHandle> MakeParamSmCHandle() { return std::make_unique<ParamSmCHandle>(); }

} // namespace qrx
