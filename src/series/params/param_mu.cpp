/*
 * Ties a multi-electrode parameter record to its dialogs and brings the edited values into ranges
 * that several channels can share. A table built once describes each technique's dialog: which
 * dialog member goes with which record field, which values are clamped after OK, and where the
 * other electrodes keep their potentials. CheckParameters works in a fixed order: an opening pass
 * yields the channel count, simultaneous runs are slowed, the potential window is settled, and
 * grids and pulse timing come last. Techniques reuse each other's record fields, so a field's
 * meaning depends on m_iTechnique in the table and in the checks alike.
 */
#include "series/params/param_mu.h"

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

// The position of a text is its warning index, so the order must match enum Warning below.
constexpr std::array<const char*, 3> kMessages{
    "Scan rate readjusted for multichannel measurements.",
    "Sampling interval readjusted for multichannel measurements.",
    "At least one channel needs to be selected.",
};
// Unscoped on purpose of use: a value converts to the plain int index that ShowAdjustMessage and
// the opening pass take.
enum Warning { kScanRateReadjusted = 0, kIntervalReadjusted = 1, kNoChannel = 2 };

// After OK: a value strictly below (or above) `threshold` becomes the threshold itself.
FieldRule Clamp(const char* field, FieldRule::Op op, double threshold)
{
    // Field and target are the same name, so the rule reads and rewrites one field. With Above and
    // 10.0, a rate of 12 becomes 10, while 10 itself stays.
    FieldRule r;
    r.phase = RulePhase::After;
    r.field = field;
    r.op = op;
    r.threshold = threshold;
    r.target = field;
    r.value = threshold;
    return r;
}

// Electrodes 2..8 at elements 1..7, or after the six step potentials at 7..13.
const ElectrodeRecordLayout kLayout{8, 7, {1, 2, 3, 4, 5, 6, 7}};
// Electrode 2 starts at element 7 because the six step potentials fill 0..5. Element 13 is the
// last one of m_fStepE, so this layout has no room to move further up.
const ElectrodeRecordLayout kStepsLayout{8, 7, {7, 8, 9, 10, 11, 12, 13}};

// Builds one table entry: the technique's own bindings first, then the electrode block that the
// dialogs have in common. The bindings are assigned before the block is appended, since a later
// assignment would replace the whole list. Techniques with six step potentials must pass
// kStepsLayout; with the default, the steps and the electrode potentials would share elements
// 1..5.
TechniqueCase Case(int id, const char* cls, std::vector<MemberBinding> bindings,
                   const ElectrodeRecordLayout& layout = kLayout)
{
    TechniqueCase c;
    c.id = id;
    c.className = cls;
    c.bindings = std::move(bindings);
    AppendElectrodeBlock(c, layout);
    return c;
}

TechniqueTable MakeTable()
{
    TechniqueTable t;
    // Used by the techniques whose dialog count is stored in m_fSegments: CV, CA, CC and TPA.
    // Multi-potential steps bind their count to m_fCycles directly and so go without it.
    const DerivedField cycles{"m_fCycles", "m_fSegments"};

    TechniqueCase cv =
        Case(TECH_CV, "CCvMu",
             {Same("m_fInitE"), Same("m_fHighE"), Same("m_fLowE"), Whole("m_nPolarity", "m_fInitPolarity"),
              Same("m_fScanRate"), Whole("m_nSegments", "m_fSegments"), Same("m_fSampleInterval"), Same("m_fQuietTime"),
              Same("m_bCompleteCycles")});
    // This cap holds for any number of channels. CheckParameters applies the lower,
    // channel-dependent limit for simultaneous runs on top of it.
    cv.rules = {Clamp("m_fScanRate", FieldRule::Op::Above, 10.0)};
    cv.derived = {cycles};
    t.cases.push_back(cv);

    // The dialog takes faster rates than the series can run.
    TechniqueCase lsv = Case(
        TECH_LSV, "CLsvMu",
        {Same("m_fInitE"), Same("m_fFinalE"), Same("m_fScanRate"), Same("m_fSampleInterval"), Same("m_fQuietTime")});
    lsv.rules = {Clamp("m_fScanRate", FieldRule::Op::Above, 10.0)};
    t.cases.push_back(lsv);

    TechniqueCase ca = Case(TECH_CA, "CCaMu",
                            {Same("m_fInitE"), Same("m_fHighE"), Same("m_fLowE"),
                             Whole("m_nInitPolarity", "m_fInitPolarity"), Whole("m_nSteps", "m_fSegments"),
                             Same("m_fSampleInterval"), Same("m_fQuietTime"), Same("m_fPulseWidth")});
    // Each floor bounds its own field, not their ratio. At both floors a step lasts 0.0002 /
    // 0.00002 = 10 sample intervals; a longer interval with the same width gives fewer.
    ca.rules = {Clamp("m_fSampleInterval", FieldRule::Op::Below, 0.00002),
                Clamp("m_fPulseWidth", FieldRule::Op::Below, 0.0002)};
    ca.derived = {cycles};
    t.cases.push_back(ca);

    TechniqueCase cc = Case(TECH_CC, "CCcMu",
                            {Same("m_fInitE"), Same("m_fFinalE"), Whole("m_nSteps", "m_fSegments"),
                             Same("m_fSampleInterval"), Same("m_fQuietTime"), Same("m_fPulseWidth")});
    // The interval floor equals that of CA, but the width floor is five times higher: 0.001 /
    // 0.00002 makes 50 sample intervals per step when both sit at their floors.
    cc.rules = {Clamp("m_fSampleInterval", FieldRule::Op::Below, 0.00002),
                Clamp("m_fPulseWidth", FieldRule::Op::Below, 0.001)};
    cc.derived = {cycles};
    t.cases.push_back(cc);

    t.cases.push_back(
        Case(TECH_DPV, "CDpvMu",
             {Same("m_fInitE"), Same("m_fFinalE"), Same("m_fIncrE"), Same("m_fAmplitude"), Same("m_fPulseWidth"),
              Same("m_fSampleWidth"), Same("m_fPulsePeriod"), Same("m_fQuietTime")}));
    t.cases.push_back(Case(TECH_NPV, "CNpvMu",
                           {Same("m_fInitE"), Same("m_fFinalE"), Same("m_fIncrE"), Same("m_fPulseWidth"),
                            Same("m_fSampleWidth"), Same("m_fPulsePeriod"), Same("m_fQuietTime")}));
    t.cases.push_back(Case(TECH_SWV, "CSwvMu",
                           {Same("m_fInitE"), Same("m_fFinalE"), Same("m_fIncrE"), Same("m_fAmplitude"),
                            Same("m_fFrequency"), Same("m_fQuietTime")}));
    t.cases.push_back(Case(TECH_IT, "CItMu",
                           {Same("m_fInitE"), Same("m_fSampleInterval"), Same("m_fRunTime"), Same("m_fQuietTime"),
                            MinusOne("m_nScales", "m_iScalesDuringRun")}));
    // The two pulse potentials are stored in m_fHighE and m_fLowE, which is why CheckParameters
    // must not reorder or recompute that pair for this technique. The cleaning potential can use
    // m_fStepE element 0 because the electrodes start at element 1 in the default layout.
    t.cases.push_back(Case(TECH_DPA, "CDpaMu",
                           {Same("m_fInitE"), Same("m_fCleaningE", At("m_fStepE", 0)), Same("m_fPulseE1", "m_fHighE"),
                            Same("m_fPulseE2", "m_fLowE"), Same("m_fCleaningTime", At("m_fStepTime", 0)),
                            Same("m_fPulseT1", At("m_fStepTime", 1)), Same("m_fPulseT2", At("m_fStepTime", 2)),
                            Same("m_fRunTime"), Same("m_fQuietTime"), MinusOne("m_nScales", "m_iScalesDuringRun")}));

    // Three potentials are spread over m_fStepE element 0, m_fHighE and m_fLowE, since elements
    // 1..7 of m_fStepE belong to the electrodes. As with DPA, the high and low fields are plain
    // pulse potentials here, not scan limits.
    TechniqueCase tpa =
        Case(TECH_TPA, "CTpaMu",
             {Same("m_fPotE1", At("m_fStepE", 0)), Same("m_fPotE2", "m_fHighE"), Same("m_fPotE3", "m_fLowE"),
              Same("m_fPotT1", At("m_fStepTime", 0)), Same("m_fPotT2", At("m_fStepTime", 1)),
              Same("m_fPotT3", At("m_fStepTime", 2)), Same("m_fIncrE"), Same("m_fInitE"), Same("m_fFinalE"),
              Whole("m_nCycles", "m_fSegments"), Same("m_fQuietTime"), MinusOne("m_nScales", "m_iScalesDuringRun")});
    tpa.derived = {cycles};
    t.cases.push_back(tpa);

    // Open circuit potential runs on electrode 1 alone, in the dialog of series Wk.
    t.cases.push_back(Case(TECH_OCPT, "COcptWk", {Same("m_fRunTime"), Same("m_fHighE"), Same("m_fLowE")}));

    // Sweeps and steps both have six elements, bound one by one under the index they have in the
    // record's arrays.
    std::vector<MemberBinding> ssf;
    for (const char* array : {"m_fSweepInitE", "m_fSweepFinalE"})
        for (int i = 0; i < 6; ++i) ssf.push_back(Same(At(array, i), At(array, i)));
    // The dialog's m_fScanRate is an array here; it goes to m_fSweepScanRate and leaves the
    // record's single m_fScanRate untouched.
    for (int i = 0; i < 6; ++i) ssf.push_back(Same(At("m_fScanRate", i), At("m_fSweepScanRate", i)));
    for (const char* array : {"m_fStepE", "m_fStepTime"})
        for (int i = 0; i < 6; ++i) ssf.push_back(Same(At(array, i), At(array, i)));
    // The step sample interval is stored in m_fRunTime, so for this technique that field is not a
    // duration of the run. The record's m_fStepSampleInterval is used by the multi-potential steps
    // below instead.
    ssf.insert(ssf.end(), {Same("m_fInitE"), Same("m_fSweepSampleInterval", "m_fSampleInterval"),
                           Same("m_fStepSampleInterval", "m_fRunTime"), Same("m_fQuietTime")});
    t.cases.push_back(Case(TECH_SSF, "CSsfMu", ssf, kStepsLayout));

    std::vector<MemberBinding> step;
    for (const char* array : {"m_fStepE", "m_fStepTime"})
        for (int i = 0; i < 6; ++i) step.push_back(Same(At(array, i), At(array, i)));
    // The one sampling interval of this dialog goes to m_fStepSampleInterval, so m_fSampleInterval
    // keeps whatever the other techniques left there.
    step.insert(step.end(), {Same("m_fInitE"), Whole("m_nCycles", "m_fCycles"),
                             Same("m_fSampleInterval", "m_fStepSampleInterval"), Same("m_fQuietTime")});
    // The electrodes need the shifted layout here too, for the dialog writes step potentials to
    // elements 0..5.
    t.cases.push_back(Case(TECH_STEP, "CStepMu", step, kStepsLayout));
    return t;
}

} // namespace

// Lists the members under the names that the table uses as strings. A member that a binding, rule
// or derived field refers to must be entered here with exactly the same spelling, because the
// compiler cannot check the match. Arrays are entered whole, and At picks the element.
FieldList CParamMu::Fields()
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
        .Add("m_bCompleteCycles", m_bCompleteCycles)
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
        .Add("m_fStepSampleInterval", m_fStepSampleInterval)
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
        .Add("m_fStepE", m_fStepE)
        .Add("m_fStepTime", m_fStepTime)
        .Add("m_fSweepInitE", m_fSweepInitE)
        .Add("m_fSweepFinalE", m_fSweepFinalE)
        .Add("m_fSweepScanRate", m_fSweepScanRate);
    return f;
}

// The table is built on the first call and then shared by all records, so it must not depend on
// the state of any one of them.
const TechniqueTable& CParamMu::Table()
{
    static const TechniqueTable table = MakeTable();
    return table;
}

const AdjustMessageTable& CParamMu::Messages()
{
    static const AdjustMessageTable table{0, kMessages};
    return table;
}

int CParamMu::EditParameters() { return EditSeriesRecord(*this); }

void CParamMu::ShowAdjustMessage(int index) { ShowAdjustWarning(Messages(), index); }

// The steps below build on each other: the channel count decides the slowing, and the snapped
// widths and periods are what the final timing check has to see. Moving a snap behind that check
// could leave a pulse that no longer fits its period.
void CParamMu::CheckParameters()
{
    // Step elements 0..5 whatever the technique: outside the step techniques that is element 0
    // and the potentials of electrodes 2..6.
    const int n = multichannel::OpeningPass(*this, kNoChannel);

    // Simultaneous channels: the scan slows and the interval widens with
    // their number. The products and quotients are single-precision values, the thresholds
    // decimal ones (5 / 2 in steps of 0.1 gives 2.4 V/s, not 2.5).
    if (n > 1 && m_iScanMode == 0) {
        switch (m_iTechnique) {
        case TECH_CV:
            // The limit is the sum over all channels. Five channels at 1.0 give exactly 5.0 and
            // stay; at 1.1 they give 5.5 and are slowed.
            if (static_cast<double>(static_cast<float>(n) * m_fScanRate) > 5.0) {
                ShowAdjustMessage(kScanRateReadjusted);
                const float q = 5.0f / static_cast<float>(n);
                // Rounds down to a step of 0.1 so that the total cannot rise above 5 again. The
                // float 0.1f is slightly more than 0.1, so an exact multiple drops one step: for
                // five channels 1.0 / 0.1f is just under 10, and the rate becomes 0.9.
                m_fScanRate = static_cast<float>(std::trunc(static_cast<double>(q) / static_cast<double>(0.1f)) *
                                                 static_cast<double>(0.1f));
            }
            break;
        case TECH_CA:
        case TECH_CC:
        case TECH_IT:
            // Each channel needs at least 0.0002 of the interval. With the default of 0.001, four
            // channels get 0.00025 each and pass, while eight get 0.000125 and do not.
            if (static_cast<double>(m_fSampleInterval) / n < 0.0002) {
                ShowAdjustMessage(kIntervalReadjusted);
                const float p = static_cast<float>(n) * 0.0002f;
                // Truncating and adding one rounds up to the 0.0005 grid, so the share per channel
                // stays large enough. Eight channels need 0.0016, which is 3.2 grid steps, so the
                // interval becomes 4 steps or 0.002.
                m_fSampleInterval =
                    static_cast<float>((std::trunc(static_cast<double>(p) / static_cast<double>(0.0005f)) + 1.0) *
                                       static_cast<double>(0.0005f));
            }
            break;
        case TECH_DPV:
        case TECH_NPV:
            CheckPulseTiming(m_fPulseWidth, m_fSampleWidth, m_fPulsePeriod, PulseConflict::WidthGivesWay);
            break;
        default: break;
        }
    }

    // DPA and TPA are left alone because their high and low fields hold pulse potentials. OCPT has
    // limits but no initial or final potential, so the two are merely put in order. The default
    // also takes in techniques without a final potential in their dialog, such as IT.
    switch (m_iTechnique) {
    case TECH_CV:
    case TECH_CA: LimitsToInit(m_fInitE, m_fHighE, m_fLowE, m_fInitPolarity); break;
    case TECH_DPA:
    case TECH_TPA: break;
    case TECH_OCPT: SwapLimitsIfReversed(m_fLowE, m_fHighE); break;
    default: WindowFromInitAndFinal(m_fInitE, m_fFinalE, m_fHighE, m_fLowE, m_fInitPolarity); break;
    }

    switch (m_iTechnique) {
    case TECH_CV:
    case TECH_LSV: SnapSweepInterval(m_fSampleInterval); break;
    case TECH_CA:
    case TECH_CC: CheckPulseWidthLadder(m_fPulseWidth); break;
    case TECH_DPV:
    case TECH_NPV:
    case TECH_SWV: {
        // This record has no second pulse width, so a local zero fills that argument and is
        // dropped afterwards.
        float noSecondWidth = 0.0f;
        SnapPulseGrid(m_fIncrE, m_fPulseWidth, noSecondWidth, m_fPulsePeriod);
        break;
    }
    case TECH_TPA: SnapIncrement(m_fIncrE, IncrementSign::MagnitudeSignKept); break;
    default: break;
    }

    // Runs whatever the channel count or scan mode, unlike the timing check in the simultaneous
    // block, and after SnapPulseGrid has worked on the width and the period.
    switch (m_iTechnique) {
    case TECH_SCV: CheckStaircaseSampleWidth(m_fSampleWidth, m_fPulsePeriod); break;
    case TECH_DPV:
    case TECH_NPV: CheckPulseTiming(m_fPulseWidth, m_fSampleWidth, m_fPulsePeriod, PulseConflict::WidthGivesWay); break;
    default: break;
    }
}

} // namespace qrx
