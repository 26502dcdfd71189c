// The menu bars of the main frame as data: the one shown while no document is open and the
// one of a document's child frame, plus the frame's accelerator table. Item texts and
// prompts come from the command catalogue, so a menu and a toolbar never disagree.
#pragma once

#include <vector>

#include "platform/ui/frame.h"

namespace qrx {

// Menu bar while no document is open: File (New, Open, Print Setup, recent files, Exit),
// View (Toolbar, Status Bar) and Help.
platform::Menu MainFrameMenu();
// Menu bar while a document's child frame is active: File, Setup, Control, Graphics,
// DataProc, Analysis, Sim, View, Channel, Window, Help.
platform::Menu DocumentMenu();
// The frame's accelerators: Ctrl+N, Ctrl+O, Ctrl+S, Ctrl+PgDown, Ctrl+PgUp, F1, Shift+F1.
std::vector<platform::Accelerator> FrameAccelerators();

// The plot view's context menu layout (menu resource 861): six pop-ups, by position
// 0 default, 1 before run, 2 during run, 3 after run, 4 parallel, 5 exit only. The view picks
// one by the document's state and inserts further items at run time before Help (33120).
enum class PlotMenu { Default = 0, BeforeRun, DuringRun, AfterRun, Parallel, ExitOnly };
platform::Menu PlotContextMenus();
// One of them, by position.
platform::Menu PlotContextMenu(PlotMenu which);

// Help context of a command's topic: the command id above the commands' help base 0x10000.
int CommandHelpContext(int commandId);
// Under the old help, a context-help request whose data carry in their low 16 bits the
// resource id of one of the main menus opens the help contents instead of a topic.
bool IsMainMenuHelpContext(unsigned long data);

// A command item made from the catalogue entry of the id, with the accelerator text the
// frame's table gives it (empty when none).
platform::MenuItem CatalogueItem(int id);

} // namespace qrx
