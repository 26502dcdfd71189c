// The main frame's two toolbars as data, and the rule that shapes a toolbar whenever its
// buttons are rebuilt from the built-in layout: commands that do not belong on a toolbar are
// removed, Data Plot and SECM Probe Control are locked against customisation, some commands
// show as text buttons, and the circuit editor's Rank and Move open drop-down menus.
#pragma once

#include <string>
#include <string_view>

#include "platform/ui/frame.h"

namespace qrx {

// Control ids of the bars (the toolbar ids are also their layouts' resource names).
inline constexpr int kMainToolbarId = 59392;     // built from toolbar resource 358
inline constexpr int kSimulationToolbarId = 412; // built from toolbar resource 412
inline constexpr int kMenuBarId = 59398;
inline constexpr int kStatusBarId = 59393;
inline constexpr int kMainToolbarResource = 358;

inline constexpr const char* kMainToolbarTitle = "Main Toolbar";
inline constexpr const char* kSimulationToolbarTitle = "Simulation Toolbar";
// Text of the customise button that stands at the end of the main toolbar (command 33000).
inline constexpr const char* kCustomizeButtonText = "Customize...";
// Window menu entry of the windows dialog (command 216).
inline constexpr const char* kWindowsMenuText = "&Windows...";

// The main toolbar as its built-in layout holds it: 32 buttons and the separators.
platform::Toolbar MainToolbarLayout();
// The simulation toolbar as its built-in layout holds it: 25 buttons and the separators;
// hidden until the circuit editor is entered.
platform::Toolbar SimulationToolbarLayout();
// The toolbars as the user first sees them: the layouts with the reset rule applied.
platform::Toolbar MainToolbar();
platform::Toolbar SimulationToolbar();

// The drop-down menus of the circuit editor's Rank (Mode1..Mode4) and Move (Right, Left,
// Up, Down) buttons.
platform::Menu RankDropDown();
platform::Menu MoveDropDown();

// The command lists of the reset rule.
bool IsRemovedOnReset(int commandId); // the 30 commands that do not stay on a toolbar
bool IsLockedOnReset(int commandId);  // 32807 Data Plot, 32929 SECM Probe Control
// The text a text-button command shows; empty for a command that is not one.
std::string TextButtonText(int commandId);

// Label of a text button from a command's resource string ("prompt\ntooltip", sometimes
// with a further line): of the two parts around the last line break the shorter one, the
// part after the break when both are equally long, the whole string without a break.
std::string TextButtonLabel(std::string_view resourceString);

// The reset rule, run whenever a toolbar's buttons are rebuilt from its layout: removes,
// from the last button to the first, every button whose command is on the removal list
// (separators stay), appends every remaining locked command to the toolbar's locked list
// (which keeps what earlier resets locked, repeats included), then applies the button styles.
void ResetToolbar(platform::Toolbar& toolbar);
// The button styles alone (also applied at the end of a customisation session): text
// buttons for the text-button commands, drop-down menus for Rank and Move.
void ApplyButtonStyles(platform::Toolbar& toolbar);

// A button for a command, with the tooltip and prompt of its catalogue entry.
platform::ToolbarButton CommandButton(int commandId, int image = -1);

// Which bars show in each toolbar mode: the main mode shows the main toolbar with quick
// customisation and the Customize command on; the simulation mode shows the simulation
// toolbar and switches both off.
struct ToolbarMode {
    bool mainToolbarVisible;
    bool simulationToolbarVisible;
    bool quickCustomize;
    bool customizeEnabled;
};
ToolbarMode ToolbarModeFor(bool simulationToolbarShown);

} // namespace qrx
