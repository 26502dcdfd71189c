/*
 * Defines the Bp parameter record's link to its dialogs, its two sensitivity scales and its
 * parameter checks, together with helpers in namespace bp for building and running technique
 * tables. The table refers to record fields by name, and Fields() supplies the slots behind those
 * names, so the two must agree on spelling. An edit moves values from fields to dialog members and
 * back; derived fields are filled last. Sensitivity is held both as a list index and as a value,
 * with separate methods converting each way. CheckParameters rounds first, then sets the potential
 * window, then the grids, then the timing limits that depend on them.
 */
#include "series/params/param_bp.h"

#include <string>

#include "platform/ui/command.h"
#include "techniques/check_families.h"
#include "techniques/param_rules.h"
#include "techniques/technique_id.h"

namespace qrx {

namespace bp {

namespace {

// Three entries per decade over eleven decades, plus the closing 1e-12, make the 34. The position
// in this list is the index the ladder below hands out.
constexpr std::array<float, 34> kValues125{
    1e-1f, 5e-2f,  2e-2f,  1e-2f,  5e-3f,  2e-3f,  1e-3f,  5e-4f,  2e-4f,  1e-4f,  5e-5f, 2e-5f,
    1e-5f, 5e-6f,  2e-6f,  1e-6f,  5e-7f,  2e-7f,  1e-7f,  5e-8f,  2e-8f,  1e-8f,  5e-9f, 2e-9f,
    1e-9f, 5e-10f, 2e-10f, 1e-10f, 5e-11f, 2e-11f, 1e-11f, 5e-12f, 2e-12f, 1e-12f,
};
// Each threshold but the last lies just above the next smaller entry, so a value goes up to the
// nearest entry that holds it. For 0.03, row 0 fails (not above 0.05001) and row 1 matches (above
// 0.02001), giving index 1 and 0.05. Exactly 0.05 also gives index 1, which is why the thresholds
// carry the extra 0.001.
constexpr std::array<SensLadderRow, 34> kLadder125{{
    {5.001e-2, 0, 1e-1f},    {2.001e-2, 1, 5e-2f},    {1.001e-2, 2, 2e-2f},    {5.001e-3, 3, 1e-2f},
    {2.001e-3, 4, 5e-3f},    {1.001e-3, 5, 2e-3f},    {5.001e-4, 6, 1e-3f},    {2.001e-4, 7, 5e-4f},
    {1.001e-4, 8, 2e-4f},    {5.001e-5, 9, 1e-4f},    {2.001e-5, 10, 5e-5f},   {1.001e-5, 11, 2e-5f},
    {5.001e-6, 12, 1e-5f},   {2.001e-6, 13, 5e-6f},   {1.001e-6, 14, 2e-6f},   {5.001e-7, 15, 1e-6f},
    {2.001e-7, 16, 5e-7f},   {1.001e-7, 17, 2e-7f},   {5.001e-8, 18, 1e-7f},   {2.001e-8, 19, 5e-8f},
    {1.001e-8, 20, 2e-8f},   {5.001e-9, 21, 1e-8f},   {2.001e-9, 22, 5e-9f},   {1.001e-9, 23, 2e-9f},
    {5.001e-10, 24, 1e-9f},  {2.001e-10, 25, 5e-10f}, {1.001e-10, 26, 2e-10f}, {5.001e-11, 27, 1e-10f},
    {2.001e-11, 28, 5e-11f}, {1.001e-11, 29, 2e-11f}, {5.001e-12, 30, 1e-11f}, {2.001e-12, 31, 5e-12f},
    {1.001e-12, 32, 2e-12f}, {5.001e-13, 33, 1e-12f},
}};

} // namespace

// The spans view constants with static lifetime, so callers may keep them.
std::span<const float> Values125() { return kValues125; }
std::span<const SensLadderRow> Ladder125() { return kLadder125; }

namespace {

// Shared by the five makers below. It leaves divisor at its default; ClearAbove is the maker that
// sets it afterwards.
FieldRule Rule(RulePhase phase, const char* flag, const char* field, FieldRule::Op op, double threshold,
               const char* target, FieldRule::Action action, double value)
{
    FieldRule r;
    r.phase = phase;
    r.flag = flag;
    r.field = field;
    r.op = op;
    r.threshold = threshold;
    r.target = target;
    r.action = action;
    r.value = value;
    return r;
}

} // namespace

// The flag is passed twice, as the rule's flag and as its target, so a field above the threshold
// switches off the very option the rule belongs to.
FieldRule ClearAbove(RulePhase phase, const char* flag, const char* field, double threshold, const char* divisor)
{
    FieldRule r = Rule(phase, flag, field, FieldRule::Op::Above, threshold, flag, FieldRule::Action::Set, 0);
    r.divisor = divisor;
    return r;
}

FieldRule ClearBelow(RulePhase phase, const char* flag, const char* field, double threshold)
{
    return Rule(phase, flag, field, FieldRule::Op::Below, threshold, flag, FieldRule::Action::Set, 0);
}

// Op::Always makes no comparison, which is why the field name is empty and the 0 in the threshold
// place is only a filler. The limit itself travels in value.
FieldRule AtLeast(RulePhase phase, const char* flag, const char* target, double value)
{
    return Rule(phase, flag, "", FieldRule::Op::Always, 0, target, FieldRule::Action::AtLeast, value);
}

// Here flag and target differ: a field above the threshold zeroes the target and leaves the flag
// as it is.
FieldRule ClearOtherAbove(RulePhase phase, const char* flag, const char* field, double threshold, const char* target)
{
    return Rule(phase, flag, field, FieldRule::Op::Above, threshold, target, FieldRule::Action::Set, 0);
}

FieldRule ClearOtherBelow(RulePhase phase, const char* flag, const char* field, double threshold, const char* target)
{
    return Rule(phase, flag, field, FieldRule::Op::Below, threshold, target, FieldRule::Action::Set, 0);
}

// Makes one binding per element. A negative memberFirst repeats the bare member name in each
// binding, while the field side is still indexed. With memberFirst 0, fieldFirst 1 and count 4,
// m_nCycles[0] goes with m_fBandCycles[1] and m_nCycles[3] with m_fBandCycles[4]. A count of 0
// gives an empty list.
Bindings Elements(const char* member, const char* field, int count, BindKind kind, int memberFirst, int fieldFirst)
{
    Bindings out;
    for (int k = 0; k < count; ++k) {
        const std::string m =
            memberFirst < 0 ? std::string(member) : std::string(member) + "[" + std::to_string(memberFirst + k) + "]";
        out.push_back({m, std::string(field) + "[" + std::to_string(fieldFirst + k) + "]", kind, 0, {}});
    }
    return out;
}

// Keeps the order of the parts and of the bindings within them. The elements of an
// initializer_list are const, so they are copied, not moved.
Bindings Join(std::initializer_list<Bindings> parts)
{
    Bindings out;
    for (const Bindings& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Shows the dialog real values as they were before the Before rules, but whole-number fields as
// they are after them. Two snapshots are needed for this: one taken before the rules run on the
// record and one after. On OK the shown values go back to the record, so a real field bound both
// ways ends with what the dialog held, and then the After rules run.
EditOutcome RunCaseWithValuesBeforeRules(const TechniqueCase& c, const FieldList& fields, RecordDialogRunner runner,
                                         std::vector<std::string>& notes)
{
    MemberBag shown = MembersIn(c, fields);
    ApplyFieldRules(c.rules, RulePhase::Before, fields);
    const MemberBag adjusted = MembersIn(c, fields);
    for (const MemberBinding& b : c.bindings) {
        const FieldSlot* f = fields.Find(b.field);
        // A binding without a matching record field, or with a real one, keeps the value of the
        // first snapshot.
        if (!f || !f->whole) continue;
        // Cuts an indexed name down to its array, so m_nCycles[2] looks up m_nCycles. Without a
        // bracket, find returns npos and substr keeps the full name. A name missing from the
        // second snapshot changes nothing.
        const std::string name = b.member.substr(0, b.member.find('['));
        if (const auto it = adjusted.find(name); it != adjusted.end()) shown[name] = it->second;
    }
    // A missing runner counts as a cancel, as does any answer but IDOK. No dialog value is taken
    // back then, though the Before rules have already run on the fields.
    if (!runner || runner(c.ClassFor(fields), shown, notes) != platform::IDOK) return EditOutcome::Cancelled;
    MembersBack(c, shown, fields);
    ApplyFieldRules(c.rules, RulePhase::After, fields);
    // Must come last: the sources may have been changed by the dialog or by the After rules. With
    // 4 segments entered, the target m_fCycles becomes 4 as well.
    for (const DerivedField& d : c.derived) fields.Set(d.target, fields.Get(d.source));
    return EditOutcome::Edited;
}

EditOutcome RunLaterGenerationCase(const TechniqueTable& table, int technique, const FieldList& fields, float& current1,
                                   std::vector<std::string>& notes)
{
    // The sign is dropped before the dialog opens and in the caller's own variable, so -1e-6
    // becomes 1e-6 even when the dialog is then cancelled.
    if (technique == TECH_PSA && current1 < 0.0f) current1 = -current1;
    // These two techniques take the runner above, with its two snapshots; the others go through
    // the general table run. Both paths use the same current dialog runner.
    if (technique == TECH_CV || technique == TECH_LSV) {
        const TechniqueCase* c = table.Find(technique);
        if (!c) return EditOutcome::NoCase;
        return RunCaseWithValuesBeforeRules(*c, fields, CurrentRecordDialogRunner(), notes);
    }
    return RunTechniqueTable(table, technique, fields, CurrentRecordDialogRunner(), notes);
}

// Applies while electrode 2 is on; otherwise both arguments stay untouched. A rate of 10 comes
// down to 5, and an interval of 0.0001 goes up to 0.0002. The six rates are limited one by one, so
// a slower step keeps its own rate.
void LimitSweepStepsForElectrode2(int electrodeOn2, std::array<float, 6>& sweepScanRates, float& stepSampleInterval)
{
    if (!electrodeOn2) return;
    for (float& rate : sweepScanRates)
        if (rate > 5.0f) rate = 5.0f;
    if (stepSampleInterval < 0.0002f) stepSampleInterval = 0.0002f;
}

void SnapRunTime(float& runTime)
{
    // Run times above 1000000 are left alone. A float near that size has steps of 0.0625, so a
    // grid of 0.001 could not be represented there anyway. A NaN fails the comparison and also
    // stays.
    if (static_cast<double>(runTime) <= 1000000.0) runTime = RoundDownTolerant(runTime, 0.001f);
}

void RaiseStepSampleInterval(float& sampleInterval)
{
    // The same lower bound as in LimitSweepStepsForElectrode2, but without regard to electrode 2.
    if (sampleInterval < 0.0002f) sampleInterval = 0.0002f;
}

} // namespace bp

namespace {

using namespace bp;

// The decades 0.1 .. 1e-12 A/V; channel 2 lists the first seven.
constexpr std::array<float, 12> kDecades{0.1f,  0.01f, 1e-3f, 1e-4f,  1e-5f,  1e-6f,
                                         1e-7f, 1e-8f, 1e-9f, 1e-10f, 1e-11f, 1e-12f};
// The nearest decade at or above half the value; below the last threshold the last decade.
constexpr std::array<SensLadderRow, 12> kHalfwayLadder{{
    {0.05001, 0, 0.1f},
    {0.005001, 1, 0.01f},
    {0.0005001, 2, 1e-3f},
    {5.001e-5, 3, 1e-4f},
    {5.001e-6, 4, 1e-5f},
    {5.001e-7, 5, 1e-6f},
    {5.001e-8, 6, 1e-7f},
    {5.001e-9, 7, 1e-8f},
    {5.001e-10, 8, 1e-9f},
    {5.001e-11, 9, 1e-10f},
    {5.001e-12, 10, 1e-11f},
    {5.001e-13, 11, 1e-12f},
}};

// Each case ties a technique to its dialog class and lists member and field pairs. The optional
// arguments after the bindings are the rules, empty where given here, and the derived fields.
// Member names differ between dialogs for one field: m_iSensIndex is m_nSensIndex in CCvBp and
// m_nSensitivity in CCaBp, so names cannot be copied from one case to another unchecked.
TechniqueTable MakeTable()
{
    // Used by the cases that bind segments or steps but have no member for cycles. Cases that bind
    // m_fCycles directly, such as TECH_HMV, must not use it, or the copy would overwrite the
    // entered count.
    const DerivedField cyclesFromSegments{"m_fCycles", "m_fSegments"};
    TechniqueTable t;
    // Several fields serve more than one purpose. The electrode 2 potential sits in m_fStepE[1],
    // which the TECH_SSF and TECH_STEP dialogs use as their second step potential, so an edit
    // there changes both. TECH_SSF keeps its step sample interval in m_fRunTime. TECH_IMP starts
    // at m_fBandCycles[1], while TECH_IMPT and TECH_IMPE use element 0 for their single cycle
    // count.
    t.cases = {
        Case(TECH_CV, "CCvBp",
             {Same("m_fInitE", "m_fInitE"), Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE"),
              Same("m_fScanRate", "m_fScanRate"), Whole("m_nSegments", "m_fSegments"),
              Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fQuietTime", "m_fQuietTime"),
              Same("m_nSensIndex", "m_iSensIndex"), Whole("m_nPolarity", "m_fInitPolarity"),
              Same("m_bE2On", "m_bElectrodeOn2"), Same("m_fE2", "m_fStepE[1]"), Same("m_nSensIndex2", "m_iSensIndex2"),
              Same("m_bAutoSens", "m_bAutoSens"), Same("m_bCompleteCycles", "m_bCompleteCycles")},
             {}, {cyclesFromSegments}),
        Case(TECH_LSV, "CLsvBp",
             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fScanRate", "m_fScanRate"),
              Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fQuietTime", "m_fQuietTime"),
              Same("m_nSensIndex", "m_iSensIndex"), Same("m_bE2On", "m_bElectrodeOn2"), Same("m_fE2", "m_fStepE[1]"),
              Same("m_nSensIndex2", "m_iSensIndex2")}),
        Case(TECH_SCV, "CScvBp",
             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
              Same("m_fSamplingWidth", "m_fSampleWidth"), Same("m_fStepPeriod", "m_fPulsePeriod"),
              Same("m_fQuietTime", "m_fQuietTime"), Same("m_nSensIndex", "m_iSensIndex"),
              Same("m_nSensLadder", "m_iSensScaleSet")}),
        Case(TECH_TAFEL, "CTafelWk",
             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Whole("m_nSegments", "m_fSegments"),
              Same("m_fHoldTime", "m_fPreelecTime"), Same("m_fScanRate", "m_fScanRate"),
              Same("m_fQuietTime", "m_fQuietTime")},
             {}, {cyclesFromSegments}),
        Case(TECH_CA, "CCaBp",
             {Same("m_fInitE", "m_fInitE"), Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE"),
              Whole("m_nSteps", "m_fSegments"), Same("m_fSampleInterval", "m_fSampleInterval"),
              Same("m_fPulseWidth", "m_fPulseWidth"), Same("m_fQuietTime", "m_fQuietTime"),
              Same("m_nSensitivity", "m_iSensIndex"), Whole("m_nInitPolarity", "m_fInitPolarity"),
              Same("m_bE2On", "m_bElectrodeOn2"), Same("m_fE2", "m_fStepE[1]"), Same("m_nE2Sens", "m_iSensIndex2")},
             {}, {cyclesFromSegments}),
        Case(TECH_CC, "CCcBp",
             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Whole("m_nSteps", "m_fSegments"),
              Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fPulseWidth", "m_fPulseWidth"),
              Same("m_fQuietTime", "m_fQuietTime"), Same("m_nSensitivity", "m_iSensIndex")},
             {}, {cyclesFromSegments}),
        Case(TECH_DPV, "CDpvBp",
             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
              Same("m_fAmplitude", "m_fAmplitude"), Same("m_fPulseWidth", "m_fPulseWidth"),
              Same("m_fSampleWidth", "m_fSampleWidth"), Same("m_fPulsePeriod", "m_fPulsePeriod"),
              Same("m_fQuietTime", "m_fQuietTime"), Same("m_nSensitivity", "m_iSensIndex"),
              Same("m_nSensList", "m_iSensScaleSet")}),
        Case(TECH_NPV, "CNpvBp",
             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
              Same("m_fPulseWidth", "m_fPulseWidth"), Same("m_fSampleWidth", "m_fSampleWidth"),
              Same("m_fPulsePeriod", "m_fPulsePeriod"), Same("m_fQuietTime", "m_fQuietTime"),
              Same("m_nSensitivity", "m_iSensIndex"), Same("m_nSensList", "m_iSensScaleSet")}),
        Case(TECH_SWV, "CSwvBp",
             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
              Same("m_fAmplitude", "m_fAmplitude"), Same("m_fFrequency", "m_fFrequency"),
              Same("m_fQuietTime", "m_fQuietTime"), Same("m_nSensitivity", "m_iSensIndex"),
              Same("m_nSensList", "m_iSensScaleSet")}),
        Case(TECH_ACV, "CAcvBp",
             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
              Same("m_fAmplitude", "m_fAmplitude"), Same("m_fFrequency", "m_fFrequency"),
              Same("m_fSamplePeriod", "m_fPulsePeriod"), Same("m_fQuietTime", "m_fQuietTime"),
              Same("m_nSensIndex", "m_iSensIndex"), Same("m_bAutoSens", "m_bAutoSens"),
              Same("m_nSensLadder", "m_iSensScaleSet")}),
        Case(TECH_SHACV, "CShacvBp",
             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
              Same("m_fAmplitude", "m_fAmplitude"), Same("m_fFrequency", "m_fFrequency"),
              Same("m_fSamplePeriod", "m_fPulsePeriod"), Same("m_fQuietTime", "m_fQuietTime"),
              Same("m_nSensIndex", "m_iSensIndex"), Same("m_nSensLadder", "m_iSensScaleSet")}),
        Case(TECH_IT, "CItBp",
             {Same("m_fInitE", "m_fInitE"), Same("m_fSampleInterval", "m_fSampleInterval"),
              Same("m_fRunTime", "m_fRunTime"), Same("m_fQuietTime", "m_fQuietTime"),
              Same("m_nSensitivity", "m_iSensIndex"), Same("m_bE2On", "m_bElectrodeOn2"), Same("m_bI2On", "m_bI2On"),
              Same("m_fE2", "m_fStepE[1]"), Same("m_nE2Sens", "m_iSensIndex2")},
             {}, {{"m_fItSampleInterval", "m_fSampleInterval"}}),
        Case(TECH_BE, "CBeWk",
             {Same("m_fElectrolysisE", "m_fInitE"), Same("m_fSampleInterval", "m_fSampleInterval"),
              Same("m_fEndCurrentRatio", "m_fEndCurrentRatio"), Same("m_fPreelecE", "m_fPreelecE"),
              Same("m_fPreelecTime", "m_fPreelecTime")}),
        Case(TECH_HMV, "CHmvBp",
             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
              Same("m_fRotationRate", "m_fRotationRate"), Whole("m_nModFrequency", "m_fFrequency"),
              Same("m_fModAmplitude", "m_fAmplitude"), Whole("m_nCycles", "m_fCycles"),
              Same("m_fQuietTime", "m_fQuietTime"), Same("m_nSensIndex", "m_iSensIndex"),
              Same("m_nSensLadder", "m_iSensScaleSet")}),
        Case(TECH_IMP, "CImpWk",
             Join({{Same("m_fInitE", "m_fInitE"), Same("m_fHighFreq", "m_fHighFreq"), Same("m_fLowFreq", "m_fLowFreq"),
                    Same("m_fAmplitude", "m_fAmplitude"), Same("m_fQuietTime", "m_fQuietTime")},
                   Elements("m_nCycles", "m_fBandCycles", 4, BindKind::Whole, 0, 1),
                   Elements("m_nBandSens", "m_iImpSensIndex", 9),
                   {Same("m_bZeroCorrection", "m_bZeroCorrection")}})),
        Case(TECH_PSA, "CPsaBp",
             {Same("m_fDepositionE", "m_fDepositE"), Same("m_fFinalE", "m_fFinalE"),
              Same("m_fDepositionTime", "m_fDepositTime"), Same("m_fQuietTime", "m_fQuietTime")}),
        Case(TECH_IMPT, "CImptBp",
             {Same("m_fInitE", "m_fInitE"), Same("m_fAmplitude", "m_fAmplitude"), Same("m_fFrequency", "m_fFrequency"),
              Whole("m_nCycles", "m_fBandCycles[0]"), Same("m_fSampleInterval", "m_fSampleInterval"),
              Same("m_fRunTime", "m_fRunTime"), Same("m_fQuietTime", "m_fQuietTime"),
              Same("m_nSensIndex", "m_iImpSensIndex[0]"), Same("m_nSensLadder", "m_iSensScaleSet")}),
        Case(TECH_OCPT, "COcptWk",
             {Same("m_fRunTime", "m_fRunTime"), Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE")}),
        Case(TECH_SSF, "CSsf",
             Join({Elements("m_fSweepInitE", "m_fSweepInitE", 6),
                   Elements("m_fSweepFinalE", "m_fSweepFinalE", 6),
                   Elements("m_fSweepScanRate", "m_fSweepScanRate", 6),
                   Elements("m_fStepE", "m_fStepE", 6),
                   Elements("m_fStepTime", "m_fStepTime", 6),
                   {Same("m_fInitE", "m_fInitE"), Same("m_fSampleInterval", "m_fSampleInterval"),
                    Same("m_fStepSampleInterval", "m_fRunTime"), Same("m_fQuietTime", "m_fQuietTime"),
                    Same("m_iSensIndex", "m_iSensIndex")}})),
        Case(TECH_IMPE, "CImpEWk",
             {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
              Same("m_fAmplitude", "m_fAmplitude"), Same("m_fFrequency", "m_fFrequency"),
              Whole("m_nCycles", "m_fBandCycles[0]"), Same("m_fQuietTime", "m_fQuietTime"),
              Same("m_nSensIndex", "m_iImpSensIndex[0]")}),
        // The multi-potential steps dialog counts its lists the other way round: 1 is its
        // decade list.
        Case(TECH_STEP, "CMps",
             Join({Elements("m_fStepE", "m_fStepE", 6),
                   Elements("m_fStepTime", "m_fStepTime", 6),
                   {Same("m_fInitE", "m_fInitE"), Whole("m_nCycles", "m_fCycles"),
                    Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fQuietTime", "m_fQuietTime"),
                    Same("m_nSensitivity", "m_iSensIndex"), Constant("m_nSensList", 1)}})),
    };
    return t;
}

} // namespace

// Gives the record's members the names that the table's bindings look up. Only the strings connect
// the two, so a misspelt or forgotten name compiles and shows up at run time. Arrays are added
// whole under one name, and a binding such as m_fStepE[1] picks an element. The list works on the
// members of this record, so it should not be kept longer than the record.
FieldList CParamBp::Fields()
{
    FieldList f;
    f.Add("m_bElectrodeOn2", m_bElectrodeOn2)
        .Add("m_bI2On", m_bI2On)
        .Add("m_bAutoSens", m_bAutoSens)
        .Add("m_bZeroCorrection", m_bZeroCorrection)
        .Add("m_bCompleteCycles", m_bCompleteCycles)
        .Add("m_iImpSensIndex", m_iImpSensIndex)
        .Add("m_iTechnique", m_iTechnique)
        .Add("m_iSensIndex", m_iSensIndex)
        .Add("m_iSensIndex2", m_iSensIndex2)
        .Add("m_iSensScaleSet", m_iSensScaleSet)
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
        .Add("m_iModel", m_iModel)
        .Add("m_iScalesDuringRun", m_iScalesDuringRun)
        .Add("m_fStepE", m_fStepE)
        .Add("m_fStepTime", m_fStepTime)
        .Add("m_fSweepInitE", m_fSweepInitE)
        .Add("m_fSweepFinalE", m_fSweepFinalE)
        .Add("m_fSweepScanRate", m_fSweepScanRate);
    return f;
}

const TechniqueTable& CParamBp::Table()
{
    // Holds names and no values of a particular record, so one table, built on the first call,
    // serves all records of this class.
    static const TechniqueTable table = MakeTable();
    return table;
}

const SensitivityScale& CParamBp::Scale()
{
    // For 3e-4 the rows down to 0.0005001 fail and 5.001e-5 matches, giving index 3 and 1e-4; 6e-4
    // would give index 2 and 1e-3. LastEntry sends values under 5.001e-13 to index 11 instead of
    // leaving them unmatched.
    static const SensitivityScale scale{kDecades, kHalfwayLadder, SensitivityScale::BelowLast::LastEntry, 0, {}, -1};
    return scale;
}

const SensitivityScale& CParamBp::Scale2()
{
    // List and ladder are cut to the same length, so no row can give an index past the end of the
    // list. A value of 1e-9 therefore takes the last entry, index 6 with 1e-7, where channel 1
    // would take index 8.
    static const SensitivityScale scale{std::span<const float>(kDecades).first(7),
                                        std::span<const SensLadderRow>(kHalfwayLadder).first(7),
                                        SensitivityScale::BelowLast::LastEntry,
                                        0,
                                        {},
                                        -1};
    return scale;
}

int CParamBp::EditParameters() { return EditSeriesRecord(*this); }

// The dialogs bind the indexes and not the two sensitivity values, so after an edit the values are
// out of date until this runs.
void CParamBp::ApplySensitivityIndexes()
{
    Scale().ApplyIndex(m_iSensIndex, m_fSensitivity);
    Scale2().ApplyIndex(m_iSensIndex2, m_fSensitivity2);
}

// The opposite direction to ApplySensitivityIndexes: the value decides and the index follows.
// Calling the wrong one after a change would overwrite the new setting with the old.
void CParamBp::SetSensitivityIndex() { Scale().SetIndexFromValue(m_iTechnique, m_iSensIndex, m_fSensitivity); }
void CParamBp::SetSensitivityIndex2() { Scale2().SetIndexFromValue(m_iTechnique, m_iSensIndex2, m_fSensitivity2); }

// Works in passes, and their order matters. The potentials are rounded before the window is
// derived from them, and pulse widths and periods are put on their grids before they are checked
// against each other. A technique may appear in more than one pass; TECH_DPV, for example, takes
// part in the last two as well as the default window.
void CParamBp::CheckParameters()
{
    RoundPotentialsToMillivolt(m_fInitE, m_fHighE, m_fLowE, m_fFinalE);
    // Runs for every technique, because element 1 also holds the electrode 2 potential. 0.1234
    // becomes 0.123.
    for (float& e : m_fStepE) e = RoundNearest(e, 0.001f);
    SnapQuietTime(m_fQuietTime);

    // Cyclic voltammetry and chronoamperometry have high and low limits of their own, which are
    // checked against the initial potential. The default takes the window from the initial and
    // final potentials. It also covers techniques whose dialog has no final potential, such as
    // TECH_IT, where the m_fFinalE already in the record is used.
    switch (m_iTechnique) {
    case TECH_CV:
    case TECH_CA: LimitsToInit(m_fInitE, m_fHighE, m_fLowE, m_fInitPolarity); break;
    // This dialog has no initial potential, so the two limits are compared only with each other.
    case TECH_OCPT: SwapLimitsIfReversed(m_fLowE, m_fHighE); break;
    default: WindowFromInitAndFinal(m_fInitE, m_fFinalE, m_fHighE, m_fLowE, m_fInitPolarity); break;
    }

    // Puts intervals, increments and widths on the steps allowed for the technique. Techniques not
    // named here keep their values.
    switch (m_iTechnique) {
    case TECH_CV:
    case TECH_LSV: SnapSweepInterval(m_fSampleInterval); break;
    case TECH_SCV: CheckStaircaseIncrement(m_fIncrE, m_fPulsePeriod); break;
    case TECH_CA:
    case TECH_CC: CheckPulseWidthLadder(m_fPulseWidth); break;
    case TECH_DPV:
    case TECH_NPV:
    case TECH_SWV: {
        // The second pulse width belongs to no technique of this generation: it stays.
        float unusedWidth = m_fPulseWidth2;
        SnapPulseGrid(m_fIncrE, m_fPulseWidth, unusedWidth, m_fPulsePeriod);
        break;
    }
    case TECH_ACV:
    case TECH_SHACV: SnapIncrement(m_fIncrE); break;
    case TECH_IT: bp::SnapRunTime(m_fRunTime); break;
    case TECH_BE: CheckBulkElectrolysis(m_fSampleInterval, m_fPreelecTime); break;
    case TECH_IMP: CheckImpedanceDecades(m_fHighFreq, m_fLowFreq, ImpedanceDecades::UpTo100kHz); break;
    default: break;
    }

    // A separate switch, since these checks need the results of the one above: for TECH_SCV the
    // increment check is handed the step period before the sample width is compared with it.
    switch (m_iTechnique) {
    case TECH_SCV: CheckStaircaseSampleWidth(m_fSampleWidth, m_fPulsePeriod); break;
    case TECH_DPV:
    case TECH_NPV: CheckPulseTiming(m_fPulseWidth, m_fSampleWidth, m_fPulsePeriod); break;
    case TECH_ACV:
    case TECH_SHACV:
        // The frequency is settled first because the sample period check reads it. The other way
        // round, the period would be checked against a frequency that may still change.
        NormaliseAcFrequency(m_fFrequency, AcBelowOneHz::Keep);
        CheckAcSamplePeriod(m_fFrequency, m_fPulsePeriod);
        break;
    default: break;
    }
}

} // namespace qrx
