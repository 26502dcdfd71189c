/*
 * Holds the program-wide state behind the parameter records, namely the installed editor and the
 * check settings, and converts sensitivity indexes to values for both generations. Settings come
 * either from a fixed copy or from a callback that refreshes the same store at each read. The
 * record methods here only forward to that state or to shared helpers.
 */
#include "techniques/param_sm_d.h"

#include "techniques/adjust_messages.h"
#include "techniques/param_editor.h"
#include "techniques/sensitivity.h"

namespace qrx {

namespace {

ParamEditor* g_paramEditor = nullptr;

ParamCheckEnvironment& CheckEnvironmentStore()
{
    // Constructed on first use, so it is ready even when another file's static initialiser asks
    // for it.
    static ParamCheckEnvironment environment;
    return environment;
}

void (*g_checkEnvironmentSource)(ParamCheckEnvironment&) = nullptr;

} // namespace

const ParamCheckEnvironment& CurrentParamCheckEnvironment()
{
    // The callback writes into the persistent store, so a field it leaves alone keeps its earlier
    // value.
    if (g_checkEnvironmentSource) g_checkEnvironmentSource(CheckEnvironmentStore());
    return CheckEnvironmentStore();
}

void SetParamCheckEnvironment(const ParamCheckEnvironment& environment)
{
    // The source has to go first, or the next read would let it overwrite these settings.
    g_checkEnvironmentSource = nullptr;
    CheckEnvironmentStore() = environment;
}

void SetParamCheckEnvironmentSource(void (*read)(ParamCheckEnvironment&)) { g_checkEnvironmentSource = read; }

void SetParamEditor(ParamEditor* editor) { g_paramEditor = editor; }
ParamEditor* GetParamEditor() { return g_paramEditor; }

// Chronocoulometry keeps an index among its charge ranges, the sampling scheme its own list's
// position; any other value goes up the ladder.
void CParamSmD::SetSensitivityIndex() { RecordSensIndexFromValue(m_nTechnique, m_nSensIndex, m_fSensitivity); }

void CParamSmD::SetSensitivityIndex2() { RecordSensIndex2FromValue(m_nTechnique, m_nSensIndex2, m_fSensitivity2); }

void ApplySmSensitivityIndexes(ParamSmFields& r)
{
    // Tested first because the ranges overlap: position 12 means 1e-12 A/V here but is a charge
    // index for other techniques.
    if (r.m_nTechnique == TECH_SMPL) {
        // The sampling scheme's list counts from 1 A/V; its position goes to the run as it is.
        if (r.m_nSensIndex >= 0 && r.m_nSensIndex <= 12)
            r.m_fSensitivity = SamplingSensPosToAmpsPerVolt(r.m_nSensIndex);
    } else if (r.m_nSensIndex >= 0 && r.m_nSensIndex <= 11) r.m_fSensitivity = SensIndexToAmpsPerVolt(r.m_nSensIndex);
    else if (r.m_nSensIndex >= kFirstChargeSensIndex && r.m_nSensIndex <= kLastChargeSensIndex)
        r.m_fSensitivity = ChargeSensIndexToCoulombsPerVolt(r.m_nSensIndex);
    // Stands outside the chain above, so channel 2 is converted for the sampling scheme as well.
    if (r.m_nSensIndex2 >= 0 && r.m_nSensIndex2 <= 11) r.m_fSensitivity2 = SensIndexToAmpsPerVolt(r.m_nSensIndex2);
}

void CParamSmD::ApplySensitivityIndexes() { ApplySmSensitivityIndexes(*this); }

int CParamSmD::EditParameters() { return g_paramEditor ? g_paramEditor->EditParameters(*this) : 1; }

void CParamSmD::CheckParameters() { CheckParameters(CurrentParamCheckEnvironment()); }

void CParamSmD::ShowAdjustMessage(int index) { ShowAdjustWarning(index); }

} // namespace qrx
