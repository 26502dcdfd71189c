// "Digital Simulation": the reaction mechanism typed or picked from eleven predefined ones,
// with the scan, the cell, the concentrations, the kinetic values and the display options
// of a simulation, and ".sim" files of all of it. The calculator half (parser, reaction
// table, equilibria, kinetic checks) is a CSimMechanismEditor the dialog holds.
#pragma once

#include <string>

#include "platform/ui/dialog.h"
#include "sim/cv/cv_sim_commands.h"
#include "sim/cv/mechanism_editor.h"
#include "sim/cv/sim_dlg_values.h"

namespace qrx {

namespace sim_dlg_ids {
inline constexpr int kTemplate = 239;
inline constexpr int kMechanism = 349; // multi-line edit
inline constexpr int kConcRange = 350;
inline constexpr int kDistRange = 353;
inline constexpr int kTimeDelay = 354;
inline constexpr int kMechanismList = 377;
inline constexpr int kDisplayProfile = 385;
inline constexpr int kEquilibriumInit = 386;
inline constexpr int kDimensionless = 438;
inline constexpr int kSystemList = 441;
inline constexpr int kConc = 1101;
inline constexpr int kKinetics = 1102;
inline constexpr int kEquilibrium = 1103;
inline constexpr int kExpParam = 1104;
inline constexpr int kVariables = 1105;
inline constexpr int kRead = 1106;
inline constexpr int kSave = 1107;
inline constexpr int kSimulate = 1108; // created hidden and disabled
} // namespace sim_dlg_ids

// The predefined mechanisms in list order: name and text (index 0 "User Input", empty).
inline constexpr int kPredefinedMechanisms = 11;
const char* PredefinedMechanismName(int index);
const char* PredefinedMechanismText(int index);

// The most characters of box 349 that a button takes for its parse.
inline constexpr size_t kMechanismWorkChars = 198;

// Puts the scan in order after the sweep dialog: low below high, the initial potential
// inside them with the polarity that leaves it, and a usable scan rate.
void NormaliseScan(SimDlgValues& v);

platform::DialogTemplate SimDlgTemplate();

class CSimDlg : public platform::Dialog, public SimDlgValues {
public:
    CSimDlg();
    bool OnInitDialog() override;

    // Box 349; what the document stores on OK.
    std::string m_strMechanism;
    // The calculator: its record is the mechanism of the dialog, its text the working text.
    CSimMechanismEditor m_calc;
    CSimMechanism& Mech() { return m_calc.m_mech; }

    // Copies box 349 (at most 198 characters) into the working text and parses it; 1 when
    // valid, 0 after the message.
    int TakeAndParseMechanism();
    // The calculator's operations on the present values (the initial potential and the
    // temperature are handed over first).
    int ParseMechanism();
    void BuildReactionTable();
    void ComputeEquilibria();
    int CheckKinetics();
    int ComputeEquilibriumConcentrations();

    // The buttons.
    void OnConc();
    void OnKinetics();
    void OnEquilibrium();
    void OnExpParam();
    void OnVariables();
    void OnReadFile();
    void OnSaveFile();
    void OnSimulate();

private:
    void SyncCalculator();
    void OnMechanismTyped();
    void OnMechanismSelected();
    void ShowFileError(int code);
    void FillBox(const std::string& text);

    bool m_bFillingBox = false;
};

// The dialog as the document's mechanism edit runs it: the document's values in, and on OK
// all of them back (the document keeps what it stores).
class CSimDlgForDocument : public CvMechanismDialog {
public:
    int DoModal(CvSimSettings& values) override;
};
void LoadSimDlg(const CvSimSettings& from, CSimDlg& d);
void StoreSimDlg(const CSimDlg& d, CvSimSettings& to);
// Makes the document's mechanism edit use this dialog.
void InstallSimDlg();

} // namespace qrx
