// The cell as the AC measurements see it: a linear impedance Z(f) around the potential the
// potentiostat holds, computed by the impedance simulator's element impedances and network
// reduction from a small circuit (a resistor, a series RC, a Randles cell, the DC cell's own
// Ru + R||C) or from any ".imp" circuit file. Optional: a DC leak resistance (the DC current
// that the offset compensation cancels), the potential at rest and seeded noise.
#pragma once

#include <complex>
#include <cstdint>
#include <random>
#include <string>

#include "emulator/cell_model.h"
#include "sim/impedance/imp_element.h"
#include "sim/impedance/network_reduction.h"

namespace qrx::emulator {

struct AcCellOptions {
    std::string spec;        // "r:R", "rc:R,C", "randles:Ru,Rct,Cdl"; empty: the DC cell's own
    std::string impFile;     // a ".imp" circuit file (takes the place of spec)
    double leakOhm = 0.0;    // DC resistance of the cell (0: no DC current)
    double noiseVolts = 0.0; // rms noise on every converter reading
    uint32_t noiseSeed = 1;
    // A charge-transfer resistance that drifts (Randles cells and the DC cell's own): Rct
    // times (1 + rctPerHour x hours of emulated time) x 10^(rctDecadesPerVolt x E), E the DC
    // potential the cell is held at. Both 0: a fixed Rct.
    double rctPerHour = 0.0;
    double rctDecadesPerVolt = 0.0;
};

// Checks the text of --cell; false with `error` set when it is malformed.
bool ParseCellSpec(const std::string& spec, std::string& error);

class AcCell {
public:
    AcCell();
    // Builds the circuit from `options` (or from the DC cell `dc` when neither a spec nor a
    // file is given); false with `error` set on a bad spec or an unreadable circuit file.
    bool Configure(const AcCellOptions& options, const CellParams& dc, std::string& error);
    // The impedance at `hz` (ohm); a circuit without a path between its terminals gives an
    // open circuit (1e37 ohm).
    std::complex<double> Impedance(double hz);
    // The impedance at `hz` of the cell held at `volts` after `seconds` of emulated time: the
    // drifting Rct when one is set, else Impedance(hz).
    std::complex<double> ImpedanceAt(double hz, double volts, double seconds);
    // The drifting Rct's factor at `volts` after `seconds` (1 without a drift).
    double RctFactor(double volts, double seconds) const;
    // Bumps on every Configure, so cached responses know when to recompute.
    int Generation() const { return generation_; }
    double LeakOhm() const { return options_.leakOhm; }
    // One noise sample (V), zero when no noise is set.
    double Noise();
    const std::string& Description() const { return description_; }
    const ImpCircuit& Circuit() const { return circuit_; }

private:
    void AddElement(int type, float p0, float p1, int nodeLeft, int nodeRight);
    void LinkNodes();

    ImpCircuit circuit_;
    int rctElement_ = 0; // the Rct element of a Randles cell (0: none)
    float rct_ = 0;      // its value as configured
    ImpNetworkReducer reducer_;
    AcCellOptions options_;
    std::string description_;
    int generation_ = 0;
    // Element ends gathered per node while building (node 0: left terminal, 1: right).
    std::vector<std::vector<int>> nodeEnds_;
    std::mt19937 noise_{1};
    std::normal_distribution<double> normal_{0.0, 1.0};
};

} // namespace qrx::emulator
