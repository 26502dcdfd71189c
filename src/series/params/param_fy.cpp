/*
 * Describes the technique dialogs of a record with up to eight electrodes, converts its
 * sensitivities between list index and value, and limits its settings when several electrodes run
 * together. The technique table pairs dialog members with record fields by name, and Fields
 * supplies those names, so the two have to be changed together. Several record fields serve
 * different purposes in different techniques, and a value is therefore meaningful only along with
 * the current technique. The check first obtains the electrode count, then applies the limits that
 * depend on it, and ends with the shared passes; its warnings are picked by position in the
 * message list.
 */
#include "series/params/param_fy.h"

#include <cmath>
#include <string>
#include <utility>

#include "series/params/electrode_block.h"
#include "series/params/multichannel_passes.h"
#include "techniques/check_families.h"
#include "techniques/param_rules.h"
#include "techniques/technique_id.h"

namespace qrx {

namespace {

using namespace electrode_table;

// The position of a text is its warning number. The six empty entries keep the last four at 10 to
// 13.
constexpr std::array<const char*, 14> kMessages{
    "Scan rate readjusted for multichannel measurements.",
    "Sampling interval readjusted for multichannel measurements.",
    "At least one channel needs to be selected.",
    "Frequency readjusted for multichannel measurements.",
    "",
    "",
    "",
    "",
    "",
    "",
    "Scan rate is adjusted to maximum 10000v/s.",
    "Frequency is adjusted to maximum 5000Hz.",
    "Sample interval is adjusted to 2e-6s.",
    "Maximum freq = 276 / data set. Frequency is automatically adjusted.",
};
// Positions in kMessages, to be kept in step with it. The enumeration is unscoped so that its
// values pass directly as the int that ShowAdjustMessage takes.
enum Warning {
    kScanRateReadjusted = 0,
    kIntervalReadjusted = 1,
    kNoChannel = 2,
    kFrequencyReadjusted = 3,
    kFrequencyLimit = 11,
    kFtFrequencyLimit = 13,
};

// Four current channels; electrodes 2..4 at elements 1..3.
const ElectrodeRecordLayout kLayout{4, 3, {1, 2, 3, 4, 5, 6, 7}};

TechniqueCase Case(int id, const char* cls, std::vector<MemberBinding> bindings)
{
    TechniqueCase c;
    c.id = id;
    c.className = cls;
    c.bindings = std::move(bindings);
    // Comes after the technique's own bindings are in place; assigning the bindings later would
    // discard anything the block had added to them.
    AppendElectrodeBlock(c, kLayout);
    return c;
}

// Both A.C. techniques use the same record fields, so their settings carry over from one to the
// other. The caption flag is a constant and has no field in the record.
std::vector<MemberBinding> AcBindings(double secondHarmonic)
{
    return {Same("m_fInitE"),
            Same("m_fFinalE"),
            Same("m_fIncrE"),
            Same("m_fAmplitude"),
            Same("m_fFrequency"),
            Same("m_fQuietTime"),
            Same("m_fSamplePeriod", "m_fPulsePeriod"),
            Constant("m_bShacvCaption", secondHarmonic)};
}

TechniqueTable MakeTable()
{
    TechniqueTable t;
    // For techniques whose count is entered as segments, steps or cycles and stored in
    // m_fSegments; m_fCycles then follows from it and has no binding of its own. STEP and FTACV
    // write m_fCycles directly and must not get this derivation, which would overwrite their
    // entry.
    const DerivedField cycles{"m_fCycles", "m_fSegments"};

    TechniqueCase cv =
        Case(TECH_CV, "CCvFy",
             {Same("m_fInitE"), Same("m_fFinalE"), Same("m_fHighE"), Same("m_fLowE"), Same("m_fScanRate"),
              Same("m_fSampleInterval"), Same("m_fQuietTime"), Same("m_bEnableFinalE"),
              Whole("m_nSegments", "m_fSegments"), Whole("m_nPolarity", "m_fInitPolarity")});
    cv.derived = {cycles};
    t.cases.push_back(cv);
    t.cases.push_back(Case(
        TECH_LSV, "CLsvFy",
        {Same("m_fInitE"), Same("m_fFinalE"), Same("m_fScanRate"), Same("m_fSampleInterval"), Same("m_fQuietTime")}));
    // The number of steps shares m_fSegments with the segments of CV, so a change of technique
    // carries the count along.
    TechniqueCase ca =
        Case(TECH_CA, "CCaFy",
             {Same("m_fInitE"), Same("m_fHighE"), Same("m_fLowE"), Same("m_fSampleInterval"), Same("m_fPulseWidth"),
              Same("m_fQuietTime"), Whole("m_nSteps", "m_fSegments"), Whole("m_nInitPolarity", "m_fInitPolarity")});
    ca.derived = {cycles};
    t.cases.push_back(ca);
    TechniqueCase cc = Case(TECH_CC, "CCcFy",
                            {Same("m_fInitE"), Same("m_fFinalE"), Same("m_fSampleInterval"), Same("m_fPulseWidth"),
                             Same("m_fQuietTime"), Whole("m_nSteps", "m_fSegments")});
    cc.derived = {cycles};
    t.cases.push_back(cc);
    t.cases.push_back(
        Case(TECH_DPV, "CDpvFy",
             {Same("m_fInitE"), Same("m_fFinalE"), Same("m_fIncrE"), Same("m_fAmplitude"), Same("m_fPulseWidth"),
              Same("m_fSampleWidth"), Same("m_fPulsePeriod"), Same("m_fQuietTime")}));
    t.cases.push_back(Case(TECH_NPV, "CNpvFy",
                           {Same("m_fInitE"), Same("m_fFinalE"), Same("m_fIncrE"), Same("m_fPulseWidth"),
                            Same("m_fSampleWidth"), Same("m_fPulsePeriod"), Same("m_fQuietTime")}));
    t.cases.push_back(Case(TECH_SWV, "CSwvFy",
                           {Same("m_fInitE"), Same("m_fFinalE"), Same("m_fIncrE"), Same("m_fAmplitude"),
                            Same("m_fFrequency"), Same("m_fQuietTime")}));
    // One dialog for both A.C. voltammetries; the second harmonic only changes its caption.
    t.cases.push_back(Case(TECH_ACV, "CAcvFy", AcBindings(0)));
    t.cases.push_back(Case(TECH_SHACV, "CAcvFy", AcBindings(1)));
    t.cases.push_back(Case(TECH_IT, "CItFy",
                           {Same("m_fInitE"), Same("m_fSampleInterval"), Same("m_fQuietTime"), Same("m_fRunTime"),
                            MinusOne("m_nScales", "m_iScalesDuringRun")}));
    // The two pulse potentials go to High E and Low E, although their times sit beside the
    // cleaning time in elements 1 and 2 of the step times. Elements 1 to 3 are the places kLayout
    // gives to electrodes 2 to 4.
    t.cases.push_back(Case(TECH_DPA, "CDpaFy",
                           {Same("m_fInitE"), Same("m_fCleaningE", At("m_fStepE", 0)), Same("m_fPulseE1", "m_fHighE"),
                            Same("m_fPulseE2", "m_fLowE"), Same("m_fCleaningTime", At("m_fStepTime", 0)),
                            Same("m_fPulseT1", At("m_fStepTime", 1)), Same("m_fPulseT2", At("m_fStepTime", 2)),
                            Same("m_fRunTime"), Same("m_fQuietTime"), MinusOne("m_nScales", "m_iScalesDuringRun")}));
    // Uses the same places as DPA: the first potential in step element 0, the other two in High E
    // and Low E, the times in elements 0 to 2. Editing one technique therefore changes the other's
    // values.
    TechniqueCase tpa =
        Case(TECH_TPA, "CTpaFy",
             {Same("m_fPotE1", At("m_fStepE", 0)), Same("m_fPotE2", "m_fHighE"), Same("m_fPotE3", "m_fLowE"),
              Same("m_fPotT1", At("m_fStepTime", 0)), Same("m_fPotT2", At("m_fStepTime", 1)),
              Same("m_fPotT3", At("m_fStepTime", 2)), Same("m_fIncrE"), Same("m_fInitE"), Same("m_fFinalE"),
              Same("m_fQuietTime"), Whole("m_nCycles", "m_fSegments"), MinusOne("m_nScales", "m_iScalesDuringRun")});
    tpa.derived = {cycles};
    t.cases.push_back(tpa);
    // Electrode 1 and the switches of electrodes 5..8 only.
    t.cases.push_back(
        Case(TECH_OCPT, "COcptFy", {Same("m_fRunTime"), Same("m_fSampleInterval"), Same("m_fHighE"), Same("m_fLowE")}));

    std::vector<MemberBinding> ssf;
    for (const char* array : {"m_fSweepInitE", "m_fSweepFinalE"})
        for (int i = 0; i < 6; ++i) ssf.push_back(Same(At(array, i), At(array, i)));
    // The dialog's scan rates form an array called m_fScanRate, but the record's field of that
    // name is a single value; the six rates are therefore stored in m_fSweepScanRate.
    for (int i = 0; i < 6; ++i) ssf.push_back(Same(At("m_fScanRate", i), At("m_fSweepScanRate", i)));
    // Step potentials start at element 8, clear of element 0, used by DPA and TPA, and of the
    // numbers 1 to 7 listed in kLayout.
    for (int i = 0; i < 6; ++i) ssf.push_back(Same(At("m_fStepE", i), At("m_fStepE", 8 + i)));
    for (int i = 0; i < 6; ++i) ssf.push_back(Same(At("m_fStepTime", i), At("m_fStepTime", i)));
    // For this technique m_fRunTime holds the sample interval of the steps, not a duration.
    ssf.insert(ssf.end(), {Same("m_fInitE"), Same("m_fSweepSampleInterval", "m_fSampleInterval"),
                           Same("m_fStepSampleInterval", "m_fRunTime"), Same("m_fQuietTime")});
    t.cases.push_back(Case(TECH_SSF, "CSsfFy", ssf));

    // Twelve steps: the durations of steps 7..12 live in the sweeps' final potentials.
    std::vector<MemberBinding> step;
    // Twelve steps from element 8 reach element 19, so the record's array needs at least 20
    // elements. The first six are shared with SSF.
    for (int i = 0; i < 12; ++i) step.push_back(Same(At("m_fStepE", i), At("m_fStepE", 8 + i)));
    // Step 6 (i = 5) keeps its time in m_fStepTime[5], step 7 (i = 6) in m_fSweepFinalE[0] and
    // step 12 in m_fSweepFinalE[5]. Editing these times overwrites the final potentials of the SSF
    // sweeps.
    for (int i = 0; i < 12; ++i)
        step.push_back(Same(At("m_fStepTime", i), i < 6 ? At("m_fStepTime", i) : At("m_fSweepFinalE", i - 6)));
    step.insert(step.end(),
                {Same("m_fInitE"), Whole("m_nCycles", "m_fCycles"), Same("m_fSampleInterval"), Same("m_fQuietTime")});
    t.cases.push_back(Case(TECH_STEP, "CStepFy", step));

    // Here m_fCycles holds the number of segments and m_fRunTime the points per sine wave. The two
    // lists tie a position in the dialog to a value in the record: position 2 stands for 32768
    // data points in the first and for 16 points per sine in the second.
    t.cases.push_back(Case(TECH_FTACV, "CFtacvFy",
                           {Same("m_fInitE"), Same("m_fFinalE"), Same("m_fFrequency"), Same("m_fAmplitude"),
                            Same("m_fQuietTime"), Whole("m_nSegments", "m_fCycles"),
                            Listed("m_nTotalPointsIndex", "m_fTotalDataPoints", {8192, 16384, 32768, 65536}),
                            Listed("m_nPointsPerSineIndex", "m_fRunTime", {4, 8, 16, 32, 64, 128, 256})}));
    return t;
}

} // namespace

FieldList CParamFy::Fields()
{
    // The strings are the record names used by the bindings in MakeTable, not the dialog's:
    // m_fSamplePeriod is absent because it is bound to m_fPulsePeriod. Arrays are entered whole
    // under their plain name, and a binding picks out an element with At.
    FieldList f;
    f.Add("m_bElectrodeOn", m_bElectrodeOn)
        .Add("m_bElectrodeOn2", m_bElectrodeOn2)
        .Add("m_bElectrodeOn3", m_bElectrodeOn3)
        .Add("m_bElectrodeOn4", m_bElectrodeOn4)
        .Add("m_bElectrodeOn5", m_bElectrodeOn5)
        .Add("m_bElectrodeOn6", m_bElectrodeOn6)
        .Add("m_bElectrodeOn7", m_bElectrodeOn7)
        .Add("m_bElectrodeOn8", m_bElectrodeOn8)
        .Add("m_bScan2", m_bScan2)
        .Add("m_bScan3", m_bScan3)
        .Add("m_bScan4", m_bScan4)
        .Add("m_bAcCoupling5", m_bAcCoupling5)
        .Add("m_bAcCoupling6", m_bAcCoupling6)
        .Add("m_bAcCoupling7", m_bAcCoupling7)
        .Add("m_bAcCoupling8", m_bAcCoupling8)
        .Add("m_bGainTen5", m_bGainTen5)
        .Add("m_bGainTen6", m_bGainTen6)
        .Add("m_bGainTen7", m_bGainTen7)
        .Add("m_bGainTen8", m_bGainTen8)
        .Add("m_bIndependentCell", m_bIndependentCell)
        .Add("m_bEnableFinalE", m_bEnableFinalE)
        .Add("m_iScanMode", m_iScanMode)
        .Add("m_iScalesDuringRun", m_iScalesDuringRun)
        .Add("m_iTechnique", m_iTechnique)
        .Add("m_iSensIndex", m_iSensIndex)
        .Add("m_iSensIndex2", m_iSensIndex2)
        .Add("m_iSensIndex3", m_iSensIndex3)
        .Add("m_iSensIndex4", m_iSensIndex4)
        .Add("m_fInitE", m_fInitE)
        .Add("m_fFinalE", m_fFinalE)
        .Add("m_fHighE", m_fHighE)
        .Add("m_fLowE", m_fLowE)
        .Add("m_fScanRate", m_fScanRate)
        .Add("m_fIncrE", m_fIncrE)
        .Add("m_fInitPolarity", m_fInitPolarity)
        .Add("m_fCycles", m_fCycles)
        .Add("m_fSegments", m_fSegments)
        .Add("m_fSampleInterval", m_fSampleInterval)
        .Add("m_fSensitivity", m_fSensitivity)
        .Add("m_fSensitivity2", m_fSensitivity2)
        .Add("m_fSensitivity3", m_fSensitivity3)
        .Add("m_fSensitivity4", m_fSensitivity4)
        .Add("m_fQuietTime", m_fQuietTime)
        .Add("m_fPulseWidth", m_fPulseWidth)
        .Add("m_fSampleWidth", m_fSampleWidth)
        .Add("m_fRunTime", m_fRunTime)
        .Add("m_fPulsePeriod", m_fPulsePeriod)
        .Add("m_fAmplitude", m_fAmplitude)
        .Add("m_fFrequency", m_fFrequency)
        .Add("m_fTotalDataPoints", m_fTotalDataPoints)
        .Add("m_fStepE", m_fStepE)
        .Add("m_fStepTime", m_fStepTime)
        .Add("m_fSweepInitE", m_fSweepInitE)
        .Add("m_fSweepFinalE", m_fSweepFinalE)
        .Add("m_fSweepScanRate", m_fSweepScanRate);
    return f;
}

const TechniqueTable& CParamFy::Table()
{
    static const TechniqueTable table = MakeTable();
    return table;
}

const AdjustMessageTable& CParamFy::Messages()
{
    // Numbering starts at 0 here, so a warning number is directly the position in kMessages.
    static const AdjustMessageTable table{0, kMessages};
    return table;
}

int CParamFy::EditParameters() { return EditSeriesRecord(*this); }

void CParamFy::ApplySensitivityIndexes()
{
    // Goes from index to value, the reverse of the SetSensitivityIndex methods. Electrodes 5 to 8
    // are not included: they have gain and coupling flags instead of a sensitivity.
    const SensitivityScale& s = ElectrodeSensitivityScale();
    s.ApplyIndex(m_iSensIndex, m_fSensitivity);
    s.ApplyIndex(m_iSensIndex2, m_fSensitivity2);
    s.ApplyIndex(m_iSensIndex3, m_fSensitivity3);
    s.ApplyIndex(m_iSensIndex4, m_fSensitivity4);
}

void CParamFy::SetSensitivityIndex()
{
    // Finds the index from the stored value; the technique is passed along because the scale takes
    // it into account in the choice.
    ElectrodeSensitivityScale().SetIndexFromValue(m_iTechnique, m_iSensIndex, m_fSensitivity);
}
void CParamFy::SetSensitivityIndex2()
{
    ElectrodeSensitivityScale().SetIndexFromValue(m_iTechnique, m_iSensIndex2, m_fSensitivity2);
}
void CParamFy::SetSensitivityIndex3()
{
    ElectrodeSensitivityScale().SetIndexFromValue(m_iTechnique, m_iSensIndex3, m_fSensitivity3);
}
void CParamFy::SetSensitivityIndex4()
{
    ElectrodeSensitivityScale().SetIndexFromValue(m_iTechnique, m_iSensIndex4, m_fSensitivity4);
}

// Lets a caller choose the channel by number, counted from 1: n = 3 runs SetSensitivityIndex3. Any
// number outside 1 to 4 returns false and leaves the record unchanged.
bool CParamFy::SetChannelSensitivityIndex(int n)
{
    using Op = void (CParamFy::*)();
    static constexpr std::array<Op, 4> kChannels{&CParamFy::SetSensitivityIndex, &CParamFy::SetSensitivityIndex2,
                                                 &CParamFy::SetSensitivityIndex3, &CParamFy::SetSensitivityIndex4};
    // Has to come before the lookup, since n = 0 would turn into a huge unsigned subscript.
    if (n < 1 || n > 4) return false;
    (this->*kChannels[std::size_t(n - 1)])();
    return true;
}

void CParamFy::ShowAdjustMessage(int index) { ShowAdjustWarning(Messages(), index); }

// Counts electrodes, not flags: with electrode 1 on, electrode 2 both on and scanning, and
// electrode 6 on, the result is 3.
int CParamFy::ActiveElectrodes() const
{
    int n = m_bElectrodeOn ? 1 : 0;
    // Electrodes 2 to 4 take part when held or when scanning, so either flag is enough and both
    // together still add one.
    for (const auto& [on, scan] : std::array<std::pair<int, int>, 3>{
             {{m_bElectrodeOn2, m_bScan2}, {m_bElectrodeOn3, m_bScan3}, {m_bElectrodeOn4, m_bScan4}}})
        if (on || scan) ++n;
    // Electrodes 5 to 8 have just an on switch.
    for (int on : {m_bElectrodeOn5, m_bElectrodeOn6, m_bElectrodeOn7, m_bElectrodeOn8})
        if (on) ++n;
    return n;
}

void CParamFy::CheckParameters()
{
    // Runs first because the limits below depend on the count it returns. The count is also kept
    // as a float for the single-precision arithmetic.
    const int n = multichannel::OpeningPass(*this, kNoChannel);
    const float channels = static_cast<float>(n);

    // Simultaneous electrodes slow the run. The products and quotients are
    // single-precision values, the thresholds decimal ones.
    if (n > 1 && m_iScanMode == 0) {
        // A.C. voltammetry: a tenth of the period per channel must leave `periods` microseconds
        // with 10 % to spare.
        auto lowerAcFrequency = [&](float periods) {
            // The period in microseconds. At 2000 Hz with 4 channels p is 500 and q 12.5; divided
            // by 1.1 that is 11.4, below the 20 needed for ACV, so the frequency is lowered. At
            // 1000 Hz the same steps give 22.7 and nothing changes.
            const float p = 1000000.0f / m_fFrequency;
            const float q = p / (10.0f * channels);
            if (static_cast<double>(q) / static_cast<double>(1.1f) < static_cast<double>(periods)) {
                ShowAdjustMessage(kFrequencyReadjusted);
                // Solves the test above for the frequency and cuts it to whole hertz: 4 channels
                // and 20 microseconds give 1136.36, hence 1136. Rounding up to 1137 would fail the
                // same test again.
                m_fFrequency = std::trunc(1000000.0f / (10.0f * channels * periods) / 1.1f);
            }
        };
        switch (m_iTechnique) {
        case TECH_CV:
            // A fixed limit, whatever the number of electrodes. The threshold lies just above 12.5
            // so that the corrected value does not raise the warning again.
            if (static_cast<double>(m_fScanRate) > 12.5001) {
                ShowAdjustMessage(kScanRateReadjusted);
                m_fScanRate = 12.5f;
            }
            break;
        case TECH_CA:
        case TECH_CC:
        case TECH_IT:
            // The interval is divided among the channels, about 10 microseconds for each. With 4
            // channels, 3e-5 s leaves 7.5e-6 s per channel and is raised to about 4e-5 s.
            if (static_cast<double>(m_fSampleInterval) / n < 0.00001) {
                ShowAdjustMessage(kIntervalReadjusted);
                m_fSampleInterval = channels * 0.00001f;
            }
            break;
        case TECH_SWV:
            // The channels share a total of 25000 Hz: 4 channels at 10000 Hz make 40000, so the
            // frequency drops to 6250 Hz.
            if (static_cast<double>(m_fFrequency * channels) > 25000.0) {
                ShowAdjustMessage(kFrequencyReadjusted);
                m_fFrequency = 25000.0f / channels;
            }
            break;
        case TECH_ACV: lowerAcFrequency(20.0f); break;
        // Twice the time of ACV, which halves the highest frequency: 568 Hz instead of 1136 Hz
        // with 4 channels.
        case TECH_SHACV: lowerAcFrequency(40.0f); break;
        default: break;
        }
    }

    // Stands outside the condition, so it also runs for a single electrode or another scan mode.
    // Coming last, it works on the values already adjusted above; the two warning numbers tell it
    // which of this record's messages to use.
    multichannel::WindowGridAndFrequencyPasses(*this, channels, kFrequencyLimit, kFtFrequencyLimit);
}

} // namespace qrx
