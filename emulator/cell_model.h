// The electrochemical cell behind the emulated potentiostat: an uncompensated resistance Ru in
// series with the electrode's interface, where the double layer C, a leak R and the electrode
// reactions of a mechanism share the current. The reactions are the program's own CV simulator
// (src/sim/cv) stepped with the interface potential, so the currents are those of diffusion
// to a planar electrode: peaks of a voltammogram, Cottrell decays, Sand transition times.
//
// Time passes in Advance: the interface potential and the concentrations follow implicitly,
// in steps that start short after a potential step (or a change of control) and grow with the
// time since, so the result does not depend on how the caller cuts the time. A reading is
// what a converter gives: the current averaged over the last `ReadingWindow` seconds of the
// last Advance (the whole Advance when the window is 0 or longer).
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace qrx {
class CCvSimulator;
}

namespace qrx::emulator {

// The electrode reactions: a mechanism of the CV simulator's language and its values.
struct CellChemistry {
    // One reaction a line ("A + e = B"; ';' also ends a line); empty: no reactions.
    std::string mechanism;
    // Per reaction, numbered from 1: the standard rate constant ko (cm/s) and E0 (V) of an
    // electron transfer, or kf and kb (1/s, or 1/(M s) for a second order) of a chemical step.
    struct Reaction {
        int number = 1;
        double rate = 0.0, second = 0.0, alpha = 0.5;
    };
    std::vector<Reaction> reactions;
    // Per species letter: bulk concentration (mol/L) and diffusion coefficient (cm2/s).
    struct Species {
        char letter = 'A';
        double conc = 0.0, diff = 1e-5;
    };
    std::vector<Species> species;
    double area = 0.01;         // cm2
    double temperatureC = 25.0; // degrees Celsius
};

// `--nernst E0`: a fast one-electron couple A + e = B at E0 with A at 1 mM (D = 1e-5 cm2/s)
// on 0.01 cm2, whose peaks (about 2.7 uA at 0.1 V/s) stay well inside the default ranges.
CellChemistry NernstCouple(double e0);

struct CellParams {
    double ru = 100.0;               // ohm
    double r = 1.0e5;                // ohm
    double c = 1.0e-6;               // F
    CellChemistry chemistry;         // the reactions (none when its mechanism is empty)
    double limitingCurrent = 1.0e-5; // A: a second electrode's plateau (settled, convective)
    bool resistorOnly = false;       // a plain resistor of ru ohm (no R || C branch)
};

// Checks the cell's reactions as the simulator takes them; false with the reason.
bool CheckCellParams(const CellParams& p, std::string& error);

class CellModel {
public:
    explicit CellModel(const CellParams& p = {});
    CellModel(const CellModel& o);
    CellModel& operator=(const CellModel& o);
    ~CellModel();

    const CellParams& Params() const { return p_; }
    // A new cell of these values at rest (the reactions at their bulk concentrations).
    void SetParams(const CellParams& p);
    bool HasReactions() const { return static_cast<bool>(sim_); }
    // Potential applied by the potentiostat (V); with the cell off nothing flows.
    void Apply(double volts, bool cell_on);
    // Current control (the galvanostat): `amps` (anodic positive) forced through the cell, which
    // answers with its potential. Apply returns to potential control.
    void DriveCurrent(double amps);
    bool CurrentDriven() const { return driven_; }
    // The working electrode's potential (V): the applied one, or under current control the
    // interface's plus the drop across Ru.
    double Potential() const { return driven_ ? (p_.resistorOnly ? 0.0 : vc_) + i_ * p_.ru : e_; }
    // Lets `seconds` pass.
    void Advance(double seconds);
    // The part of each Advance that a reading averages (s); 0: all of it.
    void SetReadingWindow(double seconds) { window_ = seconds > 0.0 ? seconds : 0.0; }
    double ReadingWindow() const { return window_; }
    // The current a converter reads (A, anodic positive): the mean over the reading window of
    // the last Advance; right after a change of potential, the current at that instant.
    double Current() const;
    // The charge that has passed through the cell since it was made (C, anodic positive).
    double Charge() const { return charge_; }
    // A reading over several Advances: the charge and time at its start, then ReadSince makes
    // Current() the mean since then.
    struct Mark {
        double charge = 0.0, seconds = 0.0;
    };
    Mark Now() const { return {charge_, seconds_}; }
    void ReadSince(const Mark& m);
    // The interface's potential (the double layer's voltage).
    double CapacitorVolts() const { return vc_; }
    // The settled current (A, anodic positive) of a second working electrode in the same cell
    // held at `volts`: the resistive path and a steady sigmoid around the first E0.
    double SettledCurrentAt(double volts) const;

private:
    // One implicit step of `h` seconds with reactions; returns the mean current over it.
    double ReactionStep(double h);
    // The same without reactions (exact for the R || C network); mean current over `h`.
    double NetworkStep(double h);
    double InstantCurrent() const;
    double FaradaicAnodic(double phi, double h); // one trial step of the reactions
    void Changed();

    CellParams p_;
    std::unique_ptr<CCvSimulator> sim_;
    double e_ = 0.0;
    bool on_ = false;
    double vc_ = 0.0;
    bool driven_ = false;
    double i_ = 0.0; // the driven current
    double window_ = 0.0;
    double reading_ = 0.0;
    bool readingFresh_ = false; // reading_ holds an Advance's mean (not changed since)
    double charge_ = 0.0;
    double seconds_ = 0.0;     // time the cell has lived
    double sinceChange_ = 0.0; // s since the last potential step or change of control
    double faradaic_ = 0.0;    // anodic faradaic current of the last step
    double e0_ = 0.0;          // the first electron transfer's E0 (second electrode)
};

} // namespace qrx::emulator
