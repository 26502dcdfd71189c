/*
 * Describes the dialogs of a multi-electrode record that includes A.C. techniques and twelve
 * potential steps, and fits the edited values to the number of channels. The table, built once,
 * pairs dialog members with record fields by name, and techniques share fields whose meaning
 * changes with m_iTechnique. CheckParameters first obtains the channel count, then lowers rates
 * and frequencies or lengthens intervals for simultaneous runs, then runs the shared window, grid
 * and frequency passes, and ends with fixed limits. m_iLimitMode selects the rule for A.C.
 * frequencies and decides whether those fixed limits apply.
 */
#include "series/params/param_mu_a.h"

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

// Positions 6 to 9 have no name in enum Warning but must stay, since taking them out would shift
// the limit texts away from indexes 10 to 13.
constexpr std::array<const char*, 14> kMessages{
    "Scan rate readjusted for multichannel measurements.",
    "Sampling interval readjusted for multichannel measurements.",
    "At least one channel needs to be selected.",
    "Frequency readjusted for multichannel measurements.",
    "CA pulse width readjusted for minimum 10 point.",
    "CC pulse width readjusted for minimum 100 point.",
    "",
    "",
    "",
    "",
    "Scan rate is adjusted to maximum 10000v/s.",
    "Frequency is adjusted to maximum 5000Hz.",
    "Sample interval is adjusted to 2e-6s.",
    "Maximum freq = 276 / data set. Frequency is automatically adjusted.",
};
// Values 0 to 5 belong to the opening pass and the simultaneous block, 10 to 13 to limits that
// also apply to a single channel. Two of these, kFrequencyLimit and kFtFrequencyLimit, are handed
// to the shared passes, which are told by index what to show.
enum Warning {
    kScanRateReadjusted = 0,
    kIntervalReadjusted = 1,
    kNoChannel = 2,
    kFrequencyReadjusted = 3,
    kCaWidthReadjusted = 4,
    kCcWidthReadjusted = 5,
    kScanRateLimit = 10,
    kFrequencyLimit = 11,
    kIntervalLimit = 12,
    kFtFrequencyLimit = 13,
};

// Electrodes 2..8 at elements 1..7 for every technique.
const ElectrodeRecordLayout kLayout{8, 7, {1, 2, 3, 4, 5, 6, 7}};

// Takes no layout, as the electrodes sit at elements 1..7 for every technique. In return, the step
// potentials must start at element 8.
TechniqueCase Case(int id, const char* cls, std::vector<MemberBinding> bindings)
{
    TechniqueCase c;
    c.id = id;
    c.className = cls;
    c.bindings = std::move(bindings);
    AppendElectrodeBlock(c, kLayout);
    return c;
}

// The sample period is stored in m_fPulsePeriod. The caption switch is a constant for the dialog
// and has no record field, so it cannot tell the two techniques apart later; m_iTechnique does
// that.
std::vector<MemberBinding> AcBindings(double secondHarmonic)
{
    return {Same("m_fInitE"),     Same("m_fFinalE"),
            Same("m_fIncrE"),     Same("m_fAmplitude"),
            Same("m_fFrequency"), Same("m_fSamplePeriod", "m_fPulsePeriod"),
            Same("m_fQuietTime"), Constant("m_bShacvCaption", secondHarmonic)};
}

TechniqueTable MakeTable()
{
    TechniqueTable t;
    const DerivedField cycles{"m_fCycles", "m_fSegments"};

    // No clamping rule is set here or for the other techniques in this function. Scan rates,
    // intervals and frequencies are limited in CheckParameters, where the user gets a warning.
    TechniqueCase cv =
        Case(TECH_CV, "CCvMuA",
             {Same("m_fInitE"), Same("m_fFinalE"), Same("m_fHighE"), Same("m_fLowE"),
              Whole("m_nPolarity", "m_fInitPolarity"), Same("m_fScanRate"), Whole("m_nSegments", "m_fSegments"),
              Same("m_fSampleInterval"), Same("m_fQuietTime"), Same("m_bEnableFinalE")});
    cv.derived = {cycles};
    t.cases.push_back(cv);
    t.cases.push_back(Case(
        TECH_LSV, "CLsvMuA",
        {Same("m_fInitE"), Same("m_fFinalE"), Same("m_fScanRate"), Same("m_fSampleInterval"), Same("m_fQuietTime")}));
    // Width and interval are accepted as typed. Their ratio is tested in CheckParameters when
    // several channels run simultaneously.
    TechniqueCase ca = Case(TECH_CA, "CCaMuA",
                            {Same("m_fInitE"), Same("m_fHighE"), Same("m_fLowE"),
                             Whole("m_nInitPolarity", "m_fInitPolarity"), Whole("m_nSteps", "m_fSegments"),
                             Same("m_fSampleInterval"), Same("m_fPulseWidth"), Same("m_fQuietTime")});
    ca.derived = {cycles};
    t.cases.push_back(ca);
    TechniqueCase cc = Case(TECH_CC, "CCcMuA",
                            {Same("m_fInitE"), Same("m_fFinalE"), Whole("m_nSteps", "m_fSegments"),
                             Same("m_fSampleInterval"), Same("m_fPulseWidth"), Same("m_fQuietTime")});
    cc.derived = {cycles};
    t.cases.push_back(cc);
    t.cases.push_back(
        Case(TECH_DPV, "CDpvMuA",
             {Same("m_fInitE"), Same("m_fFinalE"), Same("m_fIncrE"), Same("m_fAmplitude"), Same("m_fPulseWidth"),
              Same("m_fSampleWidth"), Same("m_fPulsePeriod"), Same("m_fQuietTime")}));
    t.cases.push_back(Case(TECH_NPV, "CNpvMuA",
                           {Same("m_fInitE"), Same("m_fFinalE"), Same("m_fIncrE"), Same("m_fPulseWidth"),
                            Same("m_fSampleWidth"), Same("m_fPulsePeriod"), Same("m_fQuietTime")}));
    t.cases.push_back(Case(TECH_SWV, "CSwvMuA",
                           {Same("m_fInitE"), Same("m_fFinalE"), Same("m_fIncrE"), Same("m_fAmplitude"),
                            Same("m_fFrequency"), Same("m_fQuietTime")}));
    // One dialog for both A.C. voltammetries; the second harmonic only changes its caption.
    t.cases.push_back(Case(TECH_ACV, "CAcvMuA", AcBindings(0)));
    t.cases.push_back(Case(TECH_SHACV, "CAcvMuA", AcBindings(1)));
    t.cases.push_back(Case(TECH_IT, "CItMuA",
                           {Same("m_fInitE"), Same("m_fSampleInterval"), Same("m_fRunTime"), Same("m_fQuietTime"),
                            MinusOne("m_nScales", "m_iScalesDuringRun")}));
    // m_fHighE and m_fLowE carry the two pulse potentials, and element 0 of m_fStepE, the one
    // below the electrodes, carries the cleaning potential.
    t.cases.push_back(Case(TECH_DPA, "CDpaMuA",
                           {Same("m_fInitE"), Same("m_fCleaningE", At("m_fStepE", 0)), Same("m_fPulseE1", "m_fHighE"),
                            Same("m_fPulseE2", "m_fLowE"), Same("m_fCleaningTime", At("m_fStepTime", 0)),
                            Same("m_fPulseT1", At("m_fStepTime", 1)), Same("m_fPulseT2", At("m_fStepTime", 2)),
                            Same("m_fRunTime"), Same("m_fQuietTime"), MinusOne("m_nScales", "m_iScalesDuringRun")}));
    // The first potential uses the free element 0 of m_fStepE and the other two the high and low
    // fields, because element 1 onward is taken by electrodes 2 to 8.
    TechniqueCase tpa =
        Case(TECH_TPA, "CTpaMuA",
             {Same("m_fPotE1", At("m_fStepE", 0)), Same("m_fPotE2", "m_fHighE"), Same("m_fPotE3", "m_fLowE"),
              Same("m_fPotT1", At("m_fStepTime", 0)), Same("m_fPotT2", At("m_fStepTime", 1)),
              Same("m_fPotT3", At("m_fStepTime", 2)), Same("m_fIncrE"), Same("m_fInitE"), Same("m_fFinalE"),
              Whole("m_nCycles", "m_fSegments"), Same("m_fQuietTime"), MinusOne("m_nScales", "m_iScalesDuringRun")});
    tpa.derived = {cycles};
    t.cases.push_back(tpa);
    t.cases.push_back(Case(TECH_OCPT, "COcptWka",
                           {Same("m_fRunTime"), Same("m_fSampleInterval"), Same("m_fHighE"), Same("m_fLowE")}));

    std::vector<MemberBinding> ssf;
    for (const char* array : {"m_fSweepInitE", "m_fSweepFinalE"})
        for (int i = 0; i < 6; ++i) ssf.push_back(Same(At(array, i), At(array, i)));
    for (int i = 0; i < 6; ++i) ssf.push_back(Same(At("m_fScanRate", i), At("m_fSweepScanRate", i)));
    // Dialog step 0 goes to record element 8 and step 5 to element 13, clear of the electrode
    // potentials. The durations need no shift, since no electrode value is stored in m_fStepTime.
    for (int i = 0; i < 6; ++i) ssf.push_back(Same(At("m_fStepE", i), At("m_fStepE", 8 + i)));
    for (int i = 0; i < 6; ++i) ssf.push_back(Same(At("m_fStepTime", i), At("m_fStepTime", i)));
    // As the steps have their own sample interval and this technique has no run time, m_fRunTime
    // holds that interval.
    ssf.insert(ssf.end(), {Same("m_fInitE"), Same("m_fSweepSampleInterval", "m_fSampleInterval"),
                           Same("m_fStepSampleInterval", "m_fRunTime"), Same("m_fQuietTime")});
    t.cases.push_back(Case(TECH_SSF, "CSsfMuA", ssf));

    // Twelve steps: the durations of steps 7..12 live in the sweeps' final potentials.
    std::vector<MemberBinding> step;
    // Fills elements 8 to 19, so m_fStepE needs at least 20 elements. The first six are the same
    // ones that the sweep-step functions use, so both dialogs show the same potentials there.
    for (int i = 0; i < 12; ++i) step.push_back(Same(At("m_fStepE", i), At("m_fStepE", 8 + i)));
    // Index 5 is the last one in m_fStepTime; index 6 goes to m_fSweepFinalE element 0 and index
    // 11 to element 5. Editing the later durations therefore also changes the final potentials
    // shown for sweep-step functions.
    for (int i = 0; i < 12; ++i)
        step.push_back(Same(At("m_fStepTime", i), i < 6 ? At("m_fStepTime", i) : At("m_fSweepFinalE", i - 6)));
    step.insert(step.end(),
                {Same("m_fInitE"), Whole("m_nCycles", "m_fCycles"), Same("m_fSampleInterval"), Same("m_fQuietTime")});
    t.cases.push_back(Case(TECH_STEP, "CStepMuA", step));

    // Two fields change meaning here: m_fRunTime holds the points per sine period, and m_fCycles
    // takes the segment count directly, so no derived field is needed. The record keeps the listed
    // number itself, not the list position, so position 2 of the first list stands for 32768
    // points.
    t.cases.push_back(Case(TECH_FTACV, "CFtacvMuB",
                           {Same("m_fInitE"), Same("m_fFinalE"), Same("m_fFrequency"), Same("m_fAmplitude"),
                            Whole("m_nSegments", "m_fCycles"), Same("m_fQuietTime"),
                            Listed("m_nTotalPointsIndex", "m_fTotalDataPoints", {8192, 16384, 32768, 65536}),
                            Listed("m_nPointsPerSineIndex", "m_fRunTime", {4, 8, 16, 32, 64, 128, 256})}));
    return t;
}

} // namespace

// The strings are the link between this record and its table: each record field named in MakeTable
// has to appear here with the same spelling. A new member that a dialog edits needs both an entry
// here and a binding there.
FieldList CParamMuA::Fields()
{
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
        .Add("m_bScan5", m_bScan5)
        .Add("m_bScan6", m_bScan6)
        .Add("m_bScan7", m_bScan7)
        .Add("m_bScan8", m_bScan8)
        .Add("m_bIndependentCell", m_bIndependentCell)
        .Add("m_bEnableFinalE", m_bEnableFinalE)
        .Add("m_iLimitMode", m_iLimitMode)
        .Add("m_iScanMode", m_iScanMode)
        .Add("m_iScalesDuringRun", m_iScalesDuringRun)
        .Add("m_iTechnique", m_iTechnique)
        .Add("m_iSensIndex", m_iSensIndex)
        .Add("m_iSensIndex2", m_iSensIndex2)
        .Add("m_iSensIndex3", m_iSensIndex3)
        .Add("m_iSensIndex4", m_iSensIndex4)
        .Add("m_iSensIndex5", m_iSensIndex5)
        .Add("m_iSensIndex6", m_iSensIndex6)
        .Add("m_iSensIndex7", m_iSensIndex7)
        .Add("m_iSensIndex8", m_iSensIndex8)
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
        .Add("m_fSensitivity5", m_fSensitivity5)
        .Add("m_fSensitivity6", m_fSensitivity6)
        .Add("m_fSensitivity7", m_fSensitivity7)
        .Add("m_fSensitivity8", m_fSensitivity8)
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

const TechniqueTable& CParamMuA::Table()
{
    static const TechniqueTable table = MakeTable();
    return table;
}

// Built once and shared. The table is indexed with the values of enum Warning, so both must be
// changed together.
const AdjustMessageTable& CParamMuA::Messages()
{
    static const AdjustMessageTable table{0, kMessages};
    return table;
}

int CParamMuA::EditParameters() { return EditSeriesRecord(*this); }

void CParamMuA::ShowAdjustMessage(int index) { ShowAdjustWarning(Messages(), index); }

// Order matters here. The slowing needs the channel count, the shared passes need the slowed
// values, and the fixed limits come last because the early return in front of them would otherwise
// skip the passes as well.
void CParamMuA::CheckParameters()
{
    // Step elements 0..5 are element 0 and the potentials of electrodes 2..6; the step
    // potentials stay as typed.
    const int n = multichannel::OpeningPass(*this, kNoChannel);
    // A float copy keeps products such as channels * m_fFrequency in single precision before they
    // are widened for the comparison.
    const float channels = static_cast<float>(n);

    // Simultaneous electrodes slow the run. The products and quotients are
    // single-precision values, the thresholds decimal ones.
    if (n > 1 && m_iScanMode == 0) {
        // CA and CC: the interval widens with the channels (to 0.1 ms for seven or eight),
        // then the steps keep at least `points` samples.
        auto widenInterval = [&](bool floorForMany, double points, int warning) {
            // Each channel needs 0.00001 of the interval. With four channels an interval of
            // 0.00002 leaves 0.000005 each, so it becomes 0.00004.
            if (static_cast<double>(m_fSampleInterval) / n < 0.00001) {
                ShowAdjustMessage(kIntervalReadjusted);
                m_fSampleInterval = channels * 0.00001f;
            }
            // IT leaves here, having no pulse width. The zeros it passes for points and warning
            // are therefore not used.
            if (!floorForMany) return;
            // Raises the interval without a message of its own: with eight channels 0.00009 passes
            // the test above, yet becomes 0.0001 here.
            if (n >= 7 && static_cast<double>(m_fSampleInterval) < 0.0001) m_fSampleInterval = 0.0001f;
            // Must follow the changes to the interval, since a longer interval means fewer samples
            // in the same width. CC with eight channels, an interval of 0.00002 and a width of
            // 0.005 gets an interval of 0.0001; that leaves 50 samples instead of 100, so the
            // width becomes 0.01.
            if (static_cast<double>(m_fPulseWidth) / static_cast<double>(m_fSampleInterval) < points) {
                ShowAdjustMessage(warning);
                m_fPulseWidth = static_cast<float>(points) * m_fSampleInterval;
            }
        };
        // A.C. voltammetry: each channel needs `periods` tenths of a sine period.
        auto lowerAcFrequency = [&](float periods) {
            if (m_iLimitMode == 1) {
                // In this mode the sum over the channels is limited, and A.C. and second harmonic
                // are treated alike. Three channels at 1000 give 3000, so the frequency becomes
                // 2000 / 3 cut to 666.
                if (static_cast<double>(channels * m_fFrequency) > 2000.0) {
                    ShowAdjustMessage(kFrequencyReadjusted);
                    m_fFrequency = std::trunc(2000.0f / channels);
                }
            } else if (m_iLimitMode == 2 || m_iLimitMode == 3) {
                // p is the sine period in microseconds and q is one channel's share of a tenth of
                // it, which must reach `periods` microseconds. A frequency of zero gives an
                // infinite period, so it is left as it is.
                const float p = 1000000.0f / m_fFrequency;
                const float q = p / (10.0f * channels);
                if (static_cast<double>(q) < static_cast<double>(periods)) {
                    ShowAdjustMessage(kFrequencyReadjusted);
                    // This solves the test above for the frequency; cutting the fraction lowers it
                    // and so keeps the share long enough. Four channels at 1000 Hz have q = 25;
                    // with `periods` 40 the frequency becomes 1000000 / 1600 = 625.
                    m_fFrequency = std::trunc(1000000.0f / (10.0f * periods * channels));
                }
            }
        };
        switch (m_iTechnique) {
        case TECH_CV:
            // The ceiling is the same for two channels as for eight, unlike the frequency limits
            // below. The small margin keeps a rate that is 25 but for rounding from raising a
            // warning.
            if (static_cast<double>(m_fScanRate) > 25.0001) {
                ShowAdjustMessage(kScanRateReadjusted);
                m_fScanRate = 25.0f;
            }
            break;
        case TECH_CA: widenInterval(true, 10.0, kCaWidthReadjusted); break;
        case TECH_CC: widenInterval(true, 100.0, kCcWidthReadjusted); break;
        case TECH_IT: widenInterval(false, 0.0, 0); break;
        case TECH_SWV:
            // The limit is again a sum over the channels, but the quotient keeps its fraction:
            // three channels get 8333.33, not a whole number.
            if (static_cast<double>(channels * m_fFrequency) > 25000.0) {
                ShowAdjustMessage(kFrequencyReadjusted);
                m_fFrequency = 25000.0f / channels;
            }
            break;
        case TECH_ACV: lowerAcFrequency(40.0f); break;
        // The share required is twice that of plain A.C. voltammetry, which halves the highest
        // frequency in modes 2 and 3: with four channels 312 instead of 625. Mode 1 ignores the
        // argument.
        case TECH_SHACV: lowerAcFrequency(80.0f); break;
        default: break;
        }
    }

    // Runs for one channel and for sequential scans too, and sees the frequency after any lowering
    // above.
    multichannel::WindowGridAndFrequencyPasses(*this, channels, kFrequencyLimit, kFtFrequencyLimit);

    // Modes 2 and higher keep their values beyond this point. Anything that must hold in every
    // mode belongs above this line.
    if (m_iLimitMode >= 2) return;
    switch (m_iTechnique) {
    case TECH_CV:
    case TECH_LSV:
        // LSV meets its first scan rate limit of this function here, while CV in a simultaneous
        // run has already been held to 25.
        if (static_cast<double>(m_fScanRate) > 10000.001) {
            m_fScanRate = 10000.0f;
            ShowAdjustMessage(kScanRateLimit);
        }
        break;
    case TECH_CA:
    case TECH_CC:
    case TECH_IT:
        // Matters for single-channel and sequential runs, as the simultaneous block has already
        // brought the interval to about 0.00001 per channel.
        if (static_cast<double>(m_fSampleInterval) < 2e-6) {
            m_fSampleInterval = 2e-6f;
            ShowAdjustMessage(kIntervalLimit);
        }
        break;
    case TECH_ACV:
    case TECH_SHACV:
        // FTACV is not listed because its limit depends on the data set size and has its own
        // warning index, passed to the shared passes above.
        if (static_cast<double>(m_fFrequency) > 5000.001) {
            m_fFrequency = 5000.0f;
            ShowAdjustMessage(kFrequencyLimit);
        }
        break;
    default: break;
    }
}

} // namespace qrx
