// The default dialog runner of the series records: a class whose rows name its members runs
// through RunSeriesDialog; the technique dialogs whose rows do not name them yet run here,
// with the members exchanged by the names their dialogs give them. Those dialogs name some
// members their own way (`m_nSens` for `m_iSensIndex`); the name table of each fields
// struct maps the dialogs' names onto them.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/command.h"
#include "series/params/technique_table.h"
#include "techniques/dialogs/ac_dialogs.h"
#include "techniques/dialogs/amperometric_dialogs.h"
#include "techniques/dialogs/dialog_catalogue.h"
#include "techniques/dialogs/galvanostatic_dialogs.h"
#include "techniques/dialogs/impedance_dialogs.h"
#include "techniques/dialogs/pulse_dialogs.h"
#include "techniques/dialogs/step_dialogs.h"
#include "techniques/dialogs/sweep_dialogs.h"
#include "techniques/param_rules.h"

namespace qrx {

namespace {

// Lets a record's values, held in a bag keyed by member name, be edited in a technique dialog
// whose own members are named differently. The default runner picks the dialog by class name and
// finds which fields struct it carries; that struct's name table then resolves each bag name to an
// int or a float. Values are checked, copied in, edited and copied back, so the bag is the only
// thing that outlives a run. The tables are built once and shared, which works because a row holds
// an accessor taking the struct, not the address of one dialog's member. A replaceable runner
// pointer decides whether this path is used.
template <class F>
struct MemberName {
    // Compared exactly, including the "[i]" suffix of an array element.
    std::string name;
    // Set for a float member and left empty for an int one; the table builders fill exactly one of
    // the two accessors, so a row has one type.
    std::function<float*(F&)> real;
    std::function<int*(F&)> whole;

    // Null tells the caller that the row is an int member. The accessor is tested first because
    // calling an empty std::function throws std::bad_function_call.
    float* Real(F& f) const { return real ? real(f) : nullptr; }
    // The counterpart for int members, null on a float row; RunNamed asks for Real first and for
    // this one only when that gave null.
    int* Whole(F& f) const { return whole ? whole(f) : nullptr; }
};

// A fields struct's members by name; an array member is named element by element, "name[i]".
template <class F>
struct NameTable {
    // Rows in the order of the chained calls. The order matters only if two rows share a name,
    // since FindName then returns the earlier one.
    std::vector<MemberName<F>> names;

    // Adds one float row and returns the table itself, so a whole table can be written as one
    // chained expression. The pointer to member makes the compiler reject an int member here.
    NameTable& Real(std::string n, float F::*m)
    {
        // The lambda captures the pointer to member by value, so the row stays valid after this
        // call and can be applied to whichever struct is passed later. The empty braces leave the
        // int accessor unset.
        names.push_back({std::move(n), [m](F& f) { return &(f.*m); }, {}});
        return *this;
    }
    // The same for an int member, with the float accessor left empty so that Real returns null and
    // the value takes the int path.
    NameTable& Whole(std::string n, int F::*m)
    {
        names.push_back({std::move(n), {}, [m](F& f) { return &(f.*m); }});
        return *this;
    }
    // Adds one row per element. N is deduced from the member's type, so the rows follow the
    // declared array size without a count to maintain: a name "m_fStepE" on an array of 6 floats
    // gives "m_fStepE[0]" to "m_fStepE[5]".
    template <std::size_t N>
    NameTable& Reals(const std::string& n, std::array<float, N> F::*m)
    {
        // The index is captured by value along with the member, because each row must keep its own
        // element after the loop has ended.
        for (std::size_t i = 0; i < N; ++i)
            names.push_back({n + "[" + std::to_string(i) + "]", [m, i](F& f) { return &(f.*m)[i]; }, {}});
        return *this;
    }
    // The int form of Reals, with the same naming by element. No plain name is added, so an array
    // that should also answer to its bare name needs a separate Whole row.
    template <std::size_t N>
    NameTable& Wholes(const std::string& n, std::array<int, N> F::*m)
    {
        for (std::size_t i = 0; i < N; ++i)
            names.push_back({n + "[" + std::to_string(i) + "]", {}, [m, i](F& f) { return &(f.*m)[i]; }});
        return *this;
    }
};

// The left-hand names are the ones a bag uses, the right-hand ones the members of the struct:
// "m_iInitPolarity" reaches m_nPolarity and "m_bOcpCenter" reaches m_bOcpAsCenter. A new sweep
// member must get a row here before a bag may name it, or RunNamed refuses the whole dialog.
const std::vector<MemberName<SweepFields>>& SweepNames()
{
    using F = SweepFields;
    // A function-local static is built on the first call only. The chain runs on a temporary
    // table, and its row vector is copied out before that temporary ends with the full expression,
    // so the returned reference stays valid.
    static const std::vector<MemberName<F>> names = NameTable<F>{}
                                                        .Real("m_fInitE", &F::m_fInitE)
                                                        .Real("m_fHighE", &F::m_fHighE)
                                                        .Real("m_fLowE", &F::m_fLowE)
                                                        .Real("m_fFinalE", &F::m_fFinalE)
                                                        .Whole("m_iInitPolarity", &F::m_nPolarity)
                                                        .Real("m_fScanRate", &F::m_fScanRate)
                                                        .Whole("m_iSegments", &F::m_nSegments)
                                                        .Real("m_fSampleInterval", &F::m_fSampleInterval)
                                                        .Real("m_fQuietTime", &F::m_fQuietTime)
                                                        .Real("m_fIncrE", &F::m_fIncrE)
                                                        .Real("m_fSampleWidth", &F::m_fSampleWidth)
                                                        .Real("m_fStepPeriod", &F::m_fStepPeriod)
                                                        .Real("m_fHoldTime", &F::m_fHoldTime)
                                                        .Whole("m_iSensIndex", &F::m_nSens)
                                                        .Real("m_fE2", &F::m_fE2)
                                                        .Real("m_fDiffE", &F::m_fDiffE)
                                                        .Whole("m_iSensIndex2", &F::m_nSens2)
                                                        .Whole("m_bAutoSens", &F::m_bAutoSens)
                                                        .Whole("m_bEnableFinalE", &F::m_bEnableFinalE)
                                                        .Whole("m_bAuxRecording", &F::m_bAuxRecording)
                                                        .Whole("m_bSwapElectrodes", &F::m_bSwapElectrodes)
                                                        .Whole("m_bOcpCenter", &F::m_bOcpAsCenter)
                                                        .Whole("m_iSensScaleSet", &F::m_nSensList)
                                                        .Whole("m_bE2On", &F::m_bE2On)
                                                        .Whole("m_bE2Scan", &F::m_bE2Scan)
                                                        .Whole("m_bE2DiffScan", &F::m_bE2DiffScan)
                                                        .names;
    return names;
}

// Both "m_iCycles" and "m_iSegments" lead to m_nCycles. A bag should therefore carry just one of
// them: with both, the one visited later sets the dialog's value, and after OK both entries
// receive the same number.
const std::vector<MemberName<AmperometricFields>>& AmperometricNames()
{
    using F = AmperometricFields;
    // The step potentials and times get rows by element, so a bag entry for them must hold several
    // values; an entry with a single value would look for the plain "m_fStepE", which has no row.
    static const std::vector<MemberName<F>> names = NameTable<F>{}
                                                        .Real("m_fInitE", &F::m_fInitE)
                                                        .Real("m_fFinalE", &F::m_fFinalE)
                                                        .Real("m_fIncrE", &F::m_fIncrE)
                                                        .Real("m_fSampleInterval", &F::m_fSampleInterval)
                                                        .Real("m_fRunTime", &F::m_fRunTime)
                                                        .Real("m_fQuietTime", &F::m_fQuietTime)
                                                        .Whole("m_iScalesDuringRun", &F::m_nScales)
                                                        .Whole("m_iSensIndex", &F::m_nSens)
                                                        .Whole("m_bAuxRecording", &F::m_bAuxRecording)
                                                        .Reals("m_fStepE", &F::m_fStepE)
                                                        .Reals("m_fStepTime", &F::m_fStepTime)
                                                        .Whole("m_iCycles", &F::m_nCycles)
                                                        .Whole("m_iSegments", &F::m_nCycles)
                                                        .Whole("m_bOpenCircuitCleaning", &F::m_bOpenCircuit)
                                                        .Whole("m_bOpenCircuitCleaning2", &F::m_bOpenCircuit2)
                                                        .Real("m_fSubstrateE2", &F::m_fSubstrateE2)
                                                        .Whole("m_iSensIndex2", &F::m_nSens2)
                                                        .Whole("m_bE2On", &F::m_bE2On)
                                                        .Whole("m_bI2On", &F::m_bI2On)
                                                        .Whole("m_bE2Pulse", &F::m_bE2Pulse)
                                                        .Whole("m_bExtTrigger", &F::m_bExtTrigger)
                                                        .Whole("m_iPotentialGain", &F::m_nGain)
                                                        .Whole("m_iMeasurementMode", &F::m_nNoiseMode)
                                                        .Whole("m_iSensScaleSet", &F::m_nSensList)
                                                        .names;
    return names;
}

// The table has no row for a sample interval, for segments or for automatic sensitivity, so a bag
// for a pulse dialog must leave those names out.
const std::vector<MemberName<PulseFields>>& PulseNames()
{
    using F = PulseFields;
    static const std::vector<MemberName<F>> names = NameTable<F>{}
                                                        .Real("m_fInitE", &F::m_fInitE)
                                                        .Real("m_fFinalE", &F::m_fFinalE)
                                                        .Real("m_fIncrE", &F::m_fIncrE)
                                                        .Real("m_fAmplitude", &F::m_fAmplitude)
                                                        .Real("m_fPulseWidth", &F::m_fPulseWidth)
                                                        .Real("m_fPulseWidth2", &F::m_fPulseWidth2)
                                                        .Real("m_fSampleWidth", &F::m_fSampleWidth)
                                                        .Real("m_fPulsePeriod", &F::m_fPulsePeriod)
                                                        .Real("m_fFrequency", &F::m_fFrequency)
                                                        .Real("m_fQuietTime", &F::m_fQuietTime)
                                                        .Whole("m_iSensIndex", &F::m_nSens)
                                                        .Whole("m_bOpenCircuitCleaning", &F::m_bOpenCircuit)
                                                        .Real("m_fE2", &F::m_fE2)
                                                        .Whole("m_iSensIndex2", &F::m_nSens2)
                                                        .Whole("m_bE2On", &F::m_bE2On)
                                                        .Whole("m_bE2Scan", &F::m_bE2Scan)
                                                        .Whole("m_iSensScaleSet", &F::m_nSensList)
                                                        .names;
    return names;
}

// Here "m_iSegments" and "m_iCycles" are separate members, m_nSteps and m_nCycles, unlike in the
// amperometric table where they share one. The same bag name can thus mean a different member
// depending on which struct the dialog carries.
const std::vector<MemberName<StepFields>>& StepNames()
{
    using F = StepFields;
    // "m_fSampleInterval" and "m_fStepSampleInterval" are two distinct members, and a bag may
    // carry both.
    static const std::vector<MemberName<F>> names = NameTable<F>{}
                                                        .Real("m_fInitE", &F::m_fInitE)
                                                        .Real("m_fFinalE", &F::m_fFinalE)
                                                        .Real("m_fHighE", &F::m_fHighE)
                                                        .Real("m_fLowE", &F::m_fLowE)
                                                        .Whole("m_iInitPolarity", &F::m_nPolarity)
                                                        .Whole("m_iSegments", &F::m_nSteps)
                                                        .Real("m_fPulseWidth", &F::m_fPulseWidth)
                                                        .Real("m_fSampleInterval", &F::m_fSampleInterval)
                                                        .Real("m_fQuietTime", &F::m_fQuietTime)
                                                        .Whole("m_iSensIndex", &F::m_nSens)
                                                        .Whole("m_bAuxRecording", &F::m_bAuxRecording)
                                                        .Whole("m_bAutoSens", &F::m_bAutoSens)
                                                        .Real("m_fE2", &F::m_fE2)
                                                        .Whole("m_iSensIndex2", &F::m_nSens2)
                                                        .Whole("m_bE2On", &F::m_bE2On)
                                                        .Whole("m_bE2Scan", &F::m_bE2Scan)
                                                        .Real("m_fEndCurrentRatio", &F::m_fEndCurrentRatio)
                                                        .Real("m_fRunTime", &F::m_fRunTime)
                                                        .Real("m_fPreelecE", &F::m_fPreElectrolysisE)
                                                        .Real("m_fPreelecTime", &F::m_fPreElectrolysisTime)
                                                        .Reals("m_fStepE", &F::m_fStepE)
                                                        .Reals("m_fStepTime", &F::m_fStepTime)
                                                        .Whole("m_iCycles", &F::m_nCycles)
                                                        .Reals("m_fSweepInitE", &F::m_fSweepInitE)
                                                        .Reals("m_fSweepFinalE", &F::m_fSweepFinalE)
                                                        .Reals("m_fSweepScanRate", &F::m_fSweepRate)
                                                        .Real("m_fStepSampleInterval", &F::m_fStepSampleInterval)
                                                        .Whole("m_iSensScaleSet", &F::m_nSensList)
                                                        .Whole("m_bPowerSensScale", &F::m_bSensList02)
                                                        .names;
    return names;
}

// The cathodic and anodic names stand for the plain pair m_fCurrent and m_fCurrent2, so a record
// that uses these two fields as an initial and a final current goes through the same rows.
const std::vector<MemberName<GalvanostaticFields>>& GalvanostaticNames()
{
    using F = GalvanostaticFields;
    // The gains are listed by element only, while the remaining int rows here each take a single
    // value.
    static const std::vector<MemberName<F>> names = NameTable<F>{}
                                                        .Real("m_fCathodicCurrent", &F::m_fCurrent)
                                                        .Real("m_fAnodicCurrent", &F::m_fCurrent2)
                                                        .Real("m_fHighE", &F::m_fHighE)
                                                        .Real("m_fLowE", &F::m_fLowE)
                                                        .Real("m_fHighHoldTime", &F::m_fHighHoldTime)
                                                        .Real("m_fLowHoldTime", &F::m_fLowHoldTime)
                                                        .Real("m_fCathodicTime", &F::m_fCathodicTime)
                                                        .Real("m_fAnodicTime", &F::m_fAnodicTime)
                                                        .Whole("m_iInitPolarity", &F::m_nPolarity)
                                                        .Real("m_fSampleInterval", &F::m_fSampleInterval)
                                                        .Whole("m_iSegments", &F::m_nSegments)
                                                        .Whole("m_iCurrentSwitchingPriority", &F::m_nSwitchPriority)
                                                        .Whole("m_iAuxSignal", &F::m_nAuxSignal)
                                                        .Real("m_fScanRate", &F::m_fScanRate)
                                                        .Reals("m_fStepI", &F::m_fStepI)
                                                        .Reals("m_fStepTime", &F::m_fStepTime)
                                                        .Whole("m_iCycles", &F::m_nCycles)
                                                        .Real("m_fDepositE", &F::m_fDepositionE)
                                                        .Real("m_fDepositTime", &F::m_fDepositionTime)
                                                        .Real("m_fFinalE", &F::m_fFinalE)
                                                        .Real("m_fQuietTime", &F::m_fQuietTime)
                                                        .Real("m_fRunTime", &F::m_fRunTime)
                                                        .Real("m_fAmplitude", &F::m_fAmplitude)
                                                        .Real("m_fFrequency", &F::m_fFrequency)
                                                        .Real("m_fInitE", &F::m_fInitE)
                                                        .Real("m_fPhase", &F::m_fPhase)
                                                        .Whole("m_iPoints", &F::m_nPoints)
                                                        .Whole("m_iSensIndex", &F::m_nSens)
                                                        .Wholes("m_iGain", &F::m_nGain)
                                                        .Whole("m_iChannel", &F::m_nChannel)
                                                        .Whole("m_bDummyCell", &F::m_bDummyCell)
                                                        .Whole("m_bSimulation", &F::m_bSimulation)
                                                        .names;
    return names;
}

// Two rows differ only in their prefix: "m_fFrequency" is the float member, "m_iFrequency" the int
// m_nModulationFrequency. "m_fPulsePeriod" reaches m_fSamplePeriod.
const std::vector<MemberName<AcFields>>& AcNames()
{
    using F = AcFields;
    static const std::vector<MemberName<F>> names = NameTable<F>{}
                                                        .Real("m_fInitE", &F::m_fInitE)
                                                        .Real("m_fFinalE", &F::m_fFinalE)
                                                        .Real("m_fIncrE", &F::m_fIncrE)
                                                        .Real("m_fAmplitude", &F::m_fAmplitude)
                                                        .Real("m_fFrequency", &F::m_fFrequency)
                                                        .Real("m_fPulsePeriod", &F::m_fSamplePeriod)
                                                        .Real("m_fQuietTime", &F::m_fQuietTime)
                                                        .Real("m_fSampleInterval", &F::m_fSampleInterval)
                                                        .Real("m_fRunTime", &F::m_fRunTime)
                                                        .Real("m_fRotationRate", &F::m_fRotationRate)
                                                        .Whole("m_iFrequency", &F::m_nModulationFrequency)
                                                        .Whole("m_iCycles", &F::m_nCycles)
                                                        .Whole("m_iSegments", &F::m_nSegments)
                                                        .Whole("m_iTotalDataPoints", &F::m_nTotalPoints)
                                                        .Whole("m_iPointsPerSine", &F::m_nPointsPerSine)
                                                        .Whole("m_iBiasCurrent", &F::m_nBias)
                                                        .Whole("m_iSensIndex", &F::m_nSens)
                                                        .Whole("m_bAutoSens", &F::m_bAutoSens)
                                                        .Whole("m_iSensScaleSet", &F::m_nSensList)
                                                        .names;
    return names;
}

// "m_iBandCycles" appears in two forms on purpose of the lookup: an entry with one value asks for
// the plain name and reaches m_nCycles, while an entry with several asks for "m_iBandCycles[0]"
// and onwards and reaches m_nBandCycles. The number of values in the bag thus selects the member.
const std::vector<MemberName<ImpedanceFields>>& ImpedanceNames()
{
    using F = ImpedanceFields;
    // "m_iImpSensIndex" has only a plain row and so accepts one value; sensitivities per band go
    // under "m_iBandSens".
    static const std::vector<MemberName<F>> names = NameTable<F>{}
                                                        .Real("m_fInitE", &F::m_fInitE)
                                                        .Real("m_fFinalE", &F::m_fFinalE)
                                                        .Real("m_fIncrE", &F::m_fIncrE)
                                                        .Real("m_fAmplitude", &F::m_fAmplitude)
                                                        .Real("m_fQuietTime", &F::m_fQuietTime)
                                                        .Real("m_fHighFreq", &F::m_fHighFreq)
                                                        .Real("m_fLowFreq", &F::m_fLowFreq)
                                                        .Real("m_fFrequency", &F::m_fFrequency)
                                                        .Real("m_fSampleInterval", &F::m_fSampleInterval)
                                                        .Real("m_fRunTime", &F::m_fRunTime)
                                                        .Whole("m_iBandCycles", &F::m_nCycles)
                                                        .Whole("m_iBiasCurrent", &F::m_nBias)
                                                        .Whole("m_iImpSensIndex", &F::m_nSens)
                                                        .Whole("m_iImpMode", &F::m_nImpMode)
                                                        .Reals("m_fBandAvrg", &F::m_fBandAvrg)
                                                        .Wholes("m_iBandCycles", &F::m_nBandCycles)
                                                        .Wholes("m_iBandPoints", &F::m_nPointsPerDecade)
                                                        .Wholes("m_iBandSens", &F::m_nBandSens)
                                                        .names;
    return names;
}

// A linear search for the first row with that name, null if there is none. The pointer refers into
// the table passed in, which is a static one for the callers here and so outlasts the dialog run.
template <class F>
const MemberName<F>* FindName(const std::vector<MemberName<F>>& names, const std::string& name)
{
    // Iterating by reference is required, since the address of the row is returned; a copy would
    // be gone on return.
    for (const MemberName<F>& n : names)
        if (n.name == name) return &n;
    return nullptr;
}

// The name of value `k` of bag entry `name` with `count` values: the plain name for a single
// value, "name[k]" for an element.
std::string ElementName(const std::string& name, std::size_t k, std::size_t count)
{
    // With a count of 1 the name "m_iBandCycles" stays as it is; with a count of 10, value 3
    // becomes "m_iBandCycles[3]". This must match the spelling that Reals and Wholes produce.
    return count == 1 ? name : name + "[" + std::to_string(k) + "]";
}

// Copies the bag into the members, runs the dialog and, after OK only, reads the members back
// into the bag. A member the dialog does not have is noted and the dialog not shown.
template <class F>
int RunNamed(CTechniqueDialog& dialog, F& fields, const std::vector<MemberName<F>>& names, const std::string& className,
             MemberBag& bag, std::vector<std::string>& notes)
{
    // The check goes on after the first unknown name, so one run notes every name that has no row.
    bool bad = false;
    // This pass comes before any copying, so a refused bag leaves the dialog's members untouched
    // and the later lookups can use their result without a null test. An entry without values
    // passes and is skipped by the later loops too.
    for (const auto& [name, values] : bag)
        for (std::size_t k = 0; k < values.size(); ++k)
            if (!FindName(names, ElementName(name, k, values.size()))) {
                notes.push_back("The parameter dialog " + className + " has no member " +
                                ElementName(name, k, values.size()) + ".");
                bad = true;
            }
    // To the caller this looks like a Cancel, with the bag unchanged; only the notes tell the two
    // apart.
    if (bad) return platform::IDCANCEL;
    for (const auto& [name, values] : bag)
        for (std::size_t k = 0; k < values.size(); ++k) {
            // Not null: the same names and value counts were checked above and the bag has not
            // changed since.
            const MemberName<F>* n = FindName(names, ElementName(name, k, values.size()));
            // The row decides the type, not the bag. A float member receives the value at float
            // precision, and that is also the precision the bag gets back after OK.
            if (float* r = n->Real(fields)) *r = static_cast<float>(values[k]);
            else if (int* w = n->Whole(fields)) *w = TruncToInt(values[k]);
        }
    // The fields are part of the same object as the dialog, so the values copied in above are the
    // ones it starts from and the edited ones can be read from them afterwards.
    const int result = dialog.DoModal();
    // A result other than OK is passed on as it is. The dialog's members may have changed by then,
    // but the bag still holds the values it came with.
    if (result != platform::IDOK) return result;
    // The entries are taken by non-const reference so the values are replaced in place. Names and
    // value counts stay the same, which keeps the element names valid for the lookup.
    for (auto& [name, values] : bag)
        for (std::size_t k = 0; k < values.size(); ++k) {
            const MemberName<F>* n = FindName(names, ElementName(name, k, values.size()));
            // Each value is rewritten, including those the user did not touch, so a number that
            // was converted on the way in returns in its converted form.
            if (float* r = n->Real(fields)) values[k] = *r;
            else if (int* w = n->Whole(fields)) values[k] = *w;
        }
    return result;
}

// Tries the dialogs with named rows first, then the catalogue, and passes back the dialog's
// result. When no dialog can be run from the catalogue it adds a note and returns IDCANCEL, so a
// caller that acts on OK alone leaves its record as it was.
int RunCatalogueDialog(const std::string& className, MemberBag& bag, std::vector<std::string>& notes)
{
    // A class with rows of its own never reaches the catalogue below, even if it is listed there
    // as well. Giving a dialog its rows is therefore enough to move it off the name tables.
    if (!SeriesDialogMembers(className).empty()) return RunSeriesDialog(className, bag, &notes);
    for (const TechniqueDialogEntry& e : TechniqueDialogCatalogue()) {
        // One side is a std::string, so this compares the text of the names, not addresses.
        if (className != e.className) continue;
        // A new dialog is made for each run and destroyed on return. RunNamed has copied the
        // accepted values into the bag by then, so no reference to the dialog's members may be
        // kept.
        std::unique_ptr<CTechniqueDialog> dialog = e.make();
        // A cast across to the fields struct, null when this dialog does not have it as a base.
        // The pointer refers into the dialog and owns nothing. The casts are tried in turn, so a
        // dialog with two of these structs would be served by the table of the first one only.
        if (auto* f = dynamic_cast<SweepFields*>(dialog.get()))
            return RunNamed(*dialog, *f, SweepNames(), className, bag, notes);
        if (auto* f = dynamic_cast<AmperometricFields*>(dialog.get()))
            return RunNamed(*dialog, *f, AmperometricNames(), className, bag, notes);
        if (auto* f = dynamic_cast<PulseFields*>(dialog.get()))
            return RunNamed(*dialog, *f, PulseNames(), className, bag, notes);
        if (auto* f = dynamic_cast<StepFields*>(dialog.get()))
            return RunNamed(*dialog, *f, StepNames(), className, bag, notes);
        if (auto* f = dynamic_cast<GalvanostaticFields*>(dialog.get()))
            return RunNamed(*dialog, *f, GalvanostaticNames(), className, bag, notes);
        if (auto* f = dynamic_cast<AcFields*>(dialog.get()))
            return RunNamed(*dialog, *f, AcNames(), className, bag, notes);
        // A new kind of fields struct needs its own name table and a branch like these, or its
        // dialogs end at the note below.
        if (auto* f = dynamic_cast<ImpedanceFields*>(dialog.get()))
            return RunNamed(*dialog, *f, ImpedanceNames(), className, bag, notes);
        // Reached when the class is in the catalogue but carries none of the structs tried above.
        // The return ends the search, so a second entry of the same name is not looked at.
        notes.push_back("The parameter dialog " + className + " names none of its members.");
        return platform::IDCANCEL;
    }
    // Reached only when the loop found no entry with this class name.
    notes.push_back("No parameter dialog class " + className + ".");
    return platform::IDCANCEL;
}

// Null stands for the default runner. There is one pointer for the whole program, so replacing it
// affects every later caller of CurrentRecordDialogRunner.
RecordDialogRunner g_runner = nullptr;

} // namespace

// Resolves null to the default here, so callers can use the result without a test.
RecordDialogRunner CurrentRecordDialogRunner() { return g_runner ? g_runner : RunCatalogueDialog; }
// Passing null brings the default back. The previous runner is not returned, so code that replaces
// it for a while should first keep the result of CurrentRecordDialogRunner and set that again
// afterwards.
void SetRecordDialogRunner(RecordDialogRunner runner) { g_runner = runner; }

} // namespace qrx
