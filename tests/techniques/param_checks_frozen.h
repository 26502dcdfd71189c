// The record in use's parameter checks written out pass by pass, without the shared check
// families: the reference of the differential test.
#pragma once

#include "techniques/param_check_environment.h"
#include "techniques/param_sm_d.h"

namespace qrx::test::frozen {

// CParamSmD::CheckParameters(env) written out pass by pass, with the same warnings (through
// record.ShowAdjustMessage and the information boxes).
void CheckParameters(CParamSmD& record, const ParamCheckEnvironment& env);

} // namespace qrx::test::frozen
