// The electrochemical cell behind the emulated potentiostat: an uncompensated resistance Ru in
// series with a resistor R and a capacitor C in parallel (the double layer and a leak), and
// optionally a one-electron Nernstian couple whose diffusion-limited current follows the
// potential as a sigmoid around E0. Plausible currents, not a simulation.
#pragma once

namespace qrx::emulator {

struct CellParams {
    double ru = 100.0;               // ohm
    double r = 1.0e5;                // ohm
    double c = 1.0e-6;               // F
    bool nernst = false;             // add the redox couple
    double e0 = 0.2;                 // V
    double limitingCurrent = 1.0e-5; // A, cathodic plateau; anodic is the negative
    bool resistorOnly = false;       // a plain resistor of ru ohm (no R || C branch)
};

class CellModel {
public:
    explicit CellModel(const CellParams& p = {}) : p_(p) {}

    const CellParams& Params() const { return p_; }
    void SetParams(const CellParams& p) { p_ = p; }
    // Potential applied by the potentiostat (V); with the cell off nothing flows.
    void Apply(double volts, bool cell_on)
    {
        e_ = volts;
        on_ = cell_on;
        driven_ = false;
    }
    // Current control (the galvanostat): `amps` (anodic positive) forced through the cell, which
    // answers with its potential; an RC cell ramps at I/C. Apply returns to potential control.
    void DriveCurrent(double amps)
    {
        i_ = amps;
        driven_ = true;
    }
    bool CurrentDriven() const { return driven_; }
    // The working electrode's potential (V): the applied one, or under current control the
    // capacitor's plus the drop across Ru.
    double Potential() const { return driven_ ? (p_.resistorOnly ? 0.0 : vc_) + i_ * p_.ru : e_; }
    // Lets `seconds` pass (the capacitor charges or discharges).
    void Advance(double seconds);
    // Current through the cell (A), anodic positive.
    double Current() const;
    double CapacitorVolts() const { return vc_; }
    // The settled current (A, anodic positive) of a second working electrode in the same cell
    // held at `volts`: the resistive path and the couple, no charging current.
    double SettledCurrentAt(double volts) const;

private:
    double FaradaicCurrent() const { return FaradaicCurrentAt(e_); }
    double FaradaicCurrentAt(double volts) const;

    CellParams p_;
    double e_ = 0.0;
    bool on_ = false;
    double vc_ = 0.0;
    bool driven_ = false;
    double i_ = 0.0; // the driven current
};

} // namespace qrx::emulator
