// What the emulated instrument keeps for the runs that the technique chooser does not offer:
// the LVDT mode and its displacement, the open-circuit level that surface interrogation waits
// for between its runs, and counts of the square wave generator and sampling runs.
#pragma once

#include <cstdint>
#include <vector>

namespace qrx::emulator {

struct UnlistedRunState {
    // LVDT mode: code 1 takes the 400-word excitation table that follows it (count 0) and
    // answers one byte; code 3 starts two 5-byte sums a point (25000 conversions each, 2.5 V
    // full scale) every lvdtPointMs, for a displacement of lvdtStartMicrons that grows by
    // lvdtMicronsPerPoint a point (20120 um per volt of V0). ESC ends it.
    bool lvdtMode = false;
    std::vector<uint16_t> lvdtTable;
    int lvdtTables = 0, lvdtStarts = 0;
    double lvdtPointMs = 100.0;
    double lvdtStartMicrons = 0.0;
    double lvdtMicronsPerPoint = 0.0;
    // The open-circuit potential on ADC channel 3 (code 7): with ocpRamp, reading k (from 0)
    // gives ocpStartVolts + k x ocpStepVolts.
    bool ocpRamp = false;
    double ocpStartVolts = 0.0, ocpStepVolts = 0.0;
    int ocpReads = 0;
    // Square wave generator runs started (code 73) and sampling records sent (code 99 in data
    // mode 2).
    int swgRuns = 0;
    int samplingRecords = 0;
};

} // namespace qrx::emulator
