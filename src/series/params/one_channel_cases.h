// The one-channel cases of the Dt and first-generation Sm records: the dialogs of both series
// name the same members for these techniques, so one binding list serves both; each record
// names its own dialog class.
#pragma once

#include "series/params/technique_table.h"

namespace qrx::one_channel_cases {

TechniqueCase Cv(const char* className);
TechniqueCase Lsv(const char* className);
TechniqueCase Ca(const char* className);
TechniqueCase Dpv(const char* className);
TechniqueCase Npv(const char* className);
TechniqueCase Swv(const char* className);
TechniqueCase It(const char* className);

} // namespace qrx::one_channel_cases
