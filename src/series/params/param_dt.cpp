/*
 * Maps the record to its one- and two-channel dialogs and brings the values into range afterwards.
 * EditParameters picks a binding table from m_bTwoChannel and the technique and lets the dialog
 * work directly on the record's fields; the sensitivity values are then derived from the indexes
 * and CheckParameters adjusts the rest. Both tables name record fields by string, and these must
 * match the names registered in Fields(). Many fields serve several techniques, m_fStepE and
 * m_fStepTime above all, so their meaning depends on m_iTechnique. The checks run from general to
 * specific, each stage working on values the earlier ones have already rounded.
 */
#include "series/params/param_dt.h"

#include <string>
#include <utility>
#include <vector>

#include "series/params/one_channel_cases.h"
#include "series/params/table_makers.h"
#include "techniques/check_families.h"
#include "techniques/param_rules.h"
#include "techniques/technique_id.h"

namespace qrx {

namespace {

using namespace table_makers;

// 1, 0.5 and 0.2 times the decades from 0.001 A/V down to 5e-11 A/V.
constexpr std::array<float, 23> kScale125{1e-3f, 5e-4f, 2e-4f, 1e-4f,  5e-5f,  2e-5f,  1e-5f, 5e-6f,
                                          2e-6f, 1e-6f, 5e-7f, 2e-7f,  1e-7f,  5e-8f,  2e-8f, 1e-8f,
                                          5e-9f, 2e-9f, 1e-9f, 5e-10f, 2e-10f, 1e-10f, 5e-11f};
// A value just above the next lower entry takes the entry.
constexpr std::array<SensLadderRow, 23> kLadder125{{
    {0.0005001, 0, 1e-3f},   {0.0002001, 1, 5e-4f},   {0.0001001, 2, 2e-4f},   {5.001e-5, 3, 1e-4f},
    {2.001e-5, 4, 5e-5f},    {1.001e-5, 5, 2e-5f},    {5.001e-6, 6, 1e-5f},    {2.001e-6, 7, 5e-6f},
    {1.001e-6, 8, 2e-6f},    {5.001e-7, 9, 1e-6f},    {2.001e-7, 10, 5e-7f},   {1.001e-7, 11, 2e-7f},
    {5.001e-8, 12, 1e-7f},   {2.001e-8, 13, 5e-8f},   {1.001e-8, 14, 2e-8f},   {5.001e-9, 15, 1e-8f},
    {2.001e-9, 16, 5e-9f},   {1.001e-9, 17, 2e-9f},   {5.001e-10, 18, 1e-9f},  {2.001e-10, 19, 5e-10f},
    {1.001e-10, 20, 2e-10f}, {5.001e-11, 21, 1e-10f}, {2.001e-11, 22, 5e-11f},
}};

// The position is the message number, counted from 0. CheckParameters passes 0 and 1 to
// LimitTwoChannelPulses, so the pulse width text has to stay first and the frequency text second.
constexpr std::array<const char*, 2> kMessages{
    "Minimum 0.1 sec pulse width for two channel measurement.",
    "Maximum 20 Hz for two channel measurement.",
};

// The one_channel_cases helpers supply bindings shared beyond this record, and only the dialog
// class name is given here. The techniques written out in full are bound in this table alone.
TechniqueTable MakeTable()
{
    TechniqueTable t;
    t.cases.push_back(one_channel_cases::Cv("CCvDt00"));
    t.cases.push_back(one_channel_cases::Lsv("CLsvDt00"));
    t.cases.push_back(one_channel_cases::Ca("CCaDt"));
    // The number of steps is kept in m_fSegments, and CyclesFromSegments is attached to the case
    // because the record also carries a cycle count that has to go with it.
    t.cases.push_back(
        Case(TECH_CC, "CCcDt",
             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Whole("m_nSteps", "m_fSegments"),
              Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fPulseWidth", "m_fPulseWidth"),
              Same("m_fQuietTime", "m_fQuietTime"), Same("m_nSensitivity", "m_iSensIndex")},
             CyclesFromSegments()));
    t.cases.push_back(one_channel_cases::Dpv("CDpvDt00"));
    t.cases.push_back(one_channel_cases::Npv("CNpvDt00"));
    t.cases.push_back(one_channel_cases::Swv("CSwvDt00"));
    t.cases.push_back(one_channel_cases::It("CItDt00"));
    // The electrolysis potential is kept in m_fInitE, so it is rounded to whole millivolts along
    // with the other main potentials.
    t.cases.push_back(Case(TECH_BE, "CBeDt",
                           {Same("m_fElectrolysisE", "m_fInitE"), Same("m_fSampleInterval", "m_fSampleInterval"),
                            Same("m_fEndCurrentRatio", "m_fEndCurrentRatio"), Same("m_fPreelecE", "m_fPreelecE"),
                            Same("m_fPreelecTime", "m_fPreelecTime"), Same("m_nSensitivity", "m_iSensIndex")}));
    // No sensitivity is bound, so the index stays as an earlier technique left it.
    t.cases.push_back(Case(TECH_PSA, "CPsaDt",
                           {Same("m_fDepositionE", "m_fDepositE"), Same("m_fFinalE", "m_fFinalE"),
                            Same("m_fDepositionTime", "m_fDepositTime"), Same("m_fSampleInterval", "m_fSampleInterval"),
                            Same("m_fQuietTime", "m_fQuietTime")}));
    // Element 0 of both step arrays is the cleaning phase and elements 1 and 2 are the pulses;
    // potential and time of one phase share an index. The number of scales differs by one between
    // dialog and record, hence MinusOne.
    t.cases.push_back(Case(TECH_DPA, "CDpaDt",
                           {Same("m_fInitE", "m_fInitE"), Same("m_fCleaningE", "m_fStepE[0]"),
                            Same("m_fPulseE1", "m_fStepE[1]"), Same("m_fPulseE2", "m_fStepE[2]"),
                            Same("m_fCleaningTime", "m_fStepTime[0]"), Same("m_fPulseT1", "m_fStepTime[1]"),
                            Same("m_fPulseT2", "m_fStepTime[2]"), Same("m_fRunTime", "m_fRunTime"),
                            Same("m_fQuietTime", "m_fQuietTime"), Same("m_nSensitivity", "m_iSensIndex"),
                            MinusOne("m_nScales", "m_iScalesDuringRun"), Same("m_bExtTrigger", "m_bExtTrigger")}));
    // There is no cleaning phase here, so the three pulses start at element 0, one lower than in
    // the technique above. Switching between the two therefore shows the same stored numbers under
    // different labels.
    t.cases.push_back(Case(
        TECH_TPA, "CTpaDt",
        {Same("m_fPotE1", "m_fStepE[0]"), Same("m_fPotE2", "m_fStepE[1]"), Same("m_fPotE3", "m_fStepE[2]"),
         Same("m_fPotT1", "m_fStepTime[0]"), Same("m_fPotT2", "m_fStepTime[1]"), Same("m_fPotT3", "m_fStepTime[2]"),
         Same("m_fIncrE", "m_fIncrE"), Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"),
         Same("m_fRunTime", "m_fRunTime"), Same("m_fQuietTime", "m_fQuietTime"), Same("m_nSensitivity", "m_iSensIndex"),
         MinusOne("m_nScales", "m_iScalesDuringRun"), Same("m_bExtTrigger", "m_bExtTrigger")}));
    // The second cleaning phase and its two pulses repeat the layout of the first group, shifted
    // by three: elements 3, 4 and 5.
    t.cases.push_back(Case(
        TECH_DDPA, "CDdpaDt",
        {Same("m_fCleaningE", "m_fStepE[0]"), Same("m_fPulseE1", "m_fStepE[1]"), Same("m_fPulseE2", "m_fStepE[2]"),
         Same("m_fCleaningE2", "m_fStepE[3]"), Same("m_fPulseE3", "m_fStepE[4]"), Same("m_fPulseE4", "m_fStepE[5]"),
         Same("m_fCleaningTime", "m_fStepTime[0]"), Same("m_fPulseT1", "m_fStepTime[1]"),
         Same("m_fPulseT2", "m_fStepTime[2]"), Same("m_fCleaningTime2", "m_fStepTime[3]"),
         Same("m_fPulseT3", "m_fStepTime[4]"), Same("m_fPulseT4", "m_fStepTime[5]"), Same("m_fInitE", "m_fInitE"),
         Same("m_fRunTime", "m_fRunTime"), Same("m_fQuietTime", "m_fQuietTime"), Same("m_nSensitivity", "m_iSensIndex"),
         MinusOne("m_nScales", "m_iScalesDuringRun"), Same("m_bExtTrigger", "m_bExtTrigger")}));
    t.cases.push_back(
        Case(TECH_OCPT, "COcptWk",
             {Same("m_fRunTime", "m_fRunTime"), Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE")}));
    return t;
}

// Each entry starts from the one-channel case and adds the second electrode's bindings, so a
// change to a shared case reaches both tables. Seven techniques have a two-channel dialog: CV,
// LSV, CA, DPV, NPV, SWV and i-t.
TechniqueTable MakeTwoChannelTable()
{
    // The dialogs call the second sensitivity m_nSensIndex2 or m_nE2Sens, while the record field
    // is the same for all of them.
    const auto sens2 = [](const char* member) { return Same(member, "m_iSensIndex2"); };
    TechniqueTable t;
    // The second electrode's potential has no field of its own but uses m_fStepE[1], which also
    // holds a pulse potential in the pulsed amperometric techniques. Editing one overwrites the
    // other.
    t.cases.push_back(TwoChannel(one_channel_cases::Cv("CCvDt00"), "CCvDt02",
                                 {Same("m_bE2On", "m_bElectrodeOn2"), Same("m_bE2Scan", "m_bScan2"),
                                  Same("m_fE2", "m_fStepE[1]"), sens2("m_nSensIndex2")}));
    t.cases.push_back(TwoChannel(one_channel_cases::Lsv("CLsvDt00"), "CLsvDt02",
                                 {Same("m_bE2On", "m_bElectrodeOn2"), Same("m_bE2Scan", "m_bScan2"),
                                  Same("m_fE2", "m_fStepE[1]"), sens2("m_nSensIndex2")}));
    // This dialog has no scan switch for the second electrode, so m_bScan2 keeps its earlier
    // value, and CheckParameters still looks at it.
    t.cases.push_back(
        TwoChannel(one_channel_cases::Ca("CCaDt"), "CCaDt02",
                   {Same("m_bE2On", "m_bElectrodeOn2"), Same("m_fE2", "m_fStepE[1]"), sens2("m_nE2Sens")}));
    for (TechniqueCase c :
         {one_channel_cases::Dpv("CDpvDt00"), one_channel_cases::Npv("CNpvDt00"), one_channel_cases::Swv("CSwvDt00")}) {
        // Swaps the two-digit ending: "CDpvDt00" loses its last two characters and becomes
        // "CDpvDt02". A class name added to this loop has to end in such a pair.
        const std::string cls = c.className.substr(0, c.className.size() - 2) + "02";
        t.cases.push_back(TwoChannel(c, cls.c_str(),
                                     {Same("m_bE2On", "m_bElectrodeOn2"), Same("m_bE2Scan", "m_bScan2"),
                                      Same("m_fE2", "m_fStepE[1]"), sens2("m_nE2Sens")}));
    }
    // Here the extra switch is m_bI2On instead of the scan switch.
    t.cases.push_back(TwoChannel(one_channel_cases::It("CItDt00"), "CItDt02",
                                 {Same("m_bE2On", "m_bElectrodeOn2"), Same("m_bI2On", "m_bI2On"),
                                  Same("m_fE2", "m_fStepE[1]"), sens2("m_nE2Sens")}));
    return t;
}

} // namespace

// The entries refer to the members themselves, so a dialog run through this list changes the
// record at once, and the list must not outlive the record. A field left out here cannot be named
// in a binding.
FieldList CParamDt::Fields()
{
    FieldList f;
    f.Add("m_bTwoChannel", m_bTwoChannel)
        .Add("m_bElectrodeOn2", m_bElectrodeOn2)
        .Add("m_bI2On", m_bI2On)
        .Add("m_bScan2", m_bScan2)
        .Add("m_bExtTrigger", m_bExtTrigger)
        .Add("m_bCompleteCycles", m_bCompleteCycles)
        .Add("m_iModel", m_iModel)
        .Add("m_iScalesDuringRun", m_iScalesDuringRun)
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
        .Add("m_fSweepScanRate", m_fSweepScanRate);
    return f;
}

const TechniqueTable& CParamDt::Table()
{
    // Built once on first use and shared by all records, as is the two-channel table below.
    static const TechniqueTable table = MakeTable();
    return table;
}

const TechniqueTable& CParamDt::TwoChannelTable()
{
    static const TechniqueTable table = MakeTwoChannelTable();
    return table;
}

const SensitivityScale& CParamDt::Scale()
{
    // A value of 3e-6 lies above 2.001e-6 and becomes index 7 with 5e-6, whereas 2e-6 itself stays
    // at index 8. At or below 2.001e-11 no row matches, and Keep leaves index and value as they
    // were.
    static const SensitivityScale scale{kScale125, kLadder125, SensitivityScale::BelowLast::Keep, 0, {}, -1};
    return scale;
}

const AdjustMessageTable& CParamDt::Messages()
{
    // The leading 0 makes the first text number 0, in step with the numbers CheckParameters
    // passes.
    static const AdjustMessageTable table{0, kMessages};
    return table;
}

int CParamDt::EditParameters()
{
    std::vector<std::string> notes;
    return RunEditProtocol(
        *this, m_iTechnique, NoCaseNotice::Silent,
        [&notes](CParamDt& r) {
            // The table is chosen when the dialog is about to open, so a change of m_bTwoChannel
            // takes effect at the next edit.
            return RunTechniqueTable(TableForChannels(Table(), TwoChannelTable(), r.m_bTwoChannel, r.m_iTechnique),
                                     r.m_iTechnique, r.Fields(), CurrentRecordDialogRunner(), notes);
        },
        [](CParamDt& r) { r.ApplySensitivityIndexes(); }, [](CParamDt& r) { r.CheckParameters(); });
}

// Goes from index to value, the reverse of the SetSensitivityIndex methods: index 9 yields 1e-6.
// The dialogs change only the indexes, so without this step the values would still be those from
// before the edit.
void CParamDt::ApplySensitivityIndexes()
{
    Scale().ApplyIndex(m_iSensIndex, m_fSensitivity);
    Scale().ApplyIndex(m_iSensIndex2, m_fSensitivity2);
}

// These start from the value and may raise it to a list entry while setting the index.
void CParamDt::SetSensitivityIndex() { Scale().SetIndexFromValue(m_iTechnique, m_iSensIndex, m_fSensitivity); }
void CParamDt::SetSensitivityIndex2() { Scale().SetIndexFromValue(m_iTechnique, m_iSensIndex2, m_fSensitivity2); }

void CParamDt::ShowAdjustMessage(int index) { ShowAdjustWarning(Messages(), index); }

void CParamDt::CheckParameters()
{
    RoundPotentialsToMillivolt(m_fInitE, m_fHighE, m_fLowE, m_fFinalE);
    // This also rounds the second electrode's potential, which is kept in element 1: 0.4567 V
    // becomes 0.457 V.
    for (float& e : m_fStepE) e = RoundNearest(e, 0.001f);
    SnapQuietTime(m_fQuietTime);

    // Either switch is enough, and m_bTwoChannel is not consulted. This has to come before the
    // grid and timing checks below, so that they work with the limited pulse width, period and
    // frequency.
    if (m_bElectrodeOn2 || m_bScan2)
        LimitTwoChannelPulses(m_iTechnique, m_fPulseWidth, m_fPulsePeriod, m_fFrequency, 0, 1,
                              [this](int index) { ShowAdjustMessage(index); });

    // First pass, potentials only. CV and CA have limits of their own, which are fitted around the
    // initial potential; for techniques without a case the window is derived from the initial and
    // final potentials.
    switch (m_iTechnique) {
    case TECH_CV:
    case TECH_CA: LimitsToInit(m_fInitE, m_fHighE, m_fLowE, m_fInitPolarity); break;
    case TECH_OCPT: SwapLimitsIfReversed(m_fLowE, m_fHighE); break;
    default: WindowFromInitAndFinal(m_fInitE, m_fFinalE, m_fHighE, m_fLowE, m_fInitPolarity); break;
    }

    // Second pass, rounding each technique's own step or time values. The sample interval is a
    // potential step in the sweeps, so it follows a different rule from the storage interval of
    // bulk electrolysis.
    switch (m_iTechnique) {
    case TECH_CV:
    case TECH_LSV:
    case TECH_PSA: SnapSweepInterval(m_fSampleInterval); break;
    case TECH_CA:
    case TECH_CC: CheckPulseWidthLadder(m_fPulseWidth); break;
    case TECH_DPV:
    case TECH_NPV:
    case TECH_SWV: {
        // The second pulse width is no parameter of these techniques here.
        float unusedWidth = m_fPulseWidth2;
        SnapPulseGrid(m_fIncrE, m_fPulseWidth, unusedWidth, m_fPulsePeriod);
        break;
    }
    case TECH_BE:
        // Tenths of a second for the data storage interval, whole seconds of preelectrolysis.
        CheckBulkElectrolysis(m_fSampleInterval, m_fPreelecTime, 0.1f);
        break;
    case TECH_TPA:
        // The increment may run downwards, so its magnitude is adjusted and its sign kept.
        SnapIncrement(m_fIncrE, IncrementSign::MagnitudeSignKept);
        // Small and negative entries become 0. The bound lies just under 0.01 because 0.01 stored
        // as a float is slightly less than 0.01 and would otherwise be cleared; 0.005 goes to 0.
        for (float& r : m_fReserved)
            if (static_cast<double>(r) < 0.0099999) r = 0.0f;
        break;
    default: break;
    }

    // Last pass, fitting the sample width to the pulse. It has to follow the grid rounding above,
    // which can still move pulse width and period for DPV and NPV. SWV has no case here, as its
    // timing comes from the frequency.
    switch (m_iTechnique) {
    case TECH_SCV: CheckStaircaseSampleWidth(m_fSampleWidth, m_fPulsePeriod); break;
    case TECH_DPV:
    case TECH_NPV: CheckPulseTiming(m_fPulseWidth, m_fSampleWidth, m_fPulsePeriod); break;
    default: break;
    }
}

} // namespace qrx
