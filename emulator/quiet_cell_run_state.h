// What the emulated instrument keeps for the runs that watch a cell left alone or held for a
// long time: electrochemical noise (30), bulk electrolysis (27) and hydrodynamic modulation
// (50, 51). Noise and faults a test sets, and counts for the tests.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

namespace qrx::emulator {

struct QuietCellRunState {
    // Noise: the cell's own current (A, anodic positive) around which the noise current
    // fluctuates, the standard deviations of both noises (the potential's below 0.1 mV) and
    // the seed of the generator. The potential fluctuates around the rest potential.
    double noiseMeanAmps = 0.0;
    double noiseAmps = 0.0;
    double noiseVolts = 2e-5;
    uint32_t noiseSeed = 7;
    int noiseRuns = 0;
    std::vector<int> noiseModes; // the mode word (296) of every run started
    // Bulk electrolysis: the current at the start of each stage (A, anodic positive) decays
    // with this time constant. Every start records its stage flag (296) and its
    // automatic-sensitivity flag (319).
    double electrolysisAmps = 1e-4;
    double electrolysisTauSeconds = 10.0;
    std::vector<int> electrolysisStages;
    std::vector<int> electrolysisAutoSens;
    // Hydrodynamic modulation: the last rotation table (code 50) and its answer, the points
    // whose overflow byte is forced on (0-based), the runs started (51).
    std::vector<uint16_t> rotationTable;
    int rotationTables = 0;
    bool rotationTableSilent = false; // fault: the table is never answered
    std::set<int> overflowPoints;
    int modulationRuns = 0;
};

} // namespace qrx::emulator
