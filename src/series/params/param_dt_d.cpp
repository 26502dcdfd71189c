/*
 * Derives generation D's technique tables from copies of generation C's, in which it replaces the
 * sweep cases and, for two channels, sets up A.C. voltammetry. The tables are built on first use
 * and shared by all records of the class; the edit and the checks themselves run in the inherited
 * Edit and Check, which receive the tables, the warnings and the generation tag as arguments. None
 * of the public methods is virtual, so a call through a CParamDtC reference runs generation C's
 * version with generation C's tables.
 */
#include "series/params/param_dt_d.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "series/params/table_makers.h"
#include "techniques/technique_id.h"

namespace qrx {

namespace {

using namespace table_makers;

// Warnings 1 to 24; 5 and 15 to 19 have no text.
constexpr std::array<const char*, 24> kMessages{
    "Maximum 100 V/s for two channel measurements. Automatically changed to 100 V/s.",
    "Minimum 2 points needed for X direction.\nPlease readjust distance or increment.",
    "Minimum 2 points needed for Y direction.\nPlease readjust distance or increment.",
    "Distance can not be zero.\nPlease readjust distance.",
    "",
    "No electrodes swap if both electrode potentials scan.",
    "No electrodes swap if auxiliary channel is turned on.",
    "No constant current mode for Z scan. Automatically change to Amperometric mode.",
    "No auxiliary channel when two current channels are turned on.",
    "No 2nd channel available for potentiometric mode.",
    "No 2nd channel available for constant current mode.",
    "Minimum 2e-5 sec sample interval for two channel measurements. Automatically changed to 2e-5 sec.",
    "Maximum 25K Hz for two channel measurements. Automatically changed to 25K Hz.",
    "Maximum 1000 Hz for two channel measurements. Automatically changed to 1000 Hz.",
    "",
    "",
    "",
    "",
    "",
    "Too many data points. Automatically increase the sample interval.",
    "Minimum sample interval 0.001V when scan rate is greater than 0.001V/s.",
    "When scan potential range exceeds 6.5535V, sample interval 0.0005V is not valid. It is adjusted to 0.001V",
    "When scan potential range exceeds 6.5535V, sample interval 0.00015V is not valid. It is adjusted to 0.0002V",
    "Minimum sample interval 0.001V, if automatic sensitivity or with auxiliary signal recording.",
};

// Automatic sensitivity only up to about `ratio` points per second.
FieldRule AutoSensRatio(RulePhase phase, double ratio)
{
    // The scan rate in V/s over the sample interval in V gives points per second. With a ratio of
    // 10.001, 0.01 V/s at 0.001 V is 10 and keeps the flag, while 0.02 V/s is 20 and clears it.
    return Clear(phase, "m_bAutoSens", "m_fScanRate", FieldRule::Op::Above, ratio, "m_bAutoSens", "m_fSampleInterval");
}
// Auxiliary recording only up to `scanRate`.
FieldRule AuxScanRate(RulePhase phase, double scanRate)
{
    // Callers pass a limit slightly above the round figure, so that a rate of exactly 0.25 V/s
    // keeps the flag.
    return Clear(phase, "m_bAuxRecording", "m_fScanRate", FieldRule::Op::Above, scanRate, "m_bAuxRecording");
}

// The case of generation C for `id` in `table`, with the class `className`.
TechniqueCase From(const TechniqueTable& table, int id, const char* className)
{
    // Works on a copy, so generation C's shared table stays unchanged. The result of Find is
    // dereferenced untested: `id` must have a case in `table`.
    TechniqueCase c = *table.Find(id);
    c.className = className;
    return c;
}

// Puts `c` in the place of the case with the same id, or inserts it where the ascending order of
// ids continues.
void Replace(TechniqueTable& t, TechniqueCase c)
{
    for (TechniqueCase& old : t.cases)
        if (old.id == c.id) {
            // The return must follow at once, because `c` has been moved from and can no longer be
            // used.
            old = std::move(c);
            return;
        }
    // Reached when the id is new to the table. With ids 1, 4 and 9, a case 6 goes in before 9; an
    // id above them all goes to the end.
    auto later = t.cases.begin();
    while (later != t.cases.end() && later->id < c.id) ++later;
    t.cases.insert(later, std::move(c));
}

// The sweep dialogs keep any sample interval they accept; the checks decide about it.
TechniqueTable MakeTable()
{
    TechniqueTable t = CParamDtC::Table();
    TechniqueCase cv = From(t, TECH_CV, "CCvDt00C");
    // Assigning the list drops the rules copied from generation C, while the copied bindings stay.
    cv.rules = {AutoSensRatio(RulePhase::Both, 10.001), AuxScanRate(RulePhase::Both, 0.2500001)};
    Replace(t, cv);
    TechniqueCase lsv = From(t, TECH_LSV, "CLsvDt00C");
    lsv.rules = {AutoSensRatio(RulePhase::Both, 10.001), AuxScanRate(RulePhase::Both, 0.25001)};
    Replace(t, lsv);
    return t;
}

TechniqueTable MakeTwoChannelTable()
{
    TechniqueTable t = CParamDtC::TwoChannelTable();
    TechniqueCase cv = From(t, TECH_CV, "CCvDt02D");
    // Appended to the copied bindings, so generation C's two-channel members remain connected. The
    // one-channel case has no such binding, as a swap needs a second electrode.
    cv.bindings.push_back(Same("m_bSwapElectrodes", "m_bSwapElectrodes"));
    cv.rules = {AutoSensRatio(RulePhase::Both, 10.001), AuxScanRate(RulePhase::Both, 0.2500001)};
    Replace(t, cv);
    TechniqueCase lsv = From(t, TECH_LSV, "CLsvDt02D");
    lsv.bindings.push_back(Same("m_bSwapElectrodes", "m_bSwapElectrodes"));
    // The limits differ by phase: 0.008 V/s at 0.001 V, 8 points per second, clears automatic
    // sensitivity in the Before phase but not in the After phase.
    lsv.rules = {AutoSensRatio(RulePhase::Before, 5.001), AutoSensRatio(RulePhase::After, 10.001),
                 AuxScanRate(RulePhase::Before, 0.25001), AuxScanRate(RulePhase::After, 0.2500001)};
    Replace(t, lsv);
    // A.C. voltammetry with the second electrode held or scanned along; its list is the
    // decade list from 0.001 A/V like the one-channel dialog's.
    TechniqueCase acv = From(CParamDtC::Table(), TECH_ACV, "CAcvDt2d");
    // Replaces the one-channel bindings completely, so a member left out here would no longer be
    // exchanged; the rest of the copied case is kept. Electrode 2's potential is kept in element 1
    // of the step potentials.
    acv.bindings = {Same("m_fInitE", "m_fInitE"),
                    Same("m_fFinalE", "m_fFinalE"),
                    Same("m_fIncrE", "m_fIncrE"),
                    Same("m_fAmplitude", "m_fAmplitude"),
                    Same("m_fFrequency", "m_fFrequency"),
                    Same("m_fSamplePeriod", "m_fPulsePeriod"),
                    Same("m_fQuietTime", "m_fQuietTime"),
                    Same("m_nSensIndex", "m_iSensIndex"),
                    Same("m_bAutoSens", "m_bAutoSens"),
                    Same("m_nBiasIndex", "m_iBiasCurrent"),
                    Same("m_bE2On", "m_bElectrodeOn2"),
                    Same("m_bE2Scan", "m_bScan2"),
                    Same("m_fE2", "m_fStepE[1]"),
                    Same("m_nSensIndex2", "m_iSensIndex2"),
                    {"m_nSensLadder", "", BindKind::ConstantIn, 0, {}}};
    Replace(t, acv);
    return t;
}

} // namespace

const TechniqueTable& CParamDtD::Table()
{
    // Building inside the function rather than at namespace scope means generation C's table is
    // complete before it is copied, whatever the order in which source files are initialised.
    static const TechniqueTable table = MakeTable();
    return table;
}

const TechniqueTable& CParamDtD::TwoChannelTable()
{
    static const TechniqueTable table = MakeTwoChannelTable();
    return table;
}

const AdjustMessageTable& CParamDtD::Messages()
{
    // Numbering starts at 1, so warning 1 is element 0 of kMessages. The empty texts hold their
    // places; removing one would renumber the warnings after it.
    static const AdjustMessageTable table{1, kMessages};
    return table;
}

int CParamDtD::EditParameters() { return Edit(Table(), TwoChannelTable(), Generation::D, Messages()); }

void CParamDtD::ShowAdjustMessage(int index) { ShowAdjustWarning(Messages(), index); }

void CParamDtD::CheckParameters() { CheckParameters(CurrentParamCheckEnvironment()); }

// The tag selects this generation's checks, and the messages must come from the same generation
// because the warnings are chosen by number.
void CParamDtD::CheckParameters(const ParamCheckEnvironment& env) { Check(env, Generation::D, Messages()); }

} // namespace qrx
