// The previous scanning-probe generation's record (CParamSmC, techniques/param_sm_c.h) as the
// other series' records see it: the cases of its technique switch whose dialogs belong to this
// layer (cyclic voltammetry, A.C. impedance), and its handle for the record command-line
// program and the fuzz target.
#pragma once

#include <memory>

#include "series/params/series_records.h"

namespace qrx {

class CParamSmC;

// Installs the record's cyclic voltammetry and A.C. impedance cases and, when no editor is
// installed yet, the technique dialogs' edit driver; idempotent.
void InstallParamSmCDialogCases();

// Every field of the record by its name.
FieldList ParamSmCFields(CParamSmC& record);

// The record's handle: channels 1 and 2; an edit without a windowing host hands each dialog,
// with its members, to the current record dialog runner.
std::unique_ptr<SeriesRecordHandle> MakeParamSmCHandle();

} // namespace qrx
