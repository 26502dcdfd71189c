// The default dialog runner of the series records: a class whose rows name its members runs
// through RunSeriesDialog; the technique dialogs whose rows do not name them yet run here,
// with the members exchanged by the names the dialogs' parts give them. Those dialogs name
// some members their own way (`m_nSens` for `m_iSensIndex`); the name table of each fields
// struct maps the parts' names onto them.
#include <array>
#include <string>
#include <vector>

#include "platform/ui/command.h"
#include "series/params/technique_table.h"
#include "techniques/dialogs/amperometric_dialogs.h"
#include "techniques/dialogs/dialog_catalogue.h"
#include "techniques/dialogs/sweep_dialogs.h"
#include "techniques/param_rules.h"

namespace qrx {

namespace {

template <class F>
struct MemberName {
    const char* name;
    float F::*real = nullptr;
    int F::*whole = nullptr;
    std::array<float, 6> F::*real6 = nullptr;
    int index = 0;

    MemberName(const char* n, float F::*m) : name(n), real(m) {}
    MemberName(const char* n, int F::*m) : name(n), whole(m) {}
    MemberName(const char* n, std::array<float, 6> F::*m, int i) : name(n), real6(m), index(i) {}

    float* Real(F& f) const
    {
        if (real) return &(f.*real);
        if (real6) return &(f.*real6)[std::size_t(index)];
        return nullptr;
    }
    int* Whole(F& f) const { return whole ? &(f.*whole) : nullptr; }
};

const std::vector<MemberName<SweepFields>>& SweepNames()
{
    using F = SweepFields;
    static const std::vector<MemberName<F>> names{
        {"m_fInitE", &F::m_fInitE},
        {"m_fHighE", &F::m_fHighE},
        {"m_fLowE", &F::m_fLowE},
        {"m_fFinalE", &F::m_fFinalE},
        {"m_iInitPolarity", &F::m_nPolarity},
        {"m_fScanRate", &F::m_fScanRate},
        {"m_iSegments", &F::m_nSegments},
        {"m_fSampleInterval", &F::m_fSampleInterval},
        {"m_fQuietTime", &F::m_fQuietTime},
        {"m_fIncrE", &F::m_fIncrE},
        {"m_fSampleWidth", &F::m_fSampleWidth},
        {"m_fStepPeriod", &F::m_fStepPeriod},
        {"m_fHoldTime", &F::m_fHoldTime},
        {"m_iSensIndex", &F::m_nSens},
        {"m_fE2", &F::m_fE2},
        {"m_fDiffE", &F::m_fDiffE},
        {"m_iSensIndex2", &F::m_nSens2},
        {"m_bAutoSens", &F::m_bAutoSens},
        {"m_bEnableFinalE", &F::m_bEnableFinalE},
        {"m_bAuxRecording", &F::m_bAuxRecording},
        {"m_bSwapElectrodes", &F::m_bSwapElectrodes},
        {"m_bOcpCenter", &F::m_bOcpAsCenter},
        {"m_iSensScaleSet", &F::m_nSensList},
        {"m_bE2On", &F::m_bE2On},
        {"m_bE2Scan", &F::m_bE2Scan},
        {"m_bE2DiffScan", &F::m_bE2DiffScan},
    };
    return names;
}

const std::vector<MemberName<AmperometricFields>>& AmperometricNames()
{
    using F = AmperometricFields;
    static const std::vector<MemberName<F>> names = [] {
        std::vector<MemberName<F>> n{
            {"m_fInitE", &F::m_fInitE},
            {"m_fFinalE", &F::m_fFinalE},
            {"m_fIncrE", &F::m_fIncrE},
            {"m_fSampleInterval", &F::m_fSampleInterval},
            {"m_fRunTime", &F::m_fRunTime},
            {"m_fQuietTime", &F::m_fQuietTime},
            {"m_iScalesDuringRun", &F::m_nScales},
            {"m_iSensIndex", &F::m_nSens},
            {"m_bAuxRecording", &F::m_bAuxRecording},
            {"m_iCycles", &F::m_nCycles},
            {"m_iSegments", &F::m_nCycles},
            {"m_bOpenCircuitCleaning", &F::m_bOpenCircuit},
            {"m_bOpenCircuitCleaning2", &F::m_bOpenCircuit2},
            {"m_fSubstrateE2", &F::m_fSubstrateE2},
            {"m_iSensIndex2", &F::m_nSens2},
            {"m_bE2On", &F::m_bE2On},
            {"m_bI2On", &F::m_bI2On},
            {"m_bE2Pulse", &F::m_bE2Pulse},
            {"m_bExtTrigger", &F::m_bExtTrigger},
            {"m_iPotentialGain", &F::m_nGain},
            {"m_iMeasurementMode", &F::m_nNoiseMode},
            {"m_iSensScaleSet", &F::m_nSensList},
        };
        static const char* const stepE[] = {"m_fStepE[0]", "m_fStepE[1]", "m_fStepE[2]",
                                            "m_fStepE[3]", "m_fStepE[4]", "m_fStepE[5]"};
        static const char* const stepTime[] = {"m_fStepTime[0]", "m_fStepTime[1]", "m_fStepTime[2]",
                                               "m_fStepTime[3]", "m_fStepTime[4]", "m_fStepTime[5]"};
        for (int i = 0; i < 6; ++i) {
            n.emplace_back(stepE[i], &F::m_fStepE, i);
            n.emplace_back(stepTime[i], &F::m_fStepTime, i);
        }
        return n;
    }();
    return names;
}

template <class F>
const MemberName<F>* FindName(const std::vector<MemberName<F>>& names, const std::string& name)
{
    for (const MemberName<F>& n : names)
        if (name == n.name) return &n;
    return nullptr;
}

// The name of value `k` of bag entry `name` with `count` values: the plain name for a single
// value, "name[k]" for an element.
std::string ElementName(const std::string& name, std::size_t k, std::size_t count)
{
    return count == 1 ? name : name + "[" + std::to_string(k) + "]";
}

// Copies the bag into the members, runs the dialog and, after OK only, reads the members back
// into the bag. A member the dialog does not have is noted and the dialog not shown.
template <class F>
int RunNamed(CTechniqueDialog& dialog, F& fields, const std::vector<MemberName<F>>& names, const std::string& className,
             MemberBag& bag, std::vector<std::string>& notes)
{
    bool bad = false;
    for (const auto& [name, values] : bag)
        for (std::size_t k = 0; k < values.size(); ++k)
            if (!FindName(names, ElementName(name, k, values.size()))) {
                notes.push_back("The parameter dialog " + className + " has no member " +
                                ElementName(name, k, values.size()) + ".");
                bad = true;
            }
    if (bad) return platform::IDCANCEL;
    for (const auto& [name, values] : bag)
        for (std::size_t k = 0; k < values.size(); ++k) {
            const MemberName<F>* n = FindName(names, ElementName(name, k, values.size()));
            if (float* r = n->Real(fields)) *r = static_cast<float>(values[k]);
            else if (int* w = n->Whole(fields)) *w = TruncToInt(values[k]);
        }
    const int result = dialog.DoModal();
    if (result != platform::IDOK) return result;
    for (auto& [name, values] : bag)
        for (std::size_t k = 0; k < values.size(); ++k) {
            const MemberName<F>* n = FindName(names, ElementName(name, k, values.size()));
            if (float* r = n->Real(fields)) values[k] = *r;
            else if (int* w = n->Whole(fields)) values[k] = *w;
        }
    return result;
}

int RunCatalogueDialog(const std::string& className, MemberBag& bag, std::vector<std::string>& notes)
{
    if (!SeriesDialogMembers(className).empty()) return RunSeriesDialog(className, bag, &notes);
    for (const TechniqueDialogEntry& e : TechniqueDialogCatalogue()) {
        if (className != e.className) continue;
        std::unique_ptr<CTechniqueDialog> dialog = e.make();
        if (auto* f = dynamic_cast<SweepFields*>(dialog.get()))
            return RunNamed(*dialog, *f, SweepNames(), className, bag, notes);
        if (auto* f = dynamic_cast<AmperometricFields*>(dialog.get()))
            return RunNamed(*dialog, *f, AmperometricNames(), className, bag, notes);
        notes.push_back("The parameter dialog " + className + " names none of its members.");
        return platform::IDCANCEL;
    }
    notes.push_back("No parameter dialog class " + className + ".");
    return platform::IDCANCEL;
}

RecordDialogRunner g_runner = nullptr;

} // namespace

RecordDialogRunner CurrentRecordDialogRunner() { return g_runner ? g_runner : RunCatalogueDialog; }
void SetRecordDialogRunner(RecordDialogRunner runner) { g_runner = runner; }

} // namespace qrx
