// The document's CV simulation commands: Sim > Mechanism outside the impedance technique,
// the mechanism edit that the plot view's paint runs, Sim > CV Simulate (validation and the
// request) and the simulation the paint runs with its live display, storing the result as
// the present data "Sim Unsaved". Also the one copy between the document's simulation
// settings and what the dialogs and the simulator take, and the compile of the stored
// mechanism text after the configuration file was read.
//
// The "Digital Simulation" dialog is reached through CvMechanismDialog: whoever builds that
// dialog installs a factory with SetCvMechanismDialogFactory (the program does at start);
// without one the mechanism edit changes nothing.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "document/lb_doc.h"
#include "platform/gfx/device_context.h"
#include "platform/ui/command.h"
#include "sim/cv/cv_simulator.h"
#include "sim/cv/mechanism_editor.h"

namespace qrx {

// Every value the Digital Simulation dialog shows, in the document's units. Arrays are
// indexed as the document keeps them: reactions and species from 1 (slot 0 unused), the
// reaction texts 8 characters a reaction from reaction 1.
struct CvSimSettings {
    int showProfiles = 1;
    int equilibriumInit = 0;
    int dimensionless = 0;
    int mechanismIndex = 0;
    int system = 0; // 0 diffusive, 1 surface-confined
    int speciesCount = 2;
    int reactionCount = 1;
    std::string mechanismText;
    char speciesLetters[10] = {};
    char reactionTexts[112] = {};
    float rate[14] = {};   // ko or kf
    float second[14] = {}; // Eo or kb
    float alpha[14] = {};
    float conc[10] = {};
    float diff[10] = {};
    float eqConc[10] = {};
    float concRange = 1.0f;
    float distRange = 1.0f;
    float timeDelay = 0.0f; // microseconds
    float temperature = 25.0f;
    float area = 1.0f;
    float resistance = 0.0f;
    float capacitance = 0.0f; // uF
    // The sweep of the present set.
    float initE = 0.0f, highE = 0.0f, lowE = 0.0f, finalE = 0.0f;
    float polarity = 0.0f; // 0 negative-going, 1 positive-going
    float segments = 2.0f, segmentsReq = 2.0f;
    float scanRate = 0.1f, sampleInterval = 0.001f;
    // Present-set values that only the dialog shows; never stored back.
    int sensIndex = 0;
    float sensitivity = 1e-6f;
    int runOption = 0;
};

// The document's values as the dialog takes them.
CvSimSettings LoadCvSimSettings(const CLbDoc& doc);
// What OK of the dialog stores back: everything but the compiled mechanism (counts, letters,
// texts), the equilibrium concentrations and the three values only shown.
void StoreCvSimSettings(const CvSimSettings& s, CLbDoc& doc);
// A calculator around the document's mechanism text, constants, concentrations, initial
// potential and temperature (nothing parsed yet).
void FillMechanismEditor(const CLbDoc& doc, CSimMechanismEditor& editor);
// The simulator's input from the document: counts, letters and texts of the compiled
// mechanism, constants, the equilibrium or the entered concentrations, the cell, the sweep
// and the run-control flags.
CvSimInput MakeCvSimInput(const CLbDoc& doc);

// The Digital Simulation dialog as the document uses it.
class CvMechanismDialog {
public:
    virtual ~CvMechanismDialog() = default;
    // Shows the dialog modally on `values` (edited in place); returns platform::IDCANCEL or
    // another value for OK.
    virtual int DoModal(CvSimSettings& values) = 0;
};
using CvMechanismDialogFactory = std::function<std::unique_ptr<CvMechanismDialog>()>;
// Installs the dialog (an empty function removes it).
void SetCvMechanismDialogFactory(CvMechanismDialogFactory factory);

// "Exp &Param" of the Digital Simulation dialog: the sweep dialog on the values; OK takes
// them back, makes the segments the requested ones and puts High E above Low E. Returns 1
// on OK, 0 on Cancel (nothing changed).
int EditSweepParameters(CvSimSettings& v);
// "&Conc": parses the typed mechanism and opens the concentration dialog of the system
// (diffusive: concentrations and diffusion coefficients; surface: surface concentrations)
// with its species and reactions; OK takes the values back. Returns 1 on OK, 0 when the
// mechanism does not parse (its message shown) or on Cancel.
int EditConcentrations(CvSimSettings& v);

// Parses the document's mechanism text and, when it is valid, takes its species count,
// reaction count, letters and reaction texts as the compiled mechanism; otherwise the
// compiled mechanism stays. Returns 1 when the text was compiled.
int CompileStoredMechanism(CLbDoc& doc);

// Sim > Mechanism for every technique but the impedance one (the circuit editor's own).
void OnCvMechanism(CLbDoc& doc);
// The paint's mechanism edit.
void EditCvMechanism(CLbDoc& doc, platform::DeviceContext& dc);
// Sim > CV Simulate.
void OnCvSimulate(CLbDoc& doc);
// The paint's simulation: runs it with the live display in `dc` and stores the result.
// Returns the simulator's result (0: a failed check, nothing stored).
int RunCvSimulation(CLbDoc& doc, platform::DeviceContext& dc);

// Puts the executors behind the document's paint operations and Sim > Mechanism, compiles
// the stored mechanism, and registers Sim > CV Simulate on the document's target.
void InstallCvSimulation(CLbDoc& doc);
void RegisterDocumentCvSimCommands(platform::CommandTarget& target, CLbDoc& doc);

} // namespace qrx
