/*
 * Edits, checks and stores the working set of the battery tester. EditParameters lets the
 * technique's dialog work on a copy of the record, takes the copy over after OK, then runs
 * CheckParameters and StoreChosenChannels, which fills the slots through StoreChannelParameters.
 * The binding table and Fields() are tied together by name strings alone, so renaming a field
 * means changing both. Checks have to come before storing, because the slot copy does no checking
 * of its own. Sensitivity stands apart: an edit moves only the index, and the two
 * SetSensitivityIndex methods go from value to index when called.
 */
#include "series/params/param_bt.h"

#include <cmath>

#include "series/params/table_makers.h"
#include "techniques/check_families.h"
#include "techniques/param_rules.h"
#include "techniques/technique_catalogue.h"
#include "techniques/technique_id.h"

namespace qrx {

namespace {

using namespace table_makers;

// The position in this list is the index that kLadder hands out, so row n of the ladder has to
// carry index n and entry n of this list. A value of 3e-7 is above 1.001e-7 but not above
// 1.001e-6, which gives index 5 and 1e-6.
constexpr std::array<float, 12> kDecades{0.1f,  0.01f, 1e-3f, 1e-4f,  1e-5f,  1e-6f,
                                         1e-7f, 1e-8f, 1e-9f, 1e-10f, 1e-11f, 1e-12f};
// A value just above a list value goes up to the next one.
constexpr std::array<SensLadderRow, 12> kLadder{{
    {0.01001, 0, 0.1f},
    {0.001001, 1, 0.01f},
    {0.0001001, 2, 1e-3f},
    {1.001e-5, 3, 1e-4f},
    {1.001e-6, 4, 1e-5f},
    {1.001e-7, 5, 1e-6f},
    {1.001e-8, 6, 1e-7f},
    {1.001e-9, 7, 1e-8f},
    {1.001e-10, 8, 1e-9f},
    {1.001e-11, 9, 1e-10f},
    {1.001e-12, 10, 1e-11f},
    {1.001e-13, 11, 1e-12f},
}};

// These numbers count from 1, as Messages() does, and follow the order of kMessages; a text
// inserted in between shifts the ones after it. Starting at 1 leaves 0 free to mean "no warning"
// in CheckStepWidths.
constexpr int kNoHoldWithTimePriority = 1;
constexpr int kStepBelowOneSecond = 2;
constexpr int kStepBelowFivePoints = 3;
constexpr std::array<const char*, 3> kMessages{
    "No potential hold if polarity change is time priority.",
    "Minimum valid step should be 1 second. It resets to zero if less than 1 second.",
    "At least 5 points are needed for a step. Step widths are automatically adjusted.",
};

// The grid of the time-based sample intervals, s.
constexpr float kTimeGrid = 0.2f;

// The "Also apply to" group: the dialog gets the active channel (and ticks its box itself);
// the eight boxes come back, the "All" box does not.
void AddChannelGroup(TechniqueCase& c, const char* currentChannelMember)
{
    // The dialog classes name this member differently (m_nCurChannel or m_nCurrentChannel), so
    // each caller passes its own name.
    c.bindings.push_back(Same(currentChannelMember, "m_iActiveChannel"));
    // Box k is tied to element k of m_bApplyToChannel, the array StoreChosenChannels reads after
    // OK.
    for (int k = 0; k < CParamBt::kChannels; ++k)
        c.bindings.push_back({At("m_bApplyCh", k), At("m_bApplyToChannel", k), BindKind::BackOnly, 0, {}});
}

// In each binding the first name is the dialog's member and the second the record field as
// registered in Fields(). Several techniques share a field under different dialog names, so a
// value entered for one technique turns up in another.
TechniqueTable MakeTable()
{
    TechniqueTable t;
    TechniqueCase cv = Case(TECH_CV, "CCvBt", {});
    // The record keeps segments and polarity as floats, so these two go through Whole where the
    // other values use Same.
    cv.bindings = {Same("m_fInitE", "m_fInitE"),
                   Same("m_fHighE", "m_fHighE"),
                   Same("m_fLowE", "m_fLowE"),
                   Same("m_fScanRate", "m_fScanRate"),
                   Whole("m_nSegments", "m_fSegments"),
                   Same("m_fSampleInterval", "m_fSampleInterval"),
                   Whole("m_nPolarity", "m_fInitPolarity"),
                   Same("m_nSensIndex", "m_iSensIndex")};
    AddChannelGroup(cv, "m_nCurChannel");
    t.cases.push_back(cv);

    TechniqueCase lsv = Case(TECH_LSV, "CLsvBt", {});
    lsv.bindings = {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fScanRate", "m_fScanRate"),
                    Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_nSensIndex", "m_iSensIndex")};
    AddChannelGroup(lsv, "m_nCurChannel");
    t.cases.push_back(lsv);

    TechniqueCase it = Case(TECH_IT, "CItBt", {});
    it.bindings = {Same("m_fInitE", "m_fInitE"), Same("m_fRunTime", "m_fRunTime"),
                   Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_nSensitivity", "m_iSensIndex")};
    AddChannelGroup(it, "m_nCurrentChannel");
    t.cases.push_back(it);

    // Chronopotentiometry under both its ids.
    for (int id : {TECH_CP, TECH_ICHRG}) {
        TechniqueCase cp = Case(id, "CCpBt", {});
        // Charge and discharge time occupy the same elements as the times of steps 1 and 2 in the
        // multi-step techniques. The 1 second minimum of CheckStepWidths does not reach them here,
        // since chronopotentiometry has its own branch in CheckParameters.
        cp.bindings = {Same("m_fChargingCurrent", "m_fChargingCurrent"),
                       Same("m_fDischargingCurrent", "m_fDischargingCurrent"),
                       Same("m_fHighE", "m_fHighE"),
                       Same("m_fHighEHoldTime", "m_fHighEHoldTime"),
                       Same("m_fLowE", "m_fLowE"),
                       Same("m_fLowEHoldTime", "m_fLowEHoldTime"),
                       Same("m_fChargeTime", "m_fStepTime[0]"),
                       Same("m_fDischargeTime", "m_fStepTime[1]"),
                       Whole("m_nInitPolarity", "m_fInitPolarity"),
                       Whole("m_nSegments", "m_fSegments"),
                       Same("m_fSampleInterval", "m_fSampleInterval"),
                       Same("m_nSwitchPriority", "m_iCurrentSwitchingPriority")};
        AddChannelGroup(cp, "m_nCurrentChannel");
        t.cases.push_back(cp);
    }

    TechniqueCase ocpt = Case(TECH_OCPT, "COcptBt", {});
    // No sensitivity is exchanged here, so the index keeps what an earlier technique left in it,
    // and a store copies that index into the slot.
    ocpt.bindings = {Same("m_fRunTime", "m_fRunTime"), Same("m_fSampleInterval", "m_fSampleInterval"),
                     Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE")};
    AddChannelGroup(ocpt, "m_nCurrentChannel");
    t.cases.push_back(ocpt);

    TechniqueCase step = Case(TECH_STEP, "CStepBt", {});
    for (int i = 0; i < CParamBt::kSteps; ++i) step.bindings.push_back(Same(At("m_fStepE", i), At("m_fStepE", i)));
    for (int i = 0; i < CParamBt::kSteps; ++i)
        step.bindings.push_back(Same(At("m_fStepTime", i), At("m_fStepTime", i)));
    // The cycle count travels in m_fSegments. SegmentsShown leaves it as it is for the step
    // techniques, because only cyclic voltammetry and chronopotentiometry get a nudge.
    step.bindings.insert(step.bindings.end(),
                         {Whole("m_nCycles", "m_fSegments"), Same("m_fSampleInterval", "m_fSampleInterval"),
                          Same("m_nSensitivity", "m_iSensIndex")});
    AddChannelGroup(step, "m_nCurrentChannel");
    t.cases.push_back(step);

    TechniqueCase istep = Case(TECH_ISTEP, "CCpcsBt", {});
    // The currents share m_fStepE with the potentials of the other step technique, so the same
    // number is volts or amperes depending on m_iTechnique.
    for (int i = 0; i < CParamBt::kSteps; ++i)
        istep.bindings.push_back(Same(At("m_fStepCurrent", i), At("m_fStepE", i)));
    for (int i = 0; i < CParamBt::kSteps; ++i)
        istep.bindings.push_back(Same(At("m_fStepTime", i), At("m_fStepTime", i)));
    istep.bindings.insert(istep.bindings.end(),
                          {Whole("m_nCycles", "m_fSegments"), Same("m_fSampleInterval", "m_fSampleInterval"),
                           Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE")});
    AddChannelGroup(istep, "m_nCurrentChannel");
    t.cases.push_back(istep);
    return t;
}

// The segment count the dialog shows: cyclic voltammetry takes it a hundredth up,
// chronopotentiometry a thousandth, so that a count a little below a whole number shows as it.
float SegmentsShown(int technique, float segments)
{
    // The sum is formed in double and then cut. A count of 2.995 shows as 3 in cyclic voltammetry
    // (3.005 cut), but as 2 in chronopotentiometry (2.996 cut), where 2.9995 is close enough to
    // show as 3.
    double nudge = 0.0;
    if (technique == TECH_CV) nudge = 0.01;
    else if (technique == TECH_CP || technique == TECH_ICHRG) nudge = 0.001;
    // The other techniques leave before the truncation, so a fraction in their count survives.
    if (nudge == 0.0) return segments;
    return static_cast<float>(std::trunc(static_cast<double>(segments) + nudge));
}

} // namespace

// The list refers to the members of the object it is called on, which is how a dialog run writes
// into the record. It must therefore be taken from the object to be changed and must not outlive
// it. Array elements are reached by names such as "m_fStepE[3]". The three string arrays are not
// in it; Texts() supplies those.
FieldList CParamBt::Fields()
{
    FieldList f;
    f.Add("m_bEnableFinalE", m_bEnableFinalE)
        .Add("m_iActiveChannel", m_iActiveChannel)
        .Add("m_iTechnique", m_iTechnique)
        .Add("m_iSensIndex", m_iSensIndex)
        .Add("m_iSensIndex2", m_iSensIndex2)
        .Add("m_fInitE", m_fInitE)
        .Add("m_fFinalE", m_fFinalE)
        .Add("m_fHighE", m_fHighE)
        .Add("m_fLowE", m_fLowE)
        .Add("m_fScanRate", m_fScanRate)
        .Add("m_fInitPolarity", m_fInitPolarity)
        .Add("m_fSegments", m_fSegments)
        .Add("m_fSampleInterval", m_fSampleInterval)
        .Add("m_fSensitivity", m_fSensitivity)
        .Add("m_fSensitivity2", m_fSensitivity2)
        .Add("m_fRunTime", m_fRunTime)
        .Add("m_fChargingCurrent", m_fChargingCurrent)
        .Add("m_fDischargingCurrent", m_fDischargingCurrent)
        .Add("m_fStepE", m_fStepE)
        .Add("m_fStepTime", m_fStepTime)
        .Add("m_fHighEHoldTime", m_fHighEHoldTime)
        .Add("m_fLowEHoldTime", m_fLowEHoldTime)
        .Add("m_bApplyToChannel", m_bApplyToChannel)
        .Add("m_iChTechnique", m_iChTechnique)
        .Add("m_iChSensIndex", m_iChSensIndex)
        .Add("m_iChCurrentSwitchingPriority", m_iChCurrentSwitchingPriority)
        .Add("m_fChInitE", m_fChInitE)
        .Add("m_fChFinalE", m_fChFinalE)
        .Add("m_fChStepE", m_fChStepE)
        .Add("m_fChSampleInterval", m_fChSampleInterval)
        .Add("m_fChRunTime", m_fChRunTime)
        .Add("m_fChChargingCurrent", m_fChChargingCurrent)
        .Add("m_fChDischargingCurrent", m_fChDischargingCurrent)
        .Add("m_fChHighE", m_fChHighE)
        .Add("m_fChLowE", m_fChLowE)
        .Add("m_fChScanRate", m_fChScanRate)
        .Add("m_fChHighEHoldTime", m_fChHighEHoldTime)
        .Add("m_fChLowEHoldTime", m_fChLowEHoldTime)
        .Add("m_fChStepTime", m_fChStepTime)
        .Add("m_fChInitPolarity", m_fChInitPolarity)
        .Add("m_fChSegments", m_fChSegments)
        .Add("m_iCurrentSwitchingPriority", m_iCurrentSwitchingPriority);
    return f;
}

// Gives copies of the strings, three entries per channel and 24 in all, including empty ones for
// slots that have not been stored yet.
std::vector<std::pair<std::string, std::string>> CParamBt::Texts() const
{
    std::vector<std::pair<std::string, std::string>> out;
    for (int c = 0; c < kChannels; ++c) {
        const auto k = static_cast<std::size_t>(c);
        out.emplace_back(At("m_sChText", c), m_sChText[k]);
        out.emplace_back(At("m_sChTechnique", c), m_sChTechnique[k]);
        out.emplace_back(At("m_sChTechniqueName", c), m_sChTechniqueName[k]);
    }
    return out;
}

const TechniqueTable& CParamBt::Table()
{
    // Built on the first call and then shared by all records; C++ guarantees that concurrent first
    // calls build it once.
    static const TechniqueTable table = MakeTable();
    return table;
}

const SensitivityScale& CParamBt::Scale()
{
    static const SensitivityScale scale{kDecades, kLadder, SensitivityScale::BelowLast::Keep, 0, {}, -1};
    return scale;
}

const AdjustMessageTable& CParamBt::Messages()
{
    // The leading 1 is the number of the first text and has to agree with the warning constants
    // above.
    static const AdjustMessageTable table{1, kMessages};
    return table;
}

// Both methods may change the value as well as the index: 3e-7 comes back as index 5 with 1e-6.
// The two channels use the same scale and differ only in the pair of fields passed.
void CParamBt::SetSensitivityIndex() { Scale().SetIndexFromValue(m_iTechnique, m_iSensIndex, m_fSensitivity); }
void CParamBt::SetSensitivityIndex2() { Scale().SetIndexFromValue(m_iTechnique, m_iSensIndex2, m_fSensitivity2); }

void CParamBt::ShowAdjustMessage(int index) { ShowAdjustWarning(Messages(), index); }

// The shared edit protocol gets three callbacks: the dialog run, the sensitivity step, which is
// empty for this record, and the checks followed by the store.
int CParamBt::EditParameters()
{
    std::vector<std::string> notes;
    return RunEditProtocol(
        *this, m_iTechnique, Table().noCase,
        [&notes](CParamBt& r) {
            // The dialog edits a copy that shows the segments as this series counts them;
            // only OK takes the copy over.
            CParamBt edited = r;
            // Since the whole copy replaces the record, OK makes the truncated count permanent
            // even if the user left that box alone, whereas Cancel keeps the original fraction.
            edited.m_fSegments = SegmentsShown(r.m_iTechnique, r.m_fSegments);
            const EditOutcome outcome =
                RunTechniqueTable(Table(), r.m_iTechnique, edited.Fields(), CurrentRecordDialogRunner(), notes);
            // Any other outcome drops the copy, including channel boxes ticked in the dialog.
            if (outcome == EditOutcome::Edited) r = edited;
            return outcome;
        },
        [](CParamBt& r) { r.ApplySensitivityIndexes(); },
        [](CParamBt& r) {
            // The order matters: a step of 0.5 s has to become 0 in the working set before the
            // slots receive it. The busy flags are fetched only now, after the dialog has closed.
            r.CheckParameters();
            r.StoreChosenChannels(CurrentParamCheckEnvironment());
        });
}

void CParamBt::StoreChosenChannels(const ParamCheckEnvironment& env)
{
    for (int c = 0; c < kChannels; ++c) {
        const auto k = static_cast<std::size_t>(c);
        // A busy channel keeps its old slot and its tick stays set, so a later store can still
        // reach it once the channel is free.
        if (env.channelBusy[k] == 0 && m_bApplyToChannel[k] != 0) StoreChannelParameters(c);
    }
}

void CParamBt::StoreChannelParameters(int channel)
{
    // The guard comes before the conversion to an unsigned index, where a negative channel would
    // turn into a huge one.
    if (channel < 0 || channel >= kChannels) return;
    const auto c = static_cast<std::size_t>(channel);
    CTechName name;
    name.m_nId = m_iTechnique;
    name.Describe(); // an id it does not know leaves both names empty
    m_sChText[c].clear();
    m_sChTechnique[c] = name.m_strAbbrev;
    m_sChTechniqueName[c] = name.m_strName;

    // Only the index of the first sensitivity goes into the slot. The second index, both
    // sensitivity values and m_bEnableFinalE have no slot field and stay in the working set.
    m_iChTechnique[c] = m_iTechnique;
    m_iChSensIndex[c] = m_iSensIndex;
    m_iChCurrentSwitchingPriority[c] = m_iCurrentSwitchingPriority;
    m_fChInitE[c] = m_fInitE;
    m_fChFinalE[c] = m_fFinalE;
    // All channels of one step lie side by side: step 3 (s = 2) of channel 5 lands in element 2 *
    // 8 + 5 = 21.
    for (std::size_t s = 0; s < kSteps; ++s) m_fChStepE[s * kChannels + c] = m_fStepE[s];
    m_fChSampleInterval[c] = m_fSampleInterval;
    m_fChRunTime[c] = m_fRunTime;
    m_fChChargingCurrent[c] = m_fChargingCurrent;
    m_fChDischargingCurrent[c] = m_fDischargingCurrent;
    m_fChHighE[c] = m_fHighE;
    m_fChLowE[c] = m_fLowE;
    m_fChScanRate[c] = m_fScanRate;
    m_fChHighEHoldTime[c] = m_fHighEHoldTime;
    m_fChLowEHoldTime[c] = m_fLowEHoldTime;
    // Same layout as the step potentials. For chronopotentiometry this puts the charge time of
    // channel c in element c and its discharge time in element 8 + c.
    for (std::size_t s = 0; s < kSteps; ++s) m_fChStepTime[s * kChannels + c] = m_fStepTime[s];
    m_fChInitPolarity[c] = m_fInitPolarity;
    m_fChSegments[c] = m_fSegments;
}

namespace {

// Multi-potential and multi-current steps: a step shorter than 1 s is dropped, a step with
// fewer than about five points gets five sample intervals. One warning, that of the last
// step adjusted.
int CheckStepWidths(std::array<float, CParamBt::kSteps>& stepTimes, float sampleInterval)
{
    int pending = 0;
    for (float& t : stepTimes) {
        // Exactly 1 s passes, and a step of 0, meaning unused, raises no warning.
        if (t > 0.0f && static_cast<double>(t) < 1.0) {
            t = 0.0f;
            pending = kStepBelowOneSecond;
        }
        // A step dropped just above is now 0 and fails the first test, so it is not widened again.
        // With an interval of 0.3 s, a step of 1.2 s has 4 points and becomes 1.5 s. An interval
        // of 0 makes the quotient infinite, which leaves the step alone.
        if (t > 0.0f && static_cast<double>(t) / static_cast<double>(sampleInterval) < 4.5) {
            t = static_cast<float>(5.0 * static_cast<double>(sampleInterval));
            pending = kStepBelowFivePoints;
        }
    }
    // With an interval of 0.3 s, steps of 0.5 s and then 1.2 s change both, yet only
    // kStepBelowFivePoints is returned.
    return pending;
}

} // namespace

void CParamBt::CheckParameters()
{
    // Rounding first lets the limit rules below compare whole millivolts instead of float
    // remainders.
    RoundPotentialsToMillivolt(m_fInitE, m_fHighE, m_fLowE, m_fFinalE);

    switch (m_iTechnique) {
    case TECH_CV: {
        // This record counts only segments; the cycle count the rule also adjusts is a copy.
        float cycles = m_fSegments;
        CheckCyclicLimits(m_fInitE, m_fHighE, m_fLowE, m_fFinalE, m_fInitPolarity, cycles, m_fSegments,
                          m_bEnableFinalE);
        // At most five points a second.
        m_fSampleInterval = RoundDownTolerant(m_fSampleInterval, 0.0001f);
        // Interval over scan rate is the time per point in seconds, and below 0.2 s the interval
        // is raised. At 0.1 V/s an interval of 0.001 V gives 0.01 s per point, so it becomes 0.02
        // V. A scan rate of 0 makes the test false and changes nothing.
        if (static_cast<double>(m_fSampleInterval) / static_cast<double>(m_fScanRate) * 5.0 < 1.0)
            m_fSampleInterval = static_cast<float>(static_cast<double>(m_fScanRate) / 5.0);
        break;
    }
    case TECH_OCPT: SwapLimitsIfReversed(m_fLowE, m_fHighE); break;
    case TECH_ISTEP:
    case TECH_STEP: {
        // Potential steps have no limits in their dialog, so whatever another technique left in
        // these fields is not touched.
        if (m_iTechnique == TECH_ISTEP) SwapLimitsIfReversed(m_fLowE, m_fHighE);
        if (const int warning = CheckStepWidths(m_fStepTime, m_fSampleInterval)) ShowAdjustMessage(warning);
        break;
    }
    case TECH_CP:
    case TECH_ICHRG:
        SwapLimitsIfReversed(m_fLowE, m_fHighE);
        // Holding a potential is possible only under potential priority (0). One positive hold
        // time is enough to clear both.
        if (m_iCurrentSwitchingPriority == 1 && (m_fHighEHoldTime > 0.0f || m_fLowEHoldTime > 0.0f)) {
            ShowAdjustMessage(kNoHoldWithTimePriority);
            m_fHighEHoldTime = 0.0f;
            m_fLowEHoldTime = 0.0f;
        }
        break;
    // Linear sweep and i-t arrive here, as does any id without a branch of its own.
    default: WindowFromInitAndFinal(m_fInitE, m_fFinalE, m_fHighE, m_fLowE, m_fInitPolarity); break;
    }

    // The interval is in volts for the two sweeps and in seconds for the rest, hence two different
    // roundings.
    if (m_iTechnique == TECH_CV || m_iTechnique == TECH_LSV) {
        // The sweeps keep a finer interval on the 1-2-5 ladder instead of losing it to 0.
        CheckSweepIntervalLadder(m_fSampleInterval);
    } else {
        // Kept to tell an interval the grid rounded away from one entered as 0: 0.005 s ends as
        // 0.2 s, while 0 stays 0.
        const float given = m_fSampleInterval;
        m_fSampleInterval = RoundNearestMinus(m_fSampleInterval, kTimeGrid);
        // An interval the grid would turn into 0 (multi-current steps accept down to 5 ms)
        // takes the grid's first step instead.
        if (given > 0.0f && m_fSampleInterval <= 0.0f) m_fSampleInterval = kTimeGrid;
        // Cuts to whole seconds with a small tolerance: 399.95 becomes 400, 399.5 becomes 399, and
        // 0.5 becomes 0.
        m_fRunTime = static_cast<float>(std::trunc(static_cast<double>(m_fRunTime) + 0.1));
    }
}

// Stores the working set as it stands, without running the checks. True is returned even if no
// channel was chosen or all the chosen ones are busy.
bool BtRecordHandle::Store()
{
    r_.StoreChosenChannels(CurrentParamCheckEnvironment());
    return true;
}

} // namespace qrx
