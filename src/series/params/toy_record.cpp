/*
 * Supplies the data and the checks that the shared edit frame runs a record through.
 * EditParameters hands the record to EditSeriesRecord, which finds the case in Table(), moves
 * values between dialog members and the record by the names in Fields(), and is given
 * ApplySensitivityIndexes and CheckParameters as its later steps. The tables are built on first
 * use and shared by all records, so anything that varies per record must come from its fields.
 * Indexes are turned into sensitivities by ApplySensitivityIndexes and values back into indexes by
 * the two SetSensitivityIndex functions.
 */
#include "series/params/toy_record.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "series/params/table_makers.h"
#include "techniques/param_rules.h"
#include "techniques/technique_id.h"

namespace qrx {

namespace {

using namespace table_makers;

// Channel 2: 1, 0.5, 0.2 times the decades from 0.1 A/V down to 1e-9 A/V.
constexpr std::array<float, 25> kScale125{0.1f,  0.05f, 0.02f, 0.01f, 5e-3f, 2e-3f, 1e-3f, 5e-4f, 2e-4f,
                                          1e-4f, 5e-5f, 2e-5f, 1e-5f, 5e-6f, 2e-6f, 1e-6f, 5e-7f, 2e-7f,
                                          1e-7f, 5e-8f, 2e-8f, 1e-8f, 5e-9f, 2e-9f, 1e-9f};
// A value just above the next lower entry takes the entry.
constexpr std::array<SensLadderRow, 25> kLadder125{{
    {0.05001, 0, 0.1f},    {0.02001, 1, 0.05f},   {0.01001, 2, 0.02f},   {0.005001, 3, 0.01f},  {0.002001, 4, 5e-3f},
    {0.001001, 5, 2e-3f},  {0.0005001, 6, 1e-3f}, {0.0002001, 7, 5e-4f}, {0.0001001, 8, 2e-4f}, {5.001e-5, 9, 1e-4f},
    {2.001e-5, 10, 5e-5f}, {1.001e-5, 11, 2e-5f}, {5.001e-6, 12, 1e-5f}, {2.001e-6, 13, 5e-6f}, {1.001e-6, 14, 2e-6f},
    {5.001e-7, 15, 1e-6f}, {2.001e-7, 16, 5e-7f}, {1.001e-7, 17, 2e-7f}, {5.001e-8, 18, 1e-7f}, {2.001e-8, 19, 5e-8f},
    {1.001e-8, 20, 2e-8f}, {5.001e-9, 21, 1e-8f}, {2.001e-9, 22, 5e-9f}, {1.001e-9, 23, 2e-9f}, {5.001e-10, 24, 1e-9f},
}};
// Position 0 is warning 21 and position 1 is warning 22, because Messages() starts the numbering
// at 21. A new text goes at the end, or the numbers used in CheckParameters would shift.
constexpr std::array<const char*, 2> kMessages{
    "Minimum sample interval 0.001 V with automatic sensitivity. Automatically changed to 0.001 V.",
    "Too many data points. Automatically increase the sample interval.",
};

TechniqueTable MakeTable()
{
    TechniqueTable t;
    TechniqueCase cv;
    cv.id = TECH_CV;
    cv.className = "CCvSm00d";
    cv.secondClassName = "CCvSm02D";
    // No selectorValues are given, so a non-zero flag picks CCvSm02D and zero keeps CCvSm00d. Both
    // classes share the bindings below, so each name there has to suit either dialog.
    cv.selector = "m_bTwoChannel";
    cv.bindings = {Same("m_fInitE", "m_fInitE"),
                   Same("m_fHighE", "m_fHighE"),
                   Same("m_fLowE", "m_fLowE"),
                   Same("m_fFinalE", "m_fFinalE"),
                   Bind("m_iInitPolarity", "m_fInitPolarity", BindKind::Whole),
                   Same("m_fScanRate", "m_fScanRate"),
                   Bind("m_iSegments", "m_fSegments", BindKind::Whole),
                   Same("m_fSampleInterval", "m_fSampleInterval"),
                   Same("m_fQuietTime", "m_fQuietTime"),
                   Same("m_iSensIndex", "m_iSensIndex"),
                   Same("m_bAutoSens", "m_bAutoSens"),
                   Same("m_bAuxRecording", "m_bAuxRecording"),
                   Constant("m_iSensScaleSet", 1)};
    // Automatic sensitivity and auxiliary recording on fast sweeps, before and after the dialog.
    cv.rules = FastSweepRules(0.500001);
    // Copied only after OK and after the later rules, so Cancel leaves the old cycles. With 4
    // segments accepted, m_fCycles becomes 4 as well.
    cv.derived = {{"m_fCycles", "m_fSegments"}};
    t.cases.push_back(cv);

    TechniqueCase lsv;
    lsv.id = TECH_LSV;
    lsv.className = "CLsvWkC";
    lsv.bindings = {Same("m_fInitE", "m_fInitE"),
                    Same("m_fFinalE", "m_fFinalE"),
                    Same("m_fScanRate", "m_fScanRate"),
                    Same("m_fSampleInterval", "m_fSampleInterval"),
                    Same("m_fQuietTime", "m_fQuietTime"),
                    Same("m_bAutoSens", "m_bAutoSens"),
                    Same("m_bAuxRecording", "m_bAuxRecording"),
                    Same("m_iSensIndex", "m_iSensIndex"),
                    Constant("m_iSensScaleSet", 1)};
    // Being an After rule only, it does not touch the flag before the dialog opens, unlike the
    // cyclic voltammetry rules, which also run beforehand and stay applied on Cancel.
    lsv.rules = {RatioRule(RulePhase::After, 10.001, "m_bAutoSens")};
    t.cases.push_back(lsv);

    // A dialog of the other series, found in their catalogue by its member names.
    TechniqueCase tafel;
    tafel.id = TECH_TAFEL;
    tafel.className = "CTafelWk";
    // This dialog calls its segment member m_nSegments, so the binding pairs two different names.
    // Whole truncates: a field of 3.7 is shown as 3 and comes back as 3.0.
    tafel.bindings = {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"),
                      Bind("m_nSegments", "m_fSegments", BindKind::Whole), Same("m_fScanRate", "m_fScanRate"),
                      Same("m_fQuietTime", "m_fQuietTime")};
    tafel.derived = {{"m_fCycles", "m_fSegments"}};
    t.cases.push_back(tafel);

    TechniqueCase it;
    it.id = TECH_IT;
    it.className = "CItWkC";
    // MinusOne shifts the scales during the run by one: the default field value 3 appears in the
    // dialog as 2, and an accepted 2 is stored as 3 again.
    it.bindings = {Same("m_fInitE", "m_fInitE"),
                   Same("m_fRunTime", "m_fRunTime"),
                   Same("m_fSampleInterval", "m_fSampleInterval"),
                   Same("m_fQuietTime", "m_fQuietTime"),
                   Same("m_bAuxRecording", "m_bAuxRecording"),
                   Same("m_iSensIndex", "m_iSensIndex"),
                   Bind("m_iScalesDuringRun", "m_iScalesDuringRun", BindKind::MinusOne),
                   Constant("m_iSensScaleSet", 1)};
    t.cases.push_back(it);

    TechniqueCase bands;
    bands.id = CParamToy::kBandsTechnique;
    bands.className = "CToyBands";
    // With the default frequency 100 the list opens at position 1, and choosing position 2 stores
    // 1000. A field of 50 matches nothing and gives -1, which on return leaves 50 in place. For
    // the counts, 9.95 shows as 10 through TenthUp but as 9 through Whole. The model is not handed
    // in, so the dialog starts with its own value.
    bands.bindings = {{"m_iFrequency", "m_fFrequency", BindKind::ValueList, 0, {10.0f, 100.0f, 1000.0f}},
                      Bind("m_iBandCycles", "m_fBandCycles[0]", BindKind::TenthUp),
                      Bind("m_iBandCycles2", "m_fBandCycles[1]", BindKind::Whole),
                      Bind("m_iModel", "m_iModel", BindKind::BackOnly)};
    t.cases.push_back(bands);
    return t;
}

} // namespace

// The list refers to this record's own members, since the copy back writes through it; it must not
// outlive the record. A binding, rule or selector can reach only what is listed here, under
// exactly this name. The two arrays are added whole and their elements addressed as name[i].
FieldList CParamToy::Fields()
{
    FieldList f;
    f.Add("m_bAutoSens", m_bAutoSens)
        .Add("m_bAuxRecording", m_bAuxRecording)
        .Add("m_bTwoChannel", m_bTwoChannel)
        .Add("m_iTechnique", m_iTechnique)
        .Add("m_iSensIndex", m_iSensIndex)
        .Add("m_iSensIndex2", m_iSensIndex2)
        .Add("m_iModel", m_iModel)
        .Add("m_iScalesDuringRun", m_iScalesDuringRun)
        .Add("m_fInitE", m_fInitE)
        .Add("m_fFinalE", m_fFinalE)
        .Add("m_fHighE", m_fHighE)
        .Add("m_fLowE", m_fLowE)
        .Add("m_fScanRate", m_fScanRate)
        .Add("m_fInitPolarity", m_fInitPolarity)
        .Add("m_fCycles", m_fCycles)
        .Add("m_fSegments", m_fSegments)
        .Add("m_fSampleInterval", m_fSampleInterval)
        .Add("m_fSensitivity", m_fSensitivity)
        .Add("m_fSensitivity2", m_fSensitivity2)
        .Add("m_fQuietTime", m_fQuietTime)
        .Add("m_fRunTime", m_fRunTime)
        .Add("m_fFrequency", m_fFrequency)
        .Add("m_fBandCycles", m_fBandCycles)
        .Add("m_fStepTime", m_fStepTime);
    return f;
}

const TechniqueTable& CParamToy::Table()
{
    static const TechniqueTable table = MakeTable();
    return table;
}

// Channel 1 lists what the catalogue's dialogs list: the decades of the record in use, with
// chronocoulometry's charge ranges.
const SensitivityScale& CParamToy::Scale() { return DecadeSensitivityScale(); }

// The ladder turns a value into an index: 6e-7 is above 5.001e-7 and takes index 15 (1e-6), while
// 5e-7 is not and falls to index 16. The small excess in each threshold keeps float noise on an
// exact entry from moving it one step up. Scale and ladder must stay in the same order.
const SensitivityScale& CParamToy::Scale2()
{
    static const SensitivityScale scale{kScale125, kLadder125, SensitivityScale::BelowLast::LastEntry, 0, {}, -1};
    return scale;
}

const AdjustMessageTable& CParamToy::Messages()
{
    static const AdjustMessageTable table{21, kMessages};
    return table;
}

// The record's own notice replaces the table's, so two records sharing this table can answer an id
// without a case differently.
int CParamToy::EditParameters() { return EditSeriesRecord(*this, m_noCaseNotice); }

void CParamToy::ApplySensitivityIndexes()
{
    Scale().ApplyIndex(m_iSensIndex, m_fSensitivity);
    Scale2().ApplyIndex(m_iSensIndex2, m_fSensitivity2);
}

void CParamToy::SetSensitivityIndex() { Scale().SetIndexFromValue(m_iTechnique, m_iSensIndex, m_fSensitivity); }
void CParamToy::SetSensitivityIndex2() { Scale2().SetIndexFromValue(m_iTechnique, m_iSensIndex2, m_fSensitivity2); }

void CParamToy::ShowAdjustMessage(int index) { ShowAdjustWarning(Messages(), index); }

void CParamToy::CheckParameters() { CheckParameters(CurrentParamCheckEnvironment()); }

void CParamToy::CheckParameters(const ParamCheckEnvironment& env)
{
    // Potentials are rounded to 1 mV before they are compared below, so 0.1004 and 0.1001 count as
    // equal and cannot decide a polarity.
    m_fInitE = RoundToStep(m_fInitE, 0.001);
    m_fHighE = RoundToStep(m_fHighE, 0.001);
    m_fLowE = RoundToStep(m_fLowE, 0.001);
    m_fFinalE = RoundToStep(m_fFinalE, 0.001);
    m_fQuietTime = SnapToStep(m_fQuietTime, 0.1, 0.1);

    switch (m_iTechnique) {
    case TECH_CV:
        // After the swap low is not above high, so at most one of the next two tests applies. A
        // start above the window can only sweep down (polarity 0), one below it only up (1); a
        // start inside keeps the polarity chosen by the user.
        if (m_fLowE > m_fHighE) std::swap(m_fLowE, m_fHighE);
        if (m_fHighE < m_fInitE) m_fInitPolarity = 0.0f;
        if (m_fLowE > m_fInitE) m_fInitPolarity = 1.0f;
        break;
    default:
        // The other techniques take their window from the two end potentials: 0.5 V to -0.2 V
        // gives high 0.5, low -0.2 and polarity 0. Equal potentials take the else branch.
        if (m_fInitE < m_fFinalE) {
            m_fHighE = m_fFinalE;
            m_fLowE = m_fInitE;
            m_fInitPolarity = 1.0f;
        } else {
            m_fHighE = m_fInitE;
            m_fLowE = m_fFinalE;
            m_fInitPolarity = 0.0f;
        }
        break;
    }

    switch (m_iTechnique) {
    case TECH_CV:
    case TECH_LSV:
        // The warning has to come before the clamp, which removes the condition. An interval of
        // 0.0005 is reported and raised; exactly 0.001 passes silently.
        if (m_bAutoSens && m_fSampleInterval < 0.001f) {
            ShowAdjustMessage(21);
            m_fSampleInterval = 0.001f;
        }
        m_fSampleInterval = SnapToStep(PositiveOrMinimum(m_fSampleInterval, 0.001f), 0.001, 0.49);
        break;
    case TECH_IT:
        m_fSampleInterval = SnapToStep(PositiveOrMinimum(m_fSampleInterval, 0.001f), 0.001, 0.1);
        // Above 1000000 s the value is left as it is; a float near that size has a spacing of
        // 0.0625 s and cannot hold millisecond steps.
        if (static_cast<double>(m_fRunTime) <= 1000000.0) m_fRunTime = SnapToStep(m_fRunTime, 0.001, 0.1);
        break;
    case kStepsTechnique: {
        // The points of all steps over all cycles must fit the data arrays: the sample
        // interval doubles until they do, and the user is told once.
        m_fSampleInterval = PositiveOrMinimum(m_fSampleInterval, 0.001f);
        m_fCycles = PositiveOrMinimum(m_fCycles, 1.0f);
        double total = 0.0;
        for (float& t : m_fStepTime) {
            t = FiniteOr(t, 0.0f);
            total += std::fabs(static_cast<double>(t));
        }
        // The floor is 2 ms, or about 0.33 ms with the fast port, and is applied before the
        // doubling starts, without a message.
        const double shortest = env.fastComPort ? 0.002 / 6.0 : 0.002;
        if (static_cast<double>(m_fSampleInterval) < shortest) m_fSampleInterval = static_cast<float>(shortest);
        // With the default six steps of 100 s, 2 cycles and a data length of 256000, 0.002 s needs
        // 600000 points, 0.004 s 300000 and 0.008 s 150000, so 0.008 is kept. A non-positive data
        // length counts as one point, and infinite step times were replaced above, so the doubling
        // comes to an end.
        float s = m_fSampleInterval;
        const double limit = env.dataLength > 0 ? static_cast<double>(env.dataLength) : 1.0;
        while (std::isfinite(s) && total / static_cast<double>(s) * static_cast<double>(m_fCycles) > limit) s *= 2.0f;
        if (s != m_fSampleInterval) {
            ShowWarningWithoutBeep(Messages().Text(22));
            m_fSampleInterval = s;
        }
        break;
    }
    default: break;
    }
}

} // namespace qrx
