// The edit driver of the parameter record: picks the technique's dialog by technique id and
// the two-channel flag (the probe techniques by instrument model), copies the record into the
// dialog's members with the conversions each dialog needs, runs it and, after OK, copies the
// members back, turns the sensitivity indexes into values and checks the record.
#pragma once

#include <string>

#include "techniques/param_edit_protocol.h"
#include "techniques/param_editor.h"

namespace qrx {

class CParamSmC;
class CParamSmD;
struct ParamSmFields;

// The record in use and its predecessor share one technique switch: the same dialogs, with
// the predecessor's own rules around some of them (param_edit_driver.cpp).
class CTechniqueParamEditor final : public ParamEditor {
public:
    int EditParameters(CParamSmD& record) override;
    int EditParameters(CParamSmC& record) override;
};

// The predecessor's cases whose dialogs belong to the other series' dialog library (its cyclic
// voltammetry pair and its A.C. impedance dialog); that library installs them. Each runs the
// whole case (rules, dialog, copy back) and says what it did; a case not installed tells the
// user that its dialog is not part of the build.
struct ParamSmCDialogCases {
    EditOutcome (*cyclicVoltammetry)(CParamSmC& record) = nullptr;
    EditOutcome (*impedance)(CParamSmC& record) = nullptr;
};
void SetParamSmCDialogCases(const ParamSmCDialogCases& cases);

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
void ApplyAutoSensRule(ParamSmFields& record, double limit);

// The predecessor's auxiliary-recording rules of the sweeps: cleared above 0.25 V/s; while
// set, a sample interval below 1 mV becomes 1 mV.
void ApplySweepAuxRules(ParamSmFields& record);

} // namespace qrx
