// The edit driver of the parameter record: picks the technique's dialog by technique id and
// the two-channel flag (the probe techniques by instrument model), copies the record into the
// dialog's members with the conversions each dialog needs, runs it and, after OK, copies the
// members back, turns the sensitivity indexes into values and checks the record.
#pragma once

#include <string>

#include "techniques/param_editor.h"

namespace qrx {

class CParamSmD;

class CTechniqueParamEditor final : public ParamEditor {
public:
    int EditParameters(CParamSmD& record) override;
};

// Installs the driver as the record's editor (SetParamEditor); idempotent.
void InstallTechniqueParamEditor();

// The message of a technique id without a dialog.
std::string InvalidTechniqueMessage(int id);
// What Setup > Parameters says for a technique whose dialog this build does not have yet.
std::string ParamDialogNotBuiltMessage(int id);

// Whole-number conversion of a count held in a float: truncated towards zero, NaN gives 0,
// values beyond the int range give its bounds.
int WholeNumber(float value);

// The auto-sensitivity rule of the fast sweeps: m_bAutoSens is cleared when the scan rate
// over the sample interval exceeds `limit` points per second.
void ApplyAutoSensRule(CParamSmD& record, double limit);

} // namespace qrx
