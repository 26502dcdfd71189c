/*
 * Gives the second hand-held generation its own sensitivity list, technique table, warnings and
 * checks. Most cases reuse the first generation's bindings under new class names; the staircase,
 * A.C., sweep-step and multi-step techniques are built here. Editing runs through the template
 * shared by both generations, which reads the table, converts the sensitivity indexes and calls
 * the checks without an argument. Several techniques borrow fields from others, so an edit in one
 * can change the starting values of another.
 */
#include "series/params/param_hh_a.h"

#include <string>

#include "series/params/param_hh.h"
#include "techniques/check_families.h"
#include "techniques/param_rules.h"
#include "techniques/technique_id.h"

namespace qrx {

namespace {

// The list of both channels: 0.01 A/V down to 1e-10 A/V.
constexpr std::array<float, 9> kDecades{0.01f, 1e-3f, 1e-4f, 1e-5f, 1e-6f, 1e-7f, 1e-8f, 1e-9f, 1e-10f};
// A value goes down to the list value below it unless it exceeds 5.001 times that value.
constexpr std::array<SensLadderRow, 9> kLadder{{
    {0.005001, 0, 0.01f},
    {0.0005001, 1, 1e-3f},
    {5.001e-5, 2, 1e-4f},
    {5.001e-6, 3, 1e-5f},
    {5.001e-7, 4, 1e-6f},
    {5.001e-8, 5, 1e-7f},
    {5.001e-9, 6, 1e-8f},
    {5.001e-10, 7, 1e-9f},
    {5.001e-11, 8, 1e-10f},
}};

// Messages are numbered from 1, so number 20 is the last element of the array, at position 19. The
// entries between hold their places; removing one would move this text away from its number.
constexpr int kTooManyPoints = 20;
constexpr std::array<const char*, 20> kMessages{
    "Maximum 5 V/s for two channel measurement.",
    "Maximum 10 V/s for CV or LSV. Scan rate is adjusted to 10V/s.",
    "Maximum 40 V/s for two channel measurement.",
    "Minimum sample interval is 2e-5 sec for two channel measurement.",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "Too many data points. Automatically increase the sample interval.",
};

// The smallest sampling width the pulse dialogs accept.
constexpr float kSampleWidthMin = 0.0001f;

using hand_held_table::Same;
using hand_held_table::Whole;

// An array of six fields, element by element, onto the member elements from `first` on.
void AddSix(TechniqueCase& c, const std::string& member, int first, const std::string& field)
{
    // `first` shifts the member side alone. With first = 6 and the field m_fSweepInitE, member
    // m_fStepE[6] meets m_fSweepInitE[0] and member m_fStepE[11] meets m_fSweepInitE[5].
    for (int i = 0; i < 6; ++i)
        c.bindings.push_back(
            Same(member + "[" + std::to_string(first + i) + "]", field + "[" + std::to_string(i) + "]"));
}

TechniqueTable MakeTable()
{
    TechniqueTable t;
    // Electrode 2 of cyclic voltammetry: its Off / Constant E / Scan / Diff Scan choice is
    // three flags, with the constant potential and the differential potential.
    TechniqueCase cv = HandHeldCase(TECH_CV, "CCvHhA", "CCvHh02A");
    // The members for the differential scan exist in the two-channel class. All six names are
    // known to IsElectrode2Member, so CCvHhA is opened without them.
    cv.bindings.insert(cv.bindings.end(),
                       {Same("m_bE2On", "m_bElectrodeOn2"), Same("m_bE2Scan", "m_bScan2"),
                        Same("m_bE2DiffScan", "m_bDiffScan2"), Same("m_fE2", "m_fStepE[1]"),
                        Same("m_fDiffE", "m_fDifferentialE"), Same("m_nSensIndex2", "m_iSensIndex2")});
    t.cases.push_back(cv);
    t.cases.push_back(HandHeldCase(TECH_LSV, "CLsvHhA", "CLsvHh02A"));

    // HandHeldCase has no branch for SCV, so the case sets its second class and its selector
    // itself. Step period and sampling width live in the fields that the pulse techniques use, so
    // these values carry over between them.
    TechniqueCase scv;
    scv.id = TECH_SCV;
    scv.className = "CScvHhA";
    scv.secondClassName = "CScvHh02A";
    scv.selector = "m_bTwoChannel";
    scv.bindings = {Same("m_fInitE", "m_fInitE"),
                    Same("m_fFinalE", "m_fFinalE"),
                    Same("m_fIncrE", "m_fIncrE"),
                    Same("m_fSamplingWidth", "m_fSampleWidth"),
                    Same("m_fStepPeriod", "m_fPulsePeriod"),
                    Same("m_fQuietTime", "m_fQuietTime"),
                    Same("m_nSensIndex", "m_iSensIndex"),
                    Whole("m_nSegments", "m_fSegments"),
                    Same("m_bE2On", "m_bElectrodeOn2"),
                    Same("m_bE2Scan", "m_bScan2"),
                    Same("m_fE2", "m_fStepE[1]"),
                    Same("m_nSensIndex2", "m_iSensIndex2")};
    scv.derived = {{"m_fCycles", "m_fSegments"}};
    t.cases.push_back(scv);

    // The bindings of these cases come unchanged from the first generation, so the classes named
    // here must use the same member names as their first-generation counterparts.
    t.cases.push_back(HandHeldCase(TECH_CA, "CCaHhA", "CCaHh02A"));
    t.cases.push_back(HandHeldCase(TECH_CC, "CCcHhA", ""));
    t.cases.push_back(HandHeldCase(TECH_DPV, "CDpvHhA", "CDpvHh02A"));
    t.cases.push_back(HandHeldCase(TECH_NPV, "CNpvHhA", "CNpvHh02A"));
    t.cases.push_back(HandHeldCase(TECH_SWV, "CSwvHhA", "CSwvHh02A"));

    // The two A.C. techniques differ in id and class alone. They have no two-channel class, and
    // their sample period is kept in m_fPulsePeriod, the field that DPV uses for its pulse period.
    for (const auto& [id, cls] : {std::pair{TECH_ACV, "CAcvHhA"}, std::pair{TECH_SHACV, "CShacvHhA"}}) {
        TechniqueCase ac;
        ac.id = id;
        ac.className = cls;
        ac.bindings = {Same("m_fInitE", "m_fInitE"),         Same("m_fFinalE", "m_fFinalE"),
                       Same("m_fIncrE", "m_fIncrE"),         Same("m_fAmplitude", "m_fAmplitude"),
                       Same("m_fFrequency", "m_fFrequency"), Same("m_fSamplePeriod", "m_fPulsePeriod"),
                       Same("m_fQuietTime", "m_fQuietTime"), Same("m_nSensIndex", "m_iSensIndex"),
                       Same("m_bAutoSens", "m_bAutoSens")};
        t.cases.push_back(ac);
    }

    t.cases.push_back(HandHeldCase(TECH_IT, "CItHhA", "CItHh02A"));
    t.cases.push_back(HandHeldCase(TECH_DPA, "CDpaHhA", ""));
    t.cases.push_back(HandHeldCase(TECH_TPA, "CTpaHhA", ""));
    t.cases.push_back(HandHeldCase(TECH_DDPA, "CDdpaHhA", ""));
    t.cases.push_back(HandHeldCase(TECH_DNPV, "CDnpvHhA", "CDnpvHh2A"));
    // The class is the one the first generation opens, so a change to that dialog affects both.
    t.cases.push_back(HandHeldCase(TECH_OCPT, "COcptHh", ""));

    // Sweep-step functions: the step sample interval is kept in the run time.
    TechniqueCase ssf;
    ssf.id = TECH_SSF;
    ssf.className = "CSsf";
    AddSix(ssf, "m_fSweepInitE", 0, "m_fSweepInitE");
    AddSix(ssf, "m_fSweepFinalE", 0, "m_fSweepFinalE");
    AddSix(ssf, "m_fSweepScanRate", 0, "m_fSweepScanRate");
    AddSix(ssf, "m_fStepE", 0, "m_fStepE");
    AddSix(ssf, "m_fStepTime", 0, "m_fStepTime");
    // m_fRunTime is also the run time of i-t and of the pulse amperometry cases, so an edit there
    // replaces the step sample interval, and the other way round.
    ssf.bindings.insert(ssf.bindings.end(),
                        {Same("m_fInitE", "m_fInitE"), Same("m_fQuietTime", "m_fQuietTime"),
                         Same("m_iSensIndex", "m_iSensIndex"), Same("m_fSampleInterval", "m_fSampleInterval"),
                         Same("m_fStepSampleInterval", "m_fRunTime")});
    t.cases.push_back(ssf);

    // Multi-potential steps: steps 7 to 12 live in the sweep arrays.
    TechniqueCase step;
    step.id = TECH_STEP;
    step.className = "CStepHhA";
    // The dialog shows twelve steps in one array while the record holds them in two arrays of six:
    // member elements 0 to 5 go to the step arrays, 6 to 11 to the sweep arrays.
    AddSix(step, "m_fStepE", 0, "m_fStepE");
    AddSix(step, "m_fStepE", 6, "m_fSweepInitE");
    AddSix(step, "m_fStepTime", 0, "m_fStepTime");
    // Durations of steps 7 to 12 take the place of the final potentials of the sweep-step
    // functions. An edit of one technique therefore overwrites values of the other, and the
    // meaning of the array depends on m_iTechnique.
    AddSix(step, "m_fStepTime", 6, "m_fSweepFinalE");
    step.bindings.insert(step.bindings.end(),
                         {Same("m_fInitE", "m_fInitE"), Whole("m_nCycles", "m_fCycles"),
                          Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fQuietTime", "m_fQuietTime"),
                          Same("m_nSensitivity", "m_iSensIndex")});
    t.cases.push_back(step);
    return t;
}

// DPV and NPV: a period too short for two widths shortens the width; the sampling width stays
// inside the pulse width, at least 0.5 ms short of its end but never below the dialogs'
// smallest sampling width; the period holds width, sampling width and 2.5 ms.
void FitPulseWidthToPeriod(float& pulseWidth, float& sampleWidth, float& pulsePeriod)
{
    // The period wins here: with a width of 0.25 s and a period of 0.2 s, the width becomes 0.1 s.
    // This comes first because the sampling width is then fitted to the shortened pulse.
    if (pulsePeriod < 2.0f * pulseWidth) pulseWidth = pulsePeriod / 2.0f;
    if (sampleWidth >= pulseWidth) sampleWidth = pulseWidth / 2.0f;
    // The margin is five times that of the first generation: in a 0.05 s pulse, 0.0498 s becomes
    // 0.0495 s.
    if (static_cast<double>(sampleWidth) > static_cast<double>(pulseWidth) - 0.0005)
        sampleWidth = static_cast<float>(static_cast<double>(pulseWidth) - 0.0005);
    // A width of 0.5 ms or less would leave no sampling time at all.
    if (sampleWidth < kSampleWidthMin) sampleWidth = kSampleWidthMin;
    // The sum uses the corrected widths, so it has to come last. A width of 0.01 s in a 0.004 s
    // period is first cut to 0.002 s; with 0.001 s of sampling the minimum is 0.0055 s, and the
    // period grows to that. The width is not raised again.
    const double minPeriod = static_cast<double>(pulseWidth) + static_cast<double>(sampleWidth) + 0.0025;
    if (static_cast<double>(pulsePeriod) < minPeriod) pulsePeriod = static_cast<float>(minPeriod);
}

// DNPV: the sampling width inside both pulse widths; the period holds both pulses twice.
void FitDoublePulsePeriod(float pulseWidth, float pulseWidth2, float& sampleWidth, float& pulsePeriod)
{
    // Both tests work on the same value, and the second sees the result of the first. For widths
    // of 0.05 s and 0.02 s, a sampling width of 0.06 s becomes 0.025 s and then 0.01 s. Halving
    // can only lower it, so the first condition still holds after the second.
    if (sampleWidth >= pulseWidth) sampleWidth = pulseWidth / 2.0f;
    if (sampleWidth >= pulseWidth2) sampleWidth = pulseWidth2 / 2.0f;
    // Widths of 0.05 s and 0.02 s need a period of 0.14 s; a shorter one is raised to that, and
    // the widths stay.
    const double both = 2.0 * (static_cast<double>(pulseWidth) + static_cast<double>(pulseWidth2));
    if (static_cast<double>(pulsePeriod) < both) pulsePeriod = static_cast<float>(both);
}

} // namespace

FieldList CParamHhA::Fields()
{
    FieldList f;
    // Bindings find the fields by these names. The three sweep arrays must be listed for the
    // multi-step technique as well, which keeps half of its steps in two of them.
    f.Add("m_bTwoChannel", m_bTwoChannel)
        .Add("m_bElectrodeOn2", m_bElectrodeOn2)
        .Add("m_bI2On", m_bI2On)
        .Add("m_bScan2", m_bScan2)
        .Add("m_bDiffScan2", m_bDiffScan2)
        .Add("m_bAutoSens", m_bAutoSens)
        .Add("m_bCompleteCycles", m_bCompleteCycles)
        .Add("m_iScalesDuringRun", m_iScalesDuringRun)
        .Add("m_iTechnique", m_iTechnique)
        .Add("m_iSensIndex", m_iSensIndex)
        .Add("m_iSensIndex2", m_iSensIndex2)
        .Add("m_fInitE", m_fInitE)
        .Add("m_fFinalE", m_fFinalE)
        .Add("m_fHighE", m_fHighE)
        .Add("m_fLowE", m_fLowE)
        .Add("m_fDifferentialE", m_fDifferentialE)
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
        .Add("m_fStepE", m_fStepE)
        .Add("m_fStepTime", m_fStepTime)
        .Add("m_fSweepInitE", m_fSweepInitE)
        .Add("m_fSweepFinalE", m_fSweepFinalE)
        .Add("m_fSweepScanRate", m_fSweepScanRate);
    return f;
}

const TechniqueTable& CParamHhA::Table()
{
    static const TechniqueTable table = MakeTable();
    return table;
}

const SensitivityScale& CParamHhA::Scale()
{
    // List and ladder must keep the same order, since a ladder row's index is a position in the
    // list. Index 4 means 1e-6 A/V here but 1e-7 A/V in the first generation, so an index cannot
    // be carried from one record to the other. Values at or below the last threshold, 5.001e-11,
    // keep index and value.
    static const SensitivityScale scale{kDecades, kLadder, SensitivityScale::BelowLast::Keep, 0, {}, -1};
    return scale;
}

const AdjustMessageTable& CParamHhA::Messages()
{
    static const AdjustMessageTable table{1, kMessages};
    return table;
}

int CParamHhA::EditParameters() { return EditHandHeldRecord(*this); }

void CParamHhA::ApplySensitivityIndexes()
{
    // The dialogs bind the indexes and not the values, so both values are refreshed from the list.
    Scale().ApplyIndex(m_iSensIndex, m_fSensitivity);
    Scale().ApplyIndex(m_iSensIndex2, m_fSensitivity2);
}

// By the ladder, 6e-7 exceeds 5.001e-7 and gives index 4 with 1e-6 A/V; 5e-7 does not, and gives
// index 5 with 1e-7 A/V.
void CParamHhA::SetSensitivityIndex() { Scale().SetIndexFromValue(m_iTechnique, m_iSensIndex, m_fSensitivity); }
void CParamHhA::SetSensitivityIndex2() { Scale().SetIndexFromValue(m_iTechnique, m_iSensIndex2, m_fSensitivity2); }

void CParamHhA::ShowAdjustMessage(int index) { ShowAdjustWarning(Messages(), index); }

// The shared edit template calls this form. The other one lets a caller supply the environment,
// which the point budget of the multi-step technique uses.
void CParamHhA::CheckParameters() { CheckParameters(CurrentParamCheckEnvironment()); }

void CParamHhA::CheckParameters(const ParamCheckEnvironment& env)
{
    RoundPotentialsToMillivolt(m_fInitE, m_fHighE, m_fLowE, m_fFinalE);
    SnapQuietTime(m_fQuietTime);

    // The default branch also serves the sweep-step and multi-step techniques, whose dialogs bind
    // no high or low limit.
    switch (m_iTechnique) {
    case TECH_CV:
    case TECH_CA: LimitsToInit(m_fInitE, m_fHighE, m_fLowE, m_fInitPolarity); break;
    case TECH_CP:
    case TECH_CPCR:
    case TECH_OCPT:
    case TECH_ISTEP: SwapLimitsIfReversed(m_fLowE, m_fHighE); break;
    default: WindowFromInitAndFinal(m_fInitE, m_fFinalE, m_fHighE, m_fLowE, m_fInitPolarity); break;
    }

    switch (m_iTechnique) {
    case TECH_SCV: CheckStaircaseIncrement(m_fIncrE, m_fPulsePeriod); break;
    case TECH_CA:
    case TECH_CC: CheckPulseWidthLadder(m_fPulseWidth); break;
    case TECH_DPV:
    case TECH_NPV:
    case TECH_SWV:
    // Both pulse widths are handed to the grid, and this precedes the fits in the next switch, so
    // that those compare snapped widths and periods.
    case TECH_DNPV: SnapPulseGrid(m_fIncrE, m_fPulseWidth, m_fPulseWidth2, m_fPulsePeriod); break;
    case TECH_ACV:
    case TECH_SHACV: SnapIncrement(m_fIncrE); break;
    case TECH_IT: CheckTimeBaseRunTime(m_fRunTime, m_fSampleInterval, ZeroValuePolicy::SkipRule); break;
    // Element 2 is the third potential of TPA, as its binding to m_fPotE3 shows.
    case TECH_TPA: CheckTriplePulsePolarity(m_fIncrE, m_fFinalE, m_fStepE[2], m_fInitPolarity); break;
    default: break;
    }

    switch (m_iTechnique) {
    // The sampling width is checked after the increment rule, which is handed the step period too,
    // so that it is measured against the period that is kept.
    case TECH_SCV: CheckStaircaseSampleWidth(m_fSampleWidth, m_fPulsePeriod); break;
    case TECH_DPV:
    case TECH_NPV: FitPulseWidthToPeriod(m_fPulseWidth, m_fSampleWidth, m_fPulsePeriod); break;
    case TECH_DNPV: FitDoublePulsePeriod(m_fPulseWidth, m_fPulseWidth2, m_fSampleWidth, m_fPulsePeriod); break;
    default: break;
    }

    // The second duration array is m_fSweepFinalE because it holds steps 7 to 12. With any other
    // technique it contains potentials, so the check must stay behind this condition. The callback
    // shows message 20.
    if (m_iTechnique == TECH_STEP)
        CheckStepPointBudget(
            m_fSampleInterval, m_fCycles, m_fStepTime, m_fSweepFinalE, env,
            [this] { ShowAdjustMessage(kTooManyPoints); }, StepSumPrecision::Single);
}

} // namespace qrx
