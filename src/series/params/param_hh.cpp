/*
 * Ties the fields of the hand-held record to its dialogs, opens those dialogs and silently
 * corrects the values. A technique table pairs dialog member names with field names as strings,
 * and a bag of members carries the values between the record and the dialog class that the table
 * picks. The cases come from a builder that the second generation calls as well, so a changed
 * binding reaches both records. The checks depend on their order: potentials and limits first,
 * then time and increment grids, then the fits between pulse width, sampling width and period.
 */
#include "series/params/param_hh.h"

#include <algorithm>
#include <set>

#include "series/params/series_scales.h"
#include "techniques/check_families.h"
#include "techniques/param_rules.h"
#include "techniques/technique_id.h"

namespace qrx {

namespace {

using hand_held_table::MinusOne;
using hand_held_table::Same;
using hand_held_table::Whole;

// The "Electrode 2" group as each dialog family names it: the sweeps (cyclic and linear),
// chronoamperometry (its scan flag is the "Step" box), the pulse voltammetries and i-t.
std::vector<MemberBinding> Electrode2(const char* onMember, const char* followMember, const char* followField,
                                      const char* sensMember)
{
    // The fixed potential shares m_fStepE[1] with the pulse amperometry cases below, which keep a
    // step potential there. An edit in one of those dialogs therefore also changes the potential
    // that electrode 2 starts from in the next two-channel dialog.
    return {Same(onMember, "m_bElectrodeOn2"), Same(followMember, followField), Same("m_fE2", "m_fStepE[1]"),
            Same(sensMember, "m_iSensIndex2")};
}
// Sweeps and pulses differ in one name, the sensitivity member: m_nSensIndex2 here, m_nE2Sens
// there. Sweeps, steps and pulses share the field m_bScan2, so a choice made in the "Step" box of
// CA is still set when LSV is opened next.
std::vector<MemberBinding> SweepElectrode2() { return Electrode2("m_bE2On", "m_bE2Scan", "m_bScan2", "m_nSensIndex2"); }
std::vector<MemberBinding> StepElectrode2() { return Electrode2("m_bE2On", "m_bE2Step", "m_bScan2", "m_nE2Sens"); }
std::vector<MemberBinding> PulseElectrode2() { return Electrode2("m_bE2On", "m_bE2Scan", "m_bScan2", "m_nE2Sens"); }
// i-t: "E2 On" and "i2 On", no scan.
std::vector<MemberBinding> CurrentElectrode2() { return Electrode2("m_bE2On", "m_bI2On", "m_bI2On", "m_nE2Sens"); }

// `more` must not be the same vector as `to`, because insert may not read its range from the
// vector it is growing.
void Append(std::vector<MemberBinding>& to, const std::vector<MemberBinding>& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

// DPV, NPV and SWV times on the 0.1 ms grid of this generation.
void SnapPulseTimesToTenthMillisecond(float& incrE, float& pulseWidth, float& pulsePeriod)
{
    SnapIncrement(incrE);
    // Rounding goes down, so 0.25037 s becomes 0.2503 s. The corrected width is never longer than
    // the one entered, and the same holds for the period.
    pulseWidth = RoundDownTolerant(pulseWidth, 0.0001f);
    pulsePeriod = RoundDownTolerant(pulsePeriod, 0.0001f);
}

// DPV and NPV: a period too short for two widths grows to them; the sampling width stays
// inside the pulse width, at least 0.1 ms short of its end.
void LengthenPulsePeriod(float pulseWidth, float& sampleWidth, float& pulsePeriod)
{
    // The width wins over the period: with the record's initial 0.25 s width and 0.2 s period, the
    // period becomes 0.5 s and the width stays. The second generation settles the same conflict
    // the other way round.
    if (pulsePeriod < 2.0f * pulseWidth) pulsePeriod = 2.0f * pulseWidth;
    // A sampling width as long as the pulse or longer falls to half the pulse, so 0.06 s in a 0.05
    // s pulse becomes 0.025 s. The next test catches values that are shorter than the pulse but
    // too close to its end: 0.04995 s becomes 0.0499 s.
    if (sampleWidth >= pulseWidth) sampleWidth = pulseWidth / 2.0f;
    if (static_cast<double>(sampleWidth) > static_cast<double>(pulseWidth) - 0.0001)
        sampleWidth = static_cast<float>(static_cast<double>(pulseWidth) - 0.0001);
}

TechniqueTable MakeTable()
{
    TechniqueTable t;
    // HandHeldCase leaves electrode 2 out of cyclic voltammetry, so the group is appended here.
    // This has to happen before push_back, which stores a copy that later changes to `cv` would
    // not reach.
    TechniqueCase cv = HandHeldCase(TECH_CV, "CCvHh", "CCvHh02");
    Append(cv.bindings, SweepElectrode2());
    t.cases.push_back(cv);
    t.cases.push_back(HandHeldCase(TECH_LSV, "CLsvHh", "CLsvHh02"));
    t.cases.push_back(HandHeldCase(TECH_CA, "CCaHh", "CCaHh02"));
    t.cases.push_back(HandHeldCase(TECH_CC, "CCcHh", ""));
    t.cases.push_back(HandHeldCase(TECH_DPV, "CDpvHh", "CDpvHh02"));
    t.cases.push_back(HandHeldCase(TECH_NPV, "CNpvHh", "CNpvHh02"));
    t.cases.push_back(HandHeldCase(TECH_SWV, "CSwvHh", "CSwvHh02"));
    t.cases.push_back(HandHeldCase(TECH_IT, "CItHh", "CItHh02"));
    t.cases.push_back(HandHeldCase(TECH_DPA, "CDpaHh", ""));
    t.cases.push_back(HandHeldCase(TECH_TPA, "CTpaHh", ""));
    t.cases.push_back(HandHeldCase(TECH_DDPA, "CDdpaHh", ""));
    t.cases.push_back(HandHeldCase(TECH_DNPV, "CDnpvHh", "CDnpvHh02"));
    t.cases.push_back(HandHeldCase(TECH_OCPT, "COcptHh", ""));
    return t;
}

} // namespace

TechniqueCase HandHeldCase(int id, const char* single, const char* pair)
{
    TechniqueCase c;
    c.id = id;
    c.className = single;
    // `pair` must point to a string, even an empty one, since its first character is read. With an
    // empty string neither the second class nor the selector is set, so the two-channel flag plays
    // no part in that case.
    if (pair[0] != '\0') {
        c.secondClassName = pair;
        c.selector = "m_bTwoChannel";
    }
    switch (id) {
    case TECH_CV:
        // Segments and polarity are floats in the record but whole numbers in the dialog, hence
        // Whole instead of Same.
        c.bindings = {Same("m_fInitE", "m_fInitE"),
                      Same("m_fHighE", "m_fHighE"),
                      Same("m_fLowE", "m_fLowE"),
                      Same("m_fScanRate", "m_fScanRate"),
                      Same("m_fSampleInterval", "m_fSampleInterval"),
                      Same("m_fQuietTime", "m_fQuietTime"),
                      Same("m_nSensIndex", "m_iSensIndex"),
                      Same("m_bCompleteCycles", "m_bCompleteCycles"),
                      Whole("m_nSegments", "m_fSegments"),
                      Whole("m_nPolarity", "m_fInitPolarity")};
        // The dialog edits segments and has no member for cycles. The derived pair links m_fCycles
        // to m_fSegments, so that the cycle count does not stay at the value of an earlier edit.
        c.derived = {{"m_fCycles", "m_fSegments"}};
        break;
    case TECH_LSV:
        c.bindings = {Same("m_fInitE", "m_fInitE"),         Same("m_fFinalE", "m_fFinalE"),
                      Same("m_fScanRate", "m_fScanRate"),   Same("m_fSampleInterval", "m_fSampleInterval"),
                      Same("m_fQuietTime", "m_fQuietTime"), Same("m_nSensIndex", "m_iSensIndex")};
        // The group is bound whichever class will open. For the one-channel class,
        // RunHandHeldDialog takes these members out of the bag again.
        Append(c.bindings, SweepElectrode2());
        break;
    case TECH_CA:
        c.bindings = {Same("m_fInitE", "m_fInitE"),
                      Same("m_fHighE", "m_fHighE"),
                      Same("m_fLowE", "m_fLowE"),
                      Same("m_fSampleInterval", "m_fSampleInterval"),
                      Same("m_fPulseWidth", "m_fPulseWidth"),
                      Same("m_fQuietTime", "m_fQuietTime"),
                      Same("m_nSensitivity", "m_iSensIndex"),
                      Whole("m_nSteps", "m_fSegments"),
                      Whole("m_nInitPolarity", "m_fInitPolarity")};
        // In CA the segment field holds the number of steps, so CV and CA overwrite each other's
        // count.
        Append(c.bindings, StepElectrode2());
        c.derived = {{"m_fCycles", "m_fSegments"}};
        break;
    case TECH_CC:
        c.bindings = {Same("m_fInitE", "m_fInitE"),
                      Same("m_fFinalE", "m_fFinalE"),
                      Same("m_fSampleInterval", "m_fSampleInterval"),
                      Same("m_fPulseWidth", "m_fPulseWidth"),
                      Same("m_fQuietTime", "m_fQuietTime"),
                      Same("m_nSensitivity", "m_iSensIndex"),
                      Whole("m_nSteps", "m_fSegments")};
        c.derived = {{"m_fCycles", "m_fSegments"}};
        break;
    case TECH_DPV:
    case TECH_NPV:
        c.bindings = {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE")};
        // NPV has no amplitude binding, so an edit there leaves m_fAmplitude as DPV, SWV or DNPV
        // last set it.
        if (id == TECH_DPV) c.bindings.push_back(Same("m_fAmplitude", "m_fAmplitude"));
        Append(c.bindings, {Same("m_fPulseWidth", "m_fPulseWidth"), Same("m_fSampleWidth", "m_fSampleWidth"),
                            Same("m_fPulsePeriod", "m_fPulsePeriod"), Same("m_fQuietTime", "m_fQuietTime"),
                            Same("m_nSensitivity", "m_iSensIndex")});
        Append(c.bindings, PulseElectrode2());
        break;
    case TECH_SWV:
        // SWV is described by its frequency. It binds neither pulse width nor period, although
        // CheckParameters puts both on the grid for SWV too.
        c.bindings = {Same("m_fInitE", "m_fInitE"),          Same("m_fFinalE", "m_fFinalE"),
                      Same("m_fIncrE", "m_fIncrE"),          Same("m_fAmplitude", "m_fAmplitude"),
                      Same("m_fFrequency", "m_fFrequency"),  Same("m_fQuietTime", "m_fQuietTime"),
                      Same("m_nSensitivity", "m_iSensIndex")};
        Append(c.bindings, PulseElectrode2());
        break;
    case TECH_IT:
        // The scale count is bound with MinusOne because dialog and record hold numbers that are
        // one apart; Same would shift the setting. The interval is edited in the shared
        // m_fSampleInterval, and the derived pair links the separate i-t field to it.
        c.bindings = {Same("m_fInitE", "m_fInitE"),         Same("m_fSampleInterval", "m_fSampleInterval"),
                      Same("m_fQuietTime", "m_fQuietTime"), Same("m_nSensitivity", "m_iSensIndex"),
                      Same("m_fRunTime", "m_fRunTime"),     MinusOne("m_nScales", "m_iScalesDuringRun")};
        Append(c.bindings, CurrentElectrode2());
        c.derived = {{"m_fItSampleInterval", "m_fSampleInterval"}};
        break;
    case TECH_DPA:
        // Element 0 holds the cleaning step and elements 1 and 2 the two pulses, with potential
        // and duration at the same index in the two arrays.
        c.bindings = {Same("m_fInitE", "m_fInitE"),
                      Same("m_fCleaningE", "m_fStepE[0]"),
                      Same("m_fPulseE1", "m_fStepE[1]"),
                      Same("m_fPulseE2", "m_fStepE[2]"),
                      Same("m_fCleaningTime", "m_fStepTime[0]"),
                      Same("m_fPulseT1", "m_fStepTime[1]"),
                      Same("m_fPulseT2", "m_fStepTime[2]"),
                      Same("m_fRunTime", "m_fRunTime"),
                      Same("m_fQuietTime", "m_fQuietTime"),
                      Same("m_nSensitivity", "m_iSensIndex"),
                      MinusOne("m_nScales", "m_iScalesDuringRun")};
        break;
    case TECH_TPA:
        // TPA has no cleaning step, so its first potential takes element 0, where DPA and DDPA
        // keep the cleaning potential. Values carry over when the technique changes, because these
        // cases share the arrays.
        c.bindings = {Same("m_fPotE1", "m_fStepE[0]"),
                      Same("m_fPotE2", "m_fStepE[1]"),
                      Same("m_fPotE3", "m_fStepE[2]"),
                      Same("m_fPotT1", "m_fStepTime[0]"),
                      Same("m_fPotT2", "m_fStepTime[1]"),
                      Same("m_fPotT3", "m_fStepTime[2]"),
                      Same("m_fIncrE", "m_fIncrE"),
                      Same("m_fInitE", "m_fInitE"),
                      Same("m_fFinalE", "m_fFinalE"),
                      Same("m_fRunTime", "m_fRunTime"),
                      Same("m_fQuietTime", "m_fQuietTime"),
                      Same("m_nSensitivity", "m_iSensIndex"),
                      MinusOne("m_nScales", "m_iScalesDuringRun")};
        break;
    case TECH_DDPA:
        // Two groups of cleaning step and two pulses fill all six elements: 0 to 2 for the first
        // group, in the same places as DPA, and 3 to 5 for the second.
        c.bindings = {Same("m_fCleaningE", "m_fStepE[0]"),
                      Same("m_fPulseE1", "m_fStepE[1]"),
                      Same("m_fPulseE2", "m_fStepE[2]"),
                      Same("m_fCleaningE2", "m_fStepE[3]"),
                      Same("m_fPulseE3", "m_fStepE[4]"),
                      Same("m_fPulseE4", "m_fStepE[5]"),
                      Same("m_fCleaningTime", "m_fStepTime[0]"),
                      Same("m_fPulseT1", "m_fStepTime[1]"),
                      Same("m_fPulseT2", "m_fStepTime[2]"),
                      Same("m_fCleaningTime2", "m_fStepTime[3]"),
                      Same("m_fPulseT3", "m_fStepTime[4]"),
                      Same("m_fPulseT4", "m_fStepTime[5]"),
                      Same("m_fInitE", "m_fInitE"),
                      Same("m_fRunTime", "m_fRunTime"),
                      Same("m_fQuietTime", "m_fQuietTime"),
                      Same("m_nSensitivity", "m_iSensIndex"),
                      MinusOne("m_nScales", "m_iScalesDuringRun")};
        break;
    case TECH_DNPV:
        // The first pulse width shares its field with DPV and NPV; the second has a field of its
        // own.
        c.bindings = {Same("m_fInitE", "m_fInitE"),
                      Same("m_fFinalE", "m_fFinalE"),
                      Same("m_fIncrE", "m_fIncrE"),
                      Same("m_fAmplitude", "m_fAmplitude"),
                      Same("m_fPulseWidth1", "m_fPulseWidth"),
                      Same("m_fPulseWidth2", "m_fPulseWidth2"),
                      Same("m_fSampleWidth", "m_fSampleWidth"),
                      Same("m_fPulsePeriod", "m_fPulsePeriod"),
                      Same("m_fQuietTime", "m_fQuietTime"),
                      Same("m_nSensitivity", "m_iSensIndex")};
        Append(c.bindings, PulseElectrode2());
        break;
    case TECH_OCPT:
        // This case has no initial potential, quiet time or sensitivity. Its two limits are edited
        // directly, which is why CheckParameters treats them apart from the other techniques.
        c.bindings = {Same("m_fRunTime", "m_fRunTime"), Same("m_fSampleInterval", "m_fSampleInterval"),
                      Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE")};
        break;
    // An id without a branch still gets its class names but no bindings, so a new technique needs
    // a branch here or a case built by hand.
    default: break;
    }
    return c;
}

bool IsElectrode2Member(const std::string& member)
{
    // These are names of dialog members, not of record fields. A new electrode 2 member has to be
    // added here, or the one-channel class of a pair would be handed it too. m_fDiffE and
    // m_bE2DiffScan come from the cyclic voltammetry case of the second generation.
    static const std::set<std::string> group{"m_fE2",     "m_bE2On",       "m_bE2Scan", "m_bE2Step",    "m_bI2On",
                                             "m_nE2Sens", "m_nSensIndex2", "m_fDiffE",  "m_bE2DiffScan"};
    return group.count(member) != 0;
}

int RunHandHeldDialog(const TechniqueTable& table, const std::string& className, MemberBag& bag,
                      std::vector<std::string>& notes)
{
    // The runner receives a class name and not the flag, so it recognises a two-channel class by
    // finding it as the second class of some case in the table.
    const bool twoChannel = std::any_of(table.cases.begin(), table.cases.end(), [&className](const TechniqueCase& c) {
        return c.secondClassName == className;
    });
    // With m_bTwoChannel at 0, LSV opens CLsvHh, and its four electrode 2 members leave the bag
    // before the dialog sees it.
    if (!twoChannel) std::erase_if(bag, [](const auto& member) { return IsElectrode2Member(member.first); });
    return CurrentRecordDialogRunner()(className, bag, notes);
}

FieldList CParamHh::Fields()
{
    // The binding strings must match these names exactly. The arrays are added whole under one
    // name, and bindings reach their elements with an index, as in "m_fStepE[1]".
    FieldList f;
    f.Add("m_bTwoChannel", m_bTwoChannel)
        .Add("m_bElectrodeOn2", m_bElectrodeOn2)
        .Add("m_bI2On", m_bI2On)
        .Add("m_bScan2", m_bScan2)
        .Add("m_bCompleteCycles", m_bCompleteCycles)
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
        .Add("m_fStepE", m_fStepE)
        .Add("m_fStepTime", m_fStepTime);
    return f;
}

const TechniqueTable& CParamHh::Table()
{
    // Built on the first call and then shared by all records of this class, so the table must hold
    // nothing that belongs to a single record.
    static const TechniqueTable table = MakeTable();
    return table;
}

const SensitivityScale& CParamHh::Scale()
{
    // Both channels list the decades from 1e-3 A/V down to 1e-12 A/V.
    return HalfwayDecadeScale();
}

int CParamHh::EditParameters() { return EditHandHeldRecord(*this); }

// The dialogs edit list indexes, so the values in A/V have to be refreshed from them. Both
// channels are converted, whichever technique is selected.
void CParamHh::ApplySensitivityIndexes()
{
    Scale().ApplyIndex(m_iSensIndex, m_fSensitivity);
    Scale().ApplyIndex(m_iSensIndex2, m_fSensitivity2);
}

// The opposite direction to ApplySensitivityIndexes: here the value is given and the index is
// looked up for it.
void CParamHh::SetSensitivityIndex() { Scale().SetIndexFromValue(m_iTechnique, m_iSensIndex, m_fSensitivity); }
void CParamHh::SetSensitivityIndex2() { Scale().SetIndexFromValue(m_iTechnique, m_iSensIndex2, m_fSensitivity2); }

// Every adjustment is silent.
void CParamHh::CheckParameters()
{
    // Rounding comes first, so that the comparisons between the initial, high, low and final
    // potentials below work on the values that are kept.
    RoundPotentialsToMillivolt(m_fInitE, m_fHighE, m_fLowE, m_fFinalE);
    // All six elements are rounded for every technique, including the fixed potential of electrode
    // 2 in element 1; 0.1234 V becomes 0.123 V.
    for (float& e : m_fStepE) e = RoundNearest(e, 0.001f);
    SnapQuietTime(m_fQuietTime);

    // CV, CA and OCPT are the cases whose dialogs bind the high and low limits, so their checks
    // start from the edited limits. The others edit no limits, and theirs are worked out from the
    // initial and final potentials.
    switch (m_iTechnique) {
    case TECH_CV:
    case TECH_CA: LimitsToInit(m_fInitE, m_fHighE, m_fLowE, m_fInitPolarity); break;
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
    // The grid has to come before the fit in the next switch. A width of 0.05007 s becomes 0.05 s,
    // and a sampling width of 0.04995 s is then cut to 0.0499 s. Fitted first, it would pass
    // against the longer width and end up too close to the end of the pulse.
    case TECH_SWV: SnapPulseTimesToTenthMillisecond(m_fIncrE, m_fPulseWidth, m_fPulsePeriod); break;
    // The increment of TPA may run in either direction, so its sign is kept while its size is
    // snapped.
    case TECH_TPA: SnapIncrement(m_fIncrE, IncrementSign::MagnitudeSignKept); break;
    default: break;
    }

    switch (m_iTechnique) {
    case TECH_SCV: CheckStaircaseSampleWidth(m_fSampleWidth, m_fPulsePeriod); break;
    case TECH_DPV:
    case TECH_NPV: LengthenPulsePeriod(m_fPulseWidth, m_fSampleWidth, m_fPulsePeriod); break;
    default: break;
    }
}

} // namespace qrx
