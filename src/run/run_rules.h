// The parameter rules of a run: what the run entry does to the parameters the run executor
// copied into the engine before any loop sees them, and the checks that refuse parameter sets
// the instrument cannot run. Each rule works on the engine's members and block words only and
// sends nothing; a check returns 0 when it passes or the run message code that refuses the
// run. The run entry (CRunEngine::Run) calls them in the order they are numbered here.
#pragma once

#include <cstdint>

namespace qrx {

class CRunEngine;

// The two-channel flags a technique may keep.
struct TwoChannelFlags {
    int32_t dualAllowed = 1;
    int32_t secondChannel = 0;
    int32_t secondElectrode = 0;
    int32_t e2Scan = 0;
    int32_t e2Offset = 0;
    int32_t sensIndex2 = 0;
};

// The engine's two-channel flags (with the second channel allowed, as the run entry sets it).
TwoChannelFlags TwoChannelFlagsOf(const CRunEngine& e);

// Rule 1: the flags narrowed to what `technique` supports (`probeScanKind` for the probe
// imaging and scan-curve techniques).
void NarrowTwoChannelFlags(TwoChannelFlags& f, int technique, int probeScanKind);
void ApplyTwoChannelRule(CRunEngine& e);
// Rule 2: High E, Low E and the initial direction m_fInitPN.
void ApplyPotentialWindowRule(CRunEngine& e);
// Rule 3: the estimated run duration m_fRunTime; refuses probe scans of fewer than two
// points (36, 37) and surface-interrogation rates the link cannot carry (44).
int ApplyRunTimeRule(CRunEngine& e);
// Rule 4: sweeps faster than 5000 V/s start and turn on multiples of 10 mV.
void ApplyFastSweepCut(CRunEngine& e);
// Rule 5: the window and parameter checks, widening the E1 step (block words 102, 103) to
// 0.2 mV where the window needs it; the first failed check's run message.
int ApplyWindowChecks(CRunEngine& e);
// Rule 5 for the hydrodynamic modulation: rotation and amplitude (8).
int ApplyRotationCheck(CRunEngine& e);
// Rule 6: the working scan rate, sample interval and pulse width of the loops.
void ApplyLoopParameters(CRunEngine& e);
// Rule 7: the starting potential split between the E1 DAC (block word 458) and the potential
// bias (block word 459).
void ApplyPotentialSplit(CRunEngine& e);
// Rule 8: the step direction (block word 177) and the E1 codes of the two step potentials
// (block words 197, 198) of chronoamperometry and chronocoulometry.
void ApplyStepCodes(CRunEngine& e);

} // namespace qrx
