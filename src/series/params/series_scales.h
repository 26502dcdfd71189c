// The sensitivity scales that more than one series record lists, each defined once.
#pragma once

#include "techniques/sensitivity.h"

namespace qrx {

// 1, 0.5, 0.2 times the decades from 0.1 A/V down to 1e-12 A/V (34 values); a value just above
// the next lower entry (its leading digit followed by 001) takes the entry, and a value at or
// below 5.001e-13 A/V changes nothing. No charge ranges.
const SensitivityScale& OneTwoFiveScale();

// The decades from 1e-3 A/V down to 1e-12 A/V (10 values), each taken by any value above half
// of the next lower one (5.001e-4 .. 5.001e-13); a value at or below the last threshold changes
// nothing. No charge ranges.
const SensitivityScale& HalfwayDecadeScale();

} // namespace qrx
