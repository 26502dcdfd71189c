// The record in use's parameter checks as they stood before the shared check families: the
// reference of the differential test.
#pragma once

#include "techniques/param_check_environment.h"
#include "techniques/param_sm_d.h"

namespace qrx::test::frozen {

// CParamSmD::CheckParameters(env) as it was, with the same warnings (through
// record.ShowAdjustMessage and the information boxes).
void CheckParameters(CParamSmD& record, const ParamCheckEnvironment& env);

} // namespace qrx::test::frozen
