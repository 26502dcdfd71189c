/*
 * Links a technique id to the dialog that edits it, moves values between that dialog and the
 * record, and then corrects the record. Fields() gives the members names, and the two tables bind
 * dialog members to those names as strings; the Two-Channel flag and the technique decide which
 * table serves an edit. EditParameters hands the tables, the sensitivity step and the checks to
 * the shared edit protocol. CheckParameters works in a fixed order: potentials, two-channel
 * limits, potential window, technique rules, sample timing. Tables and messages are built once for
 * the whole program, while a field list is made anew for one record.
 */
#include "series/params/param_sm.h"

#include <cmath>

#include "series/params/one_channel_cases.h"
#include "series/params/series_scales.h"
#include "series/params/table_makers.h"
#include "techniques/param_rules.h"
#include "techniques/technique_id.h"

namespace qrx {

namespace {

using namespace sm_record;
using namespace table_makers;

// A text's position is its warning number, counted from 0 because Messages() passes 0 as the first
// number. So warn(5) shows the scan rate text, and the 2 and 3 given to the probe grid check are
// the X and Y texts. Inserting or reordering entries shifts the numbers CheckParameters passes; a
// new text belongs at the end.
constexpr std::array<const char*, 6> kMessages{
    "Minimum 0.1 sec pulse width for two channel measurement.",
    "Maximum 20 Hz for two channel measurement.",
    "Minimum 2 points needed for X direction.\nPlease readjust distance or increment.",
    "Minimum 2 points needed for Y direction.\nPlease readjust distance or increment.",
    "Distance can not be zero.\nPlease readjust distance.",
    "Maximum 0.25V/s scan rate for differential CV scan.",
};

// Builds the one-channel cases. In a binding the first string is the dialog's member and the
// second a name registered in Fields(), with an index for an array element. Dialogs differ in
// their names for the same value (m_nSensitivity and m_nSensIndex both go to m_iSensIndex), so the
// first string has to come from the dialog concerned.
TechniqueTable MakeTable()
{
    TechniqueTable t;
    t.noCase = NoCaseNotice::InvalidTechnique;
    auto& cases = t.cases;
    // MakeTwoChannelTable calls the same one_channel_cases builders with the same dialog names, so
    // the first electrode's bindings cannot drift apart between the two tables.
    cases.push_back(one_channel_cases::Cv("CCvSm00"));
    cases.push_back(one_channel_cases::Lsv("CLsvSm00"));
    cases.push_back(one_channel_cases::Ca("CCaSm"));
    // The dialog counts steps as an integer while the record keeps m_fSegments as a float, hence
    // Whole. The dialog has no member for m_fCycles, so it is derived from the segments; without
    // that it would keep the number left by an earlier technique.
    cases.push_back(
        Case(TECH_CC, "CCcSm",
             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Whole("m_nSteps", "m_fSegments"),
              Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fPulseWidth", "m_fPulseWidth"),
              Same("m_fQuietTime", "m_fQuietTime"), Same("m_nSensitivity", "m_iSensIndex")},
             CyclesFromSegments()));
    cases.push_back(one_channel_cases::Dpv("CDpvSm00"));
    cases.push_back(one_channel_cases::Npv("CNpvSm00"));
    cases.push_back(one_channel_cases::Swv("CSwvSm00"));
    cases.push_back(one_channel_cases::It("CItSm00"));
    // The electrolysis potential has no field of its own. It lives in m_fInitE and so gets the
    // millivolt rounding that CheckParameters gives that field.
    cases.push_back(Case(TECH_BE, "CBeSm",
                         {Same("m_fElectrolysisE", "m_fInitE"), Same("m_fSampleInterval", "m_fSampleInterval"),
                          Same("m_fEndCurrentRatio", "m_fEndCurrentRatio"), Same("m_fPreelecE", "m_fPreelecE"),
                          Same("m_fPreelecTime", "m_fPreelecTime"), Same("m_nSensitivity", "m_iSensIndex")}));
    cases.push_back(Case(TECH_PSA, "CPsaSm",
                         {Same("m_fDepositionE", "m_fDepositE"), Same("m_fFinalE", "m_fFinalE"),
                          Same("m_fDepositionTime", "m_fDepositTime"), Same("m_fSampleInterval", "m_fSampleInterval"),
                          Same("m_fQuietTime", "m_fQuietTime")}));
    // A potential and its time share an index: cleaning is element 0, the pulses are 1 and 2. TPA
    // and DDPA use the same elements, so values entered for one of these techniques reappear in
    // the dialog of another. MinusOne is needed because the dialog's scale choice and the record's
    // number are one apart.
    cases.push_back(Case(TECH_DPA, "CDpaSm",
                         {Same("m_fInitE", "m_fInitE"), Same("m_fCleaningE", "m_fStepE[0]"),
                          Same("m_fPulseE1", "m_fStepE[1]"), Same("m_fPulseE2", "m_fStepE[2]"),
                          Same("m_fCleaningTime", "m_fStepTime[0]"), Same("m_fPulseT1", "m_fStepTime[1]"),
                          Same("m_fPulseT2", "m_fStepTime[2]"), Same("m_fRunTime", "m_fRunTime"),
                          Same("m_fQuietTime", "m_fQuietTime"), Same("m_nSensitivity", "m_iSensIndex"),
                          MinusOne("m_nScales", "m_iScalesDuringRun"), Same("m_bExtTrigger", "m_bExtTrigger")}));
    cases.push_back(Case(
        TECH_TPA, "CTpaSm",
        {Same("m_fPotE1", "m_fStepE[0]"), Same("m_fPotE2", "m_fStepE[1]"), Same("m_fPotE3", "m_fStepE[2]"),
         Same("m_fPotT1", "m_fStepTime[0]"), Same("m_fPotT2", "m_fStepTime[1]"), Same("m_fPotT3", "m_fStepTime[2]"),
         Same("m_fIncrE", "m_fIncrE"), Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"),
         Same("m_fRunTime", "m_fRunTime"), Same("m_fQuietTime", "m_fQuietTime"), Same("m_nSensitivity", "m_iSensIndex"),
         MinusOne("m_nScales", "m_iScalesDuringRun"), Same("m_bExtTrigger", "m_bExtTrigger")}));
    // The second cleaning and pulse group takes elements 3 to 5, which fills both six-element step
    // arrays; a further step would need larger arrays.
    cases.push_back(Case(
        TECH_DDPA, "CDdpaSm",
        {Same("m_fCleaningE", "m_fStepE[0]"), Same("m_fPulseE1", "m_fStepE[1]"), Same("m_fPulseE2", "m_fStepE[2]"),
         Same("m_fCleaningE2", "m_fStepE[3]"), Same("m_fPulseE3", "m_fStepE[4]"), Same("m_fPulseE4", "m_fStepE[5]"),
         Same("m_fCleaningTime", "m_fStepTime[0]"), Same("m_fPulseT1", "m_fStepTime[1]"),
         Same("m_fPulseT2", "m_fStepTime[2]"), Same("m_fCleaningTime2", "m_fStepTime[3]"),
         Same("m_fPulseT3", "m_fStepTime[4]"), Same("m_fPulseT4", "m_fStepTime[5]"), Same("m_fInitE", "m_fInitE"),
         Same("m_fRunTime", "m_fRunTime"), Same("m_fQuietTime", "m_fQuietTime"), Same("m_nSensitivity", "m_iSensIndex"),
         MinusOne("m_nScales", "m_iScalesDuringRun"), Same("m_bExtTrigger", "m_bExtTrigger")}));
    cases.push_back(Case(TECH_SECM, "CSecmSm",
                         {Same("m_fProbeE", "m_fProbeE"),
                          Same("m_fSubstrateE", "m_fSubstrateE"),
                          Same("m_bE2On", "m_bElectrodeOn2"),
                          Same("m_bI2On", "m_bI2On"),
                          Same("m_nSensIndex", "m_iSensIndex"),
                          Same("m_nSensIndex2", "m_iSensIndex2"),
                          Same("m_fXDist", "m_fXDistance"),
                          Same("m_fYDist", "m_fYDistance"),
                          Same("m_fIncrDist", "m_fIncrDist"),
                          Same("m_fIncrTime", "m_fIncrTime"),
                          Same("m_nLongAxis", "m_iLongMove"),
                          Same("m_nMode", "m_iProbeMode"),
                          Same("m_nSamplingScheme", "m_iSamplingScheme"),
                          Same("m_nEndMode", "m_iStopMode"),
                          Same("m_fStopRatio", "m_fEndCurrentRatio"),
                          Same("m_fStopCurrent", "m_fEndCurrentLevel"),
                          Same("m_fMaxIncr", "m_fMaxIncr"),
                          Same("m_fWithdrawDist", "m_fWithdrawDist"),
                          Same("m_fQuietTime", "m_fQuietTime"),
                          Same("m_fCurrentTolerance", "m_fCurrentTolerance"),
                          Same("m_bReturnToOrigin", "m_bReturnToOrigin"),
                          Same("m_bApproachFirst", "m_bApproachSurface")}));
    cases.push_back(Case(TECH_PAC, "CPacSm",
                         {Same("m_fProbeE", "m_fProbeE"), Same("m_fSubstrateE", "m_fSubstrateE"),
                          Same("m_bPulseOn", "m_bProbePulse"), Same("m_fPulseE", "m_fPulseE"),
                          Same("m_fPulseDuration", "m_fPulseDuration"), Same("m_fPulseDelay", "m_fDelayTime"),
                          Same("m_bE2On", "m_bElectrodeOn2"), Same("m_bI2On", "m_bI2On"),
                          Same("m_nSensIndex", "m_iSensIndex"), Same("m_nSensIndex2", "m_iSensIndex2"),
                          Same("m_nStopMode", "m_iStopMode"), Same("m_fStopRatio", "m_fEndCurrentRatio"),
                          Same("m_fStopCurrent", "m_fEndCurrentLevel"), Same("m_fMaxIncr", "m_fMaxIncr"),
                          Same("m_fWithdrawDist", "m_fWithdrawDist"), Same("m_fQuietTime", "m_fQuietTime")}));
    // The travel distance goes to m_fXDistance whichever axis m_iScanAxis selects. The zero-travel
    // check therefore reads m_fXDistance for Y and Z scans too.
    cases.push_back(Case(
        TECH_PSC, "CPxcSm",
        {Same("m_fProbeE", "m_fProbeE"), Same("m_fSubstrateE", "m_fSubstrateE"), Same("m_bPulseOn", "m_bProbePulse"),
         Same("m_fPulseE", "m_fPulseE"), Same("m_fPulseDuration", "m_fPulseDuration"),
         Same("m_fPulseDelay", "m_fDelayTime"), Same("m_bE2On", "m_bElectrodeOn2"), Same("m_bI2On", "m_bI2On"),
         Same("m_nSensIndex", "m_iSensIndex"), Same("m_nSensIndex2", "m_iSensIndex2"),
         Same("m_fTravelDist", "m_fXDistance"), Same("m_fIncrDist", "m_fIncrDist"), Same("m_fIncrTime", "m_fIncrTime"),
         Same("m_fQuietTime", "m_fQuietTime"), Same("m_fStopCurrent", "m_fEndCurrentLevel"),
         Same("m_fStopCurrentHigh", "m_fEndCurrentLevel2"), Same("m_nScanAxis", "m_iScanAxis"),
         Same("m_nStopMode", "m_iStopMode"), Same("m_nMode", "m_iProbeMode")}));
    cases.push_back(Case(TECH_OCPT, "COcptWk",
                         {Same("m_fRunTime", "m_fRunTime"), Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE")}));
    cases.push_back(SweepStepCase());
    // The two hold times borrow elements 0 and 1 of m_fStepTime, which the pulse techniques also
    // use. m_bNewPattern is bound BackOnly because it reports how the dialog was left, so an old
    // value has no business going in.
    cases.push_back(Case(
        TECH_SPC, "CScSm",
        {Same("m_fProbeE", "m_fProbeE"), Same("m_fProbeE2", "m_fProbeE2"), Same("m_fSubstrateE", "m_fSubstrateE"),
         Same("m_fSubstrateE2", "m_fSubstrateE2"), Same("m_bE2On", "m_bElectrodeOn2"),
         Same("m_nSensIndex", "m_iSensIndex"), Same("m_nSensIndex2", "m_iSensIndex2"), Same("m_fXDist", "m_fXDistance"),
         Same("m_fYDist", "m_fYDistance"), Same("m_fIncrDist", "m_fIncrDist"), Same("m_fHoldTime1", "m_fStepTime[0]"),
         Same("m_fHoldTime2", "m_fStepTime[1]"), Same("m_nLongAxis", "m_iLongMove"),
         Same("m_bReturnToOrigin", "m_bReturnToOrigin"), BackOnly("m_bNewPattern", "m_bNewPattern")}));
    return t;
}

// Builds the cases that replace their one-channel counterparts when the Two-Channel flag is set.
// TwoChannel starts from the one-channel case, names the other dialog and adds the second
// electrode's bindings. A technique without a case here keeps its one-channel dialog even with the
// flag set.
TechniqueTable MakeTwoChannelTable()
{
    TechniqueTable t;
    t.noCase = NoCaseNotice::InvalidTechnique;
    // The member names are parameters because the dialogs disagree on them: CV has m_bE2Scan and
    // m_nSensIndex2, CA has m_bE2Step and m_nE2Sens. The second electrode's potential is kept in
    // m_fStepE[1], the element that also holds the first pulse potential of DPA.
    const auto electrode2 = [](const char* scanFlag, const char* sens2) {
        return std::vector<MemberBinding>{Same("m_bE2On", "m_bElectrodeOn2"), Same(scanFlag, "m_bScan2"),
                                          Same("m_fE2", "m_fStepE[1]"), Same(sens2, "m_iSensIndex2")};
    };
    // A named copy, because CV gets one binding more than the others: the electrode swap. LSV uses
    // the plain list, so its dialog leaves m_bSwapElectrodes as it was.
    std::vector<MemberBinding> cv = electrode2("m_bE2Scan", "m_nSensIndex2");
    cv.push_back(Same("m_bSwapElectrodes", "m_bSwapElectrodes"));
    t.cases.push_back(TwoChannel(one_channel_cases::Cv("CCvSm00"), "CCvSm02", cv));
    t.cases.push_back(
        TwoChannel(one_channel_cases::Lsv("CLsvSm00"), "CLsvSm02", electrode2("m_bE2Scan", "m_nSensIndex2")));
    t.cases.push_back(TwoChannel(one_channel_cases::Ca("CCaSm"), "CCaSm02", electrode2("m_bE2Step", "m_nE2Sens")));
    t.cases.push_back(TwoChannel(one_channel_cases::Dpv("CDpvSm00"), "CDpvSm02", electrode2("m_bE2Scan", "m_nE2Sens")));
    t.cases.push_back(TwoChannel(one_channel_cases::Npv("CNpvSm00"), "CNpvSm02", electrode2("m_bE2Scan", "m_nE2Sens")));
    t.cases.push_back(TwoChannel(one_channel_cases::Swv("CSwvSm00"), "CSwvSm02", electrode2("m_bE2Scan", "m_nE2Sens")));
    // The i-t technique holds its potential constant, so there is no scan flag to bind; the choice
    // offered instead is whether the second current is recorded.
    t.cases.push_back(TwoChannel(one_channel_cases::It("CItSm00"), "CItSm02",
                                 {Same("m_bE2On", "m_bElectrodeOn2"), Same("m_bI2On", "m_bI2On"),
                                  Same("m_fE2", "m_fStepE[1]"), Same("m_nE2Sens", "m_iSensIndex2")}));
    return t;
}

} // namespace

// Ties names to this record's own members, so that table bindings can reach them by string. Edits
// are written through the list, which must therefore not outlive the record. A new member has to
// be added here before a case can bind it, and renaming a string means changing it in both tables
// as well.
FieldList CParamSm::Fields()
{
    FieldList f;
    f.Add("m_bTwoChannel", m_bTwoChannel)
        .Add("m_bElectrodeOn2", m_bElectrodeOn2)
        .Add("m_bI2On", m_bI2On)
        .Add("m_bScan2", m_bScan2)
        .Add("m_bDiffScan2", m_bDiffScan2)
        .Add("m_bProbePulse", m_bProbePulse)
        .Add("m_bExtTrigger", m_bExtTrigger)
        .Add("m_bReturnToOrigin", m_bReturnToOrigin)
        .Add("m_bApproachSurface", m_bApproachSurface)
        .Add("m_bSwapElectrodes", m_bSwapElectrodes)
        .Add("m_bCompleteCycles", m_bCompleteCycles)
        .Add("m_bNewPattern", m_bNewPattern)
        .Add("m_iModel", m_iModel)
        .Add("m_iScalesDuringRun", m_iScalesDuringRun)
        .Add("m_iLongMove", m_iLongMove)
        .Add("m_iProbeMode", m_iProbeMode)
        .Add("m_iSamplingScheme", m_iSamplingScheme)
        .Add("m_iScanAxis", m_iScanAxis)
        .Add("m_iStopMode", m_iStopMode)
        .Add("m_iTechnique", m_iTechnique)
        .Add("m_iSensIndex", m_iSensIndex)
        .Add("m_iSensIndex2", m_iSensIndex2)
        .Add("m_fInitE", m_fInitE)
        .Add("m_fFinalE", m_fFinalE)
        .Add("m_fHighE", m_fHighE)
        .Add("m_fLowE", m_fLowE)
        .Add("m_fScanRate", m_fScanRate)
        .Add("m_fIncrE", m_fIncrE)
        .Add("m_fInitPolarity", m_fInitPolarity)
        .Add("m_fCycles", m_fCycles)
        .Add("m_fSegments", m_fSegments)
        .Add("m_fItSampleInterval", m_fItSampleInterval)
        .Add("m_fSampleInterval", m_fSampleInterval)
        .Add("m_fSensitivity", m_fSensitivity)
        .Add("m_fSensitivity2", m_fSensitivity2)
        .Add("m_fQuietTime", m_fQuietTime)
        .Add("m_fPulseWidth", m_fPulseWidth)
        .Add("m_fPulseWidth2", m_fPulseWidth2)
        .Add("m_fSampleWidth", m_fSampleWidth)
        .Add("m_fRunTime", m_fRunTime)
        .Add("m_fPulsePeriod", m_fPulsePeriod)
        .Add("m_fAmplitude", m_fAmplitude)
        .Add("m_fFrequency", m_fFrequency)
        .Add("m_fEndCurrentRatio", m_fEndCurrentRatio)
        .Add("m_fPreelecE", m_fPreelecE)
        .Add("m_fPreelecTime", m_fPreelecTime)
        .Add("m_fLowFreq", m_fLowFreq)
        .Add("m_fHighFreq", m_fHighFreq)
        .Add("m_fTime1To100Hz", m_fTime1To100Hz)
        .Add("m_fBandCycles", m_fBandCycles)
        .Add("m_fDepositE", m_fDepositE)
        .Add("m_fDepositTime", m_fDepositTime)
        .Add("m_fCathodicCurrent", m_fCathodicCurrent)
        .Add("m_fAnodicCurrent", m_fAnodicCurrent)
        .Add("m_fRotationRate", m_fRotationRate)
        .Add("m_fReserved", m_fReserved)
        .Add("m_fStepE", m_fStepE)
        .Add("m_fStepTime", m_fStepTime)
        .Add("m_fSweepInitE", m_fSweepInitE)
        .Add("m_fSweepFinalE", m_fSweepFinalE)
        .Add("m_fSweepScanRate", m_fSweepScanRate)
        .Add("m_fProbeE", m_fProbeE)
        .Add("m_fProbeE2", m_fProbeE2)
        .Add("m_fSubstrateE", m_fSubstrateE)
        .Add("m_fSubstrateE2", m_fSubstrateE2)
        .Add("m_fPulseE", m_fPulseE)
        .Add("m_fPulseDuration", m_fPulseDuration)
        .Add("m_fDelayTime", m_fDelayTime)
        .Add("m_fIncrDist", m_fIncrDist)
        .Add("m_fIncrTime", m_fIncrTime)
        .Add("m_fXDistance", m_fXDistance)
        .Add("m_fYDistance", m_fYDistance)
        .Add("m_fMaxIncr", m_fMaxIncr)
        .Add("m_fWithdrawDist", m_fWithdrawDist)
        .Add("m_fEndCurrentLevel", m_fEndCurrentLevel)
        .Add("m_fEndCurrentLevel2", m_fEndCurrentLevel2)
        .Add("m_fCurrentTolerance", m_fCurrentTolerance);
    return f;
}

const TechniqueTable& CParamSm::Table()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. C++ guarantees that concurrent first calls build it once.
    static const TechniqueTable table = MakeTable();
    return table;
}

const TechniqueTable& CParamSm::TwoChannelTable()
{
    static const TechniqueTable table = MakeTwoChannelTable();
    return table;
}

const SensitivityScale& CParamSm::Scale() { return HalfwayDecadeScale(); }

const AdjustMessageTable& CParamSm::Messages()
{
    static const AdjustMessageTable table{0, kMessages};
    return table;
}

// Nothing has to be adjusted before the dialog opens, so this uses the overload with the empty
// first step; CParamSmB passes a step of its own.
int CParamSm::EditParameters() { return EditTwoChannelRecord(*this); }

// The dialogs bind the indexes, not the sensitivities, so after an edit the values are stale until
// this runs. Both channels use the same scale.
void CParamSm::ApplySensitivityIndexes()
{
    Scale().ApplyIndex(m_iSensIndex, m_fSensitivity);
    Scale().ApplyIndex(m_iSensIndex2, m_fSensitivity2);
}

// The opposite direction of ApplySensitivityIndexes: finds the index that fits a sensitivity
// already in the record.
void CParamSm::SetSensitivityIndex() { Scale().SetIndexFromValue(m_iTechnique, m_iSensIndex, m_fSensitivity); }
void CParamSm::SetSensitivityIndex2() { Scale().SetIndexFromValue(m_iTechnique, m_iSensIndex2, m_fSensitivity2); }

void CParamSm::ShowAdjustMessage(int index) { ShowAdjustWarning(Messages(), index); }

void CParamSm::CheckParameters()
{
    const WarningNotifier warn = [this](int index) { ShowAdjustMessage(index); };

    RoundPotentialsToMillivolt(m_fInitE, m_fHighE, m_fLowE, m_fFinalE);
    // The step potentials are not among the four rounded above and need their own pass: 0.1234 V
    // becomes 0.123 V. Element 1 may be the second electrode's potential, which is rounded here
    // too.
    for (float& e : m_fStepE) e = RoundNearest(e, 0.001f);
    SnapQuietTime(m_fQuietTime);

    // Tests the electrode flags and not m_bTwoChannel, so a flag left on from an earlier edit
    // still counts after a one-channel dialog. It comes before the ladder and grid checks below,
    // so that they work on the limited width, period and frequency. The 0 and 1 are the warning
    // numbers for pulse width and frequency.
    if (m_bElectrodeOn2 || m_bScan2)
        LimitTwoChannelPulses(m_iTechnique, m_fPulseWidth, m_fPulsePeriod, m_fFrequency, 0, 1, warn);

    // Settles the potential limits by what the dialog asks for. CV and CA have limits of their
    // own, which are fitted to Init E. OCPT binds only the two limits, so they are merely put in
    // order; the default branch would overwrite them from potentials its dialog does not show.
    switch (m_iTechnique) {
    case TECH_CV:
    case TECH_CA: LimitsToInit(m_fInitE, m_fHighE, m_fLowE, m_fInitPolarity); break;
    case TECH_OCPT: SwapLimitsIfReversed(m_fLowE, m_fHighE); break;
    default: WindowFromInitAndFinal(m_fInitE, m_fFinalE, m_fHighE, m_fLowE, m_fInitPolarity); break;
    }

    switch (m_iTechnique) {
    case TECH_CV:
    case TECH_LSV:
        // A differential scan of the second electrode follows at most 0.25 V/s.
        if (m_bDiffScan2 && static_cast<double>(m_fScanRate) > 0.256) {
            // Rates up to 0.256 V/s pass unchanged. A rate of 0.3 is reported and becomes 0.25,
            // before the interval check that follows.
            warn(5);
            m_fScanRate = 0.25f;
        }
        CheckSweepIntervalLadder(m_fSampleInterval);
        break;
    case TECH_PSA: SnapSweepInterval(m_fSampleInterval); break;
    case TECH_CA:
    case TECH_CC: CheckPulseWidthLadder(m_fPulseWidth); break;
    case TECH_DPV:
    case TECH_NPV:
    // The braces are required: without them the later case labels would jump past the initialised
    // local, which C++ refuses. The call works on that copy, so m_fPulseWidth2 keeps its value.
    case TECH_SWV: {
        // The second pulse width is no parameter of these techniques here.
        float unusedWidth = m_fPulseWidth2;
        SnapPulseGrid(m_fIncrE, m_fPulseWidth, unusedWidth, m_fPulsePeriod);
        break;
    }
    case TECH_BE: CheckBulkElectrolysis(m_fSampleInterval, m_fPreelecTime, 0.1f); break;
    case TECH_TPA:
        SnapIncrement(m_fIncrE, IncrementSign::MagnitudeSignKept);
        // The limit lies just under 0.01 because 0.01 stored as a float is about 0.0099999998 and
        // must survive. 0.005 and negative values become 0.
        for (float& r : m_fReserved)
            if (static_cast<double>(r) < 0.0099999) r = 0.0f;
        break;
    case TECH_SECM:
    case TECH_SPC:
        // An increment of 0 (its default) would never grow: no grid then, and no warning.
        CheckProbeGrid(m_fIncrDist, m_fXDistance, m_fYDistance, ZeroValuePolicy::SkipRule, kProbeImageIncrDistMin,
                       ProbeGridWarnings{2, 3}, warn);
        break;
    // The 4 is the number of the zero-distance text in kMessages.
    case TECH_PSC: CheckProbeZeroTravel(m_fXDistance, 4, warn); break;
    default: break;
    }

    // A second switch, because sample timing depends on results of the first: for DPV and NPV the
    // width and period have been snapped by now, and the sample width has to fit the final values.
    switch (m_iTechnique) {
    case TECH_SCV: CheckStaircaseSampleWidth(m_fSampleWidth, m_fPulsePeriod); break;
    case TECH_DPV:
    case TECH_NPV: CheckPulseTimingThirds(m_fPulseWidth, m_fSampleWidth, m_fPulsePeriod); break;
    default: break;
    }
}

} // namespace qrx
