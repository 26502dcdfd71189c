// What the time-based runs of the emulated instrument keep: the charge integrator's zero, the
// auxiliary input, and counts for the tests.
#pragma once

namespace qrx::emulator {

struct TimeRunState {
    double integratorZeroVolts = 0.0;  // the charge integrator's output at no charge
    double integratorResetVolts = 9.0; // the marked-point mode resets the integrator beyond this
    double auxiliaryVolts = 0.0;       // the voltage on the auxiliary input
    int caRuns = 0, ccRuns = 0, itRuns = 0, sineLoads = 0;
    int integratorResets = 0;
    long samplesSent = 0;      // samples (groups) of the last time-based run
    int cpRuns = 0;            // chronopotentiometry and stripping streams started (28)
    int cpSegments = 0;        // segments the last of them ended
    int cpFirstDirection = -1; // the first segment: -1 by the Init P/N word, 0 or 1 instead (tests)
};

} // namespace qrx::emulator
